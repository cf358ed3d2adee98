// libFuzzer target: movie files through the entry walk and the entry reader; a
// movie that reads and may be written must write the same bytes again once read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "movie/movie_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const movie::Entries entries = movie::walk_movie_entries(file, "fuzz.mv");
  for (const movie::Entries::Range& r : entries.ranges) {
    if (r.offset + r.size > size) std::abort();
    base::Result<movie::Movie> m = movie::parse_movie(file.subspan(r.offset, r.size), std::nullopt, "fuzz.mv", r.offset);
    if (!m || !movie::check_movie(*m).ok()) continue;
    const std::vector<uint8_t> once = movie::movie_entry_bytes(*m);
    base::Result<movie::Movie> again = movie::parse_movie(once, std::nullopt);
    if (!again || movie::movie_entry_bytes(*again) != once) std::abort();
  }
  return 0;
}
