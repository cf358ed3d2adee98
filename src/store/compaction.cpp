// Compaction: a closed store rewritten into new files without deleted sub-records and
// the chains of deleted entries, then renamed over the old ones.
#include <cstdio>
#include <cstring>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "store/paged_file.h"
#include "store/record_store.h"
#include "store/record_store_internal.h"

namespace store {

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
  base::WriteResult w = base::safe_write(tmp_gea, index);
  if (w) w = base::safe_write(tmp_geb, data_head);
  if (!w) return report(kIoError, w.error);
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
  // The data file, then the index file. Between the two renames the files do not
  // belong together, which is why callers compact a copy that an interruption discards.
  w = base::rename_over(tmp_geb, geb_path);
  if (w) w = base::rename_over(tmp_gea, gea_path);
  return w ? 0 : report(kIoError, w.error);
}

}  // namespace store
