// Capture of the model window into a frame image.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "image/picture.h"

namespace image {

// Reads the back buffer of the model window before it is presented: width x height pixels
// from the lower-left corner as red-green-blue bytes, rows bottom-up, each row padded to
// a multiple of 4 bytes (pack alignment 4, row length, skip rows and skip pixels 0), into
// out (row_stride(width) x height bytes). Finishes all drawing first. False on failure.
using BackBufferReader = std::function<bool(int width, int height, std::span<uint8_t> out)>;

// The picture of the model window of a W x H area: (W - 4) x (H - 4) pixels, 24-bit
// blue-green-red at 2952 pixels per metre; nothing when the area is too small or the read fails.
std::optional<Picture> capture_picture(int area_width, int area_height, const BackBufferReader& read);

// Captures the model window into a 24-bit BMP file; 0 on success, -1 on failure.
int capture_model_window(const std::string& name, int area_width, int area_height,
                         const BackBufferReader& read);

}  // namespace image
