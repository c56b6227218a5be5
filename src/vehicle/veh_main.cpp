// The script vehicle table: its 64 records, spawning and freeing a vehicle, the model and tag checks, the
// collision-map link, the bone cache, and what the rest of the game asks of a vehicle.
#include "vehicle/ferrox_vehicle.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_link.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_pmove.h"
#include "vehicle/veh_spawn.h"
#include "vehicle/veh_tags.h"

#include "anim/dobj.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/curve_manager.h"
#include "core/pmem.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "core/telemetry.h"
#include "game/g_configstring_index.h"
#include "game/g_dobj.h"
#include "game/g_entity.h"
#include "game/g_items.h"
#include "game/g_model.h"
#include "game/g_save_fields.h"
#include "game/g_spawn_funcs.h"
#include "game/g_spawn_vars.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

// Keeps a fixed table of vehicle records and ties each record in use to one game entity. A spawn
// picks the first slot whose entNum is ENTITYNUM_NONE, settles definition and model, then fills
// the entity, the record and the bone cache in that order, because each stage reads what the one
// before it stored. Freeing undoes the ties and gives the slot back by resetting entNum, which
// loops over the table test to tell live records from idle ones. G_InitScrVehicles has to run
// before any spawn, and vehicles spawned from the map get their collision map later, from
// G_SetupScrVehicles. The remaining functions answer questions about a vehicle by going from the
// entity to its record and on to the shared definition.
bool gVehicleRelativeGunnerAngles = true;
// Zero at program start, being static; G_SpawnVehicle raises the spawned count as its last step,
// so a spawn that ends in an error is left out.
VehRunCounts veh_runCounts;

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// The telemetry counter of the vehicles in use.
constexpr int BLACKBOX_VEHICLE_COUNT = 25;
// Contents of a vehicle with its model's collision, of one with a collision map, and the use-hint bit.
constexpr int VEH_CONTENTS_MODEL = 0x2080;
// Replaces VEH_CONTENTS_MODEL when a collision map is attached and is not added to it, so the
// use-hint bit has to be put in again at that point.
constexpr int VEH_CONTENTS_COLLMAP = 0x800000;
constexpr int VEH_CONTENTS_USE_HINT = 0x200000;
constexpr int VEH_CLIPMASK = 0x810211;
constexpr int VEH_ENT_FLAG = 0x100;
constexpr int VEH_SPAWNFLAG_USABLE = 0x1;
// The entity flag of anything some vehicle's turret aimed at, so freeing it drops those aims.
constexpr int FL_VEHICLE_TARGET = 0x800000;
// Length of the model folder that legacy model names carry in front.
constexpr int LEGACY_MODEL_PREFIX_LEN = 7;
// Serves both as the name of a definition and as the name of a model, so the two must exist under
// this one name.
constexpr const char* DEFAULT_VEHICLE = "defaultvehicle";

// The 64 records, taken once at start-up and constructed in place: they hold a visitor with a virtual
// table and registered handles, so they are never cleared bytewise.
scr_vehicle_s* s_vehicles;
// A running count beside the table. The entNum fields are the authority, and VEH_CountVehicles
// rebuilds this number from them.
int s_numVehicles;

// Detaches the record's registered handles, then puts a fresh record in its place.
void VEH_ResetRecord(scr_vehicle_s* veh)
{
    // The handles are registered elsewhere by address, so they are detached while the old object
    // still exists; destroying the record first would leave nothing valid to detach.
    veh->lookAtEnt.setEnt(nullptr);
    for (VehicleTarget& target : veh->gunnerTargets)
        target.lookAtEnt.setEnt(nullptr);
    std::destroy_at(veh);
    // Value-initialises the record, so fields that the spawn does not set start at zero or at
    // their member defaults. entNum is among the fields the spawn must then fill.
    new (veh) scr_vehicle_s{};
}


// The order matters: a four-wheeled type is checked against the first four entries, front and
// back, and a tank against all six. The index is also the wheel number used in boneIndex.wheel and
// in the physics arrays.
const unsigned short* const s_wheelTags[VEH_WHEEL_COUNT] = {
    &scr_const.tag_wheel_front_left, &scr_const.tag_wheel_front_right, &scr_const.tag_wheel_back_left,
    &scr_const.tag_wheel_back_right, &scr_const.tag_wheel_middle_left, &scr_const.tag_wheel_middle_right,
};
// Position in this list is the index into the cached flash bones, so reordering it changes which
// bone each barrel number gets.
const unsigned short* const s_flashTags[VEH_FLASH_TAG_COUNT] = {
    &scr_const.tag_flash,    &scr_const.tag_flash_11, &scr_const.tag_flash_2,
    &scr_const.tag_flash_22, &scr_const.tag_flash_3,
};
const unsigned short* const s_gunnerTurretTags[VEH_MAX_GUNNERS] = {
    &scr_const.tag_gunner_turret1,
    &scr_const.tag_gunner_turret2,
    &scr_const.tag_gunner_turret3,
    &scr_const.tag_gunner_turret4,
};
const unsigned short* const s_gunnerBarrelTags[VEH_MAX_GUNNERS] = {
    &scr_const.tag_gunner_barrel1,
    &scr_const.tag_gunner_barrel2,
    &scr_const.tag_gunner_barrel3,
    &scr_const.tag_gunner_barrel4,
};
// Left, right, back; the old names stand in where a model lacks the new ones.
const unsigned short* const s_entryPointTags[VEH_ENTRY_POINT_COUNT] = {
    &scr_const.tag_enter_left, &scr_const.tag_enter_right, &scr_const.tag_enter_back};
const unsigned short* const s_entryPointOldTags[VEH_ENTRY_POINT_COUNT] = {
    &scr_const.tag_enter_driver, &scr_const.tag_enter_gunner1, &scr_const.tag_enter_gunner2};

// The entity number is the pointer's distance from the start of g_entities, so ent must point into
// that array.
int VEH_EntNum(const gentity_s* ent)
{
    return static_cast<int>(ent - g_entities);
}

// Gives an empty string, not null, for an entity without a model, so callers may print or compare
// the result directly.
const char* VEH_ModelName(const gentity_s* ent)
{
    const unsigned int name = ent->model ? G_ModelName(ent->model) : 0;
    return name ? SL_ConvertToString(name, SV) : "";
}

// Answers false and leaves wheelCount untouched for types that need no wheel bones; the caller
// then skips the seat bones as well.
bool VEH_HasWheelRequirement(const vehicle_info_t* info, int* wheelCount)
{
    if (info->type == VEH_WHEELS_4)
        *wheelCount = 4;
    else if (info->type == VEH_TANK)
        *wheelCount = 6;
    else
        return false;
    return true;
}

// Only wheeled types and tanks need bones: every wheel, then the bone of each seat they have.
bool VEH_DObjHasRequiredTags(gentity_s* ent, int infoIdx)
{
    vehicle_info_t* info = VEH_GetVehicleInfo(infoIdx);
    int wheels = 0;
    if (!info || !VEH_HasWheelRequirement(info, &wheels))
        return true;
    // Fetched for the warnings below; the bone checks themselves go through the entity's animated
    // object.
    const char* model = VEH_ModelName(ent);
    for (int i = 0; i < wheels; ++i)
    {
        if (SV_DObjGetBoneIndex(ent, *s_wheelTags[i]) < 0)
        {
            Com_PrintWarning(15, "WARNING: vehicle model '%s' is missing '%s'\n", model,
                             SL_ConvertToString(*s_wheelTags[i], SV));
            return false;
        }
    }
    // Stops before VEH_POS_MANTLE, as the mantle seat has no bone to look for.
    for (int seat = 0; seat < VEH_POS_MANTLE; ++seat)
    {
        if (!VEH_IsSeatPresent(ent, seat, info))
            continue;
        if (SV_DObjGetBoneIndex(ent, VEH_SeatTagName(seat)) < 0)
        {
            Com_PrintWarning(15, "WARNING: vehicle model '%s' is missing '%s'\n", model,
                             SL_ConvertToString(VEH_SeatTagName(seat), SV));
            return false;
        }
    }
    return true;
}

// Settles the model and the definition together. infoIdx is read and written: when the model is
// bad or lacks a bone it becomes the default definition's index, so the caller must fetch its
// vehicle_info_t after this call. The default gets no second fallback, and failing there is a drop
// error.
void VEH_InitModelAndValidateTags(gentity_s* ent, int* infoIdx)
{
    const int defaultIdx = VEH_GetVehicleInfoFromName(DEFAULT_VEHICLE);
    bool isDefault = false;
    if (*infoIdx == defaultIdx)
    {
        G_SetModel(ent, DEFAULT_VEHICLE);
        isDefault = true;
    }
    else if (ent->model && G_XModelBad(ent->model))
    {
        // Replaces the bad model under the index it already has, so ent->model stays as it is,
        // unlike the G_SetModel calls here that give the entity another model.
        G_OverrideModel(ent->model, DEFAULT_VEHICLE);
        *infoIdx = defaultIdx;
        isDefault = true;
    }
    ent->s.eType = ET_VEHICLE;
    // The tag check asks the animated object for its bones, so the object must match the model
    // just chosen before the check runs.
    G_DObjUpdate(ent);
    if (VEH_DObjHasRequiredTags(ent, *infoIdx))
        return;
    // isDefault means the default model has just failed, so switching to it again could not help.
    if (isDefault)
        Com_Error(ERR_DROP, "\x15"
                            "ERROR: default vehicle is missing a required tag!");
    Com_PrintWarning(
        15, "WARNING: vehicle '%s' is missing a required tag! switching to default vehicle model and info.\n",
        VEH_ModelName(ent));
    G_SetModel(ent, DEFAULT_VEHICLE);
    *infoIdx = defaultIdx;
    // Rebuilt because the model changed; without this the second check would look through the
    // rejected model's bones.
    G_DObjUpdate(ent);
    if (!VEH_DObjHasRequiredTags(ent, *infoIdx))
        Com_Error(ERR_DROP, "\x15"
                            "ERROR: default vehicle is missing a required tag!");
}

// Attaches the record to the entity and sets the networked and collision state. It must come
// before VEH_InitVehicle, whose VEH_InitPhysics call reaches the record through ent->scr_vehicle.
void VEH_InitEntity(gentity_s* ent, scr_vehicle_s* veh, int infoIdx)
{
    const vehicle_info_t* info = VEH_GetVehicleInfo(infoIdx);
    ent->handler = EH_VEHICLE_INIT;
    ent->r.svFlags = 4;
    ent->r.contents = VEH_CONTENTS_MODEL;
    if (ent->spawnflags & VEH_SPAWNFLAG_USABLE)
        ent->r.contents |= VEH_CONTENTS_USE_HINT;
    ent->s.eType = ET_VEHICLE;
    ent->s.lerp.pos.trType = TR_INTERPOLATE;
    ent->s.lerp.apos.trType = TR_INTERPOLATE;
    ent->s.time2 = 0;
    ent->s.loopSound = {};
    // Narrowed to 8 bits, so the turret weapon's index has to fit in 0 to 255.
    ent->s.weapon = static_cast<uint8_t>(G_GetWeaponIndexForName(info->turretWeapon));
    ent->s.weaponModel = 0;
    LerpEntityStateVehicle& net = ent->s.lerp.u.vehicle;
    net.bodyPitch = net.bodyRoll = net.steerYaw = net.gunPitch = net.gunYaw = 0;
    for (LerpEntityStateVehicleGunnerAngles& gunner : net.gunnerAngles)
        gunner = {0, 0};
    net.drawOnCompass = 0;
    ent->s.un2.vehicleState.vehicleType = infoIdx;
    ent->scr_vehicle = veh;
    // The first think falls due one think interval, 50 ms, after the spawn, and not within the
    // spawn itself.
    ent->nextthink = level.time + VEH_THINK_MSEC;
    ent->takedamage = 1;
    ent->active = 1;
    ent->clipmask = VEH_CLIPMASK;
    ent->flags |= VEH_ENT_FLAG;
    // The bounds come from the model's skeleton and have to be set before linking, since the link
    // files the entity in the world by its box.
    SV_DObjGetBounds(ent, ent->r.mins, ent->r.maxs);
    SV_LinkEntity(ent);
}

// Gives the record its starting values. A value of -1 or ENTITYNUM_NONE stands for no node, speed
// or target, and must be set explicitly because the fresh record holds zeros, which are valid node
// and entity numbers.
void VEH_InitVehicle(gentity_s* ent, scr_vehicle_s* veh, int infoIdx)
{
    vehicle_info_t* info = VEH_GetVehicleInfo(infoIdx);
    G_VehInitPathPos(&veh->pathPos);
    veh->infoIdx = static_cast<int16_t>(infoIdx);
    veh->entNum = VEH_EntNum(ent);
    veh->flags = 0;
    veh->team = 0;
    veh->moveState = VEH_MOVESTATE_STOP;
    veh->waitNode = -1;
    veh->waitSpeed = -1.0f;
    veh->turret.turretState = VEH_TURRET_STOPPED;
    veh->turretRotScale = 1.0f;
    veh->hover.hoverRadius = 30.0f;
    veh->hover.hoverSpeed = 14.08f;
    veh->hover.hoverAccel = 8.8f;
    veh->maxDragSpeed = 1056.0f;
    veh->turningAbility = 0.5f;
    veh->targetEnt = ENTITYNUM_NONE;
    veh->prevGoalYaw = -1.0f;
    veh->yawOverShoot = 0.1f;
    for (int seat = 0; seat < VEH_SEAT_COUNT; ++seat)
        VEH_InitSeat(veh, seat);
    for (int g = 0; g < VEH_MAX_GUNNERS; ++g)
    {
        // Shared by every vehicle of the definition: resolved by the first one spawned.
        if (!info->gunnerWeaponIndex[g])
            info->gunnerWeaponIndex[g] = static_cast<uint8_t>(G_GetWeaponIndexForName(info->gunnerWeapon[g]));
        veh->gunnerTargets[g].targetEnt = ENTITYNUM_NONE;
        veh->gunnerTurrets[g].heatVal = 0.0f;
        veh->gunnerTurrets[g].overheating = 0;
    }
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    // Copies, because VEH_SetPosition writes the entity's current origin and angles while it still
    // holds the pointers it was given.
    const float origin[3] = {ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]};
    const float angles[3] = {ent->r.currentAngles[0], ent->r.currentAngles[1], ent->r.currentAngles[2]};
    VEH_SetPosition(ent, origin, zero, angles);
    // Runs after VEH_SetPosition so that the physics starts from the published pose, whole units
    // included, and not from the map's fractional origin.
    VEH_InitPhysics(ent);
}

// Finds the collision-map entity whose targetname equals the model name, ignoring case. The first
// match in entity order wins. Just the targetname loses a legacy folder prefix; modelName is
// compared as given.
gentity_s* VEH_GetCollMap(const char* modelName)
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        gentity_s* other = &g_entities[i];
        // Tested before the name is converted, so free entities, other classes and unnamed
        // entities are passed over.
        if (!other->r.inuse || other->classname != scr_const.script_vehicle_collmap || !other->targetname)
            continue;
        const char* name = SL_ConvertToString(other->targetname, SV);
        if (Com_IsLegacyXModelName(name))
            name += LEGACY_MODEL_PREFIX_LEN;
        if (!I_stricmp(name, modelName))
            return other;
    }
    return nullptr;
}

} // namespace

// Multiplies by 32 and drops the remainder toward zero: 90 degrees becomes 2880, and 1.05 gives
// 33.6, stored as 33, which reads back as 1.03125. The range is about -1024 to 1023.97 degrees.
FixedFloat VEH_DegreesToFixed(float degrees)
{
    const float units = degrees * 32.0f;
    // Written as a negated comparison because every ordered comparison with NaN is false, which
    // sends NaN into this branch. Both limits are handled before the cast, as converting an
    // unrepresentable float to an integer is undefined.
    if (!(units > -32768.0f)) // NaN too
        return units != units ? 0 : INT16_MIN;
    if (units >= 32767.0f)
        return INT16_MAX;
    return static_cast<FixedFloat>(static_cast<int>(units));
}

float VEH_FixedToDegrees(FixedFloat value)
{
    return static_cast<float>(value) * (1.0f / 32.0f);
}

void VEH_StaticInit()
{
    s_vehicles = static_cast<scr_vehicle_s*>(PMem_AllocNamed(
        sizeof(scr_vehicle_s) * MAX_VEHICLES, 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "s_vehicles", TRACK_MISC));
    for (int i = 0; i < MAX_VEHICLES; ++i)
    {
        // The allocation is raw memory, so each record has to be constructed before a field of it
        // may be assigned.
        new (&s_vehicles[i]) scr_vehicle_s{};
        s_vehicles[i].entNum = ENTITYNUM_NONE;
    }
    s_numVehicles = 0;
}

// Sets a last pose that no real pose equals and a box turned inside out, minimum above maximum,
// which is empty and takes on the extent of the first thing added to it.
void VEH_ResetCache(vehicle_cache_t* cache)
{
    for (int i = 0; i < 3; ++i)
    {
        cache->lastOrigin[i] = FLT_MAX;
        cache->lastAngles[i] = FLT_MAX;
        cache->proximity_data.m_mn[i] = 1e38f;
        cache->proximity_data.m_mx[i] = -1e38f;
    }
    for (int i = 0; i < VEH_WHEEL_COUNT; ++i)
        cache->hit_indices[i] = -1;
    cache->proximity_data.nprims = 0;
}

void VEH_CountVehicles()
{
    s_numVehicles = 0;
    // The null test sits in the loop condition, so the count is simply 0 when the table has not
    // been taken yet.
    for (int i = 0; s_vehicles && i < MAX_VEHICLES; ++i)
    {
        if (s_vehicles[i].entNum != ENTITYNUM_NONE)
            ++s_numVehicles;
    }
}

// Marks every slot free and gives each one a valid empty path position, including slots that may
// stay unused, because G_FreeScrVehicles later walks the whole table. The memory is taken here if
// start-up has not done so, and is reused by later levels.
void G_InitScrVehicles()
{
    if (!s_vehicles)
        VEH_StaticInit();
    for (int i = 0; i < MAX_VEHICLES; ++i)
    {
        G_VehInitPathPos(&s_vehicles[i].pathPos);
        s_vehicles[i].entNum = ENTITYNUM_NONE;
    }
    s_numVehicles = 0;
    level.vehicles = s_vehicles;
}

// Belongs after the map's entities have spawned: a vehicle can stand before its collision-map
// entity in the map, so the look-up waits until both exist.
void G_SetupScrVehicles()
{
    for (int i = 0; i < MAX_VEHICLES; ++i)
    {
        if (s_vehicles[i].entNum != ENTITYNUM_NONE)
            VEH_SetupCollmap(&g_entities[s_vehicles[i].entNum]);
    }
}

// Releases path positions alone; entNum and the entities' links to their records stay as they are.
// Does nothing when the table was never taken.
void G_FreeScrVehicles()
{
    if (!s_vehicles)
        return;
    for (int i = 0; i < MAX_VEHICLES; ++i)
        G_VehFreePathPos(&s_vehicles[i].pathPos);
}

// Checks the class name first and the record second, as an entity can keep its class name after
// G_FreeVehicle has cleared scr_vehicle. entNum is used as an index straight away, so it must be a
// valid entity number.
gentity_s* VEH_GetVehicle(int entNum)
{
    gentity_s* ent = &g_entities[entNum];
    // A script error ends the calling builtin; the returns only keep a caller from going on.
    if (ent->classname != scr_const.script_vehicle)
    {
        Scr_ErrorF(SV, "entity %i is not a script_vehicle\n", entNum);
        return nullptr;
    }
    if (!ent->scr_vehicle)
    {
        Scr_ErrorF(SV, "entity %i doesn't have a script_vehicle\n", entNum);
        return nullptr;
    }
    return ent;
}

gentity_s* GScr_GetVehicle(scr_entref_t entref)
{
    // Class number 0 is the entity class; for another class entnum would not be an index into
    // g_entities.
    if (entref.classnum != 0)
    {
        Scr_ObjectError("not an entity", SV);
        return nullptr;
    }
    return VEH_GetVehicle(entref.entnum);
}

// Turns an entity into a vehicle. A nonzero load leaves the collision map to G_SetupScrVehicles,
// and zero attaches it at once. A full table or an unknown type is a drop error, raised before the
// slot is touched.
void G_SpawnVehicle(gentity_s* ent, const char* typeName, int load)
{
    int slot = 0;
    while (slot < MAX_VEHICLES && s_vehicles[slot].entNum != ENTITYNUM_NONE)
        ++slot;
    if (slot == MAX_VEHICLES)
        Com_Error(ERR_DROP, "\x15Hit max vehicle count [%d]\n", MAX_VEHICLES);
    scr_vehicle_s* veh = &s_vehicles[slot];

    int infoIdx = VEH_GetVehicleInfoFromName(typeName);
    if (infoIdx < 0)
        Com_Error(ERR_DROP,
                  "\x15"
                  "Can't find info for script vehicle [%s]\n",
                  typeName);
    VEH_InitModelAndValidateTags(ent, &infoIdx);
    // Fetched only now, since the validation may have switched infoIdx to the default vehicle; the
    // precache test below then applies to the default's turret weapon.
    const vehicle_info_t* info = VEH_GetVehicleInfo(infoIdx);
    // Tests the turret weapon and not the definition, so two definitions with the same turret
    // weapon pass or fail together. While the level initialises the test is skipped.
    if (!level.initializing &&
        !IsItemRegistered(static_cast<int>(G_GetWeaponIndexForName(info->turretWeapon))))
    {
        // The spawning builtin ends here, with the entity as it stands.
        Scr_ErrorF(SV, "vehicle '%s' not precached", info->name);
        return;
    }

    // Counted only once nothing above can fail, so an error leaves the count as it was.
    ++s_numVehicles;
    Blackbox_HighWaterMark(BLACKBOX_VEHICLE_COUNT, s_numVehicles);
    // Done at reuse, not at release: a freed slot keeps its old contents until a new vehicle takes
    // it.
    VEH_ResetRecord(veh);
    VEH_ResetCache(&veh->vehicle_cache);
    veh->targetEnt = ENTITYNUM_NONE;
    // The slot is taken from here on: the record names its entity before anything below can fail.
    veh->entNum = VEH_EntNum(ent);
    VEH_InitEntity(ent, veh, infoIdx);
    VEH_InitVehicle(ent, veh, infoIdx);
    if (!load)
        VEH_SetupCollmap(ent);
    // Comes after VEH_InitVehicle because the gunner rest angles are stored in the definition that
    // veh->infoIdx names.
    G_UpdateVehicleTags(ent, 1);
    ++veh_runCounts.spawned;
}

void SP_script_vehicle(gentity_s* ent)
{
    const char* type = nullptr;
    G_LevelSpawnString("vehicletype", nullptr, &type);
    // These two types are left out: the entity stays without a record, so VEH_GetVehicle would
    // refuse it.
    if (type && (!std::strcmp(type, "panzer4_mp") || !std::strcmp(type, "t34_mp")))
        return;
    // Passes load as 1, because other map entities, the collision maps among them, may not have
    // spawned yet.
    G_SpawnVehicle(ent, type ? type : "", 1);
}

// The entity just carries a brush model for VEH_GetCollMap to find by targetname. With contents 0
// it blocks nothing itself.
void SP_script_vehicle_collmap(gentity_s* ent)
{
    ent->r.contents = 0;
    ent->s.eType = ET_VEHICLE_COLLMAP;
}

// Copies the brush model of the matching collision-map entity to the vehicle. Without a match, or
// with brush model 0, the vehicle keeps the contents and bounds that VEH_InitEntity gave it.
void VEH_SetupCollmap(gentity_s* ent)
{
    const char* model = VEH_ModelName(ent);
    gentity_s* collmap = VEH_GetCollMap(model);
    if (!collmap)
        return;
    if (!collmap->s.index.brushmodel)
    {
        Com_PrintWarning(15, "WARNING: Cannot use empty vehicle collmap for [%s]\n", model);
        return;
    }
    ent->s.index.brushmodel = collmap->s.index.brushmodel;
    SV_SetBrushModel(ent);
    ent->r.contents = VEH_CONTENTS_COLLMAP;
    if (ent->spawnflags & VEH_SPAWNFLAG_USABLE)
        ent->r.contents |= VEH_CONTENTS_USE_HINT;
}

// Starts at rest with the previous pose equal to the current one, so the first comparison of the
// two shows no movement. The box is left at zero here.
void VEH_InitPhysics(gentity_s* ent)
{
    vehicle_physic_t& phys = ent->scr_vehicle->phys;
    for (int i = 0; i < 3; ++i)
    {
        phys.origin[i] = phys.prevOrigin[i] = ent->r.currentOrigin[i];
        phys.angles[i] = phys.prevAngles[i] = ent->r.currentAngles[i];
        phys.mins[i] = phys.maxs[i] = 0.0f;
        phys.vel[i] = phys.bodyVel[i] = phys.rotVel[i] = 0.0f;
        phys.worldTilt[i] = phys.worldTiltVel[i] = 0.0f;
    }
    for (int i = 0; i < VEH_WHEEL_COUNT; ++i)
    {
        phys.wheelZVel[i] = 0.0f;
        phys.wheelZPos[i] = 0.0f;
        phys.wheelSurfType[i] = 0;
    }
    phys.maxPitchAngle = 25.0f;
    phys.maxRollAngle = 25.0f;
    phys.maxAngleVel[0] = 45.0f;
    phys.maxAngleVel[1] = 90.0f;
    phys.maxAngleVel[2] = 45.0f;
    phys.yawAccel = 25.0f;
    phys.yawDecel = 15.0f;
}

// Rounds the origin and velocity toward zero, so 10.7 becomes 10 and -10.7 becomes -10, while
// angles keep their fractions. A vehicle creeping from 10.2 to 10.9 therefore counts as unmoved,
// and callers must keep the exact position elsewhere, as phys.origin does.
void VEH_SetPosition(gentity_s* ent, const float* origin, const float* vel, const float* angles)
{
    float o[3];
    float v[3];
    for (int i = 0; i < 3; ++i)
    {
        o[i] = std::trunc(origin[i]);
        v[i] = std::trunc(vel[i]);
    }
    const trajectory_t& pos = ent->s.lerp.pos;
    const trajectory_t& apos = ent->s.lerp.apos;
    bool same = true;
    for (int i = 0; i < 3; ++i)
    {
        // Checks both the server's current pose and the networked base, so a change made to just
        // one of them still leads to a full update.
        same = same && o[i] == ent->r.currentOrigin[i] && o[i] == pos.trBase[i] &&
               angles[i] == ent->r.currentAngles[i] && angles[i] == apos.trBase[i];
    }
    if (same)
    {
        // A vehicle at rest costs no world-sector work.
        for (int i = 0; i < 3; ++i)
        {
            // The velocity can change while the truncated position does not, so it is published on
            // this path too.
            if (ent->s.lerp.pos.trDelta[i] != v[i])
                ent->s.lerp.pos.trDelta[i] = v[i];
        }
        return;
    }
    G_SetOrigin(ent, o);
    G_SetAngle(ent, angles);
    ent->s.lerp.pos.trType = TR_INTERPOLATE;
    ent->s.lerp.apos.trType = TR_INTERPOLATE;
    for (int i = 0; i < 3; ++i)
        ent->s.lerp.pos.trDelta[i] = v[i];
    SV_LinkEntity(ent);
}

// quat may be null when the rotation is not wanted; without a skeleton it gets the identity, 0 0 0
// 1.
void VEH_GetWheelOrigin(gentity_s* ent, int wheel, float* origin, float* quat)
{
    const scr_vehicle_s* veh = ent->scr_vehicle;
    const int bone = veh->boneIndex.wheel[wheel];
    if (bone < 0)
    {
        Com_Error(ERR_DROP, "\x15Script vehicle [%s] needs [%s]\n",
                  ent->targetname ? SL_ConvertToString(ent->targetname, SV) : "",
                  SL_ConvertToString(*s_wheelTags[wheel], SV));
    }
    // An entity whose animated object is gone has no skeleton to ask: its wheels sit at its origin, as
    // the bone look-ups of the entity frame answer then.
    const DObjAnimMat* mat = G_DObjGetLocalBoneIndexMatrix(ent, bone);
    for (int i = 0; i < 3; ++i)
        origin[i] = mat ? mat->trans[i] : 0.0f;
    if (quat)
    {
        for (int i = 0; i < 4; ++i)
            quat[i] = mat ? mat->quat[i] : (i == 3 ? 1.0f : 0.0f);
    }
    // A driven wheel stays inside the body box the first think gave.
    if ((veh->flags & VEH_FLAG_PLAYER_DRIVEN) && !(veh->flags & VEH_FLAG_ON_PATH))
    {
        const float limit = veh->phys.maxs[0];
        const float len = std::sqrt(origin[0] * origin[0] + origin[1] * origin[1] + origin[2] * origin[2]);
        // Pulls the wheel along its own direction to 2 units inside the limit. With a limit of 50
        // and a wheel at (60, 0, 0) the scale is 48 / 60 = 0.8, giving (48, 0, 0). The test on len
        // guards the division.
        if (len > limit && len != 0.0f)
        {
            const float scale = (limit - 2.0f) / len;
            for (int i = 0; i < 3; ++i)
                origin[i] *= scale;
        }
    }
}

// Takes just the height of each wheel bone in world space. Wheels the model lacks keep their old
// value, which after VEH_InitPhysics is 0.
void VEH_ResetWheels(gentity_s* ent, vehicle_physic_t* phys)
{
    for (int i = 0; i < VEH_WHEEL_COUNT; ++i)
    {
        const int bone = ent->scr_vehicle->boneIndex.wheel[i];
        if (bone < 0)
            continue;
        float pos[3];
        G_DObjGetWorldBoneIndexPos(ent, bone, pos);
        phys->wheelZPos[i] = pos[2];
    }
}

// Looks every bone up by name once and stores the indices, a negative one meaning the model lacks
// the bone. It must run again when the model changes, or the cached indices would point at the old
// skeleton's bones. An entity without a record is ignored.
void G_UpdateVehicleTags(gentity_s* ent, int bHasDObj)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    if (!veh)
        return;
    VehicleTags& tags = veh->boneIndex;
    auto bone = [ent](unsigned short name) { return SV_DObjGetBoneIndex(ent, name); };
    tags.player = bone(scr_const.tag_player);
    tags.detach = bone(scr_const.tag_detach);
    tags.popout = bone(scr_const.tag_popout);
    tags.body = bone(scr_const.tag_body);
    tags.turret = bone(scr_const.tag_turret);
    tags.turret_base = bone(scr_const.tag_turret_base);
    tags.barrel = bone(scr_const.tag_barrel);
    for (int i = 0; i < VEH_FLASH_TAG_COUNT; ++i)
        tags.flash[i] = bone(*s_flashTags[i]);
    vehicle_info_t* info = VEH_GetVehicleInfo(veh->infoIdx);
    const DObj_s* obj = bHasDObj ? Com_GetServerDObj(VEH_EntNum(ent)) : nullptr;
    for (int g = 0; g < VEH_MAX_GUNNERS; ++g)
    {
        tags.gunnerTags[g].turret = bone(*s_gunnerTurretTags[g]);
        tags.gunnerTags[g].barrel = bone(*s_gunnerBarrelTags[g]);
        tags.gunnerTags[g].flash = bone(scr_const.tag_flash_gunner[g]);
        // The name list holds the first flash bones of the four gunners and then their second
        // ones, so gunner 1 uses entries 1 and 5.
        tags.gunnerTags[g].flash2 = bone(scr_const.tag_flash_gunner[g + VEH_MAX_GUNNERS]);
        if (tags.gunnerTags[g].flash2 >= 0)
            veh->gunnerTurrets[g].flags |= 0x2;
        const int barrel = tags.gunnerTags[g].barrel;
        if (obj && info && barrel > 0 && barrel != 254)
        {
            DObjAnimMat mat;
            DObjGetBasePoseMatrix(obj, static_cast<unsigned char>(barrel), &mat);
            float angles[3];
            UnitQuatToAngles(mat.quat, angles);
            // Written to the definition, which its vehicles share, so the vehicle whose tags were
            // updated last sets the angles for all of them. Roll is dropped.
            info->gunnerRestAngles[g][0] = angles[0];
            info->gunnerRestAngles[g][1] = angles[1];
        }
    }
    for (int i = 0; i < VEH_WHEEL_COUNT; ++i)
        tags.wheel[i] = bone(*s_wheelTags[i]);
    for (int i = 0; i < VEH_SEAT_COUNT; ++i)
    {
        // The mantle seat has no bone.
        if (const unsigned int name = VEH_SeatTagName(i))
            tags.seats[i] = bone(static_cast<unsigned short>(name));
    }
    for (int i = 0; i < VEH_ENTRY_POINT_COUNT; ++i)
    {
        tags.entryPoints[i] = bone(*s_entryPointTags[i]);
        // The fallback is made per entry point, so a model may mix new and old names.
        if (tags.entryPoints[i] < 0)
            tags.entryPoints[i] = bone(*s_entryPointOldTags[i]);
    }
}

// Safe to call twice, since the second call finds no record and leaves the count alone. Steps that
// need the record come before the link is cut at the end.
void G_FreeVehicle(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    if (!veh)
        return;
    --s_numVehicles;
    ent->health = 0;
    VEH_UpdateSounds(ent);
    if (veh->ferroxVehicle)
    {
        FerroxVehicle::remove_vehicle(veh->ferroxVehicle);
        veh->ferroxVehicle = nullptr;
    }
    VEH_ForgetFerroxRefusal(ent->s.number);
    // "setvehiclelookattext" holds references to both strings.
    Scr_SetString(&veh->lookAtText0, 0, SV);
    Scr_SetString(&veh->lookAtText1, 0, SV);
    veh->lookAtEnt.setEnt(nullptr);
    ent->handler = EH_VEHICLE_FREED;
    ent->nextthink = 0;
    ent->takedamage = 0;
    ent->active = 0;
    ent->s.lerp.eFlags = 0;
    ent->s.lerp.pos.trType = TR_STATIONARY;
    ent->s.lerp.apos.trType = TR_STATIONARY;
    // In this state the record owns a curve. Clearing the id and changing the state keeps the same
    // curve from being released again.
    if (veh->moveState == VEH_MOVESTATE_PLANE_ONCURVE)
    {
        cCurveManager::FreeCurve(veh->phys.curveID);
        veh->phys.curveID = -1;
        veh->phys.curveLength = 0.0f;
        veh->phys.curveTime = 0.0f;
        veh->moveState = VEH_MOVESTATE_PLANE_FREE;
    }
    VP_ClearNode(&veh->pathPos.switchNode[0]);
    VP_ClearNode(&veh->pathPos.switchNode[1]);
    Scr_FreeVehicleFields(veh);
    // This makes the slot available to the next spawn, so it follows the releases above that still
    // use the record.
    veh->entNum = ENTITYNUM_NONE;
    ent->scr_vehicle = nullptr;
}

void G_FreeVehicleRefs(gentity_s* ent)
{
    // The flag spares a walk through the whole table for the many entities that no turret aimed
    // at.
    if (!(ent->flags & FL_VEHICLE_TARGET) || !s_vehicles)
        return;
    const int number = VEH_EntNum(ent);
    for (int i = 0; i < MAX_VEHICLES; ++i)
    {
        scr_vehicle_s& veh = s_vehicles[i];
        if (veh.entNum != ENTITYNUM_NONE && veh.targetEnt == number)
        {
            veh.targetEnt = ENTITYNUM_NONE;
            // Cleared together with targetEnt, so that the record does not claim a target while
            // naming no entity.
            veh.hasTarget = 0;
        }
    }
}

// Looks up the kind of hit in the definition's damage switches. An entity without a vehicle
// definition is not immune, while a kind of hit not listed here does no harm.
bool G_IsVehicleImmune(gentity_s* ent, int mod, int dflags, int weapon)
{
    const vehicle_info_t* info = ent->scr_vehicle ? VEH_GetVehicleInfo(ent->scr_vehicle->infoIdx) : nullptr;
    if (!info)
        return false;
    // Needs both the hit's flag and the definition's consent. It then overrides a switched-off
    // bullet, grenade or projectile setting, but has no say in heavy grenades or projectile
    // splash.
    const bool piercing = (dflags & 0x2) && info->armorPiercingDamage;
    switch (mod)
    {
    case MOD_PISTOL_BULLET:
    case MOD_RIFLE_BULLET:
        return !(info->bulletDamage || piercing);
    case MOD_GRENADE:
    case MOD_GRENADE_SPLASH:
    {
        const WeaponDef* def = weapon > 0 ? BG_GetWeaponDef(static_cast<unsigned int>(weapon)) : nullptr;
        // For a heavy explosion one switch decides alone: a vehicle with grenadeDamage on and
        // heavyExplosiveDamage off is immune to it.
        if (def && def->projExplosion == WEAPPROJEXP_HEAVY)
            return !info->heavyExplosiveDamage;
        return !(piercing || info->grenadeDamage);
    }
    case MOD_PROJECTILE:
        return !(piercing || info->projectileDamage);
    case MOD_PROJECTILE_SPLASH:
        return !info->projectileSplashDamage;
    case MOD_EXPLOSIVE:
        return false;
    default:
        return true;
    }
}

// True when the player is active in a vehicle that he may steer. A vehicle following a path or a
// script goal is moved by the script, so its rider does not count, and artillery does not drive.
bool G_IsPlayerDrivingVehicle(const gentity_s* player)
{
    if (!player->client || !(player->client->ps.eFlags & EF_VEHICLE_ACTIVE))
        return false;
    const gentity_s* vehicle = player->r.ownerNum.ent();
    if (!vehicle || !vehicle->scr_vehicle)
        return false;
    const scr_vehicle_s* veh = vehicle->scr_vehicle;
    if (veh->flags & (VEH_FLAG_ON_PATH | VEH_FLAG_GOAL_MOVE))
        return false;
    const vehicle_info_t* info = VEH_GetVehicleInfo(veh->infoIdx);
    return info && info->type != VEH_ARTILLERY;
}

bool VEH_HasAnimSet(gentity_s* vehicle)
{
    const vehicle_info_t* info =
        vehicle && vehicle->scr_vehicle ? VEH_GetVehicleInfo(vehicle->scr_vehicle->infoIdx) : nullptr;
    // animSet is a character array, so an empty name, and not a null pointer, means there is no
    // set.
    return info && info->animSet[0];
}

// The string returned is the definition's animSet name. 0 means the entity is no vehicle; the
// entity number is used as an index unchecked.
unsigned short G_GetVehicleTypeString(int, int vehicleEntityNum)
{
    const gentity_s* ent = &g_entities[vehicleEntityNum];
    const vehicle_info_t* info = ent->scr_vehicle ? VEH_GetVehicleInfo(ent->scr_vehicle->infoIdx) : nullptr;
    if (!info)
        return 0;
    unsigned int name = SL_FindString(info->animSet, SV);
    if (!name)
    {
        // Created once and kept, as every definition's type string lives as long as the level.
        name = SL_GetString(info->animSet, 0, SV);
    }
    return static_cast<unsigned short>(name);
}

// Counts the slots afresh instead of using s_numVehicles, so the script's answer follows the table
// itself.
void GScr_GetNumVehicles()
{
    int count = 0;
    for (int i = 0; i < MAX_VEHICLES; ++i)
    {
        if (s_vehicles && s_vehicles[i].entNum != ENTITYNUM_NONE)
            ++count;
    }
    Scr_AddInt(count, SV);
}

// Loads the definition while the level initialises, so that a later spawn finds it among the
// loaded ones.
void GScr_PrecacheVehicle()
{
    if (!level.initializing)
    {
        Scr_Error(SV, "precacheVehicle must be called before any wait statements in the level script\n",
                  false);
        return;
    }
    const char* name = Scr_GetString(0, SV);
    const int infoIdx = VEH_GetVehicleInfoFromName(name);
    if (infoIdx < 0)
    {
        Scr_ErrorF(SV, "Cannot find vehicle info for [%s]\n", name);
        return;
    }
    // The index is dropped; what counts is the look-up of the turret weapon, the same weapon
    // G_SpawnVehicle tests once initialisation is over.
    G_GetWeaponIndexForName(VEH_GetVehicleInfo(infoIdx)->turretWeapon);
}
