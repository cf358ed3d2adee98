/*
 * Runs the Texture and Transparency menus on the shared texture state. A texture file is opened
 * first; each wrap then picks points on the model, builds a surface or flat frame, computes
 * texture coordinates, writes them for the chosen triangles and puts those triangles in a slot.
 * The coordinates are copied for undo before they are overwritten, and what a wrap leaves in the
 * state lets a later rotation redo it. Triangle numbers start at 1, and slot 0 holds the default
 * texture. Changes to slots are followed by geometry_changed(), and an unsaved flag guards the way
 * out.
 */
#include "texture/texture_menu.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/notify.h"
#include "base/number_text.h"
#include "core/state.h"
#include "geometry/interactive_pick.h"
#include "model/connectivity.h"
#include "motion/curve.h"
#include "model/vec3.h"
#include "image/image_file.h"
#include "models/model_changes.h"
#include "platform/dialogs.h"
#include "render/view_changes.h"
#include "store/record_store.h"
#include "texture/texture_images.h"
#include "texture/texture_record.h"
#include "texture/textures.h"
#include "texture/wraps.h"
#include "ui/file_dialog.h"
#include "ui/menu.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"
#include "ui/value_entry.h"

namespace texture {

namespace {

TextureState& ts() { return own_state(); }

// Opacity a face gets when it is made transparent.
constexpr float kNewOpacity = 0.25f;
// Operation code of the triangle selection: above 10, so the navigation commands
// hand rotate, pan and zoom to its pointer wait.
constexpr int kOperationSelectTriangles = 16;

// Each menu round starts with this, so the view shows the last change. A model without textures
// gets the ordinary redraw.
void draw() {
  if (texture_count() > 0) render::draw_textured_frame(-texture_count());
  else render::scene_redraw(render::kRedrawColour);
}

// Texture coordinates of every triangle, six per triangle.
std::vector<float> current_uv() {
  const std::vector<float>& m = core::state().models.model.model;
  const int nt = model_triangle_count();
  std::vector<float> uv(size_t(nt) * 6);
  for (size_t t = 0; t < size_t(nt); ++t)
    std::copy_n(m.data() + model::kHeaderFloats + t * model::kTriangleFloats + model::kUvOffset, 6,
                uv.begin() + std::ptrdiff_t(6 * t));
  return uv;
}

// Must run before the model's coordinates are overwritten. It stores only the coordinates;
// add_selection later records what happened to the slots, and undo_last needs both.
void take_undo_copy() { ts().undo.uv = current_uv(); }

bool have_current_file() {
  if (ts().current_file.empty()) {
    base::message(kMessageOpenTextureFirst);
    return false;
  }
  return true;
}

bool below_slot_limit() {
  if (int(ts().set.slot_list.size()) >= kMaxSlots) {
    base::message(kMessageTextureLimit);
    return false;
  }
  return true;
}

void save_and_tell() {
  // After a failed save the unsaved flag stays set, so leaving the menu still asks.
  base::Result<int> saved = save_texture_record(false);
  if (!saved) {
    base::report(base::kMessageOpenFailed, saved.status());
    return;
  }
  base::message(base::kMessageDataSaved);
  ts().added_unsaved = false;
}

// Replaces the slots in memory by the stored ones. A model with nothing stored gets slot 0 with a
// picture of the model's colour, so there is a default slot to work on.
void restore_from_record() {
  load_textures();
  TextureState& t = ts();
  const int nt = model_triangle_count();
  if (t.set.slot_list.empty()) {
    const auto& c = core::state().view.model_colour;
    write_colour_texture_file({int(c[0] * 255), int(c[1] * 255), int(c[2] * 255)}, kColourFileDefault, "");
    create_default_slot();
  } else if (int(t.set.slot_list[0].triangles.size()) < nt) {
    // A slot 0 list with fewer entries than the model has triangles is filled up again before
    // editing.
    reset_default_list(t.set, nt);
    geometry_changed();
  }
}

void create_colour_texture() {
  const auto& c = core::state().view.model_colour;
  // The channels are clamped because converting an int outside 0..255 to a byte would wrap round.
  const platform::Rgb initial{uint8_t(std::clamp(int(c[0] * 255), 0, 255)), uint8_t(std::clamp(int(c[1] * 255), 0, 255)),
                              uint8_t(std::clamp(int(c[2] * 255), 0, 255))};
  const std::optional<platform::Rgb> chosen = ui::colour_dialog(initial);
  if (!chosen) return;
  std::string name;
  ui::value_entry("Color file name", name, -1, {}, 0, {.input = -1});
  // An empty or blank name ends the item without writing a file.
  if (name.find_first_not_of(' ') == std::string::npos) return;
  base::Result<std::string> written =
      write_colour_texture_file({chosen->r, chosen->g, chosen->b}, kColourFileAsked, name);
  if (!written) base::report(kMessagePathTooLong, written.status());
}

void spherical_item() {
  if (!have_current_file()) return;
  // Clears the mark of the last wrap, so Rotate Texture cannot turn an older selection after this
  // one. The other wraps do the same as they start.
  ts().last_wrap = 0;
  std::string text = base::number_text(0) + base::number_text(0) + base::number_text(0);
  std::array<float, 3> centre{};
  ui::value_entry("Cylinder axis (x,y,z)", text, 3, centre, int(text.size()), {});
  // The three typed values serve as the centre of the wrap, and the origin is offered first.
  spherical_wrap_all(centre);
}

void delete_menu() {
  for (;;) {
    draw();
    const int item = ui::menu_call_abortable(kDeleteTitle, kSubmenuCount, kDeleteItems);
    if (item < 0 || item == 5) return;
    if (item == 1) {
      // The default slot is refused here; a pick on it gives a message and -1.
      const int s = pick_slot(false);
      if (s > 0) {
        delete_texture(s);
        ts().added_unsaved = true;
        geometry_changed();
      }
    } else if (item == 2) {
      if (base::message(kMessageDeleteAll) != base::kAnswerOk) continue;
      delete_all_textures();
      // The stored records go too. Otherwise restore_from_record below would bring the deleted
      // textures back instead of making a fresh default slot.
      if (store::RecordStore* st = model_store()) delete_texture_records(*st);
      restore_from_record();
    } else if (item == 3) {
      restore_from_record();
    } else if (item == 4) {
      save_and_tell();
    }
  }
}

void replace_menu() {
  for (;;) {
    draw();
    const int item = ui::menu_call_abortable(kReplaceTitle, kSubmenuCount, kReplaceItems);
    if (item < 0 || item == 5) return;
    if (item == 1) {
      if (!ts().preview) {
        base::message(kMessageOpenTextureFirst);
        continue;
      }
      // Unlike deletion, replacement may also take the default slot.
      const int s = pick_slot(true);
      if (s < 0) continue;
      TextureState& t = ts();
      // The slot takes the new name only once its picture is built, so a failure leaves the old
      // name in place.
      if (build_texture_image(s, t.current_file) == 0) {
        t.set.slot_list[size_t(s)].name = t.current_file;
        t.added_unsaved = true;
      }
    } else if (item == 2) {
      open_texture_file();
    } else if (item == 3) {
      restore_from_record();
    } else if (item == 4) {
      save_and_tell();
    }
  }
}

// Leaving the Texture menu; false when the user chose to stay.
bool leave_texture_menu() {
  TextureState& t = ts();
  // Asked before anything is cleared, so a user who stays finds the open file and the undo record
  // untouched.
  if (t.added_unsaved && base::message(kMessageDataNotSaved) != base::kAnswerOk) return false;
  t.undo = UndoRecord{};
  t.preview.reset();
  t.current_file.clear();
  t.editing = false;
  ui::set_texture_active(false);
  // With transparent faces, slot 0's list is packed again on the way out; editing works with the
  // full list that enter_texture_menu sets up.
  if (!t.set.transparency.empty()) {
    pack_default_list(t.set, model_triangle_count());
    geometry_changed();
    draw();
  }
  return true;
}

void enter_texture_menu() {
  TextureState& t = ts();
  take_undo_copy();
  // Kind 0 means there is nothing to undo until a selection is added.
  t.undo.kind = 0;
  // Keeps the first selection of this session from being merged into a slot of an earlier one.
  t.last_added = -1;
  if (texture_count() == 0) restore_from_record();
  const int nt = model_triangle_count();
  if (!t.set.slot_list.empty() && int(t.set.slot_list[0].triangles.size()) < nt) {
    reset_default_list(t.set, nt);
    geometry_changed();
  }
  t.editing = true;
  render::set_up_textured_state();
}

}  // namespace

int open_texture_file() {
  TextureState& t = ts();
  std::string chosen;
  ui::file_dialog(chosen, ui::kFilePicture);
  // The old file is dropped before the new one is examined, so a cancelled dialog or an unusable
  // picture leaves no current texture, and the wraps ask for one again.
  t.preview.reset();
  t.current_file.clear();
  ui::set_texture_active(false);
  if (chosen.empty()) return -1;
  base::Result<image::Picture> pic = image::read_image_file(chosen);
  if (!pic || !usable_texture_picture(*pic)) {
    base::report(kMessageBadTexture,
                 pic ? base::Status::failure(chosen, "not a 24-bit uncompressed picture") : pic.status(), chosen);
    return -1;
  }
  // Name and preview are set together, only after the picture passed the check. The wraps test the
  // name, and Replace Texture tests the preview.
  t.current_file = chosen;
  t.preview = std::move(*pic);
  ui::set_texture_active(true);
  ui::redraw_current_menu();
  return 0;
}

// Gives triangles a slot in one of three ways: it extends the slot added last, fills the first
// slot whose list is empty, or appends a new one. Returns the slot index, or -1 when the limit is
// reached. The caller must have written the new coordinates and taken the undo copy already.
int add_selection(const std::vector<int32_t>& selection, const std::vector<float>& clip) {
  TextureState& t = ts();
  const bool no_clip = clip.empty() || clip[0] == 0;
  const int last = t.last_added;
  if (last >= 0 && size_t(last) < t.set.slot_list.size() && no_clip) {
    Slot& slot = t.set.slot_list[size_t(last)];
    // Merging needs the same picture and no clip data on either side, because clip data applies to
    // a whole slot.
    if (slot.name == t.current_file && (slot.clip.empty() || slot.clip[0] == 0)) {
      t.undo.kind = 2;
      t.undo.slot = last;
      // New entries go at the end, so undo only has to shorten the list. With [4, 9] and a
      // selection of [9, 12] the list becomes [4, 9, 12], and cutting it back to 2 entries
      // restores it.
      t.undo.previous_count = slot.triangles.size();
      for (int32_t e : selection)
        if (std::find(slot.triangles.begin(), slot.triangles.end(), e) == slot.triangles.end())
          slot.triangles.push_back(e);
      t.added_unsaved = true;
      geometry_changed();
      return last;
    }
  }
  size_t s = 0;
  while (s < t.set.slot_list.size() && !t.set.slot_list[s].triangles.empty()) ++s;
  // s equals the list size when no slot is empty, so this refuses only when a slot beyond the
  // limit would be needed.
  if (s >= size_t(kMaxSlots)) {
    base::message(kMessageTextureLimit);
    return -1;
  }
  if (s == t.set.slot_list.size()) {
    t.set.slot_list.emplace_back();
    // The OpenGL entries run parallel to the slots and must grow with them.
    t.gl.emplace_back();
    // Materials are optional. When present they hold kMaterialFloats values per slot, so a new
    // slot gets its own block, with the first value marked unset.
    if (!t.set.materials.empty()) {
      t.set.materials.resize(t.set.materials.size() + kMaterialFloats, 0.0f);
      t.set.materials[t.set.materials.size() - kMaterialFloats] = base::kUnset;
    }
  }
  // The reference is taken after the append, which may move the slots.
  Slot& slot = t.set.slot_list[s];
  slot.clip = no_clip ? std::vector<float>{0.0f} : clip;
  slot.triangles = selection;
  slot.name = t.current_file;
  build_texture_image(int(s), slot.name);
  t.count = int(t.set.slot_list.size());
  // Kind 1 tells undo_last to delete this slot; kind 2 above tells it to shorten the list.
  t.undo.kind = 1;
  t.undo.slot = int(s);
  t.last_added = int(s);
  t.added_unsaved = true;
  geometry_changed();
  // Tells the user at once that this selection took the last free slot.
  if (t.set.slot_list.size() > size_t(kMaxSlots - 1)) base::message(kMessageTextureLimit);
  return int(s);
}

int spherical_wrap_all(const std::array<float, 3>& centre) {
  if (ts().current_file.empty()) return -1;
  // The order matters: copy the old coordinates, overwrite them, then add the slot. Swapping the
  // first two would make undo restore the new values.
  take_undo_copy();
  const std::vector<float> uv = spherical_wrap(core::state().models.model.model, centre);
  models::set_texture_coordinates(uv);
  const int nt = model_triangle_count();
  std::vector<int32_t> all(static_cast<size_t>(nt));
  for (int i = 1; i <= nt; ++i) all[size_t(i - 1)] = i;
  return add_selection(all, {}) >= 0 ? 0 : -1;
}

// One step only: takes back the last added selection, puts the copied coordinates back and then
// marks the record as used. Returns -1 with a message when nothing is recorded.
int undo_last() {
  TextureState& t = ts();
  UndoRecord& u = t.undo;
  if (u.kind == 1) {
    delete_texture(u.slot);
    // The slot is gone, so the next selection must not try to extend it.
    t.last_added = -1;
  } else if (u.kind == 2 && u.slot >= 0 && size_t(u.slot) < t.set.slot_list.size()) {
    // The minimum keeps resize from growing the list with zero entries if it has become shorter
    // since.
    t.set.slot_list[size_t(u.slot)].triangles.resize(std::min(u.previous_count, t.set.slot_list[size_t(u.slot)].triangles.size()));
  } else {
    base::message(kMessageNothingToUndo);
    return -1;
  }
  models::set_texture_coordinates(u.uv);
  u.kind = 0;
  // The selection that Rotate Texture would turn has just been taken back.
  t.last_wrap = 0;
  geometry_changed();
  return 0;
}

// A later slot wins over an earlier one: with 7 in slot 0 and -7 in slot 3 the answer is 3. The
// sign of an entry is ignored. Gives -1 when no slot holds the triangle.
int slot_of_triangle(int t) {
  const TextureState& s = ts();
  int found = -1;
  for (size_t i = 0; i < s.set.slot_list.size(); ++i)
    for (int32_t e : s.set.slot_list[i].triangles)
      if (e == t || e == -t) found = int(i);
  return found;
}

int pick_slot(bool allow_default) {
  const geometry::SurfacePick pick = geometry::pick_surface_point();
  // Leaving the pick is silent. The message below is for a pick that reached no slot the caller
  // can use.
  if (pick.code == geometry::kCancelled || pick.code == geometry::kPickAborted || pick.code == geometry::kPickRedraw)
    return -1;
  const int s = pick.code == geometry::kPicked ? slot_of_triangle(pick.hit.triangle) : -1;
  if (s < 0 || (s == 0 && !allow_default)) {
    base::message(kMessageSelectTexture);
    return -1;
  }
  return s;
}

namespace {

std::array<float, 3> arr(geometry::Vec3 v) { return {v.x, v.y, v.z}; }

// One surface point of the model: the pick code, and on kPicked the hit (triangle > 0).
// A click beside the model asks again; a redraw request redraws and asks again.
geometry::SurfacePick pick_on_model(const std::vector<int>& highlighted = {}) {
  // Only a cancel, an abort or a real hit ends the loop, so callers need no case for a miss.
  for (;;) {
    const geometry::SurfacePick pick = geometry::pick_surface_point_quiet();
    if (pick.code == geometry::kCancelled || pick.code == geometry::kPickAborted) return pick;
    if (pick.code == geometry::kPickRedraw) {
      ui::clear_redraw_request();
      draw();
      // The redraw paints the view afresh, so the picks made so far are marked again.
      if (!highlighted.empty()) geometry::highlight_triangles(highlighted, geometry::kHighlightRed);
      continue;
    }
    if (pick.code == geometry::kPicked && pick.hit.triangle > 0) return pick;
  }
}

// The triangles connected to t through the model's connectivity record; t alone without one.
std::vector<int32_t> connected_to(int t) {
  const int nt = model_triangle_count();
  model::Connectivity conn;
  store::RecordStore* st = model_store();
  if (!st || !model::read_connectivity(*st, nt, conn)) return {t};
  const std::vector<int> list = connected_triangles(conn, nt, t);
  return std::vector<int32_t>(list.begin(), list.end());
}

// Writes uv (six per triangle) for the triangles of selection only.
void put_coordinates(std::span<const int32_t> selection, const std::vector<float>& computed) {
  // Starts from the model's present values, so triangles outside the selection keep theirs when
  // the whole array is written back.
  std::vector<float> uv = current_uv();
  for (int32_t e : selection) {
    // Entries can be negative, and the triangle number is the absolute value.
    const size_t t = size_t(e < 0 ? -e : e);
    // Triangle t owns floats 6(t - 1) to 6t - 1, so t = 3 needs at least 18 floats in both arrays.
    // Other entries are skipped.
    if (t < 1 || 6 * t > uv.size() || 6 * t > computed.size()) continue;
    std::copy_n(computed.begin() + std::ptrdiff_t(6 * (t - 1)), 6, uv.begin() + std::ptrdiff_t(6 * (t - 1)));
  }
  models::set_texture_coordinates(uv);
}

// Maps selection flat with frame, adds it to a slot and keeps both for Rotate Texture.
int map_flat_and_add(const std::vector<int32_t>& selection, const FlatFrame& frame, int wrap) {
  // The first element carries the mark for a frame that could not be made; nothing has been
  // changed at this point.
  if (frame[0] == kNoFrame) {
    base::message(kMessageWrongInput);
    return -1;
  }
  take_undo_copy();
  std::vector<float> uv;
  flat_mapping(core::state().models.model, selection, frame, uv);
  put_coordinates(selection, uv);
  if (add_selection(selection, {}) < 0) return -1;
  TextureState& t = ts();
  // Stored only after the slot was added, so a refused selection cannot be rotated.
  t.last_wrap = wrap;
  t.last_selection = selection;
  t.last_frame = frame;
  return 0;
}

// The wrap range menu: the triangles (and clip data) between the planes through a
// and b across the axis d, or connected to triangle first. False when none or left.
bool choose_range(int first, geometry::Vec3 a, geometry::Vec3 b, geometry::Vec3 d, RangeSelection& range) {
  const int choice = ui::menu_call_abortable(kWrapRangeTitle, kWrapRangeCount, kWrapRangeItems);
  if (choice == kRangeEntire) {
    const int nt = model_triangle_count();
    for (int i = 1; i <= nt; ++i) range.triangles.push_back(i);
  } else if (choice >= kRangeAfterFirst && choice <= kRangeBetween) {
    // Only this branch can bring clip data along; the others give whole triangles.
    range = range_selection(core::state().models.model.model, choice, arr(a), arr(b), arr(d));
  } else if (choice == kRangeConnected) {
    range.triangles = connected_to(first);
  } else {
    return false;
  }
  // An empty selection counts as leaving the menu, so callers stop before touching coordinates.
  return !range.triangles.empty();
}

// Section of the model across unit axis n through p, for the general wrap: the
// mean centroid of the cut triangles met walking the section loop from the one
// nearest p, and 1.1 times its distance from p. With no cut triangle: p itself, radius 0.
struct WrapSection {
  geometry::Vec3 centre;
  float radius = 0;
};
WrapSection wrap_section(const model::ModelState& m, const model::Connectivity* conn, geometry::Vec3 p,
                         geometry::Vec3 n) {
  WrapSection out{p, 0};
  const geometry::Section section = geometry::model_section(m, p, n, false);
  // The centres array holds four floats per triangle, and the first three are read below as the
  // centroid. If it is too short, the result stays p with radius 0.
  if (section.cut.empty() || m.centres.size() < size_t(model_triangle_count()) * 4) return out;
  std::vector<int> loop;
  // With connectivity only the loop nearest p counts. Without it every cut triangle does, so a
  // plane through two separate legs gives a centre between them.
  if (conn) {
    std::vector<CutTriangle> cuts;
    for (const geometry::CutTriangle& c : section.cut) cuts.push_back({c.triangle, c.edge_a, c.edge_b});
    loop = section_loop(cuts, *conn, m.centres, arr(p));
  } else {
    for (const geometry::CutTriangle& c : section.cut) loop.push_back(c.triangle);
  }
  geometry::Vec3 sum;
  int used = 0;
  for (int t : loop) {
    if (t < 1 || size_t(t) * 4 > m.centres.size()) continue;
    const float* c = m.centres.data() + 4 * size_t(t - 1);
    sum = sum + geometry::Vec3{c[0], c[1], c[2]};
    ++used;
  }
  if (used == 0) return out;
  out.centre = sum * (1.0f / float(used));
  const geometry::Vec3 d = p - out.centre;
  // A distance of 10 from p to the centre gives a radius of 11.
  out.radius = 1.1f * std::sqrt(model::dot(d, d));
  return out;
}

// Draws a kind-4 curve over the view as a chain of segments.
void draw_spine(std::span<const float> spine) {
  // Forty straight pieces over the parameter range 0 to 1, each starting where the last one ended.
  constexpr int kSteps = 40;
  motion::CurvePoint a, b;
  if (!motion::evaluate(spine, 0, a, 1)) return;
  for (int i = 1; i <= kSteps; ++i) {
    if (!motion::evaluate(spine, double(i) / kSteps, b, 1)) return;
    const float pa[3] = {float(a.p[0]), float(a.p[1]), float(a.p[2])};
    const float pb[3] = {float(b.p[0]), float(b.p[1]), float(b.p[2])};
    ui::projected_segment(pa, pb, ui::kPenGreen);
    a = b;
  }
  platform::update_view();
}

// Computes the wrap coordinates of surface (kind 4 or 15) for selection into the model.
void wrap_with_surface(int kind, std::span<const float> surface, std::span<const int32_t> selection) {
  std::vector<float> uv;
  // kind must match the layout of surface, because it alone selects the routine that reads the
  // record.
  if (kind == kSurfaceTube) tube_wrap_coordinates(core::state().models.model, surface, selection, uv);
  else cylinder_wrap_coordinates(core::state().models.model, surface, selection, uv);
  put_coordinates(selection, uv);
}

// The two picks on the model that start a cylindrical or general wrap.
struct WrapPicks {
  geometry::SurfacePick first;
  geometry::Vec3 a{}, b{};
  float length = 0;  // |b - a|
};

// Asks for the two picks (no texture file open, or a cancelled pick: false).
// Two picks at one place give no axis: message, false, nothing is changed.
bool pick_wrap_ends(WrapPicks& out) {
  if (!have_current_file()) return false;
  ts().last_wrap = 0;
  base::progress("Select 2 points");
  out.first = pick_on_model();
  if (out.first.code != geometry::kPicked) return false;
  base::progress("Select 2 points");
  const geometry::SurfacePick second = pick_on_model();
  if (second.code != geometry::kPicked) return false;
  out.a = out.first.hit.point;
  out.b = second.hit.point;
  const geometry::Vec3 ab = out.b - out.a;
  out.length = std::sqrt(model::dot(ab, ab));
  // Callers divide by this length to get the axis. The negated comparison also rejects a NaN.
  if (!(out.length > 1e-6f) || !std::isfinite(out.length)) {
    base::message(kMessageWrongInput);
    return false;
  }
  return true;
}

}  // namespace

// Wraps a range of triangles round a cylinder. The two picks propose the axis and the centre,
// which the user may overtype; they still set the cylinder's length and where the model is
// measured. Returns 0, or -1 with slots and coordinates unchanged when a step before the range
// menu's end is left or fails.
int cylindrical_wrap() {
  WrapPicks picks;
  if (!pick_wrap_ends(picks)) return -1;
  const geometry::SurfacePick& first = picks.first;
  const geometry::Vec3 pa = picks.a, pb = picks.b, ab = pb - pa;
  const float length = picks.length;
  std::array<float, 3> axis = arr(ab * (1.0f / length)), centre = arr(pa);
  std::string text = base::number_text(axis[0]) + base::number_text(axis[1]) + base::number_text(axis[2]);
  ui::value_entry("Cylinder axis (x,y,z)", text, 3, axis, int(text.size()), {});
  text = base::number_text(centre[0]) + base::number_text(centre[1]) + base::number_text(centre[2]);
  ui::value_entry("Cylinder center (x,y,z)", text, 3, centre, int(text.size()), {});
  const geometry::Vec3 typed{axis[0], axis[1], axis[2]};
  const float typed_length = std::sqrt(model::dot(typed, typed));
  // A typed axis of zero length has no direction and must not reach the division below. One
  // infinite or NaN coordinate makes the sum non-finite, so one test covers all three.
  if (!(typed_length > 1e-6f) || !std::isfinite(typed_length) || !std::isfinite(centre[0] + centre[1] + centre[2])) {
    base::message(kMessageWrongInput);
    return -1;
  }
  // A typed axis of (0, 0, 5) becomes (0, 0, 1), so its size does not stretch the cylinder.
  const geometry::Vec3 a{centre[0], centre[1], centre[2]}, d = typed * (1.0f / typed_length);
  const geometry::Vec3 b = a + d * length;
  const model::ModelState& m = core::state().models.model;
  // Measured halfway between the picks, not at the typed centre, but across the typed axis.
  const geometry::SectionCentre section = geometry::section_centre(m, (pa + pb) * 0.5f, d);
  // A section radius of 10 gives 0.7 x 11 = 7.7. Without a section, picks 20 apart give 0.7 x 10 =
  // 7.
  const float radius = 0.7f * (section.ok ? 1.1f * section.radius : 0.5f * length);
  const std::vector<float> record = cylinder_record(arr(a), arr(b), radius);
  if (record.empty()) {
    base::message(kMessageWrongInput);
    return -1;
  }
  RangeSelection range;
  if (!choose_range(first.hit.triangle, a, b, d, range)) return -1;
  // Runs only once the range is settled, so leaving the menu above costs nothing.
  take_undo_copy();
  std::vector<float> uv;
  cylinder_wrap_coordinates(m, record, range.triangles, uv);
  put_coordinates(range.triangles, uv);
  return add_selection(range.triangles, range.clip) >= 0 ? 0 : -1;
}

// Wraps a cylinder or a bent tube, depending on how the model runs between the picks. Sections at
// both ends and in the middle give three centres, and their bend decides the surface. The surface
// and the selection are kept at the end so that rotate_general_wrap can run the wrap again at
// another angle.
int general_wrap() {
  TextureState& t = ts();
  WrapPicks picks;
  if (!pick_wrap_ends(picks)) return -1;
  const geometry::SurfacePick& first = picks.first;
  const geometry::Vec3 a = picks.a, b = picks.b, ab = b - a;
  const float length = picks.length;
  const geometry::Vec3 mid = (a + b) * 0.5f, d = ab * (1.0f / length);
  const model::ModelState& m = core::state().models.model;
  model::Connectivity conn;
  store::RecordStore* st = model_store();
  // Without a store or a readable connectivity record the sections still work, using every cut
  // triangle.
  const bool have_conn = st && model::read_connectivity(*st, model_triangle_count(), conn);
  const WrapSection sa = wrap_section(m, have_conn ? &conn : nullptr, a, d);
  const WrapSection sm = wrap_section(m, have_conn ? &conn : nullptr, mid, d);
  const WrapSection sb = wrap_section(m, have_conn ? &conn : nullptr, b, d);
  // A section that met nothing has no radius: half the picks' distance stands in.
  const float radius = 0.7f * (sm.radius > 1e-6f ? sm.radius : 0.5f * length);
  // Both directions start at the middle centre. On a straight part they point opposite ways and
  // their cosine is -1.
  const geometry::Vec3 to_a = sa.centre - sm.centre, to_b = sb.centre - sm.centre;
  const float la = std::sqrt(model::dot(to_a, to_a)), lb = std::sqrt(model::dot(to_b, to_b));
  // When an end centre coincides with the middle one there is no direction to compare; -1 then
  // chooses the cylinder.
  const float cosine = la > 1e-12f && lb > 1e-12f ? model::dot(to_a, to_b) / (la * lb) : -1.0f;
  std::vector<float> surface;
  int kind = kSurfaceCylinder;
  // The limit is about the cosine of 165 degrees, so the tube is tried once the line through the
  // centres bends by 15 degrees or more. A right-angled bend gives 0 and takes this path.
  if (cosine >= -0.9659f) {
    // The centres bend: a tube along the spline through them.
    const float centres[9] = {sa.centre.x, sa.centre.y, sa.centre.z, sm.centre.x, sm.centre.y,
                              sm.centre.z, sb.centre.x, sb.centre.y, sb.centre.z};
    std::vector<float> spine(size_t(motion::kCurveFloats), 0.0f);
    if (motion::fit_spline(centres, 3, spine) == motion::kCurveSpline) {
      draw_spine(spine);
      surface = tube_record(spine, radius);
      // The kind changes only when a tube record exists. If the spline or the tube fails, surface
      // stays empty and the cylinder below takes over with the kind still matching.
      if (!surface.empty()) kind = kSurfaceTube;
    }
  }
  if (surface.empty()) surface = cylinder_record(arr(a), arr(b), radius);
  if (surface.empty()) {
    base::message(kMessageWrongInput);
    return -1;
  }
  RangeSelection range;
  if (!choose_range(first.hit.triangle, a, b, d, range)) return -1;
  take_undo_copy();
  wrap_with_surface(kind, surface, range.triangles);
  if (add_selection(range.triangles, range.clip) < 0) return -1;
  t.last_wrap = kItemGeneral;
  t.last_selection = range.triangles;
  // Moved only now, after the wrap above has read it.
  t.last_surface = std::move(surface);
  t.last_surface_kind = kind;
  return 0;
}

int surface_wrap() {
  if (!have_current_file()) return -1;
  ts().last_wrap = 0;
  base::progress("Select a point");
  const geometry::SurfacePick pick = pick_on_model();
  if (pick.code != geometry::kPicked) return -1;
  const std::vector<int32_t> selection = connected_to(pick.hit.triangle);
  const std::vector<float>& model = core::state().models.model.model;
  // The first corner of the first selected triangle is the point passed to the frame. Triangle
  // numbers start at 1, hence the subtraction.
  const float* tri = model.data() + model::kHeaderFloats + size_t(selection[0] - 1) * model::kTriangleFloats;
  return map_flat_and_add(selection, flat_frame(model, selection, {tri[0], tri[1], tri[2]}), kItemSurface);
}

// Collects triangles by clicking, where a second click on a triangle removes it, then maps them
// flat about the mean of their centroids. A cancelled pick ends the selection and uses it, while
// an abort drops it.
int add_texture_triangles() {
  if (!have_current_file()) return -1;
  ts().last_wrap = 0;
  ui::draw_menu(kTrianglesPrompt, ui::kTitleOnly, {});
  // While triangles are picked, rotate, pan and zoom are run by the pointer wait
  // and the picks redrawn after them (operation code 16).
  struct OperationScope {
    // Restored by the destructor, so each return below, the abort included, gives the old code
    // back.
    int old = ui::set_operation_code(kOperationSelectTriangles);
    ~OperationScope() { ui::set_operation_code(old); }
  } scope;
  std::vector<int> chosen;
  // Runs parallel to chosen: entry i is the centroid of chosen[i], so both lists must change
  // together.
  std::vector<geometry::Vec3> centroids;
  const std::vector<float>& model = core::state().models.model.model;
  for (;;) {
    base::progress("Select triangles");
    const geometry::SurfacePick pick = pick_on_model(chosen);
    if (pick.code == geometry::kPickAborted) return -1;
    if (pick.code != geometry::kPicked) break;
    const int t = pick.hit.triangle;
    const auto at = std::find(chosen.begin(), chosen.end(), t);
    if (at == chosen.end()) {
      const float* tri = model.data() + model::kHeaderFloats + size_t(t - 1) * model::kTriangleFloats;
      chosen.push_back(t);
      centroids.push_back((model::load(tri) + model::load(tri + 3) + model::load(tri + 6)) * (1.0f / 3.0f));
    } else {
      // Erased before the triangle, because erasing from chosen invalidates the iterator that
      // gives the position.
      centroids.erase(centroids.begin() + (at - chosen.begin()));
      chosen.erase(at);
    }
    // Redrawing first removes the highlight of a triangle that was just deselected.
    draw();
    if (!chosen.empty()) geometry::highlight_triangles(chosen, geometry::kHighlightRed);
  }
  if (chosen.empty()) return -1;
  geometry::Vec3 centre;
  for (const geometry::Vec3& c : centroids) centre = centre + c;
  centre = centre * (1.0f / float(centroids.size()));
  const std::vector<int32_t> selection(chosen.begin(), chosen.end());
  return map_flat_and_add(selection, flat_frame(model, selection, arr(centre)), kItemTriangles);
}

namespace {

// Radius of the rotation circle, in pixel units.
constexpr float kCirclePixels = 50;
// A pointer report turns the frame only within this many pixels of the circle.
constexpr int kCircleReach = 4;

// The rotation circle about the frame's centre in its plane, drawn as a circle
// curve with the path overlay, and an arrow along the frame's up axis. Returns
// the circle's samples (3 floats each, model units).
std::vector<float> draw_rotation_circle(const FlatFrame& f) {
  // Scaled by the pixel unit, so the radius follows the view's present scale.
  const float radius = kCirclePixels * core::state().ui.pixel_unit;
  // The frame keeps its axes in columns, and the circle takes them as rows. The second column is
  // the up axis used for the arrow.
  const std::array<float, 9> rows{f[0], f[3], f[6], f[1], f[4], f[7], f[2], f[5], f[8]};
  std::array<float, motion::kCircleWords> circle{};
  motion::make_circle(circle, radius, 0, 2 * std::numbers::pi, rows, {f[9], f[10], f[11]}, 0);
  std::vector<float> samples(3 * size_t(ui::kCurveSamples));
  // Shortened to the count the call returns; a negative result leaves no samples, and then no
  // pointer position matches.
  samples.resize(size_t(std::max(0, ui::curve(int(circle[0]), circle.data(), samples))));
  const std::array<float, 3> origin{f[9], f[10], f[11]}, up{f[1], f[4], f[7]};
  ui::arrow(origin.data(), up.data(), radius);
  platform::update_view();
  return samples;
}

// The circle sample nearest to the pointer's point in the view plane when it lies
// within kCircleReach pixel units of it; nullptr otherwise.
const float* circle_point_at(const std::vector<float>& samples, const int pointer[2]) {
  const geometry::Ray ray = geometry::pick_ray(geometry::current_view_params(), pointer[0], pointer[1]);
  const float reach = kCircleReach * core::state().ui.pixel_unit;
  // Starting at the squared reach makes the search itself reject samples that are too far away.
  float best = reach * reach;
  const float* nearest = nullptr;
  for (size_t i = 0; i + 2 < samples.size(); i += 3) {
    geometry::Vec3 e = geometry::Vec3{samples[i], samples[i + 1], samples[i + 2]} - ray.origin;
    // Removes the part along the view ray, so only the sideways distance counts. This relies on a
    // ray direction of unit length.
    e = e - ray.direction * model::dot(e, ray.direction);
    if (model::dot(e, e) < best) {
      best = model::dot(e, e);
      // Points into samples, so the caller must be done with it before replacing that vector.
      nearest = &samples[i];
    }
  }
  return nearest;
}

}  // namespace

namespace {

// Rotate Texture after a general wrap: the typed angle (degrees) is added to both
// ends of the surface's angle range and the slot's triangles are wrapped again.
int rotate_general_wrap() {
  TextureState& t = ts();
  std::vector<float>& surface = t.last_surface;
  // The first float gives the index of the angle range, whose two ends lie next to each other. The
  // test below makes sure that both are inside the record.
  const size_t at = surface.empty() ? 0 : size_t(std::max(0.0f, surface[0]));
  if (at == 0 || at + 1 >= surface.size() || t.last_selection.empty()) return -1;
  ui::draw_menu(kRotateAnglePrompt, ui::kTitleOnly, {});
  std::string text = base::number_text(0);
  float degrees = 0;
  ui::value_entry("Angle of Rotation", text, 1, std::span<float>(&degrees, 1), int(text.size()), {});
  if (!std::isfinite(degrees)) {
    base::message(kMessageWrongInput);
    return -1;
  }
  const float turn = degrees * std::numbers::pi_v<float> / 180;
  // Moving both ends by the same amount keeps the width of the range. The record itself changes,
  // so turns add up: 30 degrees and then 30 more end at 60.
  surface[at] += turn;
  surface[at + 1] += turn;
  wrap_with_surface(t.last_surface_kind, surface, t.last_selection);
  t.added_unsaved = true;
  geometry_changed();
  return 0;
}

}  // namespace

// Turns the last wrap. A general wrap asks for an angle; a flat one is turned by dragging round a
// circle. Returns -1 when there is nothing to turn or nothing was turned. No new undo copy is
// taken, so the coordinates from before the wrap remain the ones undo restores.
int rotate_texture() {
  TextureState& t = ts();
  if (t.last_wrap == kItemGeneral) return rotate_general_wrap();
  // Only a surface wrap and an added triangle selection turn; after anything else
  // nothing happens.
  if ((t.last_wrap != kItemSurface && t.last_wrap != kItemTriangles) || t.last_frame[0] == kNoFrame ||
      t.last_selection.empty())
    return -1;
  // The drag works on a copy, and the stored frame is replaced only after the new coordinates are
  // written.
  FlatFrame frame = t.last_frame;
  ui::draw_menu(kRotatePrompt, ui::kTitleOnly, {});
  draw();
  std::vector<float> circle = draw_rotation_circle(frame);
  bool turned = false;
  // Every pointer report near the circle turns the frame's up axis to that point
  // of the circle; the right button ends it.
  for (;;) {
    ui::status_text("To stop use right mouse button", ui::kStatusBand);
    int p[2] = {0, 0};
    const int r = ui::pointer_wait(platform::MsgTarget::kView, p, -ui::kWaitDrag);
    // An abort ends the drag like the right button does, and the turn reached so far is still
    // applied.
    if (r == ui::kAbort) break;
    if (r == ui::kWaitDone && core::state().ui.button_code == ui::kRightButton) break;
    if (r != ui::kWaitDone) {
      // Other results turn nothing and only have the view and the circle drawn again.
      ui::clear_redraw_request();
    } else {
      const float* q = p[0] == ui::kNoPoint ? nullptr : circle_point_at(circle, p);
      // Reports away from the circle are ignored without a redraw.
      if (q == nullptr) continue;
      const FlatFrame next = turned_frame(frame, {q[0] - frame[9], q[1] - frame[10], q[2] - frame[11]});
      // Skipping an unchanged frame saves a redraw and leaves turned as it was.
      if (next == frame) continue;
      turned = true;
      frame = next;
    }
    draw();
    // The samples are taken again from the frame now in use, so the next pointer report is
    // compared with the circle on screen.
    circle = draw_rotation_circle(frame);
  }
  if (!turned) return -1;
  // Coordinates are computed once, from the final frame; during the drag only the circle and its
  // arrow move.
  std::vector<float> uv;
  flat_mapping(core::state().models.model, t.last_selection, frame, uv);
  put_coordinates(t.last_selection, uv);
  t.last_frame = frame;
  t.added_unsaved = true;
  geometry_changed();
  return 0;
}

namespace {

// Draws the loop's points joined in order over the view.
void draw_loop(const std::vector<float>& loop) {
  // Each segment needs two points, six floats, so a loop of one point draws nothing.
  for (size_t i = 0; i + 5 < loop.size(); i += 3) ui::projected_segment(&loop[i], &loop[i + 3], ui::kPenGreen);
  platform::update_view();
}

// The view and the area's highlights and loop drawn again.
void draw_area(const std::vector<int32_t>& area, const std::vector<float>& loop) {
  draw();
  std::vector<int> shown;
  // The highlighter is given plain triangle numbers, so the sign is removed.
  for (int32_t e : area) shown.push_back(e < 0 ? -e : e);
  if (!shown.empty()) geometry::highlight_triangles(shown, geometry::kHighlightRed);
  draw_loop(loop);
}

float squared(geometry::Vec3 a, const float* b) {
  const geometry::Vec3 d = a - geometry::Vec3{b[0], b[1], b[2]};
  return model::dot(d, d);
}

// The loop clicked on the model: points (3 floats each) ending with a copy of the
// first; empty when fewer than three points were made or the wait was aborted.
std::vector<float> construct_loop() {
  std::vector<float> loop;
  // Clicks within 5 pixel units of a point count as clicks on it. Squared lengths are compared,
  // which saves the square roots.
  const float snap = 5 * core::state().ui.pixel_unit, snap2 = snap * snap;
  bool closed = false;
  // At the limit the loop ends by itself and is closed below.
  while (loop.size() / 3 < size_t(kMaxLoopPoints)) {
    base::progress("Construct a loop");
    const geometry::SurfacePick pick = geometry::pick_surface_point_quiet();
    if (pick.code == geometry::kPickAborted) return {};
    if (pick.code == geometry::kPickRedraw) {
      ui::clear_redraw_request();
      draw();
      draw_loop(loop);
      continue;
    }
    if (pick.code == geometry::kCancelled) {
      // A cancel finishes a loop that has points; before the first point it is ignored, and only
      // an abort leaves.
      if (!loop.empty()) break;
      continue;
    }
    if (pick.code != geometry::kPicked || pick.hit.triangle <= 0) continue;
    const geometry::Vec3 p = pick.hit.point;
    const size_t n = loop.size() / 3;
    // From three points on, a click on the first point closes the loop. This has to come before
    // the search below, which would delete that point instead.
    if (n >= 3 && squared(p, loop.data()) < snap2) {
      loop.insert(loop.end(), {loop[0], loop[1], loop[2]});
      closed = true;
      break;
    }
    size_t near = n;
    for (size_t k = 0; k < n && near == n; ++k)
      if (squared(p, loop.data() + 3 * k) < snap2) near = k;
    // A click on an existing point removes it. With fewer than three points that includes the
    // first one.
    if (near < n) {
      loop.erase(loop.begin() + std::ptrdiff_t(3 * near), loop.begin() + std::ptrdiff_t(3 * near + 3));
      // Segments of the removed point are still on screen, so the view is redrawn before the
      // shorter loop.
      draw();
    } else {
      loop.insert(loop.end(), {p.x, p.y, p.z});
    }
    draw_loop(loop);
  }
  if (loop.size() / 3 < 3) return {};
  if (!closed) loop.insert(loop.end(), {loop[0], loop[1], loop[2]});
  return loop;
}

}  // namespace

// Textures the area inside a loop clicked on the model. The loop gives a centre, a viewing
// direction, clip data and a flat frame; the area grows from a triangle under the centre, can be
// corrected by hand and is then either trimmed to the loop or taken whole. Coordinates and slots
// stay untouched until both questions are answered.
int add_texture_polygon() {
  if (!have_current_file()) return -1;
  TextureState& t = ts();
  t.last_wrap = 0;
  ui::draw_menu(kPolygonPrompt, ui::kTitleOnly, {});
  const std::vector<float> loop = construct_loop();
  if (loop.empty()) {
    draw();
    return -1;
  }
  geometry::Vec3 c;
  const size_t n = loop.size() / 3;
  // The closing copy is part of the mean, so the first point counts twice.
  for (size_t k = 0; k < n; ++k) c = c + geometry::Vec3{loop[3 * k], loop[3 * k + 1], loop[3 * k + 2]};
  c = c * (1.0f / float(n));
  const geometry::ViewParams view = geometry::current_view_params();
  const geometry::Vec3 w = geometry::view_rotation(view).column(2);
  const model::ModelState& m = core::state().models.model;
  const std::vector<geometry::Hit> hits = geometry::pick_triangles(m, geometry::Ray{c, w}, 4);
  if (hits.empty()) {
    draw();
    return -1;
  }
  // A point 10 units along the view axis from the centre. The hit nearest to it becomes the start,
  // which favours the surface on that side over one behind it.
  const geometry::Vec3 aim = c + w * 10.0f;
  const geometry::Hit* centre = &hits[0];
  for (const geometry::Hit& h : hits) {
    const geometry::Vec3 a = h.point - aim, b = centre->point - aim;
    if (model::dot(a, a) < model::dot(b, b)) centre = &h;
  }
  const std::vector<float> clip = loop_clip_data(loop, arr(c), arr(w));
  const FlatFrame frame = loop_frame(loop, arr(c), arr(w));
  model::Connectivity conn;
  store::RecordStore* st = model_store();
  // The area can still be grown without connectivity; the record is then passed empty.
  if (!st || !model::read_connectivity(*st, model_triangle_count(), conn)) conn = {};
  LoopArea area = grow_loop_area(m, conn, centre->triangle, loop, frame);
  if (area.triangles.empty()) {
    draw();
    return -1;
  }
  draw_area(area.triangles, loop);
  // Add Missing Triangles: clicks toggle triangles of the area until a right click.
  int answer = ui::menu_call_abortable(kAddMissingTitle, 2, kYesNo);
  if (answer < 0) return -1;
  if (answer == 1) {
    for (;;) {
      std::vector<int> shown;
      for (int32_t e : area.triangles) shown.push_back(e < 0 ? -e : e);
      const geometry::SurfacePick pick = pick_on_model(shown);
      if (pick.code == geometry::kPickAborted) return -1;
      if (pick.code != geometry::kPicked) break;
      const auto at = std::find(area.triangles.begin(), area.triangles.end(), pick.hit.triangle);
      if (at == area.triangles.end()) area.triangles.push_back(pick.hit.triangle);
      else area.triangles.erase(at);
      draw_area(area.triangles, loop);
    }
    // The user may have clicked away the whole area, which leaves nothing to map.
    if (area.triangles.empty()) {
      draw();
      return -1;
    }
  }
  answer = ui::menu_call_abortable(kTrimTitle, 2, kYesNo);
  if (answer < 0) return -1;
  take_undo_copy();
  std::vector<float> uv;
  if (answer == 1) {
    // The corners must be classified first, because the trimming works on what this leaves in
    // area.
    classify_loop_corners(m, area, loop, frame);
    trim_loop_area(m, area, uv);
    put_coordinates(area.triangles, uv);
    // The clip data goes into the slot, which also keeps add_selection from merging this area with
    // another slot. The last wrap stays 0, so a trimmed area cannot be rotated.
    return add_selection(area.triangles, clip) >= 0 ? 0 : -1;
  }
  // Not trimmed: the whole area flat along the view direction of the loop, no clip.
  flat_mapping(m, area.triangles, frame, uv);
  put_coordinates(area.triangles, uv);
  if (add_selection(area.triangles, {}) < 0) return -1;
  t.last_wrap = kItemPolygon;
  t.last_selection = area.triangles;
  t.last_frame = frame;
  return 0;
}

// The loop of the Texture menu. Each round redraws, asks for an item and runs it; the results of
// the wraps are not examined, since they report problems to the user themselves.
void texture_menu() {
  enter_texture_menu();
  for (;;) {
    draw();
    const int item = ui::menu_call_abortable(kTextureTitle, kTextureCount, kTextureItems);
    if (item < 0) {
      // An abort must not be held up by the question about unsaved data, so the flag is cleared
      // first.
      ts().added_unsaved = false;
      leave_texture_menu();
      return;
    }
    if (item == kItemTextureBack) {
      if (leave_texture_menu()) return;
      continue;
    }
    // Relies on the numbering: the items that add triangles do not lie above kItemPolygon. Opening
    // a file and making a colour file make the same check in their own cases.
    if (item <= kItemPolygon && item != kItemOpenTexture && item != kItemColourTexture && !below_slot_limit())
      continue;
    switch (item) {
      case kItemOpenTexture:
        if (below_slot_limit()) open_texture_file();
        break;
      case kItemColourTexture:
        if (below_slot_limit()) create_colour_texture();
        break;
      case kItemSpherical: spherical_item(); break;
      case kItemCylindrical: cylindrical_wrap(); break;
      case kItemGeneral: general_wrap(); break;
      case kItemSurface: surface_wrap(); break;
      case kItemTriangles: add_texture_triangles(); break;
      case kItemPolygon: add_texture_polygon(); break;
      case kItemRotate: rotate_texture(); break;
      case kItemUndo: undo_last(); break;
      case kItemDelete:
      case kItemReplace:
        // A single slot is the default one, so there is no added texture to delete or replace.
        if (ts().set.slot_list.size() <= 1) base::message(kMessageNoTexture);
        else if (item == kItemDelete) delete_menu();
        else replace_menu();
        break;
      case kItemSave: {
        save_and_tell();
        // Editing goes on after the save, so slot 0 gets its full list again.
        reset_default_list(ts().set, model_triangle_count());
        geometry_changed();
        break;
      }
      default: break;
    }
  }
}

// Edits a flat list of pairs, slot number and opacity, for a model with a texture record. Changes
// act on the list in memory and are stored only by the save item; a copy of the list as last saved
// allows them to be discarded.
void transparency_menu() {
  if (!model_has_texture_record()) {
    base::message(kMessageNoTexture);
    return;
  }
  TextureState& t = ts();
  if (texture_count() == 0 && load_textures() <= 0) return;
  const int nt = model_triangle_count();
  if (!t.set.slot_list.empty() && int(t.set.slot_list[0].triangles.size()) >= nt) {
    // A slot 0 list that covers every triangle is packed before transparency is edited.
    pack_default_list(t.set, nt);
    geometry_changed();
  }
  // The list as saved: discarding changes puts all of it back.
  std::vector<float> saved = t.set.transparency;
  bool changed = false;
  for (;;) {
    draw();
    const int item = ui::menu_call_abortable(kTransparencyTitle, kTransparencyCount, kTransparencyItems);
    if (item < 0) return;
    if (item >= 1 && item <= 3) {
      const int s = pick_slot(true);
      if (s < 0) continue;
      std::vector<float>& list = t.set.transparency;
      if (item == 1) {
        // An opacity of 0.25 is shown to the user as 75 percent transparent.
        list.insert(list.end(), {float(s), kNewOpacity});
        changed = true;
      } else if (item == 2) {
        std::vector<float> kept;
        // Copies the pairs of the other slots and so drops each pair of s. The bound keeps a lone
        // last value from being read as a pair.
        for (size_t k = 0; k + 1 < list.size(); k += 2)
          if (list[k] != float(s)) kept.insert(kept.end(), {list[k], list[k + 1]});
        list = std::move(kept);
        changed = true;
      } else {
        const float opacity = opacity_of(t.set, s);
        // A negative opacity means the slot has no pair to change.
        if (opacity < 0) {
          base::message(kMessageNotTransparent);
          continue;
        }
        // Starts outside the valid range, so an entry that leaves it unset is not accepted and the
        // question comes again.
        float value = -1;
        for (;;) {
          // Rounded to four decimals, so that float noise does not appear in the offered text.
          std::string text = base::number_text(std::round((100 - 100 * opacity) * 1e4) / 1e4);
          ui::value_entry("Transparent % (0-100)", text, 1, std::span<float>(&value, 1), int(text.size()), {});
          if (value >= 0 && value <= 100) break;
          base::message(kMessageWrongInput);
        }
        // The typed percentage is turned back into opacity: 60 becomes 0.4.
        for (size_t k = 0; k + 1 < list.size(); k += 2)
          if (list[k] == float(s)) list[k + 1] = 1 - value / 100;
        changed = true;
      }
    } else if (item == 4) {
      store::RecordStore* st = model_store();
      const int record = st ? st->find_record_of_kind(kTextureRecordKind) : 0;
      // An empty list is still written when the saved one had pairs, because that is how the
      // stored pairs are removed.
      if (record <= 0 || (t.set.transparency.empty() && saved.empty())) {
        base::message(kMessageFileEmpty);
        continue;
      }
      // The number of pairs comes first, then the pairs: slot 2 at 0.25 is written as 1, 2, 0.25.
      std::vector<float> words{float(t.set.transparency.size() / 2)};
      words.insert(words.end(), t.set.transparency.begin(), t.set.transparency.end());
      const int32_t key = kTransparencyKey;
      if (st->replace_sub_record(record, std::span<const int32_t>(&key, 1), std::span<const float>(words)) < 0) {
        base::report(base::kMessageOpenFailed, base::Status::failure(st->path(), st->last_error()));
        continue;
      }
      base::message(base::kMessageDataSaved);
      // From here on, discarding goes back to this state and no longer to the one on entry.
      saved = t.set.transparency;
      changed = false;
    } else if (item == 5) {
      if (!changed) return;
      if (base::message(kMessageDataNotSaved) != base::kAnswerOk) continue;
      t.set.transparency = saved;
      draw();
      return;
    }
  }
}

}  // namespace texture
