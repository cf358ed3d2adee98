// Blocks, chains and the free list of the data file. The data file starts with its
// header (int32 end position: where the next new block goes; int32 free-list head,
// 0 = none), then 256-byte blocks from byte 8: 252 bytes of payload and an int32 link
// to the next block of the chain (0 = last). A chain is read and written as one run of
// bytes across its blocks' payloads; freed chains go in front of the free list, whose
// blocks new chains take before the file grows.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "base/le_io.h"
#include "store/paged_file.h"
#include "store/record_store.h"
#include "store/record_store_internal.h"

namespace store {

namespace {

constexpr int64_t kMaxPosition = INT32_MAX;
// A link no valid block can have (links are 0 or block starts >= 8).
constexpr int32_t kUnknownLink = INT32_MIN;
// Bytes moved per chunk when words are converted or copied between chains.
constexpr size_t kChunkWords = 16 * 1024;
// Writes of this many bytes or more into new or free blocks bypass the page cache:
// their blocks are built in a staging area and sent to the file a run at a time.
constexpr int64_t kDirectWrite = 256 * 1024;
// Blocks per staged run (1 MiB): fewer, larger writes cost far less per byte.
constexpr size_t kStageBlocks = 4096;

}  // namespace

// --- Data file header ----------------------------------------------------------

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

int RecordStore::read_data_header(DataHeader& out) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  uint8_t head[8];
  if (!data_->read(0, head)) return fail(kIoError, "cannot read the data file header");
  out.end = base::load_i32(head);
  out.free_head = base::load_i32(head + 4);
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
// skipping over bytes) as the format lays chains out (see the top of this file).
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

}  // namespace store
