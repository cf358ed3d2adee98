/*
 * Builds 24-bit pictures, converts their headers to and from 40 little-endian bytes, and resizes
 * or recolours their pixels for drawing. Work on pixels is guarded by has_pixels or an equivalent
 * size check, so a picture that has only a header gives black or an error result instead of a read
 * past its buffer. The three resizing functions check the target size, allocate a black picture
 * and let resample_reversed fill it, which scales and exchanges red and blue in one pass. Nothing
 * in a Picture records which byte order it currently holds, so callers must keep track of that.
 */
#include "image/picture.h"

#include <algorithm>

#include "base/le_io.h"

namespace image {

ImageHeader make_header(int width, int height, int32_t pels_per_meter) {
  ImageHeader h;
  h.width = width;
  h.height = height;
  h.size_image = uint32_t(row_stride(width) * size_t(height));
  h.x_pels_per_meter = pels_per_meter;
  h.y_pels_per_meter = pels_per_meter;
  return h;
}

// Neither side may be negative: the cast to size_t would turn it into a huge allocation. The
// resizing functions check their targets with valid_target first.
Picture make_picture(int width, int height, int32_t pels_per_meter) {
  Picture pic;
  pic.header = make_header(width, height, pels_per_meter);
  pic.pixels.assign(row_stride(width) * size_t(height), 0);
  return pic;
}

void store_header(const ImageHeader& h, uint8_t out[kInfoHeaderSize]) {
  base::store_u32(out + 0, h.header_size);
  base::store_i32(out + 4, h.width);
  base::store_i32(out + 8, h.height);
  base::store_u16(out + 12, h.planes);
  base::store_u16(out + 14, h.bit_count);
  base::store_u32(out + 16, h.compression);
  base::store_u32(out + 20, h.size_image);
  base::store_i32(out + 24, h.x_pels_per_meter);
  base::store_i32(out + 28, h.y_pels_per_meter);
  base::store_u32(out + 32, h.clr_used);
  base::store_u32(out + 36, h.clr_important);
}

ImageHeader load_header(const uint8_t* p) {
  ImageHeader h;
  h.header_size = base::load_u32(p + 0);
  h.width = base::load_i32(p + 4);
  h.height = base::load_i32(p + 8);
  h.planes = base::load_u16(p + 12);
  h.bit_count = base::load_u16(p + 14);
  h.compression = base::load_u32(p + 16);
  h.size_image = base::load_u32(p + 20);
  h.x_pels_per_meter = base::load_i32(p + 24);
  h.y_pels_per_meter = base::load_i32(p + 28);
  h.clr_used = base::load_u32(p + 32);
  h.clr_important = base::load_u32(p + 36);
  return h;
}

bool has_pixels(const Picture& pic) {
  const ImageHeader& h = pic.header;
  // The limits are tested before the multiplication below, so a damaged header cannot produce a
  // wrapped size that a short buffer would satisfy. A negative height (top row first) fails here
  // too.
  if (h.width <= 0 || h.height <= 0 || h.width > kMaxDimension || h.height > kMaxDimension) {
    return false;
  }
  return pic.pixels.size() >= row_stride(h.width) * size_t(h.height);
}

std::vector<uint8_t> copy_as_rgb(const Picture& pic) {
  const ImageHeader& h = pic.header;
  // Unlike has_pixels, this accepts a negative height and keeps the rows in their stored order.
  // The lower bound also keeps the negation below from overflowing.
  if (h.width <= 0 || h.height == 0 || h.width > kMaxDimension || h.height > kMaxDimension ||
      h.height < -kMaxDimension) {
    return {};
  }
  const size_t stride = row_stride(h.width);
  const int rows = h.height < 0 ? -h.height : h.height;
  std::vector<uint8_t> out(stride * size_t(rows), 0);
  if (h.bit_count != 24 || h.compression != kCompressionNone || pic.pixels.size() < out.size()) {
    return out;
  }
  for (int y = 0; y < rows; ++y) {
    const uint8_t* s = pic.pixels.data() + size_t(y) * stride;
    uint8_t* d = out.data() + size_t(y) * stride;
    for (int x = 0; x < h.width; ++x, s += 3, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
  return out;
}

// A second call restores the original order, so it must run once per conversion.
void swap_red_blue(Picture& pic) {
  if (!has_pixels(pic)) return;
  const size_t stride = row_stride(pic.header.width);
  for (int y = 0; y < pic.header.height; ++y) {
    uint8_t* p = pic.pixels.data() + size_t(y) * stride;
    for (int x = 0; x < pic.header.width; ++x, p += 3) std::swap(p[0], p[2]);
  }
}

// For d = 48, P is 32 and 96 > 96 fails, giving 32; for d = 49, 98 > 96 gives 64. Zero or a
// negative d gives 1.
int texture_side(int d) {
  int p = 1;
  while (p <= d / 2) p *= 2;
  // d > 1.5 P, kept in integers: 2d > 3P.
  return int64_t(2) * d > int64_t(3) * p ? 2 * p : p;
}

// With source 4 and target 8, t = 2 gives 8 / 7 = 1, and the last index, t = 7, gives 28 / 7 = 4,
// which the clamp brings back to 3.
int source_index(int t, int source, int target) {
  if (target <= 1 || source <= 0) return 0;
  int64_t i = int64_t(t) * source / (target - 1);
  return int(std::min<int64_t>(i, source - 1));
}

namespace {

bool is_power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Nearest-neighbour resampling into dst (already sized), every pixel reversed to red-green-blue.
// A source without pixels leaves dst black.
void resample_reversed(const Picture& src, Picture& dst) {
  if (!has_pixels(src)) return;
  const size_t src_stride = row_stride(src.header.width);
  const size_t dst_stride = row_stride(dst.header.width);
  const int tw = dst.header.width;
  const int th = dst.header.height;
  // Byte offsets of the source columns are the same for every row, so the division in source_index
  // runs once per column, not once per pixel.
  std::vector<size_t> column_offset(static_cast<size_t>(tw));
  for (int c = 0; c < tw; ++c) column_offset[size_t(c)] = size_t(3) * size_t(source_index(c, src.header.width, tw));
  for (int r = 0; r < th; ++r) {
    const uint8_t* s = src.pixels.data() + size_t(source_index(r, src.header.height, th)) * src_stride;
    uint8_t* d = dst.pixels.data() + size_t(r) * dst_stride;
    for (int c = 0; c < tw; ++c, d += 3) {
      const uint8_t* p = s + column_offset[size_t(c)];
      d[0] = p[2];
      d[1] = p[1];
      d[2] = p[0];
    }
  }
}

bool valid_target(int w, int h) { return w >= 1 && h >= 1 && w <= kMaxDimension && h <= kMaxDimension; }

}  // namespace

int resample_to_texture_size(const Picture& pic, int target_width, int target_height,
                             bool power_of_two, Picture& out) {
  if (power_of_two) {
    // A zero or negative side is not a power of two, so such a picture goes on and ends as a black
    // texture with that side 1.
    if (is_power_of_two(pic.header.width) && is_power_of_two(pic.header.height)) return 0;
    target_width = texture_side(pic.header.width);
    target_height = texture_side(pic.header.height);
  }
  if (!valid_target(target_width, target_height)) return 0;
  // out is overwritten before pic is read, so the two must be different objects.
  out = make_picture(target_width, target_height, kSystemResolution);
  resample_reversed(pic, out);
  return 1;
}

int fit_to_window(Picture& pic, int window_width, int window_height) {
  if (!valid_target(window_width, window_height)) return -1;
  // A picture of the right size but without pixels skips this shortcut and gets a black buffer
  // below. Calling again on a picture already converted at this size swaps the colours back.
  if (pic.header.width == window_width && pic.header.height == window_height && has_pixels(pic)) {
    swap_red_blue(pic);
    return 0;
  }
  Picture fitted = make_picture(window_width, window_height, kSystemResolution);
  resample_reversed(pic, fitted);
  // Only the pixels, sides and byte count change; the resolution and the other header fields stay
  // as they were.
  pic.pixels = std::move(fitted.pixels);
  pic.header.width = window_width;
  pic.header.height = window_height;
  pic.header.size_image = fitted.header.size_image;
  return 1;
}

int fit_to_window_letterboxed(Picture& pic, int window_width, int window_height) {
  if (!valid_target(window_width, window_height)) return -1;
  const int w = pic.header.width, h = pic.header.height;
  // Cross-multiplying compares the proportions exactly, without division. Equal shapes need no
  // bands, and a picture with no usable size becomes a black window through the same call.
  if (w <= 0 || h <= 0 || int64_t(w) * window_height == int64_t(h) * window_width)
    return fit_to_window(pic, window_width, window_height);
  // The side that limits the picture fills the window; the other keeps the proportions.
  const bool wide = int64_t(w) * window_height > int64_t(h) * window_width;
  // A 400 x 100 picture in a 200 x 200 window is wide: the inner size is 200 x 50, with 75 black
  // rows below and above. The minimum of 1 keeps a very thin picture from vanishing.
  const int inner_w = wide ? window_width : std::max(1, int(int64_t(w) * window_height / h));
  const int inner_h = wide ? std::max(1, int(int64_t(h) * window_width / w)) : window_height;
  Picture inner = make_picture(inner_w, inner_h, kSystemResolution);
  resample_reversed(pic, inner);
  Picture framed = make_picture(window_width, window_height, kSystemResolution);
  // When the spare space is odd, the extra column falls on the right and the extra row at the top.
  const int left = (window_width - inner_w) / 2, bottom = (window_height - inner_h) / 2;
  const size_t inner_stride = row_stride(inner_w), framed_stride = row_stride(window_width);
  for (int r = 0; r < inner_h; ++r) {
    // Only the pixel bytes are copied, not the row padding, because the two strides differ and
    // padding could spill into the band.
    std::copy_n(inner.pixels.data() + size_t(r) * inner_stride, size_t(3) * size_t(inner_w),
                framed.pixels.data() + size_t(bottom + r) * framed_stride + size_t(3) * size_t(left));
  }
  pic.pixels = std::move(framed.pixels);
  pic.header.width = window_width;
  pic.header.height = window_height;
  pic.header.size_image = framed.header.size_image;
  return 1;
}

namespace {
// Byte offset of pixel (x, y), or -1 when it lies outside the picture or its buffer.
int64_t pixel_offset(const Picture& pic, int x, int y) {
  // has_pixels comes first, so the offset returned always has three bytes behind it.
  if (!has_pixels(pic) || x < 0 || y < 0 || x >= pic.header.width || y >= pic.header.height) return -1;
  return int64_t(size_t(y) * row_stride(pic.header.width) + size_t(3) * size_t(x));
}
}  // namespace

int get_pixel(const Picture& pic, int x, int y, std::array<uint8_t, 3>& out) {
  int64_t at = pixel_offset(pic, x, y);
  if (at < 0) return -1;
  const uint8_t* p = pic.pixels.data() + at;
  // The bytes come out in whatever order the buffer holds, blue first or red first.
  out = {p[0], p[1], p[2]};
  return 0;
}

int put_pixel(Picture& pic, int x, int y, const std::array<uint8_t, 3>& bytes, PixelOrder order) {
  int64_t at = pixel_offset(pic, x, y);
  if (at < 0) return -1;
  uint8_t* p = pic.pixels.data() + at;
  if (order == PixelOrder::kReversed) {
    p[0] = bytes[2];
    p[1] = bytes[1];
    p[2] = bytes[0];
  } else {
    p[0] = bytes[0];
    p[1] = bytes[1];
    p[2] = bytes[2];
  }
  return 0;
}

}  // namespace image
