// The records of a save's world segment: entities, the player's client, actors, sentients, script
// vehicles, turrets, path nodes, bad places, threat-bias groups, AI event listeners and actor corpses,
// each through its stored layout. Every number read that indexes into the game is bounded, so a bad save
// is refused before it can reach past a table.
#include "game/g_save_records.h"

#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_badplace.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/ai_turret.h"
#include "ai/sentient_local.h"
#include "bgame/bg_animation.h"
#include "bgame/bg_items.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "game/g_events.h"
#include "game/g_local.h"
#include "game/g_save_memory.h"
#include "game/g_spawn_funcs.h"
#include "game_script/scr_data.h"
#include "server/sv_game.h"
#include "server/sv_local.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cstring>

namespace
{
// ---- the unions of an entity, stored through the member its kind uses ----

bool IsVehicleType(int eType)
{
    // WriteEntityUnions and ReadEntityUnions both ask this for the un2 member, and LerpUnionDesc
    // falls back on it, so a vehicle type added here changes both layouts at once.
    return eType == ET_PLANE || eType == ET_VEHICLE || eType == ET_VEHICLE_COLLMAP ||
           eType == ET_VEHICLE_CORPSE;
}

// The type-specific part of the entity state. Event entities hold only 32-bit words there, which the
// destructible-hit member covers whole.
const saveRecordDesc_t* LerpUnionDesc(int eType)
{
    // Event types are an open range starting at ET_EVENTS, not single values, so they are caught
    // by a comparison before the switch.
    if (eType >= ET_EVENTS)
        return &LerpEntityStateDestructibleHitDesc;
    switch (eType)
    {
    case ET_PLAYER:
    case ET_PLAYER_CORPSE:
        return &LerpEntityStatePlayerDesc;
    case ET_ACTOR:
    case ET_ACTOR_SPAWNER:
    case ET_ACTOR_CORPSE:
        return &LerpEntityStateActorDesc;
    case ET_PRIMARY_LIGHT:
        return &LerpEntityStatePrimaryLightDesc;
    case ET_SOUND_BLEND:
        return &LerpEntityStateSoundBlendDesc;
    case ET_GENERAL: // a general entity may carry a missile's launch time or a custom explosion's start
    case ET_MISSILE:
        return &LerpEntityStateMissileDesc;
    case ET_LOOP_FX:
        return &LerpEntityStateLoopFxDesc;
    case ET_SCRIPTMOVER:
        return &LerpEntityStateScriptMoverDesc;
    case ET_MG42:
        return &LerpEntityStateTurretDesc;
    default:
        // Null means the type stores nothing for this union. Writer and reader both skip it then,
        // and no bytes stand for it in the save.
        return IsVehicleType(eType) ? &LerpEntityStateVehicleDesc : nullptr;
    }
}

// This kind is never written to the save. Both sides work it out again from the handler and the
// entity type, so those two fields must be restored before the union is read.
enum entityUnionKind_t
{
    EU_NONE,
    EU_ITEM,
    EU_SPAWNER,
    EU_TRIGGER,
    EU_MOVER,
    EU_MISSILE,
};

// The member of the entity's own union that its kind uses.
entityUnionKind_t EntityUnionKind(const gentity_s* ent)
{
    // The handler is asked first and wins over the type: an entity with EH_GRENADE counts as a
    // missile even when its type is ET_GENERAL. Triggers can be told by their handler alone, as no
    // entity type below leads to EU_TRIGGER.
    switch (ent->handler)
    {
    case EH_TRIGGER_MULTIPLE:
    case EH_TRIGGER_FRIENDLYCHAIN:
    case EH_TRIGGER_HURT_OFF:
    case EH_TRIGGER_HURT_ON:
    case EH_TRIGGER_DAMAGE:
    case EH_TRIGGER_USE:
        return EU_TRIGGER;
    case EH_SCRIPT_MOVER:
        return EU_MOVER;
    case EH_GRENADE:
    case EH_ROCKET:
    case EH_TIMED_OBJECT:
        return EU_MISSILE;
    case EH_DROPPED_ITEM:
    case EH_ITEM_SPAWNING:
    case EH_ITEM:
        return EU_ITEM;
    default:
        break;
    }
    // Reached when the handler settles nothing. Spawners are recognised only here, by type.
    switch (ent->s.eType)
    {
    case ET_ITEM:
        return EU_ITEM;
    case ET_MISSILE:
        return EU_MISSILE;
    case ET_SCRIPTMOVER:
        return EU_MOVER;
    case ET_ACTOR_SPAWNER:
        return EU_SPAWNER;
    default:
        return EU_NONE;
    }
}

// The stream order is model index, lerp member, un2 member, then the entity's own union. No tag
// goes in front of any of them, so ReadEntityUnions must make the same choices from r.bmodel,
// s.eType and the handler, or each later read starts at the wrong byte.
void WriteEntityUnions(const gentity_s* ent, SaveGame* save)
{
    // The two index forms have different widths, an int for a brush model and a short for an
    // xmodel, so the bmodel flag also decides how many bytes follow.
    if (ent->r.bmodel)
        G_SaveWriteInt(ent->s.index.brushmodel, save);
    else
        G_SaveWriteShort(ent->s.index.xmodel, save);
    if (const saveRecordDesc_t* desc = LerpUnionDesc(ent->s.eType))
        G_WriteStruct(desc, &ent->s.lerp.u, &ent->s.lerp.u, save);
    if (IsVehicleType(ent->s.eType))
        G_WriteStruct(&EntityStateVehicleDesc, &ent->s.un2.vehicleState, &ent->s.un2.vehicleState, save);
    else
        G_WriteStruct(&EntityStateAnimDesc, &ent->s.un2.anim, &ent->s.un2.anim, save);
    switch (EntityUnionKind(ent))
    {
    case EU_ITEM:
        // Both item elements are stored for an item, whatever they hold, so the reader needs no
        // count.
        G_WriteStruct(&item_ent_tDesc, &ent->item[0], &ent->item[0], save);
        G_WriteStruct(&item_ent_tDesc, &ent->item[1], &ent->item[1], save);
        break;
    case EU_SPAWNER:
        G_WriteStruct(&spawner_ent_tDesc, &ent->spawner, &ent->spawner, save);
        break;
    case EU_TRIGGER:
        G_WriteStruct(&trigger_ent_tDesc, &ent->trigger, &ent->trigger, save);
        break;
    case EU_MOVER:
        G_WriteStruct(&mover_ent_tDesc, &ent->mover, &ent->mover, save);
        break;
    case EU_MISSILE:
        G_WriteStruct(&missile_ent_tDesc, &ent->missile, &ent->missile, save);
        break;
    case EU_NONE:
        break;
    }
}

// The unions are zero from the record's read; only the member of the entity's kind is filled.
void ReadEntityUnions(gentity_s* ent, SaveGame* save)
{
    // The base record has already been read by ReadEntity, so bmodel, eType and handler hold the
    // saved values when they pick the layouts here.
    if (ent->r.bmodel)
        ent->s.index.brushmodel = G_SaveReadInt(save);
    else
        ent->s.index.xmodel = int16_t(G_SaveReadShort(save));
    // The type has not been through CheckEntity yet. A negative one matches no case and yields a
    // null layout, so it reads nothing here and is refused afterwards.
    if (const saveRecordDesc_t* desc = LerpUnionDesc(ent->s.eType))
        G_ReadStruct(desc, &ent->s.lerp.u, save);
    if (IsVehicleType(ent->s.eType))
        G_ReadStruct(&EntityStateVehicleDesc, &ent->s.un2.vehicleState, save);
    else
        G_ReadStruct(&EntityStateAnimDesc, &ent->s.un2.anim, save);
    switch (EntityUnionKind(ent))
    {
    case EU_ITEM:
        G_ReadStruct(&item_ent_tDesc, &ent->item[0], save);
        G_ReadStruct(&item_ent_tDesc, &ent->item[1], save);
        break;
    case EU_SPAWNER:
        G_ReadStruct(&spawner_ent_tDesc, &ent->spawner, save);
        break;
    case EU_TRIGGER:
        G_ReadStruct(&trigger_ent_tDesc, &ent->trigger, save);
        break;
    case EU_MOVER:
        G_ReadStruct(&mover_ent_tDesc, &ent->mover, save);
        break;
    case EU_MISSILE:
        G_ReadStruct(&missile_ent_tDesc, &ent->missile, save);
        break;
    case EU_NONE:
        break;
    }
}

// Valid numbers run from 0 to MAX_GENTITIES - 1, the positions of g_entities.
bool EntityNumberOk(int number)
{
    return number >= 0 && number < MAX_GENTITIES;
}

// Read as the stored integer: an enumeration holding a value outside its range may not be loaded.
bool TrajectoryTypeOk(const trType_t* trType)
{
    // The copy takes the width of an int from the enumeration, so it depends on trType_t being
    // stored at that width.
    int value;
    std::memcpy(&value, trType, sizeof(value));
    return value >= TR_STATIONARY && value < TR_COUNT;
}

// The members of an entity that the game uses as indexes without a test of its own.
void CheckEntity(const gentity_s* ent, int slot)
{
    // The stored number must equal the slot being filled, so a record cannot claim to be another
    // entity. A client pointer is accepted only in the first MAX_GAME_CLIENTS slots.
    if (ent->s.number != slot || ent->handler >= ENTITY_HANDLER_COUNT || ent->s.eType < 0 ||
        !EntityNumberOk(ent->s.groundEntityNum) || !EntityNumberOk(ent->s.otherEntityNum) ||
        !TrajectoryTypeOk(&ent->s.lerp.pos.trType) || !TrajectoryTypeOk(&ent->s.lerp.apos.trType) ||
        (ent->client && slot >= MAX_GAME_CLIENTS))
        G_SaveBad();
    // The trigger member shares its bytes with the item, mover, missile and spawner members, so
    // its index means something only when the kind is a trigger. Testing it for other kinds would
    // refuse good saves at random.
    if (EntityUnionKind(ent) == EU_TRIGGER && !EntityNumberOk(ent->trigger.singleUserEntIndex))
        G_SaveBad();
}

} // namespace

// Gives code outside this unit the same choice of layout that the entity records use. The result
// is null for a type without a type-specific part, so a caller must test it.
const saveRecordDesc_t* G_SaveLerpUnionDesc(int eType)
{
    return LerpUnionDesc(eType);
}

// ---- entities ----

void WriteEntity(gentity_s* ent, SaveGame* save)
{
    // The base record goes first because the reader needs its fields to decode all that follows:
    // the unions, the optional weapon pair and the disconnected links.
    G_WriteStruct(&gentityDesc, ent, ent, save);
    WriteEntityUnions(ent, save);
    // An entity without a weapon adds nothing here. The reader decides by the same field from the
    // image, so no flag is needed.
    if (ent->s.weapon)
    {
        WriteWeaponIndex(ent->s.weapon, save);
        G_SaveWriteInt(ent->s.weaponModel, save);
    }
    WriteEntityDisconnectedLinks(ent, save);
}

void ReadEntity(gentity_s* ent, SaveGame* save)
{
    // The slot comes from the pointer's position, so ent must be an element of g_entities.
    const int slot = int(ent - g_entities);
    G_ReadStruct(&gentityDesc, ent, save);
    ReadEntityUnions(ent, save);
    // The check runs before the fields are put to use below, but after the unions are read,
    // because it also tests trajectory types and a trigger's member.
    CheckEntity(ent, slot);
    // The weapon's model variant picks the entity's item (weapon + 128 x model) out of the item list.
    if (ent->s.weaponModel >= MAX_ITEM_MODELS)
        G_SaveBad();
    if (ent->s.weapon)
    {
        // Up to here the image's weapon serves only as a flag that a stored index follows. The
        // value kept is the one ReadWeaponIndex gives back, narrowed to the field's byte.
        ent->s.weapon = uint8_t(ReadWeaponIndex(save));
        G_SaveReadInt(save); // the image holds the weapon model already
    }
    // The values 0 and -1 pass through unchanged. Any other id, say 37, becomes 0, so the entity
    // does not carry on with a physics object id taken from the save.
    if (ent->physObjId != 0 && ent->physObjId != -1)
        ent->physObjId = 0;
    ReadEntityDisconnectedLinks(ent, save);
    // A sound with a notify string and a negative duration gets its event raised again, with the
    // saved alias index as the parameter.
    if (ent->snd_wait.notifyString && ent->snd_wait.duration < 0)
        G_AddEvent(ent, EV_SOUND_ALIAS_ADD_NOTIFY, ent->snd_wait.index);
}

// ---- the player's client ----

void WriteClient(gclient_s* cl, SaveGame* save)
{
    // The copy is static: the client record is one of the two largest records.
    static gclient_s copy;
    // Working on a copy lets the event queue be blanked for the save while the running client
    // keeps its own. Being static, the buffer is shared by all calls, so this must not run twice
    // at the same time.
    copy = *cl;
    std::memset(copy.ps.events, 0, sizeof(copy.ps.events));
    std::memset(copy.ps.eventParms, 0, sizeof(copy.ps.eventParms));
    // Both sequence counters are cleared together with the events, so the loaded client sees equal
    // counters and has no queued event to play.
    copy.ps.eventSequence = 0;
    copy.ps.oldEventSequence = 0;
    copy.ps.entityEventSequence = 0;
    G_WriteStruct(&gclientDesc, cl, &copy, save);
    // The action slots, the command's buttons and weapons, and the speed scale follow the record
    // as separate values. ReadClient takes them in exactly this order.
    for (int i = 0; i < 4; ++i)
    {
        G_SaveWriteInt(cl->ps.actionSlotType[i], save);
        uint32_t param;
        static_assert(sizeof(param) == sizeof(cl->ps.actionSlotParam[i]), "an action slot's parameter");
        // The parameter's raw 32 bits are copied, whatever kind of value the slot type gives them.
        // The assertion above stops the build if the size ever differs.
        std::memcpy(&param, &cl->ps.actionSlotParam[i], sizeof(param));
        G_SaveWriteInt(int(param), save);
    }
    G_SaveWriteInt(cl->sess.cmd.buttons, save);
    WriteWeaponIndex(cl->sess.cmd.weapon, save);
    WriteWeaponIndex(cl->sess.cmd.offHandIndex, save);
    G_SaveWriteFloat(cl->sess.moveSpeedScaleMultiplier, save);
}

// The inuse argument belongs to the caller and is not read from the save. It decides only whether
// the flag and the view angles are applied at the end.
void ReadClient(gclient_s* client, SaveGame* save, int inuse)
{
    G_ReadStruct(&gclientDesc, client, save);
    // This number indexes svs.clients and g_entities below, so it is bounded before anything else
    // is done with it.
    const int clientNum = client->ps.clientNum;
    if (clientNum < 0 || clientNum >= MAX_GAME_CLIENTS)
        G_SaveBad();
    for (int i = 0; i < 4; ++i)
    {
        // The type is held as an int until its range is tested, and only then turned into the
        // enumeration.
        const int type = G_SaveReadInt(save);
        if (type < ACTIONSLOTTYPE_DONOTHING || type > ACTIONSLOTTYPE_NIGHTVISION)
            G_SaveBad();
        client->ps.actionSlotType[i] = ActionSlotType(type);
        const uint32_t param = uint32_t(G_SaveReadInt(save));
        std::memcpy(&client->ps.actionSlotParam[i], &param, sizeof(param));
    }
    client->sess.cmd.buttons = G_SaveReadInt(save);
    // ReadWeaponIndex gives the index for the running game, and decltype keeps the cast right if
    // the field's width changes.
    client->sess.cmd.weapon = decltype(client->sess.cmd.weapon)(ReadWeaponIndex(save));
    client->sess.cmd.offHandIndex = decltype(client->sess.cmd.offHandIndex)(ReadWeaponIndex(save));
    // The server's last command gets the restored weapons as well, so it agrees with the session's
    // command. This has to happen before SV_GetUsercmd fetches a command further down.
    if (svs.clients && clientNum < sv_maxclients->current.integer)
    {
        svs.clients[clientNum].lastUsercmd.weapon = client->sess.cmd.weapon;
        svs.clients[clientNum].lastUsercmd.offHandIndex = client->sess.cmd.offHandIndex;
    }
    // The number is compared with the local client limit first, so the two calls after it are made
    // only for a number below that limit.
    if (clientNum < cl_maxLocalClients && SV_IsLocalClient(clientNum) && CL_IsLocalClientActive(clientNum))
    {
        SV_SetUsercmdButtonsWeapons(clientNum, client->sess.cmd.buttons, client->sess.cmd.weapon,
                                    client->sess.cmd.offHandIndex);
        SV_SetUsercmdWeapon_Buddy(clientNum, client->sess.cmd.weapon_buddy);
    }
    // This is the last value of the client in the stream. The server calls above take nothing from
    // the save, so it still directly follows the off-hand weapon.
    client->sess.moveSpeedScaleMultiplier = G_SaveReadFloat(save);
    // A client's entity sits at its own client number in g_entities.
    gentity_s* ent = &g_entities[clientNum];
    if (inuse)
        client->ps.eFlags |= 0x2;
    // This fetches the session's command from the server, so it comes after the restored weapons
    // have been handed over. Placed earlier, it could not pick them up.
    if (svs.clients)
        SV_GetUsercmd(clientNum, &client->sess.cmd);
    if (inuse)
        SetClientViewAngle(ent, client->ps.viewangles);
}

// ---- actors ----

void WriteActorPotentialCoverNodes(actor_s* pActor, SaveGame* save)
{
    // Pointers mean nothing in another run, so each node goes out as its path index. The count is
    // not written here: it is part of the actor record, which must come first.
    for (int i = 0; i < pActor->iPotentialCoverNodeCount; ++i)
        G_SaveWriteInt(Path_SaveIndex(pActor->pPotentialCoverNode[i]), save);
}

// The state stack's levels, the queued state commands' count, the path's lengths and node indexes, the
// move history's slot and the entity the last move hit pick elements of their arrays, which the actor's
// code reads without a test.
static bool ActorIndexesOk(const actor_s& actor)
{
    // The upper limit is inclusive. A length may equal the size of its array, so the path lengths
    // are tested against PATH_MAX_POINTS, while an index must stay one below, at PATH_MAX_POINTS -
    // 1. The long long parameters take the members' differing integer widths without wrapping.
    const auto inside = [](long long index, long long limit) { return index >= 0 && index <= limit; };
    const path_t& path = actor.Path;
    return inside(actor.stateLevel, MAX_AI_STATE_LEVELS - 1) &&
           inside(actor.simulatedStateLevel, MAX_AI_STATE_LEVELS - 1) &&
           inside(actor.transitionCount, MAX_AI_TRANSITIONS) && inside(path.wPathLen, PATH_MAX_POINTS) &&
           inside(path.wOrigPathLen, PATH_MAX_POINTS) &&
           inside(path.lookaheadNextNode, PATH_MAX_POINTS - 1) &&
           inside(path.wNegotiationStartNode, PATH_MAX_POINTS - 1) &&
           inside(actor.moveHistoryIndex, ACTOR_MOVE_HISTORY - 1) &&
           inside(actor.Physics.iHitEntnum, ENTITYNUM_NONE);
}

void ReadActorPotentialCoverNodes(actor_s* pActor, SaveGame* save)
{
    // The count comes from the image: more than the array holds is a bad save.
    if (pActor->iPotentialCoverNodeCount < 0 || pActor->iPotentialCoverNodeCount > MAX_POTENTIAL_COVER_NODES)
        G_SaveBad();
    // Path_LoadNode turns each stored number back into a node pointer, replacing whatever the
    // image left in the array.
    for (int i = 0; i < pActor->iPotentialCoverNodeCount; ++i)
        pActor->pPotentialCoverNode[i] = Path_LoadNode(G_SaveReadInt(save));
}

void WriteActor(actor_s* pActor, SaveGame* save)
{
    // A null pointer and an unused actor are stored alike, as a single zero with no record behind
    // it.
    const int inuse = pActor && pActor->inuse;
    G_SaveWriteInt(inuse, save);
    if (!inuse)
        return;
    // The copy is static: the actor record is one of the two largest records.
    static actor_s copy;
    // The amount copied is the size the layout describes, which is also what the write needs from
    // the copy.
    std::memcpy(static_cast<void*>(&copy), pActor, size_t(actorDesc.size));
    G_WriteStruct(&actorDesc, pActor, &copy, save);
    // The nodes are taken from the live actor and follow its record, because the reader needs the
    // count from that record.
    WriteActorPotentialCoverNodes(pActor, save);
}

void ReadActor(actor_s* pActor, SaveGame* save)
{
    const int inuse = G_SaveReadInt(save);
    if (!inuse)
    {
        // An empty slot in the save also frees the slot in the game, so an actor already there
        // does not survive the load. A null slot is fine as long as nothing was saved for it.
        if (pActor)
            pActor->inuse = 0;
        return;
    }
    if (!pActor)
        G_SaveBad(); // an actor this game has no slot for
    // The proximity cache lives outside the record; the read keeps the actor's own.
    auto* proximity = pActor->Physics.proximity_data;
    G_ReadStruct(&actorDesc, pActor, save);
    // The read overwrites the whole described record, this pointer included, so the address kept
    // beforehand is put back.
    pActor->Physics.proximity_data = proximity;
    // The flag ahead of the record and the one inside it must agree. The index test comes before
    // the actor is used any further.
    if (!pActor->inuse || !ActorIndexesOk(*pActor))
        G_SaveBad();
    ReadActorPotentialCoverNodes(pActor, save);
    pActor->pszDebugInfo = "";
    if (proximity)
    {
        // The cache is emptied and its bounds turned inside out, so the first point added sets
        // both ends: for 5, the smaller of 1e38 and 5 is 5, and the larger of -1e38 and 5 is 5
        // too.
        proximity->nprims = 0;
        for (int i = 0; i < 3; ++i)
        {
            proximity->m_mn[i] = 1e38f;
            proximity->m_mx[i] = -1e38f;
        }
    }
    // This must follow the record's read, which could otherwise fill the entries again.
    for (sentient_info_t& info : pActor->sentientInfo)
        SentientInfo_Clear(&info);
}

// ---- sentients ----

void WriteSentient(sentient_s* sentient, SaveGame* save)
{
    // The in-use flag is a single byte here, while actors and turrets store an int. ReadSentient
    // must keep to that width.
    const bool inuse = sentient && sentient->inuse;
    G_SaveWriteByte(inuse, save);
    if (inuse)
        G_WriteStruct(&sentientDesc, sentient, sentient, save);
}

void ReadSentient(sentient_s* sentient, SaveGame* save)
{
    const bool inuse = G_SaveReadByte(save) != 0;
    // The flag is set before the early return, so an unused sentient in the save also clears the
    // slot in the game.
    if (sentient)
        sentient->inuse = inuse;
    if (!inuse)
        return;
    if (!sentient)
        G_SaveBad(); // a sentient this game has no slot for
    G_ReadStruct(&sentientDesc, sentient, save);
    // The group index is tested against the table's fixed size, not the number of groups in use,
    // so the result does not depend on whether the groups have been loaded yet.
    if (!sentient->inuse || sentient->iThreatBiasGroupIndex < 0 ||
        sentient->iThreatBiasGroupIndex >= MAX_THREAT_BIAS_GROUPS)
        G_SaveBad();
}

// ---- turrets ----

void WriteTurretInfo(TurretInfo* pTurretInfo, SaveGame* save)
{
    // Null and unused turrets both come down to a lone zero, and ReadTurretInfo accepts that zero
    // for a missing slot.
    const int inuse = pTurretInfo && pTurretInfo->inuse;
    G_SaveWriteInt(inuse, save);
    if (inuse)
        G_WriteStruct(&turretInfoDesc, pTurretInfo, pTurretInfo, save);
}

void ReadTurretInfo(TurretInfo* pTurretInfo, SaveGame* save)
{
    const int inuse = G_SaveReadInt(save);
    if (!inuse)
    {
        if (pTurretInfo)
            pTurretInfo->inuse = false;
        return;
    }
    if (!pTurretInfo)
        G_SaveBad(); // a turret this game has no slot for
    G_ReadStruct(&turretInfoDesc, pTurretInfo, save);
    // The record carries its own in-use flag, which has just replaced the slot's. One that
    // contradicts the leading flag is refused.
    if (!pTurretInfo->inuse)
        G_SaveBad();
}

// ---- path nodes ----

void WritePathNodes(SaveGame* save)
{
    // The node count is not stored. The save fits only a game whose path data has the same number
    // of nodes in the same order.
    const int count = Path_NodeCount();
    for (int n = 0; n < count; ++n)
    {
        pathnode_t* node = Path_ConvertIndexToNode(n);
        G_WriteStruct(&pathnodeDynamicDesc, &node->dynamic, &node->dynamic, save);
        // Link numbers are stored only when some links are inactive: a node with 3 active links of
        // 5 writes three numbers, one with 5 of 5 writes none. Active links occupy the front of
        // the Links array.
        if (node->dynamic.wLinkCount != node->constant.totalLinkCount)
        {
            for (int i = 0; i < node->dynamic.wLinkCount; ++i)
                G_SaveWriteInt(node->constant.Links[i].nodeNum, save);
        }
    }
}

void ReadPathNodes(SaveGame* save)
{
    const int count = Path_NodeCount();
    for (int n = 0; n < count; ++n)
    {
        pathnode_t* node = Path_ConvertIndexToNode(n);
        G_ReadStruct(&pathnodeDynamicDesc, &node->dynamic, save);
        const int total = node->constant.totalLinkCount;
        const int active = node->dynamic.wLinkCount;
        // The active count is bounded by the node's own total, so the loop below cannot step past
        // its links.
        if (active < 0 || active > total || node->dynamic.wOverlapCount < 0 || node->dynamic.userCount < 0 ||
            node->dynamic.turretEntNumber < -1)
            G_SaveBad();
        // This mirrors the writer's condition: with all links active no numbers follow, and
        // reading one would consume the next node's data.
        if (active == total)
            continue;
        // The saved active links come first, in the saved order; each is looked for among the links not
        // placed yet, so a number that is not one of them is a bad save.
        for (int i = 0; i < active; ++i)
        {
            const int nodeNum = G_SaveReadInt(save);
            // Example: the links lead to 7, 9, 4, 2 and the save lists 4, 9. For i = 0 the search
            // from the end finds 4 at place 2 and swaps, giving 4, 9, 7, 2. For i = 1 it finds 9
            // already at place 1. The active links are 4 and 9, with 7 and 2 left behind them as
            // inactive.
            int j = total - 1;
            while (j >= i && node->constant.Links[j].nodeNum != nodeNum)
                --j;
            // The search stops at i, so links already placed are not matched again. A number
            // listed more often than the node has links to it therefore fails like an unknown one.
            if (j < i)
                G_SaveBad();
            // Whole link entries change places, so each link's other data travels with its node
            // number and no link is lost.
            std::swap(node->constant.Links[i], node->constant.Links[j]);
        }
    }
}

// ---- bad places ----

void WriteBadPlaces(SaveGame* save)
{
    // Every slot is written, unused ones too, so no count or slot number is needed.
    for (badplace_t& badplace : g_badplaces)
    {
        G_WriteStruct(&badplaceHeadDesc, &badplace, &badplace, save);
        // Every type other than a brush, an unused slot's included, is stored with the arc layout.
        // The head must come first, since its type picks the layout on reading.
        const saveRecordDesc_t* parms =
            badplace.type == BADPLACE_BRUSH ? &badplaceBrushParmsDesc : &badplaceArcParmsDesc;
        G_WriteStruct(parms, &badplace.parms, &badplace.parms, save);
    }
}

void ReadBadPlaces(SaveGame* save)
{
    for (badplace_t& badplace : g_badplaces)
    {
        G_ReadStruct(&badplaceHeadDesc, &badplace, save);
        // The type is bounded before it chooses a layout or reaches the path code.
        if (badplace.type > BADPLACE_LIMITED_DEPTH_ARC)
            G_SaveBad();
        const saveRecordDesc_t* parms =
            badplace.type == BADPLACE_BRUSH ? &badplaceBrushParmsDesc : &badplaceArcParmsDesc;
        G_ReadStruct(parms, &badplace.parms, save);
        // A brush place needs its volume, so one that came back without it is refused before the
        // path code is given the place.
        if (badplace.type == BADPLACE_BRUSH && !badplace.parms.brush.volume)
            G_SaveBad();
        // Once a place is complete it is counted in again with +1. Slots of type 0 hold no place
        // and are skipped.
        if (badplace.type)
            Path_UpdateBadPlaceCount(&badplace, 1);
    }
}

// ---- threat-bias groups and AI event listeners ----

void WriteThreatBiasGroups(SaveGame* save)
{
    G_WriteStruct(&threatGroupDesc, &g_threatBias, &g_threatBias, save);
}

void ReadThreatBiasGroups(SaveGame* save)
{
    G_ReadStruct(&threatGroupDesc, &g_threatBias, save);
    // The count may equal the table's size, which means a full table.
    if (g_threatBias.threatGroupCount < 0 || g_threatBias.threatGroupCount > MAX_THREAT_BIAS_GROUPS)
        G_SaveBad();
}

void WriteAIEventListeners(SaveGame* save)
{
    const int count = Actor_EventListener_GetCount();
    G_SaveWriteInt(count, save);
    for (int i = 0; i < count; ++i)
        G_WriteStruct(&aiEventListenerDesc, &g_AIEVlisteners[i], &g_AIEVlisteners[i], save);
}

void ReadAIEventListeners(SaveGame* save)
{
    const int count = G_SaveReadInt(save);
    // More listeners than the slots hold is a bad save.
    if (count < 0 || count > MAX_AI_EVENT_LISTENERS)
        G_SaveBad();
    // The count is set before the entries are filled, so the listeners count as present while
    // their records are still being read.
    Actor_EventListener_SetCount(count);
    for (int i = 0; i < count; ++i)
    {
        G_ReadStruct(&aiEventListenerDesc, &g_AIEVlisteners[i], save);
        // The listener's entity number is tested as soon as its record is in, before the next one
        // is read.
        if (!EntityNumberOk(g_AIEVlisteners[i].entIndex))
            G_SaveBad();
    }
}

// ---- actor corpses ----

void WriteActorCorpses(SaveGame* save)
{
    for (corpseInfo_t& corpse : g_scr_data.actorCorpseInfo)
    {
        // The number doubles as the slot's flag: -1 marks an empty slot, which has no prone data
        // after it.
        G_SaveWriteInt(corpse.entnum, save);
        if (corpse.entnum != -1)
            G_WriteStruct(&actorProneInfoDesc, &corpse.proneInfo, &corpse.proneInfo, save);
    }
}

void ReadActorCorpses(SaveGame* save)
{
    // The loop runs by index because the slot's own number is part of the test below.
    for (int slot = 0; slot < MAX_ACTOR_CORPSES; ++slot)
    {
        corpseInfo_t& corpse = g_scr_data.actorCorpseInfo[slot];
        const int entnum = G_SaveReadInt(save);
        // The entities' records come first in a load: a slot names the actor's corpse in use that keeps
        // the slot's index, since the level's frames free the entity a slot names, index the snapshot's
        // actors by it and animate a corpse through it, without a test.
        if (entnum != -1 && (!EntityNumberOk(entnum) || !g_entities[entnum].r.inuse ||
                             g_entities[entnum].s.eType != ET_ACTOR_CORPSE ||
                             g_entities[entnum].s.lerp.u.actor.corpseNum != slot))
            G_SaveBad();
        // The number is stored only after passing the test. For an empty slot the prone data stays
        // as it was.
        corpse.entnum = entnum;
        if (entnum != -1)
            G_ReadStruct(&actorProneInfoDesc, &corpse.proneInfo, save);
    }
}

// ---- the animation info of the player and the actors ----

namespace
{
// Each member goes with its own size, numbers in the byte order of every other number of the save.
void WriteMember(int value, SaveGame* save)
{
    G_SaveWriteInt(value, save);
}
void WriteMember(unsigned int value, SaveGame* save)
{
    G_SaveWriteInt(int(value), save);
}
void WriteMember(float value, SaveGame* save)
{
    G_SaveWriteFloat(value, save);
}
void WriteMember(char value, SaveGame* save)
{
    G_SaveWriteByte(uint8_t(value), save);
}
void WriteMember(bool value, SaveGame* save)
{
    G_SaveWriteByte(value, save);
}
// A char array matches both this template and the general array one below. This one is the more
// specialised, so text goes out as one block of N bytes, including the terminator and whatever
// lies behind it.
template <size_t N> void WriteMember(const char (&text)[N], SaveGame* save)
{
    SaveMemory_SaveWrite(text, int(N), save, true);
}
// Arrays are taken apart one dimension at a time: an array of names becomes a loop over char
// arrays, each handled by the text overload. The scalar and text overloads must be declared above
// this template, because calls on built-in types find only what was visible at its definition.
template <typename T, size_t N> void WriteMember(const T (&values)[N], SaveGame* save)
{
    for (const T& value : values)
        WriteMember(value, save);
}

// The readers take references, so nothing converts on the way in. A member whose type has no
// overload, such as a short, fails to compile here, although the by-value writer would quietly
// accept it as an int.
void ReadMember(int& value, SaveGame* save)
{
    value = G_SaveReadInt(save);
}
void ReadMember(unsigned int& value, SaveGame* save)
{
    value = unsigned(G_SaveReadInt(save));
}
void ReadMember(float& value, SaveGame* save)
{
    value = G_SaveReadFloat(save);
}
void ReadMember(char& value, SaveGame* save)
{
    value = char(G_SaveReadByte(save));
}
// A bool holds 0 or 1; any other byte is a bad save.
void ReadMember(bool& value, SaveGame* save)
{
    const int byte = G_SaveReadByte(save);
    if (byte > 1)
        G_SaveBad();
    value = byte != 0;
}
template <size_t N> void ReadMember(char (&text)[N], SaveGame* save)
{
    // All N bytes are taken as stored, with no terminator added. That is left to CheckName once
    // the record is complete.
    SaveMemory_LoadRead(text, int(N), save, true);
}
// As with the writers, the element overloads have to stand above this template to be found by it.
template <typename T, size_t N> void ReadMember(T (&values)[N], SaveGame* save)
{
    for (T& value : values)
        ReadMember(value, save);
}

// The controllers are a struct, which no WriteMember overload takes, so their three arrays are
// passed on one by one, in the order ReadControllers expects.
void WriteControllers(const clientControllers_t& control, SaveGame* save)
{
    WriteMember(control.angles, save);
    WriteMember(control.tag_origin_angles, save);
    WriteMember(control.tag_origin_offset, save);
}

void ReadControllers(clientControllers_t& control, SaveGame* save)
{
    ReadMember(control.angles, save);
    ReadMember(control.tag_origin_angles, save);
    ReadMember(control.tag_origin_offset, save);
}

// A name read back must end inside its array.
template <size_t N> void CheckName(const char (&name)[N])
{
    // The search covers just the array's N bytes: a zero in the last byte passes, while N bytes of
    // text without one are refused.
    if (!std::memchr(name, 0, N))
        G_SaveBad();
}

void CheckEntityNumber(int entnum)
{
    if (entnum < 0 || entnum >= MAX_GENTITIES)
        G_SaveBad();
}

void CheckWeapon(int weapon)
{
    // Weapon 0 passes even when no weapons are registered. With 20 weapons, 19 passes and 20 is
    // refused. The negative test comes first, so the unsigned comparison never sees a wrapped
    // value.
    if (weapon < 0 || (weapon && unsigned(weapon) >= BG_GetNumWeapons()))
        G_SaveBad();
}

// Members go out one by one, so padding never reaches the save and members not listed are left
// out. The sequence of calls is the format: a member added, moved or resized here needs the same
// change in ReadClientInfo.
void WriteClientInfo(const clientInfo_t& ci, SaveGame* save)
{
    WriteMember(ci.infoValid, save);
    WriteMember(ci.nextValid, save);
    WriteMember(ci.clientNum, save);
    WriteMember(ci.name, save);
    WriteMember(ci.team, save);
    WriteMember(ci.oldteam, save);
    WriteMember(ci.clanAbbrev, save);
    WriteMember(ci.score, save);
    WriteMember(ci.location, save);
    WriteMember(ci.health, save);
    WriteMember(ci.model, save);
    WriteMember(ci.attachModelNames, save);
    WriteMember(ci.attachTagNames, save);
    WriteMember(ci.lerpMoveDir, save);
    WriteMember(ci.lerpLean, save);
    WriteMember(ci.playerAngles, save);
    WriteMember(ci.leftHandGun, save);
    WriteMember(ci.dobjDirty, save);
    WriteControllers(ci.control, save);
    WriteMember(ci.clientConditions, save);
    WriteMember(ci.iDObjWeapon, save);
    WriteMember(ci.stanceTransitionTime, save);
    WriteMember(ci.turnAnimEndTime, save);
    WriteMember(ci.turnAnimType, save);
    WriteMember(ci.attachedEntNum, save);
    WriteMember(ci.attachedTagName, save);
    WriteMember(ci.hideWeapon, save);
}

void ReadClientInfo(clientInfo_t& ci, SaveGame* save)
{
    ReadMember(ci.infoValid, save);
    ReadMember(ci.nextValid, save);
    ReadMember(ci.clientNum, save);
    ReadMember(ci.name, save);
    ReadMember(ci.team, save);
    ReadMember(ci.oldteam, save);
    ReadMember(ci.clanAbbrev, save);
    ReadMember(ci.score, save);
    ReadMember(ci.location, save);
    ReadMember(ci.health, save);
    ReadMember(ci.model, save);
    ReadMember(ci.attachModelNames, save);
    ReadMember(ci.attachTagNames, save);
    ReadMember(ci.lerpMoveDir, save);
    ReadMember(ci.lerpLean, save);
    ReadMember(ci.playerAngles, save);
    ReadMember(ci.leftHandGun, save);
    ReadMember(ci.dobjDirty, save);
    ReadControllers(ci.control, save);
    ReadMember(ci.clientConditions, save);
    ReadMember(ci.iDObjWeapon, save);
    ReadMember(ci.stanceTransitionTime, save);
    ReadMember(ci.turnAnimEndTime, save);
    ReadMember(ci.turnAnimType, save);
    ReadMember(ci.attachedEntNum, save);
    ReadMember(ci.attachedTagName, save);
    ReadMember(ci.hideWeapon, save);
    // The checks wait until all members are read. They ignore infoValid, so even a record marked
    // invalid must hold terminated names and numbers in range.
    CheckName(ci.name);
    CheckName(ci.clanAbbrev);
    CheckName(ci.model);
    for (int i = 0; i < MAX_ANIM_ATTACH_MODELS; ++i)
    {
        CheckName(ci.attachModelNames[i]);
        CheckName(ci.attachTagNames[i]);
    }
    if (ci.clientNum < 0 || ci.clientNum >= MAX_GAME_CLIENTS)
        G_SaveBad();
    CheckEntityNumber(ci.attachedEntNum);
    // The weapon is compared with the number of weapons registered now, so the weapons have to be
    // set up before this record is loaded.
    CheckWeapon(ci.iDObjWeapon);
}

// This has its own member list, shorter than the client's and with the actor and entity numbers
// added. ReadActorInfo follows it call by call.
void WriteActorInfo(const actorInfo_t& ai, SaveGame* save)
{
    WriteMember(ai.infoValid, save);
    WriteMember(ai.nextValid, save);
    WriteMember(ai.actorNum, save);
    WriteMember(ai.entityNum, save);
    WriteMember(ai.name, save);
    WriteMember(ai.team, save);
    WriteMember(ai.model, save);
    WriteMember(ai.attachModelNames, save);
    WriteMember(ai.attachTagNames, save);
    WriteMember(ai.dobjDirty, save);
    WriteMember(ai.animsDirty, save);
    WriteMember(ai.iDObjWeapon, save);
    WriteMember(ai.stanceTransitionTime, save);
    WriteMember(ai.turnAnimEndTime, save);
    WriteMember(ai.turnAnimType, save);
    WriteMember(ai.attachedEntNum, save);
    WriteMember(ai.attachedTagName, save);
    WriteMember(ai.hideWeapon, save);
}

// Members that are not listed keep the values they had before the load.
void ReadActorInfo(actorInfo_t& ai, SaveGame* save)
{
    ReadMember(ai.infoValid, save);
    ReadMember(ai.nextValid, save);
    ReadMember(ai.actorNum, save);
    ReadMember(ai.entityNum, save);
    ReadMember(ai.name, save);
    ReadMember(ai.team, save);
    ReadMember(ai.model, save);
    ReadMember(ai.attachModelNames, save);
    ReadMember(ai.attachTagNames, save);
    ReadMember(ai.dobjDirty, save);
    ReadMember(ai.animsDirty, save);
    ReadMember(ai.iDObjWeapon, save);
    ReadMember(ai.stanceTransitionTime, save);
    ReadMember(ai.turnAnimEndTime, save);
    ReadMember(ai.turnAnimType, save);
    ReadMember(ai.attachedEntNum, save);
    ReadMember(ai.attachedTagName, save);
    ReadMember(ai.hideWeapon, save);
    CheckName(ai.name);
    CheckName(ai.model);
    CheckName(ai.attachedTagName);
    for (int i = 0; i < MAX_ANIM_ATTACH_MODELS; ++i)
    {
        CheckName(ai.attachModelNames[i]);
        CheckName(ai.attachTagNames[i]);
    }
    // The actor number is bounded by the size of the actor info table, separately from the entity
    // number, which is bounded by the entity table.
    if (ai.actorNum < 0 || ai.actorNum >= MAX_ANIM_ACTORINFO)
        G_SaveBad();
    CheckEntityNumber(ai.entityNum);
    CheckEntityNumber(ai.attachedEntNum);
    CheckWeapon(ai.iDObjWeapon);
}
} // namespace

// Only the first client's info is stored. The actor infos follow without a count, since the fixed
// array size is the same on both sides.
void G_SaveLevelBGS(SaveGame* save)
{
    WriteMember(level_bgs.time, save);
    WriteMember(level_bgs.latestSnapshotTime, save);
    WriteMember(level_bgs.frametime, save);
    WriteMember(level_bgs.anim_user, save);
    WriteClientInfo(level_bgs.clientinfo[0], save);
    for (const actorInfo_t& info : level_bgs.actorinfo)
        WriteActorInfo(info, save);
}

// This reads straight into level_bgs in the order G_SaveLevelBGS wrote. A record refused midway
// therefore leaves the earlier values already replaced.
void G_LoadLevelBGS(SaveGame* save)
{
    ReadMember(level_bgs.time, save);
    ReadMember(level_bgs.latestSnapshotTime, save);
    ReadMember(level_bgs.frametime, save);
    ReadMember(level_bgs.anim_user, save);
    ReadClientInfo(level_bgs.clientinfo[0], save);
    for (actorInfo_t& info : level_bgs.actorinfo)
        ReadActorInfo(info, save);
}
