// The composed module read by an independent player: the same orders and samples (it lays patterns
// out its own way, one per order, so pattern counts are not compared), and a playing time within one
// row of the slowest tempo in the song (the final chord's 0.4-second rows).
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <fstream>
#include <iterator>
#include <sstream>

#include "music/ModulePlayer.h"

TEST(ComposedModuleOpenmpt, OtherPlayerReadsTheBuildsModule) {
    std::ifstream file(TARVEX_MUSIC_MODULE, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << TARVEX_MUSIC_MODULE;

    TModulePlayer ours;
    ours.LoadFromMemory(bytes.data(), bytes.size(), "DO6DAZO.DMF");
    ASSERT_TRUE(ours.Loaded);

    std::ostringstream log;
    openmpt::module theirs(bytes, log);
    EXPECT_EQ(theirs.get_num_orders(), ours.Orders.Count);
    EXPECT_EQ(theirs.get_num_samples(), ours.SampleCount);
    EXPECT_NEAR(theirs.get_duration_seconds(), ours.LengthMs / 1000.0, 0.4);
}
