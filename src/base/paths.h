// Path helpers shared by every subsystem.
#pragma once

#include <filesystem>
#include <string>

namespace base {

// The longest path the program's files and dialogs hold (a 256-byte buffer with its terminator).
inline constexpr size_t kMaxPath = 255;

// Replaces (or adds) the extension of the file-name part of path; ext without the dot.
// A '.' in a folder name is never taken for the extension.
std::string change_extension(const std::string& path, const std::string& ext);

// The extension of the file-name part without the dot, as written ("" when none).
std::string extension_of(const std::string& path);

// The same extension, lower-cased, for comparisons.
std::string lower_extension_of(const std::string& path);

// Why `path` cannot be read as a file (missing, a folder, not a regular file,
// not readable), or "" when it can.
std::string file_read_problem(const std::string& path);

// The file-name part of path; both '/' and '\' separate folders.
std::string file_name_of(const std::string& path);

// The folder part of path including its trailing separator ("" when none).
std::string folder_of(const std::string& path);

// Turns a path written on Windows ("C:\models\car.tri", "models\car.tri") into one
// this system can open: '\' becomes '/'; a drive letter is kept as written.
std::string to_local_path(const std::string& path);

// Lower-case copy of an ASCII string.
std::string to_lower(std::string s);

// The folder of the running executable (the program folder in a build tree).
std::filesystem::path executable_folder();

}  // namespace base
