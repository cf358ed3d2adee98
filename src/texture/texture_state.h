// The textures of the open model: the texture slots with their triangle lists,
// clip data and OpenGL names, the transparency list and the material table, and
// what the texture editor keeps while its menu is open. Data only: one field of
// the global state record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/picture.h"

namespace texture {

// Most texture slots a model holds.
inline constexpr int kMaxSlots = 100;
// Most distinct pictures a played movie holds.
inline constexpr int kMaxMovieTextures = 300;
// Floats per material record: diffuse RGBA, emission RGBA, specular RGBA, ambient, shininess.
inline constexpr int kMaterialFloats = 14;

// One texture slot as it is stored.
struct Slot {
  std::string name;  // picture file; slot 0 is the model-colour picture "default.bmp"
  // Entries t > 0: triangle t whole; -t: triangle t cut to the clip region.
  std::vector<int32_t> triangles;
  // Word 0: floats that follow (0 = no clip); word 1: clip kind 1, 2 or 3; then its data.
  std::vector<float> clip{0.0f};
};

// Every texture of a model: what the texture record holds.
struct TextureSet {
  std::vector<Slot> slot_list;
  std::vector<float> transparency;  // pairs (slot index from 0, opacity 0..1)
  std::vector<float> materials;     // kMaterialFloats per slot, or empty: no material table
};

// OpenGL names of a slot (0 = none): the picture's texture object, the list that
// binds it, and the list of the slot's textured triangles.
struct SlotGl {
  uint32_t texture = 0;
  uint32_t image_list = 0;
  uint32_t geometry_list = 0;
  // What the geometry list was built from: the model array, its size and the edit generation.
  const float* built_from = nullptr;
  size_t built_size = 0;
  uint64_t built_generation = 0;
  // The picture names belong to the movie table (a played movie's slot): not deleted with the slot.
  bool borrowed = false;
};

// The last addition of the editor, for Undo Last.
struct UndoRecord {
  int kind = 0;  // 0 nothing, 1 a slot was added, 2 a slot was extended
  int slot = -1;
  size_t previous_count = 0;
  std::vector<float> uv;  // texture coordinates before the change, 6 per triangle
};

struct TextureState {
  TextureSet set;
  std::vector<SlotGl> gl;  // parallel to set.slot_list
  // Slots drawn (the texture count); 0 also hides loaded slots during placeholder loads.
  int count = 0;
  // Counts geometry and texture-coordinate changes; slot lists built earlier are stale.
  uint64_t generation = 1;
  // Slots drawn before the model window was replaced, drawn again after it.
  int count_before_window_change = 0;
  // Colour (0..1) the model-colour picture of slot 0 was last built from.
  std::array<float, 3> default_colour{-1.0f, -1.0f, -1.0f};

  // The editor (from entering the Texture menu to leaving it).
  bool editing = false;
  bool added_unsaved = false;  // textures were added and not saved
  std::string current_file;    // the picture Open Texture chose ("" none)
  std::optional<image::Picture> preview;  // that picture as read, for the strip's thumbnail
  UndoRecord undo;
  int last_added = -1;  // slot the last selection went into
  // The last wrap or selection, for Rotate Texture: 0 none (or one that does not
  // turn), 5 a general wrap, 6 a surface wrap, 7 an added triangle selection; the selection it
  // mapped and its flat frame (rotation row by row, then the centre).
  int last_wrap = 0;
  std::vector<int32_t> last_selection;
  std::array<float, 12> last_frame{};
  // After a general wrap (last_wrap 5): its surface record and kind (4 cylinder,
  // 15 tube), turned by Rotate Texture through the angle pair word 0 points at.
  std::vector<float> last_surface;
  int last_surface_kind = 0;

  // The movie table: one texture object and binding list per distinct picture of a
  // played movie (index 0..299), and the picture names in table order.
  std::vector<uint32_t> movie_lists;
  std::vector<uint32_t> movie_textures;
  std::vector<std::string> movie_names;
  // Name slot 0's picture was last built from during playback.
  std::string movie_slot0_name;

  // Show Motion: every slot's clip data as it was before the frame turned it.
  std::vector<std::vector<float>> clip_aside;
  bool clip_turned = false;
};

// This subsystem's own part of the global state record, to write; only code
// of this subsystem calls it (everyone reads through core::state()).
TextureState& own_state();

}  // namespace texture
