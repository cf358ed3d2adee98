// libFuzzer target: side-data files through the entry walk and the section
// reader, each entry read beside a fixed two-item movie; what reads writes the
// same bytes again once read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "movie/movie_file.h"

namespace {

std::vector<uint8_t> two_item_entry() {
  movie::Movie m;
  m.name = "fuzz";
  movie::Item a;
  a.model = std::make_shared<std::vector<float>>(std::vector<float>{0, 0, 0, 0});
  a.curve = std::vector<float>(24, 0.0f);
  a.curve[0] = 2;
  movie::Item b = a;
  b.frame_count = -3;
  m.items = {a, b};
  return movie::movie_entry_bytes(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> entry = two_item_entry();
  const std::span<const uint8_t> file(data, size);
  const movie::Entries sides = movie::walk_side_entries(file, "fuzz.sd");
  for (const movie::Entries::Range& r : sides.ranges) {
    if (r.offset + r.size > size) std::abort();
    base::Result<movie::Movie> m = movie::parse_movie(entry, file.subspan(r.offset, r.size), "fuzz.mv");
    if (!m || !movie::check_movie(*m).ok()) continue;
    m->has_light = true;
    const std::vector<uint8_t> once = movie::side_entry_bytes(*m);
    base::Result<movie::Movie> again = movie::parse_movie(entry, std::span<const uint8_t>(once));
    if (!again || movie::side_entry_bytes(*again) != once) std::abort();
  }
  return 0;
}
