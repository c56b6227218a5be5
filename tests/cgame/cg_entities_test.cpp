// The client entities' frame pass: which entities are placed, relinked, drawn or deferred, and the
// services that reach poses, render flags and the lighting lock.
#include "cg_snapshot_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_animscripted.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_world.h"
#include "core/com_dobj.h"
#include "game/g_configstring_index.h"
#include "script/scr_stringlist.h"
#include "support/static_pools.h"
#include "support/xmodel_store.h"

#include <gtest/gtest.h>

namespace
{
SnapSpec At(int serverTime, std::vector<entityState_s> entities)
{
    SnapSpec s;
    s.serverTime = serverTime;
    s.entities = std::move(entities);
    return s;
}

class CgEntitiesTest : public CgSnapshotTest
{
  protected:
    // The snapshot in place as the current and next one; the trace cleared.
    void Arrive(std::vector<entityState_s> entities)
    {
        Receive(At(100, std::move(entities)));
        CG_ProcessSnapshots(0);
        cg().time = 100;
        cg().bgs.clientinfo[0].attachedEntNum = CG_ENTNUM_NONE;
        Com_ClearCallTrace();
    }
    static std::vector<std::string> Trace()
    {
        return std::vector<std::string>(com_callTrace, com_callTrace + com_callTraceCount);
    }
    static std::vector<std::string> Only(const std::vector<std::string>& trace,
                                         std::vector<std::string> names)
    {
        std::vector<std::string> out;
        for (const std::string& call : trace)
            if (std::find(names.begin(), names.end(), call) != names.end())
                out.push_back(call);
        return out;
    }
    // The entities a loop sound of the alias was picked for, in order: a loop sound fades in through the
    // sound system's pick of its alias for the entity.
    static std::vector<int> LoopSoundsFor(const char* alias)
    {
        std::vector<int> out;
        const std::string prefix = std::string(alias) + " ";
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == "Com_PickSoundAlias" &&
                std::string(com_callTraceArgs[i]).rfind(prefix, 0) == 0)
                out.push_back(std::stoi(com_callTraceArgs[i] + prefix.size()));
        return out;
    }
    // The entity numbers that the calls of one stand-in were for, in order.
    static std::vector<int> CallsFor(const char* name)
    {
        std::vector<int> out;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == name)
                out.push_back(std::stoi(com_callTraceArgs[i]));
        return out;
    }
};

TEST_F(CgEntitiesTest, EachEntityGoesToTheHandlerOfItsType)
{
    std::vector<entityState_s> entities = {
        Ent(1, ET_PLAYER),         Ent(3, ET_MISSILE),      Ent(4, ET_INVISIBLE),
        Ent(5, ET_SCRIPTMOVER),    Ent(6, ET_FX),           Ent(7, ET_MG42),
        Ent(8, ET_VEHICLE_CORPSE), Ent(9, ET_ACTOR_CORPSE), Ent(10, ET_ACTOR_SPAWNER),
        Ent(11, ET_EVENTS + 2)};
    for (entityState_s& es : entities)
        es.loopSound.soundAlias = 1;
    entities[1].weapon = 200;     // the missile's handler mends a weapon number out of range
    entities[3].solid = 0xFFFFFF; // a brush mover is drawn as a brush
    entities[4].time2 = 90;       // the effect starts at its trigger time
    Arrive(entities);
    SetConfigString(CS_SOUND_ALIASES + 1, "hum");
    EXPECT_FALSE(CG_AddPacketEntities(0));
    // Players and actors without an animated object draw nothing (their drawing has tests of its own).
    EXPECT_EQ(Only(Trace(), {"R_AddBrushModelToSceneFromAngles", "FX_SpawnOrientedEffect"}),
              (std::vector<std::string>{"R_AddBrushModelToSceneFromAngles", "FX_SpawnOrientedEffect"}));
    EXPECT_EQ(cent(3).nextState.weapon, 0);
    // The event entity is not processed; every other plays its loop sound, the invisible one too.
    EXPECT_EQ(LoopSoundsFor("hum"), (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The pose union follows the type.
    EXPECT_EQ(cent(7).pose.eTypeUnion, ET_MG42);
    EXPECT_EQ(cent(5).pose.eTypeUnion, 0);
    // An item goes to its own handler, which rejects a number past the items.
    entityState_s item = Ent(2, ET_ITEM);
    item.index.item = 2048;
    Arrive({item});
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Bad item index 2048 on entity", CG_AddPacketEntities(0));
}

TEST_F(CgEntitiesTest, ATypeWithoutAHandlerEndsTheLevel)
{
    for (int eType : {ET_PLAYER_CORPSE, ET_PLANE, ET_VEHICLE_COLLMAP})
    {
        Arrive({Ent(3, eType)});
        EXPECT_COM_ERROR(ERR_DROP, std::string(PLAIN_TEXT "Bad entity type: ") + std::to_string(eType) + "\n",
                         CG_AddPacketEntities(0));
    }
}

TEST_F(CgEntitiesTest, ASuppressedEntityIsNeitherLinkedNorDrawn)
{
    // The item is drawn as weapon 0's world model, which needs the animated-object system.
    StaticPools_Init();
    XAnimInit();
    DObjInit();
    Com_InitDObj();
    XModelStore store;
    WeaponDef rifle{};
    rifle.worldModel[0] =
        &store.Build("rifle", {static_cast<uint16_t>(SL_GetString("tag_origin", 0, SCRIPTINSTANCE_SERVER))},
                     {}, {}, {{0.0f, 0.0f, 0.0f}}, 8.0f);
    WeaponDef* const savedDef = bg_weaponDefs[0];
    bg_weaponDefs[0] = &rifle;
    const auto drawnItems = []
    {
        int count = 0;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == "R_AddDObjToScene" && std::stoi(com_callTraceArgs[i]) == 4)
                ++count;
        return count;
    };

    // A solid box links on its first pass and leaves the collision world once suppressed.
    entityState_s item = Ent(4, ET_ITEM);
    item.solid = 16 | 17 << 8 | 48 << 16;
    Arrive({item});
    CG_AddPacketEntities(0);
    EXPECT_TRUE(CG_EntityCollLinked(0, 4));
    EXPECT_EQ(drawnItems(), 1);
    cent(4).pose.physObjId = -1;
    Com_ClearCallTrace();
    CG_AddPacketEntities(0);
    EXPECT_EQ(drawnItems(), 0);
    EXPECT_FALSE(CG_EntityCollLinked(0, 4));
    CG_AddPacketEntities(0);
    EXPECT_FALSE(CG_EntityCollLinked(0, 4));
    EXPECT_EQ(drawnItems(), 0);

    bg_weaponDefs[0] = savedDef;
    DObjShutdown();
}

TEST_F(CgEntitiesTest, TheViewLockedEntityIsOnlyPlaced)
{
    entityState_s vehicle = Ent(6, ET_VEHICLE);
    vehicle.lerp.pos.trType = TR_INTERPOLATE;
    vehicle.lerp.pos.trBase[0] = 321.0f;
    vehicle.loopSound.soundAlias = 1;
    Arrive({vehicle});
    SetConfigString(CS_SOUND_ALIASES + 1, "hum");
    cg().predictedPlayerState.eFlags = 0x100;
    cg().predictedPlayerState.viewlocked_entNum = 6;
    EXPECT_TRUE(CG_AddPacketEntities(0));
    EXPECT_EQ(Calls("CG_Vehicle"), 0);
    EXPECT_TRUE(LoopSoundsFor("hum").empty()); // nor heard
    EXPECT_EQ(cent(6).pose.origin[0], 321.0f);
    // Without the lock flags the same number is an ordinary entity.
    cg().predictedPlayerState.eFlags = 0;
    EXPECT_FALSE(CG_AddPacketEntities(0));
    EXPECT_EQ(LoopSoundsFor("hum"), (std::vector<int>{6}));
}

TEST_F(CgEntitiesTest, ARiderIsPosedAfterEveryCarrierEvenOneLaterInTheSnapshot)
{
    StaticPools_Init();
    // A player and an actor ride the last of many carriers (more than a short list would hold), 10 and
    // 20 units ahead of it; the carrier stands at (300, 0, 0) facing +y.
    std::vector<entityState_s> entities = {Ent(2, ET_PLAYER), Ent(4, ET_ACTOR)};
    entities[0].lerp.pos.trDelta[0] = 10.0f;
    entities[1].lerp.pos.trDelta[0] = 20.0f;
    entities[1].lerp.u.actor.index = 3;
    for (int n = 5; n < 60; ++n)
        entities.push_back(Ent(n, ET_SCRIPTMOVER));
    entities.back().lerp.pos.trBase[0] = 300.0f;
    entities.back().lerp.apos.trBase[1] = 90.0f;
    Arrive(entities);
    cg().bgs.clientinfo[0].attachedEntNum = 59;
    cg().bgs.actorinfo[3].attachedEntNum = 59;
    for (int n = 5; n < 60; ++n)
        cent(n).nextState.solid = 0xFFFFFF;
    CG_AddPacketEntities(0);
    EXPECT_EQ(CG_DeferredEntityCount(), 1); // the actor waits for a link record of its own first
    EXPECT_NEAR(cent(2).pose.origin[0], 300.0f, 1e-4f);
    EXPECT_NEAR(cent(2).pose.origin[1], 10.0f, 1e-4f);
    // The carrier moves on: both riders follow its pose of this frame, not the one it had before.
    cent(59).currentState.pos.trBase[0] = cent(59).nextState.lerp.pos.trBase[0] = 400.0f;
    CG_AddPacketEntities(0);
    EXPECT_EQ(CG_DeferredEntityCount(), 2);
    for (auto [number, ahead] : {std::pair{2, 10.0f}, {4, 20.0f}})
    {
        SCOPED_TRACE(number);
        EXPECT_NEAR(cent(number).pose.origin[0], 400.0f, 1e-4f);
        EXPECT_NEAR(cent(number).pose.origin[1], ahead, 1e-4f);
        EXPECT_NEAR(cent(number).pose.angles[1], 90.0f, 1e-3f);
    }
    for (int n : {2, 4})
        CG_FreeEntityScriptRecords(0, &cent(n));
}

TEST_F(CgEntitiesTest, TheRendererRelinksOnlyPastSixteenUnits)
{
    Arrive({Ent(5, ET_INVISIBLE)});
    float* linked = cg_entityOriginArray[0][5];
    linked[0] = linked[1] = linked[2] = 0.0f;
    centity_s& item = cent(5);
    item.currentState.pos.trType = item.nextState.lerp.pos.trType = TR_STATIONARY;
    item.currentState.pos.trBase[0] = item.nextState.lerp.pos.trBase[0] = 16.0f;
    CG_AddPacketEntities(0);
    EXPECT_EQ(linked[0], 0.0f); // exactly 16: not relinked
    item.currentState.pos.trBase[0] = item.nextState.lerp.pos.trBase[0] = 16.5f;
    CG_AddPacketEntities(0);
    EXPECT_EQ(linked[0], 16.5f);
}

TEST_F(CgEntitiesTest, ClientOnlyMoversAndFadingLoopSounds)
{
    centity_s* mover = CG_Spawn(0);
    ASSERT_NE(mover, nullptr);
    mover->nextState.eType = ET_SCRIPTMOVER;
    mover->nextState.solid = 0xFFFFFF;
    centity_s* fx = CG_Spawn(0);
    fx->nextState.eType = ET_LOOP_FX;
    fake_centity_s& fading = cg_fakeEntitiesArray[0][fx->nextState.number - CG_MAX_ENTITIES];
    fx->nextState.loopSound.soundAlias = 7;
    fx->nextState.loopSound.fadeTime = -150;
    std::strcpy(fading.soundAlias, "ambient");
    Arrive({});
    cg().frametime = 100;
    CG_AddPacketEntities(0);
    EXPECT_EQ(fx->nextState.loopSound.fadeTime, -50);
    EXPECT_EQ(fx->nextState.loopSound.soundAlias, 7);
    CG_AddPacketEntities(0);
    EXPECT_EQ(fx->nextState.loopSound.fadeTime, 0);
    EXPECT_EQ(fx->nextState.loopSound.soundAlias, 0);
    EXPECT_STREQ(fading.soundAlias, "");
    // The mover is drawn as its brush; the loop effect starts each frame it is not live.
    EXPECT_EQ(Only(Trace(), {"R_AddBrushModelToSceneFromAngles", "FX_SpawnOrientedEffect"}),
              (std::vector<std::string>{"R_AddBrushModelToSceneFromAngles", "FX_SpawnOrientedEffect",
                                        "R_AddBrushModelToSceneFromAngles", "FX_SpawnOrientedEffect"}));
    // A client-only mover is linked on every pass, by its brush's bounds or by its solid box, at the
    // place the pass finds it; unlinked in between, the next pass links it again.
    EXPECT_TRUE(CG_EntityCollLinked(0, mover->nextState.number));
    CG_UnlinkEntity(0, mover->nextState.number);
    mover->nextState.solid = 8 | 9 << 8 | 40 << 16;
    CG_AddPacketEntities(0);
    EXPECT_TRUE(CG_EntityCollLinked(0, mover->nextState.number));
    CG_ShutdownFakeEntities(0);
}

TEST_F(CgEntitiesTest, PosesRenderFlagsAndTheLightingLock)
{
    EXPECT_EQ(CG_GetPose(0, 2048), &cg().viewModelPose);
    EXPECT_EQ(CG_GetPose(0, 2100), &cg().viewModelPose);
    EXPECT_EQ(CG_GetPose(0, 1030), &cg_fakeEntitiesArray[0][6].cent.pose);
    EXPECT_EQ(CG_GetPose(0, 12), &cent(12).pose);

    struct Flags
    {
        int eFlags, render;
    } flags[] = {{0x2000, 0x200}, {0x4000, 0x400}, {0x6000, 0x600}, {0x8000, 0x800},
                 {0xA000, 0x100}, {0xC000, 0},     {0xE080, 0x10},  {0x2080, 0x210}};
    for (const Flags& f : flags)
        EXPECT_EQ(CG_GetRenderFlagForRefEntity(f.eFlags), f.render) << std::hex << f.eFlags;

    centity_s& lamp = cent(8);
    lamp.nextState.lerp.eFlags = 0x400;
    lamp.pose.origin[0] = 10.0f;
    float lighting[3];
    CG_LockLightingOrigin(&lamp, lighting);
    lamp.pose.origin[0] = 90.0f; // it moves on; the lighting stays where it was locked
    CG_LockLightingOrigin(&lamp, lighting);
    EXPECT_EQ(lighting[0], 10.0f);
    lamp.nextState.lerp.eFlags = 0;
    CG_LockLightingOrigin(&lamp, lighting);
    EXPECT_EQ(lighting[0], 90.0f);
    EXPECT_EQ(lighting[2], 4.0f);
    EXPECT_EQ(lamp.lightingOrigin[0], 0.0f);

    centity_s& crate = cent(9);
    const float at[3] = {1.0f, 2.0f, 3.0f};
    crate.nextState.lerp.pos.trType = TR_LINEAR;
    crate.nextState.lerp.pos.trDelta[0] = 5.0f;
    CG_SetOrigin(&crate, at);
    EXPECT_EQ(crate.nextState.lerp.pos.trType, TR_STATIONARY);
    EXPECT_EQ(crate.nextState.lerp.pos.trDelta[0], 0.0f);
    EXPECT_EQ(crate.pose.origin[1], 2.0f);
}
} // namespace
