/*
 * Words a failure as one line and works out why a file was unreadable. unreadable_file() tries
 * specific causes before the general one and returns a failure in every case, even if the file has
 * since become readable.
 */
#include "base/status.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace base {

std::string Status::to_text() const {
  std::string text = file;
  if (where.line > 0) {
    const std::string line = std::to_string(where.line), column = std::to_string(where.column);
    text += text.empty() ? "line " + line + ", column " + column : ":" + line + ":" + column;
  }
  if (!text.empty()) text += ": ";
  text += what;
  // Offset 0 is a real place, so unset is -1; a line takes precedence over an offset.
  if (where.line <= 0 && where.offset >= 0) text += " (at byte " + std::to_string(where.offset) + ")";
  return text;
}

Status unreadable_file(const std::string& path, uint64_t max_bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) return Status::failure(path, "no such file");
  if (fs::is_directory(st)) return Status::failure(path, "a folder, not a file");
  if (::access(path.c_str(), R_OK) != 0)
    return Status::failure(path, std::string("cannot be read: ") + std::strerror(errno));
  const uintmax_t size = fs::is_regular_file(st) ? fs::file_size(path, ec) : 0;
  // On error file_size returns the largest value, which would pass for an oversized file without
  // the ec test.
  if (!ec && size > max_bytes)
    return Status::failure(path, "larger than the " + std::to_string(max_bytes) + " bytes a file may have");
  return Status::failure(path, "cannot be read");
}

}  // namespace base
