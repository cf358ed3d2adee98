/*
 * Runs the menus that draw, edit, play and save a model's motion, either along a path over a
 * background picture or in place about an axis. Clicks become view-plane points in the working
 * state; refit_working_path derives the world points and the curve from them, and align_to_path
 * and move_to_path_start turn and shift the view so the model stands at the path start.
 * show_motion then places, draws and restores the model frame by frame. The menus share the one
 * state behind ms(), so loading or clearing a motion changes what the others see. Drawing menus
 * hide the model and have to show it again before playback and on leaving.
 */
#include "motion/motion_menus.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "background/background.h"
#include "background/depth_polygons.h"
#include "base/notify.h"
#include "base/number_text.h"
#include "core/state.h"
#include "geometry/interactive_pick.h"
#include "geometry/pick.h"
#include "model/model_record.h"
#include "model/model_state.h"
#include "models/open_flow.h"
#include "motion/motion_hooks.h"
#include "motion/path_ops.h"
#include "motion/key_ops.h"
#include "motion/motion_state.h"
#include "motion/motion_store.h"
#include "motion/placement.h"
#include "platform/messages.h"
#include "platform/dialogs.h"
#include "platform/surface.h"
#include "render/frame_capture.h"
#include "render/rotate.h"
#include "render/view_changes.h"
#include "store/record_store.h"
#include "ui/batch.h"
#include "ui/file_dialog.h"
#include "ui/menu.h"
#include "ui/message_catalogue.h"
#include "ui/overlay.h"
#include "ui/picker_grid.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"
#include "ui/value_entry.h"

namespace motion {

namespace {

MotionState& ms() { return own_state(); }
const render::ViewState& view() { return core::state().view; }

constexpr double kPi = 3.14159265358979323846;
// Pixel units within which a click picks a path point.
constexpr int kPickPixels = 8;
// Snap distance to the first point that closes a path, pixel units.
constexpr float kCloseUnits = 5;
// Menu item of Create Path that takes back the last point while drawing.
constexpr int kUndoItem = 5;
// Status code of the travel-direction arrow.
constexpr int kTravelStatus = 49;

// Null when no store exists or it is not open, so callers test the result before use. The pointer
// is borrowed from the models state, which keeps the ownership.
store::RecordStore* model_store() {
  const auto& s = core::state().models.store;
  return s && s->is_open() ? s.get() : nullptr;
}

// Word 0 of the curve is its kind and is tested first, so a menu can drop the path by setting just
// that word to kNoCurve. A spline also needs two points to count as a path.
bool has_curve() { return ms().curve[0] > 0 && spline_points(ms().curve) >= 2; }
// A rotation motion's circle curve of tiny radius (Model Rotation): no points to refit.
bool rotation_curve() { return ms().curve[0] == float(kCurveCircle); }
// The point arrays are flat, three floats to a point: point_floats of 12 means 4 points.
int point_count() { return ms().point_floats / 3; }

int show_message(int code) { return ui::show_message(code); }

// The pixel unit of a model scale in the current drawing area.
double pixel_unit_for(double scale, int width) {
  // A scale that is zero, negative or NaN, or a window without width, gives 0. load_motion takes
  // that as "no unit known" and leaves the model scale as it is.
  if (!(scale > 0) || width <= 0) return 0;
  // The unit falls in proportion to both scale and width: doubling either one halves it.
  // load_motion relies on this to reach a wanted unit by changing the scale.
  return 0.01229 / (scale * 0.0036231885) / (double(width) * 0.0016891892);
}

// The order matters: the pending request is cleared, then the scene is drawn, then the path over
// the scene, and the menu last. Drawn before the scene, the path would be lost under it.
void redraw() {
  ui::clear_redraw_request();
  render::scene_redraw(render::kRedrawPlain);
  draw_working_path();
  ui::redraw_current_menu();
}

// Hides the model while a path is drawn (triangle count 0) and shows it again.
void hide_model() {
  MotionState& m = ms();
  std::vector<float>& a = models::placement_model_array();
  // hidden_triangles is also the flag: -1 means shown, 0 or more is the count put aside. Without
  // this test a second call would put aside the 0 already written to the header, and show_model
  // could no longer bring the model back.
  if (m.hidden_triangles >= 0 || a.size() < size_t(model::kHeaderFloats)) return;
  m.hidden_triangles = int(a[model::kNtIndex]);
  a[model::kNtIndex] = 0;
}

// Undoes hide_model and sets the flag back to -1. A call while the model is shown does nothing, so
// menus can call it without tracking the state. If the array has meanwhile become shorter than a
// header, the kept count is dropped.
void show_model() {
  MotionState& m = ms();
  std::vector<float>& a = models::placement_model_array();
  if (m.hidden_triangles < 0) return;
  if (a.size() >= size_t(model::kHeaderFloats)) a[model::kNtIndex] = float(m.hidden_triangles);
  m.hidden_triangles = -1;
}

// The menu item under a click in the menu strip (0 when none).
int item_at(int y) {
  // The anchors are pairs of top and bottom rows indexed by item number, so item 5 is tested
  // against entries 10 and 11. The search starts at item 1, which leaves 0 free to mean "no item".
  const std::vector<int>& a = core::state().ui.item_anchors;
  for (size_t i = 1; 2 * i + 1 < a.size(); ++i) {
    if (y >= a[2 * i] && y <= a[2 * i + 1]) return int(i);
  }
  return 0;
}

// The undo buffer holds both arrays end to end: world points first, screen points from
// kStatePointFloats on. There is one level of undo, as a new copy overwrites the one before.
void take_undo_copy() {
  MotionState& m = ms();
  std::copy(m.world.begin(), m.world.end(), m.undo.begin());
  std::copy(m.screen.begin(), m.screen.end(), m.undo.begin() + kStatePointFloats);
  m.undo_point_floats = m.point_floats;
}

void restore_undo_copy() {
  MotionState& m = ms();
  // The buffer counts as empty when it has the mark in its first word and a count of 0; the
  // working path then stays as it is. A restore does not use the copy up, so repeating it gives
  // the same points. The curve is not part of the copy, which is why callers refit afterwards.
  if (m.undo[0] == kUndoEmpty && m.undo_point_floats == 0) return;
  std::copy_n(m.undo.begin(), kStatePointFloats, m.world.begin());
  std::copy_n(m.undo.begin() + kStatePointFloats, kStatePointFloats, m.screen.begin());
  // The count goes back with the points, so the points taken back are not left in use.
  m.point_floats = m.undo_point_floats;
}

// Nearest path point to a drawing-area pixel within kPickPixels; -1 when none.
int nearest_point(const ViewFrame& v, const int px[2]) {
  const MotionState& m = ms();
  int best = -1;
  // Distances are compared squared, so the limit starts at 64. A click 5 and 6 pixels off gives 61
  // and hits; one 6 and 6 pixels off gives 72 and misses.
  double best_d = double(kPickPixels) * kPickPixels;
  for (int i = 0; i < point_count(); ++i) {
    const auto p = screen_to_pixel(v, m.screen[3 * size_t(i)], m.screen[3 * size_t(i) + 1]);
    const double dx = p[0] - px[0], dy = p[1] - px[1], d = dx * dx + dy * dy;
    // With <= a point exactly on the limit still counts, and of two equally near points the later
    // one wins. On a closed path, where the first and last points coincide, that is the last one.
    if (d <= best_d) best = i, best_d = d;
  }
  return best;
}

// Reads the model's stored travel-direction view (model record entry 6).
bool travel_view(std::array<float, 16>& out) {
  store::RecordStore* st = model_store();
  if (!st) return false;
  // Twelve floats are enough for the rotation. The remaining four, the pan offset and the scale
  // that travel_direction stores, may be missing, so callers pass a zeroed array.
  return st->read_sub_records(model::kModelRecord, model::kTravelKey, std::span<float>(out)) >= 12;
}

// Asks for a whole frame count of at least 1; a refused answer is asked again.
bool ask_frame_count() {
  float value = 0;
  for (;;) {
    std::string text = base::number_text(float(ms().frame_count));
    ui::value_entry("Frame Count", text, 1, std::span<float>(&value, 1), int(text.size()), {});
    // NaN fails both comparisons and is refused like an out-of-range number. The accepted value is
    // cut to a whole number below, so 24.7 becomes 24.
    if (value >= 1 && value <= 1e6f) break;
    show_message(value <= 0 ? kMsgNotPositive : base::kMessageWrongInput);
    // In a batch run that has stopped, the same refused answer could come back without end; the
    // loop gives up here and the old count stays.
    if (ui::batch_playing() && core::state().batch.playback_stopped) return false;
  }
  const int n = int(value);
  // An unchanged count does not mark the motion as modified, so no needless save question follows.
  if (n != ms().frame_count) ms().modified = true;
  ms().frame_count = n;
  return true;
}

// Resets the path, keys, undo copy, record number and change flags. The frame count, the motion
// kind and the hidden triangle count are left alone: callers that want other values, such as
// model_rotation, set and restore them themselves.
void clear_working_motion() {
  MotionState& m = ms();
  std::fill(m.curve.begin(), m.curve.end(), kNoCurve);
  std::fill(m.world.begin(), m.world.end(), 0.0f);
  std::fill(m.screen.begin(), m.screen.end(), 0.0f);
  m.point_floats = 0;
  m.keys = {-1.0f};
  std::fill(m.undo.begin(), m.undo.end(), kUndoEmpty);
  m.undo_point_floats = 0;
  m.record = -1;
  m.modified = m.points_changed = m.aligned = false;
  m.current_t = -1;
  m.current_angle = 0;
}

// Gathers a snapshot of the working motion together with the current view, window and background,
// ready to be written. As the view is read here, whatever should be stored as the motion's view
// has to be set before the save.
MotionData working_data() {
  const MotionState& m = ms();
  MotionData d;
  d.kind = int16_t(m.motion_kind);
  d.curve = m.curve;
  const render::ViewState& v = view();
  d.view.rotation = v.rotation;
  d.view.pan = v.pan;
  d.view.model_scale = v.model_scale;
  d.view.frame_count = float(m.frame_count);
  d.view.pixel_unit = core::state().ui.pixel_unit;
  // Width and height go in 4 smaller than the drawing area. The loading code passes the current
  // size reduced by the same 4 to rescale_points, and the two must agree, or points would shift
  // even in a window of unchanged size.
  d.view.width = float(ui::drawing_width() - 4);
  d.view.height = float(ui::drawing_height() - 4);
  d.view.model_size = core::state().models.model.size;
  d.view.has_model_size = true;
  const std::vector<float>& poly = core::state().background.depth_polygons;
  // The polygon array holds two lists back to back: the world list in the first kDepthListFloats
  // floats and the screen list in the rest. The size test keeps the split from running past the
  // end of a shorter array.
  if (poly.size() >= size_t(background::kDepthArrayFloats) && background::depth_polygons_present()) {
    d.polygons_world.assign(poly.begin(), poly.begin() + background::kDepthListFloats);
    d.polygons_screen.assign(poly.begin() + background::kDepthListFloats, poly.end());
  }
  // The state arrays have a fixed capacity; just the part in use, point_floats long, goes into the
  // record.
  d.world.assign(m.world.begin(), m.world.begin() + m.point_floats);
  d.screen.assign(m.screen.begin(), m.screen.begin() + m.point_floats);
  d.background = core::state().background.file_name;
  d.keys = m.keys;
  return d;
}

// The model-view values while a frame is placed; put back by the destructor on every exit.
class FrameGuard {
 public:
  // Takes a reference to the live model array and a full copy of it, so the loop can turn the real
  // triangles and still get the exact originals back. Create it after the view has been moved to
  // the path start, as the scale is read here.
  FrameGuard() : array_(models::placement_model_array()), saved_(array_), scale_(view().model_scale) {
    ms().show_running = true;
  }
  // Runs on normal ends and early breaks alike: geometry first, then scale and placement, then the
  // running flag. A stop request still pending is cleared at the end, otherwise it would also stop
  // the next playback at its first frame.
  ~FrameGuard() {
    restore_triangles();
    render::set_model_scale(scale_);
    render::end_frame_placement();
    ms().show_running = false;
    if (core::state().commands.stop_request != 0) hooks().clear_stop_request();
  }
  // A copied guard would restore the model and clear the stop request a second time, so copying is
  // ruled out.
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;
  std::vector<float>& triangles() { return array_; }
  // Called after each frame and once more by the destructor. Repeated calls are harmless: the
  // triangles get the same values again, and the clip data is restored just when note_clip_rotated
  // has been called since the last restore.
  void restore_triangles() {
    if (array_.size() == saved_.size()) std::copy(saved_.begin(), saved_.end(), array_.begin());
    else array_ = saved_;
    if (clip_rotated_) hooks().restore_clip_data();
    clip_rotated_ = false;
  }
  void note_clip_rotated() { clip_rotated_ = true; }
  float base_scale() const { return scale_; }

 private:
  // Must stay declared before saved_: members are initialised in declaration order, and saved_ is
  // copied from array_.
  std::vector<float>& array_;
  std::vector<float> saved_;
  float scale_;
  bool clip_rotated_ = false;
};

// True when playback must stop: Stop Motion or Skip, an abort, a closed or resized window.
bool playback_interrupted() {
  // Messages are handled first, so a click on Stop Motion made during the last frame is seen by
  // the tests below.
  ui::animation_pump();
  const core::State& s = core::state();
  if (s.commands.stop_request != 0 || s.ui.abort_request != 0) return true;
  // A batch run ignores a changed window size; in interactive use it ends the playback, because
  // the frame data was computed for the old size.
  return !ui::batch_playing() && ui::window_size_changed() != 0;
}

}  // namespace

// A snapshot: later changes of the rotation, pan offset, pixel unit or window size do not reach a
// frame already taken.
ViewFrame current_view_frame() {
  ViewFrame f;
  f.rotation = view().rotation;
  f.pan = view().pan;
  f.pixel_unit = core::state().ui.pixel_unit;
  f.width = ui::drawing_width();
  f.height = ui::drawing_height();
  return f;
}

// The curve pointer must lead to at least kCurveFloats floats, since a span of that length is
// formed from it. Null or a failed evaluation gives false and leaves out untouched.
bool evaluate_for_overlay(const float* curve, float t, float out[3]) {
  if (!curve) return false;
  CurvePoint c;
  if (!evaluate(std::span<const float>(curve, size_t(kCurveFloats)), t, c)) return false;
  for (size_t k = 0; k < 3; ++k) out[k] = float(c.p[k]);
  return true;
}

bool show_running() { return ms().show_running; }

// The period is held at 1 ms or more, so 0 or a negative value means "as fast as nearly possible"
// rather than a deadline that moves backwards.
void set_frame_period_ms(int ms_per_frame) { ms().frame_period_ms = std::max(ms_per_frame, 1); }

// The screen points are the source and the world points are derived from them in the current view.
// After a change of rotation, pan offset or pixel unit this has to run again, or the world points
// and the curve would still belong to the old view. A negative result means no curve could be
// fitted.
int refit_working_path() {
  MotionState& m = ms();
  // A rotation motion has no points behind its circle; fitting would replace the circle with
  // nothing useful, so its kind is returned and the curve kept.
  if (rotation_curve()) return kCurveCircle;
  const ViewFrame v = current_view_frame();
  screen_points_to_world(v, m.screen, m.point_floats, m.world);
  return fit_path(v, m.screen, m.point_floats, m.curve);
}

void draw_working_path() {
  const MotionState& m = ms();
  if (has_curve() || rotation_curve()) {
    float samples[3];
    float prev[3] = {0, 0, 0};
    // One hundred samples at i/99 make 99 segments, with the first sample at exactly 0 and the
    // last at exactly 1, so the drawn line reaches both ends of the path.
    for (int i = 0; i < 100; ++i) {
      if (!evaluate_for_overlay(m.curve.data(), float(i) / 99.0f, samples)) break;
      if (i > 0) ui::projected_segment(prev, samples, ui::kPenRed);
      std::copy(samples, samples + 3, prev);
    }
  }
  for (int i = 0; i < point_count(); ++i) ui::point_marker(&m.world[3 * size_t(i)]);
  platform::update_view();
}

// --- Drawing and depth loops ---

int draw_path() {
  // Collects clicks until a right click or an abort and refits after each one, so the curve grows
  // on the screen as it is drawn. New points are appended to those already there. Returns the
  // number of floats in use, not the number of points.
  MotionState& m = ms();
  const ViewFrame v = current_view_frame();
  const float u = v.pixel_unit;
  for (;;) {
    int pt[2] = {0, 0};
    const int r = ui::pointer_wait(platform::MsgTarget::kView, pt, ui::kWaitClick);
    if (r == ui::kAbort) break;
    if (r == ui::kRedraw) {
      redraw();
      continue;
    }
    if (core::state().ui.button_code == ui::kRightButton) break;
    if (pt[0] >= v.width) {
      // The menu strip: Undo takes back the last point, other items wait.
      if (item_at(pt[1]) == kUndoItem) {
        // Lowering the count is enough to take a point back, as nothing reads beyond point_floats.
        // With fewer than two points left there is nothing to fit, so the curve is marked as
        // absent instead.
        if (m.point_floats >= 3) m.point_floats -= 3;
        if (point_count() >= 2) refit_working_path();
        else m.curve[0] = kNoCurve;
        redraw();
      } else {
        show_message(kMsgQuitEditFirst);
      }
      continue;
    }
    // Checked before the point is written. A click is accepted up to kStatePointFloats - 8 floats
    // in use, which leaves at most kStatePointFloats - 5 after it, so the write below stays inside
    // the array.
    if (m.point_floats + 7 >= kStatePointFloats) {
      show_message(kMsgTooManyPoints);
      continue;
    }
    const auto s = pixel_to_screen(v, pt[0], pt[1]);
    float p[3] = {s[0], s[1], 0};
    if (m.point_floats >= 3) {
      const float dx = p[0] - m.screen[0], dy = p[1] - m.screen[1];
      // Within 5 pixel units of the first point, the new point takes that point's exact
      // coordinates, depth included, so that the path closes without a gap. With a pixel unit of
      // 0.01 the limit is 0.05, compared squared as 0.0025.
      if (dx * dx + dy * dy < (kCloseUnits * u) * (kCloseUnits * u)) std::copy_n(m.screen.begin(), 3, p);
    }
    std::copy(p, p + 3, m.screen.begin() + m.point_floats);
    m.point_floats += 3;
    // Set per accepted click; the menus look at this flag before they let the user leave without
    // saving.
    m.points_changed = true;
    if (point_count() >= 2) refit_working_path();
    else screen_points_to_world(v, m.screen, m.point_floats, m.world);
    render::scene_redraw(render::kRedrawPlain);
    draw_working_path();
  }
  // One click makes a path of two points 0.001 apart, so a curve can be fitted.
  if (m.point_floats == 3) {
    m.screen[3] = m.screen[0] + 0.001f;
    m.screen[4] = m.screen[1];
    m.screen[5] = m.screen[2];
    m.point_floats = 6;
  }
  if (point_count() >= 2) refit_working_path();
  redraw();
  return m.point_floats;
}

// Lets the user click path points one after another and type a depth for each, until a right click
// or an abort. The point keeps its place on the screen and moves along the line of sight.
void set_point_depth() {
  MotionState& m = ms();
  const ViewFrame v = current_view_frame();
  const Vec d = view_direction(v);
  for (;;) {
    int pt[2] = {0, 0};
    const int r = ui::pointer_wait(platform::MsgTarget::kView, pt, ui::kWaitClick);
    if (r == ui::kAbort) break;
    if (r == ui::kRedraw) {
      redraw();
      continue;
    }
    if (core::state().ui.button_code == ui::kRightButton) break;
    const int i = nearest_point(v, pt);
    if (i < 0) {
      show_message(kMsgSelectVertexValue);
      continue;
    }
    float* s = &m.screen[3 * size_t(i)];
    float* w = &m.world[3 * size_t(i)];
    // Depths are shown and typed at ten times the stored value: a stored 2.5 appears as 25, and a
    // typed 30 is stored as 3.
    std::string text = base::number_text(s[2] * 10);
    float value = 0;
    ui::value_entry("Vertex Depth", text, 1, std::span<float>(&value, 1), int(text.size()), {});
    float depth = value * 0.1f;
    // The limit applies to the stored value, so typed numbers from -1000 to 1000 pass. A value
    // beyond that is cut to the limit after the message, not asked again.
    if (depth > 100 || depth < -100) {
      show_message(kMsgDepthRange);
      depth = std::clamp(depth, -100.0f, 100.0f);
    }
    // Moves the world point against the view direction by the change in depth: from 1 to 3 it
    // moves 2 units. This needs the old s[2], so the new depth is written after it.
    for (size_t k = 0; k < 3; ++k) w[k] -= float((depth - s[2]) * d[k]);
    s[2] = depth;
    if (point_count() == 2 && i == 0) {
      const float dx = m.world[0] - m.world[3], dy = m.world[1] - m.world[4], dz = m.world[2] - m.world[5];
      // On a two-point path the new depth can bring both points to the same place, where no curve
      // can be fitted. If they are closer than 0.0002, the second point becomes a copy of the
      // first with 0.001 more depth.
      if (dx * dx + dy * dy + dz * dz < 0.0002f * 0.0002f) {
        std::copy_n(m.screen.begin(), 3, m.screen.begin() + 3);
        m.screen[5] += 0.001f;
      }
    }
    m.points_changed = true;
    refit_working_path();
    redraw();
    const auto px = screen_to_pixel(v, s[0], s[1]);
    char label[16];
    // The format pads or cuts the number to exactly six characters, which fits the 16-byte buffer
    // with its end mark. The label is drawn after the redraw, which would otherwise wipe it out.
    std::snprintf(label, sizeof label, "%6.6s", base::number_text(depth * 10).c_str());
    platform::view_surface().text(px[0] + 6, px[1] - 6, label, platform::kTextNormal, ui::colour_of(ui::kRed));
    platform::update_view();
  }
}

// Moves the model to the path start: the pan offset takes P(0), so the path,
// recomputed from its screen points, begins at the model origin and stays where
// it is on the screen.
void move_to_path_start() {
  MotionState& m = ms();
  CurvePoint c;
  if (!has_curve() || !evaluate(m.curve, 0, c)) return;
  // The path already begins at the model origin. Leaving here makes repeated calls harmless and
  // avoids shifting the pan offset by rounding noise.
  if (length(c.p) < 1e-6) return;
  const auto& pan = view().pan;
  // A pan x of 1 with a path start at x = 2 becomes 3. The refit that follows recomputes the world
  // points under the new offset, which brings the path start to the origin; without it the next
  // call would add the same shift again.
  render::set_pan({float(pan[0] + c.p[0]), float(pan[1] + c.p[1]), float(pan[2] + c.p[2])});
  refit_working_path();
  if (background::depth_polygon_lists_exist()) background::reproject_depth_polygons();
}

// --- Orientation ---

bool align_to_path(bool quiet) {
  // Turns the view so that the model's stored travel direction follows the path at its start, then
  // moves the model there. With quiet set, a missing path or travel direction gives false without
  // a message. When false is returned the view has not been changed.
  MotionState& m = ms();
  if (!has_curve()) {
    if (!quiet) show_message(kMsgNoPath);
    return false;
  }
  std::array<float, 16> travel{};
  if (!travel_view(travel)) {
    if (!quiet) show_message(kMsgTravelUndefined);
    return false;
  }
  const ViewFrame v = current_view_frame();
  PlacementView pv{v, view().model_scale};
  const PathFrame f0 = path_frame(m.curve, 0, reference_vector(m.curve, pv), pv);
  // The rotation is stored by rows and its columns are the view axes in model coordinates.
  // Elements 0, 3 and 6 are thus the x axis of the stored travel view, and 1, 4 and 7 the y axis
  // of the current view.
  const Vec dm{travel[0], travel[3], travel[6]};
  const Vec y{v.rotation[1], v.rotation[4], v.rotation[7]};
  Mat p;
  if (!alignment_rotation(f0.t, dm, y, p)) return false;
  // view rotation := p^T x view rotation (the eye vector stays).
  std::array<float, 12> r = v.rotation;
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      double sum = 0;
      for (size_t k = 0; k < 3; ++k) sum += p[3 * k + i] * v.rotation[3 * k + j];
      r[3 * i + j] = float(sum);
    }
  }
  render::set_rotation(r);
  // The refit has to come between the new rotation and the move: the move evaluates the curve,
  // which until then still belongs to the old rotation.
  refit_working_path();
  move_to_path_start();
  // Menus test this flag and skip a second alignment, which would undo a turn the user has made
  // since.
  m.aligned = true;
  return true;
}

int travel_direction() {
  // The direction is set by free pointer rotation, which is not offered while a batch is played or
  // recorded.
  if (ui::batch_playing() || ui::batch_recording()) {
    show_message(kMsgBatchDisabled);
    return -1;
  }
  if (point_count() < 2) {
    show_message(kMsgNoPath);
    return -1;
  }
  // The rotation below is a tool for the user to point out a direction; the view the path was
  // drawn in is needed again afterwards.
  const std::array<float, 12> before = view().rotation;
  std::array<float, 16> travel{};
  // Starts from the direction stored earlier, if there is one, so that the user corrects it rather
  // than beginning anew.
  if (travel_view(travel)) {
    std::array<float, 12> r;
    std::copy_n(travel.begin(), 12, r.begin());
    render::set_rotation(r);
  }
  show_model();
  ui::status_text("Make direction of traveling parallel to the arrow", ui::kStatusBand);
  (void)kTravelStatus;
  render::set_axis_lock(render::kAxisFree);
  render::rotate_with_pointer(render::pointer_wait_source());
  // The view the user settled on is the model's travel-direction view.
  std::array<float, 16> saved{};
  // Layout of the stored entry: rotation in words 0 to 11, pan offset in 12 to 14, model scale in
  // 15. travel_view reads the same layout.
  std::copy_n(view().rotation.begin(), 12, saved.begin());
  std::copy_n(view().pan.begin(), 3, saved.begin() + 12);
  saved[15] = view().model_scale;
  if (store::RecordStore* st = model_store()) {
    const int32_t key[1] = {model::kTravelKey};
    st->replace_sub_record(model::kModelRecord, key, std::span<const float>(saved));
  }
  // The path's view must be back before the refit, because the screen points are meaningful in
  // that view. align_to_path then reads the direction just stored and turns the model accordingly.
  render::set_rotation(before);
  refit_working_path();
  align_to_path();
  redraw();
  return 0;
}

namespace {

// Change size: the pan offset zeroed (the path and the depth polygons keep their
// place on the picture), then the interactive zoom; the polygons read again.
void change_size() {
  render::set_pan({0, 0, 0});
  // Recomputes the path for the zeroed pan offset before the zoom shows it. The second refit at
  // the end is needed as well, since the zoom changes the view again.
  refit_working_path();
  if (background::depth_polygon_lists_exist()) background::reproject_depth_polygons();
  render::scene_redraw(render::kRedrawPlain);
  draw_working_path();
  hooks().zoom_with_pointer();
  if (background::background_named()) background::load_depth_polygons(core::state().background.file_name);
  refit_working_path();
}

// The model at the path start as frame 1 shows it, before an interactive turn.
void show_model_at_start() {
  move_to_path_start();
  render::scene_redraw(render::kRedrawPlain);
  draw_working_path();
}

// The interactive view rotation about an axis through the model origin; the
// angle turned (radians).
double rotate_about(const Vec& axis) {
  // The axis lock must be set after the axis is given and freed again afterwards, or later pointer
  // rotations would stay tied to this axis.
  render::set_given_axis({0, 0, 0}, {float(axis[0]), float(axis[1]), float(axis[2])});
  render::set_axis_lock(render::kAxisGiven);
  render::rotate_with_pointer(render::pointer_wait_source());
  render::set_axis_lock(render::kAxisFree);
  return view().turned_angle;
}

}  // namespace

// Sets the travel direction, size and roll of the model on its path. Returns the record number of
// the motion, which a save from this menu can have set for the first time.
int model_orientation_menu() {
  if (ui::batch_playing() || ui::batch_recording()) {
    show_message(kMsgBatchDisabled);
    return ms().record;
  }
  // The view as on entry, kept for item 4, which takes back the changes of size, roll and
  // direction made since the menu was opened.
  const std::array<float, 12> entry_rotation = view().rotation;
  const std::array<float, 3> entry_pan = view().pan;
  const float entry_scale = view().model_scale;
  for (;;) {
    const int item = ui::menu_call_abortable(kOrientationTitle, 6, kOrientationItems);
    if (item < 0 || item == 6) break;
    switch (item) {
      case 1: travel_direction(); break;
      case 2:
        change_size();
        break;
      case 3: {
        std::array<float, 16> travel{};
        if (!travel_view(travel)) {
          show_message(kMsgDefineTravelFirst);
          break;
        }
        // The model rolls about its own travel direction d_m (through its origin).
        show_model_at_start();
        rotate_about({travel[0], travel[3], travel[6]});
        break;
      }
      case 4:
        render::set_rotation(entry_rotation);
        render::set_pan(entry_pan);
        render::set_model_scale(entry_scale);
        refit_working_path();
        redraw();
        break;
      case 5: save_motion(kModeAll); break;
      default: break;
    }
    // The path keeps its place on the picture; the model stands at its start.
    refit_working_path();
    // Items 1 to 3 change how the model stands, so frame 0 is shown to let the user judge the
    // result. The path is drawn after it because the frame's scene redraw does not include it.
    if (item >= 1 && item <= 3 && has_curve()) {
      move_to_path_start();
      show_motion(0);
      draw_working_path();
    }
  }
  return ms().record;
}

// --- Show Motion ---

int show_motion(int first_frame) {
  // Plays the whole motion for a negative first_frame, else draws that single frame. Returns the
  // number of frames drawn; 0 means there was no motion or no name for the saved frames.
  MotionState& m = ms();
  if (!has_curve() && !rotation_curve()) {
    show_message(kMsgNoMotion);
    return 0;
  }
  // Frames are saved under a name asked for before the first one; none given: nothing is shown.
  if (!render::ensure_frame_name()) return 0;
  // A rotation motion turns the model in place about its centre.
  if (!rotation_curve()) move_to_path_start();
  FrameGuard guard;
  // Taken after the move to the path start, so the frame carries the pan offset that the curve was
  // just refitted for.
  const ViewFrame v = current_view_frame();
  const PlacementView pv{v, guard.base_scale(), background::world_list()};
  const Vec r = reference_vector(m.curve, pv);
  ArcTable table;
  const ArcTable* pacing = nullptr;
  int first = first_frame, last = first_frame + 1;
  // The arc table is built for a full run alone; a single frame passes a null pacing pointer to
  // place. Frame 0 lies at the start of the run, so the two ways of calling agree on what the
  // first frame shows.
  if (first_frame < 0) {
    build_arc_table(m.curve, v, table);
    pacing = &table;
    first = 0;
    last = m.frame_count;
  }
  const Orientation current{m.current_angle, m.current_axis};
  // The count is read once, before the triangles are turned. A header that is too short, a
  // negative count or a NaN gives 0, as such a value must not be converted to an unsigned size.
  const size_t triangles = size_t(std::max(0.0f, guard.triangles().size() > size_t(model::kNtIndex)
                                                     ? guard.triangles()[model::kNtIndex]
                                                     : 0.0f));
  const auto period = std::chrono::milliseconds(std::max(m.frame_period_ms, 1));
  auto deadline = std::chrono::steady_clock::now();
  int drawn = 0;
  for (int i = first; i < last; ++i) {
    // Runs from 0 to 1 with both ends included: 5 frames give 0, 0.25, 0.5, 0.75 and 1. A motion
    // of a single frame uses 0, which also avoids a division by zero.
    const double x = m.frame_count > 1 ? double(i) / double(m.frame_count - 1) : 0.0;
    const Placement p = place(m.curve, m.keys, r, pv, x, pacing, true, current);
    m.last_t = p.t;
    // Turns the live triangles, which are the originals again at this point. Without the restore
    // at the end of the pass, each frame's rotation would be added to those before it.
    rotate_triangles(guard.triangles(), triangles, p.m);
    if (hooks().rotate_clip_data.wired()) {
      hooks().rotate_clip_data(p.m);
      // Noted after the hook has run, so the guard puts clip data back just when a copy was really
      // set aside.
      guard.note_clip_rotated();
    }
    render::set_frame_placement(p.model_scale, p.pan_divisor, p.replay, p.saved_z);
    render::scene_redraw(render::kRedrawColour);
    ++drawn;
    // The frame is read back before anything else can draw.
    if (render::frame_capture_on()) {
      const base::Status saved = render::save_shown_frame();
      if (!saved) render::report_capture_failure(saved);
    }
    // Comes after the capture, so that the saved picture and the shown one come from the same
    // placed model.
    guard.restore_triangles();
    // Sleep to the frame's deadline; a late frame starts the next one at once.
    deadline += period;
    const auto now = std::chrono::steady_clock::now();
    // With a period of 40 ms and 15 ms of drawing, the sleep lasts about 25 ms. Counting from the
    // deadline, not from the end of drawing, keeps the pace even. After a late frame the deadline
    // restarts from now, so the lost time is not made up by a burst of fast frames.
    if (deadline > now) std::this_thread::sleep_until(deadline);
    else deadline = now;
    // Tested after the frame is drawn and restored, so an interrupted run still counts the frame
    // last shown.
    if (playback_interrupted()) break;
  }
  return drawn;
}

// --- Records ---

int save_motion(int update_mode) {
  // Writes the working motion to the model's store. A motion without a record is named and stored
  // whole; one that has a record is updated in the parts update_mode selects. Returns the record
  // number, or -1 with the change flags kept so that the menus still warn about unsaved work.
  MotionState& m = ms();
  if (!has_curve() && !rotation_curve()) {
    show_message(kMsgNoMotion);
    return -1;
  }
  store::RecordStore* st = model_store();
  if (!st) {
    // Nothing can be written: the motion stays unsaved.
    show_message(kMsgStoreNotOpen);
    return -1;
  }
  MotionData d = working_data();
  // A record number below 0 means the motion has not been stored yet.
  if (m.record < 0) {
    std::string name;
    ui::value_entry("Motion name", name, -1, {}, 0, {});
    while (!name.empty() && name.back() == ' ') name.pop_back();
    d.name = name;
    const int n = save_new_motion(*st, d);
    if (n < 0) {
      ui::show_message(kMsgStoreNotOpen, st->last_error());
      return -1;
    }
    // From here on a further save updates this record instead of adding another motion.
    m.record = n;
  } else if (update_motion(*st, m.record, d, update_mode) < 0) {
    ui::show_message(kMsgStoreNotOpen, st->last_error());
    return -1;
  }
  m.modified = m.points_changed = false;
  show_message(kMsgDataSaved);
  return m.record;
}

// Replaces the working motion with a stored one and sets the view it was made in. Returns the kind
// of the fitted curve, or -1. The steps depend on their order: window size first, then the view,
// then points and scale, and the fit last.
int load_motion(int record) {
  MotionState& m = ms();
  store::RecordStore* st = model_store();
  if (!st) return -1;
  MotionData d;
  const int kind = read_motion(*st, record, kLoadAll, d);
  // Rotation motions and unreadable records stop here, before anything is cleared, so the working
  // motion survives a failed load.
  if (kind != kCurveSpline) return -1;
  // The motion's picture, with the frame fitted to it as when the motion was made
  // (a missing picture says so with its name and message 40; the motion still loads).
  if (!d.background.empty() &&
      background::open_background(background::kOpenForCaller, background::kFitClientRect, d.background) ==
          background::kOpened) {
    // The window must have reached its final size before the points are scaled to it further down.
    ui::pump_until_fitted();
    ui::model_window_size_check();
  }
  // Cleared after the record has been read, and before the first loaded value is stored, as it
  // would wipe those out.
  clear_working_motion();
  m.record = record;
  m.motion_kind = d.kind;
  render::set_rotation(d.view.rotation);
  render::set_pan(d.view.pan);
  // Zero, negative or non-finite scales are passed over and the current one stays; pixel_unit_for
  // divides by this value a little later.
  if (d.view.model_scale > 0 && std::isfinite(d.view.model_scale)) render::set_model_scale(d.view.model_scale);
  // A frame count outside the accepted range, NaN included, leaves the current count in use.
  if (d.view.frame_count >= 1 && d.view.frame_count < 1e6f) m.frame_count = int(d.view.frame_count);
  // The points follow the model window's size: a window of another size sees
  // the same picture features at scaled positions.
  rescale_points(d.screen, d.view, ui::drawing_width() - 4, ui::drawing_height() - 4);
  m.point_floats = int(d.screen.size());
  std::copy(d.screen.begin(), d.screen.end(), m.screen.begin());
  m.keys = d.keys;
  // The model is shown at the size the motion was made: the pixel unit becomes the saved one.
  const double c = pixel_unit_for(view().model_scale, ui::drawing_width());
  // c is the unit the loaded scale gives in this window, s the unit the motion was made with. The
  // unit falls as the scale grows, so the scale is multiplied by c / s: with c = 0.02 and s = 0.01
  // it doubles, which halves the unit to 0.01.
  const double s = d.view.pixel_unit;
  if (c > 0 && s > 0 && std::isfinite(s)) {
    render::set_model_scale(float(view().model_scale * c / s));
    ui::set_pixel_unit(float(s));
  }
  // The motion's copy of the depth polygons, scaled to this window like its points.
  if (!d.polygons_screen.empty()) {
    background::allocate_depth_polygons();
    std::vector<float> screen = d.polygons_screen;
    // The list is a chain of polygons, each a float count followed by that many coordinates, ended
    // by a count of 0. A triangle has count 9, so the next count lies 10 floats further on. The
    // counts must not be scaled, hence the span from at + 1.
    for (size_t at = 0; at < screen.size() && screen[at] > 0;) {
      const size_t n = size_t(screen[at]);
      rescale_points(std::span<float>(screen).subspan(at + 1, n), d.view, ui::drawing_width() - 4,
                     ui::drawing_height() - 4);
      at += n + 1;
    }
    background::set_screen_list(screen);
  }
  const int fitted = refit_working_path();
  // Setting the view and refitting are part of loading, not changes by the user, so the motion
  // starts out as saved.
  m.modified = m.points_changed = false;
  return fitted;
}

namespace {

// The view the record picker draws its cells in: the current rotation, no pan,
// the pixel unit n times larger.
ViewFrame picker_frame(int n) {
  // A larger pixel unit makes things smaller: at unit 0.01 a length of 0.3 covers 30 pixels, and
  // with n = 3 it covers 10. With the pan offset at zero the model origin falls on the cell's
  // centre.
  ViewFrame f = current_view_frame();
  f.pan = {0, 0, 0};
  f.pixel_unit *= float(n);
  return f;
}

// The drawing-area pixel of a model point in a cell centred at (cx, cy).
std::array<int, 2> cell_pixel(const ViewFrame& f, const Vec& p, int cx, int cy) {
  const Vec q = to_view(f, p);
  const double u = f.pixel_unit > 0 ? f.pixel_unit : 1;
  // The clamp keeps far-off points within what an int can hold once rounded. A unit of 0 or less
  // is replaced by 1 above, which avoids a division by zero.
  const double x = std::clamp(q[0] / u, -1e5, 1e5), y = std::clamp(q[1] / u, -1e5, 1e5);
  // Pixel rows count downwards while view y points up, so y is subtracted.
  return {cx + int(std::lround(x)), cy - int(std::lround(y))};
}

// The global model's edges drawn small (grey) inside a cell; a large model is
// thinned to about kPickerTriangles triangles so a page draws at once.
constexpr size_t kPickerTriangles = 4000;
// `a` is a model array (header and triangle records); `hidden` the triangle count
// to use instead of its header's (-1: the header's).
void draw_small_model(const ViewFrame& f, int cx, int cy, const std::array<int, 4>& clip,
                      std::span<const float> a, int hidden) {
  if (a.size() < size_t(model::kHeaderFloats)) return;
  const size_t have = (a.size() - size_t(model::kHeaderFloats)) / size_t(model::kTriangleFloats);
  // While a path is drawn the header's count is 0 and the true one is held elsewhere; a hidden
  // value of 0 or more therefore takes precedence.
  const float said = hidden >= 0 ? float(hidden) : a[model::kNtIndex];
  // The claimed count is limited to the triangles the array has room for, so a wrong header cannot
  // lead the loop past the end. NaN fails the first test and draws nothing.
  const size_t n = said > 0 ? std::min(have, size_t(std::min(said, float(have)))) : 0;
  // Integer division: up to 7999 triangles are all visited, while 10000 give a stride of 2 and
  // 5000 visits. The number visited thus stays below 8000.
  const size_t stride = std::max<size_t>(1, n / kPickerTriangles);
  auto inside = [&](const std::array<int, 2>& p) {
    return p[0] >= clip[0] && p[0] <= clip[2] && p[1] >= clip[1] && p[1] <= clip[3];
  };
  for (size_t t = 0; t < n; t += stride) {
    const float* tri = a.data() + model::kHeaderFloats + t * size_t(model::kTriangleFloats);
    if (tri[0] == model::kUnset) continue;
    std::array<int, 2> p[3];
    for (size_t k = 0; k < 3; ++k) p[k] = cell_pixel(f, {tri[3 * k], tri[3 * k + 1], tri[3 * k + 2]}, cx, cy);
    for (size_t k = 0; k < 3; ++k) {
      const auto& a0 = p[k];
      const auto& a1 = p[(k + 1) % 3];
      // There is no cutting at the cell border: an edge with an end outside is left out, which
      // keeps the drawing from running into neighbouring cells.
      if (inside(a0) && inside(a1)) ui::line(a0[0], a0[1], a1[0], a1[1], ui::kPenLightGrey);
    }
  }
}

// The motion's curve (entry 1) drawn small in red as 100 samples.
void draw_small_curve(const ViewFrame& f, std::span<const float> stored, int cx, int cy) {
  // A stored curve may be shorter than kCurveFloats; it is extended with kNoCurve so that evaluate
  // gets a full-length array.
  std::vector<float> curve(std::max(stored.size(), size_t(kCurveFloats)), kNoCurve);
  std::copy(stored.begin(), stored.end(), curve.begin());
  std::array<int, 2> prev{};
  for (int i = 0; i < 100; ++i) {
    CurvePoint c;
    if (!evaluate(curve, i / 99.0, c)) return;
    const auto p = cell_pixel(f, c.p, cx, cy);
    if (i > 0) ui::line(prev[0], prev[1], p[0], p[1], ui::kPenRed);
    prev = p;
  }
}

}  // namespace

// Returns the chosen record's number, not its place in the list, or -1 when nothing was chosen.
int pick_motion(const std::string& title, const std::vector<int>& records) {
  // While a path is drawn the model is hidden (count 0): the picker still shows it.
  return pick_motion_in(model_store(), core::state().models.model.model, ms().hidden_triangles, title, records);
}

// The store and the model array are given by the caller, so the same picker serves this model and
// the foreign one of Copy Path. The array is only borrowed and has to stay alive until the picker
// returns.
int pick_motion_in(store::RecordStore* st, std::span<const float> model_array, int hidden_triangles,
                   const std::string& title, const std::vector<int>& records) {
  if (!st || records.empty()) return -1;
  platform::Surface& s = platform::view_surface();
  const platform::Rgb black = ui::colour_of(ui::kBlack);
  // The picker calls back for each cell it draws, with k as an index into records. Records are
  // read anew on such a call, so a redraw needs no kept copies.
  const int index = ui::run_record_picker(title, int(records.size()), [&](int k, const ui::PickerCell& c) {
    const int rec = records[size_t(k)];
    const int x0 = c.x0, y0 = c.y0, cw = c.cw, ch = c.ch;
    MotionData d;
    // A motion that cannot be read still gets its cell with the model and the captions; just the
    // curve is left out.
    const bool readable = read_motion(*st, rec, kLoadPath, d) >= 0;
    // The model at the cell's centre and the motion's curve, in the current view
    // with no pan and the pixel unit n times larger.
    const int cx = x0 + cw / 2, cy = y0 + (ch - 40) / 2;
    const ViewFrame small = picker_frame(c.n);
    draw_small_model(small, cx, cy, {x0, y0, x0 + cw - 4, y0 + ch - 44}, model_array, hidden_triangles);
    if (readable) draw_small_curve(small, d.curve, cx, cy);
    const std::string bg = motion_text(*st, rec, kKeyBackground);
    // Keeps the part after the last slash or backslash; a name without either is used whole.
    const std::string file = bg.substr(bg.find_last_of("/\\") == std::string::npos ? 0 : bg.find_last_of("/\\") + 1);
    s.text(x0 + 4, y0 + ch - 40, motion_text(*st, rec, kKeyName), platform::kTextSmall, black);
    s.text(x0 + 4, y0 + ch - 28,
           "F.N. = " + base::number_text(d.view.frame_count).substr(1) + " (" + file + ")", platform::kTextSmall,
           black);
  });
  return index < 0 ? -1 : records[size_t(index)];
}

// --- Menus ---

int create_path() {
  MotionState& m = ms();
  // Points clicked on a stretched picture do not lie where the picture's features are.
  const background::BackgroundState& bg = core::state().background;
  if (view().background &&
      picture_stretched(ui::drawing_width(), ui::drawing_height(), bg.picture_width, bg.picture_height) &&
      show_message(kMsgStretched) != platform::kIdOk)
    return m.record;
  // The path starts out empty. Lowering the count and dropping the curve is enough; the old
  // coordinates stay in the arrays but are no longer reached.
  std::fill(m.curve.begin(), m.curve.end(), kNoCurve);
  m.point_floats = 0;
  std::fill(m.undo.begin(), m.undo.end(), kUndoEmpty);
  m.undo_point_floats = 0;
  m.aligned = false;
  // From here the menu works with the model hidden. Items that play or align show it first and
  // hide it again, and the end of the function shows it for good.
  hide_model();
  redraw();
  for (;;) {
    const int item = ui::menu_call_abortable(kCreatePathTitle, 12, kCreatePathItems);
    if (item < 0) break;
    if (item == 12) {
      // Any answer but OK returns to the menu. With fewer than two points there is no path worth a
      // question.
      if (m.points_changed && point_count() >= 2 && show_message(kMsgNotSaved) != platform::kIdOk) continue;
      break;
    }
    switch (item) {
      case 1:
        // Nothing is kept when there are no points yet, so after a first drawing the undo buffer
        // stays empty.
        if (m.point_floats > 0) take_undo_copy();
        draw_path();
        break;
      case 2:
        if (!has_curve()) {
          show_message(kMsgNoPath);
          break;
        }
        take_undo_copy();
        set_point_depth();
        break;
      case 3: {
        if (!has_curve()) {
          show_message(kMsgNoPath);
          break;
        }
        // A second projection starts from the path as drawn, not from the projected one.
        const bool undo_filled = !(m.undo[0] == kUndoEmpty && m.undo_point_floats == 0);
        if (undo_filled) {
          restore_undo_copy();
          refit_working_path();
        }
        plane_curve();
        if (!undo_filled) take_undo_copy();
        break;
      }
      case 4: {
        // Closing needs four points, that is, three different ones left after the last has been
        // moved onto the first.
        if (point_count() < 4) {
          show_message(kMsgNotEnoughPoints);
          break;
        }
        // Index of the last point's x: four points take 12 floats, so last is 9.
        const size_t last = size_t(m.point_floats - 3);
        const float dx = m.world[0] - m.world[last], dy = m.world[1] - m.world[last + 1],
                    dz = m.world[2] - m.world[last + 2];
        const float u5 = kCloseUnits * core::state().ui.pixel_unit;
        // A gap of more than 5 pixel units, measured between the world points so that depth counts
        // too, is closed only with the user's consent, since a far jump of the last point changes
        // the shape of the path.
        if (dx * dx + dy * dy + dz * dz > u5 * u5 && show_message(kMsgLargeGap) != platform::kIdOk) {
          refit_working_path();
          redraw();
          break;
        }
        // The last point is moved onto the first and no point is added, so the point count and the
        // room left stay the same. The refit then derives the matching world point.
        std::copy_n(m.screen.begin(), 3, m.screen.begin() + long(last));
        m.points_changed = true;
        refit_working_path();
        redraw();
        break;
      }
      case 5:
        restore_undo_copy();
        // The copy taken back can hold fewer than two points; the old curve would then belong to
        // points that no longer exist.
        if (point_count() >= 2) refit_working_path();
        else m.curve[0] = kNoCurve;
        redraw();
        break;
      case 8:
        if (has_curve()) {
          show_model();
          // Aligned once per path, not at each playback, so an orientation the user has set in
          // between is kept.
          if (!m.aligned) align_to_path();
          show_motion(-1);
          hide_model();
          redraw();
        }
        break;
      case 6: extend_path(); break;
      case 7:
        if (!has_curve()) {
          show_message(kMsgNoMotion);
          break;
        }
        show_model();
        if (!m.aligned) align_to_path();
        point_orientations();
        hide_model();
        redraw();
        break;
      case 9:
        // No undo copy is taken here, so Undo goes back to the copy made before an earlier step.
        m.point_floats = 0;
        m.curve[0] = kNoCurve;
        redraw();
        break;
      case 10: {
        store::RecordStore* st = model_store();
        MotionData d;
        if (m.record < 0 || !st || read_motion(*st, m.record, kLoadPath, d) < 0) {
          show_message(kMsgSelectMotionFirst);
          break;
        }
        std::copy(d.world.begin(), d.world.end(), m.world.begin());
        std::copy(d.screen.begin(), d.screen.end(), m.screen.begin());
        m.point_floats = int(d.screen.size());
        refit_working_path();
        redraw();
        break;
      }
      case 11:
        // The alignment comes before the save because the current view is stored with the motion.
        if (has_curve() && !m.aligned) {
          show_model();
          align_to_path();
          hide_model();
        }
        save_motion(kModePath);
        redraw();
        break;
      default: show_message(kMsgFuture); break;
    }
  }
  // Reached by each way out of the menu loop, so the model is visible again for whatever follows.
  show_model();
  if (has_curve() && !m.aligned) align_to_path();
  redraw();
  return m.record;
}

// Edits a stored motion, or a new one for a negative record. The editing flag is set for the whole
// session and cleared on both ways out. Returns the record number, which is -1 if a new motion was
// not saved.
int motion_editor(int record) {
  MotionState& m = ms();
  m.editing = true;
  if (record < 0) {
    clear_working_motion();
  } else if (load_motion(record) < 0) {
    show_message(kMsgNoMotion);
    m.editing = false;
    return -1;
  }
  redraw();
  for (;;) {
    // The parameter is tested as well as the state: a new motion saved during this session has a
    // record number by then but keeps the menu it started with.
    const bool stored = m.record >= 0 && record >= 0;
    const int item = stored ? ui::menu_call_abortable(kEditMotionTitle, 9, kEditMotionItems)
                            : ui::menu_call_abortable(kNewMotionTitle, 9, kNewMotionItems);
    if (item < 0) break;
    if (item == 9) {
      // Leaving with unsaved points or settings needs an OK; another answer returns to the menu.
      if ((m.modified || m.points_changed) && show_message(kMsgNotSaved) != platform::kIdOk) continue;
      break;
    }
    // The stored-motion menu has Edit Point Orientations at 2 and no Copy Path.
    int action = item;
    if (stored) {
      // Translates items of the stored-motion menu to the actions of the switch: item 2 becomes
      // 20, item 4 becomes 5 and item 7 becomes 21. Entry 0 is a filler because items count from
      // 1.
      static constexpr int kMap[] = {0, 1, 20, 3, 5, 6, 7, 21, 8};
      action = kMap[item];
    }
    switch (action) {
      case 1: model_orientation_menu(); break;
      case 2:
        // Create Path discards the current path at its start, so the question has to come before
        // the call.
        if (has_curve() && show_message(kMsgReplacePath) != platform::kIdOk) break;
        create_path();
        break;
      case 3:
        if (m.record < 0) show_message(has_curve() ? kMsgMustSaveFirst : kMsgSelectMotionFirst);
        else edit_path();
        break;
      case 4: copy_path(); break;
      case 5:
        if (!has_curve()) show_message(kMsgNoMotion);
        else ask_frame_count();
        break;
      case 6:
        models::set_model_display_size();
        ui::model_window_size_check();
        // The new display size changes the view that the screen points refer to, so the world
        // points and the curve are derived again.
        refit_working_path();
        redraw();
        break;
      case 7:
        show_motion(-1);
        // After the run the first frame is drawn again, so that a path motion is left with the
        // model at its start.
        if (has_curve()) show_motion(0);
        draw_working_path();
        break;
      case 8:
        save_motion(kModeAll);
        break;
      case 20: point_orientations(); break;
      case 21:
        // Update Polygons: the picture's own polygon file read again.
        if (background::background_named()) background::load_depth_polygons(core::state().background.file_name);
        redraw();
        break;
      default: show_message(kMsgFuture); break;
    }
  }
  m.editing = false;
  return m.record;
}

namespace {

// The other store's model record entry 1 when it is a whole model array: a header
// whose triangle count is a whole number the entry really holds; empty otherwise.
std::vector<float> other_model_array(store::RecordStore& st) {
  std::vector<uint32_t> words;
  // A result below the header size, which includes a failed or missing entry, is not a model.
  if (st.read_sub_records(model::kModelRecord, model::kGeometryKey, words) < model::kHeaderFloats) return {};
  std::vector<float> a(words.size());
  // The entry is read as 32-bit words; copying the bytes turns them into floats without reading
  // one type through a pointer to another.
  std::memcpy(a.data(), words.data(), words.size() * sizeof(float));
  const float nt = a[model::kNtIndex];
  const double room = double(a.size() - size_t(model::kHeaderFloats)) / model::kTriangleFloats;
  // The first test is written so that NaN fails it, and a count with a fraction is refused by the
  // second. An entry with room for 10 triangles may claim 0 to 10.
  if (!(nt >= 0 && nt <= room) || nt != std::floor(nt)) return {};
  // Cuts off whatever follows the last claimed triangle, so the size and the header agree.
  a.resize(size_t(model::kHeaderFloats) + size_t(nt) * size_t(model::kTriangleFloats));
  return a;
}

// The other model's edges over a white drawing area in the current view.
void show_other_model(std::span<const float> a) {
  const int W = ui::drawing_width(), H = ui::drawing_height();
  ui::fill_rect(ui::Dc::kView, 0, 0, W, H, ui::kWhite);
  ViewFrame f = current_view_frame();
  f.pan = {0, 0, 0};
  draw_small_model(f, W / 2, H / 2, {0, 0, W - 1, H - 1}, a, -1);
  platform::update_view();
}

// The file name without folder and extension.
std::string name_stem(const std::string& path) {
  std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
  // The folder has been removed before the dot is searched, so a dot in a folder name does no
  // harm. "a.b/car.old.db" gives "car.old".
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

constexpr const char* kCorrectModelTitle = "Correct Model?\n";
constexpr const char* kYesNoItems = "1 Yes\n 2 No\n";
constexpr const char* kCopyPickerTitle = "Select a motion   (Use rotate/zoom to redraw View Ports)";

}  // namespace

int copy_path() {
  // Takes the path of a motion from another model's database into the working motion. The store is
  // opened read-only and nothing is saved here. Returns the kind of the fitted curve, or -1 with
  // the working path untouched.
  MotionState& m = ms();
  store::RecordStore other;
  std::vector<float> other_model;
  for (;;) {
    std::string path;
    ui::file_dialog(path, ui::kFileModelDatabase);
    if (path.empty()) {
      redraw();
      return -1;
    }
    // The loop can come round with a store still open from the last choice; it is closed before
    // another is opened.
    other.close();
    // A store that does not open or holds no whole model is not used: message 14, choose again.
    if (other.open(path, store::OpenMode::kReadOnly) != 0 || (other_model = other_model_array(other)).empty()) {
      show_message(kMsgStoreNotOpen);
      continue;
    }
    show_other_model(other_model);
    // A redraw shows the other model again; an abort or Backup ends Copy Path.
    int answer = ui::kMenuRedraw;
    while (answer == ui::kMenuRedraw) {
      answer = ui::menu_call_abortable(kCorrectModelTitle, 2, kYesNoItems);
      if (answer == ui::kMenuRedraw) show_other_model(other_model);
    }
    if (answer == 1) break;
    if (answer != 2) {
      redraw();
      return -1;
    }
  }
  // This model's own store holds unsaved work under the same name: it must be saved first.
  const std::string& own = core::state().models.store_path;
  // Compares the bare names, so the same database reached through another folder or with another
  // extension is turned away as well.
  if (!own.empty() && name_stem(other.path()) == name_stem(own)) {
    show_message(kMsgCopyOwnPath);
    redraw();
    return -1;
  }
  std::vector<int> records = list_motions(other);
  // Rotation motions turn in place and have no points to copy.
  std::erase_if(records, [&](int r) { return motion_kind(other, r) != kPathMotion; });
  const int rec = records.empty() ? -1 : pick_motion_in(&other, other_model, -1, kCopyPickerTitle, records);
  MotionData d;
  if (records.empty()) show_message(kMsgNoMotions);
  // Two points, six floats, are the least a curve can be fitted to. The working motion is changed
  // only after this test.
  if (rec < 0 || read_motion(other, rec, kLoadAll, d) != kCurveSpline || d.screen.size() < 6) {
    redraw();
    return -1;
  }
  // Screen points are view-plane lengths: first the saved window's pixels become this
  // window's, then the saved pixel unit becomes the current one. A saved size or unit
  // that is not a positive number leaves that step out.
  rescale_points(d.screen, d.view, ui::drawing_width() - 4, ui::drawing_height() - 4);
  const double unit = core::state().ui.pixel_unit, saved = d.view.pixel_unit;
  // Keeps the path's size in pixels: a length of 1.0 saved at unit 0.02 is 50 pixels, and at a
  // current unit of 0.01 the factor 0.5 makes it 0.5, again 50 pixels.
  const double k = unit > 0 && saved > 0 && std::isfinite(unit) && std::isfinite(saved) ? unit / saved : 1.0;
  // The third float of each point is its depth and is left as saved.
  for (size_t i = 0; i + 2 < d.screen.size(); i += 3) {
    d.screen[i] = float(d.screen[i] * k);
    d.screen[i + 1] = float(d.screen[i + 1] * k);
  }
  std::copy(d.screen.begin(), d.screen.end(), m.screen.begin());
  m.point_floats = int(d.screen.size());
  // Word 0 is 2 + 3n, so 5 or more means at least one key. A source without keys leaves the
  // working ones in place.
  if (!d.keys.empty() && d.keys[0] >= 5) m.keys = d.keys;
  m.points_changed = true;
  // The alignment belonged to the old path; clearing the flag makes the menus turn the model to
  // the new one.
  m.aligned = false;
  other.close();
  const int kind = refit_working_path();
  redraw();
  return kind;
}

// Lengthens the path by half the model's size through extend_ends, which changes the screen
// points. The tests run from left to right, so it is called with at least two points and a
// positive length. Returns 1, or -1 when the path was not extended.
int extend_path() {
  MotionState& m = ms();
  const float half = core::state().models.model.size / 2;
  if (point_count() >= 2 && half > 0 && extend_ends(current_view_frame(), m.screen, m.point_floats, half)) {
    m.points_changed = true;
    refit_working_path();
    redraw();
    show_message(kMsgExtended);
    return 1;
  }
  show_message(kMsgNotExtended);
  return -1;
}

namespace {

// Writes depth x 10 (5 characters at most) in green beside every depth-polygon
// vertex and every path point.
void label_depths() {
  const ViewFrame v = current_view_frame();
  platform::Surface& surface = platform::view_surface();
  auto label = [&](const float* p) {
    const auto px = screen_to_pixel(v, p[0], p[1]);
    std::string text = base::number_text(p[2] * 10);
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    // Leading blanks are removed before the text is cut to five characters; otherwise they would
    // take the place of digits.
    surface.text(px[0] + 4, px[1] - 12, text.substr(0, 5), platform::kTextSmall, ui::colour_of(ui::kGreen));
  };
  if (background::depth_polygons_present()) {
    const std::span<const float> list = background::screen_list();
    for (const background::PolygonSpan& p : background::polygon_spans(list)) {
      // p.start is the place of the polygon's count word, so vertex k begins at start + 1 + 3k.
      for (int k = 0; k < p.vertices(); ++k) label(&list[size_t(p.start + 1 + 3 * k)]);
    }
  }
  if (has_curve()) {
    for (int i = 0; i < point_count(); ++i) label(&ms().screen[3 * size_t(i)]);
  }
  platform::update_view();
}

// Plane Curve > Select a Polygon: the path's depths put its points on the plane
// of the polygon whose vertex the user picks. True when the path was projected.
bool project_path_onto_polygon() {
  MotionState& m = ms();
  if (!background::depth_polygons_present()) {
    show_message(kMsgNoPolygonFile);
    return false;
  }
  const ViewFrame v = current_view_frame();
  background::VertexRef picked;
  for (;;) {
    int pt[2] = {0, 0};
    const int r = ui::pointer_wait(platform::MsgTarget::kView, pt, ui::kWaitClick);
    if (r == ui::kAbort) return false;
    if (r == ui::kRedraw) {
      redraw();
      continue;
    }
    // A right click or a click in the menu strip gives up, with the path unchanged.
    if (core::state().ui.button_code == ui::kRightButton || pt[0] >= v.width) return false;
    const auto c = pixel_to_screen(v, pt[0], pt[1]);
    // The list is in view-plane lengths, so the pick radius of 8 pixels is converted: with a unit
    // of 0.01 it is 0.08.
    picked = background::nearest_vertex(background::screen_list(), c[0], c[1], kPickPixels * v.pixel_unit);
    if (picked.found()) break;
    if (show_message(kMsgSelectVertex) != platform::kIdOk) return false;
  }
  const std::span<const float> world = background::world_list();
  const std::vector<background::PolygonSpan> spans = background::polygon_spans(world);
  Vec centre{}, normal{};
  // The vertex was picked in the screen list, while the plane comes from the world list at the
  // same polygon number. The number is checked against that list, and a polygon with fewer than
  // three vertices has no plane.
  if (size_t(picked.polygon) >= spans.size() || spans[size_t(picked.polygon)].vertices() < 3 ||
      !plane_fit(world.subspan(size_t(spans[size_t(picked.polygon)].start + 1)),
                 spans[size_t(picked.polygon)].vertices(), centre, normal)) {
    show_message(kMsgPlaneNotSelected);
    return false;
  }
  bool out_of_range = false;
  if (!project_onto_plane(v, m.screen, m.point_floats, centre, normal, out_of_range)) {
    // The plane is seen edge-on: no view ray meets it.
    show_message(kMsgPlaneNotSelected);
    return false;
  }
  if (out_of_range) show_message(kMsgProjectedOutOfBound);
  m.points_changed = true;
  if (refit_working_path() < 0) return false;
  // The mark is written after the fit because its place depends on the number of points in the
  // fitted curve. With n = 4 the polygon number goes to word 26 and the offset, 0 for now, to word
  // 27.
  const size_t n = size_t(spline_points(m.curve));
  m.curve[2] = kProjectedMark;
  m.curve[4 * n + 10] = float(picked.polygon);
  m.curve[4 * n + 11] = 0;
  return true;
}

// Plane Curve > Offset Distance: the model alone in its travel-direction view,
// a green cross on its origin; the clicked point's height below the origin in
// that view (minus its view y) is the distance the model keeps off the plane.
bool pick_plane_offset() {
  MotionState& m = ms();
  const int n = spline_points(m.curve);
  // The offset is stored behind the projection mark, so a path that has not been projected has no
  // place for it.
  if (m.curve[0] != kCurveSpline || m.curve[2] != kProjectedMark || n < 2) {
    show_message(kMsgProjectFirst);
    return false;
  }
  std::array<float, 16> travel{};
  if (!travel_view(travel)) {
    show_message(kMsgDefineTravelFirst);
    return false;
  }
  const std::array<float, 12> rotation = view().rotation;
  const std::array<float, 3> pan = view().pan;
  // The model has to be visible to be clicked on. Whether it was hidden is remembered, so the
  // caller gets back the state it had.
  const bool was_hidden = m.hidden_triangles >= 0;
  show_model();
  std::array<float, 12> r;
  std::copy_n(travel.begin(), 12, r.begin());
  render::set_rotation(r);
  render::set_pan({0, 0, 0});
  bool picked = false;
  for (;;) {
    render::scene_redraw(render::kRedrawPlain);
    const float origin[3] = {0, 0, 0};
    ui::projected_cross(origin, ui::kPenGreen);
    platform::update_view();
    int pt[2] = {0, 0};
    const int w = ui::pointer_wait(platform::MsgTarget::kView, pt, ui::kWaitClick);
    if (w == ui::kAbort) break;
    if (w == ui::kRedraw) {
      // Clearing the request is enough, as the next pass of the loop draws the scene and the cross
      // again.
      ui::clear_redraw_request();
      continue;
    }
    if (core::state().ui.button_code == ui::kRightButton) break;
    const geometry::Ray ray = geometry::pick_ray(geometry::current_view_params(), pt[0], pt[1]);
    const std::vector<geometry::Hit> hits = geometry::pick_triangles(core::state().models.model, ray, 2);
    if (hits.empty()) {
      if (show_message(kMsgSelectModelPoint) != platform::kIdOk) break;
      continue;
    }
    const geometry::Vec3 p = hits.front().point;
    // The bracket is the view y of the clicked point, taken with the second column of the
    // rotation. A point at view y = -0.4, below the origin, gives an offset of 0.4.
    m.curve[size_t(4 * n + 11)] = -(r[1] * p.x + r[4] * p.y + r[7] * p.z);
    m.points_changed = true;
    picked = true;
    break;
  }
  // Each exit from the loop comes through here, so a cancelled pick also gets the old view back
  // before the refit.
  render::set_rotation(rotation);
  render::set_pan(pan);
  if (was_hidden) hide_model();
  refit_working_path();
  redraw();
  return picked;
}

}  // namespace

void plane_curve() {
  MotionState& m = ms();
  // Copies of the whole path state on entry, which item 3 puts back however many projections were
  // made in between.
  const std::vector<float> screen = m.screen, world = m.world, curve = m.curve;
  const int floats = m.point_floats;
  // Set by a projection, which writes an offset of 0, and cleared once an offset has been picked
  // or the projection is taken back. Leaving while it is set asks for an OK.
  bool offset_missing = false;
  for (;;) {
    redraw();
    label_depths();
    const int item = ui::menu_call_abortable(kPlaneCurveTitle, 4, kPlaneCurveItems);
    if (item < 0) break;
    if (item == 4) {
      if (offset_missing && show_message(kMsgOffsetUndefined) != platform::kIdOk) continue;
      break;
    }
    switch (item) {
      case 1:
        if (project_path_onto_polygon()) offset_missing = true;
        break;
      case 2:
        if (pick_plane_offset()) offset_missing = false;
        break;
      case 3:
        // The path as it was when Plane Curve opened, projection mark and all.
        m.screen = screen;
        m.world = world;
        m.curve = curve;
        m.point_floats = floats;
        if (point_count() >= 2) refit_working_path();
        offset_missing = false;
        break;
      default: break;
    }
  }
  redraw();
}

namespace {

// After a change of the points: the curve re-fitted, the model turned to the new
// path start with its stored travel direction, the path shown.
void after_point_change() {
  MotionState& m = ms();
  // Called by editing loops that run with the model hidden, so it ends with the model hidden too.
  // The alignment is quiet because a model without a stored travel direction may still have its
  // path edited, and a message at every click would be in the way.
  m.points_changed = true;
  refit_working_path();
  show_model();
  align_to_path(true);
  hide_model();
  redraw();
}

// Reads the stored path (load mode 1) back into the point arrays; false when there is none.
bool reload_stored_path() {
  MotionState& m = ms();
  store::RecordStore* st = model_store();
  MotionData d;
  // The tests come before the first write, so a failed reload leaves the edited points in place.
  if (m.record < 0 || !st || read_motion(*st, m.record, kLoadPath, d) != kCurveSpline) return false;
  rescale_points(d.screen, d.view, ui::drawing_width() - 4, ui::drawing_height() - 4);
  std::copy(d.screen.begin(), d.screen.end(), m.screen.begin());
  m.point_floats = int(d.screen.size());
  refit_working_path();
  return true;
}

// Connect Paths: another motion of this model's store is picked; the end of this
// path nearest to one of its ends moves onto that end.
void connect_paths() {
  MotionState& m = ms();
  store::RecordStore* st = model_store();
  std::vector<int> records = st ? list_motions(*st) : std::vector<int>{};
  // A path cannot be connected to itself, so the motion being edited is taken out of the choice.
  std::erase(records, m.record);
  // Without a store the list is empty, so the lambda does not run and the null pointer is not
  // followed.
  std::erase_if(records, [&](int r) { return motion_kind(*st, r) != kPathMotion; });
  if (records.empty()) {
    show_message(kMsgNoMotions);
    redraw();
    return;
  }
  const int other = pick_motion("Select a motion", records);
  MotionData d;
  if (other < 0 || read_motion(*st, other, kLoadPath, d) != kCurveSpline || d.screen.size() < 6) {
    redraw();
    return;
  }
  rescale_points(d.screen, d.view, ui::drawing_width() - 4, ui::drawing_height() - 4);
  // Its points are in its own model units: the scale it was saved at against ours.
  const double e = d.view.model_scale > 0 && std::isfinite(d.view.model_scale) ? view().model_scale / d.view.model_scale : 1;
  // The first and the last point of the other path. x and y are brought to the current scale, so a
  // motion saved at scale 1 has them doubled at scale 2; the depth is taken as it is.
  float ends[2][3];
  for (int k = 0; k < 2; ++k) {
    const float* p = &d.screen[k == 0 ? 0 : d.screen.size() - 3];
    ends[k][0] = float(p[0] * e);
    ends[k][1] = float(p[1] * e);
    ends[k][2] = p[2];
  }
  // A negative result means no end was moved, and a redraw is enough.
  if (connect_ends(m.screen, m.point_floats, ends[0], ends[1]) >= 0) after_point_change();
  else redraw();
}

// The click loop of Add/Move Point (deleting false) and Delete Point (true).
void point_loop(bool deleting) {
  MotionState& m = ms();
  const ViewFrame v = current_view_frame();
  for (;;) {
    int pt[2] = {0, 0};
    const int r = ui::pointer_wait(platform::MsgTarget::kView, pt, ui::kWaitClick);
    if (r == ui::kAbort) return;
    if (r == ui::kRedraw) {
      redraw();
      continue;
    }
    if (core::state().ui.button_code == ui::kRightButton) return;
    if (pt[0] >= v.width) {
      // Item 6 of the menu strip takes back the changes; other items wait until the loop has been
      // left by a right click.
      if (item_at(pt[1]) == 6) {
        restore_undo_copy();
        after_point_change();
      } else {
        show_message(kMsgQuitEditFirst);
      }
      continue;
    }
    const auto c = pixel_to_screen(v, pt[0], pt[1]);
    const int near = nearest_point(v, pt);
    if (deleting) {
      if (near < 0) {
        if (show_message(kMsgSelectVertex) != platform::kIdOk) return;
        continue;
      }
      // A path keeps two points at least, so it always has a curve.
      if (point_count() > 2 && delete_point(m.screen, m.point_floats, near)) after_point_change();
      continue;
    }
    if (near >= 0) {
      float x = c[0], y = c[1];
      if (point_count() == 2) {
        // With two points the one being moved is placed relative to the other: moving point 0 uses
        // the point at float 3, moving point 1 the one at float 0.
        const float* other = &m.screen[size_t(near == 0 ? 3 : 0)];
        snap_two_point(other[0], other[1], x, y);
      }
      // Only x and y follow the click; the point keeps its depth.
      m.screen[3 * size_t(near)] = x;
      m.screen[3 * size_t(near) + 1] = y;
      after_point_change();
      continue;
    }
    // A click away from the points inserts one into the segment chosen here. A negative result
    // means no segment fits, and the click is ignored.
    const int seg = insertion_segment(m.screen, point_count(), c[0], c[1]);
    if (seg < 0) continue;
    if (!insert_point(m.screen, m.point_floats, seg, c[0], c[1])) {
      show_message(kMsgTooManyPoints);
      continue;
    }
    after_point_change();
  }
}

}  // namespace

int edit_path() {
  MotionState& m = ms();
  {
    const ViewFrame v = current_view_frame();
    // Both ends are tested, and the break after the message keeps a path with two hidden ends from
    // being reported twice.
    for (double t : {0.0, 1.0}) {
      CurvePoint c;
      if (!has_curve() || !evaluate(m.curve, t, c)) continue;
      const Vec pan{view().pan[0], view().pan[1], view().pan[2]};
      const Vec q = to_view(v, add(c.p, pan));
      const auto px = screen_to_pixel(v, float(q[0]), float(q[1]));
      if (px[0] < 0 || px[1] < 0 || px[0] > v.width || px[1] > v.height) {
        show_message(kMsgOffScreen);
        break;
      }
    }
  }
  // One copy for the whole session: Undo in the point loop goes back to the path as it was when
  // this menu was opened.
  take_undo_copy();
  hide_model();
  redraw();
  int projections = 0;
  for (;;) {
    const int item = ui::menu_call_abortable(kEditPathTitle, 12, kEditPathItems);
    // Leaves without a question; the change flags stay set, and motion_editor asks before it lets
    // unsaved work go.
    if (item < 0 || item == 12) break;
    switch (item) {
      case 1: point_loop(false); break;
      case 2:
        if (!has_curve()) {
          show_message(kMsgNoPath);
          break;
        }
        set_point_depth();
        after_point_change();
        break;
      case 3:
        if (!has_curve()) {
          show_message(kMsgNoPath);
          break;
        }
        // A second projection starts from the stored path.
        if (projections++ > 0) reload_stored_path();
        plane_curve();
        break;
      case 4: point_loop(true); break;
      case 5:
        show_model();
        show_motion(-1);
        hide_model();
        redraw();
        break;
      case 6:
      // Both items read the stored points again and so drop the edits made since the last save.
      case 10:
        if (!reload_stored_path()) show_message(kMsgSelectMotionFirst);
        redraw();
        break;
      case 7: extend_path(); break;
      case 9: connect_paths(); break;
      case 8:
        show_model();
        point_orientations();
        hide_model();
        redraw();
        break;
      case 11: save_motion(kModeAll); break;
      default: show_message(kMsgFuture); break;
    }
  }
  show_model();
  redraw();
  return m.record;
}

namespace {

// Keys hold angles in radians, while the table and the prompts show degrees: 1.5708 appears as 90.
constexpr double kDegrees = 180.0 / kPi;

// Shows the model at curve parameter t with the given angle and scale (one
// placed frame; the triangles are put back at once, the picture stays).
void show_at(double t, double angle, int axis) {
  MotionState& m = ms();
  if (!has_curve()) return;
  FrameGuard guard;
  const ViewFrame v = current_view_frame();
  const PlacementView pv{v, guard.base_scale(), background::world_list()};
  // A list without keys is passed, so the angle and axis given by the caller are used instead of
  // values taken from the motion's own keys.
  std::vector<float> no_keys{-1.0f};
  const Placement p = place(m.curve, no_keys, reference_vector(m.curve, pv), pv, t, nullptr, true, {angle, axis});
  const size_t n = size_t(std::max(0.0f, guard.triangles()[model::kNtIndex]));
  rotate_triangles(guard.triangles(), n, p.m);
  if (hooks().rotate_clip_data.wired()) {
    hooks().rotate_clip_data(p.m);
    guard.note_clip_rotated();
  }
  render::set_frame_placement(p.model_scale, p.pan_divisor, p.replay, p.saved_z);
  render::scene_redraw(render::kRedrawColour);
  // Drawn while the guard still exists; its destructor then restores the triangles and the scale,
  // and the picture stays until the next redraw.
  draw_working_path();
}

// Marks every key's place on the curve.
void mark_keys() {
  const MotionState& m = ms();
  for (int i = 0; i < key_count(m.keys); ++i) {
    CurvePoint c;
    // Float 3 + 3i is the parameter of key i. A place that cannot be evaluated is passed over and
    // the others are still marked.
    if (!evaluate(m.curve, m.keys[size_t(3 + 3 * i)], c)) continue;
    const float p[3] = {float(c.p[0]), float(c.p[1]), float(c.p[2])};
    float q[3];
    const auto& pan = view().pan;
    for (size_t k = 0; k < 3; ++k) q[k] = p[k] + pan[k];
    ui::projected_cross(q, ui::kPenRed);
  }
  platform::update_view();
}

// Asks for one number with a pre-set value; scale entries must be positive (asked again).
double ask_value(const char* prompt, double preset, bool positive) {
  for (;;) {
    std::string text = base::number_text(float(preset));
    float value = 0;
    ui::value_entry(prompt, text, 1, std::span<float>(&value, 1), int(text.size()), {});
    if (std::isfinite(value) && (!positive || value > 0)) return value;
    show_message(positive ? kMsgNotPositive : base::kMessageWrongInput);
    // When a batch run has stopped no better answer will come, so the preset is returned and the
    // loop ends.
    if (core::state().batch.playback_stopped) return preset;
  }
}

// Saves the key list: a new motion is aligned and saved whole, a stored one gets entry 9.
void save_keys() {
  MotionState& m = ms();
  store::RecordStore* st = model_store();
  // A motion without a record has no entry to replace, so it has to be saved whole, which also
  // asks for its name.
  if (m.record < 0 || !st) {
    align_to_path(true);
    save_motion(kModeAll);
    return;
  }
  std::vector<float> words = m.keys;
  // Two kinds of "no keys" are kept apart: a list whose keys were all deleted has word 0 equal to
  // 2 and is stored as it is, while a missing list is stored as the single word -1.
  if (key_count(words) == 0 && !(words.size() >= 3 && words[0] == 2)) words = {-1.0f};
  const int32_t key[1] = {kKeyOrientation};
  if (st->replace_sub_record(m.record, key, std::span<const float>(words)) < 0) {
    ui::show_message(kMsgStoreNotOpen, st->last_error());
    return;
  }
  // Just the key entry was written, so points_changed stays set if the path has unsaved edits.
  m.modified = false;
  show_message(kMsgDataSaved);
}

}  // namespace

ui::EditingTable orientation_table(const std::vector<float>& keys) {
  ui::EditingTable t;
  t.title = "Orientation Editing Table";
  t.headers = {"Point Parameter (0 - 1)", "Rotation Angle", "Scale Factor"};
  auto text = [](double v) {
    std::string s = base::number_text(float(v));
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  // Rows follow the order of the keys, so a row number picked from the table can be used as a key
  // index.
  for (int i = 0; i < key_count(keys); ++i) {
    const float* k = &keys[size_t(3 + 3 * i)];
    t.rows.push_back({text(k[0]), text(k[1] * kDegrees), text(k[2])});
  }
  return t;
}

int edit_orientations() {
  MotionState& m = ms();
  // Gives the list its header and at least the default keys when it has none, so the code below
  // can read the axis and the key words.
  ensure_keys(m.keys);
  int first_row = 0;
  for (;;) {
    ui::draw_editing_table(orientation_table(m.keys), first_row);
    const int item = ui::menu_call_abortable(kEditOrientationsTitle, 5, kEditOrientationsItems);
    if (item < 0) break;
    if (item == 5) {
      // A stored motion is asked about here. For one without a record the question is left to the
      // menus that save it whole.
      if (m.record >= 0 && m.modified && show_message(kMsgNotSaved) != platform::kIdOk) continue;
      break;
    }
    switch (item) {
      case 1:
        for (;;) {
          const int cell = ui::pick_editing_table(
              orientation_table(m.keys),
              "   Edit\\ Parameters\\ Angles\\ Scale*\\  Select a box\\ from the table.\\  To stop click done\\ or right button.\n",
              first_row);
          if (cell < 0) break;
          // The picked cell is coded as column x 1000 + row: 2003 means column 2, the angle, of
          // row 3.
          const int row = cell % 1000, column = cell / 1000;
          // Taken anew in each pass: set_key_value rebuilds the vector, which leaves an older
          // pointer invalid, and its sorting can move the key to another row.
          const float* k = &m.keys[size_t(3 + 3 * row)];
          double value = 0;
          if (column == 1) value = std::clamp(ask_value("Parameter Value", k[0], false), 0.0, 1.0);
          else if (column == 2) value = ask_value("Rotation angle", k[1] * kDegrees, false) / kDegrees;
          else value = ask_value("Scale Factor", k[2], true);
          if (set_key_value(m.keys, row, column, value)) m.modified = true;
        }
        break;
      case 2: {
        const int cell = ui::pick_editing_table(orientation_table(m.keys),
                                                "Delete a Record*\\ Select an item\\ from the table\n", first_row);
        if (cell >= 0 && show_message(kMsgDeleteItem) == platform::kIdOk && delete_key(m.keys, cell % 1000))
          m.modified = true;
        break;
      }
      case 3: {
        const double t = std::clamp(ask_value("Parameter Value (0 - 1)", 0.5, false), 0.0, 1.0);
        const double angle = ask_value("Rotation angle", 0, false) / kDegrees;
        const double scale_factor = ask_value("Scale Factor", 1, true);
        // A parameter within 0.05 of an existing key changes that key instead of adding a row.
        add_key(m.keys, t, angle, scale_factor);
        m.modified = true;
        break;
      }
      case 4: save_keys(); break;
      default: break;
    }
  }
  // The key shown before may have been changed, moved or deleted, so there is no current point any
  // more.
  m.current_t = -1;
  return m.record;
}

int point_orientations() {
  MotionState& m = ms();
  if (!has_curve()) {
    show_message(kMsgNoMotion);
    return m.record;
  }
  // Raises a short motion to 36 frames and leaves longer ones alone.
  if (m.frame_count < 36) m.frame_count = 36;
  ensure_keys(m.keys);
  move_to_path_start();
  // Saved after the move to the path start, so the view put back later has the model standing
  // there.
  const std::array<float, 12> entry_rotation = view().rotation;
  const std::array<float, 3> entry_pan = view().pan;
  const float entry_scale = view().model_scale;
  m.current_t = -1;
  m.current_angle = 0;
  m.current_scale = 1;
  redraw();
  mark_keys();
  int selected = -1;
  for (;;) {
    const int item = ui::menu_call_abortable(kPointOrientationsTitle, 9, kPointOrientationsItems);
    if (item < 0) break;
    if (item == 9) {
      if (m.modified && show_message(kMsgNotSaved) != platform::kIdOk) continue;
      break;
    }
    switch (item) {
      case 1: {
        int pt[2] = {0, 0};
        ui::status_text("Select a point on the curve", ui::kStatusBand);
        const int r = ui::pointer_wait(platform::MsgTarget::kView, pt, ui::kWaitClick);
        // A right click, an abort or a redraw request ends this item without a selection.
        if (r != ui::kWaitDone || core::state().ui.button_code == ui::kRightButton) break;
        const ViewFrame v = current_view_frame();
        const auto sp = pixel_to_screen(v, pt[0], pt[1]);
        const float s3[3] = {sp[0], sp[1], 0};
        // The click fixes a line of sight, not a point in space; the curve parameter nearest to
        // that line is looked up.
        const double t = nearest_parameter(m.curve, screen_to_world(v, s3), view_direction(v));
        selected = -1;
        for (int i = 0; i < key_count(m.keys); ++i) {
          // If several keys lie within 0.05 of the click, the last one in the list is selected.
          if (std::fabs(m.keys[size_t(3 + 3 * i)] - t) <= kSameKey) selected = i;
        }
        if (selected < 0) {
          // The new key starts with angle 0 and scale 1. The pointer k is taken after this call,
          // as adding a key rebuilds the vector.
          selected = add_key(m.keys, t, 0, 1);
          m.modified = true;
        }
        const float* k = &m.keys[size_t(3 + 3 * selected)];
        m.current_t = k[0];
        m.current_angle = k[1];
        m.current_scale = k[2];
        show_at(k[0], k[1], int(m.keys[1]));
        mark_keys();
        break;
      }
      case 6:
        edit_orientations();
        // The table can delete or re-sort keys, so the old index might now mean another one.
        selected = -1;
        redraw();
        mark_keys();
        break;
      case 7:
        show_motion(-1);
        redraw();
        mark_keys();
        break;
      case 8: save_keys(); break;
      case 2:
      case 3:
      case 4:
      case 5: {
        if (selected < 0 || selected >= key_count(m.keys)) {
          show_message(kMsgSelectPointFirst);
          break;
        }
        float* k = &m.keys[size_t(3 + 3 * selected)];
        if (item == 2) {
          change_size();
          const float scale_now = view().model_scale;
          // The zoomed scale is stored relative to the scale on entry: 0.5 on entry and 0.75 after
          // the zoom give a factor of 1.5.
          if (scale_now > 0 && entry_scale > 0) k[2] = scale_now / entry_scale;
        } else {
          // Items 3, 4 and 5 stand for the axis types 1, 2 and 3. The type is one header word
          // shared by the whole list, so changing it affects the other keys' angles too and needs
          // an OK.
          const int axis = item - 2;
          if (axis != int(m.keys[1])) {
            // Leaves the switch before the view or the key has been touched.
            if (show_message(kMsgAxisChanged) != platform::kIdOk) break;
            m.keys[1] = float(axis);
            show_at(k[0], k[1], axis);
          }
          const ViewFrame v = current_view_frame();
          const PlacementView pv{v, view().model_scale, background::world_list()};
          const PathFrame f = path_frame(m.curve, k[0], reference_vector(m.curve, pv), pv);
          k[1] = float(rotate_about(axis == kAxisTravel ? f.t : axis == kAxisTop ? f.u : f.s));
        }
        m.modified = true;
        // The copies back: the view as on entry, the model at the key with its angle.
        render::set_rotation(entry_rotation);
        render::set_pan(entry_pan);
        render::set_model_scale(entry_scale);
        refit_working_path();
        // The current values are set after the view is back, so the model is shown with the change
        // coming from the key and not from a turned or zoomed view.
        m.current_t = k[0];
        m.current_angle = k[1];
        m.current_scale = k[2];
        redraw();
        show_at(k[0], k[1], int(m.keys[1]));
        mark_keys();
        break;
      }
      default: break;
    }
  }
  // The same restore as after a key change; it also covers view changes left by playing the
  // motion.
  render::set_rotation(entry_rotation);
  render::set_pan(entry_pan);
  render::set_model_scale(entry_scale);
  refit_working_path();
  m.current_t = -1;
  m.current_angle = 0;
  ensure_keys(m.keys);
  redraw();
  return m.record;
}

namespace {

void model_circle();
void model_rotation();

void create_motion() {
  if (background::background_named() && background::background_loaded()) {
    // A motion is drawn over a picture, so the one already open is fitted to the window. Without
    // one the user is asked to open it, and the menu is not shown if that fails.
    background::fit_background(true);
  } else {
    show_message(kMsgOpenBackgroundFirst);
    if (background::open_background_interactive() != background::kOpened) return;
  }
  for (;;) {
    const int item = ui::menu_call_abortable(kCreateTitle, 4, kCreateItems);
    if (item < 0 || item == 4) return;
    if (item == 1) {
      motion_editor(-1);
      return;
    }
    if (item == 2) model_rotation();
    else model_circle();
    return;
  }
}

// Asks for count numbers with a preset text; false when the entry was cancelled
// or a value is not a number.
bool ask_values(const char* prompt, const std::string& preset, std::span<float> values) {
  std::string text = preset;
  const int r = ui::value_entry(prompt, text, int(values.size()), values, int(text.size()), {});
  // False for a cancelled entry or a value that is not finite; callers then keep the values they
  // had.
  if (r < 0) return false;
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

std::string numbers_text(std::initializer_list<double> values) {
  std::string out;
  for (double v : values) {
    std::string t = base::number_text(float(v));
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    // Puts one blank between numbers that have been stripped of their padding, so 1, 0 and 0.5
    // give a preset that can be edited and read back.
    out += (out.empty() ? "" : " ") + t;
  }
  return out;
}

// Model Circle: a circular motion stored as a path through 50 points of the circle.
void model_circle() {
  MotionState& m = ms();
  clear_working_motion();
  m.motion_kind = kPathMotion;
  m.editing = true;
  // The circle in pixel units (it keeps its place on the screen when the size
  // changes) and its start angle and axis.
  std::array<double, 3> centre_px{};
  double radius_px = 0, start = 0;
  Vec axis{0, 0, 1};
  bool exists = false, saved = false;
  auto rebuild = [&] {
    // The unit is read at each rebuild, since a change of size alters it. A radius of 100 pixel
    // units is 1.0 at a unit of 0.01 and 0.5 at 0.005, the same size on the screen.
    const double u = core::state().ui.pixel_unit;
    std::array<float, 9> rows{};
    // An axis that gives no orientation is replaced by the z axis, so rows is filled before it is
    // used.
    if (!circle_orientation(axis, rows)) circle_orientation({0, 0, 1}, rows);
    std::vector<float> circle(static_cast<size_t>(kCircleWords), 0.0f);
    make_circle(circle, radius_px * u, start, start + 2 * kPi, rows,
                {centre_px[0] * u, centre_px[1] * u, centre_px[2] * u}, 1);
    // The circle is turned into path points and then fitted like a drawn path, so it is played and
    // saved as an ordinary path motion.
    m.point_floats = circle_path_points(circle, m.screen);
    refit_working_path();
    align_to_path();
    m.points_changed = true;
    saved = false;
    exists = true;
  };
  auto show_at_start = [&] {
    if (!exists) return;
    move_to_path_start();
    redraw();
  };
  redraw();
  for (;;) {
    const int item = ui::menu_call_abortable(kModelCircleTitle, 11, kModelCircleItems);
    if (item < 0 || item == 11) {
      // The local saved flag is tested, not the one in the state, because rebuild clears it for
      // each new circle.
      if (exists && !saved && show_message(kMsgNotSaved) != platform::kIdOk) continue;
      break;
    }
    // These items change the values of a circle that has been drawn, so without one there is
    // nothing to change.
    if (item >= 2 && item <= 5 && !exists) {
      show_message(kMsgDrawCircleFirst);
      continue;
    }
    if (item >= 8 && item <= 10 && !exists) {
      show_message(kMsgNoMotion);
      continue;
    }
    const double u = core::state().ui.pixel_unit;
    switch (item) {
      case 1: {
        // The background alone; the centre, then a point on the circle.
        hide_model();
        render::scene_redraw(render::kRedrawPlain);
        ui::status_text("Select the center, then a point on the circle", ui::kStatusBand);
        const ViewFrame v = current_view_frame();
        std::array<float, 2> picks[2];
        int got = 0;
        while (got < 2) {
          int pt[2] = {0, 0};
          const int r = ui::pointer_wait(platform::MsgTarget::kView, pt, ui::kWaitClick);
          if (r == ui::kAbort || core::state().ui.button_code == ui::kRightButton) break;
          // A redraw request or a click in the menu strip is not a pick; the wait goes on for the
          // same point.
          if (r == ui::kRedraw || pt[0] >= v.width) continue;
          picks[got++] = pixel_to_screen(v, pt[0], pt[1]);
          ui::cross(pt[0], pt[1], ui::kPenRed);
          platform::update_view();
        }
        show_model();
        if (got == 2) {
          centre_px = {picks[0][0] / u, picks[0][1] / u, 0};
          // Distance between the clicks in pixel units: offsets of 0.3 and 0.4 at a unit of 0.01
          // give a radius of 50.
          radius_px = std::hypot(picks[1][0] - picks[0][0], picks[1][1] - picks[0][1]) / u;
          rebuild();
          show_at_start();
        } else {
          redraw();
        }
        break;
      }
      case 2: {
        float c[3] = {0, 0, 0};
        if (ask_values("Center pt. (x,y,z)", numbers_text({centre_px[0], centre_px[1], centre_px[2]}), c))
          centre_px = {c[0], c[1], c[2]};
        rebuild();
        show_at_start();
        break;
      }
      case 3: {
        float n[3] = {0, 0, 1};
        if (ask_values("Rotation Axis (x,y,z)", "0 0 1", n)) {
          std::array<float, 9> rows{};
          // The axis is accepted only when an orientation can be made from it; otherwise the old
          // one stays.
          if (circle_orientation({n[0], n[1], n[2]}, rows)) axis = {n[0], n[1], n[2]};
          else show_message(base::kMessageWrongInput);
        }
        rebuild();
        show_at_start();
        break;
      }
      case 4: {
        float r = 0;
        if (ask_values("Radius", numbers_text({radius_px}), std::span<float>(&r, 1))) {
          // A radius of 0 or less keeps the smallest circle.
          radius_px = r > 0 ? r : kMinRadius / u;
        }
        rebuild();
        show_at_start();
        break;
      }
      case 5: {
        float a = 0;
        // Typed in degrees and kept in radians: 90 becomes about 1.571.
        if (ask_values("Initial angle (0-360)", numbers_text({start * 180 / kPi}), std::span<float>(&a, 1)))
          start = a * 2 * kPi / 360;
        rebuild();
        show_at_start();
        break;
      }
      case 6:
      case 7:
        if (item == 6) {
          change_size();
        } else {
          models::set_model_display_size();
          ui::model_window_size_check();
        }
        // The circle keeps its pixel-unit values: it stays where it is on the screen.
        if (exists) rebuild();
        show_at_start();
        if (!exists) redraw();
        break;
      case 8: ask_frame_count(); break;
      case 9:
        show_motion(-1);
        redraw();
        break;
      case 10:
        // The first save stores the whole motion; later ones update its path part.
        if (save_motion(m.record < 0 ? kModeAll : kModePath) >= 0) saved = true;
        break;
      default: break;
    }
  }
  m.editing = false;
  // The working state is emptied whether or not the circle was saved, so the next menu does not
  // take it for its own path.
  clear_working_motion();
  redraw();
}

// Model Rotation: the model turns in place about an axis through a centre; the
// motion is stored as a circle curve of the smallest radius.
void model_rotation() {
  MotionState& m = ms();
  clear_working_motion();
  m.motion_kind = kRotationMotion;
  m.editing = true;
  bool saved = false;
  bool frames_entered = false;
  // The count is shared by the motion menus, so it is kept here and put back at the end; this menu
  // starts with 12.
  const int kept_frames = m.frame_count;
  m.frame_count = 12;
  auto build = [&](const Vec& centre, const Vec& axis) {
    std::array<float, 9> rows{};
    if (!circle_orientation(axis, rows)) {
      show_message(base::kMessageWrongInput);
      return;
    }
    // Radius 1 while the circle is shown, then the angles asked.
    make_circle(m.curve, 1, 0, 2 * kPi, rows, centre, 0);
    redraw();
    // These values stay in use if the entry leaves them alone: a half turn from 0 to 180 degrees.
    float a[2] = {0, 180};
    ask_values("Rotation angles (x,y)", "0 180", a);
    // A sweep of more than 359 degrees counts as a full turn and is marked in word 2; 0 to 360
    // sets it, 0 to 180 does not.
    if (a[1] - a[0] > 359) m.curve[2] = 1;
    // The circle was drawn with radius 1 to be visible. The smallest radius replaces it now, so
    // the model turns in place instead of travelling round.
    m.curve[9] = kMinRadius;
    m.curve[10] = a[0] * 0.0055555557f * 3.1415925f;
    // Words 10 and 11 take the start and end angle in radians; 180 degrees become about 3.14159.
    m.curve[11] = a[1] * 0.0055555557f * 3.1415925f;
    saved = false;
    show_motion(-1);
    redraw();
  };
  redraw();
  for (;;) {
    const int item = ui::menu_call_abortable(kModelRotationTitle, 6, kModelRotationItems);
    if (item < 0 || item == 6) {
      if (rotation_curve() && !saved && show_message(kMsgNotSaved) != platform::kIdOk) continue;
      break;
    }
    switch (item) {
      case 1: {
        show_message(kMsgRotatingCentre);
        ui::status_text("Select a point & eye direction = plane normal", ui::kStatusBand);
        const geometry::SurfacePick pick = geometry::pick_surface_point_quiet();
        if (pick.code != geometry::kPicked) break;
        const Vec centre{pick.hit.point.x, pick.hit.point.y, pick.hit.point.z};
        show_message(kMsgRotateToNormal);
        ui::status_text("Rotate to make eye direction = normal vector", ui::kStatusBand);
        const std::array<float, 12> before = view().rotation;
        render::set_axis_lock(render::kAxisFree);
        render::rotate_with_pointer(render::pointer_wait_source());
        // The axis is read from the view the user turned to, and the old rotation is put back
        // right after it, before the motion is built and played.
        const Vec axis = view_direction(current_view_frame());
        render::set_rotation(before);
        build(centre, axis);
        break;
      }
      case 2: {
        const std::array<float, 12> before = view().rotation;
        // The nine rotation elements become the identity, so the view looks along the model's own
        // axes while coordinates are typed. Elements 9 to 11 carry over.
        render::set_rotation({1, 0, 0, 0, 1, 0, 0, 0, 1, before[9], before[10], before[11]});
        redraw();
        float c[3] = {0, 0, 0}, n[3] = {1, 0, 0};
        // The axis is not asked for when the centre was cancelled.
        const bool ok = ask_values("Center pt. (x,y,z)", "0 0 0", c) && ask_values("Rotation Axis (x,y,z)", "1 0 0", n);
        // Put back before the result is looked at, so a cancelled entry does not leave the view
        // turned.
        render::set_rotation(before);
        const double u = core::state().ui.pixel_unit;
        // The centre is typed in pixel units and converted to lengths: 50 at a unit of 0.01 is
        // 0.5. The axis is a direction and needs no conversion.
        if (ok) build({c[0] * u, c[1] * u, c[2] * u}, {n[0], n[1], n[2]});
        else redraw();
        break;
      }
      case 3: {
        float f = float(m.frame_count);
        for (;;) {
          // A cancelled entry ends the loop and keeps the count; a number out of range is asked
          // again.
          if (!ask_values("No. of frames          ", numbers_text({f}), std::span<float>(&f, 1))) break;
          if (f >= 1 && f <= 1e6f) {
            m.frame_count = int(f);
            frames_entered = true;
            saved = false;
            break;
          }
          show_message(kMsgNotPositive);
          if (ui::batch_playing() && core::state().batch.playback_stopped) break;
        }
        break;
      }
      case 4:
        if (!rotation_curve()) show_message(kMsgNoMotion);
        else show_motion(-1);
        redraw();
        break;
      case 5:
        if (!rotation_curve()) {
          show_message(kMsgNoMotion);
          break;
        }
        if (!frames_entered) m.frame_count = 12;
        if (save_motion(kModePath) >= 0) saved = true;
        break;
      default: break;
    }
  }
  m.editing = false;
  clear_working_motion();
  // clear_working_motion leaves the kind and the frame count alone, so both are put back here;
  // otherwise the next path motion would be taken for a rotation.
  m.motion_kind = kPathMotion;
  m.frame_count = kept_frames;
  redraw();
}

void edit_motion() {
  store::RecordStore* st = model_store();
  const std::vector<int> records = st ? list_motions(*st) : std::vector<int>{};
  if (records.empty()) {
    show_message(kMsgNoMotions);
    render::scene_redraw(render::kRedrawPlain);
    return;
  }
  const int rec = pick_motion("Select a motion", records);
  if (rec < 0) return;
  // Tested before the editor opens, since the path menus need points, which a rotation motion does
  // not have.
  if (motion_kind(*st, rec) != kPathMotion) {
    show_message(kMsgCannotEditRotation);
    return;
  }
  motion_editor(rec);
}

void delete_motion() {
  store::RecordStore* st = model_store();
  const std::vector<int> records = st ? list_motions(*st) : std::vector<int>{};
  if (records.empty()) {
    show_message(kMsgNoMotions);
    return;
  }
  const int rec = pick_motion("Delete a motion", records);
  // Deleting takes both a pick and an OK; without either one the record stays.
  if (rec < 0 || show_message(kMsgDeleteItem) != platform::kIdOk) return;
  st->delete_or_disable(2, rec);
}

}  // namespace

// Returns the last menu item, 5 or a negative code, or -1 when no model could be opened. The name
// buffer is passed on to the code that opens models.
int model_motion_menu(std::string& name) {
  if (!models::model_arrays_exist()) {
    show_message(kMsgOpenModelFirst);
    // The arrays are tested again after opening, as the menus below cannot work without them even
    // when the call reports success.
    if (models::open_model(name, false) < 0 || !models::model_arrays_exist()) return -1;
  }
  int item = 5;
  for (;;) {
    item = ui::menu_call_abortable(kModelMotionTitle, 5, kModelMotionItems);
    if (item < 0 || item == 5) break;
    switch (item) {
      case 1: edit_motion(); break;
      case 2: create_motion(); break;
      case 3: delete_motion(); break;
      case 4: models::open_model(name, true); break;
      default: break;
    }
    // Runs after each choice, so the next one begins without the picture of the motion just
    // edited.
    background::close_background();
    render::scene_redraw(render::kRedrawPlain);
  }
  return item;
}

int animations_menu(std::string& name) {
  int item = 4;
  for (;;) {
    item = ui::menu_call_abortable(kAnimationsTitle, 4, kAnimationsItems);
    if (item < 0 || item == 4) break;
    // Items 2 and 3 belong to other subsystems and are reached through hooks. If the hook is not
    // wired, the item falls through to the message at the end of the chain instead of calling
    // nothing.
    if (item == 1) model_motion_menu(name);
    else if (item == 2 && hooks().movie_motion_menu.wired()) hooks().movie_motion_menu(name);
    else if (item == 3 && hooks().play_motions_menu.wired()) hooks().play_motions_menu(name);
    else show_message(kMsgFuture);
  }
  return item;
}

}  // namespace motion
