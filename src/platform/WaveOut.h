#pragma once
// The wave-out device: PCM blocks are handed over in headers the caller owns, played in the order
// they were written, and handed back one by one through a callback once the device has consumed
// them. The real device sits on an SDL2 audio device; tests put a device of their own behind the
// same calls with SetWaveOutOpener.
//
// Threads: Open, Prepare, Unprepare, Write, Reset and Close come from the caller's threads (one at
// a time per device). The "block done" callback comes from the device's own thread; it must not
// block, allocate or call back into the device.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Results of the device calls. A failure is returned, never thrown and never logged here: the
// caller decides what it means (the player closes the device and the program goes on silent).
enum class TWaveOutResult {
    Ok,
    NoDevice,       // no sound device could be opened, not even the silent one
    NotPrepared,    // a header was written before it was prepared
    StillPlaying,   // a header in the device's queue was written or unprepared again
    BadFormat,      // a format the device does not take
    InvalidHeader,  // a header without data
};

// What opening a device gave. When the default driver could not open and the silent one stands
// in, the open succeeds with FellBack set and FallbackReason saying why the default one failed.
struct TWaveOutOpenResult {
    TWaveOutResult Result = TWaveOutResult::Ok;
    bool FellBack = false;
    std::string FallbackReason;
};

struct TWaveFormat {
    int32_t Rate = 44100;  // frames per second
    int32_t Bits = 16;     // per sample: 8 (unsigned) or 16 (signed, little-endian)
    int32_t Channels = 2;  // 1 or 2
};

// Header flags, kept by the device.
constexpr uint32_t kWaveHeaderDone = 1;      // consumed and handed back
constexpr uint32_t kWaveHeaderPrepared = 2;
constexpr uint32_t kWaveHeaderInQueue = 16;  // written and not yet handed back

struct TWaveHeader {
    uint8_t* Data = nullptr;
    uint32_t BufferLength = 0;      // bytes of Data to play
    std::atomic<uint32_t> User{0};  // the caller's own marker; the device never touches it
    std::atomic<uint32_t> Flags{0};
    TWaveHeader* Next = nullptr;     // the device's queue link
};

enum class TWaveOutMessage { Open, Close, Done };

// Done carries the header handed back; Open and Close carry none.
using WaveOutCallback = void (*)(TWaveOutMessage message, void* instance, TWaveHeader* header);

class TWaveOutDevice {
public:
    virtual ~TWaveOutDevice() = default;
    virtual TWaveOutResult Prepare(TWaveHeader& header) = 0;
    virtual TWaveOutResult Unprepare(TWaveHeader& header) = 0;
    // Appends the header to the play queue; playback starts with the first header written.
    virtual TWaveOutResult Write(TWaveHeader& header) = 0;
    // Stops playback and hands every queued header back (Done) before it returns.
    virtual TWaveOutResult Reset() = 0;
    // Hands back what is still queued, stops the device and sends Close. Nothing plays afterwards.
    virtual TWaveOutResult Close() = 0;
    // Device blocks that found no queued header once playback had started (each played silence).
    virtual uint64_t UnderrunCount() const { return 0; }
    // Bytes of silence played for lack of a queued header.
    virtual uint64_t SilenceBytes() const { return 0; }
    // Bytes of written blocks played so far (a block cut short by Reset counts what was played).
    virtual uint64_t PlayedBytes() const { return 0; }
};

// Opens the default output for the format. On success `device` holds the device and Open has been
// sent through the callback.
TWaveOutOpenResult WaveOutOpen(std::unique_ptr<TWaveOutDevice>& device, const TWaveFormat& format,
                               WaveOutCallback callback, void* instance);

using WaveOutOpener = std::function<TWaveOutOpenResult(std::unique_ptr<TWaveOutDevice>& device,
                                                       const TWaveFormat& format, WaveOutCallback callback,
                                                       void* instance)>;
// Puts another device behind WaveOutOpen (an empty opener restores the sound device) and returns the
// one that was installed. Not for use while a device is being opened on another thread.
WaveOutOpener SetWaveOutOpener(WaveOutOpener opener);

// The SDL2 device itself: the default audio driver, or SDL's silent "dummy" driver when the default
// one cannot open (no sound card), with the default one's failure as the FallbackReason.
TWaveOutOpenResult OpenSdlWaveOut(std::unique_ptr<TWaveOutDevice>& device, const TWaveFormat& format,
                                  WaveOutCallback callback, void* instance);

// For a system that runs no threads of the program's own (a browser page): the device's callback,
// on the main thread, first runs `feed`, which writes the blocks the callback is about to play, and
// the device asks for `bufferFrames` frames at a time, enough to bridge the longest stretch the
// main thread spends drawing a frame. Set before the device opens; an empty feed restores the
// device's own buffer size and a callback that only plays what was written.
void SetWaveOutFeed(std::function<void()> feed, uint16_t bufferFrames);

// The SDL audio driver in use ("pulseaudio", "alsa", "dummy", ...), or "none" when audio is not
// running.
std::string WaveOutDriverName();

}  // namespace platform
