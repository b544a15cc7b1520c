#pragma once
// A name in double quotes with '"' and '\' escaped by a backslash: how the control protocol's answers
// and the bookmarks file write names, so that a name with spaces or quotes reads back whole.
#include <string>

inline std::string QuotedText(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
