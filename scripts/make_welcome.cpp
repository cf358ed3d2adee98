// Generates the welcome picture and sound shipped in data/: a title screen
// with the word QOR (800 x 560, 24-bit JPEG) and a short rising chime
// (mono 16-bit PCM WAV). Everything is drawn from shapes and sine waves here,
// so the files are entirely our own. Run through scripts/make_data.sh.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media_files.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 560;
constexpr int kSupersample = 4;  // samples per pixel side, for smooth edges
constexpr double kPi = 3.14159265358979323846;

struct Vec {
  double x, y;
};

double length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Distance from p to the segment a-b.
double segment_distance(Vec p, Vec a, Vec b) {
  Vec ab{b.x - a.x, b.y - a.y}, ap{p.x - a.x, p.y - a.y};
  double t = std::clamp((ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.0, 1.0);
  return length({ap.x - t * ab.x, ap.y - t * ab.y});
}

// Approximate distance from p to the outline of an axis-aligned ellipse.
double ellipse_distance(Vec p, Vec c, double rx, double ry) {
  Vec q{(p.x - c.x) / rx, (p.y - c.y) / ry};
  return std::abs(length(q) - 1.0) * std::min(rx, ry);
}

constexpr double kStroke = 13.0;  // half the letter stroke width, pixels
constexpr double kTop = 150.0, kBottom = 350.0, kMid = 250.0;

// Whether a point lies on one of the three letters.
bool on_letters(Vec p) {
  // Q: a ring with a tail through its lower right.
  Vec q_centre{205.0, kMid};
  if (ellipse_distance(p, q_centre, 80.0, 100.0) < kStroke) return true;
  if (segment_distance(p, {q_centre.x + 25.0, kMid + 45.0}, {q_centre.x + 95.0, kBottom + 15.0}) < kStroke)
    return true;
  // O: the same ring.
  if (ellipse_distance(p, {425.0, kMid}, 80.0, 100.0) < kStroke) return true;
  // R: stem, bowl (two bars and a half ring), leg.
  double x0 = 560.0, bowl_right = 615.0, bowl_r = 50.0;
  if (segment_distance(p, {x0, kTop}, {x0, kBottom}) < kStroke) return true;
  if (segment_distance(p, {x0, kTop}, {bowl_right, kTop}) < kStroke) return true;
  if (segment_distance(p, {x0, kTop + 2 * bowl_r}, {bowl_right, kTop + 2 * bowl_r}) < kStroke) return true;
  if (p.x >= bowl_right && std::abs(length({p.x - bowl_right, p.y - (kTop + bowl_r)}) - bowl_r) < kStroke)
    return true;
  return segment_distance(p, {bowl_right - 5.0, kTop + 2 * bowl_r}, {bowl_right + 55.0, kBottom}) < kStroke;
}

// The dotted motion path under the title and the ball at its end.
double path_y(double x) { return 455.0 - 28.0 * std::sin((x - 160.0) / 480.0 * kPi); }

bool on_path_dot(Vec p) {
  for (double x = 160.0; x < 600.0; x += 22.0)
    if (length({p.x - x, p.y - path_y(x)}) < 3.0) return true;
  return false;
}

struct Rgbf {
  double r, g, b;
};

Rgbf mix(Rgbf a, Rgbf b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Colour of one sample: a night-blue gradient with a soft glow behind the
// letters, warm white letters, an amber rule and path, a lit ball.
Rgbf sample(Vec p) {
  Rgbf top{0.05, 0.09, 0.17}, bottom{0.09, 0.26, 0.36};
  Rgbf c = mix(top, bottom, p.y / kHeight);
  double glow = std::exp(-std::pow(length({(p.x - 400.0) / 330.0, (p.y - 250.0) / 170.0}), 2.0));
  c = mix(c, {0.20, 0.42, 0.55}, 0.45 * glow);
  Rgbf ivory{0.96, 0.94, 0.87}, amber{0.95, 0.66, 0.25};
  if (on_letters(p)) return ivory;
  if (p.y >= 392.0 && p.y < 396.0 && p.x >= 150.0 && p.x < 650.0) return amber;
  if (on_path_dot(p)) return mix(amber, ivory, 0.3);
  Vec ball{628.0, path_y(628.0) - 2.0};
  double d = length({p.x - ball.x, p.y - ball.y});
  if (d < 14.0) {
    // Lit from the upper left.
    double light = std::clamp(1.0 - length({p.x - (ball.x - 5.0), p.y - (ball.y - 5.0)}) / 22.0, 0.0, 1.0);
    return mix({0.55, 0.30, 0.08}, {1.0, 0.85, 0.55}, light);
  }
  return c;
}

std::vector<uint8_t> render_picture() {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Rgbf sum{0, 0, 0};
      for (int sy = 0; sy < kSupersample; ++sy) {
        for (int sx = 0; sx < kSupersample; ++sx) {
          Rgbf s = sample({x + (sx + 0.5) / kSupersample, y + (sy + 0.5) / kSupersample});
          sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b};
        }
      }
      double n = kSupersample * kSupersample;
      uint8_t* px = &rgb[(size_t(y) * kWidth + x) * 3];
      px[0] = uint8_t(std::lround(std::clamp(sum.r / n, 0.0, 1.0) * 255));
      px[1] = uint8_t(std::lround(std::clamp(sum.g / n, 0.0, 1.0) * 255));
      px[2] = uint8_t(std::lround(std::clamp(sum.b / n, 0.0, 1.0) * 255));
    }
  }
  return rgb;
}

void put_le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A rising C major arpeggio of bell-like tones (fundamental plus two soft
// partials), each with a short attack and an exponential decay.
std::vector<uint8_t> render_chime() {
  constexpr int kRate = 22050;
  constexpr double kSeconds = 1.8;
  const double notes[] = {523.25, 659.26, 783.99, 1046.50};
  size_t count = size_t(kRate * kSeconds);
  std::vector<double> wave(count, 0.0);
  for (int n = 0; n < 4; ++n) {
    double start = 0.11 * n;
    for (size_t i = size_t(start * kRate); i < count; ++i) {
      double t = double(i) / kRate - start;
      double envelope = std::min(t / 0.004, 1.0) * std::exp(-t / 0.45);
      double f = notes[n];
      double v = std::sin(2 * kPi * f * t) + 0.25 * std::sin(2 * kPi * 2.0 * f * t) * std::exp(-t / 0.2) +
                 0.08 * std::sin(2 * kPi * 3.0 * f * t) * std::exp(-t / 0.1);
      wave[i] += envelope * v;
    }
  }
  double peak = 0.0;
  for (double v : wave) peak = std::max(peak, std::abs(v));
  // A gentle fade over the last 0.2 s so the sound ends in silence.
  size_t fade = size_t(0.2 * kRate);
  std::vector<uint8_t> data;
  for (size_t i = 0; i < count; ++i) {
    double v = wave[i] / peak * 0.55;
    if (i + fade > count) v *= double(count - i) / double(fade);
    put_le(data, uint32_t(uint16_t(int16_t(std::lround(v * 32767.0)))), 2);
  }
  std::vector<uint8_t> wav;
  for (char c : std::string("RIFF")) wav.push_back(uint8_t(c));
  put_le(wav, uint32_t(36 + data.size()), 4);
  for (char c : std::string("WAVEfmt ")) wav.push_back(uint8_t(c));
  put_le(wav, 16, 4);           // format chunk size
  put_le(wav, 1, 2);            // PCM
  put_le(wav, 1, 2);            // mono
  put_le(wav, kRate, 4);        // samples per second
  put_le(wav, kRate * 2, 4);    // bytes per second
  put_le(wav, 2, 2);            // bytes per sample frame
  put_le(wav, 16, 2);           // bits per sample
  for (char c : std::string("data")) wav.push_back(uint8_t(c));
  put_le(wav, uint32_t(data.size()), 4);
  wav.insert(wav.end(), data.begin(), data.end());
  return wav;
}

}  // namespace

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  return media::write_bytes(path, bytes.data(), bytes.size());
}

bool write_jpeg(const std::string& path, const std::vector<uint8_t>& rgb) {
  return media::write_jpeg(path, rgb.data(), kWidth, kHeight, 90);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_welcome DATA_FOLDER\n");
    return 2;
  }
  std::string folder = argv[1];
  if (!write_jpeg(folder + "/qorwelcome.jpg", render_picture())) {
    std::fprintf(stderr, "make_welcome: cannot write %s/qorwelcome.jpg\n", folder.c_str());
    return 1;
  }
  if (!write_file(folder + "/qorwelcome.wav", render_chime())) {
    std::fprintf(stderr, "make_welcome: cannot write %s/qorwelcome.wav\n", folder.c_str());
    return 1;
  }
  return 0;
}
