// Entities offered as aim targets: who may be a target, line of sight, bounds, velocity and the headshot
// preview; a sentient without its animated object; and the screen list rebuilt from the published list.
#include "aim_assist/aim_assist.h"
#include "aim_assist/aim_target.h"
#include "anim/anim.h"
#include "anim/dobj.h"
#include "cgame/cg_local.h"
#include "client/cl_input.h"
#include "client/client.h"
#include "collision/cm_types.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/dvar_fixture.h"
#include "game_script/scr_const.h"
#include "platform/wii_aim.h"
#include "script/scr_memorytree.h"
#include "support/static_pools.h"
#include "tools/cm_builder.h"

#include <cstring>
#include <vector>

namespace
{
// What the traces of a test meet: nothing, or a blocker at a fraction, and what the pointer rests on.
float g_blockFraction;
// Read only while g_blockFraction is below 1.
int g_blockEntity;
// Zero means the pointer rests on nothing and the preview trace runs to its end.
uint16_t g_pointerPartGroup;

// Answers the traces in place of a collision world, choosing by content mask. The preview mask
// returns early, so the blocker set for line of sight never affects the headshot check, nor the
// pointer's part group the line of sight.
void TraceHook(trace_t* results, const float* start, const float* mins, const float* maxs, const float* end,
               int passEntityNum, int contentMask, const col_prim_t* prims, int nprims)
{
    *results = {};
    results->fraction = 1.0f;
    if (contentMask == 0x280E833) // the headshot preview
    {
        if (g_pointerPartGroup)
        {
            results->fraction = 0.5f;
            results->hitType = TRACE_HITTYPE_ENTITY;
            results->partGroup = g_pointerPartGroup;
        }
        return;
    }
    if (g_blockFraction < 1.0f)
    {
        results->fraction = g_blockFraction;
        results->hitType = TRACE_HITTYPE_ENTITY;
        results->hitId = (uint16_t)g_blockEntity;
    }
}

// Gives the target code just enough of a client game to run: one local client, a four-bone body,
// two actor records on opposite teams and an entity array. The globals point into members of the
// fixture, so these must stay in place until TearDown clears the pointers.
class AimTargetEntityTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        StaticPools_Init();
        // Comes before the SL_GetString calls below, which use the same script instance.
        MT_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        cl_maxLocalClients = 1;
        Wii_AimResetForTest();
        Wii_RegisterAimDvars();
        AimAssist_RegisterDvars();
        AimTarget_Init(0);
        aaGlobArray[0] = {};
        AimAssist_Setup(0);

        // The three tags the target code looks up by constant. The helmet's height of 70 becomes
        // the top of an actor's box and the spine's 45 the point aimed at, so later expectations
        // depend on the heights given here.
        scr_const.aim_bone = (uint16_t)SL_GetString("j_spine4", 0, SCRIPTINSTANCE_SERVER);
        scr_const.aim_highest_bone = (uint16_t)SL_GetString("j_helmet", 0, SCRIPTINSTANCE_SERVER);
        scr_const.aim_vis_bone = (uint16_t)SL_GetString("j_head", 0, SCRIPTINSTANCE_SERVER);
        // A root placed by the entity's pose and three bones above it.
        names_[0] = (uint16_t)SL_GetString("tag_origin", 0, SCRIPTINSTANCE_SERVER);
        names_[1] = scr_const.aim_bone;
        names_[2] = scr_const.aim_highest_bone;
        names_[3] = scr_const.aim_vis_bone;
        // In the order of names_: root, aiming bone, highest bone, visibility bone. The head at 64
        // comes after the helmet at 70, so the heights are not sorted.
        const float heights[4] = {0.0f, 45.0f, 70.0f, 64.0f};
        for (int i = 0; i < 4; ++i)
            base_[i] = DObjAnimMat{{0, 0, 0, 1}, {0, 0, heights[i]}, 2};
        for (int i = 0; i < 3; ++i)
        {
            // Parents are stored as distances back to the parent, not as indices: bones 1, 2 and 3
            // hold 1, 2 and 3, and each therefore reaches bone 0.
            parents_[i] = static_cast<uint8_t>(i + 1); // each child of the root
            // Three floats for each bone after the root, of which the third is the height. Being
            // relative to a root at 0, it equals the height in the base pose.
            trans_[3 * i + 2] = heights[i + 1];
            // The fourth of four components, at the largest 16-bit value, with the others zero: no
            // rotation.
            quats_[4 * i + 3] = 32767;
        }
        model_.name = "body";
        model_.numBones = 4;
        // With one root among four bones, the parent, rotation and translation arrays hold three
        // entries, while the names and base pose hold four.
        model_.numRootBones = 1;
        model_.boneNames = names_;
        model_.parentList = parents_;
        model_.quats = quats_;
        model_.trans = trans_;
        model_.partClassification = classes_;
        model_.boneInfo = info_;
        model_.collModelSource = -1;
        model_.baseMat = base_;
        list_ = {&model_, 0, false};

        cg_ = {};
        // Actor() uses record 3, the enemy. Record 4 serves the case of an allied actor that must
        // be refused.
        cg_.bgs.actorinfo[3].team = 1; // axis
        cg_.bgs.actorinfo[4].team = 2; // allies
        cgArray = &cg_;
        client_ = {};
        clients = &client_;
        // These globals outlive a test, so each one starts with a clear line of sight and nothing
        // under the pointer.
        g_blockFraction = 1.0f;
        g_blockEntity = 0;
        g_pointerPartGroup = 0;
        pm_traceHook = TraceHook;
        // The vector must not change its size after this, because the global below keeps a pointer
        // to its storage.
        entities_.assign(CG_MAX_ENTITIES, centity_s{});
        cg_entitiesArray[0] = entities_.data();
        cgs_ = {};
        cgsArray = &cgs_;
    }

    void TearDown() override
    {
        pm_traceHook = nullptr;
        // These globals point at members of the fixture and would dangle once it is destroyed.
        cgArray = nullptr;
        cgsArray = nullptr;
        cg_entitiesArray[0] = nullptr;
        clients = nullptr;
        scr_const = {};
        cl_maxLocalClients = 0;
        Com_InitDObj(); // forget the objects this test made, so no later test frees them
        DObjShutdown();
        DvarTest::TearDown();
    }

    // An entity at (x, y, 0), in the next snapshot.
    centity_s* Entity(int num, int eType, float x, float y = 0.0f, int eFlags = EF_AIM_ASSIST)
    {
        // Returns the slot numbered num after wiping it, so a test may build several different
        // entities under one number in turn.
        centity_s* cent = &cg_entitiesArray[0][num];
        *cent = {};
        // The pose gives the position. The snapshot trajectories stay zero, so a test of the
        // velocity has to fill those itself.
        cent->pose.origin[0] = x;
        cent->pose.origin[1] = y;
        cent->nextState.number = num;
        cent->nextState.eType = eType;
        cent->nextState.lerp.eFlags = eFlags;
        // An entity not valid in the next snapshot is left out of the screen list, so this is set
        // for all and cleared by the test that needs one gone.
        cent->nextValid = true;
        return cent;
    }

    centity_s* Actor(int num, float x, float y = 0.0f, bool withBody = true)
    {
        centity_s* cent = Entity(num, ET_ACTOR, x, y);
        // Record 3 is on the enemy team, which makes the actor a valid target by default.
        cent->nextState.lerp.u.actor.actorNum = 3;
        if (withBody)
            Com_ClientDObjCreate(&list_, 1, nullptr, num, 0);
        // Without a body the entity still counts as an actor but has no bones to look up.
        return cent;
    }

    const AimTargetGlob& at() const { return atGlobArray[0]; }

    cg_s cg_{};
    clientActive_t client_{};
    XModel model_{};
    uint16_t names_[4] = {};
    DObjAnimMat base_[4] = {};
    uint8_t parents_[3] = {};
    int16_t quats_[12] = {};
    float trans_[9] = {};
    uint8_t classes_[4] = {};
    XBoneInfo info_[4] = {};
    DObjModel_s list_{};
    cgs_t cgs_{};
    std::vector<centity_s> entities_;

    // Fills client 0. Entities made here keep a zero client number, so a player entity and the
    // local player share this record.
    void SetPlayerInfo(int infoValid, int team)
    {
        clientInfo_t& ci = cg_.bgs.clientinfo[0];
        ci = {};
        ci.infoValid = infoValid;
        strcpy(ci.model, "body");
        ci.team = team;
    }
};

TEST_F(AimTargetEntityTest, WhoMayBeATarget)
{
    // Marked as in use, so the player cases are decided by the team.
    SetPlayerInfo(1, 2);
    // Actors, movers and vehicles need the aim-assist flag, players do not. Both player cases
    // compare client 0 with itself, so the teams are equal each time: a shared team 2 makes an
    // ally, but a shared 0 means no team and stays a target.
    struct Case
    {
        int eType;
        int eFlags;
        int actorNum;
        int playerTeam;
        bool valid;
    } cases[] = {
        {ET_ACTOR, EF_AIM_ASSIST, 3, 0, true},
        {ET_ACTOR, EF_AIM_ASSIST, 4, 0, false}, // allies
        {ET_ACTOR, 0, 3, 0, false},
        {ET_SCRIPTMOVER, EF_AIM_ASSIST, 0, 0, true},
        {ET_SCRIPTMOVER, 0, 0, 0, false},
        {ET_VEHICLE, EF_AIM_ASSIST, 0, 0, true},
        {ET_PLAYER, 0, 0, 2, false}, // the local player's team
        {ET_PLAYER, 0, 0, 0, true},  // both free
    };
    for (const Case& c : cases)
    {
        centity_s* cent = Entity(5, c.eType, 100.0f, 0.0f, c.eFlags);
        cent->nextState.lerp.u.actor.actorNum = c.actorNum;
        cg_.bgs.clientinfo[0].team = c.playerTeam;
        EXPECT_EQ(AimTarget_IsTargetValid(&cg_, cent), c.valid)
            << c.eType << " " << c.eFlags << " " << c.actorNum;
    }
    // A player whose body record is not in use is not a target.
    SetPlayerInfo(0, 0);
    EXPECT_FALSE(AimTarget_IsTargetValid(&cg_, Entity(5, ET_PLAYER, 100.0f)));
    // Off the gun's cone.
    EXPECT_FALSE(AimTarget_IsTargetValid(&cg_, Entity(5, ET_SCRIPTMOVER, 0.0f, 100.0f)));
}

// Velocity is the change between the two snapshots over their time. They are 100 ms apart, so x
// gives (200 - 195) / 0.1 = 50 and y gives (-3 - 0) / 0.1 = -30.
TEST_F(AimTargetEntityTest, AnActorInSightBecomesATargetWithItsBodysBoxAndVelocity)
{
    // Sets the half width of the box, which is why x and y reach 12 to each side while the height
    // comes from the bones.
    Dvar_SetFloatByName("aim_target_sentient_radius", 12.0f);
    snapshot_s snap{}, next{};
    snap.serverTime = 1000;
    next.serverTime = 1100;
    cg_.snap = &snap;
    cg_.nextSnap = &next;
    centity_s* cent = Actor(7, 200.0f);
    cent->currentState.pos.trBase[0] = 195.0f;
    cent->nextState.lerp.pos.trBase[0] = 200.0f;
    cent->nextState.lerp.pos.trBase[1] = -3.0f;

    AimTarget_ProcessEntity(0, cent);
    ASSERT_EQ(at().targetCount, 1);
    const AimTarget& t = at().targets[0];
    EXPECT_EQ(t.entIndex, 7);
    EXPECT_FLOAT_EQ(t.worldDistSqr, 200.0f * 200.0f);
    EXPECT_FLOAT_EQ(t.mins[0], -12.0f);
    EXPECT_FLOAT_EQ(t.mins[2], 0.0f);
    EXPECT_FLOAT_EQ(t.maxs[1], 12.0f);
    EXPECT_FLOAT_EQ(t.maxs[2], 70.0f); // up to the helmet
    EXPECT_FLOAT_EQ(t.velocity[0], 50.0f);
    EXPECT_FLOAT_EQ(t.velocity[1], -30.0f);
    EXPECT_FALSE(t.isHeadshot);

    // Two snapshots of the same time give no velocity.
    next.serverTime = 1000;
    // Emptied first, since processing the same entity again adds to the list and the count would
    // be 2.
    AimTarget_ClearTargetList(0);
    AimTarget_ProcessEntity(0, cent);
    ASSERT_EQ(at().targetCount, 1);
    EXPECT_EQ(at().targets[0].velocity[0], 0.0f);
}

TEST_F(AimTargetEntityTest, AVehicleTakesItsModelsBoundsAndAPlainMoverWithoutAnObjectNone)
{
    XModel tank{};
    tank.maxs[0] = 120.0f;
    tank.mins[1] = -60.0f;
    // The slot must match the vehicleXModel of the entity below.
    cgsArray[0].gameModels[2] = &tank;
    centity_s* cent = Entity(5, ET_VEHICLE, 100.0f);
    cent->nextState.un3.vehicleXModel = 2;
    float mins[3], maxs[3];
    AimTarget_GetTargetBounds(cent, mins, maxs);
    EXPECT_EQ(maxs[0], 120.0f);
    EXPECT_EQ(mins[1], -60.0f);
    // The model is local to this test, so the global table must not keep its address.
    cgsArray[0].gameModels[2] = nullptr;
    // The arrays still hold the tank's bounds, so zeros afterwards show that the call writes them
    // even when the entity has nothing to measure.
    AimTarget_GetTargetBounds(Entity(6, ET_SCRIPTMOVER, 100.0f), mins, maxs);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(mins[i], 0.0f);
        EXPECT_EQ(maxs[i], 0.0f);
    }
}

TEST_F(AimTargetEntityTest, LineOfSightDecidesAndAHitOnTheTargetItselfCounts)
{
    centity_s* cent = Actor(7, 200.0f);
    // Something stops the line halfway. Entity 9 hides the actor, but the same hit reported for
    // entity 7 is the actor itself and counts as seeing it.
    g_blockFraction = 0.5f;
    g_blockEntity = 9;
    AimTarget_ProcessEntity(0, cent);
    EXPECT_EQ(at().targetCount, 0);
    g_blockEntity = 7;
    AimTarget_ProcessEntity(0, cent);
    EXPECT_EQ(at().targetCount, 1);
    // The player cannot aim while dead.
    cg_.predictedPlayerState.pm_type = PM_DEAD;
    AimTarget_ProcessEntity(0, cent);
    EXPECT_EQ(at().targetCount, 1);
}

TEST_F(AimTargetEntityTest, ABrushModelIsSeenWhereTheSightLineMeetsItsOwnBrushes)
{
    CMB_Description d;
    CMB_Brush door = {};
    door.maxs[0] = 4.0f;
    door.maxs[1] = 32.0f;
    door.maxs[2] = 96.0f;
    door.mins[0] = -4.0f;
    // The lowest z stays 0, so the door spans 0 to 96 and its centre is at 48.
    door.mins[1] = -32.0f;
    door.contents = CONTENTS_SOLID;
    d.models.push_back({door}); // inline model 1
    // Owned here until the test ends. The collision code is shut down at the end of the test,
    // before the map is released.
    std::unique_ptr<CMB_Map> map = CMB_Build(d);
    CMB_Install(map.get());
    centity_s* mover = Entity(12, ET_SCRIPTMOVER, 200.0f);
    // With this solid value the brushmodel index gives the entity its box, here that of inline
    // model 1.
    mover->nextState.solid = 0xFFFFFF;
    mover->nextState.index.brushmodel = 1;
    float mins[3], maxs[3];
    AimTarget_GetTargetBounds(mover, mins, maxs);
    EXPECT_EQ(maxs[2], 96.0f);
    // The sight line from the eye runs to the door's centre at (200, 0, 48); a blocker that is not the
    // door itself, hit at a point inside the door, still lets it be seen.
    cg_.refdef.vieworg[2] = 48.0f;
    // Reported as the world and not as entity 12, so the rule that a hit on the target itself
    // counts cannot decide. What is left is the hit point: x = 198 lies within the door's 196 to
    // 204, x = 100 does not.
    g_blockEntity = ENTITYNUM_WORLD;
    g_blockFraction = 0.99f; // x = 198, inside
    EXPECT_TRUE(AimTarget_IsTargetVisible(0, mover, 0));
    g_blockFraction = 0.5f; // x = 100, short of it
    EXPECT_FALSE(AimTarget_IsTargetVisible(0, mover, 0));
    CM_Shutdown();
}

TEST_F(AimTargetEntityTest, ASentientWithoutItsAnimatedObjectIsSkipped)
{
    centity_s* cent = Actor(7, 200.0f, 0.0f, false);
    AimTarget_ProcessEntity(0, cent);
    EXPECT_EQ(at().targetCount, 0);
    float pos[3];
    // A missing object is an ordinary failure reported by the return value, unlike a missing tag
    // on an object that exists, which is a drop error.
    EXPECT_FALSE(AimTarget_GetTagPos(0, cent, scr_const.aim_vis_bone, pos));
}

TEST_F(AimTargetEntityTest, AMissingTagIsADropError)
{
    centity_s* cent = Actor(7, 200.0f);
    // A valid string, but not one of the model's four bones.
    unsigned int tag = SL_GetString("j_knee_le", 0, SCRIPTINSTANCE_SERVER);
    float pos[3];
    EXPECT_COM_ERROR(ERR_DROP, "AimTarget_GetTagPos: Cannot find tag [j_knee_le] on entity\n",
                     AimTarget_GetTagPos(0, cent, tag, pos));
}

TEST_F(AimTargetEntityTest, ThePointerOnAHeadMarksTheTargetAsAHeadshotPreview)
{
    centity_s* cent = Actor(7, 200.0f);
    // The preview trace alone reads this, so the line of sight stays clear and the actor is still
    // added.
    g_pointerPartGroup = 2; // head
    AimTarget_ProcessEntity(0, cent);
    ASSERT_EQ(at().targetCount, 1);
    EXPECT_TRUE(at().targets[0].isHeadshot);
    g_pointerPartGroup = 4; // upper torso
    // Asked directly, so the entry already in the list does not matter.
    EXPECT_FALSE(AimTarget_PreviewHeadshot(0, cent));
}

TEST_F(AimTargetEntityTest, TheScreenListIsRebuiltFromThePublishedTargets)
{
    // An actor straight ahead, a mover off to the left, one that left the snapshot, one behind the eye.
    AimTarget_ProcessEntity(0, Actor(7, 200.0f));
    centity_s* mover = Entity(8, ET_SCRIPTMOVER, 150.0f, 20.0f);
    centity_s* gone = Entity(9, ET_SCRIPTMOVER, 100.0f);
    // Published by hand with a box of 5 to each side, skipping the checks that ProcessEntity
    // makes. That allows entries for entities the screen list has to refuse.
    AimTarget boxes[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        boxes[i].entIndex = 8 + i;
        boxes[i].worldDistSqr = 100.0f + i;
        for (int k = 0; k < 3; ++k)
        {
            boxes[i].mins[k] = -5.0f;
            boxes[i].maxs[k] = 5.0f;
        }
        AimTarget_AddTargetToList(0, &boxes[i]);
    }
    // Cleared after its target was added, so the published entry outlives the entity's place in
    // the snapshot.
    gone->nextValid = false;
    Entity(10, ET_SCRIPTMOVER, -100.0f);
    AimTarget_UpdateClientTargets(0);
    // One actor and three boxes. Publishing keeps them all; the departed entity and the one behind
    // the eye are dropped when the screen list is built.
    ASSERT_EQ(at().clientTargetCount, 4);
    (void)mover;

    const float eye[3] = {0.0f, 0.0f, 60.0f}, angles[3] = {0.0f, 0.0f, 0.0f};
    // The last two arguments are the half-view tangents. From an eye at height 60 the actor's tag
    // is 15 lower at distance 200, about 0.13 down the screen, and the mover's centre 60 lower at
    // 150, about 0.71 down.
    AimAssist_UpdateScreenTargets(0, eye, angles, 0.75f, 0.5625f);
    const AimAssistGlobals& g = aaGlobArray[0];
    ASSERT_EQ(g.screenTargetCount, 2);
    // Nearest the aiming point first: the actor, then the mover.
    EXPECT_EQ(g.screenTargets[0].entIndex, 7);
    EXPECT_EQ(g.screenTargets[1].entIndex, 8);
    // The actor is aimed at by its aiming tag, the mover at its box's centre.
    EXPECT_FLOAT_EQ(g.screenTargets[0].aimPos[0], 200.0f);
    EXPECT_FLOAT_EQ(g.screenTargets[0].aimPos[2], 45.0f);
    EXPECT_FLOAT_EQ(g.screenTargets[1].aimPos[1], 20.0f);
    EXPECT_FLOAT_EQ(g.screenTargets[1].aimPos[2], 0.0f);
    // The distance published with the target. Measured from this eye, 60 above the actor's origin,
    // it would be larger.
    EXPECT_FLOAT_EQ(g.screenTargets[0].distSqr, 200.0f * 200.0f);
    EXPECT_LT(g.screenTargets[1].clipMaxs[0], 0.0f); // left of the centre
    // The vertical tangent over a fixed reference, here about 1.18, so a wider view turns faster
    // and a narrower one slower.
    EXPECT_FLOAT_EQ(g.fovTurnRateScale, 0.5625f / 0.47780272f);
}
} // namespace
