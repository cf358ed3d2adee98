// libs: qor_import qor_model qor_store
// qortool import: runs the VRML importer without a window (questions take their
// default answers), then the first open of the new model (model store, connectivity,
// texture and colour pass), and prints what it produced as JSON.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/paths.h"
#include "import/import_state.h"
#include "import/importer.h"
#include "import/texture_pass.h"
#include "model/model_open.h"
#include "store/record_store.h"
#include "tool_registry.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: qortool import FILE.wrl [--mode 1..4] [--out DIR]\n");
  return 2;
}

// The first open of a freshly imported model: a new store, the model and
// connectivity records, and the texture pass. The number of texture slots, or -1.
int first_open(import::ImportState& state, const std::string& tri) {
  const std::string gea = base::change_extension(tri, "gea");
  if (store::RecordStore::create_empty(gea) < 0) return -1;
  store::RecordStore st;
  if (st.open(gea) < 0) return -1;
  model::ModelState m;
  int slots = 0;
  if (model::load_model(tri, st, false, state.mode, m) != model::ReadStatus::kOk) slots = -1;
  else if (state.texture_pass_pending) slots = import::run_texture_pass(state, m, st);
  return st.close() < 0 ? -1 : slots;
}

// Heap grown at once for the import (a 65,000-triangle model needs about 20 MB).
constexpr int kHeapReserve = 48 << 20;

// A short-lived process that builds a few large arrays one after another: freed
// blocks are reused instead of being handed back to the system and asked for
// again, since every fresh page costs a fault (the arrays of a 65,000-triangle
// model are about 20 MB, most of the import's time when each is a new mapping).
// The heap is grown once by enough for such a model and offered to the kernel
// for huge pages, so it is faulted in 2 MB at a time rather than 4 KB.
void keep_freed_memory() {
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  // A block of the whole size makes the heap grow by it (and is not touched).
  void* block = std::malloc(kHeapReserve);
  if (!block) return;
  const uintptr_t huge = uintptr_t(2) << 20;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + huge - 1) & ~(huge - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(huge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  std::free(block);
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) return usage();
  keep_freed_memory();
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
  if (std::string why = tools::input_file_problem(wrl); !why.empty()) {
    std::fprintf(stderr, "qortool import: %s: %s\n", wrl.c_str(), why.c_str());
    return 1;
  }
  std::error_code ec;
  if (!out_dir.empty() && !std::filesystem::is_directory(out_dir, ec)) {
    std::fprintf(stderr, "qortool import: --out %s: %s\n", out_dir.c_str(),
                 std::filesystem::exists(out_dir, ec) ? "not a folder" : "no such folder");
    return 1;
  }
  std::string tri;
  if (!out_dir.empty()) {
    if (out_dir.back() != '/') out_dir += '/';
    tri = base::change_extension(out_dir + base::file_name_of(wrl), "tri");
  }
  import::ImportState state;
  import::ImportSummary sum;
  int rc = import::import_vrml(wrl, mode, state, &sum, tri);
  int slots = 0;
  if (rc == 0 && !sum.kept_existing) {
    slots = first_open(state, sum.tri_path);
    if (slots < 0) rc = -1;
  }
  std::printf("{\"file\": %s, \"mode\": %d, \"ok\": %s, \"model\": %s, \"kept_existing\": %s,\n",
              tools::json_string(wrl).c_str(), mode, rc == 0 ? "true" : "false",
              tools::json_string(sum.tri_path).c_str(), sum.kept_existing ? "true" : "false");
  if (!sum.error.ok()) std::printf(" \"error\": %s,\n", tools::json_string(sum.error.to_text()).c_str());
  std::printf(" \"vertices\": %d, \"triangles\": %d, \"textured_blocks\": %d, \"colour_blocks\": %d,\n",
              sum.vertices, sum.triangles, sum.textured_blocks, sum.colour_blocks);
  std::printf(" \"texture_slots\": %d, \"warnings\": [", slots < 0 ? 0 : slots);
  for (size_t i = 0; i < sum.warnings.size(); ++i)
    std::printf("%s%s", i ? ", " : "", tools::json_string(sum.warnings[i]).c_str());
  std::printf("]}\n");
  return rc == 0 ? 0 : 1;
}

tools::Register reg{{"import", "import FILE.wrl [--mode 1..4] [--out DIR]", &run}};

}  // namespace
