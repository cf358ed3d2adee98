/*
 * Encodes the picture completely in memory before the target path is touched, so a failed encoding
 * writes nothing to it.
 */
#include "platform/png_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <span>

#include "base/safe_write.h"

namespace platform {

bool write_png(const QImage& image, const std::string& path, std::string* error) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    if (error) *error = path + ": the picture cannot be encoded as PNG";
    return false;
  }
  const base::WriteResult r = base::safe_write(
      path, std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
  // The error text is optional and stays unchanged on success.
  if (!r && error) *error = r.error;
  return r.ok();
}

}  // namespace platform
