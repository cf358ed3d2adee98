#include "image/image_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/le_io.h"
#include "base/notify.h"
#include "base/paths.h"
#include "base/safe_write.h"
#include "image/jpeg_reader.h"

namespace image {

namespace {

constexpr uint16_t kBmpSignature = 19778;  // "BM"
constexpr size_t kMaskBytes = 12;         // three 32-bit masks after a 40-byte header
constexpr size_t kMaxPictureFileBytes = size_t(1) << 31;

// Information header sizes of the Windows and OS/2 2.x versions whose first 40 bytes are
// the fields of ImageHeader; OS/2 1.x (12 bytes) has a different layout.
bool known_header_size(uint32_t size) {
  switch (size) {
    case 40: case 52: case 56: case 64: case 108: case 124: return true;
    default: return false;
  }
}

bool known_bit_count(uint16_t bits) {
  switch (bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
  }
}

// Copies the file's rows (24 or 32 bits, top-down when flip) into the 24-bit bottom-up
// buffer; only the bytes present in the file are taken, the rest stays black.
void convert_rows(const ImageHeader& h, int rows, bool flip, std::span<const uint8_t> data,
                  std::vector<uint8_t>& out) {
  const size_t in_stride = row_stride_bits(h.width, h.bit_count);
  const size_t out_stride = row_stride(h.width);
  const size_t in_pixel = h.bit_count / 8;
  for (int k = 0; k < rows; ++k) {
    const size_t start = size_t(k) * in_stride;
    if (start >= data.size()) break;
    const size_t have = std::min(in_stride, data.size() - start);
    const int row = flip ? rows - 1 - k : k;
    uint8_t* d = out.data() + size_t(row) * out_stride;
    const uint8_t* s = data.data() + start;
    if (in_pixel == 3) {
      std::memcpy(d, s, std::min(have, size_t(3) * size_t(h.width)));
      continue;
    }
    const size_t whole = std::min(size_t(h.width), have / in_pixel);
    for (size_t x = 0; x < whole; ++x, s += in_pixel, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
}

// True when the bit-field masks of a 32-bit file (right after the 40 header bytes, inside a
// longer header or following a 40-byte one) put blue, green and red in bytes 0, 1 and 2.
bool byte_masks(std::span<const uint8_t> file) {
  const size_t at = kFileHeaderSize + kInfoHeaderSize;
  if (file.size() < at + kMaskBytes || base::load_u32(file.data() + 10) < at + kMaskBytes) return false;
  return base::load_u32(file.data() + at) == 0x00FF0000u && base::load_u32(file.data() + at + 4) == 0x0000FF00u &&
         base::load_u32(file.data() + at + 8) == 0x000000FFu;
}

}  // namespace

bool is_jpeg_name(const std::string& name) {
  std::string ext = base::extension_of(name);
  return !ext.empty() && (ext[0] == 'j' || ext[0] == 'J');
}

base::Result<Picture> parse_bmp(std::span<const uint8_t> file) {
  auto damaged = [](const std::string& what, int64_t at) {
    return base::Status::failure({}, what, base::Where::at_byte(at));
  };
  if (file.empty()) return base::Status::failure({}, "the file is empty");
  if (file.size() < kFileHeaderSize + kInfoHeaderSize)
    return damaged("shorter than the 54 bytes of the BMP headers", int64_t(file.size()));
  if (base::load_u16(file.data()) != kBmpSignature) return damaged("not a BMP file (it does not start with \"BM\")", 0);
  const uint32_t offset = base::load_u32(file.data() + 10);
  if (offset < kFileHeaderSize + kInfoHeaderSize || offset > file.size())
    return damaged("the pixel data offset " + std::to_string(offset) + " lies outside the file", 10);

  Picture pic;
  ImageHeader& h = pic.header;
  h = load_header(file.data() + kFileHeaderSize);
  if (!known_header_size(h.header_size))
    return damaged("unknown information header size " + std::to_string(h.header_size), kFileHeaderSize);
  if (kFileHeaderSize + h.header_size > offset)
    return damaged("the information header runs into the pixel data", kFileHeaderSize);
  if (h.width < 1 || h.width > kMaxDimension)
    return damaged("width " + std::to_string(h.width) + " is not 1.." + std::to_string(kMaxDimension), 18);
  if (h.height == 0 || h.height > kMaxDimension || h.height < -kMaxDimension)
    return damaged("height " + std::to_string(h.height) + " is not 1.." + std::to_string(kMaxDimension) +
                       " (or the same negative)",
                   22);
  if (h.planes != 1) return damaged("plane count " + std::to_string(h.planes) + " is not 1", 26);
  if (!known_bit_count(h.bit_count))
    return damaged(std::to_string(h.bit_count) + " bits per pixel is not a BMP depth", 28);
  pic.header_tail.assign(file.begin() + long(kFileHeaderSize + h.header_size), file.begin() + offset);

  // Uncompressed rows have a fixed size; compressed data is as long as the header says.
  const int rows = h.height < 0 ? -h.height : h.height;
  const bool uncompressed = h.compression == kCompressionNone;
  const bool fixed_rows = uncompressed || h.compression == kCompressionBitFields;
  const uint64_t expected = fixed_rows ? uint64_t(row_stride_bits(h.width, h.bit_count)) * uint64_t(rows)
                                         : uint64_t(h.size_image);
  const std::span<const uint8_t> data = file.subspan(offset);
  // A picture is kept when at least half of its pixel bytes are present.
  if (uint64_t(data.size()) * 2 < expected)
    return damaged("holds " + std::to_string(data.size()) + " of the " + std::to_string(expected) +
                       " bytes of pixel data, less than half",
                   int64_t(file.size()));

  if (!(uncompressed && h.bit_count == 24) && !(h.bit_count == 32 && (uncompressed || byte_masks(file)))) {
    return pic;
  }

  pic.pixels.assign(row_stride(h.width) * size_t(rows), 0);
  convert_rows(h, rows, h.height < 0, data.first(size_t(std::min<uint64_t>(expected, data.size()))), pic.pixels);
  h.header_size = kInfoHeaderSize;
  h.height = rows;
  h.bit_count = 24;
  h.compression = kCompressionNone;
  if (h.size_image != 0) h.size_image = uint32_t(pic.pixels.size());
  return pic;
}

namespace {

// The picture in the file, or why there is none; read_failed tells a file that
// could not be read from one whose content is refused.
base::Result<Picture> read_picture_from(const std::string& name, bool& read_failed) {
  std::vector<uint8_t> bytes;
  read_failed = !base::read_file(name, bytes, kMaxPictureFileBytes);
  if (read_failed) return base::unreadable_file(name, kMaxPictureFileBytes);
  base::Result<Picture> pic = is_jpeg_name(name) ? decode_jpeg(bytes) : parse_bmp(bytes);
  if (pic) return pic;
  base::Status why = pic.status();
  why.file = name;
  return why;
}

}  // namespace

base::Result<Picture> read_picture(const std::string& name) {
  bool read_failed = false;
  return read_picture_from(name, read_failed);
}

base::Result<Picture> read_image_file(const std::string& name, bool* opening_texture) {
  bool read_failed = false;
  base::Result<Picture> pic = read_picture_from(name, read_failed);
  if (pic) return pic;
  if (is_jpeg_name(name)) {
    if (!read_failed) base::report(kMessageJpegFailed, pic.status());
  } else if (read_failed && opening_texture && *opening_texture) {
    base::report(kMessageOpenTextureFailed, pic.status());
    *opening_texture = false;
  }
  return pic;
}

namespace {

// The file header and header block of the picture's BMP file, and the number of pixel
// bytes that follow them; nothing when the picture does not hold what its header describes.
std::optional<std::vector<uint8_t>> bmp_headers(const Picture& pic, size_t& pixel_bytes) {
  const ImageHeader& h = pic.header;
  if (h.width < 1 || h.width > kMaxDimension || h.height == 0 || h.height > kMaxDimension ||
      h.height < -kMaxDimension) {
    return std::nullopt;
  }
  const int rows = h.height < 0 ? -h.height : h.height;
  const uint64_t pixels =
      h.size_image != 0 ? h.size_image : uint64_t(row_stride_bits(h.width, h.bit_count)) * uint64_t(rows);
  // The header block: 40 bytes, the masks of bit-field pictures, then the colour table of
  // pictures that have one (its entry count is colours-used, or 2^bits when that is 0).
  uint64_t block = kInfoHeaderSize;
  if (h.compression == kCompressionBitFields) block += kMaskBytes;
  if (h.bit_count <= 8 || h.clr_used != 0) {
    const uint64_t entries = h.clr_used != 0 ? h.clr_used : (uint64_t(1) << h.bit_count);
    block += 4 * entries;
  }
  if (block - kInfoHeaderSize > pic.header_tail.size() || pixels > pic.pixels.size()) return std::nullopt;
  const uint64_t file_size = kFileHeaderSize + block + pixels;
  if (file_size > UINT32_MAX) return std::nullopt;

  std::vector<uint8_t> out(size_t(kFileHeaderSize + block));
  base::store_u16(out.data(), kBmpSignature);
  base::store_u32(out.data() + 2, uint32_t(file_size));
  base::store_u16(out.data() + 6, 0);
  base::store_u16(out.data() + 8, 0);
  base::store_u32(out.data() + 10, uint32_t(kFileHeaderSize + block));
  store_header(h, out.data() + kFileHeaderSize);
  std::copy_n(pic.header_tail.begin(), size_t(block - kInfoHeaderSize),
              out.begin() + long(kFileHeaderSize + kInfoHeaderSize));
  pixel_bytes = size_t(pixels);
  return out;
}

}  // namespace

std::optional<std::vector<uint8_t>> encode_bmp(const Picture& pic) {
  size_t pixel_bytes = 0;
  std::optional<std::vector<uint8_t>> out = bmp_headers(pic, pixel_bytes);
  if (out) out->insert(out->end(), pic.pixels.begin(), pic.pixels.begin() + long(pixel_bytes));
  return out;
}

namespace {

int write_bmp(const std::string& name, const Picture& pic, std::string* error, bool synced) {
  size_t pixel_bytes = 0;
  std::optional<std::vector<uint8_t>> head = bmp_headers(pic, pixel_bytes);
  if (!head || name.empty()) {
    if (error) *error = name + ": the picture does not hold the pixels its header describes";
    return -1;
  }
  // The rows are written straight from the picture (frame images are written many times
  // a second during playback), not gathered into one buffer with the headers first.
  const base::FileWriter write = [&](std::FILE* f) {
    return base::write_bytes(f, *head) && base::write_bytes(f, {pic.pixels.data(), pixel_bytes});
  };
  const base::WriteResult r = synced ? base::safe_write(name, write) : base::replace_unsynced(name, write);
  if (!r && error) *error = r.error;
  return r ? 0 : -1;
}

}  // namespace

int write_bmp_file(const std::string& name, const Picture& pic, std::string* error) {
  return write_bmp(name, pic, error, true);
}

int write_frame_bmp_file(const std::string& name, const Picture& pic, std::string* error) {
  return write_bmp(name, pic, error, false);
}

std::string bmp_name_for(const std::string& name) {
  std::string file = base::file_name_of(name);
  size_t dot = file.find('.');
  if (dot != std::string::npos && base::to_lower(file.substr(dot + 1)) == "bmp") return name;
  return base::change_extension(name, "bmp");
}

int convert_picture_to_bmp(const std::string& source, const std::string& destination) {
  base::Result<Picture> pic = read_image_file(source);
  if (!pic) {
    base::report(kMessageMissingTexture, pic.status());
    return -1;
  }
  std::string target = bmp_name_for(destination);
  if (target != destination) base::message(kMessageSavedAsBmp);
  return write_bmp_file(target, *pic);
}

}  // namespace image
