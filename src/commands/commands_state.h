// State of the pull-down and toolbar commands: the view saved before each
// navigation, the requests raised for the movie player, the 3D-effects and
// depth display switches. Data only: one field of the global state record.
#pragma once

#include <array>

namespace commands {

// Stop request values read by the movie player between frames.
inline constexpr int kStopNone = 0, kStopMovie = 1, kSkipMovie = 2;
// Texture request values for a running movie.
inline constexpr int kTexturesNoRequest = 0, kTexturesOnRequest = 1, kTexturesOffRequest = 2;

struct CommandsState {
  // The view before the last navigation, laid out as a saved view: rotation
  // row by row with the eye vector (12), pan offset (3), model scale (1).
  std::array<float, 16> saved_view{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, -1};

  // Requests the movie player reads between frames.
  int stop_request = kStopNone;
  int pause_request = 0;  // 1: pause
  int texture_request = kTexturesNoRequest;

  // Switches of the background's 3D effects: the depth polygon outlines with the
  // path are drawn over every repaint; the depth display adds the depth texts once.
  int effects_3d = 0;
  int depth_display = 0;

};

// This subsystem's own part of the global state record, to write; only code
// of this subsystem calls it (everyone reads through core::state()).
CommandsState& own_state();

}  // namespace commands
