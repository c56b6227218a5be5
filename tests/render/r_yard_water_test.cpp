// The yard's pool as its zone gives it: the world's simple water draws with the zone's "water" material,
// whose lit and full-bright techniques are the dynamic water's (the cells carry no texture coordinates, and
// it makes its own from the position), over seven colour maps, blended without writing depth and seen from
// both sides, with the four layer constants its single walk reads; and the yard's floor, under which its
// cells reach, drawn so that it hides them.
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

#include <cstring>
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
// The pool's water lies 8 under the yard's floor, which hides it only where the floor's top face is what
// writes the depth: seen from above, every triangle of the floor's top faces must be drawn and every one
// of its slab's bottom faces (16 lower, under the water) culled, by each technique the floor's material
// draws with. The builder winds a face's triangles clockwise as seen from in front, which the pipe takes
// for front faces; a technique culling those draws the world inside out.
TEST_F(YardWaterTest, SeenFromAboveTheFloorsTopFacesAreDrawnAndItsSlabsBottomFacesCulled)
{
    const GfxWorld* world =
        DB_FindXAssetHeader(ASSET_TYPE_GFXWORLD, "maps/sample_yard.d3dbsp", false, 0).gfxWorld;
    ASSERT_NE(world, nullptr);
    auto stored = [](const uint8_t* at)
    {
        const uint32_t v = uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    };
    int tops = 0, bottoms = 0;
    for (unsigned int s = 0; s < world->models[0].surfaceCount; ++s)
    {
        const GfxSurface& surf = world->dpvs.surfaces[s];
        const GfxWiiSurface& wii = surf.wiiSurf;
        // A streamed group's surfaces have no geometry until it is in; the floor is not streamed.
        if (wii.numPools < 1 || !wii.vtxDef || !surf.material)
            continue;
        const GfxVertexPool& pool = wii.pools[0].vertex;
        const auto* vertices = static_cast<const uint8_t*>(pool.Base);
        const float normalZ = stored(vertices + 20);
        bool level = true;
        const float z = stored(vertices + 8);
        for (int i = 1; i < pool.NVerts; ++i)
            level = level && stored(vertices + size_t(i) * pool.Stride + 8) == z;
        const bool top = level && z == 0.0f && normalZ == 1.0f;
        const bool bottom = level && z == -16.0f && normalZ == -1.0f;
        if (!top && !bottom)
            continue;
        (top ? tops : bottoms) += 1;
        const uint8_t* list = wii.vtxDef->DisplayList;
        ASSERT_EQ(list[0], 0x90) << "surface " << s << ": triangles";
        const int corners = list[1] << 8 | list[2];
        ASSERT_EQ(corners % 3, 0) << s;
        for (int t = 0; t < corners; t += 3)
        {
            float p[3][2];
            for (int k = 0; k < 3; ++k)
            {
                // A corner is four 16-bit indices (position, normal, two coordinates): the position's first.
                const uint8_t* at = list + 3 + 8 * (t + k);
                const uint8_t* v = vertices + size_t(at[0] << 8 | at[1]) * pool.Stride;
                p[k][0] = stored(v);
                p[k][1] = stored(v + 4);
            }
            // Looking down, +z toward the eye: a negative turn is clockwise as the eye sees it.
            const float turn =
                (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
            const bool clockwise = turn < 0.0f;
            const MaterialTechniqueSet* set = surf.material->techniqueSet;
            ASSERT_NE(set, nullptr) << s;
            for (int type = 0; type < TECHNIQUE_COUNT; ++type)
            {
                if (!set->techniques[type])
                    continue;
                const unsigned int bits0 =
                    surf.material->stateBitsTable[surf.material->stateBitsEntry[type]].loadBits[0];
                const unsigned int cull = (bits0 & GFXS0_CULL_MASK) >> GFXS0_CULL_SHIFT;
                ASSERT_TRUE(cull == GFXS_CULL_NONE || cull == GFXS_CULL_BACK || cull == GFXS_CULL_FRONT)
                    << s << " type " << type;
                const bool drawn = cull == GFXS_CULL_NONE || (cull == GFXS_CULL_BACK) == clockwise;
                EXPECT_EQ(drawn, top)
                    << "surface " << s << (top ? " (the floor's top)" : " (the slab's bottom)")
                    << " triangle " << t / 3 << ", technique type " << type << ", cull " << cull;
            }
        }
    }
    EXPECT_GT(tops, 0);
    EXPECT_GT(bottoms, 0);
}
} // namespace
