// The program's number text: a leading and a trailing space around the number,
// integers without a fraction, otherwise up to six fraction digits with trailing
// zeros removed (" 12 ", " -0.5 ", " 3.141593 ").
#pragma once

#include <string>

namespace base {

// Formats v as number text, spaces included.
std::string number_text(double v);

// Formats v without the surrounding spaces.
std::string number_digits(double v);

}  // namespace base
