// libs: qor_movie
// qortool info FILE.mv: the movies of a movie file with their side data as JSON:
// per movie its name, items (model and motion names, triangles, frame counts,
// start frames, textures, keys), sounds and light. A damaged file prints what
// could be read, then the reason, and exits with 1.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/paths.h"
#include "movie/movie_file.h"
#include "tool_registry.h"

namespace {

using tools::json_number;
using tools::json_string;

// Continues the object that run opened with the movie's number and offset, so it starts with a
// comma and leaves the closing brace to run.
void print_movie(const movie::Movie& m) {
  std::printf(", \"name\": %s, \"items\": [", json_string(m.name).c_str());
  for (size_t i = 0; i < m.items.size(); ++i) {
    const movie::Item& it = m.items[i];
    // The triangle count is the third float of the model block. An item with no block, or with one
    // of two floats or fewer, shows 0.
    const float triangles = it.model && it.model->size() > 2 ? (*it.model)[2] : 0.0f;
    // The key count is worked out from the first key value: 11 gives (11 - 2) / 3 = 3. An item
    // without keys prints 0, and an empty curve prints kind 0, so neither array is read when it is
    // empty.
    std::printf("%s\n      {\"model\": %s, \"motion\": %s, \"continues_model\": %s, \"triangles\": %s, "
                "\"curve_kind\": %s, \"frame_count\": %d, \"start_frame\": %d, \"textures\": %zu, \"keys\": %d}",
                i ? "," : "", json_string(it.model_name).c_str(), json_string(it.motion_name).c_str(),
                it.continues_model() ? "true" : "false", json_number(triangles).c_str(),
                json_number(it.curve.empty() ? 0.0 : double(it.curve[0])).c_str(), it.frame_count, it.start_frame,
                it.textures.size(), it.has_keys() ? int((it.keys[0] - 2) / 3) : 0);
  }
  std::printf("],\n     \"names_made_up\": %s, \"sounds\": [", m.names_made_up ? "true" : "false");
  for (size_t i = 0; i < m.sounds.size(); ++i)
    std::printf("%s{\"file\": %s, \"start\": %d, \"end\": %d, \"loop\": %s}", i ? ", " : "",
                json_string(m.sounds[i].file).c_str(), m.sounds[i].start, m.sounds[i].end,
                m.sounds[i].loop ? "true" : "false");
  std::printf("]");
  if (m.has_light)
    std::printf(", \"light\": [%s, %s, %s]", json_number(m.light[0]).c_str(), json_number(m.light[1]).c_str(),
                json_number(m.light[2]).c_str());
}

// Damage inside the file does not stop the listing. The first problem found is kept in a status,
// printed at the end of the JSON object and again on stderr, and turns the exit code into 1.
int run(const std::vector<std::string>& args) {
  if (args.size() != 1 || base::lower_extension_of(args[0]) != "mv") return 125;
  const std::string& path = args[0];
  if (const std::string problem = tools::input_file_problem(path); !problem.empty()) {
    std::printf("{\"file\": %s, \"error\": %s}\n", json_string(path).c_str(), json_string(problem).c_str());
    std::fprintf(stderr, "qortool info: %s: %s\n", path.c_str(), problem.c_str());
    return 1;
  }
  base::Result<movie::MovieFiles> f = movie::open_movie_files(path);
  if (!f) {
    std::printf("{\"file\": %s, \"error\": %s}\n", json_string(path).c_str(), json_string(f.status().what).c_str());
    std::fprintf(stderr, "qortool info: %s\n", f.status().to_text().c_str());
    return 1;
  }
  std::printf("{\"file\": %s, \"side_data\": %s,\n \"movies\": [", json_string(path).c_str(),
              f->has_side ? "true" : "false");
  // A problem in the movie file itself comes before one in the side data. If both are fine, the
  // status stays ok and the loop below may still fill it from a movie that cannot be read.
  base::Status first = f->movies.problem.ok() ? f->sides.problem : f->movies.problem;
  for (int k = 1; k <= f->count(); ++k) {
    // Movies are numbered from 1 but ranges from 0, hence k - 1. The offset is printed before the
    // movie is read, so a damaged one can still be located.
    std::printf("%s\n    {\"number\": %d, \"offset\": %zu", k > 1 ? "," : "", k, f->movies.ranges[size_t(k - 1)].offset);
    base::Result<movie::Movie> m = f->read(k);
    if (m) print_movie(*m);
    else {
      std::printf(", \"error\": %s, \"at_byte\": %lld", json_string(m.status().what).c_str(),
                  static_cast<long long>(m.status().where.offset));
      // Only the first failure is kept for the whole file. If movies 2 and 4 are both damaged,
      // each shows its own error, while the final one is that of movie 2.
      if (first.ok()) first = m.status();
    }
    std::printf("}");
  }
  std::printf("]");
  // This has to come before the closing brace, so that the output is still one complete JSON
  // object when something failed.
  if (!first.ok()) std::printf(",\n \"error\": %s", json_string(first.to_text()).c_str());
  std::printf("}\n");
  if (!first.ok()) {
    std::fprintf(stderr, "qortool info: %s\n", first.to_text().c_str());
    return 1;
  }
  return 0;
}

tools::Register reg{{"info", "info FILE.mv       the movies of a movie file, their items, sounds and keys", &run}};

}  // namespace
