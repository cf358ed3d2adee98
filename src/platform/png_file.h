// Internal to the platform layer: writing a Qt image as a PNG file.
#pragma once

#include <string>

class QImage;

namespace platform {

// Encodes the image as PNG and replaces path with it through base::safe_write, so a
// failed write leaves an existing file as it was. False when it was not written,
// with the reason ("PATH: what: the system's words") in *error when given.
bool write_png(const QImage& image, const std::string& path, std::string* error = nullptr);

}  // namespace platform
