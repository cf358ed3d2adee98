// What every picture fuzz target does with a picture it got: the operations the rest of
// the program applies to file pictures, kept small enough for the fuzzer's memory.
#pragma once

#include "image/image_file.h"
#include "image/picture.h"

namespace image_fuzz {

inline void exercise(image::Picture& pic) {
  const int64_t area = int64_t(pic.header.width) * int64_t(pic.header.height < 0 ? -pic.header.height : pic.header.height);
  if (area > (int64_t(1) << 20)) return;
  std::array<uint8_t, 3> px{};
  image::get_pixel(pic, pic.header.width - 1, pic.header.height - 1, px);
  image::put_pixel(pic, 0, 0, px, image::PixelOrder::kReversed);
  (void)image::copy_as_rgb(pic);
  (void)image::encode_bmp(pic);
  image::Picture texture;
  image::resample_to_texture_size(pic, 0, 0, true, texture);
  image::fit_to_window(pic, 37, 23);
}

}  // namespace image_fuzz
