// md3dump FILE.md3: reads a model as the mesh animation effect does and prints its header counts
// and, per surface, its counts and the bounds of frame 0 computed from the vertices.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "effects/CharacterEffect.h"
#include "engine/Console.h"

namespace {

void Usage(std::FILE* out) { std::fprintf(out, "usage: md3dump FILE.md3\n"); }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        Usage(stderr);
        return 2;
    }
    const std::string fileName = argv[1];
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) {
        std::fprintf(stderr, "md3dump: %s: no such file\n", fileName.c_str());
        return 1;
    }
    TMD3Model model;
    const size_t firstLine = Console().Count();
    if (!model.ReadMD3(fileName)) {
        const auto lines = Console().Lines();
        const std::string reason = lines.size() > firstLine ? lines.back() : fileName + ": empty file";
        std::fprintf(stderr, "md3dump: %s\n", reason.c_str());
        return 1;
    }
    const TMD3Header& h = model.Header;
    // The reader stores the frame count less the last, never shown frame; the file's count is one more.
    std::printf("ident %.4s version %d frames %d tags %d surfaces %d\n", h.Ident.data(), h.Version, h.FrameCount + 1,
                h.TagCount, h.SurfaceCount);
    for (size_t s = 0; s < model.Surfaces.size(); ++s) {
        const TMesh& surface = model.Surfaces[s];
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
    return 0;
}
