#include "background/depth_polygons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "background/background.h"
#include "background/background_fixture.h"
#include "background/backgrounds_menu.h"
#include "base/le_io.h"
#include "base/safe_write.h"
#include "render/passes.h"
#include "render/render_hooks.h"
#include "render/scene_setup.h"
#include "ui/ui_changes.h"

namespace {

using background::kListEnd;
using Bytes = std::vector<uint8_t>;

// Little-endian bytes of a float, for files built from their layout.
void put(Bytes& b, float f) {
  uint8_t p[4];
  base::store_f32(p, f);
  b.insert(b.end(), p, p + 4);
}

Bytes file_of(float declared, const std::vector<float>& list, const std::vector<float>& fit) {
  Bytes b;
  put(b, declared);
  for (float f : list) put(b, f);
  for (float f : fit) put(b, f);
  return b;
}

// A closed square of side 2 at depth d: five points, 15 coordinates.
std::vector<float> square(float x0, float y0, float d) {
  return {15, x0, y0, d, x0 + 2, y0, d, x0 + 2, y0 + 2, d, x0, y0 + 2, d, x0, y0, d};
}

std::vector<float> first_floats(std::span<const float> list, int n) { return {list.begin(), list.begin() + n}; }

// ---- The file layout ----

// One closed triangle (four points), written out byte by byte: F = 14 (13 list
// floats and the -1), then the pixel unit 0.5, width 2 and height 1.
const Bytes kTriangleFile = {
    0x00, 0x00, 0x60, 0x41,                          // F = 14
    0x00, 0x00, 0x40, 0x41,                          // count 12
    0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00,  // (1, 2, 0)
    0x00, 0x00, 0x80, 0xbf, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3f,  // (-1, 2, 0.5)
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xbf, 0x00, 0x00, 0x80, 0x3f,  // (0, -1, 1)
    0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00,  // (1, 2, 0) again
    0x00, 0x00, 0x80, 0xbf,                          // -1
    0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x3f,  // 0.5, 2, 1
};
const std::vector<float> kTriangleList = {12, 1, 2, 0, -1, 2, 0.5f, 0, -1, 1, 1, 2, 0, -1};

TEST(PolygonFile, ReadsAndWritesTheLayoutByteForByte) {
  const background::PolygonFile f = background::parse_polygon_file(kTriangleFile);
  EXPECT_TRUE(f.problem.ok()) << f.problem.to_text();
  EXPECT_FALSE(f.cut);
  EXPECT_EQ(first_floats(f.screen, 14), kTriangleList);
  ASSERT_TRUE(f.has_fit);
  EXPECT_EQ(f.fit.pixel_unit, 0.5f);
  EXPECT_EQ(f.fit.width, 2.0f);
  EXPECT_EQ(f.fit.height, 1.0f);
  EXPECT_EQ(background::polygon_file_bytes(f.screen, f.fit), kTriangleFile);
  // An empty list is F = 1 and the -1 alone.
  const std::vector<float> empty{kListEnd};
  EXPECT_EQ(background::polygon_file_bytes(empty, {1, 2, 3}), file_of(1, {-1}, {1, 2, 3}));
}

TEST(PolygonFile, NameReplacesTheLastExtensionOfTheFileNamePart) {
  const struct {
    const char* picture;
    const char* polygons;
  } cases[] = {
      {"room.bmp", "room.poly"},
      {"/pics/room.v2.jpg", "/pics/room.v2.poly"},  // two dots: the last one is cut when saving too
      {"/pics.old/room", "/pics.old/room.poly"},    // a folder's dot is not an extension
      {"C:\\pics.old\\room.bmp", "C:\\pics.old\\room.poly"},
  };
  for (const auto& c : cases) EXPECT_EQ(background::polygon_file_name(c.picture), c.polygons) << c.picture;
}

// A file of F floats or more is cut to the 250-float list: the polygon crossing
// the bound keeps whole vertices so that the -1 lies at index 249 at most.
TEST(PolygonFile, ListsOf250FloatsOrMoreAreCutBeforeTheBound) {
  const struct {
    const char* name;
    std::vector<float> list;  // what the file holds (F = its size)
    std::vector<int> counts;  // the polygon counts kept
  } cases[] = {
      {"one polygon of 99 points", [] {
         std::vector<float> l{297};
         for (int i = 0; i < 297; ++i) l.push_back(float(i % 7));
         l.push_back(-1);
         return l;
       }(),
       {246}},
      {"the second polygon crosses", [] {
         std::vector<float> l{240};
         for (int i = 0; i < 240; ++i) l.push_back(1);
         l.push_back(30);
         for (int i = 0; i < 30; ++i) l.push_back(2);
         l.push_back(-1);
         return l;
       }(),
       {240, 6}},
      {"a count ending exactly at the bound", [] {
         std::vector<float> l{249};
         for (int i = 0; i < 249; ++i) l.push_back(3);
         l.push_back(-1);
         return l;
       }(),
       {246}},
      {"no room for a vertex", [] {
         std::vector<float> l{246};
         for (int i = 0; i < 246; ++i) l.push_back(4);
         l.push_back(9);
         for (int i = 0; i < 9; ++i) l.push_back(5);
         l.push_back(-1);
         return l;
       }(),
       {246}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const background::PolygonFile f = background::parse_polygon_file(file_of(float(c.list.size()), c.list, {1, 2, 3}));
    EXPECT_TRUE(f.cut);
    std::vector<int> counts;
    for (const background::PolygonSpan& s : background::polygon_spans(f.screen)) counts.push_back(s.count);
    EXPECT_EQ(counts, c.counts);
    const int used = background::used_floats(f.screen);
    EXPECT_LE(used, background::kDepthListFloats);
    EXPECT_EQ(f.screen[size_t(used - 1)], kListEnd);
    // The saved values are read from their place after the whole list.
    ASSERT_TRUE(f.has_fit);
    EXPECT_EQ(f.fit.height, 3.0f);
  }
}

TEST(PolygonFile, DamagedFilesKeepTheWholePolygonsBeforeTheFault) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> two = square(0, 0, 1);
  const std::vector<float> second = square(5, 5, 2);
  two.insert(two.end(), second.begin(), second.end());
  two.push_back(-1);
  auto with = [&](size_t at, float value) {
    std::vector<float> l = two;
    l[at] = value;
    return l;
  };
  const struct {
    const char* name;
    Bytes bytes;
    int polygons;
    bool damaged;
  } cases[] = {
      {"an empty file", {}, 0, true},
      {"F not a number", file_of(nan, two, {}), 0, true},
      {"F negative", file_of(-33, two, {}), 0, true},
      {"F fractional", file_of(33.5f, two, {}), 0, true},
      {"F zero: no polygons", file_of(0, {}, {}), 0, false},
      {"the intact list", file_of(33, two, {}), 2, false},
      {"a count not a multiple of 3", file_of(33, with(16, 14), {}), 1, true},
      {"a negative count", file_of(33, with(16, -15), {}), 1, true},
      {"a count of NaN", file_of(33, with(0, nan), {}), 0, true},
      {"a count running past F", file_of(20, two, {}), 1, true},
      {"a missing -1", file_of(32, std::vector<float>(two.begin(), two.end() - 1), {}), 2, true},
      {"the file ends inside the list", file_of(33, std::vector<float>(two.begin(), two.begin() + 25), {}), 1, true},
      {"a coordinate not a number", file_of(33, with(20, nan), {}), 1, true},
      {"a coordinate infinite", file_of(33, with(3, std::numeric_limits<float>::infinity()), {}), 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const background::PolygonFile f = background::parse_polygon_file(c.bytes, "x.poly");
    EXPECT_EQ(background::polygon_spans(f.screen).size(), size_t(c.polygons));
    EXPECT_EQ(f.screen[size_t(background::used_floats(f.screen) - 1)], kListEnd);
    EXPECT_EQ(!f.problem.ok(), c.damaged) << f.problem.to_text();
    EXPECT_FALSE(f.cut);
  }
}

// ---- Refit and conversions ----

TEST(DepthPolygons, RefitScalesXAndYByTheWindowAndThePixelUnit) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    background::FitSize saved;
    float x, y;  // the vertex (4, 6) afterwards
  } cases[] = {
      {"half the width", {0.05f, 640, 480}, 2, 6},
      {"twice the height", {0.05f, 320, 240}, 4, 12},
      {"half the pixel unit", {0.1f, 320, 480}, 2, 3},
      {"a saved width of 0", {0.05f, 0, 480}, 4, 6},
      {"a negative height", {0.05f, 320, -480}, 4, 6},
      {"a pixel unit not finite", {inf, 320, 480}, 4, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> list = {12, 4, 6, 1.5f, 0, 0, 0, 4, 6, 1.5f, 4, 6, 1.5f, -1};
    background::refit_screen_list(list, c.saved, {0.05f, 320, 480});
    EXPECT_FLOAT_EQ(list[1], c.x);
    EXPECT_FLOAT_EQ(list[2], c.y);
    EXPECT_EQ(list[3], 1.5f) << "depths stay";
    EXPECT_EQ(list[13], kListEnd);
  }
}

// Screen to world and the depth pass's placement undo each other: a screen
// vertex lands at (s x, s y, -100 depth) in view space whatever the view.
TEST(DepthPolygons, WorldVerticesComeBackToTheirScreenPlaceInViewSpace) {
  std::array<float, 9> r{0.3f, 1, 0, -1, 0.2f, 0.5f, 0.4f, 0, 1};
  ASSERT_TRUE(render::orthonormalise(r));
  background::ListView view;
  std::copy(r.begin(), r.end(), view.rotation.begin());
  view.pan = {3, -2, 7};
  const float screen[3] = {1.5f, -0.75f, 2};
  const std::array<float, 3> world = background::screen_to_world(view, screen);
  const std::array<float, 3> at = background::depth_vertex_view_position(view, 10, world.data(), 1000, 750);
  EXPECT_NEAR(at[0], 15, 1e-3);
  EXPECT_NEAR(at[1], -7.5, 1e-3);
  EXPECT_NEAR(at[2], -200, 1e-2);
}

TEST(DepthPolygons, VerticesOnOrNearTheViewBoxEdgeArePushedTenUnitsOutward) {
  const background::ListView identity;
  const struct {
    float x, y;            // view position before the push (scale 1)
    float want_x, want_y;  // after
  } cases[] = {
      {-1000, 0, -1010, 0},   // on the left border
      {-995, 0, -1005, 0},    // within 10 units of it
      {-989, 0, -989, 0},     // farther inside
      {1200, 0, 1210, 0},     // outside on the right
      {0, 750, 0, 760},       // the top of a 4:3 window
      {0, -745, 0, -755},
      {0, 700, 0, 700},
  };
  for (const auto& c : cases) {
    const float vertex[3] = {c.x, c.y, 0};
    const std::array<float, 3> at = background::depth_vertex_view_position(identity, 1, vertex, 1000, 750);
    EXPECT_EQ(at[0], c.want_x) << c.x << ", " << c.y;
    EXPECT_EQ(at[1], c.want_y) << c.x << ", " << c.y;
  }
}

// ---- The program's lists and files ----

class DepthPolygonFilesTest : public background_test::BackgroundTest {
 protected:
  void SetUp() override {
    BackgroundTest::SetUp();
    ui::set_pixel_unit(0.05f);
    background::allocate_depth_polygons();
  }
  std::span<const float> screen() { return background::screen_list(); }
};

TEST_F(DepthPolygonFilesTest, SaveWritesTheListWithTheModelWindowSize) {
  const std::string picture = path("room.bmp");
  const std::vector<float> list = kTriangleList;
  background::set_screen_list(list);
  ASSERT_EQ(background::save_depth_polygons(picture), 0);
  Bytes written;
  ASSERT_TRUE(base::read_file(path("room.poly"), written));
  EXPECT_EQ(written, file_of(14, list, {0.05f, kWidth - 4, kHeight - 4}));
  EXPECT_FALSE(background::depth_polygons_unsaved(picture));
  // Loading it at the same size gives the same list.
  background::empty_depth_polygons();
  EXPECT_TRUE(background::depth_polygons_unsaved(picture));
  ASSERT_EQ(background::load_depth_polygons(picture), 0);
  EXPECT_EQ(first_floats(screen(), 14), list);
}

TEST_F(DepthPolygonFilesTest, LoadAtHalfTheSavedWidthHalvesX) {
  const std::string picture = path("room.bmp");
  ASSERT_TRUE(base::safe_write(path("room.poly"), file_of(14, kTriangleList, {0.05f, 2 * (kWidth - 4), kHeight - 4})));
  ASSERT_EQ(background::load_depth_polygons(picture), 0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(screen()[size_t(1 + 3 * k)], kTriangleList[size_t(1 + 3 * k)] / 2) << k;
    EXPECT_FLOAT_EQ(screen()[size_t(2 + 3 * k)], kTriangleList[size_t(2 + 3 * k)]) << k;
  }
  // The world list follows (identity view, no pan: x, y and minus the depth).
  EXPECT_FLOAT_EQ(background::world_list()[1], 0.5f);
  EXPECT_FLOAT_EQ(background::world_list()[6], -0.5f);
  // A resize to half the height halves y from then on.
  core::writable_state().view.window_height = (kHeight - 4) / 2 + 4;
  background::refit_depth_polygons();
  EXPECT_FLOAT_EQ(screen()[2], 1.0f);
}

TEST_F(DepthPolygonFilesTest, AMissingFileEmptiesTheListsAndACutFileSays79) {
  background::set_screen_list(kTriangleList);
  EXPECT_EQ(background::load_depth_polygons(path("none.bmp")), -1);
  EXPECT_EQ(screen()[0], kListEnd);
  EXPECT_EQ(background::world_list()[0], kListEnd);

  std::vector<float> big{297};
  for (int i = 0; i < 297; ++i) big.push_back(1);
  big.push_back(-1);
  ASSERT_TRUE(base::safe_write(path("big.poly"), file_of(299, big, {0.05f, kWidth - 4, kHeight - 4})));
  ASSERT_EQ(background::load_depth_polygons(path("big.jpg")), 0);
  EXPECT_TRUE(shown(background::kMessageTooManyVertices));
  EXPECT_EQ(screen()[0], 246.0f);
  EXPECT_EQ(screen()[247], kListEnd);
}

TEST_F(DepthPolygonFilesTest, AFailedSaveSaysWhyAndNeverDataSaved) {
  const std::string picture = path("gone/room.bmp");  // a folder that does not exist
  core::writable_state().background.file_name = picture;
  background::set_screen_list(kTriangleList);
  base::Status why;
  EXPECT_EQ(background::save_depth_polygons(picture, &why), -1);
  EXPECT_FALSE(why.ok());
  EXPECT_EQ(background::save_background(), background::kFileNotDone);
  EXPECT_TRUE(shown(base::kMessageOpenFailed));
  EXPECT_FALSE(shown(base::kMessageDataSaved));
}

TEST_F(DepthPolygonFilesTest, HiddenPolygonsLeaveTheDepthPassAndComeBackProjected) {
  background::set_screen_list(kTriangleList);
  background::hide_depth_polygons(true);
  EXPECT_EQ(background::world_list()[0], kListEnd);
  EXPECT_EQ(screen()[0], 12.0f);
  core::writable_state().view.pan = {1, 0, 0};  // the view moved meanwhile
  background::hide_depth_polygons(false);
  EXPECT_EQ(background::world_list()[0], 12.0f);
  EXPECT_FLOAT_EQ(background::world_list()[1], kTriangleList[1] - 1);
}

// ---- The depth-only pass ----

class DepthPassTest : public background_test::BackgroundTest {
 protected:
  void SetUp() override {
    BackgroundTest::SetUp();
    saved_hooks_ = render::hooks();
    render::hooks().depth_polygons_exist = &background::depth_polygon_lists_exist;
    render::hooks().draw_depth_polygons = [] { background::draw_depth_polygons(); };
    background::allocate_depth_polygons();
    cube_ = render_test::make_model(render_test::cube());
    render::ViewState& v = core::writable_state().view;
    v.model = &cube_;
    v.light = {0, 0, 1000};
    v.model_scale = -1;
    v.frame_counter = 1;
    v.background = picture();
  }
  void TearDown() override {
    render::hooks() = saved_hooks_;
    BackgroundTest::TearDown();
  }

  // A picture of the model window's size, each pixel's colour from its place.
  static render::BackgroundPicture picture() {
    render::BackgroundPicture pic;
    pic.width = kWidth - 4;
    pic.height = kHeight - 4;
    pic.bgr = false;
    const size_t stride = (size_t(3) * size_t(pic.width) + 3) & ~size_t(3);
    pic.pixels.assign(stride * size_t(pic.height), 0);
    for (int row = 0; row < pic.height; ++row) {
      for (int x = 0; x < pic.width; ++x) {
        uint8_t* p = pic.pixels.data() + size_t(row) * stride + size_t(x) * 3;
        p[0] = uint8_t(x);
        p[1] = uint8_t(row);
        p[2] = 99;
      }
    }
    return pic;
  }

  static platform::Rgb picture_at(int x, int y) { return {uint8_t(x), uint8_t(kHeight - 5 - y), 99}; }
  static platform::Rgb window_pixel(int x, int y) { return platform::view_surface().pixel(2 + x, 2 + y); }

  // Pixels of the model window's rectangle [x0, x1) x [y0, y1) that show the picture.
  static int picture_pixels(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += window_pixel(x, y) == picture_at(x, y);
    return n;
  }

  void draw(const std::vector<float>& screen_list) {
    background::set_screen_list(screen_list);
    render::scene_redraw(core::writable_state().view, render::kRedrawColour);
  }

  model::ModelState cube_;
  render::RenderHooks saved_hooks_;
};

// The cube (scale 450: view x and z within -450..450, 240 pixels across 2000
// units) fills the middle of the window; a polygon over its left half, in front
// of it or behind it.
TEST_F(DepthPassTest, ACubeBehindAPolygonIsHiddenThereAndThePictureUntouched) {
  // Left half of the cube: x -120..0 pixels from the centre is window x 0..120.
  const int cx = (kWidth - 4) / 2, cy = (kHeight - 4) / 2;
  auto left_half = [](float depth) {
    std::vector<float> l = {15, -5, -5, depth, 0, -5, depth, 0, 5, depth, -5, 5, depth, -5, -5, depth, -1};
    return l;
  };
  const int area = 40 * 40;
  draw({-1});
  EXPECT_EQ(picture_pixels(cx - 45, cy - 20, cx - 5, cy + 20), 0) << "the cube covers its middle";

  draw(left_half(10));  // behind the cube (view z -1000)
  EXPECT_EQ(picture_pixels(cx - 45, cy - 20, cx - 5, cy + 20), 0);

  draw(left_half(-10));  // in front of it (view z 1000): the picture shows through
  EXPECT_EQ(picture_pixels(cx - 45, cy - 20, cx - 5, cy + 20), area);
  EXPECT_EQ(picture_pixels(cx + 5, cy - 20, cx + 45, cy + 20), 0) << "the right half is still the cube";
  EXPECT_EQ(picture_pixels(0, 0, 10, 10), 100) << "the picture outside the cube is untouched";
}

TEST_F(DepthPassTest, OnlyClosedOutlinesOfFourPointsOrMoreAreDrawn) {
  const int cx = (kWidth - 4) / 2, cy = (kHeight - 4) / 2;
  const struct {
    const char* name;
    std::vector<float> list;
    bool hides;
  } cases[] = {
      {"a closed triangle (12)", {12, -3, -3, -10, 3, -3, -10, 0, 3, -10, -3, -3, -10, -1}, true},
      {"an open three-point outline (9)", {9, -3, -3, -10, 3, -3, -10, 0, 3, -10, -1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    draw(c.list);
    EXPECT_EQ(picture_pixels(cx - 5, cy - 5, cx + 5, cy + 5), c.hides ? 100 : 0);
  }
}

// A vertex 5 view units inside the left border is pushed 10 units outward, so
// the polygon covers the border column (whose pixel centre lies 4 units inside).
TEST_F(DepthPassTest, AVertexNearTheBorderReachesBeyondIt) {
  core::writable_state().view.model_scale = 2000;  // the cube fills the window
  const float x = -995.0f / 2000;
  draw({15, x, -1, -30, 0, -1, -30, 0, 1, -30, x, 1, -30, x, -1, -30, -1});
  const int cy = (kHeight - 4) / 2;
  EXPECT_EQ(window_pixel(0, cy), picture_at(0, cy));
  EXPECT_EQ(window_pixel(0, 0), picture_at(0, 0));
  EXPECT_NE(window_pixel(kWidth - 5, cy), picture_at(kWidth - 5, cy)) << "the cube on the right";
}

}  // namespace
