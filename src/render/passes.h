// The drawing passes: the scene redraw every command calls after a change, the
// untextured and textured frames behind it, background-only frames, the model
// window's repaint and the grid overlay. A frame runs in this order: clear,
// background picture (then depth cleared), depth polygons, the model (display
// lists, or textured triangles per slot), transparent faces, swap, overlays.
#pragma once

#include "render/view_state.h"

namespace render {

// Grid spacing used by the redraws, pixels.
inline constexpr int kGridSpacing = 15;

// Redraws the scene after a change of the given kind (kRedrawPlain, kRedrawColour, kRedrawLight).
void scene_redraw(ViewState& v, int kind);

// The scene as the display mode shows it: while an operation runs in the
// polygon mode (picture-shown state 1 or more, not shaded) the triangle
// outlines over the cleared drawing area, else scene_redraw(kind).
void redraw_in_display_mode(ViewState& v, int kind);

// Two light redraws with the light taken from the light position, not the sliders.
void redraw_twice_for_light(ViewState& v);

// The textured counterpart of scene_redraw for colour and light changes; with no textures in use it is scene_redraw.
void textured_redraw(ViewState& v, int kind);

// One untextured frame: clear, picture, depth polygons, the master list, swap.
void draw_untextured_frame(ViewState& v);

// One textured frame with |n| texture slots; -1 when nothing can be drawn (no slots are loaded yet).
int draw_textured_frame(ViewState& v, int n);

// The surface-finish pass of the effects: materials first, textures blended over them; nothing without textures.
void surface_finish_pass(ViewState& v, int clear);

// Draws the background picture at the window's lower-left corner (rotated
// while a background rotation is set); false when there is no usable picture.
bool draw_background_picture(const ViewState& v);

// The picture resampled for a rotation of `angle` radians (same size and row layout).
BackgroundPicture rotate_picture(const BackgroundPicture& pic, float angle);

// Draws the background picture (if any) and shows it, without clearing.
void draw_background_only(ViewState& v);

// Clears when the draw mode is odd, draws the picture, shows it when the draw mode is 2 or more.
void clear_and_draw_background(ViewState& v);

// The model window's repaint, steered by the picture-shown state and the repaint kind.
void repaint_model_window(ViewState& v);

// Grid lines every `spacing` pixels over the model window (every fifth black,
// the others green) and a red cross at the model origin.
void draw_grid(const ViewState& v, int spacing);

// Texture slots in use, 0 while no texture subsystem reports any.
int texture_count(const ViewState& v);

// Whether depth polygons exist, false while no subsystem reports any.
bool depth_polygons_exist(const ViewState& v);

// Light coordinate of a slider value 0..255 (dead zone 125..129), model units.
float slider_to_light(int value, float model_size);

}  // namespace render
