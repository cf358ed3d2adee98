// Batch file pieces for road tests that drive qor with --play, and what they
// look for in its log.
#pragma once

#include <cstddef>
#include <string>

namespace qortest {

// A menu choice as a recording stores it: a point record whose button digit became the item.
inline std::string choose(int item) { return std::string(" 0 0 ") + char(item) + " "; }

// A point record: a click (button 1 left, 2 right) at view pixel (x, y).
inline std::string click(int x, int y, int button = 1) {
  return " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(button) + " ";
}

// How often `what` occurs in `text`.
inline size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
  return n;
}

}  // namespace qortest
