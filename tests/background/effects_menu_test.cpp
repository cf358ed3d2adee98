#include "background/effects_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "background/background.h"
#include "background/background_fixture.h"
#include "background/backgrounds_menu.h"
#include "background/depth_polygons.h"
#include "base/le_io.h"
#include "ui/menu.h"

namespace {

using background::kListEnd;

std::vector<float> first_floats(std::span<const float> list, size_t n) { return {list.begin(), list.begin() + long(n)}; }

// ---- Edits of a list ----

// Two polygons: a closed square (five points) and an open three-point outline.
std::vector<float> two_polygons() {
  std::vector<float> l = {15, 0, 0, 1, 4, 0, 1, 4, 4, 1, 0, 4, 1, 0, 0, 1, 9, 10, 10, 2, 12, 10, 2, 12, 12, 2, -1};
  l.resize(background::kDepthListFloats, 0);
  return l;
}

TEST(PolygonEdits, PickingFindsTheNearestVertexOrEdgeWithinTheDistance) {
  const std::vector<float> l = two_polygons();
  const background::VertexRef v = background::nearest_vertex(l, 11.5f, 10.2f, 1);
  EXPECT_EQ(v.polygon, 1);
  EXPECT_EQ(v.vertex, 1);
  EXPECT_FALSE(background::nearest_vertex(l, 7, 7, 1).found());
  const background::VertexRef e = background::nearest_edge(l, 4.2f, 2, 0.5f);
  EXPECT_EQ(e.polygon, 0);
  EXPECT_EQ(e.vertex, 1);  // the edge from (4, 0) to (4, 4)
}

TEST(PolygonEdits, EditsKeepTheListWholeAndClosedOutlinesClosed) {
  const float point[3] = {2, -1, 1};
  const struct {
    const char* name;
    std::function<bool(std::span<float>)> edit;
    std::vector<float> want;  // the list up to its -1
  } cases[] = {
      {"remove the first polygon", [](std::span<float> l) { return background::remove_polygon(l, 0); },
       {9, 10, 10, 2, 12, 10, 2, 12, 12, 2, -1}},
      {"remove a middle vertex", [](std::span<float> l) { return background::remove_vertex(l, 0, 2); },
       {12, 0, 0, 1, 4, 0, 1, 0, 4, 1, 0, 0, 1, 9, 10, 10, 2, 12, 10, 2, 12, 12, 2, -1}},
      {"remove the first vertex of a closed outline",
       [](std::span<float> l) { return background::remove_vertex(l, 0, 0); },
       {12, 4, 0, 1, 4, 4, 1, 0, 4, 1, 4, 0, 1, 9, 10, 10, 2, 12, 10, 2, 12, 12, 2, -1}},
      {"an open outline left with two points goes",
       [](std::span<float> l) { return background::remove_vertex(l, 1, 0); },
       {15, 0, 0, 1, 4, 0, 1, 4, 4, 1, 0, 4, 1, 0, 0, 1, -1}},
      {"insert on the first edge", [&](std::span<float> l) { return background::insert_vertex(l, 0, 0, point); },
       {18, 0, 0, 1, 2, -1, 1, 4, 0, 1, 4, 4, 1, 0, 4, 1, 0, 0, 1, 9, 10, 10, 2, 12, 10, 2, 12, 12, 2, -1}},
      {"move the first vertex of a closed outline",
       [](std::span<float> l) { return background::move_vertex(l, 0, 0, -1, -1); },
       {15, -1, -1, 1, 4, 0, 1, 4, 4, 1, 0, 4, 1, -1, -1, 1, 9, 10, 10, 2, 12, 10, 2, 12, 12, 2, -1}},
      {"the depth of the last vertex of a closed outline",
       [](std::span<float> l) { return background::set_vertex_depth(l, 0, 4, 7); },
       {15, 0, 0, 7, 4, 0, 1, 4, 4, 1, 0, 4, 1, 0, 0, 7, 9, 10, 10, 2, 12, 10, 2, 12, 12, 2, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> l = two_polygons();
    EXPECT_TRUE(c.edit(l));
    EXPECT_EQ(first_floats(l, c.want.size()), c.want);
  }
}

TEST(PolygonEdits, InsertingRefusesToPushTheEndMarkerPastTheList) {
  std::vector<float> l(background::kDepthListFloats, 0);
  l[0] = 246;  // the -1 at index 247: one more vertex would put it at 250
  l[247] = kListEnd;
  const float point[3] = {1, 1, 1};
  EXPECT_FALSE(background::insert_vertex(l, 0, 0, point));
  l[0] = 243;
  l[244] = kListEnd;
  EXPECT_TRUE(background::insert_vertex(l, 0, 0, point));
  EXPECT_EQ(l[0], 246);
  EXPECT_EQ(l[247], kListEnd);
}

// ---- The editor, driven by clicks and keys ----

class EffectsMenuTest : public background_test::BackgroundTest {
 protected:
  void SetUp() override {
    BackgroundTest::SetUp();
    answer_ = platform::kIdOk;
    picture_ = write_solid_bmp("wall.bmp", kWidth - 4, kHeight - 4, {90, 120, 150});
    core::writable_state().background.file_name = picture_;
    background::enter_workspace();
    ASSERT_EQ(background::load_picture(picture_, background::kLoadFitDraw), background::kLoaded);
  }

  // Where item i of a menu is clicked (the menu drawn once to find its items).
  static std::array<int, 2> item_at(const char* title, int count, const char* items, int i) {
    ui::draw_menu(title, count, items);
    const std::vector<int>& a = core::state().ui.item_anchors;
    return {a[0] + 30, a[size_t(2 * i)] + 4};
  }
  static void click(int x, int y, bool right = false) {
    qortest::post_mouse(right ? platform::MsgType::kRightDown : platform::MsgType::kLeftDown, x, y);
    qortest::post_mouse(right ? platform::MsgType::kRightUp : platform::MsgType::kLeftUp, x, y);
  }
  static void choose(const char* title, int count, const char* items, int i) {
    const std::array<int, 2> p = item_at(title, count, items, i);
    click(p[0], p[1]);
  }
  static void effects(int i) { choose(background::kEffectsTitle, background::kEffectsCount, background::kEffectsItems, i); }
  static void add(int i) { choose(background::kAddTitle, background::kAddCount, background::kAddItems, i); }
  static void edit(int i) { choose(background::kEditTitle, background::kEditCount, background::kEditItems, i); }
  static void type(const std::string& s) {
    for (char c : s) qortest::post_key(c == '-' ? platform::kVkMinus : c, std::string(1, c));
    qortest::post_key(platform::kVkReturn, "\r");
  }

  // The view-plane point of view pixel (x, y) in the workspace (pixel unit 0.05).
  static std::array<float, 2> plane(int x, int y) {
    return {float(x - kWidth / 2) * 0.05f, float(kHeight / 2 - y) * 0.05f};
  }

  std::string picture_;
};

// The user's road: Add Polygon, Draw Polygon with three clicks and a right
// click (the outline is closed), Set Vertex Depth 150 on the first point,
// Save, then Previous Menu twice.
TEST_F(EffectsMenuTest, AddPolygonSetDepthAndSaveWritesTheFile) {
  effects(background::kEffectsAdd);
  add(background::kAddDraw);
  click(60, 50);
  click(180, 50);
  click(120, 170);
  click(0, 0, true);
  add(background::kAddDepth);
  click(61, 51);  // beside the first point
  type("150");
  click(0, 0, true);
  add(background::kAddSave);
  add(background::kAddBack);
  effects(background::kEffectsBack);
  background::effects_menu(picture_);

  EXPECT_TRUE(shown(base::kMessageDataSaved));
  EXPECT_FALSE(shown(background::kMessageNotSaved));
  const std::array<float, 2> a = plane(60, 50), b = plane(180, 50), c = plane(120, 170);
  const std::vector<float> want = {12, a[0], a[1], 15, b[0], b[1], 0, c[0], c[1], 0, a[0], a[1], 15, -1};
  EXPECT_EQ(first_floats(background::screen_list(), want.size()), want);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(base::read_file(path("wall.poly"), bytes));
  const background::PolygonFile f = background::parse_polygon_file(bytes);
  EXPECT_TRUE(f.problem.ok());
  EXPECT_EQ(first_floats(f.screen, want.size()), want);
  EXPECT_EQ(f.fit.width, float(kWidth - 4));
}

// Depths are typed x 10 and kept within -1000 .. 1000 (message 44).
TEST_F(EffectsMenuTest, DepthsOutsideTheRangeAreClampedWithMessage44) {
  background::set_screen_list(std::vector<float>{12, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, -1});
  effects(background::kEffectsEdit);
  edit(background::kEditDepth);
  const int cx = kWidth / 2, cy = kHeight / 2;
  click(cx + 40, cy);  // the vertex (2, 0)
  type("-2500");
  click(0, 0, true);
  edit(background::kEditBack);
  answer_ = platform::kIdOk;  // leave without saving
  effects(background::kEffectsBack);
  background::effects_menu(picture_);
  EXPECT_TRUE(shown(background::kMessageDepthRange));
  EXPECT_TRUE(shown(background::kMessageNotSaved));
  EXPECT_EQ(background::screen_list()[6], -100.0f);
}

// Drawing: the calling menu's Undo removes the last point, another item says
// to quit first, and a point near the first one closes the outline.
TEST_F(EffectsMenuTest, DrawingUndoesPointsAndSnapsToTheFirst) {
  background::set_screen_list(std::vector<float>{-1});
  const std::array<int, 2> undo = item_at(background::kAddTitle, background::kAddCount, background::kAddItems,
                                          background::kAddUndo);
  const std::array<int, 2> save = item_at(background::kAddTitle, background::kAddCount, background::kAddItems,
                                          background::kAddSave);
  click(40, 40);
  click(100, 40);
  click(200, 200);  // undone
  click(undo[0], undo[1]);
  click(save[0], save[1]);  // message 1
  click(100, 120);
  click(42, 41);  // near the first point: a copy of it
  click(0, 0, true);
  EXPECT_EQ(background::polygon_drawing_loop(background::kAddUndo), 12);
  EXPECT_TRUE(shown(background::kMessageQuitEditFirst));
  const std::array<float, 2> a = plane(40, 40), b = plane(100, 40), c = plane(100, 120);
  EXPECT_EQ(first_floats(background::screen_list(), 14),
            (std::vector<float>{12, a[0], a[1], 0, b[0], b[1], 0, c[0], c[1], 0, a[0], a[1], 0, -1}));
}

TEST_F(EffectsMenuTest, DeletePolygonRemovesThePickedOneAndRestoreBringsItBack) {
  const std::vector<float> l = {12, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, -1};
  background::set_screen_list(l);
  ASSERT_EQ(background::save_depth_polygons(picture_), 0);
  const int cx = kWidth / 2, cy = kHeight / 2;
  effects(background::kEffectsDelete);
  click(cx + 40, cy);
  effects(background::kEffectsRestore);
  effects(background::kEffectsBack);
  background::effects_menu(picture_);
  EXPECT_EQ(first_floats(background::screen_list(), l.size()), l);
  EXPECT_FALSE(shown(background::kMessageNothingToRestore));
  // Without a polygon file Restore says so and keeps the lists.
  std::filesystem::remove(path("wall.poly"));
  effects(background::kEffectsRestore);
  effects(background::kEffectsBack);
  background::effects_menu(picture_);
  EXPECT_TRUE(shown(background::kMessageNothingToRestore));
  EXPECT_EQ(first_floats(background::screen_list(), l.size()), l);
}

// Pixels of the view's w x h drawing area with colour c.
int pixels_of(platform::Rgb c, int w, int h) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += platform::view_surface().pixel(x, y) == c;
  return n;
}

// The outlines appear while the 3D effects are shown, the depth texts (green)
// while the depth display is on; with both off nothing is drawn.
TEST_F(EffectsMenuTest, TheOverlayFollowsTheTwoSwitches) {
  background::set_screen_list(std::vector<float>{12, -2, -2, 1.5f, 2, -2, 0, 0, 2, 0, -2, -2, 1.5f, -1});
  const platform::Rgb red{255, 0, 0}, green{0, 160, 0};
  const struct {
    int effects, depths;
    bool outlines, labels;
  } cases[] = {{0, 0, false, false}, {1, 0, true, false}, {0, 1, true, true}, {1, 1, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.effects) + " " + std::to_string(c.depths));
    background::draw_background();
    core::writable_state().commands.effects_3d = c.effects;
    core::writable_state().commands.depth_display = c.depths;
    background::effects_overlay();
    EXPECT_EQ(pixels_of(red, kWidth, kHeight) > 100, c.outlines);
    EXPECT_EQ(pixels_of(green, kWidth, kHeight) > 10, c.labels);
  }
}

// Two polygons share the clicked corner: Select Polygon offers the nearer
// first; Next Polygon then Correct Polygon deletes the other one.
TEST_F(EffectsMenuTest, AClickOnASharedVertexAsksWhichPolygon) {
  const std::vector<float> first = {12, 0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 0, 0};
  const std::vector<float> second = {12, 0.01f, 0, 0, -2, 0, 0, -2, -2, 0, 0.01f, 0, 0};
  std::vector<float> both = first;
  both.insert(both.end(), second.begin(), second.end());
  both.push_back(-1);
  background::set_screen_list(both);
  const int cx = kWidth / 2, cy = kHeight / 2;
  effects(background::kEffectsDelete);
  click(cx, cy);
  choose(background::kSelectPolygonTitle, -background::kSelectPolygonCount, background::kSelectPolygonItems,
         background::kSelectNext);
  choose(background::kSelectPolygonTitle, -background::kSelectPolygonCount, background::kSelectPolygonItems,
         background::kSelectCorrect);
  effects(background::kEffectsBack);
  background::effects_menu(picture_);
  std::vector<float> want = first;
  want.push_back(-1);
  EXPECT_EQ(first_floats(background::screen_list(), want.size()), want);
}

}  // namespace
