/*
 * Runs argument arrays through the parser and checks the options it fills in, or the error text it
 * leaves when it returns false. Each parse starts from fresh options, so defaults show wherever an
 * argument is absent or refused. The limit on the edit time is a second step, made on parsed
 * options once the end of the production is known. Most refusals are a single line; a wrong
 * renderer name also brings the usage text.
 */
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Renderer.h"

TEST(CommandLine, ReadsEveryOption) {
    const char* argv[] = {"tarvex", "--no-dialog", "--window", "--quit-after", "2.5", "--print-console",
                          "--data", "assets", "--archive", "other.plk", "--seed", "4294967295", "--edit", "--at", "150.5",
                          "--timeline", "content/timeline", "--control", "/tmp/editor.sock"};
    TCommandLine options;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(int(std::size(argv)), argv, options, error)) << error;
    EXPECT_TRUE(options.NoDialog);
    // The window choice is optional, so it must be known to hold a value before the next line
    // reads it; reading an empty optional is undefined.
    ASSERT_TRUE(options.FullScreen.has_value());
    EXPECT_FALSE(*options.FullScreen);
    EXPECT_FLOAT_EQ(options.QuitAfterSeconds, 2.5f);
    EXPECT_TRUE(options.PrintConsole);
    // The data folder gains a closing slash, while the timeline folder below is kept as typed.
    EXPECT_EQ(options.DataFolder, "assets/");
    EXPECT_EQ(options.ArchiveFile, "other.plk");
    // The largest value 32 bits can hold; one more is refused further down.
    EXPECT_EQ(options.Seed, 4294967295u);
    EXPECT_TRUE(options.Edit);
    EXPECT_DOUBLE_EQ(options.EditAt, 150.5);
    EXPECT_EQ(options.TimelineFolder, "content/timeline");
    EXPECT_EQ(options.ControlPath, "/tmp/editor.sock");
}

TEST(CommandLine, EditAtIsHeldToTheProductionsEndAsCaptureHoldsItsTimes) {
    // The end itself is still allowed: 224 passes for a production of 224 s and 224.001 does not.
    const struct {
        const char* At;
        float End;          // the end of the production the asset source plays
        const char* Error;  // empty: taken
    } cases[] = {
        {"224", 224, ""},
        {"0", 224, ""},
        {"224.001", 224, "tarvex: --at: 224.001 s is past the end of the production at 224 s"},
        {"300", 224, "tarvex: --at: 300 s is past the end of the production at 224 s"},
        {"30", 30, ""},
        {"30.5", 30, "tarvex: --at: 30.5 s is past the end of the production at 30 s"},
        {"100", 12.5f, "tarvex: --at: 100 s is past the end of the production at 12.5 s"},
    };
    for (const auto& c : cases) {
        const char* argv[] = {"tarvex", "--edit", "--at", c.At};
        TCommandLine options;
        std::string error;
        // Parsing has to accept even 300, since the parser is not given the end; only CheckEditAt
        // compares the two.
        ASSERT_TRUE(ParseCommandLine(int(std::size(argv)), argv, options, error)) << c.At << ": " << error;
        EXPECT_EQ(CheckEditAt(options, c.End), c.Error) << c.At;
    }
}

TEST(CommandLine, RefusesBadUsageWithOneLine) {
    // Several of these numbers would pass the C library's own conversions: strtod takes "inf" and
    // "0x10", and strtoul skips the blank in " 5" and wraps "-3" round to a large value. A parser
    // built on them needs checks of its own.
    const std::vector<std::vector<const char*>> cases = {
        {"tarvex", "--bogus"},
        {"tarvex", "--quit-after"},
        {"tarvex", "--quit-after", "soon"},
        {"tarvex", "--quit-after", "-1"},
        {"tarvex", "--quit-after", "1e39"},  // finite as a double, infinite as the float it becomes
        {"tarvex", "--quit-after", "inf"},
        {"tarvex", "--quit-after", "0x10"},
        {"tarvex", "--quit-after", ""},
        {"tarvex", "--seed", " 5"},
        {"tarvex", "--archive", ""},
        {"tarvex", "--seed", "-3"},
        {"tarvex", "--seed", "4294967296"},
        {"tarvex", "--data"},
        {"tarvex", "--edit", "--at", "later"},
        {"tarvex", "--at", "10"},  // only with --edit
        {"tarvex", "--control", "/tmp/s"},  // only with --edit
        {"tarvex", "--timeline", "content/timeline"},
        {"tarvex", "--edit", "--control", ""},
        {"tarvex", "--edit", "--timeline"},
    };
    for (const auto& argv : cases) {
        TCommandLine options;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(int(argv.size()), argv.data(), options, error)) << argv[1];
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // prefix.
        EXPECT_EQ(error.rfind("tarvex: ", 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(CommandLine, RendererIsGl1UnlessNamedAndAnUnknownNameGetsTheUsage) {
    {
        const char* argv[] = {"tarvex"};
        TCommandLine options;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(1, argv, options, error));
        EXPECT_EQ(options.Renderer, TRenderer::Gl1);
    }
    // A build without OpenGL ES (Windows) offers gl1 only and says so.
    const bool gles3Built = std::string(RendererChoices()) == "gl1|gles3";
    // A refused name is expected to leave the renderer at gl1, the default. Names are matched with
    // their case, so "GLES3" is refused even where gles3 is built in.
    const struct {
        const char* Name;
        bool Taken;
        TRenderer Renderer;
    } cases[] = {
        {"gl1", true, TRenderer::Gl1},
        {"gles3", gles3Built, gles3Built ? TRenderer::Gles3 : TRenderer::Gl1},
        {"GLES3", false, TRenderer::Gl1},
        {"gles2", false, TRenderer::Gl1},
        {"", false, TRenderer::Gl1},
    };
    for (const auto& c : cases) {
        const char* argv[] = {"tarvex", "--renderer", c.Name};
        TCommandLine options;
        std::string error;
        EXPECT_EQ(ParseCommandLine(3, argv, options, error), c.Taken) << c.Name;
        EXPECT_EQ(options.Renderer, c.Renderer) << c.Name;
        if (c.Taken) continue;
        // Only the first line is compared in full; the usage text after it is checked for two
        // fragments, so new options do not break this test.
        EXPECT_EQ(error.substr(0, error.find('\n')),
                  std::string("tarvex: --renderer takes ") + RendererChoices() + ", not '" + c.Name + "'");
        EXPECT_NE(error.find("\nusage: tarvex [options]\n"), std::string::npos) << error;
        EXPECT_NE(error.find("--renderer NAME"), std::string::npos) << error;
    }
}
