// Random sequences of store operations against a plain in-memory model of the records.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "store/record_store.h"
#include "store_test_util.h"

namespace {

using store::RecordStore;

// One stored piece of a record. Two in the same record may carry the same key, and their order
// matters.
struct SubRecord {
  int32_t key;
  std::vector<uint32_t> data;
};

// A disabled record keeps its sub-records and can still be changed, but reading it by key reports
// kMissing. A deleted one loses them, and its number can be given out again.
enum class State { kLive, kDisabled, kDeleted };

struct ModelRecord {
  State state = State::kLive;
  std::vector<SubRecord> subs;
};

// What the store should hold. Record numbers start at 2, so records[i] stands for record i + 2,
// and a deleted record keeps its slot so that later numbers don't shift.
class Model {
 public:
  // The number the store gives a new record: the first deleted entry, else a new one.
  int next_number() const {
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].state == State::kDeleted) return int(i) + 2;
    return int(records.size()) + 2;
  }
  // Grows the list when n is one past the end: with two records, n = 4 gives index 2 and a resize
  // to 3. Growing can move the records, so a reference from an earlier call must not be kept
  // across it.
  ModelRecord& at(int n) {
    if (size_t(n - 2) >= records.size()) records.resize(size_t(n - 1));
    return records[size_t(n - 2)];
  }
  std::vector<ModelRecord> records;
};

// Gives the first match, or end(). Duplicates further on are left alone, which is what the store
// is expected to do in replace, remove and mark-deleted.
std::vector<SubRecord>::iterator find_key(std::vector<SubRecord>& subs, int32_t key) {
  return std::find_if(subs.begin(), subs.end(), [&](const SubRecord& s) { return s.key == key; });
}

// Compares the whole store with the model, both by listing and by key. A failed ASSERT leaves only
// this function, so the caller has to look for failures itself.
void check_same(RecordStore& store, Model& model, const std::string& when) {
  ASSERT_EQ(store.entry_count(), int(model.records.size()) + 1) << when;
  for (size_t i = 0; i < model.records.size(); ++i) {
    const int n = int(i) + 2;
    const ModelRecord& m = model.records[i];
    std::vector<store::SubRecordInfo> subs;
    int r = store.list_sub_records(n, subs, true);
    if (m.state == State::kDeleted) {
      EXPECT_EQ(r, store::kMissing) << when << " record " << n;
      continue;
    }
    ASSERT_EQ(r, 0) << when << " record " << n << ": " << store.last_error();
    std::vector<const store::SubRecordInfo*> live;
    // Sub-records marked deleted in place are still listed with a flag, while the model has
    // dropped them, so they are filtered out before comparing.
    for (const auto& s : subs)
      if (!s.deleted) live.push_back(&s);
    ASSERT_EQ(live.size(), m.subs.size()) << when << " record " << n;
    for (size_t k = 0; k < live.size(); ++k) {
      EXPECT_EQ(live[k]->key, std::vector<int32_t>{m.subs[k].key}) << when;
      EXPECT_EQ(live[k]->data, m.subs[k].data) << when;
    }
    // These are all the keys the test uses. A read joins every match in order, while the size is
    // that of the first match plus one: matches of 3 and 5 words give a read of 8 and a size of 4.
    for (int32_t key = 1; key <= 4; ++key) {
      std::vector<uint32_t> got;
      int want_size = store::kNoMatch;
      std::vector<uint32_t> want;
      for (const SubRecord& s : m.subs) {
        if (s.key != key) continue;
        want.insert(want.end(), s.data.begin(), s.data.end());
        // kNoMatch doubles as "nothing found yet", so later duplicates don't change the expected
        // size.
        if (want_size == store::kNoMatch) want_size = int(s.data.size()) + 1;
      }
      if (m.state == State::kDisabled) {
        EXPECT_EQ(store.read_sub_records(n, key, got, 100), store::kMissing) << when;
      } else {
        EXPECT_EQ(store.read_sub_records(n, key, got, 100), int(want.size())) << when;
        EXPECT_EQ(got, want) << when;
      }
      // Unlike the read above, this call with a negated number is expected to find sub-records in
      // a disabled record too.
      EXPECT_EQ(store.sub_record_size(-n, key), want_size) << when << " record " << n << " key " << key;
    }
  }
}

TEST(StoreProperty, RandomOperationsMatchAPlainModel) {
  store_test::ScratchDir dir;
  const std::string gea = dir.file("p.gea");
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    ASSERT_EQ(RecordStore::create_empty(gea), 0);
    RecordStore store;
    ASSERT_EQ(store.open(gea), 0);
    Model model;
    // The seed fixes the run, so the seed and step in a failure message are enough to repeat it
    // with the same standard library.
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto random_data = [&] {
      // Lengths around block boundaries matter most: 0..200 words.
      std::vector<uint32_t> d(size_t(pick(0, 200)));
      for (uint32_t& w : d) w = uint32_t(rng());
      return d;
    };
    auto existing = [&]() -> int { return model.records.empty() ? 2 : pick(2, int(model.records.size()) + 1); };
    for (int step = 0; step < 150; ++step) {
      const int op = pick(0, 9);
      // With only four keys, duplicates and hits on existing sub-records come up often.
      const int32_t key = pick(1, 4);
      const std::array<int32_t, 1> k = {key};
      std::string when = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " op " +
                         std::to_string(op);
      // An empty model forces an add, so the operations below have a record to work on.
      if (op <= 1 || model.records.empty()) {
        auto data = random_data();
        // Must be asked before the model changes, since at(want) fills the very slot that
        // next_number() found.
        int want = model.next_number();
        ASSERT_EQ(store.add_record({1, 0, 0, 0, 0, 0}, k, data), want) << when << store.last_error();
        model.at(want) = ModelRecord{State::kLive, {{key, data}}};
        continue;
      }
      const int n = existing();
      ModelRecord& m = model.at(n);
      const bool gone = m.state == State::kDeleted;
      switch (op) {
        // Appending never looks for an existing key, so this is where duplicates come from.
        case 2: {
          auto data = random_data();
          ASSERT_EQ(store.append_sub_record(n, k, data), gone ? store::kMissing : 0) << when;
          if (!gone) m.subs.push_back({key, data});
          break;
        }
        case 3:
        case 4: {
          auto data = random_data();
          ASSERT_EQ(store.replace_sub_record(n, k, data), gone ? store::kMissing : 0) << when;
          if (gone) break;
          // A replaced sub-record keeps its place in the order; a key not found goes to the end.
          auto it = find_key(m.subs, key);
          if (it == m.subs.end()) m.subs.push_back({key, data});
          else it->data = data;
          break;
        }
        case 5: {
          // Returns 0 even when no sub-record has the key.
          ASSERT_EQ(store.remove_sub_record(n, k), gone ? store::kMissing : 0) << when << store.last_error();
          auto it = find_key(m.subs, key);
          if (!gone && it != m.subs.end()) m.subs.erase(it);
          break;
        }
        case 6: {
          // Mark the first match deleted in place.
          auto it = find_key(m.subs, key);
          // The result is the size before marking, plus one: 7 words give 8.
          int want = gone || it == m.subs.end() ? (gone ? store::kMissing : store::kNoMatch) : int(it->data.size()) + 1;
          ASSERT_EQ(store.sub_record_size(-n, key, -1), want) << when;
          if (!gone && it != m.subs.end()) m.subs.erase(it);
          break;
        }
        case 7:
          // The result is 1 only for a live record. A disabled one gives 0 yet still becomes
          // deleted, so the model changes state either way.
          ASSERT_EQ(store.delete_or_disable(2, n), m.state == State::kLive ? 1 : 0) << when;
          m.state = State::kDeleted;
          m.subs.clear();
          break;
        case 8:
          ASSERT_EQ(store.delete_or_disable(1, n), m.state == State::kLive ? 1 : 0) << when;
          if (m.state == State::kLive) m.state = State::kDisabled;
          break;
        default: {
          // Compaction works on the closed files by path. The model stays as it is, because record
          // numbers and contents must come through unchanged.
          ASSERT_EQ(store.close(), 0);
          std::string error;
          ASSERT_EQ(RecordStore::compact(gea, &error), 0) << when << error;
          ASSERT_EQ(store.open(gea), 0) << when << store.last_error();
          break;
        }
      }
      // Reopening regularly checks what reached the files, not just what the open store remembers.
      if (step % 10 == 9) {
        ASSERT_EQ(store.close(), 0);
        ASSERT_EQ(store.open(gea), 0) << when << store.last_error();
      }
      check_same(store, model, when);
      // Stops at the first mismatch, before it sets off more failures in later steps.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
