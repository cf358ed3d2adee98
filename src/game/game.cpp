#include "game/game.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "background/background.h"
#include "base/notify.h"
#include "base/paths.h"
#include "core/state.h"
#include "game/kick.h"
#include "image/image_file.h"
#include "image/locate.h"
#include "movie/player.h"
#include "platform/dialogs.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "publish/publish_menu.h"
#include "render/view_changes.h"
#include "ui/batch.h"
#include "ui/file_dialog.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"

namespace game {

namespace {

// Pointer moves followed after the press on the ball.
constexpr int kDragMoves = 3;
// Frames shown before the kick (the end of the frame range played).
constexpr int kSceneFrames = 2;
// Seed of the winds of a recorded or replayed game, counted up by turn, so a
// replay meets the winds of its recording.
constexpr uint32_t kBatchSeed = 1;

GameState& gs() {
  static GameState s;
  return s;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool stop_requested() { return core::state().commands.stop_request != 0; }

// A message box of the game's own texts; during batch playback the text goes to standard error.
void say(const char* text) {
  if (ui::batch_playing()) {
    std::fprintf(stderr, "QOR batch: message: %s (OK, answered OK)\n", text);
    return;
  }
  platform::message_box({kMessageTitle, text, platform::Buttons::kOk, platform::Icon::kInformation});
}

// Plays a sound of the program folder once, without waiting for it.
void play_sound(const char* name) {
  std::string path = core::state().shell.program_folder + name;
  if (!exists(path)) path = name;
  if (ui::batch_playing()) std::fprintf(stderr, "QOR batch: sound %s\n", name);
  if (!movie::player_hooks().play_sound(path, false)) base::progress(std::string("sound not played: ") + name);
}

void text_at(int x, int y, const std::string& s) {
  const platform::Point o = ui::dc_origin(ui::Dc::kModel);
  platform::view_surface().text(x + o.x, y + o.y, s, kTextHeight, core::state().ui.text_colour);
}

// A pen of kArrowPen pixels: the segment drawn on three neighbouring rows (the arrow lies nearly flat).
void thick_line(const Segment& s, platform::Rgb c) {
  const platform::Point o = ui::dc_origin(ui::Dc::kModel);
  for (int d = -(kArrowPen / 2); d <= kArrowPen / 2; ++d)
    platform::view_surface().line(s.x1 + o.x, s.y1 + o.y + d, s.x2 + o.x, s.y2 + o.y + d, c);
}

// The goal-post picture: in the background picture's folder (located like other data files), else the program folder.
std::string goal_picture_path() {
  const std::string& background = core::state().background.file_name;
  std::string name = base::folder_of(background) + kGoalPicture;
  image::LocateContext ctx;
  ctx.reference_path = background;
  if (!background.empty() && image::locate_data_file(name, false, ui::kFilePicture, ctx) != image::kLocateNotFound &&
      exists(name))
    return name;
  return core::state().shell.program_folder + kGoalPicture;
}

bool any_textures(const movie::Movie& m) {
  for (const movie::Item& it : m.items)
    if (!it.textures.empty()) return true;
  return false;
}

int play_range(movie::Movie& m, bool textured, int first, int end) {
  std::vector<double> params;
  movie::PlayOptions o;
  o.textured = textured;
  return movie::play_movie(m, first, end, params, o);
}

// Waits for the press on the ball and follows the drag; false when the kick ends with -2.
bool wait_for_drag(int& x1, int& y1, int& x2, int& y2) {
  const platform::Rect start = platform::model_window_rect();
  for (;;) {
    int p[2] = {ui::kNoPoint, ui::kNoPoint};
    const int r = ui::pointer_wait(platform::MsgTarget::kModelWindow, p, ui::kWaitPress);
    if (r == ui::kAbort) return false;
    if (r == ui::kRedraw) {
      const platform::Rect now = platform::model_window_rect();
      if (now.width() != start.width() || now.height() != start.height()) {
        say(kDisturbed);
        return false;
      }
      ui::clear_redraw_request();
      // A mere repaint (our own message boxes cause them) leaves the scene as it was.
      if (now == start) continue;
      // The window was moved: the interrupted wait's point counts as a press beside the ball.
    } else if (core::state().ui.button_code == ui::kRightButton) {
      return false;
    }
    if (!on_ball(p[0], p[1])) {
      say(kTouchBall);
      continue;
    }
    x1 = x2 = p[0];
    y1 = y2 = p[1];
    for (int k = 0; k < kDragMoves; ++k) {
      int q[2] = {ui::kNoPoint, ui::kNoPoint};
      if (ui::pointer_wait(platform::MsgTarget::kModelWindow, q, -ui::kWaitDrag) != ui::kWaitDone) break;
      if (q[0] == ui::kNoPoint || q[0] == ui::kRightClickInPlace) break;  // released: the drag ends here
      x2 = q[0];
      y2 = q[1];
    }
    return true;
  }
}

uint32_t kick_seed(int turn) {
  if (ui::batch_playing() || ui::batch_recording()) return kBatchSeed + uint32_t(turn);
  return uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

const GameState& game_state() { return gs(); }

void reset_display() { render::set_light({0, 0, 1000}); }

void paint_goal_posts(render::BackgroundPicture& bg, const image::Picture& goal, int offset) {
  if (bg.width <= 0 || bg.height <= 0) return;
  const size_t stride = image::row_stride(bg.width);
  if (bg.pixels.size() < stride * size_t(bg.height) || !image::has_pixels(goal)) return;
  // Rows are stored bottom-up; y counts from the top, as the ball area does, so
  // the posts stand at the same place over the ball whatever the window's height.
  const int goal_rows = goal.header.height;
  for (int y = 0; y < bg.height && y < goal_rows; ++y) {
    uint8_t* row = bg.pixels.data() + size_t(bg.height - 1 - y) * stride;
    for (int x = 0; x < bg.width; ++x) {
      std::array<uint8_t, 3> px{};
      // Pixels beyond the goal picture keep the background.
      if (image::get_pixel(goal, x + offset, goal_rows - 1 - y, px) < 0) continue;
      uint8_t* d = row + size_t(x) * 3;
      // The goal picture is in file order (blue first); the background says its own.
      d[0] = bg.bgr ? px[0] : px[2];
      d[1] = px[1];
      d[2] = bg.bgr ? px[2] : px[0];
    }
  }
}

bool goal_posts(int offset) {
  const std::string path = goal_picture_path();
  base::Result<image::Picture> goal = image::read_picture(path);
  if (!goal || !image::has_pixels(*goal)) {
    base::report(base::kMessageBackgroundMissing,
                 goal ? base::Status::failure(path, "not a 24-bit picture") : goal.status());
    return false;
  }
  const std::optional<render::BackgroundPicture>& shown = core::state().view.background;
  if (!shown) return false;
  render::BackgroundPicture bg = *shown;
  paint_goal_posts(bg, *goal, offset);
  render::set_background_pixels(std::move(bg.pixels));
  return true;
}

int show_wind_and_score(uint32_t f, double goals, double turns) {
  const int w = ui::drawing_width();
  const int speed = wind_speed(f);
  text_at(w - kWindTitleRight, kTextTop, "Wind Speed");
  text_at(w - kWindTextRight, kTextSecondTop, wind_text(f));
  for (const Segment& s : wind_arrow(speed, w)) thick_line(s, ui::colour_of(ui::kGreen));
  gs().score = score_text(goals, turns);
  text_at(kScoreLeft, kTextTop, "Score");
  text_at(kScoreLeft, kTextSecondTop, gs().score);
  if (ui::batch_playing()) std::fprintf(stderr, "QOR batch: Score %s\n", gs().score.c_str());
  platform::update_view();
  return speed;
}

int kick(movie::Movie& m, int turn) {
  GameState& g = gs();
  if (turn == 0) g.turns = g.goals = 0;
  if (m.items.empty()) return kKickQuit;
  const uint32_t f = wind_number(kick_seed(turn));
  const int wind = show_wind_and_score(f, g.goals, g.turns);
  g.wind = wind;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0, t = 0, u = 0;
  for (;;) {
    if (!wait_for_drag(x1, y1, x2, y2)) {
      g.turns += 1;
      g.last_result = kKickQuit;
      return kKickQuit;
    }
    t = side_kick(x1, x2, wind);
    u = lift_kick(y1, y2);
    if (u < 0) break;
    // No upward drag: the same wind is shown again and the player presses again.
    show_wind_and_score(f, g.goals, g.turns);
  }
  u = clamp_lift(u);
  const Judgement j = judge(t, u, turn);
  movie::Item& ball = m.items[0];
  if (!j.goal && (j.too_short || j.too_high)) ball.frame_count = missed_frame_count(ball.frame_count, u);
  g.turns += 1;
  if (j.goal) g.goals += 1;
  kick_ball_path(ball, t, u, wind);
  g.last_result = j.goal ? kKickGoal : kKickMiss;
  return g.last_result;
}

int play_movie_game(movie::Movie& m, bool textured) {
  // What each turn starts from: the paths and frame counts as published.
  std::vector<std::vector<float>> curves;
  std::vector<int> counts;
  for (const movie::Item& it : m.items) {
    curves.push_back(it.curve);
    counts.push_back(it.frame_count);
  }
  auto put_back = [&] {
    for (size_t i = 0; i < m.items.size(); ++i) {
      m.items[i].curve = curves[i];
      m.items[i].frame_count = counts[i];
    }
  };
  reset_display();
  int previous = kKickMiss, turns = 0;
  for (int i = 0; i < kMaxTurns; ++i) {
    play_range(m, textured, -1, 0);
    if (i > 0) {
      play_sound(previous == kKickGoal ? kGoalSound : kMissSound);
      reset_display();
      put_back();
    }
    if (i == 0) {
      say(kInstructions);
    } else {
      goal_posts(goal_offset(i));
      background::draw_background();
    }
    play_range(m, textured, 0, kSceneFrames);
    const int r = kick(m, i);
    ++turns;
    if (r < 0 || stop_requested()) break;
    previous = r;
  }
  put_back();
  return turns;
}

int play_game(publish::PublishFile& f, const std::string& pub) {
  for (const publish::PublishedMovie& pm : f.movies)
    if (!ball_path_usable(pm.movie)) return kNotPlayable;
  movie::PlayEffects e;
  if (f.effect == publish::kEffectFast) e.background_step = movie::kFastRotation;
  if (f.effect == publish::kEffectSlow) e.background_step = movie::kSlowRotation;
  movie::set_play_effects(e);
  // The program's model and view stay aside over all the turns.
  movie::PlaybackScope scope;
  int played = 0;
  for (publish::PublishedMovie& pm : f.movies) {
    // As in Display Only, a movie without its picture plays over what is shown (the review told of the first).
    const std::string picture = publish::movie_background(pm.source, pub);
    if (!picture.empty()) background::open_background(background::kOpenForCaller, background::kFitClientRect, picture);
    play_movie_game(pm.movie, any_textures(pm.movie));
    ++played;
    if (stop_requested()) break;
  }
  movie::set_play_effects(movie::PlayEffects{});
  return played;
}

}  // namespace game
