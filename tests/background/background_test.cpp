/*
 * Background pictures are loaded, opened, fitted, faded and closed here through the public
 * functions, and the results are read back from the global state record, the view surface and the
 * recorded messages. A typical test writes a picture file, queues its path as the file dialog's
 * answer, makes the call and then compares sizes and pixels. Two sizes are kept apart throughout:
 * the background state holds the size of the file, while the view's picture has the size after
 * fitting. Where the frame or the screen would take part, a hook is replaced by a lambda that
 * records the call.
 */
#include "background/background.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "background/background_fixture.h"
#include "base/safe_write.h"
#include "base/notify.h"
#include "render/passes.h"
#include "render/window_size.h"
#include "background/background_hooks.h"
#include "render/render_hooks.h"

namespace {

using background_test::BackgroundTest;

// Both helpers return references into the live record, so writes through them set up the state
// that the code under test reads.
render::ViewState& view() { return core::writable_state().view; }
background::BackgroundState& bg() { return core::writable_state().background; }

// The first pixel of the picture in memory, in its stored order.
platform::Rgb first_pixel() {
  // Needs a loaded picture, as the pointer is not checked. The tests that call this use pictures
  // of one colour, so it does not matter which row is stored first.
  const auto& p = view().background->pixels;
  return {p[0], p[1], p[2]};
}

// The two files differ in size, 40 x 30 against 640 x 480, so the recorded size tells which one
// was read.
TEST_F(BackgroundTest, JpgNameWithBmpTwinShowsTheBmp) {
  const std::string jpg = sample_copy("meadow.jpg", "scene.jpg");
  write_solid_bmp("scene.bmp", 40, 30, {200, 10, 20});
  ASSERT_EQ(background::load_picture(jpg, background::kLoadFitDraw), background::kLoaded);
  EXPECT_EQ(bg().picture_width, 40);
  EXPECT_EQ(bg().picture_height, 30);
  ASSERT_TRUE(view().background);
  EXPECT_FALSE(view().background->bgr);
  EXPECT_EQ(first_pixel(), (platform::Rgb{200, 10, 20}));

  // Without the twin the JPEG itself is read.
  std::filesystem::remove(path("scene.bmp"));
  // The same name now gives the other file, so the twin is looked up on each load and not
  // remembered.
  ASSERT_EQ(background::load_picture(jpg, background::kLoadFitDraw), background::kLoaded);
  EXPECT_EQ(bg().picture_width, 640);
  EXPECT_EQ(bg().picture_height, 480);
}

TEST_F(BackgroundTest, JpegNamesKeepTheirOwnSpelling) {
  for (const char* name : {"shot.JPG", "shot.jpeg", "shot.Jpg"}) {
    SCOPED_TRACE(name);
    const std::string jpg = sample_copy("meadow.jpg", name);
    EXPECT_EQ(background::load_picture(jpg, background::kLoadFitDraw), background::kLoaded);
    EXPECT_EQ(bg().picture_width, 640);
    EXPECT_TRUE(messages_.empty());  // nobody was asked where the file went
    // Removed so that the next spelling has to be found under its own name, even on a file system
    // that ignores case.
    std::filesystem::remove(jpg);
  }
}

// A refusal differs from a failed read: the file exists and is a valid BMP, but its pixels are
// palette indices. The refusal also leaves no picture and no depth polygons behind.
TEST_F(BackgroundTest, EightBitPictureIsRefusedWithMessage42) {
  const std::string bmp = write_palette_bmp("grey.bmp", 16, 8);
  background::allocate_depth_polygons();
  bg().depth_polygons[250] = 12;  // a polygon that must not survive the refusal
  EXPECT_EQ(background::load_picture(bmp, background::kLoadFitDraw), background::kLoadRefused);
  EXPECT_TRUE(shown(background::kMessageNeedTrueColour));
  EXPECT_FALSE(background::background_loaded());
  EXPECT_FALSE(background::depth_polygons_present());

  // Opened from the menu: message 42 alone; the file is there, so never "Background file missing."
  messages_.clear();
  // The direct load above has already shown message 42, hence the cleared list; exactly one new
  // box means no second message follows the refusal.
  dialog_answers_.push_back(bmp);
  EXPECT_EQ(background::open_background_interactive(), background::kNotOpened);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(shown(background::kMessageNeedTrueColour));
}

TEST_F(BackgroundTest, MissingPictureFailsWithoutAPicture) {
  EXPECT_EQ(background::load_picture(path("nothing.jpg"), background::kLoadFitDraw), background::kLoadFailed);
  EXPECT_FALSE(background::background_loaded());
}

TEST_F(BackgroundTest, FittedPictureHasTheDrawingAreaSize) {
  const std::string jpg = sample_copy("meadow.jpg", "meadow.jpg");
  ASSERT_EQ(background::load_picture(jpg, background::kLoadFitDraw), background::kLoaded);
  const render::BackgroundPicture& p = *view().background;
  EXPECT_EQ(p.width, kWidth);
  EXPECT_EQ(p.height, kHeight);
  // The buffer is measured in whole row strides, so any padding at the row ends counts as part of
  // its size.
  EXPECT_EQ(p.pixels.size(), size_t(kHeight) * image::row_stride(kWidth));
  // Drawn at once: the top of the window is sky blue, the bottom grass green.
  const platform::Rgb top = platform::view_surface().pixel(kWidth / 2 - 40, 4);
  // The colours are compared by their stronger channel and not by exact values, since JPEG
  // decoding and scaling both shift them.
  const platform::Rgb bottom = platform::view_surface().pixel(kWidth / 2, kHeight - 6);
  EXPECT_GT(top.b, top.r);
  EXPECT_GT(bottom.g, bottom.b);
}

TEST_F(BackgroundTest, OpenAsksTheFrameToFitThenTheResizeFitsThePicture) {
  // Connects a change of window size to the picture, which the apply_window_size call below relies
  // on.
  render::hooks().refit_background = [](int, int) { background::fit_background(false); };
  std::vector<std::array<int, 3>> fits;
  // The request is recorded and the frame stays as it is, so the picture can be checked between
  // the request and the resize.
  background::hooks().fit_window = [&fits](int w, int h, int kind) { fits.push_back({w, h, kind}); };
  dialog_answers_.push_back(sample_copy("dusk.bmp", "dusk.bmp"));
  ASSERT_EQ(background::open_background_interactive(), background::kOpened);
  ASSERT_EQ(fits.size(), 1u);
  EXPECT_EQ(fits[0], (std::array<int, 3>{480, 320, background::kFitClientRect}));
  EXPECT_EQ(view().background->width, 480);  // not fitted before the frame has its new size

  // The frame's resize: the picture is read again and fitted to the new drawing area.
  platform::view_surface().resize(284 + kStrip, 204);
  // Passes the drawing area without the strip; the surface was widened first so that it can hold
  // both.
  ASSERT_TRUE(render::apply_window_size(view(), 284, 204));
  EXPECT_EQ(view().background->width, 284);
  EXPECT_EQ(view().background->height, 204);
  EXPECT_FALSE(view().background->bgr);
}

TEST_F(BackgroundTest, OpenKeepsTheCurrentPictureWhenTheUserDeclinesToCloseIt) {
  // load_picture takes the path as an argument, so the test stores the name itself. The check
  // after the declined open compares against it.
  bg().file_name = write_solid_bmp("first.bmp", 8, 8, {1, 2, 3});
  ASSERT_EQ(background::load_picture(bg().file_name, background::kLoadFitDraw), background::kLoaded);
  answer_ = platform::kIdCancel;
  dialog_answers_.push_back(sample_copy("dusk.bmp", "dusk.bmp"));
  EXPECT_EQ(background::open_background_interactive(), background::kNotOpened);
  EXPECT_TRUE(shown(background::kMessageCloseBackground));
  EXPECT_EQ(bg().file_name, path("first.bmp"));
  EXPECT_EQ(first_pixel(), (platform::Rgb{1, 2, 3}));

  // A caller's stored name replaces it without asking and is fitted at once.
  messages_.clear();
  // dusk.bmp is already in the folder from the declined attempt. The message box would still
  // answer Cancel, so this open could not succeed if it asked. Afterwards the picture is 244 wide
  // in memory while the recorded file width is 480.
  EXPECT_EQ(background::open_background(background::kOpenWithoutFrameFit, background::kFitClientRect,
                                        path("dusk.bmp")),
            background::kOpened);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(view().background->width, kWidth);
  EXPECT_EQ(bg().picture_width, 480);
}

TEST_F(BackgroundTest, OpenWithAMissingFileShowsMessage40) {
  dialog_answers_.push_back(path("gone.bmp"));
  EXPECT_EQ(background::open_background_interactive(), background::kNotOpened);
  EXPECT_TRUE(shown(background::kMessageBackgroundMissing));
}

TEST_F(BackgroundTest, PictureThatCannotBeReadPutsItsReasonInTheStatusLine) {
  const std::string bad = path("bad.bmp");
  // Eighty bytes are there to read, but the first two are not "BM", so the reason points at byte
  // 0.
  ASSERT_TRUE(base::safe_write(bad, std::vector<uint8_t>(80, 'x')));
  struct Case {
    std::string chosen;
    std::string reason;
  };
  const Case cases[] = {{path("gone.bmp"), path("gone.bmp") + ": no such file"},
                        {bad, bad + ": not a BMP file (it does not start with \"BM\") (at byte 0)"}};
  // These tests run without a frame: the status line is watched where it is fed.
  std::string status_line;
  base::set_status_line_handler([&](const std::string& text) { status_line = text; });
  for (const Case& c : cases) {
    // Both cases end in the same message, so the first one's box must not count for the second.
    // The status line needs no reset, because the two reasons differ and a stale one would fail
    // the comparison.
    messages_.clear();
    dialog_answers_.push_back(c.chosen);
    EXPECT_EQ(background::open_background_interactive(), background::kNotOpened) << c.chosen;
    EXPECT_TRUE(shown(background::kMessageBackgroundMissing)) << c.chosen;
    EXPECT_EQ(status_line, c.reason);
  }
  // The handler refers to a local string and has to go before the test returns.
  base::set_status_line_handler({});
}

TEST_F(BackgroundTest, FadeDimsTheOldPictureThenBrightensTheNewOne) {
  const std::string red = write_solid_bmp("red.bmp", 8, 8, {250, 0, 0});
  const std::string blue = write_solid_bmp("blue.bmp", 8, 8, {0, 0, 250});
  ASSERT_EQ(background::load_picture(red, background::kLoadFitDraw), background::kLoaded);
  struct Frame {
    double red, blue;
  };
  std::vector<Frame> frames;
  // Each shown frame is reduced to its sums of red and blue. A row of 244 pixels takes 732 bytes,
  // a multiple of four, so steps of three stay aligned on red across row ends; another kWidth may
  // need padding and would break this.
  background::hooks().show_picture = [&frames](const render::BackgroundPicture& p) {
    double r = 0, b = 0;
    for (size_t i = 0; i + 2 < p.pixels.size(); i += 3) {
      r += p.pixels[i];
      b += p.pixels[i + 2];
    }
    frames.push_back({r, b});
  };
  // Switched on after the red picture is loaded, so the recorded frames belong to the change from
  // red to blue alone.
  bg().fade = 1;
  ASSERT_EQ(background::load_picture(blue, background::kLoadFitDraw), background::kLoaded);

  // Old picture: 1.6, 2.56, 4.096, 6.5536 (four dimming steps) and a last near-black 64.
  ASSERT_EQ(frames.size(), 10u);
  // The old picture is pure red and the new one pure blue, so a zero sum in the other channel
  // shows which of them a frame came from.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(frames[i].blue, 0) << i;
  }
  for (size_t i = 1; i < 5; ++i) {
    EXPECT_LT(frames[i].red, frames[i - 1].red) << i;
  }
  // New picture: four brightening steps, then the picture as it is.
  for (size_t i = 5; i < 10; ++i) {
    EXPECT_EQ(frames[i].red, 0) << i;
  }
  for (size_t i = 6; i < 10; ++i) {
    EXPECT_GT(frames[i].blue, frames[i - 1].blue) << i;
  }
  const double full = frames[9].blue;
  // Each byte is divided and rounded down before the sum is taken: 250 / 6.5536 gives 38, so the
  // first new frame has 38/250 of the full blue. The last dimmed one, at 1.6, has 156/250.
  EXPECT_DOUBLE_EQ(frames[5].blue, std::floor(250 / 6.5536) / 250 * full);
  EXPECT_DOUBLE_EQ(frames[8].blue, std::floor(250 / 1.6) / 250 * full);
  // The buffer itself is left undimmed.
  EXPECT_EQ(first_pixel(), (platform::Rgb{0, 0, 250}));
}

// Fading in runs the four regular steps backwards. The closing 64 belongs to fading out and breaks
// the factor, as the next step would be about 10.49.
TEST(BackgroundFade, DivisorsGrowByAFactorOf1Point6) {
  const std::vector<double> out = background::fade_divisors(background::Fade::kOut);
  const std::vector<double> in = background::fade_divisors(background::Fade::kIn);
  const std::vector<double> expected_out{1.6, 2.56, 4.096, 6.5536, 64};
  const std::vector<double> expected_in{6.5536, 4.096, 2.56, 1.6};
  ASSERT_EQ(out.size(), expected_out.size());
  ASSERT_EQ(in.size(), expected_in.size());
  // Repeated multiplication by 1.6 is not exact in binary, hence the small tolerance.
  for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected_out[i], 1e-12);
  for (size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(in[i], expected_in[i], 1e-12);
  // Quotients are cut, not rounded: 255 / 2.56 = 99.6 gives 99, and 3 / 2.56 = 1.17 gives 1.
  EXPECT_EQ(background::dimmed({255, 100, 3, 0}, 2.56), (std::vector<uint8_t>{99, 39, 1, 0}));
}

// Closing empties the polygon lists but keeps their storage, so depth_polygon_lists_exist stays
// true while the entries filled below read as the end of a list.
TEST_F(BackgroundTest, CloseEmptiesPolygonsAndForgetsTheName) {
  const std::string bmp = write_solid_bmp("plain.bmp", 8, 8, {1, 2, 3});
  bg().file_name = bmp;
  ASSERT_EQ(background::load_picture(bmp, background::kLoadFitDraw), background::kLoaded);
  background::allocate_depth_polygons();
  // Entries at two separate places are filled, so clearing just the first one would be noticed.
  bg().depth_polygons[0] = 12;
  bg().depth_polygons[250] = 12;
  background::close_background();
  EXPECT_FALSE(background::background_loaded());
  EXPECT_FALSE(background::background_named());
  EXPECT_TRUE(background::depth_polygon_lists_exist());
  EXPECT_EQ(bg().depth_polygons[0], background::kListEnd);
  EXPECT_EQ(bg().depth_polygons[250], background::kListEnd);
}

}  // namespace
