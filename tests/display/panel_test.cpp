// The slider panel and its conversions: slider values to light coordinates and
// back, knob positions, drags driven by posted pointer records, Restore, Save
// and the event limit.
#include "display/slider_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/display_fixture.h"
#include "render/effects.h"
#include "render/passes.h"
#include "ui/batch.h"
#include "ui/pointer_wait.h"

namespace {

using display_test::DisplayTest;
using display_test::kViewW;

// The middle is 127, and each step from it is worth a tenth of the model size. Positions up to two
// steps away give 0, so the light can be centred without hitting one exact pixel.
TEST(SliderConversions, SliderToLightHasADeadZoneAndTruncates) {
  // With size 50 one step is worth 5, so the expected values can be checked by hand: 255 is 128
  // steps up, giving 640, and 0 is 127 steps down, giving -635.
  const float size = 50.0f;
  struct Case {
    int value;
    float light;
  } cases[] = {
      {124, -15.0f},  // k = -3: integer part of -3 x 0.1 x 50
      {125, 0.0f}, {127, 0.0f}, {129, 0.0f},  // the dead zone
      {130, 15.0f}, {131, 20.0f}, {0, -635.0f}, {255, 640.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(render::slider_to_light(c.value, size), c.light) << c.value;
  // Truncation toward zero of a fraction: 3 x 0.1 x 7 = 2.1.
  EXPECT_EQ(render::slider_to_light(130, 7.0f), 2.0f);
  // The product is -2.1, and cutting toward zero gives -2 where rounding down would give -3.
  EXPECT_EQ(render::slider_to_light(124, 7.0f), -2.0f);
}

// The way back is 127 + x / (0.1 x size), so 15 at size 50 gives 130. The clamp has to come before
// the conversion, since turning a float outside the integer range into an integer is undefined in
// C++. Infinities end at the limits, and a value that is not a number gives 0.
TEST(SliderConversions, LightToSliderClampsBeforeItBecomesAnInteger) {
  const float size = 50.0f;
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, size;
    int slider;
  } cases[] = {
      {0, size, 127},        {15, size, 130},      {-15, size, 124},
      {640, size, 255},      {128 * 5 + 1, size, 255},  // beyond 128 x 0.1 x size
      {-635, size, 0},       {-1e9f, size, 0},     {1e30f, size, 255},
      {3e38f, 1e-30f, 255},  {-3e38f, 1e-30f, 0},  // ratios far beyond every integer
      {inf, size, 255},      {-inf, size, 0},      {std::nanf(""), size, 0},
      {1e6f, 1e12f, 127},    // a very large model: small ratios stay near the middle
  };
  for (const Case& c : cases) EXPECT_EQ(render::light_to_slider(c.x, c.size), c.slider) << c.x << " / " << c.size;
}

TEST(SliderConversions, RoundTripOfTheSliderPositionsOutsideTheDeadZone) {
  for (float size : {50.0f, 120.0f, 3000.0f}) {
    for (int v = 0; v <= 255; ++v) {
      // These five positions share the light value 0, so the way back cannot tell them apart.
      if (v >= 125 && v <= 129) continue;
      const float x = render::slider_to_light(v, size);
      EXPECT_EQ(render::light_to_slider(x, size), v) << v << " size " << size;
    }
  }
}

// Screen y grows downward, so a larger value puts the knob higher: the whole range covers 141
// pixels, a little over half a pixel per step.
TEST(SliderPanelLayout, KnobsColumnsAndLabels) {
  EXPECT_EQ(render::slider_knob_y(0), 213);
  EXPECT_EQ(render::slider_knob_y(128), 213 - 70);
  EXPECT_EQ(render::slider_knob_y(255), 213 - 141);
  // The left edge of the panel. From it, three columns of 31 pixels start at 10, 55 and 100, with
  // both edge pixels included; the gaps between them give -1.
  const int e = kViewW - 138;
  struct Case {
    int x, column;
  } columns[] = {{e + 9, -1},  {e + 10, 0}, {e + 40, 0},  {e + 41, -1}, {e + 55, 1},
                 {e + 85, 1},  {e + 100, 2}, {e + 130, 2}, {e + 131, -1}};
  for (const Case& c : columns) EXPECT_EQ(display::panel_column(c.x, kViewW), c.column) << c.x - e;
  // Each label is 11 rows high and one row separates neighbours. Rows 256 and 268 belong to
  // neither side and give 0, so a click there does nothing.
  struct Label {
    int y, label;
  } labels[] = {{244, 0}, {245, display::kPanelRestored}, {255, display::kPanelRestored},
                {256, 0}, {257, display::kPanelSaved},    {267, display::kPanelSaved},
                {268, 0}, {269, display::kPanelLeft},     {279, display::kPanelLeft}, {280, 0}};
  for (const Label& l : labels) EXPECT_EQ(display::panel_label(l.y), l.label) << l.y;
  EXPECT_EQ(display::knob_label(display::kPanelColour, 7, 50), "007");
  EXPECT_EQ(display::knob_label(display::kPanelLight, 130, 50), " 00015");
  EXPECT_EQ(display::knob_label(display::kPanelLight, 0, 50), "-00635");
  // The true value would be 128 x 0.1 x 1e9, far too wide for the label, so it is held at five
  // digits after the sign place.
  EXPECT_EQ(display::knob_label(display::kPanelLight, 255, 1e9f), " 99999");
}

// The arguments are the old value, the old y, the new y and whether the slider is reversed. Moving
// up from 150 to 140 adds 22, and a single pixel adds 2, not 2.2. The result is held within
// 0..255: 250 + 110 ends at 255 and 5 - 110 at 0.
TEST(SliderPanelDrag, EachMovementChangesByTwoPointTwoPixels) {
  EXPECT_EQ(display::slider_after_move(100, 150, 140, false), 122);
  EXPECT_EQ(display::slider_after_move(100, 150, 149, false), 102);  // integer part of 2.2
  EXPECT_EQ(display::slider_after_move(100, 150, 160, false), 78);
  EXPECT_EQ(display::slider_after_move(100, 150, 140, true), 78);  // the third light slider
  EXPECT_EQ(display::slider_after_move(250, 150, 100, false), 255);
  EXPECT_EQ(display::slider_after_move(5, 100, 150, false), 0);
}

// Columns and labels in view pixels.
int column_x(int k) { return kViewW - 138 + 25 + 45 * k; }
constexpr int kLabelX = kViewW - 118 + 4;
// Each height is the middle row of its label, such as 250 within 245..255.
constexpr int kRestoreY = 250, kSaveY = 262, kPreviousY = 274;

// The model size is kept because the expected light positions scale with it.
class PanelTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(open());
    size_ = view().model->size;
    ASSERT_GT(size_, 0);
  }
  float size_ = 0;
};

TEST_F(PanelTest, DragThenSaveWritesTheLightAsEntryFour) {
  const std::array<float, 3> light0 = view().light;
  // The panel borrows the triple for its light sliders, so the colour it held is kept here to
  // check that it is given back.
  const std::array<int, 3> colour_triple = view().slider;
  const std::array<int, 3> start = render::light_to_sliders(light0, size_);
  // Slider 1 up by 10 pixels (+22), slider 3 up by 5 pixels (reversed: -11).
  display_test::post_drag(column_x(0), 150, {145, 140});
  display_test::post_drag(column_x(2), 150, {145});
  display_test::post_click(kLabelX, kSaveY);
  EXPECT_EQ(display::slider_panel(display::kPanelLight), display::kPanelSaved);

  std::array<int, 3> expected = start;
  // The two movements of 5 pixels add 11 each, and the clamp matters if the light starts near an
  // end of the range.
  expected[0] = std::clamp(expected[0] + 11 + 11, 0, 255);
  expected[2] = std::clamp(expected[2] - 11, 0, 255);
  // The expectation goes through the same conversion as the panel, so the floats can be compared
  // exactly.
  const std::array<float, 3> light = render::sliders_to_light(expected, size_);
  EXPECT_EQ(view().light, light);
  const std::vector<float> entry = stored(model::kLightKey, 3);
  ASSERT_EQ(entry.size(), 3u);
  EXPECT_EQ(entry, std::vector<float>(light.begin(), light.end()));
  EXPECT_TRUE(shown(base::kMessageDataSaved));
  // The triple holds the model colour again, and no panel is active.
  EXPECT_EQ(view().slider, colour_triple);
  EXPECT_EQ(view().slider_mode, 0);
}

// A recorded drag replays as it was recorded: the press (button code 1), the
// moves over the strip without a position and the release with its position
// (both with button code 0).
TEST_F(PanelTest, APlayedDragAndSaveWriteEntryFour) {
  const std::array<int, 3> start = render::light_to_sliders(view().light, size_);
  display_test::Batch()
      .point(column_x(1), 150, 1)
      .point(ui::kNoPoint, 145, 0)
      .point(ui::kNoPoint, 140, 0)
      .point(column_x(1), 140, 0)
      .point(kLabelX, kSaveY, 1)
      .point(kLabelX, kSaveY, 0)
      .play();
  EXPECT_EQ(display::slider_panel(display::kPanelLight), display::kPanelSaved);
  // PanelTest has no TearDown of its own, so the played batch is ended here.
  ui::batch_load_playback("", 0);
  std::array<int, 3> expected = start;
  // The drag goes upward by 10 pixels in two movements, so just the upper limit can be reached.
  // The release at 140 adds nothing, as the last movement already ended there.
  expected[1] = std::min(expected[1] + 22, 255);
  const std::array<float, 3> light = render::sliders_to_light(expected, size_);
  EXPECT_EQ(stored(model::kLightKey, 3), std::vector<float>(light.begin(), light.end()));
}

TEST_F(PanelTest, RestorePutsTheKeptLightBackAndWritesNothing) {
  const std::array<float, 3> light0 = view().light;
  // Read before the drag, because the entry has to be the same afterwards while the light itself
  // moves and returns.
  const std::vector<float> entry0 = stored(model::kLightKey, 3);
  display_test::post_drag(column_x(1), 200, {150, 100});
  display_test::post_click(kLabelX, kRestoreY);
  EXPECT_EQ(display::slider_panel(display::kPanelLight), display::kPanelRestored);
  EXPECT_EQ(view().light, light0);
  EXPECT_EQ(stored(model::kLightKey, 3), entry0);
  EXPECT_FALSE(shown(base::kMessageDataSaved));
}

// Ten pixels up adds 22 to the slider. The view keeps that change after the panel closes, while
// the entry read beforehand stays as it was.
TEST_F(PanelTest, PreviousMenuKeepsTheChangeWithoutSaving) {
  const std::vector<float> entry0 = stored(model::kLightKey, 3);
  const std::array<int, 3> start = render::light_to_sliders(view().light, size_);
  display_test::post_drag(column_x(1), 200, {190});
  display_test::post_click(kLabelX, kPreviousY);
  EXPECT_EQ(display::slider_panel(display::kPanelLight), display::kPanelLeft);
  std::array<int, 3> expected = start;
  expected[1] = std::min(expected[1] + 22, 255);
  EXPECT_EQ(view().light, render::sliders_to_light(expected, size_));
  EXPECT_EQ(stored(model::kLightKey, 3), entry0);
}

TEST_F(PanelTest, ADragRedrawsOncePerBatchOfQueuedMovements) {
  const int frames0 = view().frame_counter;
  std::initializer_list<int> moves = {199, 198, 197, 196, 195, 194, 193, 192, 191, 190,
                                      189, 188, 187, 186, 185, 184, 183, 182, 181, 180};
  display_test::post_drag(column_x(0), 200, moves);
  display_test::post_click(kLabelX, kPreviousY);
  display::slider_panel(display::kPanelLight);
  // The opening redraw and one for the whole drag, not twenty.
  EXPECT_LE(view().frame_counter - frames0, 3);
}

TEST_F(PanelTest, ColourPanelSavesEntryThreeFromTheTriple) {
  const std::array<int, 3> start = view().slider;
  display_test::post_drag(column_x(2), 200, {210});
  display_test::post_click(kLabelX, kSaveY);
  EXPECT_EQ(display::slider_panel(display::kPanelColour), display::kPanelSaved);
  std::array<int, 3> expected = start;
  // Moving down lowers the third slider here, so the reversal of the light panel's third slider
  // does not apply to colours.
  expected[2] = std::max(expected[2] - 22, 0);
  EXPECT_EQ(view().slider, expected);
  const std::vector<float> entry = stored(model::kColourKey, 3);
  ASSERT_EQ(entry.size(), 3u);
  // The entry holds fractions of 255 while the triple holds whole numbers, so each channel is
  // divided before comparing.
  for (size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(entry[k], float(expected[k]) / 255.0f) << k;
}

TEST_F(PanelTest, AfterFiveThousandEventsTheLightPanelSavesAndTheColourPanelRestores) {
  struct Case {
    int mode, ending;
  } cases[] = {{display::kPanelLight, display::kPanelSaved}, {display::kPanelColour, display::kPanelRestored}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Records from an earlier case would count toward the limit and could end the panel too soon.
    platform::clear_messages();
    const std::array<int, 3> colour = view().slider;
    // A first drag changes slider 1, then clicks away from every label use up the events.
    display_test::post_drag(column_x(0), 200, {180});
    // As many clicks as the limit allows events, each at a point outside the columns and labels,
    // so no click can end the panel and the count has to.
    for (int i = 0; i < display::kPanelEventLimit; ++i) display_test::post_click(10, 100);
    EXPECT_EQ(display::slider_panel(c.mode), c.ending);
    EXPECT_GT(platform::pending_messages(), 0u);  // it stopped counting at the limit
    if (c.mode == display::kPanelColour) {
      // The restored triple must equal the one read before the drag, which moved slider 1 by 20
      // pixels.
      EXPECT_EQ(view().slider, colour);
    }
    // The panel stops with records still waiting, and these must not reach the next case.
    platform::clear_messages();
  }
}

}  // namespace
