// Arbitrary bytes as the world's records of a save's server body: entities (each after its slot number),
// the client, actors, sentients, turrets, the bad places, the AI event listeners, the actor corpses and
// the animation info, each led by a byte choosing the record. Every reference must come out null or inside
// its pool.
#include "ai/actor_local.h"
#include "ai/ai_badplace.h"
#include "ai/ai_turret.h"
#include "ai/sentient_local.h"
#include "bgame/bg_animation.h"
#include "core/com_print.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_handle.h"
#include "game/g_local.h"
#include "game/g_save_fields.h"
#include "game/g_save_memory.h"
#include "game/g_save_records.h"
#include "game_script/scr_data.h"
#include "script/scr_memorytree.h"
#include "tests/support/save_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// Runs one fuzz input through the server's save readers as a free sequence of records, in whatever
// order and number the bytes ask for. The engine is started once per process, while strings,
// handles and the record pools are reset on each run before the input is wrapped as a committed
// save. A loop then takes a selector byte, calls the matching reader and, for most records, tests
// the result with the InPool overloads or a range check. A failed test traps, which ends the
// process on that input, while an engine error thrown by a reader is caught and ends the run
// normally.
bool InPool(const gentity_s* ent)
{
    return !ent || (ent >= g_entities && ent < g_entities + MAX_GENTITIES);
}

// For pools other than g_entities the caller passes the array and its length. Null passes, and the
// end is exclusive: pool + count itself is refused.
template <typename T> bool InPool(const T* p, const T* pool, int count)
{
    return !p || (p >= pool && p < pool + count);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        Com_InitHunkMemory();
        MemFile_AllocSaveBuffer(true);
        MT_Init(SCRIPTINSTANCE_SERVER);
        started = true;
    }
    Fuzz_ResetServerStrings();
    MT_Init(SCRIPTINSTANCE_SERVER);
    EntHandle::Init();
    SentientHandle::Init();
    // Slots as a load meets them before their records are read: zeroed, their numbers among the rest.
    std::memset(static_cast<void*>(g_entities), 0, sizeof(g_entities));
    std::memset(static_cast<void*>(g_clients), 0, sizeof(g_clients));
    std::memset(static_cast<void*>(g_actors), 0, sizeof(g_actors));
    std::memset(static_cast<void*>(g_sentients), 0, sizeof(g_sentients));
    // Static storage outlives the run, so it is cleared each time like the global pools.
    static TurretInfo turrets[MAX_TURRETS];
    std::memset(static_cast<void*>(turrets), 0, sizeof(turrets));
    std::memset(static_cast<void*>(g_badplaces), 0, sizeof(g_badplaces));
    // The level must point at the same arrays the checks below measure against, or a good
    // reference would trap.
    level.clients = g_clients;
    level.actors = g_actors;
    level.sentients = g_sentients;
    level.turrets = turrets;

    SaveGame* save = SaveStream_FeedCommittedSave(data, size);
    try
    {
        ComErrorSite site;
        // The loop has no exit of its own, as each break leaves only the switch. A run ends when a
        // read throws ComErrorUnwind, or at a trap.
        for (;;)
        {
            // Only the low four bits choose: 0x13 gives 3, a sentient. Values 9 to 15 use up their
            // byte and read nothing more.
            switch (G_SaveReadByte(save) & 15)
            {
            case 0:
            {
                // The cast comes before the remainder because a short of -1 would otherwise give
                // slot -1, ahead of the array. As uint16_t it is 65535, and the remainder stays in
                // range.
                const int slot = uint16_t(G_SaveReadShort(save)) % MAX_GENTITIES;
                gentity_s* ent = &g_entities[slot];
                ReadEntity(ent, save);
                if (!InPool(ent->chain) || !InPool(ent->activator) || !InPool(ent->tagChildren) ||
                    !InPool(ent->client, g_clients, MAX_GAME_CLIENTS) ||
                    !InPool(ent->actor, g_actors, MAX_GAME_ACTORS) ||
                    !InPool(ent->sentient, g_sentients, MAX_SENTIENTS) ||
                    ent->handler >= ENTITY_HANDLER_COUNT)
                    __builtin_trap();
                // An entity may have no tagInfo, so that is tested before its links are followed.
                if (ent->tagInfo && (!InPool(ent->tagInfo->parent) || !InPool(ent->tagInfo->next)))
                    __builtin_trap();
                break;
            }
            case 1:
                ReadClient(&g_clients[0], save, 0);
                // The record went into slot 0, so clientNum has to be 0 whatever the input held.
                if (!InPool(g_clients[0].pHitHitEnt) || g_clients[0].ps.clientNum != 0)
                    __builtin_trap();
                break;
            case 2:
            {
                actor_s* actor = &g_actors[0];
                ReadActor(actor, save);
                // A count may equal the maximum, hence > here where an index would need >=.
                if (!InPool(actor->ent) || !InPool(actor->sentient, g_sentients, MAX_SENTIENTS) ||
                    !InPool(actor->pPileUpActor, g_actors, MAX_GAME_ACTORS) ||
                    actor->iPotentialCoverNodeCount > MAX_POTENTIAL_COVER_NODES)
                    __builtin_trap();
                break;
            }
            case 3:
                ReadSentient(&g_sentients[0], save);
                if (!InPool(g_sentients[0].ent) || !InPool(g_sentients[0].lastAttacker))
                    __builtin_trap();
                break;
            case 4:
                ReadTurretInfo(&turrets[0], save);
                break;
            case 5:
                ReadBadPlaces(save);
                for (const badplace_t& badplace : g_badplaces)
                {
                    // The volume is looked at only for brush bad places.
                    if (badplace.type == BADPLACE_BRUSH && !InPool(badplace.parms.brush.volume))
                        __builtin_trap();
                }
                break;
            case 6:
                ReadAIEventListeners(save);
                break;
            case 7:
                ReadActorCorpses(save);
                for (const corpseInfo_t& corpse : g_scr_data.actorCorpseInfo)
                {
                    // Here -1 is accepted besides the real entity slots.
                    if (corpse.entnum < -1 || corpse.entnum >= MAX_GENTITIES)
                        __builtin_trap();
                }
                break;
            case 8:
                G_LoadLevelBGS(save);
                for (const actorInfo_t& info : level_bgs.actorinfo)
                {
                    // Unlike a corpse's entnum, -1 is refused for both numbers. The name must hold
                    // a zero byte within its own array, so memchr is bounded by its size.
                    if (info.actorNum < 0 || info.actorNum >= MAX_ANIM_ACTORINFO || info.entityNum < 0 ||
                        info.entityNum >= MAX_GENTITIES || !std::memchr(info.name, 0, sizeof(info.name)))
                        __builtin_trap();
                }
                break;
            default:
                break;
            }
        }
    }
    catch (const ComErrorUnwind&)
    {
        // The flag outlives the run, so it is cleared before the next input.
        com_errorEntered = 0;
    }
    return 0;
}
