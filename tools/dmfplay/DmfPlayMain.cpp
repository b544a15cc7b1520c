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
#include "common/ByteWriter.h"
#include "music/ModulePlayer.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitBadUsage = 2;
constexpr int kBlockBytes = 1024;  // what the audio thread asks Render for
constexpr double kMaxStartSeconds = 1e7;  // far past any song; keeps the frame count in range

void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: dmfplay FILE --info\n"
                 "       dmfplay FILE --wav OUT.wav [--start S] [--seconds N]\n"
                 "       dmfplay FILE [--start S] [--seconds N]\n"
                 "  (no mode)      play the song on the sound device; Ctrl+C stops it\n"
                 "  --info         print the module's name, composer, orders, patterns, samples and length\n"
                 "  --wav OUT.wav  render the song to a 44.1 kHz 16-bit stereo WAV file\n"
                 "  --start S      begin S seconds into the song, with the very samples a render from the start has there\n"
                 "  --seconds N    stop after N seconds of sound (default: when the song ends)\n");
}

// Where rendered blocks go.
class TAudioSink {
public:
    virtual ~TAudioSink() = default;
    virtual bool Write(const uint8_t* data, size_t count) = 0;
    virtual bool Finish() = 0;
};

class TWavFileSink : public TAudioSink {
public:
    explicit TWavFileSink(const std::string& path) : file_(path, std::ios::binary) {
        const std::vector<uint8_t> header = Header(0);
        file_.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    }
    bool Ok() const { return bool(file_); }
    bool Write(const uint8_t* data, size_t count) override {
        file_.write(reinterpret_cast<const char*>(data), std::streamsize(count));
        dataBytes_ += count;
        return bool(file_);
    }
    bool Finish() override {
        const std::vector<uint8_t> header = Header(dataBytes_);
        file_.seekp(0);
        file_.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        file_.close();
        return !file_.fail();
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

    std::ofstream file_;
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
    std::printf("orders: %d\n", dmf.Sequencer.Count);
    std::printf("loop end: %d\n", dmf.Sequencer.LoopEnd);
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
    while (dmf.Playing && written < byteLimit) {
        dmf.Render(block, blockBytes);
        const size_t count = size_t(std::min<uint64_t>(uint64_t(blockBytes), byteLimit - written));
        blockBytes = kBlockBytes;
        if (!sink.Write(block, count)) return false;
        written += count;
        if (showProgress && written % (uint64_t(kDmfBytesPerSecond / 4) / kBlockBytes * kBlockBytes) == 0)
            std::fprintf(stderr, "\r%7.1f s / %.1f s", double(dmf.RenderedFrames()) / kDmfOutputRate, totalSeconds);
    }
    // What the last ticks left in the buffer still belongs to the song.
    while (dmf.Buffered > 0 && written < byteLimit) {
        const int count = int(std::min<uint64_t>(std::min<int32_t>(dmf.Buffered, kBlockBytes), byteLimit - written));
        dmf.Render(block, count);
        if (!sink.Write(block, size_t(count))) return false;
        written += uint64_t(count);
    }
    dmf.StopSong();
    if (showProgress) std::fprintf(stderr, "\r%7.1f s / %.1f s\n", double(dmf.RenderedFrames()) / kDmfOutputRate, totalSeconds);
    return sink.Finish();
}

}  // namespace

int main(int argc, char** argv) {
    std::string file, wavPath;
    bool info = false;
    double seconds = -1;
    double startSeconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return kExitOk;
        } else if (arg == "--info") {
            info = true;
        } else if (arg == "--wav" && i + 1 < argc) {
            wavPath = argv[++i];
        } else if (arg == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(seconds >= 0)) {
                std::fprintf(stderr, "dmfplay: --seconds needs a number of seconds, not \"%s\"\n", argv[i]);
                return kExitBadUsage;
            }
        } else if (arg == "--start" && i + 1 < argc) {
            char* end = nullptr;
            startSeconds = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(startSeconds >= 0) || startSeconds > kMaxStartSeconds) {
                std::fprintf(stderr, "dmfplay: --start needs a number of seconds, not \"%s\"\n", argv[i]);
                return kExitBadUsage;
            }
        } else if (!arg.empty() && arg[0] != '-' && file.empty()) {
            file = arg;
        } else {
            std::fprintf(stderr, "dmfplay: unknown or incomplete option \"%s\"\n", arg.c_str());
            PrintUsage(stderr);
            return kExitBadUsage;
        }
    }
    if (file.empty() || (info && !wavPath.empty())) {
        PrintUsage(stderr);
        return kExitBadUsage;
    }
    if (!std::ifstream(file, std::ios::binary)) {
        std::fprintf(stderr, "dmfplay: %s: cannot open the file\n", file.c_str());
        return kExitBadInput;
    }
    auto dmf = std::make_unique<TModulePlayer>();
    dmf->LoadFromFile(file);
    if (!dmf->Loaded) {
        std::fprintf(stderr, "dmfplay: %s: not a DMF module, or damaged before its end chunk\n", file.c_str());
        return kExitBadInput;
    }
    if (info) {
        PrintInfo(*dmf);
        return kExitOk;
    }
    const int64_t startFrame = std::llround(startSeconds * kDmfOutputRate);
    if (wavPath.empty()) return PlayOnDevice(*dmf, seconds, startFrame);
    TWavFileSink sink(wavPath);
    if (!sink.Ok()) {
        std::fprintf(stderr, "dmfplay: %s: cannot write the file\n", wavPath.c_str());
        return kExitBadInput;
    }
    const uint64_t limit = seconds < 0 ? UINT64_MAX : uint64_t(seconds * kDmfOutputRate) * kDmfBytesPerFrame;
    if (!RenderSong(*dmf, sink, startFrame, limit)) {
        std::fprintf(stderr, "dmfplay: %s: write failed\n", wavPath.c_str());
        return kExitBadInput;
    }
    return kExitOk;
}
