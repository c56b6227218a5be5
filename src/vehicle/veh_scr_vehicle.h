// The script vehicle record that rides beside a vehicle entity, with its path position, body motion,
// turrets, cached bones, seats and wheel-trace cache.
#pragma once

#include "game/g_handle.h"
#include "game_physics/phys_colgeom.h"

#include <cstdint>

constexpr int MAX_VEHICLES = 64;
constexpr int VEH_WHEEL_COUNT = 6;
constexpr int VEH_MAX_GUNNERS = 4;
constexpr int VEH_SEAT_COUNT = 10;
constexpr int VEH_FLASH_TAG_COUNT = 5;
constexpr int VEH_ENTRY_POINT_COUNT = 3;
constexpr int VEH_PROXIMITY_PRIMS = 200;

class FerroxVehicle;

enum VehicleFlags
{
    VEH_FLAG_PLAYER_DRIVEN = 0x1,
    VEH_FLAG_GOAL_MOVE = 0x2,
    VEH_FLAG_FORCED_MATERIAL_SPEED = 0x4,
    VEH_FLAG_MANTLE_ENABLED = 0x8, // players mantle onto it; "use" does not seat them
    VEH_FLAG_TURRET_LOCKED = 0x10,
    VEH_FLAG_NO_PLAYER_DAMAGE = 0x20,
    VEH_FLAG_FIRING = 0x40,
    VEH_FLAG_ON_PATH = 0x80,
};

enum VehicleMoveState
{
    VEH_MOVESTATE_STOP = 0,
    VEH_MOVESTATE_MOVE = 1,
    VEH_MOVESTATE_HOVER = 2,
    VEH_MOVESTATE_PLANE_ONCURVE = 3,
    VEH_MOVESTATE_PLANE_FREE = 4,
};

enum VehicleTurretState
{
    VEH_TURRET_STOPPED = 0,
    VEH_TURRET_STOPPING = 1,
    VEH_TURRET_MOVING = 2,
};

enum VehicleTypes
{
    VEH_WHEELS_4 = 0, // "4 wheel"
    VEH_TANK = 1,
    VEH_PLANE = 2,
    VEH_BOAT = 3,
    VEH_ARTILLERY = 4,
    VEH_HELICOPTER = 5,
};

enum VehicleMantlePoints
{
    MANTLE_ANGLE_FRONT = 0,
    MANTLE_ANGLE_BACK = 1,
    MANTLE_ANGLE_LEFT = 2,
    MANTLE_ANGLE_RIGHT = 3,
    MANTLE_ANGLE_MAX = 4,
};

// A level's vehicle path node.
struct vehicle_node_t
{
    uint16_t name; // canonical script strings
    uint16_t target;
    uint16_t script_linkname;
    uint16_t script_noteworthy;
    int16_t index;
    int rotated;
    float speed;
    float lookAhead;
    float origin[3];
    float dir[3];
    float angles[3];
    float length;
    int16_t nextIdx;
    int16_t prevIdx;
};

// A position on the path network.
struct vehicle_pathpos_t
{
    int16_t nodeIdx; // -1 when not on a path
    int16_t endOfPath;
    float frac;
    float speed;
    float lookAhead;
    float slide;
    float origin[3];
    float angles[3];
    float lookPos[3];
    vehicle_node_t switchNode[2]; // the redirected copy of a node, then its unchanged copy
};

// The body motion state the movement code shares.
struct vehicle_physic_t
{
    float origin[3];
    float prevOrigin[3];
    float angles[3];
    float prevAngles[3];
    float maxAngleVel[3];
    float yawAccel;
    float yawDecel;
    float mins[3];
    float maxs[3];
    float vel[3];
    float bodyVel[3];
    float rotVel[3];
    float accel[3];
    float maxPitchAngle;
    float maxRollAngle;
    float wheelZVel[VEH_WHEEL_COUNT];
    float wheelZPos[VEH_WHEEL_COUNT];
    int wheelSurfType[VEH_WHEEL_COUNT];
    float worldTilt[3];
    float worldTiltVel[3];
    float curveLength;
    int curveID;
    float curveStep;
    float curveTime;
    float timeStep;
};

struct VehicleTurret
{
    int fireTime;
    int fireBarrel;
    float barrelOffset;
    int flags; // 0x1 barrel blocked, 0x2 two flash bones
    float heatVal; // 0..100
    int overheating;
    VehicleTurretState turretState;
};

struct VehicleJitter
{
    int jitterPeriodMin;
    int jitterPeriodMax;
    int jitterEndTime;
    float jitterOffsetRange[3];
    float jitterDeltaAccel[3];
    float jitterAccel[3];
    float jitterPos[3];
};

struct VehicleHover
{
    float hoverRadius;
    float hoverSpeed;
    float hoverAccel;
    float hoverGoalPos[3];
    int useHoverAccelForAngles;
};

struct VehicleTarget
{
    int valid;
    int hasTargetYaw;
    int targetEnt; // 1023 none
    EntHandle lookAtEnt;
    float targetOrigin[3];
    float targetOffset[3];
    float targetYaw;
};

// Bone indexes into the vehicle's model, -1 where the model lacks the bone.
struct VehicleTags
{
    int player;
    int detach;
    int popout;
    int body;
    int turret;
    int turret_base;
    int barrel;
    int flash[VEH_FLASH_TAG_COUNT];
    struct
    {
        int turret;
        int barrel;
        int flash;
        int flash2;
    } gunnerTags[VEH_MAX_GUNNERS];
    int wheel[VEH_WHEEL_COUNT];
    int seats[VEH_SEAT_COUNT];
    int entryPoints[VEH_ENTRY_POINT_COUNT];
};

struct VehicleSeat
{
    int _occupantEntNum; // 1023 empty
};

// The ground plant's wheel-trace cache. The visitor is no plain data: the record is reset by assignment,
// never by clearing its bytes.
struct vehicle_cache_t
{
    float lastOrigin[3];
    float lastAngles[3];
    int hit_indices[VEH_WHEEL_COUNT];
    int hit_sflags[VEH_WHEEL_COUNT];
    float hit_normals[VEH_WHEEL_COUNT][3];
    float hit_fractions[VEH_WHEEL_COUNT];
    colgeom_visitor_inlined_t<VEH_PROXIMITY_PRIMS> proximity_data;
    int wheel_mask;
};

// One script vehicle slot of level.vehicles; entNum 1023 marks a free slot. Its handles are registered
// where they stand, so a record is never copied bitwise and is cleared only through its owner's reset.
struct scr_vehicle_s
{
    vehicle_pathpos_t pathPos;
    vehicle_physic_t phys;
    int entNum;
    int16_t infoIdx;
    int flags; // VehicleFlags
    int team;  // team_t
    VehicleMoveState moveState;
    int16_t waitNode;
    float waitSpeed;
    VehicleTurret turret;
    float turretRotScale;
    VehicleJitter jitter;
    VehicleHover hover;
    VehicleTurret gunnerTurrets[VEH_MAX_GUNNERS];
    VehicleJitter gunnerJitter[VEH_MAX_GUNNERS];
    // Localized-string indexes of the name the player sees when looking at it.
    uint16_t lookAtText0;
    uint16_t lookAtText1;
    int manualMode;
    float manualSpeed;
    float manualAccel;
    float manualDecel;
    float manualTime;
    float speed;
    float maxSpeedOverride;
    float maxDragSpeed;
    float turningAbility;
    int hasTarget;
    int hasTargetYaw;
    int hasGoalYaw;
    int stopAtGoal;
    int stopping;
    int targetEnt;
    EntHandle lookAtEnt;
    float targetOrigin[3];
    float targetOffset[3];
    float targetYaw;
    float goalPosition[3];
    float goalYaw;
    float prevGoalYaw;
    float yawOverShoot;
    int yawSlowDown;
    float hasGoalRoll;
    float goalRoll;
    float goalRollTime;
    float currentRollTime;
    int numRolls;
    VehicleTarget gunnerTargets[VEH_MAX_GUNNERS];
    float nearGoalNotifyDist;
    float joltDir[2];
    float joltTime;
    float joltWave;
    float joltSpeed;
    float joltDecel;
    VehicleTags boneIndex;
    int turretHitNum;
    VehicleSeat seats[VEH_SEAT_COUNT];
    float forcedMaterialSpeed;
    FerroxVehicle* ferroxVehicle; // the wheeled-vehicle model; null for none
    vehicle_cache_t vehicle_cache;
};

struct scr_entref_t;
// The vehicles' script method of that name, or null; on a match *pName points to the table's own name.
void (*ScriptVehicle_GetMethod(const char** pName))(scr_entref_t);
