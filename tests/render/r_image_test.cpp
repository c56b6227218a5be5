// Images: the GX texel-memory and mip-count rules, card-memory tracking, the set-up of renderer-made
// images, and the "imagelist" listing of the graphics defaults with and without the generated images.
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"

#include "core/cmd.h"
#include "core/com_print.h"
#include "core/pmem.h"
#include "database/database.h"
#include "render/r_image.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class ImageTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Image_ResetForTest();
        PMem_BeginAlloc("image test", PHYS_ALLOC_HIGH, TRACK_RENDERER_GLOBALS);
    }
    void TearDown() override
    {
        PMem_EndAlloc("image test", PHYS_ALLOC_HIGH);
        PMem_Free("image test", PHYS_ALLOC_HIGH);
        Image_ResetForTest();
        DatabaseTest::TearDown();
    }

    // What Com_Printf printed while the command ran.
    // The list's text whole, of which the console buffer keeps only its last lines.
    static std::string ImageList(const char* command)
    {
        std::string text;
        com_printCaptureForTest = &text;
        Cmd_TokenizeString(command);
        R_ImageList_f();
        Cmd_EndTokenizedString();
        com_printCaptureForTest = nullptr;
        return text;
    }
    // The lines of `list` that name one of `names` (a line's last word), in the list's order, and its lines
    // past the images (the totals and the related commands).
    static std::string LinesNaming(const std::string& list, const std::vector<std::string>& names)
    {
        std::string out;
        bool pastImages = false;
        size_t at = 0;
        while (at < list.size())
        {
            const size_t end = list.find('\n', at);
            const std::string line =
                list.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
            at = end == std::string::npos ? list.size() : end + 1;
            pastImages = pastImages || line == " ---------\n";
            const size_t word = line.find_last_of(' ');
            const std::string last = word == std::string::npos ? line : line.substr(word + 1);
            if (pastImages ||
                std::find(names.begin(), names.end(), last.substr(0, last.size() - 1)) != names.end())
                out += line;
        }
        return out;
    }
};

TEST_F(ImageTest, CardMemoryCountsTheTilesOfEveryLevelOfTheChain)
{
    struct Case
    {
        unsigned flags;
        GXTexFmt format;
        unsigned width, height, depth;
        int bytes;
    };
    const Case cases[] = {
        {IMG_FLAG_NOMIPMAPS, GX_TF_I8, 1, 1, 1, 32},                       // one tile, never below 32
        {0, GX_TF_I8, 1, 1, 1, 32},                                        // a 1 x 1 chain is its first level
        {0, GX_TF_RGBA8, 1, 1, 1, 64},                                     // one RGBA8 tile is 64 bytes
        {IMG_FLAG_NOMIPMAPS, GX_TF_CMPR, 4, 4, 1, 32},                     // 4 x 4 in one 8 x 8 tile
        {0, GX_TF_CMPR, 4, 4, 1, 96},                                      // 4 x 4, 2 x 2, 1 x 1
        {IMG_FLAG_NOMIPMAPS | IMG_FLAG_CUBEMAP, GX_TF_CMPR, 4, 4, 1, 192}, // six faces
        {IMG_FLAG_CUBEMAP, GX_TF_CMPR, 4, 4, 1, 576},
        {IMG_FLAG_NOMIPMAPS, GX_TF_RGBA8, 256, 256, 1, 262144},
        {IMG_FLAG_NOMIPMAPS, GX_TF_I8, 16, 8, 1, 128},    // 8 x 4 blocks: 2 x 2 of them
        {IMG_FLAG_NOMIPMAPS, GX_TF_A8, 16, 8, 1, 128},    // as I8
        {IMG_FLAG_NOMIPMAPS, GX_TF_C8, 16, 8, 1, 128},    // as I8
        {IMG_FLAG_NOMIPMAPS, GX_TF_IA8, 6, 6, 1, 128},    // 4 x 4 blocks, partial ones whole
        {IMG_FLAG_NOMIPMAPS, GX_TF_RGB565, 8, 8, 1, 128}, // any other format: 4 x 4 blocks
        {0, GX_TF_I4, 8, 8, 1, 128},                      // four levels of one tile
        {0, GX_TF_RGBA8, 4, 1, 1, 192},                   // 4 x 1, 2 x 1, 1 x 1
        {0, GX_TF_I8, 2, 2, 2, 64},                       // depth halves with the rest
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.flags << " " << c.format << " " << c.width << "x" << c.height << "x" << c.depth);
        EXPECT_EQ(Image_GetCardMemoryAmount(c.flags, c.format, c.width, c.height, c.depth), c.bytes);
    }
    EXPECT_EQ(GetSizeWii(5, 5, 9, GX_TF_RGBA8), 4u * 64u); // depth not used
}

TEST_F(ImageTest, TheMipCountIsTheHalvingsWhileBothSidesExceedOneLessOne)
{
    struct Case
    {
        int flags, width, height, depth, mips;
    };
    const Case cases[] = {
        {0, 256, 256, 1, 7}, {0, 256, 64, 1, 5}, {IMG_FLAG_NOMIPMAPS, 256, 256, 1, 0},
        {0, 1, 1, 1, 0},     {0, 2, 2, 1, 0},    {0, 4, 4, 1, 1},
        {0, 1, 256, 1, 0},   {0, 64, 32, 4, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.width << "x" << c.height << "x" << c.depth);
        EXPECT_EQ(Image_GetMipCount(c.flags, c.width, c.height, c.depth), c.mips);
    }
}

TEST_F(ImageTest, TrackingSetsCardMemoryOnceWithTheColourIndexedPalette)
{
    GfxImage image = {};
    Image_TrackTexture(&image, IMG_FLAG_NOMIPMAPS, GX_TF_C8, 16, 8, 1);
    EXPECT_EQ(image.cardMemory.platform, 128 + 512);
    // An image that already has a card memory keeps it.
    Image_TrackTexture(&image, 0, GX_TF_RGBA8, 256, 256, 1);
    EXPECT_EQ(image.cardMemory.platform, 128 + 512);
    GfxImage other = {};
    // The 4-bit indexed format takes the 4 x 4 blocks of "every other format", and no palette room.
    Image_TrackTexture(&other, IMG_FLAG_NOMIPMAPS, GX_TF_C4, 16, 8, 1);
    EXPECT_EQ(other.cardMemory.platform, 256);
}

TEST_F(ImageTest, SetUpGivesEachKindItsMapTypePixelsAndTextureObject)
{
    struct Case
    {
        int flags;
        GXTexFmt format;
        int mapType;
        int bytes;
        int levels;
    };
    const Case cases[] = {
        {IMG_FLAG_NOMIPMAPS, GX_TF_RGBA8, MAPTYPE_2D, 64 * 32 * 4, 0},
        {0, GX_TF_RGBA8, MAPTYPE_2D, Image_GetCardMemoryAmount(0, GX_TF_RGBA8, 64, 32, 1), 4},
        {IMG_FLAG_NOMIPMAPS | IMG_FLAG_CUBEMAP, GX_TF_RGBA8, MAPTYPE_CUBE, 6 * 64 * 32 * 4, 0},
        // A volume map is marked as a cube map, with the pixels of one.
        {IMG_FLAG_NOMIPMAPS | IMG_FLAG_VOLMAP, GX_TF_RGBA8, MAPTYPE_CUBE, 64 * 32 * 4, 0},
        // The colour-indexed 8-bit image keeps room for its palette after the texels.
        {IMG_FLAG_NOMIPMAPS, GX_TF_C8, MAPTYPE_2D, 64 * 32 + 512, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.format);
        GfxImage* image = Image_AllocProg(9, 2, 3);
        *image = {};
        image = Image_AllocProg(9, 2, 3);
        Image_Setup(image, 64, 32, 1, c.flags, c.format, "$savedscreen");
        EXPECT_STREQ(image->name, "$savedscreen");
        EXPECT_EQ(image->category, 2);
        EXPECT_EQ(image->semantic, 3);
        EXPECT_EQ(image->mapType, c.mapType);
        EXPECT_EQ(image->cardMemory.platform, c.bytes);
        EXPECT_EQ(image->texture.Levels, c.levels);
        EXPECT_EQ(image->texture.Width, 64);
        EXPECT_EQ(image->texture.Height, 32);
        EXPECT_EQ(image->texture.TexelFormat, c.format);
        ASSERT_NE(image->pixels, nullptr);
        EXPECT_EQ(image->texture.Data, image->pixels);
        EXPECT_EQ(image->texture.texObj.image, image->pixels);
        EXPECT_EQ(image->texture.texObj.mipmap, 0);
        EXPECT_EQ(image->texture.texObj.maxLod, 0.0f);
        if (c.format == GX_TF_C8)
        {
            ASSERT_NE(image->texture.Palette, nullptr);
            EXPECT_EQ(image->texture.Palette->PaletteSize, 64u * 32u);
            EXPECT_EQ(image->texture.texObj.minFilt, GX_LINEAR);
            EXPECT_EQ(image->texture.texObj.biasClamp, 0);
        }
        else
        {
            EXPECT_EQ(image->texture.Palette, nullptr);
            EXPECT_EQ(image->texture.texObj.minFilt, GX_LIN_MIP_LIN);
            EXPECT_EQ(image->texture.texObj.biasClamp, 1);
        }
    }
}

TEST_F(ImageTest, TheCodeImagesComeFromTheGraphicsDefaults)
{
    GfxDefaults_Add();
    R_InitImages();
    const struct
    {
        GfxImage* image;
        const char* name;
    } images[] = {{rgi.whiteImage, "$white"},
                  {rgi.blackImage, "$black"},
                  {rgi.blankImage, "$blank"},
                  {rgi.grayImage, "$gray"},
                  {rgi.identityNormalMapImage, "$identitynormalmap"}};
    for (const auto& i : images)
    {
        ASSERT_NE(i.image, nullptr) << i.name;
        EXPECT_STREQ(i.image->name, i.name);
        EXPECT_FALSE(DB_IsXAssetDefault(ASSET_TYPE_IMAGE, i.name));
    }
}

TEST_F(ImageTest, TheImageListShowsTheGraphicsDefaultsByCardMemoryAndTheGeneratedOnesWithAll)
{
    GfxDefaults_Add();
    const std::string header = "\n-fmt- -dimension-current  --name-------\n";
    // Images of equal card memory keep the order the database lists them in.
    const std::string assets = "   4 x 4    RGBA32    0.1k  $gray\n"
                               "   4 x 4    RGBA32    0.1k  $black\n"
                               "   4 x 4    RGBA32    0.1k  $blank\n"
                               "   4 x 4    RGBA32    0.1k  $identitynormalmap\n"
                               "   4 x 4    RGBA32    0.1k  $white\n"
                               "   4 x 4    RGBA32    0.1k  splitscreen_sidebars\n"
                               "   8 x 8    RGBA32    0.2k  terrain_scorch\n"
                               // The client's effect shapes, all their levels.
                               "  32 x 32   RGBA32    5.4k  gfx_tracer_streak\n"
                               "  32 x 32   RGBA32    5.4k  gfx_laser_glow\n"
                               "  32 x 32   RGBA32    5.4k  gfx_laser_streak\n";
    // The fonts' atlases, each height's letters and glow: eight rows of cells, the letters and the buttons.
    const std::string atlases16 = " 128 x 128  RGBA32     32k  fonts/glyphs_16\n"
                                  " 128 x 128  RGBA32     32k  fonts/glyphs_16_glow\n";
    const std::string atlases24And48 = " 192 x 192  RGBA32     72k  fonts/glyphs_24_glow\n"
                                       " 192 x 192  RGBA32     72k  fonts/glyphs_24\n"
                                       " 384 x 384  RGBA32    288k  fonts/glyphs_48\n"
                                       " 384 x 384  RGBA32    288k  fonts/glyphs_48_glow\n";
    const std::string related = "Related commands: meminfo, imagelist, gfx_world, gfx_model, cg_drawfps, "
                                "com_statmon, tempmeminfo\n";
    // Any other images of the defaults come between these, by their own sizes.
    const std::vector<std::string> named = {"$gray",
                                            "$black",
                                            "$blank",
                                            "$identitynormalmap",
                                            "$white",
                                            "splitscreen_sidebars",
                                            "terrain_scorch",
                                            "gfx_tracer_streak",
                                            "gfx_laser_glow",
                                            "gfx_laser_streak",
                                            "fonts/glyphs_16",
                                            "fonts/glyphs_16_glow",
                                            "fonts/glyphs_24",
                                            "fonts/glyphs_24_glow",
                                            "fonts/glyphs_48",
                                            "fonts/glyphs_48_glow",
                                            "$savedscreen",
                                            "$resolved_scene"};
    const std::string list = ImageList("imagelist");
    EXPECT_EQ(list.substr(0, header.size()), header);
    EXPECT_EQ(LinesNaming(list, named), assets + atlases16 + atlases24And48 +
                                            " ---------\n 93 total images\n" +
                                            "   0.9 MB current total image size\n" + related);
    // Generated images are listed with "all" once they have a map type.
    Image_Setup(Image_AllocProg(9, 0, 0), 64, 32, 1, IMG_FLAG_NOMIPMAPS, GX_TF_RGBA8, "$savedscreen");
    Image_Setup(Image_AllocProg(8, 0, 0), 128, 64, 1, IMG_FLAG_NOMIPMAPS, GX_TF_RGBA8, "$resolved_scene");
    EXPECT_EQ(ImageList("imagelist"), list);
    EXPECT_EQ(LinesNaming(ImageList("imagelist ALL"), named),
              assets + "  64 x 32   RGBA32    8.0k  $savedscreen\n" + atlases16 +
                  " 128 x 64   RGBA32     32k  $resolved_scene\n" + atlases24And48 +
                  " ---------\n 95 total images\n" + "   1.0 MB current total image size\n" + related);
    EXPECT_EQ(ImageList("imagelist all more"), list);
}
} // namespace
