// The production file: the built-in one reads as the program's production and survives the writer,
// and every way a file can be wrong ends the read with one line naming the line and the field.
#include "production/Production.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/Production.h"

namespace {

constexpr const char* kHead = "module SONG.DMF\nfade 20\nend 30\n";

TProduction Read(const std::string& text) { return ReadProduction(text, "p.txt"); }

// Returns the text of the refusal, or a text that no expected error equals. A bad file that is
// read without complaint therefore shows up as a plain mismatch. An exception of another type
// passes through and fails the test.
std::string ErrorOf(const std::string& text) {
    try {
        Read(text);
    } catch (const TProductionError& error) {
        return error.what();
    }
    return "(read without an error)";
}

// Compares field by field and stands behind both the built-in and the round trip tests. A field
// added to TProduction or TProductionEffect must be added here too, or its loss in the writer goes
// unnoticed.
void ExpectSame(const TProduction& a, const TProduction& b) {
    EXPECT_EQ(a.MusicModule, b.MusicModule);
    EXPECT_EQ(a.FadeStartSeconds, b.FadeStartSeconds);
    EXPECT_EQ(a.EndSeconds, b.EndSeconds);
    EXPECT_EQ(a.Greetings, b.Greetings);
    EXPECT_EQ(a.GreetingsAt, b.GreetingsAt);
    // The loop indexes b with a's positions, so unequal sizes must end the comparison here. The
    // assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.Effects.size(), b.Effects.size());
    for (size_t i = 0; i < a.Effects.size(); ++i) {
        const TProductionEffect& x = a.Effects[i];
        const TProductionEffect& y = b.Effects[i];
        SCOPED_TRACE(x.Name);
        EXPECT_EQ(x.Name, y.Name);
        EXPECT_EQ(x.Kind, y.Kind);
        EXPECT_EQ(x.InScene, y.InScene);
        EXPECT_EQ(x.Mesh, y.Mesh);
        EXPECT_EQ(x.Model, y.Model);
        EXPECT_EQ(x.Texture, y.Texture);
        EXPECT_EQ(x.Picture, y.Picture);
        EXPECT_EQ(x.Mask, y.Mask);
        EXPECT_EQ(x.FlipBookFrameCount, y.FlipBookFrameCount);
        // Exact equality, with no tolerance: a number has to come back from its text as the very
        // same float.
        EXPECT_EQ(x.FogDensity, y.FogDensity);
        EXPECT_EQ(x.EndsLoadStep, y.EndsLoadStep);
        // Pairs the three vectors of both placements, so that one loop covers all nine numbers.
        const TFloat3* fx[] = {&x.Placement.Position, &x.Placement.Rotation, &x.Placement.Scale};
        const TFloat3* fy[] = {&y.Placement.Position, &y.Placement.Rotation, &y.Placement.Scale};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(fx[k]->X, fy[k]->X);
            EXPECT_EQ(fx[k]->Y, fy[k]->Y);
            EXPECT_EQ(fx[k]->Z, fy[k]->Z);
        }
    }
}

}  // namespace

TEST(Production, TheBuiltInProductionIsTheCommittedFileAndHoldsTheShowsTimes) {
    const char* source = std::getenv("TARVEX_SOURCE_DIR");
    // The test needs this variable in its environment. The check comes before the path is built,
    // because a path made from a null pointer is undefined behaviour.
    ASSERT_NE(source, nullptr);
    std::ifstream file(std::filesystem::path(source) / "content" / "production.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened also gives an empty text. Stopping here reports that, where
    // Read would throw about a missing statement.
    ASSERT_FALSE(text.empty());
    // Ties the committed text to the table in the program: a change that reaches only one of them
    // fails here.
    ExpectSame(Read(text), BuiltInProduction());
    const TProduction& production = BuiltInProduction();
    EXPECT_EQ(production.MusicModule, "DO6DAZO.DMF");
    // The frame loop and the music composer still take the times from common/Production.h.
    EXPECT_EQ(production.FadeStartSeconds, kFadeStartSeconds);
    EXPECT_EQ(production.EndSeconds, kDemoEndSeconds);
    // Placements read as the floats the literals of the old table made.
    const TProductionEffect& skool = production.Effects.at(7);
    // Effects are picked by their place in the table, here 7 and below 4. Adding or removing an
    // effect ahead of them shifts both numbers.
    EXPECT_EQ(skool.Placement.Position.X, -1.787531f);
    EXPECT_EQ(skool.Placement.Rotation.X, -90.0f);
    EXPECT_EQ(production.Effects.at(4).FogDensity, 0.3f);
}

TEST(Production, WhatTheWriterWritesReadsBackTheSame) {
    ExpectSame(Read(WriteProduction(BuiltInProduction())), BuiltInProduction());
    // The first effect is scenery, which is what allows the second to be in-scene. Its mesh name
    // holds blanks and a hash sign, so it survives only if the writer quotes it, and its scale
    // mixes a fraction, a whole number and an exponent.
    const TProduction small = Read(std::string(kHead) +
                                   "effect \"a b\" scenery mesh=\"m # 1\" fog=0.125 scale=0.1,2,-3e-05\n"
                                   "effect c character in-scene model=c.md3 texture=c.jpg position=1,2,3\n"
                                   "greeting g1\ngreeting g2\n");
    ExpectSame(Read(WriteProduction(small)), small);
    EXPECT_EQ(small.Effects[0].Mesh, "m # 1");
    EXPECT_EQ(small.Effects[0].Placement.Scale.Z, -3e-05f);
    // The greetings follow the two effects as entries 2 and 3. They load together, so only the
    // last one ends the load step.
    EXPECT_FALSE(small.Effects[2].EndsLoadStep);
    EXPECT_TRUE(small.Effects[3].EndsLoadStep);
    // A value with an equals sign is written quoted: bare, it would read as a field.
    const TProduction equals = Read("module \"a=b\"\nfade 1\nend 2\neffect x picture picture=p=1.jpg\n");
    ExpectSame(Read(WriteProduction(equals)), equals);
    EXPECT_EQ(Read(WriteProduction(equals)).MusicModule, "a=b");
}

TEST(Production, BadFilesEndTheReadWithOneLineNamingTheLineAndTheField) {
    const std::string head = kHead;  // lines 1 to 3
    struct TCase {
        std::string text;
        std::string error;
    };
    const TCase cases[] = {
        {head + "effect x camra\n", "p.txt:4: kind: unknown kind \"camra\""},
        {head + "effect x\n", "p.txt:4: kind: missing"},
        {head + "effect\n", "p.txt:4: name: missing"},
        {head + "effect x scenery\n", "p.txt:4: mesh: missing (a scenery effect needs it)"},
        {head + "effect x flip-book picture=a mask=b\n", "p.txt:4: frames: missing (a flip-book effect needs it)"},
        {head + "effect x camera in-scene\n", "p.txt:4: in-scene: no scenery effect before it to be its scene"},
        {head + "effect x camera\neffect x camera\n", "p.txt:5: name: \"x\" named twice (first on line 4)"},
        {head + "effect x camera\ngreeting x\n", "p.txt:5: greeting: \"x\" named twice (first on line 4)"},
        {head + "greeting a\neffect x camera\ngreeting b\n", "p.txt:6: greeting: a second run of greetings (line 4 began the first)"},
        {head + "effect x camera mesh=m\n", "p.txt:4: mesh: not read by a camera effect"},
        {head + "effect x picture picture=a picture=b\n", "p.txt:4: picture: given twice"},
        {head + "effect x camera colour=red\n", "p.txt:4: colour: unknown field"},
        {head + "effect x camera position=1,2\n", "p.txt:4: position: \"1,2\" is not three numbers x,y,z"},
        {head + "effect x camera scale=1,2,nan\n", "p.txt:4: scale: \"nan\" is not a number"},
        {head + "effect x scenery mesh=m fog=-1\n", "p.txt:4: fog: negative"},
        {head + "effect x flip-book picture=a mask=b frames=0\n", "p.txt:4: frames: \"0\" is not a count from 1 to 999"},
        {head + "effect ../x camera\n", "p.txt:4: name: \"../x\" is not a plain file name"},
        {head + "effect x picture picture=..\\\\y.jpg\n", "p.txt:4: picture: \"..\\\\y.jpg\" is not a plain file name"},
        {head + "effect \"x camera\n", "p.txt:4: line: quoted text without its closing quote"},
        {head + "effect \"x\"camera\n", "p.txt:4: line: no blank after the closing quote"},
        {head + "effect x camera mesh=\n", "p.txt:4: mesh: no value after \"=\""},
        {head + "scene x\n", "p.txt:4: line: unknown statement \"scene\""},
        {head + "effect x camera\nfade 1\n", "p.txt:5: fade: given twice"},
        {head + "effect x camera\n" + std::string(5000, ' ') + "\n", "p.txt:5: line: longer than 4096 bytes"},
        {"fade 1\nend 2\neffect x camera\n", "p.txt: module: missing"},
        {"module m\nfade 3\nend 2\neffect x camera\n", "p.txt: fade: not between the start and the end"},
        {head, "p.txt: effect: missing"},
        {std::string(kMaxProductionFileBytes + 1, '#'), "p.txt: larger than 1048576 bytes"},
    };
    // The failure output is cut to 200 characters because one of the texts is over a megabyte
    // long.
    for (const TCase& c : cases) EXPECT_EQ(ErrorOf(c.text), c.error) << c.text.substr(0, 200);

    // More effects than the limit: the one past it is refused by its line.
    std::string many = head;
    // The loop includes the limit itself, so it writes 1025 effects, e0 to e1024.
    for (size_t i = 0; i <= kMaxProductionEffects; ++i) many += "effect e" + std::to_string(i) + " camera\n";
    EXPECT_EQ(ErrorOf(many), "p.txt:" + std::to_string(4 + kMaxProductionEffects) + ": effects: more than 1024");
}

TEST(Production, CommentsBlankLinesAndQuotedTextsAreRead) {
    // One text gathers the loose forms a file may take: a comment line, an empty line,
    // indentation, doubled blanks, a comment after a value, a carriage return before the line end
    // and a number with an exponent, 1e1 for 10.
    const TProduction production = Read("# a production\n\n  module  SONG.DMF  # the song\r\nfade 0\nend 1e1\n"
                                        "effect \"Text # 1\" picture picture=\"a b.jpg\" # no mask\n");
    EXPECT_EQ(production.MusicModule, "SONG.DMF");
    EXPECT_EQ(production.EndSeconds, 10);
    ASSERT_EQ(production.Effects.size(), 1u);
    // Inside quotes a hash sign is part of the text; outside them it starts a comment.
    EXPECT_EQ(production.Effects[0].Name, "Text # 1");
    EXPECT_EQ(production.Effects[0].Picture, "a b.jpg");
    EXPECT_EQ(production.Effects[0].Mask, "");
    // Without greetings the position is the number of effects, one past the last, so it is no
    // valid index into them.
    EXPECT_EQ(production.GreetingsAt, 1u);
}
