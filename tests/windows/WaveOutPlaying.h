#pragma once
// Shared by the Windows wave-out tests: the music output played for a number of blocks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"

inline constexpr int32_t kTestBlockBytes = 4096;
inline constexpr int32_t kTestMaxQueued = 8;

// Plays the module until `blocks` blocks went to the device or ten seconds passed; returns the
// bytes the device says it played.
inline uint64_t PlayBlocks(TDeviceOutput& output, TModulePlayer& module, uint64_t blocks) {
    module.PlaySong();
    output.StartOutput();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output.Thread->BlocksWritten < blocks && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(output.Thread->BlocksWritten, blocks);
    output.StopOutput();
    return output.Player->Handle.load() ? output.Player->Handle.load()->PlayedBytes() : 0;
}
