#pragma once
// Where the review sheet's cameras stand: a turntable round a small object, and eye-height views
// across a large scene. Everything here is in world units, y up.
#include <vector>

#include "MeshBuilder.h"

struct TWorldTriangle {
    TVec3 Corner[3];
};

struct TBounds {
    TVec3 Min{1e30f, 1e30f, 1e30f};
    TVec3 Max{-1e30f, -1e30f, -1e30f};
    bool Empty() const { return Min.X > Max.X; }
    TVec3 Centre() const { return (Min + Max) * 0.5f; }
    float Radius() const { return Empty() ? 0.0f : Length(Max - Min) * 0.5f; }
};

struct TViewPose {
    TVec3 Eye;
    TVec3 Target;
};

TBounds BoundsOf(const std::vector<TWorldTriangle>& triangles);

// A scene is walked through, an object looked at: anything wider than a few world units is a scene.
bool IsScene(const TBounds& bounds);

// The height of the highest roughly level surface above or below (x, z); `fallback` where there is
// none.
float GroundHeight(const std::vector<TWorldTriangle>& triangles, float x, float z, float fallback);

// Four views round the bounds from the four sides, `elevationDegrees` above the horizon, far enough
// back for the whole object to fit a 45-degree view.
std::vector<TViewPose> TurntableViews(const TBounds& bounds, float elevationDegrees);

// Four views from eyeHeight above the ground, each standing on one side of the scene's middle
// and looking across it.
std::vector<TViewPose> SceneViews(const std::vector<TWorldTriangle>& triangles, const TBounds& bounds, float eyeHeight);
