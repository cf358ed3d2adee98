// Generates the kick game's data files shipped in data/: the goal-post picture
// goalposts2.jpg (a pitch with one goal, 1400 x 720, wider than the drawing
// area so the game can copy it from x = 30, 170 or 330, rows from the top) and the sounds Clapping.wav
// (a crowd's applause) and Error.wav (a falling buzz), mono 8-bit PCM at
// 11025 Hz to stay small. Everything is drawn from shapes, noise and sine waves
// here, so the files are entirely our own. Run through scripts/make_data.sh.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media_files.h"

namespace {

constexpr int kWidth = 1400;
constexpr int kHeight = 720;
constexpr int kRate = 11025;
constexpr double kPi = 3.14159265358979323846;

// The goal: posts at x 400 and 550 (from the left), crossbar at y 130, goal
// line at y 240 (from the top). Seen from the kicker at offset 170 it stands
// above the ball (x 261..348, y 301..434 in the window); at 30 to its right,
// at 330 to its left.
constexpr double kLeftPost = 400, kRightPost = 550, kBar = 130, kGoalLine = 240, kPostHalf = 4;
constexpr double kHorizon = 100;

struct Rgbf {
  double r, g, b;
};

Rgbf mix(Rgbf a, Rgbf b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Rgbf sample(double x, double y) {
  // Sky above the stand line, then the stands, then the grass in mown stripes.
  if (y < kHorizon - 40) return mix({0.35, 0.60, 0.95}, {0.75, 0.87, 1.0}, y / (kHorizon - 40));
  if (y < kHorizon) {
    const bool seat = (int(x / 6) + int(y / 5)) % 3 == 0;
    return seat ? Rgbf{0.55, 0.25, 0.25} : Rgbf{0.40, 0.40, 0.45};
  }
  const double depth = (y - kHorizon) / (kHeight - kHorizon);
  const bool stripe = int((y - kHorizon) / (12 + 30 * depth)) % 2 == 0;
  Rgbf grass = stripe ? Rgbf{0.18, 0.55, 0.20} : Rgbf{0.22, 0.62, 0.24};
  grass = mix(grass, {0.10, 0.35, 0.12}, 0.3 * (1 - depth));
  // White lines: the goal line and the goal area in front of the goal.
  const bool goal_line = std::abs(y - kGoalLine) < 2;
  const bool area_front = std::abs(y - (kGoalLine + 60)) < 2 && x > kLeftPost - 90 && x < kRightPost + 90;
  const bool area_sides =
      y > kGoalLine && y < kGoalLine + 60 && (std::abs(x - (kLeftPost - 90)) < 2 || std::abs(x - (kRightPost + 90)) < 2);
  if (goal_line || area_front || area_sides) return {0.95, 0.95, 0.95};
  // The net behind the goal mouth: a light grid.
  if (x > kLeftPost && x < kRightPost && y > kBar && y < kGoalLine) {
    if (std::fmod(x - kLeftPost, 10) < 1 || std::fmod(y - kBar, 10) < 1) return {0.85, 0.85, 0.85};
    return mix(grass, {0.1, 0.3, 0.1}, 0.4);
  }
  return grass;
}

// The posts and the crossbar, white with a grey shadow edge, over everything else.
bool on_frame(double x, double y, bool& shadow) {
  const bool post = (std::abs(x - kLeftPost) < kPostHalf || std::abs(x - kRightPost) < kPostHalf) &&
                    y > kBar - kPostHalf && y < kGoalLine;
  const bool bar = std::abs(y - kBar) < kPostHalf && x > kLeftPost - kPostHalf && x < kRightPost + kPostHalf;
  shadow = post && (std::abs(x - kLeftPost) > kPostHalf - 1.5 && std::abs(x - kRightPost) > kPostHalf - 1.5);
  return post || bar;
}

std::vector<uint8_t> render_picture() {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      Rgbf c = sample(x + 0.5, y + 0.5);
      bool shadow = false;
      if (on_frame(x + 0.5, y + 0.5, shadow)) c = shadow ? Rgbf{0.75, 0.75, 0.75} : Rgbf{1, 1, 1};
      uint8_t* px = &rgb[(size_t(y) * kWidth + size_t(x)) * 3];
      px[0] = uint8_t(std::lround(std::clamp(c.r, 0.0, 1.0) * 255));
      px[1] = uint8_t(std::lround(std::clamp(c.g, 0.0, 1.0) * 255));
      px[2] = uint8_t(std::lround(std::clamp(c.b, 0.0, 1.0) * 255));
    }
  return rgb;
}

void put_le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A mono 8-bit WAV of samples in -1..1 (scaled to the loudest one).
std::vector<uint8_t> wav_of(const std::vector<double>& wave) {
  double peak = 1e-9;
  for (double v : wave) peak = std::max(peak, std::abs(v));
  std::vector<uint8_t> data;
  for (double v : wave) data.push_back(uint8_t(std::lround(128 + 100 * v / peak)));
  std::vector<uint8_t> w;
  for (char c : std::string("RIFF")) w.push_back(uint8_t(c));
  put_le(w, uint32_t(36 + data.size()), 4);
  for (char c : std::string("WAVEfmt ")) w.push_back(uint8_t(c));
  put_le(w, 16, 4);     // format chunk size
  put_le(w, 1, 2);      // PCM
  put_le(w, 1, 2);      // mono
  put_le(w, kRate, 4);  // samples per second
  put_le(w, kRate, 4);  // bytes per second
  put_le(w, 1, 2);      // bytes per sample frame
  put_le(w, 8, 2);      // bits per sample
  for (char c : std::string("data")) w.push_back(uint8_t(c));
  put_le(w, uint32_t(data.size()), 4);
  w.insert(w.end(), data.begin(), data.end());
  return w;
}

// A fixed pseudo-random sequence, so every run writes the same files.
struct Noise {
  uint32_t s = 12345;
  double next() {
    s = s * 1664525u + 1013904223u;
    return double(s >> 8) / double(1u << 24) * 2 - 1;
  }
};

// Applause: many short claps (band-passed noise bursts with a fast decay) at
// random moments over 1.4 seconds, swelling in and fading out.
std::vector<uint8_t> render_clapping() {
  const size_t count = size_t(kRate * 1.4);
  std::vector<double> wave(count, 0.0);
  Noise n;
  for (int clap = 0; clap < 140; ++clap) {
    const size_t at = size_t((n.next() + 1) / 2 * double(count - kRate / 10));
    const double loud = 0.5 + 0.5 * std::abs(n.next());
    double low = 0, high = 0;
    for (size_t i = 0; i < size_t(kRate / 25) && at + i < count; ++i) {
      const double white = n.next();
      low += 0.35 * (white - low);   // a simple band: high-passed low-pass
      high = low - high * 0.2;
      wave[at + i] += loud * high * std::exp(-double(i) / (kRate / 180.0));
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const double t = double(i) / double(count);
    wave[i] *= std::min(1.0, t / 0.1) * std::min(1.0, (1 - t) / 0.3);
  }
  return wav_of(wave);
}

// A falling two-tone buzz (a square-ish wave) of half a second.
std::vector<uint8_t> render_error() {
  const size_t count = size_t(kRate * 0.5);
  std::vector<double> wave(count);
  double phase = 0;
  for (size_t i = 0; i < count; ++i) {
    const double t = double(i) / kRate;
    const double freq = t < 0.22 ? 220 : 165;
    phase += 2 * kPi * freq / kRate;
    const double s = std::sin(phase) + 0.3 * std::sin(3 * phase) + 0.15 * std::sin(5 * phase);
    const double gate = std::min(1.0, std::min(t / 0.01, (0.5 - t) / 0.05));
    wave[i] = s * std::max(gate, 0.0) * (std::abs(t - 0.23) < 0.015 ? 0.0 : 1.0);
  }
  return wav_of(wave);
}

}  // namespace

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  return media::write_bytes(path, bytes.data(), bytes.size());
}

bool write_jpeg(const std::string& path, const std::vector<uint8_t>& rgb) {
  return media::write_jpeg(path, rgb.data(), kWidth, kHeight, 75);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_game_media DATA_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!write_jpeg(folder + "/goalposts2.jpg", render_picture()) ||
      !write_file(folder + "/Clapping.wav", render_clapping()) || !write_file(folder + "/Error.wav", render_error())) {
    std::fprintf(stderr, "make_game_media: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
