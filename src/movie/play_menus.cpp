/*
 * Runs the Play Motions menu, which opens a movie file, shows a movie picked from it, or plays a
 * numbered series of images. The opened movie file stays in one function-local static between menu
 * choices and is reset when the menu ends. A movie is shown by a Showing, whose run() alternates
 * between playing a range of frames and a pause menu that works on the current frame. Both paths
 * draw through play(), so the item parameters used for picking come from the latest drawing. Play
 * Frames loads its whole series into memory before its own menu starts.
 */
#include "movie/play_menus.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <thread>

#include "background/background.h"
#include "base/notify.h"
#include "base/number_text.h"
#include "base/paths.h"
#include "core/state.h"
#include "image/image_file.h"
#include "models/open_flow.h"
#include "motion/curve.h"
#include "motion/motion_menus.h"
#include "movie/movie_menus.h"
#include "movie/player.h"
#include "platform/dialogs.h"
#include "platform/frame.h"
#include "platform/surface.h"
#include "render/effects.h"
#include "render/frame_capture.h"
#include "render/view_changes.h"
#include "texture/textures.h"
#include "ui/batch.h"
#include "ui/file_dialog.h"
#include "ui/menu.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"
#include "ui/value_entry.h"

namespace movie {

namespace {

// Refreshes in a row after which the textures are built again.
constexpr int kRefreshesForTextures = 3;
// Show Info marks an item this many pixels above its path point.
constexpr int kInfoMarkPixels = 5;

const render::ViewState& view() { return core::state().view; }

// The error_code overload makes a path that can't be examined count as missing instead of
// throwing. A plain function, so its address can be handed to frame_series.
bool file_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The open movie file of the Play Motions menu.
struct OpenMovieFile {
  // Empty until a movie file opens successfully. A cancelled dialog or a failed open returns
  // before the assignment, so the file opened earlier stays usable.
  std::optional<MovieFiles> files;
};

OpenMovieFile& open_file() {
  static OpenMovieFile f;
  return f;
}

// Every picture name of the movie's items, in item order.
std::vector<std::string> texture_names(const Movie& m) {
  std::vector<std::string> names;
  for (const Item& it : m.items)
    for (const Texture& t : it.textures) names.push_back(t.file);
  return names;
}

bool has_textures(const Movie& m) {
  return std::any_of(m.items.begin(), m.items.end(), [](const Item& it) { return !it.textures.empty(); });
}

// A showing: the movie, how it is drawn, and the frame the Pause Movie menu stands on.
class Showing {
 public:
  // Textures are used only if the caller wants them and some item has them. The movie is held by
  // reference and must outlive the showing.
  Showing(Movie& m, bool textured, const ShowSource& source)
      : m_(m), textured_(textured && has_textures(m)), source_(source) {}

  int run();

 private:
  int play(int& first, int end, bool single);
  // Draws the one-frame range from current_ to current_ + 1. The start goes in as a copy because
  // play() takes it by reference, so a redraw can't move current_.
  void draw_current() {
    int f = current_;
    play(f, current_ + 1, true);
  }
  int pick_item();
  void display_object();
  void step(int direction);
  void toggle_textures(bool on);
  bool build_textures();

  Movie& m_;
  bool textured_;
  ShowSource source_;
  int frames_ = 0;
  int current_ = 0;
  // Curve parameters by item index, handed to play_movie on each draw. pick_item treats a negative
  // value as an item that doesn't stand in the frame.
  std::vector<double> params_;
};

// Plays from first up to, but not including, end. run() reads first afterwards as the frame where
// playing stopped. A single frame is drawn silently and without pacing, so redraws under the pause
// menu neither sound nor wait.
int Showing::play(int& first, int end, bool single) {
  PlayOptions o;
  o.textured = textured_;
  o.early_release = source_.early_release;
  o.movie_file = source_.movie_file;
  o.silent = single;
  o.no_pacing = single;
  return play_movie(m_, first, end, params_, o);
}

// Returns false if the pictures can't be prepared, and turns textured_ off so that later draws go
// on without textures. Callers can therefore ignore the result.
bool Showing::build_textures() {
  if (!textured_) return true;
  if (texture::prepare_movie_pictures(texture_names(m_)) < 0) {
    textured_ = false;
    return false;
  }
  render::set_up_textured_state();
  return true;
}

// Returns the index of the drawn item whose mark is nearest the click, or -1 on an abort, a right
// click, or when no item could be placed. There is no distance limit, so a click far from all
// marks still picks the nearest.
int Showing::pick_item() {
  // Every item drawn in the current frame marks its path point, 5 pixels higher.
  draw_current();
  int pt[2] = {0, 0};
  for (;;) {
    const int r = ui::pointer_wait(platform::MsgTarget::kView, pt, ui::kWaitClick);
    if (r == ui::kAbort) return -1;
    if (r == ui::kRedraw) {
      // The request is cleared before drawing and the wait starts again, so a redraw doesn't cost
      // the user the pick.
      ui::clear_redraw_request();
      draw_current();
      continue;
    }
    break;
  }
  if (core::state().ui.button_code == ui::kRightButton) return -1;
  int best = -1;
  double best_d = 0;
  // The parameter list may be shorter than the item list, so both sizes bound the loop.
  for (size_t i = 0; i < m_.items.size() && i < params_.size(); ++i) {
    if (params_[i] < 0) continue;
    const Item& it = m_.items[i];
    motion::CurvePoint c;
    if (!motion::evaluate(it.curve, params_[i], c)) continue;
    motion::ViewFrame f;
    // Each item is projected with the view stored in its own record, not the current view: words 0
    // to 11 are the rotation and 12 to 14 the pan. Only the size comes from the present drawing
    // area.
    std::copy_n(it.record.begin(), 12, f.rotation.begin());
    f.pan = {it.record[12], it.record[13], it.record[14]};
    // A pixel unit that isn't positive is replaced by 1, so the projection has a usable scale.
    f.pixel_unit = it.record[kRecordPixelUnit] > 0 ? it.record[kRecordPixelUnit] : 1.0f;
    f.width = ui::drawing_width();
    f.height = ui::drawing_height();
    const motion::Vec v = motion::to_view(f, motion::add(c.p, {f.pan[0], f.pan[1], f.pan[2]}));
    const auto px = motion::screen_to_pixel(f, float(v[0]), float(v[1]));
    // Pixel rows grow downwards, so the mark lies at a smaller y. For a path point at row 200 the
    // mark is at row 195, and a click on row 195 gives dy = 0.
    const double dx = px[0] - pt[0], dy = px[1] - kInfoMarkPixels - pt[1];
    const double d = dx * dx + dy * dy;
    // Squared distances are enough for comparing. The strict test leaves a tie with the earlier
    // item.
    if (best < 0 || d < best_d) best = int(i), best_d = d;
  }
  return best;
}

void Showing::display_object() {
  const int k = pick_item();
  if (k < 0) return;
  // The chosen item alone, in the frame it stands in.
  Movie solo;
  solo.items.push_back(m_.items[size_t(k)]);
  // A separate list, because params_ must keep matching the full movie's items, not the one-item
  // copy.
  std::vector<double> params;
  PlayOptions o;
  o.textured = textured_;
  o.early_release = source_.early_release;
  o.silent = o.no_pacing = true;
  int f = current_;
  play_movie(solo, f, current_ + 1, params, o);
}

void Showing::step(int direction) {
  // Starts at 0, so an entry that leaves it untouched moves no frames and the current frame is
  // just redrawn.
  float value = 0;
  std::string text = "0";
  ui::value_entry(direction < 0 ? "Backword no. of Frames" : "Forword no. of Frames", text, 1,
                  std::span<float>(&value, 1), int(text.size()), {});
  current_ = step_frame(current_, value, direction, frames_);
  draw_current();
}

void Showing::toggle_textures(bool on) {
  if (!has_textures(m_)) {
    base::message(kMessageNoTexture);
    return;
  }
  textured_ = on;
  // If the build fails it sets textured_ back to false, and the redraw below is untextured.
  if (on) build_textures();
  draw_current();
}

int Showing::run() {
  PlaybackScope scope;
  // Clears the menu flag on every way out of run().
  struct MenuMark {
    ~MenuMark() { set_menu_shown(false); }
  } mark;
  // Capture on without a name: the name is asked for; none given, the movie plays without capture.
  if (!render::ensure_frame_name()) {
    const base::Status s = render::stop_frame_capture();
    if (!s) base::explain(s);
    platform::set_command_checked(platform::cmd::kViewSaveFrames, false);
  }
  build_textures();
  frames_ = movie_frame_count(timings(m_));
  int first = -1;
  int r = play(first, frames_, false);
  int refreshes = 0;
  // Any result but the end of the movie, a texture request included, leads to the pause menu.
  while (r != kPlayedToEnd) {
    if (r == kPlayTextureRequest) {
      // Read before the hook clears it. A request of 1 turns textures on, any other value turns
      // them off, and a movie without textures ignores both.
      const int request = core::state().commands.texture_request;
      player_hooks().clear_texture_request();
      if (has_textures(m_)) {
        textured_ = request == 1;
        if (textured_) build_textures();
      }
    }
    // Keeps the frame inside the movie whatever play() left in first. The inner max keeps the
    // upper bound at 0 when there are no frames, since clamp needs low <= high.
    current_ = std::clamp(first, 0, std::max(frames_ - 1, 0));
    set_menu_shown(true);
    draw_current();
    bool leave = false, resume = false;
    while (!leave && !resume) {
      const int item = ui::menu_call(kPauseTitle, 8, kPauseItems);
      // Counts refreshes chosen directly after one another; any other result, a redraw included,
      // starts again at 0. The third and sixth in a row rebuild the textures.
      refreshes = item == 1 ? refreshes + 1 : 0;
      switch (item) {
        case 1:
          if (textured_ && refreshes % kRefreshesForTextures == 0) build_textures();
          draw_current();
          break;
        case 2: {
          const int k = pick_item();
          if (k >= 0) show_info_page(source_.movie_file, m_.items[size_t(k)].model_name);
          draw_current();
          break;
        }
        case 3: display_object(); break;
        case 4: step(-1); break;
        case 5: step(1); break;
        case 6: toggle_textures(!textured_); break;
        case 7: resume = true; break;
        case ui::kMenuRedraw: draw_current(); break;
        default: leave = true; break;  // Skip Movie, Backup, an abort
      }
    }
    set_menu_shown(false);
    if (leave) break;
    // Requests made while the menu was shown are dropped; playing goes on at the next frame.
    player_hooks().clear_stop_request();
    player_hooks().clear_pause_request();
    // Playing goes on from wherever the menu's steps left current_. In a movie of 100 frames,
    // resuming on frame 99 gives first = 100, and the showing ends without another play().
    first = current_ + 1;
    r = first < frames_ ? play(first, frames_, false) : kPlayedToEnd;
  }
  player_hooks().clear_texture_request();
  return 0;
}

void open_movie_file() {
  std::string path;
  ui::file_dialog(path, ui::kFileMovie);
  if (path.empty()) return;
  base::Result<MovieFiles> files = open_movie_files(path);
  if (!files) {
    base::report(base::kMessageOpenFailed, files.status(), path);
    return;
  }
  // The file did open, so this problem is only explained and the movies that were read remain
  // available.
  if (!files->movies.problem.ok()) base::explain(files->movies.problem);
  open_file().files = std::move(*files);
  const std::string bg = background_for(path);
  if (background::open_background(background::kOpenForCaller, background::kFitClientRect, bg) == background::kOpened) {
    ui::pump_until_fitted();
    ui::model_window_size_check();
  }
}

void show_chosen_movie() {
  if (!open_file().files) {
    base::message(kMessageOpenMvFirst);
    return;
  }
  const MovieFiles& files = *open_file().files;
  if (!files.has_side) base::message(kMessageEarlyRelease);
  // The record picker of Edit MV files, titled as Play Motions titles it.
  const int k = pick_movie(kPickerTitle, files);
  // Movie numbers start at 1, so zero or less means nothing was picked.
  if (k <= 0) return;
  base::Result<Movie> m = files.read(k);
  if (!m) {
    base::report(base::kMessageOpenFailed, m.status(), files.movie_path);
    return;
  }
  const bool textured = has_textures(*m);
  show_movie(*m, textured, {files.movie_path, !files.has_side});
}

// Frame images of Play Frames, fitted to the drawing area.
std::vector<render::BackgroundPicture> load_frames(const std::vector<std::string>& names) {
  std::vector<render::BackgroundPicture> out;
  for (const std::string& name : names) {
    base::Result<image::Picture> pic = image::read_image_file(name);
    // Pictures that can't be read, have no pixels or use fewer than 24 bits are skipped, so the
    // result can be shorter than the list of names.
    if (!pic || !image::has_pixels(*pic) || pic->header.bit_count < 24) continue;
    const bool fitted = image::fit_to_window(*pic, view().window_width, view().window_height) >= 0;
    render::BackgroundPicture b;
    b.width = pic->header.width;
    b.height = pic->header.height;
    // The channel order depends on the fit: a picture that was fitted is passed on as not BGR, one
    // that wasn't as BGR.
    b.bgr = !fitted;
    b.pixels = std::move(pic->pixels);
    out.push_back(std::move(b));
    // Shows the last two digits of the count: 7 gives "07" and 112 gives "12".
    std::string count = std::to_string(out.size() % 100);
    if (count.size() < 2) count = "0" + count;
    ui::status_text("processing frame " + count, ui::kStatusBand);
    platform::update_view();
  }
  return out;
}

void display_frames(const std::vector<render::BackgroundPicture>& frames) {
  const auto period = std::chrono::milliseconds(std::max(core::state().motion.frame_period_ms, 1));
  // Frames are paced against a running deadline, so drawing time counts as part of the period.
  // With a 40 ms period and 15 ms of drawing, the sleep is about 25 ms. A late frame moves the
  // deadline to now, so the following frames aren't rushed to catch up.
  auto deadline = std::chrono::steady_clock::now();
  for (const render::BackgroundPicture& f : frames) {
    render::set_background_picture(f);
    render::draw_background_only();
    deadline += period;
    const auto now = std::chrono::steady_clock::now();
    if (deadline > now) std::this_thread::sleep_until(deadline);
    else deadline = now;
    ui::animation_pump();
    // Tested after the pump, which gives input a chance to arrive. The request is cleared so that
    // it can't stop the next run at its first frame.
    if (core::state().commands.stop_request != 0) {
      player_hooks().clear_stop_request();
      break;
    }
  }
}

void play_frames() {
  std::string first;
  ui::file_dialog(first, ui::kFilePicture);
  if (first.empty()) return;
  const std::vector<std::string> names = frame_series(first, &file_exists);
  if (names.empty()) {
    base::message(kMessageFramesNotDisplayable);
    return;
  }
  if (background::open_background(background::kOpenForCaller, background::kFitClientRect, first) ==
      background::kOpened) {
    ui::pump_until_fitted();
    ui::model_window_size_check();
  }
  if (int(names.size()) >= kMaxFrameImages) base::message(kMessageMaxFrames);
  std::vector<render::BackgroundPicture> frames = load_frames(names);
  // Checked again after loading, because skipped pictures may leave fewer than the two needed for
  // an animation.
  if (frames.size() < 2) {
    base::message(kMessageFramesNotDisplayable);
    return;
  }
  for (;;) {
    const int item = ui::menu_call(kPlayFramesTitle, 3, kPlayFramesItems);
    if (item == 1) {
      display_frames(frames);
    } else if (item == 2) {
      float value = 0;
      // Integer division gives a whole number to propose: a period of 40 ms shows 25, and 30 ms
      // shows 33.
      std::string text = base::number_text(float(1000 / std::max(core::state().motion.frame_period_ms, 1)));
      ui::value_entry("no. of frames / second", text, 1, std::span<float>(&value, 1), int(text.size()), {});
      motion::set_frame_period_ms(frame_period_for_speed(value));
    } else if (item != ui::kMenuRedraw) {
      break;
    }
  }
}

}  // namespace

int show_movie(Movie& m, bool textured, const ShowSource& source) {
  if (m.items.empty()) return 0;
  // The Showing is a temporary, gone at the end of this statement, so its playback scope has ended
  // before the pictures are released.
  const int r = Showing(m, textured, source).run();
  // The slots let go of the movie table's pictures before they are deleted.
  texture::release_movie_pictures();
  return r;
}

void apply_default_display_settings() {
  ui::clear_redraw_request();
  ui::set_navigation_state(0);
  ui::set_status_column(0);
  render::set_axis_lock(render::kAxisFree);
  render::set_model_scale(-1.0f);
  render::set_repaint_kind(render::kRepaintFromMode);
  render::set_draw_mode(render::kDrawModeNormal);
  render::set_pan({0, 0, 0});
  render::set_model_colour({0.1f, 0.6f, 0.2f});
  render::set_light({0, 0, 1000});
  render::set_background_colour({0.17f, 0.66f, 1.0f});
  // The position only: as after a model open, the spot light stays off until Display Options switch it on.
  render::set_spot_position({1000, 0, 100});
}

// Returns the menu's last result, or 4 when the user declines to close the open model. In that
// case nothing has been changed.
int play_motions_menu(std::string& name) {
  if (models::model_arrays_exist()) {
    if (base::message(kMessageCloseModel) != base::kAnswerOk) return 4;
    player_hooks().reset_workspace(name);
  }
  // Defaults are applied only while the light has never been set, so display settings already
  // chosen survive.
  if (view().light[0] == render::kUnset) apply_default_display_settings();
  int item = 4;
  for (;;) {
    item = ui::menu_call_abortable(kPlayMotionsTitle, 4, kPlayMotionsItems);
    if (item < 0 && item != ui::kMenuRedraw) break;
    if (item == 4) break;
    switch (item) {
      case 1: open_movie_file(); break;
      case 2: show_chosen_movie(); break;
      case 3: play_frames(); break;
      default: break;
    }
  }
  background::free_background();
  open_file().files.reset();
  player_hooks().reset_workspace(name);
  return item;
}

// Lists the existing files of a series from the number in the first name upwards. Empty unless the
// extension is bmp or jpg, in either case, and the three characters before the dot are digits.
std::vector<std::string> frame_series(const std::string& first, bool (*exists)(const std::string&)) {
  const std::string ext = base::lower_extension_of(first);
  if (ext != "bmp" && ext != "jpg") return {};
  const std::string file = base::file_name_of(first);
  const size_t dot = first.size() - ext.size() - 1;
  const size_t start = first.size() - file.size();
  // The three digits must belong to the file name itself. Without this test a short name such as
  // "7.bmp" would have its digits looked for in the folder part of the path.
  if (dot < start + 3) return {};
  int f = 0;
  for (size_t k = dot - 3; k < dot; ++k) {
    if (first[k] < '0' || first[k] > '9') return {};
    f = f * 10 + (first[k] - '0');
  }
  std::vector<std::string> names;
  int misses = 0;
  // Only the three digits change: from "walk007.bmp" the next name tried is "walk008.bmp". A hit
  // resets the misses, so short gaps are bridged and only kMaxMissingFrames misses in a row end
  // the search. The number stops at 999 because there is no fourth digit.
  for (int n = f; n <= 999 && int(names.size()) < kMaxFrameImages && misses < kMaxMissingFrames; ++n) {
    std::string name = first;
    name[dot - 3] = char('0' + n / 100);
    name[dot - 2] = char('0' + n / 10 % 10);
    name[dot - 1] = char('0' + n % 10);
    if (exists(name)) {
      names.push_back(name);
      misses = 0;
    } else {
      ++misses;
    }
  }
  return names;
}

// Moves by whole frames and stays within the movie: 3.7 back from frame 10 gives 7, and 20 forward
// from 95 of 100 frames gives 99. Negative or non-finite steps count as 0. The sum is done in
// double so that a huge entry is clamped before it becomes an int.
int step_frame(int current, double by, int direction, int frames) {
  const double n = std::isfinite(by) ? std::max(0.0, std::floor(by)) : 0.0;
  const double to = double(current) + (direction < 0 ? -n : n);
  return int(std::clamp(to, 0.0, double(std::max(frames - 1, 0))));
}

int frame_period_for_speed(double frames_per_second) {
  // A NaN would pass through clamp unchanged, so non-finite speeds are replaced by the minimum
  // first. The period is cut to whole milliseconds: 30 frames per second, if within the limits,
  // gives 33.
  const double fps = std::isfinite(frames_per_second)
                         ? std::clamp(std::floor(frames_per_second), double(kMinFramesPerSecond), double(kMaxFramesPerSecond))
                         : double(kMinFramesPerSecond);
  return int(1000.0 / fps);
}

}  // namespace movie
