// The demos in a model window: Demo 1 from the program folder plays every frame
// with its music started once per showing; a missing movie or picture gives its
// message and plays nothing; the frame-rate table; and the shipped demo files
// read back, the game's first item being a path the ball can be kicked along.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/le_io.h"
#include "base/notify.h"
#include "base/paths.h"
#include "core/state.h"
#include "demo/demo_menu.h"
#include "image/image_file.h"
#include "motion/curve.h"
#include "movie/movie_file.h"
#include "movie/play_menus.h"
#include "movie/player.h"
#include "publish/publish_file.h"
#include "render/frame_capture.h"
#include "render/render_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgramFolder = std::string(QOR_BIN_DIR) + "/";

fs::path fresh_folder(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("qor_demo_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

class DemoTest : public render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    core::writable_state().shell.drawing_width = kWidth;
    core::writable_state().shell.drawing_height = kHeight;
    core::writable_state().motion.frame_period_ms = 1;
    movie::reset_player();
    dir_ = fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    movie::PlayerHooks& h = movie::player_hooks();
    h.play_sound = [this](const std::string& file, bool loop) {
      started_.push_back({movie::player_state().frame, file + (loop ? "+loop" : "")});
      return true;
    };
    h.stop_sound = [] {};
    h.clear_stop_request = [] { core::writable_state().commands.stop_request = 0; };
    h.clear_pause_request = [] { core::writable_state().commands.pause_request = 0; };
    h.clear_texture_request = [] { core::writable_state().commands.texture_request = 0; };
    base::set_message_handler([this](int code, const std::string&) {
      messages_.push_back(code);
      return base::kAnswerOk;
    });
  }
  void TearDown() override {
    movie::player_hooks() = movie::PlayerHooks{};
    base::set_message_handler({});
    (void)render::stop_frame_capture();
    if (!std::getenv("QOR_KEEP")) fs::remove_all(dir_);
    RenderTest::TearDown();
  }

  fs::path dir_;
  std::vector<std::pair<int, std::string>> started_;
  std::vector<int> messages_;
};

// Choosing Demo 1 twice plays the shipped movie twice from its first frame to
// its last, each time with its music started once at frame 0 and repeating.
TEST_F(DemoTest, Demo1PlaysToTheEndWithItsMusicEachTime) {
  base::Result<movie::MovieFiles> files = movie::open_movie_files(kProgramFolder + "qordemo1.mv");
  ASSERT_TRUE(files) << files.status().to_text();
  base::Result<movie::Movie> m = files->read(1);
  ASSERT_TRUE(m) << m.status().to_text();
  const int frames = movie::movie_frame_count(movie::timings(*m));
  ASSERT_GT(frames, 1);

  render::start_frame_capture(render::frame_name_for((dir_ / "shot.bmp").string()));
  EXPECT_EQ(demo::play_demo(1, kProgramFolder), demo::kDemoPlayed);
  EXPECT_EQ(demo::play_demo(1, kProgramFolder), demo::kDemoPlayed);
  EXPECT_TRUE(messages_.empty());
  const std::string music = kProgramFolder + "qordemo11.wav+loop";
  const std::vector<std::pair<int, std::string>> want = {{0, music}, {0, music}};
  EXPECT_EQ(started_, want);
  EXPECT_EQ(core::state().view.frame_images, 2 * frames);
  EXPECT_FALSE(movie::player_state().running);
}

// A demo whose movie file is missing (or holds no movie) gives message 14, one
// whose picture is missing message 40; neither plays nor starts its music.
TEST_F(DemoTest, AMissingMovieOrPictureGivesItsMessageAndPlaysNothing) {
  const std::string folder = dir_.string() + "/";
  fs::copy_file(kProgramFolder + "qordemo1.mv", folder + "qordemo1.mv");
  fs::copy_file(kProgramFolder + "qordemo1.sd", folder + "qordemo1.sd");
  std::ofstream(folder + "qordemo4.mv", std::ios::binary).flush();
  fs::copy_file(kProgramFolder + "qordemo4.jpg", folder + "qordemo4.jpg");
  render::start_frame_capture(render::frame_name_for((dir_ / "shot.bmp").string()));
  const struct {
    int item, result, message;
  } cases[] = {
      {3, demo::kDemoMovieMissing, base::kMessageOpenFailed},          // no qordemo3.mv
      {4, demo::kDemoMovieMissing, base::kMessageOpenFailed},          // an empty movie file
      {1, demo::kDemoPictureMissing, base::kMessageBackgroundMissing},  // no qordemo1.jpg
  };
  for (const auto& c : cases) {
    messages_.clear();
    EXPECT_EQ(demo::play_demo(c.item, folder), c.result) << c.item;
    EXPECT_EQ(messages_, std::vector<int>{c.message}) << c.item;
  }
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(core::state().view.frame_images, 0);
}

// Set Frame Rate: frames per second asked, clamped to 1..30; the period in ms.
TEST(DemoFrameRate, TheAskedRateIsClampedAndGivesThePeriod) {
  const struct {
    double asked;
    int period;
  } table[] = {{0, 1000}, {-7, 1000}, {1, 1000}, {2, 500}, {10, 100}, {11, 90}, {29, 34}, {30, 33}, {45, 33}};
  for (const auto& row : table) EXPECT_EQ(movie::frame_period_for_speed(row.asked), row.period) << row.asked;
}

TEST(DemoFiles, NamesFollowTheItemNumber) {
  EXPECT_EQ(demo::demo_file("/p/", 1), "/p/qordemo1.mv");
  EXPECT_EQ(demo::demo_file("/p/", 2), "/p/qordemo2.pub");
  EXPECT_EQ(demo::demo_file("/p/", 4), "/p/qordemo4.mv");
  EXPECT_EQ(demo::demo_sound("/p/", 3), "/p/qordemo31.wav");
}

// The files the build made read back cleanly: each demo movie with its side
// data, picture and music; the game publish file with a first item on a kind-4
// path of at least three points.
TEST(DemoFiles, TheShippedDemoFilesReadBack) {
  for (int n : {1, 3, 4}) {
    const std::string mv = kProgramFolder + "qordemo" + std::to_string(n) + ".mv";
    base::Result<movie::MovieFiles> files = movie::open_movie_files(mv);
    ASSERT_TRUE(files) << files.status().to_text();
    EXPECT_TRUE(files->has_side) << mv;
    EXPECT_TRUE(files->movies.problem.ok()) << files->movies.problem.to_text();
    ASSERT_GE(files->count(), 1) << mv;
    base::Result<movie::Movie> m = files->read(1);
    ASSERT_TRUE(m) << m.status().to_text();
    ASSERT_FALSE(m->items.empty()) << mv;
    EXPECT_GT(m->items[0].frame_count, 1) << mv;
    base::Result<image::Picture> pic = image::read_image_file(base::change_extension(mv, "jpg"));
    ASSERT_TRUE(pic) << pic.status().to_text();
    EXPECT_GE(pic->header.bit_count, 24);
    std::vector<uint8_t> wav;
    ASSERT_TRUE(base::read_file(demo::demo_sound(kProgramFolder, n), wav));
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
  }
  std::vector<uint8_t> pub, sd;
  ASSERT_TRUE(base::read_file(kProgramFolder + "qordemo2.pub", pub));
  ASSERT_TRUE(base::read_file(kProgramFolder + "qordemo2.sd", sd));
  base::Result<publish::PublishFile> game = publish::parse_publish(pub, std::span<const uint8_t>(sd));
  ASSERT_TRUE(game) << game.status().to_text();
  EXPECT_EQ(game->game, 1);
  ASSERT_FALSE(game->movies.empty());
  ASSERT_FALSE(game->movies[0].movie.items.empty());
  const std::vector<float>& curve = game->movies[0].movie.items[0].curve;
  ASSERT_FALSE(curve.empty());
  EXPECT_EQ(curve[0], float(motion::kCurveSpline));
  EXPECT_GE(motion::spline_points(curve), 3);
  EXPECT_TRUE(fs::is_regular_file(kProgramFolder + "qordemo2.jpg"));
}

}  // namespace
