// The background record: which picture is open behind the model, its size in
// the file, the fade switch, the depth polygon lists drawn over it and the
// background workspace of the Backgrounds menu. Data only: one field of the
// global state record.
//
// The fitted picture itself lives in the view state (render::ViewState::
// background, with its visible flag and rotation) because every frame draws it
// from there: red-green-blue rows bottom-up, each padded to 4 bytes, the size
// of the drawing area once fitted.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/unset.h"
#include "render/view_state.h"

namespace background {

// Unset marker of the fit record (x = -9999: the polygons were never fitted).
using base::kUnset;

// Depth polygon lists: one array of 500 floats, the world list in floats
// 0..249 and the screen list in 250..499. Each list is a sequence of polygons
// (a count n of coordinates, then n floats, three per vertex) ended by -1.
inline constexpr int kDepthListFloats = 250;
inline constexpr int kDepthArrayFloats = 2 * kDepthListFloats;
inline constexpr float kListEnd = -1.0f;

struct BackgroundState {
  std::string file_name;   // the picture's path as chosen or stored in a motion; "" when none
  int picture_width = 0;   // the file's picture before fitting, pixels
  int picture_height = 0;
  // Marker (x = -9999: not yet set), then the window width and height the
  // depth polygons were last fitted to.
  std::array<float, 3> fit_record{kUnset, 0, 0};
  int fade = 0;  // 1: pictures fade out and in when replaced

  // The depth polygon lists; empty until a menu first needs them, then
  // kDepthArrayFloats floats.
  std::vector<float> depth_polygons;

  // The background workspace (while the Backgrounds menu runs): the view
  // rotation and pixel unit it replaced, and the path overlay switch.
  bool workspace = false;
  std::array<float, 12> saved_rotation{};
  float saved_pixel_unit = 0.0f;
  int path_overlay = 0;

};

// This subsystem's own part of the global state record, to write; only code
// of this subsystem calls it (everyone reads through core::state()).
BackgroundState& own_state();

}  // namespace background
