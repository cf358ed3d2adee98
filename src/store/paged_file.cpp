#include "store/paged_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

PagedFile::~PagedFile() { close(); }

bool PagedFile::open(const std::string& path, bool writable) {
  close();
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  writable_ = writable;
  size_ = disk_size_ = st.st_size;
  return true;
}

bool PagedFile::close() {
  if (fd_ < 0) return true;
  bool ok = flush();
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  pages_.clear();
  size_ = disk_size_ = 0;
  return ok;
}

PagedFile::Page* PagedFile::page(int64_t index) {
  if (index < 0) return nullptr;
  if (size_t(index) >= pages_.size()) pages_.resize(size_t(index) + 1);
  std::unique_ptr<Page>& p = pages_[size_t(index)];
  if (p) return p.get();
  auto fresh = std::make_unique<Page>();
  fresh->bytes.assign(size_t(kPageSize), 0);
  int64_t start = index * kPageSize;
  int64_t want = std::clamp<int64_t>(disk_size_ - start, 0, kPageSize);
  int64_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(fd_, fresh->bytes.data() + got, size_t(want - got), off_t(start + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return nullptr;  // a short read: the file changed underneath or the disk failed
    got += n;
  }
  p = std::move(fresh);
  return p.get();
}

bool PagedFile::read(int64_t pos, std::span<uint8_t> out) {
  if (fd_ < 0 || pos < 0 || int64_t(out.size()) > size_ - pos) return false;
  size_t done = 0;
  while (done < out.size()) {
    int64_t at = pos + int64_t(done);
    Page* p = page(at / kPageSize);
    if (!p) return false;
    int64_t off = at % kPageSize;
    size_t n = std::min(out.size() - done, size_t(kPageSize - off));
    std::memcpy(out.data() + done, p->bytes.data() + off, n);
    done += n;
  }
  return true;
}

bool PagedFile::write(int64_t pos, std::span<const uint8_t> bytes) {
  if (fd_ < 0 || !writable_ || pos < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    int64_t at = pos + int64_t(done);
    Page* p = page(at / kPageSize);
    if (!p) return false;
    int64_t off = at % kPageSize;
    size_t n = std::min(bytes.size() - done, size_t(kPageSize - off));
    std::memcpy(p->bytes.data() + off, bytes.data() + done, n);
    if (p->dirty_lo >= p->dirty_hi) {
      p->dirty_lo = off;
      p->dirty_hi = off + int64_t(n);
    } else {
      p->dirty_lo = std::min(p->dirty_lo, off);
      p->dirty_hi = std::max(p->dirty_hi, off + int64_t(n));
    }
    done += n;
  }
  size_ = std::max(size_, pos + int64_t(bytes.size()));
  return true;
}

bool PagedFile::flush() {
  if (fd_ < 0 || !writable_) return true;
  bool ok = true;
  for (size_t i = 0; i < pages_.size(); ++i) {
    Page* p = pages_[i].get();
    if (!p || p->dirty_lo >= p->dirty_hi) continue;
    int64_t start = int64_t(i) * kPageSize;
    int64_t lo = p->dirty_lo;
    int64_t hi = std::min(p->dirty_hi, size_ - start);
    while (lo < hi) {
      ssize_t n = ::pwrite(fd_, p->bytes.data() + lo, size_t(hi - lo), off_t(start + lo));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      lo += n;
    }
    if (lo < hi) {
      ok = false;  // keep the page marked so a later flush tries again
      p->dirty_lo = lo;
      continue;
    }
    p->dirty_lo = p->dirty_hi = 0;
    disk_size_ = std::max(disk_size_, start + hi);
  }
  return ok;
}

void PagedFile::discard() {
  pages_.clear();
  size_ = disk_size_;
}

bool PagedFile::sync() { return flush() && (fd_ < 0 || !writable_ || ::fsync(fd_) == 0); }

}  // namespace store
