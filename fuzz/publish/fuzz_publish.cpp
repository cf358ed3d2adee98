// libFuzzer target: publish files through the reader, the input's tail taken as
// its side-data file; a file that reads and may be written must write the same
// bytes again once read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/le_io.h"
#include "publish/publish_file.h"

namespace {

// The movies of a read publish file as the writer takes them.
std::vector<publish::SourceMovie> sources(const publish::PublishFile& f) {
  std::vector<publish::SourceMovie> out;
  for (const publish::PublishedMovie& pm : f.movies) out.push_back({pm.source, pm.movie, movie::side_entry_bytes(pm.movie)});
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> all(data, size);
  // The last byte tells how many 4-byte words at the end belong to the side-data file.
  size_t sd_bytes = size > 0 ? size_t(data[size - 1]) * 4 : 0;
  if (sd_bytes + 1 > size) sd_bytes = 0;
  const std::span<const uint8_t> pub = all.first(size - sd_bytes - (size > 0 ? 1 : 0));
  const std::span<const uint8_t> sd = all.subspan(pub.size(), sd_bytes);
  base::Result<publish::PublishFile> f = publish::parse_publish(pub, sd_bytes ? std::optional(sd) : std::nullopt, "fuzz.pub");
  if (!f) return 0;
  if (f->movies.empty() || f->models.empty()) std::abort();
  base::Result<publish::PublishBytes> once = publish::publish_bytes(sources(*f), f->effect, f->game);
  if (!once) return 0;
  base::Result<publish::PublishFile> again = publish::parse_publish(once->pub, std::span<const uint8_t>(once->sd));
  if (!again) std::abort();
  base::Result<publish::PublishBytes> twice = publish::publish_bytes(sources(*again), again->effect, again->game);
  if (!twice || twice->pub != once->pub || twice->sd != once->sd) std::abort();
  return 0;
}
