/*
 * Draws with the overlay functions on a 400 x 300 drawing area and reads single pixels back to
 * check position, colour and clipping. Drawing in the model window context lands 2 pixels further
 * right and down in the view, so a model point (200, 150) is read at (202, 152). Clip rectangle,
 * rotation, pixel unit and background flag come from shared state, which a test sets before it
 * draws.
 */
#include "ui/overlay.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <limits>

#include "core/state.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "support/headless.h"
#include "view_fixture.h"

namespace {

using platform::Rgb;

// Half of these, (200, 150), is where the projection places its origin.
constexpr int kW = 400, kH = 300;
constexpr Rgb kWhitePx{255, 255, 255}, kBlackPx{0, 0, 0}, kGreenPx{0, 255, 0};

using OverlayTest = qortest::HeadlessViewTest<kW, kH>;

TEST_F(OverlayTest, FillUsesTheColourTableAndNegativeIndicesInvert) {
  struct Case { int index; Rgb want; };
  const Case cases[] = {{0, {0, 0, 0}},     {1, {255, 255, 255}}, {2, {200, 200, 200}}, {3, {255, 0, 0}},
                        {4, {0, 255, 0}},   {5, {0, 0, 255}},     {6, {192, 192, 192}}};
  for (const Case& c : cases) {
    ui::fill_rect(ui::Dc::kView, 10, 10, 5, 5, c.index);
    EXPECT_EQ(px(12, 12), c.want) << c.index;
  }
  // The last loop case left grey 192 here, so inverting gives 255 - 192 = 63. Five pixels from 10
  // end at 14, which leaves 15 white.
  ui::fill_rect(ui::Dc::kView, 10, 10, 5, 5, -1);
  EXPECT_EQ(px(14, 14), (Rgb{63, 63, 63}));
  EXPECT_EQ(px(15, 15), kWhitePx);
}

TEST_F(OverlayTest, ModelWindowDrawingIsOffsetByItsPlaceInTheView) {
  // Without a model window its context still lies 2 pixels inside the view.
  ui::fill_rect(ui::Dc::kModel, 0, 0, 1, 1, ui::kBlack);
  EXPECT_EQ(px(2, 2), kBlackPx);
  EXPECT_EQ(px(1, 1), kWhitePx);
}

TEST_F(OverlayTest, OutlineIsTwoPixelsBlackOrGreenForAComplementedLeft) {
  // Each edge is 2 pixels thick and grows right and down from its coordinate: the left edge covers
  // x 20 and 21, the right one 40 and 41.
  ui::outline_rect(ui::Dc::kView, {20, 20, 40, 30});
  for (auto [x, y] : {std::pair{20, 20}, {41, 31}, {21, 25}, {41, 25}, {30, 31}}) EXPECT_EQ(px(x, y), kBlackPx);
  for (auto [x, y] : {std::pair{22, 22}, {39, 29}, {42, 25}, {30, 32}}) EXPECT_EQ(px(x, y), kWhitePx);
  // The complement carries the colour choice in the sign and still keeps the coordinate: ~60 is
  // -61, and complementing it again gives 60.
  ui::outline_rect(ui::Dc::kView, {~60, 20, 80, 30});
  EXPECT_EQ(px(60, 20), kGreenPx);
  // A left of -9999 outlines the whole drawing area and ignores the other three values, which are
  // zero here.
  ui::outline_rect(ui::Dc::kView, {-9999, 0, 0, 0});
  EXPECT_EQ(px(1, 150), kBlackPx);
  EXPECT_EQ(px(kW - 1, 150), kBlackPx);
  EXPECT_EQ(px(0, 150), kWhitePx);
}

TEST_F(OverlayTest, LinesAreClippedToTheClipRectangle) {
  u().clip_rect[0] = 50;
  u().clip_rect[1] = 50;
  u().clip_rect[2] = 100;
  u().clip_rect[3] = 100;
  // At y = 10 the line lies wholly above the clip rectangle, so nothing is drawn and the result is
  // -1; a line that is partly visible returns 0.
  EXPECT_EQ(ui::line(0, 10, 200, 10, ui::kPenBlack), -1);
  EXPECT_EQ(ui::line(0, 70, 200, 70, ui::kPenRed), 0);
  // Model window pixels: 2 pixels right and down in the view.
  EXPECT_EQ(px(52, 72), (Rgb{255, 0, 0}));
  // View x 101 is model x 99, just inside the right limit of 100; view x 103 is model x 101, just
  // outside.
  EXPECT_EQ(px(101, 72), (Rgb{255, 0, 0}));
  EXPECT_EQ(px(51, 72), kWhitePx);
  EXPECT_EQ(px(103, 72), kWhitePx);
}

TEST_F(OverlayTest, ProjectionUsesRotationEyeAndPixelUnit) {
  u().pixel_unit = 0.5f;
  // A rotation of 90 degrees about z: R row by row, eye (1, 0, 0).
  core::writable_state().view.rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0};
  const float p[3] = {2, 3, 0};
  // q = R-transpose p + T = (3 + 1, -2, 0); screen (200 + 8, 150 + 4).
  platform::Point s = ui::projected_cross(p, ui::kNoCross);
  // Lengths are divided by the pixel unit: 4 / 0.5 = 8 pixels right. Screen y grows downwards, so
  // -2 / 0.5 = -4 becomes 4 pixels down.
  EXPECT_EQ(s.x, 208);
  EXPECT_EQ(s.y, 154);
  EXPECT_EQ(px(210, 156), kWhitePx);
  ui::projected_cross(p, ui::kPenBlack);
  EXPECT_EQ(px(210 - 8, 156), kBlackPx);
  EXPECT_EQ(px(210, 156 + 7), kBlackPx);
}

// Converting a NaN or an out-of-range float to int is undefined in C++, so such points need a
// defined result far off the screen.
TEST_F(OverlayTest, PointsBeyondAnyPixelOrUndefinedProjectFarOutside) {
  u().pixel_unit = 0.5f;
  core::writable_state().view.rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float near[3] = {0, 0, 0};
  for (auto far : {std::array<float, 3>{0, 1e30f, 0}, {0, -1e30f, 0}, {1e30f, 0, 0}, {nan, nan, 0}}) {
    SCOPED_TRACE(testing::Message() << far[0] << " " << far[1]);
    const platform::Point s = ui::project(far.data());
    // One axis beyond 2^23 pixels from the centre is enough, since a point may be far away in x or
    // y alone.
    EXPECT_GT(std::max(std::abs(s.x - kW / 2), std::abs(s.y - kH / 2)), 1 << 23);
    // A line towards it still starts at the point in view.
    ui::projected_segment(near, far.data(), ui::kPenBlack);
    EXPECT_EQ(px(kW / 2 + 2, kH / 2 + 2), kBlackPx);
    // Otherwise the line of this pass would satisfy the pixel check of the next.
    ui::clear_drawing_area();
  }
}

TEST_F(OverlayTest, ContrastCrossPicksItsPenFromThePictureBelow) {
  u().background_shown = 1;
  platform::view_surface().fill_rect(0, 0, kW, kH, {10, 10, 10});
  const float origin[3] = {0, 0, 0};
  ui::contrast_cross(origin, false);
  EXPECT_EQ(px(202 - 8, 152), kWhitePx);
  u().background_shown = 0;
  const float right[3] = {5, 0, 0};
  // The dark picture is still on the surface, so the grey pen here follows from the background
  // flag being 0.
  ui::contrast_cross(right, false);  // pixel unit 0.05: 100 pixels right
  EXPECT_EQ(px(302 - 8, 152), (Rgb{100, 100, 100}));
}

TEST_F(OverlayTest, StatusBandIsClearedAndRuled) {
  platform::view_surface().fill_rect(0, 0, kW, kH, {50, 50, 50});
  ui::status_text("Hello", ui::kStatusBand);
  // The band starts 30 pixels above the bottom with a black rule and is white below it. At x = kW
  // - 137 = 263 the old grey survives, so the band ends before that column.
  EXPECT_EQ(px(2 + 200, 2 + kH - 30), kBlackPx);
  EXPECT_EQ(px(2 + 200, 2 + kH - 29), kWhitePx);
  EXPECT_EQ(px(2 + kW - 137, 2 + kH - 20), (Rgb{50, 50, 50}));
}

TEST_F(OverlayTest, TintMasksTheDrawingAreaMagentaInPolygonMode) {
  platform::view_surface().fill_rect(0, 0, kW, kH, {50, 50, 50});
  ui::tint();
  // The mask keeps red and blue and clears green, so grey 50 turns into (50, 0, 50).
  EXPECT_EQ(px(100, 100), (Rgb{50, 0, 50}));
}

}  // namespace
