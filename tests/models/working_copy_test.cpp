/*
 * Checks that edits to a store stay in a car~ pair of files until they are committed, and that
 * files left by a broken-off run are finished, kept or removed. The fixture creates an empty store
 * in a temporary folder and records message codes. Tests that edit call open_store() first,
 * because it arms the copying that the next add() triggers. The others call tidy_leftovers(),
 * settle_working_copy() or compress_model() by path and judge the result from the files on disk.
 */
#include "models/working_copy.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "base/notify.h"
#include "base/safe_write.h"
#include "models_fixture.h"
#include "store/record_store.h"
#include "support/headless.h"

namespace models {
namespace {

namespace fs = std::filesystem;

const std::array<int16_t, 6> kFields{1, 0, 0, 0, 0, 0};

class WorkingCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qortest::temp_folder("models-wc");
    gea_ = dir_ + "/car.gea";
    geb_ = dir_ + "/car.geb";
    ASSERT_GE(store::RecordStore::create_empty(gea_), 0);
    base::set_message_handler([this](int code, const std::string&) {
      messages_.push_back(code);
      return base::kAnswerOk;
    });
  }
  // The store is released before its folder is deleted, and the handler is cleared because it
  // captures this fixture, which is destroyed next.
  void TearDown() override {
    s_.store.reset();
    base::set_message_handler({});
    fs::remove_all(dir_);
  }
  // Adds a record with one float under key 3.
  int add(store::RecordStore& st, float v) {
    const int32_t key = 3;
    // Returns the new record's number: 2 for the first record in an empty store, then 3, which is
    // why the tests expect those values.
    return st.add_record(kFields, std::span<const int32_t>(&key, 1), std::span<const float>(&v, 1));
  }
  // Arming comes last because it needs the opened store and its path in s_. It makes no copy by
  // itself; the first change does.
  void open_store() {
    s_.store = std::make_shared<store::RecordStore>();
    s_.store_path = gea_;
    ASSERT_GE(s_.store->open(gea_), 0);
    arm_working_copy(s_);
  }
  std::vector<uint8_t> bytes(const std::string& p) {
    std::vector<uint8_t> b;
    base::read_file(p, b);
    return b;
  }

  std::string dir_, gea_, geb_;
  ModelsState s_;
  std::vector<int> messages_;
};

TEST_F(WorkingCopy, ChangesGoToTheCopyUntilCommitted) {
  // Read before opening, so the later comparison also covers what opening and arming do to the
  // file.
  const auto before = bytes(gea_);
  open_store();
  ASSERT_EQ(add(*s_.store, 1.5f), 2);
  EXPECT_EQ(s_.working_copy, dir_ + "/car~.gea");
  EXPECT_TRUE(fs::exists(dir_ + "/car~.geb"));
  EXPECT_EQ(bytes(gea_), before) << "the store itself is never written while a copy is active";
  // Set by hand so that the check after the commit shows the flag being cleared.
  s_.new_import = true;
  ASSERT_TRUE(commit_working_copy(s_, true));
  EXPECT_FALSE(fs::exists(dir_ + "/car~.gea"));
  EXPECT_FALSE(fs::exists(dir_ + "/car~.geb"));
  EXPECT_TRUE(s_.working_copy.empty());
  EXPECT_FALSE(s_.new_import);
  ASSERT_TRUE(s_.store->is_open());
  EXPECT_EQ(s_.store->path(), gea_);
  float v = 0;
  // Reads record 2, key 3 through the reopened store; the result 1 is the number of floats read.
  ASSERT_EQ(s_.store->read_sub_records(2, 3, std::span<float>(&v, 1)), 1);
  EXPECT_EQ(v, 1.5f);
  // The next change starts a new copy.
  ASSERT_EQ(add(*s_.store, 2.5f), 3);
  EXPECT_FALSE(s_.working_copy.empty());
}

TEST_F(WorkingCopy, PlaceholderStoreIsWrittenWithoutCopy) {
  open_store();
  // Set after arming, so this passes only if the flag is looked at when the change happens.
  s_.placeholder = true;
  ASSERT_EQ(add(*s_.store, 1.0f), 2);
  EXPECT_TRUE(s_.working_copy.empty());
  EXPECT_FALSE(fs::exists(dir_ + "/car~.gea"));
}

// What an interrupted run can leave beside a store, and what opening makes of it.
struct LeftoverCase {
  const char* name;
  // The copy pair is car~.gea and car~.geb, the compressed pair ncar.gea and ncar.geb; index means
  // .gea and data means .geb.
  bool copy_index, copy_data, compressed_index, compressed_data;
  Leftover expected;
  bool index_replaced, data_replaced;  // the store's files were taken from the leftovers
};

class Leftovers : public WorkingCopy, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(Leftovers, AreFinishedOrRemoved) {
  const LeftoverCase& c = GetParam();
  // Writes exactly four bytes, so each text needs at least four characters. The texts differ from
  // real store content, so a replaced file shows up as changed bytes.
  auto plant = [&](bool on, const std::string& path, const char* text) {
    if (on) base::safe_write(path, std::vector<uint8_t>(text, text + 4));
  };
  plant(c.copy_index, dir_ + "/car~.gea", "CPIX");
  plant(c.copy_data, dir_ + "/car~.geb", "CPDT");
  plant(c.compressed_index, dir_ + "/ncar.gea", "NCIX");
  plant(c.compressed_data, dir_ + "/ncar.geb", "NCDT");
  const auto old_index = bytes(gea_), old_data = bytes(geb_);
  EXPECT_EQ(tidy_leftovers(gea_), c.expected);
  EXPECT_EQ(bytes(gea_) != old_index, c.index_replaced);
  EXPECT_EQ(bytes(geb_) != old_data, c.data_replaced);
  EXPECT_FALSE(fs::exists(dir_ + "/ncar.gea"));
  EXPECT_FALSE(fs::exists(dir_ + "/ncar.geb"));
  // Only a complete copy stays on disk, since it may hold changes that settle_working_copy() has
  // yet to keep or discard.
  const bool pair_left = c.expected == Leftover::kUnsavedChanges;
  EXPECT_EQ(fs::exists(dir_ + "/car~.gea"), pair_left);
  EXPECT_EQ(fs::exists(dir_ + "/car~.geb"), pair_left);
}

// The index file goes first in each step, so a lone index means the step had barely begun and it
// is dropped. A lone data file means the index is already in place, so the data file must follow:
// CommitHalfDone replaces only car.geb. A full compressed pair replaces both files.
INSTANTIATE_TEST_SUITE_P(
    Cases, Leftovers,
    ::testing::Values(
        LeftoverCase{"Nothing", false, false, false, false, Leftover::kNone, false, false},
        LeftoverCase{"CopyStartedIndexOnly", true, false, false, false, Leftover::kNone, false, false},
        LeftoverCase{"CompleteCopy", true, true, false, false, Leftover::kUnsavedChanges, false, false},
        LeftoverCase{"CommitHalfDone", false, true, false, false, Leftover::kNone, false, true},
        LeftoverCase{"CompressHalfStaged", false, false, true, false, Leftover::kNone, false, false},
        LeftoverCase{"CompressStaged", false, false, true, true, Leftover::kNone, true, true},
        LeftoverCase{"CompressHalfRenamed", false, false, false, true, Leftover::kNone, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WorkingCopy, SettleKeepsOrDiscardsACompleteCopy) {
  // The first pass keeps record 2, so the second adds record 3 and discards it; hence the check
  // for at least 2.
  for (bool keep : {true, false}) {
    open_store();
    ASSERT_GE(add(*s_.store, keep ? 7.0f : 8.0f), 2);
    // Closing without a commit and forgetting the copy's name imitates a run that ended with
    // unsaved changes.
    s_.store->close();
    s_.working_copy.clear();
    ASSERT_EQ(tidy_leftovers(gea_), Leftover::kUnsavedChanges);
    const auto old_index = bytes(gea_);
    ASSERT_TRUE(settle_working_copy(gea_, keep));
    EXPECT_FALSE(fs::exists(dir_ + "/car~.gea"));
    EXPECT_FALSE(fs::exists(dir_ + "/car~.geb"));
    EXPECT_EQ(bytes(gea_) != old_index, keep);
  }
}

TEST_F(WorkingCopy, CompressRenamesBeforeItAnnouncesAndKeepsContent) {
  open_store();
  store::RecordStore& st = *s_.store;
  for (int i = 0; i < 6; ++i) ASSERT_GE(add(st, float(i)), 2);
  ASSERT_EQ(st.delete_or_disable(2, 3), 1);
  const int32_t key = 3;
  const std::vector<float> big(300, 1.0f);
  // Growing record 4 from one float to 300, after the deletion above, gives compression space to
  // reclaim; the size check below depends on it.
  ASSERT_GE(st.replace_sub_record(4, std::span<const int32_t>(&key, 1), std::span<const float>(big)), 0);
  // compress_model() works from the files on disk, so the edits must reach car.gea and car.geb
  // before content and size are measured.
  ASSERT_TRUE(commit_working_copy(s_, false));
  models_test::StoreContent before, after;
  ASSERT_TRUE(models_test::read_content(gea_, before));
  const auto old_size = fs::file_size(geb_);
  bool in_place_when_announced = false;
  // Looks at the disk from inside the message call: the smaller data file must already be in place
  // and the ncar pair gone.
  base::set_message_handler([&](int code, const std::string&) {
    messages_.push_back(code);
    in_place_when_announced = fs::file_size(geb_) < old_size && !fs::exists(dir_ + "/ncar.gea") &&
                              !fs::exists(dir_ + "/ncar.geb");
    return base::kAnswerOk;
  });
  // No car.tri exists here; the path only serves to find the store beside it.
  ASSERT_EQ(compress_model(dir_ + "/car.tri"), kDone);
  EXPECT_EQ(messages_, std::vector<int>{kMessageCompressed});
  EXPECT_TRUE(in_place_when_announced);
  ASSERT_TRUE(models_test::read_content(gea_, after));
  EXPECT_EQ(before, after);
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_TRUE(e.path().filename() == "car.gea" || e.path().filename() == "car.geb") << e.path();
}

TEST_F(WorkingCopy, CompressWithoutIndexFileSaysSoAndTouchesNothing) {
  fs::remove(gea_);
  EXPECT_EQ(compress_model(dir_ + "/car.tri"), kFailed);
  EXPECT_EQ(messages_, std::vector<int>{kMessageMissingFile});
  EXPECT_TRUE(fs::exists(geb_));
}

}  // namespace
}  // namespace models
