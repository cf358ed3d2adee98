/*
 * Runs two nested menu loops that edit one shared model in memory and write it back to the record
 * store and the model file. Menu items pick vertices, triangles or edges through the geometry
 * helpers, change the model array through the edit operations, then call geometry_changed() and
 * usually redraw(), so that the centres, box, triangle count and view follow the array. An
 * EditSession passed down the menus carries the undo copy, the box copy and the connectivity.
 * Edits stay in memory until a save; filled holes are saved by their own item, and a saved
 * deletion leads to a rebuild of file and connectivity when Advanced Features closes. The save
 * functions at the end take their state and store as arguments and use no menus.
 */
#include "models/edit_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/le_io.h"
#include "base/notify.h"
#include "base/number_text.h"
#include "base/safe_write.h"
#include "core/state.h"
#include "geometry/interactive_pick.h"
#include "geometry/pick.h"
#include "model/model_box.h"
#include "model/model_record.h"
#include "model/tri_file.h"
#include "models/edit_ops.h"
#include "models/models_hooks.h"
#include "models/models_state.h"
#include "models/open_flow.h"
#include "models/working_copy.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "render/view_changes.h"
#include "render/view_state.h"
#include "store/record_store.h"
#include "ui/menu.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"
#include "ui/value_entry.h"

namespace models {

namespace {

using model::Vec3;

// Deletion limits of the Delete menu's items 1-4 (item 5 takes the box's triangles).
constexpr int kDeleteLimits[5] = {1, 50, 100, edit::kMaxSelectedTriangles, edit::kMaxSelectedTriangles};
// The side view of Set Center Point: rows (0, 0, 1), (0, 1, 0), (-1, 0, 0), eye 0.
constexpr std::array<float, 12> kSideView{0, 0, 1, 0, 1, 0, -1, 0, 0, 0, 0, 0};
// Identity rotation with eye 0, so the view looks along the model's own axes. Rotate Model Axis
// uses it too, which makes each quarter turn show against unturned axes.
constexpr std::array<float, 12> kFrontView{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
// Length of the Fix color arrow, pixels.
constexpr float kArrowPixels = 20.0f;
// How far (pixels) from a hole's edge a click may land and still pick it.
constexpr float kEdgePickPixels = 12.0f;

ModelsState& ms() { return own_state(); }
model::ModelState& gm() { return ms().model; }
std::vector<float>& model_array() { return gm().model; }

// Geometry changed: the centres and box follow, and the drawing passes get the new NT.
void geometry_changed() {
  // Call this after every change to the model array. The box and the count are derived from the
  // array, so they go stale if an edit skips it; the texture hook runs only while textures are
  // loaded.
  model::compute_centres_and_box(gm());
  ms().triangle_count = edit::triangle_count(model_array());
  if (hooks().texture_count() > 0) hooks().textured_geometry_changed();
}

// The scene after a change: shaded, or the outlines in the polygon mode.
void redraw() {
  if (platform::model_window_exists()) render::redraw_in_display_mode(render::kRedrawColour);
}

// Builds the stored form of an integer list: the count first, then the values with their bits
// unchanged. For example {5, -1} becomes 2, 5, 0xFFFFFFFF.
std::vector<uint32_t> int_words(std::span<const int32_t> values) {
  std::vector<uint32_t> w;
  w.reserve(values.size() + 1);
  w.push_back(uint32_t(int32_t(values.size())));
  for (int32_t v : values) w.push_back(uint32_t(v));
  return w;
}

// Waits for a click with prompt shown; a redraw the wait asks for is done here.
// geometry::kPicked (left or right: see right_click()), kPickAborted.
int wait_click(std::string_view prompt, int point[2]) {
  // A redraw request does not end the wait: the request is cleared, the scene is drawn, and the
  // loop shows the prompt again before waiting for the same click.
  for (;;) {
    if (!prompt.empty()) ui::status_text(prompt, ui::kStatusBand);
    const int r = ui::pointer_wait(platform::MsgTarget::kView, point, ui::kWaitClick);
    if (r == ui::kAbort) return geometry::kPickAborted;
    if (r == ui::kWaitDone) return geometry::kPicked;
    ui::clear_redraw_request();
    redraw();
  }
}

// Looks at the button code left in the shared UI state, so ask right after the wait it concerns;
// wait_click() returns kPicked for either button.
bool right_click() { return core::state().ui.button_code == ui::kRightButton; }

// A vertex of the model picked by a click: its corners (empty after a right click or a quit).
std::vector<int> select_vertex_by_click() {
  int p[2] = {0, 0};
  // The abort test comes first, so the button is looked at only after a real click.
  if (wait_click("Select a vertex", p) != geometry::kPicked || right_click()) return {};
  const geometry::Ray ray = geometry::pick_ray(geometry::current_view_params(), p[0], p[1]);
  std::vector<int> corners = edit::select_vertex(model_array(), ray.origin, ray.direction);
  // Corners are float offsets into the model array, so the first one points straight at an x, y, z
  // triple.
  if (!corners.empty()) ui::point_marker(model_array().data() + corners.front());
  return corners;
}

// Three numbers typed in the value entry box, pre-filled with `preset`.
Vec3 typed_vector(const char* prompt, Vec3 preset) {
  std::string text = base::number_text(preset.x) + base::number_digits(preset.y) + " " +
                     base::number_digits(preset.z) + " ";
  // Components the entry box does not fill in come back as 0, not as the preset.
  float v[3] = {0, 0, 0};
  ui::value_entry(prompt, text, 3, std::span<float>(v, 3), int(text.size()), {});
  return {v[0], v[1], v[2]};
}

// --- Edit Normal ---

bool subset_average_item(const std::vector<int>& corners) {
  // One flag per corner, all false at the start. Corners not reached because the user stopped
  // early therefore count as skipped.
  std::vector<bool> added_list(corners.size(), false);
  for (size_t i = 0; i < corners.size(); ++i) {
    const int t = edit::triangle_of(corners[i]);
    // Drawing the scene again first keeps the red of the previous triangle from staying beside the
    // new one.
    redraw();
    const int one[1] = {t};
    geometry::highlight_triangles(one, geometry::kHighlightRed);
    ui::status_text("ID= " + std::to_string(t), ui::kStatusBand);
    const int r = ui::menu_call(kSaveDataTitle, -2, kSaveDataItems);
    // A negative answer or a right click ends the questions but keeps the choices made so far; the
    // average is still taken over those.
    if (r < 0 || right_click()) break;
    added_list[i] = r == 1;
  }
  // A vector<bool> packs its flags into bits and cannot be viewed as a span of bool, so the flags
  // are copied into a real array.
  std::unique_ptr<bool[]> added(new bool[corners.size()]);
  for (size_t i = 0; i < corners.size(); ++i) added[i] = added_list[i];
  return edit::subset_average(model_array(), corners, std::span<const bool>(added.get(), corners.size()));
}

// The Edit Normal menu for a picked vertex; true when normals changed.
bool edit_normal_menu(const std::vector<int>& corners) {
  // An empty list means the vertex pick ended without a vertex, and every case below needs at
  // least one corner.
  if (corners.empty()) return false;
  const int item = ui::menu_call(kEditNormalTitle, kEditNormalCount, kEditNormalItems);
  bool changed = false;
  switch (item) {
    case kItemTypeNormal:
      // A zero vector has no direction: the box asks again.
      for (;;) {
        // The preset is the normal of the first corner only, although the typed vector goes to all
        // the picked corners.
        const Vec3 n = typed_vector("Normal (x,y,z)", model::load(model_array().data() + edit::normal_of(corners[0])));
        if (edit::set_normals(model_array(), corners, n)) break;
        base::message(base::kMessageWrongInput);
      }
      changed = true;
      break;
    case kItemEdgePoint: changed = edit::edge_point_normals(model_array(), corners); break;
    case kItemSubsetAverage:
      if (!subset_average_item(corners)) return false;
      changed = true;
      break;
    default: return false;
  }
  if (changed) base::message(kMessageNormalChanged);
  return changed;
}

// --- Fix color ---

edit::MeshIndex mesh_of(const model::ModelState& m) {
  return {m.indices, m.index_base, m.vertices, m.vertex_stride};
}

// Repeats pick and repair until the pick is cancelled or aborted. Each repair changes the array at
// once and leaves e.undo alone, so a later Undo takes back the whole run of repairs.
bool fix_color_item(EditSession& e) {
  bool changed = false;
  for (;;) {
    const geometry::SurfacePick pick = geometry::pick_surface_point_quiet();
    if (pick.code == geometry::kCancelled || pick.code == geometry::kPickAborted) break;
    if (pick.code == geometry::kPickRedraw) {
      ui::clear_redraw_request();
      redraw();
      continue;
    }
    if (pick.code != geometry::kPicked) continue;
    const int t = pick.hit.triangle;
    // Triangle numbers start at 1, so 0 or less means that the click hit no triangle.
    if (t <= 0) {
      base::message(kMessageNotOnModel);
      continue;
    }
    // Without connectivity there are no neighbours to work from, and a result of 0 means nothing
    // was altered; both go back to picking without a redraw.
    if (!e.has_conn || edit::fix_color(model_array(), e.conn, mesh_of(gm()), t) == 0) continue;
    changed = true;
    geometry_changed();
    redraw();
    const float* rec = edit::record(model_array(), t);
    // The arrow starts at the centroid and follows the face normal, which shows the side the
    // triangle now faces. Corners (0,0,0), (3,0,0), (0,3,0) give the start (1,1,0) and the
    // direction (0,0,1).
    const Vec3 c = (model::load(rec) + model::load(rec + 3) + model::load(rec + 6)) * (1.0f / 3.0f);
    const Vec3 n = model::face_normal(rec);
    const float origin[3] = {c.x, c.y, c.z}, dir[3] = {n.x, n.y, n.z};
    ui::arrow(origin, dir, kArrowPixels * core::state().ui.pixel_unit);
    platform::update_view();
  }
  return changed;
}

// --- Delete a set of Triangles ---

// Textures name triangles by number: they go before any triangle does. False on Cancel.
bool textures_cleared() {
  // Textures may be loaded, stored as records, or both; either is enough to ask. With neither,
  // deletion goes ahead without a question.
  ModelsState& s = ms();
  const bool loaded = hooks().texture_count() > 0;
  if (!loaded && s.store->find_record_of_kind(kTextureRecordKind) == 0) return true;
  if (base::message(kMessageDeleteTextures) != base::kAnswerOk) return false;
  if (loaded) {
    hooks().release_textures();
    // geometry_changed() tests this count, so it must be 0 once the textures are released.
    hooks().set_texture_count(0);
  }
  delete_texture_records(*s.store);
  return true;
}

// The live triangles whose centroid lies on the screen inside the box of two clicks.
std::vector<int> box_selection() {
  int a[2] = {0, 0}, b[2] = {0, 0};
  if (wait_click("Select a corner point", a) != geometry::kPicked || right_click()) return {};
  if (wait_click("Select a corner point", b) != geometry::kPicked || right_click()) return {};
  // The two clicks may be opposite corners in any order. Clicks at (200, 50) and (120, 90) give
  // left 120, top 50, right 200, bottom 90.
  const platform::Rect box{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1])};
  ui::outline_rect(ui::Dc::kView, box);
  platform::update_view();
  const geometry::ViewParams v = geometry::current_view_params();
  std::vector<int> out;
  const std::vector<float>& m = model_array();
  const int nt = edit::triangle_count(m);
  // Numbers run from 1 to NT, and the search stops at the selection limit, so in a very full box
  // the higher numbers are left out.
  for (int t = 1; t <= nt && int(out.size()) < edit::kMaxSelectedTriangles; ++t) {
    if (!edit::live(m, t)) continue;
    const float* rec = edit::record(m, t);
    const Vec3 c = (model::load(rec) + model::load(rec + 3) + model::load(rec + 6)) * (1.0f / 3.0f);
    const geometry::ScreenPoint p = geometry::model_to_screen(v, c);
    // Only the centroid's screen position counts, borders included. A triangle that merely reaches
    // into the box is not taken, while one on the far side of the model is, since depth is not
    // tested.
    if (p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom) out.push_back(t);
  }
  return out;
}

// One selection of the Delete loop: false when the user ends the loop.
bool select_for_deletion(int item, const EditSession& e, std::vector<int>& selection) {
  // True with an empty selection means try again; false ends the caller's loop. Clearing first
  // keeps the previous round's triangles from being offered again.
  selection.clear();
  if (item == kItemDeleteBox) {
    selection = box_selection();
    return !selection.empty() || !right_click();
  }
  int p[2] = {0, 0};
  if (wait_click("Select a triangle", p) != geometry::kPicked || right_click()) return false;
  const geometry::Ray ray = geometry::pick_ray(geometry::current_view_params(), p[0], p[1]);
  const std::vector<geometry::Hit> hits = geometry::pick_triangles(gm(), ray, 2);
  if (hits.empty()) return true;
  const int t = hits.front().triangle;
  // Deleted triangles keep their place in the array until a save drops them, so a pick can still
  // land on one.
  if (!edit::live(model_array(), t)) {
    base::message(kMessageAlreadyDeleted);
    return true;
  }
  // Menu items count from 1 and the table from 0: item 2 reads entry 1, a limit of 50.
  const int limit = kDeleteLimits[item - 1];
  // Growing the selection needs the connectivity; without it each click selects just the triangle
  // that was hit, whatever the limit.
  if (limit == 1 || !e.has_conn) selection.assign(1, t);
  else selection = edit::connected_triangles(model_array(), e.conn, t, limit);
  return true;
}

// Textures are dealt with before the menu opens, so they are gone even if the user then leaves
// without deleting a triangle.
bool delete_item(EditSession& e) {
  if (!textures_cleared()) return false;
  const int item = ui::menu_call(kDeleteTitle, kDeleteCount, kDeleteItems);
  if (item < 1 || item > kDeleteCount) return false;
  bool deleted = false;
  std::vector<int> selection;
  while (select_for_deletion(item, e, selection)) {
    if (selection.empty()) continue;
    geometry::highlight_triangles(selection, geometry::kHighlightRed);
    const int answer = ui::menu_call(kConfirmDeleteTitle, -2, kYesNoItems);
    if (answer == 1) {
      // The copy is taken just before the marking, so Undo takes back only the last confirmed
      // deletion, not the whole series.
      e.undo = model_array();
      edit::mark_deleted(model_array(), selection);
      geometry_changed();
      deleted = true;
    }
    // Needed for No as well as Yes, to remove the red highlight; the confirmation menu replaced
    // the Delete menu, which is then drawn again.
    redraw();
    ui::draw_menu(kDeleteTitle, kDeleteCount, kDeleteItems);
    if (answer == ui::kMenuAbort) break;
  }
  return deleted;
}

// --- Add Triangles ---

// The boundary edge nearest (on the screen) to a click, or 0. Its ends are
// taken from its triangle's corners, which follow every edit of the model.
int picked_boundary_edge(const int p[2], const model::Connectivity& conn, std::span<const int> boundary) {
  // Measures the click against each boundary edge as a segment on the screen. Corner positions
  // come from the triangle records because the vertex block is not changed by moves, turns or
  // scaling.
  const model::ModelState& m = gm();
  const geometry::ViewParams v = geometry::current_view_params();
  int best = 0;
  float best_d = kEdgePickPixels;
  for (int e : boundary) {
    // Edges are numbered from 1 with four values each: two vertex numbers, then a triangle in the
    // third place. Edge 3 starts at offset 8, so its triangle is at 10.
    const int t = conn.edges[4 * size_t(e - 1) + 2];
    // Skips edges whose triangle was deleted, and triangle numbers past the end of the index
    // array, which is read below.
    if (!edit::live(m.model, t) || size_t(t) * 3 > m.indices.size()) continue;
    const float* rec = edit::record(m.model, t);
    // Will hold the corner (0 to 2) of the triangle at which each end of the edge lies; -1 means
    // no corner carries that vertex number, and the edge is skipped.
    int ends[2] = {-1, -1};
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 2; ++j)
        if (m.indices[3 * size_t(t - 1) + size_t(k)] == conn.edges[4 * size_t(e - 1) + size_t(j)]) ends[j] = k;
    if (ends[0] < 0 || ends[1] < 0) continue;
    const geometry::ScreenPoint sa = geometry::model_to_screen(v, model::load(rec + 3 * ends[0]));
    const geometry::ScreenPoint sb = geometry::model_to_screen(v, model::load(rec + 3 * ends[1]));
    const float dx = float(sb.x - sa.x), dy = float(sb.y - sa.y);
    const float len2 = dx * dx + dy * dy;
    // Position of the click along the edge, 0 at one end and 1 at the other. For an edge from
    // (0,0) to (10,0) and a click at (4,3), s is 40/100 = 0.4 and the distance 3. An edge seen
    // end-on has length 0 and is treated as a point.
    float s = len2 > 0 ? (float(p[0] - sa.x) * dx + float(p[1] - sa.y) * dy) / len2 : 0.0f;
    // Beyond an end the distance is taken to that end: a click at (14,3) on the same edge gives
    // 1.4, cut to 1, and the distance 5.
    s = std::clamp(s, 0.0f, 1.0f);
    const float ex = float(sa.x) + s * dx - float(p[0]), ey = float(sa.y) + s * dy - float(p[1]);
    const float d = std::sqrt(ex * ex + ey * ey);
    // The comparison is strict: a click exactly at the pick limit misses, and of two equally near
    // edges the first in the list wins.
    if (d < best_d) {
      best_d = d;
      best = e;
    }
  }
  return best;
}

// Hole filling; true when triangles were added and saved.
bool add_triangles_item(EditSession& e) {
  if (!e.has_conn) return false;
  model::ModelState& m = gm();
  // Model, indices and connectivity describe the same triangles, so all three are copied here and
  // put back together if the user declines the save or it fails.
  const std::vector<float> kept_model = m.model;
  const std::vector<uint16_t> kept_indices = m.indices;
  const model::Connectivity kept_conn = e.conn;
  std::vector<int> boundary = edit::boundary_edges(e.conn);
  int added = 0;
  for (;;) {
    int p[2] = {0, 0};
    if (wait_click("Select an edge of the hole", p) != geometry::kPicked || right_click()) break;
    const int edge = picked_boundary_edge(p, e.conn, boundary);
    edit::Hole hole;
    if (edge == 0 || !edit::find_three_edge_hole(e.conn, boundary, edge, mesh_of(m), hole)) {
      base::message(kMessageNotThreeEdges);
      continue;
    }
    if (added >= edit::kMaxAddedTriangles || !edit::fill_hole(m.model, m.indices, e.conn, hole)) {
      base::message(kMessageNotThreeEdges);
      continue;
    }
    ++added;
    // Filled edges no longer border a hole. Taking them out of the list keeps them from being
    // picked again without finding all the boundary edges anew.
    for (int filled : hole.edges) boundary.erase(std::remove(boundary.begin(), boundary.end(), filled), boundary.end());
    geometry_changed();
    redraw();
  }
  if (added == 0) return false;
  if (base::message(kMessageSaveModel) == base::kAnswerOk) {
    const base::Status saved = save_filled_holes(m, *ms().store, e.conn);
    if (saved.ok()) {
      // The model file has been replaced: the store that describes it follows at once.
      commit_working_copy(ms(), true);
      // The undo copy must gain the new triangles too; an older one would bring back a model with
      // fewer triangles than the file and connectivity now describe.
      e.undo = m.model;
      e.box = m.box;
      return true;
    }
    base::report(base::kMessageOpenFailed, saved, m.path);
  }
  m.model = kept_model;
  m.indices = kept_indices;
  e.conn = kept_conn;
  geometry_changed();
  return false;
}

// --- Set Center Point, Rotate Model Axis, Re-scale ---

bool set_centre_item() {
  edit::recentre(model_array());
  geometry_changed();
  const std::array<float, 12> kept_rotation = core::state().view.rotation;
  // Turns the view, lets the user pick a point, and returns the line through that point along the
  // third column of the view rotation, the viewing direction.
  auto line_from_view = [](const std::array<float, 12>& rotation, Vec3& point, Vec3& dir) {
    render::set_rotation(rotation);
    redraw();
    const geometry::SurfacePick pick = geometry::pick_surface_point();
    if (pick.code != geometry::kPicked) return false;
    point = pick.hit.point;
    dir = geometry::view_rotation(geometry::current_view_params()).column(2);
    return true;
  };
  Vec3 p1, d1, p2, d2;
  // One pick leaves the depth open, so the centre needs lines from two views. If the first pick
  // fails, the second view is never shown.
  const bool picked = line_from_view(kSideView, p1, d1) && line_from_view(kFrontView, p2, d2);
  render::set_rotation(kept_rotation);
  // Still reports a change, because the model was already recentred above.
  if (!picked) return true;
  // Two hand-picked lines seldom meet exactly, so the points where they come closest stand in for
  // the crossing.
  const geometry::ClosestPoints c = geometry::closest_points(p1, d1, p2, d2);
  if (c.ok) {
    edit::shift(model_array(), c.p1);
    geometry_changed();
  }
  redraw();
  base::message(kMessageCentreDone);
  return true;
}

bool rotate_axis_item(EditSession& e) {
  const render::ViewState& v = core::state().view;
  // Copies, not references: v refers to the live view state, which the next calls overwrite.
  const std::array<float, 12> kept_rotation = v.rotation;
  const std::array<float, 3> kept_pan = v.pan;
  render::set_rotation(kFrontView);
  render::set_pan({0, 0, 0});
  bool turned = false;
  for (;;) {
    redraw();
    const int item = ui::menu_call(kRotateTitle, kRotateCount, kRotateItems);
    if (item < 1 || item == kItemRotateBack) break;
    if (item == kItemRotateUndo) {
      // The undo copy is not renewed between turns, so this takes back all the turns made here,
      // not just the last one.
      model_array() = e.undo;
    } else {
      // Items 1, 2 and 3 are the X, Y and Z axes, and the item number itself is passed on as the
      // axis.
      edit::quarter_turn(model_array(), item);
    }
    turned = true;
    geometry_changed();
  }
  e.undo = model_array();
  render::set_rotation(kept_rotation);
  render::set_pan(kept_pan);
  return turned;
}

bool rescale_item() {
  Vec3 f;
  for (;;) {
    f = typed_vector("Scale factor (x,y,z)", {1, 1, 1});
    // NaN fails the comparison with 0, but infinity passes it, so finiteness is tested as well.
    // Zero would flatten the model and a negative factor would mirror it.
    if (f.x > 0 && f.y > 0 && f.z > 0 && std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z)) break;
    base::message(kMessageNotPositive);
  }
  edit::recentre(model_array());
  edit::scale(model_array(), f);
  geometry_changed();
  return true;
}

// Entry 1 back into the global model (Restore); false when it cannot be read.
bool restore_from_store() {
  // Reading into a local array leaves the edited model untouched when the record cannot be read.
  std::vector<float> m;
  if (!read_model_geometry(*ms().store, m)) return false;
  model_array() = std::move(m);
  geometry_changed();
  return true;
}

// Leaving Advanced Features after a deletion: when a deletion was saved, the
// model file, the connectivity and the size follow the saved triangles.
void leave_after_deletion(EditSession& e, int saved_nt) {
  ModelsState& s = ms();
  std::vector<float> stored;
  // The store tells whether the deletion was saved. With saved_nt 1000, a stored count of 940
  // means yes and leads to the rebuild; a stored 1000 means the marks exist only in memory, and
  // file and connectivity still fit.
  if (!read_model_geometry(*s.store, stored) || edit::triangle_count(stored) >= saved_nt) return;
  ui::busy_notice(ui::kBusyReconstructing);
  const base::Status done = rebuild_after_deletion(gm(), *s.store, [](int hundreds) {
    char text[16];
    // The remainder keeps the number to three digits so the text fits its buffer: 7 shows as
    // Process007, 1234 as Process234.
    std::snprintf(text, sizeof text, "Process%03d", hundreds % 1000);
    base::progress(text);
  });
  if (!done.ok()) base::report(base::kMessageOpenFailed, done, gm().path);
  // The model file has just been replaced: the store that describes it is put
  // in place at once, so no later interruption can part the two.
  commit_working_copy(s, true);
  s.triangle_count = edit::triangle_count(model_array());
  // Triangle numbers have shifted, so connectivity, undo copy and box are all taken afresh; the
  // old ones would refer to the wrong triangles.
  e.has_conn = model::read_connectivity(*s.store, s.triangle_count, e.conn);
  e.undo = model_array();
  e.box = gm().box;
  render::attach_model(&gm());
  redraw();
}

}  // namespace

// --- Saves ---

base::Status save_model_geometry(store::RecordStore& st, const std::vector<float>& m) {
  const int nt = edit::triangle_count(m);
  // Only the header and NT records are written; floats beyond them in the array are left out.
  const std::span<const float> words(m.data(), size_t(model::kHeaderFloats) + size_t(nt) * model::kTriangleFloats);
  const int32_t key = model::kGeometryKey;
  if (st.replace_sub_record(model::kModelRecord, std::span<const int32_t>(&key, 1), words) < 0)
    return base::Status::failure(st.path(), st.last_error().empty() ? "entry 1 cannot be written" : st.last_error());
  return {};
}

bool read_model_geometry(store::RecordStore& st, std::vector<float>& m) {
  std::vector<uint32_t> words;
  // Anything shorter than the header is refused before m is touched, so the caller's array
  // survives a failure.
  if (st.read_sub_records(model::kModelRecord, model::kGeometryKey, words) < model::kHeaderFloats) return false;
  m.resize(words.size());
  std::memcpy(m.data(), words.data(), words.size() * 4);
  const size_t held = model::record_count(m);
  // The negated test catches NaN as well as negative counts. A header that claims 50 triangles
  // with only 40 records present is cut to 40, so later loops over NT stay inside the array.
  if (!(m[model::kNtIndex] >= 0) || double(m[model::kNtIndex]) > double(held)) m[model::kNtIndex] = float(held);
  m.resize(size_t(model::kHeaderFloats) + size_t(edit::triangle_count(m)) * model::kTriangleFloats);
  return true;
}

base::Status save_compacted(store::RecordStore& st, std::vector<float>& m) {
  // Compacts the caller's array itself, so triangle numbers held from before the call no longer
  // fit.
  edit::drop_deleted(m);
  return save_model_geometry(st, m);
}

base::Status rebuild_after_deletion(model::ModelState& state, store::RecordStore& st,
                                    const std::function<void(int)>& progress) {
  // Works from the stored geometry, not from state.model, so edits made after the last save do not
  // survive the rebuild.
  std::vector<float> fresh;
  if (!read_model_geometry(st, fresh)) return base::Status::failure(st.path(), "the model record cannot be read");
  base::Result<model::TriFile> file = model::read_tri_file(state.path);
  if (!file) return file.status();
  // Reading and rebuilding, which may be refused, come before the first write, so such a refusal
  // leaves file, store and state as they were.
  base::Result<edit::RebuiltMesh> mesh = edit::rebuild_mesh(fresh, progress);
  if (!mesh) return base::Status::failure(state.path, mesh.status().what);
  // A version-2 file becomes a version-1 file; its auxiliary count means nothing there.
  const float nx_word = file->version2 ? 0.0f : file->header[1];
  const float version = file->version2 ? 1.0f : file->header[3];
  const std::vector<uint8_t> bytes = edit::rebuilt_file_bytes(*mesh, nx_word, version);
  if (base::WriteResult w = base::safe_write(state.path, bytes); !w)
    return base::Status::failure(state.path, w.error);

  const model::Connectivity conn = model::build_connectivity(mesh->indices);
  // The old record goes first so that the new one can take its number; the check below insists on
  // that, since the connectivity is addressed by this fixed number.
  st.delete_or_disable(2, model::kConnectivityRecord);
  const int record = model::write_connectivity(st, conn);
  if (record != model::kConnectivityRecord)
    return base::Status::failure(st.path(), "the connectivity record cannot be written again");

  // The vertex count must be read before the mesh arrays are moved into state below.
  fresh[model::kNvIndex] = float(mesh->xyz.size() / 3);
  fresh[model::kNxIndex] = nx_word;
  fresh[model::kVersionIndex] = version;
  state.model = std::move(fresh);
  state.vertices = std::move(mesh->xyz);
  state.vertex_stride = 3;
  state.indices = std::move(mesh->indices);
  state.index_base = 0;
  state.aux.clear();
  model::prepare_uv_cache(state);
  model::compute_centres_and_box(state);
  // The size just computed sets the factor: a size of 2.5 gives 2. A size of 0 would divide by
  // zero, so such a model keeps its scale.
  const float factor = state.size > 0 ? kRebuiltSize / state.size : 1.0f;
  edit::scale(state.model, {factor, factor, factor});
  edit::recentre(state.model);
  model::compute_centres_and_box(state);
  // Written last so that entry 1 holds the scaled and centred model. The file and state.vertices
  // keep the unscaled coordinates.
  return save_model_geometry(st, state.model);
}

base::Status save_filled_holes(model::ModelState& state, store::RecordStore& st, const model::Connectivity& conn) {
  // Vertices, auxiliary data and the other header values are taken from the file as it stands;
  // filling holes adds only triangles, so just NT and the index block are new.
  base::Result<model::TriFile> file = model::read_tri_file(state.path);
  if (!file) return file.status();
  const int nt = edit::triangle_count(state.model);
  // Both arrays need three entries per triangle; a mismatch is refused before anything is written.
  if (state.indices.size() != size_t(nt) * 3 || conn.triangle_edges.size() != size_t(nt) * 3)
    return base::Status::failure(state.path, "the index array does not match the triangles");
  float header[4] = {file->header[0], file->header[1], float(nt), file->header[3]};
  const std::vector<uint8_t> bytes =
      edit::model_file_bytes(header, file->vertices, state.indices, file->aux, file->version2);
  if (base::Status saved = save_model_geometry(st, state.model); !saved.ok()) return saved;
  const int32_t key1 = model::kTriangleEdgesKey, key2 = model::kEdgeListKey;
  if (st.replace_sub_record(model::kConnectivityRecord, std::span<const int32_t>(&key1, 1),
                            std::span<const uint32_t>(int_words(conn.triangle_edges))) < 0 ||
      st.replace_sub_record(model::kConnectivityRecord, std::span<const int32_t>(&key2, 1),
                            std::span<const uint32_t>(int_words(conn.edges))) < 0)
    return base::Status::failure(st.path(), st.last_error());
  // The model file comes last, so a failed write to the store leaves it unchanged.
  if (base::WriteResult w = base::safe_write(state.path, bytes); !w) return base::Status::failure(state.path, w.error);
  state.model[model::kNtIndex] = float(nt);
  return {};
}

int delete_texture_records(store::RecordStore& st) {
  int deleted = 0;
  for (int n = st.find_record_of_kind(kTextureRecordKind); n > 0; n = st.find_record_of_kind(kTextureRecordKind)) {
    // Each search starts over, so a record that cannot be deleted would be found again for ever;
    // stopping here prevents that.
    if (st.delete_or_disable(2, n) <= 0) break;
    ++deleted;
  }
  return deleted;
}

// --- Menus ---

int advanced_features_menu(EditSession& e) {
  ModelsState& s = ms();
  // The triangle count that file and connectivity describe, kept so that leave_after_deletion()
  // can tell whether a smaller model was saved.
  int saved_nt = edit::triangle_count(model_array());
  e.box = gm().box;
  bool deletion = false;
  int result = -1;
  for (;;) {
    const int item = ui::menu_call_abortable(kAdvancedTitle, kAdvancedCount, kAdvancedItems);
    if (item < 0 || item == kItemFeaturesBack) break;
    bool changed = false;
    switch (item) {
      case kItemModifyNormals: changed = edit_normal_menu(select_vertex_by_click()); break;
      case kItemAddTriangles:
        // Hole filling saves by itself, so it sets the result directly and leaves changed false;
        // otherwise the result would fall back to unsaved below.
        if (add_triangles_item(e)) {
          saved_nt = edit::triangle_count(model_array());
          result = 1;
        }
        break;
      case kItemDeleteTriangles:
        if (delete_item(e)) {
          changed = true;
          deletion = true;
        }
        break;
      case kItemMoveVertex: {
        const std::vector<int> corners = select_vertex_by_click();
        if (corners.empty()) break;
        edit::move_corners(model_array(), corners, typed_vector("Offset (x,y,z)", {}));
        changed = true;
        break;
      }
      case kItemSetCentre: changed = set_centre_item(); break;
      case kItemRotateAxis: changed = rotate_axis_item(e); break;
      case kItemRescale: changed = rescale_item(); break;
      case kItemAdvancedUndo:
        model_array() = e.undo;
        changed = true;
        break;
      case kItemAdvancedRestore:
        restore_from_store();
        // The stored geometry replaces the marked triangles, so no deletion is pending any more.
        deletion = false;
        result = 1;
        break;
      case kItemAdvancedSave: {
        const base::Status saved = save_compacted(*s.store, model_array());
        if (!saved.ok()) {
          base::report(base::kMessageOpenFailed, saved, gm().path);
          break;
        }
        base::message(base::kMessageDataSaved);
        result = 1;
        e.undo = model_array();
        break;
      }
      default: break;
    }
    if (changed) result = 0;
    geometry_changed();
    if (item == kItemAdvancedUndo || item == kItemAdvancedRestore) {
      // Must follow geometry_changed(), which has just computed a new box; the session's copy
      // replaces it, and its seventh value is the size.
      gm().box = e.box;
      gm().size = e.box[6];
    }
    redraw();
    if (item == kItemAdvancedSave && result == 1) break;
  }
  if (deletion) leave_after_deletion(e, saved_nt);
  e.box = gm().box;
  return result;
}

void edit_model_menu() {
  ModelsState& s = ms();
  if (!model_arrays_exist() || !s.store || !s.store->is_open()) {
    base::message(kMessageOpenFirst);
    return;
  }
  EditSession e;
  // Connectivity is optional: without it Fix color and Add Triangles change nothing, and a
  // deletion by click takes single triangles.
  e.has_conn = model::read_connectivity(*s.store, edit::triangle_count(model_array()), e.conn);
  e.undo = model_array();
  e.box = gm().box;
  // -1 means nothing to save, 0 unsaved changes, 1 saved.
  int change = -1;
  for (;;) {
    const int item = ui::menu_call_abortable(kEditTitle, kEditCount, kEditItems);
    if (item < 0 || item == kItemEditBack) {
      // Cancel goes back to the menu with the edits intact. A quit skips the question and leaves
      // at once.
      if (item != ui::kMenuAbort && change == 0 && base::message(kMessageNotSaved) != base::kAnswerOk) continue;
      break;
    }
    switch (item) {
      case kItemFixColor:
        if (fix_color_item(e)) change = 0;
        break;
      case kItemAdvanced:
        // -1 from the submenu leaves the state as it was, so earlier unsaved color fixes still
        // bring up the warning.
        if (const int r = advanced_features_menu(e); r >= 0) change = r;
        break;
      case kItemEditUndo:
        model_array() = e.undo;
        geometry_changed();
        break;
      case kItemEditRestore:
        restore_from_store();
        change = -1;
        break;
      case kItemEditSave: {
        // Writes the model as it is; unlike the save in Advanced Features, it does not drop
        // triangles marked as deleted.
        const base::Status saved = save_model_geometry(*s.store, model_array());
        if (!saved.ok()) {
          base::report(base::kMessageOpenFailed, saved, gm().path);
          break;
        }
        base::message(base::kMessageDataSaved);
        change = 1;
        e.undo = model_array();
        e.box = gm().box;
        break;
      }
      default: break;
    }
    if (item != kItemAdvanced) redraw();
  }
}

}  // namespace models
