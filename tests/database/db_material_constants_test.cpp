// ff_build's material constants ("const <name> <x> <y> <z> <w>" on a material line): the zone it writes
// loads back with the constants in the material's table, ascending by their names' hashes as the
// techniques' single walks read them, and a malformed constant stops the build with the line and reason.
#include "support/fastfile_support.h"

#include "database/database.h"
#include "render/r_material.h"
#include "render/r_utils.h"
#include "render_back/rb_tech_tev.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
// Fixture that carries a zone source through the builder and back through the loader. Build writes
// the source to disc and runs ff_build on it, Load feeds the resulting constants.ff to the
// database, and Find fetches a material from there. Load needs a Build that returned 0 before it,
// as it reads the file that build leaves.
class FfBuildMaterialConstantTest : public DatabaseTest
{
  protected:
    // Runs ff_build on the zone source; its exit status and what it printed.
    int Build(const std::string& zoneSource, std::string* printed)
    {
        // Written for each build, though only a source with a "materials names.txt" line refers to
        // it.
        Disc().WriteDiscFile("src/names.txt", std::string("listed_a\n# a comment\nlisted_b\n"));
        Disc().WriteDiscFile("src/constants.zone", zoneSource);
        return RunZoneBuilder(BRANDVELL_FF_BUILD, Disc().DiscPath("src/constants.zone"),
                              Disc().DiscPath("constants.ff"), printed);
    }

    void Load()
    {
        // The iterator pair copies by length, so zero bytes inside the zone survive the change
        // from string to byte vector.
        const std::string bytes = ReadFileText(Disc().DiscPath("constants.ff"));
        FF_LoadZoneBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), "constants");
    }

    static const Material* Find(const char* name)
    {
        return DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, name, false, 0).material;
    }
};

// The four pool names are picked so that two of them, waterLayerScale0 and waterLayerScale1, have
// the same first 12 characters. Their stored names are then equal, and only the hash tells them
// apart.
TEST_F(FfBuildMaterialConstantTest, TheWrittenMaterialHoldsItsConstantsInHashOrderUnderTheirNames)
{
    std::string printed;
    // The numbers come in several written forms: 0x10 must read as 16, 1e-3 as 0.001, and signs
    // must hold. The settings sortKey and rows stand before and after the constants, so a constant
    // that took one word too many or too few would upset them.
    ASSERT_EQ(Build("material plain -\n"
                    "material pool - sortKey 44 const waterScroll1 0.02 -0.015 -0.03 -0.02 "
                    "const waterLayerScale0 0.0078125 1 2.5 -4 const waterScroll0 1e-3 0 0 0x10 "
                    "const waterLayerScale1 3 2 1 0 rows 2\n"
                    "materials names.txt - const tint 0.5 0.25 0.125 1\n",
                    &printed),
              0)
        << printed;
    Load();

    const Material* plain = Find("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->constantCount, 0);
    EXPECT_EQ(plain->constantTable, nullptr);

    const Material* pool = Find("pool");
    ASSERT_NE(pool, nullptr);
    // The line's other settings are still read around the constants.
    EXPECT_EQ(pool->info.sortKey, 44);
    EXPECT_EQ(pool->info.textureAtlasRowCount, 2);
    ASSERT_EQ(pool->constantCount, 4);
    ASSERT_NE(pool->constantTable, nullptr);
    // A strict comparison of neighbours, so two equal hashes fail as well as two in the wrong
    // order.
    for (int i = 1; i < pool->constantCount; ++i)
        EXPECT_LT(pool->constantTable[i - 1].nameHash, pool->constantTable[i].nameHash) << i;
    struct Expected
    {
        const char* name;
        // "waterLayerScale0" is cut to "waterLayerSc".
        const char* stored; // the first 12 characters
        float value[4];
    };
    const Expected expected[] = {
        {"waterScroll1", "waterScroll1", {0.02f, -0.015f, -0.03f, -0.02f}},
        {"waterLayerScale0", "waterLayerSc", {0.0078125f, 1.0f, 2.5f, -4.0f}},
        {"waterScroll0", "waterScroll0", {1e-3f, 0.0f, 0.0f, 16.0f}},
        {"waterLayerScale1", "waterLayerSc", {3.0f, 2.0f, 1.0f, 0.0f}},
    };
    for (const Expected& e : expected)
    {
        float value[4] = {};
        ASSERT_TRUE(Material_GetConstantValue(pool, R_HashString(e.name), value)) << e.name;
        // Exact equality: the builder has to read the text 0.02 to the same float the compiler
        // makes of 0.02f.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(value[k], e.value[k]) << e.name << " " << k;
        for (int i = 0; i < pool->constantCount; ++i)
        {
            if (pool->constantTable[i].nameHash == R_HashString(e.name))
            {
                // Compared as 12 raw bytes, since a name cut at 12 characters has no ending zero
                // for a string comparison to stop at.
                EXPECT_EQ(std::memcmp(pool->constantTable[i].name, e.stored, 12), 0) << e.name;
            }
        }
    }

    // The dynamic water's single ordered walk finds all four in the loaded table.
    const char* names[4] = {"waterLayerScale0", "waterLayerScale1", "waterScroll0", "waterScroll1"};
    unsigned int hashes[4], indices[4];
    for (unsigned int i = 0; i < 4; ++i)
        hashes[i] = R_HashString(names[i]);
    for (unsigned int i = 0; i < 4; ++i)
        indices[i] = i;
    // The indices are sorted, not the hashes, so that each sorted hash still knows its name's
    // place in names. That place is the slot in params where its value is expected.
    std::sort(indices, indices + 4, [&](unsigned int a, unsigned int b) { return hashes[a] < hashes[b]; });
    unsigned int sortedHashes[4];
    for (int i = 0; i < 4; ++i)
        sortedHashes[i] = hashes[indices[i]];
    Vector4 params[4] = {};
    GetConstArray(pool, 4, indices, sortedHashes, params);
    // Results come back in the order of names, not of hashes: slot 0 has waterLayerScale0's w,
    // slot 1 waterLayerScale1's x, slot 2 waterScroll0's w (0x10), slot 3 waterScroll1's y. None
    // of these is 0, the value params starts with, so an unfilled slot fails.
    EXPECT_EQ(params[0].v[3], -4.0f);
    EXPECT_EQ(params[1].v[0], 3.0f);
    EXPECT_EQ(params[2].v[3], 16.0f);
    EXPECT_EQ(params[3].v[1], -0.015f);

    // A short name keeps its end; a materials line's materials share the line's one table.
    const Material* a = Find("listed_a");
    const Material* b = Find("listed_b");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->constantCount, 1);
    EXPECT_STREQ(a->constantTable[0].name, "tint");
    EXPECT_EQ(a->constantTable[0].nameHash, R_HashString("tint"));
    EXPECT_EQ(a->constantTable[0].literal[2], 0.125f);
    EXPECT_EQ(b->constantCount, 1);
    // Equal pointers, not just equal contents: a second copy of the table would fail here.
    EXPECT_EQ(b->constantTable, a->constantTable);
}

// One refused line. The text in what becomes the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct BadConstant
{
    const char* what;
    std::string words; // after "material bad - "
    const char* reason;
};

class FfBuildBadMaterialConstantTest : public FfBuildMaterialConstantTest,
                                       public ::testing::WithParamInterface<BadConstant>
{
};

// Gives count distinct constants, each with its own number as w: for 2, " const c0 0 0 0 0 const
// c1 0 0 0 1". The leading space lets the result follow the "-" of a material line directly.
std::string ManyConstants(int count)
{
    std::string words;
    for (int i = 0; i < count; ++i)
        words += " const c" + std::to_string(i) + " 0 0 0 " + std::to_string(i);
    return words;
}

const char* const NOT_FOUR_NUMBERS = "a material's constant is \"const <name> <x> <y> <z> <w>\", four finite numbers";

TEST_P(FfBuildBadMaterialConstantTest, IsRefusedWithItsLineAndReason)
{
    const BadConstant& bad = GetParam();
    std::string printed;
    EXPECT_EQ(Build("# a constant refused\nmaterial bad - " + bad.words + "\n", &printed), 1);
    // The whole output is compared, so a second message or an extra line fails too.
    EXPECT_EQ(printed, Disc().DiscPath("src/constants.zone") + ":2: " + bad.reason + "\n");
}

// 1e39 is a valid double but above the largest float, about 3.4e38, so it counts as not finite. In
// "4f" the number must fill the whole word. The hash ignores case, which makes waterColor and
// WATERCOLOR clash. 256 is the first count past the limit.
INSTANTIATE_TEST_SUITE_P(
    Words, FfBuildBadMaterialConstantTest,
    ::testing::Values(
        BadConstant{"no_name", "const", NOT_FOUR_NUMBERS},
        BadConstant{"three_numbers", "sortKey 2 const waterColor 1 2 3", NOT_FOUR_NUMBERS},
        BadConstant{"a_word", "const waterColor 1 2 3 four", NOT_FOUR_NUMBERS},
        BadConstant{"a_trailing_letter", "const waterColor 1 2 3 4f", NOT_FOUR_NUMBERS},
        BadConstant{"not_a_number", "const waterColor nan 2 3 4", NOT_FOUR_NUMBERS},
        BadConstant{"infinite", "const waterColor 1 1e39 3 4", NOT_FOUR_NUMBERS},
        BadConstant{"a_name_twice", "const waterColor 1 2 3 4 const waterColor 5 6 7 8",
                    "the material's constant 'waterColor' has the hash of another of its constants"},
        BadConstant{"names_differing_in_case", "const waterColor 1 2 3 4 const WATERCOLOR 5 6 7 8",
                    "the material's constant 'WATERCOLOR' has the hash of another of its constants"},
        BadConstant{"too_many", ManyConstants(256), "a material has at most 255 constants"}),
    [](const ::testing::TestParamInfo<BadConstant>& param) { return std::string(param.param.what); });

TEST_F(FfBuildMaterialConstantTest, AMaterialTakesAsManyConstantsAsItsCountHolds)
{
    std::string printed;
    // A build that succeeds also shows that no two of c0 to c254 share a hash, since a clash would
    // be refused.
    ASSERT_EQ(Build("material full -" + ManyConstants(255) + "\n", &printed), 0) << printed;
    Load();
    const Material* full = Find("full");
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->constantCount, 255);
    float value[4] = {};
    ASSERT_TRUE(Material_GetConstantValue(full, R_HashString("c254"), value));
    // c254 was written with 254 as its w by ManyConstants.
    EXPECT_EQ(value[3], 254.0f);
}
} // namespace
