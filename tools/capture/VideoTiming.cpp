/*
 * Turns command-line text into exact fractions and bounded integers, and uses them to map demo
 * time to frames and frames to sound samples. The decimal parser is the base for times and frame
 * rates, and its limits keep the later integer products in range. Frame and sample boundaries are
 * then computed with 128-bit integers, so no rounding error builds up over a long range. Floating
 * point only helps to recognise NTSC decimals and to check the highest rate.
 */
#include "VideoTiming.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace {

constexpr int64_t kSampleRate = 44100;

// Zero comes out as 0/1, since gcd(0, d) is d.
TFraction Reduced(int64_t numerator, int64_t denominator) {
    const int64_t divisor = std::gcd(numerator, denominator);
    return divisor > 1 ? TFraction{numerator / divisor, denominator / divisor} : TFraction{numerator, denominator};
}

// floor(a * b / c) for non-negative a, b and positive c; the product may pass 64 bits.
int64_t MultiplyDivideFloor(int64_t a, int64_t b, int64_t c) {
    return int64_t((__int128(a) * __int128(b)) / __int128(c));
}

// Digits with at most one '.', at least one digit; the value as a fraction over a power of ten.
std::optional<TFraction> ParseUnsignedDecimal(const std::string& text) {
    int64_t numerator = 0, denominator = 1;
    bool point = false, digits = false;
    int places = 0;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point && ++places > kMaxDecimalPlaces) return std::nullopt;
            // "12.50" builds 1250/100, which reduces to 25/2. Trailing zeros count as places too.
            numerator = numerator * 10 + (c - '0');
            if (point) denominator *= 10;
            // A million seconds or frames per second is far past anything meaningful; the bound
            // keeps every later product inside 128 bits.
            if (numerator / denominator >= 1000000) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Refuses "" and "."; "5." and ".5" pass.
    if (!digits) return std::nullopt;
    return Reduced(numerator, denominator);
}

}  // namespace

std::optional<TFraction> ParseSeconds(const std::string& text, bool& negative) {
    // The result holds only the magnitude, so the caller must look at `negative` as well.
    negative = !text.empty() && text[0] == '-';
    return ParseUnsignedDecimal(negative ? text.substr(1) : text);
}

TFraction SecondsOfFloat(float seconds) {
    char text[32];
    // Fixed notation, because the parser refuses exponents. 0.1f gives "0.1" and so 1/10, not the
    // float's longer binary value.
    const auto written = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
    if (written.ec != std::errc()) return {0, 1};
    return ParseUnsignedDecimal(std::string(text, written.ptr)).value_or(TFraction{0, 1});
}

std::optional<TFrameRate> ParseFrameRate(const std::string& text) {
    std::optional<TFraction> rate;
    if (const size_t slash = text.find('/'); slash != std::string::npos) {
        const auto numerator = ParseUnsignedDecimal(text.substr(0, slash));
        const auto denominator = ParseUnsignedDecimal(text.substr(slash + 1));
        // The zero test must come before the division into a reduced rate.
        if (!numerator || !denominator || numerator->Denominator != 1 || denominator->Denominator != 1 ||
            denominator->Numerator == 0)
            return std::nullopt;
        rate = Reduced(numerator->Numerator, denominator->Numerator);
    } else {
        rate = ParseUnsignedDecimal(text);
        if (rate && rate->Denominator != 1) {
            // 29.97 * 1.001 rounds to 30, and 30000/1001 is within 0.005, so it is taken. 25.5
            // rounds to 26, but 26000/1001 is about 25.97, so it stays 51/2.
            const int64_t whole = std::llround(rate->Value() * 1.001);
            if (whole > 0 && std::fabs(rate->Value() - double(whole) * 1000.0 / 1001.0) < 0.005)
                rate = Reduced(whole * 1000, 1001);
        }
    }
    // FrameSampleStart divides by the numerator, so a zero rate must not get through.
    if (!rate || rate->Numerator <= 0 || rate->Value() > kMaxFramesPerSecond || rate->Numerator > kMaxFrameRateTerm ||
        rate->Denominator > kMaxFrameRateTerm)
        return std::nullopt;
    return rate;
}

int64_t FirstFrameAtOrAfter(const TFraction& seconds, const TFrameRate& rate) {
    // ceil(s * N / D) for s = a / b: ceil(a * N / (b * D)).
    const __int128 numerator = __int128(seconds.Numerator) * rate.Numerator;
    const __int128 denominator = __int128(seconds.Denominator) * rate.Denominator;
    // Adding denominator - 1 rounds up without moving exact hits: 0.5 s at 60 gives (60 + 1) / 2 =
    // 30.
    return int64_t((numerator + denominator - 1) / denominator);
}

int64_t FrameSampleStart(int64_t frame, const TFrameRate& rate) {
    // At 60000/1001 a frame lasts 735.735 samples: frames 1 and 2 start at 735 and 1471, so
    // lengths vary between 735 and 736.
    return MultiplyDivideFloor(frame, kSampleRate * rate.Denominator, rate.Numerator);
}

TFrameRange FramesInRange(const TFraction& from, const TFraction& to, const TFrameRate& rate) {
    return {FirstFrameAtOrAfter(from, rate), FirstFrameAtOrAfter(to, rate)};
}

std::string FrameRateText(const TFrameRate& rate) {
    if (rate.Denominator == 1) return std::to_string(rate.Numerator);
    return std::to_string(rate.Numerator) + "/" + std::to_string(rate.Denominator);
}

std::string ParsePictureSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    // Six digits a side at most keeps atoi below within int.
    bool digits = x != std::string::npos && x > 0 && x + 1 < text.size() && x <= 6 && text.size() - x - 1 <= 6;
    // A second 'x' also fails here.
    for (size_t i = 0; digits && i < text.size(); ++i)
        if (i != x && (text[i] < '0' || text[i] > '9')) digits = false;
    if (!digits) return "--size takes WIDTHxHEIGHT, not '" + text + "'";
    const int w = std::atoi(text.substr(0, x).c_str());
    const int h = std::atoi(text.substr(x + 1).c_str());
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide)
        return "--size " + text + " is outside 1x1 to " + std::to_string(kMaxPictureSide) + "x" +
               std::to_string(kMaxPictureSide);
    width = w;
    height = h;
    return {};
}
