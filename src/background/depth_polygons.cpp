/*
 * Keeps the depth polygons of a background picture and draws them without changing any colour. Two
 * lists live in one float array: the screen list, which is edited, fitted to the window and saved,
 * and the world list, which is worked out from it for the current view and gets drawn. A list is a
 * run of polygons, each a count word followed by x, y, depth triples, and ends with -1. Changes
 * normally go to the screen list, after which derive_world_list rebuilds the other;
 * set_depth_lists instead stores both as given.
 */
#include "background/depth_polygons.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "background/background.h"
#include "base/le_io.h"
#include "base/safe_write.h"
#include "core/state.h"
#include "image/locate.h"
#include "render/scene_setup.h"
#include "render/window_size.h"
#include "ui/message_catalogue.h"
#include "ui/overlay.h"

namespace background {

namespace {

BackgroundState& st() { return own_state(); }

// Polygon files are about a kilobyte; anything beyond this is not read at all.
constexpr uint64_t kMaxPolygonFileBytes = uint64_t(1) << 20;

// An empty span means the array is not allocated, and callers must allow for that or allocate
// first. The span points into the vector, so it goes stale when the vector is resized.
std::span<float> own_list(int offset) {
  std::vector<float>& p = st().depth_polygons;
  if (p.size() != size_t(kDepthArrayFloats)) return {};
  return std::span<float>(p).subspan(size_t(offset), size_t(kDepthListFloats));
}

// The fit the polygons were last fitted to (pixel unit unset: never).
std::optional<FitSize> recorded_fit() {
  const std::array<float, 3>& r = st().fit_record;
  if (r[0] == kUnset) return std::nullopt;
  return FitSize{r[0], r[1], r[2]};
}

void record_fit(const FitSize& f) { st().fit_record = {f.pixel_unit, f.width, f.height}; }

// Writes the world list from the screen list for the program's view.
void derive_world_list() {
  std::span<float> world = own_list(kWorldListOffset);
  std::span<float> screen = own_list(kScreenListOffset);
  if (world.empty()) return;
  // Anything after the last whole polygon is cut off first, so the -1 stands at the same index in
  // both lists.
  terminate_list(screen);
  screen_list_to_world(current_list_view(), screen, world);
}

// Where the polygon file of `background_file` is, when it can be found (the
// picture's folder, the open model's); the user is not asked: most pictures have none.
std::optional<std::string> locate_polygon_file(const std::string& background_file) {
  std::string name = polygon_file_name(background_file);
  image::LocateContext ctx;
  ctx.reference_path = background_file;
  if (core::state().models.model_loaded) ctx.model_path = core::state().models.model.path;
  if (image::locate_data_file(name, false, 0, ctx) == image::kLocateNotFound) return std::nullopt;
  return name;
}

}  // namespace

void terminate_list(std::span<float> list) {
  if (list.empty()) return;
  // In the list 3, x, y, z, 7 the 7 is no valid count, so used_floats gives 5 and index 4 becomes
  // -1. With no whole polygon used_floats gives 1, and the -1 at index 0 makes the list empty.
  list[size_t(used_floats(list) - 1)] = kListEnd;
}

namespace {

// Skips the count word: vertex 2 of a polygon starting at 0 is at index 7.
float* vertex_at(std::span<float> list, const PolygonSpan& p, int k) {
  return list.data() + p.start + 1 + kVertexFloats * k;
}

const float* vertex_at(std::span<const float> list, const PolygonSpan& p, int k) {
  return list.data() + p.start + 1 + kVertexFloats * k;
}

// Polygon numbers are positions in the list, so removing one shifts the numbers of those after it.
std::optional<PolygonSpan> span_of(std::span<const float> list, int polygon) {
  const std::vector<PolygonSpan> spans = polygon_spans(list);
  if (polygon < 0 || size_t(polygon) >= spans.size()) return std::nullopt;
  return spans[size_t(polygon)];
}

// Removes floats [from, from + n) of a list, moving the rest (to its -1) down.
void erase_floats(std::span<float> list, int from, int n) {
  // used_floats walks the count words, so they must still describe the old layout at this point.
  const int used = used_floats(list);
  std::copy(list.begin() + from + n, list.begin() + used, list.begin() + from);
}

float sq(float v) { return v * v; }

}  // namespace

// Compares squared distances in x and y only; a vertex at exactly max_distance still counts. In a
// closed outline the first vertex and its repeat tie, and the first is returned.
VertexRef nearest_vertex(std::span<const float> list, float x, float y, float max_distance) {
  VertexRef best;
  best.sq_distance = sq(max_distance);
  const std::vector<PolygonSpan> spans = polygon_spans(list);
  for (size_t i = 0; i < spans.size(); ++i) {
    for (int k = 0; k < spans[i].vertices(); ++k) {
      const float* v = vertex_at(list, spans[i], k);
      const float d = sq(v[0] - x) + sq(v[1] - y);
      if (d <= best.sq_distance) {
        if (best.found() && d == best.sq_distance) continue;  // the first of equals
        best = {int(i), k, d};
      }
    }
  }
  return best;
}

// Gives at most one entry per polygon, its own nearest vertex, with the nearest polygon first. The
// stable sort keeps list order among polygons at the same distance.
std::vector<VertexRef> vertices_near(std::span<const float> list, float x, float y, float max_distance) {
  std::vector<VertexRef> out;
  const std::vector<PolygonSpan> spans = polygon_spans(list);
  for (size_t i = 0; i < spans.size(); ++i) {
    VertexRef best;
    best.sq_distance = sq(max_distance);
    for (int k = 0; k < spans[i].vertices(); ++k) {
      const float* v = vertex_at(list, spans[i], k);
      const float d = sq(v[0] - x) + sq(v[1] - y);
      if (d < best.sq_distance || (!best.found() && d == best.sq_distance)) best = {int(i), k, d};
    }
    if (best.found()) out.push_back(best);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const VertexRef& a, const VertexRef& b) { return a.sq_distance < b.sq_distance; });
  return out;
}

// An edge is named by its first vertex, which is the number insert_vertex takes as after to put a
// point on that edge. An outline that does not repeat its first vertex has no edge from the last
// vertex back to the first.
VertexRef nearest_edge(std::span<const float> list, float x, float y, float max_distance) {
  VertexRef best;
  best.sq_distance = sq(max_distance);
  const std::vector<PolygonSpan> spans = polygon_spans(list);
  for (size_t i = 0; i < spans.size(); ++i) {
    for (int k = 0; k + 1 < spans[i].vertices(); ++k) {
      const float* a = vertex_at(list, spans[i], k);
      const float* b = vertex_at(list, spans[i], k + 1);
      const float ex = b[0] - a[0], ey = b[1] - a[1];
      const float len2 = ex * ex + ey * ey;
      // t is how far along the edge the nearest point lies, clamped to the edge's ends. For the
      // edge (0,0)-(10,0) and the point (12,5), t is 1.2, clamped to 1, and d is 4 + 25 = 29. An
      // edge of no length counts as its first point, which also avoids dividing by zero.
      float t = len2 > 0 ? ((x - a[0]) * ex + (y - a[1]) * ey) / len2 : 0;
      t = std::clamp(t, 0.0f, 1.0f);
      const float d = sq(a[0] + t * ex - x) + sq(a[1] + t * ey - y);
      if (d < best.sq_distance || (!best.found() && d == best.sq_distance)) best = {int(i), k, d};
    }
  }
  return best;
}

bool remove_polygon(std::span<float> list, int polygon) {
  const std::optional<PolygonSpan> p = span_of(list, polygon);
  if (!p) return false;
  erase_floats(list, p->start, 1 + p->count);
  return true;
}

bool remove_vertex(std::span<float> list, int polygon, int vertex) {
  const std::optional<PolygonSpan> p = span_of(list, polygon);
  if (!p || vertex < 0 || vertex >= p->vertices()) return false;
  const bool closed = polygon_closed(list, *p);
  const int n = p->vertices();
  const int distinct = closed ? n - 1 : n;
  // Three distinct vertices must remain. A closed triangle has n = 4 and distinct = 3, so it goes
  // as a whole; a closed square (n = 5) becomes a closed triangle.
  if (distinct - 1 < 3) return remove_polygon(list, polygon);
  if (closed && (vertex == 0 || vertex == n - 1)) {
    // The second vertex becomes the first, and its repeat closes the outline.
    erase_floats(list, p->start + 1, kVertexFloats);
    const PolygonSpan q{p->start, p->count - kVertexFloats};
    std::copy_n(vertex_at(list, q, 0), kVertexFloats, vertex_at(list, q, q.vertices() - 1));
  } else {
    erase_floats(list, p->start + 1 + kVertexFloats * vertex, kVertexFloats);
  }
  // Lowered last because erase_floats finds the end of the list through the old count.
  list[size_t(p->start)] = float(p->count - kVertexFloats);
  return true;
}

bool insert_vertex(std::span<float> list, int polygon, int after, const float point[3]) {
  const std::optional<PolygonSpan> p = span_of(list, polygon);
  if (!p || after < 0 || after >= p->vertices()) return false;
  const int used = used_floats(list);
  // The -1 has to stay inside the list: with a bound of 250 floats, 247 used is the most that
  // still takes a vertex. A refusal leaves the list unchanged.
  if (used + kVertexFloats > int(std::min(list.size(), size_t(kDepthListFloats)))) return false;
  const int at = p->start + 1 + kVertexFloats * (after + 1);
  // Copied from the back because the tail moves up over itself; a forward copy would overwrite
  // floats not yet moved.
  std::copy_backward(list.begin() + at, list.begin() + used, list.begin() + used + kVertexFloats);
  std::copy_n(point, kVertexFloats, list.begin() + at);
  list[size_t(p->start)] = float(p->count + kVertexFloats);
  return true;
}

bool move_vertex(std::span<float> list, int polygon, int vertex, float x, float y) {
  const std::optional<PolygonSpan> p = span_of(list, polygon);
  if (!p || vertex < 0 || vertex >= p->vertices()) return false;
  // Tested before the write, since moving one end breaks the match of first and last vertex that
  // marks a closed outline.
  const bool closed = polygon_closed(list, *p);
  const int n = p->vertices();
  // In a closed outline of five vertices, 0 is paired with 4 and 4 with 0. Other vertices are
  // paired with themselves and written twice to the same effect.
  for (int k : {vertex, closed && vertex == 0 ? n - 1 : closed && vertex == n - 1 ? 0 : vertex}) {
    float* v = vertex_at(list, *p, k);
    v[0] = x;
    v[1] = y;
  }
  return true;
}

bool set_vertex_depth(std::span<float> list, int polygon, int vertex, float depth) {
  const std::optional<PolygonSpan> p = span_of(list, polygon);
  if (!p || vertex < 0 || vertex >= p->vertices()) return false;
  const bool closed = polygon_closed(list, *p);
  const int n = p->vertices();
  // polygon_closed compares depth as well, so both ends must get the same value or the outline
  // would count as open.
  for (int k : {vertex, closed && vertex == 0 ? n - 1 : closed && vertex == n - 1 ? 0 : vertex})
    vertex_at(list, *p, k)[2] = depth;
  return true;
}

// Scales x and y and leaves depth alone. Going from width 800 to 1600 at the same pixel unit gives
// sx = 2, so x = 3 becomes 6; doubling only the pixel unit doubles both x and y. An unusable size
// returns false with the list untouched.
bool refit_screen_list(std::span<float> screen, const FitSize& saved, const FitSize& current) {
  if (!usable_fit(saved) || !usable_fit(current)) return false;
  const float unit = current.pixel_unit / saved.pixel_unit;
  const float sx = current.width / saved.width * unit;
  const float sy = current.height / saved.height * unit;
  for (const PolygonSpan& p : polygon_spans(screen)) {
    for (int k = 0; k < p.vertices(); ++k) {
      float* v = screen.data() + p.start + 1 + kVertexFloats * k;
      v[0] *= sx;
      v[1] *= sy;
    }
  }
  return true;
}

// With identity rotation, zero offset and pan (1, 2, 0), the screen point (5, 6) at depth 3 gives
// (4, 4, -3). depth_vertex_view_position adds the pan back and undoes the rotation, giving x and y
// of 5 and 6 again at model scale 1, before any edge push.
std::array<float, 3> screen_to_world(const ListView& view, const float s[3]) {
  const auto& r = view.rotation;
  const float q[3] = {s[0] - r[9], s[1] - r[10], -r[11]};
  std::array<float, 3> out{};
  for (size_t i = 0; i < 3; ++i) {
    // R row i times q, less the pan offset, less depth times R's third column.
    out[i] = r[3 * i] * q[0] + r[3 * i + 1] * q[1] + r[3 * i + 2] * q[2] - view.pan[i] - s[2] * r[3 * i + 2];
  }
  return out;
}

void screen_list_to_world(const ListView& view, std::span<const float> screen, std::span<float> world) {
  const size_t n = std::min(screen.size(), world.size());
  if (n == 0) return;
  const std::vector<PolygonSpan> spans = polygon_spans(screen.first(n));
  for (const PolygonSpan& p : spans) {
    // Polygons keep their screen list indices, so polygon and vertex numbers mean the same in both
    // lists.
    world[size_t(p.start)] = float(p.count);
    for (int k = 0; k < p.vertices(); ++k) {
      const size_t at = size_t(p.start + 1 + kVertexFloats * k);
      const std::array<float, 3> w = screen_to_world(view, screen.data() + at);
      std::copy(w.begin(), w.end(), world.begin() + long(at));
    }
  }
  // In bounds because polygon_spans accepts a polygon only when the float after it still lies
  // inside the list.
  world[size_t(spans.empty() ? 0 : spans.back().end())] = kListEnd;
}

std::array<float, 3> depth_vertex_view_position(const ListView& view, float model_scale, const float a[3],
                                                float half_width, float half_height) {
  const auto& r = view.rotation;
  const float q[3] = {view.pan[0] + a[0], view.pan[1] + a[1], view.pan[2] + a[2]};
  // R-transpose: column i of R dotted with q.
  auto column_dot = [&](size_t i) { return r[i] * q[0] + r[3 + i] * q[1] + r[6 + i] * q[2]; };
  std::array<float, 3> p{model_scale * column_dot(0), model_scale * column_dot(1), kDepthViewScale * column_dot(2)};
  // A vertex within kEdgePush of a window edge, or beyond it, moves outwards by kEdgePush, so the
  // polygon reaches past the edge; vertices further inside stay put.
  auto push = [](float& c, float half) {
    if (c >= half - kEdgePush) c += kEdgePush;
    else if (c <= -half + kEdgePush) c -= kEdgePush;
  };
  push(p[0], half_width);
  push(p[1], half_height);
  return p;
}

std::span<const float> screen_list() { return own_list(kScreenListOffset); }
std::span<const float> world_list() { return own_list(kWorldListOffset); }

FitSize current_fit() {
  const render::ViewState& v = core::state().view;
  const int margin = 2 * render::kModelWindowMargin;
  return {core::state().ui.pixel_unit, float(v.window_width - margin), float(v.window_height - margin)};
}

ListView current_list_view() {
  const render::ViewState& v = core::state().view;
  return {v.rotation, v.pan};
}

int load_depth_polygons(const std::string& background_file, base::Status* why) {
  allocate_depth_polygons();
  // Emptied before the early returns, so a picture without a polygon file does not keep the
  // previous picture's polygons.
  empty_depth_polygons();
  if (background_file.empty()) return -1;
  const std::optional<std::string> path = locate_polygon_file(background_file);
  std::vector<uint8_t> bytes;
  if (!path || !base::read_file(*path, bytes, kMaxPolygonFileBytes)) {
    if (why) *why = base::unreadable_file(path.value_or(polygon_file_name(background_file)));
    return -1;
  }
  PolygonFile file = parse_polygon_file(bytes, *path);
  // A damaged file is no failure: the polygons that could be parsed are still loaded and the
  // result is 0, so a caller that wants to know must look at why too.
  if (!file.problem.ok()) {
    const std::string line = file.problem.to_text();
    std::fprintf(stderr, "QOR: %s\n", line.c_str());
    ui::status_text(line, ui::kStatusBand);
    if (why) *why = file.problem;
  }
  if (file.cut) ui::show_message(kMessageTooManyVertices);

  std::span<float> screen = own_list(kScreenListOffset);
  std::copy(file.screen.begin(), file.screen.end(), screen.begin());
  const FitSize now = current_fit();
  // A file without a saved fit is taken as already fitting the present window.
  if (file.has_fit) refit_screen_list(screen, file.fit, now);
  record_fit(now);
  derive_world_list();
  return 0;
}

int save_depth_polygons(const std::string& background_file, base::Status* why) {
  const std::string name = polygon_file_name(background_file);
  std::span<const float> screen = screen_list();
  const std::array<float, 1> empty{kListEnd};
  const FitSize now = current_fit();
  // Without an allocated array a lone -1 is written, which reads back as no polygons. The
  // coordinates are stored beside the current fit, so the list must already have been refitted to
  // this window.
  const base::WriteResult w = base::safe_write(name, polygon_file_bytes(screen.empty() ? empty : screen, now));
  if (!w) {
    if (why) *why = base::Status::failure(name, w.error);
    return -1;
  }
  if (!screen.empty()) record_fit(now);
  return 0;
}

bool depth_polygons_unsaved(const std::string& background_file) {
  std::span<const float> screen = screen_list();
  const bool have = !screen.empty() && screen[0] > 0;
  std::vector<uint8_t> bytes;
  const std::optional<std::string> path = locate_polygon_file(background_file);
  // With no readable file to compare, having any polygon at all means unsaved work.
  if (!path || !base::read_file(*path, bytes, kMaxPolygonFileBytes)) return have;
  PolygonFile file = parse_polygon_file(bytes, *path);
  if (file.has_fit) refit_screen_list(file.screen, file.fit, current_fit());
  const int n = used_floats(file.screen);
  if (screen.empty()) return n > 1;
  if (n != used_floats(screen)) return true;
  for (int i = 0; i < n; ++i) {
    const float a = file.screen[size_t(i)], b = screen[size_t(i)];
    // Refitting leaves rounding differences, so values may differ by a ten-thousandth of their
    // size: 0.005 at 50, and 0.0001 for values below 1. Count words differ by at least 3, so a
    // changed count is still noticed.
    if (std::fabs(a - b) > 1e-4f * std::max(1.0f, std::fabs(a))) return true;
  }
  return false;
}

void refit_depth_polygons() {
  std::span<float> screen = own_list(kScreenListOffset);
  if (screen.empty()) return;
  const FitSize now = current_fit();
  // Without a recorded fit there is nothing to scale from, and the first call only records one.
  // Recording the new fit afterwards makes a repeated call at the same size scale by 1.
  if (const std::optional<FitSize> last = recorded_fit()) refit_screen_list(screen, *last, now);
  record_fit(now);
  derive_world_list();
}

// For use after the rotation or pan changes: the world list holds the view it was derived with,
// and deriving it again puts the polygons back at their screen places.
void reproject_depth_polygons() { derive_world_list(); }

// The callback gets the list's full capacity, not just the used floats, and must leave valid count
// words: whatever follows the last whole polygon is cut off when the world list is derived.
void edit_screen_list(const std::function<void(std::span<float> screen)>& edit) {
  allocate_depth_polygons();
  edit(own_list(kScreenListOffset));
  derive_world_list();
}

void hide_depth_polygons(bool hidden) {
  std::span<float> world = own_list(kWorldListOffset);
  if (world.empty()) return;
  // Only the world list is emptied; the screen list stays, so showing again can rebuild it. Other
  // calls that derive the world list, such as a refit or an edit, also bring the polygons back.
  if (hidden) world[0] = kListEnd;
  else derive_world_list();
}

void set_screen_list(std::span<const float> screen) {
  allocate_depth_polygons();
  std::span<float> own = own_list(kScreenListOffset);
  const size_t n = std::min(screen.size(), own.size());
  std::copy_n(screen.begin(), n, own.begin());
  // Keeps leftovers of a longer earlier list from being read as more polygons. A list that fills
  // the whole space gets its -1 from derive_world_list.
  if (n < own.size()) own[n] = kListEnd;
  derive_world_list();
}

// Does not derive the world list, so the caller answers for the two lists agreeing. A list that
// fills the space without ending in -1 has its last float replaced by -1.
void set_depth_lists(std::span<const float> world, std::span<const float> screen) {
  allocate_depth_polygons();
  for (auto [from, offset] : {std::pair{world, kWorldListOffset}, std::pair{screen, kScreenListOffset}}) {
    std::span<float> own = own_list(offset);
    const size_t n = std::min(from.size(), own.size());
    std::copy_n(from.begin(), n, own.begin());
    if (n < own.size()) own[n] = kListEnd;
    else if (n > 0 && own[n - 1] != kListEnd) own[n - 1] = kListEnd;
  }
}

void draw_depth_polygons(const render::ViewState& v, std::span<const float> world) {
  const float s = v.model_scale;
  // Written as negated comparisons so that a NaN count or scale also returns here.
  if (world.empty() || !(world[0] > 0) || !(s > 0)) return;
  // A viewport size that is not set falls back to the window less its margins, the same area
  // current_fit measures.
  const int w = v.viewport[0] > 0 ? v.viewport[0] : v.window_width - 2 * render::kModelWindowMargin;
  const int h = v.viewport[1] > 0 ? v.viewport[1] : v.window_height - 2 * render::kModelWindowMargin;
  const render::OrthoBox box = render::ortho_box(w, h);
  const ListView view{v.rotation, v.pan};
  // Zero times the polygon's colour plus one times what is there: depth only.
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_ONE);
  // The view positions are computed here, so they are sent through an identity model-view.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  for (const PolygonSpan& p : polygon_spans(world)) {
    if (p.count < kMinDrawnFloats) continue;
    glBegin(GL_POLYGON);
    for (int k = 0; k < p.vertices(); ++k) {
      const std::array<float, 3> at = depth_vertex_view_position(
          view, s, world.data() + p.start + 1 + kVertexFloats * k, float(box.right), float(box.top));
      glVertex3f(at[0], at[1], at[2]);
    }
    glEnd();
  }
  glPopMatrix();
  // Blending ends up off whatever it was before, and the matrix mode stays at model-view; only the
  // matrix itself is restored.
  glDisable(GL_BLEND);
}

void draw_depth_polygons() { draw_depth_polygons(core::state().view, world_list()); }

}  // namespace background
