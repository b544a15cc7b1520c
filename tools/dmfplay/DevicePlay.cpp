#include "DevicePlay.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ToolCommandLine.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"
#include "platform/StopSignals.h"

namespace {

constexpr int32_t kBlockBytes = 1024;  // the values the demo runs its output with
constexpr int32_t kMaxQueued = 24;
constexpr auto kPollInterval = std::chrono::milliseconds(50);

}  // namespace

int PlayOnDevice(TModulePlayer& dmf, double secondsLimit, int64_t startFrame) {
    // Ctrl+C and kill both end the playing cleanly (main has caught them before SDL starts): the
    // device is closed and the summary printed.
    TDeviceOutput output(&dmf);
    output.Setup(kBlockBytes, kMaxQueued);
    if (output.Player->Handle.load() == nullptr) {
        std::fprintf(stderr, "dmfplay: no sound device could be opened, not even the silent one\n");
        return kExitBadInput;
    }
    // The demo plays on silently without a sound card; a player that cannot be heard has no point,
    // so it says why and stops. Asking for the silent driver by name (SDL_AUDIODRIVER=dummy) is
    // taken as meant: only a fall-back to it is refused.
    const std::string driver = platform::WaveOutDriverName();
    if (output.Player->FellBack) {
        const std::string& reason = output.Player->FallbackReason;
        std::fprintf(stderr, "dmfplay: no sound device to play on (%s); render to a file with --wav OUT.wav\n",
                     reason.c_str());
        return kExitBadInput;
    }
    dmf.PlaySong();
    dmf.SeekTo(startFrame);
    output.StartOutput();
    TOutputThread& thread = *output.Thread;

    const bool showProgress = isatty(STDERR_FILENO);
    const double totalSeconds = dmf.LengthMs / 1000.0;
    // The progress shows where in the song the sound is, a later start included.
    const double startSeconds = double(startFrame) / kDmfOutputRate;
    // What the device has been given and not handed back is still to be heard.
    const auto playedSeconds = [&] {
        const int64_t blocks = int64_t(thread.BlocksWritten.load()) - TWaveOutPlayer::InFlight.load();
        return double(blocks > 0 ? blocks : 0) * kBlockBytes / kDmfBytesPerSecond;
    };
    uint64_t blocksAtSongEnd = 0;
    bool songEnded = false;
    while (!platform::StopSignal() && !thread.Finished()) {
        if (!songEnded && !dmf.Playing()) {
            songEnded = true;
            blocksAtSongEnd = thread.BlocksWritten.load();
        }
        // The song's last blocks are heard once as many blocks again have gone out after them.
        if (songEnded && thread.BlocksWritten.load() > blocksAtSongEnd + uint64_t(kMaxQueued + 1)) break;
        if (secondsLimit >= 0 && playedSeconds() >= secondsLimit) break;
        if (showProgress) std::fprintf(stderr, "\r%7.1f s / %.1f s", startSeconds + playedSeconds(), totalSeconds);
        std::this_thread::sleep_for(kPollInterval);
    }
    const bool deviceFailed = thread.Finished();
    const double seconds = playedSeconds();
    const int64_t maxGapMicroseconds = thread.MaxWriteGapMicroseconds.load();
    const int64_t maxSleepMicroseconds = thread.MaxSleepMicroseconds.load();
    const platform::TThreadPriorityResult priority{thread.PriorityRealTime.load(), thread.PriorityLevel.load()};
    output.StopOutput();
    dmf.StopSong();
    const uint64_t underruns = output.Player->UnderrunCount();
    if (showProgress) std::fprintf(stderr, "\r%7.1f s / %.1f s\n", startSeconds + seconds, totalSeconds);
    if (deviceFailed) {
        std::fprintf(stderr, "dmfplay: the sound device failed while playing\n");
        return kExitBadInput;
    }
    std::printf("played: %.1f s of %.1f s, from %.1f s to %.1f s of the song%s\n", seconds, totalSeconds, startSeconds,
                startSeconds + seconds, platform::StopSignal() ? " (interrupted)" : "");
    std::printf("driver: %s\n", driver.c_str());
    std::printf("underruns: %llu\n", static_cast<unsigned long long>(underruns));
    std::printf("longest gap between writes: %.2f ms\n", double(maxGapMicroseconds) / 1000.0);
    std::printf("longest 2 ms sleep on a full queue: %.2f ms\n", double(maxSleepMicroseconds) / 1000.0);
    std::printf("feeding thread priority: %s\n", platform::DescribeThreadPriority(priority).c_str());
    return kExitOk;
}
