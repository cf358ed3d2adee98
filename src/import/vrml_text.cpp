/*
 * Turns the raw bytes of a file into text that can be scanned. vrml_text_view does the work: it
 * resets its outputs, inflates gzip input into the caller's buffer, refuses UTF-16 and binary
 * content and drops a UTF-8 byte-order mark. Its view points into the input bytes or into that
 * buffer, so whichever holds the text must outlive the view unchanged. vrml_text_from_bytes wraps
 * it for callers that want their own copy.
 */
#include "import/vrml_text.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace import {

namespace {

// Inflates every gzip member of in into out, at most kMaxInflatedBytes.
base::Status inflate_gzip(std::span<const uint8_t> in, std::string& out, bool& cut) {
  z_stream z{};
  // 15 + 16: a gzip wrapper only (zlib checks the header and the CRC).
  if (inflateInit2(&z, 15 + 16) != Z_OK) return base::Status::failure({}, "zlib cannot start");
  z.next_in = const_cast<Bytef*>(in.data());
  // avail_in is a 32-bit count, so the size is capped at 1 GiB before the cast to keep it from
  // wrapping.
  z.avail_in = uInt(std::min<size_t>(in.size(), 1u << 30));
  char chunk[1 << 16];
  base::Status result;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const size_t produced = sizeof chunk - z.avail_out;
    // Tested before the append, so out stays within the limit even for the chunk that would cross
    // it.
    if (out.size() + produced > kMaxInflatedBytes) {
      result = base::Status::failure({}, "the compressed file expands to more than " +
                                             std::to_string(kMaxInflatedBytes >> 20) + " MB");
      break;
    }
    out.append(chunk, produced);
    if (rc == Z_STREAM_END) {
      // Another member may follow (concatenated gzip files); trailing zeros are padding.
      if (z.avail_in >= 2 && z.next_in[0] == 0x1f && z.next_in[1] == 0x8b) {
        // inflateReset leaves next_in and avail_in alone, so decoding goes on at the next member
        // and its text is appended to the same out.
        if (inflateReset(&z) != Z_OK) break;
        continue;
      }
      break;
    }
    if (rc == Z_BUF_ERROR && z.avail_in == 0) {  // the input ends inside the stream
      cut = true;
      break;
    }
    // Damage after some output counts as a cut file and keeps the text so far; without output it
    // is a failure.
    if (rc != Z_OK) {
      if (out.empty())
        result = base::Status::failure({}, std::string("the compressed data is damaged (") +
                                               (z.msg ? z.msg : "zlib error") + ")");
      else
        cut = true;
      break;
    }
  }
  inflateEnd(&z);
  if (result.ok() && cut && out.empty())
    result = base::Status::failure({}, "the compressed data is damaged (it ends before any text)");
  return result;
}

}  // namespace

bool is_gzip(std::span<const uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

base::Status vrml_text_view(std::span<const uint8_t> bytes, std::string& inflated, std::string_view& view,
                            bool& cut) {
  inflated.clear();
  view = {};
  cut = false;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (is_gzip(bytes)) {
    base::Status s = inflate_gzip(bytes, inflated, cut);
    if (!s.ok()) {
      inflated.clear();
      return s;
    }
    text = inflated;
  }
  // Reads past the end give 0, so short texts need no length checks; the size test below keeps a
  // lone "#" from passing for UTF-16.
  const auto u = [&](size_t i) { return i < text.size() ? uint8_t(text[i]) : 0; };
  if ((u(0) == 0xFF && u(1) == 0xFE) || (u(0) == 0xFE && u(1) == 0xFF) ||
      (text.size() >= 4 && ((u(0) == '#' && u(1) == 0) || (u(0) == 0 && u(1) == '#'))))
    return base::Status::failure({}, "UTF-16 text; save the file as UTF-8 or ASCII");
  if (u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) text.remove_prefix(3);
  // Text never holds NUL bytes; a few control bytes in the first block mean binary data.
  const size_t head = std::min<size_t>(text.size(), 4096);
  size_t control = 0;
  for (size_t i = 0; i < head; ++i) {
    const uint8_t c = uint8_t(text[i]);
    if (c == 0) {
      control = head;
      break;
    }
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') ++control;
  }
  // Refuses more than one control byte in twenty: in a full 4096-byte head 204 pass and 205 do
  // not. A single NUL sets control to head, which always exceeds the limit.
  if (head > 0 && control * 20 > head) return base::Status::failure({}, "binary data, not VRML text");
  view = text;
  return {};
}

base::Status vrml_text_from_bytes(std::span<const uint8_t> bytes, std::string& text, bool& cut) {
  std::string inflated;
  std::string_view view;
  base::Status s = vrml_text_view(bytes, inflated, view, cut);
  // After a failure view is still empty, so text is cleared too.
  text.assign(view);
  return s;
}

}  // namespace import
