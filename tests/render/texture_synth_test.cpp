// The world's made textures: every level of each pattern in its RGB565 tiles, each level the mean of the
// one above it, the patterns unlike each other and the same every time.
#include "tools/texture_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>

namespace
{
// Texel (x, y) of level `level` of a square RGB565 texture of the side, as 0 to 1 a channel.
std::array<float, 3> Texel(const std::vector<uint8_t>& texels, int side, int level, int x, int y)
{
    size_t offset = 0;
    // The levels lie one after another from the largest, and each is rounded up to whole 4 x 4
    // tiles of 32 bytes. For a side of 32, level 2 starts at (64 + 16) * 32 = 2560. The loop
    // halves the side as it goes, so that below it `side` is the level's own.
    for (int l = 0; l < level; ++l, side = std::max(side / 2, 1))
        offset += size_t((side + 3) / 4) * size_t((side + 3) / 4) * 32;
    // Tiles run in rows, and so do the texels inside a tile, two bytes each. In a level 8 wide,
    // texel (5, 6) is in tile 3, at byte 96, and is texel 9 of it, 18 bytes further on.
    const uint8_t* at = &texels[offset + (size_t(y / 4) * size_t((side + 3) / 4) + size_t(x / 4)) * 32 +
                                size_t((y % 4) * 4 + x % 4) * 2];
    // The high byte comes first whatever the host's byte order, with red in the top five bits,
    // green in the middle six and blue in the low five.
    const unsigned v = unsigned(at[0]) << 8 | at[1];
    return {float(v >> 11) / 31.0f, float(v >> 5 & 63) / 63.0f, float(v & 31) / 31.0f};
}

// A pattern listed here must have no alpha, as the last test over this list requires. One that is
// left out goes unchecked by the tests that loop over it.
const TexturePattern ALL[] = {TexturePattern::CONCRETE, TexturePattern::BRICK, TexturePattern::WOOD,
                              TexturePattern::METAL,    TexturePattern::GRASS, TexturePattern::WATER,
                              TexturePattern::SKY,
                              // The models' patterns.
                              TexturePattern::CAMOUFLAGE};
} // namespace

TEST(TextureSynthTest, EveryLevelDownToOneTexelIsTheMeanOfTheOneAbove)
{
    const std::array<float, 3> colour = {0.6f, 0.5f, 0.4f};
    for (TexturePattern pattern : ALL)
    {
        int levels = 0;
        const std::vector<uint8_t> texels = TextureSynth_Build(pattern, 32, colour, &levels);
        ASSERT_EQ(levels, 6); // 32, 16, 8, 4, 2, 1
        // Four levels of whole tiles, then a tile each for 2 x 2 and 1 x 1.
        EXPECT_EQ(texels.size(), size_t(64 + 16 + 4 + 1 + 1 + 1) * 32);
        // Level 0 has none above it to be compared with, so the walk starts at 1.
        for (int level = 1; level < levels; ++level)
        {
            const int side = 32 >> level;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    for (int c = 0; c < 3; ++c)
                    {
                        // The four texels above (x, y) are (2x, 2y), (2x + 1, 2y) and the same
                        // pair one row down, which k counts through. The tolerance is in steps of
                        // the five-bit channels, the coarsest, and serves the finer green as well.
                        float sum = 0;
                        for (int k = 0; k < 4; ++k)
                            sum += Texel(texels, 32, level - 1, 2 * x + k % 2, 2 * y + k / 2)[size_t(c)];
                        // Each level is averaged before rounding; the two roundings differ by a step or so.
                        EXPECT_NEAR(Texel(texels, 32, level, x, y)[size_t(c)], sum / 4, 1.5f / 31.0f)
                            << int(pattern) << " level " << level;
                    }
        }
    }
}

TEST(TextureSynthTest, ThePatternsDifferFromEachOtherAndVaryAcrossTheirTexturesAndAreTheSameEveryTime)
{
    // The patterns share one colour, so a difference between two textures comes from the pattern
    // itself.
    const std::array<float, 3> colour = {0.6f, 0.5f, 0.4f};
    std::set<std::vector<uint8_t>> seen;
    for (TexturePattern pattern : ALL)
    {
        int levels = 0;
        const std::vector<uint8_t> texels = TextureSynth_Build(pattern, 64, colour, &levels);
        // The whole buffer is compared, so a change from one build to the next in any level shows.
        EXPECT_EQ(texels, TextureSynth_Build(pattern, 64, colour, &levels)) << int(pattern);
        EXPECT_TRUE(seen.insert(texels).second) << int(pattern) << " is another pattern's";
        // Not one flat colour: the top level holds many distinct texels.
        std::set<unsigned> distinct;
        // The first 64 * 64 * 2 bytes are the top level. Its texels are read in tile order, which
        // makes no difference to how many distinct ones there are.
        for (size_t i = 0; i < 64 * 64 * 2; i += 2)
            distinct.insert(unsigned(texels[i]) << 8 | texels[i + 1]);
        EXPECT_GT(distinct.size(), 8u) << int(pattern);
    }
}

TEST(TextureSynthTest, ASideThatIsNoPowerOfTwoFromFourTo1024IsRefusedAndNamesGiveTheirPatterns)
{
    int levels = 0;
    // One case for each way to be refused: 0 and 2 are too small, 48 is in the range but no power
    // of two, and 2048 is too large.
    for (int side : {0, 2, 48, 2048})
        EXPECT_THROW(TextureSynth_Build(TexturePattern::BRICK, side, {1, 1, 1}, &levels),
                     std::invalid_argument)
            << side;
    TexturePattern p;
    EXPECT_TRUE(TextureSynth_PatternOf("sky", &p));
    EXPECT_EQ(p, TexturePattern::SKY);
    EXPECT_TRUE(TextureSynth_PatternOf("camouflage", &p));
    EXPECT_EQ(p, TexturePattern::CAMOUFLAGE);
    EXPECT_FALSE(TextureSynth_PatternOf("marble", &p));
}

TEST(TextureSynthTest, TheReliefIsAMapOfUnitNormalsOutOfTheSurfaceThatTiltWithTheConcrete)
{
    // The picture is twice as wide as high, so width and height taken for each other would show.
    const GxPicture relief = TextureSynth_Picture(TexturePattern::RELIEF, 64, 32, {0.5f, 0.5f, 1.0f});
    ASSERT_EQ(relief.width, 64);
    ASSERT_EQ(relief.height, 32);
    std::set<std::array<uint8_t, 2>> tilts;
    for (const GxPixel& p : relief.pixels)
    {
        float length = 0;
        for (int c = 0; c < 3; ++c)
        {
            // A byte of 0 to 255 stands for -1 to 1. No byte gives exactly 0: 127 and 128 fall
            // just to either side of it, so even a level normal has a slight tilt once stored.
            const float n = float(p[size_t(c)]) / 255.0f * 2.0f - 1.0f;
            length += n * n;
        }
        // Each channel is rounded to 8 bits: the length is 1 within a few of their steps.
        EXPECT_NEAR(std::sqrt(length), 1.0f, 0.02f);
        EXPECT_GT(p[2], 128) << "a normal faces out of the surface";
        EXPECT_EQ(p[3], 255);
        tilts.insert({p[0], p[1]});
    }
    // A flat map would hold a single pair of red and green, the two channels that carry the tilt.
    EXPECT_GT(tilts.size(), 100u);
}

// ---- the effects' shapes ---------------------------------------------------------------------------------

namespace
{
// RIPPLE has alpha too but stays out of this list: its own test asks that it repeat across its
// edges, where these shapes must be clear at their corners.
const TexturePattern SHAPES[] = {TexturePattern::SPRITE, TexturePattern::FLAME, TexturePattern::SMOKE,
                                 TexturePattern::SPARK, TexturePattern::BEAM};

// Texel (x, y) of level `level` of a square shape texture of the side, red, green, blue and alpha 0 to 1
// each: RGBA8 tiles of 32 bytes of alpha and red, then 32 of green and blue.
std::array<float, 4> ShapeTexel(const std::vector<uint8_t>& texels, int side, int level, int x, int y)
{
    size_t offset = 0;
    for (int l = 0; l < level; ++l, side = std::max(side / 2, 1))
        offset += size_t((side + 3) / 4) * size_t((side + 3) / 4) * 64;
    const uint8_t* tile = &texels[offset + (size_t(y / 4) * size_t((side + 3) / 4) + size_t(x / 4)) * 64];
    // The same offset serves both halves of the tile. Texel (1, 2) of a tile gives 18: alpha is
    // byte 18, red 19, green 50 and blue 51.
    const size_t at = size_t((y % 4) * 4 + x % 4) * 2;
    return {tile[at + 1] / 255.0f, tile[32 + at] / 255.0f, tile[32 + at + 1] / 255.0f, tile[at] / 255.0f};
}
} // namespace

TEST(TextureSynthTest, ASpritesAlphaIsWholeAtItsCentreFallsOffAlongEveryRayAndIsClearFromItsRimOut)
{
    const int side = 64;
    int levels = 0;
    const std::vector<uint8_t> texels =
        TextureSynth_BuildShape(TexturePattern::SPRITE, side, {1, 1, 1}, &levels);
    // With an even side the centre falls between four texels, and this is one of them, so its
    // alpha may be just short of 1.
    EXPECT_GT(ShapeTexel(texels, side, 0, side / 2, side / 2)[3], 0.98f);
    // Rays out of the centre in sixteen directions: never rising, and clear past the inscribed circle.
    for (int ray = 0; ray < 16; ++ray)
    {
        const float angle = float(ray) * 0.39269908f;
        // Higher than any alpha, so the first sample of a ray passes.
        float last = 2.0f;
        for (float r = 0; r < float(side) * 0.7f; r += 1.0f)
        {
            const int x = int(std::floor(float(side) / 2 + r * std::cos(angle)));
            const int y = int(std::floor(float(side) / 2 + r * std::sin(angle)));
            // Rays along the axes leave the texture at about r = 32, before the check past the rim
            // can apply to them. The check after the loop covers those.
            if (x < 0 || y < 0 || x >= side || y >= side)
                break;
            const float alpha = ShapeTexel(texels, side, 0, x, y)[3];
            EXPECT_LE(alpha, last + 1.0f / 255.0f) << "ray " << ray << " at " << r;
            // The lowest alpha so far is kept, not the latest one, so rises of a single step can't
            // add up along the ray.
            last = std::min(last, alpha);
            if (r > float(side) / 2 + 1)
            {
                EXPECT_EQ(alpha, 0.0f) << "ray " << ray << " at " << r;
            }
        }
        EXPECT_EQ(last, 0.0f) << "ray " << ray;
    }
    // Half-way out it is neither whole nor clear: a soft edge, not a disc.
    const float half = ShapeTexel(texels, side, 0, side / 2 + side / 4, side / 2)[3];
    EXPECT_GT(half, 0.3f);
    EXPECT_LT(half, 0.8f);
}

TEST(TextureSynthTest, EveryShapeHasAnOpaqueBodyAndClearCornersAtEveryLevelItsAlphaTheMeanOfTheOneAbove)
{
    for (TexturePattern pattern : SHAPES)
    {
        ASSERT_TRUE(TextureSynth_HasAlpha(pattern));
        int levels = 0;
        const std::vector<uint8_t> texels = TextureSynth_BuildShape(pattern, 32, {0.8f, 0.6f, 0.4f}, &levels);
        ASSERT_EQ(levels, 6);
        EXPECT_EQ(texels.size(), size_t(64 + 16 + 4 + 1 + 1 + 1) * 64);
        // The largest alpha anywhere is sought, because the shapes need not have their opaque part
        // in the same place.
        float most = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                // Half a step of 8 bits is the most that rounding to the nearest can add, so the
                // stored byte must be the nearest to what TextureSynth_Alpha gives.
                const float alpha = ShapeTexel(texels, 32, 0, x, y)[3];
                most = std::max(most, alpha);
                // The stored alpha is the pattern's.
                EXPECT_NEAR(alpha, TextureSynth_Alpha(pattern, 32, x, y), 0.5f / 255.0f) << int(pattern);
            }
        EXPECT_GT(most, 0.9f) << int(pattern);
        // The two low bits of `corner` choose the column and the row, each either 0 or 31.
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_LT(ShapeTexel(texels, 32, 0, corner % 2 * 31, corner / 2 * 31)[3], 0.05f)
                << int(pattern) << " corner " << corner;
        for (int level = 1; level < levels; ++level)
        {
            const int s = 32 >> level;
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x)
                {
                    // Only alpha is held to the plain mean here. Colour follows another rule,
                    // which the next test checks.
                    float sum = 0;
                    for (int k = 0; k < 4; ++k)
                        sum += ShapeTexel(texels, 32, level - 1, 2 * x + k % 2, 2 * y + k / 2)[3];
                    EXPECT_NEAR(ShapeTexel(texels, 32, level, x, y)[3], sum / 4, 2.5f / 255.0f)
                        << int(pattern) << " level " << level;
                }
        }
    }
}

TEST(TextureSynthTest, AShapesSmallerLevelsKeepItsColourWhereItFadesOut)
{
    // A sprite of one colour: averaging its texels with the clear ones round it must not darken it.
    const std::array<float, 3> colour = {1.0f, 0.5f, 0.25f};
    int levels = 0;
    const std::vector<uint8_t> texels = TextureSynth_BuildShape(TexturePattern::SPRITE, 32, colour, &levels);
    // Clear texels are checked along with the rest, level 0 included. If they were black, a plain
    // mean of one opaque texel and three clear ones would keep a quarter of the colour, and the
    // shape would get a dark fringe in its smaller levels.
    for (int level = 0, s = 32; level < levels; ++level, s /= 2)
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
            {
                const std::array<float, 4> t = ShapeTexel(texels, 32, level, x, y);
                for (size_t c = 0; c < 3; ++c)
                    EXPECT_NEAR(t[c], colour[c], 1.0f / 255.0f) << "level " << level << " " << x << "," << y;
            }
}

TEST(TextureSynthTest, TheShapesDifferFromEachOtherAndAreTheSameEveryTimeAndTheWorldsPatternsHaveNoAlpha)
{
    std::set<std::vector<uint8_t>> seen;
    for (TexturePattern pattern : SHAPES)
    {
        int levels = 0;
        const std::vector<uint8_t> texels = TextureSynth_BuildShape(pattern, 32, {1, 1, 1}, &levels);
        EXPECT_EQ(texels, TextureSynth_BuildShape(pattern, 32, {1, 1, 1}, &levels)) << int(pattern);
        EXPECT_TRUE(seen.insert(texels).second) << int(pattern) << " is another shape's";
    }
    for (TexturePattern pattern : ALL)
    {
        EXPECT_FALSE(TextureSynth_HasAlpha(pattern)) << int(pattern);
        // A pattern without alpha answers as wholly opaque.
        EXPECT_EQ(TextureSynth_Alpha(pattern, 32, 0, 0), 1.0f) << int(pattern);
    }
    TexturePattern p;
    // The first entry spells out std::pair so that the list's type can be deduced; the bare braces
    // after it are converted to that type.
    for (const auto& [name, pattern] : {std::pair{"sprite", TexturePattern::SPRITE},
                                        {"flame", TexturePattern::FLAME},
                                        {"smoke", TexturePattern::SMOKE},
                                        {"spark", TexturePattern::SPARK},
                                        {"beam", TexturePattern::BEAM}})
    {
        EXPECT_TRUE(TextureSynth_PatternOf(name, &p)) << name;
        EXPECT_EQ(p, pattern) << name;
    }
}

// ---- the water's ripple mask -----------------------------------------------------------------------------

TEST(TextureSynthTest, TheRippleMaskHasOpaqueCrestsAndClearTroughsAndTilesAcrossEitherEdge)
{
    TexturePattern p;
    ASSERT_TRUE(TextureSynth_PatternOf("ripple", &p));
    // These must hold before going on, since `p` chooses what is built below.
    ASSERT_EQ(p, TexturePattern::RIPPLE);
    EXPECT_TRUE(TextureSynth_HasAlpha(p));
    constexpr int side = 64;
    int levels = 0;
    const std::vector<uint8_t> texels = TextureSynth_BuildShape(p, side, {0.2f, 0.4f, 0.6f}, &levels);
    EXPECT_EQ(levels, 7);
    EXPECT_EQ(texels, TextureSynth_BuildShape(p, side, {0.2f, 0.4f, 0.6f}, &levels));
    // Coordinates wrap, so alpha(64, y) reads column 0, the texel that lies next to column 63 when
    // the texture repeats.
    auto alpha = [&](int x, int y) { return ShapeTexel(texels, side, 0, x % side, y % side)[3]; };
    int crests = 0, troughs = 0;
    // The mean step between neighbours inside the texture, and across the seams where it repeats.
    double inside = 0, seam = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // Each comparison adds 1 or 0. Texels between the two limits count as neither.
            crests += alpha(x, y) > 0.9f;
            troughs += alpha(x, y) < 0.1f;
            const double across = std::fabs(alpha(x + 1, y) - alpha(x, y));
            const double down = std::fabs(alpha(x, y + 1) - alpha(x, y));
            (x == side - 1 ? seam : inside) += across;
            (y == side - 1 ? seam : inside) += down;
            // Its colour is the given one wherever it shows.
            if (alpha(x, y) > 0.5f)
            {
                EXPECT_NEAR(ShapeTexel(texels, side, 0, x, y)[2], 0.6f, 1.0f / 255.0f);
            }
        }
    // Of the steps in each direction, 64 * 63 lie inside and 64 cross the seam. Over both
    // directions that makes 8064 and 128, which turn the sums into means that can be compared.
    inside /= 2.0 * side * (side - 1);
    seam /= 2.0 * side;
    EXPECT_GT(crests, side * side / 10);
    EXPECT_GT(troughs, side * side / 10);
    // Some texels must lie between crest and trough, so a mask of hard edges alone fails.
    EXPECT_LT(crests + troughs, side * side);
    EXPECT_GT(inside, 0.0);
    // Where the pattern did not meet itself at the edges, the steps across the seam would be
    // larger than those inside. The margin of a half allows for the far fewer steps the seam's
    // mean is taken from.
    EXPECT_LT(seam, 1.5 * inside);
}
