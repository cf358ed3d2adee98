// The Demo menu as a user plays it through qor: the shipped demos from the
// program folder, each played to its last frame, the game reviewed with
// Display Only; and from a program folder without the demo files, each demo
// gives its message and the Demo menu stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/batch_input.h"
#include "support/headless.h"
#include "support/run_program.h"

namespace {

using qortest::choose;
using qortest::count_of;

namespace fs = std::filesystem;

size_t frame_files(const std::string& dir) {
  size_t n = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("frame", 0) == 0) ++n;
  return n;
}

// Demo > Set Frame Rate 45 (held at 30 a second), Demo 1, Demo 2 > Display Only,
// Demo 3, Demo 4, back, exit: every movie is shown to its end over its picture.
TEST(DemoRoad, TheShippedDemosPlayAndTheGameIsReviewed) {
  const std::string dir = qortest::temp_folder("demo-road");
  std::string b = "<" + choose(9) + choose(5) + "45\r" + choose(1) + choose(2) + choose(1) + choose(3) + choose(4);
  b += choose(6) + choose(7) + ">\r";
  std::ofstream(dir + "/demo.txt", std::ios::binary) << b;
  const qortest::ProgramRun r = qortest::run_program(
      "qor", {"--play", dir + "/demo.txt", "--batch-delay", "0", "--frames", dir + "/frame.bmp"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  for (const char* m : {"message 14", "message 40", "message 68", "message 108", "not built"})
    EXPECT_EQ(r.log.find(m), std::string::npos) << m << "\n" << r.log;
  // 60 frames for each movie demo, 30 for the game's ball.
  EXPECT_EQ(frame_files(dir), 210u) << r.log;
  fs::remove_all(dir);
}

// A program folder without the demo files: Demo 1 to 4 each give message 14 and
// the Demo menu takes the next choice; a movie without its picture gives message 40.
TEST(DemoRoad, MissingDemoFilesGiveTheirMessageAndTheMenuStays) {
  const std::string dir = qortest::temp_folder("demo-missing");
  // qor finds its program folder beside its executable: a link to it in a folder of its own.
  const std::string bin = std::string(QOR_BIN_DIR);
  std::error_code ec;
  fs::create_hard_link(bin + "/qor", dir + "/qor", ec);
  if (ec) fs::copy_file(bin + "/qor", dir + "/qor");
  fs::copy_file(bin + "/qorwelcome.jpg", dir + "/qorwelcome.jpg");  // its own message 40 otherwise
  fs::copy_file(bin + "/qordemo3.mv", dir + "/qordemo3.mv");
  fs::copy_file(bin + "/qordemo3.sd", dir + "/qordemo3.sd");
  std::string b = "<" + choose(9) + choose(1) + choose(2) + choose(4) + choose(3) + choose(5) + "0\r";
  b += choose(6) + choose(7) + ">\r";
  std::ofstream(dir + "/demo.txt", std::ios::binary) << b;
  const qortest::ProgramRun r = qortest::run_program(dir + "/qor", {"--play", dir + "/demo.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(count_of(r.log, "message 14"), 3u) << r.log;
  EXPECT_EQ(count_of(r.log, "message 40"), 1u) << r.log;
  fs::remove_all(dir);
}

}  // namespace
