/*
 * Runs short sequences of clears and accumulation operations on a small GL window and compares the
 * pixels read back with colours worked out by hand. The fixture makes a fresh window with a
 * one-unit-per-pixel projection for each test, and the test body then draws, calls platform::accum
 * and reads the framebuffer. A table of step lists covers the arithmetic; the remaining tests
 * cover pixel positions, GL state left by the caller, a change of framebuffer size, and calls that
 * must have no effect.
 */
#include "platform/gl/accum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/gl/model_window.h"
#include "platform_gl/gl_test_util.h"

namespace {

using gl_test::Rgb;

constexpr int kW = 24;
constexpr int kH = 16;

class AccumTest : public ::testing::Test {
 protected:
  // The window comes first because the projection calls need a current context. A failed ASSERT
  // here makes gtest skip the test body, though TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(platform::gl_create(kW, kH)) << platform::gl_error_text();
    gl_test::pixel_projection(kW, kH);
  }
  void TearDown() override {
    // Released while the context still exists. After the missing-window test both calls run with
    // no window left.
    platform::accum_release();
    platform::gl_destroy();
  }
  // Fits a kW x kH framebuffer only; the resize test reads into a vector of its own.
  static std::vector<uint32_t> read() {
    std::vector<uint32_t> out(kW * kH);
    platform::gl_read_rgb32(out.data(), kW);
    return out;
  }
};

// One step of an accumulation sequence: clear the colour buffer to `colour`, or apply
// an operation with its value.
struct Step {
  bool clear;
  Rgb colour;
  // Unused, like value, when clear is true; colour is unused when it is false.
  unsigned op;
  float value;
};
Step clear_to(Rgb c) { return {true, c, 0, 0}; }
Step op(unsigned o, float v) { return {false, {}, o, v}; }

// Cases share one context and one accumulation buffer, so each must begin with a clear and GL_LOAD
// to drop what the previous case left. The nine-pass case gives red 90/9 + 8 * 180/9 = 170 and
// green 8 * 9/9 = 8.
struct AccumCase {
  const char* name;
  std::vector<Step> steps;
  Rgb expected;
};

// Colours are multiples of 1/255 so that the expected values are exact to one level.
const AccumCase kCases[] = {
    {"load returns the colour", {clear_to({200, 100, 50}), op(GL_LOAD, 1), clear_to({0, 0, 0}),
                                 op(GL_RETURN, 1)}, {200, 100, 50}},
    {"load weighs", {clear_to({200, 100, 50}), op(GL_LOAD, 0.5f), op(GL_RETURN, 1)},
     {100, 50, 25}},
    {"accum averages two frames",
     {clear_to({255, 0, 100}), op(GL_LOAD, 0.5f), clear_to({51, 204, 0}), op(GL_ACCUM, 0.5f),
      op(GL_RETURN, 1)},
     {153, 102, 50}},
    {"nine passes of 1/9 give the mean",
     {clear_to({90, 0, 0}), op(GL_LOAD, 1.0f / 9), clear_to({180, 9, 0}), op(GL_ACCUM, 1.0f / 9),
      op(GL_ACCUM, 1.0f / 9), op(GL_ACCUM, 1.0f / 9), op(GL_ACCUM, 1.0f / 9),
      op(GL_ACCUM, 1.0f / 9), op(GL_ACCUM, 1.0f / 9), op(GL_ACCUM, 1.0f / 9),
      op(GL_ACCUM, 1.0f / 9), op(GL_RETURN, 1)},
     {170, 8, 0}},
    {"load replaces earlier contents",
     {clear_to({255, 255, 255}), op(GL_LOAD, 1), clear_to({30, 60, 90}), op(GL_LOAD, 1),
      op(GL_RETURN, 1)},
     {30, 60, 90}},
    {"mult scales", {clear_to({200, 100, 40}), op(GL_LOAD, 1), op(GL_MULT, 0.25f),
                     op(GL_RETURN, 1)}, {50, 25, 10}},
    {"add offsets", {clear_to({200, 100, 0}), op(GL_LOAD, 1), op(GL_ADD, 0.2f), op(GL_RETURN, 1)},
     {251, 151, 51}},
    {"return scales", {clear_to({100, 50, 20}), op(GL_LOAD, 1), op(GL_RETURN, 0.5f)},
     {50, 25, 10}},
    {"return clamps above one", {clear_to({200, 100, 0}), op(GL_LOAD, 1), op(GL_RETURN, 2)},
     {255, 200, 0}},
    {"return clamps below zero", {clear_to({200, 100, 0}), op(GL_LOAD, 1), op(GL_ADD, -0.5f),
                                  op(GL_RETURN, 1)}, {73, 0, 0}},
    {"negative weights", {clear_to({200, 100, 0}), op(GL_LOAD, 1), clear_to({100, 100, 100}),
                          op(GL_ACCUM, -1), op(GL_RETURN, 1)}, {100, 0, 0}},
};

int channel(uint32_t px, int shift) { return static_cast<int>((px >> shift) & 0xff); }

TEST_F(AccumTest, OperationsFollowGlAccum) {
  for (const AccumCase& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const Step& s : c.steps) {
      if (s.clear) {
        gl_test::clear_to(s.colour);
      } else {
        platform::accum(s.op, s.value);
      }
    }
    const std::vector<uint32_t> out = read();
    // First, middle and last pixel: indices 0, 192 and 383 of 384.
    for (size_t i : {size_t{0}, out.size() / 2, out.size() - 1}) {
      // One level of slack for rounding: 200 - 0.5 * 255 is 72.5, listed as 73.
      EXPECT_NEAR(channel(out[i], 16), c.expected.r, 1) << "pixel " << i;
      EXPECT_NEAR(channel(out[i], 8), c.expected.g, 1) << "pixel " << i;
      EXPECT_NEAR(channel(out[i], 0), c.expected.b, 1) << "pixel " << i;
    }
  }
}

TEST_F(AccumTest, ReturnPutsEveryPixelBackInPlace) {
  gl_test::clear_to({10, 20, 30});
  gl_test::quad(0, 0, 1, 1, {255, 0, 0});            // bottom-left pixel
  gl_test::quad(kW - 1, kH - 1, kW, kH, {0, 255, 0});  // top-right pixel
  // Off centre and taller than wide, so a flipped or shifted copy would not match.
  gl_test::quad(5, 3, 9, 11, {0, 0, 255});
  const std::vector<uint32_t> pattern = read();
  platform::accum(platform::kLoad, 1);
  // White everywhere, so a pixel that the return skips shows up.
  gl_test::clear_to({255, 255, 255});
  platform::accum(platform::kReturn, 1);
  EXPECT_EQ(read(), pattern);
}

TEST_F(AccumTest, ReturnIgnoresDepthBlendAndTextureStateAndRestoresIt) {
  gl_test::clear_to({120, 60, 30});
  platform::accum(platform::kLoad, 1);
  // State that would hide or alter a pixel copy if it were left on: a depth buffer at the
  // near plane, blending that keeps the destination, a moved raster position and zoom.
  glClearDepth(0);
  // No fragment can have a depth below 0, so GL_LESS rejects everything drawn from here on.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_ONE);
  glViewport(3, 4, 5, 6);
  // Transformed by the small viewport set above, hence the position is queried below instead of
  // being assumed to be (7, 2).
  glRasterPos2i(7, 2);
  glPixelZoom(2, 3);
  GLfloat raster_before[4] = {};
  glGetFloatv(GL_CURRENT_RASTER_POSITION, raster_before);
  GLdouble projection_before[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection_before);
  glMatrixMode(GL_TEXTURE);
  // Black replaces the loaded colour, so finding it again proves the return wrote it. This helper
  // also resets depth to 1, which is why the depth clear to 0 is repeated.
  gl_test::clear_to({0, 0, 0});
  glClearDepth(0);
  glClear(GL_DEPTH_BUFFER_BIT);

  platform::accum(platform::kReturn, 1);

  GLint matrix_mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
  EXPECT_EQ(matrix_mode, GL_TEXTURE);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 3);
  EXPECT_EQ(viewport[3], 6);
  GLfloat raster[4] = {};
  glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
  EXPECT_FLOAT_EQ(raster[0], raster_before[0]);
  EXPECT_FLOAT_EQ(raster[1], raster_before[1]);
  GLfloat zoom_x = 0;
  glGetFloatv(GL_ZOOM_X, &zoom_x);
  EXPECT_FLOAT_EQ(zoom_x, 2);
  GLdouble projection_after[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection_after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(projection_after[i], projection_before[i]);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_BLEND);
  const std::vector<uint32_t> out = read();
  // Both corners lie outside the 5 x 6 viewport, so the return has to cover the whole framebuffer.
  EXPECT_EQ(out.front(), (Rgb{120, 60, 30}.rgb32()));
  EXPECT_EQ(out.back(), (Rgb{120, 60, 30}.rgb32()));
}

TEST_F(AccumTest, BufferFollowsANewFramebufferSize) {
  gl_test::clear_to({40, 40, 40});
  platform::accum(platform::kLoad, 1);
  // Passing false keeps the GL context, so the buffer loaded at 24 x 16 meets a 48 x 19
  // framebuffer without a release in between.
  ASSERT_TRUE(platform::gl_create(kW * 2, kH + 3, false)) << platform::gl_error_text();
  gl_test::clear_to({80, 160, 240});
  platform::accum(platform::kLoad, 1);
  gl_test::clear_to({0, 0, 0});
  platform::accum(platform::kReturn, 1);
  std::vector<uint32_t> out(static_cast<size_t>(kW * 2 * (kH + 3)));
  platform::gl_read_rgb32(out.data(), kW * 2);
  EXPECT_EQ(out.front(), (Rgb{80, 160, 240}.rgb32()));
  EXPECT_EQ(out.back(), (Rgb{80, 160, 240}.rgb32()));
}

TEST_F(AccumTest, UnknownOperationAndMissingWindowChangeNothing) {
  gl_test::clear_to({1, 2, 3});
  // One past GL_ADD (0x0104), the highest of the five accumulation operations.
  platform::accum(0x0105, 1);
  EXPECT_EQ(read().front(), (Rgb{1, 2, 3}.rgb32()));
  platform::gl_destroy();
  // With no window, both calls must return quietly and must not create one.
  platform::accum(platform::kLoad, 1);
  platform::accum(platform::kReturn, 1);
  EXPECT_FALSE(platform::gl_exists());
}

}  // namespace
