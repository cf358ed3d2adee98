#include "store/record_store.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/le_io.h"
#include "store/paged_file.h"

namespace store {

namespace {

constexpr int64_t kDataHeaderSize = 8;
constexpr int64_t kMaxPosition = INT32_MAX;
// A link no valid block can have (links are 0 or block starts >= 8).
constexpr int32_t kUnknownLink = INT32_MIN;
// Count words are floats: beyond 2^24 they no longer hold every integer.
constexpr int64_t kMaxSubRecordWords = int64_t(1) << 24;
// Bytes moved per chunk when words are converted or copied between chains.
constexpr size_t kChunkWords = 16 * 1024;
// Writes of this many bytes or more into new or free blocks bypass the page cache:
// their blocks are built in a staging area and sent to the file a run at a time.
constexpr int64_t kDirectWrite = 256 * 1024;
// Blocks per staged run (1 MiB): fewer, larger writes cost far less per byte.
constexpr size_t kStageBlocks = 4096;

IndexEntry decode_entry(const uint8_t (&raw)[16]) {
  IndexEntry e;
  e.data_pointer = base::load_i32(raw);
  for (size_t i = 0; i < e.fields.size(); ++i) e.fields[i] = int16_t(base::load_u16(raw + 4 + 2 * i));
  return e;
}

void encode_entry(const IndexEntry& e, uint8_t (&raw)[16]) {
  base::store_i32(raw, e.data_pointer);
  for (size_t i = 0; i < e.fields.size(); ++i) base::store_u16(raw + 4 + 2 * i, uint16_t(e.fields[i]));
}

int record_slot(int record) { return record % (kMaxRecordNumber + 1); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

// A sub-record met while walking a chain.
struct RecordStore::SubRecord {
  int64_t count_pos = 0;       // position of the count word
  uint32_t count_bits = 0;     // the count word as stored
  int64_t words = 0;           // |N|
  bool deleted = false;
  std::vector<uint32_t> key;   // key words read (up to the first positive one), as stored
  bool match = false;          // key equals the requested key
  int64_t data_pos = 0;        // position of the first data word
  int64_t data_words = 0;
  uint32_t walk = 0;           // the walk reading this chain
  int64_t next_pos = -1;       // set by a visitor that has read past the data itself
};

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
  if (!base::write_file_atomic(gea_path, index.data())) return kIoError;
  if (!base::write_file_atomic(data_path_for(gea_path), data.data())) return kIoError;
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

int RecordStore::load_data_header() {
  uint8_t head[8];
  if (!data_->read(0, head)) return fail(kIoError, "cannot read the data file header");
  header_.end = base::load_i32(head);
  header_.free_head = base::load_i32(head + 4);
  if (header_.end < kDataHeaderSize || (header_.end - kDataHeaderSize) % kBlockSize != 0 ||
      header_.end > data_->size())
    return fail(kDamaged, "the data file header's end position " + std::to_string(header_.end) +
                              " does not fit the file of " + std::to_string(data_->size()) + " bytes");
  if (header_.free_head != 0 && !valid_block(header_.free_head))
    return fail(kDamaged, "the free list starts outside the data file (" + std::to_string(header_.free_head) + ")");
  return 0;
}

int RecordStore::store_data_header() {
  uint8_t head[8];
  base::store_i32(head, header_.end);
  base::store_i32(head + 4, header_.free_head);
  return data_->write(0, head) ? 0 : fail(kIoError, "cannot write the data file header");
}

// --- Index entries -----------------------------------------------------------

int RecordStore::read_header(IndexHeader& out) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  uint8_t raw[16];
  if (!index_->read(0, raw)) return fail(kIoError, "cannot read the index header");
  out.count = base::load_i32(raw);
  out.size = base::load_i32(raw + 4);
  out.data_end = base::load_i32(raw + 8);
  out.reserved = base::load_i32(raw + 12);
  return 0;
}

int RecordStore::read_data_header(DataHeader& out) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  uint8_t head[8];
  if (!data_->read(0, head)) return fail(kIoError, "cannot read the data file header");
  out.end = base::load_i32(head);
  out.free_head = base::load_i32(head + 4);
  return 0;
}

int RecordStore::entry_count() const { return is_open() ? count_ : 0; }

int RecordStore::read_raw_entry(int n, uint8_t (&raw)[16]) {
  if (!index_->read(int64_t(n - 1) * kEntrySize, raw))
    return fail(kIoError, "cannot read index entry " + std::to_string(n));
  return 0;
}

int RecordStore::read_entry(int number, IndexEntry& out) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  int n = record_slot(number);
  if (n < 2 || n > count_) return fail(kRefused, "there is no record " + std::to_string(number));
  uint8_t raw[16];
  int r = read_raw_entry(n, raw);
  if (r < 0) return r;
  out = decode_entry(raw);
  return 0;
}

int RecordStore::write_entry(int number, const IndexEntry& entry) {
  int n = record_slot(number);
  if (is_open() && (n < 2 || n > count_)) return fail(kRefused, "there is no record " + std::to_string(number));
  int r = begin_change();
  if (r < 0) return r;
  uint8_t raw[16];
  encode_entry(entry, raw);
  bool ok = index_->write(int64_t(n - 1) * kEntrySize, raw);
  return int(end_change(ok ? 0 : fail(kIoError, "cannot write index entry " + std::to_string(n))));
}

int RecordStore::free_entry_search() {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  for (int i = 1; i < count_; ++i) {
    uint8_t raw[16];
    int r = read_raw_entry(i + 1, raw);
    if (r < 0) return r;
    if (base::load_i32(raw) == kDeletedPointer) return kEntrySize * i;
  }
  return -kEntrySize * count_;
}

int RecordStore::resolve(int record, bool allow_disabled, int64_t& start, IndexEntry* entry) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  int n = record_slot(record);
  if (n < 2) return fail(kRefused, "there is no record " + std::to_string(record));
  if (n > count_) return fail(kMissing, "record " + std::to_string(n) + " does not exist");
  uint8_t raw[16];
  int r = read_raw_entry(n, raw);
  if (r < 0) return r;
  IndexEntry e = decode_entry(raw);
  if (entry) *entry = e;
  if (e.deleted()) return fail(kMissing, "record " + std::to_string(n) + " is deleted");
  if (e.data_pointer < 0 && !allow_disabled) return fail(kMissing, "record " + std::to_string(n) + " is disabled");
  int64_t p = std::abs(int64_t(e.data_pointer));
  if (p < kDataHeaderSize || p >= data_->size())
    return fail(kDamaged, "record " + std::to_string(n) + " points outside the data file (" + std::to_string(p) + ")");
  start = p;
  return 0;
}

// --- Blocks and chains -------------------------------------------------------

uint32_t RecordStore::new_walk() {
  if (++visit_generation_ == 0) {
    std::fill(visit_marks_.begin(), visit_marks_.end(), 0);
    visit_generation_ = 1;
  }
  return visit_generation_;
}

// The index of the block starting at start (>= 8) in the per-block tables.
inline size_t block_index(int64_t start) { return size_t(start - kDataHeaderSize) / size_t(kBlockSize); }

inline void RecordStore::mark(int64_t block, uint32_t walk) {
  const size_t i = block_index(block);
  if (i >= visit_marks_.size()) [[unlikely]]
    visit_marks_.resize(i + 1, 0);
  visit_marks_[i] = walk;
}

inline bool RecordStore::valid_block(int64_t start) const {
  return start >= kDataHeaderSize && ((start - kDataHeaderSize) & (kBlockSize - 1)) == 0 &&
         start + kBlockSize <= data_->size();
}

int64_t RecordStore::locate(int64_t pos, int64_t& block, int64_t& offset) {
  if (pos < kDataHeaderSize) return fail(kDamaged, "position " + std::to_string(pos) + " lies in the data file header");
  offset = (pos - kDataHeaderSize) % kBlockSize;
  block = pos - offset;
  if (!valid_block(block)) return fail(kDamaged, "position " + std::to_string(pos) + " lies outside the data file");
  return 0;
}

inline int64_t RecordStore::follow(int64_t block, uint32_t walk, int64_t& next, bool every) {
  const size_t b = block_index(block);
  int32_t cached = b < link_cache_.size() ? link_cache_[b] : kUnknownLink;
  if (cached == kUnknownLink) [[unlikely]] {
    int64_t r = load_link(block, cached);
    if (r < 0) return r;
  }
  next = cached;
  return every ? enter(block, cached, walk) : enter_by_jump(block, cached, walk);
}

// Walks that only read mark just the blocks they reach by a jump (a link anywhere but
// to the next block of the file). Links each to the next block cannot loop by
// themselves, so every loop holds a jump and is caught on its second time round,
// while a chain written in one go is walked without touching the marks per block.
inline int64_t RecordStore::enter_by_jump(int64_t block, int64_t link, uint32_t walk) {
  if (link == block + kBlockSize && link + kBlockSize <= data_->size()) return 0;
  return enter(block, link, walk);
}

size_t RecordStore::whole_blocks() const {
  return size_t(std::max<int64_t>(data_->size() - kDataHeaderSize, 0)) / kBlockSize;
}

uint8_t* RecordStore::stage() {
  if (stage_.size() < kStageBlocks * kBlockSize) stage_.resize(kStageBlocks * kBlockSize);
  return stage_.data();
}

int64_t RecordStore::links_in_a_row(int64_t block, int64_t limit, uint32_t walk) {
  const size_t b = block_index(block);
  const size_t file_blocks = whole_blocks();
  // Block i links to block i + 1, which must lie in the file and have a link slot.
  size_t end = std::min({b + size_t(std::max<int64_t>(limit, 0)), link_cache_.size(), file_blocks});
  if (end > 0 && end == file_blocks) --end;
  if (b >= end) return 0;
  if (walk != 0 && visit_marks_.size() < end + 1) visit_marks_.resize(end + 1, 0);
  int64_t expected = block + kBlockSize;
  size_t i = b;
  if (walk == 0) {
    for (; i < end && link_cache_[i] == expected; ++i) expected += kBlockSize;
  } else {
    for (; i < end && link_cache_[i] == expected && visit_marks_[i + 1] != walk; ++i) {
      visit_marks_[i + 1] = walk;
      expected += kBlockSize;
    }
  }
  return int64_t(i - b);
}

// Links not yet known are read a window of blocks at a time: a walk along a chain not
// seen before would otherwise load (and keep) a 64 KiB cache page, one system call,
// for every 256 blocks it passes. The window grows while walks keep missing right
// after it, as along a chain written in one go, and starts small again elsewhere.
int64_t RecordStore::load_link(int64_t block, int32_t& link) {
  constexpr size_t kMinWindow = 64;    // blocks (16 KiB)
  constexpr size_t kMaxWindow = 4096;  // blocks (1 MiB)
  const size_t b = block_index(block);
  const size_t file_blocks = whole_blocks();
  size_t n = b == window_end_ && window_blocks_ > 0 ? std::min(window_blocks_ * 2, kMaxWindow) : kMinWindow;
  if (b >= file_blocks) return fail(kIoError, "cannot read a block link");
  n = std::min(n, file_blocks - b);
  if (link_window_.size() < n * kBlockSize) link_window_.resize(n * kBlockSize);
  if (!data_->read(block, std::span<uint8_t>(link_window_.data(), n * kBlockSize)))
    return fail(kIoError, "cannot read a block link");
  if (link_cache_.size() < b + n) link_cache_.resize(b + n, kUnknownLink);
  for (size_t i = 0; i < n; ++i) link_cache_[b + i] = base::load_i32(link_window_.data() + i * kBlockSize + kBlockPayload);
  window_end_ = b + n;
  window_blocks_ = n;
  link = link_cache_[b];
  return 0;
}

inline int64_t RecordStore::enter(int64_t block, int64_t link, uint32_t walk) {
  if (link == 0) return 0;
  if (!valid_block(link)) [[unlikely]]
    return bad_link(block, link);
  const size_t i = block_index(link);
  if (i >= visit_marks_.size()) [[unlikely]]
    visit_marks_.resize(i + 1, 0);
  if (visit_marks_[i] == walk) [[unlikely]]
    return bad_link(block, link);
  visit_marks_[i] = walk;
  return 0;
}

int64_t RecordStore::bad_link(int64_t block, int64_t link) {
  if (!valid_block(link))
    return fail(kDamaged, "the block at " + std::to_string(block) + " links outside the data file (" +
                              std::to_string(link) + ")");
  return fail(kDamaged, "the chain through the block at " + std::to_string(block) + " loops");
}

void RecordStore::remember_link(int64_t block, int32_t link) {
  const size_t b = block_index(block);
  if (b >= link_cache_.size()) link_cache_.resize(b + 1, kUnknownLink);
  link_cache_[b] = link;
}

int RecordStore::write_link(int64_t block, int32_t link) {
  uint8_t raw[4];
  base::store_i32(raw, link);
  remember_link(block, link);
  return data_->write(block + kBlockPayload, raw) ? 0 : fail(kIoError, "cannot write a block link");
}

int64_t RecordStore::append_block() {
  int64_t block = header_.end;
  if (block + kBlockSize > kMaxPosition) return fail(kRefused, "the data file is full (2 GiB)");
  static const uint8_t kZeros[kBlockSize] = {};
  if (!data_->write(block, kZeros)) return fail(kIoError, "cannot append a block");
  remember_link(block, 0);
  header_.end = int32_t(block + kBlockSize);
  return block;
}

// Moves count bytes along the chain from pos (reading into, writing from or
// skipping over bytes) as the format lays chains out; see the header of this file.
int64_t RecordStore::transfer(Mode mode, int64_t pos, uint8_t* read_to, const uint8_t* write_from, int64_t count,
                              uint32_t walk) {
  const bool writing = mode == Mode::kWrite;
  bool taking_free = false;
  int64_t block = 0;
  int64_t offset = 0;
  if (writing && pos == header_.end && count > 0) return append_run(-1, write_from, count, walk);
  if (writing && pos == header_.end) {
    block = append_block();
    if (block < 0) return block;
  } else {
    int64_t r = locate(pos, block, offset);
    if (r < 0) return r;
    taking_free = writing && header_.free_head > 0 && pos == header_.free_head;
  }
  mark(block, walk);
  if (offset >= kBlockPayload) {
    // The link area stands for the first bytes of the next block.
    int64_t next = 0;
    int64_t r = follow(block, walk, next, writing);
    if (r < 0) return r;
    if (next != 0) {
      block = next;
      offset -= kBlockPayload;
    } else if (!writing) {
      return kMissing;
    } else if (offset != kBlockPayload) {
      return fail(kDamaged, "position " + std::to_string(pos) + " is not on a word boundary");
    }
  }
  auto move = [&](int64_t at, int64_t n) -> int64_t {
    if (mode == Mode::kSkip || n == 0) return 0;
    bool ok = true;
    if (writing) {
      if (uint8_t* dst = data_->poke(at, n)) std::memcpy(dst, write_from, size_t(n));
      else ok = data_->write(at, std::span<const uint8_t>(write_from, size_t(n)));
      write_from += n;
    } else {
      if (const uint8_t* src = data_->peek(at, n)) std::memcpy(read_to, src, size_t(n));
      else ok = data_->read(at, std::span<uint8_t>(read_to, size_t(n)));
      read_to += n;
    }
    return ok ? 0 : fail(kIoError, writing ? "cannot write the data file" : "cannot read the data file");
  };
  if (mode == Mode::kRead && count > kBlockPayload - offset) {
    int64_t r = read_run(block, offset, read_to, count, walk);
    if (r < 0) return r;
  }
  int64_t room = kBlockPayload - offset;
  while (count > room) {
    if (mode == Mode::kSkip) {
      // A run of links each to the next block needs no look at the blocks themselves.
      const int64_t k = links_in_a_row(block, (count - room - 1) / kBlockPayload + 1);
      if (k > 0) {
        count -= room + (k - 1) * kBlockPayload;
        block += k * kBlockSize;
        offset = 0;
        room = kBlockPayload;
        continue;
      }
    }
    if (writing && taking_free && offset == 0 && count >= kDirectWrite) {
      int64_t r = write_free_run(block, write_from, count, walk);
      if (r < 0) return r;
      if (count <= room) break;
    }
    int64_t r = move(block + offset, room);
    if (r < 0) return r;
    count -= room;
    int64_t next = 0;
    r = follow(block, walk, next, writing);
    if (r < 0) return r;
    if (next == 0) {
      if (!writing) return kMissing;
      if (header_.free_head > 0 && !taking_free) {
        next = header_.free_head;
        const size_t i = block_index(next);
        if (!valid_block(next) || (i < visit_marks_.size() && visit_marks_[i] == walk))
          return fail(kDamaged, "the free list is damaged");
        taking_free = true;
      } else {
        // Every block from here on is new; the chain's last block links to the first of them.
        if (taking_free) header_.free_head = 0;
        return append_run(block, write_from, count, walk);
      }
      mark(next, walk);
      r = write_link(block, int32_t(next));
      if (r < 0) return r;
    }
    block = next;
    offset = 0;
    room = kBlockPayload;
  }
  int64_t r = move(block + offset, count);
  if (r < 0) return r;
  if (writing && taking_free) {
    // The blocks after the last one written stay on the free list.
    uint8_t raw[4];
    if (!data_->read(block + kBlockPayload, raw)) return fail(kIoError, "cannot read a block link");
    header_.free_head = base::load_i32(raw);
    r = write_link(block, 0);
    if (r < 0) return r;
  }
  return block + offset + count;
}

int64_t RecordStore::put_stage(int64_t pos, size_t blocks) {
  if (blocks == 0) return 0;
  if (!data_->write_through(pos, std::span<const uint8_t>(stage_.data(), blocks * kBlockSize)))
    return fail(kIoError, "cannot write the data file");
  return 0;
}

// Each block keeps the link it has on the free list, and the blocks a run will use are
// walked and checked before any of them is written, so a damaged free list fails the
// change before it touches the file; a change that fails later leaves only spare
// payload bytes in free blocks. The block where the write ends gets its link through
// the page cache.
int64_t RecordStore::write_free_run(int64_t& block, const uint8_t*& from, int64_t& count, uint32_t walk) {
  int64_t blocks = 0;
  for (int64_t b = block, left = count; left > kBlockPayload; ++blocks, left -= kBlockPayload) {
    // Free blocks that lie in a row are entered a run at a time.
    if (const int64_t k = links_in_a_row(b, (left - 1) / kBlockPayload, walk); k > 0) {
      blocks += k - 1;
      left -= (k - 1) * kBlockPayload;
      b += k * kBlockSize;
      continue;
    }
    int64_t next = 0;
    int64_t r = follow(b, walk, next);
    if (r < 0) return r;
    if (next == 0) break;
    b = next;
  }
  uint8_t* const staging = stage();
  // The loop works on local copies; the caller's positions move on once at the end.
  int64_t at = block;
  const uint8_t* src = from;
  int64_t run = at;  // where the staged blocks go
  size_t staged = 0;
  for (int64_t i = 0; i < blocks; ++i) {
    const int32_t next = link_cache_[block_index(at)];  // read and checked above
    if (staged == kStageBlocks || (staged > 0 && at != run + int64_t(staged) * kBlockSize)) {
      int64_t r = put_stage(run, staged);
      if (r < 0) return r;
      run = at;
      staged = 0;
    }
    uint8_t* out = staging + staged * kBlockSize;
    std::memcpy(out, src, kBlockPayload);
    base::store_i32(out + kBlockPayload, next);
    ++staged;
    src += kBlockPayload;
    at = next;
  }
  block = at;
  from = src;
  count -= blocks * kBlockPayload;
  return put_stage(run, staged);
}

// Long reads take a chain's blocks a span at a time: a chain written in one go lies in
// consecutive blocks, so one read fetches many of them where block-by-block copying
// costs a call per 252 bytes. The span goes to the staging area, which stays in the
// processor's cache, and each payload is copied from there to the caller's buffer with
// its link checked as a reading follow() does; a link elsewhere starts a small span
// again, which grows while the blocks stay in a row.
int64_t RecordStore::read_run(int64_t& block, int64_t& offset, uint8_t*& to, int64_t& count, uint32_t walk) {
  constexpr int64_t kFirstSpan = 16;  // blocks
  constexpr int64_t kMaxSpan = int64_t(kStageBlocks);
  uint8_t* const staging = stage();
  int64_t span = kFirstSpan;
  while (count > kBlockPayload - offset) {
    // Blocks whose payload is wanted to its end; the rest is left to the caller's loop.
    const int64_t n =
        std::min({span, (offset + count - 1) / kBlockPayload, (data_->size() - block) / kBlockSize});
    if (n == 0) return 0;
    if (!data_->read(block, std::span<uint8_t>(staging, size_t(n * kBlockSize))))
      return fail(kIoError, "cannot read the data file");
    bool in_a_row = true;
    for (int64_t i = 0; i < n && in_a_row; ++i) {
      const uint8_t* from = staging + i * kBlockSize;
      const int64_t link = base::load_i32(from + kBlockPayload);
      const int64_t room = kBlockPayload - offset;
      if (offset == 0) {
        std::memcpy(to, from, kBlockPayload);  // a fixed size copies much faster
      } else {
        std::memcpy(to, from + offset, size_t(room));
        offset = 0;
      }
      to += room;
      count -= room;
      if (link == 0) return kMissing;
      int64_t r = enter_by_jump(block, link, walk);
      if (r < 0) return r;
      in_a_row = link == block + kBlockSize;
      block = link;
    }
    span = in_a_row ? std::min(span * 2, kMaxSpan) : kFirstSpan;
  }
  return 0;
}

// A write that runs past the last block of its chain goes on in new blocks appended
// one after another. Each is built whole in place (payload, then zeros, then the link
// to the next block) rather than zero-filled first and its link patched afterwards.
// prev is the chain's block that links to the first new one, or -1 for a new chain.
int64_t RecordStore::append_run(int64_t prev, const uint8_t* from, int64_t count, uint32_t walk) {
  const int64_t first = header_.end;
  const int64_t blocks = (count + kBlockPayload - 1) / kBlockPayload;
  if (first + blocks * kBlockSize > kMaxPosition) return fail(kRefused, "the data file is full (2 GiB)");
  if (prev >= 0) {
    int r = write_link(prev, int32_t(first));
    if (r < 0) return r;
  }
  const size_t first_index = block_index(first);
  const size_t end_index = first_index + size_t(blocks);
  if (link_cache_.size() < end_index) link_cache_.resize(end_index, kUnknownLink);
  if (visit_marks_.size() < end_index) visit_marks_.resize(end_index, 0);
  int64_t block = first;
  int64_t n = 0;  // bytes of the caller's in the block built last
  // Builds block i (at position block) whole into out: payload, zeros, link.
  auto build = [&](uint8_t* out, size_t i) {
    const int32_t link = i + 1 < end_index ? int32_t(block + kBlockSize) : 0;
    if (count >= kBlockPayload) {
      n = kBlockPayload;
      std::memcpy(out, from, kBlockPayload);  // a fixed size copies much faster
    } else {
      n = count;
      std::memcpy(out, from, size_t(n));
      std::memset(out + n, 0, size_t(kBlockPayload - n));
    }
    base::store_i32(out + kBlockPayload, link);
    link_cache_[i] = link;
    visit_marks_[i] = walk;
    from += n;
    count -= n;
    block += kBlockSize;
  };
  if (count >= kDirectWrite) {
    // Past the data end nothing refers to these blocks until the header moves, so
    // they can go to the file at once, a staged run at a time.
    uint8_t* const staging = stage();
    for (size_t i = first_index; i < end_index;) {
      const size_t run = std::min(kStageBlocks, end_index - i);
      const int64_t run_start = block;
      for (size_t k = 0; k < run; ++k, ++i) build(staging + k * kBlockSize, i);
      int64_t r = put_stage(run_start, run);
      if (r < 0) return r;
    }
  } else {
    for (size_t i = first_index; i < end_index; ++i) {
      const int64_t at = block;
      uint8_t spare[kBlockSize];
      uint8_t* b = data_->poke(at, kBlockSize);
      build(b ? b : spare, i);
      if (!b && !data_->write(at, std::span<const uint8_t>(spare, kBlockSize)))
        return fail(kIoError, "cannot append a block");
    }
  }
  header_.end = int32_t(block);
  return block - kBlockSize + n;
}

int64_t RecordStore::write_words(int64_t pos, const void* words, size_t count, uint32_t walk) {
  const auto* src = static_cast<const uint8_t*>(words);
  if (count == 0) return pos;
  if constexpr (std::endian::native == std::endian::little) {
    // The words' bytes in memory are already the file's little-endian bytes.
    return transfer(Mode::kWrite, pos, nullptr, src, int64_t(count) * 4, walk);
  } else {
    std::vector<uint8_t> buf(std::min(count, kChunkWords) * 4);
    for (size_t done = 0; done < count;) {
      size_t n = std::min(count - done, kChunkWords);
      for (size_t i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, src + 4 * (done + i), 4);
        base::store_u32(buf.data() + 4 * i, w);
      }
      pos = transfer(Mode::kWrite, pos, nullptr, buf.data(), int64_t(n) * 4, walk);
      if (pos < 0) return pos;
      done += n;
    }
    return pos;
  }
}

int64_t RecordStore::read_words(int64_t pos, void* words, size_t count, uint32_t walk) {
  auto* dst = static_cast<uint8_t*>(words);
  if (count == 0) return pos;
  if constexpr (std::endian::native == std::endian::little) {
    return transfer(Mode::kRead, pos, dst, nullptr, int64_t(count) * 4, walk);
  } else {
    std::vector<uint8_t> buf(std::min(count, kChunkWords) * 4);
    for (size_t done = 0; done < count;) {
      size_t n = std::min(count - done, kChunkWords);
      pos = transfer(Mode::kRead, pos, buf.data(), nullptr, int64_t(n) * 4, walk);
      if (pos < 0) return pos;
      for (size_t i = 0; i < n; ++i) {
        uint32_t w = base::load_u32(buf.data() + 4 * i);
        std::memcpy(dst + 4 * (done + i), &w, 4);
      }
      done += n;
    }
    return pos;
  }
}

int RecordStore::copy_words(RecordStore& from, int64_t& from_pos, uint32_t from_walk, int64_t& pos,
                            int64_t count, uint32_t walk) {
  std::vector<uint8_t> buf(size_t(std::min<int64_t>(count, kChunkWords)) * 4);
  while (count > 0) {
    int64_t n = std::min<int64_t>(count, kChunkWords) * 4;
    from_pos = from.transfer(Mode::kRead, from_pos, buf.data(), nullptr, n, from_walk);
    if (from_pos < 0) {
      if (&from != this) error_ = from.error_;
      return int(from_pos == kMissing ? kDamaged : from_pos);
    }
    pos = transfer(Mode::kWrite, pos, nullptr, buf.data(), n, walk);
    if (pos < 0) return int(pos);
    count -= n / 4;
  }
  return 0;
}

// tail_hint, when known, is a position further along the same chain (its end
// word), so the walk to the last block need not run over the whole chain again.
int RecordStore::free_chain_at(int64_t pos, int64_t tail_hint) {
  int64_t first = 0;
  int64_t offset = 0;
  int64_t r = locate(pos, first, offset);
  if (r < 0) return int(r);
  uint32_t walk = new_walk();
  mark(first, walk);
  int64_t last = first;
  if (tail_hint >= 0) {
    r = locate(tail_hint, last, offset);
    if (r < 0) return int(r);
    mark(last, walk);
  }
  for (;;) {
    int64_t next = 0;
    r = follow(last, walk, next);
    if (r < 0) return int(r);
    if (next == 0) break;
    last = next;
  }
  r = write_link(last, header_.free_head);
  if (r < 0) return int(r);
  header_.free_head = int32_t(first);
  return 0;
}

int64_t RecordStore::chain_read(int64_t pos, std::span<uint8_t> out) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  return transfer(Mode::kRead, pos, out.data(), nullptr, int64_t(out.size()), new_walk());
}

int64_t RecordStore::chain_skip(int64_t pos, int64_t n) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  if (n < 0) return fail(kRefused, "a negative skip");
  return transfer(Mode::kSkip, pos, nullptr, nullptr, n, new_walk());
}

int64_t RecordStore::chain_write(int64_t pos, std::span<const uint8_t> bytes) {
  int r = begin_change();
  if (r < 0) return r;
  return end_change(transfer(Mode::kWrite, pos, nullptr, bytes.data(), int64_t(bytes.size()), new_walk()));
}

int64_t RecordStore::new_chain_position() {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  int r = load_data_header();
  if (r < 0) return r;
  return header_.free_head > 0 ? header_.free_head : header_.end;
}

int RecordStore::free_chain(int64_t pos) {
  int r = begin_change();
  if (r < 0) return r;
  return int(end_change(free_chain_at(pos)));
}

// --- Sub-records ---------------------------------------------------------------

int RecordStore::walk_sub_records(int64_t start, std::span<const int32_t> key, const Visitor& visit,
                                  int64_t* end_pos) {
  const uint32_t walk = new_walk();
  const int64_t max_words = data_->size() / 4;
  int64_t walked = 0;  // words of the sub-records met so far, count words included
  auto broken = [&](int64_t r) {
    return int(r == kMissing ? fail(kDamaged, "a chain ends before its end word") : r);
  };
  int64_t p = start;
  for (;;) {
    uint8_t word[4];
    int64_t q = transfer(Mode::kRead, p, word, nullptr, 4, walk);
    if (q < 0) return broken(q);
    SubRecord s;
    s.count_bits = base::load_u32(word);
    float n = base::bits_float(s.count_bits);
    if (n == kEndWord) {
      if (end_pos) *end_pos = p;
      return 0;
    }
    if (!std::isfinite(n) || std::fabs(n) > float(max_words))
      return fail(kDamaged, "a sub-record at " + std::to_string(p) + " has an impossible word count");
    int64_t words = int64_t(n);
    // A chain holds no more words than the file held when the walk began. Counting
    // them also ends a walk that a change writing into the same blocks keeps feeding
    // (a damaged data header whose end lies before blocks in use).
    walked += 1 + std::abs(words);
    if (walked > max_words)
      return fail(kDamaged, "the chain at " + std::to_string(start) + " runs longer than the data file");
    s.count_pos = p;
    s.deleted = words < 0;
    s.words = std::abs(words);
    s.walk = walk;
    // Key words run up to the first positive one.
    int64_t used = 0;
    bool ended = false;
    while (used < s.words && !ended) {
      q = transfer(Mode::kRead, q, word, nullptr, 4, walk);
      if (q < 0) return broken(q);
      uint32_t k = base::load_u32(word);
      s.key.push_back(k);
      ++used;
      ended = base::bits_float(k) > 0;
    }
    if (!s.deleted && ended && s.key.size() <= key.size()) {
      s.match = true;
      for (size_t i = 0; i < s.key.size(); ++i) s.match = s.match && base::bits_float(s.key[i]) == float(key[i]);
    }
    s.data_pos = q;
    s.data_words = s.words - used;
    int r = visit(s);
    if (r < 0) return r;
    if (r > 0) return 0;
    if (s.next_pos >= 0) {
      p = s.next_pos;
    } else if (s.data_words == 0) {
      p = q;
    } else {
      p = transfer(Mode::kSkip, q, nullptr, nullptr, s.data_words * 4, walk);
      if (p < 0) return broken(p);
    }
  }
}

int RecordStore::read_matches(int record, std::span<const int32_t> key, int how_many, void* out,
                              size_t capacity, std::vector<uint32_t>* grow) {
  if (grow) grow->clear();
  int64_t start = 0;
  int r = resolve(record, false, start);
  if (r < 0) return r;
  if (how_many == 0) return 0;
  size_t stored = 0;
  int matches = 0;
  r = walk_sub_records(start, key, [&](SubRecord& s) -> int {
    if (!s.match) return 0;
    ++matches;
    if (how_many < 0 && matches != -how_many) return 0;
    size_t n = size_t(s.data_words);
    uint8_t* dst = nullptr;
    if (grow) {
      grow->resize(stored + n);
      dst = reinterpret_cast<uint8_t*>(grow->data());
    } else {
      if (n > capacity - stored)
        return fail(kTooSmall, "a sub-record of " + std::to_string(n) + " words does not fit the output");
      dst = static_cast<uint8_t*>(out);
    }
    int64_t q = read_words(s.data_pos, dst + 4 * stored, n, s.walk);
    if (q < 0) return int(q == kMissing ? fail(kDamaged, "a chain ends inside a sub-record") : q);
    s.next_pos = q;
    stored += n;
    return how_many < 0 || matches == how_many ? 1 : 0;
  });
  if (r < 0) return r;
  return int(stored);
}

int RecordStore::read_sub_records(int record, std::span<const int32_t> key, std::span<uint32_t> out,
                                  int how_many) {
  return read_matches(record, key, how_many, out.data(), out.size(), nullptr);
}

int RecordStore::read_sub_records(int record, std::span<const int32_t> key, std::span<float> out,
                                  int how_many) {
  return read_matches(record, key, how_many, out.data(), out.size(), nullptr);
}

int RecordStore::read_sub_records(int record, std::span<const int32_t> key, std::vector<uint32_t>& out,
                                  int how_many) {
  return read_matches(record, key, how_many, nullptr, 0, &out);
}

int RecordStore::read_sub_records(int record, int32_t key, std::span<uint32_t> out, int how_many) {
  return read_sub_records(record, std::span<const int32_t>(&key, 1), out, how_many);
}

int RecordStore::read_sub_records(int record, int32_t key, std::span<float> out, int how_many) {
  return read_sub_records(record, std::span<const int32_t>(&key, 1), out, how_many);
}

int RecordStore::read_sub_records(int record, int32_t key, std::vector<uint32_t>& out, int how_many) {
  return read_sub_records(record, std::span<const int32_t>(&key, 1), out, how_many);
}

int RecordStore::sub_record_size(int record, std::span<const int32_t> key, std::optional<int32_t> rewrite_count) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  int n = record == INT_MIN ? 0 : record_slot(record < 0 ? -record : record);
  if (n < 2) return kNoMatch;
  int64_t start = 0;
  IndexEntry entry;
  int r = resolve(n, record < 0, start, &entry);
  if (r < 0) return r;
  int size = kNoMatch;
  int64_t count_pos = 0;
  uint32_t count_bits = 0;
  r = walk_sub_records(start, key, [&](SubRecord& s) {
    if (!s.match) return 0;
    size = int(s.data_words + 1);
    count_pos = s.count_pos;
    count_bits = s.count_bits;
    return 1;
  });
  if (r < 0) return r;
  if (size == kNoMatch) return fail(kNoMatch, "record " + std::to_string(n) + " has no sub-record with that key");
  if (!rewrite_count) return size;
  r = begin_change();
  if (r < 0) return r;
  float value = *rewrite_count < 0 ? -base::bits_float(count_bits) : float(*rewrite_count);
  uint32_t bits = base::float_bits(value);
  uint8_t raw[4];
  base::store_u32(raw, bits);
  int64_t q = transfer(Mode::kWrite, count_pos, nullptr, raw, 4, new_walk());
  q = end_change(q);
  return q < 0 ? int(q) : size;
}

int RecordStore::sub_record_size(int record, int32_t key, std::optional<int32_t> rewrite_count) {
  return sub_record_size(record, std::span<const int32_t>(&key, 1), rewrite_count);
}

int RecordStore::check_new_sub_record(std::span<const int32_t> key, size_t data_words) {
  if (key.empty() || key.back() <= 0) return fail(kRefused, "a key must end with a positive word");
  for (size_t i = 0; i + 1 < key.size(); ++i)
    if (key[i] > 0) return fail(kRefused, "only the last key word may be positive");
  int64_t words = int64_t(key.size()) + int64_t(data_words);
  if (words > kMaxSubRecordWords) return fail(kRefused, "a sub-record of more than 2^24 words");
  // A count of 9999 would read back as the end of the record and hide everything after it.
  if (float(words) == kEndWord) return fail(kRefused, "a sub-record of exactly 9999 words cannot be stored");
  return 0;
}

namespace {

// Writes the count word, the key words and the data of one sub-record.
std::vector<uint32_t> sub_record_head(std::span<const int32_t> key, size_t data_words) {
  std::vector<uint32_t> head;
  head.push_back(base::float_bits(float(int64_t(key.size()) + int64_t(data_words))));
  for (int32_t k : key) head.push_back(base::float_bits(float(k)));
  return head;
}

}  // namespace

int RecordStore::add_words(const std::array<int16_t, 6>& fields, std::span<const int32_t> key, const void* data,
                           size_t count) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  int r = check_new_sub_record(key, count);
  if (r < 0) return r;
  r = begin_change();
  if (r < 0) return r;
  auto body = [&]() -> int64_t {
    int slot = free_entry_search();
    if (slot < 0 && slot != -kEntrySize * count_) return slot;
    int n = slot >= 0 ? slot / kEntrySize + 1 : count_ + 1;
    if (n > kMaxRecordNumber) return fail(kRefused, "the store already holds 9999 records");
    int64_t start = header_.free_head > 0 ? header_.free_head : header_.end;
    IndexEntry e;
    e.data_pointer = int32_t(start);
    e.fields = fields;
    uint8_t raw[16];
    encode_entry(e, raw);
    if (!index_->write(int64_t(n - 1) * kEntrySize, raw)) return fail(kIoError, "cannot write an index entry");
    if (n > count_) {
      uint8_t head[8];
      if (!index_->read(0, head)) return fail(kIoError, "cannot read the index header");
      base::store_i32(head, n);
      base::store_i32(head + 4, base::load_i32(head + 4) + kEntrySize);
      if (!index_->write(0, head)) return fail(kIoError, "cannot write the index header");
      count_ = n;
    }
    uint32_t walk = new_walk();
    std::vector<uint32_t> head = sub_record_head(key, count);
    int64_t p = write_words(start, head.data(), head.size(), walk);
    if (p >= 0) p = write_words(p, data, count, walk);
    uint32_t end = base::float_bits(kEndWord);
    if (p >= 0) p = write_words(p, &end, 1, walk);
    return p < 0 ? p : n;
  };
  return int(end_change(body()));
}

int RecordStore::add_record(const std::array<int16_t, 6>& fields, std::span<const int32_t> key,
                            std::span<const uint32_t> data) {
  return add_words(fields, key, data.data(), data.size());
}

int RecordStore::add_record(const std::array<int16_t, 6>& fields, std::span<const int32_t> key,
                            std::span<const float> data) {
  return add_words(fields, key, data.data(), data.size());
}

int RecordStore::append_body(int record, std::span<const int32_t> key, const void* data, size_t count) {
  int64_t start = 0;
  int r = resolve(record, true, start);
  if (r < 0) return r;
  int64_t end_pos = 0;
  r = walk_sub_records(start, {}, [](SubRecord&) { return 0; }, &end_pos);
  if (r < 0) return r;
  uint32_t walk = new_walk();
  std::vector<uint32_t> head = sub_record_head(key, count);
  int64_t p = write_words(end_pos, head.data(), head.size(), walk);
  if (p >= 0) p = write_words(p, data, count, walk);
  uint32_t end = base::float_bits(kEndWord);
  if (p >= 0) p = write_words(p, &end, 1, walk);
  return p < 0 ? int(p) : 0;
}

int RecordStore::append_words(int record, std::span<const int32_t> key, const void* data, size_t count) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  int r = check_new_sub_record(key, count);
  if (r < 0) return r;
  r = begin_change();
  if (r < 0) return r;
  return int(end_change(append_body(record, key, data, count)));
}

int RecordStore::append_sub_record(int record, std::span<const int32_t> key, std::span<const uint32_t> data) {
  return append_words(record, key, data.data(), data.size());
}

int RecordStore::append_sub_record(int record, std::span<const int32_t> key, std::span<const float> data) {
  return append_words(record, key, data.data(), data.size());
}

int RecordStore::replace_words(int record, std::span<const int32_t> key, const void* data, size_t count,
                               bool remove) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  int r = remove ? (key.empty() ? fail(kRefused, "an empty key") : 0) : check_new_sub_record(key, count);
  if (r < 0) return r;
  r = begin_change();
  if (r < 0) return r;
  auto body = [&]() -> int {
    int64_t old_start = 0;
    IndexEntry entry;
    int rr = resolve(record, true, old_start, &entry);
    if (rr < 0) return rr;
    const int64_t start = header_.free_head > 0 ? header_.free_head : header_.end;
    const uint32_t walk = new_walk();
    int64_t p = start;
    bool matched = false;
    int64_t old_end = 0;
    rr = walk_sub_records(old_start, key, [&](SubRecord& s) -> int {
      if (s.deleted) return 0;
      if (s.match && !matched) {
        matched = true;
        if (remove) return 0;
        std::vector<uint32_t> head = sub_record_head(key, count);
        p = write_words(p, head.data(), head.size(), walk);
        if (p >= 0) p = write_words(p, data, count, walk);
        return p < 0 ? int(p) : 0;
      }
      // The walk has read the count and key words already; the data follows them.
      p = write_words(p, &s.count_bits, 1, walk);
      if (p >= 0) p = write_words(p, s.key.data(), s.key.size(), walk);
      if (p < 0) return int(p);
      int64_t from = s.data_pos;
      int c = copy_words(*this, from, s.walk, p, s.data_words, walk);
      s.next_pos = from;
      return c;
    }, &old_end);
    if (rr < 0) return rr;
    uint32_t end = base::float_bits(kEndWord);
    p = write_words(p, &end, 1, walk);
    if (p < 0) return int(p);
    entry.data_pointer = int32_t(entry.data_pointer < 0 ? -start : start);
    uint8_t raw[16];
    encode_entry(entry, raw);
    if (!index_->write(int64_t(record_slot(record) - 1) * kEntrySize, raw))
      return fail(kIoError, "cannot write an index entry");
    rr = free_chain_at(old_start, old_end);
    if (rr < 0) return rr;
    if (!matched && !remove) return append_body(record, key, data, count);
    return 0;
  };
  return int(end_change(body()));
}

int RecordStore::replace_sub_record(int record, std::span<const int32_t> key, std::span<const uint32_t> data) {
  return replace_words(record, key, data.data(), data.size(), false);
}

int RecordStore::replace_sub_record(int record, std::span<const int32_t> key, std::span<const float> data) {
  return replace_words(record, key, data.data(), data.size(), false);
}

int RecordStore::remove_sub_record(int record, std::span<const int32_t> key) {
  return replace_words(record, key, nullptr, 0, true);
}

int RecordStore::delete_or_disable(int mode, int record) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  int n = record < 0 ? 0 : record_slot(record);
  if (n < 2) return 0;
  if (n > count_) return fail(kMissing, "record " + std::to_string(n) + " does not exist");
  int r = begin_change();
  if (r < 0) return r;
  auto body = [&]() -> int {
    uint8_t raw[16];
    int rr = read_raw_entry(n, raw);
    if (rr < 0) return rr;
    IndexEntry e = decode_entry(raw);
    int result = e.data_pointer >= 0 ? 1 : 0;
    if (mode == 2) {
      if (e.deleted()) return 0;
      // A chain that cannot be walked is left where it is; the next compaction drops it.
      int64_t start = std::abs(int64_t(e.data_pointer));
      if (start >= kDataHeaderSize && start < data_->size()) free_chain_at(start);
      e.data_pointer = kDeletedPointer;
    } else if (e.data_pointer > 0) {
      e.data_pointer = -e.data_pointer;
    } else {
      return result;
    }
    encode_entry(e, raw);
    if (!index_->write(int64_t(n - 1) * kEntrySize, raw)) return fail(kIoError, "cannot write an index entry");
    return result;
  };
  return int(end_change(body()));
}

int RecordStore::list_sub_records(int record, std::vector<SubRecordInfo>& out, bool with_data) {
  out.clear();
  int64_t start = 0;
  int r = resolve(record, true, start);
  if (r < 0) return r;
  return walk_sub_records(start, {}, [&](SubRecord& s) -> int {
    SubRecordInfo info;
    info.position = int32_t(s.count_pos);
    info.word_count = int32_t(s.words);
    info.deleted = s.deleted;
    for (uint32_t bits : s.key) {
      float k = base::bits_float(bits);
      info.key.push_back(std::fabs(k) < 2.0e9f ? int32_t(k) : 0);
    }
    if (with_data) {
      info.data.resize(size_t(s.data_words));
      int64_t q = read_words(s.data_pos, info.data.data(), info.data.size(), s.walk);
      if (q < 0) return int(q == kMissing ? fail(kDamaged, "a chain ends inside a sub-record") : q);
      s.next_pos = q;
    }
    out.push_back(std::move(info));
    return 0;
  });
}

int RecordStore::fix_up_motion_records() {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  static constexpr std::array<int32_t, 2> kDroppedKeys = {5, 6};
  int changed = 0;
  for (int n = 2; n <= count_; ++n) {
    IndexEntry e;
    int r = read_entry(n, e);
    if (r < 0) return r;
    if (e.deleted() || e.kind() != kMotionKind) continue;
    bool touched = false;
    if (e.fields[3] < 0) {
      e.fields[3] = 1;
      r = write_entry(n, e);
      if (r < 0) return r;
      touched = true;
    }
    if (e.fields[2] == 1) {
      for (int32_t key : kDroppedKeys) {
        // Every live sub-record with the key is marked deleted in place.
        while (sub_record_size(-n, key) > 0) {
          r = sub_record_size(-n, key, -1);
          if (r < 0) return r;
          touched = true;
        }
      }
    }
    if (touched) ++changed;
  }
  return changed;
}

int RecordStore::find_motion_name(std::string_view name) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  for (int n = 2; n <= count_; ++n) {
    IndexEntry e;
    if (read_entry(n, e) < 0) return 0;
    if (e.data_pointer <= 0 || e.kind() != kMotionKind) continue;
    std::vector<uint32_t> words;
    if (read_sub_records(n, kMotionNameKey, words) <= 0) continue;
    std::string text;
    for (uint32_t w : words) {
      for (int i = 0; i < 4; ++i) text.push_back(char((w >> (8 * i)) & 0xff));
    }
    text.resize(std::min(text.find('\0'), text.size()));
    if (text.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < text.size() && same; ++i) same = ascii_lower(text[i]) == ascii_lower(name[i]);
    if (same) return n;
  }
  return 0;
}

// --- Compaction -------------------------------------------------------------------

int RecordStore::compact(const std::string& gea_path, std::string* error) {
  RecordStore src;
  const std::string geb_path = data_path_for(gea_path);
  const std::string tmp_gea = gea_path + ".cmp~";
  const std::string tmp_geb = geb_path + ".cmp~";
  auto report = [&](int code, const std::string& text) {
    if (error) *error = text;
    std::remove(tmp_gea.c_str());
    std::remove(tmp_geb.c_str());
    return code;
  };
  int r = src.open(gea_path, OpenMode::kReadOnly);
  if (r < 0) return report(r, src.error_);
  const int32_t count = src.count_;
  std::vector<uint8_t> index(size_t(count) * kEntrySize);
  if (!src.index_->read(0, index)) return report(kIoError, gea_path + ": cannot read the index file");
  std::vector<uint8_t> data_head(kDataHeaderSize, 0);
  base::store_i32(data_head.data(), int32_t(kDataHeaderSize));
  if (!base::write_file_atomic(tmp_gea, index) || !base::write_file_atomic(tmp_geb, data_head))
    return report(kIoError, tmp_gea + ": cannot create the compacted files");
  RecordStore dst;
  r = dst.open_files(tmp_gea, tmp_geb, OpenMode::kReadWrite);
  if (r >= 0) r = dst.load_data_header();
  if (r < 0) return report(r, dst.error_);
  const uint32_t end_word = base::float_bits(kEndWord);
  for (int n = 2; n <= count; ++n) {
    uint8_t raw[16];
    std::memcpy(raw, index.data() + size_t(n - 1) * kEntrySize, 16);
    IndexEntry e = decode_entry(raw);
    if (e.deleted()) continue;
    int64_t old_start = 0;
    r = src.resolve(n, true, old_start);
    if (r < 0) return report(r, src.error_);
    // A disabled record keeps its chain (at the absolute value) and stays disabled.
    const int64_t start = dst.header_.end;
    const uint32_t walk = dst.new_walk();
    int64_t p = start;
    r = src.walk_sub_records(old_start, {}, [&](SubRecord& s) -> int {
      if (s.deleted || s.words == 0) return 0;
      p = dst.write_words(p, &s.count_bits, 1, walk);
      if (p >= 0) p = dst.write_words(p, s.key.data(), s.key.size(), walk);
      if (p < 0) return int(p);
      int64_t from = s.data_pos;
      int c = dst.copy_words(src, from, s.walk, p, s.data_words, walk);
      s.next_pos = from;
      return c;
    });
    if (r >= 0) p = dst.write_words(p, &end_word, 1, walk);
    if (r < 0 || p < 0) return report(r < 0 ? r : int(p), r < 0 && !src.error_.empty() ? src.error_ : dst.error_);
    e.data_pointer = int32_t(e.data_pointer < 0 ? -start : start);
    encode_entry(e, raw);
    if (!dst.index_->write(int64_t(n - 1) * kEntrySize, raw)) return report(kIoError, tmp_gea + ": write failed");
  }
  uint8_t head[16];
  base::store_i32(head, count);
  base::store_i32(head + 4, dst.free_entry_search());
  base::store_i32(head + 8, dst.header_.end);
  base::store_i32(head + 12, 0);
  bool ok = dst.index_->write(0, head) && dst.store_data_header() == 0;
  ok = ok && dst.index_->sync() && dst.data_->sync();
  ok = dst.close() == 0 && ok;
  src.close();
  if (!ok) return report(kIoError, tmp_gea + ": writing the compacted store failed");
  std::error_code ec;
  std::filesystem::rename(tmp_geb, geb_path, ec);
  if (!ec) std::filesystem::rename(tmp_gea, gea_path, ec);
  if (ec) return report(kIoError, gea_path + ": cannot replace the store: " + ec.message());
  return 0;
}

}  // namespace store
