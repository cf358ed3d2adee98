/*
 * Runs a menu whose choices play a movie over a picture with music, show a publish file, or change
 * the playback speed. The loop turns a choice into a file name in the program folder, and the
 * chosen action reports a missing file itself, so a failure just brings the menu back. A movie
 * needs its picture as well, and both are checked before anything plays. Abort and Previous Menu
 * leave through the same closing steps, which reset the workspace.
 */
#include "demo/demo_menu.h"

#include <algorithm>
#include <filesystem>
#include <span>

#include "background/background.h"
#include "base/notify.h"
#include "base/number_text.h"
#include "base/paths.h"
#include "core/state.h"
#include "models/open_flow.h"
#include "motion/motion_menus.h"
#include "movie/movie_file.h"
#include "movie/play_menus.h"
#include "movie/player.h"
#include "publish/publish_hooks.h"
#include "publish/publish_menu.h"
#include "render/view_changes.h"
#include "ui/menu.h"
#include "ui/pointer_wait.h"
#include "ui/value_entry.h"

namespace demo {

namespace {

// The value entry's frame: red prompt, a number asked.
constexpr ui::EntryOptions kRateEntry{3, 1};

// The error code overload keeps a failed lookup from throwing; it counts as a missing file.
bool file_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// One textured item is enough; a movie with no items gives false.
bool has_textures(const movie::Movie& m) {
  return std::any_of(m.items.begin(), m.items.end(), [](const movie::Item& it) { return !it.textures.empty(); });
}

// The light a demo starts from, set up at once.
void reset_display() { render::set_light({0, 0, 1000}); }

// A missing file is reported and ends the review before the background is touched.
void review_game(const std::string& folder) {
  const std::string pub = demo_file(folder, kItemGame);
  if (!file_exists(pub)) {
    base::report(base::kMessageOpenFailed, base::Status::failure(pub, "the demo publish file is missing"), pub);
    return;
  }
  publish::review_released(pub);
  background::free_background();
  // The game leaves its wind and score over the last frame; with the picture
  // gone the window is drawn afresh.
  render::repaint_model_window();
}

}  // namespace

std::string demo_file(const std::string& folder, int item) {
  return folder + "qordemo" + std::to_string(item) + (item == kItemGame ? ".pub" : ".mv");
}

// A fixed 1 follows the item number, so item 3 gives "qordemo31.wav".
std::string demo_sound(const std::string& folder, int item) {
  return folder + "qordemo" + std::to_string(item) + "1.wav";
}

int play_demo(int item, const std::string& folder) {
  reset_display();
  const std::string path = demo_file(folder, item);
  base::Result<movie::MovieFiles> files = movie::open_movie_files(path);
  // A readable file with no movie in it becomes a failure here, so that read(1) is not tried and
  // both cases end in the one report below.
  if (files && files->count() < 1) files = base::Status::failure(path, "the demo movie file holds no movie");
  base::Result<movie::Movie> m = files ? files->read(1) : base::Result<movie::Movie>(files.status());
  if (!m) {
    base::report(base::kMessageOpenFailed, m.status(), path);
    return kDemoMovieMissing;
  }
  const std::string picture = base::change_extension(path, "jpg");
  if (!file_exists(picture)) {
    background::close_background();
    base::report(base::kMessageBackgroundMissing, base::Status::failure(picture, "the demo picture is missing"));
    return kDemoPictureMissing;
  }
  // The wait and the size check are for a picture that did open; after any other result the movie
  // still plays.
  if (background::open_background(background::kOpenForCaller, background::kFitClientRect, picture) ==
      background::kOpened) {
    ui::pump_until_fitted();
    ui::model_window_size_check();
  }
  // The demo's music is the movie's only sound, from its first frame on.
  m->sounds = {movie::Sound{demo_sound(folder, item), 0, kSoundLastFrame, true}};
  publish::hooks().release_model_display();
  movie::show_movie(*m, has_textures(*m), {path, !files->has_side});
  return kDemoPlayed;
}

void set_frame_rate() {
  // At least 1, because the period is a divisor on the next line.
  const int period = std::max(core::state().motion.frame_period_ms, 1);
  // Whole-number division: a period of 30 ms is offered as 33, one above 1000 ms as 0.
  std::string text = base::number_text(float(1000 / period));
  float value = 0;
  ui::value_entry("no. of frames / second", text, 1, std::span<float>(&value, 1), int(text.size()), kRateEntry);
  motion::set_frame_period_ms(movie::frame_period_for_speed(value));
}

int demo_menu(std::string& name) {
  const std::string& folder = core::state().shell.program_folder;
  if (models::model_arrays_exist()) {
    // The open model is released with the workspace.
    if (name.empty()) name = "1";
    movie::player_hooks().reset_workspace(name);
  } else {
    movie::apply_default_display_settings();
  }
  background::allocate_depth_polygons();
  int item = kItemLeave;
  for (;;) {
    item = ui::menu_call_abortable(kDemoTitle, kDemoCount, kDemoText);
    if (item == ui::kMenuRedraw) continue;
    // Tested before the range check below, which would send an abort code under 1 back round the
    // loop.
    if (item == ui::kMenuAbort || item == kItemLeave) break;
    if (item < 1 || item > kItemLeave) continue;
    // The previous demo's picture goes before the next choice runs.
    background::free_background();
    switch (item) {
      case 1:
      case 3:
      case 4: play_demo(item, folder); break;
      case kItemGame: review_game(folder); break;
      case kItemFrameRate: set_frame_rate(); break;
      default: break;
    }
  }
  publish::hooks().release_model_display();
  movie::player_hooks().reset_workspace(name);
  render::set_picture_shown(render::kShownIdle);
  return item;
}

}  // namespace demo
