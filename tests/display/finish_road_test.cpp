// The surface finish as a user meets it: the built qor, headless, imports a
// model with material colours, chooses Save Screen from the pull-down menu
// (--command, as the played batch reaches a point) and turns the finish on;
// judged by the snapshot left when the program is ended from the pull-down menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSaveScreen = 32825, kExit = 57665;  // pull-down command ids

// A menu choice as a recording stores it: a point record whose button digit became the item.
std::string item(int n) { return std::string(" 0 0 ") + char(n) + " "; }
std::string file(const std::string& name) { return name + std::string(1, '\0'); }

class FinishRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qor_finish_road_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* f : {"house.wrl", "ball.tri"}) fs::copy_file(fs::path(QOR_SOURCE_DIR) / "samples" / f, dir_ / f);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Plays one batch run with the pull-down commands (id, point) and leaves a snapshot; the run.
  qortest::ProgramRun play(const std::string& inputs, const std::vector<std::pair<int, int>>& commands,
                           const std::string& snapshot) {
    const std::string batch = (dir_ / "session.txt").string();
    std::ofstream(batch, std::ios::binary) << "<" << inputs << ">\r";
    std::vector<std::string> args{"--play", batch, "--batch-delay", "0", "--snapshot", (dir_ / snapshot).string()};
    for (const auto& [id, at] : commands) args.insert(args.end(), {"--command", std::to_string(id) + "@" + std::to_string(at)});
    return qortest::run_program("qor", args, dir_.string());
  }

  // Share of the pixels of two snapshots that differ by more than a few levels in some channel.
  static double share_differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 1;
    size_t n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        if (std::abs(qRed(p) - qRed(q)) > 4 || std::abs(qGreen(p) - qGreen(q)) > 4 || std::abs(qBlue(p) - qBlue(q)) > 4)
          ++n;
      }
    return double(n) / double(a.width() * a.height());
  }

  QImage image(const std::string& name) const { return QImage(QString::fromStdString((dir_ / name).string())); }

  fs::path dir_;
};

TEST_F(FinishRoad, SurfaceFinishRedrawsTheImportedModelWithItsMaterials) {
  // Import > Import Model with texture > house.wrl: the Models menu waits at point 3.
  const std::string import = item(2) + item(1) + file("house.wrl");
  // Save Screen opened at point 3; the program ended there at once, or after item 3 at point 4.
  qortest::ProgramRun r = play(import, {{kSaveScreen, 3}, {kExit, 3}}, "plain.png");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  r = play(import + item(3) + item(7), {{kSaveScreen, 3}, {kExit, 4}}, "finish.png");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("message 142"), std::string::npos) << r.log;
  const QImage plain = image("plain.png"), finish = image("finish.png");
  ASSERT_FALSE(plain.isNull());
  ASSERT_FALSE(finish.isNull());
  EXPECT_GT(share_differing(plain, finish), 0.01);
}

TEST_F(FinishRoad, AModelWithoutMaterialsKeepsItsLookAndSaysWhy) {
  // Models > Open Model > ball.tri: the Models menu waits at point 3.
  const std::string open = item(1) + item(1) + file("ball.tri");
  qortest::ProgramRun r = play(open, {{kSaveScreen, 3}, {kExit, 3}}, "plain.png");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  r = play(open + item(3) + item(7), {{kSaveScreen, 3}, {kExit, 4}}, "finish.png");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_NE(r.log.find("No surface shininess defined."), std::string::npos) << r.log;
  EXPECT_LT(share_differing(image("plain.png"), image("finish.png")), 0.001);
}

// A pull-down command for the played batch must name its point, and needs a batch to play.
TEST_F(FinishRoad, TimedCommandsAreCheckedOnTheCommandLine) {
  std::ofstream(dir_ / "session.txt", std::ios::binary) << "<>\r";
  const struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--play", "session.txt", "--command", "32825"}, "--command needs ID@N"},
      {{"--play", "session.txt", "--command", "32825@0"}, "--command needs ID@N"},
      {{"--play", "session.txt", "--command", "70000@2"}, "--command needs ID@N"},
      {{"--play", "session.txt", "--command", "32825@2x"}, "--command needs ID@N"},
      {{"--command", "32825@2"}, "--command needs a batch file to play"},
  };
  for (const Case& c : cases) {
    const qortest::ProgramRun r = qortest::run_program("qor", c.args, dir_.string());
    EXPECT_EQ(r.exit_code, 2) << r.log;
    EXPECT_NE(r.log.find(c.says), std::string::npos) << r.log;
  }
}

}  // namespace
