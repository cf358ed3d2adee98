// Index entries and the sub-records of a record's chain. Index file: 16-byte entries,
// entry n at byte 16 x (n - 1); entry 1 is the header, every other entry an int32 data
// pointer (the record's chain; negative = disabled, -9999 = deleted) and six int16
// fields. A record's chain holds sub-records: a float count word N (negative =
// deleted, |N| words follow), the key words, the data words, and after the last
// sub-record the float 9999.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/le_io.h"
#include "store/paged_file.h"
#include "store/record_store.h"
#include "store/record_store_internal.h"

namespace store {

namespace {

// Count words are floats: beyond 2^24 they no longer hold every integer.
constexpr int64_t kMaxSubRecordWords = int64_t(1) << 24;

// The count word and the key words that begin a sub-record of data_words data words.
std::vector<uint32_t> sub_record_head(std::span<const int32_t> key, size_t data_words) {
  // The count word covers the key as well as the data, but not itself. Key {3} with five data
  // words gives the head 6.0, 3.0.
  std::vector<uint32_t> head;
  head.push_back(base::float_bits(float(int64_t(key.size()) + int64_t(data_words))));
  for (int32_t k : key) head.push_back(base::float_bits(float(k)));
  return head;
}

}  // namespace

// --- Index entries -----------------------------------------------------------

int RecordStore::read_header(IndexHeader& out) {
  // Entry 1 is read from the file each time, so the size field comes back as stored there and not
  // as derived from count_.
  if (!is_open()) return fail(kNotOpen, "no store is open");
  uint8_t raw[16];
  if (!index_->read(0, raw)) return fail(kIoError, "cannot read the index header");
  out.count = base::load_i32(raw);
  out.size = base::load_i32(raw + 4);
  out.data_end = base::load_i32(raw + 8);
  out.reserved = base::load_i32(raw + 12);
  return 0;
}

// count_ is the copy held in memory. add_words raises it when it adds a last entry, after the
// count in the file's header has been written.
int RecordStore::entry_count() const { return is_open() ? count_ : 0; }

// Takes an entry number already reduced by record_slot and does no range check of its own, so
// callers check against count_ first. Entry 3 lies at byte 32.
int RecordStore::read_raw_entry(int n, uint8_t (&raw)[16]) {
  if (!index_->read(int64_t(n - 1) * kEntrySize, raw))
    return fail(kIoError, "cannot read index entry " + std::to_string(n));
  return 0;
}

int RecordStore::read_entry(int number, IndexEntry& out) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  // Number 10002 names entry 2. A negative number keeps its sign through the remainder, so the
  // test below refuses it.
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
  // The range is tested before begin_change, so a refused number does not set off the hook. With
  // no store open count_ says nothing about the number, so that case is left to begin_change.
  if (is_open() && (n < 2 || n > count_)) return fail(kRefused, "there is no record " + std::to_string(number));
  int r = begin_change();
  if (r < 0) return r;
  uint8_t raw[16];
  encode_entry(entry, raw);
  // A failed write still goes through end_change, which receives the failure code as the result of
  // the change.
  bool ok = index_->write(int64_t(n - 1) * kEntrySize, raw);
  return int(end_change(ok ? 0 : fail(kIoError, "cannot write index entry " + std::to_string(n))));
}

int RecordStore::free_entry_search() {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  // Here i counts from 0 with the header as 0, so i stands for entry i + 1 and the search starts
  // at the first real record. If entry 3 is the first deleted one, i is 2 and the result is 32.
  for (int i = 1; i < count_; ++i) {
    uint8_t raw[16];
    int r = read_raw_entry(i + 1, raw);
    if (r < 0) return r;
    if (base::load_i32(raw) == kDeletedPointer) return kEntrySize * i;
  }
  // The smallest possible magnitude here is 16, because the header counts as an entry. The error
  // codes run from -1 to -9, so a caller can tell "none free" from a failure.
  return -kEntrySize * count_;
}

// Turns a record number into the position of its chain, the first step of the operations that walk
// one. A number past the last entry is kMissing here, while read_entry answers kRefused. With
// allow_disabled the sign of the pointer is dropped, so callers that write the entry back must
// restore it from entry.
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
  // Widened before taking the absolute value, since the lowest int32 has no positive counterpart
  // in 32 bits.
  int64_t p = std::abs(int64_t(e.data_pointer));
  // A pointer of 0 to 7 would fall in the data file's own header, so it counts as damage just like
  // one past the end.
  if (p < kDataHeaderSize || p >= data_->size())
    return fail(kDamaged, "record " + std::to_string(n) + " points outside the data file (" + std::to_string(p) + ")");
  start = p;
  return 0;
}

// --- Sub-records ---------------------------------------------------------------

int RecordStore::walk_sub_records(int64_t start, std::span<const int32_t> key, const Visitor& visit,
                                  int64_t* end_pos) {
  // One walk number covers the whole pass, the visitor's reads included (through SubRecord::walk),
  // so a link back into a block this pass has entered can be recognised.
  const uint32_t walk = new_walk();
  // Upper bound for a single count and for the whole chain. A file of 520 bytes gives 130 words,
  // so a count of 200.0 is rejected before anything is sized by it.
  const int64_t max_words = data_->size() / 4;
  int64_t walked = 0;  // words of the sub-records met so far, count words included
  // Running off the chain is kMissing to the transfer code, but callers here take kMissing to mean
  // a deleted or disabled record. It is turned into kDamaged so that the two stay apart.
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
    // Tested before the word is treated as a count, so 9999 can never be a length. end_pos
    // receives the position of the end word itself, not the one after it, which lets append_body
    // write over it.
    if (n == kEndWord) {
      if (end_pos) *end_pos = p;
      return 0;
    }
    // Must come before the conversion to int64_t, which is undefined for NaN, infinities and
    // values out of range.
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
    // Stays false when the words run out before a positive one is found. Such a sub-record has no
    // complete key and cannot match.
    bool ended = false;
    while (used < s.words && !ended) {
      q = transfer(Mode::kRead, q, word, nullptr, 4, walk);
      if (q < 0) return broken(q);
      uint32_t k = base::load_u32(word);
      s.key.push_back(k);
      ++used;
      ended = base::bits_float(k) > 0;
    }
    // The stored key decides how many words are compared, so a stored key {3} also matches a
    // request for {3, 7}. An empty request matches nothing, because a complete stored key has at
    // least one word; callers that want a plain pass over the chain rely on this.
    if (!s.deleted && ended && s.key.size() <= key.size()) {
      s.match = true;
      for (size_t i = 0; i < s.key.size(); ++i) s.match = s.match && base::bits_float(s.key[i]) == float(key[i]);
    }
    s.data_pos = q;
    // With a count of 6.0 and the key 3.0, one word is used and five data words remain.
    s.data_words = s.words - used;
    // The visitor steers the walk: a negative value aborts it and is returned, a positive one
    // stops it with success, 0 goes on. After an early stop end_pos is left unset, so a visitor
    // whose caller needs it must not return a positive value.
    int r = visit(s);
    if (r < 0) return r;
    if (r > 0) return 0;
    // A visitor that has read the data hands back the position after it. Skipping the same data
    // again would go over blocks this walk has already been through.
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

// Shared by all read_sub_records forms; either grow or out with capacity is used. No match gives
// 0, the same result as a match without data words. On failure the output may already hold earlier
// matches.
int RecordStore::read_matches(int record, std::span<const int32_t> key, int how_many, void* out,
                              size_t capacity, std::vector<uint32_t>* grow) {
  if (grow) grow->clear();
  int64_t start = 0;
  int r = resolve(record, false, start);
  if (r < 0) return r;
  // Comes after resolve, so a call that asks for nothing still reports a deleted or disabled
  // record.
  if (how_many == 0) return 0;
  size_t stored = 0;
  int matches = 0;
  r = walk_sub_records(start, key, [&](SubRecord& s) -> int {
    if (!s.match) return 0;
    ++matches;
    // For how_many = -2 the first match is passed over and the second is copied to the start of
    // the output, as stored is still 0.
    if (how_many < 0 && matches != -how_many) return 0;
    size_t n = size_t(s.data_words);
    uint8_t* dst = nullptr;
    if (grow) {
      // Resizing can move the buffer, so dst is fetched again for each match.
      grow->resize(stored + n);
      dst = reinterpret_cast<uint8_t*>(grow->data());
    } else {
      // stored never exceeds capacity, so the subtraction cannot wrap. Comparing stored + n with
      // capacity would lose that guarantee.
      if (n > capacity - stored)
        return fail(kTooSmall, "a sub-record of " + std::to_string(n) + " words does not fit the output");
      dst = static_cast<uint8_t*>(out);
    }
    int64_t q = read_words(s.data_pos, dst + 4 * stored, n, s.walk);
    if (q < 0) return int(q == kMissing ? fail(kDamaged, "a chain ends inside a sub-record") : q);
    // Lets the walk go on from the end of the data when further matches are wanted.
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
  // The float span travels as an untyped pointer, so the words are copied as bits and no
  // conversion takes place.
  return read_matches(record, key, how_many, out.data(), out.size(), nullptr);
}

int RecordStore::read_sub_records(int record, std::span<const int32_t> key, std::vector<uint32_t>& out,
                                  int how_many) {
  return read_matches(record, key, how_many, nullptr, 0, &out);
}

int RecordStore::read_sub_records(int record, int32_t key, std::span<uint32_t> out, int how_many) {
  // The span points at the by-value parameter, which lives until the inner call has returned.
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
  // INT_MIN is mapped to 0 because negating it would overflow. The sign is only a flag for looking
  // into disabled records, so -12 and 12 name the same entry.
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
    // The added one keeps a match without data words (1) apart from an error or no match.
    size = int(s.data_words + 1);
    count_pos = s.count_pos;
    count_bits = s.count_bits;
    return 1;
  });
  if (r < 0) return r;
  if (size == kNoMatch) return fail(kNoMatch, "record " + std::to_string(n) + " has no sub-record with that key");
  if (!rewrite_count) return size;
  // count_pos was found before the hook had a chance to run. If the hook opens a working copy, the
  // copy must have the same layout for this position to hold.
  r = begin_change();
  if (r < 0) return r;
  // Deleted sub-records never match, so the stored count is not negative and negating it marks the
  // sub-record deleted: 6.0 becomes -6.0. Any other value is stored as given; it has to agree with
  // the words that follow, since the walk finds the next sub-record by it.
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
  // A walk reads key words up to the first positive one, so the key must end there and nowhere
  // earlier. {-1, 3} is accepted; {3, 4} would read back as key 3 with 4 as its first data word.
  if (key.empty() || key.back() <= 0) return fail(kRefused, "a key must end with a positive word");
  for (size_t i = 0; i + 1 < key.size(); ++i)
    if (key[i] > 0) return fail(kRefused, "only the last key word may be positive");
  // The limits apply to key and data together: with a one-word key, 9998 data words are refused
  // while 9997 and 9999 are accepted.
  int64_t words = int64_t(key.size()) + int64_t(data_words);
  if (words > kMaxSubRecordWords) return fail(kRefused, "a sub-record of more than 2^24 words");
  // A count of 9999 would read back as the end of the record and hide everything after it.
  if (float(words) == kEndWord) return fail(kRefused, "a sub-record of exactly 9999 words cannot be stored");
  return 0;
}


int RecordStore::add_words(const std::array<int16_t, 6>& fields, std::span<const int32_t> key, const void* data,
                           size_t count) {
  if (!is_open()) return fail(kNotOpen, "no store is open");
  // Arguments are checked before begin_change, so a refused call leaves the hook unused.
  int r = check_new_sub_record(key, count);
  if (r < 0) return r;
  r = begin_change();
  if (r < 0) return r;
  // The steps sit in a lambda so that each early return, failures included, still passes through
  // end_change.
  auto body = [&]() -> int64_t {
    int slot = free_entry_search();
    // Only the exact value -16 x count_ means that no entry is free; any other negative value is
    // an error code.
    if (slot < 0 && slot != -kEntrySize * count_) return slot;
    // A result of 32 gives entry 3 again. With five entries and none free, the new one is number
    // 6.
    int n = slot >= 0 ? slot / kEntrySize + 1 : count_ + 1;
    // Number 10000 would wrap to slot 0 and could not be reached again.
    if (n > kMaxRecordNumber) return fail(kRefused, "the store already holds 9999 records");
    // Must name the block that the first write below will take, because the entry is written with
    // this position before the chain exists. It is therefore read before anything is written to
    // the data file.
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
      // The size field grows by one entry along with the count. Only the first 8 bytes are
      // rewritten, so the data end in the header stays as it was.
      base::store_i32(head + 4, base::load_i32(head + 4) + kEntrySize);
      if (!index_->write(0, head)) return fail(kIoError, "cannot write the index header");
      count_ = n;
    }
    uint32_t walk = new_walk();
    std::vector<uint32_t> head = sub_record_head(key, count);
    // Head, data and end word are written one after another under one walk, each starting at the
    // position the last one returned, which makes them a single chain.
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

// Does the append without begin_change or end_change, because append_words and replace_words call
// it from inside a change. The index entry is not touched, so a disabled record stays disabled.
int RecordStore::append_body(int record, std::span<const int32_t> key, const void* data, size_t count) {
  int64_t start = 0;
  int r = resolve(record, true, start);
  if (r < 0) return r;
  int64_t end_pos = 0;
  r = walk_sub_records(start, {}, [](SubRecord&) { return 0; }, &end_pos);
  if (r < 0) return r;
  uint32_t walk = new_walk();
  std::vector<uint32_t> head = sub_record_head(key, count);
  // The new count word takes the place of the old end word. With the end word at byte 100, key {3}
  // and two data words, the count goes to 100, the key to 104, the data to 108 and 112, and the
  // new end word to 116.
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
  // Removal writes no new sub-record, so the key only has to be non-empty and the format's limits
  // on new ones do not apply.
  int r = remove ? (key.empty() ? fail(kRefused, "an empty key") : 0) : check_new_sub_record(key, count);
  if (r < 0) return r;
  r = begin_change();
  if (r < 0) return r;
  auto body = [&]() -> int {
    int64_t old_start = 0;
    IndexEntry entry;
    int rr = resolve(record, true, old_start, &entry);
    if (rr < 0) return rr;
    // The new chain is built while the old one is still whole, since the walk below reads from one
    // and writes to the other. Freeing the old chain first would offer its blocks for reuse while
    // they are still being read.
    const int64_t start = header_.free_head > 0 ? header_.free_head : header_.end;
    const uint32_t walk = new_walk();
    int64_t p = start;
    bool matched = false;
    int64_t old_end = 0;
    rr = walk_sub_records(old_start, key, [&](SubRecord& s) -> int {
      if (s.deleted) return 0;
      // Only the first match is replaced or left out. Later sub-records with the same key are
      // copied like the others.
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
      // copy_words moves both from and p forward; from then tells the walk where the next
      // sub-record starts.
      int64_t from = s.data_pos;
      int c = copy_words(*this, from, s.walk, p, s.data_words, walk);
      s.next_pos = from;
      return c;
    }, &old_end);
    if (rr < 0) return rr;
    uint32_t end = base::float_bits(kEndWord);
    p = write_words(p, &end, 1, walk);
    if (p < 0) return int(p);
    // The sign carries the disabled mark: a pointer of -264 whose new chain starts at 520 becomes
    // -520.
    entry.data_pointer = int32_t(entry.data_pointer < 0 ? -start : start);
    uint8_t raw[16];
    encode_entry(entry, raw);
    // Written before the old chain is freed, so the entry does not point at blocks on the free
    // list. If this write fails, the old chain has not been given up yet.
    if (!index_->write(int64_t(record_slot(record) - 1) * kEntrySize, raw))
      return fail(kIoError, "cannot write an index entry");
    rr = free_chain_at(old_start, old_end);
    if (rr < 0) return rr;
    // The entry already points at the new chain, so append_body resolves the record again and adds
    // to that one.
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
  // Negative numbers are mapped to 0 and so give the plain result 0, not an error.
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
    // Taken from the pointer before any change. Disabling a record at 264 stores -264 and returns
    // 1; doing it again changes nothing and returns 0, as does deleting a record that was
    // disabled.
    int result = e.data_pointer >= 0 ? 1 : 0;
    if (mode == 2) {
      // Needed before the absolute value is taken: the deleted mark -9999 would otherwise pass for
      // a chain at byte 9999.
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
  // The empty key keeps s.match false throughout; the visitor does not need it, as it lists
  // everything. If the walk fails, out keeps the sub-records met before the damage.
  return walk_sub_records(start, {}, [&](SubRecord& s) -> int {
    SubRecordInfo info;
    info.position = int32_t(s.count_pos);
    info.word_count = int32_t(s.words);
    info.deleted = s.deleted;
    for (uint32_t bits : s.key) {
      float k = base::bits_float(bits);
      // The bound keeps the conversion within int32 range. NaN fails the comparison too, so an
      // unusable key word is listed as 0.
      info.key.push_back(std::fabs(k) < 2.0e9f ? int32_t(k) : 0);
    }
    if (with_data) {
      // The size is bounded by the walk, which has already rejected counts larger than the data
      // file could hold.
      info.data.resize(size_t(s.data_words));
      int64_t q = read_words(s.data_pos, info.data.data(), info.data.size(), s.walk);
      if (q < 0) return int(q == kMissing ? fail(kDamaged, "a chain ends inside a sub-record") : q);
      s.next_pos = q;
    }
    out.push_back(std::move(info));
    return 0;
  });
}

}  // namespace store
