// libs: qor_model qor_store
// qortool info FILE.tri: the model file's header, counts and bounding box, and
// what the model store beside it (if any) holds in its model record.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/le_io.h"
#include "base/paths.h"
#include "model/connectivity.h"
#include "model/model_box.h"
#include "model/model_record.h"
#include "model/tri_file.h"
#include "store/record_store.h"
#include "tool_registry.h"

namespace {

// The name goes out exactly as given, so callers pass it with its JSON quotes already inside. No
// comma follows the closing bracket: the caller writes the separators. v must point to at least n
// floats, and n = 0 gives an empty list.
void print_floats(const char* name, const float* v, size_t n) {
  std::printf("%s: [", name);
  for (size_t i = 0; i < n; ++i) std::printf("%s%s", i ? ", " : "", tools::json_number(double(v[i])).c_str());
  std::printf("]");
}

// Adds a "store" member to the object that run has left open, so each path here starts with a
// comma and run writes the last brace. A store that cannot be opened is reported inside that
// member and does not change run's exit code. nt_file is the triangle count of the .tri file, used
// when the store has no usable count of its own.
void print_store(const std::string& gea, int nt_file) {
  store::RecordStore st;
  if (st.open(gea, store::OpenMode::kReadOnly) < 0) {
    std::printf(",\n \"store\": {\"error\": %s}", tools::json_string(st.last_error()).c_str());
    return;
  }
  std::printf(",\n \"store\": {\"path\": %s, \"model_record\": {", tools::json_string(gea).c_str());
  std::vector<uint32_t> geometry;
  // With fewer than 4 words geometry[2] is never read: the record prints as null here, and the
  // count further down falls back to the file's.
  const int words = st.read_sub_records(model::kModelRecord, model::kGeometryKey, geometry);
  if (words >= 4) {
    std::printf("\"triangles\": %s, \"geometry_floats\": %d",
                tools::json_number(double(base::bits_float(geometry[2]))).c_str(), words);
  } else {
    std::printf("\"geometry\": null");
  }
  std::printf(", \"entries\": [");
  // Each key keeps its place in the list, with 0 where its record is missing or empty. If only
  // keys 2 and 5 hold data, the list is [2, 0, 0, 5, 0, 0, 0, 0, 0].
  for (int32_t key = 2; key <= 10; ++key) {
    const int size = st.sub_record_size(model::kModelRecord, key);
    std::printf("%s%d", key > 2 ? ", " : "", size > 0 ? key : 0);
  }
  std::printf("], ");
  model::ModelSettings s;
  model::load_settings(st, s);
  print_floats("\"view\"", s.view.data(), 12);
  std::printf(", ");
  print_floats("\"colour\"", s.colour.data(), 3);
  std::printf(", ");
  print_floats("\"light\"", s.light.data(), 3);
  std::printf(", ");
  print_floats("\"background\"", s.background.data(), 3);
  std::printf(", \"display_scale\": %s}", tools::json_number(double(s.display_scale)).c_str());
  // The stored count when it is one an int holds (not NaN, negative or huge); else the file's.
  const float stored = words >= 4 ? base::bits_float(geometry[2]) : -1.0f;
  // The range is tested before the cast because converting a NaN or too large float to int is
  // undefined. A NaN fails both comparisons, and anything below 1.0e9 fits an int.
  const int nt = stored >= 0.0f && stored < 1.0e9f ? int(stored) : nt_file;
  model::Connectivity conn;
  if (model::read_connectivity(st, nt, conn)) {
    int boundary = 0;
    // An edge takes four words, and a zero in the fourth counts it as a boundary edge. For edge 2
    // that word is edges[11].
    for (int e = 0; e < conn.edge_count(); ++e) boundary += conn.edges[4 * size_t(e) + 3] == 0;
    std::printf(", \"connectivity\": {\"edges\": %d, \"boundary_edges\": %d}", conn.edge_count(), boundary);
  }
  int textures = 0;
  store::IndexEntry entry;
  // Only the first entry of kind 6 that is not deleted is counted, looking from entry 2 upward.
  // Its texture slots sit at keys 1, 4, 7 and so on, and counting stops at the first gap: records
  // at keys 1, 4 and 10 give 2 slots.
  for (int n = 2; n <= st.entry_count(); ++n)
    if (st.read_entry(n, entry) >= 0 && !entry.deleted() && entry.kind() == 6) {
      while (st.sub_record_size(n, 3 * textures + 1) > 0) ++textures;
      break;
    }
  std::printf(", \"texture_slots\": %d}", textures);
  st.close();
}

// Anything but a single .tri name returns 125 with nothing printed, as the other info commands do
// for their own extensions. Later failures put the reason on stdout as a complete JSON object and
// on stderr as plain text, then return 1.
int run(const std::vector<std::string>& args) {
  if (args.size() != 1 || base::lower_extension_of(args[0]) != "tri") return 125;
  const std::string& path = args[0];
  if (const std::string problem = tools::input_file_problem(path); !problem.empty()) {
    std::printf("{\"file\": %s, \"error\": %s}\n", tools::json_string(path).c_str(),
                tools::json_string(problem).c_str());
    std::fprintf(stderr, "qortool info: %s: %s\n", path.c_str(), problem.c_str());
    return 1;
  }
  base::Result<model::TriFile> read = model::read_tri_file(path);
  if (!read) {
    // The same reason the program puts in its status line when the open fails.
    const base::Status& why = read.status();
    std::printf("{\"file\": %s, \"error\": %s, \"offset\": %lld}\n", tools::json_string(path).c_str(),
                tools::json_string(why.what).c_str(), static_cast<long long>(why.where.offset));
    std::fprintf(stderr, "qortool info: %s\n", why.to_text().c_str());
    return 1;
  }
  const model::TriFile& f = *read;
  std::printf("{\"file\": %s,\n ", tools::json_string(path).c_str());
  print_floats("\"header\"", f.header, 4);
  std::printf(",\n \"version\": %d, \"vertices\": %d, \"triangles\": %d, \"aux_floats\": %d, "
              "\"index_base\": %d,\n ",
              f.version2 ? 2 : 1, f.nv, f.nt, f.nx, f.index_base);
  // Holds a minimum and maximum per axis: axis a uses box[2a] and box[2a + 1]. The first vertex
  // sets all six values. Without that, a model lying between x = 5 and x = 9 would report a
  // minimum of 0. The zeros remain only for a file with no vertices.
  float box[6] = {0, 0, 0, 0, 0, 0};
  for (int v = 0; v < f.nv; ++v)
    for (int a = 0; a < 3; ++a) {
      const float c = f.vertices[size_t(v) * f.stride() + a];
      if (v == 0 || c < box[2 * a]) box[2 * a] = c;
      if (v == 0 || c > box[2 * a + 1]) box[2 * a + 1] = c;
    }
  print_floats("\"bounding_box\"", box, 6);
  model::ModelState state;
  // The second box comes from the built model rather than the raw file floats. The model has to be
  // in state before the centres and box are computed from it.
  state.model = model::build_model(f, 1);
  model::compute_centres_and_box(state);
  std::printf(",\n ");
  print_floats("\"model_box\"", state.box.data(), 7);
  const std::string gea = base::change_extension(path, "gea");
  std::error_code ec;
  // With the error code passed, a failed lookup does not throw but counts as no store, and the
  // "store" member is then left out.
  if (std::filesystem::exists(gea, ec)) print_store(gea, f.nt);
  std::printf("}\n");
  return 0;
}

tools::Register reg{{"info", "info FILE.tri", &run}};

}  // namespace
