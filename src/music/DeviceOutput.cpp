#include "music/DeviceOutput.h"

#include <algorithm>

#include "music/ModulePlayer.h"

namespace {

constexpr int32_t kMaxBlockBytes = 65535;  // the player's buffer size is 16-bit

}  // namespace

TDeviceOutput::~TDeviceOutput() {
    TDeviceOutput::StopOutput();
}

void TDeviceOutput::Setup(int32_t blockBytes, int32_t maxQueued) {
    // A player still being fed must not be replaced under its thread.
    StopOutput();
    // Clamping comes before the 16-bit cast below: 70000 becomes 65535, where the cast alone would
    // give 4464.
    BlockBytes = std::clamp<int32_t>(blockBytes, 1, kMaxBlockBytes);
    MaxQueued = maxQueued;
    Player = std::make_unique<TWaveOutPlayer>();
    Player->BufferSize = uint16_t(BlockBytes);
    Player->Open(kDmfOutputRate, 16, 2);
}

void TDeviceOutput::StartOutput() {
    if (Running || !Player) return;
    Running = true;
    // The thread holds a raw pointer to the player and its own copies of both numbers, so the
    // player must outlive it and later changes to the fields don't reach it.
    Thread = std::make_unique<TOutputThread>(Module, Player.get(), MaxQueued, BlockBytes);
    Thread->Resume();
}

void TDeviceOutput::StopOutput() {
    if (!Running) return;
    Running = false;
    Thread->Terminate();
    Thread->WaitFor();
    Thread.reset();
}
