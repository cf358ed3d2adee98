// libs: qor_image
// qortool image: converts any picture the program reads into the program's 24-bit BMP,
// optionally resampled as a texture or to a given size. It never writes over its
// input, never writes BMP bytes under another extension, and replaces an existing
// file only when told to (--force).
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"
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
  std::fprintf(stderr, "usage: qortool image IN OUT.bmp [--texture | --size WxH] [--force]\n");
  return 2;
}

int refuse(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "qortool image: %s: %s\n", path.c_str(), why.c_str());
  return 1;
}

// Why OUT must not be written: not a .bmp name, the input itself, or an existing
// file without --force; "" when it may.
std::string output_problem(const std::string& in, const std::string& out, bool force) {
  namespace fs = std::filesystem;
  if (base::lower_extension_of(out) != "bmp") return "the output is a BMP file; its name must end in .bmp";
  std::error_code ec;
  if (fs::equivalent(in, out, ec)) return "is the input file; choose another output name";
  const fs::file_status st = fs::symlink_status(out, ec);
  if (st.type() == fs::file_type::directory) return "a folder, not a file";
  if (fs::exists(st) && !force) return "already exists; add --force to replace it";
  return tools::output_folder_problem(out);
}

int run(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  bool texture = false;
  bool force = false;
  int w = 0, h = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--texture" && w == 0) {
      texture = true;
    } else if (args[i] == "--size" && !texture && w == 0 && i + 1 < args.size()) {
      if (!parse_size(args[++i], w, h)) return usage();
    } else if (args[i] == "--force") {
      force = true;
    } else if (args[i].rfind("--", 0) == 0 || words.size() == 2) {
      return usage();
    } else {
      words.push_back(args[i]);
    }
  }
  if (words.size() != 2) return usage();
  const std::string& in = words[0];
  const std::string& out = words[1];
  if (std::string why = tools::input_file_problem(in); !why.empty()) return refuse(in, why);
  if (std::string why = output_problem(in, out, force); !why.empty()) return refuse(out, why);

  base::Result<image::Picture> pic = image::read_picture(in);
  if (!pic) {
    std::fprintf(stderr, "qortool image: %s\n", pic.status().to_text().c_str());
    return 1;
  }
  if (pic->header.bit_count != 24 || !image::has_pixels(*pic))
    return refuse(in, std::to_string(pic->header.bit_count) + "-bit picture; 24-bit colour is required");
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

tools::Register reg{{"image", "image IN OUT.bmp [--texture | --size WxH] [--force]   convert a picture to the program's BMP", &run}};

}  // namespace
