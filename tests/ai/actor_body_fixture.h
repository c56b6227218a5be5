// Actors on a clip world: a level with the game's dvars and records, a floor 2048 units each way whose
// top is at height 0 (plus whatever a test adds before building), and actors placed by hand.
#pragma once

#include "tests/game/g_script_fixture.h"

#include "ai/actor_local.h"
#include "ai/actor_physics.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game_script/game_script.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "server/sv_game.h"
#include "support/static_pools.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"

#include <cstring>
#include <memory>
#include <string>

class ActorBodyTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        // The clip map's thread data is taken from physical memory afresh by every test.
        StaticPools_ResetPhysicalMemory();
        GameScriptTest::SetUp();
        // Each test spawns its actors from slot 0 again: they start as the process left them.
        std::memset(static_cast<void*>(g_actors), 0, sizeof(g_actors));
        std::memset(static_cast<void*>(g_sentients), 0, sizeof(g_sentients));
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        G_RegisterDvars();
        world_ = OneBox(-2048, -2048, -16, 2048, 2048, 0);
        g_scr_data = {};
        GScr_LoadConsts();
        Com_ClearCallTrace();
    }

    void TearDown() override
    {
        scr_const = {};
        g_scr_data = {};
        CM_Shutdown();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
    }

    void AddBox(float x0, float y0, float z0, float x1, float y1, float z1, int contents = CONTENTS_SOLID)
    {
        const float mins[3] = {x0, y0, z0};
        const float maxs[3] = {x1, y1, z1};
        CMB_AddBox(&world_, mins, maxs, contents, 1);
    }

    // Builds the world described so far and makes it the server's.
    void BuildWorld()
    {
        map_ = CMB_Build(world_);
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
    }

    // Bodies rest this far above the ground they stand on.
    static constexpr float kRest = 0.125f;

    // An actor of the team resting on ground at height z under the point, linked into the world with the
    // body box, its body record set up as a fresh actor's.
    actor_s* SpawnActor(float x, float y, float z, team_t team = TEAM_AXIS)
    {
        z += kRest;
        const int index = actorCount_++;
        gentity_s* ent = G_Spawn();
        actor_s* actor = &g_actors[index];
        sentient_s* sentient = &g_sentients[index + 1];
        actor->ent = ent;
        actor->sentient = sentient;
        actor->inuse = 1;
        ent->actor = actor;
        ent->sentient = sentient;
        sentient->ent = ent;
        sentient->eTeam = team;
        sentient->inuse = true;
        ent->s.eType = ET_ACTOR;
        ent->r.contents = CONTENTS_BODY;
        ent->clipmask = 0x2820011;
        const float mins[3] = {-15.0f, -15.0f, 0.0f};
        const float maxs[3] = {15.0f, 15.0f, 72.0f};
        for (int i = 0; i < 3; ++i)
        {
            ent->r.mins[i] = mins[i];
            ent->r.maxs[i] = maxs[i];
        }
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        SV_LinkEntity(ent);
        actor_physics_t& p = actor->Physics;
        std::memset(&p, 0, sizeof(p));
        p.iEntNum = ent->s.number;
        p.iMsec = 50;
        p.bIsAlive = 1;
        p.iTraceMask = 0x2820011;
        p.iHitEntnum = ENTITYNUM_NONE;
        p.groundEntNum = ENTITYNUM_WORLD;
        p.fGravity = 800.0f;
        p.ePhysicsType = AIPHYS_NORMAL_ABSOLUTE;
        for (int i = 0; i < 3; ++i)
        {
            p.vMins[i] = mins[i];
            p.vMaxs[i] = maxs[i];
            p.vOrigin[i] = origin[i];
        }
        p.proximity_data = Actor_ResetProximityCache(index);
        return actor;
    }

    static int CallCount(const char* name)
    {
        int n = 0;
        for (int i = 0; i < com_callTraceCount; ++i)
            n += std::string(com_callTrace[i]) == name;
        return n;
    }

    CMB_Description world_;
    std::unique_ptr<CMB_Map> map_;
    int actorCount_ = 0;
};
