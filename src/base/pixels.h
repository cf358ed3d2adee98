// Pixel distances computed in floating point, taken to ints.
#pragma once

#include <cmath>

namespace base {

// Pixels as an int, cut towards zero. A distance from a damaged model may lie
// beyond any int or be undefined; it then ends 2^24 pixels off, far outside
// every view, where converting it would overflow.
inline int pixel_offset(float v) {
  constexpr int kFar = 1 << 24;
  if (!(v > -float(kFar))) return -kFar;
  if (v >= float(kFar)) return kFar;
  return int(std::trunc(v));
}

}  // namespace base
