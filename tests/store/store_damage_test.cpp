// Damaged stores: every operation ends with a clear error, never a crash or a hang.
#include <gtest/gtest.h>

#include <functional>

#include "store/record_store.h"
#include "store_test_util.h"

namespace {

using store::RecordStore;
using store_test::ScratchDir;
using store_test::slurp;
using store_test::spit;

constexpr std::array<int16_t, 6> kFields = {3, 0, 0, 0, 0, 0};
constexpr std::array<int32_t, 1> kKey1 = {1};
constexpr std::array<int32_t, 1> kKey2 = {2};

// A store with record 2 over two blocks (8 -> 264) and record 3 in one block (520).
struct Sample {
  explicit Sample(const ScratchDir& dir) : gea(dir.file("s.gea")), geb(dir.file("s.geb")) {
    EXPECT_EQ(RecordStore::create_empty(gea), 0);
    RecordStore s;
    EXPECT_EQ(s.open(gea), 0);
    EXPECT_EQ(s.add_record(kFields, kKey1, std::vector<uint32_t>(80, 5)), 2);
    EXPECT_EQ(s.add_record(kFields, kKey2, std::vector<uint32_t>(3, 6)), 3);
    EXPECT_EQ(s.close(), 0);
    index = slurp(gea);
    data = slurp(geb);
  }
  std::string gea, geb;
  std::vector<uint8_t> index, data;
};

// Runs every kind of operation on the store; returns the worst result seen.
int exercise(const std::string& gea) {
  RecordStore s;
  int r = s.open(gea);
  if (r < 0) {
    EXPECT_FALSE(s.last_error().empty());
    return r;
  }
  int worst = 0;
  auto note = [&](int64_t v) {
    if (v < 0 && v != store::kMissing && v != store::kNoMatch) {
      EXPECT_FALSE(s.last_error().empty());
      worst = std::min<int>(worst, int(v));
    }
  };
  for (int n = 2; n <= s.entry_count() + 1; ++n) {
    std::vector<store::SubRecordInfo> subs;
    note(s.list_sub_records(n, subs, true));
    std::vector<uint32_t> words;
    note(s.read_sub_records(n, 1, words, 5));
    note(s.sub_record_size(-n, 2));
  }
  note(s.find_motion_name("x"));
  note(s.fix_up_motion_records());
  note(s.add_record(kFields, kKey1, std::vector<uint32_t>(70, 1)));
  note(s.append_sub_record(3, kKey1, std::vector<uint32_t>(2, 1)));
  note(s.replace_sub_record(2, kKey2, std::vector<uint32_t>(90, 2)));
  note(s.delete_or_disable(2, 3));
  note(s.close());
  std::string error;
  note(RecordStore::compact(gea, &error));
  return worst;
}

struct DamageCase {
  const char* name;
  std::function<void(std::vector<uint8_t>& index, std::vector<uint8_t>& data)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedStore : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStore, ReportsAndSurvives) {
  ScratchDir dir;
  Sample sample(dir);
  std::vector<uint8_t> index = sample.index, data = sample.data;
  GetParam().damage(index, data);
  spit(sample.gea, index);
  spit(sample.geb, data);
  EXPECT_LT(exercise(sample.gea), 0);
}

void put(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
  if (at + 4 > bytes.size()) bytes.resize(at + 4, 0);
  base::store_i32(bytes.data() + at, v);
}

const DamageCase kCases[] = {
    {"TruncatedIndex", [](auto& index, auto&) { index.resize(10); }},
    {"TruncatedData", [](auto&, auto& data) { data.resize(300); }},
    {"DataShorterThanHeader", [](auto&, auto& data) { data.resize(5); }},
    {"CountBeyondFile", [](auto& index, auto&) { put(index, 0, 40); }},
    {"NegativeCount", [](auto& index, auto&) { put(index, 0, -3); }},
    {"LinkCycle", [](auto&, auto& data) { put(data, 264 + 252, 8); }},
    {"SelfLink", [](auto&, auto& data) { put(data, 8 + 252, 8); }},
    {"LinkPastEnd", [](auto&, auto& data) { put(data, 8 + 252, 100000); }},
    {"LinkMisaligned", [](auto&, auto& data) { put(data, 8 + 252, 270); }},
    // Record 3's only block, the file's last, says 200 words follow and links to the
    // block after it, which the file does not hold.
    {"ChainRunsOffTheFileEnd",
     [](auto&, auto& data) {
       put(data, 520, int32_t(base::float_bits(200.0f)));
       put(data, 520 + 252, 776);
     }},
    {"PointerPastEnd", [](auto& index, auto&) { put(index, 16, 1 << 30); }},
    {"PointerIntoHeader", [](auto& index, auto&) { put(index, 16, 4); }},
    {"HugeCount", [](auto&, auto& data) { put(data, 8, int32_t(base::float_bits(3.0e9f))); }},
    {"NaNCount", [](auto&, auto& data) { put(data, 520, int32_t(0x7FC00000)); }},
    {"NegativeCountPastEnd", [](auto&, auto& data) { put(data, 520, int32_t(base::float_bits(-1.0e6f))); }},
    {"MissingEndWord", [](auto&, auto& data) { put(data, 520 + 20, 0); put(data, 520 + 24, 0); }},
    {"EndPositionPastFile", [](auto&, auto& data) { put(data, 0, 100008); }},
    {"EndPositionMisaligned", [](auto&, auto& data) { put(data, 0, 777); }},
    {"FreeHeadOutside", [](auto&, auto& data) { put(data, 4, 5000); }},
};

INSTANTIATE_TEST_SUITE_P(Store, DamagedStore, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DamagedStoreWrites, FreeListCycleIsCaughtBeforeItOverwritesData) {
  // A short record goes through the page cache, a long one straight to the file.
  for (size_t words : {size_t(200), size_t(100000)}) {
    SCOPED_TRACE(words);
    ScratchDir dir;
    Sample sample(dir);
    RecordStore s;
    ASSERT_EQ(s.open(sample.gea), 0);
    ASSERT_EQ(s.delete_or_disable(2, 2), 1);  // free list: 8 -> 264
    ASSERT_EQ(s.close(), 0);
    std::vector<uint8_t> data = slurp(sample.geb);
    put(data, 264 + 252, 8);  // ... -> 8 again
    spit(sample.geb, data);
    const std::vector<uint8_t> index = slurp(sample.gea);
    ASSERT_EQ(s.open(sample.gea), 0);
    EXPECT_EQ(s.add_record(kFields, kKey1, std::vector<uint32_t>(words, 1)), store::kDamaged);
    ASSERT_EQ(s.close(), 0);
    // A failed change leaves both files as they were.
    EXPECT_EQ(slurp(sample.geb), data);
    EXPECT_EQ(slurp(sample.gea), index);
  }
}

TEST(DamagedStoreWrites, AChainFedByItsOwnCopyEnds) {
  // The end position says no block is in use: a new record then lands on record 2's
  // blocks, so records 2 and 3 share a chain, which replacing 3 puts on the free list.
  // Rewriting record 2 then writes its new chain into the blocks it is reading, and
  // every sub-record copied comes round to be read and copied again.
  ScratchDir dir;
  Sample sample(dir);
  std::vector<uint8_t> data = sample.data;
  put(data, 0, 8);
  spit(sample.geb, data);
  RecordStore s;
  ASSERT_EQ(s.open(sample.gea), 0);
  const std::vector<uint32_t> words(70, 0x3F800000);
  int worst = 0;
  for (int r : {s.add_record(kFields, kKey1, words), s.append_sub_record(2, kKey1, words),
                s.replace_sub_record(3, kKey1, words), s.remove_sub_record(2, kKey1),
                s.replace_sub_record(2, kKey1, std::vector<uint32_t>(70000, 2))})
    worst = std::min(worst, r);
  EXPECT_EQ(worst, store::kDamaged) << s.last_error();
  ASSERT_EQ(s.close(), 0);
  EXPECT_LT(slurp(sample.geb).size(), size_t(1) << 20);
}

TEST(DamagedStoreWrites, FailedCompactionLeavesTheStoreUntouched) {
  ScratchDir dir;
  Sample sample(dir);
  std::vector<uint8_t> data = sample.data;
  put(data, 8 + 252, 100000);
  spit(sample.geb, data);
  std::string error;
  EXPECT_EQ(RecordStore::compact(sample.gea, &error), store::kDamaged);
  EXPECT_NE(error.find("outside"), std::string::npos) << error;
  EXPECT_EQ(slurp(sample.gea), sample.index);
  EXPECT_EQ(slurp(sample.geb), data);
  EXPECT_FALSE(std::filesystem::exists(sample.gea + ".cmp~"));
  EXPECT_FALSE(std::filesystem::exists(sample.geb + ".cmp~"));
}

TEST(DamagedStoreWrites, DeletingARecordWithABrokenChainStillDeletesIt) {
  ScratchDir dir;
  Sample sample(dir);
  std::vector<uint8_t> data = sample.data;
  put(data, 8 + 252, 100000);
  spit(sample.geb, data);
  RecordStore s;
  ASSERT_EQ(s.open(sample.gea), 0);
  EXPECT_EQ(s.delete_or_disable(2, 2), 1);
  store::IndexEntry e;
  ASSERT_EQ(s.read_entry(2, e), 0);
  EXPECT_TRUE(e.deleted());
  ASSERT_EQ(s.close(), 0);
  EXPECT_EQ(RecordStore::compact(sample.gea), 0);
}

}  // namespace
