// The parameter file: the reader that fills a track set (an effect's tracks), the whole-file reader,
// the writer and the text form.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/ByteWriter.h"
#include "common/Exceptions.h"
#include "timeline/ParameterFile.h"
#include "timeline/ParameterFileText.h"
#include "timeline/ParameterFixtures.h"
#include "timeline/TimelineLogCapture.h"

namespace {

// An effect's tracks: count parameters, named p0, p1, ... until a file renames them.
std::unique_ptr<TTrackSet> EffectWithParameters(int count) {
    auto effect = std::make_unique<TTrackSet>();
    effect->Name = "fx";
    // With limits of -10 and 10, a track value of 50 percent comes out as 0.
    for (int i = 0; i < count; ++i)
        effect->Parameters.Add(std::make_unique<TEffectParameter>("p" + std::to_string(i), -10.0f, 10.0f));
    return effect;
}

// Loads the bytes under the name fx.dat, which is why the errors expected below begin with it.
void Load(TTrackSet& effect, const std::vector<uint8_t>& bytes) {
    TMemoryStream stream(bytes);
    LoadParameters(effect, stream, "fx.dat");
}

// Effect header and one track record, byte by byte, independent of the writer.
void WriteHeader(TByteWriter& out, const std::string& name, int32_t start, int32_t end) {
    // The name is stored as a 32-bit length and then its bytes, with no terminator.
    out.I32le(int32_t(name.size()));
    out.Text(name);
    out.I32le(start);
    out.I32le(end);
}

TEST(ParameterFile, ReaderFillsTheEffectFieldByField) {
    TByteWriter bytes;
    WriteHeader(bytes, "Fog", -20, 300);
    // This is the length of the track's name. The file holds no track count: records simply follow
    // the header until the stream ends.
    bytes.I32le(1);
    bytes.Text("D");
    // The four values differ, so a reader that mixes up the order of the flag bytes is caught.
    for (const uint8_t flag : {10, 20, 30, 1}) bytes.U8(flag);
    bytes.I32le(2);
    // Two keys as time and value pairs: 25 percent at 0 and 75 percent at 500, the end of the key
    // time scale.
    for (const float f : {0.0f, 25.0f, 500.0f, 75.0f}) bytes.F32le(f);

    auto effect = EffectWithParameters(2);
    const TTimelineLogCapture log;
    Load(*effect, bytes.Bytes());

    // The count logged is that of the effect's parameters, not of the file's records, of which
    // there is one.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Loading Parameters for Fog", "  - 2 Parameters"}));
    EXPECT_EQ(effect->Name, "Fog");
    EXPECT_EQ(effect->StartTime, -20);
    EXPECT_EQ(effect->EndTime, 300);
    const TEffectParameter& d = effect->Parameters.Items(0);
    // Records go to parameters by position, so p0 takes the name D without any match of names.
    EXPECT_EQ(d.Name, "D");
    EXPECT_EQ(d.TrackStart, -20.0f);
    EXPECT_EQ(d.TrackEnd, 300.0f);
    EXPECT_EQ(d.Flag1, 10);
    EXPECT_EQ(d.Flag3, 20);  // the second byte
    EXPECT_EQ(d.Flag2, 30);  // the third byte
    EXPECT_EQ(d.Smooth, 1);
    ASSERT_EQ(d.KeyCount, 2);
    // Two keys fill four slots: slot 0 repeats the first key and slot 3 repeats the last.
    const float slots[4][2] = {{0, 25}, {0, 25}, {500, 75}, {500, 75}};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(d.Keys[s].Time, slots[s][0]) << "slot " << s;
        EXPECT_EQ(d.Keys[s].Value, slots[s][1]) << "slot " << s;
    }
    // 140 is 160 past the start of a track 320 long, which is key time 250. Midway between 25 and
    // 75 percent lies 50.
    EXPECT_EQ(d.ValueAt(140), 0.0f);  // halfway: 50 percent of -10..10

    // The stream ended before the second parameter's record: it keeps its creation values.
    const TEffectParameter& untouched = effect->Parameters.Items(1);
    EXPECT_EQ(untouched.Name, "p1");
    EXPECT_EQ(untouched.TrackStart, 0.0f);
    EXPECT_EQ(untouched.TrackEnd, 1.0f);
    EXPECT_EQ(untouched.KeyCount, 0);

    // The writer produces the same bytes from the same content.
    const TParameterFile same = fixtures::File("Fog", -20, 300,
                                               {fixtures::Track("D", {{0, 25}, {500, 75}}, 1, 10, 30, 20)});
    // Track() takes flags 1, 2 and 3 in that order, so its 10, 30, 20 must come out as the bytes
    // 10, 20, 30.
    EXPECT_EQ(WriteParameterFile(same), bytes.Bytes());
}

TEST(ParameterFile, ReaderStopsAfterTheEffectsLastParameter) {
    std::vector<uint8_t> bytes = WriteParameterFile(fixtures::All()[0].File);
    const size_t firstRecordEnd = bytes.size() - (4 + 10 + 4 + 4 + 3 * 8);  // minus the "Y-Position" record
    // Taken as a name length, the four 0xFF bytes would be -1 and raise a read error, so an
    // attempt to read them could not go unnoticed.
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x01});              // trailing damage, never read
    // One parameter for a file of two tracks: the reader must stop before the second record, even
    // though it is intact.
    auto effect = EffectWithParameters(1);
    TMemoryStream stream(bytes);
    LoadParameters(*effect, stream, "fx.dat");
    // The stream is left just behind the record of the last parameter, not at its end.
    EXPECT_EQ(size_t(stream.Position()), firstRecordEnd);
    EXPECT_EQ(effect->Parameters.Items(0).Name, "X-Position");

    // An effect without parameters reads only the header and writes no count line.
    auto bare = EffectWithParameters(0);
    const TTimelineLogCapture log;
    Load(*bare, bytes);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Loading Parameters for Camera 1 Szene 1"}));
    EXPECT_EQ(bare->EndTime, 100);
}

TEST(ParameterFile, ReaderKeepsTheFirst200KeysAndReadsOnFromTheRightPlace) {
    auto effect = EffectWithParameters(2);
    // The last fixture has 203 keys in its first track and a second track behind it, so the order
    // of the fixtures matters here.
    const TParameterFile file = fixtures::All().back().File;
    ASSERT_EQ(file.Tracks[0].Keys.size(), 203u);
    const TTimelineLogCapture log;
    Load(*effect, WriteParameterFile(file));

    const TEffectParameter& many = effect->Parameters.Items(0);
    EXPECT_EQ(many.KeyCount, kMaxKeyCount);
    // Slot 200 holds the 200th key, index 199 in the file. Slot 201 repeats that key and not the
    // file's 203rd, since the closing copy belongs to the last key kept.
    EXPECT_EQ(many.Keys[200].Time, file.Tracks[0].Keys[199].Time);
    EXPECT_EQ(many.Keys[201].Time, file.Tracks[0].Keys[199].Time);
    EXPECT_EQ(many.Keys[0].Value, file.Tracks[0].Keys[0].Value);
    const TEffectParameter& after = effect->Parameters.Items(1);
    // The second track only comes out right if the three surplus keys, 24 bytes, were read past
    // and not left in the stream.
    EXPECT_EQ(after.Name, "After");
    EXPECT_EQ(after.KeyCount, 2);
    EXPECT_EQ(after.Keys[1].Value, 25.0f);
    // Index 2 because the loading line and the parameter count come first.
    EXPECT_EQ(log.Lines().at(2), "Long: track Many has 203 keys, only the first 200 are used");
}

// Where each field of a file ends, named as the reader names it in its errors.
struct TFieldSpan {
    size_t Begin;
    // Offset just past the field, so a file cut to a given length still holds the whole field when
    // End is not above that length.
    size_t End;
    std::string Name;
};

// Lays out the file's fields in order, adding up sizes from the content alone, so the layout is
// stated independently of the writer. recordStarts receives the offsets at which a file may end
// without error: the start of each track record and the end of the file.
std::vector<TFieldSpan> FieldSpans(const TParameterFile& file, std::vector<size_t>& recordStarts) {
    std::vector<TFieldSpan> spans;
    size_t at = 0;
    auto add = [&](size_t size, std::string name) {
        spans.push_back({at, at + size, std::move(name)});
        at += size;
    };
    add(4, "effect name length");
    // An empty name gives a span of no bytes. It is never the first one to end past a cut, because
    // the length field before it ends at the same offset.
    add(file.EffectName.size(), "effect name");
    add(4, "start");
    add(4, "end");
    for (size_t t = 0; t < file.Tracks.size(); ++t) {
        recordStarts.push_back(at);
        const std::string track = "track " + std::to_string(t + 1) + " ";
        add(4, track + "name length");
        add(file.Tracks[t].Name.size(), track + "name");
        add(4, track + "flags");
        add(4, track + "key count");
        // A key's time and value count as one field of 8 bytes, since the errors name the key and
        // not its halves.
        for (size_t k = 0; k < file.Tracks[t].Keys.size(); ++k) add(8, track + "key " + std::to_string(k + 1));
    }
    // Without tracks this is the end of the header, so a header alone is a complete file.
    recordStarts.push_back(at);
    return spans;
}

TEST(ParameterFile, EveryTruncationFailsAtTheFirstFieldThatDoesNotFit) {
    for (const fixtures::TNamedFixture& fixture : fixtures::All()) {
        const std::vector<uint8_t> bytes = WriteParameterFile(fixture.File);
        std::vector<size_t> recordStarts;
        const std::vector<TFieldSpan> spans = FieldSpans(fixture.File, recordStarts);
        // If the spans did not cover the file exactly, the expectations below would name the wrong
        // fields, so the test stops here.
        ASSERT_EQ(spans.back().End, bytes.size()) << fixture.Name;

        // Runs from the empty file up to and including the full length, which must load.
        for (size_t length = 0; length <= bytes.size(); ++length) {
            const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(length));
            std::string expected;
            // A cut at the start of a record looks like a file with fewer tracks, so no error is
            // expected. The camera header takes 4 + 16 + 4 + 4 = 28 bytes: a cut at 28 loads,
            // while one at 30 fails at "track 1 name length", which spans 28 to 32.
            if (std::find(recordStarts.begin(), recordStarts.end(), length) == recordStarts.end())
                for (const TFieldSpan& span : spans)
                    if (span.End > length) {
                        expected = "fx.dat: Stream read error at " + span.Name;
                        break;
                    }
            auto check = [&](const char* reader, auto&& read) {
                try {
                    read();
                    // Reached only when the read succeeded, which is right only if no error was
                    // expected.
                    EXPECT_EQ(expected, "") << fixture.Name << " cut at " << length << " by " << reader;
                } catch (const TReadError& error) {
                    const std::string message = error.what();
                    // Compares just the beginning, because a reader may add a detail after the
                    // field name.
                    EXPECT_EQ(message.substr(0, expected.size()), expected)
                        << fixture.Name << " cut at " << length << " by " << reader << ": " << message;
                    // The field name must end where the expected text ends, or else "key 2" would
                    // also accept "key 20". With nothing expected, this is also the check that
                    // fails if the reader throws.
                    EXPECT_TRUE(message.size() == expected.size() || message[expected.size()] == ':') << message;
                }
            };
            check("effect reader", [&] {
                // As many parameters as tracks: with fewer, the effect reader would stop early and
                // miss cuts in the later records.
                auto effect = EffectWithParameters(int(fixture.File.Tracks.size()));
                Load(*effect, cut);
            });
            check("file reader", [&] {
                TMemoryStream stream(cut);
                ReadParameterFile(stream, "fx.dat");
            });
        }
    }
}

TEST(ParameterFile, HostileCountsAndLengthsAreReadErrors) {
    struct TCase {
        const char* Label;
        std::vector<uint8_t> Bytes;
        const char* Message;
    };
    // Builds a file with one track and one key around the given numbers. Name bytes are written
    // only for the lengths 2 and 1 that match them; for other lengths the reader has to fail
    // before it needs any.
    auto file = [](int32_t effectNameLength, int32_t trackNameLength, int32_t keyCount) {
        TByteWriter out;
        out.I32le(effectNameLength);
        if (effectNameLength == 2) out.Text("ab");
        out.I32le(0);
        out.I32le(10);
        out.I32le(trackNameLength);
        if (trackNameLength == 1) out.Text("t");
        // Written low byte first, this gives the flag bytes 1, 1, 1 and a smooth byte of 0.
        out.I32le(0x00010101);
        out.I32le(keyCount);
        out.F32le(0);
        out.F32le(50);
        return out.Take();
    };
    const TCase cases[] = {
        {"negative effect name length", file(-1, 1, 1), "fx.dat: Stream read error at effect name: length -1 is negative"},
        {"effect name past the end", file(0x7FFFFFFF, 1, 1),
         "fx.dat: Stream read error at effect name: length 2147483647 runs past the end of the stream"},
        {"negative track name length", file(2, -5, 1), "fx.dat: Stream read error at track 1 name: length -5 is negative"},
        {"track name past the end", file(2, 1000, 1),
         "fx.dat: Stream read error at track 1 name: length 1000 runs past the end of the stream"},
        {"negative key count", file(2, 1, -3), "fx.dat: Stream read error at track 1 key count: -3 is negative"},
        {"huge key count", file(2, 1, 0x7FFFFFFF), "fx.dat: Stream read error at track 1 key 2"},
    };
    // The effect reader must give the exact message, while the whole-file reader only has to
    // throw. One parameter is enough to make the effect reader take the track record.
    for (const TCase& c : cases) {
        auto effect = EffectWithParameters(1);
        try {
            Load(*effect, c.Bytes);
            ADD_FAILURE() << c.Label << ": no error";
        } catch (const TReadError& error) {
            // The huge key count is reported at key 2 because the data holds a single key: the
            // count itself is accepted and the reading of keys runs out of bytes.
            EXPECT_STREQ(error.what(), c.Message) << c.Label;
        }
        TMemoryStream stream(c.Bytes);
        EXPECT_THROW(ReadParameterFile(stream, "fx.dat"), TReadError) << c.Label;
    }
}

TEST(ParameterFile, BoundReaderNamesTheFileAfterTheEffect) {
    TTrackSet effect;
    effect.Name = "Camera 2 Szene 1";
    const TStreamReader reader = ParameterFileReader(effect);
    TMemoryStream empty;
    // The bound reader is given only a stream, so the file name in its error has to come from the
    // effect: its name with ".dat" added.
    try {
        reader(empty);
        ADD_FAILURE() << "an empty stream must not load";
    } catch (const TReadError& error) {
        EXPECT_STREQ(error.what(), "Camera 2 Szene 1.dat: Stream read error at effect name length");
    }
    // The same reader is used again after its failure. A file without tracks is enough, as the
    // effect has no parameters.
    TMemoryStream good(WriteParameterFile(fixtures::File("Renamed", 3, 4, {})));
    reader(good);
    // The name in the file replaces the one the effect had.
    EXPECT_EQ(effect.Name, "Renamed");
    EXPECT_EQ(effect.EndTime, 4);
}

TEST(ParameterFile, EffectAndFileRoundTripsKeepEveryByte) {
    for (const fixtures::TNamedFixture& fixture : fixtures::All()) {
        const std::vector<uint8_t> bytes = WriteParameterFile(fixture.File);
        TMemoryStream stream(bytes);
        const TParameterFile read = ReadParameterFile(stream, "fx.dat");
        // Bytes are compared, not floats: a NaN never equals itself, and 0 equals -0, so comparing
        // values would fail on the first and miss a change in the second.
        EXPECT_EQ(WriteParameterFile(read), bytes) << fixture.Name;

        const std::string text = ParameterFileToText(read);
        const TParameterFile parsed = ParameterFileFromText(text, "fx.txt");
        EXPECT_EQ(WriteParameterFile(parsed), bytes) << fixture.Name << "\n" << text;
        // Writing the parsed text again must give the same text, so the text form is stable as
        // well.
        EXPECT_EQ(ParameterFileToText(parsed), text) << fixture.Name;

        // Through an effect: the same bytes come back while no track exceeds the slots.
        bool fits = true;
        for (const TParameterTrack& track : fixture.File.Tracks) fits = fits && track.Keys.size() <= kMaxKeyCount;
        // The fixture with 203 keys is skipped, since an effect keeps only 200 of them and could
        // not write the rest back.
        if (!fits) continue;
        auto effect = EffectWithParameters(int(fixture.File.Tracks.size()));
        Load(*effect, bytes);
        EXPECT_EQ(WriteParameterFile(*effect), bytes) << fixture.Name;
    }
}

TEST(ParameterFileText, ShowsFieldsByNameAndFloatsExactly) {
    // The flags get different values, smooth 1 and then 2, 3 and 4, so each number in the track
    // line shows which field it came from.
    const TParameterFile file = fixtures::File(
        "Cam \"1\"", 0, 100, {fixtures::Track("X", {{0.1f, fixtures::FloatFromBits(0x7FC00000)}, {500, -0.0f}}, 1, 2, 3, 4)});
    // 0.1f needs nine digits to read back as the same float, a NaN is written with its bits to
    // keep its payload, and a quote inside a name becomes \x22 so that it cannot end the text.
    EXPECT_EQ(ParameterFileToText(file),
              "# parameter file: times 0..500 through the track, values in percent\n"
              "effect \"Cam \\x221\\x22\"\n"
              "start 0\n"
              "end 100\n"
              "track \"X\" flag1 2 flag2 3 flag3 4 smooth 1 keys 2\n"
              "key 0.100000001 nan:0x7FC00000\n"
              "key 500 -0\n");
}

TEST(ParameterFileText, RefusesTextItCannotTakeWithItsLine) {
    const std::string head = "effect \"e\"\nstart 0\nend 10\n";
    const struct {
        std::string Text;
        const char* Message;
    } cases[] = {
        {"", "t.txt:0: the text ends before the effect, start and end lines"},
        {"start 0\n", "t.txt:1: expected effect \"NAME\""},
        {"effect \"e\nstart 0\n", "t.txt:1: text without its closing quote"},
        {"effect \"\\q\"\n", "t.txt:1: an escape in a text must be \\x and two hex digits"},
        {"effect \"e\"\nstart 2147483648\n", "t.txt:2: start must be a whole number from -2147483648 to 2147483647, not \"2147483648\""},
        {"effect \"e\"\n# note\n\nstart x\n", "t.txt:4: start must be a whole number from -2147483648 to 2147483647, not \"x\""},
        {head + "track \"t\" flag1 256 flag2 1 flag3 0 smooth 0 keys 0\n",
         "t.txt:4: flag1 must be a whole number from 0 to 255, not \"256\""},
        {head + "track \"t\" flag1 1 flag2 1 flag3 0 keys 0\n",
         "t.txt:4: expected track \"NAME\" flag1 N flag2 N flag3 N smooth N keys N"},
        {head + "track \"t\" flag1 1 flag2 1 flag3 0 smooth 0 keys 2\nkey 0 1\n",
         "t.txt:5: the last track lacks 1 of its key lines"},
        {head + "track \"t\" flag1 1 flag2 1 flag3 0 smooth 0 keys 1\nkey 0 1\nkey 1 1\n",
         "t.txt:6: more key lines than the track's keys count"},
        {head + "track \"t\" flag1 1 flag2 1 flag3 0 smooth 0 keys 1\nkey 0 1e99\n",
         "t.txt:5: key value must be a float, not \"1e99\""},
        {head + "track \"t\" flag1 1 flag2 1 flag3 0 smooth 0 keys 1\nkey 0,5 1\n",
         "t.txt:5: key time must be a float, not \"0,5\""},
    };
    // Each text has to raise TConvertError with exactly this message; text that is accepted counts
    // as a failure.
    for (const auto& c : cases) {
        try {
            ParameterFileFromText(c.Text, "t.txt");
            ADD_FAILURE() << "accepted: " << c.Text;
        } catch (const TConvertError& error) {
            EXPECT_STREQ(error.what(), c.Message);
        }
    }
}

}  // namespace
