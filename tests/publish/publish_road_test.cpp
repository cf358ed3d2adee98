// The publish road as a user plays it through qor: open a movie file over its
// background, pick its two movies with the movie record picker, save them as a
// publish file with its page and its video (with the movies' music);
// then, with the movie files gone, review the publish file from itself alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/le_io.h"
#include "movie/movie_file.h"
#include "publish/publish_file.h"
#include "support/batch_input.h"
#include "support/headless.h"
#include "support/run_program.h"
#include "support/video_info.h"

namespace {

using qortest::choose;
using qortest::click;
using qortest::count_of;

namespace fs = std::filesystem;

// Clicks on the movie record picker of a file with two to four movies (a 2 x 2
// grid from (8, 33) over the drawing area, about 900 pixels wide headless):
// the first and the second movie.
const std::string kPickFirst = click(60, 80), kPickSecond = click(600, 80);

movie::Movie small_movie(const std::string& name, float colour) {
  movie::Movie m;
  m.name = name;
  movie::Item it;
  std::vector<float> model{1, 0, 1, 0};
  for (int k = 0; k < 24; ++k) model.push_back(float(k % 3) * 10.0f);
  it.model = std::make_shared<std::vector<float>>(model);
  it.curve = std::vector<float>(24, 0.0f);
  it.curve[0] = 2;
  it.curve[1] = 21;
  it.record[15] = 1;
  it.record[21] = colour;
  it.frame_count = 5;
  it.model_name = "car";
  m.items = {it};
  m.has_light = true;
  return m;
}

TEST(PublishRoad, PublishTwoMoviesThenReviewFromThePublishFileAlone) {
  const std::string dir = qortest::temp_folder("publish-road");
  fs::copy_file(std::string(QOR_SOURCE_DIR) + "/samples/backgrounds/dusk.bmp", dir + "/scene.bmp");
  fs::copy_file(std::string(QOR_SOURCE_DIR) + "/samples/music.wav", dir + "/music.wav");
  movie::Movie red = small_movie("red", 1);
  red.sounds.push_back({"music.wav", 1, 100, true});
  ASSERT_TRUE(movie::save_movie(dir + "/scene.mv", red));
  ASSERT_TRUE(movie::save_movie(dir + "/scene.mv", small_movie("blue", 0)));

  // Publish: Open MV File, Add (the picker cancelled with a right click), Add movie 1,
  // Insert movie 2 before it, save as general file "show" 640 wide, leave, exit.
  std::string b = "<" + choose(5) + choose(1) + "scene.mv" + '\0';
  b += choose(2) + click(0, 0, 2);
  b += choose(2) + kPickFirst + choose(3) + kPickSecond + choose(1);
  b += choose(6) + "show" + '\0' + "640\r";
  b += choose(9) + choose(7) + ">\r";
  std::ofstream(dir + "/publish.txt", std::ios::binary) << b;
  qortest::ProgramRun r = qortest::run_program("qor", {"--play", dir + "/publish.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(count_of(r.log, "message 35"), 2u) << r.log;
  // The page's video: both movies played in list order into one file.
  for (const char* f : {"show.pub", "show.sd", "show.htm", "show.bk", "show.mp4"})
    EXPECT_TRUE(fs::exists(dir + "/" + f)) << f;
  // Both movies (5 frames each) in one video, with the red movie's music as its sound track.
  const qortest::VideoInfo video = qortest::inspect_video(dir + "/show.mp4");
  EXPECT_EQ(video.video_frames, 10);
  EXPECT_TRUE(video.audio) << r.log;
  std::vector<uint8_t> page, bk;
  ASSERT_TRUE(base::read_file(dir + "/show.htm", page));
  EXPECT_NE(std::string(page.begin(), page.end()).find("WIDTH=640 "), std::string::npos);
  ASSERT_TRUE(base::read_file(dir + "/show.bk", bk));
  EXPECT_EQ(std::string(bk.begin(), bk.end()), "show.htm\n");
  std::vector<uint8_t> pub;
  ASSERT_TRUE(base::read_file(dir + "/show.pub", pub));
  base::Result<publish::PublishFile> published = publish::parse_publish(pub, std::nullopt);
  ASSERT_TRUE(published) << published.status().to_text();
  ASSERT_EQ(published->movies.size(), 2u);
  EXPECT_EQ(published->movies[0].movie.items[0].record[21], 0.0f);  // the inserted blue movie first
  EXPECT_EQ(published->movies[1].movie.items[0].record[21], 1.0f);

  // Review with the movie files gone (and no companion, so no document is opened):
  // both movies are read from the publish file and played.
  for (const char* f : {"scene.mv", "scene.sd", "show.bk"}) fs::remove(dir + "/" + f);
  b = "<" + choose(5) + choose(8) + "show.pub" + '\0' + choose(1) + choose(9) + choose(7) + ">\r";
  std::ofstream(dir + "/review.txt", std::ios::binary) << b;
  r = qortest::run_program("qor", {"--play", dir + "/review.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("message 68"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("movie.show_movie"), std::string::npos) << r.log;

  // With the first movie's picture gone too there is nothing to choose over:
  // message 40, then the movies are shown without the Display PUB menu, and
  // the Publish menu takes the next choice.
  fs::remove(dir + "/scene.bmp");
  b = "<" + choose(5) + choose(8) + "show.pub" + '\0' + choose(9) + choose(7) + ">\r";
  std::ofstream(dir + "/review.txt", std::ios::binary) << b;
  r = qortest::run_program("qor", {"--play", dir + "/review.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(count_of(r.log, "message 40"), 1u) << r.log;
  fs::remove_all(dir);
}

// A full list (100 entries) refuses Add and Insert with message 32 and stays in
// the menu with its list; Delete removes the shown entry; the saved file holds
// what is left.
TEST(PublishRoad, AFullListRefusesMoreAndDeleteRemovesTheShownEntry) {
  const std::string dir = qortest::temp_folder("publish-full");
  fs::copy_file(std::string(QOR_SOURCE_DIR) + "/samples/backgrounds/dusk.bmp", dir + "/scene.bmp");
  ASSERT_TRUE(movie::save_movie(dir + "/scene.mv", small_movie("red", 1)));
  ASSERT_TRUE(movie::save_movie(dir + "/scene.mv", small_movie("blue", 0.5f)));
  std::string b = "<" + choose(5) + choose(1) + "scene.mv" + '\0' + choose(2) + kPickSecond;
  for (int k = 0; k < 99; ++k) b += choose(2) + kPickFirst;
  b += choose(2) + choose(3);                // refused: the list is full
  b += choose(5) + choose(1) + choose(3);    // delete the first entry (movie 2), leave
  b += choose(6) + "big" + '\0' + "640\r" + choose(9) + choose(7) + ">\r";
  std::ofstream(dir + "/full.txt", std::ios::binary) << b;
  const qortest::ProgramRun r = qortest::run_program("qor", {"--play", dir + "/full.txt", "--batch-delay", "0"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(r.log.find("playback ended"), std::string::npos) << r.log;
  EXPECT_EQ(count_of(r.log, "message 35"), 100u);
  EXPECT_EQ(count_of(r.log, "message 32"), 2u);
  EXPECT_EQ(count_of(r.log, "message 20"), 1u);
  std::vector<uint8_t> pub, sd;
  ASSERT_TRUE(base::read_file(dir + "/big.pub", pub));
  ASSERT_TRUE(base::read_file(dir + "/big.sd", sd));
  base::Result<publish::PublishFile> f = publish::parse_publish(pub, std::span<const uint8_t>(sd));
  ASSERT_TRUE(f) << f.status().to_text();
  ASSERT_EQ(f->movies.size(), 99u);
  EXPECT_EQ(f->models.size(), 1u);
  for (const publish::PublishedMovie& pm : f->movies) EXPECT_EQ(pm.movie.items[0].record[21], 1.0f);
  fs::remove_all(dir);
}

}  // namespace
