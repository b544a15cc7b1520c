// plk: the packed archive tool.
//
//   plk create OUT.plk FILE...          pack files under their base names
//   plk list ARCHIVE                    a header line, then one line per member: name, stored size,
//                                       inflated size, tab-separated
//   plk extract ARCHIVE NAME [-o FILE]  one member, to a file named NAME here (-o FILE elsewhere,
//                                       -o - to standard output)
//   plk extract ARCHIVE --all -o DIR    every member, each into DIR under its name (a data folder
//                                       that tarvex --data DIR plays and edits)
//   plk check ARCHIVE                   inflate every member, report each damaged one
//
// Exit status: 0 success, 1 bad input or damage (named on standard error), 2 bad usage.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ToolCommandLine.h"
#include "ToolSystem.h"
#include "assets/ZlibInflater.h"
#include "assets/Archive.h"
#include "assets/ArchiveWriter.h"
#include "common/OutputFile.h"

namespace {

constexpr const char* kUsage =
    "usage: plk create OUT.plk FILE...\n"
    "       plk list ARCHIVE\n"
    "       plk extract ARCHIVE NAME [-o FILE]\n"
    "       plk extract ARCHIVE --all -o DIR\n"
    "       plk check ARCHIVE\n";

bool ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    // An empty file gives an empty vector and still counts as read, so it can be packed as a
    // member of zero bytes.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool SameTextAscii(const std::string& a, const std::string& b) {
    // Looks b up in a one-entry directory holding a, so two names count as equal exactly when the
    // directory's own lookup, the one Extract uses, would match them.
    TArchiveDirectory list;
    list.Add(a, nullptr);
    return list.IndexOf(b) == 0;
}

// An opened archive with its directory.
struct TOpenArchive {
    TArchive Reader;
    TArchiveDirectory List;
    // Runs parallel to List: entry i holds the offset and size of member i's stored bytes within
    // Reader.Data.
    std::vector<TArchive::TMemberRange> Ranges;
};

// Opens the archive or raises TInputError saying why not.
void OpenArchive(const std::string& fileName, TOpenArchive& archive) {
    RequireInputFile(fileName);
    TFileStream file(fileName, TFileStream::TMode::OpenRead);
    if (!file.IsOpen()) throw TInputError(fileName + ": cannot open");
    try {
        // The file stream ends with this function, so later reads must take their bytes from
        // Reader.Data, as InflateMember does.
        archive.Reader.LoadFromStream(&file);
    } catch (const TArchiveError& e) {
        throw TInputError(fileName + ": not an archive (" + e.what() + ")");
    }
    // The directory has to be read first, since the ranges are worked out from its entries.
    archive.Reader.ReadDirectory(archive.List);
    archive.Ranges = archive.Reader.MemberRanges(archive.List);
}

// Everything wrong with the directory and the layout, one line each, for standard error.
std::vector<std::string> DirectoryDamage(const std::string& fileName, const TOpenArchive& archive) {
    // Holds at most two lines, directory damage before layout trouble, so callers that show only
    // front() report the directory first. Each line must start with the file name, a colon and a
    // space, because Extract cuts off that prefix by length.
    std::vector<std::string> lines;
    if (archive.List.Damaged)
        lines.push_back(fileName + ": directory damaged at entry " + std::to_string(archive.List.DamagedEntry) + " (" +
                        archive.List.DamageReason + "); it and later members are unreadable");
    if (const std::string problem = archive.Reader.LayoutProblem(archive.List); !problem.empty())
        lines.push_back(fileName + ": directory does not fit the file: " + problem);
    return lines;
}

// Inflates member `index`; a stream cut short counts as damaged here, unlike in the reader.
bool InflateMember(const TOpenArchive& archive, int index, std::vector<uint8_t>* out, int64_t& inflatedSize,
                   std::string& problem) {
    // The index must be a valid position in the directory; nothing checks it here.
    const auto& range = archive.Ranges[size_t(index)];
    const uint8_t* data = archive.Reader.Data.Bytes().data() + range.Offset;
    inflatedSize = 0;
    const TInflateResult result = InflateBuffer(
        data, size_t(range.Size),
        [&](const uint8_t* piece, size_t count) {
            inflatedSize += int64_t(count);
            // With a null `out` the bytes are only counted, so listing and checking never hold a
            // whole inflated member. After a failure `out` may already contain the pieces that
            // came before the damage.
            if (out) out->insert(out->end(), piece, piece + count);
        },
        &problem);
    // Replaces whatever text the inflater left, so a truncated stream is reported in the same
    // words each time.
    if (result == TInflateResult::Truncated) problem = "zlib stream cut short";
    return result == TInflateResult::Complete;
}

int Create(const std::vector<std::string>& args) {
    if (args.size() < 2) throw TUsageError("create needs the archive to write and at least one file");
    const std::string& outName = args[0];
    const std::vector<std::string> inputs(args.begin() + 1, args.end());
    // Comes before any input is read, so naming the archive among its own inputs stops the command
    // at once.
    RefuseOutputOverInput(outName, inputs);
    TArchiveWriter writer;
    std::vector<std::string> names;
    for (const std::string& input : inputs) {
        const std::string name = std::filesystem::path(input).filename().string();
        if (name.size() > size_t(kArchiveMaxNameLength)) throw TInputError(input + ": name longer than 255 bytes");
        // A path ending in a slash, such as "data/", has an empty last component and ends here.
        if (name.empty()) throw TInputError(input + ": no file name");
        RequireInputFile(input);
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(input, bytes)) throw TInputError(input + ": cannot read");
        for (const std::string& earlier : names) {
            // Both names are scrambled first because that is the form in which lookups compare
            // them. A duplicate is still packed, and the break keeps it to one warning per input.
            if (SameTextAscii(ScrambleName(earlier), ScrambleName(name))) {
                std::fprintf(stderr, "plk: warning: duplicate member name %s (%s); lookups find the first\n",
                             name.c_str(), input.c_str());
                break;
            }
        }
        names.push_back(name);
        writer.Add(name, bytes);
    }
    std::string error;
    // Nothing is saved until every input has been read, so an unreadable third file ends the
    // command before the output is touched.
    if (!writer.SaveToFile(outName, error)) throw TInputError(error);
    return kExitOk;
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) throw TUsageError("list takes one archive");
    TOpenArchive archive;
    OpenArchive(args[0], archive);
    int damagedCount = 0;
    std::printf("name\tstored bytes\tinflated bytes\n");
    for (int i = 0; i < archive.List.Count(); ++i) {
        int64_t inflatedSize = 0;
        std::string problem;
        const bool good = InflateMember(archive, i, nullptr, inflatedSize, problem);
        const std::string name = ScrambleName(archive.List.Strings(i));
        if (good) {
            std::printf("%s\t%lld\t%lld\n", name.c_str(), (long long)archive.Ranges[size_t(i)].Size,
                        (long long)inflatedSize);
        } else {
            std::printf("%s\t%lld\tdamaged\n", name.c_str(), (long long)archive.Ranges[size_t(i)].Size);
            ++damagedCount;
        }
    }
    const std::vector<std::string> damage = DirectoryDamage(args[0], archive);
    if (damage.empty() && damagedCount == 0) return kExitOk;
    // The listing is complete on standard output; the one line here says that it is not whole.
    std::fflush(stdout);
    if (!damage.empty())
        std::fprintf(stderr, "plk: %s\n", damage.front().c_str());
    else
        std::fprintf(stderr, "plk: %s: %d damaged member%s\n", args[0].c_str(), damagedCount,
                     damagedCount == 1 ? "" : "s");
    return kExitBadInput;
}

// A member's name as a file name inside the folder: a plain name, never a path that could lead out
// of it (an archive from elsewhere may hold "../x" or "/etc/x").
bool SafeMemberFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

int ExtractAll(const std::vector<std::string>& args, const TToolArguments& options) {
    if (args.size() != 1) throw TUsageError("extract --all takes the archive alone");
    if (!options.Has("-o") || options.Value("-o").empty() || options.Value("-o") == kStandardOutputName)
        throw TUsageError("extract --all needs -o DIR, the folder to unpack into");
    const std::string& archiveName = args[0];
    const std::filesystem::path folder = options.Value("-o");
    TOpenArchive archive;
    OpenArchive(archiveName, archive);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        throw TInputError(folder.string() + ": cannot make the folder" + (error ? " (" + error.message() + ")" : ""));
    int written = 0, failed = 0;
    // Member names are matched without regard to case (as `create` refuses two such names): a second
    // member of a name already written would replace the first file without a word.
    std::vector<std::string> seen;
    for (int i = 0; i < archive.List.Count(); ++i) {
        const std::string name = ScrambleName(archive.List.Strings(i));
        if (!SafeMemberFileName(name)) {
            std::fprintf(stderr, "plk: %s: member '%s' is not a plain file name; not written\n", archiveName.c_str(),
                         name.c_str());
            ++failed;
            continue;
        }
        if (std::any_of(seen.begin(), seen.end(), [&](const std::string& other) { return SameTextAscii(other, name); })) {
            std::fprintf(stderr, "plk: %s: member '%s' is named twice; the second one is not written\n",
                         archiveName.c_str(), name.c_str());
            ++failed;
            continue;
        }
        seen.push_back(name);
        const std::string outName = (folder / name).string();
        if (SameRegularFile(outName, archiveName)) {
            std::fprintf(stderr, "plk: %s is the archive itself; not written\n", outName.c_str());
            ++failed;
            continue;
        }
        std::vector<uint8_t> bytes;
        int64_t inflatedSize = 0;
        std::string problem;
        if (!InflateMember(archive, i, &bytes, inflatedSize, problem)) {
            std::fprintf(stderr, "plk: %s: %s: damaged (%s); not written\n", archiveName.c_str(), name.c_str(),
                         problem.c_str());
            ++failed;
            continue;
        }
        std::string writeError;
        if (!WriteFileSafely(outName, bytes, writeError)) throw TInputError(writeError);
        ++written;
    }
    for (const std::string& line : DirectoryDamage(archiveName, archive)) {
        std::fprintf(stderr, "plk: %s\n", line.c_str());
        ++failed;
    }
    std::printf("%d members written into %s%s\n", written, folder.string().c_str(),
                failed ? (", " + std::to_string(failed) + " problems (above)").c_str() : "");
    return failed == 0 ? kExitOk : kExitBadInput;
}

int Extract(const std::vector<std::string>& args, const TToolArguments& options) {
    if (options.Has("--all")) return ExtractAll(args, options);
    if (args.size() != 2) throw TUsageError("extract takes an archive and a member name");
    const std::string& archiveName = args[0];
    const std::string& memberName = args[1];
    // As archivers do: a file named after the member in the working directory by default, so
    // `plk extract data.plk Jet.dat` then `datdump Jet.dat` works; `-o -` is standard output.
    const std::string outName =
        options.Has("-o") ? options.Value("-o") : std::filesystem::path(memberName).filename().string();
    if (outName.empty()) throw TUsageError("extract needs a member name that names a file, or -o FILE");
    if (outName != kStandardOutputName) RefuseOutputOverInput(outName, {archiveName});
    TOpenArchive archive;
    OpenArchive(archiveName, archive);
    const int index = archive.List.IndexOf(ScrambleName(memberName));
    if (index < 0) {
        const std::vector<std::string> damage = DirectoryDamage(archiveName, archive);
        throw TInputError(archiveName + ": no member named " + memberName +
                          (damage.empty() ? "" : " (" + damage.front().substr(archiveName.size() + 2) + ")"));
    }
    std::vector<uint8_t> bytes;
    int64_t inflatedSize = 0;
    std::string problem;
    if (!InflateMember(archive, index, &bytes, inflatedSize, problem))
        throw TInputError(archiveName + ": " + memberName + ": damaged (" + problem + ")");
    // "-" is standard output (in binary mode on every system).
    std::string error;
    if (!WriteFileSafely(outName, bytes, error)) throw TInputError(error);
    return kExitOk;
}

int Check(const std::vector<std::string>& args) {
    if (args.size() != 1) throw TUsageError("check takes one archive");
    TOpenArchive archive;
    OpenArchive(args[0], archive);
    int damagedCount = 0;
    for (int i = 0; i < archive.List.Count(); ++i) {
        int64_t inflatedSize = 0;
        std::string problem;
        if (!InflateMember(archive, i, nullptr, inflatedSize, problem)) {
            std::fprintf(stderr, "plk: %s: %s: damaged (%s)\n", args[0].c_str(),
                         ScrambleName(archive.List.Strings(i)).c_str(), problem.c_str());
            ++damagedCount;
        }
    }
    const std::vector<std::string> damage = DirectoryDamage(args[0], archive);
    for (const std::string& line : damage) std::fprintf(stderr, "plk: %s\n", line.c_str());
    // The members the directory names but whose data cannot be read count among the members, damaged.
    const int unreadable = archive.List.UnreadableEntryCount;
    std::printf("%d members checked, %d damaged%s\n", archive.List.Count() + unreadable, damagedCount + unreadable,
                damage.empty() ? "" : ", directory damaged");
    return damagedCount == 0 && damage.empty() ? kExitOk : kExitBadInput;
}

int RunCommand(const TToolArguments& arguments) {
    const std::vector<std::string>& words = arguments.Positional();
    if (words.empty()) throw TUsageError("no command given");
    const std::string& command = words[0];
    const std::vector<std::string> args(words.begin() + 1, words.end());
    if (command != "extract" && arguments.Has("-o")) throw TUsageError("-o belongs to extract");
    if (command != "extract" && arguments.Has("--all")) throw TUsageError("--all belongs to extract");
    if (command == "create") return Create(args);
    if (command == "list") return List(args);
    if (command == "extract") return Extract(args, arguments);
    if (command == "check") return Check(args);
    throw TUsageError("unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"plk", kUsage, {{"-o", true}, {"--all", false}}}, argc, argv, RunCommand);
}
