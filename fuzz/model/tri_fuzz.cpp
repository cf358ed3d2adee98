// libFuzzer target: model files through parsing, normals, box, connectivity and normal repair.
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/connectivity.h"
#include "model/model_box.h"
#include "model/tri_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  model::TriFile f;
  if (!model::parse_tri(std::span(data, size), f)) return 0;
  model::ModelState s;
  s.model = model::build_model(f, size % 5);
  model::compute_centres_and_box(s);
  model::repair_normals(s.model, model::build_connectivity(f.indices));
  return 0;
}
