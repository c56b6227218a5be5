// A level with a floor, game variables, a few weapons with accuracy graphs, actors and a player, for the
// actors' accuracy, shooting and bad places.
#pragma once

#include "tests/game/g_script_fixture.h"

#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_badplace.h"
#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_random.h"
#include "script/scr_stringlist.h"
#include "server/sv_local.h"
#include "tests/collision/cm_fixture.h"
#include "tests/support/static_pools.h"
#include "tools/cm_builder.h"

#include <cstring>
#include <memory>

// Builds the small world that actor combat tests run in and takes it down again. SetUp restarts
// the dvars and commands, installs a one-box map, swaps the global weapon table for the fixture's
// own and clears the global actor and sentient pools. Tests then place figures with Actor and
// Player, which tie entity and sentient to each other, and pick an enemy with Target. The globals
// point into members of the fixture while a test runs, so TearDown has to put the weapon table
// back.
class CombatTest : public GameScriptTest
{
  protected:
    // These index both defs_ and bg_weaponDefs; slot 0 is the weapon named "none".
    static constexpr int W_RIFLE = 1;
    static constexpr int W_MINE = 2;
    static constexpr int W_NOGRAPH = 3;
    static constexpr int W_COUNT = 4;

    void SetUp() override
    {
        GameScriptTest::SetUp();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        SV_RegisterDvars();
        G_RegisterDvars();
        BG_RegisterDvars();
        // The box's top face is at z 0, so an actor placed at z 0 stands on it.
        map_ = CMB_Build(OneBox(-4096, -4096, -16, 4096, 4096, 0));
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();

        savedLast_ = bg_lastParsedWeaponIndex;
        static const char* const names[W_COUNT] = {"none", "rifle", "mine", "nograph"};
        for (int i = 0; i < W_COUNT; ++i)
        {
            saved_[i] = bg_weaponDefs[i];
            defs_[i] = {};
            defs_[i].szInternalName = names[i];
            bg_weaponDefs[i] = &defs_[i];
        }
        // The last index is inclusive: four weapons give 3.
        bg_lastParsedWeaponIndex = W_COUNT - 1;
        // The shoot tests use the mine to count hits and misses without a fire event being added
        // to the shooter.
        defs_[W_MINE].weapType = WEAPTYPE_MINE;
        for (int w : {W_RIFLE, W_MINE})
            for (int t = 0; t < WEAP_ACCURACY_COUNT; ++t)
            {
                // Both weapons share the rows of knots_, so changing a knot changes both. At 1000
                // units of 4000 the graph is read at 0.25, halfway between 1 and 0.5, giving the
                // 0.75 the shoot test counts on. W_NOGRAPH keeps a null pointer and a count of 0.
                defs_[w].accuracyGraphKnots[t] = knots_[t];
                defs_[w].accuracyGraphKnotCount[t] = 3;
            }

        std::memset(static_cast<void*>(g_actors), 0, sizeof(g_actors));
        std::memset(static_cast<void*>(g_sentients), 0, sizeof(g_sentients));
        level.actors = g_actors;
        level.sentients = g_sentients;
        Path_InitBadPlaces();
        // A fixed seed makes every run draw the same numbers; tests that predict a draw seed again
        // themselves.
        G_srand(12345);
    }

    void TearDown() override
    {
        Path_ShutdownBadPlaces();
        // The entries point into defs_, which dies with the fixture, so the saved pointers must
        // return before that.
        for (int i = 0; i < W_COUNT; ++i)
            bg_weaponDefs[i] = saved_[i];
        bg_lastParsedWeaponIndex = savedLast_;
        CM_Shutdown();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
        // The hunk each set-up reserves goes back with the rest of physical memory.
        StaticPools_ResetPhysicalMemory();
    }

    // An actor of the team standing at origin, eye 64 up, looking along +x, holding the weapon.
    actor_s* Actor(float x, float y, float z, team_t team = TEAM_AXIS, int weapon = W_RIFLE)
    {
        gentity_s* ent = G_Spawn();
        actor_s* actor = &g_actors[actorCount_];
        // Sentient 0 is kept for the player, so the first actor pairs g_actors[0] with
        // g_sentients[1].
        sentient_s* sentient = &g_sentients[1 + actorCount_];
        ++actorCount_;
        actor->inuse = 1;
        actor->ent = ent;
        actor->sentient = sentient;
        actor->accuracy = 1.0f;
        actor->playerSightAccuracy = 1.0f;
        actor->badPlaceAwareness = 1.0f;
        // An actor shoots once per level time, so -1 keeps a first shot at time 0 from counting as
        // already fired.
        actor->lastShotTime = -1;
        actor->stateLevel = 0;
        actor->eState[0] = AIS_EXPOSED;
        // The actor holds its weapon as a script string of the name, not as an index.
        actor->weaponName = static_cast<uint16_t>(SL_GetString(defs_[weapon].szInternalName, 0, SV));
        actor->vLookForward[0] = 1.0f;
        // Facing +x with +z up, the right-hand side is -y.
        actor->vLookRight[1] = -1.0f;
        actor->vLookUp[2] = 1.0f;
        sentient->inuse = true;
        sentient->ent = ent;
        sentient->eTeam = team;
        sentient->attackerAccuracy = 1.0f;
        ent->actor = actor;
        ent->sentient = sentient;
        ent->r.mins[0] = ent->r.mins[1] = -15.0f;
        ent->r.maxs[0] = ent->r.maxs[1] = 15.0f;
        // The top lies 4 units under the eye, so a level line between two actors' eyes passes over
        // the box; the melee test raises it to 70.
        ent->r.maxs[2] = 60.0f;
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        // Linking takes the box and origin as they are now, so a test that changes either must
        // link again.
        SV_LinkEntity(ent);
        // Without a model the eye is 64 units above the origin, cached as a think would.
        Actor_UpdateEyeInformation(actor);
        return actor;
    }

    // The player standing at origin with the view 60 up.
    sentient_s* Player(float x, float y, float z)
    {
        // The player is always entity 0 and sentient 0, so a second call moves the same player.
        // Unlike Actor, this does not link the entity into the world.
        gentity_s* ent = &g_entities[0];
        ent->client = &client_;
        playerState_s* ps = &client_.ps;
        ps->viewHeightCurrent = 60.0f;
        ps->origin[0] = x;
        ps->origin[1] = y;
        ps->origin[2] = z;
        ent->r.mins[0] = ent->r.mins[1] = -15.0f;
        ent->r.maxs[0] = ent->r.maxs[1] = 15.0f;
        ent->r.maxs[2] = 70.0f;
        G_SetOrigin(ent, ps->origin);
        sentient_s* sentient = &g_sentients[0];
        sentient->inuse = true;
        sentient->ent = ent;
        sentient->eTeam = TEAM_ALLIES;
        sentient->attackerAccuracy = 1.0f;
        ent->sentient = sentient;
        return sentient;
    }

    // The target may be a plain entity without a sentient.
    static void Target(actor_s* self, gentity_s* target) { self->sentient->targetEnt.setEnt(target); }

    // Graph: 1 at 0 units, 0.5 at 2000, 0 at 4000 (both types).
    float knots_[2][3][2] = {{{0.0f, 1.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}},
                             {{0.0f, 1.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}}};
    WeaponDef defs_[W_COUNT]{};
    WeaponDef* saved_[W_COUNT]{};
    int savedLast_ = 0;
    int actorCount_ = 0;
    gclient_s client_{};
    // Owns the map that CMB_Install was given by raw pointer, so it must last until CM_Shutdown.
    std::unique_ptr<CMB_Map> map_;
};
