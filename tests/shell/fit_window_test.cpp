#include "shell/fit_window.h"

#include <gtest/gtest.h>

#include "core/state.h"
#include "platform/frame.h"
#include "platform/messages.h"
#include "support/headless.h"
#include "ui/menu.h"

namespace {

constexpr platform::Rect kDesktop{0, 0, 1280, 1024};  // available width 1150, height 1024

shell::FitInput window(int drawing_width, int drawing_height, int right = 0, int bottom = 0) {
  shell::FitInput in;
  in.desktop = kDesktop;
  in.drawing_width = drawing_width;
  in.drawing_height = drawing_height;
  in.target_right = right;
  in.target_bottom = bottom;
  return in;
}

struct FitCase {
  const char* name;
  int width, height;
  shell::FitInput in;
  int right, bottom;
};

class FitTarget : public testing::TestWithParam<FitCase> {};

TEST_P(FitTarget, GivesTheFrameRectangle) {
  const FitCase& c = GetParam();
  platform::Point p = shell::fit_target(c.width, c.height, c.in);
  EXPECT_EQ(p.x, c.right);
  EXPECT_EQ(p.y, c.bottom);
}

shell::FitInput early_movie() {
  shell::FitInput in = window(600, 500);
  in.early_movie = true;
  return in;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitTarget,
    testing::Values(
        // 450 high or more and fitting with 70 pixels to spare: natural size.
        FitCase{"NaturalSize", 800, 560, window(600, 500), 930, 630},
        // Smaller pictures are scaled to 0.8 of the available area: 920 / 400 = 2.3
        // (a hair below 2.3 in binary, so 400 pixels give 919).
        FitCase{"ScaledToTheUsableWidth", 400, 300, window(600, 500), 1049, 760},
        // The same picture again: the 0.81 attempt, so the window still changes.
        FitCase{"SecondFitStillChanges", 400, 300, window(919, 690, 1049, 760), 1061, 768},
        // Taller than wide: the usable height decides (819.2 / 1000).
        FitCase{"ScaledToTheUsableHeight", 300, 1000, window(600, 500), 375, 889},
        // A full-screen window uses the whole area; the tall picture is capped at the screen height.
        FitCase{"FullScreenCappedAtTheScreenHeight", 300, 2000, window(1150, 700), 283, 1024},
        // Full screen again with the same target: 10 pixels less each way.
        FitCase{"FullScreenSecondAttempt", 300, 2000, window(1150, 700, 283, 1024), 282, 1024},
        // A drawing area 108 short of the screen height also counts as full screen.
        FitCase{"FullHeightCountsAsFullScreen", 400, 300, window(600, 916), 1280, 932},
        // Early-format movies get no extra height.
        FitCase{"EarlyMovieNoExtraHeight", 800, 560, early_movie(), 930, 560},
        // A picture without pixels keeps the previous target.
        FitCase{"EmptyPictureKeepsTheTarget", 0, 0, window(600, 500, 700, 600), 700, 600}),
    [](const testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

TEST(FitTarget, AVeryWidePictureKeepsTheDrawingAreaHighEnoughForTheMenus) {
  // 1046 x 150 at 920 / 1046 would leave a drawing area 131 pixels high.
  const shell::FitInput in = window(600, 500);
  const platform::Point p = shell::fit_target(1046, 150, in);
  EXPECT_EQ(p.x, 920 + platform::kMenuStripWidth);
  EXPECT_EQ(p.y, ui::kMinDrawingHeight + shell::kFrameExtraHeight);
  EXPECT_TRUE(shell::fit_letterboxes(1046, 150, in));
  EXPECT_FALSE(shell::fit_letterboxes(800, 560, in));
  EXPECT_FALSE(shell::fit_letterboxes(300, 1000, in)) << "tall pictures are as high as they need";
}

TEST(FitTarget, NaturalSizeGivesTheSameTargetTwice) {
  // The second attempt also shows the picture 1:1, so nothing changes.
  EXPECT_EQ(shell::fit_target(800, 560, window(800, 560, 930, 630)).x, 930);
  EXPECT_EQ(shell::fit_target(800, 560, window(800, 560, 930, 630)).y, 630);
}

TEST(FitWindow, RequestResizesTheFrameOnTheNextPaint) {
  qortest::ensure_application(true);
  core::reset_state();
  platform::clear_messages();
  shell::fit_window_to_picture(800, 560, 1);
  shell::ShellState& s = core::writable_state().shell;
  EXPECT_EQ(s.window_fit_request, 1);
  platform::Message paint;
  ASSERT_TRUE(platform::peek_message(paint));
  EXPECT_EQ(paint.type, platform::MsgType::kPaint);
  EXPECT_EQ(s.view_rect_left, -9999);
  ASSERT_TRUE(shell::apply_window_fit_request());
  EXPECT_EQ(s.window_fit_request, 0);
  platform::Rect frame = platform::frame_window_rect();
  EXPECT_EQ(frame.width(), 800 + platform::kMenuStripWidth);
  EXPECT_EQ(frame.height(), 560 + shell::kFrameExtraHeight);
  platform::Rect view = platform::view_client_rect();
  EXPECT_EQ(s.drawing_width, view.width() - platform::kMenuStripWidth);
  EXPECT_EQ(s.drawing_height, view.height());
  EXPECT_FALSE(shell::apply_window_fit_request());
}

}  // namespace
