// Work of later subsystems that the shell's start-up, main loop and shut-down
// call: the model (arrays, record store), the background and the scene. The
// application's wiring fills them in.
#pragma once

#include <string>

#include "base/hook.h"
#include "base/notify.h"

namespace shell {

struct ShellHooks {
  // Whether the global model arrays are allocated.
  base::Hook<bool()> model_arrays_exist{"shell.model_arrays_exist", false};
  // Frees the global model arrays (pointers back to null) and the model's undo copy.
  base::Hook<void()> free_model_arrays{"shell.free_model_arrays"};
  // Closes the open model: finishes its working copy, closes its record store
  // files, deletes its texture display lists, compresses the store when asked,
  // frees its arrays, depth polygons and picture, and marks that no model is shown.
  base::Hook<void()> close_model{"shell.close_model"};
  // Whether a background file is named (its picture then survives the first menu choice).
  base::Hook<bool()> background_named{"shell.background_named", false};
  // Redisplays the open background at the drawing area's new size.
  base::Hook<void()> redisplay_background{"shell.redisplay_background"};
  // Draws the background picture in memory into the model window; false when there is none.
  base::Hook<bool()> draw_background{"shell.draw_background", false};
  // Repaints the model window (the scene's drawing passes). Not wired: the
  // shell shows the welcome picture while it is due.
  base::Hook<void()> repaint_model_window{"shell.repaint_model_window"};
  // Tells the scene that a model window for a drawing area of w x h was made.
  base::Hook<void(int w, int h)> model_window_created{"shell.model_window_created"};
  // Marks the next scene drawing as the first one (full GL set-up after a new context).
  base::Hook<void()> mark_first_drawing{"shell.mark_first_drawing"};
  // Runs the submenu of a main menu item (1 Models, 2 Import, 3 Backgrounds,
  // 4 Animations, 5 Publish, 9 Demo) with the name buffer; its result.
  base::Hook<int(int item, std::string& name)> run_submenu{
      "shell.run_submenu", [](int, std::string&) {
        base::message(base::kMessageFuture);
        return 0;
      }};
  // Runs a pull-down or toolbar command. Not wired: the frame's own behaviour only.
  base::Hook<void(int id)> handle_command{"shell.handle_command"};
};

// The installed hooks.
ShellHooks& hooks();

// The questions and the step the shell asks of the hooks most.
bool model_arrays_exist();
bool background_named();
void free_model_arrays_if_any();

}  // namespace shell
