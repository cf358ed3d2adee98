/*
 * Plays a movie frame by frame: each frame draws the items in turn, placed along their paths, with
 * sound, motion blur, background changes and pacing. play_movie opens a PlaybackScope, which keeps
 * the user's view, light, model and textures, then hands a Playback to its run method. That
 * prepares per-item data once and loops over the frames until the end, a pause, a stop or a
 * texture request. Effects and progress live in one static PlayerState and outlast a playback, so
 * a paused movie can go on where it left off. The remaining functions compute blur passes, loop
 * flags and picture names, and open a model's info page.
 */
#include "movie/player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "background/background.h"
#include "background/depth_polygons.h"
#include "base/notify.h"
#include "base/paths.h"
#include "core/state.h"
#include "image/image_file.h"
#include "image/locate.h"
#include "model/model_state.h"
#include "models/open_flow.h"
#include "motion/curve.h"
#include "motion/placement.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "render/effects.h"
#include "render/frame_capture.h"
#include "render/view_changes.h"
#include "texture/frame_clip.h"
#include "texture/textures.h"
#include "ui/batch.h"
#include "ui/file_dialog.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"

namespace movie {

namespace {

using Clock = std::chrono::steady_clock;

// The one player state of the program. Playback writes it while it runs, and set_play_effects and
// reset_player write it from outside.
PlayerState& ps() {
  static PlayerState s;
  return s;
}

// Squared distances that make a path closed: its ends within 1e-3, its middle away from its start.
constexpr double kClosedEnds = 1e-6;
// Squared, so the middle has to lie more than about 3.2e-5 from the start. An item that stays in
// one place has meeting ends too, and this bound keeps it from counting as a loop.
constexpr double kOpenMiddle = 1e-9;
// Blur weight of the current position by level 1, 2, 3.
constexpr float kBlurCurrentWeight[] = {0.3f, 0.5f, 0.8f};
// The light position of the default display settings.
constexpr std::array<float, 3> kDefaultLight{0, 0, 1000};
// Longest launcher argument (the launcher reads 256 bytes with the zero).
constexpr size_t kMaxArgument = 255;

// A reference to the live state, not a snapshot: a value needed after drawing has changed it, such
// as the model scale, must be copied first.
const render::ViewState& view() { return core::state().view; }

// Item record words 0..11, 12..14.
std::array<float, 12> record_rotation(const Item& it) {
  std::array<float, 12> r{};
  std::copy_n(it.record.begin(), 12, r.begin());
  return r;
}
std::array<float, 3> record_pan(const Item& it) { return {it.record[12], it.record[13], it.record[14]}; }

// The view an item was made in, for its placement.
motion::PlacementView item_view(const Item& it) {
  // The drawing size is read when the playback is prepared and stays fixed for it. A pixel unit
  // that is zero or negative becomes 1, because blur_and_draw divides by it.
  motion::PlacementView pv;
  pv.frame.rotation = record_rotation(it);
  pv.frame.pan = record_pan(it);
  pv.frame.pixel_unit = it.record[kRecordPixelUnit] > 0 ? it.record[kRecordPixelUnit] : 1.0f;
  pv.frame.width = ui::drawing_width();
  pv.frame.height = ui::drawing_height();
  pv.base_scale = it.record[kRecordScale];
  return pv;
}

// What play_movie computes once per playback for an item.
struct Prepared {
  motion::PlacementView pv;
  // Computed once from the curve and the view, then handed to motion::place for each placement of
  // the item.
  motion::Vec r{};
  motion::ArcTable table;
  ItemTiming timing;
  std::vector<float> keys;
  std::vector<texture::Slot> slots;  // the item's textures as the texture slots hold them
};

// Triangles of the global model array (its header's count, within the array).
size_t triangles_of(const std::vector<float>& a) {
  // The comparison is negated so that a NaN count gives 0 as well. A header that claims 500
  // triangles over an array holding 300 records yields 300, which keeps the rotation inside the
  // array.
  if (a.size() < size_t(model::kHeaderFloats) || !(a[model::kNtIndex] > 0)) return 0;
  return std::min(size_t(a[model::kNtIndex]), model::record_count(a));
}

// Whether the model part of an item's name (without folder) starts with "pause", any case.
bool pause_marker(const Item& it) {
  const std::string name = base::file_name_of(it.model_name);
  if (name.size() < 5) return false;
  // Compares the first five characters, so "Pause_2" and "PAUSE" match while a name shorter than
  // five never does.
  for (size_t k = 0; k < 5; ++k)
    if (std::tolower(static_cast<unsigned char>(name[k])) != "pause"[k]) return false;
  return true;
}

// Uses the error_code form, so an unreadable path gives false instead of throwing. A folder of
// that name gives false too.
bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Draws an item's path (100 samples, red) over the shown frame in the item's view, which is current.
void draw_path(const Item& it) {
  float prev[3] = {0, 0, 0};
  for (int k = 0; k < 100; ++k) {
    motion::CurvePoint c;
    // Samples run from 0/99 to 99/99, so both path ends are included and 99 segments join them. A
    // curve that can't be evaluated ends the drawing at that sample.
    if (!motion::evaluate(it.curve, double(k) / 99.0, c)) break;
    const float p[3] = {float(c.p[0]), float(c.p[1]), float(c.p[2])};
    if (k > 0) ui::projected_segment(prev, p, ui::kPenRed);
    std::copy(p, p + 3, prev);
  }
  platform::update_view();
}

// The slots now hold a movie's textures: they are deleted when playback ends.
void note_movie_textures();

// One playback of a range; the members hold what stays from frame to frame.
class Playback {
 public:
  // Keeps references only: the movie, the options and the params vector must outlive the object.
  Playback(Movie& m, const PlayOptions& o, std::vector<double>& params) : m_(m), o_(o), params_(params) {}

  int run(int& first, int end);

 private:
  void prepare();
  void sounds(int j);
  bool make_current(size_t i, int j);
  void item_frame(size_t i, int j, bool last);
  void place_and_draw(size_t i, double x);
  void blur_and_draw(size_t i, double x);
  void draw_scene(size_t i);
  void turn_clip_data(const motion::Mat& m) const;
  void moving_background();
  void capture();
  bool interrupted() const;

  Movie& m_;
  const PlayOptions& o_;
  std::vector<double>& params_;
  std::vector<Prepared> prep_;
  // Set by make_current, seen by interrupted and cleared by run when it turns the marker into a
  // pause.
  bool marker_pause_ = false;
  // Lasts for this object only, so a later playback tries to capture again if capture is switched
  // on.
  bool capture_failed_ = false;
};

void Playback::prepare() {
  const std::vector<bool> flags = loop_flags(m_, o_.early_release);
  // std::vector<bool> packs its values into bits and can't back a span of bool, hence the copy
  // into a plain array. The array must stay alive until timings returns.
  const std::unique_ptr<bool[]> loops(new bool[flags.size() + 1]);
  std::copy(flags.begin(), flags.end(), loops.get());
  const std::vector<ItemTiming> t = timings(m_, std::span<const bool>(loops.get(), flags.size()));
  prep_.assign(m_.items.size(), {});
  for (size_t i = 0; i < m_.items.size(); ++i) {
    const Item& it = m_.items[i];
    Prepared& p = prep_[i];
    p.pv = item_view(it);
    // A path projected on a depth polygon keeps its model on that polygon's plane.
    p.pv.polygons = it.first_polygons;
    // The reference vector and the arc table are both worked out from p.pv, so the view has to be
    // complete before these calls.
    p.r = motion::reference_vector(it.curve, p.pv);
    motion::build_arc_table(it.curve, p.pv.frame, p.table);
    p.timing = t[i];
    p.keys = it.keys;
    if (o_.textured)
      for (const Texture& tx : it.textures) p.slots.push_back({tx.file, tx.triangles, tx.clip});
  }
  // -1 marks an item that has not been placed yet; placing it overwrites the entry with its curve
  // parameter.
  params_.assign(m_.items.size(), -1.0);
}

// Called once per frame, but acts only when the sound number changes. Numbers count from 1, and 0
// means that no sound belongs to the frame.
void Playback::sounds(int j) {
  const int k = sound_at(m_.sounds, j);
  if (k == ps().playing_sound) return;
  if (ps().playing_sound != 0) player_hooks().stop_sound();
  // Recorded before the file is looked up, so a missing file is reported once and not again on
  // each frame the sound covers.
  ps().playing_sound = k;
  if (k == 0) return;
  const Sound& s = m_.sounds[size_t(k - 1)];
  std::string path = s.file;
  image::LocateContext ctx;
  ctx.reference_path = o_.movie_file;
  if (image::locate_data_file(path, false, ui::kFileSound, ctx) == image::kLocateNotFound) {
    base::progress(s.file);
    return;
  }
  player_hooks().play_sound(path, s.loop);
}

// Loads the item's model afresh and sets the view, depth polygons, colour and textures it was made
// with. The reload matters: placing rotates the loaded triangles in place, so without it the
// rotations would add up from frame to frame.
bool Playback::make_current(size_t i, int j) {
  const Item& it = m_.items[i];
  if (!it.model) return false;
  models::load_playback_model(*it.model, it.record[kRecordModelSize]);
  render::set_rotation(record_rotation(it));
  render::set_pan(record_pan(it));
  render::set_model_scale(it.record[kRecordScale]);
  background::set_depth_lists(it.first_polygons, it.second_polygons);
  ui::set_pixel_unit(it.record[kRecordPixelUnit]);
  render::set_model_colour({it.record[kRecordColour], it.record[kRecordColour + 1], it.record[kRecordColour + 2]});
  if (o_.textured) {
    note_movie_textures();
    // A picture missing from the movie table leaves its slot out; the others are drawn.
    if (prep_[i].slots.empty()) texture::set_texture_count(0);
    else texture::switch_movie_textures(prep_[i].slots);
  } else {
    // An untextured show only sets the count to zero. The slots are not marked as a movie's, so
    // the scope's end can give the model its own count back.
    texture::set_texture_count(0);
  }
  // A marker item pauses the movie at its first frame.
  const ItemTiming& t = prep_[i].timing;
  const int n = std::abs(t.frame_count);
  const int effective = t.loops && n > 0 && j >= t.start_frame ? (j - t.start_frame) % n + t.start_frame - 1 : j;
  if (effective == 0 && pause_marker(it)) marker_pause_ = true;
  return true;
}

void Playback::turn_clip_data(const motion::Mat& m) const {
  // The textured slots' clip data turns with the triangles for the frame; the
  // drawing puts it back before the next item switches its slots in.
  if (o_.textured && texture::texture_count() > 0) texture::turn_clip_data(m);
}

void Playback::draw_scene(size_t i) {
  if (o_.draw_instead) return o_.draw_instead(view().draw_mode);
  const int count = o_.textured ? texture::texture_count() : 0;
  // A negative result means the textured drawing did not happen, and the item is drawn in plain
  // colour below instead.
  if (count > 0 && render::draw_textured_frame(-count) >= 0) return;
  // The light where the model window has it for this item's view: on the viewer's side.
  render::set_up_viewer_light(m_.items[i].record[kRecordScale]);
  render::scene_redraw(render::kRedrawColour);
}

// Needs make_current to have loaded an unrotated model. The order is fixed: rotate the triangles,
// turn the clip data by the same matrix, set the placement, draw, then restore the clip data for
// the next item.
void Playback::place_and_draw(size_t i, double x) {
  Prepared& p = prep_[i];
  const motion::Placement pl = motion::place(m_.items[i].curve, p.keys, p.r, p.pv, x, &p.table, true);
  // Hands the caller the curve parameter reached, not the fraction x that was asked for.
  params_[i] = pl.t;
  std::vector<float>& a = models::placement_model_array();
  motion::rotate_triangles(a, triangles_of(a), pl.m);
  turn_clip_data(pl.m);
  render::set_frame_placement(pl.model_scale, pl.pan_divisor, pl.replay, pl.saved_z);
  draw_scene(i);
  texture::restore_clip_data();
}

// Draws the item several times along the stretch of path just behind its position and blends the
// results. The trail is first taken at full length, measured on the screen in pixels, then
// shortened if it is too long.
void Playback::blur_and_draw(size_t i, double x) {
  Prepared& p = prep_[i];
  const Item& it = m_.items[i];
  const double t = motion::arc_lookup(p.table, it.curve, x);
  params_[i] = t;
  const int n = std::abs(it.frame_count);
  double trail = blur_trail(n, 0);
  // Close to the start of the path the full trail would begin before it. It is then not measured,
  // and blur_passes drops the positions below zero.
  if (t - trail >= 0) {
    motion::CurvePoint a, b;
    if (motion::evaluate(it.curve, t - trail, a) && motion::evaluate(it.curve, t, b)) {
      const motion::Vec va = motion::to_view(p.pv.frame, a.p), vb = motion::to_view(p.pv.frame, b.p);
      const double d = std::hypot(va[0] - vb[0], va[1] - vb[1]) / double(p.pv.frame.pixel_unit);
      trail = blur_trail(n, d);
    }
  }
  const std::vector<BlurPass> passes = blur_passes(t, trail, ps().effects.motion_blur);
  const float base = view().model_scale;
  render::accumulate_frames(
      int(passes.size()), [&](int k) { return passes[size_t(k)].weight; },
      [&](int k) {
        // Each pass reloads the model, since the pass before it rotated the triangles in place.
        models::load_playback_model(*it.model, it.record[kRecordModelSize]);
        // No arc table here: the pass positions are curve parameters already, because arc_lookup
        // converted x above. Passing the table would convert them a second time.
        const motion::Placement pl = motion::place(it.curve, p.keys, p.r, p.pv, passes[size_t(k)].t, nullptr, true);
        std::vector<float>& arr = models::placement_model_array();
        motion::rotate_triangles(arr, triangles_of(arr), pl.m);
        turn_clip_data(pl.m);
        render::set_frame_placement(pl.model_scale, pl.pan_divisor, pl.replay, pl.saved_z);
        draw_scene(i);
        texture::restore_clip_data();
        // Each pass must start from the item's own scale, not from the one the previous placement
        // left.
        render::set_model_scale(base);
        return true;
      });
}

// Effect value m shows picture m + 1: at 1 the second picture replaces the background in place.
// run counts the value up after each frame, and the series ends at kMaxMovingPictures.
void Playback::moving_background() {
  PlayerState& s = ps();
  const int m = s.effects.moving_background;
  if (m < 1 || m + 1 > kMaxMovingPictures) return;
  const std::string& bg = core::state().background.file_name;
  if (bg.empty()) return;
  // The base name is taken from the background when a series starts and kept from then on. Later
  // names are built from it, not from the picture shown last. The second picture decides the type:
  // if no bmp of it exists, the series is taken as jpg.
  if (m == 1 || s.moving_name.empty()) {
    s.moving_name = base::change_extension(bg, "bmp");
    if (!exists(moving_background_name(s.moving_name, 2))) s.moving_name = base::change_extension(bg, "jpg");
  }
  const std::string name = moving_background_name(s.moving_name, m + 1);
  if (name.empty() || name == s.moving_shown) return;
  // Noted before reading, so an unreadable picture is tried once and not again for each item of
  // the frame.
  s.moving_shown = name;
  base::Result<image::Picture> pic = image::read_image_file(name);
  if (!pic || !image::has_pixels(*pic)) return;  // the picture in place stays
  // Fitting comes before the header is read below, so that width and height describe the pixels
  // handed over. The bgr flag follows from the fitting result; keep the two together.
  const bool fitted = image::fit_to_window(*pic, view().window_width, view().window_height) >= 0;
  render::BackgroundPicture b;
  b.width = pic->header.width;
  b.height = pic->header.height;
  b.bgr = !fitted;
  b.pixels = std::move(pic->pixels);
  render::set_background_picture(std::move(b));
}

// Called after the last item only, when the frame is complete.
void Playback::capture() {
  if (!render::frame_capture_on() || capture_failed_) return;
  const base::Status s = render::save_shown_frame();
  if (s.ok()) return;
  // Capture is off now: the user hears of it once and the View menu follows.
  capture_failed_ = true;
  render::report_capture_failure(s);
}

// Draws one item of frame j, or finishes the frame without a model when the item is not shown or
// has none. An empty last item must still capture, since the earlier items may have drawn
// something.
void Playback::item_frame(size_t i, int j, bool last) {
  // The qualified name is needed: inside the class, item_frame alone would find this method.
  const ItemFrame f = movie::item_frame(prep_[i].timing, j);
  if (!f.shown || !m_.items[i].model) {
    if (o_.draw_instead) o_.draw_instead(view().draw_mode);
    else render::finish_frame_without_model();
    if (last) capture();
    return;
  }
  // Copied by value before the placement changes the scale, and put back once the item is drawn.
  const float base = view().model_scale;
  if (ps().effects.motion_blur > 0) blur_and_draw(i, f.x);
  else place_and_draw(i, f.x);
  moving_background();
  if (last) capture();
  render::set_model_scale(base);
  render::end_frame_placement();
}

bool Playback::interrupted() const {
  const core::State& s = core::state();
  if (s.commands.stop_request != 0 || s.commands.pause_request != 0 || marker_pause_) return true;
  // A resized window stops the playback, as the prepared views hold the old drawing size. During a
  // batch the size is not looked at.
  return !ui::batch_playing() && ui::window_size_changed() != 0;
}

// Plays frames first to end - 1, counted from 0. A negative first asks for the whole movie. On a
// pause or a texture request, first receives the frame reached, so passing it back resumes there:
// a pause at frame 12 returns 12, and that frame is drawn again.
int Playback::run(int& first, int end) {
  PlayerState& s = ps();
  prepare();
  const int frames = movie_frame_count(timings(m_));
  if (first < 0) {
    first = 0;
    end = frames;
  }
  end = std::min(end, frames);
  const int items = int(m_.items.size());
  render::set_background_visible(std::max(items, 1));
  if (o_.textured && !o_.draw_instead && platform::model_window_exists()) render::set_up_textured_state();
  // Remembered so that a change during playback can be told from the value the movie started with.
  const int texture_request = core::state().commands.texture_request;
  const auto period = std::chrono::milliseconds(std::max(core::state().motion.frame_period_ms, 1));
  const Clock::time_point start = Clock::now();
  Clock::time_point deadline = start;
  s.running = true;
  s.moving_shown.clear();
  int result = kPlayedToEnd;
  bool completed = true;
  for (int j = first; j < end; ++j) {
    s.frame = j;
    // The angle is computed from the frame number, not added up, so a resumed movie continues at
    // the right one: a step of 2 gives 20 at frame 10.
    if (s.effects.background_step != kNoRotation) render::set_background_rotation(s.effects.background_step * float(j));
    if (!o_.silent) sounds(j);
    bool stop = false;
    for (int i = 0; i < items && !stop; ++i) {
      // Tells the drawing where the item stands in the frame: three items get 1, 0 and 2, and a
      // sole item, first and last at once, gets 3. Modes from 2 up therefore mean that the frame
      // is complete, which is when pacing happens.
      const int mode = items == 1 ? 3 : i == 0 ? 1 : i == items - 1 ? 2 : 0;
      render::set_draw_mode(mode);
      const ItemTiming& t = prep_[size_t(i)].timing;
      // Start frames count from 1 and j from 0. An item with start 1 and 60 frames is active for j
      // from 0 to 59; a looping one stays active after that.
      const bool active = j + 1 >= t.start_frame && (j + 1 < std::abs(t.frame_count) + t.start_frame || t.loops);
      if (active) make_current(size_t(i), j);
      item_frame(size_t(i), j, i == items - 1);
      if (mode >= 2 && !o_.no_pacing) {
        // Sleep to the frame's deadline; a late frame starts the next one at once.
        deadline += period;
        const Clock::time_point now = Clock::now();
        if (deadline > now) std::this_thread::sleep_until(deadline);
        else deadline = now;
      }
      ui::animation_pump();
      // Tested after each item, so a stop can leave the frame with its later items undrawn.
      stop = interrupted();
    }
    // A one-frame movie is a still: the last item's path is shown over it.
    if (frames == 1 && !o_.draw_instead && platform::model_window_exists()) draw_path(m_.items.back());
    const core::State& st = core::state();
    if (s.effects.moving_background >= 1 && s.effects.moving_background < kMaxMovingPictures)
      ++s.effects.moving_background;
    // Looked at before the stop request: when both are set the playback pauses, and the stop
    // request stays set.
    if (st.commands.pause_request != 0 || marker_pause_) {
      player_hooks().clear_pause_request();
      marker_pause_ = false;
      result = kPlayPaused;
      first = j;
      completed = false;
      break;
    }
    if (st.commands.texture_request != texture_request) {
      result = kPlayTextureRequest;
      first = j;
      completed = false;
      break;
    }
    // A stop or a resized window keeps kPlayedToEnd as the result and leaves first alone, so the
    // caller sees an ended movie.
    if (stop) {
      if (st.commands.stop_request != 0) player_hooks().clear_stop_request();
      completed = false;
      break;
    }
  }
  // Holds the last frame until the minimum time since the start has passed: a 2 second movie with
  // a minimum of 5 waits 3 more. The value is used once, then set back to -1. An interrupted
  // playback neither waits nor uses it up.
  if (completed && s.effects.minimum_seconds >= 0) {
    std::this_thread::sleep_until(start + std::chrono::duration<double>(s.effects.minimum_seconds));
    s.effects.minimum_seconds = -1;
  }
  // Reached on each way out of the loop, so sound, draw mode and background rotation are reset
  // after a pause too.
  if (s.playing_sound != 0) player_hooks().stop_sound();
  s.playing_sound = 0;
  s.running = false;
  s.frame = -1;
  render::set_background_visible(1);
  render::set_draw_mode(render::kDrawModeNormal);
  render::set_background_rotation(render::kUnset);
  return result;
}

// What a playback scope puts back.
struct Kept {
  // Scopes alive at the moment. Only the outermost one saves and restores.
  int depth = 0;
  std::array<float, 12> rotation{};
  std::array<float, 3> pan{};
  float scale = -1;
  std::array<float, 3> colour{};
  std::array<float, 3> light{};
  float pixel_unit = 0;
  std::vector<float> polygons;
  int textures = 0;
  bool movie_textures = false;  // the slots hold a movie's textures
};

Kept& kept() {
  static Kept k;
  return k;
}

// Tells the end of the scope to delete the textures, because the slots no longer hold the user's
// own.
void note_movie_textures() { kept().movie_textures = true; }

}  // namespace

const PlayerState& player_state() { return ps(); }

// Replaces the record only; no hook is called, so a sound being played is not stopped here.
void reset_player() { ps() = PlayerState{}; }
void set_menu_shown(bool shown) { ps().menu_shown = shown; }

// Playback calls these without testing them, so they must be callable before a movie is played.
PlayerHooks& player_hooks() {
  static PlayerHooks h;
  return h;
}

// Scopes may nest: a caller that holds one around several play_movie calls keeps the user's state
// saved once, not overwritten by a movie's values.
PlaybackScope::PlaybackScope() {
  Kept& k = kept();
  if (k.depth++ > 0) return;
  const core::State& s = core::state();
  k.rotation = s.view.rotation;
  k.pan = s.view.pan;
  k.scale = s.view.model_scale;
  k.colour = s.view.model_colour;
  // Saved before the default light is set, so a program without a light goes back to having none.
  k.light = s.view.light;
  // A program that has not lit a model yet lights movies as the default display settings do.
  if (k.light[0] == render::kUnset) render::set_light(kDefaultLight);
  k.pixel_unit = s.ui.pixel_unit;
  k.polygons = s.background.depth_polygons;
  k.textures = texture::texture_count();
  models::begin_playback_model();
}

// Ends the playback model first, then puts the view back, in the outermost scope only.
PlaybackScope::~PlaybackScope() {
  Kept& k = kept();
  if (--k.depth > 0) return;
  models::end_playback_model();
  render::set_rotation(k.rotation);
  render::set_pan(k.pan);
  render::set_model_scale(k.scale);
  render::set_model_colour(k.colour);
  render::set_light(k.light);
  ui::set_pixel_unit(k.pixel_unit);
  // The saved array holds both depth lists one after the other and is split at kDepthListFloats.
  // With another size there were no complete lists to restore, and those a movie left behind are
  // emptied.
  if (k.polygons.size() == size_t(background::kDepthArrayFloats)) {
    const std::span<const float> all(k.polygons);
    background::set_depth_lists(all.first(background::kDepthListFloats), all.subspan(background::kDepthListFloats));
  } else if (background::depth_polygon_lists_exist()) {
    background::empty_depth_polygons();
  }
  if (k.movie_textures) texture::delete_all_textures();
  else texture::set_texture_count(k.textures);
  // Has to come last: the spans above point into k.polygons, and the reset also clears the movie
  // texture mark for the next playback.
  k = Kept{};
}

// An item loops when its path is closed: a circle does, while an open path or a model standing
// still does not. A curve that can't be evaluated keeps false.
std::vector<bool> loop_flags(const Movie& m, bool early_release) {
  std::vector<bool> loops(m.items.size(), false);
  if (early_release) return loops;
  for (size_t i = 0; i < m.items.size(); ++i) {
    motion::CurvePoint a, b, c;
    const std::vector<float>& curve = m.items[i].curve;
    if (!motion::evaluate(curve, 0, a) || !motion::evaluate(curve, 1, b) || !motion::evaluate(curve, 0.5, c)) continue;
    auto d2 = [](const motion::Vec& p, const motion::Vec& q) {
      const motion::Vec d = motion::sub(p, q);
      return motion::dot(d, d);
    };
    loops[i] = d2(a.p, b.p) < kClosedEnds && d2(a.p, c.p) > kOpenMiddle;
  }
  return loops;
}

int play_movie(Movie& m, int& first, int end, std::vector<double>& params, const PlayOptions& options) {
  if (m.items.empty()) return kPlayedToEnd;
  // Declared before the Playback, so it is destroyed after it and the user's state returns once
  // playing is over. An empty movie returns earlier and touches nothing.
  PlaybackScope scope;
  Playback p(m, options, params);
  return p.run(first, end);
}

void set_play_effects(const PlayEffects& e) {
  PlayerState& s = ps();
  // Compared with the old level before it is overwritten, so the message appears when blur is
  // switched on, not when its level changes.
  const bool blur_chosen = e.motion_blur > 0 && s.effects.motion_blur == 0;
  s.effects = e;
  s.effects.motion_blur = std::clamp(e.motion_blur, 0, 3);
  s.effects.moving_background = std::clamp(e.moving_background, 0, kMaxMovingPictures);
  // Forgets the old series, so the next one takes its name from the background then in place.
  s.moving_name.clear();
  if (blur_chosen) base::message(kMessageBlurNotRealTime);
}

// Writes n into the two characters before the extension: "sky01.bmp" with 12 gives "sky12.bmp".
// Below 10 only the last digit is written, so the base name should carry a 0 before it. Names with
// fewer than two characters there, or without an extension, give an empty string.
std::string moving_background_name(const std::string& name, int n) {
  if (n < 0 || n > kMaxMovingPictures) return {};
  const size_t start = name.size() - base::file_name_of(name).size();
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < start || dot - start < 2) return {};
  std::string out = name;
  if (n >= 10) out[dot - 2] = char('0' + n / 10);
  out[dot - 1] = char('0' + n % 10);
  return out;
}

// Length of the trail as a share of the path. A trail twice as long on screen as kBlurMaxPixels is
// halved; a pixel length of 0 means not measured and applies no limit. At least one frame is
// assumed, which avoids dividing by zero.
double blur_trail(int frame_count, double pixels_of_full_trail) {
  const int n = std::max(std::abs(frame_count), 1);
  double trail = kBlurTrailFrames / double(n);
  if (pixels_of_full_trail > 0 && kBlurMaxPixels / pixels_of_full_trail < 1.0)
    trail *= kBlurMaxPixels / pixels_of_full_trail;
  return trail;
}

// Returns positions from t backwards with their weights. At level 1 the current one weighs 0.3 and
// the others share 0.7 equally. A negative or NaN t gives no passes.
std::vector<BlurPass> blur_passes(double t, double trail, int level) {
  std::vector<BlurPass> out;
  if (!(t >= 0)) return out;
  const float w0 = kBlurCurrentWeight[std::clamp(level, 1, 3) - 1];
  const double step = std::max(trail, 0.0) / double(kBlurPasses - 1);
  float sum = 0;
  for (int f = 0; f < kBlurPasses; ++f) {
    const double at = t - f * step;
    if (at < 0) break;
    const float w = f == 0 ? w0 : (1.0f - w0) / float(kBlurPasses - 1);
    out.push_back({at, w});
    sum += w;
  }
  // Positions before the path's start were left out, so the weights are scaled to add up to 1
  // again. At t = 0 with a trail only the first pass remains, and its 0.3 becomes 1; otherwise the
  // item would look faint.
  for (BlurPass& p : out) p.weight /= sum;
  return out;
}

std::string launcher_argument(const std::string& page) {
  std::string arg = page.substr(0, kMaxArgument);
  std::replace(arg.begin(), arg.end(), ' ', '?');
  return arg;
}

// Looks beside the movie, not beside the model: for a movie in "films/" and the model "parts/gear"
// it tries "films/gear.htm", then "films/gear.html". Each failure shows a message and returns
// false.
bool show_info_page(const std::string& movie_file, const std::string& model_name) {
  const std::string page = base::folder_of(movie_file) + base::file_name_of(model_name);
  std::string found;
  for (const char* ext : {".htm", ".html"})
    if (exists(page + ext)) {
      found = page + ext;
      break;
    }
  if (found.empty()) {
    base::message(base::kMessageMissingFile, page + ".htm");
    return false;
  }
  // Refused here because launcher_argument would cut the name silently and the launcher would get
  // a different path.
  if (found.size() > kMaxArgument) {
    base::explain(base::Status::failure(found, "longer than the launcher takes (255 characters)"));
    base::message(base::kMessageMissingFile, found);
    return false;
  }
  if (!player_hooks().start_launcher("qorexec", {launcher_argument(found)})) {
    base::message(base::kMessageMissingFile, "qorexec");
    return false;
  }
  return true;
}

}  // namespace movie
