#pragma once
// A number as a message shows it: as short as %g makes it ("2.5", "1e+03"), in the C locale's form.
#include <cstdio>
#include <string>

inline std::string MessageNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
