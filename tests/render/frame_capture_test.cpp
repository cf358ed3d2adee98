// Frame capture: frame names and numbers, the BMP bytes of a captured frame,
// a write that fails stops capture, numbers stop at 999, video names go to the sink.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "base/le_io.h"
#include "core/state.h"
#include "render/frame_capture.h"

namespace {

namespace fs = std::filesystem;

fs::path fresh_folder(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("qor_frames_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

std::vector<uint8_t> bytes_of(const fs::path& p) {
  std::vector<uint8_t> b;
  base::read_file(p, b);
  return b;
}

TEST(FrameCapture, Names) {
  struct Case { const char* chosen; const char* pattern; int n; const char* frame; };
  const Case cases[] = {
      {"walk.bmp", "walk000.bmp", 1, "walk001.bmp"},
      {"/x.y/walk.tar.bmp", "/x.y/walk000.bmp", 12, "/x.y/walk012.bmp"},
      {"shot", "shot000.bmp", 345, "shot345.bmp"},
      {"/v/Trip.MP4", "/v/Trip000.mp4", 7, "/v/Trip007.mp4"},
      {"clip.webm", "clip000.webm", 999, "clip999.webm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render::frame_name_for(c.chosen), c.pattern) << c.chosen;
    EXPECT_EQ(render::frame_image_name(c.pattern, c.n), c.frame) << c.chosen;
  }
  // A playback name: the three characters before its first '.' are the digits.
  EXPECT_EQ(render::frame_image_name("shot000.bmp", 1), "shot001.bmp");
  EXPECT_EQ(render::frame_image_name("ab.bmp", 2), "ab002.bmp");
  EXPECT_EQ(render::frame_name_for(std::string(260, 'a') + ".bmp"), "");  // past the path limit
  EXPECT_TRUE(render::is_video_name("a.WebM"));
  EXPECT_FALSE(render::is_video_name("a.mp4.bmp"));
}

// A 7-pixel-wide window (rows padded from 21 to 24 bytes): the whole file byte for byte.
TEST(FrameCapture, WritesNumberedBmpsWhileOn) {
  core::reset_state();
  const fs::path dir = fresh_folder("bmp");
  auto reader = [](int w, int h, std::span<uint8_t> out) {
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 4);
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i);
    return true;
  };
  // Off: nothing is written.
  EXPECT_TRUE(render::save_frame_image(11, 8, reader).ok());
  EXPECT_TRUE(fs::is_empty(dir));

  render::start_frame_capture(render::frame_name_for((dir / "walk.bmp").string()));
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(render::save_frame_image(11, 8, reader).ok());
  EXPECT_EQ(core::state().view.frame_images, 3);
  ASSERT_TRUE(render::stop_frame_capture().ok());
  EXPECT_FALSE(render::frame_capture_on());
  EXPECT_TRUE(fs::exists(dir / "walk003.bmp"));
  EXPECT_FALSE(fs::exists(dir / "walk004.bmp"));

  const std::vector<uint8_t> file = bytes_of(dir / "walk001.bmp");
  ASSERT_EQ(file.size(), 14u + 40u + 24u * 4u);
  const uint8_t head[14] = {'B', 'M', 150, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  EXPECT_EQ(std::memcmp(file.data(), head, 14), 0);
  const int32_t info[10] = {40, 7, 4, 0, 0, 96, 2952, 2952, 0, 0};
  EXPECT_EQ(base::load_i32(&file[14]), info[0]);
  EXPECT_EQ(base::load_i32(&file[18]), info[1]);
  EXPECT_EQ(base::load_i32(&file[22]), info[2]);
  EXPECT_EQ(base::load_u16(&file[26]), 1);   // planes
  EXPECT_EQ(base::load_u16(&file[28]), 24);  // bits
  for (int k = 5; k < 10; ++k) EXPECT_EQ(base::load_i32(&file[14 + 4 * size_t(k)]), info[k]) << k;
  EXPECT_EQ(base::load_i32(&file[30]), 0);  // no compression
  // Pixels: read back as red-green-blue, written blue-green-red, rows as read.
  EXPECT_EQ(file[54], 2);
  EXPECT_EQ(file[55], 1);
  EXPECT_EQ(file[56], 0);
  EXPECT_EQ(file[54 + 24], 26);
  fs::remove_all(dir);
}

TEST(FrameCapture, AFailingWriteStopsCapture) {
  core::reset_state();
  const fs::path dir = fresh_folder("fail");
  int reads = 0;
  auto reader = [&reads](int, int, std::span<uint8_t> out) {
    ++reads;
    std::fill(out.begin(), out.end(), uint8_t(7));
    return true;
  };
  render::start_frame_capture(render::frame_name_for((dir / "gone" / "walk.bmp").string()));
  const base::Status s = render::save_frame_image(20, 20, reader);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.to_text().find("walk001.bmp"), std::string::npos) << s.to_text();
  EXPECT_FALSE(render::frame_capture_on());
  EXPECT_TRUE(render::save_frame_image(20, 20, reader).ok());  // off now: nothing more is tried
  EXPECT_EQ(reads, 1);

  // Numbers stop at 999: the 999th is written, the next stops capture.
  render::start_frame_capture(render::frame_name_for((dir / "long.bmp").string()));
  core::writable_state().view.frame_images = 998;
  EXPECT_TRUE(render::save_frame_image(20, 20, reader).ok());
  EXPECT_TRUE(fs::exists(dir / "long999.bmp"));
  const base::Status full = render::save_frame_image(20, 20, reader);
  EXPECT_FALSE(full.ok());
  EXPECT_NE(full.what.find("999"), std::string::npos);
  EXPECT_FALSE(render::frame_capture_on());
  EXPECT_FALSE(fs::exists(dir / "long000.bmp"));
  fs::remove_all(dir);
}

// A video name sends every frame to one sink, finished when capture stops.
TEST(FrameCapture, VideoNamesGoToTheSink) {
  core::reset_state();
  struct Log { std::string name; int frames = 0; int finished = 0; };
  auto log = std::make_shared<Log>();
  struct Sink : render::FrameSink {
    std::shared_ptr<Log> log;
    base::Status add(const image::Picture&) override { ++log->frames; return {}; }
    base::Status finish() override { ++log->finished; return {}; }
  };
  render::set_frame_sink_factory([log](const std::string& name) {
    log->name = name;
    auto s = std::make_unique<Sink>();
    s->log = log;
    return s;
  });
  auto reader = [](int, int, std::span<uint8_t>) { return true; };
  render::start_frame_capture(render::frame_name_for("/tmp/trip.mp4"));
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(render::save_frame_image(20, 20, reader).ok());
  ASSERT_TRUE(render::stop_frame_capture().ok());
  EXPECT_EQ(log->name, "/tmp/trip.mp4");
  EXPECT_EQ(log->frames, 4);
  EXPECT_EQ(log->finished, 1);
  render::set_frame_sink_factory({});
  render::start_frame_capture(render::frame_name_for("/tmp/trip.webm"));
  EXPECT_FALSE(render::save_frame_image(20, 20, reader).ok());  // no video support installed
  EXPECT_FALSE(render::frame_capture_on());
}

}  // namespace
