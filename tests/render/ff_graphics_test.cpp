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

// A material line of the set "s" (a technique of one pass) with the settings.
std::string MaterialLine(const std::string& name, const std::string& settings)
{
    return "material " + name + " s " + settings;
}

std::string Repeated(const std::string& words, int times)
{
    std::string out;
    for (int k = 0; k < times; ++k)
        out += words + " ";
    return out;
}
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

TEST_F(FFGraphicsTest, ACountOrNumberPastItsByteIsRefused)
{
    // Each line of a zone of an image "i" and a set "s".
    auto begin = [&]
    {
        FFGraphics_Clear();
        zone_.assets.clear();
        ASSERT_EQ(Read("image i 4 4 1 2 3 255"), "");
        ASSERT_EQ(Read("techset s 0:t:v"), "");
    };
    struct Case
    {
        std::string line;
        const char* error;
    };
    const Case cases[] = {
        {MaterialLine("m", Repeated("colorMap i", 256)), "a material takes at most 255 textures"},
        // The water texture is counted as the others are.
        {MaterialLine("m", Repeated("colorMap i", 255) + "water i"), "a material takes at most 255 textures"},
        {MaterialLine("m", "sortKey 256"), "a material's sortKey is a number from 0 to 255"},
        {MaterialLine("m", "gameFlags -1"), "a material's gameFlags is a number from 0 to 255"},
        {MaterialLine("m", "stateFlags 4096"), "a material's stateFlags is a number from 0 to 255"},
        {MaterialLine("m", "cameraRegion two"), "a material's cameraRegion is a number from 0 to 255"},
        // An atlas has a row and a column at least.
        {MaterialLine("m", "rows 0"), "a material's rows is a number from 1 to 255"},
        {MaterialLine("m", "columns 257"), "a material's columns is a number from 1 to 255"},
        // A set's passes and a pass's arguments of each list are counted in bytes as well.
        {"techset t 0:a:v " + Repeated("pass v", 255), "a technique set has at most 255 passes"},
        {"techset t 0:a:v " + Repeated("arg obj 1 2 3 0 1", 256),
         "a pass takes at most 255 arguments of each list"},
    };
    for (const Case& c : cases)
    {
        begin();
        EXPECT_EQ(Read(c.line), c.error) << c.line.substr(0, 60);
    }
    // Up to the byte's end each builds.
    begin();
    ASSERT_EQ(Read(MaterialLine("m", Repeated("colorMap i", 254) + "water i")), "");
    EXPECT_EQ(zone_.assets.back().header.material->textureCount, 255);
    ASSERT_EQ(
        Read(MaterialLine("n", "sortKey 255 gameFlags 0 stateFlags 255 cameraRegion 3 rows 255 columns 1")),
        "");
    const Material& n = *zone_.assets.back().header.material;
    EXPECT_EQ(n.info.sortKey, 255);
    EXPECT_EQ(n.info.gameFlags, 0);
    EXPECT_EQ(n.stateFlags, 255);
    EXPECT_EQ(n.cameraRegion, 3);
    EXPECT_EQ(n.info.textureAtlasRowCount, 255);
    EXPECT_EQ(n.info.textureAtlasColumnCount, 1);
    ASSERT_EQ(Read("techset t 0:a:v " + Repeated("pass v", 254)), "");
    EXPECT_EQ(zone_.assets.back().header.techniqueSet->techniques[0]->passCount, 255);
    ASSERT_EQ(Read("techset u 0:a:v " + Repeated("arg obj 1 2 3 0 1", 255)), "");
    EXPECT_EQ(zone_.assets.back().header.techniqueSet->techniques[0]->passArray[0].perObjArgCount, 255);
}
