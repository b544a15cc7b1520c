// Writes the seed modules of the fuzz corpus with the module writer: small songs that between them
// use every chunk, both tempo commands, every effect, packed and plain samples of all four formats,
// loops and jump points. Run: make_dmf_corpus OUTPUT_FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include "music/ModuleWriter.h"

namespace {

// Generates three small songs from fixed formulas and writes them as seed0.dmf to seed2.dmf, so
// each run yields the same corpus. main asks Song for a variant, Song fills its four sample slots
// through Sample, and WriteDmf turns the description into bytes. The variants share orders and
// notes and differ in message, version and packing.
TSampleDescription Sample(size_t frames, bool wide, bool stereo, bool packed, bool looped) {
    TSampleDescription sample;
    sample.Name = "s";
    sample.Is16Bit = wide;
    sample.Stereo = stereo;
    sample.Packed = packed;
    sample.Looped = looped;
    // Size in bytes, not frames: 16 frames of 16-bit stereo make 64 bytes, so the loop runs from
    // byte 16 to 64 and the second jump point is 32.
    const size_t bytes = frames * (wide ? 2 : 1) * (stereo ? 2 : 1);
    for (size_t i = 0; i < bytes; ++i) sample.Data.push_back(uint8_t((i * 29) ^ (i >> 3)));
    sample.LoopStart = uint32_t(bytes / 4);
    sample.LoopEnd = uint32_t(bytes);
    sample.JumpPoints = {0, int32_t(bytes / 2)};
    return sample;
}

// Variant 0 carries the message, variant 1 has version 6 instead of 8, and variant 2 packs its
// samples.
TModuleDescription Song(int variant) {
    TModuleDescription module;
    module.SongName = "seed";
    module.Composer = "writer";
    module.Message = variant == 0 ? std::string(50, 'm') : "";
    module.Version = uint8_t(variant == 1 ? 6 : 8);
    module.Orders = {0, 1, 0};
    module.LoopEnd = 2;
    for (int p = 0; p < 2; ++p) {
        TPatternDescription pattern;
        pattern.RowCount = 12;
        pattern.BeatByte = uint8_t(0x40 + 0x20 * p);
        pattern.Cell(0, 0) = TSector{1, 37, 0, 0, 0, 0, 0, 7, 20};
        pattern.Cell(1, 1) = TSector{2, 49, 40, 6, 1, 4, 3, 1, 8};
        pattern.Cell(2, 2) = TSector{3, 25, 0, 0x0B, 1, 5, 2, 2, 4};
        pattern.Cell(3, 3) = TSector{4, 60, 0, 0, 0, 0, 0, 0, 0};
        pattern.Cell(0, 4) = TSector{0, 0xB4, 0, 0, 0, 6, 9, 0, 0};
        pattern.Cell(1, 6) = TSector{0, 0xFF, 0, 0, 0, 0, 0, 0, 0};
        pattern.Cell(3, 11) = TSector{0, 0x7F, 0, 0, 0, 0, 0, 0, 0};
        // The first pattern gets command 1 with value 20, the second command 2 with 130, so
        // playing both orders covers both tempo commands.
        pattern.GlobalCell(0) = TGlobalSector{uint8_t(1 + p), uint8_t(p ? 130 : 20)};
        module.Patterns.push_back(pattern);
    }
    const bool packed = variant == 2;
    module.Samples = {Sample(40, false, false, packed, true), Sample(30, true, false, packed, false),
                      Sample(20, false, true, packed, true), Sample(16, true, true, packed, true)};
    return module;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dmf_corpus OUTPUT_FOLDER\n");
        return 2;
    }
    for (int variant = 0; variant < 3; ++variant) {
        const std::vector<uint8_t> bytes = WriteDmf(Song(variant));
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(variant) + ".dmf";
        // The temporary stream closes at the end of the statement, so each file is flushed before
        // the next is built.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return 0;
}
