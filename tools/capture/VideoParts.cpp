/*
 * Checks video files that each hold one consecutive frame range of an export, and joins them into
 * one file. A one-line description stored as a container tag ties a part to its export:
 * DescribePart writes it, ReadPartDescription parses it, and CheckPart measures the file against
 * it. JoinParts first checks the parts singly, sorts them by first frame and checks them together,
 * then opens them again to copy the picture packets while the song is mixed anew. The second pass
 * relies on packet times gathered in the first. Problems travel as returned text, with an empty
 * string for success.
 */
#include "VideoParts.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "assets/Loader.h"
#include "common/FileCheck.h"
#include "common/Production.h"
#include "music/Mixer.h"
#include "music/ModulePlayer.h"
#include "production/Production.h"
#include "shell/SceneScript.h"
#include "shell/Song.h"

namespace {

// ParsePart lets six digits through on either side of the slash, so this cap is what turns away
// counts from 100001 to 999999.
constexpr int kMaxParts = 100000;
// The same size as in VideoExport.cpp, so the join asks the mixer for its sound in the same pieces
// as the export does.
constexpr int kMusicChunkBytes = 4096;
// The music's master volume when a song starts; the frame loop takes a step off it for every frame
// past the fade's start.
constexpr int kFullVolume = 240;

// FNV-1a, 64 bits: enough to tell one production's data from another's.
struct TDigest {
    // The FNV-1a starting value; it and the multiplier below are part of the format, since a
    // change to either would make the digests stored in existing parts stop matching.
    uint64_t Value = 14695981039346656037ull;
    // The value carries on from call to call, so the same bytes give the same digest however they
    // are split into buffers.
    void Add(const char* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            // The cast keeps a negative char from being sign-extended, which would flip the upper
            // 56 bits as well.
            Value ^= uint8_t(bytes[i]);
            Value *= 1099511628211ull;
        }
    }
    bool AddFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        char buffer[1 << 16];
        // The last, short read sets the stream's fail state but still delivers bytes, so they are
        // added before the loop tests the stream again. A file of 100000 bytes comes as 65536 and
        // then 34464.
        while (in) {
            in.read(buffer, sizeof buffer);
            Add(buffer, size_t(in.gcount()));
        }
        // The loop ends on a read error as well as at the end of the file; only bad() tells the
        // two apart.
        return !in.bad();
    }
};

// DescribePart writes these spellings into the part and ReadPartDescription looks them up with
// VideoCodecByName, so they must stay names that lookup knows. The same holds for AudioName.
const char* VideoName(TVideoCodec codec) { return codec == TVideoCodec::H264 ? "h264" : "ffv1"; }

const char* AudioName(TAudioCodec codec) {
    return codec == TAudioCodec::Aac ? "aac" : codec == TAudioCodec::Flac ? "flac" : "pcm";
}

// The extension's case does not matter (CLIP.MKV is Matroska); any other extension gives an empty
// string, which JoinParts refuses.
std::string ContainerOf(const std::string& fileName) {
    std::string extension = std::filesystem::path(fileName).extension().string();
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".mp4") return "mp4";
    if (extension == ".mkv") return "matroska";
    return {};
}

// EndFrame is exclusive but people read the last frame, so {0, 600} prints as 0-599. The stored
// description keeps the exclusive end instead.
std::string RangeText(const TFrameRange& range) {
    return std::to_string(range.FirstFrame) + "-" + std::to_string(range.EndFrame - 1);
}

// An input file closed at the end of its scope.
struct TInput {
    // Still null if the open fails, which avformat_close_input accepts, so an early return needs
    // no special case.
    AVFormatContext* Format = nullptr;
    ~TInput() { avformat_close_input(&Format); }
};

// One packet is reused for a whole file: each read's data must be released with av_packet_unref
// before the next read, and the destructor frees whatever is left.
struct TPacket {
    AVPacket* Packet = av_packet_alloc();
    ~TPacket() { av_packet_free(&Packet); }
};

// One part as read in the check: its description and its picture stream's packet times, in
// frames from the part's first frame, in the order they are stored.
struct TPartFile {
    std::string Name;
    TPartInfo Info;
    // CheckPart fills this in the container's time units and then rescales it in place to frames.
    // When the encoder reorders pictures the values do not rise, for example 0, 3, 1, 2.
    std::vector<int64_t> Times;
    // The first frame's time in the container's units: a container without negative times moves
    // every stream later by the encoders' start-up delay.
    int64_t StartPts = 0;
};

// The production the data plays (its own production.txt, or the built-in one): its song, its fade
// and its end are the export's. "" or why it cannot be read.
std::string ReadProduction(const TAssetSource& assets, TProduction& production) {
    // SourceProduction reports trouble by throwing; the callers here pass problems on as text.
    try {
        production = SourceProduction(assets);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// Opens a part and finds its description and picture stream; "" or the problem.
std::string OpenPart(const std::string& name, float endSeconds, TInput& input, TPartInfo& info, int& stream) {
    // A pipe would hold the join in its open until something writes to it.
    if (std::string why; !IsNewOrRegularFile(name, why)) return why;
    // The caller owns the input, so the returns below may leave it open: its destructor closes it.
    if (avformat_open_input(&input.Format, name.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(input.Format, nullptr) < 0)
        return name + ": cannot be read as a video file";
    const AVDictionaryEntry* entry = av_dict_get(input.Format->metadata, kPartTag, nullptr, 0);
    if (!entry) return name + ": not a part of an export (no part description in it)";
    if (!ReadPartDescription(entry->value, endSeconds, info)) return name + ": damaged part description";
    stream = av_find_best_stream(input.Format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) return name + ": holds no picture";
    // The packets are copied as they are, so the pictures must be what the description says.
    const AVCodecParameters* picture = input.Format->streams[stream]->codecpar;
    // TVideoCodec is treated as having two values here, as in VideoName; a third codec would be
    // taken for FFV1.
    const AVCodecID codec = info.Video == TVideoCodec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_FFV1;
    if (picture->codec_id != codec || picture->width != info.Width || picture->height != info.Height)
        return name + ": its pictures are not the " + std::string(VideoName(info.Video)) + " " + std::to_string(info.Width) + "x" +
                      std::to_string(info.Height) + " its description names";
    return {};
}

// Reads every packet of the part: the frames must all be there and whole.
std::string CheckPart(TPartFile& part, float endSeconds) {
    TInput input;
    int stream = -1;
    if (std::string problem = OpenPart(part.Name, endSeconds, input, part.Info, stream); !problem.empty()) return problem;
    // The length of one frame in seconds, the rate turned upside down: 60000/1001 fps gives
    // 1001/60000.
    const AVRational frame{int(part.Info.Rate.Denominator), int(part.Info.Rate.Numerator)};
    const AVStream* video = input.Format->streams[stream];
    TPacket packet;
    int result;
    // The body also sets result to an error to mark a bad packet, so after the loop only
    // AVERROR_EOF means that the whole file was read.
    while ((result = av_read_frame(input.Format, packet.Packet)) >= 0) {
        if (packet.Packet->stream_index == stream) {
            // A picture without a time cannot be placed. The first stored picture must be a key
            // frame, because after the join the decoder arrives at it from another part's pictures
            // and cannot build on those.
            if (packet.Packet->pts == AV_NOPTS_VALUE || (packet.Packet->flags & AV_PKT_FLAG_CORRUPT))
                result = AVERROR_INVALIDDATA;
            else if (part.Times.empty() && !(packet.Packet->flags & AV_PKT_FLAG_KEY))
                result = AVERROR_INVALIDDATA;
            else
                part.Times.push_back(packet.Packet->pts);
        }
        // Released before the break, so a refused packet is freed in the same way as a good one.
        av_packet_unref(packet.Packet);
        if (result < 0) break;
    }
    if (result != AVERROR_EOF) return part.Name + ": damaged (cannot read its frames)";
    // The smallest time, not the first stored one, stands for frame 0. The guard is needed because
    // an empty list has no minimum to dereference.
    if (!part.Times.empty()) part.StartPts = *std::min_element(part.Times.begin(), part.Times.end());
    // Rounding to the nearest frame undoes the container's coarser times: with millisecond units
    // at 60 fps, frame 1 is stored as 17 ms, and 17 * 60 / 1000 = 1.02 becomes 1.
    for (int64_t& time : part.Times) time = av_rescale_q(time - part.StartPts, video->time_base, frame);
    const int64_t expected = part.Info.Frames.FrameCount();
    std::vector<int64_t> sorted = part.Times;
    std::sort(sorted.begin(), sorted.end());
    // The right count alone is not enough: times 0, 1, 1, 3 are four of four, but the third is not
    // 2, so a doubled frame cannot hide a lost one.
    bool whole = int64_t(sorted.size()) == expected;
    for (size_t i = 0; whole && i < sorted.size(); ++i) whole = sorted[i] == int64_t(i);
    if (!whole)
        return part.Name + ": damaged (holds " + std::to_string(part.Times.size()) + " of its " +
               std::to_string(expected) + " frames)";
    return {};
}

// The first way the sorted parts fail to be one export's parts; "" when they are.
std::string CheckTogether(const std::vector<TPartFile>& parts, const std::string& production) {
    // Needs at least one part, which JoinParts makes sure of, and takes the first as the model for
    // the others. The digest is compared with the data at hand instead, since the sound will be
    // made from that.
    const TPartInfo& first = parts.front().Info;
    for (const TPartFile& part : parts) {
        const TPartInfo& p = part.Info;
        if (p.Production != production)
            return part.Name + ": rendered from other production data than this one's";
        if (p.Width != first.Width || p.Height != first.Height)
            return part.Name + ": " + std::to_string(p.Width) + "x" + std::to_string(p.Height) + ", not " +
                   std::to_string(first.Width) + "x" + std::to_string(first.Height) + " as " + parts.front().Name;
        if (p.Rate.Numerator != first.Rate.Numerator || p.Rate.Denominator != first.Rate.Denominator)
            return part.Name + ": " + FrameRateText(p.Rate) + " fps, not " + FrameRateText(first.Rate) + " as " +
                   parts.front().Name;
        if (p.Video != first.Video || p.Audio != first.Audio)
            return part.Name + ": " + VideoName(p.Video) + "/" + AudioName(p.Audio) + ", not " + VideoName(first.Video) +
                   "/" + AudioName(first.Audio) + " as " + parts.front().Name;
        if (p.Count != first.Count)
            return part.Name + ": a part of " + std::to_string(p.Count) + ", not of " + std::to_string(first.Count) +
                   " as " + parts.front().Name;
    }
    // With the parts sorted by first frame, comparing neighbours is enough. An end of 100 followed
    // by a start of 100 fits; a start of 90 overlaps, and a start of 150 reports frames 100-149 as
    // missing.
    for (size_t i = 1; i < parts.size(); ++i) {
        const TPartInfo& a = parts[i - 1].Info;
        const TPartInfo& b = parts[i].Info;
        if (b.Frames.FirstFrame < a.Frames.EndFrame)
            return parts[i - 1].Name + " and " + parts[i].Name + " overlap (frames " + RangeText(a.Frames) + " and " +
                   RangeText(b.Frames) + ")";
        if (b.Frames.FirstFrame > a.Frames.EndFrame)
            return "frames " + RangeText({a.Frames.EndFrame, b.Frames.FirstFrame}) + " are missing between " +
                   parts[i - 1].Name + " and " + parts[i].Name;
    }
    // Ranges that touch can still lack a part at either end. Parts 2 and 3 of 3 stop here at once,
    // because the first one's index is not 1.
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].Info.Index != int(i) + 1)
            return "part " + std::to_string(i + 1) + " of " + std::to_string(first.Count) + " is missing";
    // The indexes are now known to run from 1 without a gap, so a differing count can only mean
    // that the tail is missing: parts 1 and 2 of 3 report part 3.
    if (int(parts.size()) != first.Count)
        return "part " + std::to_string(parts.size() + 1) + " of " + std::to_string(first.Count) + " is missing";
    // The ranges must also be the ones PartRange would cut. For frames 0 to 100 in two parts, 0-49
    // and 50-99 pass, while 0-39 and 40-99 are refused although they meet.
    const TFrameRange whole{parts.front().Info.Frames.FirstFrame, parts.back().Info.Frames.EndFrame};
    for (const TPartFile& part : parts) {
        const TFrameRange expected = PartRange(whole, part.Info.Index, part.Info.Count);
        if (expected.FirstFrame != part.Info.Frames.FirstFrame || expected.EndFrame != part.Info.Frames.EndFrame)
            return part.Name + ": frames " + RangeText(part.Info.Frames) + " are not part " +
                   std::to_string(part.Info.Index) + " of " + std::to_string(part.Info.Count) + " of frames " +
                   RangeText(whole);
    }
    return {};
}

// The demo time the frame loop shows at frame n (its clock counts n * D ticks of N a second).
float FrameDemoTime(int64_t frame, const TFrameRate& rate) {
    // Has to give the same float as VideoFrameTime in VideoExport.cpp, since the comparison with
    // the fade's start decides at which frame the volume begins to drop.
    return float((long double)(frame * rate.Denominator) / (long double)rate.Numerator);
}

// This machine's name as a file name may hold it ("localhost" when it has none).
std::string ThisHost() {
    // The zeroed buffer, with its last byte withheld from the call, keeps the name terminated even
    // if it is cut short.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    std::string host(name);
    // A name such as "node 7" becomes "node_7". TemporaryOutputName and RemoveAbandonedParts both
    // use the result, so a run's leftovers are found under the spelling it wrote.
    for (char& c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
    return host;
}

// "A<sep>B", two plain decimals of at most `most`; nullopt for anything else.
std::optional<std::pair<int64_t, int64_t>> ParsePair(const std::string& text, char separator, int64_t most) {
    const size_t at = text.find(separator);
    if (at == std::string::npos) return std::nullopt;
    int64_t terms[2];
    const std::string parts[2] = {text.substr(0, at), text.substr(at + 1)};
    for (int i = 0; i < 2; ++i) {
        const std::string& digits = parts[i];
        // Fifteen digits stay well within an int64_t, so stoll cannot overflow. Signs, spaces and
        // a second separator fail the digit test.
        if (digits.empty() || digits.size() > 15 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        terms[i] = std::stoll(digits);
        if (terms[i] > most) return std::nullopt;
    }
    return std::make_pair(terms[0], terms[1]);
}

}  // namespace

// Reads "K/N" as used by --part and by the stored description: "3/8" gives 3 and 8, while "0/8",
// "9/8" and "3/" give nullopt.
std::optional<std::pair<int, int>> ParsePart(const std::string& text) {
    const size_t slash = text.find('/');
    // Both sides must have one to six digits, which keeps stoi below within range; the second
    // length still counts the slash, hence 7.
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size() || slash > 6 || text.size() - slash > 7)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != slash && !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    const int index = std::stoi(text.substr(0, slash));
    const int count = std::stoi(text.substr(slash + 1));
    if (index < 1 || count < 1 || index > count || count > kMaxParts) return std::nullopt;
    return std::make_pair(index, count);
}

// Splits a range into count consecutive pieces whose lengths differ by at most one, the longer
// ones first. Ten frames from 0 in three parts have base 3 and one longer part: {0, 4}, {4, 7},
// {7, 10}. A bad index, or fewer frames than parts, gives an empty range. The export and
// CheckTogether both depend on this rule, so changing it makes existing parts unjoinable.
TFrameRange PartRange(const TFrameRange& whole, int index, int count) {
    const int64_t total = whole.FrameCount();
    if (count < 1 || index < 1 || index > count || total < count) return {whole.FirstFrame, whole.FirstFrame};
    const int64_t base = total / count, longer = total % count;
    const int64_t k = index - 1;
    // The min counts the longer parts that lie before this one, each of which pushes the start on
    // by one frame.
    const int64_t first = whole.FirstFrame + k * base + std::min<int64_t>(k, longer);
    return {first, first + base + (k < longer ? 1 : 0)};
}

// Fingerprints the data a part was rendered from: for a folder the relative names and contents of
// its files, for an archive its raw bytes. Folder and archive are therefore hashed differently
// even when they hold the same assets. Empty means that something could not be read.
std::string ProductionDigest(const TAssetSource& assets) {
    namespace fs = std::filesystem;
    TDigest digest;
    std::error_code error;
    if (assets.IsFolder()) {
        std::vector<fs::path> files;
        for (fs::recursive_directory_iterator it(assets.Path, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error)) files.push_back(it->path());
        if (error) return {};
        // Directory listing order is unspecified; without the sort the same data could give
        // another digest on another machine.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string name = fs::relative(file, assets.Path, error).generic_string();
            // The extra byte is the string's terminating zero, which separates the name from the
            // contents after it. The name is relative, so the folder may lie elsewhere on each
            // machine.
            digest.Add(name.c_str(), name.size() + 1);
            if (!digest.AddFile(file)) return {};
        }
    } else if (!digest.AddFile(assets.Path)) {
        return {};
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, digest.Value);
    return text;
}

// Writes the seven fields ReadPartDescription expects, for example "size=1920x1080 rate=60/1
// video=h264 audio=aac frames=0-600 part=1/2" and then the production's digest. The end frame is
// exclusive, and no value may contain a space, because the reader splits at them.
std::string DescribePart(const TPartInfo& p) {
    std::ostringstream out;
    out << "size=" << p.Width << "x" << p.Height << " rate=" << p.Rate.Numerator << "/" << p.Rate.Denominator
        << " video=" << VideoName(p.Video) << " audio=" << AudioName(p.Audio) << " frames=" << p.Frames.FirstFrame
        << "-" << p.Frames.EndFrame << " part=" << p.Index << "/" << p.Count << " production=" << p.Production;
    return out.str();
}

// Parses and checks a description; the fields may come in any order. The caller's part is assigned
// only at the very end, so a failure leaves it untouched.
bool ReadPartDescription(const std::string& text, float endSeconds, TPartInfo& part) {
    std::map<std::string, std::string> fields;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        const size_t equals = word.find('=');
        if (equals == std::string::npos || !fields.emplace(word.substr(0, equals), word.substr(equals + 1)).second)
            return false;
    }
    // Duplicates were refused above, so this asks for seven different names. If an unknown one
    // stands in for rate, frames or part, the lookup below yields an empty string, which fails to
    // parse.
    if (fields.size() != 7) return false;
    TPartInfo p;
    const auto rate = ParsePair(fields["rate"], '/', kMaxFrameRateTerm);
    const auto frames = ParsePair(fields["frames"], '-', int64_t(1) << 40);
    const auto index = ParsePart(fields["part"]);
    if (!ParsePictureSize(fields["size"], p.Width, p.Height).empty() || !rate || !frames || !index ||
        !TVideoEncoder::VideoCodecByName(fields["video"], p.Video) ||
        !TVideoEncoder::AudioCodecByName(fields["audio"], p.Audio))
        return false;
    const auto [num, den] = *rate;
    const auto [first, end] = *frames;
    // ParsePair lets zeros through. A zero rate term must be stopped before it is used for times,
    // and a range such as 600-600 holds no frame.
    if (num < 1 || den < 1 || end <= first) return false;
    // No part holds frames past the production's end at its rate.
    if (end > FramesInRange({0, 1}, SecondsOfFloat(endSeconds), {num, den}).EndFrame) return false;
    p.Rate = {num, den};
    p.Frames = {first, end};
    std::tie(p.Index, p.Count) = *index;
    p.Production = fields["production"];
    if (p.Production.size() != 16) return false;
    part = p;
    return true;
}

// Gives names such as clip.mp4.node7.4242.part, or clip.mp4.node7.4242.final.part with a stage,
// beside the output so that the closing rename stays in one folder. RemoveAbandonedParts takes
// this pattern apart again, so the two must change together, and a stage must be lowercase
// letters.
std::string TemporaryOutputName(const std::string& outputFile, const std::string& stage) {
    return outputFile + "." + ThisHost() + "." + std::to_string(::getpid()) + (stage.empty() ? "" : "." + stage) +
           ".part";
}

// Deletes the temporary files for this output whose process no longer exists. It is best effort:
// an unreadable folder or a failed removal is passed over in silence.
void RemoveAbandonedParts(const std::string& outputFile) {
    namespace fs = std::filesystem;
    const fs::path output(outputFile);
    const fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
    // Only this machine's runs can be asked whether they still live: a folder shared by a cluster's
    // nodes holds the others' too.
    const std::string prefix = output.filename().string() + "." + ThisHost() + ".";
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The 5 is the length of ".part"; the size test leaves at least one character for the PID
        // and keeps the substr below from underflowing.
        if (name.size() <= prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 5, 5, ".part") != 0)
            continue;
        // PID or PID.STAGE
        std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 5);
        // Requiring letters after the first dot also keeps out a host whose name merely starts
        // with this one's and a dot: what follows that dot then still contains its PID's digits.
        if (const size_t dot = digits.find('.'); dot != std::string::npos) {
            const std::string stage = digits.substr(dot + 1);
            if (stage.empty() || !std::all_of(stage.begin(), stage.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                continue;
            digits.resize(dot);
        }
        // Nine digits fit a 32-bit pid_t.
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const pid_t pid = pid_t(std::stol(digits));
        // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH counts as
        // gone: EPERM means it runs under another user, and its file stays. PID 0 is excluded
        // because it would address the caller's own process group.
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

// Checks everything it can before the output is opened, so parts refused by those checks leave no
// temporary file. The caller's whole is set only once the parts are known to fit together.
std::string JoinParts(const std::string& outputFile, const std::string& temporary,
                      const std::vector<std::string>& partFiles, const TAssetSource& assets, TFrameRange& whole) {
    av_log_set_level(AV_LOG_QUIET);
    const std::string container = ContainerOf(outputFile);
    if (container.empty()) return "--join writes .mp4 or .mkv files, not '" + outputFile + "'";
    if (partFiles.empty()) return "--join needs the parts to join";
    // Data and production are read before any part, because CheckPart needs the production's end
    // to judge a description.
    const std::string digest = ProductionDigest(assets);
    if (digest.empty()) return "cannot read the production's data at " + assets.Path;
    TProduction production;
    if (std::string problem = ReadProduction(assets, production); !problem.empty()) return problem;

    std::vector<TPartFile> parts;
    for (const std::string& name : partFiles) {
        parts.push_back({name, {}, {}});
        if (std::string problem = CheckPart(parts.back(), production.EndSeconds); !problem.empty()) return problem;
    }
    // Looked for before CheckTogether, which would report the same part given twice as an overlap.
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (parts[i].Info.Index == parts[j].Info.Index && parts[i].Info.Count == parts[j].Info.Count)
                return parts[j].Name + " and " + parts[i].Name + " are both part " +
                       std::to_string(parts[i].Info.Index) + " of " + std::to_string(parts[i].Info.Count);
    // CheckTogether and the copying below both rely on this order.
    std::stable_sort(parts.begin(), parts.end(), [](const TPartFile& a, const TPartFile& b) {
        return a.Info.Frames.FirstFrame < b.Info.Frames.FirstFrame;
    });
    if (std::string problem = CheckTogether(parts, digest); !problem.empty()) return problem;
    const TPartInfo& first = parts.front().Info;
    if (!TVideoEncoder::ContainerHolds(container, first.Video) || !TVideoEncoder::ContainerHolds(container, first.Audio))
        return std::string("the parts' ") + VideoName(first.Video) + "/" + AudioName(first.Audio) +
               " cannot go into a ." + (container == "mp4" ? "mp4" : "mkv") + " file (use .mkv)";
    whole = {first.Frames.FirstFrame, parts.back().Info.Frames.EndFrame};

    // Decode times: the stored order's times, each the sorted presentation times' counterpart
    // moved back by the largest reordering any part has, so they rise across the parts.
    int64_t reorder = 0;
    // For stored times 0, 3, 1, 2 the sorted ones are 0, 1, 2, 3, and the largest lead is 1. The
    // decode times become -1, 0, 1, 2, none later than its picture's own time, and a following
    // part at offset 4 carries on with 3.
    for (const TPartFile& part : parts) {
        std::vector<int64_t> sorted = part.Times;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < sorted.size(); ++i) reorder = std::max(reorder, sorted[i] - part.Times[i]);
    }

    // The sound of the whole range, as the one-machine export mixes it: the song from its start,
    // one exact seek to the range's first sample, the fade taking one step a frame past its start.
    TLoader loader(assets);
    std::unique_ptr<TModulePlayer> music = LoadSong(loader, production.MusicModule);
    if (!music->Loaded) return "the music module could not be read";
    music->PlaySong();
    if (whole.FirstFrame > 0) music->SeekTo(FrameSampleStart(whole.FirstFrame, first.Rate));
    // Counts the steps due before the range. With a fade from 100 s at 60 fps, frame 6000 is not
    // yet past it and 6001 takes the first step, so a range starting at 6010 begins from 240 - 9 =
    // 231.
    int volume = kFullVolume;
    for (int64_t n = 0; n < whole.FirstFrame && volume > 0; ++n)
        if (FrameDemoTime(n, first.Rate) > production.FadeStartSeconds) --volume;

    // Kept open until the function returns, since the settings below point at the codec parameters
    // inside it.
    TInput firstInput;
    TPartInfo info;
    int stream = -1;
    if (std::string problem = OpenPart(parts.front().Name, production.EndSeconds, firstInput, info, stream); !problem.empty())
        return problem;
    TVideoSettings settings;
    settings.Container = container;
    settings.Width = first.Width;
    settings.Height = first.Height;
    settings.Rate = first.Rate;
    settings.Video = first.Video;
    settings.Audio = first.Audio;
    settings.CopiedVideo = firstInput.Format->streams[stream]->codecpar;
    TVideoEncoder encoder;
    // Finishes the encoder before deleting its file, so every failure after this point should
    // leave through here.
    auto fail = [&](const std::string& problem) {
        encoder.Finish();
        std::remove(temporary.c_str());
        return problem;
    };
    if (const TEncoderStatus opened = encoder.Open(settings, temporary); !opened) return fail(opened.Failure);

    std::vector<int16_t> samples;
    // Runs on across the parts and counts packets, not their display order: the n-th stored packet
    // travels with the n-th frame's sound, even where pictures are reordered.
    int64_t frame = whole.FirstFrame;
    for (const TPartFile& part : parts) {
        TInput input;
        if (std::string problem = OpenPart(part.Name, production.EndSeconds, input, info, stream); !problem.empty()) return fail(problem);
        const AVRational frameBase{int(first.Rate.Denominator), int(first.Rate.Numerator)};
        const AVStream* video = input.Format->streams[stream];
        // The joined file starts at time 0 even if the range does not: for a whole of 600 to 1200,
        // a part starting at 900 is moved to 300.
        const int64_t offset = part.Info.Frames.FirstFrame - whole.FirstFrame;
        std::vector<int64_t> sorted = part.Times;
        std::sort(sorted.begin(), sorted.end());
        TPacket packet;
        size_t index = 0;
        while (av_read_frame(input.Format, packet.Packet) >= 0) {
            // The parts' own sound is dropped here, as it is mixed afresh for the whole range.
            if (packet.Packet->stream_index != stream) {
                av_packet_unref(packet.Packet);
                continue;
            }
            // Keeps sorted[index] within bounds should the file have grown since the check.
            if (index >= sorted.size()) {
                av_packet_unref(packet.Packet);
                return fail(part.Name + ": changed while it was joined");
            }
            packet.Packet->pts = av_rescale_q(packet.Packet->pts - part.StartPts, video->time_base, frameBase) + offset;
            packet.Packet->dts = sorted[index] + offset - reorder;
            packet.Packet->duration = 1;
            ++index;
            // The frame's sound, as the export's frame loop mixes it.
            if (FrameDemoTime(frame, first.Rate) > production.FadeStartSeconds && volume > 0) --volume;
            // The step for this frame is already taken, so its samples are mixed at the lowered
            // volume, and the value never falls below 0.
            music->MasterVolume.store(uint8_t(volume));
            // The difference between two running positions, not a fixed count: where the rate does
            // not divide evenly, rounding evens out over the frames and does not add up to a
            // drift.
            const int64_t count = FrameSampleStart(frame + 1, first.Rate) - FrameSampleStart(frame, first.Rate);
            samples.resize(size_t(count) * 2);
            auto* bytes = reinterpret_cast<uint8_t*>(samples.data());
            for (int64_t done = 0, total = count * kDmfBytesPerFrame; done < total; done += kMusicChunkBytes)
                music->Render(bytes + done, int(std::min<int64_t>(total - done, kMusicChunkBytes)));
            ++frame;
            const bool written = encoder.WriteCopiedFrame(packet.Packet, samples);
            av_packet_unref(packet.Packet);
            // The failure's text comes from Finish, which fail then calls once more.
            if (!written) return fail(encoder.Finish().Failure);
        }
        // The read loop takes any error for the end of the file, so this count is what notices a
        // part that was cut short or became unreadable.
        if (index != sorted.size()) return fail(part.Name + ": changed while it was joined");
    }
    if (const TEncoderStatus written = encoder.Finish(); !written) return fail(written.Failure);
    std::error_code error;
    std::filesystem::rename(temporary, outputFile, error);
    if (error) {
        std::remove(temporary.c_str());
        return "cannot name the file: " + error.message();
    }
    return {};
}

// Judges each part by itself and goes on after a bad one, so a single run names them all; the
// status is 1 if any failed. Whether the parts fit each other is left to the join. Good parts go
// to standard output, problems to standard error.
int RunCheckParts(const std::vector<std::string>& partFiles, const TAssetSource& assets) {
    av_log_set_level(AV_LOG_QUIET);
    const std::string production = ProductionDigest(assets);
    if (production.empty()) {
        std::fprintf(stderr, "capture: cannot read the production's data at %s\n", assets.Path.c_str());
        return 1;
    }
    TProduction played;
    if (std::string problem = ReadProduction(assets, played); !problem.empty()) {
        std::fprintf(stderr, "capture: %s\n", problem.c_str());
        return 1;
    }
    int status = 0;
    for (const std::string& name : partFiles) {
        TPartFile part{name, {}, {}};
        std::string problem = CheckPart(part, played.EndSeconds);
        if (problem.empty() && part.Info.Production != production)
            problem = name + ": rendered from other production data than this one's";
        if (!problem.empty()) {
            std::fprintf(stderr, "capture: %s\n", problem.c_str());
            status = 1;
            continue;
        }
        std::printf("%s: part %d of %d, frames %s\n", name.c_str(), part.Info.Index, part.Info.Count,
                    RangeText(part.Info.Frames).c_str());
    }
    return status;
}

// Clears leftovers first, then joins under this process's own temporary name. Only the finished
// file's name goes to standard output, so a script can read it from there.
int RunJoin(const std::string& outputFile, const std::vector<std::string>& partFiles, const TAssetSource& assets) {
    RemoveAbandonedParts(outputFile);
    TFrameRange whole;
    const std::string problem = JoinParts(outputFile, TemporaryOutputName(outputFile), partFiles, assets, whole);
    if (!problem.empty()) {
        std::fprintf(stderr, "capture: %s; %s was not written\n", problem.c_str(), outputFile.c_str());
        return 1;
    }
    std::fprintf(stderr, "capture: joined %zu parts, frames %s (%lld frames)\n", partFiles.size(),
                 RangeText(whole).c_str(), (long long)whole.FrameCount());
    std::printf("%s\n", outputFile.c_str());
    return 0;
}
