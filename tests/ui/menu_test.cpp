#include "ui/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/state.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "support/headless.h"
#include "view_fixture.h"
#include "ui/overlay.h"
#include "ui/ui_hooks.h"

namespace {

using platform::MsgType;
using platform::Rgb;

constexpr const char* kMainTitle = "     Main Menu\n";
constexpr const char* kMainText =
    "1 Models\n 2 Import\n 3 Backgrounds\n 4 Animations\n 5 Publish\n 6 Advanced Modules\n 7 Exit QOR\n"
    " 8 -----\n 9 Demo\n 10 Get More Models\n 11 Get More Back-\\ grounds\n 12 Get Movie Kits\n";

// A view of 630 x 480: drawing area 500 x 480, strip left x0 = 496.
constexpr int kW = 500, kH = 480, kX0 = kW - 4;

constexpr Rgb kRedPx{255, 0, 0}, kGreenPx{0, 255, 0}, kWhitePx{255, 255, 255}, kBlackPx{0, 0, 0},
    kGreyPx{192, 192, 192}, kBluePx{0, 0, 255};

class MenuTest : public qortest::HeadlessViewTest<kW, kH> {
 protected:
  static void click(int x, int y, MsgType up = MsgType::kLeftUp) {
    qortest::post_mouse(up == MsgType::kLeftUp ? MsgType::kLeftDown : MsgType::kRightDown, x, y);
    qortest::post_mouse(up, x, y);
  }
};

// Top y of item i's square in the main menu: 45, then 20 apart; item 11 takes two lines.
int main_item_top(int i) { return i <= 11 ? 45 + 20 * (i - 1) : 45 + 20 * 10 + 29; }

TEST_F(MenuTest, MainMenuStripHasTheSpecifiedGeometry) {
  u().selected_item = 3;
  u().green_items = {5, 0, 0, 0};
  ui::draw_menu(kMainTitle, -12, kMainText);  // negative: with the Backup button
  ui::draw_main_menu_markers();

  // Strip fill from x0 + 1, 130 wide, down to H - 3; the rule on its left edge.
  EXPECT_EQ(px(kX0 + 60, 400), kGreyPx);
  EXPECT_EQ(px(kX0 + 60, kH - 4), kGreyPx);
  EXPECT_EQ(px(kX0 + 60, kH - 3), kWhitePx);
  for (int x : {kX0 + 2, kX0 + 3, kX0 + 4}) EXPECT_EQ(px(x, 300), kBlackPx) << x;
  EXPECT_EQ(px(kX0 + 5, 300), kGreyPx);
  // Title rule: a 2-pixel outline of (x0 + 3, 28)-(W + 124, 29).
  for (int y : {28, 29, 30}) EXPECT_EQ(px(kX0 + 60, y), kBlackPx) << y;
  EXPECT_EQ(px(kX0 + 60, 27), kGreyPx);
  EXPECT_EQ(px(kX0 + 60, 31), kGreyPx);

  const auto& a = u().item_anchors;
  ASSERT_EQ(a.size(), 26u);
  EXPECT_EQ(a[0], kX0 + 10);
  EXPECT_EQ(a[1], 130);
  for (int i = 1; i <= 12; ++i) {
    SCOPED_TRACE(i);
    const int top = main_item_top(i);
    EXPECT_EQ(a[2 * i], top);
    EXPECT_EQ(a[2 * i + 1], i == 11 ? top - 3 + 24 : top - 3 + 12);
    Rgb want = i == 5 ? kGreenPx : i == 8 ? kGreyPx : i == 9 ? kBlackPx : i >= 10 ? kBluePx : kRedPx;
    EXPECT_EQ(px(kX0 + 10, top), want);
    EXPECT_EQ(px(kX0 + 19, top + 9), want);
    EXPECT_EQ(px(kX0 + 20, top + 5), kGreyPx);
  }
  // The selected item's white dot, 2 pixels inside its square.
  EXPECT_EQ(px(kX0 + 12, main_item_top(3) + 2), kWhitePx);
  EXPECT_EQ(px(kX0 + 17, main_item_top(3) + 7), kWhitePx);
  EXPECT_EQ(px(kX0 + 18, main_item_top(3) + 8), kRedPx);
  // Backup button under the last item: (x0 + 41, y) 49 x 24, its inside inverted.
  const int by = main_item_top(12) + 20;
  EXPECT_EQ(u().backup_rect, (std::array<int, 4>{kX0 + 41, by, kX0 + 90, by + 24}));
  EXPECT_EQ(px(kX0 + 41, by), kBlackPx);
  EXPECT_EQ(px(kX0 + 44, by + 20), (Rgb{63, 63, 63}));  // inverted grey
  EXPECT_EQ(ui::menu_frame_bottom(), by + 24);

  const std::string baseline = std::string(QOR_SOURCE_DIR) + "/tests/ui/baselines/main_menu_strip.png";
  if (std::getenv("QOR_UPDATE_BASELINES")) platform::view_surface().save_png(baseline);
  qortest::ImageDiff d = qortest::compare_with_png(platform::view_surface(), baseline, 8);
  ASSERT_TRUE(d.same_size);
  EXPECT_LT(d.share_differing, 0.002);
}

TEST_F(MenuTest, TitleOnlyPanelKeepsCountMinusOneAndDrawsNoItems) {
  ui::draw_menu(" Pick a point*\\ Click on the\\ model\n", ui::kTitleOnly, "");
  EXPECT_EQ(u().menu_count, -1);
  // Heading 20 pixels, then two instruction lines of 12: the rule at 5 + 20 + 24 + 3.
  EXPECT_EQ(px(kX0 + 60, 52), kBlackPx);
  EXPECT_EQ(px(kX0 + 60, 51), kGreyPx);
  EXPECT_EQ(px(kX0 + 10, 73), kGreyPx);  // no item square
}

TEST_F(MenuTest, HintLinesAreSpacedAndHittable) {
  ui::draw_menu(" Select\n", 6, "1 One\n 2 Two\n 3 Three\n 4 Four\n 5 All Triangles in\\ a Box*\\ Select two conner\\ points\n 6 Six\n");
  const auto& a = u().item_anchors;
  const int top5 = 45 + 4 * 20;
  EXPECT_EQ(a[10], top5);
  // Label lines 12 apart, 14 to the first hint line, 9 between hint lines.
  EXPECT_EQ(a[11], top5 - 3 + 12 + 14 + 9 + 12);
  EXPECT_EQ(a[12], top5 + 12 + 14 + 9 + 17);
}

TEST_F(MenuTest, BlankItemCannotBeHit) {
  ui::draw_menu(" T\n", 2, "1    \n 2 Two\n");
  const auto& a = u().item_anchors;
  EXPECT_LT(a[3], a[2]);
}

struct CallCase {
  const char* name;
  int count;
  std::vector<std::array<int, 3>> clicks;  // x, y, 0 left / 1 right
  int want;
};

TEST_F(MenuTest, MenuCallHitsItemsAndBackupAndIgnoresTheRest) {
  const std::string text = "1 One\n 2 Two\n 3 Three\n";
  // Items at y 45, 65, 85 (bottoms 54, 74, 94); Backup from (x0 + 41, 105) to (x0 + 90, 129).
  const CallCase cases[] = {
      {"item", 3, {{kX0 + 30, 66, 0}}, 2},
      {"right click like left", 3, {{kX0 + 30, 86, 1}}, 3},
      {"gap under an item ignored", 3, {{kX0 + 30, 58, 0}, {kX0 + 30, 46, 0}}, 1},
      {"outside the column ignored", 3, {{kX0 + 5, 66, 0}, {100, 66, 0}, {kX0 + 30, 66, 0}}, 2},
      {"column edge", -3, {{kX0 + 10 + 130, 45, 0}}, 1},
      {"backup", 3, {{kX0 + 41, 105, 0}}, ui::kMenuBackup},
      {"backup corner", 3, {{kX0 + 90, 129, 0}}, ui::kMenuBackup},
      {"no backup for a negative count", -3, {{kX0 + 60, 110, 0}, {kX0 + 30, 85, 0}}, 3},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::clear_messages();
    for (const auto& k : c.clicks) click(k[0], k[1], k[2] ? MsgType::kRightUp : MsgType::kLeftUp);
    EXPECT_EQ(ui::menu_call(" Menu\n", c.count, text), c.want);
    EXPECT_EQ(u().selected_item, c.want);
    EXPECT_EQ(u().hit_window, 0);
  }
}

TEST_F(MenuTest, ChosenItemGetsAWhiteDot) {
  click(kX0 + 30, 66);
  ASSERT_EQ(ui::menu_call(" Menu\n", -3, "1 One\n 2 Two\n 3 Three\n"), 2);
  EXPECT_EQ(px(kX0 + 12, 67), kWhitePx);
  EXPECT_EQ(px(kX0 + 12, 47), kRedPx);
}

TEST_F(MenuTest, LeftClickOnTheModelWindowIsIgnoredRightClickIsNot) {
  platform::Message m;
  m.type = MsgType::kLeftUp;
  m.target = platform::MsgTarget::kModelWindow;
  m.x = kX0 + 30;
  m.y = 46;
  platform::post_message(m);
  m.type = MsgType::kRightUp;
  m.y = 66;
  platform::post_message(m);
  EXPECT_EQ(ui::menu_call(" Menu\n", -3, "1 One\n 2 Two\n 3 Three\n"), 2);
}

TEST_F(MenuTest, AbortRequestEndsTheCallWithMinusThree) {
  post_command_raising(u().abort_request, 1);
  EXPECT_EQ(ui::menu_call(" Menu\n", 3, "1 One\n 2 Two\n 3 Three\n"), ui::kMenuAbort);
  // Go To Main Menu holds until the main loop clears it: every abortable call ends at once.
  EXPECT_EQ(ui::menu_call_abortable(" Menu\n", 3, "1 One\n"), ui::kMenuAbort);
  EXPECT_EQ(ui::menu_call_abortable(" Menu\n", 3, "1 One\n"), ui::kMenuAbort);
  EXPECT_EQ(u().abort_request, 1);
}

TEST_F(MenuTest, BackOneMenuAbortLeavesExactlyOneLevel) {
  post_command_raising(u().abort_request, 2);
  EXPECT_EQ(ui::menu_call_abortable(" Inner\n", 3, "1 One\n"), ui::kMenuAbort);
  EXPECT_EQ(u().abort_request, 0);
  click(kX0 + 30, 46);
  EXPECT_EQ(ui::menu_call_abortable(" Outer\n", 3, "1 One\n"), 1);
}

TEST_F(MenuTest, RedrawRequestRedrawsTheMenuWithItsBackupButton) {
  post_command_raising(u().redraw_request, 10);
  click(kX0 + 60, 110);
  int redraws = 0;
  ui::hooks().redraw_effects = [&redraws] { ++redraws; };
  EXPECT_EQ(ui::menu_call(" Menu\n", 3, "1 One\n 2 Two\n 3 Three\n"), ui::kMenuBackup);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(u().redraw_request, 0);
  // The button is drawn again with the menu (a zoom or a resize must not make it
  // vanish while it can still be clicked): its outline is there, and its inside,
  // inverted when drawn, was inverted back by the hit.
  EXPECT_EQ(px(kX0 + 41, 105), kBlackPx);
  EXPECT_EQ(px(kX0 + 44, 125), kGreyPx);
}

TEST_F(MenuTest, CallerThatRedrawsItselfGetsMinusTen) {
  u().caller_redraws = 1;
  u().selected_item = 2;
  u().redraw_request = 3;
  int scene = 0;
  ui::hooks().redraw_scene = [&scene](int) { ++scene; };
  EXPECT_EQ(ui::menu_call(" Menu\n", 3, "1 One\n 2 Two\n"), ui::kMenuRedraw);
  EXPECT_EQ(scene, 1);
  EXPECT_EQ(u().hit_window, 0);
  EXPECT_EQ(u().redraw_request, 3);  // the caller deals with it
}

TEST_F(MenuTest, HiddenMenusAreStoredNotDrawnAndRedrawnLater) {
  u().menus_hidden = 1;
  ui::draw_menu(" Hidden\n", 2, "1 One\n 2 Two\n");
  EXPECT_EQ(px(kX0 + 10, 45), kWhitePx);
  EXPECT_EQ(u().menu_count, 2);
  EXPECT_EQ(u().menu_text, "1 One\n 2 Two\n");
  u().menus_hidden = 0;
  u().menu_title = " Hidden\n";
  ui::redraw_current_menu();
  EXPECT_EQ(px(kX0 + 10, 65), kRedPx);
}

TEST_F(MenuTest, OneItemMenuWithBackupShowsItsItem) {
  click(kX0 + 30, 46);
  EXPECT_EQ(ui::menu_call(" Menu\n", 1, "1 Only\n"), 1);
  EXPECT_EQ(u().menu_count, 1);
}

TEST_F(MenuTest, MenuTextIsKeptUpTo600Characters) {
  std::string text = "1 " + std::string(700, 'x') + "\n";
  ui::draw_menu(" T\n", 1, text);
  EXPECT_EQ(u().menu_text.size(), 600u);
}

}  // namespace

namespace {

TEST_F(MenuTest, LongLabelsAreCondensedToStayInsideTheStrip) {
  ui::draw_menu("     Models\n", -2, "1 Save Quality Image\n 2 Previous Menu\n");
  const platform::Surface& s = platform::view_surface();
  const int top = 45 - 3, bottom = 45 + 20 + 12;
  int rightmost_ink = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = kX0 + 22; x < s.width(); ++x)
      if (s.pixel(x, y).r < 100) rightmost_ink = std::max(rightmost_ink, x);
  // The label fills the room up to the view's edge but leaves its last column clear.
  EXPECT_GT(rightmost_ink, s.width() - 12);
  EXPECT_LT(rightmost_ink, s.width() - 1);
  // "Backup" stays inside its button's frame (the frame's right side is at x0 + 90).
  const auto& b = u().backup_rect;
  for (int y = b[1] + 2; y < b[3] - 2; ++y) EXPECT_NE(s.pixel(b[2] - 2, y), kWhitePx) << y;
}

}  // namespace
