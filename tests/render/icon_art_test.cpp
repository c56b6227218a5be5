// The icons drawn from their text descriptions: what each shape covers, how paint and cuts meet, the
// pictures of characters, the errors a description can make, and the disc's own description.
#include "tools/icon_art.h"

#include "host/gx/gx.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#ifndef BRANDVELL_TEST_SAMPLE_DISC
#error "the suite reads the sample disc's sources"
#endif

namespace
{
IconArt One(const std::string& body, int width = 8, int height = 8)
{
    const std::string text =
        "icon test " + std::to_string(width) + " " + std::to_string(height) + " rgba8\n" + body + "end\n";
    std::vector<IconArt> icons = IconArt_Parse("test.icons", text);
    EXPECT_EQ(icons.size(), 1u);
    return icons.empty() ? IconArt{} : icons[0];
}

std::string AlphaMap(const GxPicture& p)
{
    // '#' opaque, '.' clear, '+' partly covered.
    std::string out;
    for (int y = 0; y < p.height; ++y)
    {
        for (int x = 0; x < p.width; ++x)
        {
            const int a = p.At(x, y)[3];
            out += a == 255 ? '#' : a == 0 ? '.' : '+';
        }
        out += '\n';
    }
    return out;
}
} // namespace

TEST(IconArtTest, ShapesCoverTheTexelsTheyNameAndEdgesThroughATexelCoverPartOfIt)
{
    struct Case
    {
        const char* body;
        const char* coverage; // 8 x 8
    };
    const Case cases[] = {
        {"rect 2 1 5 3\n", "........\n"
                           "..###...\n"
                           "..###...\n"
                           "........\n"
                           "........\n"
                           "........\n"
                           "........\n"
                           "........\n"},
        // Corners given the other way round are the same box; an edge at a half covers half a texel.
        {"rect 5.5 3 2 1\n", "........\n"
                             "..###+..\n"
                             "..###+..\n"
                             "........\n"
                             "........\n"
                             "........\n"
                             "........\n"
                             "........\n"},
        {"disc 4 4 2\n", "........\n"
                         "........\n"
                         "..++++..\n"
                         "..+##+..\n"
                         "..+##+..\n"
                         "..++++..\n"
                         "........\n"
                         "........\n"},
        {"ring 4 4 1.5 4\n", ".++##++.\n"
                             "++####++\n"
                             "+##++##+\n"
                             "##+..+##\n"
                             "##+..+##\n"
                             "+##++##+\n"
                             "++####++\n"
                             ".++##++.\n"},
        {"line 0 4 8 4 2\n", "........\n"
                             "........\n"
                             "........\n"
                             "########\n"
                             "########\n"
                             "........\n"
                             "........\n"
                             "........\n"},
        // Either winding fills a triangle.
        {"tri 0 0 8 0 0 8\n", "#######+\n"
                              "######+.\n"
                              "#####+..\n"
                              "####+...\n"
                              "###+....\n"
                              "##+.....\n"
                              "#+......\n"
                              "+.......\n"},
        {"tri 0 8 8 0 0 0\n", "#######+\n"
                              "######+.\n"
                              "#####+..\n"
                              "####+...\n"
                              "###+....\n"
                              "##+.....\n"
                              "#+......\n"
                              "+.......\n"},
        // A triangle of no area covers only its own segment, not the rest of the line it lies on (its
        // edges' tests are all zero along the whole line).
        {"tri 0 0 1 1 2 2\n", "+.......\n"
                              ".+......\n"
                              "........\n"
                              "........\n"
                              "........\n"
                              "........\n"
                              "........\n"
                              "........\n"},
        // Shapes reaching past the picture's edges draw the part on it; one wholly off it draws nothing.
        {"rect -4 6 20 40\ndisc 0 0 2.5\nline 7 -3 7 30 1\ndisc -100 4 2\n", "##+...++\n"
                                                                             "#++...++\n"
                                                                             "++....++\n"
                                                                             "......++\n"
                                                                             "......++\n"
                                                                             "......++\n"
                                                                             "########\n"
                                                                             "########\n"},
        {"rect 0 0 8 8\ncut rect 2 2 6 6\n", "########\n"
                                             "########\n"
                                             "##....##\n"
                                             "##....##\n"
                                             "##....##\n"
                                             "##....##\n"
                                             "########\n"
                                             "########\n"},
        // A picture of 4 x 2 characters stretched over 8 x 8: each character two texels wide, four high.
        {"pixels 4 2\n#..+\n.#x#\n", "##....++\n"
                                     "##....++\n"
                                     "##....++\n"
                                     "##....++\n"
                                     "..##..##\n"
                                     "..##..##\n"
                                     "..##..##\n"
                                     "..##..##\n"},
        // As many columns as the largest side: a row shorter than them has nothing past its end.
        {"pixels 1024 1\n#\n", "#.......\n"
                               "#.......\n"
                               "#.......\n"
                               "#.......\n"
                               "#.......\n"
                               "#.......\n"
                               "#.......\n"
                               "#.......\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlphaMap(One(c.body).picture), c.coverage) << c.body;
}

TEST(IconArtTest, PaintLaysItsColourOverWhatIsThereByItsAlphaAndCoverage)
{
    // Opaque red, then half-transparent blue over its left half, then half a texel of green at the edge.
    const IconArt icon = One("colour 255 0 0 255\nrect 0 0 4 1\ncolour 0 0 255 128\nrect 0 0 2 1\n"
                             "colour 0 255 0 255\nrect 3.5 0 4 1\n",
                             4, 1);
    const GxPicture& p = icon.picture;
    EXPECT_EQ(p.At(3, 0)[3], 255);
    EXPECT_EQ((GxPixel{p.At(2, 0)}), (GxPixel{255, 0, 0, 255}));
    // Blue at 128 of 255 over opaque red: half and half, still opaque.
    EXPECT_EQ((GxPixel{p.At(0, 0)}), (GxPixel{127, 0, 128, 255}));
    EXPECT_EQ((GxPixel{p.At(3, 0)}), (GxPixel{128, 128, 0, 255}));
    // Paint over nothing keeps its colour whole and takes its alpha.
    const IconArt alone = One("colour 10 20 30 100\nrect 0 0 1 1\n", 1, 1);
    EXPECT_EQ((GxPixel{alone.picture.At(0, 0)}), (GxPixel{10, 20, 30, 100}));
    // Each icon starts white and opaque, whatever the one before it painted with.
    const std::vector<IconArt> two = IconArt_Parse(
        "two", "icon a 1 1 ia8\ncolour 1 2 3 4\nrect 0 0 1 1\nend\nicon b 1 1 rgb5a3\nrect 0 0 1 1\nend\n");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].format, GX_TF_IA8);
    EXPECT_EQ(two[1].format, GX_TF_RGB5A3);
    EXPECT_EQ((GxPixel{two[1].picture.At(0, 0)}), (GxPixel{255, 255, 255, 255}));
}

TEST(IconArtTest, AMistakeNamesItsFileAndLine)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"rect 0 0 1 1\n", "bad.icons:1: 'rect' outside an icon"},
        {"icon a 4 4 rgb565\nend\n", "bad.icons:1: an icon's format is ia8, rgb5a3 or rgba8, not rgb565"},
        {"icon a 0 4 ia8\nend\n",
         "bad.icons:1: an icon is \"icon <name> <width> <height> <ia8|rgb5a3|rgba8>\", "
         "sides 1 to 1024"},
        {"icon a 4 4 ia8\n# a comment\nrect 0 0 1\nend\n", "bad.icons:3: a rect takes 4 numbers"},
        {"icon a 4 4 ia8\nstar 1 2 3\nend\n", "bad.icons:2: no shape 'star'"},
        {"icon a 4 4 ia8\ndisc 1 2 3 4\nend\n", "bad.icons:2: '4' after the line's numbers"},
        {"icon a 4 4 ia8\ncolour 1 2 3 256\nend\n", "bad.icons:2: a colour is four numbers 0 to 255"},
        {"icon a 4 4 ia8\npixels 2 3\n##\n", "bad.icons:3: the picture ends before its rows"},
        // A picture's rows are padded to its columns: a count past an icon's side would be memory for
        // nothing (two thousand million columns, two gigabytes a row).
        {"icon a 4 4 ia8\npixels 2000000000 1\n#\nend\n",
         "bad.icons:2: a picture is \"pixels <columns> <rows>\", 1 to 1024 each"},
        {"icon a 4 4 ia8\npixels 1025 1\n#\nend\n",
         "bad.icons:2: a picture is \"pixels <columns> <rows>\", 1 to 1024 each"},
        {"icon a 4 4 ia8\npixels 1 1025\n#\nend\n",
         "bad.icons:2: a picture is \"pixels <columns> <rows>\", 1 to 1024 each"},
        {"icon a 4 4 ia8\nrect 0 0 1 1\n", "bad.icons:2: icon a has no end"},
        {"icon a 4 4 ia8\nicon b 4 4 ia8\n", "bad.icons:2: icon a has no end"},
        {"icon a 4 4 ia8\nend\nicon a 2 2 ia8\nend\n", "bad.icons:3: icon a is drawn twice"},
    };
    for (const Case& c : cases)
    {
        try
        {
            IconArt_Parse("bad.icons", c.text);
            ADD_FAILURE() << "no error for: " << c.text;
        }
        catch (const IconArtError& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(IconArtTest, EveryIconOfTheDiscIsDrawnAndLeavesSomeOfItsPictureClear)
{
    // The graphics defaults' icons and the yard's weapons'.
    std::vector<IconArt> icons;
    for (const char* file : {"hud.icons", "weapon.icons"})
    {
        std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + file);
        ASSERT_TRUE(in) << file;
        std::stringstream text;
        text << in.rdbuf();
        for (IconArt& icon : IconArt_Parse(file, text.str()))
            icons.push_back(std::move(icon));
    }
    // The pointer, the reticle, the compass and its markers, the ammunition, stance and hint icons.
    for (const char* name :
         {"ui_cursor", "wii_inner_reticle_dot", "compass_rose", "compassping_enemy", "objective",
          "ammo_counter_riflebullet", "stance_stand", "hint_usable", "hud_icon_carbine"})
    {
        bool found = false;
        for (const IconArt& icon : icons)
            found = found || icon.name == name;
        EXPECT_TRUE(found) << name;
    }
    for (const IconArt& icon : icons)
    {
        // A shape: something drawn and something clear round it, so that a coordinate off the picture
        // shows as an empty or a full icon.
        int drawn = 0, clear = 0;
        for (const GxPixel& p : icon.picture.pixels)
        {
            drawn += p[3] != 0;
            clear += p[3] == 0;
        }
        EXPECT_GT(drawn, 0) << icon.name;
        EXPECT_GT(clear, 0) << icon.name;
    }
}
