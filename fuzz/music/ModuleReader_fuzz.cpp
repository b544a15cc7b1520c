// The module reader on hostile bytes: every chunk, the sample unpacker, and then a few blocks of
// playback, so that positions, lengths and loops taken from the file also reach the mixer.
#include <cstddef>
#include <cstdint>

#include "music/ModulePlayer.h"

namespace {
// One player for all inputs: its mixing buffers are large, and allocating them for every input
// under the address sanitizer costs more than the rest of the run. Before each input the playback
// state a new player starts with is restored, so that every input replays on its own.
TModulePlayer& FreshPlayer() {
    static TModulePlayer* player = new TModulePlayer();
    TModulePlayer& dmf = *player;
    dmf.Unload();
    dmf.ResetPlayback();
    return dmf;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TModulePlayer* dmf = &FreshPlayer();
    dmf->LoadFromMemory(data, size, "fuzz.dmf");
    // A module without its end chunk plays nothing; force the song on to reach the mixer anyway.
    dmf->Loaded = true;
    dmf->PlaySong();
    static uint8_t block[4096];
    for (int i = 0; i < 8; ++i) dmf->Render(block, sizeof block);
    return 0;
}
