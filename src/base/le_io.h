// Little-endian byte readers and writers for the program's file formats.
// Nothing is ever cast onto raw bytes; every read is bounds-checked.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace base {

// Reads a little-endian unsigned 16-bit value from p.
inline uint16_t load_u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Reads a little-endian unsigned 32-bit value from p.
inline uint32_t load_u32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Reads a little-endian signed 32-bit value from p.
inline int32_t load_i32(const uint8_t* p) { return int32_t(load_u32(p)); }
// Reads a little-endian IEEE single from p (bit pattern preserved).
inline float load_f32(const uint8_t* p) {
  uint32_t u = load_u32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
// Writes v little-endian at p.
inline void store_u16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
// Writes v little-endian at p.
inline void store_u32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
// Writes v little-endian at p.
inline void store_i32(uint8_t* p, int32_t v) { store_u32(p, uint32_t(v)); }
// Writes the bit pattern of f little-endian at p.
inline void store_f32(uint8_t* p, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  store_u32(p, u);
}
// The raw bits of a float word, and back: owners keep integers in float words.
inline uint32_t float_bits(float f) { uint32_t u; std::memcpy(&u, &f, 4); return u; }
inline float bits_float(uint32_t u) { float f; std::memcpy(&f, &u, 4); return f; }

// Sequential reader over a byte span; every read past the end fails (ok() turns
// false and the value is 0) instead of reading outside the span.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t size() const { return data_.size(); }
  size_t remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
  // Moves to an absolute offset; fails past the end.
  bool seek(size_t pos);
  bool skip(size_t n) { return seek(pos_ + n); }
  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  int32_t i32() { return int32_t(u32()); }
  float f32() { return bits_float(u32()); }
  // Copies n bytes out; fails (and copies nothing) when fewer remain.
  bool bytes(void* out, size_t n);

 private:
  const uint8_t* take(size_t n);
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Appending little-endian writer into a byte vector.
class ByteWriter {
 public:
  void u8(uint8_t v) { buf_.push_back(v); }
  void u16(uint16_t v) { uint8_t b[2]; store_u16(b, v); buf_.insert(buf_.end(), b, b + 2); }
  void u32(uint32_t v) { uint8_t b[4]; store_u32(b, v); buf_.insert(buf_.end(), b, b + 4); }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void f32(float v) { u32(float_bits(v)); }
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
  }
  void zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }
  const std::vector<uint8_t>& data() const { return buf_; }
  std::vector<uint8_t>& data() { return buf_; }

 private:
  std::vector<uint8_t> buf_;
};

// Reads a whole file; false when it cannot be opened or read, or is larger than max_bytes.
bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& out,
               uint64_t max_bytes = uint64_t(1) << 31);

}  // namespace base
