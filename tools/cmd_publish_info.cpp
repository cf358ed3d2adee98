// libs: qor_publish_data
// qortool info FILE.pub: a publish file with its side data as JSON: the header
// (version, background effect, game flag), per movie its source file, items
// (model block, model name, curve kind and length, frame counts, start frames,
// textures, keys), sounds and light; the model blocks (triangles) and the
// side-data entries. A damaged file prints what could be read, then the
// reason, and exits with 1.
#include <cstdio>
#include <string>
#include <vector>

#include "base/le_io.h"
#include "base/paths.h"
#include "movie/movie_file.h"
#include "publish/publish_file.h"
#include "tool_registry.h"

namespace {

using tools::json_number;
using tools::json_string;

// Writes the members that follow the movie's number and leaves the brace for run to close.
// model_refs is read with the same index as the items, so it must have an entry for each of them.
void print_movie(const publish::PublishedMovie& pm) {
  const movie::Movie& m = pm.movie;
  std::printf(", \"source\": %s, \"items\": [", json_string(pm.source).c_str());
  for (size_t i = 0; i < m.items.size(); ++i) {
    const movie::Item& it = m.items[i];
    // An empty curve gives kind 0 and length 0. The key count comes from the first key value, so 8
    // gives (8 - 2) / 3 = 2, and an item without keys gives 0.
    std::printf("%s\n      {\"model_block\": %d, \"model\": %s, \"curve_kind\": %s, \"curve_words\": %zu, "
                "\"frame_count\": %d, \"start_frame\": %d, \"textures\": %zu, \"keys\": %d}",
                i ? "," : "", pm.model_refs[i], json_string(it.model_name).c_str(),
                json_number(it.curve.empty() ? 0.0 : double(it.curve[0])).c_str(), it.curve.size(), it.frame_count,
                it.start_frame, it.textures.size(), it.has_keys() ? int((it.keys[0] - 2) / 3) : 0);
  }
  std::printf("],\n     \"sounds\": [");
  for (size_t i = 0; i < m.sounds.size(); ++i)
    std::printf("%s{\"file\": %s, \"start\": %d, \"end\": %d, \"loop\": %s}", i ? ", " : "",
                json_string(m.sounds[i].file).c_str(), m.sounds[i].start, m.sounds[i].end,
                m.sounds[i].loop ? "true" : "false");
  std::printf("]");
  // A movie without a light has no "light" member at all, rather than a null one.
  if (m.has_light)
    std::printf(", \"light\": [%s, %s, %s]", json_number(m.light[0]).c_str(), json_number(m.light[1]).c_str(),
                json_number(m.light[2]).c_str());
}

// Prints a whole JSON object, so run may call it only while stdout is still empty. Once the header
// members are out, run finishes the open object itself. The return value is the exit code for run
// to pass on.
int fail(const std::string& path, const base::Status& why) {
  std::printf("{\"file\": %s, \"error\": %s, \"at_byte\": %lld}\n", json_string(path).c_str(),
              json_string(why.what).c_str(), static_cast<long long>(why.where.offset));
  std::fprintf(stderr, "qortool info: %s\n", why.to_text().c_str());
  return 1;
}

int run(const std::vector<std::string>& args) {
  if (args.size() != 1 || base::lower_extension_of(args[0]) != "pub") return 125;
  const std::string& path = args[0];
  if (const std::string problem = tools::input_file_problem(path); !problem.empty())
    return fail(path, base::Status::failure(path, problem));
  std::vector<uint8_t> pub, sd;
  if (!base::read_file(path, pub)) return fail(path, base::unreadable_file(path));
  const std::string sd_path = publish::side_file_for(path);
  // A side file that cannot be read is not an error: it shows as "side_data": false and the
  // publish file is parsed without it.
  const bool has_sd = base::read_file(sd_path, sd);
  // The header is listed even when the rest is damaged.
  if (pub.size() < publish::kHeaderBytes)
    return fail(path, base::Status::failure(path, "shorter than the 40-byte header"));
  // The length test above guarantees that bytes 4 to 11 exist for these three reads. From here on
  // the object is open, so later errors add to it instead of calling fail.
  std::printf("{\"file\": %s, \"version\": %d, \"effect\": %d, \"game\": %d, \"side_data\": %s",
              json_string(path).c_str(), base::load_u16(pub.data() + 4), base::load_u16(pub.data() + 8),
              base::load_u16(pub.data() + 10), has_sd ? "true" : "false");
  // nullopt tells the parser that there is no side file, which differs from a side file of zero
  // bytes. The span only refers to sd and does not copy it.
  base::Result<publish::PublishFile> f =
      publish::parse_publish(pub, has_sd ? std::optional<std::span<const uint8_t>>(sd) : std::nullopt, path);
  if (!f) {
    std::printf(",\n \"error\": %s, \"at_byte\": %lld}\n", json_string(f.status().what).c_str(),
                static_cast<long long>(f.status().where.offset));
    std::fprintf(stderr, "qortool info: %s\n", f.status().to_text().c_str());
    return 1;
  }
  std::printf(",\n \"movies\": [");
  for (size_t k = 0; k < f->movies.size(); ++k) {
    std::printf("%s\n    {\"number\": %zu", k ? "," : "", k + 1);
    print_movie(f->movies[k]);
    std::printf("}");
  }
  std::printf("],\n \"model_blocks\": [");
  for (size_t k = 0; k < f->models.size(); ++k)
    std::printf("%s{\"words\": %zu, \"triangles\": %s}", k ? ", " : "", f->models[k]->size(),
                json_number((*f->models[k])[2]).c_str());
  std::printf("]");
  // Set only inside the branch below, so a file without side data cannot fail at this stage.
  base::Status side_problem;
  if (has_sd) {
    const movie::Entries e = movie::walk_side_entries(sd, sd_path);
    std::printf(",\n \"side_entries\": [");
    for (size_t k = 0; k < e.ranges.size(); ++k) std::printf("%s%zu", k ? ", " : "", e.ranges[k].size);
    std::printf("]");
    side_problem = e.problem;
    // The counts are compared only when the walk itself found nothing wrong; otherwise a damaged
    // entry would be reported as a mere mismatch. Two entries for three movies gives "2 side-data
    // entries for 3 movies" and exit code 1, with the movies already listed.
    if (side_problem.ok() && e.ranges.size() != f->movies.size())
      side_problem = base::Status::failure(sd_path, std::to_string(e.ranges.size()) + " side-data entries for " +
                                                        std::to_string(f->movies.size()) + " movies");
  }
  if (!side_problem.ok()) std::printf(",\n \"error\": %s", json_string(side_problem.to_text()).c_str());
  std::printf("}\n");
  if (!side_problem.ok()) {
    std::fprintf(stderr, "qortool info: %s\n", side_problem.to_text().c_str());
    return 1;
  }
  return 0;
}

tools::Register reg{{"info", "info FILE.pub      a publish file: header, movies, items, model blocks, side data", &run}};

}  // namespace
