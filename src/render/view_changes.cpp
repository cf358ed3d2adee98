/*
 * Runs the drawing passes on the program's one view and changes its fields for other subsystems.
 * Each function fetches the state through own_state() and hands it to the overload that takes a
 * ViewState, or writes to it directly. The plain setters draw nothing, so a new value shows only
 * when a later pass reads it.
 */
#include "render/view_changes.h"

#include "model/model_state.h"
#include "platform/model_window.h"
#include "render/passes.h"
#include "render/scene_setup.h"
#include "render/window_size.h"

namespace render {

void scene_redraw(int kind) { scene_redraw(own_state(), kind); }
void redraw_in_display_mode(int kind) { redraw_in_display_mode(own_state(), kind); }
void textured_redraw(int kind) { textured_redraw(own_state(), kind); }
int draw_textured_frame(int n) { return draw_textured_frame(own_state(), n); }
void set_up_textured_state() { set_up_textured_state(own_state()); }
void set_up_viewer_light(float scale) { set_up_viewer_light(own_state(), scale); }
void redraw_twice_for_light() { redraw_twice_for_light(own_state()); }
void draw_background_only() { draw_background_only(own_state()); }
void repaint_model_window() { repaint_model_window(own_state()); }
bool recreate_model_window() { return recreate_model_window(own_state()); }
void note_window_size(int width, int height) { note_window_size(own_state(), width, height); }
bool check_window_size() { return check_window_size(own_state()); }
int rotate_with_pointer(const PointerSource& next_event) { return rotate_with_pointer(own_state(), next_event); }

void set_picture_shown(int shown) { own_state().picture_shown = shown; }

void skip_next_repaint() {
  ViewState& v = own_state();
  // The copy comes first: after the next line the old state would be lost and the skip state
  // remembered in its place.
  v.remembered_picture_shown = v.picture_shown;
  v.picture_shown = kShownSkipOnce;
}

void set_repaint_kind(int kind) { own_state().repaint_kind = kind; }
void attach_model(model::ModelState* model) { own_state().model = model; }
void set_rotation(const std::array<float, 12>& rotation) { own_state().rotation = rotation; }
void set_pan(const std::array<float, 3>& pan) { own_state().pan = pan; }

void pan_by_screen_move(float mx, float my) {
  ViewState& v = own_state();
  const float m[3] = {mx, my, 0.0f};
  // The model-view matrix applies the transpose of this row-by-row rotation, so multiplying by the
  // rows themselves turns a screen move back. With rows (0,-1,0), (1,0,0), (0,0,1) a move of (5,
  // 0) adds 5 to pan y and leaves x and z alone.
  for (size_t row = 0; row < 3; ++row)
    v.pan[row] += v.rotation[3 * row] * m[0] + v.rotation[3 * row + 1] * m[1] + v.rotation[3 * row + 2] * m[2];
}

void set_model_scale(float scale) { own_state().model_scale = scale; }
void set_frame_placement(float model_scale, float pan_divisor, const std::array<float, 2>& replay, float saved_z) {
  ViewState& v = own_state();
  v.model_scale = model_scale;
  v.pan_divisor = pan_divisor;
  // The next matrix takes only x and y from here; the zero fills the third slot, and z goes
  // through saved_translation below.
  v.replay = {replay[0], replay[1], 0};
  v.replay_flag = 1.0f;
  v.saved_translation[2] = saved_z;
}
void end_frame_placement() {
  ViewState& v = own_state();
  v.pan_divisor = 1.0f;
  // Drops a replay that no matrix has consumed; the model scale and saved translation of the last
  // frame stay.
  v.replay_flag = kUnset;
}
void set_light(const std::array<float, 3>& light) { own_state().light = light; }
void set_shaded_mode(int shaded) { own_state().shaded_mode = shaded; }
void set_grid(bool on) { own_state().grid_on = on ? 1 : 0; }
void set_background_visible(int items) { own_state().background_visible = items; }
void set_background_rotation(float radians) { own_state().background_rotation = radians; }
void finish_frame_without_model() {
  ViewState& v = own_state();
  if (v.draw_mode % 2 != 0) clear_and_draw_background(v);
  else if (v.draw_mode >= 2) platform::swap_model_window();
}
void set_axis_lock(int lock) { own_state().axis_lock = lock; }
void set_given_axis(const std::array<float, 3>& point, const std::array<float, 3>& direction) {
  own_state().axis_point = point;
  own_state().axis_direction = direction;
  own_state().turned_angle = 0;
}
void set_background_only_operation(bool on) { own_state().background_only_operation = on; }
void set_draw_mode(int mode) { own_state().draw_mode = mode; }
void set_background_picture(std::optional<BackgroundPicture> picture) {
  own_state().background = std::move(picture);
}

void set_background_pixels(std::vector<uint8_t> pixels) {
  // Without a picture the pixels are dropped. Width, height and byte order stay, so the new rows
  // must be laid out like the old ones.
  if (own_state().background) own_state().background->pixels = std::move(pixels);
}

void mark_first_frame() { own_state().frame_counter = 1; }

void apply_model_settings(const model::ModelSettings& m) {
  ViewState& v = own_state();
  v.rotation = m.view;
  v.pan = m.offset;
  v.model_colour = m.colour;
  v.light = m.light;
  v.background_colour = m.background;
  v.spot = m.spot;
  v.ambient_light = int(m.ambient);
  // The cast cuts the fraction off: a colour part of 0.831 gives 211.9 and is stored as 211.
  for (size_t k = 0; k < 3; ++k) v.slider[k] = int(m.colour[k] * 255.0f);
}

void reset_for_new_model(int draw_mode) {
  ViewState& v = own_state();
  // A value of 0 or less counts as not computed, so the next list build works out a scale for the
  // new model.
  v.model_scale = -1.0f;
  v.draw_mode = draw_mode;
  v.pan = {0, 0, 0};
  v.repaint_kind = kRepaintFromMode;
}

// The kept values must be copied from the view before the change. Fields not listed here, such as
// the display lists and the frame counter, hold their present values.
void restore_display_values(const ViewState& kept) {
  ViewState& v = own_state();
  v.rotation = kept.rotation;
  v.model_scale = kept.model_scale;
  v.pan = kept.pan;
  v.draw_mode = kept.draw_mode;
  v.light = kept.light;
  v.spot = kept.spot;
  v.ambient_light = kept.ambient_light;
  v.background_colour = kept.background_colour;
  v.model_colour = kept.model_colour;
  v.slider = kept.slider;
  v.repaint_kind = kept.repaint_kind;
}

}  // namespace render
