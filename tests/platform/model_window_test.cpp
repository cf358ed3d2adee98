/*
 * Clears a 60 by 40 model window to two colours with GL, swaps it, and reads the view surface to
 * check that the scene lands at its offset and that GL's bottom-up rows come out top-down.
 */
#include "platform/model_window.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include "platform/surface.h"
#include "support/headless.h"

namespace {

TEST(ModelWindow, SwapPutsTheSceneAtItsPlaceInTheViewTheRightWayUp) {
  qortest::ensure_application(false);
  platform::Surface& s = platform::view_surface();
  s.resize(200, 150);
  s.fill_rect(0, 0, 200, 150, {200, 200, 200});
  ASSERT_TRUE(platform::create_model_window(2, 2, 60, 40));
  // Red below, blue on top (GL's y goes up).
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // GL rows 20 to 39 are the upper half, which must land on surface rows 2 to 21.
  glScissor(0, 20, 60, 20);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  platform::swap_model_window();
  EXPECT_EQ(s.pixel(2, 2), (platform::Rgb{0, 0, 255}));
  EXPECT_EQ(s.pixel(61, 21), (platform::Rgb{0, 0, 255}));
  EXPECT_EQ(s.pixel(2, 22), (platform::Rgb{255, 0, 0}));
  EXPECT_EQ(s.pixel(61, 41), (platform::Rgb{255, 0, 0}));
  // The window covers x 2 to 61 and y 2 to 41, so these two pixels lie just outside its corners.
  EXPECT_EQ(s.pixel(1, 1), (platform::Rgb{200, 200, 200}));
  EXPECT_EQ(s.pixel(62, 42), (platform::Rgb{200, 200, 200}));
  platform::destroy_model_window();
  EXPECT_FALSE(platform::model_window_exists());
}

}  // namespace
