/*
 * Runs the Movie Motion menu and the dialogs below it: building a movie, editing a stored one and
 * deleting one. Builder turns a chosen model and motion into an Item by loading the motion into
 * the global view and copying that view into the item's record, so the view must be set before it
 * is copied. Create Movie and the Editor's Add Motions share it. Movies are changed in memory and
 * reach the disk through write(), which returns the entry number the next save must replace. Menu
 * code tracks unsaved work in flags and asks before dropping it.
 */
#include "movie/movie_menus.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

#include "background/background.h"
#include "background/depth_polygons.h"
#include "base/number_text.h"
#include "base/unset.h"
#include "core/state.h"
#include "display/slider_panel.h"
#include "model/model_state.h"
#include "models/open_flow.h"
#include "motion/curve.h"
#include "motion/motion_menus.h"
#include "motion/motion_store.h"
#include "movie/movie_edit.h"
#include "movie/movie_hooks.h"
#include "platform/dialogs.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "render/effects.h"
#include "render/view_changes.h"
#include "store/record_store.h"
#include "texture/texture_record.h"
#include "texture/textures.h"
#include "ui/file_dialog.h"
#include "ui/menu.h"
#include "ui/message_catalogue.h"
#include "ui/overlay.h"
#include "ui/picker_grid.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"
#include "ui/value_entry.h"

namespace movie {

namespace {

// A reference to the live view, not a snapshot: code that changes the view and restores it later
// must copy the values first.
const render::ViewState& view() { return core::state().view; }

int show_message(int code) { return ui::show_message(code); }
bool confirmed(int code) { return ui::show_message(code) == platform::kIdOk; }

// Null when no store is attached or it is closed. The core state keeps ownership, so callers test
// the pointer and do not free it.
store::RecordStore* model_store() {
  const auto& s = core::state().models.store;
  return s && s->is_open() ? s.get() : nullptr;
}

// The pending request is cleared first because the scene is drawn right here; the menu is drawn
// last, over the new scene.
void redraw() {
  ui::clear_redraw_request();
  render::scene_redraw(render::kRedrawPlain);
  ui::redraw_current_menu();
}

// Back to an empty view: the model closed, the picture and its polygons gone.
void reset_workspace(std::string& name) {
  // The model is closed while the name still holds its value, since close_model is handed that
  // name; clearing it comes after.
  if (models::model_arrays_exist()) models::close_model(name);
  name.clear();
  background::close_background();
  render::scene_redraw(render::kRedrawPlain);
}

// A number typed in a value entry (NaN when nothing usable was typed).
float ask_number(const char* prompt, const std::string& preset) {
  // The value starts as NaN, so an entry that stores nothing is turned down by whole_in, which
  // rejects anything not finite.
  std::string text = preset;
  float value = NAN;
  ui::value_entry(prompt, text, 1, std::span<float>(&value, 1), int(text.size()), {});
  return value;
}

// A whole number within [lo, hi] from a float, without casting a value out of range.
bool whole_in(float v, int lo, int hi, int& out) {
  // The range is tested before rounding, so with lo = 1 an input of 0.6 is refused although it
  // would round to 1, while 2.6 gives 3. NaN and infinities fail first, which keeps lround within
  // int. On failure out is left as it was.
  if (!std::isfinite(v) || v < float(lo) || v > float(hi)) return false;
  out = int(std::lround(v));
  return true;
}

// Frame numbers and counts a movie accepts.
constexpr int kMaxFrame = 1000000;

std::string number(int n) { return std::to_string(n); }

// The global model's array cut to its triangles.
std::shared_ptr<const std::vector<float>> copy_of_global_model() {
  // Copies header and triangles and drops any spare room behind them: with 4 header words and 24
  // per triangle, 2 triangles take 4 + 48 = 52 words. Null when the array is too short for its own
  // count.
  const std::vector<float>& a = models::placement_model_array();
  if (a.size() < size_t(model::kHeaderFloats)) return nullptr;
  const float t = a[model::kNtIndex];
  // Written as !(t >= 0) so that NaN is refused too. Bounding t by the array size keeps the cast
  // and the multiplication below from overflowing.
  if (!(t >= 0) || t > float(a.size())) return nullptr;
  const size_t words = size_t(model::kHeaderFloats) + size_t(model::kTriangleFloats) * size_t(t);
  if (words > a.size()) return nullptr;
  return std::make_shared<const std::vector<float>>(a.begin(), a.begin() + long(words));
}

// A depth polygon list up to and including its end marker; {-1} when it holds none.
std::vector<float> polygon_copy(std::span<const float> list) {
  // An empty or unterminated result still has to be a valid list for the movie file, hence the
  // lone -1 instead of an empty vector.
  const int n = motion::polygon_list_length(list);
  if (n <= 0) return {-1.0f};
  return std::vector<float>(list.begin(), list.begin() + n);
}

// The second list is the screen projection, which depends on the current view. Set the item's view
// and reproject before calling this, or the item gets polygons that belong to another view.
void copy_polygons(Item& it) {
  it.first_polygons = polygon_copy(background::world_list());
  it.second_polygons = polygon_copy(background::screen_list());
}

// Opens a picture as the background (fitted, drawn); true when it is shown.
bool open_picture(const std::string& file) {
  // Waits for the fitting to finish before the window size is checked, because the picture decides
  // the size. An empty name or a failed open returns false without that wait.
  if (file.empty()) return false;
  if (background::open_background(background::kOpenForCaller, background::kFitClientRect, file) !=
      background::kOpened)
    return false;
  ui::pump_until_fitted();
  ui::model_window_size_check();
  return true;
}

// Add sound: a .wav chosen and previewed, then its start frame and frame count.
void add_sound_dialog(Movie& m) {
  // Returns nothing on cancel or bad input; callers compare the number of sounds before and after
  // to learn whether one was added.
  if (m.sounds.size() >= size_t(kMaxSounds)) {
    show_message(kMsgLimit);
    return;
  }
  std::string file;
  ui::file_dialog(file, ui::kFileSound);
  if (file.empty()) return;
  // The preview plays while the frames are being typed. It is stopped before the input is checked,
  // so wrong input does not leave it running.
  platform::play_wav(file, false);
  std::string text = "1 1000";
  float v[2] = {NAN, NAN};
  ui::value_entry("(Start frame, Frame No.)", text, 2, std::span<float>(v, 2), int(text.size()), {});
  platform::stop_sound();
  int start = 0, frames = 0;
  if (!whole_in(v[0], 1, kMaxFrame, start) || !whole_in(v[1], 1, kMaxFrame, frames)) {
    show_message(kMsgWrongInput);
    return;
  }
  // The end is start plus count: the preset "1 1000" gives start 1 and end 1001, and the sound
  // table gets 1000 back as end minus start. Both inputs are at most 1000000, so the sum fits an
  // int.
  add_sound(m, Sound{file, start, start + frames, true});
}

// Shows a movie through the player; message 64 when it has no items.
void show(Movie& m, bool textured) {
  if (m.items.empty()) {
    show_message(kMsgNoMotions);
    return;
  }
  if (!hooks().show_movie.wired()) {
    show_message(kMsgFuture);
    return;
  }
  // The picture may have been closed while its name is still in the state; it is opened again so
  // the movie has its background.
  if (!background::background_loaded() && !core::state().background.file_name.empty())
    open_picture(core::state().background.file_name);
  if (textured) {
    hooks().show_movie(m, true);
  } else {
    // Textures are removed from a copy, so the caller's movie still has them for a later save. The
    // copy shares the model arrays through their pointers and stays cheap.
    Movie plain = m;
    for (Item& it : plain.items) it.textures.clear();
    hooks().show_movie(plain, false);
  }
}

// The movie light: the view's light when one is placed.
void take_light(Movie& m) {
  // Without a placed, finite light the movie keeps the light it has, either read from disk or the
  // default. has_light is set in both cases, so a light section is written either way.
  const auto& l = view().light;
  if (l[0] != base::kUnset && std::isfinite(l[0]) && std::isfinite(l[1]) && std::isfinite(l[2])) m.light = l;
  m.has_light = true;
}

// Writes a movie, replacing entry `entry` (0: appended as new). The new entry's
// number, or -1 after telling the user why nothing was written.
int write(const std::string& movie_path, Movie& m, int entry) {
  // The light is taken just before saving, so m changes even when the save then fails. Saving
  // drops the old entry and appends the new one: replacing entry 2 of 5 returns 5. Callers must
  // keep the returned number for their next save.
  if (m.items.empty()) {
    show_message(kMsgNoMovie);
    return -1;
  }
  take_light(m);
  base::Result<int> r = save_movie(movie_path, m, entry);
  if (!r) {
    ui::show_message(kMsgOpenFailed, r.status().to_text());
    return -1;
  }
  show_message(kMsgDataSaved);
  return *r;
}

// --- Items: Select Model and Select Motion, shared by Create Movie and Add a Motion ---

class Builder {
 public:
  // Holds a reference to the movie, which must outlive the builder. select_model leaves a copy in
  // pending_, and the next select_motion uses it up; a further select_motion without a new model
  // continues the last item's model.
  Builder(Movie& m, bool textured, int limit) : movie_(m), textured_(textured), limit_(limit) {}

  // The background the items' motions must share: entry 7 of the first item's motion.
  void set_background(const std::string& name) { background_ = name; }
  const std::string& background_path() const { return background_path_; }
  void set_background_path(const std::string& path) { background_path_ = path; }

  // Tells the user itself when the movie is full, so callers simply give up on false.
  bool room() const {
    if (int(movie_.items.size()) < limit_) return true;
    show_message(kMsgLimit);
    return false;
  }

  // Select Model: the model dialog; the global model's copy waits for its motion.
  bool select_model(std::string& name) {
    // The open model is closed before the dialog, so cancelling leaves no model open, and
    // select_motion then asks for one.
    if (!room()) return false;
    if (models::model_arrays_exist()) models::close_model(name);
    name.clear();
    if (models::open_model(name, false) < 0 || !models::model_arrays_exist()) {
      redraw();
      return false;
    }
    if (textured_) models::after_open_texture_reload();
    // The item needs its own copy because the global array is replaced when the next model is
    // opened.
    pending_ = copy_of_global_model();
    pending_name_ = model_name_of(core::state().models.model.path.empty() ? name : core::state().models.model.path);
    redraw();
    return pending_ != nullptr;
  }

  // Select Motion: the row gets a motion of the open model, a start frame, and becomes an item.
  bool select_motion() {
    if (!room()) return false;
    // True when no freshly selected model waits: the new item then shares the last item's model.
    // That model must still be open, since its motions are read from the open model's store.
    const bool continues = !pending_ && !movie_.items.empty();
    if ((!pending_ && !continues) || !models::model_arrays_exist()) {
      show_message(kMsgOpenModelFirst);
      return false;
    }
    if (textured_ && !texture::model_has_texture_record()) {
      show_message(kMsgNoTexture);
      return false;
    }
    // A missing store gives an empty list, so it ends in the same message as a model without
    // motions, and st is not null beyond that check.
    store::RecordStore* st = model_store();
    const std::vector<int> records = st ? motion::list_motions(*st) : std::vector<int>{};
    if (records.empty()) {
      show_message(kMsgNoMotions);
      return false;
    }
    const int rec = motion::pick_motion(kPickMotionTitle, records);
    if (rec < 0) {
      redraw();
      return false;
    }
    // Record numbers can be compared only within one model's store, so the check is limited to
    // continued items. previous_motion_ starts at -1, which no picked record equals.
    if (continues && rec == previous_motion_ && !confirmed(kMsgSamePath)) {
      redraw();
      return false;
    }
    const std::string bg = motion::motion_text(*st, rec, motion::kKeyBackground);
    // The first motion sets the background for the whole movie. Add Motions gives a background
    // beforehand, so there even the first added motion is compared with it.
    const bool first = movie_.items.empty() && background_.empty();
    if (!first && !same_background(bg, background_) && !confirmed(kMsgOtherBackground)) {
      // When the user declines, the picture shared by the other items is opened again.
      open_picture(background_path_);
      redraw();
      return false;
    }
    motion::MotionData d;
    if (motion::read_motion(*st, rec, motion::kLoadAll, d) < 0) {
      show_message(kMsgNoMotion);
      return false;
    }
    Item it;
    // Both branches leave the motion's view and picture in the global state, because the record,
    // the polygons and the background path below are read from there.
    if (motion::motion_kind(*st, rec) == motion::kRotationMotion) {
      // A rotation motion: its curve and view as stored, its background re-opened.
      it.curve = d.curve;
      render::set_rotation(d.view.rotation);
      render::set_pan(d.view.pan);
      if (d.view.model_scale > 0 && std::isfinite(d.view.model_scale)) render::set_model_scale(d.view.model_scale);
      open_picture(d.background);
    } else {
      if (motion::load_motion(rec) < 0) {
        show_message(kMsgNoMotion);
        return false;
      }
      motion::move_to_path_start();
      // The global curve array may be longer than the curve it holds, so just the words in use are
      // copied, after the view was moved to the path's start.
      const std::vector<float>& c = core::state().motion.curve;
      it.curve.assign(c.begin(), c.begin() + motion::curve_words(c));
    }
    // Remembered after the motion was loaded, so a failed load does not fix the background. The
    // path later gives the movie file its name.
    if (first) {
      background_ = bg;
      background_path_ = core::state().background.file_name;
    }
    const render::ViewState& v = view();
    // Words 0..11 take the rotation and 12..14 the pan; scale, pixel unit, window size, model size
    // and colour follow at their named positions. Word 16 is not set here and keeps the zero from
    // Item's initialiser.
    std::copy(v.rotation.begin(), v.rotation.end(), it.record.begin());
    std::copy(v.pan.begin(), v.pan.end(), it.record.begin() + 12);
    it.record[kRecordScale] = v.model_scale;
    it.record[kRecordPixelUnit] = core::state().ui.pixel_unit;
    it.record[kRecordWidth] = float(ui::drawing_width() - 4);
    it.record[kRecordHeight] = float(ui::drawing_height() - 4);
    it.record[kRecordModelSize] = core::state().models.model.size;
    std::copy(v.model_colour.begin(), v.model_colour.end(), it.record.begin() + kRecordColour);
    copy_polygons(it);
    // Motion records say "no keys" with -1, movies with 0.
    if (d.keys.size() >= 1 && d.keys[0] >= kFirstKeyWords && d.keys.size() >= size_t(d.keys[0]) + 1)
      it.keys.assign(d.keys.begin(), d.keys.begin() + long(d.keys[0]) + 1);
    // A stored count that is not finite or lies outside 1..1000000 becomes a single frame instead
    // of stopping the item.
    int frames = 1;
    if (!whole_in(d.view.frame_count, 1, kMaxFrame, frames)) frames = 1;
    // The sign of the frame count carries the sharing: 50 frames of a continued model are stored
    // as -50, with the same array pointer as the previous item and no model name. A new model
    // stores 50, its own array and its name.
    if (continues) {
      it.frame_count = -frames;
      it.model = movie_.items.back().model;
    } else {
      it.frame_count = frames;
      it.model = pending_;
      it.model_name = pending_name_;
    }
    it.motion_name = d.name;
    if (textured_ && st) {
      // The triangle count tells the reader which model size the texture record must serve; an
      // item without a model asks with 0.
      const int nt = it.model ? int((*it.model)[model::kNtIndex]) : 0;
      texture::TextureSet set;
      if (texture::read_texture_record(*st, nt, set)) {
        for (const texture::Slot& s : set.slot_list) it.textures.push_back(Texture{s.name, s.triangles, s.clip});
      }
    }
    // The path over the scene while the start frame is asked.
    render::scene_redraw(render::kRedrawPlain);
    motion::draw_working_path();
    // The start frame is the last question, and the item joins the movie right after it, so each
    // earlier return leaves the movie's items unchanged.
    it.start_frame = ask_start_frame();
    movie_.items.push_back(std::move(it));
    // Clearing the waiting model is what makes the next select_motion continue this one.
    pending_.reset();
    pending_name_.clear();
    previous_motion_ = rec;
    redraw();
    return true;
  }

 private:
  // "Starting Frame No.", asked up to three times; 1 with message 128 when no value results.
  static int ask_start_frame() {
    // The fallback of 1 means the item is added even after three unusable answers; there is no way
    // to cancel here.
    for (int attempt = 0; attempt < 3; ++attempt) {
      int start = 0;
      if (whole_in(ask_number("Starting Frame No.", "1"), 1, kMaxFrame, start)) return start;
    }
    show_message(kMsgDefaultStart);
    return 1;
  }

  Movie& movie_;
  bool textured_;
  int limit_;
  std::shared_ptr<const std::vector<float>> pending_;  // Select Model's copy waiting for a motion
  std::string pending_name_;
  // Store record of the motion added last through this builder, -1 before the first.
  int previous_motion_ = -1;
  std::string background_;       // entry 7 of the first item's motion
  std::string background_path_;  // that picture as opened
};

}  // namespace

// --- Tables and the movie picker ---

ui::EditingTable movie_table(const Movie& m, const std::string& movie_file) {
  // Column order matters: Editor::edit_cells acts on columns 3, 4 and 5, counted from 1. The fifth
  // text is empty because that column shows the swatch, and rows and swatches must stay equal in
  // number.
  ui::EditingTable t;
  t.title = "Movie Editing Table (" + movie_file + ")";
  t.headers = {"Model", "Motion", "Start Frame", "Frame Count", "Model Color"};
  t.swatch_column = 5;
  for (const Item& it : m.items) {
    // The count is shown without its sign, which only marks a continued model. Motion names are
    // cut to 30 characters.
    t.rows.push_back({file_part(it.model_name), it.motion_name.substr(0, 30), number(it.start_frame),
                      number(std::abs(it.frame_count)), ""});
    std::array<uint8_t, 3> c{};
    for (size_t k = 0; k < 3; ++k) {
      const float f = it.record[size_t(kRecordColour) + k];
      // Finiteness is checked before the cast, since converting NaN to an integer is undefined. A
      // value of 0.5 gives 127.
      c[k] = uint8_t(std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) * 255.0f : 0.0f);
    }
    t.swatches.push_back(c);
  }
  return t;
}

// Columns 3 and 4 are start and count in Editor::edit_sounds as well. The count is computed as end
// minus start in long long, because frames read from disk may lie too far apart for an int.
ui::EditingTable sound_table(const Movie& m, const std::string& movie_file) {
  ui::EditingTable t;
  t.title = "Sound Editing Table (" + movie_file + ")";
  t.headers = {"Sound", "Name", "Start Frame", "Frame Count", "Repeat (1/0)"};
  for (size_t i = 0; i < m.sounds.size(); ++i) {
    const Sound& s = m.sounds[i];
    t.rows.push_back({number(int(i) + 1), s.file, number(s.start),
                      std::to_string(static_cast<long long>(s.end) - s.start), s.loop ? "1" : "0"});
  }
  return t;
}

// Returns the entry number counted from 1, or -1 when there are no entries or the user cancels.
int pick_movie(const std::string& title, const MovieFiles& files) {
  const int count = files.count();
  if (count <= 0) return -1;
  std::vector<std::string> names(static_cast<size_t>(count));
  std::vector<int> items(size_t(count), 0);
  for (int k = 1; k <= count; ++k) {
    base::Result<Movie> m = files.read(k);
    if (m) {
      names[size_t(k - 1)] = m->name;
      items[size_t(k - 1)] = int(m->items.size());
    } else {
      // A damaged entry keeps its cell, so cell positions still match entry numbers and it can be
      // picked for deletion.
      names[size_t(k - 1)] = "(damaged)";
    }
  }
  platform::Surface& s = platform::view_surface();
  const platform::Rgb black = ui::colour_of(ui::kBlack);
  // The drawing callback gets cells counted from 0 and borrows the local name and item lists,
  // which live until the picker returns.
  const int index = ui::run_record_picker(title, count, [&](int k, const ui::PickerCell& c) {
    s.text(c.x0 + 4, c.y0 + c.ch - 40, names[size_t(k)], platform::kTextSmall, black);
    s.text(c.x0 + 4, c.y0 + c.ch - 28, "Paths No. = " + number(items[size_t(k)]), platform::kTextSmall, black);
  });
  return index < 0 ? -1 : index + 1;
}

// --- Create Movie ---

int create_movie(bool textured, std::string& name) {
  Movie m;
  Builder b(m, textured, kMaxItems);
  bool saved = false;   // written at least once
  bool changed = false;  // items or sounds added since the last save
  // 0 means not yet saved. After the first save it holds the entry's number, so later saves
  // replace that entry instead of adding another.
  int entry = 0;
  std::string movie_path;
  redraw();
  for (;;) {
    // The view may have changed during the last choice, so the polygons' screen list is projected
    // again before each menu.
    if (background::background_loaded() && background::depth_polygon_lists_exist())
      background::reproject_depth_polygons();
    const int item = ui::menu_call_abortable(kCreateMovieTitle, 7, kCreateMovieItems);
    if (item < 0) break;
    if (item == 7) {
      // Refusing to drop unsaved items goes back to the menu. An aborted menu above leaves without
      // this question.
      if (!m.items.empty() && changed && !confirmed(kMsgNotSaved)) continue;
      break;
    }
    switch (item) {
      case 1: b.select_model(name); break;
      case 2:
        if (b.select_motion()) changed = true;
        break;
      case 3: {
        // The dialog does not report a cancel, so the count before and after decides whether
        // something changed.
        const size_t sounds = m.sounds.size();
        if (m.items.empty()) show_message(kMsgNoMotions);
        else add_sound_dialog(m);
        if (m.sounds.size() != sounds) changed = true;
        break;
      }
      case 4:
        show(m, textured);
        redraw();
        break;
      case 5: {
        if (m.items.empty()) {
          show_message(kMsgNoMovie);
          break;
        }
        // Name and file are settled at the first save and kept for later ones; if that save fails,
        // entry is still 0 and the name is asked again. Movies on the same background share one
        // file, as its name comes from the picture.
        if (entry == 0) {
          std::string text;
          // Any name will do: movie names are not motion names of the open model.
          ui::value_entry("Movie name", text, -1, {}, 0, {ui::kFrameLightGrey, -1});
          while (!text.empty() && text.back() == ' ') text.pop_back();
          m.name = text;
          movie_path = movie_file_for_background(b.background_path());
        }
        const int written = write(movie_path, m, entry);
        if (written > 0) {
          entry = written;
          saved = true;
          changed = false;
        }
        break;
      }
      case 6: show_message(kMsgEditToDelete); break;
      default: break;
    }
  }
  const int count = int(m.items.size());
  reset_workspace(name);
  // The sign tells whether anything was saved: three items that were not saved give -3, and an
  // empty movie gives 0.
  return saved ? count : -count;
}

// --- Edit MV files ---

namespace {

class Editor {
 public:
  // Keeps a reference to the caller's model name, which must outlive the editor. Edits go to
  // movie_ and set modified_; the disk changes on save().
  explicit Editor(std::string& name) : name_(name) {}

  bool open() const { return open_; }

  // Draws the table last shown.
  void draw_table() const {
    if (!open_) return;
    if (sounds_shown_) ui::draw_editing_table(sound_table(movie_, file_part(path_)), sound_row_);
    else ui::draw_editing_table(movie_table(movie_, file_part(path_)), row_);
  }

  // The current movie is closed before the dialog, so a cancel or failure below leaves nothing
  // open. The members are filled at the very end, once the entry has been read, so a half-read
  // movie is not shown.
  void open_file() {
    if (open_ && modified_ && !confirmed(kMsgNotSaved)) return;
    close();
    std::string path;
    ui::file_dialog(path, ui::kFileMovie);
    if (path.empty()) return;
    base::Result<MovieFiles> f = open_movie_files(path);
    if (!f) {
      ui::show_message(kMsgOpenFailed, f.status().to_text());
      return;
    }
    if (!f->has_side) {
      show_message(kMsgEarlyRelease);
      return;
    }
    open_picture(background_for(path));
    if (f->count() == 0) {
      show_message(kMsgFileEmpty);
      return;
    }
    // The walk may have stopped early; the user is told, and the entries found before that point
    // can still be picked.
    if (!f->movies.problem.ok()) base::explain(f->movies.problem);
    const int k = pick_movie(kPickMovieTitle, *f);
    if (k < 1) {
      redraw();
      return;
    }
    base::Result<Movie> m = f->read(k);
    if (!m) {
      ui::show_message(kMsgOpenFailed, m.status().to_text());
      return;
    }
    movie_ = std::move(*m);
    path_ = path;
    // Remembered so that save() replaces this entry.
    entry_ = k;
    open_ = true;
    modified_ = false;
    sounds_shown_ = false;
    row_ = sound_row_ = 0;
  }

  void edit_cells() {
    sounds_shown_ = false;
    for (;;) {
      const int cell = ui::pick_editing_table(movie_table(movie_, file_part(path_)), kEditCellsPrompt, row_);
      if (cell < 0) break;
      // A picked cell holds column times 1000 plus row, with columns counted from 1 and rows from
      // 0: 4002 is the frame count of the third item.
      const int row = cell % 1000, column = cell / 1000;
      if (row >= int(movie_.items.size())) continue;
      Item& it = movie_.items[size_t(row)];
      int value = 0;
      switch (column) {
        case 3:
          if (!whole_in(ask_number("Starting no.", number(it.start_frame)), 1, kMaxFrame, value)) {
            show_message(kMsgWrongInput);
            break;
          }
          it.start_frame = value;
          modified_ = true;
          break;
        case 4:
          // The setter runs only when the number was accepted, and its own refusal gives the same
          // message.
          if (!whole_in(ask_number("Frame no.", number(std::abs(it.frame_count))), 1, kMaxFrame, value) ||
              !set_item_frames(it, value)) {
            show_message(kMsgWrongInput);
            break;
          }
          modified_ = true;
          break;
        case 5: edit_colour(it); break;
        default: modified_ = true; break;
      }
    }
  }

  void delete_motion() {
    sounds_shown_ = false;
    const int cell = ui::pick_editing_table(movie_table(movie_, file_part(path_)), kDeleteMotionPrompt, row_);
    // The picked column does not matter; the row alone names the item. The question comes before
    // anything is removed.
    if (cell < 0 || !confirmed(kMsgDeleteItem)) return;
    if (delete_item(movie_, cell % 1000)) modified_ = true;
  }

  void add_motions() {
    sounds_shown_ = false;
    bool textured = false;
    // New items follow the movie: one textured item is enough to make Add Motions ask for textured
    // models.
    for (const Item& it : movie_.items) textured = textured || !it.textures.empty();
    Builder b(movie_, textured, kAddMotionLimit);
    const std::string picture = background_for(path_);
    // The builder gets the movie's picture up front, so each added motion is checked against it,
    // although this builder has added no item yet.
    b.set_background(picture);
    b.set_background_path(picture);
    const size_t before = movie_.items.size();
    std::string name;
    for (;;) {
      const int item = ui::menu_call_abortable(kAddMotionsTitle, 3, kAddMotionsItems);
      if (item < 0 || item == 3) break;
      if (!b.room()) break;
      if (item == 1) b.select_model(name);
      else if (item == 2) b.select_motion();
    }
    // The items hold their own model copies, so the last model opened here can be closed before
    // the table returns.
    if (models::model_arrays_exist()) models::close_model(name);
    if (movie_.items.size() != before) modified_ = true;
    if (!background::background_loaded()) open_picture(picture);
  }

  void edit_sounds() {
    sounds_shown_ = true;
    for (;;) {
      const int cell = ui::pick_editing_table(sound_table(movie_, file_part(path_)), kEditSoundPrompt, sound_row_);
      if (cell < 0) break;
      const int row = cell % 1000, column = cell / 1000;
      if (row >= int(movie_.sounds.size())) continue;
      Sound& s = movie_.sounds[size_t(row)];
      int value = 0;
      if (column == 3) {
        if (!whole_in(ask_number("Starting no.", number(s.start)), 1, kMaxFrame, value)) {
          show_message(kMsgWrongInput);
          continue;
        }
        move_sound(s, value);
      } else if (column == 4) {
        // Computed in long long, as in sound_table, so frames read from disk cannot overflow the
        // subtraction.
        const long long length = static_cast<long long>(s.end) - s.start;
        if (!whole_in(ask_number("Frame no.", std::to_string(length)), 1, kMaxFrame, value)) {
          show_message(kMsgWrongInput);
          continue;
        }
        // The start stays and the end moves: start 10 with 50 frames gives end 60.
        s.end = s.start + value;
      } else {
        // Columns other than 3 and 4 all lead to the loop flag. Rejected input uses continue,
        // which skips the modified_ line at the bottom.
        if (!whole_in(ask_number("Loop (1/0)", s.loop ? "1" : "0"), 0, 1, value)) {
          show_message(kMsgWrongInput);
          continue;
        }
        s.loop = value == 1;
      }
      modified_ = true;
    }
  }

  void delete_sound_row() {
    sounds_shown_ = true;
    const int cell = ui::pick_editing_table(sound_table(movie_, file_part(path_)), kDeleteSoundPrompt, sound_row_);
    if (cell < 0 || !confirmed(kMsgDeleteItem)) return;
    if (delete_sound(movie_, cell % 1000)) modified_ = true;
  }

  void add_sound_row() {
    const size_t before = movie_.sounds.size();
    add_sound_dialog(movie_);
    if (movie_.sounds.size() != before) modified_ = true;
    sounds_shown_ = true;
  }

  void show_movie() {
    bool textured = false;
    for (const Item& it : movie_.items) textured = textured || !it.textures.empty();
    show(movie_, textured);
  }

  void save() {
    // The number must be taken over: replacing entry 2 of 5 makes it entry 5, and saving again
    // with 2 would drop a different movie. A failed save keeps modified_ set, so leaving still
    // asks.
    const int written = write(path_, movie_, entry_);
    if (written > 0) {
      entry_ = written;
      modified_ = false;
    }
  }

  // The picture's polygon file read again and put into every item, projected in the item's own view.
  void update_polygons() {
    const std::string picture = background_for(path_);
    background::load_depth_polygons(picture);
    // A copy, not a reference, because the loop overwrites the live view for each item.
    const render::ViewState kept = view();
    // For each item the order is fixed: set its view, project the polygons, copy them. The first
    // list is the same for all items, while the second differs with the view.
    for (Item& it : movie_.items) {
      std::array<float, 12> r;
      std::copy_n(it.record.begin(), 12, r.begin());
      render::set_rotation(r);
      render::set_pan({it.record[12], it.record[13], it.record[14]});
      if (it.record[kRecordScale] > 0 && std::isfinite(it.record[kRecordScale]))
        render::set_model_scale(it.record[kRecordScale]);
      if (background::depth_polygon_lists_exist()) background::reproject_depth_polygons();
      copy_polygons(it);
    }
    render::set_rotation(kept.rotation);
    render::set_pan(kept.pan);
    render::set_model_scale(kept.model_scale);
    // The shared screen list still shows the last item's view, so it is projected once more for
    // the restored one.
    if (background::depth_polygon_lists_exist()) background::reproject_depth_polygons();
    modified_ = true;
    show_message(kMsgPolygonsUpdated);
  }

  // Previous Menu: false when the user keeps the unsaved changes.
  bool leave() {
    if (open_ && modified_ && !confirmed(kMsgNotSaved)) return false;
    close();
    return true;
  }

 private:
  // Discards without asking, so callers confirm unsaved changes first.
  void close() {
    movie_ = Movie{};
    open_ = modified_ = false;
    path_.clear();
    entry_ = 0;
    background::close_background();
    render::scene_redraw(render::kRedrawPlain);
  }

  void edit_colour(Item& it);

  std::string& name_;
  Movie movie_;
  std::string path_;
  int entry_ = 0;
  bool open_ = false;
  bool modified_ = false;
  bool sounds_shown_ = false;
  int row_ = 0, sound_row_ = 0;
};

// The model colour of an item in the colour slider panel: the item's model copy
// is shown alone in its own view with no model store behind it (so the panel's
// Save writes nothing anywhere) and the depth polygons set aside; the colour the
// panel leaves becomes the item's. The view, the colours and the polygons are
// put back afterwards.
void Editor::edit_colour(Item& it) {
  if (!it.model) return;
  if (models::model_arrays_exist()) models::close_model(name_);
  // v refers to the live view, so each value to be restored is copied out now, before the calls
  // below change it.
  const render::ViewState& v = view();
  const std::array<float, 12> rotation = v.rotation;
  const std::array<float, 3> pan = v.pan;
  const float scale = v.model_scale;
  const std::array<float, 3> colour = v.model_colour;
  const std::array<int, 3> sliders = v.slider;
  // Copied before the lists are emptied on the next line; the span would otherwise no longer hold
  // the polygons.
  const std::vector<float> polygons(background::screen_list().begin(), background::screen_list().end());
  background::empty_depth_polygons();
  model::ModelState shown;
  shown.model = *it.model;
  shown.size = it.record[kRecordModelSize];
  render::attach_model(&shown);
  render::mark_first_frame();
  std::array<float, 12> r;
  std::copy_n(it.record.begin(), 12, r.begin());
  render::set_rotation(r);
  // The pan stays at zero instead of the item's own, which is in record words 12..14.
  render::set_pan({0.0f, 0.0f, 0.0f});
  if (it.record[kRecordScale] > 0 && std::isfinite(it.record[kRecordScale]))
    render::set_model_scale(it.record[kRecordScale]);
  std::array<float, 3> c{};
  for (size_t k = 0; k < 3; ++k) {
    const float f = it.record[size_t(kRecordColour) + k];
    c[k] = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
  }
  render::set_model_colour(c);
  render::scene_redraw(render::kRedrawColour);
  display::slider_panel(display::kPanelColour);
  const std::array<float, 3> chosen = view().model_colour;
  // Compared with the clamped colour that was shown. Leaving the panel without a change therefore
  // keeps the record as it is, even where a stored value lay outside 0..1.
  if (chosen != c) {
    std::copy(chosen.begin(), chosen.end(), it.record.begin() + kRecordColour);
    modified_ = true;
  }
  // Must happen before returning: shown is a local object, and the renderer would otherwise keep a
  // pointer to it after it is gone.
  render::attach_model(nullptr);
  render::mark_first_frame();
  render::set_rotation(rotation);
  render::set_pan(pan);
  render::set_model_scale(scale);
  render::set_model_colour(colour);
  render::set_sliders(sliders);
  if (!polygons.empty()) background::set_screen_list(polygons);
  render::scene_redraw(render::kRedrawPlain);
}

}  // namespace

// Returns the choice that ended the menu: 11 for Previous Menu, negative when aborted.
int edit_movies(std::string& name) {
  Editor e(name);
  int item = 11;
  render::scene_redraw(render::kRedrawPlain);
  for (;;) {
    e.draw_table();
    item = ui::menu_call_abortable(kEditMoviesTitle, 11, kEditMoviesItems);
    if (item < 0) {
      e.leave();
      break;
    }
    if (item == 11) {
      if (!e.leave()) continue;
      break;
    }
    // This check stands in for one in each Editor method: choices 2 to 10 work on movie_ and
    // path_, which are empty until a file is opened.
    if (item >= 2 && item <= 10 && !e.open()) {
      show_message(kMsgOpenMovieFirst);
      continue;
    }
    switch (item) {
      case 1: e.open_file(); break;
      case 2: e.edit_cells(); break;
      case 3: e.delete_motion(); break;
      case 4: e.add_motions(); break;
      case 5: e.edit_sounds(); break;
      case 6: e.delete_sound_row(); break;
      case 7: e.add_sound_row(); break;
      case 8:
        e.show_movie();
        redraw();
        break;
      case 9: e.save(); break;
      case 10: e.update_polygons(); break;
      default: break;
    }
  }
  return item;
}

// --- Delete Movie and the Movie Motion menu ---

int delete_movie_menu() {
  // Returns 0 once the entry is deleted and -1 otherwise, including cancels. Movies without side
  // data are accepted here, unlike in the editor, and the entry is not parsed after picking, so a
  // damaged one can be removed.
  std::string path;
  ui::file_dialog(path, ui::kFileMovie);
  if (path.empty()) return -1;
  base::Result<MovieFiles> f = open_movie_files(path);
  if (!f) {
    ui::show_message(kMsgOpenFailed, f.status().to_text());
    return -1;
  }
  if (f->count() == 0) {
    show_message(kMsgFileEmpty);
    return -1;
  }
  const int k = pick_movie(kPickMovieTitle, *f);
  int result = -1;
  if (k >= 1 && confirmed(kMsgDeleteItem)) {
    if (base::Status s = delete_movie(path, k); !s) ui::show_message(kMsgOpenFailed, s.to_text());
    else result = 0;
  }
  render::scene_redraw(render::kRedrawPlain);
  return result;
}

int movie_motion_menu(std::string& name) {
  // The workspace is emptied on entry and again on exit, so neither a model nor a picture carries
  // over between this menu and its caller.
  reset_workspace(name);
  int item = 5;
  for (;;) {
    item = ui::menu_call_abortable(kMovieMotionTitle, 5, kMovieMotionItems);
    if (item < 0 || item == 5) break;
    switch (item) {
      case 1:
        if (confirmed(kMsgWithoutTexture)) create_movie(false, name);
        break;
      case 2: create_movie(true, name); break;
      case 3: edit_movies(name); break;
      case 4: delete_movie_menu(); break;
      default: break;
    }
  }
  reset_workspace(name);
  return item;
}

}  // namespace movie
