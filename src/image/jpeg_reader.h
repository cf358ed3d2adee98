// JPEG decoding through the system libjpeg, from a copy of the file in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "image/picture.h"

namespace image {

// Bytes the data source hands libjpeg at a time.
inline constexpr size_t kJpegSourceBlock = 4096;

// Decodes a JPEG file held in memory into a 24-bit bottom-up blue-green-red picture at
// 2800 pixels per metre. Colour and greyscale files both give colour pictures; a file that
// ends early is completed with an end-of-image marker (libjpeg warns and fills the rest).
// Nothing for CMYK files, undecodable data or a side longer than max_dimension. Shows no
// message; libjpeg's own messages go to standard error.
std::optional<Picture> decode_jpeg(std::span<const uint8_t> data, int max_dimension = kMaxDimension);

}  // namespace image
