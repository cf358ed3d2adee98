/*
 * Checks that texture slots survive being stored as a record of 32-bit words and read back, and
 * that slot edits keep their side tables in step. Record tests fill a TextureSet or raw key and
 * word entries, put them in a fresh store file, and compare the bytes or the set read back.
 * Damaged structure must reject the whole record, while unusable optional values are dropped and
 * the rest is kept. The slot edit tests work on sets in memory and need no store.
 */
#include "texture/texture_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "base/le_io.h"
#include "base/notify.h"
#include "core/state.h"
#include "store/record_store.h"
#include "texture/textures.h"
#include "texture/wraps.h"

namespace texture {
namespace {

namespace fs = std::filesystem;

// A failed read is reported here and returns what was read so far, so two unreadable files cannot
// pass a comparison unnoticed.
std::vector<uint8_t> file_bytes(const fs::path& p) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(base::read_file(p, out)) << p;
  return out;
}

// Entries hold raw words, so a float goes in as its bit pattern rather than converted to an
// integer.
uint32_t f(float v) { return base::float_bits(v); }

class TextureRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("qor_texture_record_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Reusing a name within a test, as the damage loop does, relies on create_empty succeeding over
  // an existing file.
  std::string store_path(const char* name) {
    const std::string p = (dir_ / name).string();
    EXPECT_EQ(store::RecordStore::create_empty(p), 0);
    return p;
  }
  fs::path dir_;
};

// Three slots: the default list, a whole-triangle texture, and one cut by two planes;
// slot 2 is transparent and a material table is present.
TextureSet three_slots() {
  TextureSet set;
  set.slot_list.push_back({"default.bmp", {1, 4}, {0.0f}});
  set.slot_list.push_back({"wood.jpg", {2}, {0.0f}});
  // The first value counts those after it: 13 = 1 plane count + 2 planes x 6 floats. Each plane is
  // a point and a direction, here x = 0 facing +x and x = 1 facing -x.
  std::vector<float> clip{13, 2, 0, 0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0};
  // A negative number marks a triangle drawn through the clip: 3 is whole, -4 is triangle 4 cut.
  set.slot_list.push_back({"/pics/brick.bmp", {3, -4}, clip});
  set.transparency = {2, 0.5f};
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < kMaterialFloats; ++k) set.materials.push_back(s == 0 && k == 0 ? -9999.0f : 0.1f * float(k));
  return set;
}

TEST_F(TextureRecord, WrittenRecordMatchesTheLayoutByteForByte) {
  const TextureSet set = three_slots();
  const std::string ours = store_path("ours.gea"), by_hand = store_path("hand.gea");
  {
    // The scope destroys this store before its files are read back for the comparison.
    store::RecordStore st;
    ASSERT_EQ(st.open(ours), 0);
    base::Result<int> r = write_texture_record(st, set);
    ASSERT_TRUE(r) << r.status().what;
    EXPECT_EQ(*r, 2);
  }
  {
    // The layout written word by word: int32 triangle lists, names in zero-padded
    // words (little-endian bytes), float clip data, transparency and materials.
    store::RecordStore st;
    ASSERT_EQ(st.open(by_hand), 0);
    auto key = [](int32_t k) { return std::vector<int32_t>{k}; };
    // Slot s takes keys 3s + 1 for triangles, 3s + 2 for the name and 3s + 3 for the clip, so slot
    // 2 uses 7, 8 and 9. Transparency gains a leading pair count in the record: {2, 0.5} becomes
    // {1, 2, 0.5}.
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> entries = {
        {1, {2, 1, 4}},
        {2, {0x61666564, 0x2e746c75, 0x00706d62}},  // "default.bmp\0"
        {3, {f(0)}},
        {4, {1, 2}},
        {5, {0x646f6f77, 0x67706a2e, 0}},  // "wood.jpg\0" and three zero bytes
        {6, {f(0)}},
        {7, {2, 3, uint32_t(-4)}},
        {8, {0x6369702f, 0x72622f73, 0x2e6b6369, 0x00706d62}},  // "/pics/brick.bmp\0"
        {9, {}},
        {1001, {f(1), f(2), f(0.5f)}},
        {1002, {}},
    };
    // Positions here count from 0: entries[8] is key 9 and entries[10] is key 1002.
    for (float v : set.slot_list[2].clip) entries[8].second.push_back(f(v));
    for (float v : set.materials) entries[10].second.push_back(f(v));
    // The first entry creates the record and the others are appended in list order; another order
    // could change the bytes being compared.
    const int record = st.add_record({6, 0, 0, 0, 0, 0}, key(entries[0].first), std::span<const uint32_t>(entries[0].second));
    ASSERT_EQ(record, 2);
    for (size_t i = 1; i < entries.size(); ++i)
      ASSERT_EQ(st.append_sub_record(record, key(entries[i].first), std::span<const uint32_t>(entries[i].second)), 0);
  }
  EXPECT_EQ(file_bytes(ours), file_bytes(by_hand));
  EXPECT_EQ(file_bytes(store::RecordStore::data_path_for(ours)), file_bytes(store::RecordStore::data_path_for(by_hand)));

  // Reading the hand-built file tests the reader independently of the writer.
  store::RecordStore st;
  ASSERT_EQ(st.open(by_hand, store::OpenMode::kReadOnly), 0);
  TextureSet back;
  // The 4 is the model's triangle count N; the cut triangle -4 is just within it, as its sign is
  // ignored for the range.
  ASSERT_TRUE(read_texture_record(st, 4, back));
  ASSERT_EQ(back.slot_list.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.slot_list[i].name, set.slot_list[i].name);
    EXPECT_EQ(back.slot_list[i].triangles, set.slot_list[i].triangles);
    EXPECT_EQ(back.slot_list[i].clip, set.slot_list[i].clip);
  }
  EXPECT_EQ(back.transparency, set.transparency);
  EXPECT_EQ(back.materials, set.materials);
}

// Writes a record of raw entries (key, words) for the damage cases.
void write_raw(store::RecordStore& st, const std::vector<std::pair<int32_t, std::vector<uint32_t>>>& entries) {
  // Stays -1 until the first entry has created the record that later entries join.
  int record = -1;
  for (const auto& [k, words] : entries) {
    const int32_t key = k;
    if (record < 0) record = st.add_record({6, 0, 0, 0, 0, 0}, std::span<const int32_t>(&key, 1), std::span<const uint32_t>(words));
    else st.append_sub_record(record, std::span<const int32_t>(&key, 1), std::span<const uint32_t>(words));
  }
}

TEST_F(TextureRecord, DamagedRecordsOpenUntexturedWithOneMessage) {
  const uint32_t name[] = {0x61666564, 0x2e746c75, 0x00706d62};
  const std::vector<uint32_t> good_name(name, name + 3);
  // Each case breaks one rule against N = 4. For example, {9, 1, 2} claims nine triangles but
  // holds two, and -7 fails because its magnitude exceeds 4.
  const struct {
    const char* what;
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> entries;
  } cases[] = {
      {"count beyond the entry", {{1, {9, 1, 2}}, {2, good_name}}},
      {"negative count", {{1, {uint32_t(-1)}}, {2, good_name}}},
      {"empty triangle list", {{1, {}}, {2, good_name}}},
      {"triangle number beyond N", {{1, {2, 1, 5}}, {2, good_name}}},
      {"clipped triangle beyond N", {{1, {1, uint32_t(-7)}}, {2, good_name}}},
      {"triangle number 0", {{1, {1, 0}}, {2, good_name}}},
      {"missing name", {{1, {1, 1}}}},
      {"name without its zero", {{1, {1, 1}}, {2, {0x61666564}}}},
  };
  for (const auto& c : cases) {
    const std::string path = store_path("damaged.gea");
    auto st = std::make_shared<store::RecordStore>();
    ASSERT_EQ(st->open(path), 0);
    write_raw(*st, c.entries);
    TextureSet set;
    EXPECT_FALSE(read_texture_record(*st, 4, set)) << c.what;
    EXPECT_TRUE(set.slot_list.empty()) << c.what;

    // Through the program's load: one message 57, nothing drawn textured.
    core::reset_state();
    core::State& s = core::writable_state();
    s.models.store = st;
    s.models.model_loaded = true;
    // The header's third number is the triangle count, matching the 4 passed to the direct read;
    // 24 floats per triangle follow.
    s.models.model.model = {0, 0, 4, 1};
    s.models.model.model.resize(4 + 24 * 4, 0.0f);
    std::vector<int> shown;
    base::set_message_handler([&](int code, const std::string&) {
      shown.push_back(code);
      return base::kAnswerOk;
    });
    // Damage gives -1, unlike a store with no texture record, for which the load returns 0.
    EXPECT_EQ(load_textures(), -1) << c.what;
    // The handler refers to this iteration's shown, so it must be removed before that vector goes
    // out of scope.
    base::set_message_handler({});
    EXPECT_EQ(shown, std::vector<int>{57}) << c.what;
    EXPECT_EQ(texture_count(), 0) << c.what;
    core::reset_state();
    st->close();
  }
}

TEST_F(TextureRecord, LooseValuesAreDroppedNotTrusted) {
  const std::string path = store_path("loose.gea");
  store::RecordStore st;
  ASSERT_EQ(st.open(path), 0);
  const std::vector<uint32_t> name{0x61666564, 0x2e746c75, 0x00706d62};
  write_raw(st, {{1, {2, 1, 2, 77}},        // a word after the list is ignored
                 {2, name},
                 {3, {f(40), f(3), f(1)}},  // clip sizes that do not fit: no clip
                 {4, {1, 3}},
                 {5, name},
                 {1000, {f(3), f(1), f(5), f(0)}},  // slot 5 does not exist
                 {1002, {f(1), f(2)}}});           // short material table
  TextureSet set;
  // The clip {40, 3, 1} claims 40 further values but has two, so it becomes {0}, the form for no
  // clip. In entry 1000, the 3 counts the listed slots 1, 5 and 0.
  ASSERT_TRUE(read_texture_record(st, 3, set));
  ASSERT_EQ(set.slot_list.size(), 2u);
  EXPECT_EQ(set.slot_list[0].triangles, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(set.slot_list[0].clip, std::vector<float>{0.0f});
  // The older entry gives every existing listed slot the opacity 0.25.
  EXPECT_EQ(set.transparency, (std::vector<float>{1, 0.25f, 0, 0.25f}));
  EXPECT_TRUE(set.materials.empty());
}

TEST(TextureSetChanges, DeletingASlotRenumbersTransparencyAndMaterials) {
  TextureSet set;
  for (int i = 0; i < 4; ++i) set.slot_list.push_back({"s" + std::to_string(i), {i + 1}, {0.0f}});
  // These are slot and opacity pairs. Deleting slot 2 removes its pair, turns 3 into 2 and leaves
  // 1 alone.
  set.transparency = {3, 0.5f, 2, 0.7f, 1, 0.2f};
  // Each slot's block is filled with its own number, so the 3 found later in block 2 proves the
  // whole block moved down.
  for (int s = 0; s < 4; ++s) set.materials.insert(set.materials.end(), kMaterialFloats, float(s));
  delete_slot(set, 2);
  ASSERT_EQ(set.slot_list.size(), 3u);
  EXPECT_EQ(set.slot_list[2].name, "s3");
  EXPECT_EQ(set.transparency, (std::vector<float>{2, 0.5f, 1, 0.2f}));
  ASSERT_EQ(set.materials.size(), size_t(3 * kMaterialFloats));
  EXPECT_EQ(set.materials[2 * kMaterialFloats], 3.0f);
}

TEST(TextureSetChanges, PackingTakesOtherSlotsWholeTrianglesOutOfTheDefaultList) {
  TextureSet set;
  set.slot_list.push_back({"default.bmp", {1, 2, 3, 4, 5}, {0.0f}});
  set.slot_list.push_back({"a.bmp", {2, -4}, {0.0f}});
  set.slot_list.push_back({"b.bmp", {5}, {0.0f}});
  // Triangles 2 and 5 leave the default list because other slots draw them whole. Triangle 4
  // stays, since slot 1 draws only a cut part of it.
  pack_default_list(set, 5);
  EXPECT_EQ(set.slot_list[0].triangles, (std::vector<int32_t>{1, 3, 4}));
  // A short default list is left alone.
  set.slot_list[0].triangles = {1, 2};
  // Two entries are fewer than the five triangles, so even triangle 2, which slot 1 draws whole,
  // is kept.
  pack_default_list(set, 5);
  EXPECT_EQ(set.slot_list[0].triangles, (std::vector<int32_t>{1, 2}));
}

TEST(TextureSetChanges, NamesTakeWholeZeroPaddedWords) {
  EXPECT_EQ(name_words("abcdefg").size(), 2u);  // 7 characters and the zero fill two words
  EXPECT_EQ(name_words("abcdefgh").size(), 3u);
  // The second word holds "efg" and the zero, lowest byte first.
  EXPECT_EQ(name_words("abcdefg")[1], 0x00676665u);
}

}  // namespace
}  // namespace texture

namespace texture {
namespace {

TEST_F(TextureRecord, PolygonClipOfTheLongestLoopComesBackWhole) {
  // A loop of 100 clicked points and its closing copy: 9 + 3 x 101 words of kind-3 clip data.
  std::vector<float> loop;
  for (int k = 0; k < kMaxLoopPoints; ++k) {
    const double a = 2 * 3.14159265358979 * k / kMaxLoopPoints;
    loop.insert(loop.end(), {float(std::cos(a)), float(std::sin(a)), 0.5f});
  }
  // The braces copy the three floats before insert runs, so growing the vector cannot invalidate
  // them.
  loop.insert(loop.end(), {loop[0], loop[1], loop[2]});
  const std::vector<float> clip = loop_clip_data(loop, {0, 0, 0.5f}, {0, 0, 1});
  ASSERT_EQ(clip.size(), size_t(9 + 3 * kMaxLoopStored));
  // With 101 stored points, the leading count is 8 + 303 = 311, one less than the full size of
  // 312.
  EXPECT_EQ(clip[0], float(8 + 3 * kMaxLoopStored));
  EXPECT_EQ(clip[8], float(kMaxLoopStored));
  TextureSet set;
  set.slot_list.push_back({"default.bmp", {1}, {0.0f}});
  set.slot_list.push_back({"loop.bmp", {2, -3}, clip});
  const std::string p = store_path("loop.gea");
  {
    store::RecordStore st;
    ASSERT_EQ(st.open(p), 0);
    ASSERT_TRUE(write_texture_record(st, set));
  }
  store::RecordStore st;
  ASSERT_EQ(st.open(p, store::OpenMode::kReadOnly), 0);
  TextureSet back;
  ASSERT_TRUE(read_texture_record(st, 3, back));
  ASSERT_EQ(back.slot_list.size(), 2u);
  // Exact equality is right here because floats are stored as bit patterns, without rounding.
  EXPECT_EQ(back.slot_list[1].clip, clip);
  EXPECT_EQ(back.slot_list[1].triangles, (std::vector<int32_t>{2, -3}));
  // A point count that claims more points than the entry holds reads as no clip.
  std::vector<float> damaged = clip;
  // 102 points would need 9 + 306 = 315 floats, but only 312 are present.
  damaged[8] = float(kMaxLoopStored + 1);
  EXPECT_EQ(checked_clip(damaged), std::vector<float>{0.0f});
}

}  // namespace
}  // namespace texture
