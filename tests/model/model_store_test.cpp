/*
 * Checks how a model and its settings travel between a tri file and the record store. The fixture
 * writes a cube file and opens an empty store beside it; the tests then load from the file, or add
 * records by hand and load from the store. They cover which source wins, which settings fall back
 * to defaults, what is reported when the stored record is unusable, and the removal of the files.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "base/notify.h"
#include "model/connectivity.h"
#include "model/model_file.h"
#include "model/model_open.h"
#include "model/model_record.h"
#include "model/tri_file.h"
#include "model_fixtures.h"
#include "store/record_store.h"

namespace model {
namespace {

namespace fs = std::filesystem;

// The process id in the folder name keeps test runs in parallel processes apart. The store stays
// open for the test body and is closed before its folder is removed.
class ModelStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qor_model_store_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    tri_ = (dir_ / "cube.tri").string();
    gea_ = (dir_ / "cube.gea").string();
    ASSERT_TRUE(base::safe_write(
        tri_, encode_tri_v1(model_test::cube_vertices(), model_test::cube_indices())));
    ASSERT_GE(store::RecordStore::create_empty(gea_), 0);
    ASSERT_GE(st_.open(gea_), 0);
  }
  void TearDown() override {
    st_.close();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string tri_, gea_;
  store::RecordStore st_;
};

TEST_F(ModelStore, FirstOpenWritesModelAndConnectivityRecords) {
  ModelState s;
  // With false as the third argument the geometry comes from the tri file and is written to the
  // store; the tests that pass true take it from the store.
  ASSERT_EQ(load_model(tri_, st_, false, 1, s), ReadStatus::kOk);
  std::vector<uint32_t> words;
  // A header of 4 floats and 24 floats for each of the 12 triangles, 292 words in all.
  ASSERT_EQ(st_.read_sub_records(kModelRecord, kGeometryKey, words), 4 + 24 * 12);
  // Entry 1 holds the model as read; the normal repair only changes memory.
  TriFile f;
  ASSERT_TRUE(parse_tri(encode_tri_v1(model_test::cube_vertices(), model_test::cube_indices()), f));
  const std::vector<float> as_read = build_model(f, 1);
  // Comparing bit patterns demands an exact copy, where a float comparison would treat 0.0 and
  // -0.0 as equal.
  for (size_t i = 0; i < words.size(); ++i) ASSERT_EQ(words[i], base::float_bits(as_read[i])) << i;
  store::IndexEntry e;
  ASSERT_GE(st_.read_entry(kModelRecord, e), 0);
  EXPECT_EQ(e.kind(), kModelRecordKind);
  ASSERT_GE(st_.read_entry(kConnectivityRecord, e), 0);
  EXPECT_EQ(e.kind(), kConnectivityKind);
  Connectivity back;
  ASSERT_TRUE(read_connectivity(st_, 12, back));
  const Connectivity built = build_connectivity(model_test::cube_indices());
  EXPECT_EQ(back.triangle_edges, built.triangle_edges);
  EXPECT_EQ(back.edges, built.edges);
  // Integers are stored as raw bits: entry 1 starts with the count 36, not 36.0f.
  ASSERT_GE(st_.read_sub_records(kConnectivityRecord, kTriangleEdgesKey, words), 1);
  // 36 is three edge numbers for each of 12 triangles. Written as a float it would read back as
  // the word 0x42100000.
  EXPECT_EQ(words[0], 36u);
  EXPECT_EQ(s.settings.colour[0], 0.831f);
  EXPECT_EQ(s.settings.display_scale, -1.0f);
  // Two floats for each of the cube's 8 vertices.
  EXPECT_EQ(s.uv_cache.size(), 16u);
}

// The stored model wins over the file, with its own triangle count and
// texture coordinates; present settings entries are read, missing ones defaulted.
TEST_F(ModelStore, StoredModelRecordOverridesTheFile) {
  // Fourteen triangles against the file's twelve, so the sizes checked below show which source was
  // used.
  std::vector<float> stored(4 + 24 * 14, 0.5f);
  stored[0] = 8;
  stored[1] = 0;
  stored[2] = 14;
  stored[3] = 1;
  const int32_t key = kGeometryKey;
  // The record must land at kModelRecord, where the loader looks for it; in the empty store the
  // first record added does.
  ASSERT_EQ(st_.add_record({kModelRecordKind, 0, 0, 0, 0, 0}, std::span<const int32_t>(&key, 1),
                           std::span<const float>(stored)),
            kModelRecord);
  const float colour[3] = {0.1f, 0.2f, 0.3f};
  const int32_t colour_key = kColourKey;
  ASSERT_GE(st_.append_sub_record(kModelRecord, std::span<const int32_t>(&colour_key, 1),
                                  std::span<const float>(colour)),
            0);
  ModelState s;
  // Set before loading, because the store holds no ambient entry and the value must survive the
  // load.
  s.settings.ambient = 1.0f;
  ASSERT_EQ(load_model(tri_, st_, true, 1, s), ReadStatus::kOk);
  EXPECT_EQ(s.model, stored);
  EXPECT_EQ(s.centres.size(), 14u * 4);
  EXPECT_EQ(s.indices.size(), 36u);  // the file's index array is still kept
  EXPECT_EQ(s.settings.colour[2], 0.3f);
  EXPECT_EQ(s.settings.light[2], 1000.0f);
  EXPECT_EQ(s.settings.background[0], 0.17f);
  EXPECT_EQ(s.settings.spot[0], 1000.0f);
  EXPECT_EQ(s.settings.ambient, 1.0f);  // missing flag leaves the current value
  EXPECT_FALSE(s.settings.has_travel);
  EXPECT_EQ(s.settings.view, default_view());
}

TEST_F(ModelStore, StoredSettingsThatAreNoNumbersOpenWithTheirDefaults) {
  // A view zoomed past infinity and a colour gone undefined, next to a good light.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  std::array<float, 12> view{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  view[4] = inf;
  // One bad component is enough to discard a whole entry: colour must come back as the full
  // default, not as 0.1 and 0.3 around a replaced middle value.
  const float colour[3] = {0.1f, nan, 0.3f}, light[3] = {1, 2, 3}, scale[1] = {inf}, offset[3] = {0, -inf, 0};
  // The view creates the record, and the other settings are appended to it as further entries
  // under their own keys.
  const int32_t first_key = kViewKey;
  ASSERT_EQ(st_.add_record({kModelRecordKind, 0, 0, 0, 0, 0}, std::span<const int32_t>(&first_key, 1),
                           std::span<const float>(view)),
            kModelRecord);
  const auto append = [&](int32_t key, std::span<const float> values) {
    ASSERT_GE(st_.append_sub_record(kModelRecord, std::span<const int32_t>(&key, 1), values), 0);
  };
  append(kColourKey, colour);
  append(kLightKey, light);
  append(kScaleKey, scale);
  append(kOffsetKey, offset);
  ModelSettings settings;
  load_settings(st_, settings);
  ModelSettings defaults;
  apply_default_settings(defaults);
  EXPECT_EQ(settings.view, defaults.view);
  EXPECT_EQ(settings.colour, defaults.colour);
  EXPECT_EQ(settings.display_scale, defaults.display_scale);
  EXPECT_EQ(settings.offset, defaults.offset);
  EXPECT_EQ(settings.light, (std::array<float, 3>{1, 2, 3})) << "finite entries are read as stored";
}

TEST_F(ModelStore, StoreWithoutAUsableModelRecordFailsWithMessage14) {
  std::vector<int> shown;
  // The handler refers to the local list, so it has to be cleared before the test returns.
  base::set_message_handler([&](int code, const std::string&) {
    shown.push_back(code);
    return base::kAnswerOk;
  });
  ModelState s;
  // The store is still empty here, so the lookup finds no record at all.
  EXPECT_EQ(read_model_file(tri_, &st_, true, 1, s), ReadStatus::kNoModelRecord);
  // A record whose triangle count claims more than the entry holds.
  const std::vector<float> lying = {8, 0, 5, 1, 0, 0};
  const int32_t key = kGeometryKey;
  st_.add_record({kModelRecordKind, 0, 0, 0, 0, 0}, std::span<const int32_t>(&key, 1),
                 std::span<const float>(lying));
  EXPECT_EQ(read_model_file(tri_, &st_, true, 1, s), ReadStatus::kNoModelRecord);
  base::set_message_handler({});
  EXPECT_EQ(shown, (std::vector<int>{14, 14}));
  EXPECT_TRUE(s.model.empty());
}

TEST_F(ModelStore, DeleteModelFilesRemovesAllThreeAndAnnounces) {
  // The fixture's own store still has cube.gea open, so it is closed before the files are deleted.
  // TearDown closes it a second time.
  st_.close();
  std::vector<int> shown;
  base::set_message_handler([&](int code, const std::string&) {
    shown.push_back(code);
    return base::kAnswerOk;
  });
  EXPECT_TRUE(delete_model_files(tri_, true));
  base::set_message_handler({});
  // One message covers the whole deletion, not one per file.
  EXPECT_EQ(shown, (std::vector<int>{47}));
  for (const char* name : {"cube.tri", "cube.gea", "cube.geb"}) EXPECT_FALSE(fs::exists(dir_ / name));
}

}  // namespace
}  // namespace model
