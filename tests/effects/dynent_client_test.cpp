// The client props' set-up, tear-down, split-screen thinning and the frame that carries physics results
// into their poses and links.
#include "tests/effects/dynent_fixture.h"

#include "cgame/cg_entity_kinds.h"
#include "support/heap_count.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Sets up the client's model and brush props, steps them with the physics and tears them down,
// checking after each stage the flags, poses, bodies and renderer links left behind. Tests that
// need special props change the inherited definitions or the preset first and then call
// DynEntCl_InitEntities themselves, since set-up is what turns a definition into client state.
// Body handles tie the stages together: a nonzero physObjId means the prop has a body for the
// frame to follow.
class DynEntClientTest : public DynEntTest
{
  protected:
    // The flags of an active prop after set-up: the linked bit is the sectors' to set.
    uint16_t ActiveFlags(int collType, int id) const
    {
        // A nonzero sector means the prop was put into the collision sectors, so the expected
        // flags follow where it really landed instead of assuming a link.
        const bool linked = colls_[static_cast<size_t>(collType)][static_cast<size_t>(id)].sector != 0;
        return DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE | (linked ? DYNENT_CL_LINKED : 0);
    }
};

TEST_F(DynEntClientTest, SetUpMakesEveryPropActiveVisibleLinkedAtItsSpawnPoseWithItsDefinitionsHealth)
{
    // Stale flags, health and height go in first, so the checks below pass only if set-up
    // overwrites them.
    for (int id = 0; id < kPlaced; ++id)
    {
        Client(id).flags = DYNENT_CL_BURNING | DYNENT_CL_WATERLOGGED;
        Client(id).health = -5;
        Pose(id).pose.origin[2] = -999.0f;
    }
    defs_[3].flags = DYNENT_DEF_START_PHYSICS;
    DynEntCl_InitEntities(0);
    for (int id = 0; id < kPlaced; ++id)
    {
        EXPECT_EQ(Client(id).flags, ActiveFlags(DYNENT_COLL_CLIENT_MODEL, id)) << id;
        EXPECT_EQ(Client(id).health, 100) << id;
        EXPECT_EQ(0, std::memcmp(&Pose(id).pose, &defs_[static_cast<size_t>(id)].pose, sizeof(GfxPlacement)));
        EXPECT_EQ(Pose(id).radius, model_.radius);
        EXPECT_TRUE(RendererLinked(static_cast<uint16_t>(id), DYNENT_DRAW_MODEL)) << id;
        // Only prop 3 asked to start with physics; the others must come out without a body.
        EXPECT_EQ(Client(id).physObjId != 0, id == 3) << id;
    }
    for (int id = 0; id < kBrushes; ++id)
    {
        EXPECT_EQ(brushClients_[static_cast<size_t>(id)].flags, ActiveFlags(DYNENT_COLL_CLIENT_BRUSH, id));
        EXPECT_EQ(brushClients_[static_cast<size_t>(id)].health, 50);
        EXPECT_TRUE(RendererLinked(static_cast<uint16_t>(id), DYNENT_DRAW_BRUSH)) << id;
        // A 32-unit cube's radius about its origin.
        EXPECT_FLOAT_EQ(brushPoses_[static_cast<size_t>(id)].radius, std::sqrt(3.0f * 16.0f * 16.0f));
    }
}

TEST_F(DynEntClientTest, APresetWithoutMassIsFilledFromThePropsSize)
{
    // Set-up writes the computed mass back into the preset itself, which is why the preset is what
    // gets checked.
    preset_.mass = 0.0f;
    DynEntCl_InitEntities(0);
    EXPECT_GT(preset_.mass, 0.0f);
}

TEST_F(DynEntClientTest, CallsForAnotherLocalClientChangeNothing)
{
    // Client 1 goes first, while the flags are still zero; after client 0's set-up this check
    // would prove nothing.
    DynEntCl_InitEntities(1);
    EXPECT_EQ(Client(0).flags, 0);
    DynEntCl_InitEntities(0);
    const int handle = DynEntCl_CreatePhysObj(&defs_[0], &Client(0), &Pose(0).pose);
    ASSERT_NE(handle, 0);
    DynEntCl_Shutdown(1);
    EXPECT_EQ(Client(0).physObjId, handle);
    Frame(16);
    // The physics clock stands at 16 after client 0's frame. If client 1's call stepped the world,
    // it would move on toward 32.
    cg_->time = 32;
    DynEntCl_ProcessEntities(1);
    EXPECT_EQ(Phys_GetCurrentTime(), 16);
}

TEST_F(DynEntClientTest, SplitScreenLeavesOutEvenModelsThatNothingHoldsOrStarts)
{
    splitscreen = Dvar_RegisterBool("splitscreen", true, 0, "splitscreen");
    Dvar_SetBoolByName("splitscreen", true);
    // Of the even props 0, 2 and 4, the second is kept by its start flag and the third by the
    // constraint, which leaves only prop 0 to drop. Odd props stay regardless.
    defs_[2].flags = DYNENT_DEF_START_PHYSICS;
    Join(0, CONSTRAINT_POINT, 4, -1);
    DynEntCl_InitEntities(0);
    Dvar_SetBoolByName("splitscreen", false);
    const bool active[kPlaced] = {false, true, true, true, true, true};
    for (int id = 0; id < kPlaced; ++id)
    {
        EXPECT_EQ(Client(id).flags != 0, active[id]) << id;
        EXPECT_EQ(RendererLinked(static_cast<uint16_t>(id), DYNENT_DRAW_MODEL), active[id]) << id;
    }
    // Thinning applies to models only, so even-numbered brushes are set up too.
    for (int id = 0; id < kBrushes; ++id)
        EXPECT_NE(brushClients_[static_cast<size_t>(id)].flags, 0) << "brush " << id;
}

TEST_F(DynEntClientTest, APropIsLinkedAgainOnlyWhenItsOriginMovesMoreThanAHundredth)
{
    // The two offsets lie on either side of the 0.01 threshold.
    const struct
    {
        float offset;
        bool relinked;
    } cases[] = {{0.005f, false}, {0.02f, true}};
    for (const auto& c : cases)
    {
        DynEntCl_InitEntities(0);
        ASSERT_NE(DynEntCl_CreatePhysObj(&defs_[1], &Client(1), &Pose(1).pose), 0);
        // The body stays where it was made; the pose is put off it by the offset.
        Pose(1).pose.origin[2] += c.offset;
        const float kept = Pose(1).pose.origin[2];
        // Set-up has already linked the prop; forgetting that lets the check below see only a link
        // made by the frame.
        ForgetRendererLinks();
        // Time runs on from the physics clock because the second case continues in the same world
        // as the first.
        Frame(Phys_GetCurrentTime() + 16);
        ASSERT_NE(Client(1).physObjId, 0) << "the body must still be awake";
        EXPECT_EQ(RendererLinked(1, DYNENT_DRAW_MODEL), c.relinked) << c.offset;
        // A relinked prop takes the body's height, which is still the spawn height. Below the
        // threshold the pose isn't written at all, so the small offset survives.
        EXPECT_EQ(Pose(1).pose.origin[2], c.relinked ? defs_[1].pose.origin[2] : kept) << c.offset;
    }
}

TEST_F(DynEntClientTest, ASleepingPropLosesItsBodyInTheFrameItFallsAsleepAndKeepsItsLastPose)
{
    preset_.gravityScale = 1.0f;
    DynEntCl_InitEntities(0);
    ASSERT_NE(DynEntCl_CreatePhysObj(&defs_[2], &Client(2), &Pose(2).pose), 0);
    int time = Phys_GetCurrentTime();
    DynEntityPose before{};
    bool slept = false;
    // The limit of 1000 frames of 16 ms gives the prop 16 seconds to settle, so one that never
    // sleeps fails the test instead of hanging it.
    for (int frame = 0; frame < 1000 && !slept; ++frame)
    {
        // Copied ahead of each step, so when the loop ends this holds the pose from just before
        // the frame that dropped the body.
        before = Pose(2);
        time += 16;
        Frame(time);
        slept = Client(2).physObjId == 0;
    }
    ASSERT_TRUE(slept);
    EXPECT_EQ(0, std::memcmp(&before, &Pose(2), sizeof(before)));
    EXPECT_LT(Pose(2).pose.origin[2], 20.0f) << "it came to rest on the floor";
    // Losing the body doesn't retire the prop: it stays active at rest.
    EXPECT_EQ(Client(2).flags & DYNENT_CL_ACTIVE, DYNENT_CL_ACTIVE);
}

TEST_F(DynEntClientTest, TearDownReleasesEveryBodyAndUnlinksTheActiveProps)
{
    defs_[0].flags = DYNENT_DEF_START_PHYSICS;
    DynEntCl_InitEntities(0);
    ASSERT_NE(Client(0).physObjId, 0);
    // A prop spawned at run time takes the first id after the placed ones, so tear-down has to
    // deal with both kinds.
    const uint16_t spawned = DynEntCl_CreateEntityModel(&model_, defs_[0].pose.quat, defs_[5].pose.origin,
                                                        defs_[5].pose.origin, defs_[5].pose.origin, 0);
    ASSERT_EQ(spawned, kPlaced);
    DynEntCl_Shutdown(0);
    EXPECT_EQ(Client(0).physObjId, 0);
    EXPECT_EQ(Client(spawned).physObjId, 0);
    // The count falls back to the placed props, dropping the spawned one.
    EXPECT_EQ(cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL], kPlaced);
    EXPECT_EQ(physGlob->objects_by_world[PHYS_WORLD_ENTITIES].m_count, 0);
    // The bound is inclusive because the spawned prop's id equals kPlaced.
    for (int id = 0; id <= kPlaced; ++id)
        EXPECT_FALSE(RendererLinked(static_cast<uint16_t>(id), DYNENT_DRAW_MODEL)) << id;
    EXPECT_FALSE(RendererLinked(0, DYNENT_DRAW_BRUSH));
}
TEST_F(DynEntClientTest, TheFrameAllocatesNothing)
{
    preset_.gravityScale = 1.0f;
    for (int id = 0; id < kPlaced; ++id)
        defs_[static_cast<size_t>(id)].flags = DYNENT_DEF_START_PHYSICS;
    DynEntCl_InitEntities(0);
    int time = Phys_GetCurrentTime();
    Frame(time += 16); // the physics' first step may size its own scratch
    // Counting covers the 30 frames alone, leaving out set-up and the warm-up step.
    HeapCount_Start();
    for (int frame = 0; frame < 30; ++frame)
        Frame(time += 16);
    EXPECT_EQ(HeapCount_Stop(), 0);
    // Had the props fallen asleep, the frames would have had little to do and a zero count would
    // mean little.
    EXPECT_NE(Client(0).physObjId, 0) << "the props must still be falling";
}
TEST_F(DynEntClientTest, ABrushsWorldBoxIsTheTightBoxOfItsTurnedCorners)
{
    // Sine and cosine of 45 degrees, the half angle of a quarter turn.
    const float h = std::sqrt(0.5f);
    const float diagonal = 16.0f * std::sqrt(2.0f); // 16 (cos 45 + sin 45)
    const struct
    {
        float quat[4];
        float halfExtent[3];
    } cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, {16.0f, 16.0f, 16.0f}},
        {{0.0f, 0.0f, std::sin(0.3926991f), std::cos(0.3926991f)},
         {diagonal, diagonal, 16.0f}},               // an eighth turn about z
        {{h, 0.0f, 0.0f, h}, {16.0f, 16.0f, 16.0f}}, // a quarter about x
    };
    for (const auto& c : cases)
    {
        GfxPlacement pose{};
        std::memcpy(pose.quat, c.quat, sizeof(pose.quat));
        pose.origin[0] = 10.0f;
        pose.origin[1] = -20.0f;
        pose.origin[2] = 30.0f;
        const float radius = DynEntCl_UpdateBModelWorldBounds(&brushDefs_[0], &pose);
        // Turning can't change the distance to a corner, so the radius is about 27.71 in each case
        // even where the box grows.
        EXPECT_FLOAT_EQ(radius, std::sqrt(3.0f) * 16.0f);
        const GfxBrushModel* bmodel = R_GetBrushModel(brushDefs_[0].brushModel);
        const float* want = c.halfExtent;
        for (int k = 0; k < 3; ++k)
        {
            // For the eighth turn, x runs from 10 - 22.63 = -12.63 to 32.63 and z from 14 to 46.
            // The tolerance absorbs rounding in the turned corners.
            EXPECT_NEAR(bmodel->writable.mins[k], pose.origin[k] - want[k], 1e-3f) << k;
            EXPECT_NEAR(bmodel->writable.maxs[k], pose.origin[k] + want[k], 1e-3f) << k;
        }
    }
}
} // namespace
