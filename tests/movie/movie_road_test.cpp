// The movie road as a user plays it through qor: a motion is drawn for the
// sample car over the dusk picture, then Create Movie makes a movie of two items
// on it with background music and saves it; Edit MV files reopens it, changes a
// start frame and a model colour, deletes an item, adds a sound and saves it again. And the refusals
// that keep a movie file sound: no items, a frame count of 0, the limits, and
// unsaved edits when another movie is opened.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "movie/movie_edit.h"
#include "movie/movie_file.h"
#include "support/batch_input.h"
#include "support/headless.h"
#include "support/run_program.h"

namespace {

using qortest::choose;
using qortest::click;
using qortest::count_of;

namespace fs = std::filesystem;

std::string name(const std::string& text) { return text + '\0'; }

// A short mono 8-bit WAV (silence) for the music dialogs.
void write_wav(const std::string& path) {
  const std::string samples(800, char(128));
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string w = "RIFF" + le32(uint32_t(36 + samples.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                  le32(8000) + le32(8000) + le16(1) + le16(8) + "data" + le32(uint32_t(samples.size())) + samples;
  std::ofstream(path, std::ios::binary) << w;
}

// A folder with the car, the dusk picture, a tune, and the motion "walk" of the
// car (24 frames) drawn over the picture through the Model Motion menus.
std::string folder_with_motion(const std::string& test) {
  const std::string dir = qortest::temp_folder(test);
  const std::string samples = std::string(QOR_SOURCE_DIR) + "/samples";
  fs::copy_file(samples + "/car.tri", dir + "/car.tri");
  fs::copy_file(samples + "/backgrounds/dusk.bmp", dir + "/dusk.bmp");
  write_wav(dir + "/tune.wav");
  std::string b = "<" + choose(1) + choose(1) + name("car.tri") + choose(10) + name("dusk.bmp") + choose(12);
  b += choose(4) + choose(1) + choose(2) + choose(1) + choose(2) + choose(1);
  for (const auto& c : {std::pair{120, 250}, {220, 180}, {330, 220}, {430, 150}}) b += click(c.first, c.second);
  b += click(430, 150, 2) + choose(11) + name("walk") + choose(12);
  b += choose(5) + "24\r" + choose(8) + choose(9) + choose(5) + choose(4) + choose(7) + ">\r";
  std::ofstream(dir + "/motion.txt", std::ios::binary) << b;
  const qortest::ProgramRun r =
      qortest::run_program("qor", {"--play", dir + "/motion.txt", "--batch-delay", "0"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  return dir;
}

qortest::ProgramRun play(const std::string& dir, const std::string& file, const std::string& batch) {
  std::ofstream(dir + "/" + file, std::ios::binary) << batch;
  return qortest::run_program("qor", {"--play", dir + "/" + file, "--batch-delay", "0"}, dir);
}

// Animations > Create/Edit Movies, and the way back out to the end of the run.
const std::string kToMovies = "<" + choose(4) + choose(2);
const std::string kLeave = choose(5) + choose(4) + choose(7) + ">\r";

// Create Movie without textures: the car, its motion from frame 1, the same
// motion again continuing the car from frame 10, music from frame 1 for 50
// frames, saved as "walk" (a movie may share its motion's name); then more music
// that is not saved, so leaving asks message 7.
std::string create_batch() {
  std::string b = kToMovies + choose(1) + choose(1) + name("car.tri");
  b += choose(2) + click(60, 80) + "1\r";
  b += choose(2) + click(60, 80) + "10\r";
  b += choose(3) + name("tune.wav") + "1 50\r";
  b += choose(5) + name("walk");
  b += choose(3) + name("tune.wav") + "5 5\r" + choose(7);
  return b + kLeave;
}

movie::Movie read_only_movie(const std::string& dir, int expected_count = 1) {
  base::Result<movie::MovieFiles> f = movie::open_movie_files(dir + "/dusk.mv");
  EXPECT_TRUE(bool(f)) << f.status().to_text();
  if (!f) return {};
  EXPECT_TRUE(f->has_side);
  EXPECT_EQ(f->count(), expected_count);
  base::Result<movie::Movie> m = f->read(f->count());
  EXPECT_TRUE(bool(m)) << m.status().to_text();
  return m ? *m : movie::Movie{};
}

// Pixel centre of a cell of an editing table (row and column 1-based) in a drawing area `width` wide.
std::string cell(int width, int row, int column) {
  const int cw = (width - 190) / 5;
  return click(30 + (column - 1) * cw + cw / 2, 70 + (row - 1) * 20 + 10);
}

TEST(MovieRoad, CreateSaveReopenEditAndSaveAgain) {
  const std::string dir = folder_with_motion("movie-road");
  const qortest::ProgramRun created = play(dir, "create.txt", create_batch());
  ASSERT_EQ(created.exit_code, 0) << created.log;
  EXPECT_EQ(created.log.find("playback ended"), std::string::npos) << created.log;
  EXPECT_EQ(count_of(created.log, "message 31:"), 1u) << created.log;  // the same path twice
  EXPECT_EQ(count_of(created.log, "message 6: Data saved"), 1u) << created.log;
  EXPECT_EQ(count_of(created.log, "message 7:"), 1u) << created.log;

  const movie::Movie m = read_only_movie(dir);
  EXPECT_EQ(m.name, "walk");
  ASSERT_EQ(m.items.size(), 2u);
  const movie::Item& a = m.items[0];
  const movie::Item& b = m.items[1];
  EXPECT_EQ(a.frame_count, 24);
  EXPECT_EQ(b.frame_count, -24);  // continues the car without a model of its own
  EXPECT_EQ(a.start_frame, 1);
  EXPECT_EQ(b.start_frame, 10);
  ASSERT_TRUE(a.model);
  EXPECT_EQ(b.model, a.model);
  EXPECT_GT((*a.model)[2], 0);
  EXPECT_EQ(movie::file_part(a.model_name), "car");
  EXPECT_EQ(b.model_name, "");
  EXPECT_EQ(a.motion_name, "walk");
  EXPECT_EQ(b.motion_name, "walk");
  EXPECT_EQ(a.curve[0], 4);
  // Each item holds the path as its motion loaded into the window of the moment
  // (its size is in the item record), so only the kind and point count are shared.
  EXPECT_EQ(a.curve.size(), b.curve.size());
  EXPECT_EQ(b.curve[3], 4);
  EXPECT_GT(a.record[movie::kRecordPixelUnit], 0);
  EXPECT_GT(a.record[movie::kRecordWidth], 100);
  ASSERT_EQ(m.sounds.size(), 1u);
  EXPECT_EQ(m.sounds[0], (movie::Sound{"tune.wav", 1, 51, true}));

  // Edit MV files: open the movie, item 2 starts at frame 7, item 1 is deleted
  // (item 2 takes the car over), a second sound is added, saved.
  const int width = int(a.record[movie::kRecordWidth]) + 4;
  std::string e = kToMovies + choose(3) + choose(1) + name("dusk.mv") + click(60, 80);
  // The red slider of the colour panel (in the strip right of the drawing area)
  // dragged 10 pixels up, then the panel's Save label.
  const int red_x = width + 17, label_x = width + 16;
  e += choose(2) + cell(width, 2, 3) + "7\r";
  e += cell(width, 2, 5) + click(red_x, 150, 1) + click(-9999, 145, 0) + click(-9999, 140, 0) +
       click(red_x, 140, 0) + click(label_x, 262, 1) + click(label_x, 262, 0);
  e += click(0, 0, 2);
  e += choose(3) + cell(width, 1, 1);
  e += choose(7) + name("tune.wav") + "20 30\r";
  e += choose(9) + choose(11);
  const qortest::ProgramRun edited = play(dir, "edit.txt", e + kLeave);
  ASSERT_EQ(edited.exit_code, 0) << edited.log;
  EXPECT_EQ(edited.log.find("playback ended"), std::string::npos) << edited.log;
  EXPECT_EQ(count_of(edited.log, "message 78:"), 1u) << edited.log;
  EXPECT_EQ(count_of(edited.log, "message 6: Data saved"), 1u) << edited.log;
  EXPECT_EQ(count_of(edited.log, "message 7:"), 0u) << edited.log;  // saved before leaving

  const movie::Movie after = read_only_movie(dir);  // replaced, not added
  EXPECT_EQ(after.name, "walk");
  ASSERT_EQ(after.items.size(), 1u);
  const movie::Item& c = after.items[0];
  EXPECT_EQ(c.frame_count, 24);  // owns the car now
  EXPECT_EQ(c.start_frame, 7);
  ASSERT_TRUE(c.model);
  EXPECT_EQ(*c.model, *a.model);
  EXPECT_EQ(c.model_name, a.model_name);
  EXPECT_EQ(c.motion_name, "walk");
  // Red went up by 22 slider steps; green and blue stayed.
  const int red = int(b.record[movie::kRecordColour] * 255.0f);
  EXPECT_FLOAT_EQ(c.record[movie::kRecordColour], float(red + 22) / 255.0f);
  EXPECT_NEAR(c.record[movie::kRecordColour + 1], b.record[movie::kRecordColour + 1], 1.0 / 255);
  EXPECT_NEAR(c.record[movie::kRecordColour + 2], b.record[movie::kRecordColour + 2], 1.0 / 255);
  ASSERT_EQ(after.sounds.size(), 2u);
  EXPECT_EQ(after.sounds[0], m.sounds[0]);
  EXPECT_EQ(after.sounds[1], (movie::Sound{"tune.wav", 20, 50, true}));
}

}  // namespace

namespace {

// Create Movie with nothing made yet: Select Motion without a model (12),
// music, Show and Save without items (64, 64, 65), Delete a motion (153); no
// movie file is written and leaving asks nothing.
TEST(MovieRefusals, CreateMovieWithoutItems) {
  const std::string dir = qortest::temp_folder("movie-empty");
  std::string b = kToMovies + choose(1) + choose(2) + choose(3) + choose(4) + choose(5) + choose(6) + choose(7);
  const qortest::ProgramRun r = play(dir, "empty.txt", b + kLeave);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  for (const char* m : {"message 12:", "message 65:", "message 153:"}) EXPECT_EQ(count_of(r.log, m), 1u) << m << r.log;
  EXPECT_EQ(count_of(r.log, "message 64:"), 2u) << r.log;
  EXPECT_EQ(count_of(r.log, "message 7:"), 0u) << r.log;
  EXPECT_FALSE(fs::exists(dir + "/dusk.mv"));
}

// A movie at the limits: 30 items of one small model and 100 sounds.
movie::Movie full_movie() {
  movie::Movie m;
  m.name = "full";
  auto model = std::make_shared<std::vector<float>>(4 + 24, 0.0f);
  (*model)[2] = 1;
  for (int k = 0; k < 9; ++k) (*model)[size_t(4 + k)] = float(k % 3 == 0);
  for (int i = 0; i < 30; ++i) {
    movie::Item it;
    it.model = model;
    it.curve = {4, 15, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0};
    it.record = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0.01f, 900, 600, 2, 0.5f, 0.5f, 0.5f};
    it.frame_count = i == 0 ? 10 : -10;
    it.start_frame = 1 + i;
    if (i == 0) it.model_name = "box";
    it.motion_name = "m" + std::to_string(i);
    m.items.push_back(it);
  }
  for (int s = 0; s < 100; ++s) m.sounds.push_back({"tune.wav", 1 + s, 11 + s, s % 2 == 0});
  return m;
}

std::string file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Edit MV files refuses what would spoil the movie: an item without an open
// movie (54), a frame count of 0 (138), a 101st sound and a 31st item (32);
// opening another movie over an unsaved change asks message 7 first. Nothing
// is saved, so the files stay as they were.
TEST(MovieRefusals, EditMoviesAtTheLimits) {
  const std::string dir = qortest::temp_folder("movie-limits");
  fs::copy_file(std::string(QOR_SOURCE_DIR) + "/samples/backgrounds/dusk.bmp", dir + "/dusk.bmp");
  write_wav(dir + "/tune.wav");
  base::Result<int> saved = movie::save_movie(dir + "/dusk.mv", full_movie());
  ASSERT_TRUE(bool(saved)) << saved.status().to_text();
  const std::string mv = file_bytes(dir + "/dusk.mv"), sd = file_bytes(dir + "/dusk.sd");

  // The dusk picture gives a drawing area a little over 900 pixels wide; these
  // cells are hit for any width within a few pixels of it.
  const int width = 916;
  std::string b = kToMovies + choose(3) + choose(9);        // Save with no movie open
  b += choose(1) + name("dusk.mv") + click(60, 80);          // Open MV files
  b += choose(2) + cell(width, 1, 4) + "0\r" + click(0, 0, 2);  // frame count 0
  b += choose(7);                                           // a 101st sound
  b += choose(4) + choose(1);                               // Add a Motion > Select Model: 31st item
  b += choose(2) + cell(width, 1, 3) + "5\r" + click(0, 0, 2);  // a change left unsaved
  b += choose(1) + name("dusk.mv") + click(60, 80);          // another open asks message 7
  b += choose(10) + choose(11);                             // Update Polygons, then leave unsaved
  const qortest::ProgramRun r = play(dir, "limits.txt", b + kLeave);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(count_of(r.log, "message 54:"), 1u) << r.log;
  EXPECT_EQ(count_of(r.log, "message 138:"), 1u) << r.log;
  EXPECT_EQ(count_of(r.log, "message 32:"), 2u) << r.log;
  EXPECT_EQ(count_of(r.log, "message 60:"), 1u) << r.log;
  EXPECT_EQ(count_of(r.log, "message 7:"), 2u) << r.log;  // before the other open, and leaving after the update
  EXPECT_EQ(count_of(r.log, "message 6:"), 0u) << r.log;
  EXPECT_EQ(file_bytes(dir + "/dusk.mv"), mv);
  EXPECT_EQ(file_bytes(dir + "/dusk.sd"), sd);
}

// Delete Movie: the movie picked in the file goes from both files, the other stays.
TEST(MovieDelete, ThePickedMovieLeavesBothFiles) {
  const std::string dir = qortest::temp_folder("movie-delete");
  movie::Movie m = full_movie();
  m.items.resize(2);
  m.sounds.resize(1);
  for (const char* n : {"one", "two"}) {
    m.name = n;
    ASSERT_TRUE(bool(movie::save_movie(dir + "/dusk.mv", m)));
  }
  const qortest::ProgramRun r =
      play(dir, "delete.txt", kToMovies + choose(4) + name("dusk.mv") + click(60, 80) + kLeave);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(count_of(r.log, "message 78:"), 1u) << r.log;
  base::Result<movie::MovieFiles> f = movie::open_movie_files(dir + "/dusk.mv");
  ASSERT_TRUE(bool(f)) << f.status().to_text();
  ASSERT_EQ(f->count(), 1);
  EXPECT_EQ(f->sides.ranges.size(), 1u);
  base::Result<movie::Movie> left = f->read(1);
  ASSERT_TRUE(bool(left)) << left.status().to_text();
  EXPECT_EQ(left->name, "two");
  EXPECT_EQ(left->sounds, m.sounds);
}

}  // namespace

// The movie tour that ./run.sh plays: from a folder with the samples it draws a
// path, makes and saves a movie of two cars with the sample music, and plays it
// (Show Movie's picker clicked): with capture on, every frame played is saved.
TEST(MovieRoad, TheShippedMovieTourMakesAndPlaysAMovie) {
  const std::string dir = qortest::temp_folder("movie-tour");
  const std::string root = std::string(QOR_SOURCE_DIR);
  fs::copy_file(root + "/samples/car.tri", dir + "/car.tri");
  fs::copy_file(root + "/samples/backgrounds/dusk.bmp", dir + "/dusk.bmp");
  fs::copy_file(root + "/samples/music.wav", dir + "/music.wav");
  const qortest::ProgramRun r =
      qortest::run_program("qor", {"--play", root + "/data/qormovie.txt", "--batch-delay", "0", "--frames",
                                   dir + "/frame.bmp"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("message 14"), std::string::npos) << r.log;
  size_t frames = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    frames += e.path().filename().string().rfind("frame", 0) == 0;
  EXPECT_EQ(frames, 33u) << r.log;  // the second car runs frames 10 to 33
  const movie::Movie m = read_only_movie(dir);
  EXPECT_EQ(m.name, "tour");
  ASSERT_EQ(m.items.size(), 2u);
  EXPECT_EQ(m.items[1].start_frame, 10);
  ASSERT_EQ(m.sounds.size(), 1u);
  EXPECT_EQ(m.sounds[0], (movie::Sound{"music.wav", 1, 41, true}));
  fs::remove_all(dir);
}
