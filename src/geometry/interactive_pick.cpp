/*
 * Runs the interactive picks: it waits for clicks in the model window and turns them into surface
 * points, line points or planes, and it paints highlighted triangles over the view. A click passes
 * through wait_click, becomes a ray built from the view as it stands at that moment, and is tested
 * against the open model. Results travel back as a code with the data beside it, so a caller
 * checks the code before using a point or normal. The plane picks share one collecting loop that
 * differs in the number of points and the normal rule, and construct_plane adds the model's
 * section to their result. The view, the button of the last click and the open model are all read
 * from the shared core state.
 */
#include "geometry/interactive_pick.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/state.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "render/rotate.h"
#include "render/view_changes.h"
#include "ui/menu.h"
#include "ui/message_catalogue.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"
#include "ui/ui_hooks.h"

namespace geometry {

namespace {

using ui::kRightButton;
constexpr int kPlainRedraw = 0;
// Squared sine of the angle below which three plane points count as collinear.
constexpr float kCollinear = 1e-10f;
// Fill colour of highlighted triangles when the flag does not ask for red.
constexpr int kHighlightDefault = ui::kGreen;

// Waits for a click, showing `prompt` (if any) first and again after each
// redraw the wait itself asked for. Returns kPicked, kPickRedraw or kPickAborted.
int wait_click(std::string_view prompt, int point[2]) {
  // Bound by reference, so redraw_request below is the value left by the wait and not one from
  // before it.
  const auto& u = core::state().ui;
  for (;;) {
    if (!prompt.empty()) ui::status_text(prompt, ui::kStatusBand);
    int r = ui::pointer_wait(platform::MsgTarget::kView, point, ui::kWaitClick);
    if (r == ui::kAbort) return kPickAborted;
    if (r == ui::kWaitDone) return kPicked;
    // The wait ended without a click or an abort. With no positive request pending, the redraw is
    // left to the caller. Otherwise the request is cleared before the scene is drawn, so the next
    // round does not meet the same one again, and the loop then shows the prompt anew.
    if (u.redraw_request <= 0) return kPickRedraw;
    ui::clear_redraw_request();
    ui::hooks().redraw_scene(kPlainRedraw);
  }
}

// Tells about the latest click only, so it has to be asked before another wait can replace the
// button code.
bool right_click() { return core::state().ui.button_code == kRightButton; }

// wait_click, with a right click answered as kCancelled.
int wait_left_click(std::string_view prompt, int point[2]) {
  const int r = wait_click(prompt, point);
  // The button is looked at only after a completed click; redraw and abort codes pass through
  // unchanged.
  return r == kPicked && right_click() ? kCancelled : r;
}

// Hits of the open model along the ray (none without a model).
std::vector<Hit> model_hits(const Ray& ray, int mode) {
  const model::ModelState* m = core::state().view.model;
  if (m == nullptr) return {};
  return pick_triangles(*m, ray, mode);
}

SurfacePick surface_pick(std::string_view prompt) {
  SurfacePick out;
  int p[2] = {0, 0};
  if (int r = wait_left_click(prompt, p); r != kPicked) {
    out.code = r;
    return out;
  }
  const Ray ray = pick_ray(current_view_params(), p[0], p[1]);
  // Mode 2 keeps a single hit, the front-most, so the list is either empty or holds just the
  // wanted one.
  auto hits = model_hits(ray, 2);
  if (hits.empty()) {
    ui::show_message(kMsgNotOnModel);
    out.code = kNotOnModel;
    out.hit = {ray.origin, 0};
    return out;
  }
  out.code = kPicked;
  out.hit = hits.front();
  return out;
}

// Collects `count` surface points; `make_normal` turns them into the normal
// and reports whether it could be normalised (otherwise the last point is
// asked again).
template <typename NormalOf>
PlanePick collect_plane(size_t count, std::string_view prompt, NormalOf make_normal) {
  PlanePick out;
  std::vector<Vec3> points;
  for (;;) {
    int p[2] = {0, 0};
    // Uses wait_click and not wait_left_click, because a right click here means "take back a
    // point" and becomes a cancel only when no point is left to take back.
    int r = wait_click(prompt, p);
    if (r != kPicked) {
      out.code = r;
      return out;
    }
    if (right_click()) {
      if (points.empty()) {
        out.code = kCancelled;
        return out;
      }
      points.pop_back();
      continue;
    }
    auto hits = model_hits(pick_ray(current_view_params(), p[0], p[1]), 1);
    // A miss ends the whole construction and drops the points collected so far; unlike
    // surface_pick, it shows no message.
    if (hits.empty()) {
      out.code = kNotOnModel;
      return out;
    }
    points.push_back(hits.front().point);
    const float marked[3] = {hits.front().point.x, hits.front().point.y, hits.front().point.z};
    ui::point_marker(marked);
    // Points arrive one at a time and a failed normal removes one, so make_normal runs with
    // exactly `count` points.
    if (points.size() < count) continue;
    Vec3 n = make_normal(points);
    if (!normalise_in_place(n)) {
      // Repeated or collinear points give no plane: ask for the last one again.
      points.pop_back();
      continue;
    }
    out.code = kPicked;
    out.point = points.front();
    out.normal = n;
    return out;
  }
}

ConstructedPlane with_section(Vec3 pp, Vec3 n) {
  ConstructedPlane out;
  out.code = kPicked;
  out.point = pp;
  out.normal = n;
  // Without an open model the section keeps its defaults, with ok false, while the code is still
  // kPicked; callers that need the section must test section.ok as well.
  if (const model::ModelState* m = core::state().view.model) out.section = section_centre(*m, pp, n);
  return out;
}

// Fills the triangle a, b, c (drawing-area pixels) row by row, shifted by (ox, oy).
void fill_triangle(platform::Surface& s, ScreenPoint a, ScreenPoint b, ScreenPoint c, int ox, int oy,
                   uint32_t colour) {
  const ScreenPoint corner[3] = {a, b, c};
  // Only the rows of the surface are visited, however far off the corners lie.
  const int top = std::max(std::min({a.y, b.y, c.y}), -oy);
  const int bottom = std::min(std::max({a.y, b.y, c.y}), s.height() - 1 - oy);
  for (int y = top; y <= bottom; ++y) {
    uint32_t* row = s.scanline(y + oy);
    if (row == nullptr) continue;
    // Each visited row lies between the highest and lowest corner, so at least one edge spans it
    // and replaces both start values before they are rounded below.
    double lo = 1e30, hi = -1e30;
    for (int k = 0; k < 3; ++k) {
      const ScreenPoint e0 = corner[k], e1 = corner[(k + 1) % 3];
      if (y < std::min(e0.y, e1.y) || y > std::max(e0.y, e1.y)) continue;
      // A level edge would divide by zero in the interpolation, so it contributes both of its ends
      // instead.
      if (e0.y == e1.y) {
        lo = std::min({lo, double(e0.x), double(e1.x)});
        hi = std::max({hi, double(e0.x), double(e1.x)});
        continue;
      }
      // Where the edge crosses this row: from (10, 0) to (20, 5), row 2 gives 10 + 2 * 10 / 5 =
      // 14.
      const double x = e0.x + double(y - e0.y) * (e1.x - e0.x) / double(e1.y - e0.y);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    // The shift is added before clamping, because the limits are surface columns and not
    // drawing-area columns.
    const int x0 = std::max(int(std::lround(lo)) + ox, 0);
    const int x1 = std::min(int(std::lround(hi)) + ox, s.width() - 1);
    for (int x = x0; x <= x1; ++x) row[x] = colour;
  }
}

}  // namespace

// Takes a snapshot of the view. Callers build a new one after each wait, since the view may have
// been redrawn or turned in the meantime. The click offsets keep the defaults of ViewParams and
// count only when shaded_mode is 1.
ViewParams current_view_params() {
  const auto& st = core::state();
  ViewParams v;
  v.rotation = st.view.rotation;
  v.pan = {st.view.pan[0], st.view.pan[1], st.view.pan[2]};
  v.pixel_unit = st.ui.pixel_unit;
  v.width = st.view.window_width;
  v.height = st.view.window_height;
  v.shaded = st.view.shaded_mode == 1;
  return v;
}

SurfacePick pick_surface_point() { return surface_pick("Select a pt. on the surface"); }

SurfacePick pick_surface_point_quiet() { return surface_pick({}); }

SurfacePick pick_line_point(Vec3 l, Vec3 d) {
  SurfacePick out;
  int p[2] = {0, 0};
  if (int r = wait_left_click("Select a pt. on the line", p); r != kPicked) {
    out.code = r;
    return out;
  }
  const Ray ray = pick_ray(current_view_params(), p[0], p[1]);
  // c.p1 is the point on the picked line, the first of the two lines passed. It is stored even
  // when c.ok is false, so the code decides whether it may be used.
  const ClosestPoints c = closest_points(l, d, ray.origin, ray.direction);
  out.code = c.ok ? kPicked : kNotOnModel;
  out.hit = {c.p1, 0};
  return out;
}

PlanePick pick_three_point_plane() {
  return collect_plane(3, "Select a point to construct a plane", [](const std::vector<Vec3>& p) {
    const Vec3 e1 = p[1] - p[0], e2 = p[2] - p[0], n = cross(e1, e2);
    // Nearly collinear points (the degenerate-triangle bound of the picking) give no normal.
    const float l1 = dot(e1, e1), l2 = dot(e2, e2);
    // The quotient is the squared sine of the angle at p[0], so the bound 1e-10 stands for a sine
    // of 1e-5. Testing l1 * l2 first avoids dividing by zero when points coincide. The zero vector
    // makes collect_plane ask for the last point again.
    return l1 * l2 > 0 && dot(n, n) / (l1 * l2) >= kCollinear ? n : Vec3{};
  });
}

PlanePick pick_two_point_plane() {
  return collect_plane(2, "Select a point to construct a vector",
                       [](const std::vector<Vec3>& p) { return p[1] - p[0]; });
}

PlanePick pick_eye_plane(bool has_point) {
  PlanePick out;
  if (!has_point) ui::status_text("Select a point & eye direction = plane normal", ui::kStatusBand);
  ui::show_message(kMsgRotatingCentre);
  int p[2] = {0, 0};
  int r = wait_click({}, p);
  if (r != kPicked) {
    out.code = r;
    return out;
  }
  // A right click is turned into an empty hit list, so it shares the branch of a miss, message
  // included; only the returned code tells the two apart.
  auto hits = right_click() ? std::vector<Hit>{} : model_hits(pick_ray(current_view_params(), p[0], p[1]), 1);
  if (hits.empty()) {
    ui::show_message(kMsgNotOnModel);
    out.code = right_click() ? kCancelled : kNotOnModel;
    return out;
  }
  ui::show_message(kMsgRotateToNormal);
  const float centre[3] = {hits.front().point.x, hits.front().point.y, hits.front().point.z};
  ui::point_marker(centre);
  // The user turns the view; the direction towards the viewer at its end is the normal.
  const std::array<float, 12> kept = core::state().view.rotation;
  render::rotate_with_pointer(render::pointer_wait_source());
  // Read the normal before set_rotation puts the old view back; afterwards the direction the user
  // turned to is gone. `kept` is a copy for the same reason: the rotation changes the state it was
  // taken from.
  Vec3 n = view_rotation(current_view_params()).column(2);
  render::set_rotation(kept);
  ui::hooks().redraw_scene(kPlainRedraw);
  if (!normalise_in_place(n)) {
    out.code = kNotOnModel;
    return out;
  }
  out.code = kPicked;
  out.point = hits.front().point;
  out.normal = n;
  return out;
}

ConstructedPlane construct_plane() {
  int kind = 0;
  // Other menu answers ask again; an abort is the only way out without a plane kind.
  while (kind != kThreePointPlane && kind != kTwoPointPlane) {
    kind = ui::menu_call("Construct Plane\n", -2, "1 3 pt. plane\n 2 2 pt. plane\n");
    if (kind == ui::kMenuAbort) {
      ConstructedPlane out;
      out.code = kPickAborted;
      return out;
    }
  }
  PlanePick plane = kind == kThreePointPlane ? pick_three_point_plane() : pick_two_point_plane();
  if (plane.code != kPicked) {
    ConstructedPlane out;
    out.code = plane.code;
    return out;
  }
  return with_section(plane.point, plane.normal);
}

ConstructedPlane construct_plane(Vec3 pp, Vec3 n) { return with_section(pp, n); }

void highlight_triangles(std::span<const int> triangles, int colour_flag) {
  const model::ModelState* m = core::state().view.model;
  if (m == nullptr) return;
  const platform::Rgb c = ui::colour_of(colour_flag == kHighlightRed ? ui::kRed : kHighlightDefault);
  // Packs an opaque pixel with alpha in the top byte, then red, green and blue.
  const uint32_t colour = 0xff000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
  const platform::Rect r = platform::model_window_rect();
  const ViewParams v = current_view_params();
  const int nt = triangle_count(*m);
  platform::Surface& s = platform::view_surface();
  for (int t : triangles) {
    // Numbers outside 1..nt are skipped, since the record address below would otherwise lie
    // outside the model data.
    if (t < 1 || t > nt) continue;
    const float* tri = m->model.data() + model::kHeaderFloats + size_t(t - 1) * model::kTriangleFloats;
    // The three corners start at floats 0, 3 and 6 of the record. There is no depth test, so a
    // listed triangle is painted even where others lie in front of it.
    fill_triangle(s, model_to_screen(v, model::load(tri)), model_to_screen(v, model::load(tri + 3)),
                  model_to_screen(v, model::load(tri + 6)), r.left, r.top, colour);
  }
  platform::update_view();
}

}  // namespace geometry
