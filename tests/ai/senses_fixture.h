// Actors and sentients on a flat clip world, for the sentient, threat, sight and suppression tests: an
// actor without a model sees from 64 units above its origin along its look direction.
#pragma once

#include "tests/collision/cm_fixture.h"
#include "tests/game/g_script_fixture.h"

#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game_script/game_script.h"
#include "game_script/scr_data.h"
#include "script/scr_stringlist.h"
#include "tools/cm_builder.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

class SensesTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        Dvar_RegisterInt("developer", 1, 0, 2, 0, "");
        G_RegisterDvars();
        g_scr_data = {};
        // The canonical strings of the notifies and tags, as a level start makes them.
        GScr_LoadConsts();
        level.fFogOpaqueDistSqrd = FLT_MAX;
        // Every actor holds a rifle whose accuracy is the same at every distance, so two actors scare each
        // other equally and the scariness term of a threat between them is zero.
        savedLast_ = bg_lastParsedWeaponIndex;
        for (int i = 0; i < 2; ++i)
        {
            savedDefs_[i] = bg_weaponDefs[i];
            weapons_[i] = {};
            weapons_[i].szInternalName = i ? "rifle" : "none";
            bg_weaponDefs[i] = &weapons_[i];
        }
        for (int t = 0; t < WEAP_ACCURACY_COUNT; ++t)
        {
            weapons_[1].accuracyGraphKnots[t] = knots_;
            weapons_[1].accuracyGraphKnotCount[t] = 2;
        }
        bg_lastParsedWeaponIndex = 1;
        Com_ClearCallTrace();
    }

    void TearDown() override
    {
        g_scr_data = {};
        for (int i = 0; i < 2; ++i)
            bg_weaponDefs[i] = savedDefs_[i];
        bg_lastParsedWeaponIndex = savedLast_;
        CM_Shutdown();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
    }

    // The floor and whatever the test adds to the description.
    void Build(CMB_Description d)
    {
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
    }
    static CMB_Description Floor() { return OneBox(-4096, -4096, -16, 4096, 4096, 0); }

    // An actor of the team at the point looking along yaw (degrees), with the wide view of a fresh actor.
    actor_s* Actor(team_t team, float x, float y, float z = 0.0f, float yaw = 0.0f)
    {
        gentity_s* ent = G_Spawn();
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        actor_s* actor = nullptr;
        for (actor_s& a : g_actors)
        {
            if (!a.inuse)
            {
                actor = &a;
                break;
            }
        }
        std::memset(static_cast<void*>(actor), 0, sizeof(*actor));
        actor->inuse = 1;
        actor->ent = ent;
        ent->actor = actor;
        sentient_s* sentient = Bare(team, ent);
        actor->sentient = sentient;
        const float radians = yaw * 3.14159265f / 180.0f;
        actor->vLookForward[0] = cosf(radians);
        actor->vLookForward[1] = sinf(radians);
        actor->eState[0] = AIS_EXPOSED;
        actor->weaponName = static_cast<uint16_t>(SL_GetString("rifle", 0, SCRIPTINSTANCE_SERVER));
        ent->health = ent->maxHealth = 100;
        Actor_UpdateEyeInformation(actor);
        return actor;
    }

    // A sentient for the entity (a new one by default) that is neither an actor nor a player's.
    sentient_s* Bare(team_t team, gentity_s* ent = nullptr, float x = 0.0f, float y = 0.0f)
    {
        if (!ent)
        {
            ent = G_Spawn();
            const float origin[3] = {x, y, 0.0f};
            G_SetOrigin(ent, origin);
        }
        sentient_s* sentient = Sentient_Alloc();
        sentient->ent = ent;
        ent->sentient = sentient;
        sentient->eTeam = team;
        sentient->maxVisibleDist = 8192.0f;
        sentient->attackerAccuracy = 1.0f;
        return sentient;
    }

    static int Slot(const sentient_s* s) { return static_cast<int>(s - g_sentients); }
    static sentient_info_t& Info(actor_s* actor, const sentient_s* s) { return actor->sentientInfo[Slot(s)]; }

    // Advances the level time; the eyes are refreshed at the new time as the game's frame does.
    static void At(int time) { level.time = time; }

    static int CallsOf(const char* name)
    {
        int count = 0;
        for (int i = 0; i < com_callTraceCount; ++i)
            count += std::strcmp(com_callTrace[i], name) == 0;
        return count;
    }

    std::unique_ptr<CMB_Map> map_;
    float knots_[2][2] = {{0.0f, 0.5f}, {1.0f, 0.5f}};
    WeaponDef weapons_[2]{};
    WeaponDef* savedDefs_[2]{};
    unsigned int savedLast_ = 0;
};
