#pragma once
// The overlay's arithmetic, apart from its drawing so it can be tested without a window: where a
// key sits in a track's box and what a point in the box means, which key a click hits, which end
// of an effect's bar a press grabs, and the music's rows that times snap to while Shift is held.
// Every mapping of time and value to pixels the overlay draws and picks with is here, zoomed and
// panned as the views are, so a key is hit where it is drawn at any zoom.
#include <cstdint>
#include <vector>

class TEffectParameter;

// The part of an axis a view shows, from its left edge to its right: seconds on the timeline, key
// positions (0..500) in the curve view. Zoomed and panned only through the functions below, which
// keep it inside the axis's whole extent.
struct TAxisSpan {
    double From = 0;
    double To = 1;
};
// The span zoomed by `factor` (above 1: closer) about `anchor`, which stays where it was on the
// screen; never narrower than `minWidth`, never beyond `low`..`high`.
TAxisSpan ZoomAbout(const TAxisSpan& span, double anchor, double factor, double low, double high, double minWidth);
// The span moved by `delta` (positive: later), stopping at `low` or `high`.
TAxisSpan PanBy(const TAxisSpan& span, double delta, double low, double high);
// `from`..`to` with a twentieth of it added on either side, inside `low`..`high` (fit to an effect),
// at least `minWidth` wide.
TAxisSpan FitSpan(double from, double to, double low, double high, double minWidth);

// The timeline's axis: seconds From..To across Width pixels from Left.
struct TTimeAxis {
    float Left = 0;
    float Width = 1;
    TAxisSpan Shown;
};
float SecondsToX(const TTimeAxis& axis, double seconds);
// Held to the shown span.
double XToSeconds(const TTimeAxis& axis, float x);
// The spacing of the axis's marks and of its labels for `secondsPerPixel`: the finest steps (of
// 0.01 s up to minutes) that leave at least `minPixels` between two.
double MarkStepSeconds(double secondsPerPixel, float minPixels);

// A track's box on the screen: the key positions FromTime..ToTime (by default the track's whole
// span, 0..500) left to right, a part of the parameter's range (LowPercent..HighPercent, by default
// all of 0..100) bottom to top, inset by Margin above and below.
struct TTrackBox {
    float Left = 0;
    float Top = 0;
    float Width = 1;
    float Height = 1;
    float Margin = 2;
    float LowPercent = 0;     // the percentage at the box's bottom
    float HighPercent = 100;  // the percentage at the box's top
    float FromTime = 0;       // the key position at the box's left edge
    float ToTime = 500;       // the key position at its right edge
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
