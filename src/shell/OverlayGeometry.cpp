/*
 * Maps times and key values to pixels and back, computes the visible spans for zooming, panning
 * and fitting, and finds what lies under the pointer. ZoomAbout and FitSpan both finish through
 * PanBy, which holds a span to its limits. The functions keep no state, and degenerate spans or
 * boxes get a fixed result instead of a division by zero.
 */
#include "shell/OverlayGeometry.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "timeline/Track.h"

// A factor above 1 zooms in. Span 0 to 100 with anchor 25 and factor 2 gives a width of 50 and a
// share of 0.25, hence 12.5 to 62.5.
TAxisSpan ZoomAbout(const TAxisSpan& span, double anchor, double factor, double low, double high, double minWidth) {
    const double width = span.To - span.From;
    // Written as negated comparisons so that NaN is turned away too.
    if (!(width > 0) || !(factor > 0) || !std::isfinite(anchor)) return span;
    // The inner min keeps clamp's bounds in order when the whole range is narrower than minWidth.
    const double newWidth = std::clamp(width / factor, std::min(minWidth, high - low), high - low);
    // The anchor keeps its share of the way across.
    const double share = std::clamp((anchor - span.From) / width, 0.0, 1.0);
    TAxisSpan zoomed{anchor - share * newWidth, anchor - share * newWidth + newWidth};
    return PanBy(zoomed, 0, low, high);
}

// The width is kept and the shift cut short: within 0 to 100, moving 70 to 90 by 20 gives 80 to
// 100.
TAxisSpan PanBy(const TAxisSpan& span, double delta, double low, double high) {
    const double width = std::min(span.To - span.From, high - low);
    if (!std::isfinite(delta)) delta = 0;
    const double from = std::clamp(span.From + delta, low, high - width);
    return {from, from + width};
}

TAxisSpan FitSpan(double from, double to, double low, double high, double minWidth) {
    // A twentieth is added at each end, so 10 to 30 becomes 9 to 31.
    const double pad = (to - from) / 20;
    TAxisSpan span{from - pad, to + pad};
    if (span.To - span.From < minWidth) {
        const double middle = (from + to) / 2;
        span = {middle - minWidth / 2, middle + minWidth / 2};
    }
    if (span.To - span.From > high - low) return {low, high};
    return PanBy(span, 0, low, high);
}

float SecondsToX(const TTimeAxis& axis, double seconds) {
    const double width = axis.Shown.To - axis.Shown.From;
    if (!(width > 0)) return axis.Left;
    // Not clamped: times outside the shown span land outside the axis, whereas XToSeconds holds
    // its result to the span.
    return axis.Left + float((seconds - axis.Shown.From) / width * double(axis.Width));
}

double XToSeconds(const TTimeAxis& axis, float x) {
    if (!(axis.Width > 0)) return axis.Shown.From;
    const double seconds = axis.Shown.From + double(x - axis.Left) / double(axis.Width) * (axis.Shown.To - axis.Shown.From);
    return std::clamp(seconds, axis.Shown.From, axis.Shown.To);
}

// Picks the finest step whose marks are at least minPixels apart. At 0.02 seconds per pixel and 60
// pixels, a step of 1 gives 50 and is too tight, so 5 is taken. When none is wide enough the
// coarsest is used.
double MarkStepSeconds(double secondsPerPixel, float minPixels) {
    static constexpr double kSteps[] = {0.01, 0.05, 0.1, 0.5, 1, 5, 10, 30, 60, 120, 300, 600};
    for (double step : kSteps)
        if (step / secondsPerPixel >= double(minPixels)) return step;
    return kSteps[std::size(kSteps) - 1];
}

float KeyTimeToX(const TTrackBox& box, float keyTime) {
    const float shown = box.ToTime - box.FromTime;
    if (!(shown > 0)) return box.Left;
    return box.Left + box.Width * (keyTime - box.FromTime) / shown;
}

float XToKeyTime(const TTrackBox& box, float x) {
    if (!(box.Width > 0)) return 0;
    // Held to the whole track, not the shown part, so a pointer beside the box can reach times out
    // of view.
    return std::clamp(box.FromTime + (x - box.Left) / box.Width * (box.ToTime - box.FromTime), 0.0f, kTrackTimeSpan);
}

float PercentToY(const TTrackBox& box, float percent) {
    const float inner = box.Height - 2 * box.Margin;
    const float shown = box.HighPercent - box.LowPercent;
    if (!(shown > 0)) return box.Top + box.Margin + inner / 2;
    // Y grows downwards. With Top 0, Height 100, Margin 10 and 0 to 100 shown, 25 percent lies at
    // 10 + 80 - 20 = 70, and YToPercent takes 70 back to 25.
    return box.Top + box.Margin + inner - (percent - box.LowPercent) / shown * inner;
}

float YToPercent(const TTrackBox& box, float y) {
    const float inner = box.Height - 2 * box.Margin;
    const float shown = box.HighPercent - box.LowPercent;
    if (!(inner > 0) || !(shown > 0)) return 0;
    return std::clamp(box.LowPercent + (box.Top + box.Margin + inner - y) / inner * shown, 0.0f, 100.0f);
}

void FitPercentSpan(const TEffectParameter& track, float& lowPercent, float& highPercent) {
    // Set first, so a track without keys or range shows everything.
    lowPercent = 0;
    highPercent = 100;
    const int keyCount = std::clamp(int(track.KeyCount), 0, kMaxKeyCount);
    const float range = track.MaxValue - track.MinValue;
    if (keyCount == 0 || range == 0) return;
    // The keys sit in slots 1 to KeyCount.
    float low = track.Keys[1].Value, high = low;
    for (int k = 1; k <= keyCount; ++k) {
        low = std::min(low, track.Keys[size_t(k)].Value);
        high = std::max(high, track.Keys[size_t(k)].Value);
    }
    // The curve as drawn: sampled over the span, in percent.
    constexpr int kSamples = 200;
    const float span = track.TrackEnd - track.TrackStart;
    if (span > 0) {
        for (int i = 0; i <= kSamples; ++i) {
            const float T = track.TrackStart + span * float(i) / float(kSamples);
            // The curve can swing beyond its keys, so they alone would not bound it. Dividing by
            // the signed range keeps percents right when it runs downwards.
            const float percent = (track.ValueAt(std::min(T, track.TrackEnd)) - track.MinValue) / range * 100.0f;
            if (std::isfinite(percent)) {
                low = std::min(low, percent);
                high = std::max(high, percent);
            }
        }
    }
    const float pad = (high - low) / 10.0f;
    low -= pad;
    high += pad;
    if (high - low < kMinShownPercent) {
        const float middle = (low + high) / 2;
        low = middle - kMinShownPercent / 2;
        high = middle + kMinShownPercent / 2;
    }
    // Inside the range, moved rather than cut where it can be.
    if (low < 0) {
        // Here -5 to 45 becomes 0 to 50; below, 60 to 110 becomes 50 to 100.
        high = std::min(100.0f, high - low);
        low = 0;
    }
    if (high > 100) {
        low = std::max(0.0f, low - (high - 100));
        high = 100;
    }
    lowPercent = low;
    highPercent = high;
}

int HitKey(const TEffectParameter& track, const TTrackBox& box, float x, float y, float radius) {
    int best = -1;
    // Squared distances are compared, which spares the square root; a key exactly `radius` away
    // still counts.
    float bestDistance = radius * radius;
    const int count = std::clamp(int(track.KeyCount), 0, kMaxKeyCount);
    for (int k = 0; k < count; ++k) {
        const TKeySlot& key = track.Keys[size_t(k) + 1];
        const float dx = KeyTimeToX(box, key.Time) - x;
        const float dy = PercentToY(box, key.Value) - y;
        const float distance = dx * dx + dy * dy;
        if (distance <= bestDistance) {
            // On a tie the later key wins: it is drawn on top.
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

TBarEnd HitBarEnd(float left, float right, float x, float grab) {
    if (x < left - grab || x > right + grab) return TBarEnd::None;
    const float toStart = std::fabs(x - left);
    const float toEnd = std::fabs(x - right);
    if (toStart > grab && toEnd > grab) return TBarEnd::None;
    // A bar this short has no middle to grab: each half belongs to its own end, the exact centre
    // to End.
    if (right - left < 2 * grab) return x < (left + right) / 2 ? TBarEnd::Start : TBarEnd::End;
    return toStart <= toEnd ? TBarEnd::Start : TBarEnd::End;
}

// `marks` must be in ascending time. Between marks at 1.0 and 1.5, 1.2 snaps to 1.0, and so does
// 1.25, as a tie goes to the earlier mark. Times beyond either end take the outermost mark.
double SnapToRow(const std::vector<TRowMark>& marks, double seconds) {
    if (marks.empty()) return seconds;
    auto after = std::lower_bound(marks.begin(), marks.end(), seconds,
                                  [](const TRowMark& mark, double s) { return mark.Seconds < s; });
    if (after == marks.end()) return marks.back().Seconds;
    if (after == marks.begin()) return after->Seconds;
    const auto before = after - 1;
    return seconds - before->Seconds <= after->Seconds - seconds ? before->Seconds : after->Seconds;
}

// Halves round away from zero: 0.25 s gives 3.
int32_t SecondsToTenths(double seconds) { return int32_t(std::lround(seconds * 10.0)); }
