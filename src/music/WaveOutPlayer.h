#pragma once
// TWaveOutPlayer: plays byte blocks on the wave-out device without blocking. Each piece written is
// copied into a header of its own and submitted; the device hands the header back through its
// callback once played, and the header is reused for a later piece.
//
// Threads: construction, Open and destruction run on the main thread; Write, Flush, Reset and
// Close on the feeding thread. The device callback runs on the device's thread and touches only a
// handed-back header's user field, InFlight, State and Handle, which are therefore atomic. A header
// is reused only after the callback has set its user field back to 0.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/Exceptions.h"
#include "platform/WaveOut.h"

constexpr int kWaveOutHeaderSlots = 1000;
// Far more than ever needed: the feeding thread keeps about 26 headers busy. A count this high means
// the device has stopped handing headers back.
constexpr int kWaveOutMaxBuffers = 998;
constexpr uint32_t kWaveHeaderFree = 0;
constexpr uint32_t kWaveHeaderInUse = 0x80000000u;  // written and not yet handed back

inline constexpr const char* kNoOutputDeviceMessage = "Kein Ausgabegerät geöffnet";
inline constexpr const char* kMaxBuffersMessage = "TAsyncPlayer.Write: WaveOutMaxBuffers überschritten";

class TWaveOutPlayerError : public TException {
public:
    using TException::TException;
};

// One header with its own data block of BufferSize bytes.
struct TWaveBlock {
    platform::TWaveHeader Header;
    std::unique_ptr<uint8_t[]> Data;
    uint16_t Capacity = 0;  // bytes of Data: BufferSize when the block was made
};

class TWaveOutPlayer {
public:
    TWaveOutPlayer();
    ~TWaveOutPlayer();
    TWaveOutPlayer(const TWaveOutPlayer&) = delete;
    TWaveOutPlayer& operator=(const TWaveOutPlayer&) = delete;

    // Opens the device for PCM at rate frames per second, bits per sample and channels, in the
    // queue-only mode until Flush. When the silent driver has to stand in for the default one, says
    // so on the console.
    void Open(int32_t rate, int32_t bits, int32_t channels);
    // Queues length bytes, split into pieces of at most BufferSize. Raises kNoOutputDeviceMessage
    // without a device and kMaxBuffersMessage (after closing the device) when every one of
    // kWaveOutMaxBuffers headers is still in use.
    void Write(const uint8_t* data, int32_t length);
    // Leaves the queue-only mode and submits what was queued, in table order.
    void Flush();
    // Stops the device (every submitted header comes back) and frees all headers.
    void Reset();
    // Reset, then closes the device.
    void Close();
    // After a device call: a failure closes the device and sets ErrorFlag.
    void CheckError();

    // Device blocks that found nothing queued, on every device this player has opened.
    uint64_t UnderrunCount() const;
    // Bytes of silence those blocks played in place of data.
    uint64_t SilenceBytes() const;

    platform::TWaveOutResult LastError = platform::TWaveOutResult::Ok;  // of the last device open or write
    // Whether the silent driver stands in for the default sound device since the last open, and why
    // that device could not be opened.
    bool FellBack = false;
    std::string FallbackReason;
    std::atomic<uint8_t> State{0};  // 0 closed, 1 open and idle, 2 playing
    uint16_t BufferSize = 1024;     // bytes of each header's data block
    std::atomic<platform::TWaveOutDevice*> Handle{nullptr};  // null when no device is open
    int32_t HeaderCount = 0;        // headers allocated, in slots 0 to HeaderCount - 1
    std::unique_ptr<std::array<std::unique_ptr<TWaveBlock>, kWaveOutHeaderSlots>> Headers;
    bool Deferred = false;          // Write fills headers without submitting them

    // Shared by all players: blocks written and not yet handed back, and whether the last device
    // call failed.
    static std::atomic<int32_t> InFlight;
    static std::atomic<bool> ErrorFlag;

private:
    static void DeviceCallback(platform::TWaveOutMessage message, void* instance, platform::TWaveHeader* header);
    // Submits one header; false when the device failed and has been closed.
    bool Submit(TWaveBlock& block);
    TWaveBlock* FreeBlock() const;

    // Owns the device Handle points to. The lock keeps UnderrunCount, asked from any thread, off a
    // device being closed.
    std::unique_ptr<platform::TWaveOutDevice> device_;
    mutable std::mutex deviceMutex_;
    uint64_t closedUnderruns_ = 0;  // counted by devices already closed
    uint64_t closedSilenceBytes_ = 0;
};
