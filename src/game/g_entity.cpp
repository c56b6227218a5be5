// The entity table's lifecycle over g_entities: slots handed out from the high-water mark or, once
// entities have been freed, from the oldest freed slot first, and freeing in the order that keeps every
// reference to the entity from outliving it.
#include "game/g_entity.h"

#include "ai/actor.h"
#include "ai/actor_local.h"
#include "ai/actor_turret.h"
#include "ai/ai_actor.h"
#include "ai/ai_badplace.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/ai_turret.h"
#include "game/g_configstring_index.h"
#include "game/g_link.h"
#include "game/g_missile_steer.h"
#include "game/g_scr_entity.h"
#include "game/g_server.h"
#include "game/g_targets.h"
#include "game_physics/destructible.h"
#include "game_script/gscr_camera.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "vehicle/veh_local.h"

#include "anim/xanim.h"
#include "anim/xmodel_trace.h"
#include "bgame/bg_public.h"
#include "collision/sv_world.h"
#include "core/com_config.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "core/telemetry.h"
#include "ik/ik.h"
#include "script/scr_error.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"
#include "server/sv_world_data.h"

#include <cstring>

namespace
{
// Takes a slot from blank to running and back. Spawning draws on the free list or the level's
// entity count and ends in the initializer. Freeing releases the attached animation, AI, vehicle
// and script state, queues the slot and zeroes it, so a reused slot reaches the initializer blank
// apart from its use count. Searches and listings walk up to that count and skip slots whose
// r.inuse is clear, since freeing does not lower it.
constexpr scriptInstance_t G_STRINGS = SCRIPTINSTANCE_SERVER;
// The telemetry counter of the entity high-water mark.
constexpr int BLACKBOX_ENTITY_COUNT = 24;

int G_EntityNum(const gentity_s* ent)
{
    return static_cast<int>(ent - g_entities);
}

// Whether a builtin of the server instance is running, so that a script error unwinds into the
// interpreter; anywhere else a terminal script error would stop the program instead of ending the level.
bool G_InScriptCall()
{
    const scrVmPub_t& vm = gScrVmPub[G_STRINGS];
    return (vm.function_count || vm.debugCode) && !gScrVarPub[G_STRINGS].evaluate &&
           !gScrCompilePub[G_STRINGS].script_loading;
}

void G_LocateEntities()
{
    // Runs again whenever the entity count grows. Player states sit inside the client records,
    // hence the address of the first ps with the client stride.
    SV_LocateGameData(g_entities, level.num_entities, sizeof(gentity_s),
                      level.clients ? &level.clients[0].ps : nullptr, sizeof(gclient_s), level.actors,
                      sizeof(actor_s));
}

void G_QueueFreeEntity(gentity_s* ed)
{
    // Appending at the tail makes reuse first in, first out: slots freed as 5, then 9 are handed
    // out as 5, then 9. An empty list has a null tail, and the slot then becomes the head as well.
    if (level.lastFreeEnt)
        level.lastFreeEnt->nextFree = ed;
    else
        level.firstFreeEnt = ed;
    level.lastFreeEnt = ed;
    ed->nextFree = nullptr;
}
} // namespace

bool G_StringIs(unsigned int stringValue, const char* text)
{
    // Zero means no string, and a lookup that finds nothing also gives zero; without the first
    // test an unset field would match a text that was never made into a string.
    return stringValue && stringValue == SL_FindString(text, G_STRINGS);
}

void G_InitGentity(gentity_s* e)
{
    e->nextFree = nullptr;
    e->r.inuse = 1;
    // Scr_SetString takes a reference of its own for the field, so the one SL_GetString returned
    // is dropped afterwards; keeping it would leak a count with each spawn.
    const unsigned int noclass = SL_GetString("noclass", 0, G_STRINGS);
    Scr_SetString(&e->classname, noclass, G_STRINGS);
    SL_RemoveRefToString(G_STRINGS, noclass);
    e->s.number = G_EntityNum(e);
    e->r.eventType = 0;
    e->r.eventTime = 0;
    e->birthTime = level.time;
    e->angleLerpRate = 540.0f;
    e->physObjId = 0;
}

gentity_s* G_Spawn()
{
    gentity_s* e;
    if (level.firstFreeEnt)
    {
        e = level.firstFreeEnt;
        level.firstFreeEnt = e->nextFree;
        // Taking the last slot must clear the tail too. Otherwise the next free would chain its
        // slot behind an entity in use and leave the head null, so that slot would not be handed
        // out.
        if (!level.firstFreeEnt)
            level.lastFreeEnt = nullptr;
        e->nextFree = nullptr;
    }
    else
    {
        // The count is also the next unused number: at 1,021 that slot is still given out and the
        // count becomes 1,022, at which the next call without a freed slot fails.
        if (level.num_entities >= G_SPAWNABLE_ENTITY_LIMIT)
        {
            G_PrintEntities();
            if (G_InScriptCall())
                Scr_Error("G_Spawn: no free entities", true);
            Com_Error(ERR_DROP, "\x15G_Spawn: no free entities");
        }
        e = &g_entities[level.num_entities];
        ++level.num_entities;
        Blackbox_HighWaterMark(BLACKBOX_ENTITY_COUNT, level.num_entities);
        G_LocateEntities();
    }
    G_InitGentity(e);
    return e;
}

void G_EntUnlinkFree(gentity_s* ent)
{
    if (ent->scripted)
    {
        MT_Free(ent->scripted, sizeof(animscripted_s), G_STRINGS);
        ent->scripted = nullptr;
    }
    G_EntUnlink(ent);
}

void G_FreeEntity(gentity_s* ed)
{
    const int number = G_EntityNum(ed);
    // A second free would queue the slot twice and hand it out to two owners.
    if (!ed->r.inuse)
        Com_Error(ERR_DROP, "\x15G_FreeEntity: entity %i is not in use", number);

    // The links a dynamic blocker cut are joined again, so no count outlives the entity.
    if (Path_IsDynamicBlockingEntity(ed))
        Path_ConnectPathsForEntity(ed);
    if (ed->flags & FL_BADPLACE_VOLUME)
        Path_RemoveBadPlaceEntity(ed);
    G_EntUnlinkFree(ed);
    // Each unlink takes the child off tagChildren, so no child keeps a pointer to the freed slot.
    while (ed->tagChildren)
        G_EntUnlinkFree(ed->tagChildren);
    SV_UnlinkEntity(ed);
    // The cached tag matrices are keyed by entity number, which the slot's next owner will share;
    // a stale key would hand it this entity's matrix.
    if (level.cachedTagMat.entnum == number)
        level.cachedTagMat.entnum = ENTITYNUM_NONE;
    if (level.cachedEntTargetTagMat.entnum == number)
        level.cachedEntTargetTagMat.entnum = ENTITYNUM_NONE;
    // The tree is reached through the DObj, so it is cleared before the DObj is freed; the
    // entity's own tree is released after both.
    if (XAnimTree_s* tree = SV_DObjGetTree(ed))
        XAnimClearTree(tree);
    Com_SafeServerDObjFree(number);
    if (ed->pAnimTree)
    {
        Com_XAnimFreeSmallTree(ed->pAnimTree);
        ed->pAnimTree = nullptr;
    }
    // A sentient's release clears the references to its entity itself.
    if (ed->actor)
        Actor_Free(ed->actor);
    if (ed->sentient)
        Sentient_Free(ed->sentient);
    else
        G_FreeEntityRefs(ed);
    Actor_EventListener_RemoveEntity(number);
    if (ed->flags & FL_AI_TURRET)
    {
        for (actor_s* actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1))
            if (actor->pTurret == ed)
                Actor_StopUseTurret(actor);
    }
    if (ed->s.eType == ET_ACTOR_CORPSE)
        ActorCorpse_Free(ed);
    if (ed->pTurretInfo)
        G_FreeTurret(ed);
    if (ed->scr_vehicle)
        G_FreeVehicle(ed);
    if (ed->destructible)
    {
        Destructible_FreeDestructible(ed->destructible);
        ed->destructible = nullptr;
    }
    if (ed->classname && ed->classname == scr_const.script_camera)
        G_ScrCamFree(ed);
    EntHandleDissociate(ed);
    Scr_FreeEntity(ed);

    // Saved across the memset and stored back one higher, so successive owners of one slot carry
    // different counts: an entity with 4 leaves 5 for the next.
    const int useCount = ed->s.lerp.useCount;
    // Slot 0 stays off the free list. The memset below does not break the list, because a new
    // tail's nextFree is null anyway.
    if (number >= G_FIRST_SPAWNED_ENTITY)
        G_QueueFreeEntity(ed);
    IK_FreeEntity(number);
    std::memset(static_cast<void*>(ed), 0, sizeof(*ed));
    ed->s.lerp.useCount = useCount + 1;
}

void G_FreeEntityDelay(gentity_s* ed)
{
    if (!g_scr_data.delete_)
        return;
    Scr_FreeThread(Scr_ExecEntThread(ed, g_scr_data.delete_, 0), SCRIPTINSTANCE_SERVER);
}

void G_FreeEntityRefs(gentity_s* ed)
{
    const int number = G_EntityNum(ed);
    // Only an entity flagged as ground pays for a scan of the table, which resets each in-use
    // entity still standing on this number.
    if (ed->flags & FL_GROUND_ENT)
    {
        for (int i = 0; i < level.num_entities; ++i)
        {
            gentity_s* other = &g_entities[i];
            if (other->r.inuse && other->s.groundEntityNum == number)
                other->s.groundEntityNum = ENTITYNUM_NONE;
        }
    }
    if ((ed->flags & FL_CURSOR_HINT_ENT) && g_entities[0].r.inuse && g_entities[0].client &&
        g_entities[0].client->ps.cursorHintEntIndex == number)
        g_entities[0].client->ps.cursorHintEntIndex = ENTITYNUM_NONE;
    G_FreeVehicleRefs(ed);
    if (ed->flags & FL_MISSILE_ATTRACTOR)
        Missile_FreeAttractorRefs(ed);
    if (ed->flags & FL_TARGET)
        Targ_Remove(ed);
}

void G_FreeAllEntityRefs()
{
    if (level.actors)
        for (int i = 0; i < MAX_GAME_ACTORS; ++i)
            if (level.actors[i].inuse)
                Actor_ClearPileUp(&level.actors[i]);
    for (EntHandle& cue : level.droppedWeaponCue)
        cue.setEnt(nullptr);
    Targ_RemoveAll();
}

bool G_EntityInUse(gentity_s* ent)
{
    return ent->r.inuse != 0;
}

gentity_s* G_Find(gentity_s* from, int fieldofs, unsigned short match)
{
    // Passing the last result back in continues the search: after entity 7 it starts at 8, so
    // repeated calls visit each match once, in number order.
    const int start = from ? G_EntityNum(from) + 1 : 0;
    for (int i = start; i < level.num_entities; ++i)
    {
        gentity_s* ent = &g_entities[i];
        if (!ent->r.inuse)
            continue;
        uint16_t value;
        std::memcpy(&value, reinterpret_cast<const char*>(ent) + fieldofs, sizeof(value));
        if (value && value == match)
            return ent;
    }
    return nullptr;
}

void G_PrintEntities()
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        const gentity_s* ent = &g_entities[i];
        if (!ent->r.inuse)
            continue;
        const char* type = BG_GetEntityTypeName(ent->s.eType);
        const char* classname = SL_ConvertToString(ent->classname, G_STRINGS);
        const float* origin = ent->r.currentOrigin;
        if (ent->model && G_StringIs(ent->classname, "script_model"))
            Com_Printf(CON_CHANNEL_SERVER,
                       "%4i: Type: %s, Class: %s, model '%s', origin: %6.1f %6.1f %6.1f\n", i, type,
                       classname, XModelGetName(G_GetModel(ent->model)), origin[0], origin[1], origin[2]);
        else
            Com_Printf(CON_CHANNEL_SERVER, "%4i: Type: %s, Class: %s, origin: %6.1f %6.1f %6.1f\n", i, type,
                       classname, origin[0], origin[1], origin[2]);
    }
}

namespace
{
// A trajectory that stays where it is, and the current value it gives.
void G_SetAtRest(trajectory_t& tr, float* current, const float* value)
{
    // Base and current value are written together with a zero delta and no time, so evaluating the
    // trajectory at any moment gives the same value as the current field.
    tr.trType = TR_STATIONARY;
    tr.trTime = 0;
    tr.trDuration = 0;
    for (int i = 0; i < 3; ++i)
    {
        tr.trBase[i] = value[i];
        tr.trDelta[i] = 0.0f;
        current[i] = value[i];
    }
}
} // namespace

void G_SetOrigin(gentity_s* ent, const float* origin)
{
    G_SetAtRest(ent->s.lerp.pos, ent->r.currentOrigin, origin);
}

void G_SetAngle(gentity_s* ent, const float* angles)
{
    G_SetAtRest(ent->s.lerp.apos, ent->r.currentAngles, angles);
}

void G_SetConstString(unsigned short* to, const char* from)
{
    // Storing zero drops the old reference. The one SL_GetString returns is then kept by the field
    // itself, so unlike in G_InitGentity none is removed.
    Scr_SetString(to, 0, G_STRINGS);
    *to = static_cast<unsigned short>(SL_GetString(from, 0, G_STRINGS));
}

const char* G_GetEntityTypeName(const gentity_s* ent)
{
    static const char* const names[] = {
        "ET_GENERAL",        "ET_PLAYER",      "ET_PLAYER_CORPSE", "ET_ITEM",         "ET_MISSILE",
        "ET_INVISIBLE",      "ET_SCRIPTMOVER", "ET_SOUND_BLEND",   "ET_FX",           "ET_LOOP_FX",
        "ET_PRIMARY_LIGHT",  "ET_MG42",        "ET_PLANE",         "ET_VEHICLE",      "ET_VEHICLE_COLLMAP",
        "ET_VEHICLE_CORPSE", "ET_ACTOR",       "ET_ACTOR_SPAWNER", "ET_ACTOR_CORPSE", "ET_EVENTS",
    };
    // Tested first because G_TempEntity adds the event number to ET_EVENTS, so the type alone
    // would not tell a temporary entity apart.
    if (G_StringIs(ent->classname, "tempEntity"))
        return "TEMP_ENTITY";
    const int type = ent->s.eType;
    return type < static_cast<int>(sizeof(names) / sizeof(names[0])) ? names[type] : "ET_EVENTS";
}
