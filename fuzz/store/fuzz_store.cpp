// Fuzzes the record store over arbitrary index/data file pairs. Input layout:
// a little-endian uint16 length L, L bytes of index file, the rest the data file.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/le_io.h"
#include "store/record_store.h"

namespace {

const std::string& scratch_gea() {
  static const std::string path = [] {
    // A memory file system when there is one: compaction syncs its files to disk.
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
    auto dir = base / ("qor_fuzz_store_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / "f.gea").string();
  }();
  return path;
}

void exercise(const std::string& gea) {
  store::RecordStore s;
  if (s.open(gea) < 0) return;
  const int count = std::min(s.entry_count(), 64);
  for (int n = 2; n <= count + 1; ++n) {
    std::vector<store::SubRecordInfo> subs;
    s.list_sub_records(n, subs, true);
    std::vector<uint32_t> words;
    s.read_sub_records(n, 1, words, 3);
    uint32_t small[4];
    s.read_sub_records(n, 2, std::span<uint32_t>(small), -1);
    s.sub_record_size(-n, 1);
  }
  s.find_motion_name("walk");
  s.fix_up_motion_records();
  const std::array<int32_t, 1> key = {1};
  const std::vector<uint32_t> data(70, 0x3F800000);
  s.add_record({3, 0, 1, -1, 0, 0}, key, data);
  s.append_sub_record(2, key, data);
  s.replace_sub_record(3, key, data);
  s.remove_sub_record(2, key);
  // A long record (hundreds of blocks) replaced into whatever the free list holds,
  // freed, and taken again.
  static const std::vector<uint32_t> long_data(70000, 0x40000000);
  s.replace_sub_record(2, key, long_data);
  s.delete_or_disable(1, 3);
  s.delete_or_disable(2, 2);
  s.add_record({1, 0, 0, 0, 0, 0}, key, long_data);
  s.close();
  store::RecordStore::compact(gea);
  std::vector<store::SubRecordInfo> subs;
  if (s.open(gea) == 0) s.list_sub_records(2, subs);
}

// Plain writes: the fuzzer runs thousands of inputs a second and needs no fsync.
bool write_bytes(const std::string& path, const uint8_t* bytes, size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), std::streamsize(n));
  return bool(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2) return 0;
  size_t index_len = std::min<size_t>(base::load_u16(bytes), size - 2);
  const std::string& gea = scratch_gea();
  const std::string geb = store::RecordStore::data_path_for(gea);
  if (!write_bytes(gea, bytes + 2, index_len)) return 0;
  if (!write_bytes(geb, bytes + 2 + index_len, size - 2 - index_len)) return 0;
  exercise(gea);
  return 0;
}
