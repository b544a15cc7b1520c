// TModulePlayer, mixing side: gains, one tick of mixing, and the render buffer the audio thread drains.
#include <algorithm>
#include <cstring>

#include "music/MixKernel.h"
#include "music/ModulePlayer.h"

namespace {
constexpr int kMaxGain = 254;
constexpr size_t kFifoBytes = size_t(kDmfMaxBytesPerTick) * 2;  // one request plus one tick
constexpr float kGainScale = 1.0f / 255.0f;

int CappedGain(int value) { return std::min(value, kMaxGain); }
}  // namespace

void TModulePlayer::ComputeGains() {
    const int master = MasterVolume.load(std::memory_order_relaxed);
    for (TVoice& voice : Voices) {
        const int effective = CappedGain(std::max<int>(voice.Volume, 0) * master / 256);
        voice.EffVol = uint8_t(effective);
        const int pan = voice.Pan;
        if (!(voice.Format & kVoiceFormatStereo)) {
            voice.GainL = uint16_t(CappedGain(effective * 2 * ((255 - pan) / 2) / 128));
            voice.GainR = uint16_t(CappedGain(effective * 2 * (pan / 2) / 128));
        } else {
            // At the centre each data channel feeds its own side; towards an edge both move over.
            auto gain = [effective](int share) { return uint16_t(CappedGain(effective * 2 * std::clamp(share, 0, 127) / 128)); };
            voice.GainLL = gain(255 - pan);
            voice.GainLR = gain(pan - 128);
            voice.GainRL = gain(127 - pan);
            voice.GainRR = gain(pan);
        }
    }
}

void TModulePlayer::MixTick() {
    const int frames = BytesPerTick / kDmfBytesPerFrame;
    float* mix = MixBuf.get();
    std::fill(mix, mix + 2 * frames, 0.0f);
    for (TVoice& voice : Voices) {
        if (!voice.Active) continue;
        const TVoiceGains gains{float(voice.GainL) * kGainScale,  float(voice.GainR) * kGainScale,
                                float(voice.GainLL) * kGainScale, float(voice.GainLR) * kGainScale,
                                float(voice.GainRL) * kGainScale, float(voice.GainRR) * kGainScale};
        MixVoice(voice, gains, mix, frames);
    }
    ConvertMix(mix, OutBuf.get(), 2 * frames);
}

void TModulePlayer::SkipTick() {
    const int frames = BytesPerTick / kDmfBytesPerFrame;
    for (TVoice& voice : Voices)
        if (voice.Active) SkipVoice(voice, frames);
}

void TModulePlayer::SeekTo(int64_t frame) {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    if (!Loaded) return;
    if (!StartState) PlaySong();
    RestoreStartState();
    int64_t skip = std::max<int64_t>(frame, 0) * kDmfBytesPerFrame;
    RenderedBytes = skip;
    if (skip <= Buffered) {
        FifoStart += int32_t(skip);
        Buffered -= int32_t(skip);
        if (Buffered == 0) FifoStart = 0;
        return;
    }
    skip -= Buffered;
    Buffered = 0;
    FifoStart = 0;
    while (skip > 0) {
        // Once the song has stopped every voice is off and each tick is the same silence, so only
        // the position inside the last tick is left to find.
        if (!Playing) skip %= BytesPerTick;
        if (skip == 0) break;
        Tick();
        if (skip >= BytesPerTick) {
            SkipTick();
            skip -= BytesPerTick;
            continue;
        }
        MixTick();
        std::memcpy(Fifo.get(), OutBuf.get(), size_t(BytesPerTick));
        FifoStart = int32_t(skip);
        Buffered = BytesPerTick - int32_t(skip);
        skip = 0;
    }
}

void TModulePlayer::Render(uint8_t* dest, int count) {
    if (count <= 0 || count > kDmfMaxBytesPerTick) return;
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    uint8_t* fifo = Fifo.get();
    while (Buffered < count) {
        Tick();
        MixTick();
        // Buffered < count <= one tick's maximum, so after moving to the front a tick always fits.
        if (size_t(FifoStart) + size_t(Buffered) + size_t(BytesPerTick) > kFifoBytes) {
            std::memmove(fifo, fifo + FifoStart, size_t(Buffered));
            FifoStart = 0;
        }
        // OutBuf holds host-order 16-bit values; the output format is little-endian, as is the host.
        std::memcpy(fifo + FifoStart + Buffered, OutBuf.get(), size_t(BytesPerTick));
        Buffered += BytesPerTick;
    }
    std::memcpy(dest, fifo + FifoStart, size_t(count));
    RenderedBytes += count;
    FifoStart += count;
    Buffered -= count;
    if (Buffered == 0) FifoStart = 0;
}
