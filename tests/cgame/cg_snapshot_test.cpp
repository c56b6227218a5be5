// Snapshot transitions: which snapshots become current and newest, how the client time follows them,
// how entities are told apart as continued, new, reused or teleported, and the dropping errors.
#include "cg_snapshot_fixture.h"

#include "cgame/cg_players.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_world.h"

namespace
{
SnapSpec At(int serverTime, std::vector<entityState_s> entities = {}, int flags = 0)
{
    SnapSpec s;
    s.serverTime = serverTime;
    s.snapFlags = flags;
    s.entities = std::move(entities);
    return s;
}

TEST_F(CgSnapshotTest, LeadingInactiveSnapshotsAreSkippedAndTheFirstActiveOneIsBothCurrentAndNewest)
{
    Receive(At(100, {}, 0x2));
    Receive(At(150, {}, 0x2));
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cg().snap, nullptr);
    EXPECT_EQ(cg().nextSnap, nullptr);

    Receive(At(200, {Ent(5, ET_ITEM)}));
    cg().time = 7;
    CG_ProcessSnapshots(0);
    ASSERT_NE(cg().snap, nullptr);
    EXPECT_EQ(cg().snap, cg().nextSnap);
    EXPECT_EQ(cg().snap->serverTime, 200);
    EXPECT_EQ(cg().time, 200);
    EXPECT_EQ(cg().oldTime, 200);
    EXPECT_EQ(cg().bgs.time, 200);
    EXPECT_EQ(cgs().processedSnapshotNum, 3);
    EXPECT_TRUE(cent(5).nextValid);
    EXPECT_EQ(Calls("R_InitSceneData"), 1);
}

TEST_F(CgSnapshotTest, NoNewSnapshotKeepsNewestEqualToCurrentAndClampsOnlyATimeBehind)
{
    Receive(At(100));
    CG_ProcessSnapshots(0);
    cg().time = 130;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cg().snap, cg().nextSnap);
    EXPECT_EQ(cg().time, 130);
    cg().time = 60;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cg().time, 100);
}

TEST_F(CgSnapshotTest, TwoSnapshotsInOneFrameEndWithTheTimeBetweenCurrentAndNewest)
{
    Receive(At(100));
    CG_ProcessSnapshots(0);
    Receive(At(150));
    Receive(At(200));
    cg().time = 160;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cg().snap->serverTime, 150);
    EXPECT_EQ(cg().nextSnap->serverTime, 200);
    EXPECT_NE(cg().snap, cg().nextSnap);
    EXPECT_EQ(cg().time, 160);
    EXPECT_EQ(cg().bgs.latestSnapshotTime, 200);
    // The current snapshot's slot is never the one the next read goes into.
    EXPECT_TRUE(cg().snap == &cg().activeSnapshots[0] || cg().snap == &cg().activeSnapshots[1]);
}

TEST_F(CgSnapshotTest, AFlippedServerBitRestartsOnTheNewSnapshotAndShutsTheOldEntitiesDown)
{
    Receive(At(100, {Ent(5, ET_ITEM), Ent(6, ET_ITEM), Ent(7, ET_ITEM)}));
    CG_ProcessSnapshots(0);
    // Pose records of an earlier kind, still live.
    for (int n : {5, 6, 7})
    {
        cent(n).pose.eTypeUnion = ET_MG42;
        cent(n).pose.turret.tag_flash = 3;
    }
    Com_ClearCallTrace();
    Receive(At(120, {Ent(9, ET_ITEM), Ent(7, ET_ITEM)}, 0x4));
    cg().time = 110;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(Calls("R_InitSceneData"), 1);
    // Entities 5 and 6 of the old current snapshot were shut down; 7 was reset as it came in again.
    for (int n : {5, 6})
    {
        EXPECT_EQ(cent(n).pose.eTypeUnion, 0) << n;
        EXPECT_EQ(cent(n).pose.turret.tag_flash, 0) << n;
    }
    EXPECT_EQ(cg().snap, cg().nextSnap);
    EXPECT_EQ(cg().snap->serverTime, 120);
    EXPECT_EQ(cg().time, 120);
    EXPECT_TRUE(cent(9).nextValid);
}

TEST_F(CgSnapshotTest, AReusedSlotReplaysAllEventsAndATeleportOnlyNewOnes)
{
    Receive(At(100, {Ent(7, ET_ITEM, 1, 0, 4)}));
    CG_ProcessSnapshots(0);
    cg().time = 100;
    cent(7).pose.eTypeUnion = ET_VEHICLE;
    cent(7).pose.vehicle.yaw = 5;

    // Same number, new use: the animated object goes and every event of the new state fires (the handled
    // count starts again from 0 and reaches the new sequence).
    Com_ClearCallTrace();
    cg().iEntityLastType[7] = ET_ITEM; // what a built object records; freeing it clears the record
    Receive(At(150, {Ent(7, ET_ITEM, 2, 0, 5)}));
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cent(7).previousEventSequence, 5);
    EXPECT_EQ(cg().iEntityLastType[7], 0);
    EXPECT_EQ(cent(7).pose.eTypeUnion, 0); // the old kind's record is cleared
    EXPECT_EQ(cent(7).pose.vehicle.yaw, 0);

    // Same use, teleport bit flipped: reset without losing the object, old events stay fired; the reset
    // takes the entity out of the client's collision world until the entity pass links it again.
    const float linkMins[3] = {10.0f, 10.0f, 0.0f};
    const float linkMaxs[3] = {20.0f, 20.0f, 10.0f};
    cg().time = 150;
    CG_ProcessSnapshots(0);
    CG_LinkEntityColl(0, 7, linkMins, linkMaxs);
    Com_ClearCallTrace();
    cg().iEntityLastType[7] = ET_ITEM;
    Receive(At(200, {Ent(7, ET_ITEM, 2, 0x2, 6)}));
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cent(7).previousEventSequence, 6);
    EXPECT_EQ(cg().iEntityLastType[7], ET_ITEM);
    EXPECT_FALSE(CG_EntityCollLinked(0, 7));

    // Neither: no reset at all, and only the events after 6 are handled.
    cg().time = 200;
    CG_ProcessSnapshots(0);
    CG_LinkEntityColl(0, 7, linkMins, linkMaxs);
    Com_ClearCallTrace();
    Receive(At(250, {Ent(7, ET_ITEM, 2, 0x2, 9)}));
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cent(7).previousEventSequence, 9);
    EXPECT_TRUE(CG_EntityCollLinked(0, 7));
}

TEST_F(CgSnapshotTest, GoingBackInTimeOrInNumberDropsTheGame)
{
    Receive(At(100));
    CG_ProcessSnapshots(0);
    Receive(At(90));
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "CG_ProcessSnapshots: Server time went backwards",
                     CG_ProcessSnapshots(0));

    active_->snap.messageNum = 1;
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "CG_ProcessSnapshots: n < cgameGlob->latestSnapshotNum",
                     CG_ProcessSnapshots(0));
}

TEST_F(CgSnapshotTest, FarTooManyUnreadSnapshotsWarnAndReadingGoesOn)
{
    Receive(At(100));
    lastNum_ = 1500;
    Receive(At(200));
    CG_ProcessSnapshots(0);
    EXPECT_NE(Printed().find("WARNING: CG_ReadNextSnapshot: way out of range, 1501 > 0\n"), std::string::npos)
        << Printed();
    // The ones the client loop no longer holds count as dropped; the newest is read.
    ASSERT_NE(cg().snap, nullptr);
    EXPECT_EQ(cg().snap->serverTime, 200);
    EXPECT_EQ(cgs().processedSnapshotNum, 1501);
}

TEST_F(CgSnapshotTest, TheKillCamIsEnteredAndLeftOnTheChangeOfDeltaTime)
{
    Receive(At(100, {Ent(3, ET_PLAYER_CORPSE, 0, 0, 2)}));
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cg().inKillCam, 0);

    SnapSpec in = At(150, {Ent(3, ET_PLAYER_CORPSE, 0, 0, 2)});
    in.ps.deltaTime = 500;
    Receive(in);
    cg().time = 120;
    cg().equippedOffHand = 4;
    Com_ClearCallTrace();
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cg().inKillCam, 1);
    EXPECT_EQ(cg().equippedOffHand, 0);

    Receive(At(200, {Ent(3, ET_PLAYER_CORPSE, 0, 0, 2)}));
    cg().time = 160;
    Com_ClearCallTrace();
    cg().iEntityLastType[3] = ET_PLAYER_CORPSE;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cg().inKillCam, 0);
    EXPECT_EQ(cg().iEntityLastType[3], 0); // every entity is reset as new: its object is freed
}

TEST_F(CgSnapshotTest, AnEffectEntityThatLeavesHasItsEffectEndedAndItsHandleCleared)
{
    Receive(At(100, {Ent(4, ET_LOOP_FX), Ent(5, ET_ITEM)}));
    CG_ProcessSnapshots(0);
    cent(4).pose.fx.effect = 77;
    cent(4).pose.fx.triggerTime = 90;
    cent(5).pose.isRagdoll = true;
    cent(5).pose.ragdollHandle = 3;
    Receive(At(150));
    cg().time = 100;
    Com_ClearCallTrace();
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cent(4).pose.fx.effect, 0u);
    EXPECT_EQ(cent(4).pose.fx.triggerTime, 0);
    EXPECT_EQ(Calls("UniqueHandleToEffect"), 1);
    EXPECT_EQ(Calls("R_UnfilterEntFromCells"), 2);
    EXPECT_FALSE(cent(5).pose.isRagdoll);
    EXPECT_EQ(cent(5).pose.ragdollHandle, 0);
    EXPECT_EQ(Calls("Ragdoll_Remove"), 1);
    EXPECT_FALSE(cent(4).nextValid);
}

TEST_F(CgSnapshotTest, EntityNumbersTheClientEntitiesDoNotHoldAreIgnored)
{
    Receive(At(100, {Ent(5000, ET_ITEM), Ent(-2, ET_ITEM), Ent(8, ET_ITEM)}));
    CG_ProcessSnapshots(0);
    EXPECT_TRUE(cent(8).nextValid);
}

TEST_F(CgSnapshotTest, ListsTheServerHasSinceOverwrittenAreNotRead)
{
    Receive(At(100, {Ent(8, ET_ITEM)}));
    CG_ProcessSnapshots(0);
    // The server wrote a whole ring of newer states over the snapshot's list.
    svs.nextSnapshotEntities[0] += NUM_SNAPSHOT_ENTITIES;
    snapshot_s snap = *cg().snap;
    EXPECT_EQ(CL_GetSnapshotEntity(&snap, 0), nullptr);
    EXPECT_EQ(CL_GetSnapshotEntity(&snap, 1), nullptr);
    svs.nextSnapshotEntities[0] -= NUM_SNAPSHOT_ENTITIES;
    EXPECT_NE(CL_GetSnapshotEntity(&snap, 0), nullptr);
}

// A client that gets no message for a while (its channel stalled) keeps drawing its newest snapshot while
// the server writes on: every pass of a frame that walks that snapshot's entities steps over the ones gone.
TEST_F(CgSnapshotTest, TheFramesPassesOverTheNewestSnapshotSkipEntitiesTheServerOverwrote)
{
    Receive(At(100, {Ent(3, ET_PLAYER), Ent(8, ET_ITEM)}));
    CG_ProcessSnapshots(0);
    ASSERT_NE(cg().nextSnap, nullptr);
    svs.nextSnapshotEntities[0] += NUM_SNAPSHOT_ENTITIES;
    ASSERT_EQ(CL_GetSnapshotEntity(cg().nextSnap, 0), nullptr);
    const struct
    {
        const char* name;
        void (*run)(snapshot_s* snap);
    } passes[] = {
        {"player sprites", [](snapshot_s*) { CG_AddAllPlayerSpriteDrawSurfs(0); }},
        {"entity info", [](snapshot_s*) { CG_UpdateEntInfo(0); }},
        {"item list", [](snapshot_s* snap) { CG_BuildItemList(0, snap); }},
    };
    for (const auto& pass : passes)
    {
        SCOPED_TRACE(pass.name);
        pass.run(cg().nextSnap);
    }
    svs.nextSnapshotEntities[0] -= NUM_SNAPSHOT_ENTITIES;
}

TEST(CgFrameInterpolationTest, TheFractionBetweenTheSnapshotsHasNoUpperClamp)
{
    CgArrays arrays;
    cgArray = arrays.cg.get();
    cg_s& cg = *arrays.cg;
    cg.snap = &cg.activeSnapshots[0];
    cg.nextSnap = &cg.activeSnapshots[1];
    struct Case
    {
        int snapTime, nextTime, time;
        float fraction;
    } cases[] = {
        {100, 200, 125, 0.25f}, // between the two
        {100, 200, 250, 1.5f},  // the next one is late: extrapolate
        {100, 200, 50, 0.0f},   // before the current one
        {100, 100, 150, 0.0f},  // the same time twice
    };
    for (const Case& c : cases)
    {
        cg.snap->serverTime = c.snapTime;
        cg.nextSnap->serverTime = c.nextTime;
        cg.time = c.time;
        CG_SetFrameInterpolation(0);
        EXPECT_FLOAT_EQ(cg.frameInterpolation, c.fraction) << c.time;
    }
    cgArray = nullptr;
}
} // namespace
