// Actor spawners: map entries that stay in the world as invisible, non-solid entities and make live actors
// as copies of themselves when script asks; their drop to the floor at game start, the reasons a spawn is
// refused, and the test whether the player could see an actor standing at a point.
#include "ai/ai_spawn.h"

#include "ai/actor.h"
#include "ai/actor_events.h"
#include "ai/ai_actor.h"
#include "ai/ai_level.h"
#include "ai/ai_path.h"
#include "ai/ai_senses.h"
#include "ai/ai_sentient.h"
#include "ai/ai_threat.h"
#include "ai/sentient_local.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "game/g_client.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"

#include <cstddef>

namespace
{
constexpr scriptInstance_t G_SCRIPT = SCRIPTINSTANCE_SERVER;
constexpr int SPAWNFLAG_SPAWNER = 0x1;
constexpr int SPAWNFLAG_PERFECT_INFO = 0x8;
// Blocked by solid and by the parts of the world that stop sight.
constexpr int SPAWN_SIGHT_CONTENTS = 0x1801;
// 0.828 of the distance, squared: farther than that into the fog nothing is seen.
constexpr float SPAWN_FOG_SCALE_SQ = 0.685584f;

// Fractions of the actor box: its centre line at 80, 50 and 20 percent of its height, then the four top
// corners and the four bottom corners.
constexpr float g_vSpawnCheckPoints[11][3] = {
    {0.5f, 0.5f, 0.8f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.2f}, {0.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f},
    {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
};

const char* SpawnerName(const gentity_s* ent)
{
    return ent->targetname ? SL_ConvertToString(ent->targetname, G_SCRIPT) : "<unnamed>";
}

int ActorsInUse()
{
    int count = 0;
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
    {
        if (level.actors[i].inuse)
            ++count;
    }
    return count;
}
} // namespace

int SP_actor_spawner(gentity_s* pEnt)
{
    pEnt->clipmask = 0;
    pEnt->r.contents = 0;
    pEnt->r.svFlags = SVF_NOCLIENT;
    pEnt->s.eType = ET_ACTOR_SPAWNER;
    pEnt->spawner.timestamp = -1;
    pEnt->spawner.team = TEAM_FREE;
    if (!pEnt->count)
    {
        // A spawner makes one actor unless its map entry gives a count, which the entry's own parse has
        // stored already (a "count" of 0 makes none).
        pEnt->count = 1;
        for (int i = 0; i < level.spawnVar.numSpawnVars; ++i)
        {
            if (!I_stricmp(level.spawnVar.spawnVars[i][0], "count"))
            {
                pEnt->count = 0;
                break;
            }
        }
    }
    return 1;
}

void G_DropActorSpawnersToFloor()
{
    // The drop passes through doors and other movable blockers.
    int contents[MAX_GENTITIES];
    for (int i = 0; i < level.num_entities; ++i)
    {
        gentity_s* ent = &g_entities[i];
        if (!ent->r.inuse)
            continue;
        contents[i] = ent->r.contents;
        if (Path_IsDynamicBlockingEntity(ent))
            ent->r.contents = 0;
    }
    for (int i = 0; i < level.num_entities; ++i)
    {
        gentity_s* ent = &g_entities[i];
        if (!ent->r.inuse || ent->s.eType != ET_ACTOR_SPAWNER)
            continue;
        const float origin[3] = {ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]};
        if (Actor_droptofloor(ent))
        {
            Com_Printf(CON_CHANNEL_AI, "^3Spawner at (%g %g %g) is in solid\n", origin[0], origin[1],
                       origin[2]);
            // Shown to clients, so that the misplaced spawner can be found.
            ent->r.svFlags &= ~SVF_NOCLIENT;
        }
    }
    for (int i = 0; i < level.num_entities; ++i)
    {
        gentity_s* ent = &g_entities[i];
        if (ent->r.inuse)
            ent->r.contents = contents[i];
    }
}

int PointCouldSeeSpawn(const float* vEyePos, const float* vSpawnPos, int iIgnoreEnt1, int iIgnoreEnt2)
{
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = vEyePos[i] - vSpawnPos[i];
    if (SPAWN_FOG_SCALE_SQ * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) > level.fFogOpaqueDistSqrd)
        return 0;
    int hit = 0;
    for (const float(&fraction)[3] : g_vSpawnCheckPoints)
    {
        float point[3];
        for (int i = 0; i < 3; ++i)
            point[i] = vSpawnPos[i] + actorMins[i] + (actorMaxs[i] - actorMins[i]) * fraction[i];
        // The blocker of one trace is tried first by the next.
        SV_SightTracePoint(&hit, vEyePos, point, iIgnoreEnt1, iIgnoreEnt2, SPAWN_SIGHT_CONTENTS, nullptr, 0);
        if (!hit)
            return 1;
    }
    return 0;
}

gentity_s* SpawnActor(gentity_s* ent, unsigned int targetname, enumForceSpawn force, int getEnemyInfo)
{
    if (ai_disableSpawn->current.enabled)
    {
        Com_DPrintf(CON_CHANNEL_AI, "Attempted spawn prevented by ai_disableSpawn.\n");
        return nullptr;
    }
    if (!ent->count)
    {
        Com_DPrintf(CON_CHANNEL_AI, "^3Warning: SpawnActor( %s ) failed due to 0 count.\n", SpawnerName(ent));
        return nullptr;
    }
    if (level.script_ai_limit && ActorsInUse() > level.script_ai_limit)
        return nullptr;
    if (force == FORCESPAWN_NONE)
    {
        if (SpotWouldTelefrag(ent))
        {
            Com_DPrintf(CON_CHANNEL_AI, "^3couldn't spawn from %s because spawnpoint would telefrag\n",
                        SpawnerName(ent));
            return nullptr;
        }
        // While the level or a saved game loads the player may not be placed yet.
        if (level.loading == LOADING_DONE)
        {
            gentity_s* player = G_GetPlayer(0);
            if (!player)
            {
                Scr_Error(G_SCRIPT, "Attempt to spawn actor before player setup.", false);
                return nullptr;
            }
            if (player->sentient)
            {
                float eye[3];
                Sentient_GetEyePosition(player->sentient, eye);
                if (PointCouldSeeSpawn(eye, ent->r.currentOrigin, player->s.number, ent->s.number))
                {
                    Com_DPrintf(CON_CHANNEL_AI,
                                "^3couldn't spawn from %s because player can see spawnpoint\n",
                                SpawnerName(ent));
                    return nullptr;
                }
            }
        }
    }

    gentity_s* spawned = G_Spawn();
    G_DuplicateEntityFields(spawned, ent);
    G_DuplicateScriptFields(spawned, ent);
    Scr_SetString(&spawned->targetname, targetname, G_SCRIPT);
    spawned->spawnflags &= ~SPAWNFLAG_SPAWNER;
    if (!SP_actor(spawned))
    {
        Com_DPrintf(CON_CHANNEL_AI, "^3couldn't spawn from %s because there are no free actors\n",
                    SpawnerName(ent));
        return nullptr;
    }
    actor_s* actor = spawned->actor;
    if (ent->spawnflags & SPAWNFLAG_PERFECT_INFO)
    {
        for (sentient_s* other = Sentient_FirstSentient(-1); other; other = Sentient_NextSentient(other, -1))
            Actor_GetPerfectInfo(actor, other);
    }
    Actor_FinishSpawning(actor);
    if (getEnemyInfo)
    {
        // Teammates in actor order, each record taken only when strictly later: the most recent record
        // of each sentient among those who talk to the new actor wins, the earliest of them on a tie.
        const int team = actor->sentient->eTeam;
        for (actor_s* mate = Actor_FirstActor(1 << team); mate; mate = Actor_NextActor(mate, 1 << team))
        {
            if (mate == actor)
                continue;
            for (int slot = 0; slot < MAX_SENTIENTS; ++slot)
                SentientInfo_Copy(actor, mate, slot);
        }
    }
    Actor_UpdateSight(actor);
    Actor_UpdateThreat(actor);
    Actor_InitAnimScript(actor);
    Scr_AddEntity(spawned, G_SCRIPT);
    Scr_Notify(ent, scr_const.spawned, 1);
    if (ent->count > 0)
        --ent->count;
    return spawned;
}
