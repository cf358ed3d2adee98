// A file kept in 64 KiB pages in memory: reads load pages on demand, writes
// change the pages and mark them, flush() writes the marked bytes back. The
// record store uses it so its many small reads and writes of 4-byte words and
// 256-byte blocks do not each become a system call.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace store {

class PagedFile {
 public:
  PagedFile() = default;
  ~PagedFile();
  PagedFile(const PagedFile&) = delete;
  PagedFile& operator=(const PagedFile&) = delete;

  // Opens an existing file; false when it cannot be opened.
  bool open(const std::string& path, bool writable);

  // Writes pending changes (flush()) and closes; false when the write-back failed.
  bool close();

  // True while a file is open.
  bool is_open() const { return fd_ >= 0; }

  // Current length in bytes, including bytes written past the end on disk.
  int64_t size() const { return size_; }

  // Copies bytes [pos, pos + out.size()) out; false past the end or on a failed read.
  bool read(int64_t pos, std::span<uint8_t> out);

  // Writes bytes at pos (the file grows when they pass its end); false on a failed page load.
  bool write(int64_t pos, std::span<const uint8_t> bytes);

  // Writes every changed byte back to the file; false when a write was short or failed.
  bool flush();

  // Drops every change not yet flushed (the file reads as it is on disk again).
  void discard();

  // Flushes and asks the system to put the file on disk (before a rename over another file).
  bool sync();

 private:
  static constexpr int64_t kPageSize = 64 * 1024;
  struct Page {
    std::vector<uint8_t> bytes;
    int64_t dirty_lo = 0;  // changed byte range within the page, empty when lo >= hi
    int64_t dirty_hi = 0;
  };

  Page* page(int64_t index);

  int fd_ = -1;
  bool writable_ = false;
  int64_t size_ = 0;
  int64_t disk_size_ = 0;
  std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace store
