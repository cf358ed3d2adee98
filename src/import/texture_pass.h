// The import texture and colour pass: on the first open of a model imported
// with textures, turns the imported blocks into the model's texture record
// (record kind 6) and texture coordinates.
#pragma once

#include <string>

#include "import/import_state.h"
#include "model/model_state.h"

namespace store {
class RecordStore;
}

namespace import {

inline constexpr int16_t kTextureRecordKind = 6;
// Slots a model holds: 5600 bytes of 56-byte material entries.
inline constexpr int kMaxTextureSlots = 100;
inline constexpr int kMaterialFloats = 14;
inline constexpr int32_t kMaterialTableKey = 1002;

// The picture file a texture url names, inside the model's folder: '\' is read
// as '/', and a url that is absolute, has a scheme or climbs out with ".." keeps
// only its file name.
std::string texture_path_for(const std::string& model_path, const std::string& url);

// Whether a texture file can be used: its extension must be BMP or JPG (else
// message 121), a missing .bmp is looked for as .jpg (path then names it), and a
// picture that is missing or not 24 bits asks message 122. 0 usable, -1 not.
int texture_file_check(std::string& path);

// Runs the pass for state's blocks on the model just opened: default texture
// coordinates and a "default" slot when textured blocks exist, a slot per texture
// file, a "default" slot per distinct material, then the model's geometry (entry 1
// of the model record) and the texture record are written. Returns the number of
// slots written (0 when there was nothing to do), or -1 when the store refused.
int run_texture_pass(ImportState& state, model::ModelState& model, store::RecordStore& store);

}  // namespace import
