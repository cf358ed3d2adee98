/*
 * Splits paths as plain text at the last separator, which name_start() finds, so folder_of()
 * followed by file_name_of() gives the path back. Only executable_folder() and file_read_problem()
 * ask the system anything.
 */
#include "base/paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace base {

namespace {
size_t name_start(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  // A path ending in a separator gives its full length, hence an empty name.
  return slash == std::string::npos ? 0 : slash + 1;
}
}  // namespace

std::string change_extension(const std::string& path, const std::string& ext) {
  size_t start = name_start(path);
  // The cut is at the name's first dot: "a/b.c.tri" with "bmp" becomes "a/b.bmp", though
  // extension_of() takes the text after the last dot.
  size_t dot = path.find('.', start);
  std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
  return ext.empty() ? stem : stem + "." + ext;
}

std::string extension_of(const std::string& path) {
  size_t start = name_start(path);
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < start) return "";
  return path.substr(dot + 1);
}

std::string lower_extension_of(const std::string& path) { return to_lower(extension_of(path)); }

std::string file_name_of(const std::string& path) { return path.substr(name_start(path)); }

std::string folder_of(const std::string& path) { return path.substr(0, name_start(path)); }

std::string to_local_path(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string to_lower(std::string s) {
  // tolower is undefined for negative values other than EOF, which a plain char above 127 can be.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::filesystem::path executable_folder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without a readable link, the current folder stands in.
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

std::string file_read_problem(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  // Tested before ec, because status() can set ec for a missing file as well.
  if (st.type() == fs::file_type::not_found) return "no such file";
  if (ec) return ec.message();
  if (st.type() == fs::file_type::directory) return "a folder, not a file";
  if (st.type() != fs::file_type::regular) return "not a regular file";
  if (!std::ifstream(path, std::ios::binary)) return std::string("cannot be read: ") + std::strerror(errno);
  return {};
}

}  // namespace base
