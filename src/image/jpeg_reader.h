// JPEG decoding through the system libjpeg, from a copy of the file in memory.
#pragma once

#include <cstdint>
#include <span>

#include "base/status.h"
#include "image/picture.h"

namespace image {

// Bytes the data source hands libjpeg at a time.
inline constexpr size_t kJpegSourceBlock = 4096;

// Decodes a JPEG file held in memory into a 24-bit bottom-up blue-green-red picture at
// 2800 pixels per metre. Colour and greyscale files both give colour pictures; a file that
// ends early is completed with an end-of-image marker (libjpeg warns and fills the rest).
// Refuses CMYK files, undecodable data and a side longer than max_dimension with the
// reason (libjpeg's own words where it gave some) and the byte it had reached. Shows no
// message; libjpeg's warnings go to standard error.
base::Result<Picture> decode_jpeg(std::span<const uint8_t> data, int max_dimension = kMaxDimension);

}  // namespace image
