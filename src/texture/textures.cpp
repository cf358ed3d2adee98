/*
 * Turns the model's texture slots into OpenGL pictures and draws their triangles. A load reads the
 * record into the texture set, builds one picture for each slot and sets the drawn count last;
 * drawing then binds a slot's picture and replays a display list that is compiled again when the
 * model or the generation changes. The gl vector runs parallel to the slot list, so code that adds
 * or removes a slot must change both. Transparent slots are left out of the main pass and blended
 * in afterwards. Movie playback borrows pictures from a shared table, and the borrowed flag
 * decides who deletes them.
 */
#include "texture/textures.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/notify.h"
#include "base/paths.h"
#include "core/state.h"
#include "image/image_file.h"
#include "image/locate.h"
#include "model/model_record.h"
#include "models/model_changes.h"
#include "platform/frame.h"
#include "render/view_changes.h"
#include "store/record_store.h"
#include "texture/clip.h"
#include "texture/texture_images.h"
#include "texture/texture_record.h"
#include "ui/file_dialog.h"
#include "ui/overlay.h"

namespace texture {

namespace {

TextureState& ts() { return own_state(); }
const model::ModelState& the_model() { return core::state().models.model; }

// Colour moves smaller than this do not rebuild the model-colour picture.
constexpr float kColourChange = 0.0001f;
// A third of a transparent slot's triangles must face the viewer, else all are drawn.
constexpr size_t kFacingShare = 3;

// Compares just the first seven characters, so any name that starts with "default" is made from a
// colour and never looked up as a file.
bool is_default_name(const std::string& name) { return name.compare(0, 7, "default") == 0; }

// The colour of a "default" picture: the slot's material diffuse colour when it
// has one (imported colours), else the sliders' colour while a slider panel
// borrows them, else the model colour.
std::array<float, 3> default_colour(int s) {
  const TextureState& t = ts();
  const size_t at = size_t(s) * kMaterialFloats;
  // Slot 0 takes its material's colour only when there are further slots. An unset red value marks
  // the whole diffuse colour as unset, and the slider or model colour is used instead.
  if (s > 0 || t.set.slot_list.size() > 1) {
    if (t.set.materials.size() >= at + kMaterialFloats && t.set.materials[at] != base::kUnset)
      return {t.set.materials[at], t.set.materials[at + 1], t.set.materials[at + 2]};
  }
  const render::ViewState& v = core::state().view;
  // Slider positions are scaled from 0..255 to 0..1, so 51 becomes 0.2.
  if (v.slider_mode >= 1)
    return {float(v.slider[0]) / 255.0f, float(v.slider[1]) / 255.0f, float(v.slider[2]) / 255.0f};
  return v.model_colour;
}

// The reference path and the model path are both the model's own file. A dialog that ends without
// a choice gives nullopt, not an empty name.
image::LocateContext locate_context() {
  image::LocateContext ctx;
  ctx.reference_path = the_model().path;
  ctx.model_path = the_model().path;
  ctx.show_missing = [](const std::string& name) {
    platform::raise_frame();
    if (!name.empty()) base::progress(name);
  };
  ctx.ask = [](const std::string&, int kind) -> std::optional<std::string> {
    std::string chosen;
    ui::file_dialog(chosen, kind);
    if (chosen.empty()) return std::nullopt;
    return chosen;
  };
  return ctx;
}

// A zero list name makes draw_slot compile again, so a slot may be freed here and still be drawn
// later.
void free_geometry(SlotGl& gl) {
  if (gl.geometry_list != 0) glDeleteLists(gl.geometry_list, 1);
  gl.geometry_list = 0;
  gl.built_from = nullptr;
}

void free_slot_gl(SlotGl& gl) {
  // Borrowed names are just forgotten, because other slots may show the same picture;
  // release_movie_pictures deletes them. The geometry list belongs to the slot either way.
  if (gl.borrowed) gl.texture = gl.image_list = 0;
  else free_picture(gl.texture, gl.image_list);
  gl.borrowed = false;
  free_geometry(gl);
}

// Triangle numbers start at 1 and aren't checked here, so callers must first test against
// model_triangle_count. The pointer is good only until the model vector is resized or replaced.
const float* triangle(int t) {
  return the_model().model.data() + model::kHeaderFloats + size_t(t - 1) * model::kTriangleFloats;
}

void send_triangle(const float* tri) {
  // glVertex takes the texture coordinate and normal current at that moment, so both must be sent
  // before it.
  for (int k = 0; k < 3; ++k) {
    glTexCoord2fv(tri + model::kUvOffset + 2 * k);
    glNormal3fv(tri + model::kNormalOffset + 3 * k);
    glVertex3fv(tri + 3 * k);
  }
}

// The slot's material for the textured pass, or the frame's plain white when it has none.
void set_slot_material(size_t s) {
  const std::vector<float>& m = ts().set.materials;
  const size_t at = s * kMaterialFloats;
  const GLfloat white[] = {1, 1, 1, 1}, black[] = {0, 0, 0, 1};
  // These values are set before the record is looked at, so a slot without its own ambient or
  // emission doesn't inherit them from the slot drawn before.
  glMaterialfv(GL_FRONT, GL_AMBIENT, white);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
  glMaterialfv(GL_FRONT, GL_EMISSION, black);
  if (m.size() < at + kMaterialFloats) return;
  const float* r = m.data() + at;
  auto set = [](float f) { return f != base::kUnset; };
  // An emission, specular, ambient or shininess value left unset in the record is skipped on its
  // own, so a record may give just some of them.
  if (set(r[4])) glMaterialfv(GL_FRONT, GL_EMISSION, r + 4);
  if (set(r[8])) glMaterialfv(GL_FRONT, GL_SPECULAR, r + 8);
  if (set(r[12])) {
    const GLfloat a[] = {r[12], r[12], r[12], 1};
    glMaterialfv(GL_FRONT, GL_AMBIENT, a);
  }
  // A stored shininess of 0.5 gives 1 + 64 = 65. A value of 1 would give 129, which is cut to 128,
  // the most OpenGL accepts.
  if (set(r[13])) glMaterialf(GL_FRONT, GL_SHININESS, std::clamp(1.0f + std::trunc(128.0f * r[13]), 0.0f, 128.0f));
}

// The slot's triangles: whole ones as they are, then clipped ones as their pieces.
// A piece lies in the plane of its whole triangle, which slot 0 still draws in the
// model colour; the pieces are rasterised from other corners, so their depths
// differ from the whole triangle's by rounding and the whole one would show
// through in dots. The pieces are therefore drawn pulled towards the viewer.
void send_slot_triangles(size_t s, std::vector<float>& scratch) {
  // Whole and clipped triangles need separate passes, because polygon offset can't be switched
  // between glBegin and glEnd.
  const Slot& slot = ts().set.slot_list[s];
  const int nt = model_triangle_count();
  bool clipped = false;
  glBegin(GL_TRIANGLES);
  for (int32_t e : slot.triangles) {
    const int t = std::abs(e);
    if (t < 1 || t > nt) continue;
    if (e > 0) send_triangle(triangle(t));
    else clipped = true;
  }
  glEnd();
  if (!clipped) return;
  // Negative values move the depth of the pieces nearer without moving their corners on the
  // screen.
  glPolygonOffset(-1.0f, -2.0f);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glBegin(GL_TRIANGLES);
  for (int32_t e : slot.triangles) {
    // Negating the entry turns whole triangles into negative numbers, which the range test then
    // skips.
    const int t = -e;
    if (t < 1 || t > nt) continue;
    scratch.clear();
    clip_triangle(slot.clip, triangle(t), scratch);
    // The clipped result is a run of complete triangle records in the model's layout, so
    // send_triangle can be used on it unchanged.
    for (size_t p = 0; p + model::kTriangleFloats <= scratch.size(); p += model::kTriangleFloats)
      send_triangle(scratch.data() + p);
  }
  glEnd();
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void draw_slot(size_t s, std::vector<float>& scratch) {
  // The picture and material are sent outside the geometry list, so a changed picture or colour
  // doesn't require the list to be compiled again.
  SlotGl& gl = ts().gl[s];
  glCallList(gl.image_list);
  set_slot_material(s);
  // Perspective moves the vertices every frame: no list can hold them then.
  if (core::state().view.perspective > 0) {
    send_slot_triangles(s, scratch);
    return;
  }
  const std::vector<float>& m = the_model().model;
  // The list is stale when the model array moved, changed size or was edited in place. The last
  // case leaves address and size alike and shows only in the generation, so code that edits
  // coordinates must call geometry_changed.
  if (gl.geometry_list == 0 || gl.built_from != m.data() || gl.built_size != m.size() ||
      gl.built_generation != ts().generation) {
    // An existing list name is used again; glNewList replaces its contents.
    if (gl.geometry_list == 0) gl.geometry_list = glGenLists(1);
    // GL_COMPILE records without drawing, so the glCallList at the end is what shows the
    // triangles, in the frame that builds the list as well.
    glNewList(gl.geometry_list, GL_COMPILE);
    send_slot_triangles(s, scratch);
    glEndList();
    gl.built_from = m.data();
    gl.built_size = m.size();
    gl.built_generation = ts().generation;
  }
  glCallList(gl.geometry_list);
}

void draw_transparent_faces(std::vector<float>& scratch) {
  const TextureSet& set = ts().set;
  if (set.transparency.empty()) return;
  const auto& r = core::state().view.rotation;
  const int nt = model_triangle_count();
  // Everything changed below is restored by the pop, so callers need no cleanup of their own.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  // With colour material on, the alpha given to glColor4f reaches the lit material; without it the
  // opacity would have no effect under lighting.
  glEnable(GL_COLOR_MATERIAL);
  // Clipped pieces lie over slot 0's whole triangles: pulled towards the viewer as in draw_slot.
  glPolygonOffset(-1.0f, -2.0f);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  for (size_t k = 0; k + 1 < set.transparency.size(); k += 2) {
    const int s = int(set.transparency[k]);
    // The count is tested as well as the slot list, so slots hidden by a lower count stay hidden
    // here too.
    if (s < 0 || size_t(s) >= set.slot_list.size() || size_t(s) >= size_t(ts().count)) continue;
    const Slot& slot = set.slot_list[size_t(s)];
    auto facing = [&](int t) {
      const float* tri = triangle(t);
      // Adds up, over the three corner normals, their component along the view direction, using
      // elements 2, 5 and 8 of the rotation. A positive sum counts as facing the viewer.
      float a = 0;
      for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) a += tri[model::kNormalOffset + 3 * c + i] * r[size_t(2 + 3 * i)];
      return a > 0;
    };
    size_t facing_count = 0, listed = 0;
    for (int32_t e : slot.triangles) {
      const int t = std::abs(e);
      if (t < 1 || t > nt) continue;
      ++listed;
      facing_count += facing(t) ? 1 : 0;
    }
    // The division is in whole numbers: with 10 listed triangles the limit is 3, so 2 facing ones
    // cause the whole slot to be drawn and 3 do not. With fewer than 3 listed the limit is 0, and
    // just the facing ones are drawn.
    const bool all = facing_count < listed / kFacingShare;
    glCallList(ts().gl[size_t(s)].image_list);
    glBegin(GL_TRIANGLES);
    // White leaves the picture's own colours unchanged and carries the slot's opacity in alpha.
    glColor4f(1, 1, 1, set.transparency[k + 1]);
    for (int32_t e : slot.triangles) {
      const int t = std::abs(e);
      if (t < 1 || t > nt || !(all || facing(t))) continue;
      if (e > 0) {
        send_triangle(triangle(t));
        continue;
      }
      scratch.clear();
      clip_triangle(slot.clip, triangle(t), scratch);
      for (size_t p = 0; p + model::kTriangleFloats <= scratch.size(); p += model::kTriangleFloats)
        send_triangle(scratch.data() + p);
    }
    glEnd();
  }
  glDisable(GL_BLEND);
  glPopAttrib();
}

// A default name is made from a colour, and s matters only then. A picture that cannot be located
// is replaced by one in the model colour and loading goes on, while a file that is found but
// unreadable or of an unusable format is reported and gives -1.
int upload_named(uint32_t& texture, uint32_t& list, const std::string& name, int s) {
  if (is_default_name(name)) return upload_picture(colour_picture(default_colour(s)), texture, list);
  std::string path = name;
  bool opening = true;
  image::Picture pic;
  if (image::locate_data_file(path, true, ui::kFilePicture, locate_context()) == image::kLocateNotFound) {
    platform::raise_frame();
    pic = colour_picture(core::state().view.model_colour);
  } else {
    base::Result<image::Picture> read = image::read_image_file(path, &opening);
    if (!read) {
      base::progress(name);
      base::report(kMessageMissingTexture, read.status(), name);
      return -1;
    }
    pic = std::move(*read);
  }
  if (!usable_texture_picture(pic)) {
    base::progress(name);
    base::report(kMessageMissingTexture,
                 base::Status::failure(path, std::to_string(pic.header.bit_count) +
                                                 "-bit or compressed picture; textures need 24-bit colour"),
                 name);
    return -1;
  }
  return upload_picture(pic, texture, list);
}

}  // namespace

int texture_count() { return core::state().texture.count; }

// The pointer is borrowed from the global state, and a store that exists but isn't open counts as
// none.
store::RecordStore* model_store() {
  const auto& st = core::state().models.store;
  return st && st->is_open() ? st.get() : nullptr;
}

bool model_has_texture_record() {
  store::RecordStore* st = model_store();
  return st && st->find_record_of_kind(kTextureRecordKind) > 0;
}

int model_triangle_count() {
  const std::vector<float>& m = the_model().model;
  if (!core::state().models.model_loaded || m.size() < size_t(model::kHeaderFloats)) return 0;
  const float nt = m[model::kNtIndex];
  // Written as a negated comparison so that NaN is refused too.
  if (!(nt > 0)) return 0;
  // The header's count is capped by the triangle records really present, which keeps triangle()
  // inside the array for numbers up to the result.
  return int(std::min<double>(std::floor(nt), double(model::record_count(m))));
}

int build_texture_image(int s, const std::string& name) {
  TextureState& t = ts();
  // The slot's gl entry must exist already, so callers size gl before they build pictures.
  if (s < 0 || s >= kMaxSlots || size_t(s) >= t.gl.size()) return -1;
  SlotGl& gl = t.gl[size_t(s)];
  // Remembered so that refresh_default_picture and switch_slot0_picture can tell whether the
  // colour has moved since.
  if (s == 0) t.default_colour = default_colour(0);
  return upload_named(gl.texture, gl.image_list, name, s);
}

// Works as all or nothing: one unusable picture deletes the whole set and gives -1. No open store,
// or a store without a texture record, gives 0.
int load_textures() {
  delete_all_textures();
  store::RecordStore* st = model_store();
  if (!st) return 0;
  TextureSet set;
  if (base::Status why = read_texture_record(*st, model_triangle_count(), set); !why) {
    base::report(kMessageMissingTexture, why);
    return -1;
  }
  TextureState& t = ts();
  t.set = std::move(set);
  t.gl.assign(t.set.slot_list.size(), SlotGl{});
  ++t.generation;
  for (size_t s = 0; s < t.set.slot_list.size(); ++s) {
    if (build_texture_image(int(s), t.set.slot_list[s].name) != 0) {
      delete_all_textures();
      return -1;
    }
  }
  // The count stays 0 until the last picture is built, so a redraw during loading finds no slots
  // to draw.
  t.count = int(t.set.slot_list.size());
  return t.count;
}

void texture_on() {
  TextureState& t = ts();
  release_movie_pictures();
  if (load_textures() <= 0) return;
  render::set_up_textured_state();
  render::draw_textured_frame(-t.count);
}

void texture_off() {
  // Slots may be loaded while the count is 0, so both are tested before leaving without a redraw.
  if (texture_count() == 0 && ts().set.slot_list.empty()) return;
  delete_all_textures();
  glDisable(GL_TEXTURE_2D);
  render::scene_redraw(render::kRedrawColour);
}

void delete_all_textures() {
  TextureState& t = ts();
  for (SlotGl& gl : t.gl) free_slot_gl(gl);
  t.gl.clear();
  t.set = TextureSet{};
  t.count = 0;
  ++t.generation;
}

// The later slots' gl entries move down together with their triangle lists. Their compiled lists
// hold no slot index and stay valid, so the generation needs no increase.
void delete_texture(int s) {
  TextureState& t = ts();
  if (s < 0 || size_t(s) >= t.set.slot_list.size()) return;
  if (size_t(s) < t.gl.size()) {
    free_slot_gl(t.gl[size_t(s)]);
    t.gl.erase(t.gl.begin() + s);
  }
  delete_slot(t.set, s);
  // The count becomes the full number of slots, even if fewer were being drawn.
  t.count = int(t.set.slot_list.size());
}

// Frees OpenGL names but keeps the set, from which rebuild_pictures can make them again.
void release_pictures() {
  for (SlotGl& gl : ts().gl) free_slot_gl(gl);
}

void rebuild_pictures() {
  TextureState& t = ts();
  // Overwrites the old names without deleting them, so release_pictures has to run first, while
  // the old names still exist.
  t.gl.assign(t.set.slot_list.size(), SlotGl{});
  // Results are ignored on purpose of going on with the rest: a slot whose file can't be read
  // keeps image_list 0, and draw_slots passes over it.
  for (size_t s = 0; s < t.set.slot_list.size(); ++s) build_texture_image(int(s), t.set.slot_list[s].name);
  if (t.count > 0) render::set_up_textured_state();
}

void window_textures_off() {
  TextureState& t = ts();
  // Saved before the count is cleared. A second call before window_textures_on would save 0, and
  // the textures would stay hidden.
  t.count_before_window_change = t.count;
  release_pictures();
  t.count = 0;
}

void window_textures_on() {
  TextureState& t = ts();
  rebuild_pictures();
  t.count = std::min(t.count_before_window_change, int(t.set.slot_list.size()));
  if (t.count > 0) {
    render::set_up_textured_state();
    render::draw_textured_frame(-t.count);
  }
}

void refresh_default_picture() {
  TextureState& t = ts();
  // Acts only when slot 0 has a default picture; a picture from a file doesn't depend on the
  // colour.
  if (t.set.slot_list.empty() || t.gl.empty() || !is_default_name(t.set.slot_list[0].name)) return;
  const std::array<float, 3> c = default_colour(0);
  float moved = 0;
  // Measured from the colour last built, not the last one seen, so a slow drag in tiny steps adds
  // up and does trigger a rebuild. The starting value of -1 in each channel lies far from any
  // valid colour.
  for (size_t k = 0; k < 3; ++k) moved += (c[k] - t.default_colour[k]) * (c[k] - t.default_colour[k]);
  if (std::sqrt(moved) > kColourChange) build_texture_image(0, t.set.slot_list[0].name);
}

void set_texture_count(int count) {
  TextureState& t = ts();
  t.count = std::clamp(count, 0, int(t.set.slot_list.size()));
}

void create_default_slot() {
  TextureState& t = ts();
  if (int(t.set.slot_list.size()) >= kMaxSlots) return;
  const int nt = model_triangle_count();
  Slot slot;
  slot.name = kDefaultName;
  slot.triangles.resize(size_t(nt));
  for (int i = 1; i <= nt; ++i) slot.triangles[size_t(i - 1)] = i;
  std::vector<float> uv(size_t(nt) * 6);
  for (size_t i = 0; i < size_t(nt); ++i) {
    // Every triangle gets the corners (0,0), (1,0), (1,1), replacing the texture coordinates of
    // the whole model.
    const float corners[6] = {0, 0, 1, 0, 1, 1};
    std::copy_n(corners, 6, uv.begin() + std::ptrdiff_t(6 * i));
  }
  models::set_texture_coordinates(uv);
  t.set.slot_list.push_back(std::move(slot));
  // An existing material table must grow by one record to stay aligned with the slots. Its first
  // float is unset, so default_colour falls through to the slider or model colour.
  if (!t.set.materials.empty()) {
    t.set.materials.resize(t.set.materials.size() + kMaterialFloats, 0.0f);
    t.set.materials[t.set.materials.size() - kMaterialFloats] = base::kUnset;
  }
  // Needed before the next line, since build_texture_image refuses an index beyond gl.
  t.gl.emplace_back();
  build_texture_image(int(t.set.slot_list.size() - 1), kDefaultName);
  t.count = int(t.set.slot_list.size());
  geometry_changed();
}

base::Result<std::string> write_colour_texture_file(const std::array<int, 3>& colour, int kind,
                                                   const std::string& name) {
  std::string path;
  int side = kColourFileSide;
  if (kind == kColourFileDefault) {
    path = base::folder_of(the_model().path) + kDefaultName;
    side = kColourPictureSide;
  } else if (kind == kColourFileAsked) {
    base::Result<std::string> formed = colour_file_name(name);
    if (!formed) return formed.status();
    path = *formed;
    // A formed name without a folder is placed beside the model file. A name of the remaining kind
    // is used exactly as given.
    if (base::folder_of(path).empty()) path = base::folder_of(the_model().path) + path;
  } else {
    path = name;
  }
  if (path.empty()) return base::Status::failure(name, "no colour file name");
  if (base::Status s = write_colour_file(path, colour, side); !s) return s;
  return path;
}

base::Result<int> save_texture_record(bool textures_only) {
  store::RecordStore* st = model_store();
  if (!st) return base::Status::failure("", "no model store is open");
  TextureState& t = ts();
  // A lone first slot isn't worth a record: existing records are removed and 0 is returned, with
  // nothing else saved.
  if (t.set.slot_list.size() <= 1) {
    delete_texture_records(*st);
    return 0;
  }
  // Texture coordinates are part of the model's floats, so they are saved by rewriting the
  // geometry entry. With textures_only that entry is left as stored.
  if (!textures_only) {
    const int32_t key = model::kGeometryKey;
    if (st->replace_sub_record(model::kModelRecord, std::span<const int32_t>(&key, 1),
                               std::span<const float>(the_model().model)) < 0)
      return base::Status::failure(st->path(), st->last_error());
  }
  // Packs the live set and not a copy, so slot 0's compiled list no longer matches its triangles;
  // raising the generation makes it compile again.
  pack_default_list(t.set, model_triangle_count());
  ++t.generation;
  return write_texture_record(*st, t.set);
}

void geometry_changed() { ++ts().generation; }

void draw_slots(int n) {
  TextureState& t = ts();
  n = std::min({n, t.count, int(t.set.slot_list.size()), int(t.gl.size())});
  if (n <= 0) return;
  const int nt = model_triangle_count();
  // Slot 0 is skipped once there are at least as many slots as triangles: with 4 triangles, 5
  // slots start at the second and 3 slots start at the first.
  const int first = n >= 2 && n >= nt ? 2 : 1;
  std::vector<float> scratch;
  // One buffer with room for the pieces of a triangle serves all slots, which avoids an allocation
  // for each clipped triangle.
  scratch.reserve(size_t(kMaxClipPieces) * model::kTriangleFloats);
  glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT);
  if (!t.set.materials.empty()) glEnable(GL_COLOR_MATERIAL);
  glColor4f(1, 1, 1, 1);
  for (int i = first; i <= n; ++i) {
    const size_t s = size_t(i - 1);
    if (t.gl[s].image_list == 0 || t.set.slot_list[s].triangles.empty()) continue;
    // Slots with an opacity wait until the opaque ones are in the frame buffer, because blending
    // mixes with what is already there.
    if (opacity_of(t.set, int(s)) >= 0) continue;
    draw_slot(s, scratch);
  }
  glPopAttrib();
  draw_transparent_faces(scratch);
}

// Looks at the character after the last underscore: "red_c1.bmp" passes, while "wood_a.bmp" or a
// name without an underscore fails. Slot 0 isn't tested, so a count of 1 or less gives true.
bool colour_textures_only(int n) {
  const TextureSet& set = ts().set;
  n = std::min(n, int(set.slot_list.size()));
  for (int s = 1; s < n; ++s) {
    const std::string& name = set.slot_list[size_t(s)].name;
    const size_t bar = name.rfind('_');
    if (bar == std::string::npos || bar + 1 >= name.size() || name[bar + 1] != 'c') return false;
  }
  return true;
}

void draw_material_slots(int n) {
  TextureState& t = ts();
  n = std::min({n, t.count, int(t.set.slot_list.size())});
  if (n <= 0 || t.set.materials.empty()) return;
  const int nt = model_triangle_count();
  if (nt <= 0) return;
  const std::vector<float>& m = t.set.materials;
  glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
  // Texturing is off for these slots, so picture content plays no part. A slot with neither a
  // diffuse colour nor a default name is drawn white.
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_COLOR_MATERIAL);
  for (int i = 1; i <= n; ++i) {
    const size_t s = size_t(i - 1);
    const Slot& slot = t.set.slot_list[s];
    // Transparent slots are drawn with the transparent faces afterwards.
    if (slot.triangles.empty() || opacity_of(t.set, int(s)) >= 0) continue;
    // Mode 1: the record's diffuse colour (through the colour material), else the
    // colour the slot's model-colour picture is made of; emission, specular,
    // ambient and shininess from the record where they are set.
    const size_t at = s * kMaterialFloats;
    const float* r = m.size() >= at + kMaterialFloats ? m.data() + at : nullptr;
    auto set = [](float f) { return f != base::kUnset; };
    if (r && set(r[0])) {
      glColor4f(r[0], r[1], r[2], 1);
    } else {
      const std::array<float, 3> c = is_default_name(slot.name) ? default_colour(int(s)) : std::array<float, 3>{1, 1, 1};
      glColor4f(c[0], c[1], c[2], 1);
    }
    const GLfloat black[] = {0, 0, 0, 1};
    // Black is sent when no emission is set, or the slot would glow with the emission of the one
    // before it.
    glMaterialfv(GL_FRONT, GL_EMISSION, r && set(r[4]) ? r + 4 : black);
    if (r && set(r[8])) glMaterialfv(GL_FRONT, GL_SPECULAR, r + 8);
    if (r && set(r[12])) {
      const GLfloat a[] = {r[12], r[12], r[12], 1};
      glMaterialfv(GL_FRONT, GL_AMBIENT, a);
    }
    if (r && set(r[13])) glMaterialf(GL_FRONT, GL_SHININESS, std::clamp(1.0f + std::trunc(128.0f * r[13]), 0.0f, 128.0f));
    // Whole triangles, clipped entries too; numbers beyond the model mean triangle 1.
    glBegin(GL_TRIANGLES);
    for (int32_t e : slot.triangles) {
      int tn = std::abs(e);
      if (tn < 1) continue;
      if (tn > nt) tn = 1;
      const float* tri = triangle(tn);
      for (int k = 0; k < 3; ++k) {
        glNormal3fv(tri + model::kNormalOffset + 3 * k);
        glVertex3fv(tri + 3 * k);
      }
    }
    glEnd();
  }
  // Popped before the transparent pass, which needs the texturing that was switched off above.
  glPopAttrib();
  std::vector<float> scratch;
  draw_transparent_faces(scratch);
}

// Repeated names share one picture, so the result can be smaller than the number of names. After a
// failure the pictures already made stay in the table until release_movie_pictures runs.
int prepare_movie_pictures(const std::vector<std::string>& names) {
  release_movie_pictures();
  TextureState& t = ts();
  for (const std::string& name : names) {
    if (movie_picture_index(name) >= 0) continue;
    if (int(t.movie_names.size()) >= kMaxMovieTextures) {
      base::message(kMessageTextureLimit);
      return -1;
    }
    uint32_t texture = 0, list = 0;
    // Slot 0 is passed for every name, so a default picture in the table takes slot 0's colour.
    if (upload_named(texture, list, name, 0) != 0) {
      free_picture(texture, list);
      return -1;
    }
    // The three vectors grow together, and an index from movie_picture_index is valid in each of
    // them.
    t.movie_names.push_back(name);
    t.movie_textures.push_back(texture);
    t.movie_lists.push_back(list);
  }
  return int(t.movie_names.size());
}

int movie_picture_index(const std::string& name) {
  const std::vector<std::string>& names = ts().movie_names;
  // Only the first 256 characters are compared, so longer names that differ after that share an
  // entry.
  const std::string key = name.substr(0, 256);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].substr(0, 256) == key) return int(i);
  return -1;
}

// Slots let go of borrowed names before the names are deleted, so none is left pointing at a
// texture that no longer exists.
void release_movie_pictures() {
  TextureState& t = ts();
  // Slots showing a movie picture lose it with the table.
  for (SlotGl& gl : t.gl)
    if (gl.borrowed) gl.texture = gl.image_list = 0, gl.borrowed = false;
  for (size_t i = 0; i < t.movie_lists.size(); ++i) free_picture(t.movie_textures[i], t.movie_lists[i]);
  t.movie_lists.clear();
  t.movie_textures.clear();
  t.movie_names.clear();
}

int switch_slot0_picture(const std::string& name) {
  TextureState& t = ts();
  if (t.gl.empty()) return -1;
  if (t.gl[0].borrowed) {
    t.gl[0] = SlotGl{};
    t.movie_slot0_name.clear();
  }
  const std::array<float, 3> colour = default_colour(0);
  float moved = 0;
  for (size_t k = 0; k < 3; ++k) moved += std::fabs(colour[k] - t.default_colour[k]);
  // An unchanged file name needs no work, but a default picture is also checked for a colour move,
  // since its name stays the same when the colour changes.
  if (name == t.movie_slot0_name && (!is_default_name(name) || moved <= kColourChange)) return 0;
  t.movie_slot0_name = name;
  return build_texture_image(0, name);
}

// Takes over the slots of one movie item and reuses what it can from the item before. An empty
// list, or one above the slot limit, hides the textures and returns 0.
int switch_movie_textures(std::span<const Slot> slots) {
  TextureState& t = ts();
  if (slots.empty() || slots.size() > size_t(kMaxSlots)) {
    t.count = 0;
    return 0;
  }
  // Slots beyond the item's count keep nothing of an earlier item.
  while (t.gl.size() > slots.size()) {
    free_slot_gl(t.gl.back());
    t.gl.pop_back();
  }
  t.gl.resize(slots.size());
  t.set.slot_list.resize(slots.size());
  bool changed = false;
  for (size_t s = 0; s < slots.size(); ++s) {
    Slot& mine = t.set.slot_list[s];
    // Lists are copied, and the generation raised, only on a real difference, so frames with equal
    // lists keep their compiled geometry.
    if (mine.triangles != slots[s].triangles || mine.clip != slots[s].clip) {
      mine.triangles = slots[s].triangles;
      mine.clip = slots[s].clip;
      changed = true;
    }
    mine.name = slots[s].name;
  }
  if (changed) ++t.generation;
  int result = switch_slot0_picture(slots[0].name) == 0 ? 0 : -1;
  for (size_t s = 1; s < slots.size(); ++s) {
    SlotGl& gl = t.gl[s];
    const int index = movie_picture_index(slots[s].name);
    if (index < 0) {
      // Not prepared: the slot is skipped rather than drawn with another picture.
      free_slot_gl(gl);
      // The failure is remembered but the loop goes on, so the remaining slots still get their
      // pictures and the count is set even when -1 is returned.
      result = -1;
      continue;
    }
    // The slot already shows this table picture, so there is nothing to change.
    if (gl.borrowed && gl.image_list == t.movie_lists[size_t(index)]) continue;
    // A picture the slot owns is deleted before its names are overwritten, as nothing else would
    // refer to it afterwards.
    if (!gl.borrowed) free_picture(gl.texture, gl.image_list);
    gl.texture = t.movie_textures[size_t(index)];
    gl.image_list = t.movie_lists[size_t(index)];
    gl.borrowed = true;
  }
  t.count = int(slots.size());
  return result < 0 ? -1 : t.count;
}

}  // namespace texture
