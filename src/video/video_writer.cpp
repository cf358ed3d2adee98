#include "video/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <filesystem>

#include "base/paths.h"

namespace video {
namespace {

std::string av_text(int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return text;
}

}  // namespace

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

  base::Status fail(const std::string& what, int err = 0) {
    failed = true;
    return base::Status::failure(path, err ? what + ": " + av_text(err) : what);
  }

  void release() {
    if (format && format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    format = nullptr;
    avcodec_free_context(&codec);
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(scaler);
    scaler = nullptr;
  }

  base::Status open(int w, int h) {
    source_width = w;
    source_height = h;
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
    codec->time_base = AVRational{period_ms, 1000};
    codec->framerate = AVRational{1000, period_ms};
    codec->gop_size = 12;
    codec->thread_count = 2;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (webm) {
      av_opt_set(codec->priv_data, "deadline", "realtime", 0);
      av_opt_set_int(codec->priv_data, "cpu-used", 8, 0);
      av_opt_set_int(codec->priv_data, "crf", 30, 0);
      codec->bit_rate = 0;
    } else {
      av_opt_set(codec->priv_data, "preset", "veryfast", 0);
      av_opt_set(codec->priv_data, "crf", "20", 0);
    }
    if ((r = avcodec_open2(codec, enc, nullptr)) < 0) return fail("cannot start the encoder", r);
    if ((r = avcodec_parameters_from_context(stream->codecpar, codec)) < 0) return fail("encoder parameters", r);
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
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

  // Sends a frame (nullptr: the end) and writes every packet the encoder gives back.
  base::Status encode(AVFrame* f) {
    int r = avcodec_send_frame(codec, f);
    if (r < 0) return fail("encoding failed", r);
    for (;;) {
      r = avcodec_receive_packet(codec, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
      if (r < 0) return fail("encoding failed", r);
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      r = av_interleaved_write_frame(format, packet);
      av_packet_unref(packet);
      if (r < 0) return fail("cannot write to the file", r);
    }
  }
};

VideoWriter::VideoWriter(std::string path, int period_ms) : impl_(std::make_unique<Impl>()) {
  impl_->path = std::move(path);
  impl_->period_ms = period_ms > 0 ? period_ms : kDefaultFramePeriodMs;
}

VideoWriter::~VideoWriter() {
  const bool complete = impl_->opened && !impl_->failed && impl_->format == nullptr;
  impl_->release();
  if (!complete && !impl_->temp.empty()) {
    std::error_code ec;
    std::filesystem::remove(impl_->temp, ec);
  }
}

int VideoWriter::frames() const { return impl_->frames; }

base::Status VideoWriter::add(const image::Picture& pic) {
  Impl& v = *impl_;
  if (v.failed) return base::Status::failure(v.path, "the video has already failed");
  const int w = pic.header.width, h = pic.header.height;
  if (w <= 0 || h <= 0 || pic.header.bit_count != 24 || pic.pixels.size() < image::row_stride(w) * size_t(h))
    return v.fail("the frame is not a 24-bit picture");
  if (!v.opened) {
    if (base::Status s = v.open(w, h); !s) return s;
  }
  if (w != v.source_width || h != v.source_height) return v.fail("the frame size changed during the video");
  int r = av_frame_make_writable(v.frame);
  if (r < 0) return v.fail("out of memory", r);
  // Rows are bottom-up: start at the last row and step backwards.
  const int stride = int(image::row_stride(w));
  const uint8_t* src[1] = {pic.pixels.data() + size_t(stride) * size_t(h - 1)};
  const int src_stride[1] = {-stride};
  sws_scale(v.scaler, src, src_stride, 0, h, v.frame->data, v.frame->linesize);
  v.frame->pts = v.frames;
  if (base::Status s = v.encode(v.frame); !s) return s;
  ++v.frames;
  return {};
}

base::Status VideoWriter::finish() {
  Impl& v = *impl_;
  if (v.failed) return base::Status::failure(v.path, "the video has already failed");
  if (!v.opened) return v.fail("no frames were captured");
  if (base::Status s = v.encode(nullptr); !s) return s;
  int r = av_write_trailer(v.format);
  if (r < 0) return v.fail("cannot complete the file", r);
  if ((r = avio_closep(&v.format->pb)) < 0) return v.fail("cannot complete the file", r);
  avformat_free_context(v.format);
  v.format = nullptr;
  std::error_code ec;
  std::filesystem::rename(v.temp, v.path, ec);
  if (ec) return v.fail("cannot rename the finished video into place: " + ec.message());
  return {};
}

void install_video_capture(int period_ms) {
  av_log_set_level(AV_LOG_ERROR);  // the encoders' banners are not for the user
  render::set_frame_sink_factory([period_ms](const std::string& name) -> std::unique_ptr<render::FrameSink> {
    return std::make_unique<VideoWriter>(name, period_ms);
  });
}

}  // namespace video
