/*
 * Prints six fixed decimals, then trims the text; NaN and infinities give "0".
 */
#include "base/number_text.h"

#include <cmath>
#include <cstdio>

namespace base {

std::string number_digits(double v) {
  if (!std::isfinite(v)) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s = buf;
  size_t dot = s.find('.');
  if (dot != std::string::npos) {
    size_t end = s.find_last_not_of('0');
    // "12.000000" loses its dot too; "-0.500000" becomes "-0.5".
    s.erase(end == dot ? dot : end + 1);
  }
  // -0.0000001 rounds to "-0.000000", trimmed to "-0".
  if (s == "-0") s = "0";
  return s;
}

std::string number_text(double v) { return " " + number_digits(v) + " "; }

}  // namespace base
