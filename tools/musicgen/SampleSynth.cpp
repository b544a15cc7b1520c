#include "SampleSynth.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMiddleC = 261.6255653005986;  // Hz

// --- storage -----------------------------------------------------------------------------------

// Signed 8-bit, rounded and held to the range. The synth keeps its peaks at about 0.95 so that
// nothing reaches the clamp in practice.
std::vector<uint8_t> Store8(const std::vector<double>& frames) {
    std::vector<uint8_t> out(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        out[i] = uint8_t(int8_t(std::clamp(std::lround(frames[i] * 127.0), -128l, 127l)));
    return out;
}

std::vector<uint8_t> Store16(const std::vector<double>& frames) {
    std::vector<uint8_t> out(frames.size() * 2);
    for (size_t i = 0; i < frames.size(); ++i) {
        const long v = std::clamp(std::lround(frames[i] * 32767.0), -32768l, 32767l);
        out[2 * i] = uint8_t(v & 0xFF);
        out[2 * i + 1] = uint8_t((v >> 8) & 0xFF);
    }
    return out;
}

std::vector<double> Interleave(const std::vector<double>& left, const std::vector<double>& right) {
    std::vector<double> out(left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
    return out;
}

// Scales so the largest magnitude is `peak`.
void Normalize(std::vector<double>& frames, double peak) {
    double largest = 0;
    for (double v : frames) largest = std::max(largest, std::fabs(v));
    if (largest > 0)
        for (double& v : frames) v *= peak / largest;
}

// C4Rate that makes a sample holding pitch `storedHz` at `rate` frames per second sound middle C at
// note 37.
uint16_t TunedRate(double rate, double storedHz) {
    return uint16_t(std::clamp(std::lround(kMiddleC * rate / storedHz), 1l, 65535l));
}

TSampleDescription MakeSample(const std::string& name, std::vector<uint8_t> data, uint16_t c4Rate, uint8_t volume,
                          bool wide, bool stereo, bool packed) {
    TSampleDescription sample;
    sample.Name = name;
    sample.Data = std::move(data);
    sample.C4Rate = c4Rate;
    sample.Volume = volume;
    sample.Is16Bit = wide;
    sample.Stereo = stereo;
    sample.Packed = packed;
    return sample;
}

// The mixer plays the frame at the loop end and interpolates toward the frame after it without
// wrapping, so a seamless loop needs the frames from LoopEnd on to repeat those from LoopStart:
// the generators below render a few periodic frames past the loop for that.
constexpr int kLoopTailFrames = 8;

void SetLoop(TSampleDescription& sample, int startFrame, int loopFrames, int frameBytes) {
    sample.Looped = true;
    sample.LoopStart = uint32_t(startFrame * frameBytes);
    sample.LoopEnd = uint32_t((startFrame + loopFrames) * frameBytes);
}

// A loop of exactly `cycles` periods near `storedHz`: returns its length in frames and adjusts
// storedHz so the period divides the loop.
int LoopFrames(double rate, double& storedHz, int cycles) {
    const int frames = int(std::lround(cycles * rate / storedHz));
    storedHz = cycles * rate / frames;
    return frames;
}

// --- simple filters ----------------------------------------------------------------------------

struct TOnePole {  // low-pass; high-pass is the input minus it
    double state = 0;
    double Low(double in, double coefficient) { return state += coefficient * (in - state); }
};

// Chamberlin state-variable filter, stable for the cut-offs used here (below rate / 6).
struct TStateVariable {
    double low = 0, band = 0;
    double Band(double in, double cutoffHz, double rate, double damping) {
        const double f = 2.0 * std::sin(kPi * std::min(cutoffHz, rate / 6.0) / rate);
        low += f * band;
        const double high = in - low - damping * band;
        band += f * high;
        return band;
    }
};

// Band-limited sawtooth by partials, with a roll-off exponent for a softer tone.
double Saw(double phase, double hz, double rate, double rollOff, double topHz) {
    double sum = 0;
    for (int n = 1; n * hz < std::min(topHz, rate / 2.2); ++n) sum += std::sin(n * phase) / std::pow(n, rollOff);
    return sum;
}

// --- drums -------------------------------------------------------------------------------------

TSampleDescription Kick() {
    const double rate = 22050;
    const int frames = int(0.42 * rate);
    std::vector<double> out(static_cast<size_t>(frames));
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        const double hz = 47.0 + 140.0 * std::exp(-t / 0.03);
        phase += 2 * kPi * hz / rate;
        const double body = std::sin(phase) * std::exp(-t / 0.2) * std::min(1.0, t / 0.002);
        const double click = std::sin(2 * kPi * 1800.0 * t) * std::exp(-t / 0.003) * 0.3;
        out[size_t(i)] = std::tanh(1.8 * (body + click));
    }
    Normalize(out, 0.95);
    return MakeSample("kick", Store8(out), uint16_t(rate), 250, false, false, true);
}

TSampleDescription Snare(TSynthRandom& random) {
    const double rate = 22050;
    const int frames = int(0.3 * rate);
    std::vector<double> out(static_cast<size_t>(frames));
    TOnePole low;
    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        const double tone = (std::sin(2 * kPi * 185.0 * t) + 0.5 * std::sin(2 * kPi * 330.0 * t)) * std::exp(-t / 0.045);
        const double noise = random.Bipolar();
        const double bright = noise - low.Low(noise, 0.18);  // keeps the rattle, drops the rumble
        out[size_t(i)] = 0.7 * tone + 0.9 * bright * std::exp(-t / 0.085);
    }
    Normalize(out, 0.95);
    return MakeSample("snare", Store8(out), uint16_t(rate), 220, false, false, true);
}

TSampleDescription Hat(TSynthRandom& random, const char* name, double seconds, double decay, uint8_t volume) {
    const double rate = 44100;
    const int frames = int(seconds * rate);
    std::vector<double> out(static_cast<size_t>(frames));
    TOnePole first, second;
    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        // Noise plus a cluster of square-ish partials gives the metallic edge; two high-passes keep
        // it above about 6 kHz.
        double metal = 0;
        for (double hz : {3150.0, 4270.0, 5510.0, 6830.0, 8140.0}) metal += std::sin(2 * kPi * hz * t) > 0 ? 1 : -1;
        const double in = random.Bipolar() + 0.12 * metal;
        const double high1 = in - first.Low(in, 0.55);
        const double high2 = high1 - second.Low(high1, 0.55);
        out[size_t(i)] = high2 * std::exp(-t / decay) * std::min(1.0, t / 0.0005);
    }
    Normalize(out, 0.95);
    return MakeSample(name, Store8(out), uint16_t(rate), volume, false, false, true);
}

TSampleDescription Crash(TSynthRandom& random) {
    const double rate = 32000;
    const int frames = int(2.0 * rate);
    std::vector<double> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    TOnePole lowLeft, lowRight;
    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        const double envelope = std::exp(-t / 0.55) * std::min(1.0, t / 0.001);
        double ring = 0;
        for (double hz : {1230.0, 2970.0, 4110.0, 5820.0}) ring += std::sin(2 * kPi * hz * t + hz);
        const double a = random.Bipolar() + 0.08 * ring;
        const double b = random.Bipolar() + 0.08 * ring;
        left[size_t(i)] = (a - lowLeft.Low(a, 0.3)) * envelope;
        right[size_t(i)] = (b - lowRight.Low(b, 0.3)) * envelope;
    }
    std::vector<double> frames2 = Interleave(left, right);
    Normalize(frames2, 0.9);
    return MakeSample("crash", Store16(frames2), uint16_t(rate), 140, true, true, false);
}

// --- tonal instruments -------------------------------------------------------------------------

TSampleDescription Bass() {
    const double rate = 22050;
    double hz = kMiddleC / 2;  // stored an octave down: C3
    const int attack = int(0.06 * rate);
    const int loop = LoopFrames(rate, hz, 24);
    const int frames = attack + loop + kLoopTailFrames;
    std::vector<double> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        const double phase = 2 * kPi * hz * t;
        // A brighter pluck in the attack that settles to the sustained tone before the loop starts.
        const double settle = i < attack ? 1.0 - double(i) / attack : 0.0;
        const double rollOff = 1.25 + 0.5 * (1.0 - settle);
        out[size_t(i)] = 0.55 * Saw(phase, hz, rate, rollOff, 1500.0 + 3000.0 * settle) + 0.6 * std::sin(phase);
    }
    Normalize(out, 0.95);
    TSampleDescription sample = MakeSample("bass", Store16(out), TunedRate(rate, hz), 200, true, false, false);
    SetLoop(sample, attack, loop, 2);
    return sample;
}

// Wide detuned saws, stereo: each side has its own detuned pair, so the chorus moves across the
// field. Every partial completes whole cycles in the loop, which keeps the loop seamless.
TSampleDescription Pad() {
    const double rate = 32000;
    double hz = kMiddleC;
    const int cycles = 240;
    const int attack = int(0.05 * rate);
    const int loop = LoopFrames(rate, hz, cycles);
    const int frames = attack + loop + kLoopTailFrames;
    const double step = hz / cycles;  // one cycle per loop: the smallest detune that stays periodic
    const double leftHz[3] = {hz, hz - step, hz + 2 * step};
    const double rightHz[3] = {hz, hz + step, hz - 2 * step};
    std::vector<double> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        double l = 0, r = 0;
        for (int v = 0; v < 3; ++v) {
            l += Saw(2 * kPi * leftHz[v] * t + v * 1.3, leftHz[v], rate, 1.6, 5000.0);
            r += Saw(2 * kPi * rightHz[v] * t + v * 2.1, rightHz[v], rate, 1.6, 5000.0);
        }
        const double envelope = i < attack ? double(i) / attack : 1.0;
        left[size_t(i)] = l * envelope;
        right[size_t(i)] = r * envelope;
    }
    std::vector<double> frames2 = Interleave(left, right);
    Normalize(frames2, 0.9);
    TSampleDescription sample = MakeSample("pad", Store16(frames2), TunedRate(rate, hz), 70, true, true, false);
    SetLoop(sample, attack, loop, 4);
    return sample;
}

TSampleDescription Lead() {
    const double rate = 44100;
    double hz = kMiddleC * 2;  // C5
    const int cycles = 110;
    const int attack = int(0.015 * rate);
    const int loop = LoopFrames(rate, hz, cycles);
    const int frames = attack + loop + kLoopTailFrames;
    const double detuned = hz + hz / cycles;
    std::vector<double> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        double square = 0;
        for (int n = 1; n * hz < 9000.0; n += 2) square += std::sin(n * 2 * kPi * hz * t) / n;
        const double saw = Saw(2 * kPi * detuned * t, detuned, rate, 1.1, 9000.0);
        const double envelope = i < attack ? double(i) / attack : 1.0;
        out[size_t(i)] = (0.6 * square + 0.5 * saw) * envelope;
    }
    Normalize(out, 0.95);
    TSampleDescription sample = MakeSample("lead", Store16(out), TunedRate(rate, hz), 175, true, false, false);
    SetLoop(sample, attack, loop, 2);
    return sample;
}

// Plucked string: a delay line of noise, averaged on every pass.
TSampleDescription Pluck(TSynthRandom& random) {
    const double rate = 44100;
    const int delay = 84;
    const double hz = rate / (delay + 0.5);  // the averaging adds half a frame to the loop
    const int frames = int(0.7 * rate);
    std::vector<double> line(static_cast<size_t>(delay));
    for (double& v : line) v = random.Bipolar();
    std::vector<double> out(static_cast<size_t>(frames));
    double previous = 0;
    for (int i = 0; i < frames; ++i) {
        const double current = line[size_t(i % delay)];
        line[size_t(i % delay)] = 0.4985 * (current + previous);
        previous = current;
        out[size_t(i)] = current;
    }
    Normalize(out, 0.95);
    return MakeSample("pluck", Store8(out), TunedRate(rate, hz), 105, false, false, true);
}

// Two-operator bell: the modulator's depth falls faster than the carrier, so the strike is bright
// and the tail pure.
TSampleDescription Bell() {
    const double rate = 32000;
    const double hz = kMiddleC * 2;
    const int frames = int(1.6 * rate);
    std::vector<double> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        const double index = 3.0 * std::exp(-t / 0.25);
        const double modulator = std::sin(2 * kPi * hz * 3.5 * t);
        out[size_t(i)] = std::sin(2 * kPi * hz * t + index * modulator) * std::exp(-t / 0.5) * std::min(1.0, t / 0.001);
    }
    Normalize(out, 0.95);
    return MakeSample("bell", Store8(out), TunedRate(rate, hz), 105, false, false, true);
}

// Noise through a resonant band-pass whose centre glides from `fromHz` to `toHz`, louder toward
// the end for a riser and softer toward it for a down-sweep; left and right take their own noise.
TSampleDescription Sweep(TSynthRandom& random, const char* name, double seconds, double fromHz, double toHz, bool rising,
                     bool stereo, uint8_t volume) {
    const double rate = 22050;
    const int frames = int(seconds * rate);
    std::vector<double> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    TStateVariable filterLeft, filterRight;
    double tonePhase = 0;
    for (int i = 0; i < frames; ++i) {
        const double x = double(i) / frames;
        const double centre = fromHz * std::pow(toHz / fromHz, x);
        const double envelope = rising ? std::pow(x, 1.5) * std::min(1.0, (1.0 - x) * 200.0)
                                       : std::exp(-3.0 * x) * std::min(1.0, x * 400.0);
        tonePhase += 2 * kPi * centre * 0.5 / rate;
        const double tone = 0.25 * std::sin(tonePhase);
        left[size_t(i)] = (filterLeft.Band(random.Bipolar(), centre, rate, 0.35) + tone) * envelope;
        right[size_t(i)] = (filterRight.Band(random.Bipolar(), centre * 1.05, rate, 0.35) + tone) * envelope;
    }
    std::vector<double> frames2 = stereo ? Interleave(left, right) : left;
    Normalize(frames2, 0.95);
    return MakeSample(name, Store8(frames2), uint16_t(rate), volume, false, stereo, true);
}

}  // namespace

double NoteHz(int note) { return kMiddleC * std::pow(2.0, (note - 37) / 12.0); }

std::vector<TSampleDescription> SynthesizeInstruments(uint32_t seed) {
    // One generator, drawn from in a fixed order: adding an instrument at the end leaves the others.
    TSynthRandom random(seed);
    std::vector<TSampleDescription> samples;
    samples.push_back(Kick());
    samples.push_back(Snare(random));
    samples.push_back(Hat(random, "closed hat", 0.07, 0.014, 115));
    samples.push_back(Hat(random, "open hat", 0.4, 0.11, 105));
    samples.push_back(Crash(random));
    samples.push_back(Bass());
    samples.push_back(Pad());
    samples.push_back(Lead());
    samples.push_back(Pluck(random));
    samples.push_back(Bell());
    samples.push_back(Sweep(random, "riser", 3.84, 250.0, 7000.0, true, true, 130));
    samples.push_back(Sweep(random, "down sweep", 2.0, 6000.0, 150.0, false, false, 130));
    return samples;
}
