/*
 * Bounds-checked reading from memory, plus loading a whole file. The fixed-size reads and bytes()
 * go through take(), which either advances pos_ or clears ok_. Nothing sets ok_ again, so a caller
 * can read a run of fields and test ok() once at the end.
 */
#include "base/le_io.h"

#include <cstdio>

namespace base {

bool ByteReader::seek(size_t pos) {
  if (pos > data_.size()) {
    ok_ = false;
    return false;
  }
  pos_ = pos;
  return true;
}

const uint8_t* ByteReader::take(size_t n) {
  if (!ok_ || n > remaining()) {
    ok_ = false;
    return nullptr;
  }
  const uint8_t* p = data_.data() + pos_;
  pos_ += n;
  return p;
}

uint8_t ByteReader::u8() { const uint8_t* p = take(1); return p ? p[0] : 0; }
uint16_t ByteReader::u16() { const uint8_t* p = take(2); return p ? load_u16(p) : 0; }
uint32_t ByteReader::u32() { const uint8_t* p = take(4); return p ? load_u32(p) : 0; }

bool ByteReader::bytes(void* out, size_t n) {
  const uint8_t* p = take(n);
  if (!p) return false;
  if (n) std::memcpy(out, p, n);
  return true;
}

bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& out, uint64_t max_bytes) {
  out.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long len = ok ? std::ftell(f) : -1;
  // The length is checked before out grows, so a file over the limit costs no memory.
  ok = ok && len >= 0 && uint64_t(len) <= max_bytes && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(size_t(len));
    ok = len == 0 || std::fread(out.data(), 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  // A short read leaves out empty, never partly filled.
  if (!ok) out.clear();
  return ok;
}

}  // namespace base
