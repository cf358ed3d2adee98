// qor --play MOVIE.mv --entry N: a stored movie played from the command line.
// Files or entries that cannot be read end the program with the reason and
// exit code 5 before anything is shown; a movie played with --frames NAME.mp4
// leaves one video with the movie's frames and its music as the sound track.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "movie/movie_file.h"
#include "shell/options.h"
#include "support/run_program.h"
#include "support/small_movie.h"
#include "support/video_info.h"

namespace {

namespace fs = std::filesystem;

fs::path fresh_folder(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("qor_play_movie_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

using qortest::small_movie;

TEST(PlayStoredMovie, UnreadableMoviesEndWithTheirReason) {
  const fs::path dir = fresh_folder("errors");
  std::ofstream(dir / "bad.mv", std::ios::binary) << "abc";
  ASSERT_TRUE(movie::save_movie((dir / "one.mv").string(), small_movie()));
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"--play", "missing.mv"}, shell::kExitMovie, "missing.mv: no such file"},
      {{"--play", "bad.mv", "--entry", "1"}, shell::kExitMovie, "bad.mv"},
      {{"--play", "one.mv", "--entry", "2"}, shell::kExitMovie, "the file holds 1 movie"},
      {{"--play", "one.mv", "--entry", "0"}, shell::kExitUsage, "--entry needs a movie number"},
      {{"--play", "one.mv", "--size", "100"}, shell::kExitUsage, "--size needs WIDTHxHEIGHT"},
      {{"--entry", "1"}, shell::kExitUsage, "--entry needs a movie"},
      {{"--play", "one.mv", "--tour"}, shell::kExitUsage, "exclude each other"},
  };
  for (const Case& c : cases) {
    const qortest::ProgramRun r = qortest::run_program("qor", c.args, dir.string());
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[1] << "\n" << r.log;
    EXPECT_NE(r.log.find(c.says), std::string::npos) << r.log;
  }
  fs::remove_all(dir);
}

// The whole road: a saved movie over the dusk picture with the sample music,
// played headless into one video at a given size.
TEST(PlayStoredMovie, PlaysIntoAVideoWithItsMusic) {
  const fs::path samples = fs::path(QOR_SOURCE_DIR) / "samples";
  const fs::path dir = fresh_folder("road");
  fs::copy_file(samples / "backgrounds" / "dusk.bmp", dir / "dusk.bmp");
  fs::copy_file(samples / "music.wav", dir / "music.wav");
  ASSERT_TRUE(movie::save_movie((dir / "dusk.mv").string(), small_movie()));
  const qortest::ProgramRun r = qortest::run_program(
      "qor", {"--play", "dusk.mv", "--entry", "1", "--frames", "out.mp4", "--size", "320x240", "--progress"},
      dir.string(), true);
  if (r.exit_code == shell::kExitNotBuilt && r.log.find("cannot play movies yet") != std::string::npos)
    GTEST_SKIP() << "the movie player is not built into qor yet";
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_NE(r.log.find("frame 10 of 10"), std::string::npos) << r.log;
  const qortest::VideoInfo v = qortest::inspect_video((dir / "out.mp4").string());
  EXPECT_EQ(v.video_frames, 10);
  EXPECT_EQ(v.width, 320);  // the model window --size asked for
  EXPECT_EQ(v.height, 240);
  EXPECT_TRUE(v.audio);
  EXPECT_NEAR(v.duration, 0.9, 0.09);
  fs::remove_all(dir);
}

}  // namespace
