/*
 * The tests save motions into a real record store on disk and check both the raw stored words and
 * what loads back. Each store test starts from the fixture's fresh store, which already holds one
 * model record, and builds on the same two-point motion, changing only the parts under test. The
 * layout test compares exact bit patterns. The later ones cover updates, inconsistent lengths,
 * listing and, without any store, rescaling of points.
 */
#include "motion/motion_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "motion/curve.h"
#include "store/record_store.h"

namespace {

class MotionStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test name and process id keep tests that run in parallel processes out of each other's
    // directory. A leftover directory of the same name is removed before use.
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("qor_motion_") + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    gea_ = (dir_ / "car.gea").string();
    // A fatal failure here makes the framework skip the test body, though TearDown still runs.
    ASSERT_EQ(store::RecordStore::create_empty(gea_), 0);
    ASSERT_EQ(st_.open(gea_), 0);
    // A model record in front, as every model store has.
    const int32_t key[1] = {1};
    const float geometry[4] = {0, 0, 0, 1};
    // The model takes record number 2, so the first motion saved by a test gets 3.
    ASSERT_EQ(st_.add_record({1, 0, 0, 0, 0, 0}, key, std::span<const float>(geometry)), 2);
  }
  void TearDown() override {
    // Close before removing the directory, so the store is not left open on a deleted file.
    st_.close();
    std::filesystem::remove_all(dir_);
  }

  // The two arrays differ only in the last depth, 3 against -3, so a mix-up of screen and world
  // shows in the tests.
  static motion::MotionData two_point_motion() {
    motion::MotionData m;
    m.screen = {-10, 5, 0, 20, -5, 3};
    m.world = {-10, 5, 0, 20, -5, -3};
    // The buffer has full capacity, but a two-point curve uses only 4 * 2 + 10 = 18 floats.
    // Comparisons with loaded data therefore take just the first 18.
    m.curve.assign(motion::kCurveFloats, -1);
    motion::fit_spline(m.world, 2, m.curve);
    m.view.frame_count = 24;
    m.view.pixel_unit = 0.25f;
    m.view.width = 796;
    m.view.height = 596;
    m.view.model_scale = 3;
    m.view.model_size = 12;
    m.view.has_model_size = true;
    m.background = "/pics/yard.jpg";
    m.name = "walk";
    return m;
  }

  std::filesystem::path dir_;
  std::string gea_;
  store::RecordStore st_;
};

// Gives the stored word of a float: bits(-1) is 0xBF800000, not the integer -1.
uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The first character goes into the lowest byte: "/pic" becomes 0x6369702F. Exactly four bytes are
// read, so a zero byte inside the text is allowed. The uint8_t casts stop characters above 127
// from sign-extending into the higher bytes.
uint32_t text4(const char* four) {
  return uint32_t(uint8_t(four[0])) | uint32_t(uint8_t(four[1])) << 8 | uint32_t(uint8_t(four[2])) << 16 |
         uint32_t(uint8_t(four[3])) << 24;
}

// The record as written by hand from the layout: index fields, entry order and
// lengths, text padded with spaces after its zero byte.
TEST_F(MotionStoreTest, ANewMotionIsTheLayoutWordForWord) {
  const motion::MotionData m = two_point_motion();
  const int n = motion::save_new_motion(st_, m);
  ASSERT_EQ(n, 3);
  store::IndexEntry e;
  ASSERT_EQ(st_.read_entry(n, e), 0);
  EXPECT_EQ(e.fields, (std::array<int16_t, 6>{3, 0, 3, 1, 0, 0}));

  std::vector<store::SubRecordInfo> subs;
  ASSERT_GE(st_.list_sub_records(n, subs, true), 0);
  // Must stop the test on failure, because fixed positions in subs are read below.
  ASSERT_EQ(subs.size(), 6u);  // no polygons, no keys
  // Keys 3 and 4 are absent, so a position is not a key: subs[3] is the entry with key 6.
  const int32_t keys[] = {1, 2, 5, 6, 7, 8};
  const size_t lengths[] = {18, 21, 6, 6, 4, 2};  // 4n+10; 21; 3 per point; "/pics/yard.jpg" + 0 = 15 -> 16 bytes
  for (size_t i = 0; i < subs.size(); ++i) {
    EXPECT_EQ(subs[i].key, std::vector<int32_t>{keys[i]}) << i;
    EXPECT_EQ(subs[i].data.size(), lengths[i]) << i;
  }
  for (size_t i = 0; i < 18; ++i) EXPECT_EQ(subs[0].data[i], bits(m.curve[i])) << i;
  // Words 0 to 14 are defaults the helper never sets, beginning with an identity matrix. The frame
  // count is stored as a float like the rest.
  const std::vector<float> view = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3, 24, 0.25f, 796, 596, 12};
  for (size_t i = 0; i < 21; ++i) EXPECT_EQ(subs[1].data[i], bits(view[i])) << i;
  // Depth 3 occurs only in the screen points, so key 6 holds those.
  EXPECT_EQ(subs[3].data[5], bits(3));
  EXPECT_EQ(subs[4].data, (std::vector<uint32_t>{text4("/pic"), text4("s/ya"), text4("rd.j"), text4("pg\0 ")}));
  // "walk" fills a word by itself, so its zero byte needs a second one.
  EXPECT_EQ(subs[5].data, (std::vector<uint32_t>{text4("walk"), text4("\0   ")}));
  // The name is found regardless of case.
  EXPECT_EQ(st_.find_motion_name("WALK"), n);
}

TEST_F(MotionStoreTest, TextEntriesPadToWholeWords) {
  EXPECT_EQ(motion::text_words("abc"), (std::vector<uint32_t>{text4("abc\0")}));
  EXPECT_EQ(motion::text_words("abcd").size(), 2u);
  EXPECT_EQ(motion::text_words("").size(), 1u);
  EXPECT_EQ(motion::words_text(motion::text_words("yard.bmp")), "yard.bmp");
}

TEST_F(MotionStoreTest, SavedMotionsLoadBackAndUpdatesWriteNoKeysAsMinusOne) {
  motion::MotionData m = two_point_motion();
  m.polygons_world = {9, 0, 0, 0, 1, 0, 0, 0, 1, 0, -1};
  m.polygons_screen = {9, 0, 0, 0, 2, 0, 0, 0, 2, 0, -1, 7, 7};  // floats after the end marker are not stored
  const int n = motion::save_new_motion(st_, m);
  ASSERT_GT(n, 0);
  motion::MotionData back;
  ASSERT_EQ(motion::read_motion(st_, n, motion::kLoadAll, back), 4);
  // Nothing beyond the used 18 floats is stored or loaded.
  EXPECT_EQ(back.curve, std::vector<float>(m.curve.begin(), m.curve.begin() + 18));
  EXPECT_EQ(back.screen, m.screen);
  EXPECT_EQ(back.world, m.world);
  EXPECT_EQ(back.polygons_world, m.polygons_world);
  EXPECT_EQ(back.polygons_screen.size(), 11u);
  EXPECT_EQ(back.background, m.background);
  EXPECT_EQ(back.name, "walk");
  // No key entry was written by the first save, yet loading yields the single -1 that stands for
  // no keys.
  EXPECT_EQ(back.keys, std::vector<float>{-1});
  EXPECT_EQ(back.view.frame_count, 24);

  m.view.frame_count = 36;
  m.name = "other";
  ASSERT_EQ(motion::update_motion(st_, n, m, motion::kModeAll), 0);
  std::vector<uint32_t> keys;
  ASSERT_EQ(st_.read_sub_records(n, motion::kKeyOrientation, keys), 1);
  EXPECT_EQ(keys[0], bits(-1));
  ASSERT_EQ(motion::read_motion(st_, n, motion::kLoadAll, back), 4);
  EXPECT_EQ(back.view.frame_count, 36);
  EXPECT_EQ(back.name, "walk");  // the name is written once
  // Still one motion: the update changed the record in place.
  EXPECT_EQ(motion::list_motions(st_), std::vector<int>{n});
}

// Entries whose lengths do not hold what they claim are cut or refused, never read past.
TEST_F(MotionStoreTest, LoadingTrustsOnlyTheStoredLengths) {
  motion::MotionData m = two_point_motion();
  m.screen.push_back(1);  // 7 floats: two whole points
  // The first float is 3 per key plus 2, so 14 claims four keys. Nine floats hold two, and loading
  // corrects the count to 3 * 2 + 2 = 8.
  m.keys = {14, 1, 0, 0, 0, 1, 1, 0, 1};  // says 4 keys, holds 2
  const int n = motion::save_new_motion(st_, m);
  ASSERT_GT(n, 0);
  motion::MotionData back;
  ASSERT_EQ(motion::read_motion(st_, n, motion::kLoadPath, back), 4);
  EXPECT_EQ(back.screen.size(), 6u);
  EXPECT_EQ(back.world.size(), 6u);
  EXPECT_EQ(back.keys.size(), 9u);
  EXPECT_EQ(back.keys[0], 8);

  // A curve that claims more points than its entry holds is no motion.
  std::vector<float> bad(m.curve.begin(), m.curve.begin() + 18);
  // Float 3 is the point count. Forty points would need 4 * 40 + 10 = 170 floats, and the entry
  // has 18.
  bad[3] = 40;
  const int32_t key[1] = {motion::kKeyCurve};
  ASSERT_EQ(st_.replace_sub_record(n, key, std::span<const float>(bad)), 0);
  EXPECT_LT(motion::read_motion(st_, n, motion::kLoadPath, back), 0);
}

TEST_F(MotionStoreTest, ListingSkipsDeletedRecordsAndOtherKinds) {
  const int a = motion::save_new_motion(st_, two_point_motion());
  const int b = motion::save_new_motion(st_, two_point_motion());
  const int32_t key[1] = {1};
  const float one[1] = {1};
  // Motions have 3 in the first index field; this record has 6 and must not be listed.
  ASSERT_GT(st_.add_record({6, 0, 0, 0, 0, 0}, key, std::span<const float>(one)), 0);
  const int c = motion::save_new_motion(st_, two_point_motion());
  st_.delete_or_disable(2, b);
  EXPECT_EQ(motion::list_motions(st_), (std::vector<int>{a, c}));
}

struct RescaleCase {
  float saved_w, saved_h;
  int w, h;
  float x, y;
};

TEST(Rescale, FollowsTheModelWindowAndSkipsUnusableSizes) {
  const RescaleCase cases[] = {
      {796, 596, 398, 298, 5, 5},  // half the window: half the offsets
      {796, 596, 796, 596, 10, 10},
      {0, 596, 398, 298, 10, 5},   // a width of 0 was never a window: x stays
      {-5, -1, 398, 298, 10, 10},
  };
  for (const RescaleCase& c : cases) {
    std::vector<float> pts = {10, 10, 3};
    motion::MotionView v;
    v.width = c.saved_w;
    v.height = c.saved_h;
    // Works in place and treats each axis separately: x becomes 10 * 398 / 796 = 5, while an
    // unusable saved width leaves x alone and y is still halved.
    motion::rescale_points(pts, v, c.w, c.h);
    EXPECT_FLOAT_EQ(pts[0], c.x);
    EXPECT_FLOAT_EQ(pts[1], c.y);
    EXPECT_FLOAT_EQ(pts[2], 3);  // depth unchanged
  }
}

}  // namespace
