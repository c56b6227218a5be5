// The world's draw surfaces and levels of detail: visible surfaces in runs that share a key, records of up
// to 128 surface numbers in the primitive buffer, the LOD byte's fade and sort key, the lights' and
// shadows' bits in the key, the emissive range unsorted; LOD chains choosing their level by distance,
// switching at once across two levels and fading for a second across one.
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "render/r_backend_data.h"
#include "render/r_drawsurf.h"
#include "render/r_dvars.h"
#include "render/r_scene.h"
#include "render/r_surfaces.h"
#include "render/r_world.h"
#include "render/r_world_lod.h"
#include "render/render.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr unsigned int SURFACES = 256;

GfxDrawSurf Key(uint32_t sortKey, uint32_t material)
{
    return R_DrawSurfSet(R_DrawSurfSet(0, DRAWSURF_PRIMARY_SORT_KEY, sortKey), DRAWSURF_MATERIAL_SORTED_INDEX,
                         material);
}

// A world of SURFACES surfaces, every one visible and of one key, with a LOD chain of two infos at 500
// and 1,000 units (surfaces 200-201 and 202-203) and lastDist 2,000, around the origin.
class BspDrawSurfTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        rg = {};
        rgp = {};
        GfxWorldDpvsStatic& d = world_.dpvs;
        d.surfaceCount = SURFACES;
        d.surfaceVisData[0] = vis_.data();
        d.surfaceMaterials = keys_.data();
        d.dlightSurfaceEffects = effects_.data();
        d.shadowedSurfBits = shadowed_.data();
        d.litSurfsEnd = SURFACES;
        for (unsigned int i = 0; i < SURFACES; ++i)
            sorted_[i] = static_cast<uint16_t>(i);
        d.sortedSurfIndex = sorted_.data();
        vis_.assign(SURFACES, 1);
        keys_.assign(SURFACES, Key(5, 7));
        world_.worldLodChainCount = 1;
        world_.worldLodChains = &chain_;
        world_.worldLodInfos = infos_;
        world_.worldLodSurfaces = lodSurfaces_;
        rgp.world = &world_;
        R_WorldLod_Init();
    }
    void TearDown() override
    {
        rg = {};
        rgp = {};
        Hunk_ResetForTest();
        DvarTest::TearDown();
    }

    std::vector<GfxDrawSurf> Stage(unsigned int stage) const
    {
        return std::vector<GfxDrawSurf>(scene->drawSurfs[stage], scene->drawSurfs[stage] + scene->drawSurfCount[stage]);
    }
    // The surface numbers of the chain a key leads to, record by record.
    static std::vector<std::vector<uint16_t>> Chain(GfxDrawSurf key)
    {
        std::vector<std::vector<uint16_t>> records;
        const uint32_t* w = frontEndDataOut->primDrawSurfsBuf + R_DrawSurfObjectId(key);
        for (uint32_t n = *w++; n; n = *w++)
        {
            std::vector<uint16_t>& r = records.emplace_back();
            for (uint32_t i = 0; i < n; ++i)
                r.push_back(static_cast<uint16_t>(i % 2 ? w[i / 2] & 0xFFFF : w[i / 2] >> 16));
            w += (n + 1) / 2;
        }
        return records;
    }
    // Whether the LOD byte of a surface lets it draw, and its fade.
    static int Fade(int surface)
    {
        int fade = -1;
        return R_WorldLod_GetFadeForDrawSurf(surface, fade, 0) ? fade : -1;
    }
    void Frame(float time, float distance)
    {
        const float eye[3] = {distance, 0.0f, 0.0f};
        R_WorldLod_FrameUpdate(time, eye, 0);
    }

    TestScene scene_{true};
    GfxWorld world_{};
    std::vector<uint8_t> vis_ = std::vector<uint8_t>(SURFACES, 1);
    std::vector<GfxDrawSurf> keys_ = std::vector<GfxDrawSurf>(SURFACES);
    std::vector<uint8_t> effects_ = std::vector<uint8_t>(SURFACES / 2);
    std::vector<uint8_t> shadowed_ = std::vector<uint8_t>(SURFACES / 8);
    std::vector<uint16_t> sorted_ = std::vector<uint16_t>(SURFACES);
    GfxWorldLodChain chain_{{0, 0, 0}, 2000.0f, 0, 2};
    GfxWorldLodInfo infos_[2] = {{500.0f, 0, 2}, {1000.0f, 2, 2}};
    unsigned int lodSurfaces_[4] = {200, 201, 202, 203};
};

// 129 visible surfaces of one key give one draw surface whose chain holds records of 128 and 1; a run of
// 3 is a record of 3 words: the header and two words of surface numbers, the last half 0.
TEST_F(BspDrawSurfTest, RunsOfOneKeyGiveOneDrawSurfaceWithRecordsOf128AndTheRest)
{
    world_.dpvs.litSurfsEnd = 129;
    world_.dpvs.decalSurfsBegin = 129;
    world_.dpvs.decalSurfsEnd = 132;
    for (unsigned int s = 129; s < 132; ++s)
        keys_[s] = Key(6, 9);
    R_AddAllBspDrawSurfacesCamera(0);
    const std::vector<GfxDrawSurf> lit = Stage(DRAWSURF_STAGE_BSP);
    ASSERT_EQ(lit.size(), 1u);
    const auto records = Chain(lit[0]);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].size(), 128u);
    EXPECT_EQ(records[1], std::vector<uint16_t>{128});
    for (unsigned int i = 0; i < 128; ++i)
        EXPECT_EQ(records[0][i], i);
    const std::vector<GfxDrawSurf> decal = Stage(DRAWSURF_STAGE_BSP_DECAL);
    ASSERT_EQ(decal.size(), 1u);
    const uint32_t* record = frontEndDataOut->primDrawSurfsBuf + R_DrawSurfObjectId(decal[0]);
    EXPECT_EQ(record[0], 3u);
    EXPECT_EQ(record[1], R_PackPrimDrawSurfPair(129, 130));
    EXPECT_EQ(record[2], R_PackPrimDrawSurfPair(131, 0));
    EXPECT_EQ(record[3], 0u) << "the chain's closing word";
}

// The key of each surface: hidden ones and those whose LOD byte is 0 are left out; a fading one (byte
// 128) carries its fade and sort key 43; the surface's four light bits and its shadow bit go into the
// key; keys that differ start new draw surfaces, and the stage is sorted.
TEST_F(BspDrawSurfTest, EachSurfacesKeyCarriesItsFadeLightsAndShadowAndTheStageIsSorted)
{
    world_.dpvs.litSurfsEnd = 6;
    vis_[1] = 0;
    // Surfaces 200-203 are the chain's: 202 and 203 are hidden until the chain moves.
    world_.dpvs.litSurfsBegin = 0;
    keys_[4] = Key(2, 1);
    effects_[2] = 0x50;   // surface 5's lights: 0101
    shadowed_[0] = 0x08;  // surface 3 receives a shadow
    R_AddAllBspDrawSurfacesCamera(0);
    std::vector<GfxDrawSurf> expected = {
        Key(5, 7),                                                    // 0, 2
        R_DrawSurfSet(Key(5, 7), DRAWSURF_RECEIVE_SHADOW, 1),         // 3
        Key(2, 1),                                                    // 4
        R_DrawSurfSet(Key(5, 7), DRAWSURF_DLIGHTS, 5),                // 5
    };
    std::vector<GfxDrawSurf> got;
    for (GfxDrawSurf k : Stage(DRAWSURF_STAGE_BSP))
        got.push_back(R_DrawSurfSet(k, DRAWSURF_OBJECT_ID, 0));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(Chain(Stage(DRAWSURF_STAGE_BSP)[1])[0], (std::vector<uint16_t>{0, 2})) << "sorted by key";

    EXPECT_EQ(Fade(202), -1) << "hidden before the chain moves";
    // A LOD byte of 128 draws with that fade and sort key 43.
    world_.dpvs.litSurfsBegin = 200;
    world_.dpvs.litSurfsEnd = 201;
    SetFadeForSortedSurfaces(0.5f, 0, 0);
    EXPECT_EQ(Fade(200), 127) << "255 x the fade, truncated";
    SetFadeForSortedSurfaces(0.502f, 0, 0);
    ASSERT_EQ(Fade(200), 128);
    R_AddAllBspDrawSurfacesCamera(0);
    const std::vector<GfxDrawSurf> fading = Stage(DRAWSURF_STAGE_BSP);
    ASSERT_EQ(fading.size(), 1u);
    EXPECT_EQ(R_DrawSurfFade(fading[0]), 128u);
    EXPECT_EQ(R_DrawSurfPrimarySortKey(fading[0]), 43u);
}

// The non-lit pass takes keys as they are, in surface order, unsorted.
TEST_F(BspDrawSurfTest, TheNonLitPassKeepsSurfaceOrderAndTheKeysAsTheyAre)
{
    keys_[0] = Key(9, 1);
    keys_[1] = Key(3, 1);
    keys_[2] = Key(9, 1);
    effects_[0] = 0xFF;
    R_AddAllBspDrawSurfacesCameraNonlit(0, 3, DRAWSURF_STAGE_BSP_EMISSIVE);
    std::vector<uint32_t> sortKeys;
    for (GfxDrawSurf k : Stage(DRAWSURF_STAGE_BSP_EMISSIVE))
    {
        sortKeys.push_back(R_DrawSurfPrimarySortKey(k));
        EXPECT_EQ(R_DrawSurfDlights(k), 0u);
    }
    EXPECT_EQ(sortKeys, (std::vector<uint32_t>{9, 3, 9}));
}

// A chain with infos at 500 and 1,000 and lastDist 2,000: 400 units away draws nothing of it, 700 its first
// info, 1,500 its second, 2,500 nothing; each a jump of two levels or more from where it was, so at once.
TEST_F(BspDrawSurfTest, TheChainsLevelFollowsTheDistanceAndJumpsOfTwoLevelsSwitchAtOnce)
{
    EXPECT_EQ(Fade(200), 0) << "the first info is drawn before the first update";
    EXPECT_EQ(Fade(202), -1);
    const struct
    {
        float distance;
        bool first, second;
    } cases[] = {{2500, false, false}, {700, true, false}, {2500, false, false}, {400, false, false},
                 {1500, false, true},  {400, false, false}};
    float time = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        Frame(time += 0.05f, c.distance);
        EXPECT_EQ(Fade(200) == 0, c.first);
        EXPECT_EQ(Fade(202) == 0, c.second);
        EXPECT_EQ(Fade(200) == -1, !c.first);
        EXPECT_EQ(Fade(202) == -1, !c.second);
    }
}

// Across one level the farther info fades in over a second of scene time, then the nearer is hidden; a
// step back in time finishes a running fade at once; with r_worldLod off the chain goes to its first
// info.
TEST_F(BspDrawSurfTest, OneLevelFadesForASecondAndABackwardStepFinishesTheFade)
{
    Frame(1.0f, 700);
    Frame(1.1f, 1500); // level 1 to 2
    EXPECT_EQ(Fade(202), 25) << "0.1 s in: 255 x 0.1";
    EXPECT_EQ(Fade(200), 0) << "the nearer stays while the farther fades in";
    Frame(1.6f, 1500);
    EXPECT_EQ(Fade(202), 153);
    Frame(2.2f, 1500);
    EXPECT_EQ(Fade(202), 0) << "whole";
    EXPECT_EQ(Fade(200), -1) << "hidden at the end of the fade";

    Frame(2.3f, 700); // back to level 1: the farther fades out over the nearer
    EXPECT_EQ(Fade(200), 0);
    EXPECT_EQ(Fade(202), 229);
    Frame(1.0f, 700); // a step back in time
    EXPECT_EQ(Fade(202), -1);

    Dvar_SetBool(r_worldLod, false);
    Frame(1.1f, 2500);
    EXPECT_EQ(Fade(200), 0);
    EXPECT_EQ(Fade(202), -1);
}
} // namespace
