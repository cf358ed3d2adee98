// Generates the sample background pictures shipped in samples/backgrounds/:
// a sunny meadow (640 x 480, baseline JPEG) and a harbour at dusk (480 x 320,
// 24-bit BMP). Both are drawn here from gradients and simple shapes, so the
// files are entirely our own. Run through scripts/make_backgrounds.sh.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media_canvas.h"
#include "media_files.h"

namespace {

using media::Canvas;
using media::mix;
using media::noise;
using media::Rgb;

// Blue sky fading to haze at the horizon, a sun, two rolling green hills.
Canvas meadow() {
  Canvas c(640, 480);
  const Rgb sky_top{40, 110, 210}, haze{200, 225, 245}, sun{255, 244, 190};
  const Rgb far_hill{90, 150, 80}, near_grass{40, 120, 30}, near_light{120, 180, 60};
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      Rgb px = mix(sky_top, haze, double(y) / 300.0);
      const double sun_d = std::hypot(x - 470.0, y - 110.0);
      if (sun_d < 42.0) px = sun;
      else if (sun_d < 90.0) px = mix(sun, px, (sun_d - 42.0) / 48.0);
      const double far_top = 300.0 - 40.0 * std::sin(x / 120.0 + 0.6);
      const double near_top = 360.0 - 55.0 * std::sin(x / 170.0 + 2.4);
      if (y > far_top) px = mix(far_hill, haze, 0.25 - (y - far_top) / 400.0);
      if (y > near_top) {
        px = mix(near_light, near_grass, (y - near_top) / 140.0);
        const double n = noise(x, y) - 0.5;
        px = {px.r + 30.0 * n, px.g + 30.0 * n, px.b + 20.0 * n};
      }
      c.set(x, y, px);
    }
  }
  return c;
}

// An orange-to-violet dusk sky over calm water with the sun's reflection and a pier.
Canvas dusk() {
  Canvas c(480, 320);
  const Rgb top{60, 40, 110}, low{250, 150, 70}, water_top{200, 110, 70}, water_deep{30, 30, 70};
  const Rgb glow{255, 220, 140}, pier{35, 25, 30};
  const int horizon = 200;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      Rgb px;
      if (y < horizon) {
        px = mix(top, low, double(y) / horizon);
        const double sun_d = std::hypot(x - 160.0, y - 185.0);
        if (sun_d < 30.0) px = glow;
        else if (sun_d < 70.0) px = mix(glow, px, (sun_d - 30.0) / 40.0);
      } else {
        px = mix(water_top, water_deep, double(y - horizon) / 120.0);
        // Broken stripes of the sun's reflection below it.
        const double spread = 12.0 + 0.5 * (y - horizon);
        if (std::abs(x - 160.0) < spread && ((y / 3) % 2 == 0) && noise(x / 6, y) > 0.35)
          px = mix(px, glow, 0.6);
      }
      // The pier: a deck on the right with posts into the water.
      if (y >= 180 && y < 190 && x >= 320) px = pier;
      if (y >= 190 && y < 240 && x >= 330 && (x - 330) % 40 < 6) px = pier;
      c.set(x, y, px);
    }
  }
  return c;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  return media::write_bytes(path, bytes.data(), bytes.size());
}

bool write_jpeg(const std::string& path, const Canvas& c) {
  return media::write_jpeg(path, c.rgb.data(), c.width, c.height, 90);
}

// A 24-bit uncompressed BMP: rows bottom-up in blue-green-red order, padded to 4 bytes.
bool write_bmp(const std::string& path, const Canvas& c) {
  const uint32_t stride = (uint32_t(c.width) * 3 + 3) & ~3u;
  const uint32_t pixel_bytes = stride * uint32_t(c.height);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, 54 + pixel_bytes);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, uint32_t(c.width));
  put32(out, uint32_t(c.height));
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, pixel_bytes);
  put32(out, 2952);
  put32(out, 2952);
  put32(out, 0);
  put32(out, 0);
  for (int y = c.height - 1; y >= 0; --y) {
    const uint8_t* row = &c.rgb[size_t(y) * size_t(c.width) * 3];
    for (int x = 0; x < c.width; ++x) {
      out.push_back(row[x * 3 + 2]);
      out.push_back(row[x * 3 + 1]);
      out.push_back(row[x * 3]);
    }
    out.insert(out.end(), stride - uint32_t(c.width) * 3, 0);
  }
  return write_file(path, out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_backgrounds OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!write_jpeg(folder + "/meadow.jpg", meadow()) || !write_bmp(folder + "/dusk.bmp", dusk())) {
    std::fprintf(stderr, "make_backgrounds: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
