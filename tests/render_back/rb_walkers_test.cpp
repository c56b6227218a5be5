// The walkers of the front end's packed lists and the rigid-model runs: world surfaces batched by lightmap
// and 128 at the most, each batch after its lightmap is set; groups read two numbers to a word, the first
// in the high half, and padded to a word; static-model groups naming their surface through the frame's
// table, each instance drawn through its own matrix with its light setting; rigid runs that stop where
// their walker's key or entity rule says.
#include "tests/render_back/rb_tess_fixture.h"

#include "tests/render_back/rb_state_fixture.h"

#include "render/r_model_pose.h"
#include "render_back/rb_walkers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace rbtest;

class WalkerTest : public TessListTest
{
  protected:
    void SetUp() override
    {
        TessListTest::SetUp();
        world = std::make_unique<BackEndWorld>(3, 400, 8);
    }
};

// ---- world surfaces ---------------------------------------------------------------------------------------

// 300 surfaces of one lightmap in three groups of 100: batches of 128, 128 and 44, and the lightmap is set
// again before each (the log's look at the lightmap slot clears it after every draw).
TEST_F(WalkerTest, ThreeHundredSurfacesOfOneLightmapDrawIn128128And44)
{
    std::vector<std::vector<uint16_t>> groups(3);
    for (uint16_t i = 0; i < 300; ++i)
    {
        world->Surface(i).lightmapIndex = 2;
        groups[i / 100].push_back(i);
    }
    const uint32_t pos = scene.AddBspList(groups);
    objSetupLogProbe = [](const GfxCmdBufContext& c)
    { c.source->input.codeImages[TEXTURE_SRC_CODE_LIGHTMAP_PRIMARY] = nullptr; };
    R_DrawBspDrawSurfsLit(scene.Data()->primDrawSurfsBuf + pos, Context(), {}, &info);
    ASSERT_EQ(Calls().size(), 3u);
    const int sizes[3] = {128, 128, 44};
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_EQ(Calls()[b].surfaces, sizes[b]) << b;
        EXPECT_EQ(Calls()[b].lightmap, world->Lightmap(2)) << b;
    }
}

// A change of lightmap ends a batch; 31 is none.
TEST_F(WalkerTest, ALightmapChangeEndsTheBatch)
{
    const uint8_t lightmaps[6] = {0, 0, 1, 31, 31, 0};
    for (uint16_t i = 0; i < 6; ++i)
        world->Surface(i).lightmapIndex = lightmaps[i];
    const uint32_t pos = scene.AddBspList({{0, 1, 2}, {3, 4, 5}});
    R_DrawBspDrawSurfsLit(scene.Data()->primDrawSurfsBuf + pos, Context(), {}, &info);
    ASSERT_EQ(Calls().size(), 4u);
    const int sizes[4] = {2, 1, 2, 1};
    const GfxImage* images[4] = {world->Lightmap(0), world->Lightmap(1), nullptr, world->Lightmap(0)};
    for (int b = 0; b < 4; ++b)
    {
        EXPECT_EQ(Calls()[b].surfaces, sizes[b]) << b;
        EXPECT_EQ(Calls()[b].lightmap, images[b]) << b;
    }
}

// A group of 3 takes its count and two words (the last half-word padding), one of 2 or 1 its count and one
// word; the numbers come first in the high half. The end of the list leaves the cursor on its 0.
TEST_F(WalkerTest, GroupsOfThreeTwoAndOneTakeThreeTwoAndTwoWords)
{
    struct Case
    {
        std::vector<uint16_t> indices;
        long words;
    };
    for (const Case& c : {Case{{7, 300, 12}, 3}, Case{{7, 300}, 2}, Case{{7}, 2}})
    {
        SCOPED_TRACE(c.indices.size());
        const uint32_t pos = scene.AddBspList({c.indices, {9}});
        const uint32_t* cursor = scene.Data()->primDrawSurfsBuf + pos;
        const uint32_t* list = nullptr;
        unsigned int count = 0;
        ASSERT_TRUE(R_ReadBspDrawSurfs(&cursor, &list, &count));
        EXPECT_EQ(cursor - (scene.Data()->primDrawSurfsBuf + pos), c.words);
        ASSERT_EQ(count, c.indices.size());
        for (unsigned int i = 0; i < count; ++i)
            EXPECT_EQ(R_PackedListEntry(list, i), c.indices[i]) << i;
        ASSERT_TRUE(R_ReadBspDrawSurfs(&cursor, &list, &count));
        EXPECT_EQ(R_PackedListEntry(list, 0), 9u) << "the next group starts where the padding ends";
        const uint32_t* end = cursor;
        EXPECT_FALSE(R_ReadBspDrawSurfs(&cursor, &list, &count));
        EXPECT_EQ(cursor, end);
    }
}

// ---- static models ----------------------------------------------------------------------------------------

// The count word's high four bits (the level of detail) are not the count; the second word is the surface's
// entry in the frame's table.
TEST_F(WalkerTest, AStaticModelGroupNamesItsSurfaceThroughTheFramesTable)
{
    const uint32_t pos = scene.AddSModelList({{&xsurfs[1], {4, 5, 6}}, {&xsurfs[2], {7}}});
    uint32_t* words = scene.Data()->primDrawSurfsBuf + pos;
    words[0] |= 3u << 28;
    GfxStaticModelDrawStream stream = {words, nullptr, 0, nullptr, scene.Data()};
    ASSERT_TRUE(R_GetNextStaticModelSurf(&stream));
    EXPECT_EQ(stream.smodelCount, 3u);
    EXPECT_EQ(stream.localSurf, &xsurfs[1]);
    EXPECT_EQ(R_PackedListEntry(stream.smodelList, 2), 6u);
    EXPECT_EQ(stream.primDrawSurfPos, words + 4);
    ASSERT_TRUE(R_GetNextStaticModelSurf(&stream));
    EXPECT_EQ(stream.localSurf, &xsurfs[2]);
    EXPECT_EQ(stream.primDrawSurfPos, words + 7);
    EXPECT_FALSE(R_GetNextStaticModelSurf(&stream));
    EXPECT_EQ(stream.smodelCount, 0u);
}

// Each instance through its own matrix: its scaled axes, then its origin less the list's eye origin with 1;
// the light setting 0xFFFF passes −1, another its own value. The set-up's slots 4 to 7 are forgotten first.
TEST_F(WalkerTest, EachStaticModelGetsItsMatrixAndLightSettingWith0xFFFFPassingMinusOne)
{
    GfxStaticModelDrawInst& a = world->SModel(3);
    a.scaledAxes[0][0] = 2.0f;
    a.scaledAxes[1][2] = 0.5f;
    a.origin[0] = 110.0f;
    a.origin[1] = 220.0f;
    a.origin[2] = 330.0f;
    world->SModel(5).cachedLightSettingIndex = 7;
    const uint32_t pos = scene.AddSModelList({{&xsurfs[0], {3, 5}}});
    for (int slot = 3; slot < 9; ++slot)
        state.vertexShaderConstState[slot] = 0x1234;
    for (const float w : {1.0f, 0.0f})
    {
        SCOPED_TRACE(w);
        ObjSetupLog().clear();
        info.viewOrigin[0] = 10.0f;
        info.viewOrigin[1] = 20.0f;
        info.viewOrigin[2] = 30.0f;
        info.viewOrigin[3] = w;
        R_DrawStaticModelSurfLit(scene.Data()->primDrawSurfsBuf + pos, Context(), {}, &info);
        ASSERT_EQ(Calls().size(), 2u);
        const ObjSetupCall& first = Calls()[0];
        EXPECT_TRUE(first.matrixGiven);
        const float eye = w != 0.0f ? 1.0f : 0.0f;
        const float want[4][4] = {
            {2, 0, 0, 0}, {0, 1, 0.5f, 0}, {0, 0, 1, 0}, {110 - 10 * eye, 220 - 20 * eye, 330 - 30 * eye, 1}};
        ExpectMatrixEq(first.world.m, want);
        EXPECT_EQ(first.lightSetting, -1);
        EXPECT_EQ(first.lightingOrigin[1], 220.0f);
        EXPECT_EQ(Calls()[1].lightSetting, 7);
    }
    EXPECT_EQ(state.vertexShaderConstState[3], 0x1234u);
    for (int slot = 4; slot < 8; ++slot)
        EXPECT_EQ(state.vertexShaderConstState[slot], 0u) << slot;
    EXPECT_EQ(state.vertexShaderConstState[8], 0x1234u);
}

// ---- rigid models -----------------------------------------------------------------------------------------

enum class Walker
{
    LIT,
    CAMERA,
    PLAIN,
};

class RigidWalkerTest : public WalkerTest, public ::testing::WithParamInterface<Walker>
{
  protected:
    unsigned int Walk()
    {
        const GfxDrawSurf* first = keys.data();
        const unsigned int count = unsigned(keys.size());
        switch (GetParam())
        {
        case Walker::LIT:
            return R_DrawXModelSurfLit(first, count, Context(), {}, &info);
        case Walker::CAMERA:
            return R_DrawXModelSurfCamera(first, count, Context(), &info);
        case Walker::PLAIN:
            break;
        }
        return R_DrawXModelSurf(first, count, Context(), &info);
    }
    void Rigid(uint16_t gfxEntIndex, uint32_t customIndex = 0, uint32_t material = 1)
    {
        const uint32_t id = scene.AddRigid(&xsurfs[keys.size() % 4], placement, gfxEntIndex);
        Key({.surfType = SF_XMODEL_RIGID,
             .materialSortedIndex = material,
             .objectId = id,
             .customIndex = customIndex});
    }
    Walker W() const { return GetParam(); }
};

// The lit walker keeps the whole key but the object, so a new custom index ends its batch; the camera and
// plain walkers keep the material key only and go on across it. A new material ends every batch.
TEST_P(RigidWalkerTest, ALitBatchStopsAtANewCustomIndexWhereTheOthersGoOn)
{
    Rigid(0);
    Rigid(0);
    Rigid(0, 1);
    Rigid(0, 1);
    Rigid(0, 1, 2);
    EXPECT_EQ(Walk(), W() == Walker::LIT ? 2u : 4u);
    EXPECT_EQ(Calls().size(), W() == Walker::LIT ? 2u : 4u);
}

// Another entity joins a lit or camera batch only while its depth hack and material time are what the
// source state holds (for no entity: both 0); the plain walker takes any entity.
TEST_P(RigidWalkerTest, AnotherEntityJoinsOnlyWithTheSourcesDepthHackAndMaterialTime)
{
    const uint16_t same = scene.AddEntity(2, 0.5f, 1.0f, 1.0f);
    const uint16_t otherTime = scene.AddEntity(2, 0.25f);
    const uint16_t first = scene.AddEntity(0, 0.5f);
    source.depthHackFlags = 2;
    source.materialTime = 0.5f;
    Rigid(first);
    Rigid(first);
    Rigid(same); // burn and wetness do not matter here
    Rigid(0);    // no entity, while the source state holds a depth hack
    Rigid(otherTime);
    EXPECT_EQ(Walk(), W() == Walker::PLAIN ? 5u : 3u);

    keys.clear();
    ObjSetupLog().clear();
    source.depthHackFlags = 0;
    source.materialTime = 0.0f;
    Rigid(first);
    Rigid(0);
    Rigid(otherTime);
    EXPECT_EQ(Walk(), W() == Walker::PLAIN ? 3u : 2u)
        << "no entity joins a state of neither depth hack nor time";
}

// Each surface's matrix: the quaternion's rotation times the scale, and the origin less the source state's
// eye offset with 1; the null matrix of the draw means that active world matrix. The lit walker also sets
// the lighting origin to the placement's, without a light setting.
TEST_P(RigidWalkerTest, EachSurfaceLoadsItsPlacementIntoTheActiveWorldMatrix)
{
    // A half turn about z, scaled by 3.
    const float s = std::sqrt(0.5f);
    placement = {{{0.0f, 0.0f, s, s}, {10.0f, 20.0f, 30.0f}}, 3.0f};
    source.eyeOffset[0] = 1.0f;
    source.eyeOffset[1] = 2.0f;
    source.eyeOffset[2] = 3.0f;
    const float elsewhere[3] = {};
    R_SetModelLightingOrigin(elsewhere, &source, 9);
    Rigid(0);
    ASSERT_EQ(Walk(), 1u);
    ASSERT_EQ(Calls().size(), 1u);
    const ObjSetupCall& call = Calls()[0];
    EXPECT_FALSE(call.matrixGiven);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // Rotation by 90 degrees: x to y, y to -x.
            const float want = (r == 0 && c == 1)   ? 3.0f
                               : (r == 1 && c == 0) ? -3.0f
                               : (r == 2 && c == 2) ? 3.0f
                                                    : 0.0f;
            EXPECT_NEAR(call.world.m[r][c], want, 1e-6f) << r << c;
        }
    EXPECT_EQ(call.world.m[3][0], 9.0f);
    EXPECT_EQ(call.world.m[3][1], 18.0f);
    EXPECT_EQ(call.world.m[3][2], 27.0f);
    EXPECT_EQ(call.world.m[3][3], 1.0f);
    EXPECT_EQ(call.lightSetting, W() == Walker::LIT ? -1 : 9);
    EXPECT_EQ(call.lightingOrigin[0], W() == Walker::LIT ? 10.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Walkers, RigidWalkerTest,
                         ::testing::Values(Walker::LIT, Walker::CAMERA, Walker::PLAIN),
                         [](const ::testing::TestParamInfo<Walker>& p) {
                             return p.param == Walker::LIT      ? "Lit"
                                    : p.param == Walker::CAMERA ? "Camera"
                                                                : "Plain";
                         });
} // namespace
