// A scene object's bounds by bone boxes, the claim on that work within a frame, and the model lighting
// origin handed to the back end.
#include "anim/dobj.h"
#include "render/r_model_pose.h"
#include "render/r_scene.h"
#include "render_back/rb_state.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(RModelPoseTest, ABoneBoxGrowsTheBoundsAsItsMatrixMovesIt)
{
    // Turned a quarter about z and moved to (10, 0, 0).
    const float bounds[2][3] = {{-1.0f, -2.0f, -3.0f}, {1.0f, 2.0f, 3.0f}};
    DObjSkelMat mat = {};
    mat.axis[0][1] = 1.0f;
    mat.axis[1][0] = -1.0f;
    mat.axis[2][2] = 1.0f;
    mat.origin[0] = 10.0f;
    float box[2][3];
    std::memcpy(box[0], g_worldMaxs, sizeof(box[0]));
    std::memcpy(box[1], g_worldMins, sizeof(box[1]));
    LocalExpandRotatedBounds(bounds, &mat, box);
    const float expect[2][3] = {{8.0f, -1.0f, -3.0f}, {12.0f, 1.0f, 3.0f}};
    for (int end = 0; end < 2; ++end)
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(box[end][i], expect[end][i]) << end << " " << i;
    // A box already larger only grows where the new one reaches past it.
    box[0][0] = 9.0f;
    box[1][2] = 5.0f;
    LocalExpandRotatedBounds(bounds, &mat, box);
    EXPECT_FLOAT_EQ(box[0][0], 8.0f);
    EXPECT_FLOAT_EQ(box[1][2], 5.0f);
}

// The work is claimed by the first request of the frame; later ones find the state it left.
TEST(RModelPoseTest, ARequestFindingTheWorkClaimedGetsTheBonesOnlyWhenItWaitsAndTheObjectIsDrawn)
{
    DObjAnimMat mats[2] = {};
    DObj_s obj = {};
    obj.skel.mat = mats;
    const struct
    {
        uint32_t state;
        bool bonesWhenWaiting;
    } cases[] = {{CULL_STATE_BOUNDED, true}, {CULL_STATE_SKINNING, true}, {CULL_STATE_DONE, false},
                 {CULL_STATE_DONE + 3, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        GfxSceneEntity ent = {};
        ent.obj = &obj;
        ent.cull.state = c.state;
        GfxSceneEntity* local = &ent;
        const DObj_s* got = nullptr;
        EXPECT_EQ(R_UpdateSceneEntBounds(&ent, &local, &got, 0), nullptr);
        EXPECT_EQ(local, nullptr);
        EXPECT_EQ(R_UpdateSceneEntBounds(&ent, &local, &got, 1), c.bonesWhenWaiting ? mats : nullptr);
        EXPECT_EQ(local, c.bonesWhenWaiting ? &ent : nullptr);
        EXPECT_EQ(ent.cull.state, c.state);
    }
}

TEST(RModelPoseTest, TheModelLightingOriginHoldsTheLightSettingAsARawIntegerAndBumpsItsVersion)
{
    static GfxCmdBufSourceState source;
    source = {};
    const float origin[3] = {1.5f, -2.0f, 300.0f};
    R_SetModelLightingOrigin(origin, &source, 17);
    R_SetModelLightingOrigin(origin, &source, -1);
    const float* c = source.input.consts[59];
    EXPECT_EQ(c[0], 1.5f);
    EXPECT_EQ(c[1], -2.0f);
    EXPECT_EQ(c[2], 300.0f);
    int index;
    std::memcpy(&index, &c[3], sizeof(index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(source.constVersions[59], 2);
    EXPECT_EQ(source.constVersions[58], 0);
}
} // namespace
