// A VRML 2.0 reader for the importer: tokenises the text, builds the node tree
// (DEF/USE, PROTO/EXTERNPROTO/Script/ROUTE skipped intact) and walks it, handing
// every IndexedFaceSet instance to a sink with its points transformed to world
// space, its index lists and, from the enclosing Shape's Appearance, its Material
// and ImageTexture. Primitives, Extrusion, Text and IndexedLineSet give nothing.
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
  base::Where where;                     // line and column of the IndexedFaceSet in the text
};

// Receives each face set in scene order; returning false stops the walk.
using FaceSetSink = std::function<bool(const FaceSet&)>;

enum class VrmlStatus { kOk, kVrml1, kStopped };

// Reads text and feeds its face sets to sink. Problems the reader steps over
// (stray tokens, unknown USE names, unterminated strings) are added to warnings,
// each with the line and column where it was found (the file is left to the caller).
VrmlStatus read_vrml(std::string_view text, const FaceSetSink& sink,
                     std::vector<base::Status>& warnings);

}  // namespace import
