// dmfplay: the module player tool.
//
//   dmfplay FILE --info                          what the module holds, one "key: value" per line
//   dmfplay FILE --wav OUT.wav [--start S] [--seconds N]   renders the song into a WAV file
//   dmfplay FILE [--start S] [--seconds N]                 plays the song on the sound device (DevicePlay.cpp)
//
// Rendering goes through an output sink, so that playing on the sound device is one more sink.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DevicePlay.h"
#include "ToolCommandLine.h"
#include "common/ByteWriter.h"
#include "common/OutputFile.h"
#include "music/ModulePlayer.h"
#include "platform/StopSignals.h"

namespace {

constexpr int kBlockBytes = 1024;  // what the audio thread asks Render for
// A day of sound; past some 6.7 hours a WAV file could not even say its own length.
constexpr double kMostSeconds = 24 * 3600.0;

constexpr const char* kUsage =
    "usage: dmfplay FILE --info\n"
    "       dmfplay FILE --wav OUT.wav [--start S] [--seconds N]\n"
    "       dmfplay FILE [--start S] [--seconds N]\n"
    "  (no mode)      play the song on the sound device; Ctrl+C or kill stops it\n"
    "  --info         print the module's name, composer, orders, patterns, samples and length\n"
    "  --wav OUT.wav  render the song to a 44.1 kHz 16-bit stereo WAV file\n"
    "                 (a pipe or /dev/stdout too)\n"
    "  --start S      begin S seconds into the song, with the very samples a render from the start has there\n"
    "  --seconds N    stop after N seconds of sound (default: when the song ends)\n";

// Where rendered blocks go.
class TAudioSink {
public:
    virtual ~TAudioSink() = default;
    virtual bool Write(const uint8_t* data, size_t count) = 0;
    virtual bool Finish() = 0;
};

// A WAV file. A file on disk gets its header again with the final sizes once the sound is done;
// a pipe cannot be written twice, so the sound is kept until the end and goes out after a header
// that already holds its sizes.
class TWavFileSink : public TAudioSink {
public:
    explicit TWavFileSink(TOutputFile& output) : output_(output) {
        if (!output_.Direct()) output_.Write(Header(0));
    }
    bool Write(const uint8_t* data, size_t count) override {
        dataBytes_ += count;
        if (output_.Direct()) {
            held_.insert(held_.end(), data, data + count);
            return true;
        }
        return output_.Write(data, count);
    }
    bool Finish() override {
        if (output_.Direct()) return output_.Write(Header(dataBytes_)) && output_.Write(held_);
        return output_.Write(nullptr, 0) && std::fseek(output_.File(), 0, SEEK_SET) == 0 &&
               output_.Write(Header(dataBytes_));
    }

private:
    static std::vector<uint8_t> Header(uint64_t dataBytes) {
        const uint32_t data = uint32_t(std::min<uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
        TByteWriter out;
        out.Text("RIFF");
        out.U32le(36 + data);
        out.Text("WAVE");
        out.Text("fmt ");
        out.U32le(16);
        out.U16le(1);  // PCM
        out.U16le(2);
        out.U32le(kDmfOutputRate);
        out.U32le(kDmfBytesPerSecond);
        out.U16le(kDmfBytesPerFrame);
        out.U16le(16);
        out.Text("data");
        out.U32le(data);
        return out.Take();
    }

    TOutputFile& output_;
    std::vector<uint8_t> held_;
    uint64_t dataBytes_ = 0;
};

std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c >= 0x20 && c < 0x7F) out.push_back(c);
    return out;
}

void PrintInfo(const TModulePlayer& dmf) {
    std::printf("file: %s\n", dmf.FilePath.c_str());
    std::printf("song: %s\n", Printable(dmf.SongName).c_str());
    std::printf("composer: %s\n", Printable(dmf.Composer).c_str());
    std::printf("tracker: %s\n", Printable(dmf.TrackerName).c_str());
    std::printf("version: %d\n", dmf.Version);
    std::printf("orders: %d\n", dmf.Orders.Count);
    std::printf("loop end: %d\n", dmf.Orders.LoopEnd);
    std::printf("patterns: %d\n", dmf.PatternCount);
    std::printf("samples: %d\n", dmf.SampleCount);
    for (int s = 1; s <= dmf.SampleCount; ++s) {
        const TSample& sample = *dmf.GetSample(s);
        std::string loop = "none";
        if (sample.Looped) loop = std::to_string(sample.LoopStart) + "-" + std::to_string(sample.LoopEnd);
        std::printf("sample %d: name=\"%s\" length=%d loop=%s bits=%d channels=%s packed=%s\n", s,
                    Printable(sample.Name).c_str(), sample.Length, loop.c_str(), sample.Is16Bit ? 16 : 8,
                    sample.Stereo ? "stereo" : "mono", sample.Packed ? "yes" : "no");
    }
    for (const std::string& line : dmf.Messages) std::printf("message: %s\n", Printable(line).c_str());
    std::printf("length ms: %u\n", dmf.LengthMs);
}

// Plays the song from startFrame into the sink, in the audio thread's block size, until the song
// stops or the byte limit is reached. The blocks keep their places as counted from the song's start,
// so that a render from a later start ends exactly where one from the start does.
bool RenderSong(TModulePlayer& dmf, TAudioSink& sink, int64_t startFrame, uint64_t byteLimit) {
    const bool showProgress = isatty(STDERR_FILENO);
    const double totalSeconds = dmf.LengthMs / 1000.0;
    uint8_t block[kBlockBytes];
    uint64_t written = 0;
    dmf.PlaySong();
    dmf.SeekTo(startFrame);
    int blockBytes = kBlockBytes - int(uint64_t(startFrame) * kDmfBytesPerFrame % kBlockBytes);
    while (dmf.Playing() && written < byteLimit && !platform::StopSignal()) {
        dmf.Render(block, blockBytes);
        const size_t count = size_t(std::min<uint64_t>(uint64_t(blockBytes), byteLimit - written));
        blockBytes = kBlockBytes;
        if (!sink.Write(block, count)) return false;
        written += count;
        if (showProgress && written % (uint64_t(kDmfBytesPerSecond / 4) / kBlockBytes * kBlockBytes) == 0)
            std::fprintf(stderr, "\r%7.1f s / %.1f s", double(dmf.RenderedFrames()) / kDmfOutputRate, totalSeconds);
    }
    // What the last ticks left in the buffer still belongs to the song.
    while (dmf.BufferedBytes() > 0 && written < byteLimit && !platform::StopSignal()) {
        const int count = int(std::min<uint64_t>(std::min<int32_t>(dmf.BufferedBytes(), kBlockBytes), byteLimit - written));
        dmf.Render(block, count);
        if (!sink.Write(block, size_t(count))) return false;
        written += uint64_t(count);
    }
    dmf.StopSong();
    if (platform::StopSignal()) return false;
    if (showProgress) std::fprintf(stderr, "\r%7.1f s / %.1f s\n", double(dmf.RenderedFrames()) / kDmfOutputRate, totalSeconds);
    return sink.Finish();
}


int Run(const TToolArguments& arguments) {
    if (arguments.Positional().size() != 1)
        throw TUsageError(arguments.Positional().empty() ? "no module given" : "one module at a time");
    const std::string file = arguments.Positional()[0];
    const bool info = arguments.Has("--info");
    const bool toWav = arguments.Has("--wav");
    const std::string wavPath = arguments.Value("--wav");
    if (info && (toWav || arguments.Has("--seconds") || arguments.Has("--start")))
        throw TUsageError("--info takes no other option");
    double seconds = -1;
    if (arguments.Has("--seconds")) {
        seconds = ParseOptionNumber("--seconds", arguments.Value("--seconds"), 0, kMostSeconds);
        if (seconds <= 0) throw TUsageError("--seconds takes a number of seconds above 0, not '" +
                                            arguments.Value("--seconds") + "'");
    }
    // A day past the start is past any song; it keeps the frame count in range.
    const double startSeconds =
        arguments.Has("--start") ? ParseOptionNumber("--start", arguments.Value("--start"), 0, kMostSeconds) : 0;
    const int64_t startFrame = std::llround(startSeconds * kDmfOutputRate);
    if (toWav) RefuseOutputOverInput(wavPath, {file});
    RequireInputFile(file);
    // From here on Ctrl+C and kill stop the tool at its next check, a long module's load included.
    platform::CatchStopSignals(platform::kStopInterrupt | platform::kStopTerminate);
    auto dmf = std::make_unique<TModulePlayer>();
    dmf->LoadFromFile(file);
    if (!dmf->Loaded) throw TInputError(file + ": not a DMF module, or damaged before its end chunk");
    if (info) {
        PrintInfo(*dmf);
        return kExitOk;
    }
    // Past the end there is nothing to play or render: a start the song does not reach is a mistake.
    if (startSeconds > 0 && startSeconds * 1000.0 >= double(dmf->LengthMs)) {
        char length[32];
        std::snprintf(length, sizeof length, "%.1f", dmf->LengthMs / 1000.0);
        throw TUsageError("--start " + arguments.Value("--start") + " is past the song's end (" + length + " s)");
    }
    if (!toWav) return PlayOnDevice(*dmf, seconds, startFrame);

    TOutputFile output;
    if (!output.Open(wavPath)) throw TInputError(output.Error());
    TWavFileSink sink(output);
    const uint64_t limit = seconds < 0 ? UINT64_MAX : uint64_t(seconds * kDmfOutputRate) * kDmfBytesPerFrame;
    const bool rendered = RenderSong(*dmf, sink, startFrame, limit);
    // Stopped by a signal: nothing half made stays behind, and the status says what ended it.
    if (platform::StopSignal()) {
        output.Abandon();
        std::fprintf(stderr, "dmfplay: stopped; %s not written\n", wavPath.c_str());
        return 128 + platform::StopSignal();
    }
    if (!rendered || !output.Commit())
        throw TInputError(output.Error().empty() ? wavPath + ": write failed" : output.Error());
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"dmfplay", kUsage, {{"--info", false}, {"--wav", true}, {"--seconds", true}, {"--start", true}}}, argc, argv, Run);
}
