// libFuzzer target: the VRML reader and importer over arbitrary text, in every import mode.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int mode = size > 0 ? 1 + data[size - 1] % 4 : 1;
  import::ConvertedModel out;
  import::convert_vrml(text, mode, out);
  return 0;
}
