// The view's entry points for other subsystems: the drawing passes run on the
// program's own view, and every change another subsystem needs (a model opened,
// a saved view restored, navigation) is one named function here, so the view is
// written only by render.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "render/rotate.h"
#include "render/view_state.h"

namespace model {
struct ModelSettings;
}

namespace render {

// --- The drawing passes on the program's view ---
void scene_redraw(int kind);
void redraw_in_display_mode(int kind);
void textured_redraw(int kind);
// One textured frame with |n| slots; -1 when nothing can be drawn.
int draw_textured_frame(int n);
// Viewport, texture environment, depth test and lights of the textured frames.
void set_up_textured_state();
// Light 0 on the viewer's side for a model drawn at model scale `scale` (movies).
void set_up_viewer_light(float scale);
void redraw_twice_for_light();
void draw_background_only();
void repaint_model_window();
bool recreate_model_window();
void note_window_size(int width, int height);
bool check_window_size();
// Turns the model with the pointer (see rotate_with_pointer); its result.
int rotate_with_pointer(const PointerSource& next_event);

// --- Changes of the view's values ---
void set_picture_shown(int shown);
// The next repaint is skipped and then the current picture-shown state comes back.
void skip_next_repaint();
void set_repaint_kind(int kind);
// The model the passes draw (nullptr: none).
void attach_model(model::ModelState* model);
void set_rotation(const std::array<float, 12>& rotation);
void set_pan(const std::array<float, 3>& pan);
// Moves the pan offset by a screen move (mx, my, 0) turned back into model axes.
void pan_by_screen_move(float mx, float my);
void set_model_scale(float scale);
// One frame of a motion: the model scale and pan divisor of the frame, and the
// translation the next model-view matrix uses once (view x and y, saved z).
void set_frame_placement(float model_scale, float pan_divisor, const std::array<float, 2>& replay, float saved_z);
// Back to whole pan offsets after a motion (divisor 1, no pending replay).
void end_frame_placement();
void set_light(const std::array<float, 3>& light);
void set_shaded_mode(int shaded);
void set_grid(bool on);
void set_axis_lock(int lock);
// The given axis of axis lock kAxisGiven (a point on it and its direction); the turned angle starts at 0.
void set_given_axis(const std::array<float, 3>& point, const std::array<float, 3>& direction);
void set_background_only_operation(bool on);
void set_draw_mode(int mode);
// Movie playback: the items that share a frame (with more than one only the
// first item's pass draws the picture; 1 = always) and the picture's turn in
// radians (kUnset: still).
void set_background_visible(int items);
void set_background_rotation(float radians);
// A frame in which the model is not shown: cleared with the picture drawn when
// the draw mode is odd, shown when it is 2 or more.
void finish_frame_without_model();
// The picture behind the model (std::nullopt: none), and replacing only its
// pixels (the steps of a fade).
void set_background_picture(std::optional<BackgroundPicture> picture);
void set_background_pixels(std::vector<uint8_t> pixels);
// Marks the next frame as the first (lists and projection are rebuilt).
void mark_first_frame();
// The stored settings become the view's: rotation, pan offset, colours, lights
// and the 0..255 colour triple of the sliders (truncated).
void apply_model_settings(const model::ModelSettings& settings);
// The values a newly opened model starts from: scale not computed, normal draw
// mode, no pan, repaint kind chosen from the display mode.
void reset_for_new_model(int draw_mode);
// Puts back the display values a placeholder load changed (the model stays).
void restore_display_values(const ViewState& kept);

}  // namespace render
