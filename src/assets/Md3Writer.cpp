/*
 * Builds the bytes of an MD3 file in memory, in one forward pass over the caller's records. Block
 * offsets are summed from vector sizes and the record size constants before the blocks are
 * written, so those sums and the order of the write loops must change together, or the offsets
 * point at the wrong records. Only the file's end offset is filled in afterwards. The records are
 * not checked for consistency; that is left to the caller.
 */
#include "assets/Md3Writer.h"

#include "common/ByteWriter.h"

namespace {

void WriteVector(TByteWriter& out, const std::array<float, 3>& v) {
    for (float c : v) out.F32le(c);
}

void WriteIdent(TByteWriter& out, const std::array<char, 4>& ident) {
    for (char c : ident) out.U8(uint8_t(c));
}

}  // namespace

std::vector<uint8_t> WriteMD3(const TMD3Header& header, const std::vector<TMD3Frame>& frames,
                              const std::vector<TMD3Tag>& tags, const std::vector<TMD3Surface>& surfaces) {
    const int32_t frameCount = int32_t(frames.size());
    // Tags must be a whole multiple of the frames, 8 tags over 4 frames giving 2 each. A remainder
    // would still be written but not counted, and the reader would then look for the first surface
    // too early. The test avoids dividing by zero.
    const int32_t tagCount = frameCount > 0 ? int32_t(tags.size() / size_t(frameCount)) : 0;
    const size_t framesOffset = kMd3HeaderBytes;
    // With 2 frames and 2 tags in all, the tags start at 108 + 2 * 56 = 220 and the surfaces at
    // 220 + 2 * 112 = 444.
    const size_t tagsOffset = framesOffset + frames.size() * kMd3FrameBytes;
    const size_t surfacesOffset = tagsOffset + tags.size() * kMd3TagBytes;

    TByteWriter out;
    WriteIdent(out, header.Ident);
    out.I32le(header.Version);
    out.FixedString(header.Name, kMd3NameBytes);
    out.I32le(header.Flags);
    out.I32le(frameCount);
    out.I32le(tagCount);
    out.I32le(int32_t(surfaces.size()));
    out.I32le(header.SkinCount);
    out.I32le(int32_t(framesOffset));
    out.I32le(int32_t(tagsOffset));
    out.I32le(int32_t(surfacesOffset));
    // Remembers where the end offset sits, which is byte 104, because the total size is not known
    // yet.
    const size_t endOffsetAt = out.Size();
    out.I32le(0);  // patched below

    for (const TMD3Frame& frame : frames) {
        WriteVector(out, frame.BoundsMin);
        WriteVector(out, frame.BoundsMax);
        WriteVector(out, frame.Origin);
        out.F32le(frame.Radius);
        out.FixedString(frame.Name, kMd3FrameNameBytes);
    }
    for (const TMD3Tag& tag : tags) {
        out.FixedString(tag.Name, kMd3NameBytes);
        WriteVector(out, tag.Origin);
        for (const auto& axis : tag.Axes) WriteVector(out, axis);
    }
    for (const TMD3Surface& surface : surfaces) {
        const size_t vertexCount = surface.SurfaceTexCoords.size();
        // Frames are derived from the two vectors: 4 texture coordinates and 12 vertex records
        // mean 3 frames.
        const size_t surfaceFrames = vertexCount > 0 ? surface.FrameVertices.size() / vertexCount : 0;
        // These offsets count from the surface's start. One triangle, one shader and 3 vertices
        // over 2 frames give triangles at 108, shaders at 120, texture coordinates at 188,
        // vertices at 212 and the end at 260.
        const size_t trianglesOffset = kMd3SurfaceHeaderBytes;
        const size_t shadersOffset = trianglesOffset + surface.Triangles.size() * kMd3TriangleBytes;
        const size_t texCoordsOffset = shadersOffset + surface.Shaders.size() * kMd3ShaderBytes;
        const size_t verticesOffset = texCoordsOffset + vertexCount * kMd3TexCoordBytes;
        const size_t endOffset = verticesOffset + surface.FrameVertices.size() * kMd3VertexBytes;
        std::array<char, 4> ident = surface.Header.Ident;
        // A surface header left at its defaults gets the usual ident; any other value is written
        // as given.
        if (ident == std::array<char, 4>{}) ident = {'I', 'D', 'P', '3'};
        WriteIdent(out, ident);
        out.FixedString(surface.Header.Name, kMd3NameBytes);
        out.I32le(surface.Header.Flags);
        // With no vertices the frame count cannot be derived; the model's count is then written.
        out.I32le(vertexCount > 0 ? int32_t(surfaceFrames) : frameCount);
        out.I32le(int32_t(surface.Shaders.size()));
        out.I32le(int32_t(vertexCount));
        out.I32le(int32_t(surface.Triangles.size()));
        out.I32le(int32_t(trianglesOffset));
        out.I32le(int32_t(shadersOffset));
        out.I32le(int32_t(texCoordsOffset));
        out.I32le(int32_t(verticesOffset));
        out.I32le(int32_t(endOffset));
        for (const TMD3Triangle& triangle : surface.Triangles)
            for (int32_t index : triangle.Indices) out.I32le(index);
        for (const TMD3Shader& shader : surface.Shaders) {
            out.FixedString(shader.Name, kMd3NameBytes);
            out.I32le(shader.Index);
        }
        for (const TMD3TexCoord& st : surface.SurfaceTexCoords) {
            out.F32le(st.S);
            out.F32le(st.T);
        }
        for (const TMD3Vertex& v : surface.FrameVertices) {
            out.I16le(v.X);
            out.I16le(v.Y);
            out.I16le(v.Z);
            out.U8(v.NormalLow);
            out.U8(v.NormalHigh);
        }
    }
    out.PatchU32le(endOffsetAt, uint32_t(out.Size()));
    return out.Take();
}
