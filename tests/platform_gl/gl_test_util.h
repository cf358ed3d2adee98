// Drawing helpers shared by the GL platform tests: pixel-aligned quads in a fresh
// orthographic set-up, so every quad covers exactly the pixels it names.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace gl_test {

// An 8-bit colour and its RGB32 pixel value.
struct Rgb {
  uint8_t r, g, b;
  uint32_t rgb32() const { return 0xff000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b; }
};

// Loads a projection in which one unit is one pixel, y up from the bottom row, and the
// depth range -1 (far) to 1 (near) in eye z.
inline void pixel_projection(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Fills pixels x0..x1-1, y0..y1-1 (GL rows, bottom-up) with an unlit colour at eye depth z.
inline void quad(int x0, int y0, int x1, int y1, Rgb c, float z = 0) {
  glColor3ub(c.r, c.g, c.b);
  glBegin(GL_QUADS);
  glVertex3f(static_cast<float>(x0), static_cast<float>(y0), z);
  glVertex3f(static_cast<float>(x1), static_cast<float>(y0), z);
  glVertex3f(static_cast<float>(x1), static_cast<float>(y1), z);
  glVertex3f(static_cast<float>(x0), static_cast<float>(y1), z);
  glEnd();
}

// Clears the colour buffer to an exact 8-bit colour (alpha 1) and the depth buffer to far.
inline void clear_to(Rgb c) {
  glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace gl_test
