// The motion road as a user plays it through qor: open a model and a picture,
// draw a path by clicks, set a depth, save it, set the frame count, show it,
// reopen it with Edit Motion and show it again; and the same motion opened in a
// window of another size.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "motion/curve.h"
#include "motion/motion_store.h"
#include "store/record_store.h"
#include "support/batch_input.h"
#include "support/headless.h"
#include "support/run_program.h"

namespace {

using qortest::choose;
using qortest::click;
using qortest::count_of;

namespace fs = std::filesystem;

using QorRun = qortest::ProgramRun;

QorRun run_qor(const std::vector<std::string>& args, const std::string& cwd) {
  return qortest::run_program("qor", args, cwd);
}

std::string folder_with_samples(const std::string& name) {
  const std::string dir = qortest::temp_folder(name);
  const std::string samples = std::string(QOR_SOURCE_DIR) + "/samples";
  fs::copy_file(samples + "/car.tri", dir + "/car.tri");
  fs::copy_file(samples + "/backgrounds/dusk.bmp", dir + "/dusk.bmp");
  return dir;
}

// Path points clicked in the drawing area (pixels).
constexpr int kClicks[4][2] = {{120, 250}, {220, 180}, {330, 220}, {430, 150}};

std::string road_batch() {
  std::string b = "<";
  b += choose(1) + choose(1) + std::string("car.tri") + '\0' + choose(10) + "dusk.bmp" + '\0' + choose(12);
  b += choose(4) + choose(1) + choose(2) + choose(1);  // Animations, Model Motion, Create Motion, Path
  b += choose(2) + choose(1);                          // Create Path, Draw Path
  for (const auto& c : kClicks) b += click(c[0], c[1]);
  b += click(kClicks[3][0], kClicks[3][1], 2);
  b += choose(2) + click(kClicks[2][0] + 2, kClicks[2][1] - 1) + "-200\r" + click(0, 0, 2);  // depth -20
  b += choose(11) + "walk" + '\0' + choose(12);             // Save, Previous Menu
  b += choose(5) + "24\r" + choose(7) + choose(8) + choose(9);  // frame count, show, save, leave
  b += choose(1) + click(60, 80) + choose(6) + choose(9);   // Edit Motion, pick, Show Motion, leave
  b += choose(5) + choose(4) + choose(7) + ">\r";
  return b;
}

motion::MotionData stored_motion(const std::string& dir, const std::string& model = "car") {
  store::RecordStore st;
  EXPECT_EQ(st.open(dir + "/" + model + ".gea", store::OpenMode::kReadOnly), 0);
  const std::vector<int> motions = motion::list_motions(st);
  EXPECT_EQ(motions.size(), 1u);
  motion::MotionData m;
  if (!motions.empty()) {
    EXPECT_EQ(motion::read_motion(st, motions[0], motion::kLoadAll, m), 4);
  }
  return m;
}

TEST(MotionRoad, DrawSaveShowAndReopenThroughTheMenus) {
  const std::string dir = folder_with_samples("motion-road");
  std::ofstream(dir + "/road.txt", std::ios::binary) << road_batch();
  const QorRun r = run_qor({"--play", dir + "/road.txt", "--batch-delay", "0", "--snapshot", dir + "/out.png"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(count_of(r.log, "message 6: Data saved"), 2u) << r.log;

  const motion::MotionData m = stored_motion(dir);
  EXPECT_EQ(m.name, "walk");
  EXPECT_EQ(m.view.frame_count, 24);
  EXPECT_EQ(m.background, "dusk.bmp");
  ASSERT_EQ(m.screen.size(), 12u);
  EXPECT_EQ(m.curve.size(), size_t(4 * 4 + 10));
  // The points lie where the pointer clicked: their offsets are the click offsets in pixel units.
  const float u = m.view.pixel_unit;
  for (int i = 1; i < 4; ++i) {
    EXPECT_NEAR((m.screen[size_t(3 * i)] - m.screen[0]) / u, kClicks[i][0] - kClicks[0][0], 0.01) << i;
    EXPECT_NEAR((m.screen[size_t(3 * i + 1)] - m.screen[1]) / u, kClicks[0][1] - kClicks[i][1], 0.01) << i;
  }
  EXPECT_FLOAT_EQ(m.screen[8], -20);
  EXPECT_FLOAT_EQ(m.screen[2], 0);
}

// Saved in a window twice as large (the stored size doubled), the motion opens
// with its points scaled by the current model window over the stored one (half,
// for a window of the same size); saving it again stores them so.
TEST(MotionRoad, AMotionFromAnotherWindowSizeIsRescaled) {
  const std::string dir = folder_with_samples("motion-resize");
  std::ofstream(dir + "/road.txt", std::ios::binary) << road_batch();
  ASSERT_EQ(run_qor({"--play", dir + "/road.txt", "--batch-delay", "0"}, dir).exit_code, 0);
  const motion::MotionData before = stored_motion(dir);
  {
    store::RecordStore st;
    ASSERT_EQ(st.open(dir + "/car.gea"), 0);
    motion::MotionView v = before.view;
    v.width *= 2;
    v.height *= 2;
    const int32_t key[1] = {motion::kKeyView};
    ASSERT_EQ(st.replace_sub_record(motion::list_motions(st)[0], key, std::span<const float>(motion::view_words(v))), 0);
  }
  std::string b = "<" + choose(4) + choose(1) + std::string("car.tri") + '\0';
  b += choose(1) + click(60, 80) + choose(8) + choose(9) + choose(5) + choose(4) + choose(7) + ">\r";
  std::ofstream(dir + "/edit.txt", std::ios::binary) << b;
  const QorRun r = run_qor({"--play", dir + "/edit.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(count_of(r.log, "message 6: Data saved"), 1u) << r.log;
  const motion::MotionData after = stored_motion(dir);
  ASSERT_EQ(after.screen.size(), before.screen.size());
  ASSERT_GT(after.view.width, 0);
  const double sx = after.view.width / (2.0 * before.view.width), sy = after.view.height / (2.0 * before.view.height);
  for (size_t i = 0; i < after.screen.size(); i += 3) {
    EXPECT_NEAR(after.screen[i], before.screen[i] * sx, 1e-4) << i;
    EXPECT_NEAR(after.screen[i + 1], before.screen[i + 1] * sy, 1e-4) << i;
    EXPECT_EQ(after.screen[i + 2], before.screen[i + 2]) << i;
  }
  EXPECT_FLOAT_EQ(after.view.pixel_unit, before.view.pixel_unit);
}

// Edit Path on the reopened motion: a click between the first two points inserts
// a point there, a click one pixel off the last point moves it there, and Save
// Motion stores the five points.
TEST(MotionRoad, EditPathInsertsAndMovesPoints) {
  const std::string dir = folder_with_samples("motion-edit-path");
  std::ofstream(dir + "/road.txt", std::ios::binary) << road_batch();
  ASSERT_EQ(run_qor({"--play", dir + "/road.txt", "--batch-delay", "0"}, dir).exit_code, 0);
  const motion::MotionData before = stored_motion(dir);
  std::string b = "<" + choose(4) + choose(1) + std::string("car.tri") + '\0';
  b += choose(1) + click(60, 80) + choose(3);  // Edit Motion, pick, Edit Path
  b += choose(1) + click(170, 214) + click(kClicks[3][0] + 1, kClicks[3][1] + 1) + click(0, 0, 2);
  b += choose(11) + choose(12) + choose(9) + choose(5) + choose(4) + choose(7) + ">\r";
  std::ofstream(dir + "/edit.txt", std::ios::binary) << b;
  const QorRun r = run_qor({"--play", dir + "/edit.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  const motion::MotionData after = stored_motion(dir);
  ASSERT_EQ(after.screen.size(), 15u);
  const float u = after.view.pixel_unit;
  // The new second point lies at the click, with the mean depth of its neighbours.
  EXPECT_NEAR((after.screen[3] - after.screen[0]) / u, 170 - kClicks[0][0], 0.01);
  EXPECT_NEAR((after.screen[1] - after.screen[4]) / u, 214 - kClicks[0][1], 0.01);
  EXPECT_FLOAT_EQ(after.screen[5], (before.screen[2] + before.screen[5]) / 2);
  EXPECT_EQ(after.screen[11], before.screen[8]);  // the old third point keeps its depth
  EXPECT_NEAR(after.screen[12] - before.screen[9], u, 1e-4);  // the last point moved one pixel
}

// Edit Point Orientations > Edit Orientations > Add an Orientation puts a key
// between the two default keys; Save writes entry 9 with the three keys.
TEST(MotionRoad, OrientationKeysAreAddedAndSaved) {
  const std::string dir = folder_with_samples("motion-keys");
  std::ofstream(dir + "/road.txt", std::ios::binary) << road_batch();
  ASSERT_EQ(run_qor({"--play", dir + "/road.txt", "--batch-delay", "0"}, dir).exit_code, 0);
  std::string b = "<" + choose(4) + choose(1) + std::string("car.tri") + '\0';
  b += choose(1) + click(60, 80) + choose(2);        // Edit Motion, pick, Edit Point Orientations
  b += choose(6) + choose(3) + "0.5\r" + "90\r" + "2\r";  // Edit Orientations, Add an Orientation
  b += choose(4) + choose(5) + choose(9) + choose(9);  // Save, Previous, Previous, leave the editor
  b += choose(5) + choose(4) + choose(7) + ">\r";
  std::ofstream(dir + "/keys.txt", std::ios::binary) << b;
  const QorRun r = run_qor({"--play", dir + "/keys.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  const motion::MotionData m = stored_motion(dir);
  ASSERT_EQ(m.keys.size(), 12u);
  EXPECT_EQ(m.keys[0], 11);
  EXPECT_FLOAT_EQ(m.keys[6], 0.5f);
  EXPECT_NEAR(m.keys[7], 3.14159265 / 2, 1e-5);
  EXPECT_FLOAT_EQ(m.keys[8], 2);
  EXPECT_EQ(m.view.frame_count, 24);  // the raised count is not saved by a key save
}

// Edit Path > Make path lie on a plane: the picture's polygon file gives a
// tilted triangle; picking its top vertex projects the path onto its plane (the
// depths follow the plane, word 2 becomes 9999 with polygon 0 and offset 0), and
// Offset Distance without a travel direction says message 43.
TEST(MotionRoad, PlaneCurveProjectsThePathOntoAPolygonPlane) {
  const std::string dir = folder_with_samples("motion-plane");
  std::ofstream(dir + "/road.txt", std::ios::binary) << road_batch();
  ASSERT_EQ(run_qor({"--play", dir + "/road.txt", "--batch-delay", "0"}, dir).exit_code, 0);
  const motion::MotionData before = stored_motion(dir);
  const float u = before.view.pixel_unit;
  const float W = before.view.width + 4, H = before.view.height + 4;
  ASSERT_GT(u, 0);
  // Screen units of a drawing-area pixel (y up), and the polygon file without a
  // saved fit (its coordinates are taken as they are).
  auto sx = [&](int px) { return (float(px) - W / 2) * u; };
  auto sy = [&](int py) { return (H / 2 - float(py)) * u; };
  const std::vector<float> list = {12, sx(100), sy(300), 0, sx(500), sy(300), 0, sx(300), sy(100), 40,
                                   sx(100), sy(300), 0, -1};
  {
    std::ofstream f(dir + "/dusk.poly", std::ios::binary);
    const float count = float(list.size());
    f.write(reinterpret_cast<const char*>(&count), 4);
    f.write(reinterpret_cast<const char*>(list.data()), std::streamsize(4 * list.size()));
  }
  std::string b = "<" + choose(4) + choose(1) + std::string("car.tri") + '\0';
  b += choose(1) + click(60, 80) + choose(7) + choose(3);  // Edit Motion, pick, Update Polygons, Edit Path
  b += choose(3) + choose(1) + click(301, 101);             // Make path lie on a plane, Select a Polygon
  b += choose(2) + choose(4);                               // Offset Distance, Previous Menu
  b += choose(11) + choose(12) + choose(9) + choose(5) + choose(4) + choose(7) + ">\r";
  std::ofstream(dir + "/plane.txt", std::ios::binary) << b;
  const QorRun r = run_qor({"--play", dir + "/plane.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("message 43:"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("message 151:"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("message 149:"), std::string::npos) << r.log;
  const motion::MotionData m = stored_motion(dir);
  ASSERT_EQ(m.screen.size(), 12u);
  const size_t n = 4;
  ASSERT_EQ(m.curve.size(), 4 * n + 12);
  EXPECT_EQ(m.curve[2], motion::kProjectedMark);
  EXPECT_EQ(m.curve[4 * n + 10], 0);
  EXPECT_EQ(m.curve[4 * n + 11], 0);
  // The plane rises 40 in depth from pixel row 300 to row 100, evenly in y, not in x.
  for (size_t i = 0; i < n; ++i) {
    const float row = H / 2 - m.screen[3 * i + 1] / u;
    EXPECT_NEAR(m.screen[3 * i + 2], 40 * (300 - row) / 200, 0.05) << i;
    EXPECT_EQ(m.screen[3 * i], before.screen[3 * i]) << i;
  }
}

// Create Motion > Circular Motion: Draw Circle by a centre and a point on the
// circle, Set Frame Count 30, Save "ring": a path motion of 50 points on the
// drawn circle (radius 80 pixels), its frame count the entered one.
TEST(MotionRoad, ModelCircleSavesAFiftyPointPath) {
  const std::string dir = folder_with_samples("motion-circle");
  std::string b = "<";
  b += choose(1) + choose(1) + std::string("car.tri") + '\0' + choose(10) + "dusk.bmp" + '\0' + choose(12);
  b += choose(4) + choose(1) + choose(2) + choose(3);  // Animations, Model Motion, Create Motion, Circular Motion
  b += choose(1) + click(300, 220) + click(380, 220);  // Draw Circle
  b += choose(8) + "30\r" + choose(10) + "ring" + '\0' + choose(11);
  b += choose(5) + choose(4) + choose(7) + ">\r";
  std::ofstream(dir + "/circle.txt", std::ios::binary) << b;
  const QorRun r = run_qor({"--play", dir + "/circle.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(count_of(r.log, "message 6: Data saved"), 1u) << r.log;
  const motion::MotionData m = stored_motion(dir);
  EXPECT_EQ(m.kind, motion::kPathMotion);
  EXPECT_EQ(m.name, "ring");
  EXPECT_EQ(m.view.frame_count, 30);
  ASSERT_EQ(m.screen.size(), 150u);
  EXPECT_EQ(motion::spline_points(m.curve), 50);
  const float u = m.view.pixel_unit;
  double cx = 0, cy = 0;
  for (size_t i = 0; i < 147; i += 3) cx += m.screen[i] / 49, cy += m.screen[i + 1] / 49;
  for (size_t i = 0; i < 150; i += 3)
    EXPECT_NEAR(std::hypot(m.screen[i] - cx, m.screen[i + 1] - cy) / u, 80, 0.05) << i / 3;
  // It starts at angle 0: right of the centre.
  EXPECT_NEAR((m.screen[0] - cx) / u, 80, 0.05);
}

// Create Motion > Copy Path on another model (the ball): the car's store is
// chosen, refused once at "Correct Model?", chosen again and accepted; the
// walk's points come over rescaled to this window and zoom, and Save Motion
// stores them in the ball's store. Copying from the open model's own store says
// message 96 and copies nothing.
TEST(MotionRoad, CopyPathTakesAPathFromAnotherModelsStore) {
  const std::string dir = folder_with_samples("motion-copy");
  fs::copy_file(std::string(QOR_SOURCE_DIR) + "/samples/ball.tri", dir + "/ball.tri");
  std::ofstream(dir + "/road.txt", std::ios::binary) << road_batch();
  ASSERT_EQ(run_qor({"--play", dir + "/road.txt", "--batch-delay", "0"}, dir).exit_code, 0);
  // Saved in a window twice as wide and at twice the pixel unit: x comes over
  // at a quarter (window) and y at a half (pixel unit) of the saved values.
  motion::MotionData walk = stored_motion(dir);
  walk.view.width *= 2;
  walk.view.pixel_unit *= 2;
  {
    store::RecordStore st;
    ASSERT_EQ(st.open(dir + "/car.gea"), 0);
    const int32_t key[1] = {motion::kKeyView};
    ASSERT_EQ(st.replace_sub_record(motion::list_motions(st)[0], key, std::span<const float>(motion::view_words(walk.view))), 0);
  }

  std::string b = "<" + choose(1) + choose(1) + std::string("ball.tri") + '\0' + choose(10) + "dusk.bmp" + '\0';
  b += choose(12) + choose(4) + choose(1);                               // Animations, Model Motion
  b += choose(2) + choose(1) + choose(4);                                // Create Motion, Path, Copy Path
  b += std::string("car.gea") + '\0' + choose(2);                        // not this one
  b += std::string("car.gea") + '\0' + choose(1) + click(60, 80);        // this one, its walk
  b += choose(8) + "copied" + '\0' + choose(9) + choose(5) + choose(4) + choose(7) + ">\r";
  std::ofstream(dir + "/copy.txt", std::ios::binary) << b;
  const QorRun r = run_qor({"--play", dir + "/copy.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("message 21:"), std::string::npos) << r.log;
  EXPECT_EQ(count_of(r.log, "message 6: Data saved"), 1u) << r.log;
  const motion::MotionData copy = stored_motion(dir, "ball");
  EXPECT_EQ(copy.name, "copied");
  ASSERT_EQ(copy.screen.size(), walk.screen.size());
  ASSERT_GT(walk.view.width, 0);
  ASSERT_GT(walk.view.pixel_unit, 0);
  const double kx = double(copy.view.width) / walk.view.width * copy.view.pixel_unit / walk.view.pixel_unit;
  const double ky = double(copy.view.height) / walk.view.height * copy.view.pixel_unit / walk.view.pixel_unit;
  EXPECT_NEAR(kx, 0.25, 0.01);
  EXPECT_NEAR(ky, 0.5, 0.01);
  for (size_t i = 0; i < walk.screen.size(); i += 3) {
    EXPECT_NEAR(copy.screen[i], walk.screen[i] * kx, 1e-4 * std::fabs(walk.screen[i]) + 1e-6) << i;
    EXPECT_NEAR(copy.screen[i + 1], walk.screen[i + 1] * ky, 1e-4 * std::fabs(walk.screen[i + 1]) + 1e-6) << i;
    EXPECT_EQ(copy.screen[i + 2], walk.screen[i + 2]) << i;
  }
  EXPECT_EQ(copy.curve.size(), walk.curve.size());

  // The open model's own store.
  std::string own = "<" + choose(1) + choose(1) + std::string("car.tri") + '\0' + choose(10) + "dusk.bmp" + '\0';
  own += choose(12) + choose(4) + choose(1) + choose(2) + choose(1) + choose(4) + std::string("car.gea") + '\0' + choose(1);
  own += choose(9) + choose(5) + choose(4) + choose(7) + ">\r";
  std::ofstream(dir + "/own.txt", std::ios::binary) << own;
  const QorRun o = run_qor({"--play", dir + "/own.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(o.exit_code, 0) << o.log;
  EXPECT_NE(o.log.find("message 96:"), std::string::npos) << o.log;
  EXPECT_EQ(o.log.find("playback ended"), std::string::npos) << o.log;
}

// Edit Point Orientations with the pointer: a click on the curve adds a key
// there; Change size zooms in by two pointer steps up (x1.1 each) and Rotate
// Around the direction of travelling turns the model by a drag down; Save
// writes the key with that scale and a turned angle.
TEST(MotionRoad, PointerDrivenChangeSizeAndRotateAroundSetTheKey) {
  const std::string dir = folder_with_samples("motion-key-pointer");
  std::ofstream(dir + "/road.txt", std::ios::binary) << road_batch();
  ASSERT_EQ(run_qor({"--play", dir + "/road.txt", "--batch-delay", "0"}, dir).exit_code, 0);
  std::string b = "<" + choose(4) + choose(1) + std::string("car.tri") + '\0';
  b += choose(1) + click(60, 80) + choose(2);                  // Edit Motion, pick, Edit Point Orientations
  b += choose(1) + click(kClicks[1][0], kClicks[1][1]);          // a key at the second point
  b += choose(2) + click(200, 200, 0) + click(200, 180, 0) + click(200, 160, 0) + click(9999, 0, 2);
  b += choose(3) + click(200, 200, 0) + click(200, 260, 0) + click(9999, 0, 2);
  b += choose(8) + choose(9) + choose(9) + choose(5) + choose(4) + choose(7) + ">\r";
  std::ofstream(dir + "/keys.txt", std::ios::binary) << b;
  const QorRun r = run_qor({"--play", dir + "/keys.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("message 105:"), std::string::npos) << r.log;
  const motion::MotionData m = stored_motion(dir);
  ASSERT_EQ(m.keys.size(), 12u);
  EXPECT_EQ(m.keys[0], 11);
  const float t = m.keys[6], angle = m.keys[7], scale = m.keys[8];
  EXPECT_GT(t, 0.05f);
  EXPECT_LT(t, 0.95f);
  EXPECT_NEAR(scale, 1.1f * 1.1f, 1e-4);
  EXPECT_TRUE(std::isfinite(angle));
  EXPECT_GT(std::fabs(angle), 0.01f);
  // The end keys are untouched.
  EXPECT_EQ(m.keys[4], 0);
  EXPECT_EQ(m.keys[5], 1);
  EXPECT_EQ(m.keys[10], 0);
  EXPECT_EQ(m.keys[11], 1);
}

// Create Motion > Rotation > Direct Key in: centre (10, 0, 0) pixel units, axis
// z, angles 0 to 360 (a whole turn: word 2 becomes 1), 20 frames, Save "spin": a
// rotation motion (kind 4) whose 24-word curve carries the radius 0.00009, the
// angles in radians and the centre in model units.
TEST(MotionRoad, ModelRotationSavesARotationMotion) {
  const std::string dir = folder_with_samples("motion-rotation");
  std::string b = "<";
  b += choose(1) + choose(1) + std::string("car.tri") + '\0' + choose(10) + "dusk.bmp" + '\0' + choose(12);
  b += choose(4) + choose(1) + choose(2) + choose(2);  // Animations, Model Motion, Create Motion, Rotation
  b += choose(2) + "10 0 0\r" + "0 0 1\r" + "0 360\r";  // Direct Key in, then the angles
  b += choose(3) + "20\r" + choose(4) + choose(5) + "spin" + '\0' + choose(6);
  b += choose(5) + choose(4) + choose(7) + ">\r";
  std::ofstream(dir + "/rotation.txt", std::ios::binary) << b;
  const QorRun r = run_qor({"--play", dir + "/rotation.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(count_of(r.log, "message 6: Data saved"), 1u) << r.log;
  store::RecordStore st;
  ASSERT_EQ(st.open(dir + "/car.gea", store::OpenMode::kReadOnly), 0);
  const std::vector<int> motions = motion::list_motions(st);
  ASSERT_EQ(motions.size(), 1u);
  EXPECT_EQ(motion::motion_kind(st, motions[0]), motion::kRotationMotion);
  EXPECT_EQ(motion::motion_text(st, motions[0], motion::kKeyName), "spin");
  std::vector<float> curve(24, -1.0f);
  ASSERT_EQ(st.read_sub_records(motions[0], motion::kKeyCurve, std::span<float>(curve)), 24);
  std::vector<float> view(motion::kViewWords, -1.0f);
  ASSERT_EQ(st.read_sub_records(motions[0], motion::kKeyView, std::span<float>(view)), motion::kViewWords);
  EXPECT_EQ(curve[0], 2);
  EXPECT_EQ(curve[1], 21);
  EXPECT_EQ(curve[2], 1);
  EXPECT_FLOAT_EQ(curve[9], 0.00009f);
  EXPECT_FLOAT_EQ(curve[10], 0);
  EXPECT_FLOAT_EQ(curve[11], 360 * 0.0055555557f * 3.1415925f);
  const float u = view[17];
  ASSERT_GT(u, 0);
  EXPECT_NEAR(curve[21], 10 * u, 1e-5 * u);
  EXPECT_EQ(curve[22], 0);
  EXPECT_EQ(curve[23], 0);
  EXPECT_EQ(view[16], 20);  // the frame count entered
  // The orientation's third row (words 18 to 20) is the axis z.
  EXPECT_EQ(curve[18], 0);
  EXPECT_EQ(curve[19], 0);
  EXPECT_EQ(curve[20], 1);
}

}  // namespace
