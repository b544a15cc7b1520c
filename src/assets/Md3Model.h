#pragma once
// An MD3 model file as the program reads it: the on-disk records, the limits the reader checks
// and the model made from them. Reading only; drawing is the character effect's.
//
// The model file is a chain of little-endian records: the header, the frame records, the tag
// records, then one block per surface (surface header, shader names, triangles, texture
// coordinates and one vertex record per vertex and frame). Every record below is decoded field by
// field through a bounded cursor; a file that fails a check loads as an empty model and leaves
// one line naming the file and the fault in ReadFailure. No console, no GL: a tool that dumps
// models links this alone.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kMd3Ident[] = "IDP3";
inline constexpr int32_t kMd3Version = 15;
inline constexpr size_t kMd3HeaderBytes = 108;
inline constexpr size_t kMd3FrameBytes = 56;
inline constexpr size_t kMd3TagBytes = 112;
inline constexpr size_t kMd3SurfaceHeaderBytes = 108;
inline constexpr size_t kMd3ShaderBytes = 68;
inline constexpr size_t kMd3TriangleBytes = 12;
inline constexpr size_t kMd3TexCoordBytes = 8;
inline constexpr size_t kMd3VertexBytes = 8;
inline constexpr size_t kMd3NameBytes = 64;
inline constexpr size_t kMd3FrameNameBytes = 16;
// One texture slot per surface, so the surface count is capped at the slot count.
inline constexpr int kMd3MaxSurfaces = 256;
// The largest model file read into memory; the biggest character of the demo is about 1 MiB.
inline constexpr size_t kMd3MaxFileBytes = size_t(64) << 20;
// Vertex positions are stored as 16-bit integers in units of 1/64.
inline constexpr float kMd3PositionScale = 1.0f / 64.0f;

struct TMD3Header {
    std::array<char, 4> Ident{};  // "IDP3"; compared without regard to case
    int32_t Version = 0;          // 15
    std::string Name;             // 64 bytes
    int32_t Flags = 0;
    int32_t FrameCount = 0;       // decremented by one once the model has been read
    int32_t TagCount = 0;         // tags per frame
    int32_t SurfaceCount = 0;
    int32_t SkinCount = 0;
    int32_t FramesOffset = 0;     // bytes from the file start; not consulted when reading
    int32_t TagsOffset = 0;       // not consulted
    int32_t SurfacesOffset = 0;   // not consulted: surfaces follow the tags
    int32_t EndOffset = 0;        // file size the header claims
};

struct TMD3Frame {
    std::array<float, 3> BoundsMin{};
    std::array<float, 3> BoundsMax{};
    std::array<float, 3> Origin{};
    float Radius = 0;
    std::string Name;  // 16 bytes
};

struct TMD3Tag {
    std::string Name;  // 64 bytes
    std::array<float, 3> Origin{};
    std::array<std::array<float, 3>, 3> Axes{};
};

struct TMD3SurfaceHeader {
    std::array<char, 4> Ident{};
    std::string Name;  // 64 bytes
    int32_t Flags = 0;
    int32_t FrameCount = 0;
    int32_t ShaderCount = 0;
    int32_t VertexCount = 0;
    int32_t TriangleCount = 0;
    int32_t TrianglesOffset = 0;  // bytes from the surface start, like the four below
    int32_t ShadersOffset = 0;
    int32_t TexCoordsOffset = 0;
    int32_t VerticesOffset = 0;
    int32_t EndOffset = 0;        // where the next surface starts
};

struct TMD3Shader {
    std::string Name;  // 64 bytes
    int32_t Index = 0;
};

struct TMD3Triangle {
    std::array<int32_t, 3> Indices{};  // vertex numbers within the surface
};

struct TMD3TexCoord {
    float S = 0;
    float T = 0;  // 0 at the picture's top edge, hence sent as 1 - T
};

struct TMD3Vertex {
    int16_t X = 0;  // 1/64 units
    int16_t Y = 0;
    int16_t Z = 0;
    uint8_t NormalLow = 0;   // longitude of the normal, 0..255 for a full turn
    uint8_t NormalHigh = 0;  // latitude of the normal, 0..255 for a full turn
};

struct TMD3Surface {
    TMD3SurfaceHeader Header;
    std::vector<TMD3Shader> Shaders;  // kept, not used for drawing
    std::vector<TMD3Triangle> Triangles;
    std::vector<TMD3TexCoord> SurfaceTexCoords;  // one per vertex
    std::vector<TMD3Vertex> FrameVertices;       // VertexCount per frame, frames one after another
};

class TMD3Model {
public:
    int32_t CurrentFrame = 0;
    int32_t FirstFrame = 0;
    int32_t FrameCount = 0;  // the file's frame count minus one: its last frame is never shown
    int32_t NextFrame = 0;
    float FrameRate = 30;    // frames per second; kept with the model, not used for drawing
    // Weight of NextFrame in the drawn pose. It stays 0 so the frame the track selects is drawn
    // exactly as stored; the track itself already animates at whatever rate the artist keyed.
    float BlendFraction = 0;
    std::string FileName;
    TMD3Header Header;
    std::vector<TMD3Frame> Frames;
    std::vector<TMD3Tag> Tags;  // FrameCount x TagCount as read, frame by frame
    std::vector<TMD3Surface> Surfaces;
    // Why the last read refused the file, in one line that starts with its label
    // ("sc1-vy.md3: surface 2 vertex offset beyond end of file"); empty after a read that worked
    // or found nothing to read. The caller decides where the line goes.
    std::string ReadFailure;

    // Reads the file; label names it in ReadFailure for a damaged file (the file name when empty).
    // A missing or empty file leaves the model empty and ReadFailure empty. Returns whether a model
    // was read.
    bool ReadMD3(const std::string& fileName, const std::string& label = "");
    // The same over bytes already in memory (the file reader, the fuzz target and the tests).
    bool ReadMD3FromMemory(const uint8_t* data, size_t size, const std::string& label);
    // Back to the empty model: no surfaces, FrameCount 0.
    void Clear();

    // Sets CurrentFrame and NextFrame from the "Frame" value; false (nothing to draw) while
    // FrameCount is not above 0. loopModel keeps the loop's still first frame out of the cycle.
    bool SelectFrame(float frameValue, bool loopModel);
};
