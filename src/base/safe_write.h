// Safe replacement of whole files: the new content goes to a temporary with a unique
// name in the target's folder, is flushed and put on disk, and only then renamed over
// the target; the folder is synced so the rename survives a system crash as well. A
// write that fails at any step removes its temporary and leaves the old file as it was.
//
// Every writer that replaces a whole file goes through safe_write. Replacements of
// more than one file that must land in a set order (a store's index and data files)
// use the pieces below: sync_file on each complete file, then rename_over in order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace base {

// The outcome of a write: success, or the reason in words ("a.bmp: cannot put the
// file on disk: No space left on device") that the caller can show the user.
struct WriteResult {
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
};

// Writes a file's new content to f; false when it could not (errno, when set, tells why).
using FileWriter = std::function<bool(std::FILE* f)>;

// Replaces path with what write puts into the temporary. The file keeps the
// permissions of the one it replaces (a new file gets the usual ones).
WriteResult safe_write(const std::filesystem::path& path, const FileWriter& write);

// The same without waiting for the disk: for files written many times a second
// and whole each time (captured frames), where a system crash may lose the
// newest files but a half-written file never stands under the name.
WriteResult replace_unsynced(const std::filesystem::path& path, const FileWriter& write);

// Replaces path with bytes.
WriteResult safe_write(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Writes bytes to f; false when not all of them were written.
bool write_bytes(std::FILE* f, std::span<const uint8_t> bytes);

// Puts an existing file's content on disk (before it is renamed over another file).
WriteResult sync_file(const std::filesystem::path& path);

// Renames from over to, then syncs to's folder so the rename is on disk as well.
WriteResult rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the temporaries that safe_write calls for path left behind when the program
// was stopped in the middle of one (a failing write removes its own).
void remove_write_leftovers(const std::filesystem::path& path);

}  // namespace base
