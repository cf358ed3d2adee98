// Work that belongs to subsystems above the interaction layer (scene drawing,
// pictures, textures, curves), filled in by the application's wiring.
#pragma once

#include "base/hook.h"

namespace ui {

struct UiHooks {
  // Follows a change of the frame's size; true when the window changed.
  base::Hook<bool()> check_window_size{"ui.check_window_size", false};
  // Redraws the scene: kind 0 redraw, 1 colour or geometry changed, 2 light changed.
  base::Hook<void(int kind)> redraw_scene{"ui.redraw_scene"};
  // Redraws the screen effects that are switched on.
  base::Hook<void()> redraw_effects{"ui.redraw_effects"};
  // Destroys and re-creates the model window and marks the next scene drawing as the first.
  base::Hook<void()> recreate_model_window{"ui.recreate_model_window"};
  // Draws the picture in memory (the background, else the welcome picture) in
  // the model window; false when there is none.
  base::Hook<bool()> draw_picture{"ui.draw_picture", false};
  // Draws the active texture's thumbnail with its top-left at (x, y), at most max_height high.
  base::Hook<void(int x, int y, int max_height)> texture_preview{"ui.texture_preview"};
  // Evaluates a curve array at parameter t (0..1) into out (model coordinates); false when it cannot.
  base::Hook<bool(const float* curve, float t, float out[3])> evaluate_curve{"ui.evaluate_curve", false};
  // Draws the model's polygons with the current overlay pen.
  base::Hook<void()> draw_polygons{"ui.draw_polygons"};
  // The next model window repaint is skipped (a press in the menu strip would
  // otherwise repaint the scene under the menu it is about to change).
  base::Hook<void()> skip_next_repaint{"ui.skip_next_repaint"};
  // Runs the navigation (1 rotate, 2 pan, 3 zoom) that a command handed to the
  // running operation (operation code above 10); its loop waits for input itself.
  base::Hook<void(int kind)> navigate_for_operation{"ui.navigate_for_operation"};
  // Runs when batch playback stops early (a replayed input could not be read).
  base::Hook<void()> playback_stopped{"ui.playback_stopped"};
};

// The interaction layer's hooks.
UiHooks& hooks();

}  // namespace ui
