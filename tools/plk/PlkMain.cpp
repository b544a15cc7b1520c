// plk: the packed archive tool.
//
//   plk create OUT.plk FILE...          pack files under their base names
//   plk list ARCHIVE                    one line per member: name, stored size, inflated size
//   plk extract ARCHIVE NAME [-o FILE]  one member, to standard output without -o
//   plk check ARCHIVE                   inflate every member, report each damaged one
//
// Exit status: 0 success, 1 bad input (one line on standard error), 2 bad usage.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "assets/ZlibInflater.h"
#include "assets/Archive.h"
#include "assets/ArchiveWriter.h"

namespace {

constexpr const char* kUsage =
    "usage: plk create OUT.plk FILE...\n"
    "       plk list ARCHIVE\n"
    "       plk extract ARCHIVE NAME [-o FILE]\n"
    "       plk check ARCHIVE\n";

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "plk: %s\n", message.c_str());
    return kExitBadInput;
}

bool ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) return false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool SameTextAscii(const std::string& a, const std::string& b) {
    TArchiveDirectory list;
    list.Add(a, nullptr);
    return list.IndexOf(b) == 0;
}

// An opened archive with its directory.
struct TOpenArchive {
    TArchive Reader;
    TArchiveDirectory List;
    std::vector<TArchive::TMemberRange> Ranges;
};

// Opens the archive or says why not (the message is ready for Fail).
bool OpenArchive(const std::string& fileName, TOpenArchive& archive, std::string& message) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) {
        message = fileName + ": no such file";
        return false;
    }
    TFileStream file(fileName, TFileStream::TMode::OpenRead);
    if (!file.IsOpen()) {
        message = fileName + ": cannot open";
        return false;
    }
    try {
        archive.Reader.LoadFromStream(&file);
    } catch (const TArchiveError& e) {
        message = fileName + ": not an archive (" + e.what() + ")";
        return false;
    }
    archive.Reader.ReadDirectory(archive.List);
    archive.Ranges = archive.Reader.MemberRanges(archive.List);
    return true;
}

void ReportDirectoryDamage(const std::string& fileName, const TArchiveDirectory& list) {
    std::fprintf(stderr, "plk: %s: directory damaged at entry %d (%s); it and later members are unreadable\n",
                 fileName.c_str(), list.DamagedEntry, list.DamageReason.c_str());
}

// Inflates member `index`; a stream cut short counts as damaged here, unlike in the reader.
bool InflateMember(const TOpenArchive& archive, int index, std::vector<uint8_t>* out, int64_t& inflatedSize,
                   std::string& problem) {
    const auto& range = archive.Ranges[size_t(index)];
    const uint8_t* data = archive.Reader.Data.Bytes().data() + range.Offset;
    inflatedSize = 0;
    const TInflateResult result = InflateBuffer(
        data, size_t(range.Size),
        [&](const uint8_t* piece, size_t count) {
            inflatedSize += int64_t(count);
            if (out) out->insert(out->end(), piece, piece + count);
        },
        &problem);
    if (result == TInflateResult::Truncated) problem = "zlib stream cut short";
    return result == TInflateResult::Complete;
}

int Create(const std::vector<std::string>& args) {
    if (args.size() < 2) return Usage();
    const std::string& outName = args[0];
    TArchiveWriter writer;
    std::vector<std::string> names;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string name = std::filesystem::path(args[i]).filename().string();
        if (name.size() > size_t(kArchiveMaxNameLength))
            return Fail(args[i] + ": name longer than 255 bytes");
        if (name.empty()) return Fail(args[i] + ": no file name");
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(args[i], bytes)) return Fail(args[i] + ": cannot read");
        for (const std::string& earlier : names) {
            if (SameTextAscii(ScrambleName(earlier), ScrambleName(name))) {
                std::fprintf(stderr, "plk: warning: duplicate member name %s (%s); lookups find the first\n",
                             name.c_str(), args[i].c_str());
                break;
            }
        }
        names.push_back(name);
        writer.Add(name, bytes);
    }
    if (!writer.SaveToFile(outName)) return Fail(outName + ": cannot write");
    return kExitOk;
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage();
    TOpenArchive archive;
    std::string message;
    if (!OpenArchive(args[0], archive, message)) return Fail(message);
    for (int i = 0; i < archive.List.Count(); ++i) {
        int64_t inflatedSize = 0;
        std::string problem;
        const bool good = InflateMember(archive, i, nullptr, inflatedSize, problem);
        const std::string name = ScrambleName(archive.List.Strings(i));
        if (good)
            std::printf("%s\t%lld\t%lld\n", name.c_str(), (long long)archive.Ranges[size_t(i)].Size,
                        (long long)inflatedSize);
        else
            std::printf("%s\t%lld\tdamaged\n", name.c_str(), (long long)archive.Ranges[size_t(i)].Size);
    }
    if (archive.List.Damaged) {
        ReportDirectoryDamage(args[0], archive.List);
        return kExitBadInput;
    }
    return kExitOk;
}

int Extract(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::string outName;
    bool toFile = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size() || toFile) return Usage();
            outName = args[++i];
            toFile = true;
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) return Usage();
    const std::string& archiveName = positional[0];
    const std::string& memberName = positional[1];
    TOpenArchive archive;
    std::string message;
    if (!OpenArchive(archiveName, archive, message)) return Fail(message);
    const int index = archive.List.IndexOf(ScrambleName(memberName));
    if (index < 0) {
        if (archive.List.Damaged) ReportDirectoryDamage(archiveName, archive.List);
        return Fail(archiveName + ": no member named " + memberName);
    }
    std::vector<uint8_t> bytes;
    int64_t inflatedSize = 0;
    std::string problem;
    if (!InflateMember(archive, index, &bytes, inflatedSize, problem))
        return Fail(archiveName + ": " + memberName + ": damaged (" + problem + ")");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(toFile ? std::fopen(outName.c_str(), "wb") : stdout,
                                                         toFile ? &std::fclose : [](std::FILE*) { return 0; });
    if (!file) return Fail(outName + ": cannot write");
    // An empty member writes nothing: fwrite may not be handed the empty vector's null data.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    if (!written || std::fflush(file.get()) != 0)
        return Fail((toFile ? outName : std::string("standard output")) + ": cannot write");
    return kExitOk;
}

int Check(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage();
    TOpenArchive archive;
    std::string message;
    if (!OpenArchive(args[0], archive, message)) return Fail(message);
    int damagedCount = 0;
    for (int i = 0; i < archive.List.Count(); ++i) {
        int64_t inflatedSize = 0;
        std::string problem;
        if (!InflateMember(archive, i, nullptr, inflatedSize, problem)) {
            std::printf("%s: damaged (%s)\n", ScrambleName(archive.List.Strings(i)).c_str(), problem.c_str());
            ++damagedCount;
        }
    }
    if (archive.List.Damaged) {
        std::printf("directory damaged at entry %d (%s); it and later members are unreadable\n",
                    archive.List.DamagedEntry, archive.List.DamageReason.c_str());
        ++damagedCount;
    }
    std::printf("%d members checked, %d damaged\n", archive.List.Count(), damagedCount);
    return damagedCount == 0 ? kExitOk : kExitBadInput;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "create") return Create(args);
        if (command == "list") return List(args);
        if (command == "extract") return Extract(args);
        if (command == "check") return Check(args);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return Usage();
}
