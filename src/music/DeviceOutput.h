#pragma once
// TDeviceOutput: the wave-out output. A feeding thread pulls fixed-size blocks from the module's
// Render and writes them to a TWaveOutPlayer, keeping at most MaxQueued + 1 blocks in flight. Until
// the song plays, Render gives silence, so the device is fed from StartOutput on.
//
// Threads: Setup, StartOutput, StopOutput and destruction run on the main thread; the feeding
// thread owns Block and is the only caller of the player's Write, Flush and Reset while it runs.
// StopOutput waits for the feeding thread and so must never be called from it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "music/WaveOutPlayer.h"
#include "music/MusicOutput.h"
#include "platform/ThreadPriority.h"

class TModulePlayer;

class TOutputThread {
public:
    // Created suspended: nothing runs until Resume.
    TOutputThread(TModulePlayer* module, TWaveOutPlayer* player, int32_t maxQueued, int32_t blockBytes);
    // Terminates and waits, should the owner not have done so.
    ~TOutputThread();
    TOutputThread(const TOutputThread&) = delete;
    TOutputThread& operator=(const TOutputThread&) = delete;

    void Resume();
    // Asks the loop to end after its current block.
    void Terminate() { terminated_ = true; }
    void WaitFor();
    bool Terminated() const { return terminated_; }
    // The body has ended, normally or through an exception (a device that failed).
    bool Finished() const { return finished_; }

    TModulePlayer* Module;
    TWaveOutPlayer* Player;
    int32_t MaxQueued;
    int32_t BlockBytes;
    std::unique_ptr<uint8_t[]> Block;  // BlockBytes bytes, allocated by the thread

    // What the feeding thread measured, for tools that report it.
    std::atomic<uint64_t> BlocksWritten{0};
    std::atomic<int64_t> MaxWriteGapMicroseconds{0};  // longest time between two writes
    // Longest time one 2 ms sleep of a full queue really took: how late the thread wakes up, apart
    // from the time the device takes to hand blocks back.
    std::atomic<int64_t> MaxSleepMicroseconds{0};
    std::atomic<bool> PriorityRealTime{false};
    std::atomic<int> PriorityLevel{0};  // real-time priority, or the nice value

private:
    void Execute();

    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

class TDeviceOutput : public TMusicOutput {
public:
    explicit TDeviceOutput(TModulePlayer* module) : TMusicOutput(module) {}
    // Stops the thread first, then closes the device with the player.
    ~TDeviceOutput() override;

    // Opens the device at the mixer's format: 44100 frames per second, 16 bits, stereo. blockBytes
    // is held to 1..65535, the range of the player's buffer size.
    void Setup(int32_t blockBytes, int32_t maxQueued);
    // Starts the feeding thread; a second call, or one before Setup, does nothing.
    void StartOutput() override;
    // Ends the feeding thread after one more block and waits for it; nothing when not running.
    void StopOutput() override;

    bool Running = false;  // the thread exists
    std::unique_ptr<TWaveOutPlayer> Player;
    int32_t BlockBytes = 0;  // bytes per block handed to the device
    int32_t MaxQueued = 0;   // blocks in flight above which the thread waits
    std::unique_ptr<TOutputThread> Thread;  // while Running
};
