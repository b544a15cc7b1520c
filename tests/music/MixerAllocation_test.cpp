// Render runs on the audio thread and must never allocate: counted with a replaced operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "MusicFixtures.h"

namespace {
// Counts for the whole process; it is atomic because operator new may be called from more than one
// thread.
std::atomic<long> allocationCount{0};

// operator new must return a usable pointer even for size 0, where malloc may return null, so at
// least one byte is requested.
void* CountedAllocate(size_t size) {
    ++allocationCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void Release(void* p) noexcept { std::free(p); }
}  // namespace

// These replace the global operators for the whole test program. Every form goes through malloc
// and free, so memory from one of them can be released by its matching delete.
void* operator new(size_t size) { return CountedAllocate(size); }
void* operator new[](size_t size) { return CountedAllocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace {

TEST(ModuleRender, NeverAllocates) {
    // 32 tracks, every voice busy with a looped sample of one of the four formats, tempo changes.
    TModuleDescription module = SimpleModule(64, kDmfMaxTracks);
    module.Samples.clear();
    for (int s = 0; s < 4; ++s) {
        TSampleDescription sample = PlainSample(6000);
        // The two low bits of s give the four formats: 8-bit mono, 16-bit mono, 8-bit stereo and
        // 16-bit stereo.
        sample.Is16Bit = s & 1;
        sample.Stereo = s & 2;
        sample.Looped = true;
        sample.LoopStart = 1000;
        sample.LoopEnd = 6000;
        module.Samples.push_back(sample);
    }
    for (int t = 0; t < kDmfMaxTracks; ++t) {
        module.Patterns[0].Cell(t, 0) = TSector{.Instrument = uint8_t(1 + t % 4), .Note = uint8_t(20 + t),
                .VolEffect = kVolSlideUp, .VolParam = 2};
        module.Patterns[0].Cell(t, 32) = TSector{.Note = 0xB0, .NoteEffect = kNoteSlideToNote, .NoteParam = 8};
    }
    module.Patterns[0].GlobalCell(16) = TGlobalSector{.Command = kGlobalBpm, .Param = 140};
    module.Patterns[0].GlobalCell(40) = TGlobalSector{.Command = kGlobalTickRate, .Param = 2};  // a tick of 58800 bytes
    module.Orders = {0, 0, 0};
    module.LoopEnd = 2;
    auto dmf = LoadModule(module);
    ASSERT_TRUE(dmf->Loaded);
    dmf->PlaySong();

    static uint8_t block[kDmfMaxBytesPerTick];
    int activeMost = 0;
    // Read after loading and PlaySong, which are free to allocate; from here to the second reading
    // nothing but rendering and the voice count runs.
    const long before = allocationCount.load();
    for (int i = 0; i < 3000 && dmf->Playing(); ++i) {
        dmf->Render(block, 1024);
        activeMost = std::max(activeMost, dmf->ActiveVoiceCount());
    }
    dmf->Render(block, kDmfMaxBytesPerTick / 2);
    const long during = allocationCount.load() - before;
    // Without this the test could pass on silence: it proves that all tracks were sounding at once
    // while the allocations were counted.
    EXPECT_EQ(activeMost, kDmfMaxTracks);
    EXPECT_EQ(during, 0);
}

}  // namespace
