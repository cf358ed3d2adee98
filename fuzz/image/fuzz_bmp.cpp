// Fuzzes the BMP reader and the operations applied to what it returns.
#include <cstddef>
#include <cstdint>

#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<image::Picture> pic = image::parse_bmp({data, size});
  if (pic) image_fuzz::exercise(*pic);
  return 0;
}
