// libFuzzer target: polygon files through the reader, the lists' walk, the
// refit and the writer; the list read must always end by -1 inside its 250 floats.
#include <cstddef>
#include <cstdint>
#include <array>
#include <cstdlib>
#include <span>

#include "background/depth_polygons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  background::PolygonFile f = background::parse_polygon_file(std::span(data, size), "fuzz.poly");
  const int used = background::used_floats(f.screen);
  if (used < 1 || used > background::kDepthListFloats || f.screen[size_t(used - 1)] != background::kListEnd) std::abort();
  // What is written reads back as the same list.
  const background::PolygonFile again =
      background::parse_polygon_file(background::polygon_file_bytes(f.screen, {0.05f, 320, 240}));
  if (!again.problem.ok() || background::used_floats(again.screen) != used) std::abort();
  if (f.has_fit) background::refit_screen_list(f.screen, f.fit, {0.05f, 320, 240});
  std::array<float, background::kDepthListFloats> world{};
  background::screen_list_to_world({}, f.screen, world);
  return 0;
}
