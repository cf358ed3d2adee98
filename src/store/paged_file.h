// A file kept in 64 KiB pages in memory: reads load pages on demand, writes
// change the pages and mark them, flush() writes the marked bytes back. The
// record store uses it so its many small reads and writes of 4-byte words and
// 256-byte blocks do not each become a system call.
#pragma once

#include <algorithm>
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

  // The bytes [pos, pos + n) in place when they lie in one page and inside the file,
  // else nullptr (then use read()); for the hot paths of chain walks.
  const uint8_t* peek(int64_t pos, int64_t n) {
    if (pos < 0 || n > size_ - pos || (pos & (kPageSize - 1)) + n > kPageSize) return nullptr;
    Page* p = cached_page(pos);
    return p ? p->bytes.get() + (pos & (kPageSize - 1)) : nullptr;
  }

  // The bytes [pos, pos + n) in place for writing when they lie in one page, marked
  // as changed (the file grows when they pass its end); else nullptr (then use write()).
  uint8_t* poke(int64_t pos, int64_t n) {
    if (!writable_ || pos < 0 || (pos & (kPageSize - 1)) + n > kPageSize) return nullptr;
    Page* p = cached_page(pos);
    if (!p) return nullptr;
    const int64_t off = pos & (kPageSize - 1);
    if (p->dirty_lo >= p->dirty_hi) {
      p->dirty_lo = off;
      p->dirty_hi = off + n;
    } else {
      p->dirty_lo = std::min(p->dirty_lo, off);
      p->dirty_hi = std::max(p->dirty_hi, off + n);
    }
    size_ = std::max(size_, pos + n);
    return p->bytes.get() + off;
  }

  // Copies bytes [pos, pos + out.size()) out; false past the end or on a failed read.
  // Reads of kDirectRead bytes or more take pages not in the cache straight from the file.
  bool read(int64_t pos, std::span<uint8_t> out);

  // Writes bytes at pos (the file grows when they pass its end); false on a failed page load.
  bool write(int64_t pos, std::span<const uint8_t> bytes);

  // Writes bytes at pos straight to the file, past the pages: for long runs built
  // whole by the caller, which would only pass through the pages on their way out.
  // Pages in memory that hold some of these bytes take them too (pages they cover
  // whole are dropped), so reads and later flushes see the new bytes. Unlike write(),
  // discard() cannot take these bytes back. False when the write failed or was short.
  bool write_through(int64_t pos, std::span<const uint8_t> bytes);

  // Writes every changed byte back to the file; false when a write was short or failed.
  bool flush();

  // Drops every change not yet flushed (the file reads as it is on disk again).
  void discard();

  // Flushes and asks the system to put the file on disk (before a rename over another file).
  bool sync();

 private:
  static constexpr int64_t kPageSize = 64 * 1024;
  static constexpr size_t kDirectRead = 16 * 1024;
  struct Page {
    std::unique_ptr<uint8_t[]> bytes;  // kPageSize bytes
    int64_t dirty_lo = 0;  // changed byte range within the page, empty when lo >= hi
    int64_t dirty_hi = 0;
  };

  // The page with this index, loaded when needed; nullptr when loading failed.
  Page* page(int64_t index);
  // True when the page with this index is in memory.
  bool cached(int64_t index) const { return size_t(index) < pages_.size() && pages_[size_t(index)]; }
  // Copies bytes straight from the file (zeros past its end on disk); false on a failed read.
  bool read_file(int64_t pos, std::span<uint8_t> out);
  // The page holding pos, loaded when needed.
  Page* cached_page(int64_t pos) {
    const size_t index = size_t(pos / kPageSize);
    Page* p = index < pages_.size() ? pages_[index].get() : nullptr;
    return p ? p : page(int64_t(index));
  }

  int fd_ = -1;
  bool writable_ = false;
  int64_t size_ = 0;
  int64_t disk_size_ = 0;
  std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace store
