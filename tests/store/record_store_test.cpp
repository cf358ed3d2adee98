// Record store operations: layout, chains, free list, sub-records, compaction.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sys/resource.h>

#include "store/record_store.h"
#include "store_test_util.h"

namespace {

using store::RecordStore;
using store_test::f;
using store_test::ScratchDir;
using store_test::slurp;

constexpr std::array<int16_t, 6> kModelFields = {1, 0, 0, 0, 0, 0};
constexpr std::array<int32_t, 1> kKey1 = {1};
constexpr std::array<int32_t, 1> kKey2 = {2};
constexpr std::array<int32_t, 1> kKey3 = {3};

std::vector<uint32_t> iota_words(size_t n, uint32_t first = 0) {
  std::vector<uint32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = first + uint32_t(i);
  return v;
}

// An open, empty store in a scratch folder.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gea_ = dir_.file("model.gea");
    ASSERT_EQ(RecordStore::create_empty(gea_), 0);
    ASSERT_EQ(store_.open(gea_), 0) << store_.last_error();
  }
  store::DataHeader data_header() {
    store::DataHeader h;
    EXPECT_EQ(store_.read_data_header(h), 0);
    return h;
  }
  ScratchDir dir_;
  std::string gea_;
  RecordStore store_;
};

TEST_F(StoreTest, EmptyStoreFiles) {
  EXPECT_EQ(slurp(gea_), store_test::words_to_bytes({1, 16, 0, 0}));
  EXPECT_EQ(slurp(dir_.file("model.geb")), store_test::words_to_bytes({8, 0}));
  EXPECT_EQ(RecordStore::data_path_for("/a/B.GEA"), "/a/B.GEB");
}

// The expected bytes of the golden store, written down from the file layout:
// index entries of 16 bytes, data blocks of 252 payload bytes and a link word.
std::vector<uint8_t> golden_index() {
  base::ByteWriter w;
  w.i32(3); w.i32(48); w.i32(0); w.i32(0);                      // header: 3 entries
  w.i32(776); w.u16(1); w.zeros(10);                            // record 2: kind 1
  w.i32(-264); w.u16(2); w.zeros(10);                           // record 3: kind 2, disabled
  return w.data();
}

std::vector<uint8_t> golden_data() {
  std::vector<uint8_t> d(1032, 0);
  auto put = [&](size_t at, uint32_t v) { base::store_u32(d.data() + at, v); };
  put(0, 1032);   // end position
  put(4, 8);      // free list: the old chain of record 2
  // Block at 8: record 2 before its replace (now free): {4, 1, 1.0, 2.0, raw}{2, 2, raw} 9999.
  const uint32_t old_words[] = {0x40800000, 0x3F800000, 0x3F800000, 0x40000000, 0x12345678,
                                0x40000000, 0x40000000, 0xFFFFFFFF, 0x461C3C00};
  for (size_t i = 0; i < 9; ++i) put(8 + 4 * i, old_words[i]);
  put(8 + 252, 0);
  // Block at 264: record 3 {71, 1, 0..69} fills 252 bytes, links to 520.
  put(264, 0x428E0000);
  put(268, 0x3F800000);
  for (uint32_t i = 0; i < 61; ++i) put(272 + 4 * i, i);
  put(264 + 252, 520);
  // Block at 520: the last 9 data words and the end word.
  for (uint32_t i = 0; i < 9; ++i) put(520 + 4 * i, 61 + i);
  put(520 + 36, 0x461C3C00);
  // Block at 776: record 2 after the replace {2, 1, 5.0}{2, 2, raw} 9999.
  const uint32_t new_words[] = {0x40000000, 0x3F800000, 0x40A00000, 0x40000000, 0x40000000, 0xFFFFFFFF,
                                0x461C3C00};
  for (size_t i = 0; i < 7; ++i) put(776 + 4 * i, new_words[i]);
  return d;
}

TEST_F(StoreTest, GoldenStoreByteForByte) {
  const std::vector<uint32_t> first = {f(1.0f), f(2.0f), 0x12345678};
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, first), 2);
  const std::array<int32_t, 1> name_key = {8};
  const std::vector<uint32_t> name = {0x006E7552};  // "Run\0"
  ASSERT_EQ(store_.add_record({3, 7, 1, -1, 0, 5}, name_key, name), 3);
  ASSERT_EQ(store_.append_sub_record(2, kKey2, std::vector<uint32_t>{0xFFFFFFFF}), 0);
  ASSERT_EQ(store_.delete_or_disable(2, 3), 1);
  ASSERT_EQ(store_.add_record({2, 0, 0, 0, 0, 0}, kKey1, iota_words(70)), 3);
  ASSERT_EQ(store_.replace_sub_record(2, kKey1, std::vector<float>{5.0f}), 0);
  ASSERT_EQ(store_.delete_or_disable(1, 3), 1);
  ASSERT_EQ(store_.close(), 0);
  EXPECT_EQ(slurp(gea_), golden_index());
  EXPECT_EQ(slurp(dir_.file("model.geb")), golden_data());
}

TEST_F(StoreTest, ReadsFirstMatchesOrOnlyTheNth) {
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(2, 10)), 2);
  ASSERT_EQ(store_.append_sub_record(2, kKey2, iota_words(1, 20)), 0);
  ASSERT_EQ(store_.append_sub_record(2, kKey1, iota_words(3, 30)), 0);
  ASSERT_EQ(store_.append_sub_record(2, kKey1, iota_words(1, 40)), 0);
  struct Case {
    int how_many;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {1, {10, 11}},
      {2, {10, 11, 30, 31, 32}},
      {9, {10, 11, 30, 31, 32, 40}},
      {-2, {30, 31, 32}},
      {-3, {40}},
      {-4, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> got;
    EXPECT_EQ(store_.read_sub_records(2, kKey1, got, c.how_many), int(c.want.size())) << c.how_many;
    EXPECT_EQ(got, c.want) << c.how_many;
  }
  // Record numbers are taken modulo 10000 on reads.
  std::vector<uint32_t> got;
  EXPECT_EQ(store_.read_sub_records(10002, 2, got), 1);
  EXPECT_EQ(got, std::vector<uint32_t>{20});
}

TEST_F(StoreTest, RawIntegerBitsSurviveFloatPaths) {
  // A signalling NaN and a denormal as raw words: must come back bit for bit.
  const std::vector<uint32_t> words = {0x7F800001, 0x00000001, 0xFFFFFFFF, 0x80000000};
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, words), 2);
  std::vector<float> floats(4);
  ASSERT_EQ(store_.read_sub_records(2, 1, std::span<float>(floats)), 4);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(base::float_bits(floats[i]), words[i]);
  ASSERT_EQ(store_.replace_sub_record(2, kKey1, std::span<const float>(floats)), 0);
  std::vector<uint32_t> back;
  ASSERT_EQ(store_.read_sub_records(2, 1, back), 4);
  EXPECT_EQ(back, words);
}

TEST_F(StoreTest, OutputCapacityIsNeverExceeded) {
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(5, 1)), 2);
  std::vector<uint32_t> buffer(8, 0xAAAAAAAA);
  EXPECT_EQ(store_.read_sub_records(2, 1, std::span<uint32_t>(buffer.data(), 4)), store::kTooSmall);
  for (size_t i = 4; i < 8; ++i) EXPECT_EQ(buffer[i], 0xAAAAAAAAu);
  EXPECT_EQ(store_.read_sub_records(2, 1, std::span<uint32_t>(buffer.data(), 5)), 5);
  EXPECT_EQ(buffer[5], 0xAAAAAAAAu);
}

TEST_F(StoreTest, DeletedEntryNumberIsReused) {
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(1)), 2);
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(1)), 3);
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(1)), 4);
  EXPECT_EQ(store_.free_entry_search(), -64);
  ASSERT_EQ(store_.delete_or_disable(2, 3), 1);
  EXPECT_EQ(store_.free_entry_search(), 32);
  EXPECT_EQ(store_.add_record({6, 0, 0, 0, 0, 0}, kKey1, iota_words(1, 7)), 3);
  EXPECT_EQ(store_.entry_count(), 4);
  store::IndexEntry e;
  ASSERT_EQ(store_.read_entry(3, e), 0);
  EXPECT_EQ(e.kind(), 6);
}

TEST_F(StoreTest, WriteEndingAtPayloadEndContinuesInLinkedBlock) {
  // count + key + 61 data words = 63 words = exactly one block's payload.
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(61)), 2);
  std::vector<uint8_t> geb = slurp(dir_.file("model.geb"));
  ASSERT_EQ(geb.size(), 8u + 2 * 256);
  EXPECT_EQ(base::load_i32(geb.data() + 8 + 252), 264);                  // link to the end word's block
  EXPECT_EQ(base::load_u32(geb.data() + 264), f(9999.0f));               // end word first in it
  EXPECT_EQ(data_header().end, 520);
  // The raw transfer reports the link area as the position after a full payload.
  EXPECT_EQ(store_.chain_write(520, std::vector<uint8_t>(252, 7)), 520 + 252);
  EXPECT_EQ(store_.chain_write(520 + 252, std::vector<uint8_t>(4, 9)), 776 + 4);
  geb = slurp(dir_.file("model.geb"));
  EXPECT_EQ(base::load_i32(geb.data() + 520 + 252), 776);
  std::vector<uint32_t> got;
  EXPECT_EQ(store_.read_sub_records(2, 1, got), 61);
  EXPECT_EQ(got, iota_words(61));
}

TEST_F(StoreTest, FreedChainsAreReusedNewestFirst) {
  // Records of two blocks each, then a one-block record.
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(100)), 2);  // blocks 8, 264
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(100)), 3);  // blocks 520, 776
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(1)), 4);    // block 1032
  ASSERT_EQ(store_.delete_or_disable(2, 2), 1);
  ASSERT_EQ(store_.delete_or_disable(2, 3), 1);
  EXPECT_EQ(data_header().free_head, 520);
  std::vector<uint8_t> geb = slurp(dir_.file("model.geb"));
  EXPECT_EQ(base::load_i32(geb.data() + 776 + 252), 8);  // second chain's tail leads to the first
  // A one-block record takes the second chain's first block; the rest stays free.
  EXPECT_EQ(store_.add_record(kModelFields, kKey2, iota_words(3)), 2);
  store::IndexEntry e;
  ASSERT_EQ(store_.read_entry(2, e), 0);
  EXPECT_EQ(e.data_pointer, 520);
  EXPECT_EQ(data_header().free_head, 776);
  geb = slurp(dir_.file("model.geb"));
  EXPECT_EQ(base::load_i32(geb.data() + 520 + 252), 0);
  // A record of three blocks uses 776, 8, 264 and then appends nothing.
  EXPECT_EQ(store_.add_record(kModelFields, kKey2, iota_words(180)), 3);
  EXPECT_EQ(data_header().free_head, 0);
  EXPECT_EQ(data_header().end, 1288);
  std::vector<uint32_t> got;
  EXPECT_EQ(store_.read_sub_records(3, 2, got), 180);
  EXPECT_EQ(got, iota_words(180));
}

// The words of a record's chain taken from the raw data file block by block, link by
// link, up to and including the end word; also checks the zeros after the end word.
std::vector<uint32_t> raw_chain_words(const std::vector<uint8_t>& geb, int64_t start) {
  std::vector<uint32_t> words;
  int64_t block = start;
  for (size_t guard = 0; guard < geb.size() / 256 + 1; ++guard) {
    if (block < 8 || size_t(block) + 256 > geb.size()) {
      ADD_FAILURE() << "link outside the file: " << block;
      return words;
    }
    for (int at = 0; at < 252; at += 4) {
      if (!words.empty() && words.back() == f(9999.0f)) {
        EXPECT_EQ(base::load_u32(geb.data() + block + at), 0u) << "after the end word, block " << block;
        continue;
      }
      words.push_back(base::load_u32(geb.data() + block + at));
    }
    block = base::load_i32(geb.data() + block + 252);
    if (block == 0) return words;
  }
  ADD_FAILURE() << "the chain loops";
  return words;
}

// Records of a few hundred KiB: their blocks go to the file in runs past the page
// cache, while the words around them (count, key, the next sub-record) go through it.
TEST_F(StoreTest, LongChainsAcrossFreeAndNewBlocksMatchTheFormat) {
  // Free list: record 2's two blocks, then record 3's; record 4 sits between them and the end.
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(100)), 2);   // blocks 8, 264
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(1000)), 3);  // 16 blocks from 520
  ASSERT_EQ(store_.add_record(kModelFields, kKey2, iota_words(5, 77)), 4);
  ASSERT_EQ(store_.delete_or_disable(2, 3), 1);
  ASSERT_EQ(store_.delete_or_disable(2, 2), 1);
  // 100,000 words fill the 18 free blocks in a row, jump over record 4 and go on in new blocks.
  const std::vector<uint32_t> big = iota_words(100000, 0x12345678);
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, big), 2);
  ASSERT_EQ(store_.append_sub_record(2, kKey3, iota_words(3, 5)), 0);
  EXPECT_EQ(data_header().free_head, 0);
  ASSERT_EQ(store_.close(), 0);

  const std::vector<uint8_t> geb = slurp(dir_.file("model.geb"));
  const int64_t blocks = (4 * (3 + 100000 + 5 + 1) + 251) / 252;
  EXPECT_EQ(geb.size(), size_t(8 + (blocks + 1) * 256));
  EXPECT_EQ(base::load_i32(geb.data()), int32_t(geb.size()));
  auto chain = [](const std::vector<uint32_t>& data) {
    std::vector<uint32_t> words = {f(float(data.size() + 1)), f(1.0f)};
    words.insert(words.end(), data.begin(), data.end());
    for (uint32_t w : {f(4.0f), f(3.0f), 5u, 6u, 7u, f(9999.0f)}) words.push_back(w);
    return words;
  };
  EXPECT_EQ(raw_chain_words(geb, 8), chain(big));
  EXPECT_EQ(base::load_i32(geb.data() + 8 + 17 * 256 + 252), 8 + 19 * 256);  // over record 4's block

  // Read back through a fresh cache, into a buffer with guard words on both sides.
  ASSERT_EQ(store_.open(gea_), 0);
  std::vector<uint32_t> got;
  EXPECT_EQ(store_.read_sub_records(2, 1, got), 100000);
  EXPECT_EQ(got, big);
  std::vector<uint32_t> guarded(1 + 100000 + 1, 0xDEADBEEF);
  EXPECT_EQ(store_.read_sub_records(2, kKey1, std::span<uint32_t>(guarded.data() + 1, 100000)), 100000);
  EXPECT_EQ(guarded.front(), 0xDEADBEEFu);
  EXPECT_TRUE(std::equal(big.begin(), big.end(), guarded.begin() + 1));
  EXPECT_EQ(guarded.back(), 0xDEADBEEFu);
  EXPECT_EQ(store_.read_sub_records(4, 2, got), 5);
  EXPECT_EQ(got, iota_words(5, 77));

  // Replacing the big entry rewrites the record into new blocks; the old ones go on the free list.
  const std::vector<uint32_t> other = iota_words(100000, 0x9000);
  ASSERT_EQ(store_.replace_sub_record(2, kKey1, other), 0);
  store::IndexEntry e;
  ASSERT_EQ(store_.read_entry(2, e), 0);
  EXPECT_EQ(e.data_pointer, int32_t(geb.size()));
  EXPECT_EQ(data_header().free_head, 8);
  ASSERT_EQ(store_.close(), 0);
  EXPECT_EQ(raw_chain_words(slurp(dir_.file("model.geb")), int64_t(geb.size())), chain(other));

  // A longer entry takes the freed chain again, over record 4's block, and runs on past its
  // end into new blocks; read back before and after closing.
  ASSERT_EQ(store_.open(gea_), 0);
  const std::vector<uint32_t> longer = iota_words(180000, 0xA5000000);
  ASSERT_EQ(store_.replace_sub_record(2, kKey1, longer), 0);
  ASSERT_EQ(store_.read_entry(2, e), 0);
  EXPECT_EQ(e.data_pointer, 8);
  EXPECT_EQ(data_header().free_head, int32_t(geb.size()));
  EXPECT_EQ(store_.read_sub_records(2, 1, got), 180000);
  EXPECT_EQ(got, longer);
  EXPECT_EQ(store_.read_sub_records(2, 3, got), 3);
  EXPECT_EQ(got, iota_words(3, 5));
  ASSERT_EQ(store_.close(), 0);
  const std::vector<uint8_t> after = slurp(dir_.file("model.geb"));
  EXPECT_EQ(raw_chain_words(after, 8), chain(longer));
  EXPECT_EQ(base::load_i32(after.data() + 8 + 17 * 256 + 252), 8 + 19 * 256);
  // The new blocks start where the file ended after the first replace.
  const int64_t end_before = int64_t(geb.size()) + blocks * 256;
  EXPECT_EQ(base::load_i32(after.data() + 8 + blocks * 256 + 252), end_before);
  ASSERT_EQ(store_.open(gea_), 0);
  EXPECT_EQ(store_.read_sub_records(4, 2, got), 5);
  EXPECT_EQ(got, iota_words(5, 77));
  EXPECT_EQ(store_.read_sub_records(2, 1, got), 180000);
  EXPECT_EQ(got, longer);
}

TEST_F(StoreTest, ReplaceDropsDeletedSubRecordsAndKeepsOthers) {
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(2, 1)), 2);
  ASSERT_EQ(store_.append_sub_record(2, kKey2, iota_words(2, 3)), 0);
  ASSERT_EQ(store_.append_sub_record(2, kKey3, iota_words(2, 5)), 0);
  ASSERT_EQ(store_.sub_record_size(2, 2, -1), 3);  // marks key 2 deleted in place
  std::vector<store::SubRecordInfo> subs;
  ASSERT_EQ(store_.list_sub_records(2, subs), 0);
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_TRUE(subs[1].deleted);
  EXPECT_EQ(store_.sub_record_size(2, 2), store::kNoMatch);

  ASSERT_EQ(store_.replace_sub_record(2, kKey3, iota_words(4, 9)), 0);
  ASSERT_EQ(store_.list_sub_records(2, subs, true), 0);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0].key, std::vector<int32_t>{1});
  EXPECT_EQ(subs[0].data, iota_words(2, 1));
  EXPECT_EQ(subs[1].key, std::vector<int32_t>{3});
  EXPECT_EQ(subs[1].data, iota_words(4, 9));
  EXPECT_FALSE(subs[0].deleted || subs[1].deleted);
}

TEST_F(StoreTest, ReplaceAppendsWhenMissingAndRemoves) {
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(2, 1)), 2);
  ASSERT_EQ(store_.replace_sub_record(2, kKey2, iota_words(3, 7)), 0);
  EXPECT_EQ(store_.sub_record_size(2, 2), 4);
  ASSERT_EQ(store_.remove_sub_record(2, kKey1), 0);
  EXPECT_EQ(store_.sub_record_size(2, 1), store::kNoMatch);
  // Removing what is not there changes nothing readable.
  ASSERT_EQ(store_.remove_sub_record(2, kKey1), 0);
  std::vector<store::SubRecordInfo> subs;
  ASSERT_EQ(store_.list_sub_records(2, subs), 0);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0].word_count, 4);
}

TEST_F(StoreTest, DisabledRecordsHideButKeepTheirChain) {
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(3, 1)), 2);
  EXPECT_EQ(store_.delete_or_disable(1, 2), 1);
  EXPECT_EQ(store_.delete_or_disable(1, 2), 0);  // already negative
  std::vector<uint32_t> got;
  EXPECT_EQ(store_.read_sub_records(2, 1, got), store::kMissing);
  struct Case {
    int record;
    int want;
  };
  const Case cases[] = {{2, store::kMissing}, {-2, 4}, {-10002, 4}, {1, store::kNoMatch}, {-1, store::kNoMatch},
                        {0, store::kNoMatch}};
  for (const Case& c : cases) EXPECT_EQ(store_.sub_record_size(c.record, 1), c.want) << c.record;
  // A replace keeps it disabled.
  ASSERT_EQ(store_.replace_sub_record(2, kKey1, iota_words(1, 5)), 0);
  store::IndexEntry e;
  ASSERT_EQ(store_.read_entry(2, e), 0);
  EXPECT_TRUE(e.disabled());
  EXPECT_EQ(store_.sub_record_size(-2, 1), 2);
  // Deleting a disabled record frees its chain.
  EXPECT_EQ(store_.delete_or_disable(2, 2), 0);
  EXPECT_EQ(data_header().free_head, -e.data_pointer);
  EXPECT_EQ(store_.sub_record_size(-2, 1), store::kMissing);
  EXPECT_EQ(store_.delete_or_disable(2, 1), 0);
}

TEST_F(StoreTest, RecordNumber10000IsRefused) {
  ASSERT_EQ(store_.close(), 0);
  // 9999 live entries all pointing at one chain.
  base::ByteWriter index;
  index.i32(9999); index.i32(9999 * 16); index.i32(0); index.i32(0);
  for (int i = 2; i <= 9999; ++i) { index.i32(8); index.u16(1); index.zeros(10); }
  store_test::spit(gea_, index.data());
  std::vector<uint8_t> data(264, 0);
  base::store_i32(data.data(), 264);
  base::store_u32(data.data() + 8, f(9999.0f));
  store_test::spit(dir_.file("model.geb"), data);
  ASSERT_EQ(store_.open(gea_), 0);
  EXPECT_EQ(store_.add_record(kModelFields, kKey1, iota_words(1)), store::kRefused);
  ASSERT_EQ(store_.close(), 0);
  EXPECT_EQ(slurp(gea_), index.data());
  EXPECT_EQ(slurp(dir_.file("model.geb")), data);
}

TEST_F(StoreTest, BeforeChangeHookRunsOnceAndCanRefuse) {
  int calls = 0;
  bool allow = false;
  store_.set_before_change_hook([&] { ++calls; return allow; });
  EXPECT_EQ(store_.add_record(kModelFields, kKey1, iota_words(1)), store::kHookFailed);
  EXPECT_EQ(store_.entry_count(), 1);
  allow = true;
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(1)), 2);
  ASSERT_EQ(store_.replace_sub_record(2, kKey1, iota_words(2)), 0);
  std::vector<uint32_t> got;
  ASSERT_EQ(store_.read_sub_records(2, 1, got), 2);
  EXPECT_EQ(calls, 2);
  // Reopening arms it again.
  ASSERT_EQ(store_.close(), 0);
  ASSERT_EQ(store_.open(gea_), 0);
  ASSERT_EQ(store_.delete_or_disable(1, 2), 1);
  EXPECT_EQ(calls, 3);
}

TEST_F(StoreTest, HookMaySwitchToAWorkingCopy) {
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(2)), 2);
  ASSERT_EQ(store_.close(), 0);
  const std::vector<uint8_t> original_index = slurp(gea_);
  ASSERT_EQ(store_.open(gea_), 0);
  const std::string copy = dir_.file("model~.gea");
  store_.set_before_change_hook([&] {
    if (store_.close() != 0) return false;
    std::filesystem::copy_file(gea_, copy);
    std::filesystem::copy_file(dir_.file("model.geb"), dir_.file("model~.geb"));
    return store_.open(copy) == 0;
  });
  ASSERT_EQ(store_.add_record(kModelFields, kKey2, iota_words(1)), 3);
  EXPECT_EQ(store_.path(), copy);
  EXPECT_EQ(slurp(gea_), original_index);
  EXPECT_EQ(slurp(copy).size(), 48u);
}

TEST_F(StoreTest, FailedWriteIsReportedAndLeavesFilesWhole) {
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(2)), 2);
  const std::vector<uint8_t> before = slurp(dir_.file("model.geb"));
  // Let the data file not grow: the append of a new record's blocks must fail.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = old;
  tight.rlim_cur = before.size();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  int r = store_.add_record(kModelFields, kKey1, iota_words(500));
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(r, store::kIoError);
  EXPECT_FALSE(store_.last_error().empty());
}

TEST_F(StoreTest, FixUpOfMotionRecords) {
  const std::array<int32_t, 1> k5 = {5}, k6 = {6}, k8 = {8};
  // Motion with a negative field at offset 10 and field 1 at offset 8.
  ASSERT_EQ(store_.add_record({3, 0, 1, -4, 0, 0}, k5, iota_words(2)), 2);
  ASSERT_EQ(store_.append_sub_record(2, k6, iota_words(1)), 0);
  ASSERT_EQ(store_.append_sub_record(2, k5, iota_words(1)), 0);
  ASSERT_EQ(store_.append_sub_record(2, k8, iota_words(1)), 0);
  // Not a motion: untouched.
  ASSERT_EQ(store_.add_record({2, 0, 1, -4, 0, 0}, k5, iota_words(2)), 3);
  EXPECT_EQ(store_.fix_up_motion_records(), 1);
  store::IndexEntry e;
  ASSERT_EQ(store_.read_entry(2, e), 0);
  EXPECT_EQ(e.fields[3], 1);
  EXPECT_EQ(store_.sub_record_size(2, 5), store::kNoMatch);
  EXPECT_EQ(store_.sub_record_size(2, 6), store::kNoMatch);
  EXPECT_EQ(store_.sub_record_size(2, 8), 2);
  ASSERT_EQ(store_.read_entry(3, e), 0);
  EXPECT_EQ(e.fields[3], -4);
  EXPECT_EQ(store_.sub_record_size(3, 5), 3);
  EXPECT_EQ(store_.fix_up_motion_records(), 0);
}

std::vector<uint32_t> name_words(const std::string& name) {
  std::string padded = name + '\0';
  while (padded.size() % 4) padded.push_back(' ');
  std::vector<uint32_t> words(padded.size() / 4);
  for (size_t i = 0; i < padded.size(); ++i) words[i / 4] |= uint32_t(uint8_t(padded[i])) << (8 * (i % 4));
  return words;
}

TEST_F(StoreTest, MotionNameSearchIgnoresCaseAndDeadRecords) {
  const std::array<int32_t, 1> k8 = {8};
  const std::array<int16_t, 6> motion = {3, 0, 0, 0, 0, 0};
  ASSERT_EQ(store_.add_record(motion, k8, name_words("Walk")), 2);
  ASSERT_EQ(store_.add_record({2, 0, 0, 0, 0, 0}, k8, name_words("Jump")), 3);  // not a motion
  ASSERT_EQ(store_.add_record(motion, k8, name_words("Run")), 4);
  ASSERT_EQ(store_.add_record(motion, k8, name_words("Fly")), 5);
  ASSERT_EQ(store_.delete_or_disable(1, 5), 1);
  struct Case {
    const char* name;
    int want;
  };
  const Case cases[] = {{"walk", 2}, {"WALK", 2}, {"Walk ", 0}, {"Wal", 0}, {"Jump", 0}, {"rUN", 4}, {"Fly", 0}};
  for (const Case& c : cases) EXPECT_EQ(store_.find_motion_name(c.name), c.want) << c.name;
}

TEST_F(StoreTest, KindSearchSkipsDisabledAndDeletedRecords) {
  const std::array<int32_t, 1> k1 = {1};
  EXPECT_EQ(store_.find_record_of_kind(6), 0);
  ASSERT_EQ(store_.add_record({6, 0, 0, 0, 0, 0}, k1, iota_words(3)), 2);
  ASSERT_EQ(store_.add_record({6, 0, 0, 0, 0, 0}, k1, iota_words(3)), 3);
  ASSERT_EQ(store_.add_record({3, 0, 0, 0, 0, 0}, k1, iota_words(3)), 4);
  EXPECT_EQ(store_.find_record_of_kind(6), 2);
  ASSERT_EQ(store_.delete_or_disable(1, 2), 1);  // disabled
  EXPECT_EQ(store_.find_record_of_kind(6), 3);
  ASSERT_EQ(store_.delete_or_disable(2, 3), 1);  // deleted
  EXPECT_EQ(store_.find_record_of_kind(6), 0);
  EXPECT_EQ(store_.find_record_of_kind(3), 4);
}

TEST_F(StoreTest, CompactionKeepsNumbersContentAndDisabledState) {
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(100, 1)), 2);
  ASSERT_EQ(store_.add_record({3, 0, 0, 0, 0, 0}, kKey2, iota_words(5, 7)), 3);
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(3)), 4);
  ASSERT_EQ(store_.append_sub_record(3, kKey3, iota_words(2, 50)), 0);
  ASSERT_EQ(store_.append_sub_record(3, kKey1, iota_words(2, 60)), 0);
  ASSERT_EQ(store_.sub_record_size(3, 3, -1), 3);
  ASSERT_EQ(store_.delete_or_disable(2, 2), 1);
  ASSERT_EQ(store_.delete_or_disable(1, 3), 1);
  ASSERT_EQ(store_.close(), 0);

  std::string error;
  ASSERT_EQ(RecordStore::compact(gea_, &error), 0) << error;
  EXPECT_FALSE(std::filesystem::exists(gea_ + ".cmp~"));
  // Index header: count kept, free-entry search (entry 2 is deleted: 16), data end, 0.
  std::vector<uint8_t> idx = slurp(gea_);
  ASSERT_EQ(idx.size(), 64u);
  EXPECT_EQ(base::load_i32(idx.data()), 4);
  EXPECT_EQ(base::load_i32(idx.data() + 4), 16);
  EXPECT_EQ(base::load_i32(idx.data() + 8), 520);
  EXPECT_EQ(base::load_i32(idx.data() + 16), store::kDeletedPointer);
  EXPECT_EQ(base::load_i32(idx.data() + 32), -8);   // disabled, chain first in the new file
  EXPECT_EQ(base::load_i32(idx.data() + 48), 264);
  EXPECT_EQ(slurp(dir_.file("model.geb")).size(), 520u);

  ASSERT_EQ(store_.open(gea_), 0);
  store::IndexHeader h;
  ASSERT_EQ(store_.read_header(h), 0);
  EXPECT_EQ(h.size, 64);  // corrected on open
  std::vector<store::SubRecordInfo> subs;
  ASSERT_EQ(store_.list_sub_records(3, subs, true), 0);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0].data, iota_words(5, 7));
  EXPECT_EQ(subs[1].data, iota_words(2, 60));
  std::vector<uint32_t> got;
  EXPECT_EQ(store_.read_sub_records(4, 1, got), 3);
  EXPECT_EQ(store_.read_sub_records(3, 2, got), store::kMissing);
  EXPECT_EQ(store_.add_record(kModelFields, kKey1, iota_words(1)), 2);
}

TEST(StoreFiles, OperationsOnAClosedStoreReport) {
  RecordStore s;
  std::vector<uint32_t> out;
  EXPECT_EQ(s.add_record(kModelFields, kKey1, iota_words(1)), store::kNotOpen);
  EXPECT_EQ(s.read_sub_records(2, 1, out), store::kNotOpen);
  EXPECT_EQ(s.replace_sub_record(2, kKey1, iota_words(1)), store::kNotOpen);
  EXPECT_EQ(s.delete_or_disable(2, 2), store::kNotOpen);
  EXPECT_EQ(s.open("/nonexistent/x.gea"), store::kNoFile);
  EXPECT_EQ(RecordStore::compact("/nonexistent/x.gea"), store::kNoFile);
}

TEST_F(StoreTest, ReadOnlyStoreRefusesChanges) {
  ASSERT_EQ(store_.add_record(kModelFields, kKey1, iota_words(1)), 2);
  ASSERT_EQ(store_.close(), 0);
  ASSERT_EQ(store_.open(gea_, store::OpenMode::kReadOnly), 0);
  EXPECT_EQ(store_.add_record(kModelFields, kKey1, iota_words(1)), store::kRefused);
  EXPECT_EQ(store_.sub_record_size(2, 1), 2);
}

TEST_F(StoreTest, KeysAndCountsOutsideTheFormatAreRefused) {
  const std::array<int32_t, 2> bad_order = {3, 0};
  const std::array<int32_t, 2> two_word = {0, 4};
  EXPECT_EQ(store_.add_record(kModelFields, std::span<const int32_t>(), iota_words(1)), store::kRefused);
  EXPECT_EQ(store_.add_record(kModelFields, bad_order, iota_words(1)), store::kRefused);
  // 9998 data words + one key word would give a count word equal to the end mark.
  EXPECT_EQ(store_.add_record(kModelFields, kKey1, iota_words(9998)), store::kRefused);
  ASSERT_EQ(store_.add_record(kModelFields, two_word, iota_words(2, 3)), 2);
  std::vector<uint32_t> got;
  EXPECT_EQ(store_.read_sub_records(2, two_word, got), 2);
  EXPECT_EQ(store_.read_sub_records(2, 4, got), 0);
}

}  // namespace
