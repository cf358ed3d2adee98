/*
 * Makes single-colour pictures and files, turns a picture into an OpenGL texture with a display
 * list that binds it, and paints small previews pixel by pixel. Pictures hold blue-green-red rows
 * stored bottom-up, while the upload hands OpenGL red-green-blue bytes. The upload and free
 * functions share the caller's two names, where 0 means not created yet, and need a current OpenGL
 * context.
 */
#include "texture/texture_images.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "base/paths.h"
#include "image/image_file.h"
#include "ui/overlay.h"

namespace texture {

image::Picture colour_picture(const std::array<float, 3>& c) {
  image::Picture pic = image::make_picture(kColourPictureSide, kColourPictureSide, image::kSystemResolution);
  auto byte = [](float v) {
    const float scaled = std::clamp(v, 0.0f, 1.0f) * 255.0f;
    // The product is truncated before the lift: 0.5 gives 127 + 50 = 177, and 1.0 gives 305, held
    // at 255.
    return uint8_t(std::min(255, kColourLift + int(scaled)));
  };
  const uint8_t bgr[3] = {byte(c[2]), byte(c[1]), byte(c[0])};
  // Rows are addressed by stride, so any padding at their ends is stepped over.
  const size_t stride = image::row_stride(kColourPictureSide);
  for (int y = 0; y < kColourPictureSide; ++y)
    for (int x = 0; x < kColourPictureSide; ++x)
      std::copy_n(bgr, 3, pic.pixels.data() + size_t(y) * stride + size_t(x) * 3);
  return pic;
}

bool usable_texture_picture(const image::Picture& pic) {
  return pic.header.bit_count == 24 && pic.header.compression == image::kCompressionNone && image::has_pixels(pic);
}

int upload_picture(const image::Picture& pic, uint32_t& texture, uint32_t& list) {
  if (!usable_texture_picture(pic)) return -1;
  image::Picture rgb;
  // Any result but 1 falls back to the picture at its own size, with its bytes reordered to RGB.
  if (image::resample_to_texture_size(pic, 0, 0, true, rgb) != 1) {
    rgb.header = pic.header;
    rgb.pixels = image::copy_as_rgb(pic);
  }
  // Checked before any OpenGL call, so a failure leaves the old texture and list as they were.
  if (!image::has_pixels(rgb)) return -1;
  if (texture == 0) glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Saves the caller's unpack settings, which the lines below replace and the pop brings back.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, rgb.header.width, rgb.header.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
               rgb.pixels.data());
  glPopClientAttrib();
  glBindTexture(GL_TEXTURE_2D, 0);
  // The list binds the picture uploaded once; calling it costs no upload.
  if (list == 0) list = glGenLists(1);
  // Compiling under an existing name replaces that list's contents.
  glNewList(list, GL_COMPILE);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Only level 0 is uploaded. The default minifying filter expects mipmaps and would leave the
  // texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glEndList();
  return 0;
}

void free_picture(uint32_t& texture, uint32_t& list) {
  if (texture != 0) glDeleteTextures(1, &texture);
  if (list != 0) glDeleteLists(list, 1);
  // Zeroed names make a second call harmless and let the next upload create new ones.
  texture = 0;
  list = 0;
}

base::Result<std::string> colour_file_name(const std::string& asked) {
  std::string name = asked;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return base::Status::failure(asked, "no colour file name");
  const std::string out = base::change_extension(name, "bmp");
  // Tested on the result, since the new extension can lengthen the name.
  if (out.size() > base::kMaxPath) return base::Status::failure(out, "colour file name over 255 characters");
  return out;
}

base::Status write_colour_file(const std::string& path, const std::array<int, 3>& colour, int side) {
  image::Picture pic = image::make_picture(side, side, image::kSystemResolution);
  const size_t stride = image::row_stride(side);
  // Clamped before narrowing, as 300 would otherwise wrap to 44. No brightening is applied here.
  const uint8_t bgr[3] = {uint8_t(std::clamp(colour[2], 0, 255)), uint8_t(std::clamp(colour[1], 0, 255)),
                          uint8_t(std::clamp(colour[0], 0, 255))};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) std::copy_n(bgr, 3, pic.pixels.data() + size_t(y) * stride + size_t(x) * 3);
  std::string why;
  if (image::write_bmp_file(path, pic, &why) != 0) return base::Status::failure(path, why);
  return {};
}

void draw_thumbnail(const image::Picture& pic, int x, int y, int max_height) {
  if (!image::has_pixels(pic)) return;
  const int w = pic.header.width, h = pic.header.height;
  // A smaller max_height cuts off the lower rows; the scale stays the same.
  const int rows = std::min(kThumbnailSide, max_height);
  for (int i = 0; i < rows; ++i) {
    // Rows are stored bottom-up: row i from the top is h - 1 - (i h / 32) from the bottom.
    const int src_row = h - 1 - int(int64_t(i) * h / kThumbnailSide);
    for (int j = 0; j < kThumbnailSide; ++j) {
      // Nearest lower column: with w = 100, j = 31 reads column 96. The 64-bit product cannot
      // overflow.
      const int src_col = int(int64_t(j) * w / kThumbnailSide);
      std::array<uint8_t, 3> bgr{};
      if (image::get_pixel(pic, src_col, src_row, bgr) != 0) continue;
      ui::pixel(x + j, y + i, bgr.data(), 10);
    }
  }
}

}  // namespace texture
