/*
 * Decodes the bytes of an MD3 file into a TMD3Model and later turns a track value into the frame
 * to draw. ReadMD3 loads the file and hands it to ReadMD3FromMemory, which moves one cursor
 * straight through header, frames and tags, then has ReadSurface seek around inside each surface
 * by that surface's own offsets. A block's size is checked against the file before the vector for
 * it is sized, so a damaged count is refused instead of asking for a huge allocation. Checks fail
 * by throwing TReadError, which ReadMD3FromMemory turns into an empty model plus ReadFailure.
 * SelectFrame depends on the FrameCount a successful read leaves.
 */
#include "assets/Md3Model.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "common/ByteReader.h"
#include "common/Exceptions.h"
#include "common/WholeFile.h"

namespace {

std::array<float, 3> ReadVector(TByteReader& in) {
    std::array<float, 3> v{};
    for (float& c : v) c = in.F32le();
    return v;
}

std::array<char, 4> ReadIdent(TByteReader& in) {
    std::array<char, 4> ident{};
    for (char& c : ident) c = char(in.U8());
    return ident;
}

// A record block of count records of recordBytes at offset bytes from base fits inside the file.
bool BlockFits(size_t fileSize, size_t base, int64_t offset, int64_t count, size_t recordBytes) {
    if (offset < 0 || count < 0) return false;
    // Both parts are widened to 64 bits before the addition, so the sum cannot wrap where size_t
    // has 32 bits.
    const uint64_t start = uint64_t(base) + uint64_t(offset);
    if (start > fileSize) return false;
    // The block is compared with the bytes left after start; the test above keeps that subtraction
    // from wrapping. With 200 bytes in the file and start 108, 92 are left: 7 triangles of 12
    // bytes fit, 8 do not. A count of zero fits even at the very end of the file.
    return uint64_t(count) * recordBytes <= fileSize - start;
}

// The statements follow the on-disk field order because each read advances the cursor. Together
// they take 4 + 64 + 10 * 4 = 108 bytes, which is kMd3SurfaceHeaderBytes.
TMD3SurfaceHeader ReadSurfaceHeader(TByteReader& in) {
    TMD3SurfaceHeader h;
    h.Ident = ReadIdent(in);
    h.Name = in.FixedString(kMd3NameBytes);
    h.Flags = in.I32le();
    h.FrameCount = in.I32le();
    h.ShaderCount = in.I32le();
    h.VertexCount = in.I32le();
    h.TriangleCount = in.I32le();
    h.TrianglesOffset = in.I32le();
    h.ShadersOffset = in.I32le();
    h.TexCoordsOffset = in.I32le();
    h.VerticesOffset = in.I32le();
    h.EndOffset = in.I32le();
    return h;
}

// Reads surface number index starting at byte start; throws TReadError with the reason.
TMD3Surface ReadSurface(TByteReader& in, size_t start, int index, int32_t modelFrameCount) {
    const size_t size = in.Size();
    const std::string which = "surface " + std::to_string(index) + " ";
    if (!BlockFits(size, start, 0, 1, kMd3SurfaceHeaderBytes))
        throw TReadError(which + "header beyond end of file");
    in.Seek(start);
    TMD3Surface mesh;
    TMD3SurfaceHeader& h = mesh.Header;
    h = ReadSurfaceHeader(in);
    // Signs are tested count by count, since two negative counts would multiply to a positive
    // record number in the vertex check below.
    if (h.FrameCount < 0 || h.ShaderCount < 0 || h.VertexCount < 0 || h.TriangleCount < 0)
        throw TReadError(which + "has a negative count");
    // Every surface is drawn with the model's frame numbers, so it needs at least that many.
    if (h.FrameCount < modelFrameCount)
        throw TReadError(which + "has " + std::to_string(h.FrameCount) + " frames, the model " +
                           std::to_string(modelFrameCount));
    // The shader names sit where the surface header points; in real files that is after the
    // triangles, not directly after the header.
    if (!BlockFits(size, start, h.ShadersOffset, h.ShaderCount, kMd3ShaderBytes))
        throw TReadError(which + "shader offset beyond end of file");
    if (!BlockFits(size, start, h.TrianglesOffset, h.TriangleCount, kMd3TriangleBytes))
        throw TReadError(which + "triangle offset beyond end of file");
    if (!BlockFits(size, start, h.TexCoordsOffset, h.VertexCount, kMd3TexCoordBytes))
        throw TReadError(which + "texture coordinate offset beyond end of file");
    // The product is formed in 64 bits. The texture coordinate check has already bounded
    // VertexCount by the file size, which keeps the later multiplication by the record size from
    // wrapping for files up to kMd3MaxFileBytes; keep that order.
    if (!BlockFits(size, start, h.VerticesOffset, int64_t(h.VertexCount) * h.FrameCount, kMd3VertexBytes))
        throw TReadError(which + "vertex offset beyond end of file");
    // A surface must span at least its own header, so the caller's start position moves forward
    // with each surface. The zero-record check tests the position alone and lets the last surface
    // end exactly at the file's end.
    if (h.EndOffset < int32_t(kMd3SurfaceHeaderBytes) || !BlockFits(size, start, h.EndOffset, 0, 1))
        throw TReadError(which + "end offset out of range");

    // Each section is reached by its own seek, so the sections may lie in any order within the
    // file.
    in.Seek(start + size_t(h.ShadersOffset));
    mesh.Shaders.resize(size_t(h.ShaderCount));
    for (TMD3Shader& shader : mesh.Shaders) {
        shader.Name = in.FixedString(kMd3NameBytes);
        shader.Index = in.I32le();
    }
    in.Seek(start + size_t(h.TrianglesOffset));
    mesh.Triangles.resize(size_t(h.TriangleCount));
    for (size_t t = 0; t < mesh.Triangles.size(); ++t)
        for (int32_t& vertex : mesh.Triangles[t].Indices) {
            vertex = in.I32le();
            // With VertexCount 4 only 0 to 3 pass. An accepted index is therefore valid in
            // SurfaceTexCoords and, after adding a frame's base, in FrameVertices.
            if (vertex < 0 || vertex >= h.VertexCount)
                throw TReadError(which + "triangle " + std::to_string(t) + " vertex index " +
                                   std::to_string(vertex) + " out of range");
        }
    in.Seek(start + size_t(h.TexCoordsOffset));
    mesh.SurfaceTexCoords.resize(size_t(h.VertexCount));
    for (TMD3TexCoord& st : mesh.SurfaceTexCoords) {
        st.S = in.F32le();
        st.T = in.F32le();
    }
    in.Seek(start + size_t(h.VerticesOffset));
    // Vertex i of frame f is element f * VertexCount + i: with 100 vertices, vertex 5 of frame 2
    // is element 205.
    mesh.FrameVertices.resize(size_t(h.VertexCount) * size_t(h.FrameCount));
    for (TMD3Vertex& v : mesh.FrameVertices) {
        v.X = in.I16le();
        v.Y = in.I16le();
        v.Z = in.I16le();
        v.NormalLow = in.U8();
        v.NormalHigh = in.U8();
    }
    // The single reads above are not tested one by one; the cursor is asked once, before the
    // surface is handed back.
    if (!in.Ok()) throw TReadError(which + "truncated");
    return mesh;
}

}  // namespace

// FileName, FrameRate and BlendFraction keep their values. ReadFailure is wiped as well, so a
// reason has to be stored after this call.
void TMD3Model::Clear() {
    CurrentFrame = FirstFrame = FrameCount = NextFrame = 0;
    Header = {};
    Frames.clear();
    Tags.clear();
    Surfaces.clear();
    ReadFailure.clear();
}

bool TMD3Model::ReadMD3(const std::string& fileName, const std::string& label) {
    Clear();
    FileName = fileName;
    const std::string name = label.empty() ? fileName : label;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(fileName, kMd3MaxFileBytes, bytes)) {
        // ReadWholeFile gives the same false for a missing file as for one it cannot take, so a
        // second open tells them apart: if it succeeds, the file exists and the failure deserves a
        // message.
        std::FILE* file = std::fopen(fileName.c_str(), "rb");
        if (!file) return false;  // missing: the asset loader has already said so
        std::fclose(file);
        ReadFailure = name + ": file unreadable or larger than " + std::to_string(kMd3MaxFileBytes) + " bytes";
        return false;
    }
    const bool read = ReadMD3FromMemory(bytes.data(), bytes.size(), name);
    FileName = fileName;
    return read;
}

bool TMD3Model::ReadMD3FromMemory(const uint8_t* data, size_t size, const std::string& label) {
    Clear();
    // The loader leaves an empty file for a missing asset and has reported that already.
    if (size == 0) return false;
    try {
        // The header reads below take 4 + 4 + 64 + 9 * 4 = 108 bytes, so this one test covers them
        // all.
        if (size < kMd3HeaderBytes) throw TReadError("file shorter than the header");
        TByteReader in(data, size);
        TMD3Header h;
        h.Ident = ReadIdent(in);
        h.Version = in.I32le();
        h.Name = in.FixedString(kMd3NameBytes);
        h.Flags = in.I32le();
        h.FrameCount = in.I32le();
        h.TagCount = in.I32le();
        h.SurfaceCount = in.I32le();
        h.SkinCount = in.I32le();
        h.FramesOffset = in.I32le();
        h.TagsOffset = in.I32le();
        h.SurfacesOffset = in.I32le();
        h.EndOffset = in.I32le();
        // The cast matters because toupper is undefined for negative char values other than EOF.
        for (size_t i = 0; i < 4; ++i)
            if (std::toupper(static_cast<unsigned char>(h.Ident[i])) != kMd3Ident[i])
                throw TReadError("not an MD3 model");
        if (h.Version != kMd3Version)
            throw TReadError("version " + std::to_string(h.Version) + " (only 15 is read)");
        if (h.FrameCount < 0 || h.TagCount < 0 || h.SurfaceCount < 0) throw TReadError("negative count");
        if (h.SurfaceCount > kMd3MaxSurfaces)
            throw TReadError(std::to_string(h.SurfaceCount) + " surfaces, more than 256");
        // The claimed end may fall short of the real size, so trailing bytes are accepted; no
        // later step navigates by it.
        if (h.EndOffset < 0 || size_t(h.EndOffset) > size) throw TReadError("end offset beyond end of file");

        // Frames follow the header and tags follow the frames, whatever the header's offsets say.
        if (!BlockFits(size, in.Position(), 0, h.FrameCount, kMd3FrameBytes))
            throw TReadError("frame records beyond end of file");
        Frames.resize(size_t(h.FrameCount));
        for (TMD3Frame& frame : Frames) {
            frame.BoundsMin = ReadVector(in);
            frame.BoundsMax = ReadVector(in);
            frame.Origin = ReadVector(in);
            frame.Radius = in.F32le();
            frame.Name = in.FixedString(kMd3FrameNameBytes);
        }
        if (!BlockFits(size, in.Position(), 0, int64_t(h.FrameCount) * h.TagCount, kMd3TagBytes))
            throw TReadError("tag records beyond end of file");
        // Tag t of frame f is element f * TagCount + t: with 3 tags per frame, tag 1 of frame 2 is
        // element 7.
        Tags.resize(size_t(h.FrameCount) * size_t(h.TagCount));
        for (TMD3Tag& tag : Tags) {
            tag.Name = in.FixedString(kMd3NameBytes);
            tag.Origin = ReadVector(in);
            for (auto& axis : tag.Axes) axis = ReadVector(in);
        }
        // The surface start is tracked apart from the cursor, because ReadSurface leaves the
        // cursor behind the vertex records, which need not be the surface's end. A surface at 1000
        // with EndOffset 500 puts the next at 1500.
        size_t start = in.Position();
        Surfaces.reserve(size_t(h.SurfaceCount));
        for (int s = 0; s < h.SurfaceCount; ++s) {
            Surfaces.push_back(ReadSurface(in, start, s, h.FrameCount));
            start += size_t(Surfaces.back().Header.EndOffset);
        }
        if (!in.Ok()) throw TReadError("truncated");
        Header = h;
    } catch (const TReadError& failure) {
        // Drops the records read before the fault, and must precede the message because Clear
        // empties ReadFailure.
        Clear();
        ReadFailure = label + ": " + failure.what();
        return false;
    }
    // Lowered only now, since the surfaces were checked against the full count. A file of 10
    // frames ends with FrameCount 9 while Frames still holds 10. A file of one frame reads
    // successfully but gives 0, so SelectFrame refuses it.
    --Header.FrameCount;
    FirstFrame = 0;
    FrameCount = Header.FrameCount;
    return true;
}

bool TMD3Model::SelectFrame(float frameValue, bool loopModel) {
    if (FrameCount <= 0) return false;
    // A track value is finite and inside the parameter's range; the guards keep a damaged track
    // from selecting a frame that is not there.
    const float rounded = std::isfinite(frameValue) ? std::nearbyint(frameValue) : 0.0f;
    // Limits the value before the cast, as converting a float beyond the integer's range is
    // undefined; 2e9 also fits the int32_t used for CurrentFrame.
    int64_t frame = rounded < 0 ? 0 : rounded > 2e9f ? int64_t(2e9) : int64_t(rounded);
    // Values past the end wrap around: with FrameCount 9, 9 becomes 0 and 20 becomes 2.
    if (frame >= FrameCount) frame %= FrameCount;
    // The loop model's frame 0 is its resting pose, outside the cycle.
    if (loopModel && frame < 1) frame = 1;
    CurrentFrame = int32_t(frame);
    NextFrame = CurrentFrame + 1 == FrameCount ? FirstFrame : CurrentFrame + 1;
    return true;
}
