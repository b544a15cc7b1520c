#pragma once
// The overlay's arithmetic, apart from its drawing so it can be tested without a window: where a
// key sits in a track's box and what a point in the box means, which key a click hits, which end
// of an effect's bar a press grabs, and the music's rows that times snap to while Shift is held.
#include <cstdint>
#include <vector>

class TEffectParameter;

// A track's box on the screen: the track's whole span (key time 0..500) left to right, a part of
// the parameter's range (LowPercent..HighPercent, by default all of 0..100) bottom to top, inset by
// Margin above and below.
struct TTrackBox {
    float Left = 0;
    float Top = 0;
    float Width = 1;
    float Height = 1;
    float Margin = 2;
    float LowPercent = 0;     // the percentage at the box's bottom
    float HighPercent = 100;  // the percentage at the box's top
};

// The part of the range a track's curve uses, for its box: from the lowest to the highest of its
// keys and of its curve between them (a smooth curve swings past its keys), with a tenth of that
// on either side, at least kMinShownPercent tall, inside 0..100. A track without keys shows it all.
inline constexpr float kMinShownPercent = 10.0f;
void FitPercentSpan(const TEffectParameter& track, float& lowPercent, float& highPercent);

float KeyTimeToX(const TTrackBox& box, float keyTime);
// Held to 0..500.
float XToKeyTime(const TTrackBox& box, float x);
float PercentToY(const TTrackBox& box, float percent);
// Held to 0..100.
float YToPercent(const TTrackBox& box, float y);

// The zero-based number of the key whose dot is nearest to (x, y) within `radius` pixels, or -1.
int HitKey(const TEffectParameter& track, const TTrackBox& box, float x, float y, float radius);

// The end of an effect's bar (left .. right in pixels) a press at x grabs: within `grab` pixels of
// an end, the nearer one; on a bar narrower than two grabs the start only from its left half.
enum class TBarEnd { None, Start, End };
TBarEnd HitBarEnd(float left, float right, float x, float grab);


// The start of a row the song plays, in seconds, with whether it begins a beat or a pattern.
struct TRowMark {
    double Seconds = 0;
    bool Beat = false;
    bool Pattern = false;
};
// The row start nearest to `seconds`; `seconds` itself when there are no rows.
double SnapToRow(const std::vector<TRowMark>& marks, double seconds);
// Tenths of a second, as an effect's start and end are kept, of `seconds` rounded.
int32_t SecondsToTenths(double seconds);
