// Fuzzes the JPEG decoder (libjpeg behind our data source and error handling) and the
// operations applied to what it returns.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_common.h"
#include "image/jpeg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small sides keep each run fast; the decoding paths are the same as for large pictures.
  std::optional<image::Picture> pic = image::decode_jpeg({data, size}, 512);
  if (pic) image_fuzz::exercise(*pic);
  return 0;
}
