/*
 * Does the work of an OpenGL accumulation buffer in main memory. Load and accumulate read the
 * framebuffer back and store or add its weighted colours as floats, multiply and add change only
 * those floats, and return draws the scaled result over the framebuffer. All operations share one
 * static buffer sized to the GL window, so a sum starts with a load, continues with accumulates
 * and ends with a return.
 */
#include "platform/gl/accum.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/gl/model_window.h"

namespace platform {
namespace {

struct AccumBuffer {
  int width = 0;
  int height = 0;
  // Not clamped while summing; values outside 0..1 are cut only on return.
  std::vector<float> values;   // RGBA per pixel, bottom-up rows like the framebuffer
  std::vector<uint8_t> pixels;  // RGBA8 staging for glReadPixels / glDrawPixels
};

AccumBuffer& buffer() {
  static AccumBuffer b;
  return b;
}

// The colour value c / 255 that GL gives an 8-bit channel c.
const std::array<float, 256>& unit_from_byte() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<float>(i) / 255.0f;
    return t;
  }();
  return table;
}

void read_colour(AccumBuffer& b) {
  // pixels holds exactly width * height * 4 bytes, so a row length or skip left set by other code
  // would make glReadPixels write outside it. The push and pop give the caller its own settings
  // back.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadPixels(0, 0, b.width, b.height, GL_RGBA, GL_UNSIGNED_BYTE, b.pixels.data());
  glPopClientAttrib();
}

// Draws b.pixels over the whole framebuffer as a plain pixel copy: no depth, blending,
// texturing or other fragment operation may change it. Everything changed is restored,
// including the raster position that background pictures are drawn at.
void write_colour(const AccumBuffer& b) {
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_PIXEL_MODE_BIT |
               GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST,
                     GL_TEXTURE_1D, GL_TEXTURE_2D, GL_FOG, GL_COLOR_LOGIC_OP, GL_DITHER}) {
    glDisable(cap);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
  glPixelZoom(1, 1);
  glViewport(0, 0, b.width, b.height);
  // The attribute stack keeps the matrix mode but not the matrices, so both are pushed and popped
  // by hand.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // (-1, -1) in normalised coordinates is exactly window pixel (0, 0).
  glRasterPos2f(-1, -1);
  glDrawPixels(b.width, b.height, GL_RGBA, GL_UNSIGNED_BYTE, b.pixels.data());
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
}

void load_or_accumulate(AccumBuffer& b, float value, bool add) {
  read_colour(b);
  const auto& unit = unit_from_byte();
  const size_t n = b.values.size();
  // Two passes of a full channel (255) at 0.5 each sum to 1.0.
  if (add) {
    for (size_t i = 0; i < n; ++i) b.values[i] += unit[b.pixels[i]] * value;
  } else {
    for (size_t i = 0; i < n; ++i) b.values[i] = unit[b.pixels[i]] * value;
  }
}

void return_to_colour(AccumBuffer& b, float value) {
  const size_t n = b.values.size();
  for (size_t i = 0; i < n; ++i) {
    // Clamping comes first because converting an out-of-range float to uint8_t is undefined.
    // Adding 0.5 rounds to nearest: 0.5 becomes 127.5, then 128. The sums stay untouched, so a
    // return can be repeated.
    const float v = std::clamp(b.values[i] * value, 0.0f, 1.0f);
    b.pixels[i] = static_cast<uint8_t>(v * 255.0f + 0.5f);
  }
  write_colour(b);
}

}  // namespace

void accum(unsigned op, float value) {
  if (!gl_exists()) return;
  AccumBuffer& b = buffer();
  // A changed window size, or a buffer just released, starts again from zeros; sums gathered
  // before a resize are lost.
  if (b.width != gl_width() || b.height != gl_height() || b.values.empty()) {
    b.width = gl_width();
    b.height = gl_height();
    const size_t n = static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * 4;
    b.values.assign(n, 0.0f);
    b.pixels.assign(n, 0);
  }
  switch (op) {
    case kLoad:
      load_or_accumulate(b, value, false);
      break;
    case kAccum:
      load_or_accumulate(b, value, true);
      break;
    case kMult:
      for (float& v : b.values) v *= value;
      break;
    case kAdd:
      for (float& v : b.values) v += value;
      break;
    case kReturn:
      return_to_colour(b, value);
      break;
    default:
      break;
  }
}

// Leaves values empty, which makes the next accum call allocate afresh.
void accum_release() { buffer() = AccumBuffer{}; }

}  // namespace platform
