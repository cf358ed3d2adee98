// The set-up the frame benchmarks share: the headless application with a
// 1000 x 700 model window beside the menu strip, and a unit sphere model of
// separate triangles with per-corner unit normals in the global model layout.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/app.h"
#include "platform/frame.h"
#include "platform/model_window.h"
#include "platform/surface.h"

namespace bench_support {

constexpr int kDrawingWidth = 1004;  // drawing area; the model window is 1000 x 700
constexpr int kDrawingHeight = 704;

// The model array of a unit sphere with 2 x stacks x slices triangles: header
// (0, 0, NT, 1), then per triangle its 3 corners, their 3 normals and 3 (u, v)
// pairs: the sphere's texture coordinates (slice / slices, stack / stacks) when
// with_uv, else zeros.
inline std::vector<float> sphere_model(int stacks, int slices, bool with_uv) {
  std::vector<float> m{0, 0, float(2 * stacks * slices), 1};
  m.reserve(4 + size_t(2 * stacks * slices) * 24);
  const double pi = 3.14159265358979;
  auto corner = [&](int stack, int slice) {
    const double t = pi * stack / stacks, p = 2 * pi * slice / slices;
    return std::array<float, 5>{float(std::sin(t) * std::cos(p)), float(std::cos(t)), float(std::sin(t) * std::sin(p)),
                                with_uv ? float(slice) / float(slices) : 0.0f,
                                with_uv ? float(stack) / float(stacks) : 0.0f};
  };
  auto add = [&](std::array<float, 5> a, std::array<float, 5> b, std::array<float, 5> c) {
    for (const auto& p : {a, b, c}) m.insert(m.end(), p.begin(), p.begin() + 3);  // corners
    for (const auto& p : {a, b, c}) m.insert(m.end(), p.begin(), p.begin() + 3);  // unit normals
    for (const auto& p : {a, b, c}) m.insert(m.end(), p.begin() + 3, p.end());    // texture coordinates
  };
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      add(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
      add(corner(i, j), corner(i + 1, j + 1), corner(i, j + 1));
    }
  return m;
}

// Creates the offscreen application, sizes the view and makes the model window
// (1000 x 700 at (2, 2)); ends the benchmark program when there is none.
inline void open_model_window(const char* program_name) {
  static int argc = 1;
  static char name[64];
  std::snprintf(name, sizeof name, "%s", program_name);
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::create_headless_application(argc, argv);
  platform::view_surface().resize(kDrawingWidth + platform::kMenuStripWidth, kDrawingHeight);
  if (!platform::create_model_window(2, 2, kDrawingWidth - 4, kDrawingHeight - 4)) {
    std::fprintf(stderr, "%s: no model window\n", program_name);
    std::exit(1);
  }
}

}  // namespace bench_support
