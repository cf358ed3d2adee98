// Bytes laid out by hand for file-layout tests: little-endian floats, ints,
// 16-bit values, fixed-size text and raw bytes, appended in order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/le_io.h"

namespace qortest {

struct Bytes {
  std::vector<uint8_t> b;
  Bytes& f(std::initializer_list<float> v) {
    for (float x : v) { uint8_t w[4]; base::store_f32(w, x); b.insert(b.end(), w, w + 4); }
    return *this;
  }
  Bytes& fs(const std::vector<float>& v) {
    for (float x : v) f({x});
    return *this;
  }
  Bytes& i(std::initializer_list<int32_t> v) {
    for (int32_t x : v) { uint8_t w[4]; base::store_i32(w, x); b.insert(b.end(), w, w + 4); }
    return *this;
  }
  Bytes& h(std::initializer_list<uint16_t> v) {
    for (uint16_t x : v) { b.push_back(uint8_t(x)); b.push_back(uint8_t(x >> 8)); }
    return *this;
  }
  Bytes& text(const std::string& s, size_t size) {
    std::vector<uint8_t> t(size, 0);
    std::memcpy(t.data(), s.data(), std::min(s.size(), size));
    b.insert(b.end(), t.begin(), t.end());
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
};

}  // namespace qortest
