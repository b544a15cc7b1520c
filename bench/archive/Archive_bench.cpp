// Extracting every member of a 20 MB archive through the reader, side by side with raw zlib
// inflating the same member streams into buffers of the right size. The reader may take at most
// 1.5 times as long; the ratio is printed after the run.
//
// The archive holds JPEG-like members (high-entropy bytes that deflate barely shrinks, as JPEG
// entropy-coded data) and text-like members (words with a skewed frequency, like parameter files
// and logs), about half of the stored bytes each.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "assets/Archive.h"
#include "assets/ArchiveWriter.h"

namespace {

constexpr size_t kJpegLikeMemberSize = 1 << 20;       // bytes per JPEG-like member
constexpr int kJpegLikeMemberCount = 10;
constexpr size_t kTextLikeMemberSize = 8 << 20;       // bytes per text-like member before deflate
constexpr int kTextLikeMemberCount = 4;

uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state;
}

std::vector<uint8_t> JpegLike(uint32_t seed) {
    std::vector<uint8_t> bytes(kJpegLikeMemberSize);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint32_t r = NextRandom(seed);
        // Mostly uniform bytes, with the byte stuffing and short runs real scans have.
        bytes[i] = (r & 0x3F) == 0 ? 0x00 : uint8_t(r >> 24);
    }
    return bytes;
}

std::vector<uint8_t> TextLike(uint32_t seed) {
    std::vector<std::string> words;
    for (int i = 0; i < 600; ++i) {
        std::string word;
        const int length = 2 + int(NextRandom(seed) >> 29) + int(NextRandom(seed) >> 30);
        for (int k = 0; k < length; ++k) word += char('a' + (NextRandom(seed) >> 24) % 26);
        words.push_back(word);
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(kTextLikeMemberSize);
    while (bytes.size() < kTextLikeMemberSize) {
        // Product of two uniforms: small indices are much more frequent.
        const uint32_t a = NextRandom(seed) >> 22, b = NextRandom(seed) >> 22;
        const std::string& word = words[(a * b / 1024) % words.size()];
        bytes.insert(bytes.end(), word.begin(), word.end());
        bytes.push_back((NextRandom(seed) >> 28) == 0 ? '\n' : ' ');
    }
    bytes.resize(kTextLikeMemberSize);
    return bytes;
}

struct TBenchArchive {
    TArchive Reader;
    std::vector<std::string> Names;
    std::vector<TArchive::TMemberRange> Ranges;
    std::vector<size_t> InflatedSizes;
};

const TBenchArchive& Archive() {
    static const TBenchArchive* archive = [] {
        auto* made = new TBenchArchive;
        TArchiveWriter writer;
        for (int i = 0; i < kJpegLikeMemberCount; ++i) {
            const std::string name = "picture" + std::to_string(i) + ".jpg";
            const auto bytes = JpegLike(uint32_t(i + 1));
            writer.Add(name, bytes);
            made->Names.push_back(name);
            made->InflatedSizes.push_back(bytes.size());
        }
        for (int i = 0; i < kTextLikeMemberCount; ++i) {
            const std::string name = "effect" + std::to_string(i) + ".dat";
            const auto bytes = TextLike(uint32_t(100 + i));
            writer.Add(name, bytes);
            made->Names.push_back(name);
            made->InflatedSizes.push_back(bytes.size());
        }
        TMemoryStream file(writer.Build());
        made->Reader.LoadFromStream(&file);
        TArchiveDirectory list;
        made->Reader.ReadDirectory(list);
        made->Ranges = made->Reader.MemberRanges(list);
        std::fprintf(stderr, "archive: %.1f MB stored, %zu members\n", double(file.Size()) / 1e6,
                     made->Names.size());
        return made;
    }();
    return *archive;
}

void ExtractEveryMember(benchmark::State& state) {
    TBenchArchive& archive = const_cast<TBenchArchive&>(Archive());
    for (auto _ : state) {
        for (const std::string& name : archive.Names) {
            TMemoryStream member;
            archive.Reader.ExtractToStream(name, member);
            benchmark::DoNotOptimize(member.Bytes().data());
        }
    }
}

void RawZlibInflate(benchmark::State& state) {
    const TBenchArchive& archive = Archive();
    const uint8_t* data = archive.Reader.Data.Bytes().data();
    for (auto _ : state) {
        for (size_t i = 0; i < archive.Ranges.size(); ++i) {
            std::vector<uint8_t> out(archive.InflatedSizes[i]);
            uLongf outSize = uLongf(out.size());
            uLong inSize = uLong(archive.Ranges[i].Size);
            if (uncompress2(out.data(), &outSize, data + archive.Ranges[i].Offset, &inSize) != Z_OK)
                state.SkipWithError("raw inflate failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
}

BENCHMARK(ExtractEveryMember)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(RawZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's time per iteration for the ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) {
                realTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
                cpuTimes[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> realTimes, cpuTimes;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Archive();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // CPU time is the steadier measure on a shared machine; wall time is printed beside it.
    for (auto* times : {&reporter.cpuTimes, &reporter.realTimes}) {
        const auto extract = times->find("ExtractEveryMember");
        const auto raw = times->find("RawZlibInflate");
        if (extract == times->end() || raw == times->end() || raw->second <= 0) continue;
        const double ratio = extract->second / raw->second;
        std::printf("ratio extract / raw zlib (%s time) = %.3f (limit 1.5): %s\n",
                    times == &reporter.cpuTimes ? "cpu" : "wall", ratio, ratio <= 1.5 ? "met" : "NOT met");
    }
    benchmark::Shutdown();
    return 0;
}
