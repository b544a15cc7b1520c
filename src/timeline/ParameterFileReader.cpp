// The reading side of the parameter file: the whole file as it stands on disk, and the reader that
// fills an effect's tracks.
#include <algorithm>
#include <utility>
#include <vector>

#include "common/ByteReader.h"
#include "common/Exceptions.h"
#include "timeline/ParameterFile.h"
#include "timeline/TimelineLog.h"
#include "timeline/TrackCheck.h"

namespace {

// Names the field being read, for the error message; built into text only when a read fails.
struct TField {
    const char* What;
    int Track = -1;    // zero-based track record, -1 for the effect's own fields
    int64_t Key = -1;  // zero-based key, -1 for the track's own fields
};

// Reads the file's fields through the bounded byte reader, over the stream's bytes (at most the largest
// parameter file there can be). Every
// field is checked as it is read, so a short or hostile file ends in a TReadError naming the file and
// the field, and no length or count read from the file sizes anything before the bytes it promises
// have been seen to exist. The stream is left just after the last byte decoded, as a reader that
// stops at the effect's last parameter leaves the records behind it unread.
class TFieldReader {
public:
    TFieldReader(TStream& stream, const std::string& fileName)
        : stream_(stream), start_(stream.Position()), bytes_(ReadBounded(stream)), in_(bytes_.data(), bytes_.size()),
          fileName_(fileName) {}
    ~TFieldReader() { stream_.SetPosition(start_ + int64_t(in_.Position())); }
    TFieldReader(const TFieldReader&) = delete;
    TFieldReader& operator=(const TFieldReader&) = delete;

    bool AtEnd() const { return in_.AtEnd(); }

    // No parameter file is larger than kMaxParameterFileBytes: at most that much is taken from the
    // stream, so a huge or endless one costs no more memory than the largest real file, and runs
    // short inside it.
    static std::vector<uint8_t> ReadBounded(TStream& stream) {
        const int64_t count = std::clamp<int64_t>(stream.Remaining(), 0, kMaxParameterFileBytes);
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        bytes.resize(stream.Read(bytes.data(), bytes.size()));
        return bytes;
    }

    int32_t I32(const TField& field) {
        const int32_t value = in_.I32le();
        Check(field);
        return value;
    }

    float F32(const TField& field) {
        const float value = in_.F32le();
        Check(field);
        return value;
    }

    // A length-prefixed text: the length field is named "<what> length", the text "<what>".
    std::string Text(const char* what, int track) {
        const std::string lengthName = std::string(what) + " length";
        const int32_t length = I32({lengthName.c_str(), track});
        if (length < 0) Fail({what, track}, ": length " + std::to_string(length) + " is negative");
        if (size_t(length) > in_.Remaining())
            Fail({what, track}, ": length " + std::to_string(length) + " runs past the end of the stream");
        std::string text(size_t(length), '\0');
        in_.Bytes(text.data(), text.size());
        Check({what, track});
        return text;
    }

    // The track record up to its key count; the caller reads the keys with Key().
    int32_t TrackHead(int track, TParameterTrack& out) {
        out.Name = Text("name", track);
        uint8_t flags[4];
        in_.Bytes(flags, sizeof flags);
        Check({"flags", track});
        out.Flag1 = flags[0];
        out.Flag3 = flags[1];  // the file keeps the second and third flag crossed
        out.Flag2 = flags[2];
        out.Smooth = flags[3];
        const int32_t keyCount = I32({"key count", track});
        if (keyCount < 0) Fail({"key count", track}, ": " + std::to_string(keyCount) + " is negative");
        return keyCount;
    }

    TKeySlot Key(int track, int64_t key) {
        TKeySlot slot;
        slot.Time = F32({"key", track, key});
        slot.Value = F32({"key", track, key});
        return slot;
    }

private:
    // The byte reader's failure is sticky, and the first one ends the read.
    void Check(const TField& field) const {
        if (!in_.Ok()) Fail(field, "");
    }

    [[noreturn]] void Fail(const TField& field, const std::string& detail) const {
        std::string where;
        if (field.Track >= 0) where = "track " + std::to_string(field.Track + 1) + " ";
        where += field.What;
        if (field.Key >= 0) where += " " + std::to_string(field.Key + 1);
        throw TReadError(fileName_ + ": Stream read error at " + where + detail);
    }

    TStream& stream_;
    const int64_t start_;
    const std::vector<uint8_t> bytes_;
    TByteReader in_;
    const std::string& fileName_;
};

}  // namespace

void LoadParameters(TTrackSet& tracks, TStream& stream, const std::string& fileName) {
    TFieldReader in(stream, fileName);
    tracks.Name = in.Text("effect name", -1);
    TimelineLog("Loading Parameters for " + tracks.Name);
    tracks.StartTime = in.I32({"start"});
    tracks.EndTime = in.I32({"end"});

    const int parameterCount = tracks.Parameters.Count();
    if (parameterCount < 1) return;
    TimelineLog("  - " + std::to_string(parameterCount) + " Parameters");
    for (int p = 0; p < parameterCount && !in.AtEnd(); ++p) {
        TEffectParameter& parameter = tracks.Parameters.Items(p);
        parameter.TrackStart = float(tracks.StartTime);
        parameter.TrackEnd = float(tracks.EndTime);

        TParameterTrack head;
        const int32_t fileKeyCount = in.TrackHead(p, head);
        parameter.Name = std::move(head.Name);
        parameter.Flag1 = head.Flag1;
        parameter.Flag2 = head.Flag2;
        parameter.Flag3 = head.Flag3;
        parameter.Smooth = head.Smooth;
        // The slots hold 200 keys. Extra keys are read and dropped rather than refused, so the
        // effect keeps the part of its track that fits and the next record starts where it should.
        parameter.KeyCount = std::min(fileKeyCount, kMaxKeyCount);
        for (int64_t k = 0; k < fileKeyCount; ++k) {
            const TKeySlot key = in.Key(p, k);
            if (k < kMaxKeyCount) parameter.Keys[size_t(k) + 1] = key;
        }
        if (fileKeyCount > kMaxKeyCount) {
            // The names as C strings: the line has always ended a name at its first zero byte.
            TimelineLog(std::string(tracks.Name.c_str()) + ": track " + parameter.Name.c_str() + " has " +
                        std::to_string(fileKeyCount) + " keys, only the first " + std::to_string(kMaxKeyCount) +
                        " are used");
        }
        if (parameter.KeyCount > 0) {
            parameter.Keys[0] = parameter.Keys[1];
            parameter.Keys[size_t(parameter.KeyCount) + 1] = parameter.Keys[size_t(parameter.KeyCount)];
        }
    }
}

TStreamReader ParameterFileReader(TTrackSet& tracks) {
    return [&tracks](TStream& stream) { LoadParameters(tracks, stream, tracks.Name + ".dat"); };
}

TParameterFile ReadParameterFile(TStream& stream, const std::string& fileName) {
    TFieldReader in(stream, fileName);
    TParameterFile file;
    file.EffectName = in.Text("effect name", -1);
    file.StartTime = in.I32({"start"});
    file.EndTime = in.I32({"end"});
    for (int track = 0; !in.AtEnd(); ++track) {
        TParameterTrack& out = file.Tracks.emplace_back();
        const int32_t keyCount = in.TrackHead(track, out);
        for (int64_t k = 0; k < keyCount; ++k) out.Keys.push_back(in.Key(track, k));
    }
    return file;
}

