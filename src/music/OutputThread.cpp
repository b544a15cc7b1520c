// The feeding thread of the wave-out output (TOutputThread of music/DeviceOutput.h), on systems
// that run threads of the program's own.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <string>

#include "engine/Console.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"

namespace {

constexpr auto kQueueFullSleep = std::chrono::milliseconds(2);
constexpr const char* kOutputStoppedMessage = "Sound output stopped: ";

// Only the feeding thread writes the maximum, so load and store need no compare-exchange.
void RecordMaximum(std::atomic<int64_t>& maximum, std::chrono::steady_clock::duration duration) {
    const int64_t microseconds = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    if (microseconds > maximum.load(std::memory_order_relaxed)) maximum.store(microseconds, std::memory_order_relaxed);
}

}  // namespace

TOutputThread::TOutputThread(TModulePlayer* module, TWaveOutPlayer* player, int32_t maxQueued,
                                             int32_t blockBytes)
    : Module(module), Player(player), MaxQueued(maxQueued), BlockBytes(blockBytes) {}

TOutputThread::~TOutputThread() {
    Terminate();
    WaitFor();
}

void TOutputThread::Resume() {
    if (!thread_.joinable() && !finished_) thread_ = std::thread(&TOutputThread::Execute, this);
}

void TOutputThread::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

void TOutputThread::Execute() {
    // A device that failed raises from Flush or Write; that ends the feeding and nothing else: the
    // program goes on without sound, as with no device, and the console says why.
    try {
        const platform::TThreadPriorityResult priority = platform::RaiseCurrentThreadToTimeCritical();
        PriorityRealTime = priority.RealTime;
        PriorityLevel = priority.Level;
        Player->Flush();
        Block = std::make_unique<uint8_t[]>(size_t(std::max<int32_t>(BlockBytes, 0)));
        std::chrono::steady_clock::time_point lastWrite{};
        for (;;) {
            while (TWaveOutPlayer::InFlight.load() > MaxQueued && !terminated_) {
                const auto sleepStart = std::chrono::steady_clock::now();
                std::this_thread::sleep_for(kQueueFullSleep);
                RecordMaximum(MaxSleepMicroseconds, std::chrono::steady_clock::now() - sleepStart);
            }
            if (Module != nullptr)
                Module->Render(Block.get(), BlockBytes);
            else
                std::memset(Block.get(), 0, size_t(std::max<int32_t>(BlockBytes, 0)));
            Player->Write(Block.get(), BlockBytes);
            const auto now = std::chrono::steady_clock::now();
            if (BlocksWritten.fetch_add(1) > 0) RecordMaximum(MaxWriteGapMicroseconds, now - lastWrite);
            lastWrite = now;
            if (terminated_) break;
        }
        Player->Reset();
    } catch (const std::exception& error) {
        Log(std::string(kOutputStoppedMessage) + error.what());
    } catch (...) {
        Log(std::string(kOutputStoppedMessage) + "unknown failure");
    }
    finished_ = true;
}

