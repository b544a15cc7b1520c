// The web build's float reading (strtof behind a check of the form) against std::from_chars, which
// the other builds use: both must take and refuse the same texts and give the same floats.
#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "common/FloatText.h"

namespace {

TEST(FloatTextWebTest, ReadsAndRefusesWhatFromCharsDoes) {
    const char* const texts[] = {
        "0", "-0", "1", "42", "-3.5", "0.1", ".5", "5.", "-.25", "1e3", "1E3", "2.5e-3", "1e+2", "-7.25E+01",
        "3.4028234e38", "1.17549435e-38", "0.333333343267", "16777217", "123456789012345678901234567890",
        "1e-40", "1e-50", "0e999",
        // Refused: blanks, a plus sign, hexadecimal, an exponent without digits, nothing, letters,
        // two points, a trailing sign, out of range.
        "", " 1", "1 ", "+1", "0x10", "1e", "1e+", "e5", ".", "-", "abc", "1.2.3", "1-", "1e50", "-1e50",
    };
    for (const std::string text : texts) {
        SCOPED_TRACE("'" + text + "'");
        float expected = -99.0f;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
        const bool expectedOk = error == std::errc() && stop == text.data() + text.size();
        float value = -99.0f;
        const bool ok = ParseFloatText(text, value);
        EXPECT_EQ(ok, expectedOk);
        if (ok && expectedOk) {
            EXPECT_EQ(value, expected);
        }
    }
}

}  // namespace
