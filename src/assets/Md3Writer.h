#pragma once
// Writes an MD3 model file from the records the reader produces, for test fixtures and fuzz seeds.
//
// The layout is the one real files use: header, frame records, tag records, then per surface its
// header, triangles, shader names, texture coordinates and vertex records. Counts and offsets are
// computed from the vectors; the header's FrameCount is taken from Frames, so a model read back
// (whose count was decremented) must not be fed in unchanged. Ident, version, name and flags are
// written as given, so a test can write a refused ident or version.
#include <cstdint>
#include <vector>

#include "assets/Md3Model.h"

std::vector<uint8_t> WriteMD3(const TMD3Header& header, const std::vector<TMD3Frame>& frames,
                              const std::vector<TMD3Tag>& tags, const std::vector<TMD3Surface>& surfaces);

// Byte positions of the fields a test may want to damage, in a file made by WriteMD3.
inline constexpr size_t kMd3HeaderFrameCountAt = 76;
inline constexpr size_t kMd3HeaderSurfaceCountAt = 84;
inline constexpr size_t kMd3HeaderEndOffsetAt = 104;
// Fields of a surface header, counted from the surface start.
inline constexpr size_t kMd3SurfaceFrameCountAt = 72;
inline constexpr size_t kMd3SurfaceShaderCountAt = 76;
inline constexpr size_t kMd3SurfaceVertexCountAt = 80;
inline constexpr size_t kMd3SurfaceTriangleCountAt = 84;
inline constexpr size_t kMd3SurfaceTrianglesOffsetAt = 88;
inline constexpr size_t kMd3SurfaceShadersOffsetAt = 92;
inline constexpr size_t kMd3SurfaceTexCoordsOffsetAt = 96;
inline constexpr size_t kMd3SurfaceVerticesOffsetAt = 100;
inline constexpr size_t kMd3SurfaceEndOffsetAt = 104;
