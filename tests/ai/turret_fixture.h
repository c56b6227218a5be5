// A turret over the floor world: the gun model "turret_mg" (tag_aim 40 up, turned by the gun angles, with
// tag_flash 30 in front of it, tag_weapon 5 in front, tag_butt 20 behind and tag_player 30 behind, 20 up),
// the turret weapon "mg42" (yaw arcs 45 either side, pitch 30 up and down, bullets, 100 ms between shots) and
// the actors and sentients of the AI fixture.
#pragma once

#include "tests/ai/ai_world_fixture.h"

#include "ai/actor_turret.h"
#include "ai/ai_actor.h"
#include "ai/ai_level.h"
#include "ai/ai_turret.h"
#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "core/com_dobj.h"
#include "game/g_dobj.h"
#include "game/g_entity.h"
#include "game/g_model.h"
#include "platform/wii_aim.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "support/fastfile_support.h"
#include "support/xmodel_store.h"
#include "tools/ff_writer.h"

#include <array>
#include <deque>
#include <vector>

class TurretTest : public AiWorldTest
{
  protected:
    void SetUp() override
    {
        AiWorldTest::SetUp();
        SV_RegisterDvars(); // the shots' rewind reads the server's frame rate
        BG_RegisterDvars();
        Wii_RegisterAimDvars(); // a player's shots
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        FFZone zone;
        zone.scriptStrings = {"tag_origin", "tag_aim", "tag_flash", "tag_weapon", "tag_butt", "tag_player"};
        // The aim hangs from the origin; flash, weapon, butt and the player's eye from the aim.
        models_.Build("turret_mg", {0, 1, 2, 3, 4, 5}, {1, 1, 2, 3, 4},
                      {0, 0, 40, 30, 0, 0, 5, 0, 0, -20, 0, 0, -30, 0, 20},
                      {{0, 0, 0}, {0, 0, 40}, {30, 0, 40}, {5, 0, 40}, {-20, 0, 40}, {-30, 0, 60}}, 40);
        models_.Build("turret_bare", {0}, {}, {}, {{0, 0, 0}}, 40);
        models_.ForEach([&](XModel& m) { zone.assets.push_back({ASSET_TYPE_XMODEL, {.model = &m}}); });
        FF_LoadZoneBytes(FF_WriteZone(zone), "turret");

        mg42_ = {};
        mg42_.szInternalName = "mg42";
        mg42_.weapClass = WEAPCLASS_TURRET;
        mg42_.weapType = WEAPTYPE_BULLET;
        mg42_.leftArc = 45.0f;
        mg42_.rightArc = 45.0f;
        mg42_.topArc = 30.0f;
        mg42_.bottomArc = 30.0f;
        mg42_.iFireTime = 100;
        for (int axis = 0; axis < 2; ++axis)
        {
            mg42_.minTurnSpeed[axis] = 0.0f;
            mg42_.maxTurnSpeed[axis] = 100000.0f;
        }
        savedDef_ = bg_weaponDefs[1];
        savedLast_ = bg_lastParsedWeaponIndex;
        bg_weaponDefs[1] = &mg42_;
        bg_lastParsedWeaponIndex = 1;
        level.initializing = 1;
        level.previousTime = level.time - 50;
        G_InitTurrets();
        SV_ResetSkeletonCache();
    }

    void TearDown() override
    {
        for (int i = 0; i < MAX_GENTITIES; ++i)
            if (g_entities[i].r.inuse && g_entities[i].pTurretInfo)
                G_FreeEntity(&g_entities[i]);
        for (int i = 0; i < MAX_GENTITIES; ++i)
            Com_SafeServerDObjFree(i);
        bg_weaponDefs[1] = savedDef_;
        bg_lastParsedWeaponIndex = savedLast_;
        DObjShutdown();
        AiWorldTest::TearDown();
    }

    // A spawned turret of the weapon at the point, facing the yaw, with the model.
    gentity_s* MakeTurret(float x, float y, float z, float yaw = 0.0f, const char* model = "turret_mg")
    {
        gentity_s* ent = Spawn("misc_turret");
        const float origin[3] = {x, y, z};
        const float angles[3] = {0.0f, yaw, 0.0f};
        G_SetOrigin(ent, origin);
        G_SetAngle(ent, angles);
        G_SetModel(ent, model);
        G_SpawnTurret(ent, "mg42");
        return ent;
    }

    // The next frame: the level clock moves on 50 ms and the skeletons are posed again.
    static void NextFrame()
    {
        level.previousTime = level.time;
        level.time += 50;
        SV_ResetSkeletonCache();
    }

    // The turret's think as the frame runs it: nextthink is set first.
    static void Think(gentity_s* turret)
    {
        turret->nextthink = level.time + 50;
        turret_think(turret);
        SV_ResetSkeletonCache();
    }

    // A standing soldier of the team at the point: an actor without a model, whose eye is 64 up. The
    // targets take the actor slots from the last one down, clear of the gunners'.
    gentity_s* MakeTarget(team_t team, float x, float y, float z)
    {
        actor_s* actor = MakeActor(nextTargetSlot_--, team, x, y, z);
        gentity_s* ent = actor->ent;
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        ent->r.maxs[2] = 64.0f;
        Actor_UpdateEyeInformation(actor);
        return ent;
    }

    // The target moved to the point, its eye cached again there as its think would.
    static void MoveTarget(gentity_s* ent, float x, float y, float z)
    {
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        ent->actor->eyeInfo.time = level.time - 1;
        Actor_UpdateEyeInformation(ent->actor);
    }

    WeaponDef mg42_{};
    int nextTargetSlot_ = MAX_GAME_ACTORS - 1;

  private:
    XModelStore models_;
    WeaponDef* savedDef_ = nullptr;
    unsigned int savedLast_ = 0;
};
