// Seeking the module player: after SeekTo(frame) Render goes on with the bytes a render from the
// song's start has at that frame, wherever the frame falls (inside a tick, a slide, a loop).
#include <gtest/gtest.h>

#include "MusicFixtures.h"

namespace {

// Renders `bytes` bytes in blocks of an odd size, so that no block boundary of the reference
// render lines up with these.
std::vector<uint8_t> RenderBytes(TModulePlayer& dmf, size_t bytes) {
    constexpr int kOddBlockBytes = 700;
    std::vector<uint8_t> out(bytes);
    for (size_t done = 0; done < bytes; done += kOddBlockBytes)
        dmf.Render(out.data() + done, int(std::min<size_t>(kOddBlockBytes, bytes - done)));
    return out;
}

TEST(ModuleSeek, RenderAfterSeekIsTheContinuousRenderFromThatFrame) {
    const std::vector<uint8_t> file = WriteDmf(SeekModule());
    auto reference = LoadModule(file);
    const std::vector<uint8_t> whole = RenderWholeSong(*reference);
    const std::vector<TRowStart>& rows = reference->RowStarts();
    ASSERT_EQ(rows.size(), 48u);
    const int64_t songFrames = int64_t(whole.size()) / kDmfBytesPerFrame;

    struct TCase {
        const char* where;
        int64_t frame;
    };
    const TCase cases[] = {
        {"start", 0},
        {"one frame in", 1},
        {"inside the first tick", 300},
        {"on the tempo row", rows[kSeekTempoRow].Frame},
        {"one frame before a tick", rows[kSeekTempoRow].Frame + 980 - 1},
        {"inside the slide", rows[kSeekSlideRow].Frame + 2 * 980 + 411},
        {"inside the slide to a note", rows[kSeekPortaRow].Frame + 1234},
        {"just before the note-off", rows[kSeekNoteOffRow].Frame - 1},
        {"on the note-off", rows[kSeekNoteOffRow].Frame},
        {"second order, loop wrapped many times", rows[24 + 7].Frame + 77},
        {"last frame", songFrames - 1},
        {"past the end", songFrames + 5000},
    };
    auto seeking = LoadModule(file);
    seeking->PlaySong();
    // One player seeks through all cases in turn, forwards and back, as an editor does.
    for (const TCase& c : cases) {
        seeking->SeekTo(c.frame);
        EXPECT_EQ(seeking->RenderedFrames(), c.frame) << c.where;
        const std::vector<uint8_t> got = RenderBytes(*seeking, 9000);
        std::vector<uint8_t> expected(got.size(), 0);  // silence past the song's end
        const size_t from = size_t(c.frame) * kDmfBytesPerFrame;
        for (size_t i = 0; i < expected.size() && from + i < whole.size(); ++i) expected[i] = whole[from + i];
        EXPECT_EQ(got, expected) << c.where << " (frame " << c.frame << ")";
    }
}

TEST(ModuleSeek, RowStartsFollowTheTicksAndTheOrders) {
    auto dmf = LoadModule(SeekModule());
    dmf->PlaySong();
    const std::vector<TRowStart>& rows = dmf->RowStarts();
    ASSERT_EQ(rows.size(), 48u);
    // The song plays on at the tempo its length measurement ended with, which is the tempo row's:
    // every row is four ticks of 980 frames (45 ticks per second).
    constexpr int64_t kTempoTickFrames = 980;
    for (size_t r = 1; r < rows.size(); ++r)
        EXPECT_EQ(rows[r].Frame - rows[r - 1].Frame, kDmfTicksPerRow * kTempoTickFrames) << r;
    EXPECT_EQ(rows[23].Order, 0);
    EXPECT_EQ(rows[23].Row, 23);
    EXPECT_EQ(rows[24].Order, 1);
    EXPECT_EQ(rows[24].Row, 0);

    // One frame into a row, its tick has been played: the note-off row has stopped track 0.
    dmf->SeekTo(rows[kSeekNoteOffRow].Frame - 1);
    EXPECT_TRUE(TModulePlayerProbe::Voices(*dmf)[0].Active);
    dmf->SeekTo(rows[kSeekNoteOffRow].Frame + 1);
    EXPECT_FALSE(TModulePlayerProbe::Voices(*dmf)[0].Active);
    EXPECT_EQ(TModulePlayerProbe::Sequencer(*dmf).PlayedRow, kSeekNoteOffRow);
}

}  // namespace
