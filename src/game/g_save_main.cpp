// The main state of a save's server body: the level state (segment 2), the world's records (segment 3),
// the script variables (segment 4) and the animation and client state (segment 5), and the load that
// clears the running game and rebuilds it from them in the order 2, 4, 3, 5.
#include "game/g_save_game.h"

#include "ai/actor.h"
#include "ai/ai_scr_fields.h"
#include "ai/ai_sentient.h"
#include "ai/ai_threat.h"
#include "ai/ai_turret.h"
#include "anim/dobj.h"
#include "anim/xanim_save.h"
#include "bgame/bg_fire.h"
#include "bgame/bg_weapons_def.h"
#include "client/client.h"
#include "collision/cm_world.h"
#include "collision/sv_world.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "game/g_client.h"
#include "game/g_configstring_index.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_frame_services.h"
#include "game/g_handle.h"
#include "game/g_hudelem.h"
#include "game/g_level_change.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_missile_steer.h"
#include "game/g_model.h"
#include "game/g_random.h"
#include "game/g_save_fields.h"
#include "game/g_save_memory.h"
#include "game/g_save_records.h"
#include "game/g_save_state.h"
#include "game/g_targets.h"
#include "game/g_timed_damage.h"
#include "game_physics/destructible.h"
#include "game_physics/game_physics.h"
#include "game_script/scr_data.h"
#include "render/render.h"
#include "script/scr_gamevars.h"
#include "script/scr_main.h"
#include "script/scr_saverestore.h"
#include "server/sv_game.h"
#include "server/sv_local.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cstddef>
#include <cstring>

namespace
{
// The width is fixed at 4 bytes, and count runs over consecutive members from m on, not over the
// elements of one array. HUD_FLOATS(elem.x, 3), for example, stores the 4-byte values at offsets
// +0, +4 and +8 from elem.x. Unlike SAVE_INTS, this row carries no enumeration range, so a value
// such as elem.type has to be checked after the read.
#define HUD_INTS(m, count)                                                                                   \
    {                                                                                                        \
        int(offsetof(game_hudelem_s, m)), 4, count, SM_INT, SF_NONE, nullptr, 0, 0                           \
    }
#define HUD_FLOATS(m, count)                                                                                 \
    {                                                                                                        \
        int(offsetof(game_hudelem_s, m)), 4, count, SM_FLOAT, SF_NONE, nullptr, 0, 0                         \
    }
#define HUD_BYTES(m, count)                                                                                  \
    {                                                                                                        \
        int(offsetof(game_hudelem_s, m)), 1, count, SM_BYTES, SF_NONE, nullptr, 0, 0                         \
    }
// Because one row can cover several neighbouring members, the table depends on the declared order
// of game_hudelem_s. A member moved or inserted inside a run would be stored in place of another,
// perhaps with the wrong kind. The colours are bytes, so their order in memory is kept as it is.
const saveMember_t hudelemMembers[] = {
    HUD_INTS(elem.type, 1),
    HUD_FLOATS(elem.x, 3),
    HUD_INTS(elem.targetEntNum, 1),
    HUD_FLOATS(elem.fontScale, 2),
    HUD_INTS(elem.fontScaleStartTime, 5),
    HUD_BYTES(elem.color, 8),
    HUD_INTS(elem.fadeStartTime, 11),
    HUD_FLOATS(elem.fromX, 2),
    HUD_INTS(elem.fromAlignOrg, 6),
    HUD_FLOATS(elem.value, 1),
    HUD_INTS(elem.text, 1),
    HUD_FLOATS(elem.sort, 1),
    HUD_BYTES(elem.glowColor, 4),
    HUD_INTS(elem.fxBirthTime, 6),
    HUD_INTS(clientNum, 3),
};
#undef HUD_INTS
#undef HUD_FLOATS
#undef HUD_BYTES
// A table with only its end marker: a HUD element has no references to turn into numbers, and
// nothing follows its record.
const saveField_t noFields[] = {{0, SF_NONE}};
// With no checkPlain function here, the values of an element are judged by G_LoadHudElems once the
// record has been decoded.
const saveRecordDesc_t hudelemDesc = {
    "game_hudelem_s", int(sizeof(game_hudelem_s)),
    hudelemMembers,   int(sizeof(hudelemMembers) / sizeof(hudelemMembers[0])),
    noFields,         nullptr,
    nullptr};

// The highest skill a save may hold, itself included: G_LoadLevelState accepts 0 to 3.
constexpr int MAX_GAME_SKILL = 3;
constexpr int SAVED_DVAR_FLAG = 0x1000;

MemoryFile* ServerFile(SaveGame* save)
{
    return SaveMemory_GetServerMemoryFile(save);
}

void WriteFloats(const float* v, int count, SaveGame* save)
{
    // No count goes into the save, so the matching ReadFloats call has to name the same number of
    // values.
    for (int i = 0; i < count; ++i)
        G_SaveWriteFloat(v[i], save);
}

void ReadFloats(float* v, int count, SaveGame* save)
{
    for (int i = 0; i < count; ++i)
        v[i] = G_SaveReadFloat(save);
}

void G_SaveWorldRecords(SaveGame* save)
{
    // The pieces carry no tags or lengths that the loader could search by. G_LoadWorldRecords must
    // therefore read them in exactly this order, and a piece added here needs its reader at the
    // same place there.
    WritePathNodes(save);
    G_SaveWriteInt(level.num_entities, save);
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        if (!g_entities[i].r.inuse)
            continue;
        // Each record is preceded by its slot, as free slots are left out. With slots 0, 1 and 5
        // in use the save holds 0, record, 1, record, 5, record, -1.
        G_SaveWriteInt(i, save);
        WriteEntity(&g_entities[i], save);
    }
    // Ends the entity list. G_LoadEntities stops at any negative number, which can't be a slot.
    G_SaveWriteInt(-1, save);
    WriteBadPlaces(save);
    // Only client slot 0 is stored. Without a client array the list is just the -1 below, which
    // G_LoadClients reads as empty.
    if (level.clients)
    {
        G_SaveWriteInt(0, save);
        WriteClient(&level.clients[0], save);
    }
    G_SaveWriteInt(-1, save);
    // These arrays are walked over their full size even when the level has none, with null passed
    // for each slot. The loader makes the same number of calls, so no count or slot number is
    // needed.
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
        WriteActor(level.actors ? &level.actors[i] : nullptr, save);
    for (int i = 0; i < MAX_SENTIENTS; ++i)
        WriteSentient(level.sentients ? &level.sentients[i] : nullptr, save);
    for (int i = 0; i < MAX_VEHICLES; ++i)
        WriteVehicle(level.vehicles ? &level.vehicles[i] : nullptr, save);
    G_SaveCurveInfo(save);
    G_SaveVehicleInfo(save);
    for (int i = 0; i < MAX_TURRETS; ++i)
        WriteTurretInfo(level.turrets ? &level.turrets[i] : nullptr, save);
    WriteActorCorpses(save);
    Destructible_SaveDestructibles(ServerFile(save));
    WriteThreatBiasGroups(save);
    WriteAIEventListeners(save);
    // The pending triggers are packed from index 0, so a count in front is enough and no slot
    // numbers are stored.
    G_SaveWriteInt(level.pendingTriggerListSize, save);
    // The live record doubles as the work copy, since no member has to be cleared before it is
    // written.
    for (int i = 0; i < level.pendingTriggerListSize; ++i)
        G_WriteStruct(&triggerInfoDesc, &level.pendingTriggerList[i], &level.pendingTriggerList[i], save);
    G_SaveWeaponCue(save);
    Missile_SaveAttractors(ServerFile(save));
    BG_SaveFlameSystem(ServerFile(save));
    G_SaveLevelBGS(save);
    G_SaveTimedDamage(ServerFile(save));
}

// Rebuilds the free list from the slots the save left free, in slot order.
void G_RebuildFreeList()
{
    // Needs the entity count and the in-use flags that G_LoadEntities has just restored. Slot 0 is
    // never put on the list, nor is a slot at or above the count. With a count of 6 and slots 0, 1
    // and 3 in use, the list becomes 2, 4, 5, with firstFreeEnt at 2 and lastFreeEnt at 5.
    level.firstFreeEnt = nullptr;
    level.lastFreeEnt = nullptr;
    for (int i = 1; i < level.num_entities; ++i)
    {
        gentity_s* ent = &g_entities[i];
        if (ent->r.inuse)
            continue;
        // Drops any link left in the slot, so that the last entry ends the list; the next free
        // slot found fills it in.
        ent->nextFree = nullptr;
        if (level.lastFreeEnt)
            level.lastFreeEnt->nextFree = ent;
        else
            level.firstFreeEnt = ent;
        level.lastFreeEnt = ent;
    }
}

} // namespace

// Reads the count and the slot list written by G_SaveWorldRecords. Slots that the list does not
// name are not touched here, which is why G_LoadMainState frees the entities beforehand.
void G_LoadEntities(SaveGame* save)
{
    // Checked before it is stored: the shutdown after a refused load frees the slots below the count.
    const int numEntities = G_SaveReadInt(save);
    if (numEntities < 1 || numEntities > MAX_GENTITIES)
        G_SaveBad();
    level.num_entities = numEntities;
    // One below the first slot, so that entity 0 passes the test for rising order.
    int last = -1;
    for (;;)
    {
        const int entnum = G_SaveReadInt(save);
        if (entnum < 0)
            break;
        if (entnum >= MAX_GENTITIES)
            Com_Error(ERR_DROP, "G_LoadGame: entitynum out of range (%i, MAX = %i)", entnum, MAX_GENTITIES);
        // Slots come once each, in order, and below the entity count unless it is the world.
        if (entnum <= last || (entnum >= level.num_entities && entnum != ENTITYNUM_WORLD))
            G_SaveBad();
        last = entnum;
        gentity_s* ent = &g_entities[entnum];
        ReadEntity(ent, save);
        // Only slots in use are written, so a record that comes back as free contradicts its place
        // in the list. Below the entity count, G_RebuildFreeList would also hand that slot out
        // again.
        if (!ent->r.inuse)
            G_SaveBad();
    }
}

void G_LoadClients(SaveGame* save)
{
    // There is one client slot: a list naming it twice is refused like any other bad record order.
    bool read = false;
    for (;;)
    {
        const int clientnum = G_SaveReadInt(save);
        if (clientnum < 0)
            return;
        if (clientnum >= MAX_GAME_CLIENTS)
            Com_Error(ERR_DROP, "G_LoadGame: clientnum out of range");
        // A client record is refused too when this level has no client array to hold it.
        if (read || !level.clients)
            G_SaveBad();
        // The entity's in-use flag is passed along, so the entities must have been read before the
        // clients.
        ReadClient(&level.clients[clientnum], save, g_entities[clientnum].r.inuse);
        read = true;
    }
}

namespace
{
// The entities, actors, sentients, vehicles and turrets refer to each other by number, each record on its own: a
// load keeps only records whose owners agree, since the level's frames and its shutdown go from one to the
// other without a test (an actor's entity, a sentient's entity, an entity's actor, sentient, vehicle and
// turret). A sentient handle (an actor's favourite enemy, a turret's detaching sentient, a node's owner)
// names a sentient in use: the frames read the sentient's entity through it, and a freed sentient has
// none, as freeing one empties its handles.
void CheckLoadedOwners()
{
    // From the entity's side: its actor must be in use, name this entity and share its sentient,
    // where both may be null. The sentient must name the entity back, a turret need only be in
    // use, and a vehicle knows its entity by number, hence the comparison with i.
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        const gentity_s& ent = g_entities[i];
        if (!ent.r.inuse)
            continue;
        if ((ent.actor &&
             (!ent.actor->inuse || ent.actor->ent != &ent || ent.actor->sentient != ent.sentient)) ||
            (ent.sentient && (!ent.sentient->inuse || ent.sentient->ent != &ent)) ||
            (ent.pTurretInfo && !ent.pTurretInfo->inuse) ||
            (ent.scr_vehicle && ent.scr_vehicle->entNum != i))
            G_SaveBad();
    }
    // The first loop cannot see a record that no entity names. If actors 2 and 5 both claim entity
    // 40 and that entity names actor 2, entity 40 passes above, and it is actor 5 that is refused
    // here.
    for (int i = 0; level.actors && i < MAX_GAME_ACTORS; ++i)
    {
        const actor_s& actor = level.actors[i];
        if (actor.inuse && (!actor.ent || !actor.ent->r.inuse || actor.ent->actor != &actor))
            G_SaveBad();
    }
    for (int i = 0; level.sentients && i < MAX_SENTIENTS; ++i)
    {
        const sentient_s& sentient = level.sentients[i];
        if (sentient.inuse &&
            (!sentient.ent || !sentient.ent->r.inuse || sentient.ent->sentient != &sentient))
            G_SaveBad();
        if (!sentient.inuse && g_sentientsHandleList[i].infoIndex)
            G_SaveBad();
    }
}

// An entity and its destructible record name each other: the entity's think and its freeing go from one
// to the other without a test.
void CheckLoadedDestructibles()
{
    // Goes from the records to the entities first; records marked free are skipped, as they have
    // no entity to look up.
    Destructible* table = Destructible_ServerTable();
    for (int slot = 0; slot < DESTRUCTIBLE_TABLE_SIZE; ++slot)
    {
        const Destructible& d = table[slot];
        if (d.entNum == DESTRUCTIBLE_FREE_ENTNUM)
            continue;
        const gentity_s& ent = g_entities[d.entNum];
        if (!ent.r.inuse || ent.destructible != &d)
            G_SaveBad();
    }
    // The other direction finds two entities sharing one record. If entities 7 and 9 both point at
    // a record whose entNum is 7, the record passes above and entity 9 is refused here.
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        const gentity_s& ent = g_entities[i];
        if (ent.r.inuse && ent.destructible && ent.destructible->entNum != i)
            G_SaveBad();
    }
}

void G_LoadWorldRecords(SaveGame* save)
{
    // Follows the order of G_SaveWorldRecords piece by piece. Between the reads stand steps that
    // take nothing from the save, and each of them must stay behind the records it works on.
    ReadPathNodes(save);
    G_LoadEntities(save);
    ReadBadPlaces(save);
    G_RebuildFreeList();
    G_LoadClients(save);
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
        ReadActor(level.actors ? &level.actors[i] : nullptr, save);
    for (int i = 0; i < MAX_SENTIENTS; ++i)
        ReadSentient(level.sentients ? &level.sentients[i] : nullptr, save);
    for (int i = 0; i < MAX_VEHICLES; ++i)
        ReadVehicle(level.vehicles ? &level.vehicles[i] : nullptr, save);
    G_LoadCurveInfo(save);
    G_LoadVehicleInfo(save);
    VEH_CountVehicles();
    for (int i = 0; i < MAX_TURRETS; ++i)
        ReadTurretInfo(level.turrets ? &level.turrets[i] : nullptr, save);
    // Has to wait for the turrets, the last of the five kinds it compares. Until then a reference
    // may point at a slot whose own record has not been read yet.
    CheckLoadedOwners();
    ReadActorCorpses(save);
    // The save holds no corpse count, so the full table is counted here; G_LoadGame prunes the
    // corpses at the end of the load.
    level.actorCorpseCount = MAX_ACTOR_CORPSES;
    Destructible_LoadDestructibles(ServerFile(save));
    CheckLoadedDestructibles();
    ReadThreatBiasGroups(save);
    ReadAIEventListeners(save);
    const int triggers = G_SaveReadInt(save);
    // Checked before it becomes the list size, because the loop below writes that many records
    // into a fixed array.
    if (triggers < 0 || triggers > MAX_TRIGGER_NOTIFIES)
        G_SaveBad();
    level.pendingTriggerListSize = triggers;
    for (int i = 0; i < triggers; ++i)
    {
        trigger_info_t& t = level.pendingTriggerList[i];
        G_ReadStruct(&triggerInfoDesc, &t, save);
        if (t.entnum >= MAX_GENTITIES || t.otherEntnum >= MAX_GENTITIES)
            G_SaveBad();
    }
    G_LoadWeaponCue(save);
    // Takes no save and has no counterpart in G_SaveWorldRecords, so it does not move the read
    // position.
    G_LoadTargets();
    Missile_LoadAttractors(ServerFile(save));
    BG_LoadFlameSystem(ServerFile(save));
    G_LoadLevelBGS(save);
    G_LoadTimedDamage(ServerFile(save));
}
// Four words of 32 bits, so 128 part bits for each object, or 16 bytes in the save.
constexpr int HIDE_PART_WORDS = 4;

void WriteHidePartBits(const DObj_s* obj, SaveGame* save)
{
    unsigned int bits[HIDE_PART_WORDS];
    DObjGetHidePartBits(obj, bits);
    for (const unsigned int word : bits)
    {
        // Splits the word by shifts, so the stored order does not depend on the machine:
        // 0x01020304 is written as 01 02 03 04.
        const uint8_t bytes[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8),
                                  uint8_t(word)};
        SaveMemory_SaveWrite(bytes, sizeof(bytes), save, true);
    }
}

void ReadHidePartBits(DObj_s* obj, SaveGame* save)
{
    uint32_t bits[HIDE_PART_WORDS];
    for (uint32_t& word : bits)
    {
        uint8_t bytes[4];
        SaveMemory_LoadRead(bytes, sizeof(bytes), save, true);
        // The bytes are widened to unsigned before the shift. A first byte of 0x80 moved up by 24
        // as a plain int would run into the sign bit.
        word = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    }
    DObjSetHidePartBits(obj, bits);
}

// The animation state of every entity with an animated object; the reader visits the same slots.
void G_SaveEntityAnimations(SaveGame* save)
{
    // Neither a slot number nor a count is written. An object present on only one side, when
    // saving or when loading, would make the reader take the following data for the wrong entity.
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        if (!g_entities[i].r.inuse)
            continue;
        const DObj_s* obj = Com_GetServerDObj(i);
        if (!obj)
            continue;
        XAnimSaveAnimTree(obj, ServerFile(save));
        WriteHidePartBits(obj, save);
    }
}

void G_LoadEntityAnimations(SaveGame* save)
{
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        gentity_s* ent = &g_entities[i];
        if (!ent->r.inuse)
            continue;
        // The order matters: a missing actor model is replaced first, then the object is brought
        // up to date with the model, and only then is it fetched to receive its animation tree and
        // hidden parts.
        G_CheckEntityDefaultModel(ent);
        G_DObjUpdate(ent);
        DObj_s* obj = Com_GetServerDObj(i);
        if (!obj)
            continue;
        XAnimLoadAnimTree(obj, ServerFile(save));
        ReadHidePartBits(obj, save);
    }
}
} // namespace

// ---- segment 2 ----

void G_SaveHudElems(SaveGame* save)
{
    // Free elements are left out, so each record follows its 2-byte slot number. Elements 0 and 3
    // in use give 0, record, 3, record, -1.
    for (int i = 0; i < MAX_GAME_HUDELEMS; ++i)
    {
        if (g_hudelems[i].elem.type == HE_TYPE_FREE)
            continue;
        G_SaveWriteShort(i, save);
        G_WriteStruct(&hudelemDesc, &g_hudelems[i], &g_hudelems[i], save);
    }
    G_SaveWriteShort(-1, save);
}

void G_LoadHudElems(SaveGame* save)
{
    // The save names only the elements in use, so the others have to be emptied here.
    std::memset(g_hudelems, 0, sizeof(g_hudelems));
    for (;;)
    {
        const int slot = G_SaveReadShort(save);
        if (slot == -1)
            break;
        if (slot < 0 || slot >= MAX_GAME_HUDELEMS)
            G_SaveBad();
        game_hudelem_s& hud = g_hudelems[slot];
        G_ReadStruct(&hudelemDesc, &hud, save);
        // The table stores these as plain integers, so their ranges are tested here. The cast
        // catches negative types as well: -1 becomes 4294967295, far above HE_TYPE_WAYPOINT.
        if (unsigned(hud.elem.type) > unsigned(HE_TYPE_WAYPOINT) || hud.clientNum < 0 ||
            hud.clientNum >= MAX_GENTITIES || hud.elem.targetEntNum < 0 ||
            hud.elem.targetEntNum >= MAX_GENTITIES)
        {
            // The bad element already stands in g_hudelems, and G_SaveBad does not return, so the
            // table is emptied before the refusal.
            std::memset(g_hudelems, 0, sizeof(g_hudelems));
            G_SaveBad();
        }
    }
}

void G_SaveLevelState(SaveGame* save)
{
    // The values follow one another without names or tags. Any change of order, width or number
    // here must be made in G_LoadLevelState as well.
    G_SaveWriteInt(level.time, save);
    G_SaveWriteInt(level.framenum, save);
    G_SaveWriteInt(level.framePos, save);
    G_SaveWriteInt(level.script_ai_limit, save);
    G_SaveWriteShort(level.soundAliasFirst, save);
    G_SaveWriteShort(level.soundAliasLast, save);
    G_SaveWriteInt(level.changelevel, save);
    G_SaveWriteInt(level.exitTime, save);
    G_SaveWriteInt(level.savepersist, save);
    G_SaveWriteInt(level.bMissionSuccess, save);
    G_SaveWriteInt(level.bMissionFailed, save);
    G_SaveWriteInt(level.scriptPrintChannel, save);
    // The whole buffer is stored, whatever the length of the name, so the loader can read a fixed
    // number of bytes.
    SaveMemory_SaveWrite(g_nextMap, sizeof(g_nextMap), save, true);
    WriteFloats(level.compassMapUpperLeft, 2, save);
    WriteFloats(level.compassMapWorldSize, 2, save);
    WriteFloats(level.compassNorth, 2, save);
    G_SaveWriteInt(level.bPlayerIgnoreRadiusDamageLatched, save);
    for (const unsigned int word : gPlayerWeaponsUsed)
        G_SaveWriteInt(int(word), save);
    Dvar_SaveDvars(ServerFile(save), SAVED_DVAR_FLAG);
    G_SaveHudElems(save);
    G_SaveWriteFloat(level.fFogOpaqueDist, save);
    G_SaveWriteFloat(level.fFogOpaqueDistSqrd, save);
    G_SaveWriteInt(level.bDrawCompassFriendlies, save);
    G_SaveWriteInt(Dvar_GetInt("sv_gameskill"), save);
    G_SaveWriteInt(g_player_maxhealth->current.integer, save);
    Sentient_WriteGlob(save);
    // The game's random generator goes on after a load as it would have after the save: every shot,
    // dodge and pick of a loaded game is then the saved game's, whatever seed the loading level began with.
    G_SaveWriteInt(static_cast<int>(G_GetRandomSeed()), save);
}

void G_LoadLevelState(SaveGame* save)
{
    level.time = G_SaveReadInt(save);
    level.framenum = G_SaveReadInt(save);
    level.framePos = G_SaveReadInt(save);
    level.script_ai_limit = G_SaveReadInt(save);
    // The server and physics clocks are set to the restored level time, so that the three agree
    // from here on.
    svs.time = level.time;
    Phys_LevelLoaded(level.time);
    if (svs.clients)
    {
        // The remembered command times were measured on the clock that has just been replaced, so
        // they are reset.
        for (int i = 0; i < sv_maxclients->current.integer; ++i)
            svs.clients[i].lastUsercmd.serverTime = 0;
    }
    // The cast undoes any sign extension of the 2-byte value. An index of 40000 is stored as
    // 0x9C40, which read as signed is -25536; the cast makes it 40000 again.
    level.soundAliasFirst = uint16_t(G_SaveReadShort(save));
    level.soundAliasLast = uint16_t(G_SaveReadShort(save));
    level.changelevel = G_SaveReadInt(save);
    level.exitTime = G_SaveReadInt(save);
    level.savepersist = G_SaveReadInt(save);
    level.bMissionSuccess = G_SaveReadInt(save);
    level.bMissionFailed = G_SaveReadInt(save);
    level.scriptPrintChannel = G_SaveReadInt(save);
    // Read into a local buffer and ended by force, since bytes from a file need not contain a
    // terminator, and only then passed on as a string.
    char nextMap[sizeof(g_nextMap)];
    SaveMemory_LoadRead(nextMap, sizeof(nextMap), save, true);
    nextMap[sizeof(nextMap) - 1] = 0;
    G_SetNextMap(nextMap);
    ReadFloats(level.compassMapUpperLeft, 2, save);
    ReadFloats(level.compassMapWorldSize, 2, save);
    ReadFloats(level.compassNorth, 2, save);
    level.bPlayerIgnoreRadiusDamageLatched = G_SaveReadInt(save);
    for (unsigned int& word : gPlayerWeaponsUsed)
        word = unsigned(G_SaveReadInt(save));
    Dvar_LoadDvars(ServerFile(save));
    G_LoadHudElems(save);
    level.fFogOpaqueDist = G_SaveReadFloat(save);
    level.fFogOpaqueDistSqrd = G_SaveReadFloat(save);
    level.bDrawCompassFriendlies = G_SaveReadInt(save);
    const int skill = G_SaveReadInt(save);
    const int maxHealth = G_SaveReadInt(save);
    // Both values are judged before either is set, so a refusal here leaves the two dvars without
    // the bad numbers. The health limit must be at least 1.
    if (skill < 0 || skill > MAX_GAME_SKILL || maxHealth <= 0)
        G_SaveBad();
    // Set after Dvar_LoadDvars, so these stored values stand even if the dvar section also held
    // the same dvars.
    Dvar_SetIntByName("sv_gameskill", skill);
    Dvar_SetInt(g_player_maxhealth, maxHealth);
    Sentient_ReadGlob(save);
    G_srand(static_cast<unsigned int>(G_SaveReadInt(save)));
}

// ---- segment 3 pieces ----

void G_SaveWeaponCue(SaveGame* save)
{
    // The number is the entity's slot plus one, with zero for an empty handle: entity 12 is stored
    // as 13. The array has a fixed length, so no count is written.
    for (const EntHandle& handle : level.droppedWeaponCue)
        G_SaveWriteInt(handle.number, save);
}

void G_LoadWeaponCue(SaveGame* save)
{
    for (EntHandle& handle : level.droppedWeaponCue)
    {
        const int number = G_SaveReadInt(save);
        // MAX_GENTITIES itself is allowed because the number is one above the slot; it means the
        // last entity, MAX_GENTITIES - 1.
        if (number < 0 || number > MAX_GENTITIES)
            Com_Error(ERR_DROP, "\x15G_LoadWeaponCue: entity out of range (%i)", number);
        if (number)
            handle.setEnt(&g_entities[number - 1]);
    }
}

// ---- the whole body ----

void G_SaveMainState(bool savegame, SaveGame* save)
{
    SaveMemory_StartSegment(save, 2, true);
    G_SaveLevelState(save);

    // Runs before the records, whose thread references are stored as numbers. The script section
    // itself is written only after them, in segment 4.
    Scr_SavePre(SCRIPTINSTANCE_SERVER, 1);
    SaveMemory_StartSegment(save, 3, true);
    G_SaveWorldRecords(save);

    SaveMemory_StartSegment(save, 4, true);
    Scr_SavePost(ServerFile(save), SCRIPTINSTANCE_SERVER);

    SaveMemory_StartSegment(save, 5, true);
    G_SaveEntityAnimations(save);
    Scr_SaveShutdown(SCRIPTINSTANCE_SERVER, savegame);
    SV_BeginSaveGame();
    // The main thread is held until the client's part is written.
    struct EndSaveGuard
    {
        // A destructor releases the main thread on each way out of the function, also when an
        // error unwinds it during the client's part.
        ~EndSaveGuard() { SV_EndSaveGame(); }
    } endSave;
    const bool active = clientUIActives[0].active;
    // Tells the loader whether the three client pieces follow; without it an inactive client would
    // leave the loader reading data that was never written.
    G_SaveWriteByte(active, save);
    if (active)
    {
        CL_ArchiveClientState(0, ServerFile(save), 6);
        CL_ArchiveServerCommands(0, ServerFile(save));
        SV_SaveServerCommands(0, save);
    }
}

void G_SaveState(bool savegame, SaveGame* save)
{
    // Comes ahead of the main state. G_LoadMainState goes straight to segment 2 and reads nothing
    // of it.
    G_SaveInitState(save);
    G_SaveMainState(savegame, save);
}

void G_LoadMainState(SaveGame* save)
{
    // The running game is cleared while its script system still exists. Shutting that system down
    // first would take away what the script data held by entities, HUD elements and paths refers
    // to.
    G_FreeEntities();
    HudElem_DestroyAll();
    G_FreePathnodesScriptInfo();
    G_FreeVehiclePathsScriptInfo();
    Actor_ClearThreatBiasGroups();
    Scr_ShutdownSystem(SCRIPTINSTANCE_SERVER, 1, 1);
    level.initializing = 1;

    SaveMemory_MoveToSegment(save, 2, true);
    G_LoadLevelState(save);

    // Segment 4 is read ahead of segment 3, against the order of writing: the records name their
    // threads by number, and Scr_LoadPre must have loaded the script objects before those numbers
    // can be turned into references.
    SaveMemory_MoveToSegment(save, 4, true);
    Scr_LoadPre(SCRIPTINSTANCE_SERVER, 1, ServerFile(save));
    // The section's save-id map holds a reference to each of its objects until the load ends, and the
    // records read take more for their threads: a later segment refused lets them go, or the shutdown of the
    // failed load, which leaves its records unfreed, cannot free the objects.
    G_SaveForgetLoadedThreads();
    struct LoadShutdownGuard
    {
        bool armed = true;
        ~LoadShutdownGuard()
        {
            if (!armed)
                return;
            // The threads still held by the records are given back first, while the save-id map
            // that Scr_LoadShutdown ends is still there.
            G_SaveReleaseLoadedThreads();
            Scr_LoadShutdown(SCRIPTINSTANCE_SERVER);
        }
    } loadShutdown;

    SaveMemory_MoveToSegment(save, 3, true);
    G_LoadWorldRecords(save);

    SaveMemory_MoveToSegment(save, 5, true);
    G_LoadEntityAnimations(save);
    if (G_SaveReadByte(save))
    {
        // These calls must match the order in G_SaveMainState. CL_ArchiveClientState serves both
        // directions and gets the same arguments as when saving.
        CL_ArchiveClientState(0, ServerFile(save), 6);
        CL_LoadServerCommands(0, save);
        SV_LoadServerCommands(0, save);
    }
    // The closing segment that G_WriteGame starts after the server state.
    SaveMemory_MoveToSegment(save, -1, true);
    // Disarmed before the regular ending below. Otherwise the guard would run Scr_LoadShutdown a
    // second time on leaving the function.
    loadShutdown.armed = false;
    G_SaveForgetLoadedThreads();
    Scr_LoadShutdown(SCRIPTINSTANCE_SERVER);
    G_LocateGameData();
    level.initializing = 0;
}

void G_CheckEntityDefaultModel(gentity_s* e)
{
    // Only actors and their corpses fall back to the default model; other entities keep a bad
    // model as it is.
    if (!e->model || !G_XModelBad(e->model) || (e->s.eType != ET_ACTOR && e->s.eType != ET_ACTOR_CORPSE))
        return;
    Com_Printf(CON_CHANNEL_FILES,
               "WARNING: actor model '%s' couldn't be found! switching to default actor model.\n",
               SL_ConvertToString(G_ModelName(e->model), SCRIPTINSTANCE_SERVER));
    // The replacement is made for the model index and not for this entity alone.
    G_OverrideModel(e->model, "defaultactor");
}

void G_UpdateAllEntities()
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        gentity_s* ent = &g_entities[i];
        // The record restores only the flag that the entity was linked. Linking it again enters it
        // into the world, which G_LoadGame has prepared with CM_LinkWorld.
        if (ent->r.inuse && ent->r.linked)
            SV_LinkEntity(ent);
    }
}

void G_LoadGame(int ignored, SaveGame* save)
{
    Com_Printf(CON_CHANNEL_FILES, "=== G_LoadGame ===\n");
    // A movie queued by the game left behind belongs to it, not to the one loaded.
    R_Cinematic_UnsetNextPlayback();
    // The tests on the header stand before G_LoadMainState, so a save refused by them has not yet
    // cost the running game its state.
    const SaveHeader* header = SaveMemory_GetHeader(save);
    if (header->isUsingScriptChecksum)
    {
        int checksum[3];
        Scr_GetChecksum(checksum, SCRIPTINSTANCE_SERVER);
        if (std::memcmp(checksum, header->scrCheckSum, sizeof(checksum)) != 0)
            Com_Error(ERR_DROP, "\x15G_LoadGame: savegame '%s' was saved with different script files\n%s",
                      header->filename, header->buildNumber);
    }
    // The field is not compared with a sum computed here: zero passes, and any other value is
    // taken as corruption.
    if (header->saveCheckSum)
        G_SaveError(ERR_DROP, SAVE_ERROR_CORRUPT_SAVE, "\x15The save file has become corrupted.\n");
    G_LoadMainState(save);
    SaveMemory_FinalizeLoad(save);
    // Keeps the seed restored by the load. Any random number drawn while the world and entities
    // are linked would otherwise shift the sequence that the saved game is to continue.
    const unsigned int seed = G_GetRandomSeed();
    CM_LinkWorld();
    G_UpdateAllEntities();
    G_srand(seed);
    const int clientNum = G_GetFirstConnectedLocalClient();
    // A negative number means that no local client is connected, and then there is no view to set
    // up.
    if (clientNum >= 0 && level.clients)
    {
        gclient_s* client = &level.clients[clientNum];
        // The current command is fetched before the delta angles are worked out, replacing the one
        // that came with the client's record.
        SV_GetUsercmd(clientNum, &client->sess.cmd);
        InitClientDeltaAngles(client);
    }
    G_PruneLoadedCorpses();
    ++save_runCounts.loaded;
}
