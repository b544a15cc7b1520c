#pragma once
// Small module builders for the music tests: a song stated in a few lines, loaded from memory.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "music/ModuleWriter.h"
#include "music/ModulePlayer.h"

// 8-bit mono sample data from signed values.
inline std::vector<uint8_t> Bytes8(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(int8_t(v)));
    return out;
}

// 16-bit little-endian sample data from signed values.
inline std::vector<uint8_t> Bytes16(const std::vector<int>& values) {
    std::vector<uint8_t> out;
    for (int v : values) {
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t((v >> 8) & 0xFF));
    }
    return out;
}

inline TSampleDescription PlainSample(size_t length, uint8_t volume = 64, uint16_t c4Rate = kDmfReferenceRate) {
    TSampleDescription sample;
    sample.Name = "tone";
    sample.Data.resize(length);
    for (size_t i = 0; i < length; ++i) sample.Data[i] = uint8_t(int8_t((i * 37) % 200 - 100));
    sample.Volume = volume;
    sample.C4Rate = c4Rate;
    return sample;
}

// One pattern of `rows` rows and `tracks` tracks, order list {0}, one sample of 4000 bytes.
inline TModuleDescription SimpleModule(int rows = 16, int tracks = 1) {
    TModuleDescription module;
    module.SongName = "test song";
    module.Orders = {0};
    TPatternDescription pattern;
    pattern.RowCount = rows;
    pattern.Tracks.assign(size_t(tracks), std::vector<TSector>(size_t(rows)));
    module.Patterns.push_back(pattern);
    module.Samples.push_back(PlainSample(4000));
    return module;
}

inline std::unique_ptr<TModulePlayer> LoadModule(const std::vector<uint8_t>& bytes) {
    auto dmf = std::make_unique<TModulePlayer>();
    dmf->LoadFromMemory(bytes.data(), bytes.size(), "memory.dmf");
    return dmf;
}

inline std::unique_ptr<TModulePlayer> LoadModule(const TModuleDescription& module) { return LoadModule(WriteDmf(module)); }
