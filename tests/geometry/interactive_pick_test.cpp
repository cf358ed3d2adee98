/*
 * Drives the interactive picks without a user: a test puts a model into the shared view state,
 * queues mouse messages and then calls a pick function, which takes the queued clicks in order and
 * returns a code with a point or a plane. The clicks have to be queued before the call, because
 * the pick runs to its end inside it. The fixture sets a view with round numbers and records the
 * text of message boxes, so a test can also tell whether the user was told something. The
 * highlight tests read pixels back from the view surface instead.
 */
#include "geometry/interactive_pick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/state.h"
#include "geometry/triangle_model.h"
#include "model/model_box.h"
#include "platform/dialogs.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "support/headless.h"

namespace {

using geometry::Vec3;
using platform::MsgType;

struct Click {
  MsgType type;
  int x, y;
};
// A pick acts on the release of a button, so one up message stands for a whole click. Only the
// turn in the eye plane test also gets a button-down message.
constexpr MsgType kL = MsgType::kLeftUp, kR = MsgType::kRightUp;

using geometry_test::make_model;

// The square [-2, 2] x [-2, 2] tilted to z = x / 2, as two triangles.
model::ModelState tilted_square() {
  auto z = [](float x) { return x / 2; };
  return make_model({{{{-2, -2, z(-2)}, {2, -2, z(2)}, {2, 2, z(2)}}}, {{{-2, -2, z(-2)}, {2, 2, z(2)}, {-2, 2, z(-2)}}}});
}

class Picking : public ::testing::Test {
 protected:
  void SetUp() override {
    qortest::ensure_application(false);
    core::reset_state();
    auto& v = core::writable_state().view;
    v.window_width = 800;  // pixel (400, 300) is the model origin, 100 pixels a model unit
    v.window_height = 600;
    // A click becomes x = (px - 400) * 0.01 and y = (300 - py) * 0.01, as pixel rows count
    // downward: pixel (650, 200) is (2.5, 1).
    core::writable_state().ui.pixel_unit = 0.01f;
    // The hook answers 1 at once, so a pick that shows a box does not wait for a user.
    platform::set_message_box_hook([this](const platform::MessageBoxRequest& r) -> std::optional<int> {
      messages.push_back(r.text);
      return 1;
    });
  }
  // The hook captures this fixture, so it must be gone before the fixture is destroyed.
  void TearDown() override { platform::set_message_box_hook({}); }

  void open(model::ModelState m) {
    model = std::move(m);
    // The view keeps a pointer, so the model has to live in the fixture; the parameter ends with
    // this call.
    core::writable_state().view.model = &model;
  }
  static void post(const std::vector<Click>& clicks) {
    for (const Click& c : clicks) qortest::post_mouse(c.type, c.x, c.y);
  }

  model::ModelState model;
  std::vector<std::string> messages;  // texts of the message boxes shown
};

void expect_near(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(Picking, ViewParamsFollowTheViewState) {
  auto& v = core::writable_state().view;
  // Nine rotation entries are followed by three more, here 1, 2, 3; the distinct values would
  // reveal a swapped or dropped entry.
  v.rotation = {0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 2, 3};
  v.pan = {4, 5, 6};
  v.shaded_mode = 1;
  auto p = geometry::current_view_params();
  EXPECT_EQ(p.rotation, v.rotation);
  expect_near(p.pan, {4, 5, 6});
  EXPECT_FLOAT_EQ(p.pixel_unit, 0.01f);
  EXPECT_EQ(p.width, 800);
  EXPECT_EQ(p.height, 600);
  EXPECT_TRUE(p.shaded);
}

TEST_F(Picking, SurfaceClickReturnsTheFrontTriangleAndItsPoint) {
  // The second triangle lies in front of the first.
  open(make_model({{{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}}, {{{-1, -1, 1}, {1, -1, 1}, {0, 1, 1}}},
                   {{{3, -1, 0}, {5, -1, 0}, {4, 1, 0}}}}));
  // Both clicks wait in the queue and each pick below takes one. Pixel 800 is x = 4, the middle of
  // the third triangle.
  post({{kL, 400, 300}, {kL, 800, 300}});
  auto front = geometry::pick_surface_point();
  EXPECT_EQ(front.code, geometry::kPicked);
  // Triangle numbers count from 1. The ray crosses triangles 1 and 2, and the larger z is nearer
  // the viewer.
  EXPECT_EQ(front.hit.triangle, 2);
  expect_near(front.hit.point, {0, 0, 1});
  auto right = geometry::pick_surface_point_quiet();
  EXPECT_EQ(right.code, geometry::kPicked);
  EXPECT_EQ(right.hit.triangle, 3);
  expect_near(right.hit.point, {4, 0, 0});
  EXPECT_TRUE(messages.empty());
}

TEST_F(Picking, SurfaceMissShowsMessage38AndGivesTheViewPlanePoint) {
  open(make_model({{{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}}}));
  post({{kL, 650, 200}});
  auto r = geometry::pick_surface_point();
  EXPECT_EQ(r.code, geometry::kNotOnModel);
  EXPECT_EQ(r.hit.triangle, 0);
  // A miss still yields a point, with triangle 0: the click's place on the plane z = 0.
  expect_near(r.hit.point, {2.5f, 1, 0});
  EXPECT_EQ(messages, std::vector<std::string>{"Selected point is not on the model."});
}

TEST_F(Picking, RightClickCancelsSinglePointPicks) {
  open(make_model({{{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}}}));
  // One right click for each of the two picks; a cancel uses up its own click and shows no
  // message.
  post({{kR, 400, 300}, {kR, 400, 300}});
  EXPECT_EQ(geometry::pick_surface_point().code, geometry::kCancelled);
  EXPECT_EQ(geometry::pick_line_point({0, 0, 0}, {1, 0, 0}).code, geometry::kCancelled);
  EXPECT_TRUE(messages.empty());
}

TEST_F(Picking, LinePointIsTheLinePointNearestTheClickRay) {
  // The click ray runs along z at x = 2, y = 0.5 and passes the line at a distance of 0.5. They do
  // not meet, so the result is the nearest point on the line, not on the ray. No model is needed.
  post({{kL, 600, 250}});
  auto r = geometry::pick_line_point({0, 0, -3}, {1, 0, 0});
  EXPECT_EQ(r.code, geometry::kPicked);
  expect_near(r.hit.point, {2, 0, -3});
}

// The normal is compared only when the expected code is kPicked; the failing cases leave it empty.
struct PlaneCase {
  const char* name;
  bool three_points;
  std::vector<Click> clicks;
  int code;
  Vec3 normal;
};

class PlaneConstruction : public Picking, public ::testing::WithParamInterface<PlaneCase> {};

// Clicks at (400, 300), (500, 300) and (400, 200) hit (0, 0, 0), (1, 0, 0.5) and (0, 1, 0).
const Vec3 kTiltedNormal{-0.5f / std::sqrt(1.25f), 0, 1 / std::sqrt(1.25f)};
// A two-point plane stands at right angles to the step from the first point to the second: (1, 0,
// 0.5) divided by its length, the root of 1.25.
const Vec3 kAlongX{1 / std::sqrt(1.25f), 0, 0.5f / std::sqrt(1.25f)};

// In the cases that ask again, the unusable click is dropped and the earlier points stay. Pixel
// (550, 300) is (1.5, 0, 0.75), on the line through the first two points, so it cannot fix a
// plane. Pixel (790, 300) is x = 3.9, beyond the square's edge at 2, and ends the construction.
// The click order sets the normal's sign: (1, 0, 0.5) x (0, 1, 0) = (-0.5, 0, 1).
INSTANTIATE_TEST_SUITE_P(
    Clicks, PlaneConstruction,
    ::testing::Values(
        PlaneCase{"ThreePoints", true, {{kL, 400, 300}, {kL, 500, 300}, {kL, 400, 200}}, geometry::kPicked,
                  kTiltedNormal},
        PlaneCase{"RightClickTakesBackTheSecondPoint", true,
                  {{kL, 400, 300}, {kL, 550, 150}, {kR, 0, 0}, {kL, 500, 300}, {kL, 400, 200}},
                  geometry::kPicked, kTiltedNormal},
        PlaneCase{"RepeatedPointIsAskedAgain", true,
                  {{kL, 400, 300}, {kL, 500, 300}, {kL, 500, 300}, {kL, 400, 200}}, geometry::kPicked,
                  kTiltedNormal},
        PlaneCase{"CollinearPointIsAskedAgain", true,
                  {{kL, 400, 300}, {kL, 500, 300}, {kL, 550, 300}, {kL, 400, 200}}, geometry::kPicked,
                  kTiltedNormal},
        PlaneCase{"RightClickWithNoPointFails", true, {{kR, 400, 300}}, geometry::kCancelled, {}},
        PlaneCase{"MissEndsTheConstruction", true, {{kL, 400, 300}, {kL, 500, 300}, {kL, 790, 300}},
                  geometry::kNotOnModel, {}},
        PlaneCase{"TwoPoints", false, {{kL, 400, 300}, {kL, 500, 300}}, geometry::kPicked, kAlongX},
        PlaneCase{"TwoPointsRepeatedIsAskedAgain", false, {{kL, 400, 300}, {kL, 400, 300}, {kL, 500, 300}},
                  geometry::kPicked, kAlongX}),
    [](const ::testing::TestParamInfo<PlaneCase>& c) { return std::string(c.param.name); });

TEST_P(PlaneConstruction, GivesTheExpectedPlane) {
  const PlaneCase& c = GetParam();
  open(tilted_square());
  post(c.clicks);
  auto r = c.three_points ? geometry::pick_three_point_plane() : geometry::pick_two_point_plane();
  EXPECT_EQ(r.code, c.code);
  if (c.code != geometry::kPicked) return;
  // Accepting a repeated or collinear point would leave a normal of length zero, and dividing by
  // that length gives NaN.
  EXPECT_FALSE(std::isnan(r.normal.x) || std::isnan(r.normal.y) || std::isnan(r.normal.z));
  expect_near(r.point, {0, 0, 0});
  expect_near(r.normal, c.normal);
  // Only the successful cases get here, so this also shows that asking again for a point brings up
  // no message box.
  EXPECT_TRUE(messages.empty());
}

TEST_F(Picking, GivenPlaneComesWithItsSectionCentre) {
  open(tilted_square());
  // Point and normal are given, so no clicks are queued. The plane x = 0 cuts the square from (0,
  // -2, 0) to (0, 2, 0), which gives the centre and the radius of 2.
  auto r = geometry::construct_plane({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(r.code, geometry::kPicked);
  ASSERT_TRUE(r.section.ok);
  expect_near(r.section.centre, {0, 0, 0});
  EXPECT_NEAR(r.section.radius, 2, 1e-4f);
}

TEST_F(Picking, HighlightFillsTheTrianglePixels) {
  auto& v = core::writable_state().view;
  v.window_width = 200;
  v.window_height = 200;
  // Corners at pixels (50, 150), (150, 150) and (100, 50).
  open(make_model({{{{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}}}}));
  platform::Surface& s = platform::view_surface();
  s.resize(300, 300);
  s.fill_rect(0, 0, 300, 300, {255, 255, 255});
  const platform::Rect w = platform::model_window_rect();
  const int tri[] = {1};
  geometry::highlight_triangles(tri, geometry::kHighlightRed);
  // The model window is only a part of the surface, so window pixels are shifted by its left and
  // top edges.
  auto at = [&](int x, int y) { return s.pixel(x + w.left, y + w.top); };
  const platform::Rgb red = at(100, 120);
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 60);
  // Corners and edge midpoints must have the same colour as the inside: the fill includes its
  // border.
  for (auto [x, y] : {std::pair{50, 150}, {150, 150}, {100, 50}, {100, 150}, {75, 100}, {125, 100}})
    EXPECT_EQ(at(x, y), red) << x << "," << y;
  // These lie just outside and must stay white. In row 80 the triangle spans x = 85 to 115, so 70
  // and 130 are 15 pixels off.
  for (auto [x, y] : {std::pair{48, 150}, {100, 48}, {70, 80}, {130, 80}, {100, 153}})
    EXPECT_EQ(at(x, y), (platform::Rgb{255, 255, 255})) << x << "," << y;
}

TEST_F(Picking, HighlightOfCornersFarOffOrUndefinedEndsAndKeepsTheRest) {
  auto& v = core::writable_state().view;
  v.window_width = 200;
  v.window_height = 200;
  // Triangle 1 as above; 2 and 3 come from a damaged model.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The far corner lands about 1e32 pixels away and the NaN corners nowhere; neither fits an int
  // pixel, and a fill that walked toward them would not end.
  open(make_model({{{{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}}},
                   {{{-0.5f, -0.5f, 0}, {1e30f, -1e30f, 0}, {0, 0.5f, 0}}},
                   {{{nan, 0, 0}, {0.5f, -0.5f, 0}, {0, nan, 0}}}}));
  platform::Surface& s = platform::view_surface();
  s.resize(300, 300);
  s.fill_rect(0, 0, 300, 300, {255, 255, 255});
  const platform::Rect w = platform::model_window_rect();
  // The damaged triangles come first, so the fill has to get past both to reach the sound one.
  const int tri[] = {2, 3, 1};
  geometry::highlight_triangles(tri, geometry::kHighlightRed);
  const platform::Rgb red = s.pixel(100 + w.left, 120 + w.top);
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 60);
}

}  // namespace

namespace {

TEST_F(Picking, EyePlaneTakesTheViewingDirectionAfterTheTurnAndRestoresTheView) {
  ASSERT_TRUE(platform::create_model_window(2, 2, 796, 596));
  open(make_model({{{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}}}));
  const auto before = core::writable_state().view.rotation;
  // The centre click, then a right click in place ends the turn at once.
  post({{kL, 400, 300}});
  // Pressing and releasing at the same pixel turns nothing, so the viewing direction stays +z and
  // becomes the plane's normal.
  qortest::post_mouse(platform::MsgType::kRightDown, 400, 300);
  qortest::post_mouse(platform::MsgType::kRightUp, 400, 300);
  auto plane = geometry::pick_eye_plane();
  EXPECT_EQ(plane.code, geometry::kPicked);
  expect_near(plane.point, {0, 0, 0});
  expect_near(plane.normal, {0, 0, 1});
  EXPECT_EQ(core::writable_state().view.rotation, before);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Select a point on the object as the rotating center.");

  // The texts pile up over the whole test, so the second pick starts with an empty list.
  messages.clear();
  post({{kL, 700, 100}});  // off the model
  EXPECT_EQ(geometry::pick_eye_plane().code, geometry::kNotOnModel);
  // The miss message is the last one, as the prompt for the centre is shown before the click is
  // read.
  EXPECT_EQ(messages.back(), "Selected point is not on the model.");
  platform::destroy_model_window();
}

}  // namespace
