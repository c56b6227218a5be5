// The yard's pool as its zone gives it: the world's simple water draws with the zone's "water" material,
// whose lit and full-bright techniques are the dynamic water's (the cells carry no texture coordinates, and
// it makes its own from the position), over seven colour maps, blended without writing depth and seen from
// both sides, with the four layer constants its single walk reads.
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "database/database.h"
#include "render/r_dvars.h"
#include "render/r_world.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_tech_tev.h"
#include "render_back/rb_tech_unlit.h"
#include "support/fastfile_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace
{
class YardWaterTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        R_RegisterDvars();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sample_yard.ff", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        FF_LoadZoneBytes(bytes, "sample_yard");
    }
    void TearDown() override
    {
        Hunk_ResetForTest();
        DvarTestOn<DatabaseTest>::TearDown();
    }
};

TEST_F(YardWaterTest, ThePoolDrawsWithTheDynamicWaterOverSevenColourMapsBlendedAndWithItsLayersConstants)
{
    const GfxWorld* world = DB_FindXAssetHeader(ASSET_TYPE_GFXWORLD, "maps/sample_yard.d3dbsp", false, 0).gfxWorld;
    ASSERT_NE(world, nullptr);
    const Material* water = world->simpleWaterData.waterMaterial;
    ASSERT_NE(water, nullptr);
    EXPECT_STREQ(water->info.name, "water");
    // After the opaque surfaces of the lit list, which it is drawn in.
    EXPECT_GT(water->info.sortKey, 0);

    // The standard view's lit list draws it with its type 8 technique, the full-bright view with type 4.
    for (int type : {8, 4})
    {
        ASSERT_NE(water->techniqueSet, nullptr);
        const MaterialTechnique* t = water->techniqueSet->techniques[type];
        ASSERT_NE(t, nullptr) << type;
        EXPECT_STREQ(t->name, "water_dynamic_custom_wii") << type;
        EXPECT_EQ(t->objSetup, &techOcean::ObjSetup) << type;
        ASSERT_EQ(t->passCount, 1) << type;
        EXPECT_GT(t->passArray[0].stableArgCount, 0) << type << ": a pass without one binds no map";
        const unsigned int* bits = water->stateBitsTable[water->stateBitsEntry[type]].loadBits;
        EXPECT_NE(bits[0] & GFXS0_BLEND_RGB_MASK, 0u) << type;
        EXPECT_EQ((bits[0] & GFXS0_CULL_MASK) >> GFXS0_CULL_SHIFT, 1u) << type << ": both faces";
        EXPECT_EQ(bits[1] & GFXS1_DEPTHWRITE, 0u) << type;
        EXPECT_EQ(bits[1] & GFXS1_DEPTHTEST_DISABLE, 0u) << type;
    }

    // Maps 0 to 2 the masks, whose alpha is the ripples; 3 to 6 colours; all bound as colour maps.
    ASSERT_EQ(water->textureCount, 7);
    for (int i = 0; i < 7; ++i)
    {
        const MaterialTextureDef& def = water->textureTable[i];
        EXPECT_EQ(def.semantic, 2) << i;
        ASSERT_NE(def.u.image, nullptr) << i;
        if (i < 3)
        {
            EXPECT_EQ(def.u.image->texture.TexelFormat, GX_TF_RGBA8) << i;
        }
    }

    Vector4 params[techOcean::PARAM_COUNT];
    GetConstArray(water, techOcean::PARAM_COUNT, techOcean::sortedParamIndex, techOcean::paramsHash, params);
    // Every layer's scale in both directions: a layer without one is one texel stretched over the pool.
    for (int layer = 0; layer < 4; ++layer)
        for (int k = 0; k < 2; ++k)
            EXPECT_GT(params[layer / 2].v[2 * (layer % 2) + k], 0.0f) << "layer " << layer;
    for (int i = 1; i < water->constantCount; ++i)
        EXPECT_LT(water->constantTable[i - 1].nameHash, water->constantTable[i].nameHash);
}
} // namespace
