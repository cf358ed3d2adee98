// Frame cost of the model window: drawing a lit 10,000-triangle model from display lists
// versus "swapping" it (reading the framebuffer back into the view surface).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gl/accum.h"
#include "platform/gl/model_window.h"

namespace {

constexpr int kWidth = 1000;   // model window, pixels
constexpr int kHeight = 700;
constexpr int kViewWidth = 1130;  // view surface: drawing area plus the 130-pixel menu strip
constexpr int kViewHeight = 704;
constexpr int kMargin = 2;        // the model window sits 2 pixels inside the view
constexpr int kStacks = 50;       // 2 x 50 x 100 = 10,000 triangles
constexpr int kSlices = 100;
constexpr int kChunk = 100;       // triangles per display list, as the model lists use

struct Vertex {
  float x, y, z;
};

// A sphere of radius 650 view units (about 325 pixels) as separate triangles, each vertex
// with its unit normal.
std::vector<Vertex> sphere_triangles() {
  const float pi = 3.14159265f;
  auto point = [&](int stack, int slice) {
    const float theta = pi * static_cast<float>(stack) / kStacks;
    const float phi = 2 * pi * static_cast<float>(slice) / kSlices;
    return Vertex{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
  };
  std::vector<Vertex> v;
  for (int i = 0; i < kStacks; ++i) {
    for (int j = 0; j < kSlices; ++j) {
      const Vertex a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1),
                   d = point(i, j + 1);
      v.insert(v.end(), {a, b, c, a, c, d});
    }
  }
  return v;
}

// Compiles the chunk lists and a master list calling them; returns the master list.
GLuint compile_model(const std::vector<Vertex>& v) {
  const size_t triangles = v.size() / 3;
  std::vector<GLuint> chunks;
  for (size_t first = 0; first < triangles; first += kChunk) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (size_t t = first; t < first + kChunk && t < triangles; ++t) {
      for (size_t k = 0; k < 3; ++k) {
        const Vertex& p = v[3 * t + k];
        glNormal3f(p.x, p.y, p.z);
        glVertex3f(650 * p.x, 650 * p.y, 650 * p.z);
      }
    }
    glEnd();
    glEndList();
    chunks.push_back(list);
  }
  const GLuint master = glGenLists(1);
  glNewList(master, GL_COMPILE);
  for (GLuint list : chunks) glCallList(list);
  glEndList();
  return master;
}

// The untextured scene state: lit, depth-tested, orthographic over 2000 view units.
void set_up_scene() {
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  const GLfloat diffuse[] = {1, 1, 1, 1};
  const GLfloat position[] = {0, 0, 1000, 1};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat colour[] = {0.8f, 0.5f, 0.2f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
  glClearColor(0.1f, 0.2f, 0.3f, 1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double aspect = static_cast<double>(kHeight) / kWidth;
  glOrtho(-1000, 1000, -1000 * aspect, 1000 * aspect, -40000, 20000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(30, 1, 1, 0);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void draw(GLuint model) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glCallList(model);
  glFinish();
}

// One frame per iteration: draw (with glFinish) then swap into the view surface.
void BM_Frame(benchmark::State& state) {
  if (!platform::gl_create(kWidth, kHeight)) {
    state.SkipWithError(platform::gl_error_text());
    return;
  }
  set_up_scene();
  const GLuint model = compile_model(sphere_triangles());
  std::vector<uint32_t> view(static_cast<size_t>(kViewWidth) * kViewHeight);
  uint32_t* window_origin = view.data() + kMargin * kViewWidth + kMargin;
  double draw_time = 0;
  double swap_time = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    draw(model);
    draw_time += seconds_since(start);
    start = std::chrono::steady_clock::now();
    platform::gl_read_rgb32(window_origin, kViewWidth);
    swap_time += seconds_since(start);
    benchmark::DoNotOptimize(view.data());
  }
  const auto per_frame_ms = benchmark::Counter::kAvgIterations;
  state.counters["draw_ms"] = benchmark::Counter(draw_time * 1000, per_frame_ms);
  state.counters["swap_ms"] = benchmark::Counter(swap_time * 1000, per_frame_ms);
  state.counters["swap_share_pct"] = 100 * swap_time / (draw_time + swap_time);
  state.SetLabel(platform::gl_renderer());
  platform::gl_destroy();
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The swap alone, for tuning the readback path.
void BM_Swap(benchmark::State& state) {
  if (!platform::gl_create(kWidth, kHeight)) {
    state.SkipWithError(platform::gl_error_text());
    return;
  }
  glClear(GL_COLOR_BUFFER_BIT);
  std::vector<uint32_t> view(static_cast<size_t>(kViewWidth) * kViewHeight);
  for (auto _ : state) {
    platform::gl_read_rgb32(view.data() + kMargin * kViewWidth + kMargin, kViewWidth);
    benchmark::DoNotOptimize(view.data());
  }
  platform::gl_destroy();
}
BENCHMARK(BM_Swap)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pass of the display-quality image: accumulate a frame with weight 1/9.
void BM_AccumPass(benchmark::State& state) {
  if (!platform::gl_create(kWidth, kHeight)) {
    state.SkipWithError(platform::gl_error_text());
    return;
  }
  glClear(GL_COLOR_BUFFER_BIT);
  platform::accum(platform::kLoad, 1.0f / 9);
  for (auto _ : state) platform::accum(platform::kAccum, 1.0f / 9);
  platform::accum(platform::kReturn, 1);
  platform::accum_release();
  platform::gl_destroy();
}
BENCHMARK(BM_AccumPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// Returning the accumulated image to the framebuffer.
void BM_AccumReturn(benchmark::State& state) {
  if (!platform::gl_create(kWidth, kHeight)) {
    state.SkipWithError(platform::gl_error_text());
    return;
  }
  glClear(GL_COLOR_BUFFER_BIT);
  platform::accum(platform::kLoad, 1);
  for (auto _ : state) {
    platform::accum(platform::kReturn, 1);
    glFinish();
  }
  platform::accum_release();
  platform::gl_destroy();
}
BENCHMARK(BM_AccumReturn)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
