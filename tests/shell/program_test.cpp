// The built qor as a user runs it: headless, driven by batch files, judged by
// its exit code, its log and the snapshot it leaves.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/app.h"
#include "platform/dialogs.h"
#include "platform/frame.h"
#include "platform/messages.h"
#include "shell/main_loop.h"
#include "shell/shell.h"
#include "support/batch_input.h"
#include "support/headless.h"
#include "support/run_program.h"
#include "ui/batch.h"
#include "ui/menu.h"
#include "ui/message_catalogue.h"

namespace {

using qortest::count_of;

namespace fs = std::filesystem;

const std::string kBaseline = std::string(QOR_SOURCE_DIR) + "/tests/shell/data/main_menu.png";

using QorRun = qortest::ProgramRun;

// Runs bin/qor with args (no shell) offscreen, from folder `cwd`; its standard error in cwd/qor.log.
QorRun run_qor(const std::vector<std::string>& args, const std::string& cwd) {
  return qortest::run_program("qor", args, cwd);
}

std::string write_batch(const std::string& folder, const std::string& bytes) {
  std::string path = folder + "/session.txt";
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The part of the view compared: the menu strip with the rule on its left and
// the main menu's items, which sit at fixed places in the view. The drawing
// area beside it is not compared: it is cleared once the welcome picture is
// dismissed.
constexpr int kStripColumns = 133;
constexpr int kStripRows = 360;

// The first row of the view in a frame snapshot (the bars above it belong to
// the window system's style): the top of the grey menu strip.
int view_top(const QImage& frame) {
  const QColor strip(192, 192, 192);
  int top = 0;
  while (top < frame.height() && frame.pixelColor(frame.width() - 5, top) != strip) ++top;
  return top;
}

std::string strip_part(const std::string& png, const std::string& out) {
  QImage frame(QString::fromStdString(png));
  frame.copy(frame.width() - kStripColumns, view_top(frame), kStripColumns, kStripRows)
      .save(QString::fromStdString(out));
  return out;
}

// The drawing area shows the welcome picture's night-blue sky.
bool shows_the_welcome_picture(const std::string& png) {
  QImage frame(QString::fromStdString(png));
  QColor sky = frame.pixelColor(40, view_top(frame) + 40);
  return sky.red() < 60 && sky.green() < 80 && sky.blue() > 30 && sky.blue() < 120;
}

qortest::ImageDiff compare_with_baseline(const std::string& png) {
  std::string dir = fs::path(png).parent_path().string();
  return qortest::compare_pngs(strip_part(png, dir + "/strip.png"), strip_part(kBaseline, dir + "/baseline.png"), 8);
}

void expect_main_menu_snapshot(const std::string& png) {
  ASSERT_TRUE(fs::exists(png));
  qortest::ImageDiff d = compare_with_baseline(png);
  EXPECT_TRUE(d.same_size);
  EXPECT_LT(d.share_differing, 0.01) << "largest channel difference " << d.max_channel_diff;
  EXPECT_TRUE(shows_the_welcome_picture(png));
}

TEST(Program, ExitFromTheMainMenuEndsWithCodeZeroAndLeavesTheMainMenu) {
  std::string dir = qortest::temp_folder("exit");
  std::string batch = write_batch(dir, "< 10 10 \x07 >\r");
  QorRun r = run_qor({"--play", batch, "--batch-delay", "0", "--snapshot", dir + "/out.png"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  // The played file holds no further run: nobody is asked to continue.
  EXPECT_EQ(r.log.find("message 92"), std::string::npos) << r.log;
  expect_main_menu_snapshot(dir + "/out.png");
}

TEST(Program, ADocumentOnTheCommandLineGetsItsOwnRunBeforeTheNormalOne) {
  std::string dir = qortest::temp_folder("document");
  // Exit ends the document's run; the normal run shows Advanced Modules, then exits.
  std::string batch = write_batch(dir, "< 10 10 \x07  10 10 \x06  10 10 \x07 >\r");
  QorRun r = run_qor({dir + "/car.tri", "--play", batch, "--batch-delay", "0"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(count_of(r.log, "message 98:"), 1u) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
}

// The tour opens the sample car, saves its view, puts the dusk picture behind
// it and leaves through Advanced Modules and Exit, from a folder holding both.
TEST(Program, TheTourPlaysByItself) {
  std::string dir = qortest::temp_folder("tour");
  const std::string samples = std::string(QOR_SOURCE_DIR) + "/samples";
  std::filesystem::copy_file(samples + "/car.tri", dir + "/car.tri");
  std::filesystem::copy_file(samples + "/backgrounds/dusk.bmp", dir + "/dusk.bmp");
  QorRun r = run_qor({"--tour", "--snapshot", dir + "/tour.png"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(count_of(r.log, "message 98:"), 1u) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_TRUE(std::filesystem::exists(dir + "/car.gea"));
  // The last screen: the car's grey body over the warm dusk picture.
  const std::string png = dir + "/tour.png";
  auto car_grey = [](platform::Rgb c) {
    return c.r > 100 && c.r < 170 && std::abs(c.r - c.g) < 16 && std::abs(c.g - c.b) < 20;
  };
  auto dusk = [](platform::Rgb c) { return c.r > c.g + 40 || c.b > c.g + 30; };
  EXPECT_GT(qortest::png_share(png, car_grey), 0.05);
  EXPECT_GT(qortest::png_share(png, dusk), 0.15);
}

// A batch file or tour named on the command line that cannot be used ends the
// run at once with exit code 3 and one line that says why; nothing waits for input.
TEST(Program, UnusableBatchFilesEndWithCode3AndSayWhy) {
  std::string dir = qortest::temp_folder("unusable");
  std::ofstream(dir + "/notes.txt") << "x";
  fs::create_directories(dir + "/empty");
  fs::create_directories(dir + "/half");
  fs::copy_file(std::string(QOR_SOURCE_DIR) + "/samples/car.tri", dir + "/half/car.tri");
  const struct Case {
    std::vector<std::string> args;
    const char* folder;  // the current folder, under dir
    const char* reason;
  } cases[] = {
      {{"--play", "absent.txt"}, "", "cannot play the batch file absent.txt: no such file"},
      {{"--play", dir}, "", "a folder, not a file"},
      {{"--play", "/dev/null"}, "", "not a regular file"},
      {{"--play", "notes.txt/run.txt"}, "", "no such file"},
      {{"--play", std::string(300, 'p')}, "", "longer than 255 characters"},
      {{"--record", "missing/run.txt"}, "", "cannot record into missing/run.txt: the folder missing does not exist"},
      {{"--record", "notes.txt/run.txt"}, "", "notes.txt is not a folder"},
      {{"--record", "empty"}, "", "a folder, not a file"},
      {{"--tour"}, "/empty", "the tour opens car.tri, dusk.bmp from the current folder"},
      {{"--tour"}, "/half", "the tour opens dusk.bmp from the current folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1].substr(0, 40) : c.folder));
    QorRun r = run_qor(c.args, dir + c.folder);
    EXPECT_EQ(r.exit_code, 3) << r.log;
    EXPECT_NE(r.log.find(c.reason), std::string::npos) << r.log;
    EXPECT_EQ(count_of(r.log, "qor: "), 1u) << r.log;  // one line of ours among Qt's notes
  }
  // Nothing was recorded or created on the way.
  EXPECT_FALSE(fs::exists(dir + "/empty/car.gea"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/empty"), fs::directory_iterator()), 1);  // qor.log
}

// The run itself ends normally, but its snapshot cannot be written: the exit
// code says so.
TEST(Program, ASnapshotThatCannotBeWrittenGivesExitCode4) {
  std::string dir = qortest::temp_folder("snapshot");
  std::string batch = write_batch(dir, "< 10 10 \x07 >\r");
  for (const std::string& png : {dir + "/missing/out.png", dir}) {
    SCOPED_TRACE(png);
    QorRun r = run_qor({"--play", batch, "--batch-delay", "0", "--snapshot", png}, dir);
    EXPECT_EQ(r.exit_code, 4) << r.log;
    EXPECT_NE(r.log.find("could not write the snapshot " + png), std::string::npos) << r.log;
  }
}

// In this process: start as `qor --record FILE` would, click items 6 and 7 of
// the main menu where they are drawn, and let the run end.
void record_session(const std::string& file) {
  qortest::ensure_application(true);
  core::reset_state();
  platform::set_dispatcher(&shell::dispatch);
  ui::install_message_catalogue();
  platform::set_message_box_hook([](const platform::MessageBoxRequest&) { return std::optional<int>(platform::kIdOk); });
  shell::Options options;
  options.record = file;
  shell::start_up(options);
  ASSERT_TRUE(ui::batch_recording());
  ui::draw_menu(shell::kMainMenuTitle, shell::kMainMenuCount, shell::kMainMenuText);
  std::vector<int> anchors = core::writable_state().ui.item_anchors;
  for (int item : {shell::kItemAdvanced, shell::kItemExit}) {
    int x = anchors[0] + 30, y = anchors[2 * size_t(item)] + 4;
    qortest::post_mouse(platform::MsgType::kLeftDown, x, y);
    qortest::post_mouse(platform::MsgType::kLeftUp, x, y);
  }
  std::string name;
  EXPECT_EQ(shell::main_loop(name, 1), shell::kMainLoopExit);
  platform::set_message_box_hook({});
}

TEST(Program, ARecordedSessionReplaysHeadless) {
  std::string dir = qortest::temp_folder("replay");
  std::string file = dir + "/session.txt";
  record_session(file);
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.front(), '<');
  EXPECT_EQ(bytes.substr(bytes.size() - 2), ">\r");
  EXPECT_NE(bytes.find(" \x06 "), std::string::npos);
  EXPECT_NE(bytes.find(" \x07 "), std::string::npos);

  QorRun r = run_qor({"--play", file, "--batch-delay", "0", "--snapshot", dir + "/out.png"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(count_of(r.log, "message 98:"), 1u) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  ASSERT_TRUE(fs::exists(dir + "/out.png"));
  // The replay clicked where the items are: the chosen item's white dot is the only change.
  qortest::ImageDiff d = compare_with_baseline(dir + "/out.png");
  EXPECT_TRUE(d.same_size);
  EXPECT_LT(d.share_differing, 0.01);
}

// Runs the main loop in a child process and closes the window while the main menu waits.
platform::Message close_box() {
  platform::Message m;
  m.type = platform::MsgType::kClose;
  m.target = platform::MsgTarget::kFrame;
  return m;
}

platform::Message file_exit() {
  platform::Message m;
  m.type = platform::MsgType::kCommand;
  m.target = platform::MsgTarget::kFrame;
  m.command = platform::cmd::kAppExit;
  return m;
}

void close_while_the_menu_waits(const std::string& snapshot, const std::string& recording,
                                const platform::Message& close = close_box()) {
  qortest::ensure_application(true);
  core::reset_state();
  platform::set_dispatcher(&shell::dispatch);
  platform::set_snapshot_path(snapshot);
  if (!recording.empty()) {
    shell::Options options;
    options.record = recording;
    shell::start_up(options);
  }
  platform::post_message(close);
  std::string name;
  shell::main_loop(name, 1);
  std::fprintf(stderr, "the main loop returned\n");
  std::exit(3);
}

// The child of a death test runs the test again from its start: it finds the
// parent's folder in the environment instead of making its own.
std::string shared_folder(const std::string& name) {
  std::string variable = "QOR_TEST_FOLDER_" + name;
  if (const char* inherited = std::getenv(variable.c_str())) return inherited;
  std::string dir = qortest::temp_folder(name);
  setenv(variable.c_str(), dir.c_str(), 1);
  return dir;
}

TEST(ProgramDeathTest, ClosingTheWindowWhileAMenuWaitsEndsWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string dir = shared_folder("close");
  std::string png = dir + "/closed.png";
  EXPECT_EXIT(close_while_the_menu_waits(png, ""), testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::exists(png));
}

TEST(ProgramDeathTest, FileExitWhileAMenuWaitsEndsWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string dir = shared_folder("file_exit");
  std::string png = dir + "/exited.png";
  EXPECT_EXIT(close_while_the_menu_waits(png, "", file_exit()), testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::exists(png));
}

TEST(ProgramDeathTest, ARecordingCutShortByClosingTheWindowIsStillWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string dir = shared_folder("cut_short");
  std::string file = dir + "/cut.txt";
  EXPECT_EXIT(close_while_the_menu_waits(dir + "/closed.png", file), testing::ExitedWithCode(0), "");
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, "<>\r");
}

}  // namespace

namespace {

// A 24-bit BMP of w x h pixels with a colour gradient, written from the layout.
void write_gradient_bmp(const std::string& path, int w, int h) {
  const int stride = (3 * w + 3) & ~3;
  std::string b(54 + size_t(stride) * size_t(h), '\0');
  auto u32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xff);
  };
  b[0] = 'B';
  b[1] = 'M';
  u32(2, uint32_t(b.size()));
  u32(10, 54);
  u32(14, 40);
  u32(18, uint32_t(w));
  u32(22, uint32_t(h));
  b[26] = 1;
  b[28] = 24;
  u32(34, uint32_t(stride * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      char* p = b.data() + 54 + size_t(y) * size_t(stride) + size_t(x) * 3;
      p[0] = char(200);
      p[1] = char(120 + y * 100 / h);
      p[2] = char(60 + x * 150 / w);
    }
  }
  std::ofstream(path, std::ios::binary) << b;
}

// The 3D effects road: Backgrounds > Open a picture > 3D Effects > Add Polygon >
// Draw Polygon (three clicks, a right click closes the outline) > Set Vertex
// Depth 150 on the first point > Save > back to the main menu > Exit.
TEST(Program, ADepthPolygonDrawnInAPlayedBatchIsSavedBesideThePicture) {
  const std::string dir = qortest::temp_folder("depth_road");
  const std::string picture = dir + "/wall.bmp";
  write_gradient_bmp(picture, 320, 240);
  std::string road = "< 10 10 \x03 ";                          // Backgrounds
  road += " 10 10 \x01 " + picture + std::string(1, '\0');     // Open, the picture
  road += " 10 10 \x03  10 10 \x02  10 10 \x01 ";              // 3D Effects, Add Polygon, Draw Polygon
  road += " 100 80 1  250 80 1  175 220 1  0 0 2 ";            // three points, a right click
  road += " 10 10 \x02  101 81 1 150\r 0 0 2 ";                // Set Vertex Depth of the first point
  road += " 10 10 \x05  10 10 \x06  10 10 \x07  10 10 \x06 ";  // Save, Previous Menu three times
  road += " 10 10 \x07 >\r";                                   // Exit
  const QorRun r = run_qor({"--play", write_batch(dir, road), "--batch-delay", "0"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(count_of(r.log, "message 6:"), 1u) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;

  std::ifstream in(dir + "/wall.poly", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 4u * (1 + 14 + 3)) << "F, the closed triangle with its count and -1, the fit";
  auto f32 = [&](size_t word) {
    float f;
    std::memcpy(&f, bytes.data() + 4 * word, 4);
    return f;
  };
  EXPECT_EQ(f32(0), 14.0f);
  EXPECT_EQ(f32(1), 12.0f);
  EXPECT_EQ(f32(4), 15.0f) << "the first point's depth, typed x 10";
  EXPECT_EQ(f32(13), 15.0f) << "its repeat that closes the outline";
  for (int k = 0; k < 3; ++k) EXPECT_EQ(f32(2 + size_t(k)), f32(11 + size_t(k)));
  EXPECT_EQ(f32(14), -1.0f);
  EXPECT_FLOAT_EQ(f32(15), 0.05f) << "the workspace's pixel unit";
  EXPECT_GT(f32(16), 0.0f);
  EXPECT_GT(f32(17), 0.0f);
}

}  // namespace
