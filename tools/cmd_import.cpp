// libs: qor_import
// qortool import: runs the VRML importer without a window (questions take their
// default answers) and prints what it produced as JSON.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "base/paths.h"
#include "import/import_state.h"
#include "import/importer.h"
#include "tool_registry.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: qortool import FILE.wrl [--mode 1..4] [--out DIR]\n");
  return 2;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) return usage();
  std::string wrl;
  std::string out_dir;
  int mode = import::kModeStandard;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--mode" && i + 1 < args.size()) {
      const std::string& m = args[++i];
      auto r = std::from_chars(m.data(), m.data() + m.size(), mode);
      if (r.ec != std::errc() || r.ptr != m.data() + m.size() || mode < 1 || mode > 4) return usage();
    } else if (args[i] == "--out" && i + 1 < args.size()) {
      out_dir = args[++i];
    } else if (wrl.empty() && args[i].rfind("--", 0) != 0) {
      wrl = args[i];
    } else {
      return usage();
    }
  }
  if (wrl.empty()) return usage();
  std::string tri;
  if (!out_dir.empty()) {
    if (out_dir.back() != '/') out_dir += '/';
    tri = base::change_extension(out_dir + base::file_name_of(wrl), "tri");
  }
  import::ImportState state;
  import::ImportSummary sum;
  const int rc = import::import_vrml(wrl, mode, state, &sum, tri);
  std::printf("{\"file\": %s, \"mode\": %d, \"ok\": %s, \"model\": %s, \"kept_existing\": %s,\n",
              tools::json_string(wrl).c_str(), mode, rc == 0 ? "true" : "false",
              tools::json_string(sum.tri_path).c_str(), sum.kept_existing ? "true" : "false");
  std::printf(" \"vertices\": %d, \"triangles\": %d, \"textured_blocks\": %d, \"colour_blocks\": %d,\n",
              sum.vertices, sum.triangles, sum.textured_blocks, sum.colour_blocks);
  std::printf(" \"warnings\": [");
  for (size_t i = 0; i < sum.warnings.size(); ++i)
    std::printf("%s%s", i ? ", " : "", tools::json_string(sum.warnings[i]).c_str());
  std::printf("]}\n");
  return rc == 0 ? 0 : 1;
}

tools::Register reg{{"import", "import FILE.wrl [--mode 1..4] [--out DIR]", &run}};

}  // namespace
