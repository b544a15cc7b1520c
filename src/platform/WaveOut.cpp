#include "platform/WaveOut.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/DriverMessages.h"

namespace platform {

namespace {

// 512 frames are 11.6 ms at 44100 Hz: small enough that a block written now is heard soon, large
// enough that the device thread wakes no more than about 90 times a second.
constexpr Uint16 kDeviceBufferFrames = 512;

// SetWaveOutFeed's; empty unless a system without threads installed one.
struct TFeed {
    std::function<void()> Feed;
    Uint16 BufferFrames = kDeviceBufferFrames;
};
TFeed& InstalledFeed() {
    static TFeed feed;
    return feed;
}

// Thread ownership: the queue (head_, tail_, headOffset_) and playing_ belong to SDL's audio thread
// while we do not hold the device lock; Write, Reset and Close take the lock to touch them. The
// counters are written by the audio thread only.
class TSdlWaveOutDevice : public TWaveOutDevice {
public:
    TSdlWaveOutDevice(WaveOutCallback callback, void* instance) : callback_(callback), instance_(instance) {}
    ~TSdlWaveOutDevice() override { Stop(); }

    // Starts the audio system with whatever driver SDL picks now and opens its default device.
    bool Start(const TWaveFormat& format, std::string& failure) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failure = SDL_GetError();
            return false;
        }
        SDL_AudioSpec wanted{};
        wanted.freq = format.Rate;
        wanted.format = format.Bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        wanted.channels = Uint8(format.Channels);
        wanted.samples = InstalledFeed().BufferFrames;
        wanted.callback = &TSdlWaveOutDevice::FillThunk;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts to whatever the hardware wants behind the callback.
        id_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (id_ == 0) {
            failure = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        silence_ = obtained.silence;
        // The device runs from now on and plays silence until blocks arrive, so that everything it
        // plays passes through Fill and is accounted for.
        SDL_PauseAudioDevice(id_, 0);
        return true;
    }

    TWaveOutResult Prepare(TWaveHeader& header) override {
        if (header.Data == nullptr) return TWaveOutResult::InvalidHeader;
        header.Flags.fetch_or(kWaveHeaderPrepared);
        return TWaveOutResult::Ok;
    }

    TWaveOutResult Unprepare(TWaveHeader& header) override {
        if (header.Flags.load() & kWaveHeaderInQueue) return TWaveOutResult::StillPlaying;
        header.Flags.fetch_and(~kWaveHeaderPrepared);
        return TWaveOutResult::Ok;
    }

    TWaveOutResult Write(TWaveHeader& header) override {
        const uint32_t flags = header.Flags.load();
        if (!(flags & kWaveHeaderPrepared)) return TWaveOutResult::NotPrepared;
        if (flags & kWaveHeaderInQueue) return TWaveOutResult::StillPlaying;
        header.Flags.store((flags & ~kWaveHeaderDone) | kWaveHeaderInQueue);
        header.Next = nullptr;
        SDL_LockAudioDevice(id_);
        if (tail_ != nullptr)
            tail_->Next = &header;
        else
            head_ = &header;
        tail_ = &header;
        playing_ = true;
        SDL_UnlockAudioDevice(id_);
        return TWaveOutResult::Ok;
    }

    TWaveOutResult Reset() override {
        if (id_ == 0) return TWaveOutResult::Ok;
        SDL_LockAudioDevice(id_);
        // Idle until the next write: the silence between a reset and new blocks is no underrun.
        playing_ = false;
        while (head_ != nullptr) HandBackHead();
        SDL_UnlockAudioDevice(id_);
        return TWaveOutResult::Ok;
    }

    TWaveOutResult Close() override {
        if (id_ == 0) return TWaveOutResult::Ok;
        Reset();
        Stop();
        callback_(TWaveOutMessage::Close, instance_, nullptr);
        return TWaveOutResult::Ok;
    }

    uint64_t UnderrunCount() const override { return underruns_.load(std::memory_order_relaxed); }
    uint64_t SilenceBytes() const override { return silenceBytes_.load(std::memory_order_relaxed); }
    uint64_t PlayedBytes() const override { return playedBytes_.load(std::memory_order_relaxed); }

private:
    static void SDLCALL FillThunk(void* self, Uint8* stream, int length) {
        if (const std::function<void()>& feed = InstalledFeed().Feed) feed();
        static_cast<TSdlWaveOutDevice*>(self)->Fill(stream, size_t(length));
    }

    // SDL's audio thread, device lock held.
    void Fill(uint8_t* stream, size_t length) {
        while (length > 0) {
            if (head_ == nullptr) {
                std::memset(stream, silence_, length);
                if (playing_) underruns_.fetch_add(1, std::memory_order_relaxed);
                silenceBytes_.fetch_add(length, std::memory_order_relaxed);
                return;
            }
            const size_t count = std::min<size_t>(length, head_->BufferLength - headOffset_);
            std::memcpy(stream, head_->Data + headOffset_, count);
            playedBytes_.fetch_add(count, std::memory_order_relaxed);
            stream += count;
            length -= count;
            headOffset_ += count;
            if (headOffset_ >= head_->BufferLength) HandBackHead();
        }
    }

    // Device lock held.
    void HandBackHead() {
        TWaveHeader* header = head_;
        head_ = header->Next;
        if (head_ == nullptr) tail_ = nullptr;
        headOffset_ = 0;
        header->Next = nullptr;
        header->Flags.store((header->Flags.load() & ~kWaveHeaderInQueue) | kWaveHeaderDone);
        callback_(TWaveOutMessage::Done, instance_, header);
    }

    void Stop() {
        if (id_ == 0) return;
        SDL_CloseAudioDevice(id_);  // waits for the audio thread to leave the callback
        id_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    WaveOutCallback callback_;
    void* instance_;
    SDL_AudioDeviceID id_ = 0;
    uint8_t silence_ = 0;
    bool playing_ = false;  // a block has been written since the open or the last reset
    TWaveHeader* head_ = nullptr;
    TWaveHeader* tail_ = nullptr;
    size_t headOffset_ = 0;  // bytes of head_ already played
    std::atomic<uint64_t> underruns_{0};
    std::atomic<uint64_t> silenceBytes_{0};
    std::atomic<uint64_t> playedBytes_{0};
};

WaveOutOpener& InstalledOpener() {
    static WaveOutOpener opener;
    return opener;
}

}  // namespace

TWaveOutOpenResult OpenSdlWaveOut(std::unique_ptr<TWaveOutDevice>& device, const TWaveFormat& format,
                                  WaveOutCallback callback, void* instance) {
    device.reset();
    SilenceAudioDriverMessages();
    if ((format.Bits != 8 && format.Bits != 16) || (format.Channels != 1 && format.Channels != 2) ||
        format.Rate <= 0 || callback == nullptr)
        return {TWaveOutResult::BadFormat, false, ""};
    auto sdlDevice = std::make_unique<TSdlWaveOutDevice>(callback, instance);
    TWaveOutOpenResult result;
    std::string failure;
    if (!sdlDevice->Start(format, failure)) {
        // The override beats an SDL_AUDIODRIVER the user set, which is what failed just now. It is
        // withdrawn at once so that the next device tries the real driver again.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        std::string dummyFailure;
        const bool started = sdlDevice->Start(format, dummyFailure);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!started) return {TWaveOutResult::NoDevice, false, ""};
        result.FellBack = true;
        result.FallbackReason = failure;
    }
    device = std::move(sdlDevice);
    callback(TWaveOutMessage::Open, instance, nullptr);
    return result;
}

TWaveOutOpenResult WaveOutOpen(std::unique_ptr<TWaveOutDevice>& device, const TWaveFormat& format,
                               WaveOutCallback callback, void* instance) {
    const WaveOutOpener& opener = InstalledOpener();
    if (opener) return opener(device, format, callback, instance);
    return OpenSdlWaveOut(device, format, callback, instance);
}

void SetWaveOutFeed(std::function<void()> feed, uint16_t bufferFrames) {
    const bool any = bool(feed);
    InstalledFeed() = {std::move(feed), any ? Uint16(bufferFrames) : kDeviceBufferFrames};
}

std::string WaveOutDriverName() {
    const char* name = SDL_GetCurrentAudioDriver();
    return name != nullptr ? name : "none";
}

WaveOutOpener SetWaveOutOpener(WaveOutOpener opener) {
    WaveOutOpener previous = std::move(InstalledOpener());
    InstalledOpener() = std::move(opener);
    return previous;
}

}  // namespace platform
