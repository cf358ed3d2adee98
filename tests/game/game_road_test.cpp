// The kick game as a user plays it through qor: Publish > Review a publish file
// built as a game > Play Game; the ball is pressed and dragged up into the
// zone (recorded points), the next turn is cheered with the clapping sound and
// shows the score 1 / 1, and a right click quits. A publish file whose first
// item follows no path of three points is shown without the game.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/ball_movie.h"
#include "game/kick.h"
#include "movie/movie_file.h"
#include "publish/publish_file.h"
#include "support/batch_input.h"
#include "support/headless.h"
#include "support/run_program.h"

namespace {

using qortest::choose;
using qortest::count_of;

namespace fs = std::filesystem;

// The wind of turn 0 in a replay (the winds of a batch run follow the turns).
int first_wind() { return game::wind_speed(game::wind_number(1)); }

std::string game_folder(const std::string& test, const movie::Movie& m) {
  const std::string dir = qortest::temp_folder(test);
  fs::copy_file(std::string(QOR_SOURCE_DIR) + "/samples/backgrounds/dusk.bmp", dir + "/field.bmp");
  EXPECT_TRUE(movie::save_movie(dir + "/field.mv", m));
  EXPECT_TRUE(publish::write_publish(dir + "/game.pub", {{dir + "/field.mv", 1}}, publish::kEffectStatic, 1).ok());
  return dir;
}

qortest::ProgramRun play(const std::string& dir, const std::string& kicks) {
  const std::string b = "<" + choose(5) + choose(8) + "game.pub" + '\0' + choose(2) + kicks + choose(9) + choose(7) + ">\r";
  std::ofstream(dir + "/game.txt", std::ios::binary) << b;
  return qortest::run_program("qor", {"--play", dir + "/game.txt", "--batch-delay", "0"}, dir);
}

TEST(GameRoad, AKickIntoTheZoneIsCheeredAndScored) {
  const std::string dir = game_folder("game-road", gametest::ball_movie(4));
  // Pressed on the ball, dragged 100 pixels up (u = -110) and sideways against the wind (t = 0).
  const int dx = -int(std::trunc(1.4 * first_wind()));
  std::string kicks = " 300 400 1 ";
  for (int k = 1; k <= 3; ++k) kicks += " " + std::to_string(300 + dx * k / 3) + " " + std::to_string(400 - 100 * k / 3) + " 1 ";
  kicks += " 300 400 2 ";  // the next turn: right click quits
  const qortest::ProgramRun r = play(dir, kicks);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(count_of(r.log, "To kick the ball"), 1u) << r.log;
  EXPECT_EQ(count_of(r.log, "QOR batch: sound Clapping.wav"), 1u) << r.log;
  EXPECT_EQ(count_of(r.log, "Error.wav"), 0u) << r.log;
  EXPECT_EQ(count_of(r.log, "QOR batch: Score 0 / 0"), 1u) << r.log;
  EXPECT_EQ(count_of(r.log, "QOR batch: Score 1 / 1"), 1u) << r.log;
  // The goal posts of the program folder were found; nothing fell back.
  EXPECT_EQ(r.log.find("message 40"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("message 21"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("message 108"), std::string::npos) << r.log;
  fs::remove_all(dir);
}

// The shipped game from the Demo menu: Demo 2 > Play Game, the same kick into
// the zone from inside the ball area, cheered and scored 1 / 1.
TEST(GameRoad, TheShippedDemoGameCanBeWon) {
  const std::string dir = qortest::temp_folder("game-demo");
  const int dx = -int(std::trunc(1.4 * first_wind()));
  std::string kicks = " 305 410 1 ";
  for (int k = 1; k <= 3; ++k) kicks += " " + std::to_string(305 + dx * k / 3) + " " + std::to_string(410 - 100 * k / 3) + " 1 ";
  kicks += " 305 410 2 ";
  const std::string b = "<" + choose(9) + choose(2) + choose(2) + kicks + choose(6) + choose(7) + ">\r";
  std::ofstream(dir + "/demo.txt", std::ios::binary) << b;
  const qortest::ProgramRun r = qortest::run_program("qor", {"--play", dir + "/demo.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(count_of(r.log, "QOR batch: sound Clapping.wav"), 1u) << r.log;
  EXPECT_EQ(count_of(r.log, "QOR batch: Score 1 / 1"), 1u) << r.log;
  for (const char* m : {"message 14", "message 40", "message 108", "Touch the ball"})
    EXPECT_EQ(r.log.find(m), std::string::npos) << m << "\n" << r.log;
  fs::remove_all(dir);
}

// A first item on a circle or on a path of two points cannot be kicked: message
// 108, and the movie is shown as with Display Only.
TEST(GameRoad, WithoutABallPathOfThreePointsTheGameIsOnlyShown) {
  movie::Movie circle = gametest::ball_movie(4);
  circle.items[0].curve.assign(24, 0.0f);
  circle.items[0].curve[0] = 2;
  circle.items[0].curve[1] = 21;
  circle.items[0].curve[9] = 50;
  for (const movie::Movie& m : {circle, gametest::ball_movie(2)}) {
    const std::string dir = game_folder("game-shown", m);
    const qortest::ProgramRun r = play(dir, "");
    ASSERT_EQ(r.exit_code, 0) << r.log;
    EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
    EXPECT_EQ(count_of(r.log, "message 108"), 1u) << r.log;
    EXPECT_EQ(r.log.find("To kick the ball"), std::string::npos) << r.log;
    fs::remove_all(dir);
  }
}

}  // namespace
