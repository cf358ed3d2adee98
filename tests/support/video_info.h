// What a written video file holds, read back through libavformat: its video
// packets (one a frame), the picture size, whether it has a sound track and
// its length. Tests linking this need libavformat.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>

namespace qortest {

struct VideoInfo {
  int video_frames = 0;
  int width = 0, height = 0;
  bool audio = false;
  double duration = 0;  // seconds
};

// All zero when the file cannot be opened.
inline VideoInfo inspect_video(const std::string& path) {
  VideoInfo v;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return v;
  avformat_find_stream_info(fmt, nullptr);
  const int si = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (si >= 0) {
    v.width = fmt->streams[si]->codecpar->width;
    v.height = fmt->streams[si]->codecpar->height;
  }
  v.audio = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
  v.duration = fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == si) ++v.video_frames;
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return v;
}

}  // namespace qortest
