// Local entities and tracers, laser sights and foot placement.
#include "cg_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event.h"
#include "cgame/cg_foot.h"
#include "cgame/cg_laser.h"
#include "cgame/cg_localents.h"
#include "core/com_dobj.h"
#include "core/q_shared.h"
#include "effects/fx_beam.h"
#include "game_script/scr_const.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/dobj_systems.h"
#include "support/static_pools.h"
#include "support/test_support.h"
#include "support/xmodel_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{
class CgLocalEntsTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        CG_RegisterDvars();
        CG_InitLocalEntities(0);
        cg().time = 1000;
        cg().frametime = 0;
    }
    void TearDown() override
    {
        pm_traceHook = nullptr;
        CgTest::TearDown();
    }
    // The active ring, newest first.
    static std::vector<localEntity_s*> Active()
    {
        std::vector<localEntity_s*> out;
        for (localEntity_s* le = cg_activeLocalEntities[0].next; le != &cg_activeLocalEntities[0];
             le = le->next)
            out.push_back(le);
        return out;
    }
    // The streaks queued since the frame's beam list was emptied, as (start, end) coordinates: a tracer
    // is drawn as a beam.
    static std::vector<std::vector<float>> Drawn()
    {
        std::vector<std::vector<float>> out;
        const FxBeamInfo* info = FX_Beam_GetInfo();
        for (int i = 0; i < info->beamCount; ++i)
        {
            const FxBeam& b = info->beams[i];
            out.push_back({b.begin[0], b.begin[1], b.begin[2], b.end[0], b.end[1], b.end[2]});
        }
        return out;
    }
    // Empties the frame's lists, as the effects update does when a frame begins.
    static void NewFrame()
    {
        Com_ClearCallTrace();
        FX_Beam_Begin();
        FX_PostLight_Begin();
    }
    static const FxBeam& LastBeam()
    {
        const FxBeamInfo* info = FX_Beam_GetInfo();
        EXPECT_GT(info->beamCount, 0);
        return info->beams[info->beamCount > 0 ? info->beamCount - 1 : 0];
    }
    static const FxPostLight& LastPostLight()
    {
        const FxPostLightInfo* info = FX_PostLight_GetInfo();
        EXPECT_GT(info->postLightCount, 0);
        return info->postLights[info->postLightCount > 0 ? info->postLightCount - 1 : 0];
    }
};

TEST_F(CgLocalEntsTest, ThePoolRecyclesItsOldestAndRefusesToFreeAnInactiveRecord)
{
    std::vector<localEntity_s*> taken;
    for (int i = 0; i < CG_MAX_LOCAL_ENTITIES; ++i)
    {
        taken.push_back(CG_AllocLocalEntity(0));
        taken.back()->endTime = i;
    }
    EXPECT_EQ(taken.front(), &cg_localEntities[0][0]);
    EXPECT_EQ(cg_freeLocalEntities[0], nullptr);
    // The 129th takes the oldest's record, cleared, and becomes the newest.
    localEntity_s* extra = CG_AllocLocalEntity(0);
    EXPECT_EQ(extra, taken.front());
    EXPECT_EQ(extra->endTime, 0);
    const std::vector<localEntity_s*> ring = Active();
    ASSERT_EQ(ring.size(), size_t(CG_MAX_LOCAL_ENTITIES));
    EXPECT_EQ(ring.front(), extra);
    EXPECT_EQ(ring.back(), taken[1]);

    CG_FreeLocalEntity(0, taken[5]);
    EXPECT_EQ(cg_freeLocalEntities[0], taken[5]);
    EXPECT_EQ(Active().size(), size_t(CG_MAX_LOCAL_ENTITIES - 1));
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "CG_FreeLocalEntity: not active",
                     CG_FreeLocalEntity(0, taken[5]));
    EXPECT_EQ(CG_AllocLocalEntity(0), taken[5]);
}

TEST_F(CgLocalEntsTest, ATracerFliesAtItsSpeedAndShortensAtItsClipPoint)
{
    // 1,000 units at the default 7,500 a second, length 160.
    const float start[3] = {0, 0, 0};
    const float end[3] = {1000, 0, 0};
    CG_SpawnTracer(0, start, end);
    ASSERT_EQ(Active().size(), 1u);
    const localEntity_s& le = *Active().front();
    EXPECT_EQ(le.leType, LE_MOVING_TRACER);
    EXPECT_EQ(le.pos.trType, TR_LINEAR);
    EXPECT_EQ(le.pos.trTime, 1000);
    EXPECT_EQ(le.endTime, 1000 + 133);
    EXPECT_FLOAT_EQ(le.tracerClipDist, 1000.0f);
    EXPECT_FLOAT_EQ(le.pos.trDelta[0], 7500.0f);

    struct Case
    {
        int time;
        float head;
        float tail; // where the streak ends
        size_t alive;
    } cases[] = {
        {1000, 0.0f, 160.0f, 1},    // a full streak ahead of the head
        {1100, 750.0f, 910.0f, 1},  // 90 from the clip point: full length
        {1120, 900.0f, 1000.0f, 1}, // within the length of the clip point: shorter
        {1133, 997.5f, 1000.0f, 0}, // the end time frees it without drawing
    };
    for (const Case& c : cases)
    {
        NewFrame();
        cg().time = c.time;
        CG_AddLocalEntityTracerBeams(0);
        const auto drawn = Drawn();
        EXPECT_EQ(Active().size(), c.alive) << c.time;
        if (!c.alive)
        {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u) << c.time;
        EXPECT_NEAR(drawn[0][0], c.head, 1e-3f) << c.time;
        EXPECT_NEAR(drawn[0][3], c.tail, 1e-3f) << c.time;
    }

    // At the clip point itself the streak has no length; a tracer whose start lies ahead is freed.
    localEntity_s* at = CG_AllocLocalEntity(0);
    at->pos.trType = TR_LINEAR;
    at->pos.trTime = 0;
    at->pos.trDelta[0] = 100.0f;
    at->tracerClipDist = 10.0f;
    at->endTime = 100000;
    localEntity_s* future = CG_AllocLocalEntity(0);
    future->pos.trTime = 5000;
    future->endTime = 100000;
    cg().time = 100;
    NewFrame();
    CG_AddLocalEntityTracerBeams(0);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_FLOAT_EQ(Drawn()[0][0], 10.0f);
    EXPECT_FLOAT_EQ(Drawn()[0][3], 10.0f);
    EXPECT_EQ(Active(), (std::vector<localEntity_s*>{at}));

    // A tracer of no length, or one that cannot fly, ends where it starts.
    CG_InitLocalEntities(0);
    CG_SpawnTracer(0, start, start);
    EXPECT_EQ(Active().front()->endTime, cg().time);
    Dvar_SetFloat(const_cast<dvar_s*>(cg_tracerSpeed), 0.0f);
    CG_SpawnTracer(0, start, end);
    EXPECT_EQ(Active().front()->endTime, cg().time);
}

TEST_F(CgLocalEntsTest, TracersOfOneFrameAreSpreadOverItsPastHalf)
{
    cg().frametime = 50;
    const float start[3] = {};
    const float end[3] = {0, 0, 75};
    for (int i = 0; i < 40; ++i)
        CG_SpawnTracer(0, start, end);
    for (const localEntity_s* le : Active())
    {
        EXPECT_LE(le->pos.trTime, 1000);
        EXPECT_GE(le->pos.trTime, 1000 - 24);
        EXPECT_EQ(le->endTime, le->pos.trTime + 10);
    }
}

float g_laserFraction;
int g_laserContents;
float g_laserTraceEnd[3];
void LaserTrace(trace_t* results, const float*, const float*, const float*, const float* end, int, int,
                const col_prim_t*, int)
{
    std::memcpy(g_laserTraceEnd, end, sizeof(g_laserTraceEnd));
    results->fraction = g_laserFraction;
    results->contents = g_laserContents;
}

TEST_F(CgLocalEntsTest, ALaserEndsShortOfItsHitAndFadesWithItsLength)
{
    pm_traceHook = LaserTrace;
    orientation_t orient{};
    orient.origin[2] = 10.0f;
    orient.axis[0][0] = 1.0f; // forward along x
    orient.axis[1][1] = orient.axis[2][2] = 1.0f;
    const float viewer[3] = {0, 0, 10};
    centity_s& cent = cg_entitiesArray[0][4];

    // Nothing within range: the beam ends at range - 0.5, fully transparent, wider by the flare.
    g_laserFraction = 1.0f;
    g_laserContents = 0;
    NewFrame();
    CG_Laser_Add_Core(&cent, nullptr, &orient, viewer, LASER_OWNER_NON_PLAYER);
    EXPECT_FLOAT_EQ(g_laserTraceEnd[0], 1500.0f);
    EXPECT_FLOAT_EQ(LastBeam().end[0], 1499.5f);
    EXPECT_FLOAT_EQ(LastBeam().end[2], 10.0f);
    for (uint8_t byte : LastBeam().beginColor.array)
        EXPECT_EQ(byte, 255);
    EXPECT_EQ(LastBeam().endColor.array[3], 0);
    EXPECT_EQ(LastBeam().endColor.array[0], 255);
    const float flare = 1.0f + 0.01f * 0.2f * 1499.5f;
    EXPECT_FLOAT_EQ(LastBeam().beginRadius, 0.8f);
    EXPECT_FLOAT_EQ(LastBeam().endRadius, 0.8f * flare);
    EXPECT_EQ(LastBeam().segmentCount, 1);
    EXPECT_FLOAT_EQ(LastPostLight().begin[0], 13.0f);
    EXPECT_FLOAT_EQ(LastPostLight().end[0], 1503.0f);
    EXPECT_FLOAT_EQ(LastPostLight().radius, 3.0f * flare);

    // A body hit at 300 of the player's 1,000: bright end, light reaching into the body.
    Dvar_SetFloat(const_cast<dvar_s*>(cg_laserRangePlayer), 1000.0f);
    g_laserFraction = 0.3f;
    g_laserContents = 0x2000000;
    CG_Laser_Add_Core(&cent, nullptr, &orient, viewer, LASER_OWNER_PLAYER);
    EXPECT_FLOAT_EQ(g_laserTraceEnd[0], 1000.0f);
    EXPECT_FLOAT_EQ(LastBeam().end[0], 299.5f);
    EXPECT_EQ(LastBeam().endColor.array[3], 178);
    EXPECT_FLOAT_EQ(LastPostLight().end[0], 300.0f + 3.0f + 15.0f);

    // A light shorter than 4 units is widened to 4 about its middle: hit at 10, light 13 .. 13.
    g_laserFraction = 0.01f;
    g_laserContents = 0;
    CG_Laser_Add_Core(&cent, nullptr, &orient, viewer, LASER_OWNER_PLAYER);
    EXPECT_FLOAT_EQ(LastPostLight().begin[0], 11.0f);
    EXPECT_FLOAT_EQ(LastPostLight().end[0], 15.0f);

    // Light off: the beam alone.
    Dvar_SetBool(const_cast<dvar_s*>(cg_laserLight), false);
    NewFrame();
    CG_Laser_Add_Core(&cent, nullptr, &orient, viewer, LASER_OWNER_PLAYER);
    EXPECT_EQ(FX_Beam_GetInfo()->beamCount, 1);
    EXPECT_EQ(FX_PostLight_GetInfo()->postLightCount, 0);
}

// Lasers and feet on animated objects of one bone.
class CgBoneQueriesTest : public CgLocalEntsTest
{
  protected:
    void SetUp() override
    {
        CgLocalEntsTest::SetUp();
        savedConst_ = StartDObjSystems();
        for (auto [field, name] : {std::pair{&scr_const.tag_laser, "tag_laser"},
                                   {&scr_const.tag_flash, "tag_flash"},
                                   {&scr_const.j_ball_le, "j_ball_le"},
                                   {&scr_const.j_ball_ri, "j_ball_ri"}})
            *field = static_cast<uint16_t>(SL_GetString(name, 0, SCRIPTINSTANCE_SERVER));
    }
    void TearDown() override
    {
        scr_const = savedConst_;
        DObjShutdown();
        CgLocalEntsTest::TearDown();
    }
    // An object whose bone `name` sits at (x, 0, 0) under its root, turned `yaw` degrees about the up axis:
    // the root carries no animation, so the bone's own base translation and rotation place it.
    DObj_s* OneBone(int handle, uint16_t name, float x, float yaw)
    {
        const auto root = static_cast<uint16_t>(SL_GetString("tag_origin", 0, SCRIPTINSTANCE_SERVER));
        XModel& model = store_.Build("bone", {root, name}, {1}, {x, 0.0f, 0.0f}, {{0, 0, 0}, {x, 0, 0}}, 10);
        const float half = 0.5f * yaw * 0.01745329238f;
        model.quats[2] = static_cast<int16_t>(std::lround(sinf(half) * 32767.0f));
        model.quats[3] = static_cast<int16_t>(std::lround(cosf(half) * 32767.0f));
        DObjModel_s& list = lists_.emplace_back(DObjModel_s{&model, 0, false});
        return Com_ClientDObjCreate(&list, 1, nullptr, handle, 0);
    }
    XModelStore store_;
    std::deque<DObjModel_s> lists_;
    scr_const_t savedConst_{};
};

TEST_F(CgBoneQueriesTest, TheLaserLeavesFromTagLaserOrTagFlash)
{
    pm_traceHook = LaserTrace;
    g_laserFraction = 1.0f;
    const float viewer[3] = {};
    centity_s& cent = cg_entitiesArray[0][6];
    cent.pose.origin[1] = 50.0f;
    for (uint16_t tag : {scr_const.tag_laser, scr_const.tag_flash})
    {
        DObj_s* obj = OneBone(6, tag, 20.0f, 90.0f);
        NewFrame();
        CG_Laser_Add(&cent, obj, &cent.pose, viewer, LASER_OWNER_NON_PLAYER);
        // At (20, 50, 0), turned to face +y.
        EXPECT_NEAR(LastBeam().begin[0], 20.0f, 1e-4f);
        EXPECT_NEAR(LastBeam().begin[1], 50.0f, 1e-4f);
        EXPECT_NEAR(g_laserTraceEnd[1], 1550.0f, 1e-2f);
        EXPECT_EQ(FX_Beam_GetInfo()->beamCount, 1);
        Com_SafeClientDObjFree(6, 0);
    }
    DObj_s* neither = OneBone(6, scr_const.j_ball_le, 0.0f, 0.0f);
    NewFrame();
    CG_Laser_Add(&cent, neither, &cent.pose, viewer, LASER_OWNER_NON_PLAYER);
    EXPECT_EQ(FX_Beam_GetInfo()->beamCount, 0);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(CgBoneQueriesTest, AFootIsItsBoneTurnedOnItsSideOrTheUprightFallback)
{
    centity_s& cent = cg_entitiesArray[0][8];
    cent.nextState.number = 8;
    cent.pose.origin[0] = 100.0f;
    float axis[3][3];
    float pos[3];
    // No object: the fixed matrix at the pose origin.
    CG_GetFootPositionAndOrientation(0, &cent, true, axis, pos);
    const float upright[3][3] = {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}};
    EXPECT_EQ(std::memcmp(axis, upright, sizeof(axis)), 0);
    EXPECT_EQ(pos[0], 100.0f);

    // A left foot at its base pose 5 units ahead, unturned: rows (x, y, z) mirrored to (-x, -y, z), then
    // row 0 becomes the old row 1 negated and row 1 the old row 0.
    OneBone(8, scr_const.j_ball_le, 5.0f, 0.0f);
    CG_GetFootPositionAndOrientation(0, &cent, true, axis, pos);
    const float left[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(axis[i][j], left[i][j], 1e-6f) << i << j;
    EXPECT_NEAR(pos[0], 105.0f, 1e-4f);
    // The right foot is not mirrored; this object has no right foot: the fallback.
    CG_GetFootPositionAndOrientation(0, &cent, false, axis, pos);
    EXPECT_EQ(std::memcmp(axis, upright, sizeof(axis)), 0);
    Com_SafeClientDObjFree(8, 0);
    OneBone(8, scr_const.j_ball_ri, 5.0f, 0.0f);
    CG_GetFootPositionAndOrientation(0, &cent, false, axis, pos);
    const float right[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(axis[i][j], right[i][j], 1e-6f) << i << j;
}
} // namespace
