/*
 * Places the GL framebuffer at a position within the view and copies finished frames there. The
 * position lives in one static rectangle, while existence and pixel size are asked of the GL
 * layer.
 */
#include "platform/model_window.h"

#include "platform/gl/model_window.h"
#include "platform/surface.h"

#include <vector>

namespace platform {

namespace {
Rect& rect() {
  static Rect r;
  return r;
}
}  // namespace

bool create_model_window(int x, int y, int w, int h) {
  // Refused before gl_create, which would destroy an existing window for such a size.
  if (w < 1 || h < 1) return false;
  if (!gl_create(w, h, true)) return false;
  // Right and bottom are exclusive: x = 10 and w = 640 give 650.
  rect() = {x, y, x + w, y + h};
  return true;
}

void destroy_model_window() {
  gl_destroy();
  rect() = {};
}

bool model_window_exists() { return gl_exists(); }

Rect model_window_rect() { return rect(); }

void move_model_window(int x, int y) {
  Rect& r = rect();
  // The new value is complete before r is overwritten, so width and height come from the old
  // rectangle.
  r = {x, y, x + r.width(), y + r.height()};
}

bool make_model_current() { return gl_make_current(); }

void swap_model_window() {
  if (!gl_exists()) return;
  Surface& s = view_surface();
  Rect r = rect();
  // The framebuffer may stick out of a view that has just become smaller:
  // read it whole into a buffer first only in that case.
  if (r.left >= 0 && r.top >= 0 && r.right <= s.width() && r.bottom <= s.height()) {
    gl_read_rgb32(s.scanline(r.top) + r.left, s.stride_pixels());
  } else {
    std::vector<uint32_t> tmp(size_t(gl_width()) * size_t(gl_height()));
    gl_read_rgb32(tmp.data(), gl_width());
    for (int y = 0; y < gl_height(); ++y) {
      // Rows without a scanline are skipped, and columns are clipped below: at left = 700 in a
      // view 800 wide, x = 99 is the last one copied.
      uint32_t* row = s.scanline(r.top + y);
      if (!row) continue;
      for (int x = 0; x < gl_width(); ++x) {
        int vx = r.left + x;
        if (vx >= 0 && vx < s.width()) row[vx] = tmp[size_t(y) * size_t(gl_width()) + size_t(x)];
      }
    }
  }
  update_view();
}

}  // namespace platform
