// md3dump FILE.md3: reads a model through the reader the character effect uses and prints its
// header counts and, per surface, its counts and the bounds of frame 0 computed from the vertices.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "ToolCommandLine.h"
#include "assets/Md3Model.h"

namespace {

constexpr const char* kUsage = "usage: md3dump FILE.md3\n";

int Dump(const TToolArguments& arguments) {
    if (arguments.Positional().size() != 1)
        throw TUsageError(arguments.Positional().empty() ? "no model given" : "one model at a time");
    const std::string fileName = arguments.Positional()[0];
    RequireInputFile(fileName);
    TMD3Model model;
    if (!model.ReadMD3(fileName)) throw TInputError(model.ReadFailure.empty() ? fileName + ": empty file" : model.ReadFailure);
    const TMD3Header& h = model.Header;
    // The reader stores the frame count less the last, never shown frame; the file's count is one more.
    std::printf("ident %.4s version %d frames %d tags %d surfaces %d\n", h.Ident.data(), h.Version, h.FrameCount + 1,
                h.TagCount, h.SurfaceCount);
    for (size_t s = 0; s < model.Surfaces.size(); ++s) {
        const TMD3Surface& surface = model.Surfaces[s];
        const TMD3SurfaceHeader& sh = surface.Header;
        std::printf("surface %zu \"%s\" frames %d vertices %d triangles %d", s, sh.Name.c_str(), sh.FrameCount,
                    sh.VertexCount, sh.TriangleCount);
        if (sh.VertexCount == 0 || sh.FrameCount == 0) {
            std::printf(" bounds none\n");
            continue;
        }
        float low[3], high[3];
        for (int c = 0; c < 3; ++c) {
            low[c] = std::numeric_limits<float>::max();
            high[c] = std::numeric_limits<float>::lowest();
        }
        for (int i = 0; i < sh.VertexCount; ++i) {
            const TMD3Vertex& v = surface.FrameVertices[size_t(i)];
            const float p[3] = {v.X * kMd3PositionScale, v.Y * kMd3PositionScale, v.Z * kMd3PositionScale};
            for (int c = 0; c < 3; ++c) {
                low[c] = std::min(low[c], p[c]);
                high[c] = std::max(high[c], p[c]);
            }
        }
        std::printf(" bounds (%g %g %g)-(%g %g %g)\n", low[0], low[1], low[2], high[0], high[1], high[2]);
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"md3dump", kUsage, {}}, argc, argv, Dump);
}
