// Work of subsystems above the pull-down and toolbar commands (the movie
// player, textures, depth polygons, motion paths, later menus), filled in by
// the application's wiring.
#pragma once

#include "base/hook.h"
#include "base/notify.h"

namespace commands {

struct CommandsHooks {
  // --- The movie player ---
  base::Hook<bool()> movie_running{"commands.movie_running", false};
  // The player may forbid skipping, and pausing (also while a frame counter runs).
  base::Hook<bool()> skip_allowed{"commands.skip_allowed", true};
  base::Hook<bool()> pause_allowed{"commands.pause_allowed", true};
  // Clears the player's texture count and transparency list.
  base::Hook<void()> clear_movie_textures{"commands.clear_movie_textures"};
  // --- Textures of the open model ---
  base::Hook<bool()> model_has_textures{"commands.model_has_textures", false};
  base::Hook<bool()> textures_loaded{"commands.textures_loaded", false};
  // Loads the model's textures and draws the textured model.
  base::Hook<void()> load_textures{"commands.load_textures"};
  // Whether every texture added since the last save is saved.
  base::Hook<bool()> added_textures_saved{"commands.added_textures_saved", true};
  // Deletes the texture lists and draws the model untextured.
  base::Hook<void()> unload_textures{"commands.unload_textures"};
  // --- Backgrounds and depth polygons ---
  // Whether an operation that opens or closes files runs (Close Background is refused then).
  base::Hook<bool()> file_operation_running{"commands.file_operation_running", false};
  // Hides the depth polygon lists (their first value -1) or shows them again.
  base::Hook<void(bool hidden)> hide_depth_polygons{"commands.hide_depth_polygons"};
  // Loads the current background's depth polygons from its polygon file, refitted.
  base::Hook<void()> load_depth_polygons{"commands.load_depth_polygons"};
  // Projects the depth polygons again for the current view.
  base::Hook<void()> reproject_depth_polygons{"commands.reproject_depth_polygons"};
  // --- Motion paths ---
  // Draws the current motion curve again, if there is one.
  base::Hook<void()> redraw_curve{"commands.redraw_curve"};
  // Projects the path points again for the current view.
  base::Hook<void()> reproject_path{"commands.reproject_path"};
  // --- Menus of later subsystems ---
  base::Hook<void()> save_screen_menu{"commands.save_screen_menu", [] { base::message(base::kMessageFuture); }};
};

// The commands' hooks.
CommandsHooks& hooks();

}  // namespace commands
