#include "SheetViews.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
// Objects are at most a few units across; the smallest scene spans tens.
constexpr float kSceneWidth = 8.0f;
// A surface counts as ground when its normal is within about 45 degrees of vertical.
constexpr float kLevelNormal = 0.7f;

}  // namespace

TBounds BoundsOf(const std::vector<TWorldTriangle>& triangles) {
    TBounds b;
    for (const TWorldTriangle& t : triangles)
        for (const TVec3& p : t.Corner) {
            b.Min = {std::min(b.Min.X, p.X), std::min(b.Min.Y, p.Y), std::min(b.Min.Z, p.Z)};
            b.Max = {std::max(b.Max.X, p.X), std::max(b.Max.Y, p.Y), std::max(b.Max.Z, p.Z)};
        }
    return b;
}

bool IsScene(const TBounds& bounds) {
    return !bounds.Empty() && std::max(bounds.Max.X - bounds.Min.X, bounds.Max.Z - bounds.Min.Z) > kSceneWidth;
}

float GroundHeight(const std::vector<TWorldTriangle>& triangles, float x, float z, float fallback) {
    float best = -1e30f;
    for (const TWorldTriangle& t : triangles) {
        const TVec3 &a = t.Corner[0], &b = t.Corner[1], &c = t.Corner[2];
        const TVec3 normal = Normalised(Cross(b - a, c - a));
        if (std::fabs(normal.Y) < kLevelNormal) continue;
        // Barycentric coordinates of (x, z) in the triangle's projection onto the ground plane.
        const float d = (b.Z - c.Z) * (a.X - c.X) + (c.X - b.X) * (a.Z - c.Z);
        if (std::fabs(d) < 1e-12f) continue;
        const float u = ((b.Z - c.Z) * (x - c.X) + (c.X - b.X) * (z - c.Z)) / d;
        const float v = ((c.Z - a.Z) * (x - c.X) + (a.X - c.X) * (z - c.Z)) / d;
        if (u < 0 || v < 0 || u + v > 1) continue;
        best = std::max(best, u * a.Y + v * b.Y + (1 - u - v) * c.Y);
    }
    return best > -1e29f ? best : fallback;
}

std::vector<TViewPose> TurntableViews(const TBounds& bounds, float elevationDegrees) {
    const TVec3 centre = bounds.Centre();
    // The bounding sphere fills the 45-degree view with a little margin.
    const float distance = std::max(bounds.Radius(), 1e-3f) / std::sin(22.5f * kPi / 180.0f) * 1.05f;
    const float elevation = elevationDegrees * kPi / 180.0f;
    std::vector<TViewPose> views;
    for (int k = 0; k < 4; ++k) {
        // The first view looks from the front (+z) and a little from the side, the figures' best face.
        const float azimuth = kPi / 8 + float(k) * kPi / 2;
        const TVec3 offset{std::sin(azimuth) * std::cos(elevation), std::sin(elevation), std::cos(azimuth) * std::cos(elevation)};
        views.push_back({centre + offset * distance, centre});
    }
    return views;
}

std::vector<TViewPose> SceneViews(const std::vector<TWorldTriangle>& triangles, const TBounds& bounds, float eyeHeight) {
    const TVec3 centre = bounds.Centre();
    const float halfX = (bounds.Max.X - bounds.Min.X) * 0.5f, halfZ = (bounds.Max.Z - bounds.Min.Z) * 0.5f;
    std::vector<TViewPose> views;
    for (int k = 0; k < 4; ++k) {
        const float angle = float(k) * kPi / 2;
        const float dx = std::sin(angle), dz = std::cos(angle);
        const float reach = 0.3f * (std::fabs(dx) * halfX + std::fabs(dz) * halfZ);
        const float eyeX = centre.X + dx * reach, eyeZ = centre.Z + dz * reach;
        const float targetX = centre.X - dx * reach, targetZ = centre.Z - dz * reach;
        const float eyeY = GroundHeight(triangles, eyeX, eyeZ, bounds.Min.Y) + eyeHeight;
        const float targetY = GroundHeight(triangles, targetX, targetZ, bounds.Min.Y) + eyeHeight * 0.5f;
        views.push_back({{eyeX, eyeY, eyeZ}, {targetX, targetY, targetZ}});
    }
    return views;
}
