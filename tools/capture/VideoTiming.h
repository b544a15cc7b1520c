#pragma once
// The video export's arithmetic of time: frame rates and times as exact fractions, which frames a
// range of demo time holds, and which sound samples belong to each frame; and the picture sizes an
// export or a still may have.
//
// Every frame and sample boundary is counted from demo time 0, not from the start of the range:
// frame n shows demo time n / rate, and its sound is the samples
// [floor(n * 44100 / rate), floor((n + 1) * 44100 / rate)). Two renders of adjacent ranges therefore
// cut the picture and the sound at the same places as one render of both, at any rate.
#include <cstdint>
#include <optional>
#include <string>

// A non-negative fraction; Denominator > 0.
struct TFraction {
    int64_t Numerator = 0;
    int64_t Denominator = 1;
    double Value() const { return double(Numerator) / double(Denominator); }
};

// Frames per second, held as a reduced fraction (60000/1001 for NTSC's 59.94).
using TFrameRate = TFraction;

inline constexpr int64_t kMaxFrameRateTerm = 1000000;  // numerator and denominator of a frame rate
inline constexpr double kMaxFramesPerSecond = 1000;
inline constexpr int kMaxDecimalPlaces = 9;

// A decimal number of seconds ("12", "12.5", "0.016"), exactly; nullopt for anything else, for more
// than kMaxDecimalPlaces places and for values of a million or more. A leading '-' is accepted so
// that a negative time can be reported as outside the production rather than as unreadable.
std::optional<TFraction> ParseSeconds(const std::string& text, bool& negative);

// A time the production states as a float (its end), as the decimal it was written as: the
// shortest decimal that reads back as the same float, exactly. Negative or too large: 0.
TFraction SecondsOfFloat(float seconds);

// A frame rate: an integer ("60"), a fraction ("60000/1001") or a decimal ("25.5"). The usual NTSC
// decimals ("23.976", "29.97", "59.94") name the rates N * 1000/1001 they abbreviate: a decimal that
// is not whole and lies within 0.005 of such a rate is taken as that rate. nullopt when the text is
// none of these, when the rate is not above 0 or above kMaxFramesPerSecond, or when a term of the
// reduced fraction exceeds kMaxFrameRateTerm.
std::optional<TFrameRate> ParseFrameRate(const std::string& text);

// The first frame n with n / rate >= seconds.
int64_t FirstFrameAtOrAfter(const TFraction& seconds, const TFrameRate& rate);

// The first sound sample of frame n: floor(n * 44100 / rate).
int64_t FrameSampleStart(int64_t frame, const TFrameRate& rate);

// The frames and samples of a range [from, to) of demo time.
struct TFrameRange {
    int64_t FirstFrame = 0;  // first frame shown
    int64_t EndFrame = 0;    // one past the last frame shown
    int64_t FrameCount() const { return EndFrame - FirstFrame; }
};
TFrameRange FramesInRange(const TFraction& from, const TFraction& to, const TFrameRate& rate);

// "60", "60000/1001": the rate as the command line may give it back.
std::string FrameRateText(const TFrameRate& rate);

// The largest side of a picture an export or a still may have.
inline constexpr int kMaxPictureSide = 8192;

// A picture size "WxH" (1x1 to kMaxPictureSide squared); "" when `text` is one, else the message for
// standard error. `width` and `height` are set only when it is one.
std::string ParsePictureSize(const std::string& text, int& width, int& height);
