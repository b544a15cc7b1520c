// Texture loader costs, side by side in one run:
//   BM_LoadJpegThroughLoader  a 1024 x 1024 JPEG through the asset loader into the RGBA buffer
//   BM_DjpegDecode            the system's djpeg decoding the same file to /dev/null (a process each;
//                             child_cpu_ms is the child's own processor time)
//   BM_DjpegStartup           djpeg on an 8 x 8 picture: the process cost to subtract from the line above
// Compare the loader's CPU column with child_cpu_ms of the decode minus that of the start-up.
//   BM_GenTexture/0..3        the upload with mipmaps on an offscreen SDL context, four ways side by
//                             side: 0 GLU's gluBuild2DMipmaps, 1 GenTexture (our own chain, level by
//                             level), 2 GL_GENERATE_MIPMAP with the base level, 3 our chain alone
//                             without GL (the part a worker thread can take off the GL thread)
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/Loader.h"
#include "assets/TextureImage.h"
#include "engine/GLBinding.h"

extern char** environ;

// OpenGL 1.4's automatic mipmap switch (a texture parameter, no entry point of its own).
constexpr GLenum kGenerateMipmap = 0x8191;

namespace {

namespace fs = std::filesystem;

// A picture with smooth gradients and fine detail, so the decoder does typical work.
bool WriteTestJpeg(const std::string& path, int side) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct encoder;
    jpeg_error_mgr error;
    encoder.err = jpeg_std_error(&error);
    jpeg_create_compress(&encoder);
    jpeg_stdio_dest(&encoder, file);
    encoder.image_width = encoder.image_height = JDIMENSION(side);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 90, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    std::vector<uint8_t> row(size_t(side) * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            seed = seed * 134775813u + 1;
            const int noise = int(seed >> 28);
            row[size_t(x) * 3] = uint8_t((x * 255 / side + noise) & 255);
            row[size_t(x) * 3 + 1] = uint8_t(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.03));
            row[size_t(x) * 3 + 2] = uint8_t((y * 255 / side + ((x / 8 + y / 8) % 2) * 40) & 255);
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&encoder, &pointer, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    return std::fclose(file) == 0;
}

struct TFiles {
    fs::path folder = fs::temp_directory_path() / ("tarvex-textures-bench-" + std::to_string(getpid()));
    std::string large, tiny;
    TFiles() {
        fs::create_directories(folder);
        large = (folder / "picture.jpg").string();
        tiny = (folder / "tiny.jpg").string();
        if (!WriteTestJpeg(large, 1024) || !WriteTestJpeg(tiny, 8)) std::abort();
    }
    ~TFiles() { fs::remove_all(folder); }
};

TFiles& TestFiles() {
    static TFiles files;
    return files;
}

void BM_LoadJpegThroughLoader(benchmark::State& state) {
    Loader = std::make_unique<TLoader>(TAssetSource::Folder(TestFiles().folder.string() + "/"));
    TTextureImage texture;
    for (auto _ : state) {
        if (!texture.LoadImage("picture.jpg")) state.SkipWithError("the picture did not load");
        benchmark::DoNotOptimize(texture.Image);
    }
    Loader.reset();
}
BENCHMARK(BM_LoadJpegThroughLoader)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void RunDjpeg(benchmark::State& state, const std::string& file) {
    std::string program = "djpeg", outFlag = "-outfile", out = "/dev/null";
    std::string input = file;
    char* arguments[] = {program.data(), outFlag.data(), out.data(), input.data(), nullptr};
    double childSeconds = 0;
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawnp(&child, "djpeg", nullptr, nullptr, arguments, environ) != 0) {
            state.SkipWithError("djpeg is not installed");
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("djpeg failed");
        childSeconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    // The child's own processor time: on a loaded machine the wall time mostly measures waiting.
    state.counters["child_cpu_ms"] =
        benchmark::Counter(childSeconds * 1000, benchmark::Counter::kAvgIterations);
}

void BM_DjpegDecode(benchmark::State& state) { RunDjpeg(state, TestFiles().large); }
BENCHMARK(BM_DjpegDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DjpegStartup(benchmark::State& state) { RunDjpeg(state, TestFiles().tiny); }
BENCHMARK(BM_DjpegStartup)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GenTexture(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        state.SkipWithError(SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    BindOpenGL(platform::kOpenGLLibraryFile);
    BindGLU(platform::kGLULibraryFile);
    Loader = std::make_unique<TLoader>(TAssetSource::Folder(TestFiles().folder.string() + "/"));
    {
        TTextureImage texture("picture.jpg");
        texture.MirrorHorizontal();
        texture.FlipVertical();
        const GLsizei side = GLsizei(texture.Width), height = GLsizei(texture.Height);
        GLuint name = 0;
        for (auto _ : state) {
            // Every way uploads into a new texture, as the load does.
            if (state.range(0) == 0 || state.range(0) == 2) {
                if (name != 0) GL.glDeleteTextures(1, &name);
                GL.glGenTextures(1, &name);
                GL.glBindTexture(GL_TEXTURE_2D, name);
            }
            switch (state.range(0)) {
                case 0:
                    GLU.gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, side, height, GL_RGBA, GL_UNSIGNED_BYTE, texture.Image);
                    break;
                case 1: texture.GenTexture(); break;
                case 2:
                    GL.glTexParameteri(GL_TEXTURE_2D, kGenerateMipmap, GL_TRUE);
                    GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture.Image);
                    GL.glTexParameteri(GL_TEXTURE_2D, kGenerateMipmap, GL_FALSE);
                    break;
                default: benchmark::DoNotOptimize(MakeMipmapChain(texture.Image, texture.Width, texture.Height)); break;
            }
            GL.glFinish();
        }
        if (name != 0) GL.glDeleteTextures(1, &name);
        state.SetLabel(reinterpret_cast<const char*>(GL.glGetString(GL_RENDERER)));
    }
    Loader.reset();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_GenTexture)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
