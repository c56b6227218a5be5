// The vertex-definition queries against the attribute format words and descriptor, field by field as the
// pipe lays them out, and the index record of a display list.
#include "render_back/rb_vtxdef.h"

#include "vrx/vrx_section.h"

#include <gtest/gtest.h>

namespace
{
constexpr int GX_VA_PNMTXIDX = 0;
constexpr int GX_VA_POS = 9;
constexpr int GX_VA_NRM = 10;
constexpr int GX_VA_CLR1 = 12;
constexpr int GX_VA_TEX0 = 13;
constexpr int GX_VA_TEX1 = 14;
constexpr int GX_VA_TEX4 = 17;
constexpr int GX_VA_TEX7 = 20;
constexpr int GX_VA_NBT = 25;

struct FieldCase
{
    int attr;
    int type;
    unsigned int frac;
};

TEST(VtxDefQueries, FieldsComeFromTheirWordsAndBits)
{
    vrxVtxDef def{};
    // Position: type 3 at VatA bits 1-3, fraction 13 at 4-8; normal type 4 at 10-12; colour 1 type 5 at
    // 18-20; texture 0 type 2 at 22-24, fraction 9 at 25-29; texture 4 type 1 at VatB 28-30, fraction 17 at
    // VatC 0-4; texture 7 type 4 at VatC 24-26, fraction 31 at 27-31.
    def.VatA = 3u << 1 | 13u << 4 | 4u << 10 | 5u << 18 | 2u << 22 | 9u << 25;
    def.VatB = 1u << 28;
    def.VatC = 17u | 4u << 24 | 31u << 27;
    const FieldCase cases[] = {
        {GX_VA_POS, 3, 13},  {GX_VA_NRM, 4, 0},       {GX_VA_CLR1, 5, 0},
        {GX_VA_TEX0, 2, 9},  {GX_VA_TEX1, 0, 0},      {GX_VA_TEX4, 1, 17},
        {GX_VA_TEX7, 4, 31}, {GX_VA_PNMTXIDX, -1, 0}, {GX_VA_NBT, -1, 0}, // outside the table
    };
    for (const FieldCase& c : cases)
    {
        EXPECT_EQ(R_WiiGetComponentType(&def, c.attr), c.type) << "attribute " << c.attr;
        EXPECT_EQ(R_WiiGetComponentFrac(&def, c.attr), c.frac) << "attribute " << c.attr;
    }
    // A normal has no fraction field, whatever VatA holds beside its type.
    def.VatA = 0xFFFFFFFF;
    EXPECT_EQ(R_WiiGetComponentFrac(&def, GX_VA_NRM), 0u);
    EXPECT_EQ(R_WiiGetComponentType(&def, GX_VA_PNMTXIDX), -1);
}

TEST(VtxDefQueries, IndexRecordCountsOneByteForAnEightBitIndexAndTwoOtherwise)
{
    vrxComponent components[3] = {
        {GX_VA_POS, 0, 12, nullptr}, {GX_VA_NRM, 0, 12, nullptr}, {GX_VA_TEX0, 0, 8, nullptr}};
    vrxVtxDef def{};
    def.NComponents = 3;
    def.Components = components;
    def.VCD.vcd_lo = 3u << 9 | 3u << 11; // position and normal: 16-bit indices
    def.VCD.vcd_hi = 2u << 0;            // texture 0: an 8-bit index
    EXPECT_EQ(R_WiiGetComponentAttrType(&def, GX_VA_TEX0), 2);
    EXPECT_EQ(R_WiiGetIndexStride(&def), 5);
    EXPECT_EQ(R_WiiGetComponentIndexOffset(&def, GX_VA_POS), 0);
    EXPECT_EQ(R_WiiGetComponentIndexOffset(&def, GX_VA_NRM), 2);
    EXPECT_EQ(R_WiiGetComponentIndexOffset(&def, GX_VA_TEX0), 4);
    EXPECT_EQ(R_WiiGetComponentIndexOffset(&def, GX_VA_TEX1), -1);
}
} // namespace
