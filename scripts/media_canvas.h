// Drawing shared by the generators of our own pictures (make_backgrounds,
// make_demo_media): colours as doubles 0..255, a linear mix, a picture of
// top-down RGB rows and a small deterministic noise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

struct Rgb {
  double r, g, b;
};

// a at t = 0, b at t = 1 (t clamped to 0..1).
inline Rgb mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A picture as rows from the top, three bytes per pixel in red-green-blue order.
struct Canvas {
  int width, height;
  std::vector<uint8_t> rgb;
  Canvas(int w, int h) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3) {}
  // Sets one pixel (rounded, clamped to 0..255); points outside are ignored.
  void set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    p[0] = uint8_t(std::lround(std::clamp(c.r, 0.0, 255.0)));
    p[1] = uint8_t(std::lround(std::clamp(c.g, 0.0, 255.0)));
    p[2] = uint8_t(std::lround(std::clamp(c.b, 0.0, 255.0)));
  }
  // Every pixel from colour_at(x, y).
  template <class F>
  void fill(F colour_at) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) set(x, y, colour_at(x, y));
  }
};

// A small deterministic hash of a pixel position, 0..1.
inline double noise(int x, int y) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double(h ^ (h >> 16)) / 4294967295.0;
}

}  // namespace media
