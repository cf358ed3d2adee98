// VRML import: turns a .wrl file into a version-1 model file beside it, centred
// and scaled to a largest extent of 5, and keeps the texture and colour blocks
// for the model's first open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "import/import_state.h"
#include "import/vrml_reader.h"

namespace import {

// Largest model the importer writes (16-bit indices).
inline constexpr int kMaxImportVertices = 65535;
inline constexpr int kMaxImportTriangles = 65535;
// Faces longer than this are cut to their first indices.
inline constexpr int kMaxFaceIndices = 30;
// Vertices of the first coordinate chunk that decide the coordinate scale.
inline constexpr int kScaleChunkVertices = 300;

enum class ConvertStatus { kOk, kVrml1, kTooLarge, kEmpty };

// The model an import produces, before it is written.
struct ConvertedModel {
  std::vector<float> xyz;           // 3 floats per vertex
  std::vector<uint16_t> indices;    // 3 per triangle, 0-based
  std::vector<TextureBlock> textures;
  std::vector<ColourBlock> colours;
  std::vector<base::Status> warnings;  // what the reader stepped over, with line and column
  base::Status too_large;              // with kTooLarge: which limit, and the face set that crossed it
  std::string empty_reason;            // with kEmpty: why the text gave no triangles
  double coordinate_scale = 1.0;    // the power of ten the coordinates were divided by
  int face_sets = 0;                // IndexedFaceSets with points that were read
};

// Converts VRML text in import mode 1-4 (texture and colour blocks only in 3 and 4).
// kEmpty when no triangle came out (empty_reason says why). options name the
// file, so Inline nodes can be followed.
ConvertStatus convert_vrml(std::string_view text, int mode, ConvertedModel& out,
                           const VrmlOptions& options = {});

// Reads a VRML file's text as the importer does: gzip inflated, a UTF-8
// byte-order mark dropped, UTF-16 and binary data refused. cut is set when a
// compressed file ends early.
base::Status read_vrml_text(const std::string& path, std::string& text, bool& cut);

// Moves the mesh to its vertex mean and scales it to a largest extent of 5 when
// that extent is 5 or more or below 1 (a model without extent stays as it is).
void centre_and_scale(std::vector<float>& xyz);

// Merges vertices closer than 0.001 over the whole mesh, keeping only referenced
// ones in order of first use; each index takes the latest kept vertex in reach.
void merge_whole_model(std::vector<float>& xyz, std::vector<uint16_t>& indices);

// Merges the vertices of one block that lie within 0.0001 on every axis of an
// earlier kept one (the earliest such), compacting xyz and remapping indices.
void merge_block(std::vector<float>& xyz, std::vector<int>& indices);

// What an import did, for the command line and tests.
struct ImportSummary {
  std::string tri_path;
  bool kept_existing = false;  // the user kept an existing model (Cancel on message 59)
  int vertices = 0;
  int triangles = 0;
  int textured_blocks = 0;
  int colour_blocks = 0;
  std::vector<std::string> warnings;  // one line each: "file:line:column: what"
  base::Status error;                 // why no model was written (shown set when a message told the user)
};

// Imports the .wrl at wrl_path in the given mode: writes base.tri (through a
// temporary file, so a failed import leaves nothing half written), replaces an
// existing model after message 59 (Cancel keeps it and still succeeds), and fills
// state for the texture pass. Returns 0, or -1 when no model was written (an
// unreadable file, message 138 for a VRML 1.0 file, for text that is not VRML
// (UTF-16, binary, damaged gzip) and for a file that gives no triangles, message 123 for a model over
// the limits, message 46 when memory runs short, or a write that failed: the old
// model then keeps its store); summary->error then says why.
// tri_path, when given, names the model file instead of base.tri beside the .wrl.
int import_vrml(const std::string& wrl_path, int mode, ImportState& state,
                ImportSummary* summary = nullptr, const std::string& tri_path = {});

}  // namespace import
