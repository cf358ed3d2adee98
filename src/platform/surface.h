// The view surface: an RGB32 picture the size of the view's client area that
// program code draws into at any time, as it would into a device context. The
// view widget only copies it to the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// How a pen combines with what is already drawn.
enum class RasterOp {
  kCopy,  // the pen colour replaces the pixel
  kXor,   // pixel ^= pen colour; drawing the same line twice restores the pixels
  kNot,   // pixel = ~pixel, whatever the pen colour
  kMask,  // pixel &= pen colour
};

// The three text sizes the program writes with, in pixels of cell height.
inline constexpr int kTextSmall = 9;
inline constexpr int kTextNormal = 12;
inline constexpr int kTextLarge = 30;

class Surface {
 public:
  Surface();
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Resizes to w x h, keeping the overlapping pixels; new pixels are white.
  void resize(int w, int h);
  int width() const;
  int height() const;

  // Fills a rectangle (clipped to the surface) with c.
  void fill_rect(int x, int y, int w, int h, Rgb c);
  // Inverts every pixel of a rectangle; doing it twice restores them.
  void invert_rect(int x, int y, int w, int h);
  // Draws a pen line from (x1, y1) towards (x2, y2), leaving out the end pixel
  // as a Windows pen does; width 1 or 2.
  void line(int x1, int y1, int x2, int y2, Rgb c, int width = 1, RasterOp op = RasterOp::kCopy);
  // Sets one pixel (ignored outside the surface).
  void set_pixel(int x, int y, Rgb c);
  // Reads one pixel (black outside the surface).
  Rgb pixel(int x, int y) const;
  // Writes bold sans text with a transparent background; `top` is the top of
  // the character cell, as Windows places text. With max_width above 0, a text
  // wider than that is condensed sideways to fit instead of running past it.
  void text(int x, int top, std::string_view s, int pixel_height, Rgb c, int max_width = 0);
  // Width in pixels of s in the given size.
  int text_width(std::string_view s, int pixel_height) const;

  // Row y as 0xffRRGGBB pixels; nullptr outside the surface.
  uint32_t* scanline(int y);
  const uint32_t* scanline(int y) const;
  // Pixels per row of scanline() (equal to width()).
  int stride_pixels() const;

  // Writes the surface as a PNG file (replacing it only when complete); false when it
  // could not, with the reason in *error when given.
  bool save_png(const std::string& path, std::string* error = nullptr) const;

  // The Qt image behind the surface (for the view widget only).
  void* native_image();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The view's surface (one per program).
Surface& view_surface();

// Asks the view widget to show the surface's current pixels.
void update_view();

}  // namespace platform
