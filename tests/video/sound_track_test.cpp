// The sound track of exported videos: WAV files read safely, the movie's sounds
// laid on the frame timeline (takeover restarts, loops repeat, uncovered frames
// are silent), and videos that decode (with libavformat here) to an audio stream
// as long as the frames, silent before the first sound's start frame and sounding
// after it. A damaged sound gives a silent video and a reason, never a crash.
#include <gtest/gtest.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/le_io.h"
#include "core/state.h"
#include "image/picture.h"
#include "render/frame_capture.h"
#include "video/sound_track.h"
#include "video/video_writer.h"
#include "video/wav.h"

namespace {

namespace fs = std::filesystem;

fs::path fresh_folder(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("qor_sound_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// A PCM WAV file's bytes: the samples as given (8-bit: unsigned bytes).
std::vector<uint8_t> wav_bytes(int rate, int channels, int bits, const std::vector<int>& samples) {
  const uint32_t data = uint32_t(samples.size()) * uint32_t(bits / 8);
  std::vector<uint8_t> b(44 + data);
  std::memcpy(b.data(), "RIFF", 4);
  base::store_u32(&b[4], 36 + data);
  std::memcpy(&b[8], "WAVEfmt ", 8);
  base::store_u32(&b[16], 16);
  base::store_u16(&b[20], 1);
  base::store_u16(&b[22], uint16_t(channels));
  base::store_u32(&b[24], uint32_t(rate));
  base::store_u32(&b[28], uint32_t(rate * channels * bits / 8));
  base::store_u16(&b[32], uint16_t(channels * bits / 8));
  base::store_u16(&b[34], uint16_t(bits));
  std::memcpy(&b[36], "data", 4);
  base::store_u32(&b[40], data);
  for (size_t i = 0; i < samples.size(); ++i) {
    if (bits == 8) b[44 + i] = uint8_t(samples[i]);
    else base::store_u16(&b[44 + 2 * i], uint16_t(int16_t(samples[i])));
  }
  return b;
}

void write_file(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A tone of `seconds` at 22050 Hz mono 16-bit.
std::vector<uint8_t> tone_wav(double seconds) {
  std::vector<int> s(size_t(22050 * seconds));
  for (size_t i = 0; i < s.size(); ++i) s[i] = int(12000 * std::sin(2 * M_PI * 440.0 * double(i) / 22050.0));
  return wav_bytes(22050, 1, 16, s);
}

TEST(Wav, ReadsPcmOfEveryKind) {
  base::Result<video::Wav> m8 = video::parse_wav(wav_bytes(8000, 1, 8, {128, 255, 0}));
  ASSERT_TRUE(m8) << m8.status().to_text();
  EXPECT_EQ(m8->rate, 8000);
  EXPECT_EQ(m8->samples, (std::vector<int16_t>{0, 127 * 256, -128 * 256}));
  base::Result<video::Wav> s16 = video::parse_wav(wav_bytes(44100, 2, 16, {1, -2, 32767, -32768}));
  ASSERT_TRUE(s16) << s16.status().to_text();
  EXPECT_EQ(s16->channels, 2);
  EXPECT_EQ(s16->frames(), 2u);
  EXPECT_EQ(s16->samples, (std::vector<int16_t>{1, -2, 32767, -32768}));
  // Chunks before the format and an odd-sized chunk with its pad byte are stepped over.
  std::vector<uint8_t> extra = wav_bytes(22050, 1, 16, {5, 6});
  const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  extra.insert(extra.begin() + 12, std::begin(list), std::end(list));
  base::Result<video::Wav> e = video::parse_wav(extra);
  ASSERT_TRUE(e) << e.status().to_text();
  EXPECT_EQ(e->samples, (std::vector<int16_t>{5, 6}));
}

TEST(Wav, DamagedFilesGiveAReason) {
  const std::vector<uint8_t> good = wav_bytes(22050, 1, 16, {1, 2, 3, 4});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto with = [&](size_t at, std::vector<uint8_t> patch) {
    std::vector<uint8_t> b = good;
    std::copy(patch.begin(), patch.end(), b.begin() + ptrdiff_t(at));
    return b;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"not RIFF", with(0, {'R', 'I', 'F', 'X'})},
      {"cut in the data", std::vector<uint8_t>(good.begin(), good.end() - 3)},
      {"data size past the end", with(40, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"format size past the end", with(16, {0xF0, 0xFF, 0xFF, 0x7F})},
      {"short format", with(16, {8, 0, 0, 0})},
      {"compressed", with(20, {2, 0})},
      {"three channels", with(22, {3, 0})},
      {"no rate", with(24, {0, 0, 0, 0})},
      {"24-bit", with(34, {24, 0})},
      {"block size wrong", with(32, {7, 0})},
      {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 36)},
      {"data before format", with(12, {'d', 'a', 't', 'a'})},
      {"no samples", with(40, {1, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    base::Result<video::Wav> w = video::parse_wav(c.bytes, "x.wav");
    EXPECT_FALSE(w) << c.what;
    EXPECT_FALSE(w.status().what.empty()) << c.what;
  }
}

// The timeline per frame: 10 samples a frame at the track rate; sound 1 (frames
// 2..4, looping) is 15 samples long, sound 2 (frames 6..7, once) 12 samples.
TEST(SoundTimeline, FollowsTheMovieFrames) {
  const fs::path dir = fresh_folder("timeline");
  std::vector<int> a(15), b(12);
  for (int i = 0; i < 15; ++i) a[size_t(i)] = 100 + i;
  for (int i = 0; i < 12; ++i) b[size_t(i)] = 200 + i;
  write_file(dir / "a.wav", wav_bytes(video::kTrackRate, 1, 16, a));
  write_file(dir / "b.wav", wav_bytes(video::kTrackRate, 1, 16, b));
  video::SoundTrack t;
  t.folder = dir.string();
  // Sound 1 stored with a Windows path whose file part is found in the folder.
  t.sounds = {{"C:\\music\\a.wav", 2, 4, true}, {(dir / "b.wav").string(), 6, 7, false}};
  base::Result<video::SoundTimeline> tl = video::SoundTimeline::make(t);
  ASSERT_TRUE(tl) << tl.status().to_text();
  std::vector<int16_t> out;
  for (int j = 0; j < 9; ++j) tl->frame(j, 10, out);
  ASSERT_EQ(out.size(), 90u);
  auto at = [&](int j, int i) { return int(out[size_t(j * 10 + i)]); };
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(at(0, i), 0);
    EXPECT_EQ(at(1, i), 0);
    EXPECT_EQ(at(2, i), 100 + i);             // sound 1 starts at its start frame
    EXPECT_EQ(at(3, i), 100 + (10 + i) % 15);  // and loops
    EXPECT_EQ(at(4, i), 100 + (20 + i) % 15);
    EXPECT_EQ(at(5, i), 0);                    // no sound covers frame 5
    EXPECT_EQ(at(6, i), 200 + i);              // sound 2 from its beginning
    EXPECT_EQ(at(7, i), i < 2 ? 210 + i : 0);  // played once to its end
    EXPECT_EQ(at(8, i), 0);
  }
  fs::remove_all(dir);
}

struct DecodedAudio {
  int streams = 0;             // audio streams
  double duration = 0;         // seconds of decoded samples
  std::vector<float> samples;  // first channel, at the stream's rate
  int rate = 0;
};

DecodedAudio decode_audio(const std::string& path) {
  DecodedAudio d;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return d;
  avformat_find_stream_info(fmt, nullptr);
  for (unsigned i = 0; i < fmt->nb_streams; ++i)
    if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++d.streams;
  const int si = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (si < 0) {
    avformat_close_input(&fmt);
    return d;
  }
  AVStream* st = fmt->streams[si];
  const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(dec);
  avcodec_parameters_to_context(ctx, st->codecpar);
  avcodec_open2(ctx, dec, nullptr);
  d.rate = ctx->sample_rate;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  SwrContext* swr = nullptr;
  AVChannelLayout mono;
  av_channel_layout_default(&mono, 1);
  swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, d.rate, &ctx->ch_layout, ctx->sample_fmt, d.rate, 0, nullptr);
  swr_init(swr);
  auto take = [&]() {
    while (avcodec_receive_frame(ctx, f) == 0) {
      std::vector<float> buf(size_t(f->nb_samples) + 64);
      uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buf.data())};
      const int n = swr_convert(swr, out, int(buf.size()), const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
      if (n > 0) d.samples.insert(d.samples.end(), buf.begin(), buf.begin() + n);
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
  d.duration = d.rate ? double(d.samples.size()) / d.rate : 0;
  swr_free(&swr);
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  avformat_close_input(&fmt);
  return d;
}

// Root mean square of the decoded samples between two times (seconds).
double rms(const DecodedAudio& d, double from, double to) {
  const size_t a = size_t(std::max(0.0, from) * d.rate), b = std::min(d.samples.size(), size_t(to * d.rate));
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(d.samples[i]) * d.samples[i];
  return b > a ? std::sqrt(sum / double(b - a)) : 0;
}

image::Picture grey_frame() {
  image::Picture p = image::make_picture(64, 48, image::kSystemResolution);
  std::fill(p.pixels.begin(), p.pixels.end(), uint8_t(128));
  return p;
}

TEST(VideoSoundTrack, ExportedVideosCarryTheMovieSounds) {
  for (const char* name : {"movie.mp4", "movie.webm"}) {
    core::reset_state();
    const fs::path dir = fresh_folder("export");
    write_file(dir / "music.wav", tone_wav(0.5));
    // The sound starts at frame 4 (0.36 s) and loops to the end: 20 frames, 1.8 s.
    video::SoundTrack t{{{"music.wav", 4, 100, true}}, dir.string()};
    video::install_video_capture(90);
    video::set_capture_sound_track(t, 90);
    render::start_frame_capture(render::frame_name_for((dir / name).string()));
    const int n = 20;
    for (int k = 0; k < n; ++k) ASSERT_TRUE(render::save_frame_picture(grey_frame()).ok()) << name;
    ASSERT_TRUE(render::stop_frame_capture().ok()) << name;
    video::clear_capture_sound_track();

    const DecodedAudio d = decode_audio((dir / name).string());
    EXPECT_EQ(d.streams, 1) << name;
    EXPECT_NEAR(d.duration, n * 0.09, 0.09) << name;
    EXPECT_LT(rms(d, 0.0, 0.36 - 0.04), 0.01) << name;       // silence before the start frame
    EXPECT_GT(rms(d, 0.36 + 0.02, 0.36 + 0.09), 0.15) << name;  // the tone (0.26 rms) after it
    EXPECT_GT(rms(d, 1.0, 1.7), 0.15) << name;                 // looped past its 0.5 s
    fs::remove_all(dir);
  }
  render::set_frame_sink_factory({});
}

TEST(VideoSoundTrack, DamagedSoundGivesASilentVideoAndAReason) {
  const fs::path dir = fresh_folder("damaged");
  std::vector<uint8_t> bad = tone_wav(0.2);
  base::store_u32(&bad[40], 0x7FFFFFF0);  // data size far past the end
  write_file(dir / "bad.wav", bad);
  for (const char* sound : {"bad.wav", "missing.wav"}) {
    const std::string path = (dir / "clip.mp4").string();
    video::VideoWriter w(path, 90, video::SoundTrack{{{sound, 1, 10, true}}, dir.string()});
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(w.add(grey_frame()).ok()) << sound;
    ASSERT_TRUE(w.finish().ok()) << sound;
    EXPECT_FALSE(w.has_sound()) << sound;
    EXPECT_NE(w.sound_problem().to_text().find(sound), std::string::npos) << w.sound_problem().to_text();
    EXPECT_EQ(decode_audio(path).streams, 0) << sound;
  }
  fs::remove_all(dir);
}

}  // namespace
