// State of the pull-down and toolbar commands: the view saved before each
// navigation, the requests raised for the movie player, the 3D-effects and
// depth display switches, and the hooks through which the commands reach work
// of later subsystems. Data only: one field of the global state record.
#pragma once

#include <array>
#include <functional>

namespace commands {

// Stop request values read by the movie player between frames.
inline constexpr int kStopNone = 0, kStopMovie = 1, kSkipMovie = 2;
// Texture request values for a running movie.
inline constexpr int kTexturesNoRequest = 0, kTexturesOnRequest = 1, kTexturesOffRequest = 2;

// Work of subsystems above this one. Each installs its hooks when it lands; an
// empty hook means that subsystem has nothing to do (no movie runs, no textures
// are loaded, no depth polygons exist...).
struct CommandsHooks {
  // --- The movie player ---
  std::function<bool()> movie_running;
  // The player may forbid skipping, and pausing (also while a frame counter runs).
  std::function<bool()> skip_allowed;
  std::function<bool()> pause_allowed;
  // Clears the player's texture count and transparency list.
  std::function<void()> clear_movie_textures;

  // --- Textures of the open model ---
  std::function<bool()> model_has_textures;
  std::function<bool()> textures_loaded;
  // Loads the model's textures and draws the textured model.
  std::function<void()> load_textures;
  // Whether every texture added since the last save is saved.
  std::function<bool()> added_textures_saved;
  // Deletes the texture lists and draws the model untextured.
  std::function<void()> unload_textures;

  // --- Backgrounds and depth polygons ---
  // Whether an operation that opens or closes files runs (Close Background is refused then).
  std::function<bool()> file_operation_running;
  // Hides the depth polygon lists (their first value -1) or shows them again.
  std::function<void(bool hidden)> hide_depth_polygons;
  // Loads the current background's depth polygons from its polygon file, refitted.
  std::function<void()> load_depth_polygons;
  // Projects the depth polygons again for the current view.
  std::function<void()> reproject_depth_polygons;

  // --- Motion paths ---
  // Draws the current motion curve again, if there is one.
  std::function<void()> redraw_curve;
  // Projects the path points again for the current view.
  std::function<void()> reproject_path;

  // --- Menus of later subsystems ---
  std::function<void()> save_screen_menu;
};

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

  CommandsHooks hooks;
};

}  // namespace commands
