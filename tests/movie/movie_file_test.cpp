// Movie and side-data files: byte for byte against entries laid out by hand,
// round trips, the rewrite on delete and re-save, older name blocks and damage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "base/le_io.h"
#include "movie/movie_file.h"
#include "support/bytes.h"

namespace {

namespace fs = std::filesystem;

using qortest::Bytes;

std::vector<float> one_triangle_model() {
  std::vector<float> m{1, 0, 1, 0};
  for (int k = 0; k < 24; ++k) m.push_back(float(k) * 0.5f);
  return m;
}

std::vector<float> circle_curve() {
  std::vector<float> c(24, 0.0f);
  c[0] = 2; c[1] = 21; c[9] = 3.5f;
  return c;
}

std::vector<float> spline_curve() {
  std::vector<float> c{4, 15, 0, 2, 0, 1};  // two points: 4n+10 = 18 words
  for (int k = 0; k < 12; ++k) c.push_back(float(k));
  return c;
}

std::array<float, movie::kItemRecordWords> record(float tag) {
  std::array<float, movie::kItemRecordWords> r{};
  for (int k = 0; k < movie::kItemRecordWords; ++k) r[size_t(k)] = tag + float(k);
  return r;
}

// Two items on one model (the second continues it), one texture with clip
// data, one sound and keys on the first item.
movie::Movie two_item_movie() {
  movie::Movie m;
  m.name = "walk";
  movie::Item a;
  a.model = std::make_shared<std::vector<float>>(one_triangle_model());
  a.curve = circle_curve();
  a.record = record(100);
  a.first_polygons = {3, 1, 2, 3, -1};
  a.second_polygons = {3, 4, 5, 6, -1};
  a.frame_count = 10;
  a.start_frame = 1;
  a.textures.push_back({"brick.bmp", {1, -2}, {3, 3, 0.5f, 0.25f}});
  a.model_name = "/m/car";
  a.motion_name = "loop";
  a.keys = {5, 1, 0, 0.5f, 0.25f, 1};
  movie::Item b;
  b.model = a.model;
  b.curve = spline_curve();
  b.record = record(200);
  b.first_polygons = {3, 7, 8, 9, 3, 1, 1, 1, -1};  // longer: cut to P = 5
  b.second_polygons = {-1};                      // shorter: padded with -1
  b.frame_count = -4;
  b.start_frame = 5;
  b.model_name = "";
  b.motion_name = "turn";
  m.items = {a, b};
  m.sounds.push_back({"tune.wav", 1, 1001, true});
  m.light = {1, 2, 3};
  return m;
}

std::vector<uint8_t> expected_two_item_entry() {
  Bytes e;
  e.f({0});                   // length, patched below
  e.text("walk", 8);          // 4 characters: 2 words
  e.f({2});                   // items
  e.f({1, 0, 1, 0});          // item 1's model: header, one triangle
  for (int k = 0; k < 24; ++k) e.f({float(k) * 0.5f});
  e.f({-9999, 0, 0, 0});      // item 2 continues it
  for (float v : circle_curve()) e.f({v});
  for (float v : spline_curve()) e.f({v});
  for (int k = 0; k < 24; ++k) e.f({100.0f + float(k)});
  for (int k = 0; k < 24; ++k) e.f({200.0f + float(k)});
  e.f({3, 1, 2, 3, -1});      // first lists, P = 5
  e.f({3, 7, 8, 9, -1});
  e.f({3, 4, 5, 6, -1});      // second lists
  e.f({-1, -1, -1, -1, -1});
  e.f({10, -4});              // frame counts
  e.f({1, 5});                // start frames
  e.f({999999, 1, 0});        // texture marker and counts
  e.f({3}).text("brick.bmp", 12);  // (9 + 1) / 4 + 1 = 3 words
  e.i({2, 1, -2});            // triangle list
  e.f({3, 3, 0.5f, 0.25f});   // clip data
  e.f({-8889});
  Bytes names;
  std::vector<uint8_t> r1(260, 0), r2(260, 0);
  std::memcpy(r1.data(), "/m/car", 6);
  std::memcpy(r1.data() + 7, "loop", 4);
  std::memcpy(r2.data() + 1, "turn", 4);
  e.raw(r1).raw(r2);
  base::store_f32(e.b.data(), float(e.b.size() / 4));
  return e.b;
}

std::vector<uint8_t> expected_two_item_side() {
  Bytes s;
  s.i({0});
  // sounds: S = key + n + start + end + loop + B + name
  s.i({4 + 4 + 4 + 4 + 2 + 4 + 9, 9901, 1, 1, 1001}).h({1}).i({9 + 4}).text("tune.wav", 9);
  s.i({20, 9902}).f({3, 1, 2, 3});
  s.i({4 + 4 + 4 * 7, 9904}).f({7, 5, 1, 0, 0.5f, 0.25f, 1, 0});
  base::store_i32(s.b.data(), int32_t(s.b.size()));
  return s.b;
}

fs::path fresh_folder(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("qor_movie_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

std::vector<uint8_t> file_bytes(const fs::path& p) {
  std::vector<uint8_t> b;
  base::read_file(p, b);
  return b;
}

TEST(MovieFile, TwoItemMovieIsWrittenByteForByte) {
  const movie::Movie m = two_item_movie();
  ASSERT_TRUE(movie::check_movie(m).ok());
  EXPECT_EQ(movie::movie_entry_bytes(m), expected_two_item_entry());
  EXPECT_EQ(movie::side_entry_bytes(m), expected_two_item_side());
}

TEST(MovieFile, HandMadeEntryReadsBack) {
  const std::vector<uint8_t> entry = expected_two_item_entry(), side = expected_two_item_side();
  base::Result<movie::Movie> r = movie::parse_movie(entry, std::span<const uint8_t>(side));
  ASSERT_TRUE(r) << r.status().to_text();
  const movie::Movie& m = *r;
  EXPECT_EQ(m.name, "walk");
  ASSERT_EQ(m.items.size(), 2u);
  EXPECT_EQ(m.items[0].model, m.items[1].model);  // one shared model
  EXPECT_EQ(*m.items[0].model, one_triangle_model());
  EXPECT_EQ(m.items[1].curve, spline_curve());
  EXPECT_EQ(m.items[1].frame_count, -4);
  EXPECT_EQ(m.items[1].start_frame, 5);
  EXPECT_EQ(m.items[1].first_polygons, (std::vector<float>{3, 7, 8, 9, -1}));
  ASSERT_EQ(m.items[0].textures.size(), 1u);
  EXPECT_EQ(m.items[0].textures[0], (movie::Texture{"brick.bmp", {1, -2}, {3, 3, 0.5f, 0.25f}}));
  EXPECT_EQ(m.items[0].model_name, "/m/car");
  EXPECT_EQ(m.items[1].motion_name, "turn");
  EXPECT_TRUE(m.items[0].has_keys());
  EXPECT_EQ(m.items[1].keys, std::vector<float>{0});
  ASSERT_EQ(m.sounds.size(), 1u);
  EXPECT_EQ(m.sounds[0], (movie::Sound{"tune.wav", 1, 1001, true}));
  EXPECT_TRUE(m.has_light);
  EXPECT_EQ(m.light, (std::array<float, 3>{1, 2, 3}));
  // Written again it is the same bytes.
  EXPECT_EQ(movie::movie_entry_bytes(m), entry);
  EXPECT_EQ(movie::side_entry_bytes(m), side);
}

TEST(MovieFile, WithoutPolygonsOrSideDataOrTextures) {
  movie::Movie m = two_item_movie();
  for (movie::Item& it : m.items) {
    it.first_polygons = {-1};
    it.second_polygons = {-1};
    it.textures.clear();
    it.keys = {0};
  }
  m.sounds.clear();
  const std::vector<uint8_t> entry = movie::movie_entry_bytes(m);
  base::Result<movie::Movie> r = movie::parse_movie(entry, std::nullopt);
  ASSERT_TRUE(r) << r.status().to_text();
  EXPECT_EQ(r->items[1].first_polygons, std::vector<float>{-1});  // P = 1
  EXPECT_EQ(r->items[1].second_polygons, std::vector<float>{-1});
  EXPECT_TRUE(r->items[0].textures.empty());
  EXPECT_TRUE(r->sounds.empty());
  EXPECT_FALSE(r->has_light);
  // The side entry holds the light and keys only (no sounds section).
  const std::vector<uint8_t> side = movie::side_entry_bytes(m);
  Bytes s;
  s.i({0, 20, 9902}).f({3, 1, 2, 3}).i({4 + 4 * 3, 9904}).f({2, 0, 0});
  base::store_i32(s.b.data(), int32_t(s.b.size()));
  EXPECT_EQ(side, s.b);
  r = movie::parse_movie(entry, std::span<const uint8_t>(side));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->has_light);
}

// The name record gives way: motion name first, then the path, so both zero bytes fit.
TEST(MovieFile, NameRecordsAreCutToFit) {
  struct Case { size_t model, motion, model_kept, motion_kept; };
  for (const Case& c : {Case{10, 300, 10, 248}, Case{258, 5, 258, 0}, Case{400, 5, 258, 0}, Case{100, 158, 100, 158}}) {
    movie::Movie m = two_item_movie();
    m.items[0].model_name = std::string(c.model, 'a');
    m.items[0].motion_name = std::string(c.motion, 'b');
    base::Result<movie::Movie> r = movie::parse_movie(movie::movie_entry_bytes(m), std::nullopt);
    ASSERT_TRUE(r) << c.model << " " << c.motion;
    EXPECT_EQ(r->items[0].model_name.size(), c.model_kept) << c.model << " " << c.motion;
    EXPECT_EQ(r->items[0].motion_name.size(), c.motion_kept) << c.model << " " << c.motion;
    EXPECT_EQ(r->items[1].motion_name, "turn");
  }
}

// Older files: 60-byte name records after -8888, or no names at all.
TEST(MovieFile, OlderNameBlockAndMadeUpNames) {
  movie::Movie m = two_item_movie();
  m.items.push_back(m.items[0]);
  m.items[2].model = std::make_shared<std::vector<float>>(one_triangle_model());
  m.items[2].frame_count = 3;
  std::vector<uint8_t> entry = movie::movie_entry_bytes(m);
  const size_t names_at = entry.size() - 3 * 260 - 4;
  std::vector<uint8_t> body(entry.begin(), entry.begin() + long(names_at));

  Bytes old;
  old.raw(body).f({-8888}).text("/m/car", 60);
  std::vector<uint8_t> r2(60, 0);
  std::memcpy(r2.data() + 1, "turn", 4);
  old.raw(r2).text(std::string("/m/bus\0go", 9), 60);
  base::store_f32(old.b.data(), float(old.b.size() / 4));
  base::Result<movie::Movie> r = movie::parse_movie(old.b, std::nullopt);
  ASSERT_TRUE(r) << r.status().to_text();
  EXPECT_FALSE(r->names_made_up);
  EXPECT_EQ(r->items[1].motion_name, "turn");
  EXPECT_EQ(r->items[2].model_name, "/m/bus");
  EXPECT_EQ(r->items[2].motion_name, "go");

  Bytes none;
  none.raw(body);
  base::store_f32(none.b.data(), float(none.b.size() / 4));
  r = movie::parse_movie(none.b, std::nullopt);
  ASSERT_TRUE(r) << r.status().to_text();
  EXPECT_TRUE(r->names_made_up);
  EXPECT_EQ(r->items[0].model_name, "MD001");
  EXPECT_EQ(r->items[1].model_name, "");  // continues item 1's model
  EXPECT_EQ(r->items[2].model_name, "MD002");
}

TEST(MovieFile, SaveAppendsReplacesAndDeletes) {
  const fs::path dir = fresh_folder("save");
  const std::string mv = (dir / "dusk.mv").string();
  movie::Movie m = two_item_movie();
  std::vector<std::vector<uint8_t>> entries;
  for (const char* name : {"one", "two", "three"}) {
    m.name = name;
    base::Result<int> k = movie::save_movie(mv, m);
    ASSERT_TRUE(k) << k.status().to_text();
    EXPECT_EQ(*k, int(entries.size()) + 1);
    entries.push_back(movie::movie_entry_bytes(m));
  }
  base::Result<movie::MovieFiles> f = movie::open_movie_files(mv);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->count(), 3);
  ASSERT_TRUE(f->sides.ranges.size() == 3 && f->movies.problem.ok() && f->sides.problem.ok());

  // Deleting the middle one keeps the others byte for byte, their side data in step.
  ASSERT_TRUE(movie::delete_movie(mv, 2).ok());
  Bytes want;
  want.raw(entries[0]).raw(entries[2]);
  EXPECT_EQ(file_bytes(mv), want.b);
  Bytes want_sd;
  want_sd.raw(movie::side_entry_bytes(m)).raw(movie::side_entry_bytes(m));
  EXPECT_EQ(file_bytes(dir / "dusk.sd"), want_sd.b);

  // Re-saving movie 1 moves it to the end.
  m.name = "one again";
  m.sounds.clear();
  base::Result<int> k = movie::save_movie(mv, m, 1);
  ASSERT_TRUE(k);
  EXPECT_EQ(*k, 2);
  f = movie::open_movie_files(mv);
  ASSERT_TRUE(f && f->count() == 2);
  EXPECT_EQ(f->read(1)->name, "three");
  EXPECT_EQ(f->read(1)->sounds.size(), 1u);
  EXPECT_EQ(f->read(2)->name, "one again");
  EXPECT_TRUE(f->read(2)->sounds.empty());

  // Deleting every movie leaves two empty files.
  ASSERT_TRUE(movie::delete_movie(mv, 2).ok());
  ASSERT_TRUE(movie::delete_movie(mv, 1).ok());
  EXPECT_TRUE(file_bytes(mv).empty());
  EXPECT_TRUE(file_bytes(dir / "dusk.sd").empty());
  // No temporaries stay behind.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 2);
  fs::remove_all(dir);
}

// A failed save leaves both files as they were and says why.
TEST(MovieFile, FailedSaveKeepsTheOldFiles) {
  const fs::path dir = fresh_folder("fail");
  const std::string mv = (dir / "dusk.mv").string();
  movie::Movie m = two_item_movie();
  ASSERT_TRUE(movie::save_movie(mv, m));
  const std::vector<uint8_t> before = file_bytes(mv), before_sd = file_bytes(dir / "dusk.sd");
  // The side-data file's temporary cannot be made: a folder holds its name.
  fs::create_directories(dir / "dusk.sd.new~");
  base::Result<int> k = movie::save_movie(mv, m);
  EXPECT_FALSE(k);
  EXPECT_NE(k.status().to_text().find("dusk"), std::string::npos);
  EXPECT_EQ(file_bytes(mv), before);
  EXPECT_EQ(file_bytes(dir / "dusk.sd"), before_sd);
  // A movie without items is not written at all.
  movie::Movie empty;
  EXPECT_FALSE(movie::save_movie((dir / "other.mv").string(), empty));
  EXPECT_FALSE(fs::exists(dir / "other.mv"));
  fs::remove_all(dir);
}

// An early-release file (no side data) reads without sounds; a save then makes
// the side-data file with an empty entry for each older movie.
TEST(MovieFile, EarlyReleaseFileGetsSideData) {
  const fs::path dir = fresh_folder("early");
  const std::string mv = (dir / "old.mv").string();
  movie::Movie m = two_item_movie();
  {
    std::ofstream out(mv, std::ios::binary);
    const std::vector<uint8_t> e = movie::movie_entry_bytes(m);
    out.write(reinterpret_cast<const char*>(e.data()), std::streamsize(e.size()));
  }
  base::Result<movie::MovieFiles> f = movie::open_movie_files(mv);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->has_side);
  ASSERT_TRUE(f->read(1));
  EXPECT_TRUE(f->read(1)->sounds.empty());
  ASSERT_TRUE(movie::save_movie(mv, m));
  Bytes want;
  want.i({4}).raw(movie::side_entry_bytes(m));
  EXPECT_EQ(file_bytes(dir / "old.sd"), want.b);
  fs::remove_all(dir);
}

// Damaged entries: every count is checked against the bytes left; the reason names the byte.
TEST(MovieFile, DamagedEntriesAreRefusedWithAReason) {
  const std::vector<uint8_t> good = expected_two_item_entry();
  struct Case {
    const char* what;
    size_t at;    // byte to overwrite
    float value;  // with this float
    const char* reason;
  };
  const size_t model2 = 4 + 8 + 4 + 4 * 28;
  const Case cases[] = {
      {"item count 0", 12, 0, "item count"},
      {"item count 101", 12, 101, "item count"},
      {"huge triangle count", 16 + 8, 1e9f, "triangle count"},
      {"fractional triangle count", 16 + 8, 0.5f, "triangle count"},
      {"first item shares", 16, -9999, "first item"},
      {"unknown curve kind", model2 + 16, 7, "curve 1"},
      {"spline of a million points", model2 + 16 + 96 + 12, 1e6f, "curve 2"},
      {"polygon count past the list", model2 + 16 + 96 + 72 + 192, 400, "polygon count"},
      {"polygon count NaN", model2 + 16 + 96 + 72 + 192, std::nanf(""), "not a number"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    base::store_f32(bad.data() + c.at, c.value);
    base::Result<movie::Movie> r = movie::parse_movie(bad, std::nullopt, "bad.mv", 0);
    ASSERT_FALSE(r) << c.what;
    EXPECT_NE(r.status().what.find(c.reason), std::string::npos) << c.what << ": " << r.status().to_text();
    EXPECT_GE(r.status().where.offset, 0) << c.what;
  }
  // Truncated anywhere: never read past the end.
  for (size_t n = 0; n < good.size(); n += 4) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
    if (n >= 4) base::store_f32(cut.data(), float(n / 4));
    base::Result<movie::Movie> r = movie::parse_movie(cut, std::nullopt);
    if (r) {
      EXPECT_TRUE(r->names_made_up) << n;  // only the names can be missing
    }
  }
}

TEST(MovieFile, DamagedSideDataIsRefused) {
  const std::vector<uint8_t> entry = expected_two_item_entry(), side = expected_two_item_side();
  struct Case { const char* what; size_t at; int32_t value; };
  const Case cases[] = {
      {"section past the entry", 4, 5000},
      {"101 sounds", 12, 101},
      {"negative sounds", 12, -1},
      {"name block past the section", 4 + 4 + 4 + 4 + 4 + 4 + 2, 400},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = side;
    base::store_i32(bad.data() + c.at, c.value);
    EXPECT_FALSE(movie::parse_movie(entry, std::span<const uint8_t>(bad))) << c.what;
  }
  // A key list longer than the key section.
  std::vector<uint8_t> bad = side;
  base::store_f32(bad.data() + bad.size() - 8 * 4, 50);
  EXPECT_FALSE(movie::parse_movie(entry, std::span<const uint8_t>(bad)));
}

// A polygon list whose first count is not a usable whole number is written as
// an empty list, however far out of range the count is.
TEST(MovieFile, DamagedPolygonCountsWriteAnEmptyList) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (float count : {1.7e35f, inf, nan, 2.5f, -3.0f, 0.0f, 7.0f}) {
    movie::Movie m = two_item_movie();
    for (movie::Item& it : m.items) it.first_polygons = {count, 1, 2, 3, -1};
    base::Result<movie::Movie> r = movie::parse_movie(movie::movie_entry_bytes(m), std::nullopt);
    ASSERT_TRUE(r) << count << ": " << r.status().to_text();
    EXPECT_EQ(r->items[1].first_polygons, std::vector<float>{-1}) << count;
  }
}

TEST(MovieFile, EntryWalkStopsAtDamage) {
  const std::vector<uint8_t> e = expected_two_item_entry();
  Bytes two;
  two.raw(e).raw(e);
  EXPECT_EQ(movie::walk_movie_entries(two.b).ranges.size(), 2u);
  struct Case { const char* what; float length; size_t walked; };
  for (const Case& c : {Case{"zero ends the walk", 0, 1}, Case{"negative", -5, 1}, Case{"fraction", 2.5f, 1},
                        Case{"past the end", 1e9f, 1}, Case{"beyond any integer", 1.6e35f, 1}}) {
    std::vector<uint8_t> b = two.b;
    base::store_f32(b.data() + e.size(), c.length);
    const movie::Entries w = movie::walk_movie_entries(b);
    EXPECT_EQ(w.ranges.size(), c.walked) << c.what;
    EXPECT_EQ(w.problem.ok(), c.length == 0) << c.what;
  }
  Bytes sd;
  sd.i({4, 2});
  EXPECT_FALSE(movie::walk_side_entries(sd.b).problem.ok());
  EXPECT_EQ(movie::walk_side_entries(sd.b).ranges.size(), 1u);
}

}  // namespace
