/*
 * Runs the interactive editing of depth polygons over the background picture. Each menu loop
 * dispatches to an action that waits for clicks, turns the pixel into view-plane coordinates and
 * looks up a vertex or edge in the screen list. Changes to that list go through edit_screen_list,
 * which also recomputes the world list, and the outlines are then drawn from the world list. Both
 * lists have the same layout, so a polygon number or float index found in one is used directly in
 * the other. Such an index holds only until an edit adds or removes vertices.
 */
#include "background/effects_menu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

#include "background/background.h"
#include "background/backgrounds_menu.h"
#include "background/depth_polygons.h"
#include "base/notify.h"
#include "base/number_text.h"
#include "core/state.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "ui/menu.h"
#include "ui/message_catalogue.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"
#include "ui/value_entry.h"

namespace background {

namespace {

// How a wait for a click ended.
enum class Click { kLeft, kRight, kAbort };

constexpr platform::Rgb kLabelGreen{0, 160, 0};
// Offset of a depth label from its vertex, pixels.
constexpr int kLabelDx = 5, kLabelDy = -14;

// Falls back to 1 when the pixel unit is not above 0, so click positions and pick distances do not
// collapse to zero.
float unit() {
  const float u = core::state().ui.pixel_unit;
  return u > 0 ? u : 1.0f;
}

// The view-plane point (model units, y up) under view pixel (px, py).
std::array<float, 2> plane_point(const int p[2]) {
  // Pixel y grows downward and the view plane's y upward, hence the swapped subtraction. In an 800
  // x 600 window with a pixel unit of 0.05, pixel (500, 200) gives (5, 5).
  const render::ViewState& v = core::state().view;
  return {float(p[0] - v.window_width / 2) * unit(), float(v.window_height / 2 - p[1]) * unit()};
}

// The picture (or a white drawing area) with the outlines over it.
void redraw_view() {
  if (background_loaded() && platform::model_window_exists()) draw_background();
  else ui::clear_drawing_area();
  // Labels are left out here, so a depth label put up by label_vertex lasts only until the next
  // redraw.
  draw_polygon_overlay(false);
}

// Waits for a click on the view; redraw requests redraw the view and the menu.
Click wait_click(int p[2]) {
  for (;;) {
    // A redraw request is served inside the loop, so callers see only real clicks or an abort. Any
    // button other than the right one counts as left.
    const int r = ui::pointer_wait(platform::MsgTarget::kView, p, ui::kWaitClick);
    if (r == ui::kAbort) return Click::kAbort;
    if (r == ui::kRedraw) {
      ui::clear_redraw_request();
      redraw_view();
      ui::redraw_current_menu();
      continue;
    }
    return core::state().ui.button_code == ui::kRightButton ? Click::kRight : Click::kLeft;
  }
}

// The item of the current menu under a click in the menu strip, else 0.
int strip_item(const int p[2]) {
  const ui::UiState& u = core::state().ui;
  // Items count from 1, and item i has its upper and lower y bounds at anchors 2i and 2i + 1. The
  // loop condition tests the higher index, so a short anchor array ends the search instead of
  // being overrun.
  if (p[0] < ui::drawing_width() || u.menu_count <= 0) return 0;
  for (int i = 1; i <= u.menu_count && size_t(2 * i + 1) < u.item_anchors.size(); ++i) {
    if (p[1] >= u.item_anchors[size_t(2 * i)] && p[1] <= u.item_anchors[size_t(2 * i + 1)]) return i;
  }
  return 0;
}

// Outlines one polygon of the world list with pen `pen`.
void outline_polygon(int polygon, int pen) {
  std::span<const float> world = world_list();
  const std::vector<PolygonSpan> spans = polygon_spans(world);
  if (polygon < 0 || size_t(polygon) >= spans.size()) return;
  const PolygonSpan& s = spans[size_t(polygon)];
  // n vertices give n - 1 segments; a closed outline needs no extra one because its last vertex
  // repeats the first.
  for (int k = 0; k + 1 < s.vertices(); ++k) {
    const float* a = world.data() + s.start + 1 + kVertexFloats * k;
    ui::projected_segment(a, a + kVertexFloats, pen);
  }
  platform::update_view();
}

// The vertex under a click, if one lies within the pick distance. When
// vertices of several polygons are that close, the Select Polygon prompt steps
// through them (each shown in green) until one is taken; a quit takes none.
VertexRef picked_vertex(const int p[2]) {
  const std::array<float, 2> at = plane_point(p);
  // The pick distance is set in pixels and converted to model units: 8 pixels at a pixel unit of
  // 0.05 reach 0.4.
  const std::vector<VertexRef> near = vertices_near(screen_list(), at[0], at[1], kPickPixels * unit());
  if (near.size() < 2) return near.empty() ? VertexRef{} : near.front();
  // The index wraps, so Next Polygon after the last candidate returns to the nearest one. Each
  // round redraws first to remove the previous green outline.
  for (size_t i = 0;; i = (i + 1) % near.size()) {
    redraw_view();
    outline_polygon(near[i].polygon, ui::kPenGreen);
    const int item = ui::menu_call(kSelectPolygonTitle, -kSelectPolygonCount, kSelectPolygonItems);
    if (item == kSelectCorrect) return near[i];
    if (item != kSelectNext) return {};
  }
}

// The reference must be a found one, taken from the list as it stands now. The pointer leads into
// the live list, so read it before the next edit.
const float* screen_vertex(const VertexRef& r) {
  const PolygonSpan s = polygon_spans(screen_list())[size_t(r.polygon)];
  return screen_list().data() + s.start + 1 + kVertexFloats * r.vertex;
}

// Pixel (model window) where a world vertex is shown.
platform::Point shown_at(const float* world_vertex) {
  // World vertices are stored without the pan offset, so it is added back before projecting.
  const auto& pan = core::state().view.pan;
  const float p[3] = {world_vertex[0] + pan[0], world_vertex[1] + pan[1], world_vertex[2] + pan[2]};
  return ui::project(p);
}

void draw_label(const float* world_vertex, float depth) {
  const platform::Point s = shown_at(world_vertex);
  const platform::Point o = ui::dc_origin(ui::Dc::kModel);
  // The label shows ten times the stored depth, rounded to three decimals: 1.23456 appears as
  // 12.346.
  platform::view_surface().text(o.x + s.x + kLabelDx, o.y + s.y + kLabelDy,
                                base::number_text(std::round(depth * kDepthShownFactor * 1000) / 1000),
                                platform::kTextNormal, kLabelGreen);
  platform::update_view();
}

// The label of a screen list vertex beside its world vertex.
void label_vertex(const VertexRef& r) {
  const PolygonSpan s = polygon_spans(screen_list())[size_t(r.polygon)];
  // One index serves both lists: the world list supplies the position, and the screen list the
  // depth, as the third float of its vertex.
  const size_t at = size_t(s.start + 1 + kVertexFloats * r.vertex);
  draw_label(world_list().data() + at, screen_list()[at + 2]);
}

bool polygons_present() { return depth_polygons_present(); }

bool polygon_file_there(const std::string& file) {
  std::error_code ec;
  // With the error code overload a file system error counts as no file instead of throwing.
  return !file.empty() && std::filesystem::is_regular_file(polygon_file_name(file), ec);
}

// Restore and Undo: the polygon file again, message 10 (the lists kept) when there is none.
void reload(const std::string& file) {
  // This test must come before the load, because load_depth_polygons empties both lists when the
  // file is missing. A successful reload replaces all unsaved edits, not just the latest one.
  if (!polygon_file_there(file)) {
    ui::show_message(kMessageNothingToRestore);
    return;
  }
  load_depth_polygons(file);
  redraw_view();
}

void save_item(const std::string& file) {
  if (file.empty()) {
    ui::show_message(kMessageNoBackgroundName);
    return;
  }
  base::Status why;
  if (save_depth_polygons(file, &why) != 0) {
    base::report(kMessageFileOpenFailed, why, why.file);
    return;
  }
  ui::show_message(kMessageDataSaved);
}

// Display Depth: every picked vertex shows its depth x 10 until a right click.
void display_depth() {
  redraw_view();
  int p[2];
  while (wait_click(p) == Click::kLeft) {
    const VertexRef r = picked_vertex(p);
    if (r.found()) label_vertex(r);
    else ui::show_message(kMessageSelectVertexHint);
  }
}

// Delete Polygon: the polygon of a picked vertex goes (message 8 until one is hit).
void delete_polygon() {
  int p[2];
  for (;;) {
    if (wait_click(p) != Click::kLeft) return;
    const VertexRef r = picked_vertex(p);
    if (r.found()) {
      // The polygon number stays valid here because nothing changes the list between the pick and
      // this edit.
      edit_screen_list([&](std::span<float> l) { remove_polygon(l, r.polygon); });
      redraw_view();
      return;
    }
    if (ui::show_message(kMessageSelectVertex) != platform::kIdOk) return;
  }
}

// Add/Move Vertex: a picked vertex moves to the next left click; a click on an
// edge inserts a vertex there (its depth between the edge's ends).
void add_or_move_vertex() {
  int p[2];
  while (wait_click(p) == Click::kLeft) {
    const std::array<float, 2> at = plane_point(p);
    // Vertices are tried before edges: a click near a vertex is also near the edges meeting there,
    // and would otherwise insert a point instead of moving one.
    const VertexRef v = picked_vertex(p);
    if (v.found()) {
      int q[2];
      // A right click or an abort in place of the new location ends the whole tool and leaves the
      // vertex where it was.
      if (wait_click(q) != Click::kLeft) break;
      const std::array<float, 2> to = plane_point(q);
      edit_screen_list([&](std::span<float> l) { move_vertex(l, v.polygon, v.vertex, to[0], to[1]); });
      redraw_view();
      continue;
    }
    const VertexRef e = nearest_edge(screen_list(), at[0], at[1], kPickPixels * unit());
    if (!e.found()) {
      ui::show_message(kMessageSelectVertexHint);
      continue;
    }
    const PolygonSpan s = polygon_spans(screen_list())[size_t(e.polygon)];
    const float* a = screen_list().data() + s.start + 1 + kVertexFloats * e.vertex;
    const float* b = a + kVertexFloats;
    const float len = std::hypot(b[0] - a[0], b[1] - a[1]);
    // t is the share of the edge's length between its first end and the click, clamped because the
    // click may lie slightly past the second end. With ends (0, 0) at depth 2 and (10, 0) at depth
    // 6, a click at (2.5, 0) gives t = 0.25 and depth 3. An edge of zero length takes the first
    // end's depth, avoiding a division by zero.
    const float t = len > 0 ? std::clamp(std::hypot(at[0] - a[0], at[1] - a[1]) / len, 0.0f, 1.0f) : 0.0f;
    const float point[3] = {at[0], at[1], a[2] + t * (b[2] - a[2])};
    bool inserted = false;
    // edit_screen_list returns nothing, so the outcome is carried out through the captured flag.
    edit_screen_list([&](std::span<float> l) { inserted = insert_vertex(l, e.polygon, e.vertex, point); });
    if (!inserted) ui::show_message(kMessagePointBound);
    redraw_view();
  }
}

// Delete Vertex: one picked vertex leaves its polygon.
void delete_vertex() {
  int p[2];
  for (;;) {
    if (wait_click(p) != Click::kLeft) return;
    const VertexRef r = picked_vertex(p);
    if (r.found()) {
      edit_screen_list([&](std::span<float> l) { remove_vertex(l, r.polygon, r.vertex); });
      redraw_view();
      return;
    }
    if (ui::show_message(kMessageSelectVertex) != platform::kIdOk) return;
  }
}

void add_polygon_menu(const std::string& file) {
  redraw_view();
  for (;;) {
    const int item = ui::menu_call_abortable(kAddTitle, kAddCount, kAddItems);
    if (item < 0 || item == kAddBack) return;
    switch (item) {
      case kAddDraw:
        if (!background_loaded()) ui::clear_drawing_area();
        // While drawing, Undo removes the last point; once the loop has ended, the same menu item
        // reloads the polygon file.
        polygon_drawing_loop(kAddUndo);
        redraw_view();
        break;
      case kAddDepth:
        if (polygons_present()) vertex_depth_loop();
        else ui::show_message(kMessageNoPolygons);
        break;
      case kAddRestore:
      case kAddUndo: reload(file); break;
      case kAddSave: save_item(file); break;
      default: break;
    }
  }
}

void edit_polygon_menu(const std::string& file) {
  redraw_view();
  for (;;) {
    const int item = ui::menu_call_abortable(kEditTitle, kEditCount, kEditItems);
    if (item < 0 || item == kEditBack) return;
    switch (item) {
      case kEditMove: add_or_move_vertex(); break;
      case kEditDepth: vertex_depth_loop(); break;
      case kEditDeleteVertex: delete_vertex(); break;
      case kEditUndo:
      case kEditRestore: reload(file); break;
      case kEditSave: save_item(file); break;
      default: break;
    }
  }
}

}  // namespace

void effects_menu(const std::string& file) {
  // The list spans are empty until allocated, so this comes before anything reads or edits them.
  allocate_depth_polygons();
  redraw_view();
  for (;;) {
    const int item = ui::menu_call_abortable(kEffectsTitle, kEffectsCount, kEffectsItems);
    // A quit leaves at once; the question about unsaved polygons belongs to Previous Menu alone.
    if (item < 0) return;
    switch (item) {
      case kEffectsDisplayDepth:
        if (polygons_present()) display_depth();
        else ui::show_message(kMessageNoPolygons);
        break;
      case kEffectsAdd: add_polygon_menu(file); break;
      case kEffectsEdit:
        if (polygons_present()) edit_polygon_menu(file);
        else ui::show_message(kMessageNoPolygons);
        break;
      case kEffectsDelete:
        if (polygons_present()) delete_polygon();
        else ui::show_message(kMessageNoPolygons);
        break;
      case kEffectsRestore: reload(file); break;
      case kEffectsSave: save_item(file); break;
      case kEffectsBack:
        // The message appears only when the lists differ from the file. Any answer but OK leaves
        // the switch and shows the menu again.
        if (depth_polygons_unsaved(file) && ui::show_message(kMessageNotSaved) != platform::kIdOk) break;
        return;
      default: break;
    }
    redraw_view();
  }
}

int polygon_drawing_loop(int undo_item) {
  allocate_depth_polygons();
  // This is the index of the list's -1: 0 for an empty list, 13 after one polygon of 12
  // coordinates (count, 12 floats, then the -1). It stays fixed during the loop, since only floats
  // from here on are written.
  const int b = used_floats(screen_list()) - 1;  // where the new polygon's count goes
  int floats = 0;
  // Writes the count and the -1 after the points drawn so far (no polygon while there are none).
  auto close_list = [&](std::span<float> l) {
    // Run at the end of each edit, so the list is whole again before edit_screen_list looks for
    // its last polygon. With no points left, the -1 returns to its old place and the earlier
    // polygons are as before.
    l[size_t(b)] = floats > 0 ? float(floats) : kListEnd;
    if (floats > 0) l[size_t(b + 1 + floats)] = kListEnd;
  };
  int p[2];
  for (;;) {
    const Click c = wait_click(p);
    if (c != Click::kLeft) break;
    if (p[0] >= ui::drawing_width()) {
      const int item = strip_item(p);
      if (item == undo_item && floats > 0) {
        floats -= kVertexFloats;
        edit_screen_list(close_list);
        redraw_view();
      } else if (item > 0) {
        ui::show_message(kMessageQuitEditFirst);
      }
      continue;
    }
    // Counts the room for this point (3), the closing repeat of the first (3) and the -1, whose
    // index would be b + floats + 7 and must not exceed 249. With b = 0 a point is still accepted
    // at 240 floats; the list then closes at 246 with its -1 at 247.
    if (b + floats + kDrawReserve >= kDepthListFloats) {
      ui::show_message(kMessagePointBound);
      continue;
    }
    std::array<float, 2> at = plane_point(p);
    float depth = 0;
    if (floats >= kVertexFloats) {
      const float* first = screen_list().data() + b + 1;
      const float close = kClosePixels * unit();
      if ((at[0] - first[0]) * (at[0] - first[0]) + (at[1] - first[1]) * (at[1] - first[1]) < close * close) {
        // The first vertex is copied exactly, depth included, so the equality test after the loop
        // recognises the outline as closed. Drawing still goes on until a right click or an abort.
        at = {first[0], first[1]};
        depth = first[2];
      }
    }
    edit_screen_list([&](std::span<float> l) {
      float* v = l.data() + b + 1 + floats;
      v[0] = at[0];
      v[1] = at[1];
      v[2] = depth;
      // The count must grow before close_list runs, because close_list places the -1 from it.
      floats += kVertexFloats;
      close_list(l);
    });
    redraw_view();
  }
  if (floats == 0) return 0;
  edit_screen_list([&](std::span<float> l) {
    const float* first = l.data() + b + 1;
    // The last vertex starts at b + 1 + floats - 3. With b = 0 and three points (9 floats), first
    // is index 1 and last is index 7; the repeat goes to 10..12, making 12 floats. A single point
    // equals itself and stays a polygon of one vertex, which the overlay shows as a cross.
    const float* last = l.data() + b + floats - 2;
    if (!std::equal(first, first + kVertexFloats, last)) {
      std::copy_n(first, kVertexFloats, l.data() + b + 1 + floats);
      floats += kVertexFloats;
    }
    close_list(l);
  });
  redraw_view();
  return floats;
}

void vertex_depth_loop() {
  int p[2];
  while (wait_click(p) == Click::kLeft) {
    const VertexRef r = picked_vertex(p);
    if (!r.found()) {
      ui::show_message(kMessageSelectVertexHint);
      continue;
    }
    std::string text = base::number_text(std::round(screen_vertex(r)[2] * kDepthShownFactor * 1000) / 1000);
    std::array<float, 1> value{};
    ui::value_entry("Vertex Depth", text, 1, value, int(text.size()), {});
    float shown = value[0];
    // Typed values are in shown units: -2500 becomes -1000 and is stored as -100. A value that is
    // not a number fails the comparison with 0 and becomes +1000.
    if (!std::isfinite(shown) || std::fabs(shown) > kMaxShownDepth) {
      ui::show_message(kMessageDepthRange);
      shown = shown < 0 ? -kMaxShownDepth : kMaxShownDepth;
    }
    edit_screen_list([&](std::span<float> l) { set_vertex_depth(l, r.polygon, r.vertex, shown / kDepthShownFactor); });
    redraw_view();
    // Drawn after the redraw, which would erase it. The reference is still good because setting a
    // depth moves no vertex.
    label_vertex(r);
  }
}

void draw_polygon_overlay(bool labels) {
  std::span<const float> world = world_list();
  std::span<const float> screen = screen_list();
  if (world.empty() || !platform::model_window_exists()) return;
  // While the polygons are hidden the world list begins with -1, so there are no spans and no
  // outlines.
  for (const PolygonSpan& s : polygon_spans(world)) {
    for (int k = 0; k + 1 < s.vertices(); ++k) {
      const float* a = world.data() + s.start + 1 + kVertexFloats * k;
      ui::projected_segment(a, a + kVertexFloats, ui::kPenRed);
    }
    if (s.vertices() == 1) {
      const platform::Point c = shown_at(world.data() + s.start + 1);
      ui::cross(c.x, c.y, ui::kPenRed);
    }
    if (!labels) continue;
    for (int k = 0; k < s.vertices(); ++k) {
      const size_t at = size_t(s.start + 1 + kVertexFloats * k);
      // The bound covers a screen list that is empty or shorter than the world list.
      if (at + 2 < screen.size()) draw_label(world.data() + at, screen[at + 2]);
    }
  }
  platform::update_view();
}

void effects_overlay() {
  const auto& c = core::state().commands;
  // The depth display switch brings the outlines with it, even when the 3D-effects switch is off.
  if (c.effects_3d == 1 || c.depth_display == 1) draw_polygon_overlay(c.depth_display == 1);
}

}  // namespace background
