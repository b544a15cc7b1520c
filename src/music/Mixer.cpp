// The mixer: gains, one tick of mixing, and the render buffer the audio thread drains.
#include "music/Mixer.h"

#include <algorithm>
#include <cstring>

#include "music/MixKernel.h"

namespace {
constexpr int kMaxGain = 254;
constexpr size_t kFifoBytes = size_t(kDmfMaxBytesPerTick) * 2;  // one request plus one tick
constexpr float kGainScale = 1.0f / 255.0f;

int CappedGain(int value) { return std::min(value, kMaxGain); }
}  // namespace

TMixer::TMixer()
    // Each buffer is written before it is read, so none needs clearing here.
    : MixBuf(std::make_unique_for_overwrite<float[]>(size_t(kDmfMaxBytesPerTick / kDmfBytesPerFrame) * 2)),
      OutBuf(std::make_unique_for_overwrite<int16_t[]>(size_t(kDmfMaxBytesPerTick / 2))),
      Fifo(std::make_unique_for_overwrite<uint8_t[]>(kFifoBytes)) {}

void TMixer::ComputeGains(int masterVolume) {
    for (TVoice& voice : Voices) {
        const int effective = CappedGain(std::max<int>(voice.Volume, 0) * masterVolume / 256);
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

void TMixer::MixTick(int32_t tickBytes) {
    const int frames = tickBytes / kDmfBytesPerFrame;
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

void TMixer::SkipTick(int32_t tickBytes) {
    const int frames = tickBytes / kDmfBytesPerFrame;
    for (TVoice& voice : Voices)
        if (voice.Active) SkipVoice(voice, frames);
}

int TMixer::ActiveVoiceCount() const {
    return int(std::count_if(Voices.begin(), Voices.end(), [](const TVoice& voice) { return voice.Active; }));
}

void TMixer::QueueTick(int32_t tickBytes) {
    uint8_t* fifo = Fifo.get();
    // Callers queue a tick only while fewer bytes wait than one request of at most a tick's
    // maximum, so after moving to the front a tick always fits.
    if (size_t(FifoStart) + size_t(BufferedBytes) + size_t(tickBytes) > kFifoBytes) {
        std::memmove(fifo, fifo + FifoStart, size_t(BufferedBytes));
        FifoStart = 0;
    }
    // OutBuf holds host-order 16-bit values; the output format is little-endian, as is the host.
    std::memcpy(fifo + FifoStart + BufferedBytes, OutBuf.get(), size_t(tickBytes));
    BufferedBytes += tickBytes;
}

void TMixer::Take(uint8_t* dest, int count) {
    std::memcpy(dest, Fifo.get() + FifoStart, size_t(count));
    Drop(count);
}

void TMixer::Drop(int32_t count) {
    FifoStart += count;
    BufferedBytes -= count;
    if (BufferedBytes == 0) FifoStart = 0;
}

void TMixer::ClearBuffer() {
    FifoStart = 0;
    BufferedBytes = 0;
}

std::vector<uint8_t> TMixer::BufferedCopy() const {
    return std::vector<uint8_t>(Fifo.get() + FifoStart, Fifo.get() + FifoStart + BufferedBytes);
}

void TMixer::RefillBuffer(const std::vector<uint8_t>& bytes) {
    FifoStart = 0;
    BufferedBytes = int32_t(bytes.size());
    std::copy(bytes.begin(), bytes.end(), Fifo.get());
}
