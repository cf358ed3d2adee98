// Work of later subsystems that the shell's start-up, main loop and shut-down
// call: the model (arrays, record store), the background and the scene. Each
// subsystem installs its hooks when it is linked in; an empty hook means the
// subsystem has nothing open, so the shell skips that step.
#pragma once

#include <functional>
#include <string>

namespace shell {

struct ShellHooks {
  // Whether the global model arrays are allocated.
  std::function<bool()> model_arrays_exist;
  // Frees the global model arrays (pointers back to null) and the model's undo copy.
  std::function<void()> free_model_arrays;
  // Closes the open model: finishes its working copy, closes its record store
  // files, deletes its texture display lists, compresses the store when asked,
  // frees its arrays, depth polygons and picture, and marks that no model is shown.
  std::function<void()> close_model;
  // Whether a background file is named (its picture then survives the first menu choice).
  std::function<bool()> background_named;
  // Redisplays the open background at the drawing area's new size.
  std::function<void()> redisplay_background;
  // Repaints the model window (the scene's drawing passes). Empty: the shell
  // shows the welcome picture while it is due.
  std::function<void()> repaint_model_window;
  // Tells the scene that a model window for a drawing area of w x h was made.
  std::function<void(int w, int h)> model_window_created;
  // Marks the next scene drawing as the first one (full GL set-up after a new context).
  std::function<void()> mark_first_drawing;
  // Runs the submenu of a main menu item (1 Models, 2 Import, 3 Backgrounds,
  // 4 Animations, 5 Publish, 9 Demo) with the name buffer; its result.
  std::function<int(int item, std::string& name)> run_submenu;
  // Runs a pull-down or toolbar command. Empty: the frame's own behaviour only.
  std::function<void(int id)> handle_command;
};

// The installed hooks.
ShellHooks& hooks();

// The questions and the step the shell asks of the hooks most; an empty hook
// answers false or does nothing.
bool model_arrays_exist();
bool background_named();
void free_model_arrays_if_any();

}  // namespace shell
