/*
 * Converts a parameter file's contents to editable text, one line per header field, track and key,
 * and parses such text back. Writing quotes names and prints floats so that reading restores the
 * same bytes and values. Reading splits each line into tokens, then checks them against what the
 * lines before allow: three header lines in fixed order, then tracks, each followed by exactly as
 * many key lines as it announced. The first mismatch throws an error that carries the source name
 * and line number, so no partial result is returned.
 */
#include "timeline/ParameterFileText.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "common/Exceptions.h"

namespace {

// Escapes always have two hex digits, so a following character is never taken into them: byte 0A
// and then the letter B become \x0AB, which reads back as the same two bytes.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a byte such as E9 would be negative and print as more than two hex
        // digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

struct TToken {
    std::string Text;
    // Tells "" from no token at all, and keeps quoted text from passing as a keyword or number.
    bool Quoted = false;
};

class TTextParser {
public:
    // Only a reference to the name is kept, so the string must outlive the parser.
    TTextParser(const std::string& sourceName) : sourceName_(sourceName) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw TConvertError(sourceName_ + ":" + std::to_string(line_) + ": " + what);
    }

    void SetLine(int line) { line_ = line; }

    // A carriage return counts as blank, so text with CRLF line ends parses too. A quote opens a
    // text only at the start of a token; inside a bare word it is an ordinary character.
    std::vector<TToken> Tokenize(const std::string& line) const {
        std::vector<TToken> tokens;
        size_t i = 0;
        while (i < line.size()) {
            if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
                ++i;
                continue;
            }
            TToken token;
            if (line[i] == '"') {
                token.Quoted = true;
                ++i;
                for (;;) {
                    if (i >= line.size()) Fail("text without its closing quote");
                    const char c = line[i++];
                    if (c == '"') break;
                    if (c != '\\') {
                        token.Text += c;
                        continue;
                    }
                    // Here i stands on the character after the backslash; the length test comes
                    // first so that the digit tests stay inside the line.
                    if (i + 3 > line.size() || line[i] != 'x' || !std::isxdigit(uint8_t(line[i + 1])) ||
                        !std::isxdigit(uint8_t(line[i + 2])))
                        Fail("an escape in a text must be \\x and two hex digits");
                    token.Text += char(std::strtoul(line.substr(i + 1, 2).c_str(), nullptr, 16));
                    i += 3;
                }
            } else {
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') token.Text += line[i++];
            }
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

    int64_t Integer(const TToken& token, int64_t low, int64_t high, const char* what) const {
        // strtoll sets errno on overflow but never clears it, so an old ERANGE would reject a good
        // number.
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(token.Text.c_str(), &end, 10);
        // The end pointer catches trailing characters, as in 12x. The range test is what lets
        // callers narrow the result to int32_t or uint8_t without loss.
        if (token.Quoted || token.Text.empty() || *end != '\0' || errno == ERANGE || value < low || value > high)
            Fail(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not \"" + token.Text + "\"");
        return value;
    }

    float Float(const TToken& token, const char* what) const {
        const std::string& text = token.Text;
        // The form FormatExactFloat writes for a NaN: six characters of prefix and eight hex
        // digits, 14 in all. Copying the bits keeps sign and payload, which strtof would not
        // promise. Digits that do not form a NaN, such as nan:0x3F800000, fall through and are
        // refused below.
        if (!token.Quoted && text.rfind("nan:0x", 0) == 0 && text.size() == 14) {
            char* end = nullptr;
            const unsigned long bits = std::strtoul(text.c_str() + 6, &end, 16);
            float value;
            const auto bits32 = uint32_t(bits);
            std::memcpy(&value, &bits32, sizeof value);
            if (*end == '\0' && std::isnan(value)) return value;
        }
        char* end = nullptr;
        const float value = std::strtof(text.c_str(), &end);
        // An infinity is accepted only when spelled out; 1e99 also becomes infinite in strtof, but
        // as an overflow, and is refused.
        const bool infinityWritten = text.find("inf") != std::string::npos;
        if (token.Quoted || text.empty() || *end != '\0' || std::isnan(value) ||
            (std::isinf(value) && !infinityWritten))
            Fail(std::string(what) + " must be a float, not \"" + text + "\"");
        return value;
    }

private:
    const std::string& sourceName_;
    int line_ = 0;
};

}  // namespace

std::string FormatExactFloat(float value) {
    char text[32];
    if (std::isnan(value)) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        std::snprintf(text, sizeof text, "nan:0x%08" PRIX32, bits);
    } else {
        // Nine significant digits are enough to bring back any float exactly: 0.1f is written as
        // 0.100000001.
        std::snprintf(text, sizeof text, "%.9g", double(value));
    }
    return text;
}

std::string ParameterFileToText(const TParameterFile& file) {
    std::string out = "# parameter file: times 0..500 through the track, values in percent\n";
    out += "effect " + Quote(file.EffectName) + "\n";
    out += "start " + std::to_string(file.StartTime) + "\n";
    out += "end " + std::to_string(file.EndTime) + "\n";
    for (const TParameterTrack& track : file.Tracks) {
        // The flags go out in numeric order, not in the crossed order of the binary record. The
        // key count comes from the list itself, so it always matches the lines that follow.
        out += "track " + Quote(track.Name) + " flag1 " + std::to_string(track.Flag1) + " flag2 " +
               std::to_string(track.Flag2) + " flag3 " + std::to_string(track.Flag3) + " smooth " +
               std::to_string(track.Smooth) + " keys " + std::to_string(track.Keys.size()) + "\n";
        for (const TKeySlot& key : track.Keys)
            out += "key " + FormatExactFloat(key.Time) + " " + FormatExactFloat(key.Value) + "\n";
    }
    return out;
}

TParameterFile ParameterFileFromText(const std::string& text, const std::string& sourceName) {
    TTextParser parser(sourceName);
    TParameterFile file;
    // What the next line must be: the three header lines in order, then tracks and their keys.
    enum class TExpect { Effect, Start, End, TrackOrEnd } expect = TExpect::Effect;
    // While this is above zero it takes precedence over expect: only key lines, blanks and
    // comments are accepted.
    int64_t keysStillDue = 0;
    constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
    constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();

    size_t lineStart = 0;
    int lineNumber = 0;
    while (lineStart < text.size()) {
        ++lineNumber;
        size_t lineEnd = text.find('\n', lineStart);
        // The last line may lack its newline; lineStart then moves past the end of the text and
        // the loop stops.
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        parser.SetLine(lineNumber);

        const std::vector<TToken> tokens = parser.Tokenize(line);
        // A # starts a comment only as the first character of a line's first token. A bare token
        // has at least one character, so Text[0] exists.
        if (tokens.empty() || (!tokens[0].Quoted && tokens[0].Text[0] == '#')) continue;
        // A quoted first token becomes the empty word, which matches no keyword.
        const std::string& word = tokens[0].Quoted ? std::string() : tokens[0].Text;

        if (keysStillDue > 0) {
            if (word != "key" || tokens.size() != 3) parser.Fail("expected \"key TIME VALUE\"");
            // Braces evaluate left to right, so a bad time is reported before a bad value.
            file.Tracks.back().Keys.push_back({parser.Float(tokens[1], "key time"), parser.Float(tokens[2], "key value")});
            --keysStillDue;
            continue;
        }
        switch (expect) {
        case TExpect::Effect:
            if (word != "effect" || tokens.size() != 2 || !tokens[1].Quoted) parser.Fail("expected effect \"NAME\"");
            file.EffectName = tokens[1].Text;
            expect = TExpect::Start;
            break;
        case TExpect::Start:
            if (word != "start" || tokens.size() != 2) parser.Fail("expected \"start TENTHS\"");
            file.StartTime = int32_t(parser.Integer(tokens[1], kI32Min, kI32Max, "start"));
            expect = TExpect::End;
            break;
        case TExpect::End:
            if (word != "end" || tokens.size() != 2) parser.Fail("expected \"end TENTHS\"");
            file.EndTime = int32_t(parser.Integer(tokens[1], kI32Min, kI32Max, "end"));
            expect = TExpect::TrackOrEnd;
            break;
        case TExpect::TrackOrEnd: {
            static const char* const kTrackWords[] = {"flag1", "flag2", "flag3", "smooth", "keys"};
            bool shapeOk = word == "track" && tokens.size() == 12 && tokens[1].Quoted;
            // Keywords sit at even positions from 2 (flag1) to 10 (keys), each value right after
            // its word. shapeOk in the loop condition keeps short lines from being indexed.
            for (size_t w = 0; shapeOk && w < 5; ++w) shapeOk = !tokens[2 + 2 * w].Quoted && tokens[2 + 2 * w].Text == kTrackWords[w];
            if (!shapeOk)
                parser.Fail(word == "key" ? "more key lines than the track's keys count"
                                          : "expected track \"NAME\" flag1 N flag2 N flag3 N smooth N keys N");
            TParameterTrack& track = file.Tracks.emplace_back();
            track.Name = tokens[1].Text;
            track.Flag1 = uint8_t(parser.Integer(tokens[3], 0, 255, "flag1"));
            track.Flag2 = uint8_t(parser.Integer(tokens[5], 0, 255, "flag2"));
            track.Flag3 = uint8_t(parser.Integer(tokens[7], 0, 255, "flag3"));
            track.Smooth = uint8_t(parser.Integer(tokens[9], 0, 255, "smooth"));
            // Nothing is reserved for this count, so a huge number costs no memory until its key
            // lines arrive.
            keysStillDue = parser.Integer(tokens[11], 0, kI32Max, "keys");
            break;
        }
        }
    }
    parser.SetLine(lineNumber);
    if (expect != TExpect::TrackOrEnd) parser.Fail("the text ends before the effect, start and end lines");
    if (keysStillDue > 0)
        parser.Fail("the last track lacks " + std::to_string(keysStillDue) + " of its key lines");
    return file;
}
