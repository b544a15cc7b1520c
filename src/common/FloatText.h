#pragma once
// A float from its whole text, in the form std::from_chars reads in the general format (an optional
// '-', digits with an optional point, an optional exponent; no blanks, no '+', no hexadecimal):
// false when the text is not all of one such number or the number is out of float's range.
#include <string_view>

bool ParseFloatText(std::string_view text, float& value);
