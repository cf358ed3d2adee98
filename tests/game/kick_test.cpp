// The kick game's arithmetic: the kick from a drag and the wind, the zones by
// turn, the flight time of a miss, the wind text and arrow, the ball path a
// kick rewrites, the goal posts painted into a background of another size, and
// the score counted over played kicks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/notify.h"
#include "core/state.h"
#include "game/game.h"
#include "game/kick.h"
#include "game/ball_movie.h"
#include "image/picture.h"
#include "platform/surface.h"
#include "support/headless.h"
#include "ui/batch.h"

namespace {

TEST(Kick, DragWindAndTurnGiveTheJudgement) {
  struct Case {
    int dx, dy, wind, turn;
    int t, u;  // u as played (clamped)
    bool goal, too_short, too_high;
  };
  const std::vector<Case> cases = {
      {0, -46, 0, 0, 0, -50, false, true, false},     // -50.6 scales to exactly -50: too short
      {0, -10, 0, 0, 0, -50, false, true, false},     // a weak kick is played as -50
      {0, -69, 0, 0, 0, -75, false, true, false},     // -75 is still short
      {0, -70, 0, 0, 0, -77, true, false, false},     // -77 reaches
      {0, -114, 0, 0, 0, -125, true, false, false},   // -125 is kept
      {0, -115, 0, 0, 0, -132, false, false, true},   // below -125 flies as -132: too high
      {-23, -100, 0, 0, -23, -110, true, false, false},
      {26, -100, 0, 0, 26, -110, true, false, false},
      {27, -100, 0, 0, 27, -110, false, false, false},
      {-24, -100, 0, 0, -24, -110, false, false, false},
      {19, -100, 0, 1, 19, -110, true, false, false},  // turn 1 (offset 30): 19 scores
      {70, -100, 0, 1, 70, -110, false, false, false},  // 70 misses
      {69, -100, 0, 4, 69, -110, true, false, false},
      {-70, -100, 0, 2, -70, -110, true, false, false},
      {-22, -100, 0, 2, -22, -110, false, false, false},
      {0, -100, -15, 2, -21, -110, false, false, false},  // a west wind of 15 pushes 21 left
      {-10, -100, -15, 2, -31, -110, true, false, false},
      {5, -100, 25, 1, 40, -110, true, false, false},
      {190, -100, 30, 0, 200, -110, false, false, false},  // clamped at 200
      {-400, -100, -30, 0, -200, -110, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy << " wind " << c.wind << " turn " << c.turn);
    const int t = game::side_kick(300, 300 + c.dx, c.wind);
    const int raw = game::lift_kick(400, 400 + c.dy);
    ASSERT_LT(raw, 0);
    const int u = game::clamp_lift(raw);
    EXPECT_EQ(t, c.t);
    EXPECT_EQ(u, c.u);
    const game::Judgement j = game::judge(t, u, c.turn);
    EXPECT_EQ(j.goal, c.goal);
    EXPECT_EQ(j.too_short, c.too_short);
    EXPECT_EQ(j.too_high, c.too_high);
  }
  // A drag that ends lower (or level) is no kick.
  EXPECT_GE(game::lift_kick(400, 410), 0);
  EXPECT_EQ(game::lift_kick(400, 400), 0);
}

TEST(Kick, GoalOffsetsAndBallArea) {
  EXPECT_EQ(game::goal_offset(1), 30);
  EXPECT_EQ(game::goal_offset(2), 330);
  EXPECT_EQ(game::goal_offset(3), 170);
  EXPECT_TRUE(game::on_ball(261, 301));
  EXPECT_TRUE(game::on_ball(348, 434));
  EXPECT_FALSE(game::on_ball(260, 350));
  EXPECT_FALSE(game::on_ball(349, 350));
  EXPECT_FALSE(game::on_ball(300, 300));
  EXPECT_FALSE(game::on_ball(300, 435));
}

TEST(Kick, AMissChangesTheFlightTime) {
  struct Case {
    int count, u, expected;
  };
  const std::vector<Case> cases = {
      {30, -50, 19},   // short: g = 50/76, 19.7 frames
      {30, -75, 29},   // g = 75/76
      {30, -132, 17},  // high: 1/g = 76/132, 17.3 frames
      {30, -76, 30},   // g = 1 changes nothing
      {1, -50, 1},     // never less than one frame
      {-30, -50, -19},
  };
  for (const Case& c : cases) EXPECT_EQ(game::missed_frame_count(c.count, c.u), c.expected) << c.count << " " << c.u;
}

TEST(Kick, PointsTwoAndThreeAreRewrittenFromTheFirst) {
  std::vector<double> p = {1, 2, 3, 9, 9, 9, 9, 9, 9, 7, 7, 7};
  game::rewrite_points(p, 50, -100, -10);
  const std::vector<double> want = {1, 2, 3, 1 + 4 + 0.4, 12, -17, 6, 2 + 8.1, -37, 7, 7, 7};
  for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], want[i], 1e-9) << i;
}

TEST(Kick, WindTextSignAndArrow) {
  using S = game::Segment;
  struct Case {
    uint32_t f;
    int speed;
    const char* text;
    std::vector<S> arrow;
  };
  const std::vector<Case> cases = {
      {0, 0, "  0 Miles  ", {}},
      {1, 0, "  0 Miles  ", {}},  // odd but calm: no direction
      {7, -5, "  5 Miles W", {{610, 70, 530, 70}, {530, 70, 538, 66}, {530, 70, 538, 74}}},
      {3, -5, "  5 Miles W", {{610, 70, 530, 70}, {530, 70, 538, 66}, {530, 70, 538, 74}}},
      {8, 10, " 10 Miles E", {{530, 70, 610, 70}, {610, 70, 602, 66}, {610, 70, 602, 74}}},
      {29, -30, " 30 Miles W", {{610, 70, 530, 70}, {530, 70, 538, 66}, {530, 70, 538, 74}}},
      {57, -25, " 25 Miles W", {{610, 70, 530, 70}, {530, 70, 538, 66}, {530, 70, 538, 74}}},
      {62, 0, "  0 Miles  ", {}},
      {4294967294u, 15, " 15 Miles E", {{530, 70, 610, 70}, {610, 70, 602, 66}, {610, 70, 602, 74}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    EXPECT_EQ(game::wind_speed(c.f), c.speed);
    EXPECT_EQ(game::wind_text(c.f), c.text);
    EXPECT_EQ(game::wind_text(c.f).size(), 11u);
    EXPECT_EQ(game::wind_arrow(c.speed, 640), c.arrow);
  }
}

TEST(Kick, ABallPathIsNeededForTheGame) {
  EXPECT_TRUE(game::ball_path_usable(gametest::ball_movie(3)));
  EXPECT_FALSE(game::ball_path_usable(gametest::ball_movie(2)));
  movie::Movie circle = gametest::ball_movie(4);
  circle.items[0].curve.assign(24, 0.0f);
  circle.items[0].curve[0] = 2;
  circle.items[0].curve[1] = 21;
  EXPECT_FALSE(game::ball_path_usable(circle));
  movie::Movie backwards = gametest::ball_movie(4);
  backwards.items[0].curve[0] = -4;
  EXPECT_FALSE(game::ball_path_usable(backwards));
  EXPECT_FALSE(game::ball_path_usable(movie::Movie{}));
}

// The refitted path passes through the first point and the rewritten second and
// third points, seen in the item's view (turned a quarter and panned).
TEST(Kick, TheKickedPathRunsThroughTheRewrittenPoints) {
  movie::Movie m = gametest::ball_movie(4);
  movie::Item& ball = m.items[0];
  ball.record = {};
  ball.record[1] = 1;   // x' = y
  ball.record[3] = -1;  // y' = -x
  ball.record[8] = 1;
  ball.record[12] = 3;
  ball.record[13] = -2;
  ball.record[14] = 1;
  const std::vector<double> before = game::ball_view_points(ball);
  ASSERT_EQ(before.size(), 12u);
  const size_t words = ball.curve.size();
  ASSERT_TRUE(game::kick_ball_path(ball, 60, -110, 10));
  EXPECT_EQ(ball.curve.size(), words);
  const std::vector<double> after = game::ball_view_points(ball);
  ASSERT_EQ(after.size(), 12u);
  std::vector<double> want = before;
  game::rewrite_points(want, 60, -110, 10);
  for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(after[i], want[i], 1e-2) << i;
  EXPECT_NEAR(after[0], before[0], 1e-3);
}

image::Picture goal_picture(int width, int height) {
  image::Picture g = image::make_picture(width, height, image::kJpegResolution);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image::put_pixel(g, x, y, {uint8_t(x), uint8_t(y), 200}, image::PixelOrder::kAsGiven);
  return g;
}

// A goal picture smaller than the window paints only where it has pixels
// (under ASan, a read past its rows would stop the test); each picture keeps
// its own row length (63 and 50 pixels: both rows padded).
TEST(GoalPosts, OnlyPixelsInsideTheGoalPictureArePainted) {
  const image::Picture goal = goal_picture(50, 30);
  for (const bool bgr : {true, false}) {
    render::BackgroundPicture bg;
    bg.width = 63;
    bg.height = 40;
    bg.bgr = bgr;
    bg.pixels.assign(image::row_stride(63) * 40, 7);
    game::paint_goal_posts(bg, goal, 30);
    const size_t stride = image::row_stride(63);
    // y counts from the top in both pictures (their rows are stored bottom-up).
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 63; ++x) {
        const uint8_t* p = &bg.pixels[size_t(39 - y) * stride + size_t(x) * 3];
        const bool inside = x + 30 < 50 && y < 30;
        SCOPED_TRACE(testing::Message() << x << "," << y << (bgr ? " bgr" : " rgb"));
        if (!inside) {
          ASSERT_EQ(p[0], 7);
          ASSERT_EQ(p[1], 7);
          ASSERT_EQ(p[2], 7);
          continue;
        }
        ASSERT_EQ(p[bgr ? 0 : 2], uint8_t(x + 30));
        ASSERT_EQ(p[1], uint8_t(29 - y));
        ASSERT_EQ(p[bgr ? 2 : 0], 200);
      }
    // The padding bytes at the rows' ends stay as they were.
    for (int y = 0; y < 40; ++y) EXPECT_EQ(bg.pixels[size_t(y) * stride + 189], 7);
  }
  // A wide goal picture covers the whole window from the offset on.
  const image::Picture wide = goal_picture(200, 60);
  render::BackgroundPicture bg;
  bg.width = 63;
  bg.height = 40;
  bg.pixels.assign(image::row_stride(63) * 40, 7);
  game::paint_goal_posts(bg, wide, 130);
  EXPECT_EQ(bg.pixels[0], uint8_t(130));           // bottom left: goal pixel (130, row 20 from its bottom)
  EXPECT_EQ(bg.pixels[1], uint8_t(20));
  const size_t top_right = image::row_stride(63) * 39 + 62 * 3;
  EXPECT_EQ(bg.pixels[top_right], uint8_t(192));  // top right: goal pixel (192, its top row)
  EXPECT_EQ(bg.pixels[top_right + 1], uint8_t(59));
  // A background whose pixels fall short of its size is left alone.
  render::BackgroundPicture broken{63, 40, true, std::vector<uint8_t>(100, 7)};
  game::paint_goal_posts(broken, wide, 0);
  EXPECT_EQ(broken.pixels, std::vector<uint8_t>(100, 7));
}

// Without a goal picture beside the background or in the program folder the
// turn goes on over the unchanged background, after message 40.
TEST(GoalPosts, AMissingGoalPictureShowsMessage40AndKeepsTheBackground) {
  core::reset_state();
  const std::string dir = qortest::temp_folder("no-goal");
  core::writable_state().shell.program_folder = dir + "/";
  core::writable_state().background.file_name = dir + "/field.bmp";
  render::BackgroundPicture bg{8, 4, true, std::vector<uint8_t>(image::row_stride(8) * 4, 7)};
  core::writable_state().view.background = bg;
  std::vector<int> shown;
  base::set_message_handler([&shown](int code, const std::string&) {
    shown.push_back(code);
    return base::kAnswerOk;
  });
  EXPECT_FALSE(game::goal_posts(30));
  base::set_message_handler({});
  EXPECT_EQ(shown, std::vector<int>{40});
  ASSERT_TRUE(core::state().view.background.has_value());
  EXPECT_EQ(core::state().view.background->pixels, bg.pixels);
  std::filesystem::remove_all(dir);
}

std::string press_and_drag(int dx, int dy) {
  std::string b = " 300 400 1 ";
  for (int k = 1; k <= 3; ++k) b += " " + std::to_string(300 + dx * k / 3) + " " + std::to_string(400 + dy * k / 3) + " 1 ";
  return b;
}

// Three replayed kicks (a goal, one beside the posts, one too short): the
// score written before the fourth reads 1 / 3; a right click quits.
TEST(KickPlayed, TheScoreAfterThreeTurnsWithOneGoalReadsOneOfThree) {
  qortest::ensure_application(false);
  core::reset_state();
  platform::view_surface().resize(800, 600);
  core::writable_state().shell.drawing_width = 640;
  core::writable_state().shell.drawing_height = 480;
  // The winds of a replay are those of turns 0, 1, 2 (seeds 1, 2, 3).
  auto undo_wind = [](int turn) { return -int(std::trunc(1.4 * game::wind_speed(game::wind_number(1 + uint32_t(turn))))); };
  std::string b = "<";
  b += press_and_drag(undo_wind(0), -100);         // t = 0 in turn 0: goal
  b += " 200 200 1 ";                              // beside the ball first: pressed again
  b += press_and_drag(undo_wind(1), 30);           // downward: no kick, pressed again
  b += press_and_drag(undo_wind(1), -100);         // t = 0 in turn 1: wide
  b += press_and_drag(undo_wind(2) - 45, -20);     // turn 2 in the zone but too short
  b += " 300 400 2 >\r";
  ui::batch_load_playback(b, 0);
  movie::Movie m = gametest::ball_movie(4);
  const int count = m.items[0].frame_count;
  EXPECT_EQ(game::kick(m, 0), game::kKickGoal);
  EXPECT_EQ(game::game_state().score, "0 / 0");
  EXPECT_EQ(game::kick(m, 1), game::kKickMiss);
  EXPECT_EQ(m.items[0].frame_count, count);  // wide, not short: the flight time stays
  EXPECT_EQ(game::kick(m, 2), game::kKickMiss);
  EXPECT_LT(m.items[0].frame_count, count);
  EXPECT_EQ(game::kick(m, 3), game::kKickQuit);
  EXPECT_EQ(game::game_state().score, "1 / 3");
  EXPECT_EQ(game::game_state().turns, 4);
  EXPECT_EQ(game::game_state().goals, 1);
}

}  // namespace
