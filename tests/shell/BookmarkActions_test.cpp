// Edit mode's bookmarks apart from the overlay and the socket: what a change says when it cannot be
// kept, and the jumps from the playhead to a track's keys.
#include "shell/BookmarkActions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "timeline/Track.h"

TEST(BookmarkActions, AChangeThatCannotBeWrittenIsKeptForTheSessionAndSaysWhy) {
    // A folder that is not there: the write fails, the bookmark stays, and the line says so.
    TBookmarkActions lost("/nonexistent-tarvex-folder/bookmarks.list", 224);
    lost.Load();
    EXPECT_EQ(lost.Message(), "");  // a missing file is no fault
    const TBookmarkResult set = lost.Set(12.5);
    ASSERT_TRUE(set.Ok);
    EXPECT_EQ(lost.List().Items()[0].Name, "bookmark 1");
    EXPECT_EQ(set.NotKept.rfind(", not saved: /nonexistent-tarvex-folder/bookmarks.list", 0), 0u) << set.NotKept;
    EXPECT_EQ(lost.Message(), "Bookmark \"bookmark 1\" at 12.500 s" + set.NotKept);

    // No folder at all (archive mode): for the session only, said as such.
    TBookmarkActions session("", 224);
    session.Load();
    const TBookmarkResult kept = session.Set(3, "intro");
    ASSERT_TRUE(kept.Ok);
    EXPECT_NE(kept.NotKept.find("kept for this session only"), std::string::npos) << kept.NotKept;

    // A refusal changes nothing and says only why.
    const TBookmarkResult refused = session.Rename(0, "");
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.Error, "a bookmark needs a name");
    EXPECT_EQ(session.List().Items()[0].Name, "intro");
    EXPECT_FALSE(session.Delete(5).Ok);
    EXPECT_EQ(session.Jump(3, 1), std::nullopt);
    EXPECT_EQ(session.Jump(4, -1), std::optional<double>(3));
}

TEST(BookmarkActions, TheNextAndPreviousKeyOfATrackFromThePlayhead) {
    // 10 s to 30 s, keys at 10 s, 20 s and 30 s (positions 0, 250, 500).
    TEffectParameter track("height", 0, 1);
    track.TrackStart = 100;
    track.TrackEnd = 300;
    track.KeyCount = 3;
    track.Keys[1] = {0, 0};
    track.Keys[2] = {250, 50};
    track.Keys[3] = {500, 100};
    struct TCase {
        double Seconds;
        int Direction;
        double Expected;  // negative: none
        int Key;
    } cases[] = {
        {0, 1, 10, 0},   {12, 1, 20, 1},  {20, 1, 30, 2},  // on a key: the one after it
        {30, 1, -1, -1}, {35, -1, 30, 2}, {20, -1, 10, 0},
        {10, -1, -1, -1}, {19.9999999, 1, 30, 2},  // a hair before a key counts as on it
    };
    for (const TCase& c : cases) {
        int key = -1;
        const std::optional<double> at = AdjacentKeySeconds(track, c.Seconds, c.Direction, &key);
        if (c.Expected < 0) {
            EXPECT_FALSE(at.has_value()) << c.Seconds << " " << c.Direction;
            continue;
        }
        ASSERT_TRUE(at.has_value()) << c.Seconds << " " << c.Direction;
        EXPECT_NEAR(*at, c.Expected, 1e-6) << c.Seconds << " " << c.Direction;
        EXPECT_EQ(key, c.Key) << c.Seconds << " " << c.Direction;
    }
    track.KeyCount = 0;
    EXPECT_FALSE(AdjacentKeySeconds(track, 15, 1).has_value());
}
