/*
 * Turns the model window's back buffer into a BMP file: the picture size comes from the area, a
 * caller-supplied reader fills the pixels, and red and blue are swapped before writing.
 */
#include "image/capture.h"

#include "image/image_file.h"

namespace image {

namespace {
// The model window is 4 pixels smaller each way than the area it covers.
constexpr int kWindowInset = 4;
}  // namespace

std::optional<Picture> capture_picture(int area_width, int area_height, const BackBufferReader& read) {
  const int w = area_width - kWindowInset;
  const int h = area_height - kWindowInset;
  // Checked before allocating: an area 4 pixels wide leaves 0 and is refused, 5 leaves 1.
  if (w < 1 || h < 1 || w > kMaxDimension || h > kMaxDimension || !read) return std::nullopt;
  Picture pic = make_picture(w, h, kSystemResolution);
  if (!read(w, h, pic.pixels)) return std::nullopt;
  swap_red_blue(pic);
  return pic;
}

int capture_model_window(const std::string& name, int area_width, int area_height,
                         const BackBufferReader& read) {
  std::optional<Picture> pic = capture_picture(area_width, area_height, read);
  if (!pic) return -1;
  return write_bmp_file(name, *pic);
}

}  // namespace image
