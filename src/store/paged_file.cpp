#include "store/paged_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace store {

PagedFile::~PagedFile() { close(); }

bool PagedFile::open(const std::string& path, bool writable) {
  close();
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    // Callers report errno: a folder or a device opens fine but is no store file.
    const int why = !stated ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = why;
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
  // Only the part past the end of the file on disk needs zeros; the rest is read over.
  fresh->bytes.reset(new uint8_t[size_t(kPageSize)]);
  int64_t start = index * kPageSize;
  int64_t want = std::clamp<int64_t>(disk_size_ - start, 0, kPageSize);
  std::memset(fresh->bytes.get() + want, 0, size_t(kPageSize - want));
  int64_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(fd_, fresh->bytes.get() + got, size_t(want - got), off_t(start + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return nullptr;  // a short read: the file changed underneath or the disk failed
    got += n;
  }
  p = std::move(fresh);
  return p.get();
}

bool PagedFile::read(int64_t pos, std::span<uint8_t> out) {
  if (fd_ < 0 || pos < 0 || int64_t(out.size()) > size_ - pos) return false;
  // A long read takes the pages it finds in the cache from there and the others
  // straight from the file, so a big record read once does not fill memory with pages.
  const bool direct = out.size() >= kDirectRead;
  size_t done = 0;
  while (done < out.size()) {
    const int64_t at = pos + int64_t(done);
    const int64_t off = at % kPageSize;
    size_t n = std::min(out.size() - done, size_t(kPageSize - off));
    if (direct && !cached(at / kPageSize)) {
      while (done + n < out.size() && !cached((at + int64_t(n)) / kPageSize))
        n += std::min(out.size() - done - n, size_t(kPageSize));
      if (!read_file(at, out.subspan(done, n))) return false;
    } else {
      Page* p = cached_page(at);
      if (!p) return false;
      std::memcpy(out.data() + done, p->bytes.get() + off, n);
    }
    done += n;
  }
  return true;
}

bool PagedFile::read_file(int64_t pos, std::span<uint8_t> out) {
  // Bytes past the end of the file on disk are zeros until a flush writes them.
  const size_t on_disk = size_t(std::clamp<int64_t>(disk_size_ - pos, 0, int64_t(out.size())));
  std::memset(out.data() + on_disk, 0, out.size() - on_disk);
  size_t got = 0;
  while (got < on_disk) {
    ssize_t n = ::pread(fd_, out.data() + got, on_disk - got, off_t(pos + int64_t(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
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
    std::memcpy(p->bytes.get() + off, bytes.data() + done, n);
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

bool PagedFile::write_through(int64_t pos, std::span<const uint8_t> bytes) {
  if (fd_ < 0 || !writable_ || pos < 0) return false;
  const int64_t end = pos + int64_t(bytes.size());
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(pos + int64_t(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // What did reach the file counts as on disk, so a discard() reads it back from there.
      disk_size_ = std::max(disk_size_, pos + int64_t(done));
      size_ = std::max(size_, disk_size_);
      return false;
    }
    done += size_t(n);
  }
  for (int64_t index = pos / kPageSize; index * kPageSize < end && size_t(index) < pages_.size(); ++index) {
    std::unique_ptr<Page>& p = pages_[size_t(index)];
    if (!p) continue;
    const int64_t start = index * kPageSize;
    const int64_t lo = std::max(pos, start);
    const int64_t hi = std::min(end, start + kPageSize);
    if (lo == start && hi == start + kPageSize) {
      p.reset();  // every byte of it, changed ones included, is now on disk
    } else {
      std::memcpy(p->bytes.get() + (lo - start), bytes.data() + (lo - pos), size_t(hi - lo));
    }
  }
  disk_size_ = std::max(disk_size_, end);
  size_ = std::max(size_, end);
  return true;
}

bool PagedFile::flush() {
  if (fd_ < 0 || !writable_) return true;
  // Runs of changed bytes that continue from one page into the next go out in one
  // pwritev call, so a long record costs a few system calls rather than one per page.
  bool ok = true;
  size_t i = 0;
  while (i < pages_.size()) {
    Page* p = pages_[i].get();
    if (!p || p->dirty_lo >= p->dirty_hi) {
      ++i;
      continue;
    }
    std::vector<iovec> iov;
    const int64_t run_start = int64_t(i) * kPageSize + p->dirty_lo;
    size_t first = i;
    int64_t run_end = run_start;
    while (i < pages_.size() && iov.size() < 512) {
      Page* q = pages_[i].get();
      if (!q || q->dirty_lo >= q->dirty_hi) break;
      int64_t start = int64_t(i) * kPageSize;
      if (start + q->dirty_lo != run_end && i != first) break;
      int64_t hi = std::min(q->dirty_hi, size_ - start);
      if (hi > q->dirty_lo) iov.push_back({q->bytes.get() + q->dirty_lo, size_t(hi - q->dirty_lo)});
      run_end = start + std::max(hi, q->dirty_lo);
      ++i;
      if (q->dirty_hi != kPageSize) break;
    }
    int64_t done = 0;
    const int64_t total = run_end - run_start;
    size_t at = 0;
    while (done < total && at < iov.size()) {
      ssize_t n = ::pwritev(fd_, iov.data() + at, int(iov.size() - at), off_t(run_start + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
      // Drop the buffers written in full and trim a partly written one.
      while (at < iov.size() && size_t(n) >= iov[at].iov_len) {
        n -= ssize_t(iov[at].iov_len);
        ++at;
      }
      if (at < iov.size() && n > 0) {
        iov[at].iov_base = static_cast<uint8_t*>(iov[at].iov_base) + n;
        iov[at].iov_len -= size_t(n);
      }
    }
    if (done < total) {
      ok = false;  // the pages stay marked so a later flush tries again
      continue;
    }
    for (size_t k = first; k < i; ++k) pages_[k]->dirty_lo = pages_[k]->dirty_hi = 0;
    disk_size_ = std::max(disk_size_, run_end);
  }
  return ok;
}

void PagedFile::discard() {
  pages_.clear();
  size_ = disk_size_;
}

bool PagedFile::sync() { return flush() && (fd_ < 0 || !writable_ || ::fsync(fd_) == 0); }

}  // namespace store
