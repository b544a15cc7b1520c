// The web build's C++ library has no std::from_chars for floating point: the same form is checked
// here and read by strtof, in the C locale the program keeps.
#include "common/FloatText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Whether text is one number of from_chars's general form; infinity and NaN are left out, which a
// caller that wants finite numbers refuses either way.
bool HasNumberForm(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == text.size();
}

}  // namespace

bool ParseFloatText(std::string_view text, float& value) {
    if (!HasNumberForm(text)) return false;
    const std::string copy(text);
    errno = 0;
    char* stop = nullptr;
    const float parsed = std::strtof(copy.c_str(), &stop);
    if (stop != copy.c_str() + copy.size()) return false;
    // strtof says ERANGE for an overflow, an underflow to zero and a subnormal result alike;
    // from_chars takes the subnormal.
    if (errno == ERANGE && (parsed == 0.0f || std::isinf(parsed))) return false;
    value = parsed;
    return true;
}
