// libs: qor_image
// qortool image: converts any picture the program reads into the program's 24-bit BMP,
// optionally resampled as a texture or to a given size.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "image/picture.h"
#include "tool_registry.h"

namespace {

// Parses "WxH" with both sides in 1..16384.
bool parse_size(const std::string& text, int& w, int& h) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto a = std::from_chars(begin, begin + x, w);
  auto b = std::from_chars(begin + x + 1, end, h);
  if (a.ec != std::errc() || a.ptr != begin + x || b.ec != std::errc() || b.ptr != end) return false;
  return w >= 1 && h >= 1 && w <= image::kMaxDimension && h <= image::kMaxDimension;
}

int usage() {
  std::fprintf(stderr, "usage: qortool image IN OUT.bmp [--texture | --size WxH]\n");
  return 2;
}

int run(const std::vector<std::string>& args) {
  if (args.size() != 2 && args.size() != 3 && args.size() != 4) return usage();
  const std::string& in = args[0];
  const std::string& out = args[1];
  bool texture = false;
  int w = 0, h = 0;
  if (args.size() == 3) {
    if (args[2] != "--texture") return usage();
    texture = true;
  } else if (args.size() == 4) {
    if (args[2] != "--size" || !parse_size(args[3], w, h)) return usage();
  }

  base::Result<image::Picture> pic = image::read_picture(in);
  if (!pic) {
    std::fprintf(stderr, "qortool image: %s\n", pic.status().to_text().c_str());
    return 1;
  }
  if (pic->header.bit_count != 24 || !image::has_pixels(*pic)) {
    std::fprintf(stderr, "qortool image: %s: %d-bit picture; 24-bit colour is required\n", in.c_str(),
                 int(pic->header.bit_count));
    return 1;
  }
  if (texture || w > 0) {
    image::Picture resampled;
    if (image::resample_to_texture_size(*pic, w, h, texture, resampled) == 1) {
      // Resampling gives red-green-blue for OpenGL; files hold blue-green-red.
      image::swap_red_blue(resampled);
      pic = std::move(resampled);
    }
  }
  if (std::string error; image::write_bmp_file(out, *pic, &error) != 0) {
    std::fprintf(stderr, "qortool image: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s -> %s: %d x %d\n", in.c_str(), out.c_str(), int(pic->header.width), int(pic->header.height));
  return 0;
}

tools::Register reg{{"image", "image IN OUT.bmp [--texture | --size WxH]   convert a picture to the program's BMP", &run}};

}  // namespace
