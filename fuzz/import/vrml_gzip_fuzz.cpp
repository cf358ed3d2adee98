// libFuzzer target: a file's bytes as the importer reads them (gzip inflated,
// byte-order marks, UTF-16 and binary refusals), then the conversion of the text.
// Inputs are fed raw and, from the same bytes, as the body of a gzip stream, so
// the inflater sees both damaged headers and damaged compressed data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <zlib.h>

#include "import/importer.h"
#include "import/vrml_text.h"

namespace {

void convert_bytes(std::span<const uint8_t> bytes, int mode) {
  std::string text;
  bool cut = false;
  if (!import::vrml_text_from_bytes(bytes, text, cut).ok()) return;
  import::ConvertedModel out;
  import::convert_vrml(text, mode, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int mode = size > 0 ? 1 + data[size - 1] % 4 : 1;
  convert_bytes({data, size}, mode);
  // The same bytes behind a valid gzip header: a raw deflate body that may be damaged.
  std::vector<uint8_t> wrapped = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
  wrapped.insert(wrapped.end(), data, data + size);
  convert_bytes(wrapped, mode);
  return 0;
}
