#include "base/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

namespace base {
namespace {

namespace fs = std::filesystem;

// Temporary names: the target's name (cut to kMaxStem bytes so the whole stays under
// the usual 255-byte name limit), a dot, kTagLength random characters, kTempSuffix.
constexpr size_t kMaxStem = 200;
constexpr size_t kTagLength = 6;
constexpr std::string_view kTempSuffix = ".tmp~";
constexpr std::string_view kTagChars = "abcdefghijklmnopqrstuvwxyz0123456789";
// Names tried before giving up when every one is taken.
constexpr int kNameAttempts = 64;

std::string stem_of(const fs::path& path) {
  std::string name = path.filename().string();
  name.resize(std::min(name.size(), kMaxStem));
  return name + ".";
}

std::string random_tag() {
  thread_local std::mt19937_64 gen(std::random_device{}() ^ (uint64_t(::getpid()) << 32) ^
                                   uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string tag(kTagLength, ' ');
  for (char& c : tag) c = kTagChars[gen() % kTagChars.size()];
  return tag;
}

bool is_leftover_name(const std::string& name, const std::string& stem) {
  if (name.size() != stem.size() + kTagLength + kTempSuffix.size()) return false;
  if (name.compare(0, stem.size(), stem) != 0 || !name.ends_with(kTempSuffix)) return false;
  return std::all_of(name.begin() + long(stem.size()), name.begin() + long(stem.size() + kTagLength),
                     [](char c) { return kTagChars.find(c) != std::string_view::npos; });
}

// "path: what: system reason", or "path: what" when the system gave no reason.
WriteResult failure(const fs::path& path, const char* what, int err) {
  std::string text = path.string() + ": " + what;
  if (err != 0) text += std::string(": ") + std::strerror(err);
  return {text};
}

fs::path folder_of(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Syncs the folder so that a rename in it is on disk. Some file systems cannot sync a
// folder; by then the file has been replaced, so this is not reported as a failure.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Creates a temporary with a name no other file has, beside path; -1 with errno set
// when none can be made.
int create_temporary(const fs::path& path, fs::path& temp) {
  const fs::path folder = path.parent_path();
  const std::string stem = stem_of(path);
  for (int i = 0; i < kNameAttempts; ++i) {
    temp = folder / (stem + random_tag() + std::string(kTempSuffix));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Removes the temporary unless the write got as far as renaming it.
struct TemporaryGuard {
  fs::path path;
  bool keep = false;
  ~TemporaryGuard() {
    if (!keep) ::unlink(path.c_str());
  }
};

// Temporary, then rename; `sync` puts the content and the rename on disk first.
WriteResult replace_through_temporary(const fs::path& path, const FileWriter& write, bool sync) {
  if (!path.has_filename()) return failure(path, "no file name to write", 0);
  fs::path temp;
  const int fd = create_temporary(path, temp);
  if (fd < 0) return failure(path, "cannot create a temporary file beside it", errno);
  TemporaryGuard guard{temp};
  // The replacement keeps the permissions of the file it replaces.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    const int err = errno;
    ::close(fd);
    return failure(path, "cannot write a temporary file", err);
  }
  errno = 0;
  bool written = false;
  try {
    written = write && write(f);
  } catch (...) {
    std::fclose(f);
    throw;
  }
  int err = errno;
  if (written && (std::fflush(f) != 0 || std::ferror(f))) {
    written = false;
    err = errno;
  }
  if (!written) {
    std::fclose(f);
    return failure(path, "writing the new content failed", err);
  }
  if (sync && ::fsync(::fileno(f)) != 0) {
    err = errno;
    std::fclose(f);
    return failure(path, "cannot put the file on disk", err);
  }
  if (std::fclose(f) != 0) return failure(path, "cannot put the file on disk", errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return failure(path, "cannot replace the file", errno);
  guard.keep = true;
  if (sync) sync_folder(folder_of(path));
  return {};
}

}  // namespace

WriteResult safe_write(const fs::path& path, const FileWriter& write) {
  return replace_through_temporary(path, write, true);
}

WriteResult replace_unsynced(const fs::path& path, const FileWriter& write) {
  return replace_through_temporary(path, write, false);
}

bool write_bytes(std::FILE* f, std::span<const uint8_t> bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

WriteResult safe_write(const fs::path& path, std::span<const uint8_t> bytes) {
  return safe_write(path, [bytes](std::FILE* f) { return write_bytes(f, bytes); });
}

WriteResult sync_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(path, "cannot open the file to put it on disk", errno);
  const int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (err != 0) return failure(path, "cannot put the file on disk", err);
  return {};
}

WriteResult rename_over(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    return failure(to, ("cannot replace the file with " + from.string()).c_str(), errno);
  sync_folder(folder_of(to));
  return {};
}

void remove_write_leftovers(const fs::path& path) {
  const std::string stem = stem_of(path);
  std::error_code ec;
  for (fs::directory_iterator it(folder_of(path), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code ignored;
    if (is_leftover_name(name, stem)) fs::remove(it->path(), ignored);
  }
}

}  // namespace base
