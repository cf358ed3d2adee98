// Record store: the per-model database of an index file (.gea) and a data file
// (.geb) that keeps view settings, colours, textures and motions beside a model.
//
// Index file: 16-byte entries, entry n at byte 16 x (n - 1).
//   Entry 1 (header): int32 entry count (header included), int32 count x 16,
//   int32 data end after a compaction (else 0), int32 0.
//   Entry n >= 2: int32 data pointer (byte position of the record's chain in the
//   data file; negative = disabled, chain at the absolute value; -9999 = deleted),
//   then six int16 fields at offsets 4..14 (offset 4 is the record kind).
// Data file: int32 end position (where the next new block goes, 8 when empty),
//   int32 free-list head (0 = none), then 256-byte blocks from byte 8: 252 bytes
//   of payload and an int32 link to the next block of the chain (0 = last).
// A record's chain holds sub-records: a float count word N (negative = deleted,
//   |N| words follow), the key words (floats; every key here is one positive
//   word), the data words, and after the last sub-record the float 9999.
//
// How callers pass things:
//   - Keys are the key words themselves as ints (usually one word, e.g. {3});
//     the store writes them as floats. The int overloads take a one-word key.
//   - Data words are raw 32-bit patterns (uint32_t). Float data is passed as a
//     span of float and copied bit for bit (memcpy), never through float
//     arithmetic, so integers kept in data words come back exactly as written.
//     Counts and keys are the only words the store itself reads as floats.
//
// Every operation returns a non-negative result on success and one of the
// negative codes below on failure; last_error() then names the file and problem.
// The store caches both files and writes its changes back at the end of every
// operation that changes them, so the files on disk are complete between calls.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace store {

class PagedFile;

// Negative results shared by the operations.
inline constexpr int kMissing = -1;     // record deleted or disabled (or entry unused)
inline constexpr int kNoMatch = -2;     // size: record number below 2 or no sub-record with the key
inline constexpr int kNotOpen = -3;     // no store open
inline constexpr int kIoError = -4;     // a read or write of the files failed
inline constexpr int kDamaged = -5;     // pointers, links or counts outside the file, or a link cycle
inline constexpr int kRefused = -6;     // arguments outside the format's limits (record 10000+, read-only...)
inline constexpr int kTooSmall = -7;    // the caller's output cannot hold the data words
inline constexpr int kHookFailed = -8;  // the before-change hook refused; nothing was changed
inline constexpr int kNoFile = -9;      // the store's files do not exist

// Marks and limits of the format.
inline constexpr int32_t kDeletedPointer = -9999;
inline constexpr float kEndWord = 9999.0f;
inline constexpr int kBlockSize = 256;
inline constexpr int kBlockPayload = 252;
inline constexpr int kEntrySize = 16;
inline constexpr int kMaxRecordNumber = 9999;  // entry numbers are taken modulo 10000
inline constexpr int16_t kMotionKind = 3;
inline constexpr int32_t kMotionNameKey = 8;

// Entry 1 of the index file.
struct IndexHeader {
  int32_t count = 1;      // entries in the file, the header included
  int32_t size = 16;      // count x 16 (a compaction leaves the free-entry search here)
  int32_t data_end = 0;   // data end position written by a compaction
  int32_t reserved = 0;
};

// An index entry n >= 2.
struct IndexEntry {
  int32_t data_pointer = kDeletedPointer;
  // Int16 fields at byte offsets 4, 6, 8, 10, 12, 14; fields[0] is the record kind.
  std::array<int16_t, 6> fields{};
  int16_t kind() const { return fields[0]; }
  bool deleted() const { return data_pointer == kDeletedPointer; }
  bool disabled() const { return data_pointer < 0 && data_pointer != kDeletedPointer; }
};

// One sub-record as found in a chain (for inspection and tests).
struct SubRecordInfo {
  int32_t position = 0;          // byte position of its count word in the data file
  int32_t word_count = 0;        // |N|: key and data words that follow the count word
  bool deleted = false;          // N was negative
  std::vector<int32_t> key;      // key words (as stored floats, truncated to int)
  std::vector<uint32_t> data;    // data words (filled only when asked for)
};

// Data file header.
struct DataHeader {
  int32_t end = 8;        // where the next appended block starts
  int32_t free_head = 0;  // first block of the free list, 0 when empty
};

// Runs before the first change of an opened store; returning false cancels the change.
// It may close the store and open a copy of its files instead (the working copy): the
// change then goes to the copy. All changes are on disk before every operation returns.
using BeforeChangeHook = std::function<bool()>;

enum class OpenMode { kReadWrite, kReadOnly };

class RecordStore {
 public:
  RecordStore();
  ~RecordStore();
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // The data file beside an index file: the last letter of the name becomes 'b' ('B' for 'A').
  static std::string data_path_for(const std::string& gea_path);

  // Writes the files of an empty store (index {1, 16, 0, 0}, data {8, 0}); replaces existing ones.
  static int create_empty(const std::string& gea_path);

  // Opens an existing store (both files). A size field that is not count x 16 is
  // corrected (and written back unless read-only). Arms the before-change hook.
  int open(const std::string& gea_path, OpenMode mode = OpenMode::kReadWrite);

  // Writes pending changes and closes both files; returns kIoError when writing failed.
  int close();

  // True while a store is open.
  bool is_open() const;

  // The index file path of the open store ("" when closed).
  const std::string& path() const { return gea_path_; }

  // The last failure in words, naming the file and the problem.
  const std::string& last_error() const { return error_; }

  // Installs the hook that runs once before the first change after open (or after this call).
  void set_before_change_hook(BeforeChangeHook hook);

  // --- Index entries ---

  // The index header as stored (after the open-time size correction).
  int read_header(IndexHeader& out);

  // Number of entries, the header included.
  int entry_count() const;

  // Reads entry number % 10000 (2 .. count); kRefused outside that range.
  int read_entry(int number, IndexEntry& out);

  // Writes entry number % 10000 (2 .. count); a change (runs the hook).
  int write_entry(int number, const IndexEntry& entry);

  // 16 x i for the first entry i (counted from 0) that is deleted, else -16 x count.
  int free_entry_search();

  // --- Chain transfer (byte positions in the data file) ---

  // The data file header as stored.
  int read_data_header(DataHeader& out);

  // Reads out.size() bytes of the chain at pos; the position after them, kMissing past the chain's end.
  int64_t chain_read(int64_t pos, std::span<uint8_t> out);

  // Writes bytes into the chain at pos (appending or taking free blocks as needed); a change.
  int64_t chain_write(int64_t pos, std::span<const uint8_t> bytes);

  // Skips n bytes of the chain at pos; the position after them, kMissing past the chain's end.
  int64_t chain_skip(int64_t pos, int64_t n);

  // Where a new chain starts: the free-list head when there is one, else the end position.
  int64_t new_chain_position();

  // Puts the chain that starts in pos's block in front of the free list; a change.
  int free_chain(int64_t pos);

  // --- Records and sub-records ---

  // Copies the data words of matching sub-records into out: how_many = n > 0 the first
  // n matches one after another, n < 0 only the |n|-th match. Returns the words stored,
  // kMissing for a deleted or disabled record, kTooSmall when out cannot hold them.
  int read_sub_records(int record, std::span<const int32_t> key, std::span<uint32_t> out,
                       int how_many = 1);
  // The same into floats, bit for bit.
  int read_sub_records(int record, std::span<const int32_t> key, std::span<float> out,
                       int how_many = 1);
  // The same into a vector sized to fit.
  int read_sub_records(int record, std::span<const int32_t> key, std::vector<uint32_t>& out,
                       int how_many = 1);
  // One-word key forms.
  int read_sub_records(int record, int32_t key, std::span<uint32_t> out, int how_many = 1);
  int read_sub_records(int record, int32_t key, std::span<float> out, int how_many = 1);
  int read_sub_records(int record, int32_t key, std::vector<uint32_t>& out, int how_many = 1);

  // Data words plus one of the first sub-record matching key. kNoMatch when |record| < 2 or
  // nothing matches, kMissing for a disabled or deleted record when record > 0 (a negative
  // record number also looks into disabled records). With rewrite_count set, the count word
  // is rewritten as well (a change): negated (deleted) when the value is negative, else set to it.
  int sub_record_size(int record, std::span<const int32_t> key,
                      std::optional<int32_t> rewrite_count = std::nullopt);
  int sub_record_size(int record, int32_t key, std::optional<int32_t> rewrite_count = std::nullopt);

  // Creates a record with one sub-record in the first deleted entry or a new last entry;
  // returns its number (2 .. 9999). kRefused when the number would reach 10000, for a key
  // whose last word is not its only positive one, or for a sub-record of exactly 9999 words
  // (its count word would read back as the end mark).
  int add_record(const std::array<int16_t, 6>& fields, std::span<const int32_t> key,
                 std::span<const uint32_t> data);
  int add_record(const std::array<int16_t, 6>& fields, std::span<const int32_t> key,
                 std::span<const float> data);

  // Appends a sub-record at the end of a record (a disabled record stays disabled); 0 on success.
  int append_sub_record(int record, std::span<const int32_t> key, std::span<const uint32_t> data);
  int append_sub_record(int record, std::span<const int32_t> key, std::span<const float> data);

  // Rewrites the record into a fresh chain without its deleted sub-records, the first match
  // of key carrying the new data (appended when none matches); a disabled record stays
  // disabled. remove_sub_record leaves the match out instead (nothing is appended when there
  // is none). 0 on success, kMissing for a deleted record.
  int replace_sub_record(int record, std::span<const int32_t> key, std::span<const uint32_t> data);
  int replace_sub_record(int record, std::span<const int32_t> key, std::span<const float> data);
  int remove_sub_record(int record, std::span<const int32_t> key);

  // mode 2: frees the chain and marks the entry deleted; any other mode disables the record.
  // Returns 1 when the data pointer was not negative before, 0 otherwise (also for record < 2).
  int delete_or_disable(int mode, int record);

  // Lists a record's sub-records in chain order (deleted ones included); with_data fills data.
  int list_sub_records(int record, std::vector<SubRecordInfo>& out, bool with_data = false);

  // Model-open tidy-up of motion records: kind-3 records with a negative field at offset 10
  // get 1 there; those whose field at offset 8 is 1 lose their sub-records with keys 5 and 6
  // (marked deleted in place). Returns the number of records changed; like every change it
  // runs the before-change hook first when there is something to change.
  int fix_up_motion_records();

  // Number of the first live motion record whose name (key 8: text up to a zero byte)
  // equals name ignoring ASCII letter case; 0 when there is none.
  int find_motion_name(std::string_view name);

  // Number of the first live record (data pointer above 0) of the given kind; 0 when
  // there is none (a texture record is kind 6). Deleting it is delete_or_disable(2, n).
  int find_record_of_kind(int16_t kind);

  // Writes pending changes to the files; kIoError when that fails.
  int flush();

  // Rewrites a closed store into new files beside it (NAME.gea.cmp~, NAME.geb.cmp~), keeping
  // record numbers and disabled marks, dropping deleted sub-records and the chains of deleted
  // entries, and renames them over the originals only when both are complete and synced.
  // Index header afterwards: count, the free-entry search, the data end, 0 (open() restores
  // the size field). kNoFile when the index file is missing; error receives the failure.
  static int compact(const std::string& gea_path, std::string* error = nullptr);

 private:
  enum class Mode { kRead, kWrite, kSkip };
  struct SubRecord;
  using Visitor = std::function<int(SubRecord&)>;

  int fail(int code, std::string text);
  int open_files(const std::string& gea_path, const std::string& geb_path, OpenMode mode);
  int begin_change();
  int64_t end_change(int64_t result);
  int load_data_header();
  void mark(int64_t block, uint32_t walk);
  // Puts a block's link in the link cache.
  void remember_link(int64_t block, int32_t link);
  int write_link(int64_t block, int32_t link);
  int store_data_header();
  int read_raw_entry(int n, uint8_t (&raw)[16]);
  int resolve(int record, bool allow_disabled, int64_t& start, IndexEntry* entry = nullptr);
  uint32_t new_walk();
  bool valid_block(int64_t start) const;
  // Blocks that lie whole in the data file.
  size_t whole_blocks() const;
  int64_t locate(int64_t pos, int64_t& block, int64_t& offset);
  // The link of a block into next, checked; every = false for walks that only read.
  int64_t follow(int64_t block, uint32_t walk, int64_t& next, bool every = true);
  // Reads a block's link, with those of the blocks after it, into the link cache.
  int64_t load_link(int64_t block, int32_t& link);
  // Checks a link met on a walk (0, or a block inside the file not yet entered) and marks its block.
  int64_t enter(int64_t block, int64_t link, uint32_t walk);
  // The same for walks that only read: blocks reached from the block before are not marked.
  int64_t enter_by_jump(int64_t block, int64_t link, uint32_t walk);
  // How many of the links from block on (at most limit) are known to lead to the next
  // block of the file, which lies whole inside it. With a walk, those next blocks are
  // entered as enter() does and the count stops before one already entered.
  int64_t links_in_a_row(int64_t block, int64_t limit, uint32_t walk = 0);
  // Reports a link that leaves the file or loops back.
  int64_t bad_link(int64_t block, int64_t link);
  // Reads whole blocks of a chain a span at a time until the rest fits the current block.
  int64_t read_run(int64_t& block, int64_t& offset, uint8_t*& to, int64_t& count, uint32_t walk);
  // Writes the rest of a transfer into consecutive new blocks at the end of the data file.
  int64_t append_run(int64_t prev, const uint8_t* from, int64_t count, uint32_t walk);
  int64_t append_block();
  // Writes whole blocks taken from the free list straight to the file, as long as the
  // rest does not fit the current block and the list goes on; leaves block at the first
  // block not written.
  int64_t write_free_run(int64_t& block, const uint8_t*& from, int64_t& count, uint32_t walk);
  // The staging area (1 MiB), made on first use.
  uint8_t* stage();
  // Sends the blocks gathered in stage_ to the file at pos.
  int64_t put_stage(int64_t pos, size_t blocks);
  int64_t transfer(Mode mode, int64_t pos, uint8_t* read_to, const uint8_t* write_from, int64_t count,
                   uint32_t walk);
  int64_t write_words(int64_t pos, const void* words, size_t count, uint32_t walk);
  int64_t read_words(int64_t pos, void* words, size_t count, uint32_t walk);
  int copy_words(RecordStore& from, int64_t& from_pos, uint32_t from_walk, int64_t& pos,
                 int64_t count, uint32_t walk);
  int overwrite_word(int64_t pos, uint32_t word);
  int walk_sub_records(int64_t start, std::span<const int32_t> key, const Visitor& visit,
                       int64_t* end_pos = nullptr);
  int read_matches(int record, std::span<const int32_t> key, int how_many, void* out,
                   size_t capacity, std::vector<uint32_t>* grow);
  int add_words(const std::array<int16_t, 6>& fields, std::span<const int32_t> key,
                const void* data, size_t count);
  int append_body(int record, std::span<const int32_t> key, const void* data, size_t count);
  int append_words(int record, std::span<const int32_t> key, const void* data, size_t count);
  int replace_words(int record, std::span<const int32_t> key, const void* data, size_t count,
                    bool remove);
  int free_chain_at(int64_t pos, int64_t tail_hint = -1);
  int check_new_sub_record(std::span<const int32_t> key, size_t data_words);

  std::unique_ptr<PagedFile> index_;
  std::unique_ptr<PagedFile> data_;
  std::string gea_path_;
  std::string error_;
  BeforeChangeHook hook_;
  bool hook_armed_ = false;
  bool read_only_ = false;
  int32_t count_ = 0;        // index entries, the header included
  DataHeader header_;        // data file header while an operation runs
  std::vector<uint32_t> visit_marks_;  // per block: the walk that last entered it
  // Per block: its link word once read or written (kUnknownLink before). Walks over
  // long chains touch only this compact table instead of one cache line per block.
  std::vector<int32_t> link_cache_;
  uint32_t visit_generation_ = 0;
  // Blocks of a long write built whole before they go to the file in one call, or of a
  // long read fetched in one call before their payloads are copied out.
  std::vector<uint8_t> stage_;
  // Blocks read at once to learn their links, and where the last such window ended.
  std::vector<uint8_t> link_window_;
  size_t window_end_ = 0;
  size_t window_blocks_ = 0;
};

}  // namespace store
