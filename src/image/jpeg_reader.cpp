#include "image/jpeg_reader.h"

#include <algorithm>
#include <csetjmp>
#include <string>
#include <utility>

// jpeglib.h uses FILE and size_t without including their headers.
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

namespace image {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return. It jumps back
// to the decoding step that is running. Those steps hold only plain C data (the
// decompressor and raw pointers), so the jump never crosses a C++ destructor; every C++
// allocation happens between the steps.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];  // libjpeg's words for the fatal error, kept for the reason
};

// Serves the in-memory file in blocks; when it runs out, warns of the premature end and
// supplies an end-of-image marker, so a truncated file still yields its decoded part.
struct MemorySource {
  jpeg_source_mgr pub;
  const JOCTET* data;
  size_t size;
  size_t next;  // offset of the first byte not yet handed to libjpeg
};

struct Decoder {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  MemorySource src;

  // Why decoding stopped: libjpeg's own text after a fatal error, else `what`;
  // at the offset of the first byte libjpeg has not taken yet.
  base::Status failure(const char* what) const {
    const std::string text = err.text[0] ? std::string(err.text) : std::string(what);
    const size_t taken = std::min(src.next, src.size) - std::min(src.pub.bytes_in_buffer, src.next);
    return base::Status::failure({}, text, base::Where::at_byte(int64_t(taken)));
  }
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void error_exit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->text);
  std::longjmp(err->jump, 1);
}

void init_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
  if (src->next >= src->size) {
    cinfo->err->msg_code = JWRN_JPEG_EOF;
    (*cinfo->err->emit_message)(reinterpret_cast<j_common_ptr>(cinfo), -1);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  size_t n = std::min(kJpegSourceBlock, src->size - src->next);
  src->pub.next_input_byte = src->data + src->next;
  src->pub.bytes_in_buffer = n;
  src->next += n;
  return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long num_bytes) {
  if (num_bytes <= 0) return;
  auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
  size_t skip = size_t(num_bytes);
  if (skip <= src->pub.bytes_in_buffer) {
    src->pub.next_input_byte += skip;
    src->pub.bytes_in_buffer -= skip;
    return;
  }
  // Skipping past the current block: continue from the file offset it lands on; past the
  // end the next fill supplies the end-of-image marker.
  skip -= src->pub.bytes_in_buffer;
  src->next = skip < src->size - std::min(src->next, src->size) ? src->next + skip : src->size;
  src->pub.next_input_byte = nullptr;
  src->pub.bytes_in_buffer = 0;
}

void term_source(j_decompress_ptr) {}

// Creates the decompressor over the data; false when libjpeg refuses.
bool create_decoder(Decoder* d, const uint8_t* data, size_t size) {
  d->cinfo.err = jpeg_std_error(&d->err.pub);
  d->err.pub.error_exit = error_exit;
  if (setjmp(d->err.jump)) return false;
  jpeg_create_decompress(&d->cinfo);
  d->src.pub.init_source = init_source;
  d->src.pub.fill_input_buffer = fill_input_buffer;
  d->src.pub.skip_input_data = skip_input_data;
  d->src.pub.resync_to_restart = jpeg_resync_to_restart;
  d->src.pub.term_source = term_source;
  d->src.pub.next_input_byte = nullptr;
  d->src.pub.bytes_in_buffer = 0;
  d->src.data = data;
  d->src.size = size;
  d->src.next = 0;
  d->cinfo.src = &d->src.pub;
  return true;
}

// Reads the header and asks for red-green-blue output (greyscale and YCbCr convert to
// it); false for errors and for CMYK, which has no conversion to colour here.
bool read_header(Decoder* d) {
  if (setjmp(d->err.jump)) return false;
  if (jpeg_read_header(&d->cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK) return false;
  d->cinfo.out_color_space = JCS_RGB;
  return true;
}

// Decodes every scanline into the bottom-up buffer (scanline k from the top goes to row
// height - 1 - k) and turns red-green-blue into blue-green-red; false on any error.
bool decode_rows(Decoder* d, uint8_t* pixels, size_t stride, JDIMENSION width, JDIMENSION height) {
  if (setjmp(d->err.jump)) return false;
  jpeg_start_decompress(&d->cinfo);
  if (d->cinfo.output_width != width || d->cinfo.output_height != height ||
      d->cinfo.output_components != 3) {
    return false;
  }
  while (d->cinfo.output_scanline < height) {
    JSAMPROW row = pixels + size_t(height - 1 - d->cinfo.output_scanline) * stride;
    if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1) return false;
    for (JDIMENSION x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
  }
  jpeg_finish_decompress(&d->cinfo);
  return true;
}

}  // namespace

base::Result<Picture> decode_jpeg(std::span<const uint8_t> data, int max_dimension) {
  if (data.empty()) return base::Status::failure({}, "the file is empty");
  Decoder d{};
  if (!create_decoder(&d, data.data(), data.size())) return d.failure("the JPEG decoder cannot start");
  base::Result<Picture> pic = base::Status::failure({}, "not decoded");
  if (!read_header(&d)) {
    const bool cmyk = d.err.text[0] == 0 &&
                      (d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK);
    pic = d.failure(cmyk ? "CMYK colour has no conversion to RGB here" : "no JPEG header");
  } else {
    const JDIMENSION w = d.cinfo.image_width;
    const JDIMENSION h = d.cinfo.image_height;
    const int limit = std::min(max_dimension, kMaxDimension);
    if (w >= 1 && h >= 1 && w <= JDIMENSION(limit) && h <= JDIMENSION(limit)) {
      Picture decoded = make_picture(int(w), int(h), kJpegResolution);
      if (decode_rows(&d, decoded.pixels.data(), row_stride(int(w)), w, h)) pic = std::move(decoded);
      else pic = d.failure("the picture data cannot be decoded");
    } else {
      pic = base::Status::failure({}, std::to_string(w) + " x " + std::to_string(h) + " pixels: a side is not 1.." +
                                          std::to_string(limit));
    }
  }
  jpeg_destroy_decompress(&d.cinfo);
  return pic;
}

}  // namespace image
