// Generates what the demo movies are made from, into one folder: the demo
// pictures (qordemo1.jpg starry space, qordemo2.jpg a football field seen from
// behind the penalty spot, qordemo3.jpg a country road, qordemo4.jpg the sea),
// the demo music (qordemo11.wav, qordemo31.wav, qordemo41.wav: a few seconds
// each, 11025 Hz mono 16-bit PCM) and the batch files (demoN.txt) that drive qor
// to draw each demo's path, make its movie and, for demo 2, save the game
// publish file. Everything is drawn and synthesised here, deterministically, so
// the files are our own. scripts/make_demos.cmake runs it at build time.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "media_canvas.h"
#include "media_files.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 640, kHeight = 480;

using media::Canvas;
using media::mix;
using media::noise;
using media::Rgb;

// Deep space: a dark blue-black sky with stars, a ringed planet low on the left.
Canvas space() {
  Canvas c(kWidth, kHeight);
  c.fill([](int x, int y) {
    Rgb px = mix({4, 6, 22}, {20, 12, 48}, double(y) / kHeight);
    const double n = noise(x, y);
    if (n > 0.9975) px = mix(px, {255, 255, 240}, (n - 0.9975) / 0.0025 * 0.6 + 0.4);
    const double nebula = std::exp(-std::pow(std::hypot(x - 470.0, y - 130.0) / 140.0, 2));
    px = mix(px, {120, 60, 150}, nebula * 0.45);
    const double d = std::hypot(x - 110.0, y - 390.0);
    if (d < 70.0) px = mix({210, 140, 80}, {90, 50, 30}, (x - 60.0 + (y - 340.0) * 0.4) / 140.0);
    const double ring = std::hypot((x - 110.0) / 1.0, (y - 390.0) / 0.28);
    if (ring > 92.0 && ring < 112.0 && (d > 70.0 || y > 390)) px = mix(px, {230, 210, 170}, 0.75);
    return px;
  });
  return c;
}

// A football pitch seen from behind the penalty spot: mown stripes, the
// penalty area and goal line near the top, the spot low in the middle.
Canvas pitch() {
  Canvas c(kWidth, kHeight);
  const double cx = kWidth / 2.0;
  c.fill([&](int x, int y) {
    if (y < 70) return mix({70, 130, 210}, {170, 205, 240}, y / 70.0);  // sky over the stand
    if (y < 100) return noise(x / 3, y / 3) > 0.5 ? Rgb{150, 40, 40} : Rgb{90, 90, 100};  // the crowd
    const int band = int(std::pow(double(y - 100) / 380.0, 0.7) * 8.0);
    Rgb px = band % 2 ? Rgb{46, 140, 52} : Rgb{58, 160, 62};
    px = mix(px, {30, 90, 35}, 0.1 * noise(x, y));
    // Lines converge toward the top: x spreads with depth.
    const double spread = 0.45 + 0.55 * (y - 100) / 380.0;
    const auto near_x = [&](double at) { return std::abs(x - (cx + (at - cx) * spread)) < 1.5 + spread; };
    const auto line_y = [&](int at) { return std::abs(y - at) < 1.0 + spread; };
    const Rgb white{240, 240, 235};
    if (line_y(112)) return white;                                                      // goal line
    if (line_y(190) && std::abs(x - cx) < 220 * spread + 2) return white;               // penalty area front
    if (y > 112 && y < 190 && (near_x(cx - 220) || near_x(cx + 220))) return white;     // its sides
    if (line_y(140) && std::abs(x - cx) < 95 * spread + 2) return white;                // goal area front
    if (y > 112 && y < 140 && (near_x(cx - 95) || near_x(cx + 95))) return white;       // its sides
    if (std::hypot(x - cx, (y - 410) * 1.6) < 5) return white;                          // the penalty spot
    return px;
  });
  return c;
}

// A country road under a summer sky, green fields on both sides.
Canvas land() {
  Canvas c(kWidth, kHeight);
  c.fill([](int x, int y) {
    const double horizon = 230 - 20 * std::sin(x / 110.0);
    if (y < horizon) {
      Rgb px = mix({60, 120, 210}, {205, 225, 245}, double(y) / horizon);
      const double cloud = std::exp(-std::pow((x - 180.0) / 70.0, 2) - std::pow((y - 80.0) / 18.0, 2)) +
                           std::exp(-std::pow((x - 430.0) / 90.0, 2) - std::pow((y - 60.0) / 14.0, 2));
      return mix(px, {255, 255, 255}, cloud);
    }
    const double depth = (y - horizon) / (kHeight - horizon);
    Rgb px = mix({110, 160, 80}, {50, 130, 40}, depth);
    px = mix(px, {30, 90, 20}, 0.25 * noise(x, y));
    const double road_half = 8 + 260 * depth;
    if (std::abs(x - 320.0) < road_half) {
      px = mix({120, 120, 115}, {85, 85, 90}, depth);
      if (std::abs(x - 320.0) < 1 + 3 * depth && std::fmod(y * (1.5 - depth), 30.0) < 15) px = {235, 225, 120};
    }
    return px;
  });
  return c;
}

// The open sea: a warm sky, a low sun and rolling waves.
Canvas sea() {
  Canvas c(kWidth, kHeight);
  c.fill([](int x, int y) {
    if (y < 200) {
      Rgb px = mix({90, 140, 200}, {250, 200, 150}, y / 200.0);
      const double sun = std::hypot(x - 450.0, y - 170.0);
      if (sun < 24) return Rgb{255, 240, 200};
      return mix({255, 230, 180}, px, sun / 70.0);
    }
    const double depth = (y - 200.0) / 280.0;
    const double wave = std::sin(x / (8 + 40 * depth) + y * 0.9 / (0.3 + depth));
    Rgb px = mix({40, 110, 160}, {10, 50, 100}, depth);
    px = mix(px, {200, 230, 245}, std::max(0.0, wave - 0.75) * 1.6);
    if (std::abs(x - 450.0) < 30 * (1 - depth) + 4 && wave > 0.2) px = mix(px, {255, 230, 170}, 0.6);
    return px;
  });
  return c;
}

// --- Music ---

constexpr int kRate = 11025;

double freq(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Adds a note (MIDI number) of `seconds` at `start` with a soft attack and decay.
void add_note(std::vector<double>& buf, double start, double seconds, int note, double level, double brightness) {
  const double f = freq(note);
  const size_t first = size_t(start * kRate);
  const size_t n = size_t(seconds * kRate);
  for (size_t i = 0; i < n && first + i < buf.size(); ++i) {
    const double t = double(i) / kRate;
    const double env = std::min(1.0, t / 0.02) * std::exp(-t * 2.5) * std::min(1.0, (seconds - t) / 0.05);
    const double s = std::sin(2 * kPi * f * t) + brightness * std::sin(4 * kPi * f * t) +
                     brightness * 0.5 * std::sin(6 * kPi * f * t);
    buf[first + i] += level * env * s;
  }
}

// A short loop: `notes` one after another, each `step` seconds, over a held chord.
std::vector<double> tune(const std::vector<int>& notes, double step, const std::vector<int>& chord,
                         double brightness) {
  const double length = step * double(notes.size());
  std::vector<double> buf(size_t(length * kRate), 0.0);
  for (size_t k = 0; k < notes.size(); ++k)
    if (notes[k] > 0) add_note(buf, step * double(k), step * 1.8, notes[k], 0.25, brightness);
  for (double t = 0; t < length - 0.01; t += length / 2)
    for (int n : chord) add_note(buf, t, length / 2, n, 0.08, 0.1);
  return buf;
}

void put16(std::string& out, uint32_t v) { out += {char(v & 0xff), char((v >> 8) & 0xff)}; }
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

bool write_file(const std::string& path, const std::string& bytes) {
  return media::write_bytes(path, bytes.data(), bytes.size());
}

bool write_jpeg(const std::string& path, const Canvas& c) {
  return media::write_jpeg(path, c.rgb.data(), c.width, c.height, 88);
}

bool write_wav(const std::string& path, const std::vector<double>& samples) {
  std::string data;
  for (double s : samples) {
    const long v = std::lround(std::clamp(s, -1.0, 1.0) * 30000.0);
    put16(data, uint32_t(uint16_t(int16_t(v))));
  }
  std::string w = "RIFF";
  put32(w, uint32_t(36 + data.size()));
  w += "WAVEfmt ";
  put32(w, 16);
  put16(w, 1);  // PCM
  put16(w, 1);  // mono
  put32(w, kRate);
  put32(w, kRate * 2);
  put16(w, 2);
  put16(w, 16);
  w += "data";
  put32(w, uint32_t(data.size()));
  return write_file(path, w + data);
}

// --- Batch files ---
// Laid out as a recorded batch holds them: menu choices as one byte, clicks as
// "x y button", typed values ended by CR, names ended by a zero byte.

std::string choose(int item) { return std::string(" 0 0 ") + char(item) + " "; }
std::string click(int x, int y, int button = 1) {
  return " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(button) + " ";
}
std::string name(const std::string& text) { return text + '\0'; }

struct Demo {
  int number;
  std::string model;
  std::string motion;
  std::vector<std::pair<int, int>> points;  // path points in the model window
  int frames;
  int size;  // the model's size on screen, pixels
};

// Opens the model and the demo's picture, draws the path and saves it as a
// motion of `frames` frames with the model `size` pixels large, makes a movie of the model on it saved into
// qordemoN.mv, and goes back to the main menu.
std::string movie_batch(const Demo& d) {
  const std::string picture = "qordemo" + std::to_string(d.number) + ".jpg";
  std::string b = "<" + choose(1) + choose(1) + name(d.model) + choose(10) + name(picture) + choose(12);
  // Animations > Model Motion > Create Motion > Path; the model's size first (the
  // path's points are taken at that scale); Create Path > Draw Path.
  b += choose(4) + choose(1) + choose(2) + choose(1) + choose(6) + std::to_string(d.size) + "\r";
  b += choose(2) + choose(1);
  for (const auto& [x, y] : d.points) b += click(x, y);
  b += click(d.points.back().first, d.points.back().second, 2) + choose(11) + name(d.motion) + choose(12);
  b += choose(5) + std::to_string(d.frames) + "\r" + choose(8) + choose(9) + choose(5);
  // Create/Edit Movies > Create Movie without textures: the model on the motion from frame 1.
  b += choose(2) + choose(1) + choose(1) + name(d.model) + choose(2) + click(60, 80) + "1\r";
  b += choose(5) + name(d.motion) + choose(7) + choose(5) + choose(4);
  return b;
}

const std::string kExit = choose(7) + ">\r";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_media OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  bool ok = write_jpeg(dir + "qordemo1.jpg", space()) && write_jpeg(dir + "qordemo2.jpg", pitch()) &&
            write_jpeg(dir + "qordemo3.jpg", land()) && write_jpeg(dir + "qordemo4.jpg", sea());
  // Space: a slow dreamy arpeggio; land: a bouncy walk; water: a rocking tune.
  ok = ok && write_wav(dir + "qordemo11.wav", tune({69, 76, 81, 76, 72, 79, 84, 79, 65, 72, 77, 72, 67, 74, 79, 74},
                                                 0.25, {45, 52, 57}, 0.05));
  ok = ok && write_wav(dir + "qordemo31.wav", tune({60, 64, 67, 64, 65, 69, 72, 69, 67, 71, 74, 71, 72, 0, 67, 0},
                                                 0.22, {48, 55}, 0.4));
  ok = ok && write_wav(dir + "qordemo41.wav", tune({62, 0, 66, 69, 0, 66, 64, 0, 67, 71, 0, 67},
                                                 0.3, {50, 57, 62}, 0.2));
  const Demo space_demo{1, "ball.tri", "space", {{130, 150}, {250, 230}, {390, 250}, {520, 180}}, 60, 130};
  const Demo land_demo{3, "car.tri", "land", {{500, 420}, {430, 375}, {370, 340}, {320, 315}}, 60, 200};
  const Demo water_demo{4, "ball.tri", "water", {{80, 330}, {190, 300}, {320, 340}, {450, 300}, {550, 330}}, 60, 110};
  // The game: the ball from the spot, low in the middle, up toward the goal.
  const Demo game_demo{2, "ball.tri", "kick", {{305, 410}, {303, 320}, {300, 230}, {298, 150}}, 30, 70};
  ok = ok && write_file(dir + "demo1.txt", movie_batch(space_demo) + kExit);
  ok = ok && write_file(dir + "demo3.txt", movie_batch(land_demo) + kExit);
  ok = ok && write_file(dir + "demo4.txt", movie_batch(water_demo) + kExit);
  // Publish > Open MV File, Add Movie (its one movie picked), Save as game PUB file
  // "qordemo2" 640 wide, leave.
  const std::string publish = choose(5) + choose(1) + name("qordemo2.mv") + choose(2) + click(60, 80) + choose(7) +
                              name("qordemo2") + "640\r" + choose(9);
  ok = ok && write_file(dir + "demo2.txt", movie_batch(game_demo) + publish + kExit);
  if (!ok) {
    std::fprintf(stderr, "make_demo_media: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
