#include "music/WaveOutPlayer.h"

#include <algorithm>
#include <cstring>

#include "engine/Console.h"

std::atomic<int32_t> TWaveOutPlayer::InFlight{0};
std::atomic<bool> TWaveOutPlayer::ErrorFlag{false};

TWaveOutPlayer::TWaveOutPlayer()
    : Headers(std::make_unique<std::array<std::unique_ptr<TWaveBlock>, kWaveOutHeaderSlots>>()) {
    ErrorFlag = false;
}

TWaveOutPlayer::~TWaveOutPlayer() {
    Close();
}

void TWaveOutPlayer::Open(int32_t rate, int32_t bits, int32_t channels) {
    Close();
    platform::TWaveFormat format;
    format.Rate = rate;
    format.Bits = bits;
    format.Channels = channels;
    std::unique_ptr<platform::TWaveOutDevice> device;
    const platform::TWaveOutOpenResult opened = platform::WaveOutOpen(device, format, &TWaveOutPlayer::DeviceCallback, this);
    LastError = opened.Result;
    if (LastError != platform::TWaveOutResult::Ok) device.reset();
    FellBack = opened.FellBack;
    FallbackReason = opened.FallbackReason;
    if (opened.FellBack)
        Log("No sound device (" + opened.FallbackReason + "), playing without sound on the dummy audio driver");
    {
        std::lock_guard<std::mutex> guard(deviceMutex_);
        device_ = std::move(device);
    }
    Handle = device_.get();
    CheckError();
    State = 1;
    Deferred = true;
    InFlight = 0;
}

void TWaveOutPlayer::DeviceCallback(platform::TWaveOutMessage message, void* instance, platform::TWaveHeader* header) {
    TWaveOutPlayer& player = *static_cast<TWaveOutPlayer*>(instance);
    switch (message) {
    case platform::TWaveOutMessage::Close:
        player.Handle = nullptr;
        break;
    case platform::TWaveOutMessage::Done:
        header->User.store(kWaveHeaderFree, std::memory_order_release);
        if (InFlight.fetch_sub(1) - 1 == 0) player.State = 1;
        break;
    case platform::TWaveOutMessage::Open:
        break;
    }
}

TWaveBlock* TWaveOutPlayer::FreeBlock() const {
    for (int i = 0; i < HeaderCount; ++i) {
        TWaveBlock* block = (*Headers)[size_t(i)].get();
        if (block->Header.User.load(std::memory_order_acquire) == kWaveHeaderFree) return block;
    }
    return nullptr;
}

bool TWaveOutPlayer::Submit(TWaveBlock& block) {
    platform::TWaveOutDevice* device = Handle.load();
    // Playing from before the device sees the block, so that a block handed back at once leaves
    // the player idle rather than playing nothing.
    State = 2;
    LastError = device ? device->Write(block.Header) : platform::TWaveOutResult::NoDevice;
    CheckError();
    return Handle.load() != nullptr;
}

void TWaveOutPlayer::Write(const uint8_t* data, int32_t length) {
    if (Handle.load() == nullptr) throw TWaveOutPlayerError(kNoOutputDeviceMessage);
    // Nothing could ever be written into headers of no bytes: refuse rather than loop for ever.
    if (BufferSize == 0 && length > 0) throw TWaveOutPlayerError("TAsyncPlayer.Write: BufferSize 0");
    while (length > 0) {
        TWaveBlock* block = FreeBlock();
        if (block == nullptr) {
            if (HeaderCount >= kWaveOutMaxBuffers) {
                Close();
                throw TWaveOutPlayerError(kMaxBuffersMessage);
            }
            auto fresh = std::make_unique<TWaveBlock>();
            fresh->Data = std::make_unique<uint8_t[]>(BufferSize);  // zeroed
            fresh->Header.Data = fresh->Data.get();
            fresh->Header.BufferLength = BufferSize;
            fresh->Capacity = BufferSize;
            Handle.load()->Prepare(fresh->Header);
            block = fresh.get();
            (*Headers)[size_t(HeaderCount++)] = std::move(fresh);
        }
        // A block made before BufferSize was raised keeps its smaller capacity.
        const int32_t piece = std::min<int32_t>({length, BufferSize, block->Capacity});
        block->Header.User.store(kWaveHeaderInUse, std::memory_order_relaxed);
        block->Header.BufferLength = uint32_t(piece);
        std::memcpy(block->Data.get(), data, size_t(piece));
        // Counted before the device sees the block: it may hand it back before Submit returns, and
        // InFlight must not dip below the blocks really queued.
        ++InFlight;
        // A failed submit has closed the device and freed every header, this one included: the rest
        // of the data has nowhere to go, and the next Write reports the missing device.
        if (!Deferred && !Submit(*block)) return;
        data += piece;
        length -= piece;
    }
}

void TWaveOutPlayer::Flush() {
    if (!Deferred) return;
    if (Handle.load() == nullptr) throw TWaveOutPlayerError(kNoOutputDeviceMessage);
    Deferred = false;
    for (int i = 0; i < HeaderCount; ++i) {
        TWaveBlock& block = *(*Headers)[size_t(i)];
        if (block.Header.User.load(std::memory_order_acquire) != kWaveHeaderFree && !Submit(block)) return;
    }
}

void TWaveOutPlayer::Reset() {
    platform::TWaveOutDevice* device = Handle.load();
    if (device == nullptr) return;
    device->Reset();
    for (int i = 0; i < HeaderCount; ++i) {
        std::unique_ptr<TWaveBlock>& slot = (*Headers)[size_t(i)];
        device->Unprepare(slot->Header);
        slot.reset();
    }
    HeaderCount = 0;
    InFlight = 0;
}

void TWaveOutPlayer::Close() {
    platform::TWaveOutDevice* device = Handle.load();
    if (device == nullptr) return;
    Reset();
    device->Close();
    std::lock_guard<std::mutex> guard(deviceMutex_);
    closedUnderruns_ += device_->UnderrunCount();
    closedSilenceBytes_ += device_->SilenceBytes();
    device_.reset();
    // The device's Close message has cleared Handle already; a device that sends none must not
    // leave it pointing at freed memory.
    Handle = nullptr;
    State = 0;
}

void TWaveOutPlayer::CheckError() {
    if (LastError == platform::TWaveOutResult::Ok) {
        ErrorFlag = false;
    } else {
        Close();
        ErrorFlag = true;
    }
}

uint64_t TWaveOutPlayer::UnderrunCount() const {
    std::lock_guard<std::mutex> guard(deviceMutex_);
    return closedUnderruns_ + (device_ ? device_->UnderrunCount() : 0);
}

uint64_t TWaveOutPlayer::SilenceBytes() const {
    std::lock_guard<std::mutex> guard(deviceMutex_);
    return closedSilenceBytes_ + (device_ ? device_->SilenceBytes() : 0);
}
