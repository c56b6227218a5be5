// Client entity reset by entity type, and shutdown releasing what an entity holds.
#include "cg_snapshot_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "cgame/cg_animscripted.h"
#include "cgame/cg_entity_kinds.h"
#include "cgame/cg_vehicle_client.h"
#include "core/com_dobj.h"
#include "core/kx_glue.h"
#include "game_physics/destructible.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_pose.h"
#include "game_physics/phys_world.h"
#include "game_script/scr_const.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/static_pools.h"
#include "support/xmodel_store.h"
#include "vehicle/ferrox_vehicle.h"

namespace
{
// Adds one helper to the snapshot fixture: the tests below put an entity in a known state with it,
// change the fields they care about, then call CG_ResetEntity directly.
class CgEntsResetTest : public CgSnapshotTest
{
  protected:
    // Gives the new state event sequence 9 and the entity an old one of 3, so the three outcomes
    // of a reset can be told apart: 9 was taken from the new state, 3 was left alone, 0 replays
    // events. Only nextState and previousEventSequence are written; the rest of the slot stays as
    // it was, so a test that reuses a slot must set those fields itself.
    centity_s& Prepared(int number, int eType)
    {
        centity_s& c = cent(number);
        c.nextState = Ent(number, eType, 0, 0, 9);
        c.previousEventSequence = 3;
        return c;
    }
};

TEST_F(CgEntsResetTest, EventReplayByTypeAndUse)
{
    struct Case
    {
        int eType;
        int eFlags;
        int launchTime;
        int newUseCount; // the currentState keeps use count 0
        int expected;    // previousEventSequence after the reset (9 keeps old events, 3 untouched)
    };
    const Case cases[] = {
        {ET_MISSILE, 0x4000, 700, 0, 9}, // launched long enough ago: launch effects have played
        {ET_MISSILE, 0x4000, 850, 0, 0}, // launched under 200 ms ago: they play now
        {ET_GENERAL, 0, 0, 0, 0},        // not launched: everything replays
        {ET_SCRIPTMOVER, 0x10, 0, 0, 9}, // the new-entity bit alone, same use
        {ET_SCRIPTMOVER, 0x10, 0, 1, 0}, // with a new use
        {ET_FX, 0, 0, 0, 3},             // effects leave the sequence as it was
        {ET_ITEM, 0, 0, 0, 9},           // every other type keeps old events
        {ET_ITEM, 0, 0, 1, 0},           // unless the slot holds a new thing
        {ET_ACTOR, 0, 0, 0, 9},
    };
    // The missile rows depend on this clock: launch time 700 is 300 ms ago and 850 is 150 ms ago,
    // on either side of the 200 ms limit.
    cg().time = 1000;
    for (const Case& c : cases)
    {
        centity_s& e = Prepared(10, c.eType);
        e.nextState.lerp.eFlags = c.eFlags;
        e.nextState.lerp.u.missile.launchTime = c.launchTime;
        e.nextState.lerp.useCount = c.newUseCount;
        // All rows share slot 10 and a reset overwrites currentState, so the use count is cleared
        // here. Otherwise the ET_ITEM row with use 1 could make the ET_ACTOR row after it, with
        // use 0, look like a new thing in the slot.
        e.currentState.useCount = 0;
        CG_ResetEntity(0, &e, 1);
        EXPECT_EQ(e.previousEventSequence, c.expected) << "type " << c.eType << " flags " << c.eFlags;
        EXPECT_EQ(e.pose.eType, c.eType);
    }
}

TEST_F(CgEntsResetTest, ResetTakesTheNewStateWithoutInterpolationAndMarksTheOriginUnset)
{
    centity_s& e = Prepared(11, ET_MG42);
    e.nextState.lerp.pos.trType = TR_STATIONARY;
    e.nextState.lerp.pos.trBase[0] = 40.0f;
    e.nextState.lerp.eFlags = 0x2;
    e.nextState.lerp.useCount = 6;
    // Equal use counts mean the slot still holds the same thing, so this is a plain teleport.
    e.currentState.useCount = 6;
    // These four fields get stale non-zero values so that the checks below prove the reset cleared
    // them.
    e.lightingOrigin[1] = 5.0f;
    e.firstAnimationTime = 77;
    e.bTrailMade = true;
    e.pose.cullIn = 2;
    cg().iEntityLastType[e.nextState.number] = ET_MG42; // what a built object records
    CG_ResetEntity(0, &e, 0);
    EXPECT_EQ(e.currentState.eFlags, 0x2);
    EXPECT_EQ(e.currentState.pos.trBase[0], 40.0f);
    EXPECT_EQ(e.pose.origin[0], 40.0f);
    EXPECT_EQ(e.lightingOrigin[1], 0.0f);
    EXPECT_EQ(e.firstAnimationTime, 0);
    EXPECT_FALSE(e.bTrailMade);
    EXPECT_EQ(e.pose.cullIn, 0);
    // 0xFE is what a tag holds when there is no animated object to search. A search that finds no
    // such bone gives 0xFF, as the mounted gun test shows.
    EXPECT_EQ(e.pose.turret.tag_aim, 0xFE);
    EXPECT_EQ(e.pose.turret.tag_flash, 0xFE);
    EXPECT_EQ(arrays_->origins[11][0], 131072.0f);
    EXPECT_EQ(cg().iEntityLastType[e.nextState.number], ET_MG42); // a teleport keeps the animated object
    EXPECT_EQ(Calls("CG_ClearUnion"), 0);
}

TEST_F(CgEntsResetTest, AMountedGunWithAnAnimatedObjectLooksUpItsTagsAgain)
{
    StaticPools_Init();
    XAnimInit();
    DObjInit();
    Com_InitDObj();
    const scr_const_t savedConst = scr_const;
    // Equal strings get the same string id, so the id put in scr_const below matches the id of the
    // bone name in the model.
    const auto name = [](const char* s)
    { return static_cast<uint16_t>(SL_GetString(s, 0, SCRIPTINSTANCE_SERVER)); };
    scr_const.tag_flash = name("tag_flash");
    XModelStore store;
    // Two bones, with tag_origin as bone 0 and tag_flash as bone 1; that index is what the reset
    // should store in the pose.
    DObjModel_s gun{&store.Build("gun", {name("tag_origin"), name("tag_flash")}, {0}, {10.0f, 0.0f, 0.0f},
                                 {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}}, 8.0f),
                    0, false};
    // The object is registered under handle 11 for local client 0, which must agree with the
    // entity number and client passed to the reset, or the tag lookup would find no object.
    ASSERT_NE(Com_ClientDObjCreate(&gun, 1, nullptr, 11, 0), nullptr);
    centity_s& e = Prepared(11, ET_MG42);
    // A teleport (not a new entity) keeps the object.
    CG_ResetEntity(0, &e, 0);
    EXPECT_EQ(e.pose.turret.tag_flash, 1);  // the second bone
    EXPECT_EQ(e.pose.turret.tag_aim, 0xFF); // the gun has none
    // scr_const is global, so the saved copy goes back before other tests run.
    scr_const = savedConst;
    Com_InitDObj();
    DObjShutdown();
}

TEST_F(CgEntsResetTest, ABrushModelMoverKeepsItsLastOriginRecord)
{
    centity_s& e = Prepared(12, ET_SCRIPTMOVER);
    e.nextState.solid = 0x00FFFFFF;
    e.nextState.index.brushmodel = 3;
    GfxBrushModel* bmodel = R_GetBrushModel(3);
    *bmodel = {{{-1e9f, -1e9f, -1e9f}, {1e9f, 1e9f, 1e9f}}, {{-2.0f, -3.0f, -4.0f}, {2.0f, 3.0f, 4.0f}}};
    // A value unlike the 131072 marker, so that a reset which marked this origin unset would show.
    arrays_->origins[12][0] = 3.0f;
    CG_ResetEntity(0, &e, 1);
    EXPECT_EQ(arrays_->origins[12][0], 3.0f);
    EXPECT_EQ(e.previousEventSequence, 9);
    // The reset relinks the brush even inside its old box, with the exact box.
    EXPECT_EQ(Calls("R_FilterBModelIntoCells"), 1);
    // The new box is the model's own bounds moved to the entity's origin, replacing the huge one
    // set above. The bounds differ on each axis (2, 3, 4), so mixed-up axes would fail.
    EXPECT_EQ(bmodel->writable.mins[2], e.pose.origin[2] - 4.0f);
    EXPECT_EQ(bmodel->writable.maxs[1], e.pose.origin[1] + 3.0f);
    *bmodel = {};
}

TEST_F(CgEntsResetTest, APlayerResetFeedsItsClientInfoAndLevelsThePose)
{
    centity_s& e = Prepared(0, ET_PLAYER);
    e.nextState.lerp.apos.trBase[0] = 20.0f;
    e.nextState.lerp.apos.trBase[1] = 90.0f;
    e.nextState.lerp.u.player.movementDir = 45;
    e.nextState.lerp.u.player.leanf = 0.5f;
    CG_ResetEntity(0, &e, 1);
    const clientInfo_t& ci = cg().bgs.clientinfo[0];
    EXPECT_EQ(ci.lerpMoveDir, 45.0f);
    EXPECT_EQ(ci.lerpLean, 0.5f);
    // Pitch 20 goes to the client info while the pose gets pitch 0 and keeps yaw 90, so the body
    // stands upright.
    EXPECT_EQ(ci.playerAngles[0], 20.0f);
    EXPECT_EQ(e.pose.angles[0], 0.0f);
    EXPECT_EQ(e.pose.angles[1], 90.0f);
    EXPECT_EQ(e.pose.player.tag[5], 0xFE);
    // Without an animated object the player's animation is not reset.
    EXPECT_EQ(ci.legs.pitching, 0);

    // A client number without a client info touches none.
    centity_s& other = Prepared(1, ET_PLAYER);
    other.nextState.clientNum = 1;
    // Differs from the 45 already stored, so a write to client 0's info by mistake would be seen
    // through ci.
    other.nextState.lerp.u.player.movementDir = 90;
    CG_ResetEntity(0, &other, 1);
    EXPECT_EQ(ci.lerpMoveDir, 45.0f);
}

TEST_F(CgEntsResetTest, AFreshCorpseTakesTheLivePlayersInfoWithoutWhatHangsOnTheUpperSpine)
{
    clientInfo_t& live = cg().bgs.clientinfo[0];
    std::strcpy(live.model, "body_a");
    std::strcpy(live.attachModelNames[0], "helmet");
    std::strcpy(live.attachTagNames[0], "j_head");
    std::strcpy(live.attachModelNames[1], "pack");
    std::strcpy(live.attachTagNames[1], "j_spine4");
    // A made-up address that is only compared, never followed.
    auto* ownTree = reinterpret_cast<XAnimTree_s*>(0x1000);
    cgs().corpseinfo[2].pXAnimTree = nullptr;
    centity_s& e = Prepared(3, ET_PLAYER_CORPSE);
    // This bit makes the reset copy clientinfo[0] into corpseinfo[2], the record that goes with
    // entity 3. The helmet on j_head survives the copy; the pack on j_spine4 loses both its model
    // and its tag name.
    e.nextState.lerp.eFlags = 0x10;
    CG_ResetEntity(0, &e, 1);
    const clientInfo_t& corpse = cgs().corpseinfo[2];
    EXPECT_STREQ(corpse.model, "body_a");
    EXPECT_STREQ(corpse.attachModelNames[0], "helmet");
    EXPECT_STREQ(corpse.attachModelNames[1], "");
    EXPECT_STREQ(corpse.attachTagNames[1], "");
    EXPECT_EQ(corpse.dobjDirty, 1);
    EXPECT_EQ(e.previousEventSequence, 0);

    // Without the bit the corpse keeps its own copy and its tree, and old events stay fired.
    cgs().corpseinfo[2].pXAnimTree = ownTree;
    // The live player changes model so that an unwanted second copy would replace body_a.
    std::strcpy(live.model, "body_b");
    e.nextState.lerp.eFlags = 0;
    CG_ResetEntity(0, &e, 1);
    EXPECT_STREQ(cgs().corpseinfo[2].model, "body_a");
    EXPECT_EQ(cgs().corpseinfo[2].pXAnimTree, ownTree);
    EXPECT_EQ(e.previousEventSequence, 9);
}

TEST_F(CgEntsResetTest, ShutdownReleasesWhatTheEntityHolds)
{
    centity_s& e = cent(20);
    e.nextState.number = 20;
    e.scriptThreaded = true;
    e.pose.isRagdoll = true;
    e.pose.ragdollHandle = 4;
    e.currentState.pos.trType = TR_RAGDOLL_GRAVITY;
    // The physics setup has to run in this order before a user body can be created; a handle of 0
    // means no body.
    Sys_SetupKXCallbacks(0, 0);
    Phys_ResetForTest();
    Phys_Init();
    const float origin[3] = {};
    e.pose.physUserBody = Phys_CreateUserBody(origin, 20);
    ASSERT_NE(e.pose.physUserBody, 0);
    e.pose.startBurnTime = 50;
    Destructible* record = CG_GetFreeDestructible(0, 20);
    record->entNum = 20;
    // Counted after the record was taken, so a correct release leaves one fewer.
    const int recordsInUse = CG_DestructibleClientCount();
    e.destructible = record;
    e.pose.destructiblePose = 2;
    e.ferroxVeh = FerroxVehicle::add_vehicle(20);
    ASSERT_NE(e.ferroxVeh, nullptr);
    StaticPools_Init();
    e.scripted = static_cast<canimscripted_s*>(MT_Alloc(sizeof(canimscripted_s), 18, SCRIPTINSTANCE_SERVER));
    e.linkInfo = static_cast<cLinkInfo_s*>(MT_Alloc(sizeof(cLinkInfo_s), 18, SCRIPTINSTANCE_SERVER));
    // The block comes uninitialised and is zeroed next, so shutdown meets no stray values in it.
    e.vehicleInfo = static_cast<cgVehicle_s*>(MT_Alloc(sizeof(cgVehicle_s), 21, SCRIPTINSTANCE_SERVER));
    *e.vehicleInfo = {};
    e.attachModelNames[0] = 5;
    e.attachTagNames[1] = 6;
    cg().iEntityLastType[20] = ET_GENERAL + 3;
    CG_ShutdownEntity(0, &e);
    EXPECT_EQ(Calls("Ragdoll_Remove"), 1);
    EXPECT_EQ(record->entNum, DESTRUCTIBLE_FREE_ENTNUM);
    EXPECT_EQ(CG_DestructibleClientCount(), recordsInUse - 1);
    EXPECT_EQ(FerroxVehicle::active_count(), 0); // the entity's reference was the last
    // The physics checks must come before Phys_ResetForTest, which would otherwise hide a body
    // that shutdown left behind.
    EXPECT_EQ(physGlob->objects_by_world[PHYS_WORLD_ENTITIES].m_count, 0); // the user body went
    EXPECT_EQ(physGlob->userRigidBodies[0], nullptr);
    Phys_ResetForTest();
    EXPECT_EQ(cg().iEntityLastType[20], 0); // the destructible's object went with it
    EXPECT_FALSE(e.scriptThreaded);
    EXPECT_FALSE(e.pose.isRagdoll);
    EXPECT_EQ(e.pose.ragdollHandle, 0);
    EXPECT_EQ(e.currentState.pos.trType, TR_STATIONARY);
    EXPECT_EQ(e.currentState.apos.trType, TR_STATIONARY);
    EXPECT_EQ(e.pose.physUserBody, 0);
    EXPECT_EQ(e.pose.startBurnTime, 0);
    EXPECT_EQ(e.destructible, nullptr);
    EXPECT_EQ(e.pose.destructiblePose, 0);
    EXPECT_EQ(e.ferroxVeh, nullptr);
    EXPECT_EQ(e.scripted, nullptr);
    EXPECT_EQ(e.linkInfo, nullptr);
    EXPECT_EQ(e.vehicleInfo, nullptr);
    EXPECT_EQ(e.attachModelNames[0], 0);
    EXPECT_EQ(e.attachTagNames[1], 0);
}

TEST_F(CgEntsResetTest, ShutdownOfAnEntityThatHoldsNothingReleasesNothing)
{
    centity_s& e = cent(21);
    e.pose.isRagdoll = true; // a ragdoll flag without a handle: the ragdoll code is not asked
    e.attachModelNames[1] = 3;
    cg().iEntityLastType[21] = ET_GENERAL + 3;
    const int recordsInUse = CG_DestructibleClientCount();
    CG_ShutdownEntity(0, &e);
    EXPECT_EQ(Calls("Ragdoll_Remove"), 0);
    EXPECT_EQ(CG_DestructibleClientCount(), recordsInUse);
    // With no destructible to release, the recorded type stays; in the test above it dropped to 0.
    EXPECT_EQ(cg().iEntityLastType[21], ET_GENERAL + 3);
    EXPECT_FALSE(e.pose.isRagdoll);
    EXPECT_EQ(e.attachModelNames[1], 0);

    // Every network entity is shut down; client-only ones are not touched.
    cent(CG_MAX_ENTITIES - 1).attachTagNames[0] = 4;
    // Client-only entities live in an array of their own. The same value is put in the last
    // network slot and in this one, so the checks show both that the loop reaches its end and that
    // it stops there.
    arrays_->fake[0][0].cent.attachTagNames[0] = 4;
    CG_ShutdownEntities(0);
    EXPECT_EQ(cent(CG_MAX_ENTITIES - 1).attachTagNames[0], 0);
    EXPECT_EQ(arrays_->fake[0][0].cent.attachTagNames[0], 4);
}
} // namespace
