#pragma once
// Fixtures for the MD3, overlay, flip-book and fire tests: models stated in a few lines and written
// with the model writer, constant parameter tracks, a scratch asset folder with its loader, and a
// parser for the recorder's call texts.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/Loader.h"
#include "effects/Effect.h"
#include "assets/Md3Writer.h"

namespace md3fixtures {

// A model whose one surface is a triangle (or quad, with quad = true) that frame f moves to x = f:
// vertex i of frame f sits at (f, Y[i], Z[i]) so the drawn x names the frame. Every vertex carries
// the normal bytes given and texture coordinates (i / 4, 0.25).
inline std::vector<uint8_t> MakeModel(int frameCount, std::array<char, 4> ident = {'I', 'D', 'P', '3'},
                                      int32_t version = 15, uint8_t normalLow = 0, uint8_t normalHigh = 0,
                                      int16_t unitsPerStep = 64, int tagCount = 1, int surfaceCount = 1) {
    TMD3Header header;
    header.Ident = ident;
    header.Version = version;
    header.Name = "fixture";
    std::vector<TMD3Frame> frames(static_cast<size_t>(frameCount));
    std::vector<TMD3Tag> tags(size_t(frameCount) * size_t(tagCount));
    for (size_t i = 0; i < tags.size(); ++i) tags[i].Name = "tag_" + std::to_string(i % size_t(tagCount));
    std::vector<TMD3Surface> surfaces(static_cast<size_t>(surfaceCount));
    for (TMD3Surface& mesh : surfaces) {
        mesh.Header.Name = "plate";
        mesh.Shaders = {{"plate.tga", 0}};
        mesh.Triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
        for (int i = 0; i < 4; ++i) mesh.SurfaceTexCoords.push_back({float(i) / 4, 0.25f});
        const int16_t ys[4] = {-1, 1, 1, -1}, zs[4] = {-1, -1, 1, 1};
        for (int f = 0; f < frameCount; ++f)
            for (int i = 0; i < 4; ++i)
                mesh.FrameVertices.push_back({int16_t(f * unitsPerStep), int16_t(ys[i] * unitsPerStep),
                                              int16_t(zs[i] * unitsPerStep), normalLow, normalHigh});
    }
    return WriteMD3(header, frames, tags, surfaces);
}

// Makes the track give value at every time from 0 to 10000 tenths of a second.
inline void SetTrackValue(TEffectParameter& parameter, float value) {
    const float percent = (value - parameter.MinValue) / (parameter.MaxValue - parameter.MinValue) * 100.0f;
    parameter.TrackStart = 0;
    parameter.TrackEnd = 10000;
    parameter.KeyCount = 2;
    parameter.Keys[0] = parameter.Keys[1] = {0, percent};
    parameter.Keys[2] = parameter.Keys[3] = {kTrackTimeSpan, percent};
}

inline void SetTrack(TEffect& effect, const std::string& name, float value) {
    TEffectParameter* parameter = effect.Parameters.Find(name);
    if (!parameter) throw std::runtime_error("no parameter " + name);
    SetTrackValue(*parameter, value);
}

inline void SetEveryTrack(TEffect& effect, float value) {
    for (TEffectParameter& p : effect.Parameters) SetTrackValue(p, std::clamp(value, p.MinValue, p.MaxValue));
}

// A fresh folder of loose asset files with the program-wide loader over it; both go at the end.
class TAssetFolder {
public:
    TAssetFolder() {
        path_ = std::filesystem::temp_directory_path() /
                ("tarvex-md3fire-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(path_);
        Loader = std::make_unique<TLoader>(TAssetSource::Folder(path_.string() + "/"));
    }
    ~TAssetFolder() {
        Loader.reset();
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

// The numbers in a recorded call, "glVertex3f(1, 0.5, 0)" giving {1, 0.5, 0}.
inline std::vector<double> Arguments(const std::string& call) {
    std::vector<double> values;
    const size_t open = call.find('(');
    if (open == std::string::npos) return values;
    const char* p = call.c_str() + open + 1;
    while (*p && *p != ')') {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) break;
        values.push_back(v);
        p = end;
        while (*p == ',' || *p == ' ') ++p;
    }
    return values;
}

}  // namespace md3fixtures
