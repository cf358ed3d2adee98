/*
 * Encodes captured pictures, and a movie's sounds if there are any, into one video file. The first
 * add() opens the encoders and the temporary file; each add() then encodes one picture and that
 * period's share of sound, and finish() drains both encoders, closes the file and renames it. Any
 * failure that goes through fail() is final: later calls are refused and the destructor deletes
 * the temporary. Captures get their writers from a factory, which reads settings shared by the
 * whole process at the moment a video starts.
 */
#include "video/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <filesystem>

#include "base/notify.h"
#include "base/paths.h"

namespace video {
namespace {

std::string av_text(int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return text;
}

// The sample format the encoder takes that the track can be written in.
AVSampleFormat pick_sample_format(const AVCodec* enc) {
  // An encoder without a list does not say what it takes; planar float is assumed.
  if (!enc->sample_fmts) return AV_SAMPLE_FMT_FLTP;
  // The order here decides, not the encoder's own: one that lists S16 before FLT is still given
  // FLT.
  for (const AVSampleFormat want : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P})
    for (const AVSampleFormat* f = enc->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
      if (*f == want) return want;
  return AV_SAMPLE_FMT_NONE;
}

// Copies n interleaved 16-bit sample frames of ch channels into an audio frame.
void fill_audio(AVFrame* f, const int16_t* src, int n, int ch) {
  // Planar formats keep one buffer per channel, packed ones a single buffer: in stereo, frame 2 of
  // channel 1 goes to data[1][2] or to data[0][5]. Dividing by 32768 maps -32768 to -1.0 and keeps
  // 32767 just below 1.0. The default case is plain S16, the only other format pick_sample_format
  // returns.
  const auto fmt = AVSampleFormat(f->format);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < ch; ++c) {
      const int16_t v = src[i * ch + c];
      switch (fmt) {
        case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(f->data[c])[i] = float(v) / 32768.0f; break;
        case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(f->data[0])[i * ch + c] = float(v) / 32768.0f; break;
        case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(f->data[c])[i] = v; break;
        default: reinterpret_cast<int16_t*>(f->data[0])[i * ch + c] = v; break;
      }
    }
}

// Settings a session of the program gives the videos it captures.
struct CaptureSettings {
  int period_ms = kDefaultFramePeriodMs;    // installed
  std::optional<SoundTrack> track;          // set for the movie being played
  int track_period_ms = kDefaultFramePeriodMs;
};

CaptureSettings& capture_settings() {
  static CaptureSettings settings;
  return settings;
}

}  // namespace

// Everything one video needs while it is written. The FFmpeg objects are owned here and freed by
// release(), which copes with an open() that stopped halfway because the pointers start out null.
// A null format together with opened and without failed marks a completed file.
struct VideoWriter::Impl {
  std::string path;
  std::string temp;  // written here, renamed over path when complete
  int period_ms = kDefaultFramePeriodMs;
  bool opened = false;
  bool failed = false;
  int frames = 0;
  int width = 0, height = 0;          // of the video (even)
  int source_width = 0, source_height = 0;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  // The sound track: asked for, made at the first frame.
  std::optional<SoundTrack> track;
  std::optional<SoundTimeline> timeline;
  base::Status sound_problem;
  AVCodecContext* audio = nullptr;
  AVStream* audio_stream = nullptr;
  AVFrame* audio_frame = nullptr;
  std::vector<int16_t> pending;  // track samples not yet encoded, interleaved
  int64_t audio_sent = 0;        // sample frames sent to the encoder

  base::Status fail(const std::string& what, int err = 0) {
    // Latches the failure, so add() and finish() refuse from here on. Problems that should cost
    // only the sound must therefore not be reported through this method.
    failed = true;
    return base::Status::failure(path, err ? what + ": " + av_text(err) : what);
  }

  void release() {
    // The file handle belongs to the writer, not to the format context, so it has to be closed
    // before the context is freed.
    if (format && format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    format = nullptr;
    avcodec_free_context(&codec);
    avcodec_free_context(&audio);
    av_frame_free(&audio_frame);
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(scaler);
    scaler = nullptr;
  }

  base::Status open(int w, int h) {
    source_width = w;
    source_height = h;
    // Clearing the lowest bit rounds down to even: 641 x 481 becomes 640 x 480. The scaler still
    // takes the whole source picture, so an odd one is shrunk slightly, not cropped.
    width = w & ~1;
    height = h & ~1;
    if (width < 2 || height < 2) return fail("frames too small for a video");
    const std::string ext = base::lower_extension_of(path);
    const bool webm = ext == "webm";
    temp = path + ".tmp~";
    const char* muxer = webm ? "webm" : "mp4";
    int r = avformat_alloc_output_context2(&format, nullptr, muxer, temp.c_str());
    if (r < 0 || !format) return fail("no " + std::string(muxer) + " writer", r);
    const AVCodec* enc = avcodec_find_encoder(webm ? AV_CODEC_ID_VP9 : AV_CODEC_ID_H264);
    if (!enc) return fail(webm ? "no VP9 encoder" : "no H.264 encoder");
    stream = avformat_new_stream(format, nullptr);
    codec = avcodec_alloc_context3(enc);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!stream || !codec || !frame || !packet) return fail("out of memory");
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame period, so a picture's timestamp is simply its number: at 90 ms,
    // picture 10 is shown at 900 ms.
    codec->time_base = AVRational{period_ms, 1000};
    codec->framerate = AVRational{1000, period_ms};
    codec->gop_size = 12;
    codec->thread_count = 2;
    // Such containers keep the codec's setup data in the file header, so the encoder must supply
    // it when it is opened, not inside the packets.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (webm) {
      // The results of these option calls are not checked: an encoder that lacks an option keeps
      // its own default and the video goes on.
      av_opt_set(codec->priv_data, "deadline", "realtime", 0);
      av_opt_set_int(codec->priv_data, "cpu-used", 8, 0);
      av_opt_set_int(codec->priv_data, "crf", 30, 0);
      // With a bit rate of 0, libvpx lets crf alone set a constant quality; any other value would
      // act as a limit.
      codec->bit_rate = 0;
    } else {
      av_opt_set(codec->priv_data, "preset", "veryfast", 0);
      av_opt_set(codec->priv_data, "crf", "20", 0);
    }
    if ((r = avcodec_open2(codec, enc, nullptr)) < 0) return fail("cannot start the encoder", r);
    if ((r = avcodec_parameters_from_context(stream->codecpar, codec)) < 0) return fail("encoder parameters", r);
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    // This has to come before the header is written, because the header lists the streams and none
    // can be added afterwards.
    if (track && !track->sounds.empty()) {
      if (base::Status s = open_audio(webm); !s) {
        // The video goes on without sound; the user learns why.
        sound_problem = s;
        base::explain(base::Status::failure(path, "the video has no sound: " + s.to_text()));
        avcodec_free_context(&audio);
        av_frame_free(&audio_frame);
        timeline.reset();
        // libavformat offers no call to take a single stream out again, and a half described one
        // would end up in the header, so here the whole video fails.
        if (audio_stream) return fail("the sound stream could not be removed again");
      }
    }
    if ((r = avio_open(&format->pb, temp.c_str(), AVIO_FLAG_WRITE)) < 0) return fail("cannot create the file", r);
    if ((r = avformat_write_header(format, nullptr)) < 0) return fail("cannot write the file's header", r);
    frame->format = codec->pix_fmt;
    frame->width = width;
    frame->height = height;
    if ((r = av_frame_get_buffer(frame, 0)) < 0) return fail("out of memory", r);
    scaler = sws_getContext(w, h, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                            nullptr);
    if (!scaler) return fail("no colour conversion");
    opened = true;
    return {};
  }

  // Reads the sound track and starts its encoder; the stream is added only when
  // everything else is ready, so a failure leaves a silent video.
  base::Status open_audio(bool webm) {
    // Failures in this method are returned without fail(), which leaves the video usable; the
    // caller frees what was set up so far.
    base::Result<SoundTimeline> t = SoundTimeline::make(*track);
    if (!t) return t.status();
    timeline = std::move(*t);
    const AVCodec* enc = nullptr;
    if (webm) {
      enc = avcodec_find_encoder_by_name("libopus");
      if (!enc) enc = avcodec_find_encoder_by_name("libvorbis");
    } else {
      enc = avcodec_find_encoder(AV_CODEC_ID_AAC);
    }
    if (!enc) return base::Status::failure({}, webm ? "no Opus or Vorbis encoder" : "no AAC encoder");
    const AVSampleFormat fmt = pick_sample_format(enc);
    if (fmt == AV_SAMPLE_FMT_NONE) return base::Status::failure({}, "the sound encoder takes no known sample format");
    audio = avcodec_alloc_context3(enc);
    audio_frame = av_frame_alloc();
    if (!audio || !audio_frame) return base::Status::failure({}, "out of memory");
    audio->sample_fmt = fmt;
    audio->sample_rate = kTrackRate;
    av_channel_layout_default(&audio->ch_layout, timeline->channels());
    audio->bit_rate = timeline->channels() == 2 ? 128000 : 96000;
    audio->time_base = AVRational{1, kTrackRate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(audio, enc, nullptr);
    if (r < 0) return base::Status::failure({}, "cannot start the sound encoder: " + av_text(r));
    audio_frame->format = fmt;
    audio_frame->sample_rate = kTrackRate;
    // A frame_size of 0 means the encoder accepts any length; 1024 is then used as the piece size.
    audio_frame->nb_samples = audio->frame_size > 0 ? audio->frame_size : 1024;
    if ((r = av_channel_layout_copy(&audio_frame->ch_layout, &audio->ch_layout)) < 0 ||
        (r = av_frame_get_buffer(audio_frame, 0)) < 0)
      return base::Status::failure({}, "out of memory");
    audio_stream = avformat_new_stream(format, nullptr);
    if (!audio_stream) return base::Status::failure({}, "out of memory");
    if ((r = avcodec_parameters_from_context(audio_stream->codecpar, audio)) < 0)
      return base::Status::failure({}, "sound encoder parameters: " + av_text(r));
    audio_stream->time_base = audio->time_base;
    return {};
  }

  // Adds the track's samples of video frame k and encodes every whole audio
  // frame they complete; `last` encodes the rest and ends the stream.
  base::Status feed_audio(int k, bool last) {
    // No encoder means a silent video, and there is nothing to feed.
    if (!audio) return {};
    if (!last) {
      // 48 samples a millisecond: frame k covers [k, k + 1) periods exactly.
      const size_t per_ms = size_t(kTrackRate / 1000);
      timeline->frame(k, per_ms * size_t(period_ms), pending);
    }
    const int ch = timeline->channels();
    const size_t size = size_t(audio_frame->nb_samples);
    size_t used = 0;
    // Video periods and encoder frames do not line up, so the remainder waits in pending. At 90 ms
    // a picture brings 4320 sample frames: with encoder frames of 1024, four are sent and 224
    // stay, and after the next picture 448 stay. At the end the limit drops to 1, so that a short
    // last frame goes out too.
    while (pending.size() / size_t(ch) - used >= (last ? 1 : size)) {
      const size_t n = std::min(size, pending.size() / size_t(ch) - used);
      // The encoder may still hold a reference to the previous buffer; writing into it would
      // change sound that is already queued.
      int r = av_frame_make_writable(audio_frame);
      if (r < 0) return fail("out of memory", r);
      audio_frame->nb_samples = int(n);
      fill_audio(audio_frame, pending.data() + used * size_t(ch), int(n), ch);
      // Timestamps count sample frames, as the encoder's time base is 1 / kTrackRate.
      audio_frame->pts = audio_sent;
      audio_sent += int64_t(n);
      used += n;
      if (base::Status s = encode(audio, audio_stream, audio_frame); !s) return s;
      // nb_samples also serves as the record of the buffer's full size, read at the top of this
      // method, so a short frame must not leave its own length there.
      audio_frame->nb_samples = int(size);
    }
    pending.erase(pending.begin(), pending.begin() + ptrdiff_t(used * size_t(ch)));
    if (last) return encode(audio, audio_stream, nullptr);
    return {};
  }

  // Sends a frame (nullptr: the end) to an encoder and writes every packet it gives back.
  base::Status encode(AVCodecContext* enc, AVStream* st, AVFrame* f) {
    // Encoders hold frames back, so one frame in may give no packet or several out. The loop takes
    // packets until the encoder wants more input (EAGAIN) or, after the null frame, has nothing
    // left (EOF).
    int r = avcodec_send_frame(enc, f);
    if (r < 0) return fail("encoding failed", r);
    for (;;) {
      r = avcodec_receive_packet(enc, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
      if (r < 0) return fail("encoding failed", r);
      // Writing the header may have replaced the stream's time base with one the container
      // prefers, so the timestamps are converted from the encoder's units.
      av_packet_rescale_ts(packet, enc->time_base, st->time_base);
      packet->stream_index = st->index;
      // Pictures and sound arrive here in turns; this call sorts the packets of both streams by
      // time before writing them.
      r = av_interleaved_write_frame(format, packet);
      av_packet_unref(packet);
      if (r < 0) return fail("cannot write to the file", r);
    }
  }
};

VideoWriter::VideoWriter(std::string path, int period_ms, std::optional<SoundTrack> sound)
    : impl_(std::make_unique<Impl>()) {
  impl_->path = std::move(path);
  impl_->track = std::move(sound);
  impl_->period_ms = period_ms > 0 ? period_ms : kDefaultFramePeriodMs;
}

VideoWriter::~VideoWriter() {
  // Read before release(), which sets format to null in every case and would make an abandoned
  // video look complete.
  const bool complete = impl_->opened && !impl_->failed && impl_->format == nullptr;
  // Closes the file first, so that the removal below does not act on an open one.
  impl_->release();
  if (!complete && !impl_->temp.empty()) {
    std::error_code ec;
    std::filesystem::remove(impl_->temp, ec);
  }
}

int VideoWriter::frames() const { return impl_->frames; }
bool VideoWriter::has_sound() const { return impl_->audio != nullptr; }
const base::Status& VideoWriter::sound_problem() const { return impl_->sound_problem; }

base::Status VideoWriter::add(const image::Picture& pic) {
  Impl& v = *impl_;
  if (v.failed) return base::Status::failure(v.path, "the video has already failed");
  const int w = pic.header.width, h = pic.header.height;
  // The size check guarantees that the scaler, which reads h full rows, stays inside the pixels.
  if (w <= 0 || h <= 0 || pic.header.bit_count != 24 || pic.pixels.size() < image::row_stride(w) * size_t(h))
    return v.fail("the frame is not a 24-bit picture");
  if (!v.opened) {
    if (base::Status s = v.open(w, h); !s) return s;
  }
  if (w != v.source_width || h != v.source_height) {
    // The window was fitted to another picture: this frame is scaled to the video's size.
    v.scaler = sws_getCachedContext(v.scaler, w, h, AV_PIX_FMT_BGR24, v.width, v.height, AV_PIX_FMT_YUV420P,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!v.scaler) return v.fail("no colour conversion for a frame of " + std::to_string(w) + " x " + std::to_string(h));
    v.source_width = w;
    v.source_height = h;
  }
  // The encoder may still refer to the last picture's buffer, so a fresh one is made when needed.
  int r = av_frame_make_writable(v.frame);
  if (r < 0) return v.fail("out of memory", r);
  // Rows are bottom-up: start at the last row and step backwards.
  const int stride = int(image::row_stride(w));
  // With 4 rows of 12 bytes the start is byte 36, and the negative stride then leads to 24, 12 and
  // 0.
  const uint8_t* src[1] = {pic.pixels.data() + size_t(stride) * size_t(h - 1)};
  const int src_stride[1] = {-stride};
  sws_scale(v.scaler, src, src_stride, 0, h, v.frame->data, v.frame->linesize);
  v.frame->pts = v.frames;
  if (base::Status s = v.encode(v.codec, v.stream, v.frame); !s) return s;
  if (base::Status s = v.feed_audio(v.frames, false); !s) return s;
  // Counted only after picture and sound both went through, as the number is the next picture's
  // timestamp and the movie frame whose sound it gets.
  ++v.frames;
  return {};
}

base::Status VideoWriter::finish() {
  Impl& v = *impl_;
  if (v.failed) return base::Status::failure(v.path, "the video has already failed");
  if (!v.opened) return v.fail("no frames were captured");
  // Both encoders must be drained before the trailer, or the pictures and sounds they hold back
  // would be missing from the file.
  if (base::Status s = v.encode(v.codec, v.stream, nullptr); !s) return s;
  if (base::Status s = v.feed_audio(v.frames, true); !s) return s;
  int r = av_write_trailer(v.format);
  if (r < 0) return v.fail("cannot complete the file", r);
  // Closing writes out what is still buffered, so a full disk may show up only here; the rename
  // waits for its success.
  if ((r = avio_closep(&v.format->pb)) < 0) return v.fail("cannot complete the file", r);
  avformat_free_context(v.format);
  v.format = nullptr;
  std::error_code ec;
  // The target is touched only now, so an earlier file of that name survives a failed capture. If
  // the rename fails, the destructor removes the temporary.
  std::filesystem::rename(v.temp, v.path, ec);
  if (ec) return v.fail("cannot rename the finished video into place: " + ec.message());
  return {};
}

void install_video_capture(int period_ms) {
  av_log_set_level(AV_LOG_ERROR);  // the encoders' banners are not for the user
  capture_settings().period_ms = period_ms > 0 ? period_ms : kDefaultFramePeriodMs;
  render::set_frame_sink_factory([](const std::string& name) -> std::unique_ptr<render::FrameSink> {
    // The settings are read when a video starts, not when the factory is installed. The writer
    // takes its own copy of the track, so changing or clearing it later does not affect a video
    // already begun.
    const CaptureSettings& c = capture_settings();
    if (c.track) return std::make_unique<VideoWriter>(name, c.track_period_ms, c.track);
    return std::make_unique<VideoWriter>(name, c.period_ms);
  });
}

void set_capture_sound_track(SoundTrack track, int period_ms) {
  capture_settings().track = std::move(track);
  capture_settings().track_period_ms = period_ms > 0 ? period_ms : kDefaultFramePeriodMs;
}

void clear_capture_sound_track() { capture_settings().track.reset(); }

}  // namespace video
