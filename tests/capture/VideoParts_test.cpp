// A part's description is read from a file someone hands the join: anything but what an export
// writes is refused, and what it describes stays inside the production.
#include "VideoParts.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Production.h"

namespace {

TPartInfo APart() {
    TPartInfo part;
    part.Width = 640;
    part.Height = 384;
    part.Rate = {60000, 1001};
    part.Video = TVideoCodec::Ffv1;
    part.Audio = TAudioCodec::Flac;
    part.Frames = {600, 1200};
    part.Index = 2;
    part.Count = 3;
    part.Production = "0123456789abcdef";
    return part;
}

TEST(VideoParts, ADescriptionReadsBackAsWritten) {
    TPartInfo read;
    ASSERT_TRUE(ReadPartDescription(DescribePart(APart()), kDemoEndSeconds, read)) << DescribePart(APart());
    EXPECT_EQ(DescribePart(read), DescribePart(APart()));
}

TEST(VideoParts, DamagedOrStretchedDescriptionsAreRefused) {
    const std::string good = DescribePart(APart());
    const auto with = [&good](const std::string& field, const std::string& value) {
        const size_t at = good.find(field + "=");
        const size_t end = good.find(' ', at);
        return good.substr(0, at) + field + "=" + value + (end == std::string::npos ? "" : good.substr(end));
    };
    const std::string cases[] = {
        with("size", "8193x384"),     with("size", "640x0"),          with("size", "640x384x"),
        with("size", "-640x384"),     with("rate", "60/0"),           with("rate", "1e3/1"),
        with("rate", "2000000/1"),    with("rate", "60"),             with("frames", "1200-600"),
        with("frames", "5-5"),        with("frames", "0-99999999999"), with("frames", "0-13428"),
        with("frames", "+1-5"),       with("part", "4/3"),            with("video", "vp9"),
        with("audio", "mp3"),         with("production", "0123"),     good + " size=1x1",
        good + " extra=1",            good.substr(0, good.find(" production")),
        "",                           "size 640x384",
    };
    for (const std::string& text : cases) {
        TPartInfo read = APart();
        read.Width = 1;
        EXPECT_FALSE(ReadPartDescription(text, kDemoEndSeconds, read)) << text;
        EXPECT_EQ(read.Width, 1) << "a refused description changed the part: " << text;
    }
    // The last frame of the production at 60000/1001 fps is still a frame a part may hold.
    TPartInfo read;
    EXPECT_TRUE(ReadPartDescription(with("frames", "13000-13427"), kDemoEndSeconds, read));
    // A production of its own ends where its file says: 30 s at 60000/1001 fps is frames 0-1798.
    EXPECT_TRUE(ReadPartDescription(with("frames", "600-1799"), 30.0f, read));
    EXPECT_FALSE(ReadPartDescription(with("frames", "600-1800"), 30.0f, read));
}

}  // namespace
