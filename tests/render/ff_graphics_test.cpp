// The zone source's graphics lines as ff_build reads them: what they refuse, with the builder's reason,
// rather than build a zone that holds what was not meant (a second image of a name, a count past its
// byte) or grows without end.
#include "tools/ff_graphics.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace
{
class FFGraphicsTest : public ::testing::Test
{
  protected:
    // The readers keep what they build until cleared, as ff_build keeps one zone's.
    void SetUp() override { FFGraphics_Clear(); }
    void TearDown() override { FFGraphics_Clear(); }

    // The line read into zone_; its refusal's reason, empty for a line built.
    std::string Read(const std::string& line)
    {
        std::istringstream words(line);
        std::string type, name, error;
        words >> type >> name;
        EXPECT_TRUE(FFGraphics_ReadsLine(type)) << line;
        const bool built = FFGraphics_ReadLine(
            type, name, words, [](const std::string&) -> std::string { throw std::runtime_error("no file"); },
            &zone_, &error);
        EXPECT_EQ(built, error.empty()) << line;
        return error;
    }

    FFZone zone_;
};
} // namespace

TEST_F(FFGraphicsTest, ASecondImageOfANameIsRefusedAndTheFirstKept)
{
    // A later image of the name would be written but never found: the materials find the first.
    const char* firsts[] = {"texture a 16 metal 1 2 3", "image a 8 8 1 2 3 255"};
    const char* seconds[] = {"texture a 32 brick 4 5 6", "image a 4 4 1 2 3 255",
                             "image a 16 16 9 9 9 255 wood"};
    for (const char* first : firsts)
        for (const char* second : seconds)
        {
            FFGraphics_Clear();
            zone_.assets.clear();
            ASSERT_EQ(Read(first), "");
            const GfxImage* kept = FFGraphics_FindImage("a");
            EXPECT_EQ(Read(second), "the zone has an image 'a' already") << first << " then " << second;
            EXPECT_EQ(zone_.assets.size(), 1u);
            EXPECT_EQ(FFGraphics_FindImage("a"), kept);
            EXPECT_EQ(Read("image b 4 4 1 2 3 255"), "");
        }
}

TEST_F(FFGraphicsTest, AZonesImagesHoldAtMost64MBOfTexels)
{
    // Sixteen images of 1024 x 1024 RGBA8 texels, 4 MB each, fill the zone to the byte.
    for (int k = 0; k < 16; ++k)
        ASSERT_EQ(Read("image big" + std::to_string(k) + " 1024 1024 1 2 3 255"), "") << k;
    const std::string past = "would take the zone's images past 64 MB of texels";
    EXPECT_EQ(Read("image small 1 1 1 2 3 255"), "image 'small' " + past);
    EXPECT_EQ(Read("texture small 4 metal 1 2 3"), "image 'small' " + past);
    EXPECT_EQ(zone_.assets.size(), 16u);
    // A zone begun again has the room again.
    FFGraphics_Clear();
    EXPECT_EQ(Read("image big 1024 1024 1 2 3 255"), "");
}
