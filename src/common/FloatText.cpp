/*
 * Parses through std::from_chars, which ignores the locale and needs no NUL after the text.
 */
#include "common/FloatText.h"

#include <charconv>
#include <system_error>

bool ParseFloatText(std::string_view text, float& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Both tests are needed: "2.5x" parses without error but stops at the x, so it is refused,
    // with `value` already set to 2.5.
    return error == std::errc() && stop == end;
}
