// Work of other subsystems that the drawing passes call, filled in by the
// application's wiring.
#pragma once

#include "base/hook.h"

namespace render {

struct RenderHooks {
  // Whether depth polygons exist, and drawing them depth-only in front of the picture.
  base::Hook<bool()> depth_polygons_exist{"render.depth_polygons_exist", false};
  base::Hook<void()> draw_depth_polygons{"render.draw_depth_polygons"};
  // Number of texture slots loaded and in use (the textured frame then replaces the lists).
  base::Hook<int()> texture_count{"render.texture_count", 0};
  // Switches textures off (deleting their lists) and on again around a window change.
  base::Hook<void()> textures_off{"render.textures_off"};
  base::Hook<void()> textures_on{"render.textures_on"};
  // Draws texture slots 1..n (and the transparent faces) inside the textured frame.
  base::Hook<void(int n)> draw_texture_slots{"render.draw_texture_slots"};
  // The surface finish's material layer: slots 1..n drawn untextured with their
  // material records, then the transparent faces. Whether a material table is
  // loaded, and whether the slots after the first are all colour textures.
  base::Hook<void(int n)> draw_material_slots{"render.draw_material_slots"};
  base::Hook<bool()> materials_loaded{"render.materials_loaded", false};
  base::Hook<bool(int n)> colour_textures_only{"render.colour_textures_only", false};
  // The model colour may have changed: the model-colour texture follows it.
  base::Hook<void()> default_texture_colour{"render.default_texture_colour"};
  // Re-reads the background picture from its file and fits it to w x h pixels.
  base::Hook<void(int w, int h)> refit_background{"render.refit_background"};
  // Paints the welcome picture when it is still due; true when it did.
  base::Hook<bool()> paint_welcome{"render.paint_welcome", false};
  // Brings the frame to the top and redraws the in-view menu.
  base::Hook<void()> redraw_menu{"render.redraw_menu"};
  // Clears the drawing area and outlines the model's triangles (deleted ones skipped).
  base::Hook<void()> draw_outlines{"render.draw_outlines"};
  // Overlays shown after every repaint: the prompt line, depth polygon outlines, the path.
  base::Hook<void()> after_repaint{"render.after_repaint"};
  // Model length of one drawing-area pixel at the current zoom. Not wired: the
  // passes compute it from the view's scale and width.
  base::Hook<float()> pixel_unit{"render.pixel_unit"};
};

// The drawing passes' hooks.
RenderHooks& hooks();

}  // namespace render
