// Video export: frames captured with a .mp4 or .webm name are encoded into one
// video that decodes (with libavformat here) to the right frame count, size and
// duration, its first frame close to the captured picture.
#include <gtest/gtest.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/state.h"
#include "image/picture.h"
#include "render/frame_capture.h"
#include "video/video_writer.h"

namespace {

namespace fs = std::filesystem;

fs::path fresh_folder(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("qor_video_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// A smooth picture (colour compression keeps it close), moving with k.
image::Picture frame_picture(int w, int h, int k) {
  image::Picture p = image::make_picture(w, h, image::kSystemResolution);
  const size_t stride = image::row_stride(w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p.pixels[size_t(y) * stride + size_t(x) * 3];
      px[0] = uint8_t(40 + 2 * x + k);  // blue
      px[1] = uint8_t(20 + 4 * y);      // green: a frame upside down is far off
      px[2] = uint8_t(200 - 2 * x);     // red
    }
  return p;
}

struct Decoded {
  int frames = 0;
  int width = 0, height = 0;
  double duration = 0;                // seconds
  std::vector<uint8_t> first_bgr;     // first frame, top-down rows, 3 bytes a pixel
};

Decoded decode(const std::string& path) {
  Decoded d;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return d;
  avformat_find_stream_info(fmt, nullptr);
  const int si = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (si < 0) { avformat_close_input(&fmt); return d; }
  AVStream* st = fmt->streams[si];
  const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(dec);
  avcodec_parameters_to_context(ctx, st->codecpar);
  avcodec_open2(ctx, dec, nullptr);
  d.width = ctx->width;
  d.height = ctx->height;
  d.duration = fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  auto take = [&]() {
    while (avcodec_receive_frame(ctx, f) == 0) {
      if (d.frames == 0) {
        d.first_bgr.resize(size_t(f->width) * size_t(f->height) * 3);
        SwsContext* s = sws_getContext(f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                       AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t* dst[1] = {d.first_bgr.data()};
        const int dst_stride[1] = {f->width * 3};
        sws_scale(s, f->data, f->linesize, 0, f->height, dst, dst_stride);
        sws_freeContext(s);
      }
      ++d.frames;
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == si) {
      avcodec_send_packet(ctx, pkt);
      take();
    }
    av_packet_unref(pkt);
  }
  avcodec_send_packet(ctx, nullptr);
  take();
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  avformat_close_input(&fmt);
  return d;
}

// Mean absolute difference between the picture (bottom-up BGR, padded rows) and a
// decoded top-down BGR frame of width x height.
double mean_difference(const image::Picture& p, const std::vector<uint8_t>& bgr, int width, int height) {
  const size_t stride = image::row_stride(p.header.width);
  double sum = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) {
      const int src_row = p.header.height - 1 - y;
      sum += std::abs(int(p.pixels[size_t(src_row) * stride + size_t(x)]) - int(bgr[(size_t(y) * size_t(width)) * 3 + size_t(x)]));
    }
  return sum / (double(width) * height * 3);
}

TEST(VideoExport, CapturedFramesDecodeToTheMovie) {
  struct Case { const char* name; int w, h; };
  for (const Case& c : {Case{"clip.mp4", 66, 50}, Case{"clip.webm", 65, 49}}) {
    core::reset_state();
    const fs::path dir = fresh_folder("export");
    video::install_video_capture(90);
    render::start_frame_capture(render::frame_name_for((dir / c.name).string()));
    const int n = 12;
    for (int k = 0; k < n; ++k) ASSERT_TRUE(render::save_frame_picture(frame_picture(c.w, c.h, k)).ok()) << c.name;
    ASSERT_TRUE(render::stop_frame_capture().ok()) << c.name;
    ASSERT_TRUE(fs::exists(dir / c.name)) << c.name;
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1) << c.name;  // no temporary left

    const Decoded d = decode((dir / c.name).string());
    EXPECT_EQ(d.frames, n) << c.name;
    EXPECT_EQ(d.width, c.w & ~1) << c.name;
    EXPECT_EQ(d.height, c.h & ~1) << c.name;
    EXPECT_NEAR(d.duration, n * 0.09, 0.1) << c.name;
    ASSERT_FALSE(d.first_bgr.empty());
    EXPECT_LT(mean_difference(frame_picture(c.w, c.h, 0), d.first_bgr, d.width, d.height), 8.0) << c.name;
    fs::remove_all(dir);
  }
  render::set_frame_sink_factory({});
}

// A window fitted to another picture mid-capture gives frames of another size:
// they are scaled to the video's size and the video goes on.
TEST(VideoExport, FramesOfAnotherSizeAreScaledIntoTheVideo) {
  core::reset_state();
  const fs::path dir = fresh_folder("resize");
  video::install_video_capture(90);
  render::start_frame_capture(render::frame_name_for((dir / "clip.mp4").string()));
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(render::save_frame_picture(frame_picture(66, 50, k)).ok());
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(render::save_frame_picture(frame_picture(131, 97, k)).ok());
  ASSERT_TRUE(render::stop_frame_capture().ok());
  const Decoded d = decode((dir / "clip.mp4").string());
  EXPECT_EQ(d.frames, 8);
  EXPECT_EQ(d.width, 66);
  EXPECT_EQ(d.height, 50);
  fs::remove_all(dir);
  render::set_frame_sink_factory({});
}

// A video that cannot be created stops capture with its reason; nothing is left behind.
TEST(VideoExport, UnwritableVideoStopsCapture) {
  core::reset_state();
  const fs::path dir = fresh_folder("fail");
  video::install_video_capture(90);
  render::start_frame_capture(render::frame_name_for((dir / "none" / "clip.mp4").string()));
  const base::Status s = render::save_frame_picture(frame_picture(32, 32, 0));
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.to_text().find("clip.mp4"), std::string::npos) << s.to_text();
  EXPECT_FALSE(render::frame_capture_on());
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
  render::set_frame_sink_factory({});
}

}  // namespace
