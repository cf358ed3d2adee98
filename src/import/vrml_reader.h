// A VRML 2.0 reader for the importer: tokenises the text, builds the node tree
// (DEF/USE, PROTO instances expanded with their IS fields and defaults, Inline
// files read through the caller, EXTERNPROTO/Script/ROUTE skipped intact) and
// walks it, handing every IndexedFaceSet, primitive (Box, Sphere, Cylinder,
// Cone), Extrusion and ElevationGrid instance to a sink with its points
// transformed to world space, its index lists, its Color node and, from the
// enclosing Shape's Appearance, its Material and ImageTexture. Text,
// IndexedLineSet and PointSet give nothing. Parsing and walking use explicit
// stacks, so nesting depth costs heap, not machine stack.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace import {

// A Material node's values; absent fields keep the VRML defaults.
struct VrmlMaterial {
  bool has_diffuse = false;  // diffuseColor written in the file
  std::array<float, 3> diffuse{0.8f, 0.8f, 0.8f};
  std::array<float, 3> emissive{0.0f, 0.0f, 0.0f};
  std::array<float, 3> specular{0.0f, 0.0f, 0.0f};
  float ambient = 0.2f;
  float shininess = 0.2f;
};

// One IndexedFaceSet as placed in the scene.
struct FaceSet {
  std::vector<float> points;             // x, y, z per vertex, transforms applied
  std::span<const double> coord_index;   // faces, each ended by a negative value or the end
  std::span<const double> tex_points;    // u, v per texture coordinate
  std::span<const double> tex_index;     // texCoordIndex (empty when absent)
  bool has_material = false;
  VrmlMaterial material;
  std::string texture_url;               // first non-empty url of the ImageTexture, else ""
  base::Where where;                     // line and column of the geometry node in the text
  std::string file;                      // the Inline file it came from ("" for the main text)
  bool index_cut = false;                // the text ended inside coordIndex
  std::span<const double> colours;       // r, g, b per colour of its Color node
  std::span<const double> colour_index;  // colorIndex (empty when absent)
  bool colour_per_vertex = true;
};

// Reads the text of a file an Inline names (the importer inflates gzip there);
// returns ok() or why it cannot be read.
using InlineReader = std::function<base::Status(const std::string& path, std::string& text)>;

struct VrmlOptions {
  std::string path;           // the file the text came from, for relative Inline urls
  InlineReader read_inline;   // unset: Inline nodes are not followed
};

// What the reader met besides the geometry it handed on, for saying why a file gave nothing.
struct VrmlReport {
  int nodes = 0;                          // nodes read in the main text
  std::vector<std::string> skipped;       // geometry node types that give no faces
};

// Receives each face set in scene order; returning false stops the walk.
using FaceSetSink = std::function<bool(const FaceSet&)>;

enum class VrmlStatus { kOk, kVrml1, kStopped };

// Reads text and feeds its face sets to sink. Problems the reader steps over
// (stray tokens, unknown USE names, unterminated strings) are added to warnings,
// each with the line and column where it was found (the file is left to the caller).
VrmlStatus read_vrml(std::string_view text, const FaceSetSink& sink,
                     std::vector<base::Status>& warnings, const VrmlOptions& options = {},
                     VrmlReport* report = nullptr);

}  // namespace import
