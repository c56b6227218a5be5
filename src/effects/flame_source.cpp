// The flame sources of both copies: taking them, the server's and the client's weapon input, and the
// update that starts streams and lets them emit.
#include "effects/flame_local.h"

#include "bgame/bg_weapons_def.h"
#include "cgame/cg_explosions.h"
#include "cgame/cg_local.h"
#include "cgame/cg_media.h"
#include "client/cl_main.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "effects/fx_cgame.h"
#include "effects/fx_system.h"
#include "game_script/scr_const.h"
#include "hud/hud_cgame.h"
#include "vehicle/veh_info.h"

#include <cstring>

namespace
{
// Finds an entity's source through a byte table instead of a search. The table holds the slot
// number plus one, so that zero can mean no source: a 3 stands for sources[2].
flameSource_t* Flame_Source_Find(flameSide_t& side, int entityNum)
{
    // The world and the no-entity number never carry a flamethrower.
    if (entityNum < 0 || entityNum >= FLAME_SOURCE_LOOKUP_COUNT)
        return nullptr;
    const int slot = side.sourceLookup[entityNum];
    return slot ? &side.sources[slot - 1] : nullptr;
}

// Claims the first free slot and records it in the lookup. It does not check whether the entity
// already has a source, so callers look that up first; a second claim would overwrite the entry
// and strand the old slot. Returns null when every slot is in use.
flameSource_t* Flame_Source_Take(flameSide_t& side, int entityNum)
{
    if (entityNum < 0 || entityNum >= FLAME_SOURCE_LOOKUP_COUNT)
        return nullptr;
    for (int i = 0; i < FLAME_SOURCE_COUNT; ++i)
    {
        flameSource_t& source = side.sources[i];
        if (source.inUse)
            continue;
        source.entityNum = entityNum;
        source.inUse = true;
        // One is added to leave zero free as the empty mark. The stored number has to fit a byte,
        // which limits the pool to 255 sources.
        side.sourceLookup[entityNum] = static_cast<unsigned char>(i + 1);
        return &source;
    }
    return nullptr;
}

// Every change of firing state lets go of the stream, so each burst and each pause starts a new one; the
// old stream burns on until its chunks are gone.
void Flame_Update_Source_Internal(flameSource_t* source, flameWeaponConfig_t* config, int time,
                                  flameRender_s* rend)
{
    // The source still holds the previous call's firing state here, because Flame_Source_Update
    // stores the new one last. Moving that call up would hide the change and the old stream would
    // be kept.
    if (config->bIsFiring != source->bIsFiring)
        source->currentStream = nullptr;
    if (config->bIsFiring || config->bFireWhileIdle)
        Flame_Class_Stream_Fire_Chunks(source, config, time, rend);
    Flame_Source_Update(source, config, time);
}
void Flame_CopyVec3(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}
} // namespace

// Empties both copies. The lookup tables are cleared along with the sources, or an entity would
// still lead to a slot that no longer belongs to it.
void Flame_Clear_Sources()
{
    for (flameSide_t* side : {&g_flameClient, &g_flameServer})
    {
        for (flameSource_t& source : side->sources)
            source = flameSource_t{};
        std::memset(side->sourceLookup, 0, sizeof(side->sourceLookup));
    }
    // Has to follow the wipe, which resets the flag on every source.
    for (flameSource_t& source : g_flameServer.sources)
        source.is_server_alloc = true;
}

void Flame_Init_Sources()
{
    Flame_Init_DVars();
    Flame_Clear_Sources();
}

flameSource_t* Flame_Source_Get(int entityNum)
{
    return Flame_Source_Find(g_flameClient, entityNum);
}

flameSource_t* SV_Flame_Source_Get(int entityNum)
{
    return Flame_Source_Find(g_flameServer, entityNum);
}

// Takes a source and readies its sound state in one step. The sound setup is skipped when the pool
// is full and there is no source to set up.
flameSource_t* Flame_Source_Alloc(int entityNum, int)
{
    flameSource_t* source = Flame_Source_Take(g_flameClient, entityNum);
    if (source)
        Flame_Class_Source_Sound_Init(source);
    return source;
}

// The server's copy plays nothing, so unlike the client's version it does no sound setup.
flameSource_t* SV_Flame_Source_Alloc(int entityNum, int)
{
    return Flame_Source_Take(g_flameServer, entityNum);
}

void Flame_Source_Update(flameSource_t* source, flameWeaponConfig_t* config, int)
{
    source->bIsFiring = config->bIsFiring;
}

// The server has no render record to offer and passes null, so the shared path has to accept a
// missing one.
void SV_Flame_Update_Source_Internal(flameSource_t* source, int, flameWeaponConfig_t* config, int time)
{
    Flame_Update_Source_Internal(source, config, time, nullptr);
}

void CG_Flame_Update_Source_Internal(flameSource_t* source, int, flameWeaponConfig_t* config, int time,
                                     flameRender_s* rend)
{
    Flame_Update_Source_Internal(source, config, time, rend);
}

void SV_Flame_Update_Source(int entnum, flameWeaponConfig_t* config, int time)
{
    // A gas weapon loaded without its table has nothing to burn with, on this side as on the client's.
    if (!config->fTable)
        return;
    // A source is taken on the entity's first update and found again on later ones. With the pool
    // full the update is dropped, and the next call tries again.
    flameSource_t* source = SV_Flame_Source_Get(entnum);
    if (!source)
        source = SV_Flame_Source_Alloc(entnum, time);
    if (!source)
        return;
    SV_Flame_Update_Source_Internal(source, entnum, config, time);
}

// Goes through the entities of one local client, picks out those with a gas weapon, works out
// whether each is firing and from where, and feeds that to the entity's source. Needs a next
// snapshot and the entity array, and returns without them.
void CG_Flame_Update_Source(int localClientNum)
{
    COM_TRACE_CALL();
    if (!cgArray)
        return;
    cg_s* cg = &cgArray[localClientNum];
    centity_s* entities = cg_entitiesArray[localClientNum];
    if (!cg->nextSnap || !entities)
        return;

    // With flame_test on, every gas weapon found below counts as firing, whatever its flags or the
    // water level.
    const dvar_s* flameTest = Dvar_FindVar("flame_test");
    const bool testing = flameTest && flameTest->current.enabled;
    const bool split = splitscreen && splitscreen->current.enabled;
    // The local player's water level decides for every entity.
    const bool dry = cg->predictedPlayerState.waterlevel < 3;

    for (int entnum = 0; entnum < FLAME_SOURCE_LOOKUP_COUNT; ++entnum)
    {
        centity_s* cent = &entities[entnum];
        if (!cent->nextValid)
            continue;

        int weaponIndex = cent->nextState.weapon;
        WeaponDef* weapDef = BG_GetWeaponDef(static_cast<unsigned>(weaponIndex));
        unsigned int tag = scr_const.tag_flash;
        // A vehicle takes the weapon of its first gunner seat that holds a gas weapon. Index,
        // definition and flash tag are replaced together so that they keep describing the same
        // gun; if no seat qualifies, the entity's own weapon stands.
        if (cent->nextState.eType == ET_VEHICLE)
        {
            const vehicle_info_t* info =
                CG_GetVehicleInfo(static_cast<short>(cent->nextState.un2.vehicleState.vehicleType & 0xFFFF));
            for (int seat = 0; info && seat < VEH_GUNNER_COUNT; ++seat)
            {
                WeaponDef* gunner = BG_GetWeaponDef(info->gunnerWeaponIndex[seat]);
                if (gunner && gunner->weapType == WEAPTYPE_GAS)
                {
                    weaponIndex = info->gunnerWeaponIndex[seat];
                    weapDef = gunner;
                    tag = scr_const.tag_flash_gunner[seat];
                    break;
                }
            }
        }
        // Tested only after the vehicle seats, so that a gunner's flamethrower counts even if the
        // vehicle's own weapon is of another type.
        if (cent->nextState.eType >= ET_EVENTS || !weapDef || weapDef->weapType != WEAPTYPE_GAS)
            continue;

        const int thirdHandle = entnum;
        const int firstHandle = CG_WeaponDObjHandle(weaponIndex);
        const bool firstPerson = entnum == cg->nextSnap->ps.clientNum;

        const int eFlags = cent->nextState.lerp.eFlags;
        // Bit 0x40 must be set, 0x100 and 0x200 clear, and the player's water level below 3;
        // testing bypasses all four conditions.
        const bool firing = testing || ((eFlags & 0x40) && !(eFlags & 0x100) && !(eFlags & 0x200) && dry);

        // The flash shows even for an entity that finds no free source below.
        if (firing)
        {
            cent->bMuzzleFlash = 1;
            // The local player's flash time is renewed only once the bolt time has passed. With a
            // bolt time of 100 and a flash stamped 1000, the stamp changes from time 1101 on.
            if (firstPerson && cent->lastMuzzleFlash < cg->time - weapDef->iRechamberBoltTime)
                cent->lastMuzzleFlash = cg->time;
        }

        // Both bones begin as "none", which is what remains if a lookup finds no tag and writes
        // nothing.
        unsigned char thirdBone = FLAME_BONE_NONE;
        unsigned char firstBone = FLAME_BONE_NONE;
        CG_GetBoneIndex(localClientNum, thirdHandle, tag, &thirdBone);
        CG_GetBoneIndex(localClientNum, firstHandle, tag, &firstBone);
        orientation_t firstOrient = {};
        orientation_t thirdOrient = {};
        // The bone positions are needed only for a firing weapon; an idle one takes its place from
        // the entity's trajectory below.
        if (firing)
        {
            FX_GetBoneOrientation(localClientNum, firstHandle, firstBone, &firstOrient);
            FX_GetBoneOrientation(localClientNum, thirdHandle, thirdBone, &thirdOrient);
        }

        // A weapon carries separate tables for the two views, so the same gun can burn differently
        // in the player's own hands.
        flameTable* table =
            firstPerson ? weapDef->flameTableFirstPersonPtr : weapDef->flameTableThirdPersonPtr;
        // A gas weapon loaded without its table has nothing to burn with.
        if (!table)
            continue;
        flameRender_s* rend = Flame_Get_FlameRender(table->name);

        flameWeaponConfig_t config = {};
        if (firing)
        {
            const orientation_t& orient = firstPerson ? firstOrient : thirdOrient;
            Flame_CopyVec3(orient.origin, config.origin);
            AxisToAngles(orient.axis, config.angle);
        }
        else
        {
            Flame_CopyVec3(cent->nextState.lerp.pos.trBase, config.origin);
            Flame_CopyVec3(cent->nextState.lerp.apos.trBase, config.angle);
        }
        config.bIsFiring = firing;
        config.bFireWhileIdle = false;
        config.strength = 1.0f;
        config.thickness = 1.0f;
        config.burnRate = 1.0f;
        Flame_CopyVec3(cent->nextState.lerp.pos.trBase, config.entityOrigin);
        config.fTable = table;
        config.damage = weapDef->damage;
        config.damageDuration = 0.0f;
        config.damageInterval = 0.0f;

        // Reached only after the table test, so an entity with nothing to burn does not use up a
        // slot of the pool.
        flameSource_t* source = Flame_Source_Get(entnum);
        if (!source)
            source = Flame_Source_Alloc(entnum, cg->time);
        if (!source)
            continue;
        // Handles and bones are renewed on each pass because the stream drawing reads them from
        // the source to find the muzzle, and a weapon change alters them.
        source->entityNum = entnum;
        source->firstDobjHandle = firstHandle;
        source->thirdDobjHandle = thirdHandle;
        source->firstBoneIndex = firstBone;
        source->thirdBoneIndex = thirdBone;

        // In split screen only the local player's own flame emits and sounds. The others have
        // already had their flash set and their source refreshed above.
        if (split && !firstPerson)
            continue;
        // Emission comes before sound: a change of firing state drops the old stream here, so the
        // sound code then places its loop by the current one.
        CG_Flame_Update_Source_Internal(source, entnum, &config, cg->time, rend);
        Flame_Class_Source_Sound(localClientNum, firing, firstPerson, cg->time, table, source);
    }
}
