// The record store's files as a whole: creating, opening and closing them, and the
// frame every change runs in (the before-change hook first, everything written back
// at the end, nothing of a failed change kept).
#include "store/record_store.h"

#include <cerrno>
#include <cstring>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "store/paged_file.h"
#include "store/record_store_internal.h"

namespace store {

RecordStore::RecordStore() = default;

RecordStore::~RecordStore() { close(); }

std::string RecordStore::data_path_for(const std::string& gea_path) {
  std::string out = gea_path;
  if (!out.empty()) out.back() = out.back() == 'A' ? 'B' : 'b';
  return out;
}

int RecordStore::fail(int code, std::string text) {
  error_ = (gea_path_.empty() ? std::string("record store") : gea_path_) + ": " + text;
  return code;
}

int RecordStore::create_empty(const std::string& gea_path) {
  base::ByteWriter index;
  index.i32(1);
  index.i32(kEntrySize);
  index.i32(0);
  index.i32(0);
  base::ByteWriter data;
  data.i32(int32_t(kDataHeaderSize));
  data.i32(0);
  if (!base::safe_write(gea_path, index.data())) return kIoError;
  if (!base::safe_write(data_path_for(gea_path), data.data())) return kIoError;
  return 0;
}

int RecordStore::open(const std::string& gea_path, OpenMode mode) {
  return open_files(gea_path, data_path_for(gea_path), mode);
}

int RecordStore::open_files(const std::string& gea_path, const std::string& geb_path, OpenMode mode) {
  close();
  error_.clear();
  gea_path_ = gea_path;
  bool writable = mode == OpenMode::kReadWrite;
  auto index = std::make_unique<PagedFile>();
  auto data = std::make_unique<PagedFile>();
  auto missing = [&](const std::string& path, const char* what) {
    int code = errno == ENOENT ? kNoFile : kIoError;
    int r = fail(code, std::string("cannot open the ") + what + " " + path + ": " + std::strerror(errno));
    gea_path_.clear();
    return r;
  };
  if (!index->open(gea_path, writable)) return missing(gea_path, "index file");
  if (!data->open(geb_path, writable)) return missing(geb_path, "data file");
  uint8_t head[16];
  if (index->size() < kEntrySize || !index->read(0, head)) {
    int r = fail(kDamaged, "the index file is shorter than its 16-byte header");
    gea_path_.clear();
    return r;
  }
  int32_t count = base::load_i32(head);
  int32_t size = base::load_i32(head + 4);
  if (count < 1 || int64_t(count) > index->size() / kEntrySize) {
    int r = fail(kDamaged, "the index header counts " + std::to_string(count) + " entries but the file holds " +
                               std::to_string(index->size() / kEntrySize));
    gea_path_.clear();
    return r;
  }
  if (data->size() < kDataHeaderSize) {
    int r = fail(kDamaged, "the data file is shorter than its 8-byte header");
    gea_path_.clear();
    return r;
  }
  // A compaction leaves the free-entry search in the size field; the next open puts count x 16 back.
  if (int64_t(size) != int64_t(count) * kEntrySize && writable) {
    uint8_t fixed[4];
    base::store_i32(fixed, count * kEntrySize);
    if (!index->write(4, fixed) || !index->flush()) {
      int r = fail(kIoError, "cannot correct the index header");
      gea_path_.clear();
      return r;
    }
  }
  // The per-block tables grow as walks reach further blocks; room for every block of
  // the file is set aside once (address space only) so growing never moves them.
  const size_t blocks = size_t(data->size() - kDataHeaderSize) / kBlockSize + 1;
  visit_marks_.reserve(blocks);
  link_cache_.reserve(blocks);
  index_ = std::move(index);
  data_ = std::move(data);
  read_only_ = !writable;
  count_ = count;
  hook_armed_ = true;
  return 0;
}

int RecordStore::close() {
  if (!is_open()) return 0;
  bool ok = index_->close();
  ok = data_->close() && ok;
  index_.reset();
  data_.reset();
  count_ = 0;
  visit_marks_ = {};
  link_cache_ = {};
  stage_ = {};
  link_window_ = {};
  int r = ok ? 0 : fail(kIoError, "writing the store back failed");
  gea_path_.clear();
  return r;
}

bool RecordStore::is_open() const { return index_ && data_; }

void RecordStore::set_before_change_hook(BeforeChangeHook hook) {
  hook_ = std::move(hook);
  hook_armed_ = true;
}

int RecordStore::flush() {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  bool ok = index_->flush();
  ok = data_->flush() && ok;
  return ok ? 0 : fail(kIoError, "writing the store back failed");
}

// --- Operation frame -------------------------------------------------------

int RecordStore::begin_change() {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  if (read_only_) return fail(kRefused, "the store was opened read-only");
  if (hook_armed_ && hook_) {
    hook_armed_ = false;
    if (!hook_()) {
      hook_armed_ = true;
      return fail(kHookFailed, "the store could not be prepared for changes");
    }
    if (!is_open()) return fail(kNotOpen, "the store was closed before the change");
    if (read_only_) return fail(kRefused, "the store was opened read-only");
  }
  return load_data_header();
}

int64_t RecordStore::end_change(int64_t result) {
  if (result < 0) {
    // Nothing of a failed change reaches the index, the records or the free list; a
    // long write may have left spare bytes in free blocks or past the data end.
    index_->discard();
    data_->discard();
    link_cache_.clear();
    uint8_t head[4];
    count_ = index_->read(0, head) ? base::load_i32(head) : count_;
    return result;
  }
  int r = store_data_header();
  if (r < 0) return r;
  bool ok = index_->flush();
  ok = data_->flush() && ok;
  return ok ? result : fail(kIoError, "writing the store back failed");
}

}  // namespace store
