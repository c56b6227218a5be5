// The script vehicles of a save's world segment: each slot's record and the name of its definition, the
// curve pool the planes fly on, and the sound alias indices of the loaded definitions. The part carries no
// count or version, so every value read that the game indexes with is bounded before the game sees it.
#include "game/g_save_records.h"

#include "bgame/bg_public.h"
#include "core/com_print.h"
#include "core/curve_manager.h"
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "game/g_save_layout.h"
#include "game/g_save_memory.h"
#include "vehicle/veh_info.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cstring>
#include <iterator>

SAVE_ENUM_RANGE(VehicleMoveState, VEH_MOVESTATE_STOP, VEH_MOVESTATE_PLANE_FREE);
SAVE_ENUM_RANGE(VehicleTurretState, VEH_TURRET_STOPPED, VEH_TURRET_MOVING);

namespace
{
const saveField_t noFields[] = {{0, SF_NONE}};

const saveMember_t vehiclePhysicMembers[] = {
    SAVE_FLOATS(vehicle_physic_t, origin, 3),
    SAVE_FLOATS(vehicle_physic_t, prevOrigin, 3),
    SAVE_FLOATS(vehicle_physic_t, angles, 3),
    SAVE_FLOATS(vehicle_physic_t, prevAngles, 3),
    SAVE_FLOATS(vehicle_physic_t, maxAngleVel, 3),
    SAVE_FLOATS(vehicle_physic_t, yawAccel, 1),
    SAVE_FLOATS(vehicle_physic_t, yawDecel, 1),
    SAVE_FLOATS(vehicle_physic_t, mins, 3),
    SAVE_FLOATS(vehicle_physic_t, maxs, 3),
    SAVE_FLOATS(vehicle_physic_t, vel, 3),
    SAVE_FLOATS(vehicle_physic_t, bodyVel, 3),
    SAVE_FLOATS(vehicle_physic_t, rotVel, 3),
    SAVE_FLOATS(vehicle_physic_t, accel, 3),
    SAVE_FLOATS(vehicle_physic_t, maxPitchAngle, 1),
    SAVE_FLOATS(vehicle_physic_t, maxRollAngle, 1),
    SAVE_FLOATS(vehicle_physic_t, wheelZVel, VEH_WHEEL_COUNT),
    SAVE_FLOATS(vehicle_physic_t, wheelZPos, VEH_WHEEL_COUNT),
    SAVE_INTS(vehicle_physic_t, wheelSurfType, VEH_WHEEL_COUNT),
    SAVE_FLOATS(vehicle_physic_t, worldTilt, 3),
    SAVE_FLOATS(vehicle_physic_t, worldTiltVel, 3),
    SAVE_FLOATS(vehicle_physic_t, curveLength, 1),
    SAVE_INTS(vehicle_physic_t, curveID, 1),
    SAVE_FLOATS(vehicle_physic_t, curveStep, 1),
    SAVE_FLOATS(vehicle_physic_t, curveTime, 1),
    SAVE_FLOATS(vehicle_physic_t, timeStep, 1),
};
const saveRecordDesc_t vehiclePhysicDesc =
    SAVE_DESC("vehicle_physic_t", vehicle_physic_t, vehiclePhysicMembers, noFields);

const saveMember_t vehicleTurretMembers[] = {
    SAVE_INTS(VehicleTurret, fireTime, 1),       SAVE_INTS(VehicleTurret, fireBarrel, 1),
    SAVE_FLOATS(VehicleTurret, barrelOffset, 1), SAVE_INTS(VehicleTurret, flags, 1),
    SAVE_FLOATS(VehicleTurret, heatVal, 1),      SAVE_INTS(VehicleTurret, overheating, 1),
    SAVE_INTS(VehicleTurret, turretState, 1),
};
const saveRecordDesc_t vehicleTurretDesc =
    SAVE_DESC("VehicleTurret", VehicleTurret, vehicleTurretMembers, noFields);

const saveMember_t vehicleJitterMembers[] = {
    SAVE_INTS(VehicleJitter, jitterPeriodMin, 1),    SAVE_INTS(VehicleJitter, jitterPeriodMax, 1),
    SAVE_INTS(VehicleJitter, jitterEndTime, 1),      SAVE_FLOATS(VehicleJitter, jitterOffsetRange, 3),
    SAVE_FLOATS(VehicleJitter, jitterDeltaAccel, 3), SAVE_FLOATS(VehicleJitter, jitterAccel, 3),
    SAVE_FLOATS(VehicleJitter, jitterPos, 3),
};
const saveRecordDesc_t vehicleJitterDesc =
    SAVE_DESC("VehicleJitter", VehicleJitter, vehicleJitterMembers, noFields);

const saveMember_t vehicleHoverMembers[] = {
    SAVE_FLOATS(VehicleHover, hoverRadius, 1),          SAVE_FLOATS(VehicleHover, hoverSpeed, 1),
    SAVE_FLOATS(VehicleHover, hoverAccel, 1),           SAVE_FLOATS(VehicleHover, hoverGoalPos, 3),
    SAVE_INTS(VehicleHover, useHoverAccelForAngles, 1),
};
const saveRecordDesc_t vehicleHoverDesc =
    SAVE_DESC("VehicleHover", VehicleHover, vehicleHoverMembers, noFields);

// The record is not standard-layout only because of the wheel-trace visitor at its end, which is not
// stored; the members named here lie before it, at the offsets the compiler gives them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// A switch node's copy holds script strings, so it is stored member by member within the vehicle.
#define VEH_SWITCH_NODE_MEMBERS(k)                                                                           \
    SAVE_REF(scr_vehicle_s, pathPos.switchNode[k].name, SF_STRING),                                          \
        SAVE_REF(scr_vehicle_s, pathPos.switchNode[k].target, SF_STRING),                                    \
        SAVE_REF(scr_vehicle_s, pathPos.switchNode[k].script_linkname, SF_STRING),                           \
        SAVE_REF(scr_vehicle_s, pathPos.switchNode[k].script_noteworthy, SF_STRING),                         \
        SAVE_INTS(scr_vehicle_s, pathPos.switchNode[k].index, 1),                                            \
        SAVE_INTS(scr_vehicle_s, pathPos.switchNode[k].rotated, 1),                                          \
        SAVE_FLOATS(scr_vehicle_s, pathPos.switchNode[k].speed, 1),                                          \
        SAVE_FLOATS(scr_vehicle_s, pathPos.switchNode[k].lookAhead, 1),                                      \
        SAVE_FLOATS(scr_vehicle_s, pathPos.switchNode[k].origin, 3),                                         \
        SAVE_FLOATS(scr_vehicle_s, pathPos.switchNode[k].dir, 3),                                            \
        SAVE_FLOATS(scr_vehicle_s, pathPos.switchNode[k].angles, 3),                                         \
        SAVE_FLOATS(scr_vehicle_s, pathPos.switchNode[k].length, 1),                                         \
        SAVE_INTS(scr_vehicle_s, pathPos.switchNode[k].nextIdx, 1),                                          \
        SAVE_INTS(scr_vehicle_s, pathPos.switchNode[k].prevIdx, 1)

// A gunner's target holds a registered handle, so it is stored member by member within the vehicle.
#define VEH_GUNNER_TARGET_MEMBERS(g)                                                                         \
    SAVE_INTS(scr_vehicle_s, gunnerTargets[g].valid, 1),                                                     \
        SAVE_INTS(scr_vehicle_s, gunnerTargets[g].hasTargetYaw, 1),                                          \
        SAVE_INTS(scr_vehicle_s, gunnerTargets[g].targetEnt, 1),                                             \
        SAVE_REF(scr_vehicle_s, gunnerTargets[g].lookAtEnt, SF_ENTHANDLE),                                   \
        SAVE_FLOATS(scr_vehicle_s, gunnerTargets[g].targetOrigin, 3),                                        \
        SAVE_FLOATS(scr_vehicle_s, gunnerTargets[g].targetOffset, 3),                                        \
        SAVE_FLOATS(scr_vehicle_s, gunnerTargets[g].targetYaw, 1)

const saveMember_t vehicleMembers[] = {
    SAVE_INTS(scr_vehicle_s, pathPos.nodeIdx, 1),
    SAVE_INTS(scr_vehicle_s, pathPos.endOfPath, 1),
    SAVE_FLOATS(scr_vehicle_s, pathPos.frac, 1),
    SAVE_FLOATS(scr_vehicle_s, pathPos.speed, 1),
    SAVE_FLOATS(scr_vehicle_s, pathPos.lookAhead, 1),
    SAVE_FLOATS(scr_vehicle_s, pathPos.slide, 1),
    SAVE_FLOATS(scr_vehicle_s, pathPos.origin, 3),
    SAVE_FLOATS(scr_vehicle_s, pathPos.angles, 3),
    SAVE_FLOATS(scr_vehicle_s, pathPos.lookPos, 3),
    VEH_SWITCH_NODE_MEMBERS(0),
    VEH_SWITCH_NODE_MEMBERS(1),
    SAVE_RECORDS(scr_vehicle_s, phys, vehiclePhysicDesc, 1),
    SAVE_INTS(scr_vehicle_s, entNum, 1),
    SAVE_INTS(scr_vehicle_s, infoIdx, 1),
    SAVE_INTS(scr_vehicle_s, flags, 1),
    SAVE_INTS(scr_vehicle_s, team, 1),
    SAVE_INTS(scr_vehicle_s, moveState, 1),
    SAVE_INTS(scr_vehicle_s, waitNode, 1),
    SAVE_FLOATS(scr_vehicle_s, waitSpeed, 1),
    SAVE_RECORDS(scr_vehicle_s, turret, vehicleTurretDesc, 1),
    SAVE_FLOATS(scr_vehicle_s, turretRotScale, 1),
    SAVE_RECORDS(scr_vehicle_s, jitter, vehicleJitterDesc, 1),
    SAVE_RECORDS(scr_vehicle_s, hover, vehicleHoverDesc, 1),
    SAVE_RECORDS(scr_vehicle_s, gunnerTurrets, vehicleTurretDesc, VEH_MAX_GUNNERS),
    SAVE_RECORDS(scr_vehicle_s, gunnerJitter, vehicleJitterDesc, VEH_MAX_GUNNERS),
    SAVE_REF(scr_vehicle_s, lookAtText0, SF_STRING),
    SAVE_REF(scr_vehicle_s, lookAtText1, SF_STRING),
    SAVE_INTS(scr_vehicle_s, manualMode, 1),
    SAVE_FLOATS(scr_vehicle_s, manualSpeed, 1),
    SAVE_FLOATS(scr_vehicle_s, manualAccel, 1),
    SAVE_FLOATS(scr_vehicle_s, manualDecel, 1),
    SAVE_FLOATS(scr_vehicle_s, manualTime, 1),
    SAVE_FLOATS(scr_vehicle_s, speed, 1),
    SAVE_FLOATS(scr_vehicle_s, maxSpeedOverride, 1),
    SAVE_FLOATS(scr_vehicle_s, maxDragSpeed, 1),
    SAVE_FLOATS(scr_vehicle_s, turningAbility, 1),
    SAVE_INTS(scr_vehicle_s, hasTarget, 1),
    SAVE_INTS(scr_vehicle_s, hasTargetYaw, 1),
    SAVE_INTS(scr_vehicle_s, hasGoalYaw, 1),
    SAVE_INTS(scr_vehicle_s, stopAtGoal, 1),
    SAVE_INTS(scr_vehicle_s, stopping, 1),
    SAVE_INTS(scr_vehicle_s, targetEnt, 1),
    SAVE_REF(scr_vehicle_s, lookAtEnt, SF_ENTHANDLE),
    SAVE_FLOATS(scr_vehicle_s, targetOrigin, 3),
    SAVE_FLOATS(scr_vehicle_s, targetOffset, 3),
    SAVE_FLOATS(scr_vehicle_s, targetYaw, 1),
    SAVE_FLOATS(scr_vehicle_s, goalPosition, 3),
    SAVE_FLOATS(scr_vehicle_s, goalYaw, 1),
    SAVE_FLOATS(scr_vehicle_s, prevGoalYaw, 1),
    SAVE_FLOATS(scr_vehicle_s, yawOverShoot, 1),
    SAVE_INTS(scr_vehicle_s, yawSlowDown, 1),
    SAVE_FLOATS(scr_vehicle_s, hasGoalRoll, 1),
    SAVE_FLOATS(scr_vehicle_s, goalRoll, 1),
    SAVE_FLOATS(scr_vehicle_s, goalRollTime, 1),
    SAVE_FLOATS(scr_vehicle_s, currentRollTime, 1),
    SAVE_INTS(scr_vehicle_s, numRolls, 1),
    VEH_GUNNER_TARGET_MEMBERS(0),
    VEH_GUNNER_TARGET_MEMBERS(1),
    VEH_GUNNER_TARGET_MEMBERS(2),
    VEH_GUNNER_TARGET_MEMBERS(3),
    SAVE_FLOATS(scr_vehicle_s, nearGoalNotifyDist, 1),
    SAVE_FLOATS(scr_vehicle_s, joltDir, 2),
    SAVE_FLOATS(scr_vehicle_s, joltTime, 1),
    SAVE_FLOATS(scr_vehicle_s, joltWave, 1),
    SAVE_FLOATS(scr_vehicle_s, joltSpeed, 1),
    SAVE_FLOATS(scr_vehicle_s, joltDecel, 1),
    SAVE_INTS(scr_vehicle_s, boneIndex, int(sizeof(VehicleTags) / sizeof(int))),
    SAVE_INTS(scr_vehicle_s, turretHitNum, 1),
    SAVE_INTS(scr_vehicle_s, seats, VEH_SEAT_COUNT),
    SAVE_FLOATS(scr_vehicle_s, forcedMaterialSpeed, 1),
};
static_assert(sizeof(VehicleTags) % sizeof(int) == 0 && sizeof(VehicleSeat) == sizeof(int),
              "the bone cache and the seats are stored as integers");

// The gunners' look-at handles: numbers like the table's handle, with nothing appended.
const saveField_t vehicleExtraFields[] = {
    {int(offsetof(scr_vehicle_s, gunnerTargets[0].lookAtEnt)), SF_ENTHANDLE},
    {int(offsetof(scr_vehicle_s, gunnerTargets[1].lookAtEnt)), SF_ENTHANDLE},
    {int(offsetof(scr_vehicle_s, gunnerTargets[2].lookAtEnt)), SF_ENTHANDLE},
    {int(offsetof(scr_vehicle_s, gunnerTargets[3].lookAtEnt)), SF_ENTHANDLE},
    {0, SF_NONE},
};
static_assert(VEH_MAX_GUNNERS == 4, "one row per gunner target");

bool IsVehicleEntityType(int eType)
{
    return eType == ET_PLANE || eType == ET_VEHICLE || eType == ET_VEHICLE_COLLMAP ||
           eType == ET_VEHICLE_CORPSE;
}

// -1 or a node of the level's path table.
bool NodeIndexOk(int index)
{
    return index == -1 || VP_GetNode(index) != nullptr;
}

bool EntityNumberOk(int entNum)
{
    return entNum >= 0 && entNum < MAX_GENTITIES;
}

// The numbers the vehicle code indexes with, checked before the record's references are made. The
// entities come before the vehicles in the save, so the vehicle's own entity must already be one.
void CheckVehicle(const void* record)
{
    const auto& veh = *static_cast<const scr_vehicle_s*>(record);
    if (!EntityNumberOk(veh.entNum) || veh.entNum == ENTITYNUM_NONE || veh.entNum == ENTITYNUM_WORLD)
        G_SaveBad();
    const gentity_s& ent = g_entities[veh.entNum];
    if (!ent.r.inuse || ent.scr_vehicle != &veh || !IsVehicleEntityType(ent.s.eType))
        G_SaveBad();
    if (veh.team < TEAM_FREE || veh.team > TEAM_DEAD)
        G_SaveBad();
    for (const VehicleSeat& seat : veh.seats)
    {
        const int occupant = seat._occupantEntNum;
        if (occupant != ENTITYNUM_NONE && (!EntityNumberOk(occupant) || !g_entities[occupant].r.inuse))
            G_SaveBad();
    }
    if (!NodeIndexOk(veh.pathPos.nodeIdx) || !NodeIndexOk(veh.waitNode))
        G_SaveBad();
    for (const vehicle_node_t& node : veh.pathPos.switchNode)
    {
        if (!NodeIndexOk(node.index) || !NodeIndexOk(node.nextIdx) || !NodeIndexOk(node.prevIdx))
            G_SaveBad();
    }
    if (!EntityNumberOk(veh.targetEnt))
        G_SaveBad();
    for (const VehicleTarget& target : veh.gunnerTargets)
    {
        if (!EntityNumberOk(target.targetEnt))
            G_SaveBad();
    }
    // A plane on its curve advances that curve each frame; any other vehicle holds -1 or a freed curve.
    const int curve = veh.phys.curveID;
    const bool curveOk = curve >= 0 && curve < CURVE_POOL_SIZE;
    if ((veh.moveState == VEH_MOVESTATE_PLANE_ONCURVE && !curveOk) || (!curveOk && curve != -1))
        G_SaveBad();
    for (const int surface : veh.phys.wheelSurfType)
    {
        if (surface < 0 || surface > 31) // the five surface-type bits of a trace
            G_SaveBad();
    }
    // A model has at most 255 bones; -1 stands for a bone it lacks.
    const int* bones = reinterpret_cast<const int*>(&veh.boneIndex);
    for (size_t i = 0; i < sizeof(VehicleTags) / sizeof(int); ++i)
    {
        if (bones[i] < -1 || bones[i] > 254)
            G_SaveBad();
    }
}

// A refused load leaves its half-read records to the level's shutdown, which frees each vehicle through
// its definition, its curve and its path position: those are put back in range.
void LeaveRefusedVehicleFreeable(scr_vehicle_s* veh)
{
    veh->ferroxVehicle = nullptr;
    if (veh->infoIdx < 0 || veh->infoIdx >= VEH_GetVehicleInfoCount())
        veh->infoIdx = 0;
    veh->moveState = VEH_MOVESTATE_STOP;
    veh->phys.curveID = -1;
    veh->pathPos.nodeIdx = -1;
    veh->waitNode = -1;
    for (vehicle_node_t& node : veh->pathPos.switchNode)
        node.index = node.nextIdx = node.prevIdx = -1;
    for (VehicleSeat& seat : veh->seats)
        seat._occupantEntNum = ENTITYNUM_NONE;
    veh->targetEnt = ENTITYNUM_NONE;
    for (VehicleTarget& target : veh->gunnerTargets)
        target.targetEnt = ENTITYNUM_NONE;
}

// A definition name is a file name below the vehicles folder: no path, no dots, nothing unprintable.
bool VehicleNameOk(const char* name)
{
    if (!name[0])
        return false;
    for (const char* c = name; *c; ++c)
    {
        if (*c <= ' ' || *c > '~' || *c == '/' || *c == '\\' || *c == '.' || *c == ':')
            return false;
    }
    return true;
}
} // namespace

// The record up to the wheeled model: the model and the wheel-trace cache are made again by every load.
const saveRecordDesc_t vehicleDesc = {
    "scr_vehicle_s", SaveRecordBytes<offsetof(scr_vehicle_s, ferroxVehicle)>(),
    vehicleMembers,  int(std::size(vehicleMembers)),
    vehicleFields,   vehicleExtraFields,
    CheckVehicle};

#pragma GCC diagnostic pop

void WriteVehicleIndex(short index, SaveGame* save)
{
    const vehicle_info_t* info = VEH_GetVehicleInfo(index);
    if (!info || index >= VEH_GetVehicleInfoCount())
    {
        Com_Error(ERR_DROP, "\x15WriteVehicleIndex: vehicle info out of range (%i)", int(index));
        Com_ErrorAbort();
    }
    WriteCStyleString(info->name, 256, save);
}

short ReadVehicleIndex(SaveGame* save)
{
    char name[256];
    ReadCStyleString(name, int(sizeof(name)), save);
    if (std::strlen(name) >= size_t(VEH_NAME_LEN) || !VehicleNameOk(name))
        G_SaveBad();
    const int index = VEH_GetVehicleInfoFromName(name);
    if (index < 0 || index >= VEH_GetVehicleInfoCount())
        G_SaveBad();
    return short(index);
}

void WriteVehicle(scr_vehicle_s* pVehicle, SaveGame* save)
{
    const bool inuse = pVehicle && pVehicle->entNum != ENTITYNUM_NONE;
    G_SaveWriteInt(inuse, save);
    if (!inuse)
        return;
    G_WriteStruct(&vehicleDesc, pVehicle, pVehicle, save);
    WriteVehicleIndex(pVehicle->infoIdx, save);
}

void ReadVehicle(scr_vehicle_s* pVehicle, SaveGame* save)
{
    const int inuse = G_SaveReadInt(save);
    if (inuse != 0 && inuse != 1)
        G_SaveBad();
    if (!inuse)
        return;
    if (!pVehicle)
        G_SaveBad(); // a vehicle this game has no slot for
    // A handler that rethrows, not a guard's destructor: GCC 12 at -O2 took the stores of such a destructor,
    // which ends in loops, for dead on the unwinding path, since the resumed unwind after them counts as no
    // read of memory; the rethrow is a call, which may read them.
    try
    {
        G_ReadStruct(&vehicleDesc, pVehicle, save);
        pVehicle->infoIdx = ReadVehicleIndex(save);
    }
    catch (...)
    {
        LeaveRefusedVehicleFreeable(pVehicle);
        throw;
    }
    pVehicle->ferroxVehicle = nullptr;
    pVehicle->vehicle_cache = vehicle_cache_t{};
    VEH_ResetCache(&pVehicle->vehicle_cache);
}

void G_SaveCurveInfo(SaveGame* save)
{
    for (int id = 0; id < CURVE_POOL_SIZE; ++id)
        cCurveManager::SaveCurveInfo(id, save);
}

void G_LoadCurveInfo(SaveGame* save)
{
    for (int id = 0; id < CURVE_POOL_SIZE; ++id)
    {
        uint8_t record[CURVE_RECORD_SIZE];
        SaveMemory_LoadRead(record, CURVE_RECORD_SIZE, save, true);
        // A record the curve refuses leaves the curve as it was; one that names another slot would
        // notify the scripts with the wrong curve.
        if (!cCurveManager::mCurves[id].ReadRecord(record) || cCurveManager::mCurves[id].mIndex != id)
            G_SaveBad();
    }
}

void G_SaveVehicleInfo(SaveGame* save)
{
    const int count = VEH_GetVehicleInfoCount();
    for (int i = 0; i < count; ++i)
    {
        for (const uint16_t index : VEH_GetVehicleInfo(i)->sndIndices)
        {
            if (index)
                G_SaveWriteShort(index, save);
        }
    }
}

void G_LoadVehicleInfo(SaveGame* save)
{
    // Every index is read and checked before any is stored, so a refused load leaves the definitions as
    // they were.
    uint16_t indices[VEH_MAX_INFOS][VEH_SOUND_COUNT];
    const int count = VEH_GetVehicleInfoCount();
    for (int i = 0; i < count; ++i)
    {
        const vehicle_info_t* info = VEH_GetVehicleInfo(i);
        for (int s = 0; s < VEH_SOUND_COUNT; ++s)
        {
            indices[i][s] = 0;
            if (!info->sndIndices[s])
                continue;
            const int index = uint16_t(G_SaveReadShort(save));
            if (index < 1 || index >= MAX_SOUND_ALIASES_PERMANENT)
                G_SaveBad();
            indices[i][s] = uint16_t(index);
        }
    }
    for (int i = 0; i < count; ++i)
    {
        vehicle_info_t* info = VEH_GetVehicleInfo(i);
        for (int s = 0; s < VEH_SOUND_COUNT; ++s)
        {
            if (info->sndIndices[s])
                info->sndIndices[s] = indices[i][s];
        }
    }
}
