// The in-memory picture: a Windows bitmap information header plus 24-bit pixels,
// and the conversions between the file layout (blue-green-red) and the layout
// OpenGL wants (red-green-blue). Rows run bottom-up and are padded with zero
// bytes to a multiple of 4 bytes in both layouts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace image {

// Largest width or height a picture may have; larger claims come from damaged files.
inline constexpr int kMaxDimension = 16384;
// Size of the bitmap information header in memory and in files.
inline constexpr uint32_t kInfoHeaderSize = 40;
// Pixels per metre of decoded JPEG pictures and of resampled or captured pictures.
inline constexpr int32_t kJpegResolution = 2800;
inline constexpr int32_t kSystemResolution = 2952;
// Compression codes of the header: none, and bit-field masks after the header.
inline constexpr uint32_t kCompressionNone = 0;
inline constexpr uint32_t kCompressionBitFields = 3;

// The 40-byte bitmap information header, field by field (little-endian in files).
struct ImageHeader {
  uint32_t header_size = kInfoHeaderSize;
  int32_t width = 0;   // pixels per row
  int32_t height = 0;  // rows; positive = bottom row first
  uint16_t planes = 1;
  uint16_t bit_count = 24;
  uint32_t compression = kCompressionNone;
  uint32_t size_image = 0;  // bytes of pixel data; 0 = computed from the size
  int32_t x_pels_per_meter = 0;
  int32_t y_pels_per_meter = 0;
  uint32_t clr_used = 0;
  uint32_t clr_important = 0;
};

// A picture. pixels holds 24-bit rows of row_stride(width) bytes, |height| rows,
// bottom-up; a picture read from a file in a layout the program cannot convert
// (palettes, run lengths, 16 bits) keeps its header but has no pixels.
// header_tail holds what lay between the file's information header and its pixels
// (masks, colour table), so a copy can be written back unchanged.
struct Picture {
  ImageHeader header;
  std::vector<uint8_t> header_tail;
  std::vector<uint8_t> pixels;
};

// Which byte order put_pixel stores.
enum class PixelOrder { kAsGiven, kReversed };

// Bytes per 24-bit row of `width` pixels: 3 x width rounded up to a multiple of 4.
inline size_t row_stride(int width) { return (size_t(3) * size_t(width) + 3) & ~size_t(3); }

// Bytes per row for any bit depth, rounded up to a multiple of 4.
inline size_t row_stride_bits(int width, int bit_count) {
  return ((uint64_t(width) * uint64_t(bit_count) + 31) / 32) * 4;
}

// The header of a new 24-bit uncompressed picture of w x h pixels at the given resolution.
ImageHeader make_header(int width, int height, int32_t pels_per_meter);

// A new zero-filled (black) 24-bit picture of w x h pixels.
Picture make_picture(int width, int height, int32_t pels_per_meter);

// Serialises the 40 header bytes, little-endian, into out.
void store_header(const ImageHeader& h, uint8_t out[kInfoHeaderSize]);

// Parses the 40 header bytes at p.
ImageHeader load_header(const uint8_t* p);

// True when the picture is 24-bit, positive in both sizes and holds all of its rows.
bool has_pixels(const Picture& pic);

// A zero-filled copy of the same row layout with red and blue exchanged; stays black
// unless the picture is 24-bit uncompressed with all of its pixels.
std::vector<uint8_t> copy_as_rgb(const Picture& pic);

// Exchanges the first and third byte of every pixel in place.
void swap_red_blue(Picture& pic);

// Rounds a texture side to a power of two: 2P when d > 1.5 P, else P (P the largest power of two <= d).
int texture_side(int d);

// Nearest-neighbour source index for target index t: t x source / (target - 1), clamped;
// a one-pixel target takes index 0.
int source_index(int t, int source, int target);

// Resamples to the texture size. With power_of_two the sides are rounded by texture_side
// (result 0 and `out` untouched when both are powers of two already); otherwise
// target_width x target_height. Result 1: `out` is a new red-green-blue picture.
int resample_to_texture_size(const Picture& pic, int target_width, int target_height,
                             bool power_of_two, Picture& out);

// Fits the picture to the drawing area (window_width x window_height): 0 when it already
// has that size (converted to red-green-blue in place); 1 when its pixels were replaced by a
// resampled red-green-blue buffer of the window's size and the header updated; -1 for an
// empty window size.
int fit_to_window(Picture& pic, int window_width, int window_height);

// Fits the picture into the window keeping its proportions (letterboxed): it is
// resampled to the largest size of the same shape that fits, centred, and the
// bands beside it are black. Results as fit_to_window.
int fit_to_window_letterboxed(Picture& pic, int window_width, int window_height);

// Copies the 3 bytes at (column x, row y from the bottom) into out; -1 outside the picture.
int get_pixel(const Picture& pic, int x, int y, std::array<uint8_t, 3>& out);

// Stores 3 bytes at (x, y) as given or reversed; -1 outside the picture.
int put_pixel(Picture& pic, int x, int y, const std::array<uint8_t, 3>& bytes, PixelOrder order);

}  // namespace image
