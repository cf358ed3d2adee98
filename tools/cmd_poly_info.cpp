// libs: qor_background_data
// qortool info PICTURE.poly: the depth polygons of a background picture as
// JSON (the float count F, every polygon's vertices x, y and depth, and the
// pixel unit and model window size it was saved at). A damaged file prints
// the polygons that can be used, says what is wrong and ends with code 1.
#include <cstdio>
#include <string>
#include <vector>

#include "background/depth_polygons.h"
#include "base/le_io.h"
#include "base/paths.h"
#include "tool_registry.h"

namespace {

// Polygon files are about a kilobyte; larger ones are not read.
constexpr uint64_t kMaxBytes = uint64_t(1) << 20;

std::string number(float v) { return tools::json_number(double(v)); }

int run(const std::vector<std::string>& args) {
  if (args.size() != 1 || base::lower_extension_of(args[0]) != background::kPolygonExtension) return 125;
  const std::string& path = args[0];
  std::string problem = tools::input_file_problem(path);
  std::vector<uint8_t> bytes;
  if (problem.empty() && !base::read_file(path, bytes, kMaxBytes)) problem = "cannot be read or is over a megabyte";
  if (!problem.empty()) {
    std::printf("{\"file\": %s, \"error\": %s}\n", tools::json_string(path).c_str(), tools::json_string(problem).c_str());
    std::fprintf(stderr, "qortool info: %s: %s\n", path.c_str(), problem.c_str());
    return 1;
  }
  const background::PolygonFile f = background::parse_polygon_file(bytes, path);
  const std::vector<background::PolygonSpan> spans = background::polygon_spans(f.screen);
  std::printf("{\"file\": %s, \"declared_floats\": %s, \"used_floats\": %d, \"polygons\": %zu",
              tools::json_string(path).c_str(), number(f.declared).c_str(), background::used_floats(f.screen),
              spans.size());
  std::printf(",\n \"list\": [");
  for (size_t i = 0; i < spans.size(); ++i) {
    std::printf("%s\n  {\"closed\": %s, \"vertices\": [", i ? "," : "",
                background::polygon_closed(f.screen, spans[i]) ? "true" : "false");
    for (int k = 0; k < spans[i].vertices(); ++k) {
      const float* v = f.screen.data() + spans[i].start + 1 + background::kVertexFloats * k;
      std::printf("%s[%s, %s, %s]", k ? ", " : "", number(v[0]).c_str(), number(v[1]).c_str(), number(v[2]).c_str());
    }
    std::printf("]}");
  }
  std::printf("]");
  if (f.has_fit) {
    std::printf(",\n \"saved\": {\"pixel_unit\": %s, \"width\": %s, \"height\": %s, \"usable\": %s}",
                number(f.fit.pixel_unit).c_str(), number(f.fit.width).c_str(), number(f.fit.height).c_str(),
                background::usable_fit(f.fit) ? "true" : "false");
  } else {
    std::printf(",\n \"saved\": null");
  }
  if (f.cut) std::printf(",\n \"cut\": \"250 floats or more: the rest was dropped at a vertex boundary\"");
  if (!f.problem.ok()) {
    std::printf(",\n \"error\": %s, \"offset\": %lld", tools::json_string(f.problem.what).c_str(),
                static_cast<long long>(f.problem.where.offset));
  }
  std::printf("}\n");
  if (!f.problem.ok()) {
    std::fprintf(stderr, "qortool info: %s\n", f.problem.to_text().c_str());
    return 1;
  }
  return 0;
}

tools::Register reg{{"info", "info PICTURE.poly  the depth polygons beside a background picture", &run}};

}  // namespace
