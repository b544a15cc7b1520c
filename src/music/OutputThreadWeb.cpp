// The wave-out output's feeding (TOutputThread of music/DeviceOutput.h) on a system without threads
// of the program's own, a browser page: no thread is started. The sound device's callback, which the
// browser runs on the main thread between frames, first tops the queue up to MaxQueued + 1 blocks
// and then plays from it, so the mixer runs exactly when the device needs sound.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <string>

#include "engine/Console.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"
#include "platform/WaveOut.h"

namespace {

// 4096 frames are 93 ms at 44100 Hz: the callback comes that seldom, and a frame that keeps the main
// thread busy for less than that costs no sound.
constexpr uint16_t kCallbackFrames = 4096;
constexpr const char* kOutputStoppedMessage = "Sound output stopped: ";

// The output being fed; null while none runs. Atomic for the native test that runs this feeding on
// SDL's audio thread; a page has the one thread.
std::atomic<TOutputThread*> feeding{nullptr};

void Stopped(const std::string& why) {
    feeding = nullptr;
    Log(std::string(kOutputStoppedMessage) + why);
}

// On the device's callback. A device that failed raises from Write; that ends the feeding and
// nothing else, as a failed device ends the feeding thread elsewhere.
void Feed() {
    TOutputThread* output = feeding.load();
    if (output == nullptr) return;
    try {
        while (TWaveOutPlayer::InFlight.load() <= output->MaxQueued) {
            if (output->Module != nullptr)
                output->Module->Render(output->Block.get(), output->BlockBytes);
            else
                std::memset(output->Block.get(), 0, size_t(std::max<int32_t>(output->BlockBytes, 0)));
            output->Player->Write(output->Block.get(), output->BlockBytes);
            output->BlocksWritten.fetch_add(1);
        }
    } catch (const std::exception& error) {
        Stopped(error.what());
    } catch (...) {
        Stopped("unknown failure");
    }
}

// Installed before any device opens: the device's block size is chosen at its open.
[[maybe_unused]] const bool feedInstalled = [] {
    platform::SetWaveOutFeed(Feed, kCallbackFrames);
    return true;
}();

}  // namespace

TOutputThread::TOutputThread(TModulePlayer* module, TWaveOutPlayer* player, int32_t maxQueued, int32_t blockBytes)
    : Module(module), Player(player), MaxQueued(maxQueued), BlockBytes(blockBytes) {}

TOutputThread::~TOutputThread() {
    Terminate();
    WaitFor();
}

void TOutputThread::Resume() {
    if (feeding.load() == this || finished_) return;
    try {
        Player->Flush();
        Block = std::make_unique<uint8_t[]>(size_t(std::max<int32_t>(BlockBytes, 0)));
        feeding = this;
    } catch (const std::exception& error) {
        Log(std::string(kOutputStoppedMessage) + error.what());
        finished_ = true;
    }
}

void TOutputThread::WaitFor() {
    if (feeding.load() != this) return;
    // The device's reset waits for a callback under way, so no feeding touches the player after it.
    feeding = nullptr;
    try {
        Player->Reset();
    } catch (const std::exception& error) {
        Log(std::string(kOutputStoppedMessage) + error.what());
    }
    finished_ = true;
}
