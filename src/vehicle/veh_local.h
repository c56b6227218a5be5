// What the vehicle code's parts ask of each other: the table and its think, definitions, seats and the
// body movement, and the later movement, weapon and path work the think calls.
#pragma once

#include "game/g_local.h" // gentity_s, hitLocation_t
#include "vehicle/veh_info.h"
#include "vehicle/veh_scr_vehicle.h"

struct scr_entref_t;
struct XModel;

constexpr int VEH_MAX_INFOS = 32;
constexpr float VEH_THINK_STEP = 0.066f; // seconds every integration takes, whatever the think interval
constexpr int VEH_THINK_MSEC = 50;

// ---- the vehicle table, spawn and callbacks ----

// The vehicle entity with that number; a script error when it is none.
gentity_s* VEH_GetVehicle(int entNum);
// The vehicle a method was called on.
gentity_s* GScr_GetVehicle(scr_entref_t entref);
int G_GetVehicleInfoIndex(const char* name);
const char* G_GetVehicleInfoName(short index);
// Publishes a pose to the entity: truncated to whole units, relinked only when it changed.
void VEH_SetPosition(gentity_s* ent, const float* origin, const float* vel, const float* angles);
// A wheel bone's translation (and rotation) in the model's space; a drop error when the bone is absent.
void VEH_GetWheelOrigin(gentity_s* ent, int wheel, float* origin, float* quat);
// Each existing wheel's height at the world height of its bone.
void VEH_ResetWheels(gentity_s* ent, vehicle_physic_t* phys);
void VEH_InitPhysics(gentity_s* ent);
void Scr_Vehicle_Init(gentity_s* ent);
void Scr_Vehicle_Think(gentity_s* ent);
// A freed vehicle's entity may be told again that its model cannot carry the wheeled model.
void VEH_ForgetFerroxRefusal(int entnum);
void Scr_Vehicle_Controller(const gentity_s* ent, int* partBits);
void Scr_Vehicle_Pain(gentity_s* self, gentity_s* attacker, int damage, const float* point, int mod,
                      const float* dir, hitLocation_t hitLoc, int weapon);
void Scr_Vehicle_Touch(gentity_s* self, gentity_s* other, int touched);
void Scr_Vehicle_Use(gentity_s* self, gentity_s* other, gentity_s* activator);
void Scr_Vehicle_Die(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int mod,
                     int weapon, const float* dir, hitLocation_t hitLoc);
void Vehicle_EntInfo(gentity_s* ent, float* viewerPos);
void VEH_UpdateHealth(gentity_s* ent);
// Releases the vehicle part of an entity (its entity lives on).
void G_FreeVehicle(gentity_s* ent);
// Drops every vehicle turret's aim at an entity being freed.
void G_FreeVehicleRefs(gentity_s* ent);
void VEH_SetupCollmap(gentity_s* ent);
// A networked vehicle angle: degrees in signed 16-bit fixed point with 5 fraction bits, saturated at
// either end (NaN gives 0); and back.
FixedFloat VEH_DegreesToFixed(float degrees);
float VEH_FixedToDegrees(FixedFloat value);
// The builtins "getnumvehicles" and "precachevehicle".
void GScr_GetNumVehicles();
void GScr_PrecacheVehicle();

// ---- definitions ----

// Loads "vehicles/<name>" into the next definition slot: its index, or -1 when the fields do not parse.
int G_LoadVehicle(const char* name);
// A loaded definition's index, loading it on first use and falling back to "defaultvehicle"; -1 for none.
int VEH_GetVehicleInfoFromName(const char* name);
// How many definitions the level has loaded.
int VEH_GetVehicleInfoCount();

// ---- seats ----

bool VEH_IsSeatPresent(gentity_s* ent, int seatIndex, vehicle_info_t* info);
VehicleSeat* VEH_GetSeat(scr_vehicle_s* veh, int seat);
void VEH_InitSeat(scr_vehicle_s* veh, int seat);
int VEH_GetSeatOccupantEntNum(scr_vehicle_s* veh, int seat);
int VEH_GetSeatOccupantEntNum(gentity_s* ent, int seat);
gentity_s* VEH_GetSeatOccupantEntity(scr_vehicle_s* veh, int seat);
gentity_s* VEH_GetSeatOccupantEntity(gentity_s* ent, int seat);
// Sets the occupant and answers the previous one.
int VEH_SetSeatOccupantEntNum(scr_vehicle_s* veh, int seat, int entNum);
bool G_IsVehicleSeatOccupied(gentity_s* ent, int seat);
int G_GetVehicleSeatPlayerOccupies(gentity_s* vehicle, gentity_s* player);
// The seat the player would take, -1 for none; the entry point used goes to entryPoint when given.
int G_GetVehicleSeatToEnter(gentity_s* ent, gentity_s* player, bool scriptUse, int* entryPoint);
bool VEH_ExitPosOkay(gentity_s* vehEnt, gentity_s* player, int entryPoint, float* origin);
void G_MakeVehicleUsable(gentity_s* ent);
int VEH_GetSeatWeaponIndex(gentity_s* ent, int seat);
bool VEH_SeatHasWeapon(gentity_s* ent, int seat);
bool VEH_GetSeatFiringOriginAngles(gentity_s* vehEnt, int seatIndex, float* origin, float* angles);

// ---- body movement ----

// The ground probe's result for the vehicle being thought.
struct VehicleLocalPhysics
{
    trace_t groundTrace;
    int hasGround;
    int onGround;
};

// Zeroes the ground state the think's movement fills.
void VEH_ClearLocalPhysics();
void VEH_UpdateClient(gentity_s* ent);
void VEH_CalcAccel(gentity_s* ent, const signed char* move, float* accel, float* rotAccel);
void VEH_ClipVelocity(const float* in, const float* normal, float* out);
int VEH_CorrectAllSolid(gentity_s* ent, trace_t* trace);
void VEH_ClearGround(gentity_s* ent);
void VEH_GroundTrace(gentity_s* ent);
void VEH_MoveTrace(gentity_s* ent);
int VEH_SlideMove(gentity_s* ent, int gravity);
void VEH_StepSlideMove(gentity_s* ent, int gravity);
void VEH_GroundMove(gentity_s* ent);
void VEH_AirMove(gentity_s* ent, int gravity);
void VEH_GroundPlant(gentity_s* ent, vehicle_physic_t* phys, int gravity);
void VEH_BackupPosition(gentity_s* ent);
void VEH_VerifyPosition(gentity_s* ent);
void VEH_JoltBody(gentity_s* ent, const float* dir, float intensity, float speedFrac, float decel);
void VEH_UpdateBody(gentity_s* ent);
void VEH_UpdateSteering(gentity_s* ent);
// The box of the vehicle's collision map in its own frame; answers the model.
const XModel* VEH_GetBoundingBoxFromCollmap(gentity_s* ent, float* mins, float* maxs);
// The nearest point on or in that box; true when the point was outside it.
bool VEH_ClampPointToBoundingBox(gentity_s* ent, const float* point, float* out);
void VEH_TouchEntities(gentity_s* ent);
void VEH_PushEntity(gentity_s* ent, gentity_s* target, float* pushDir, float* deltaOrigin,
                    float* deltaAngles);
void VEH_PushEntityOut(gentity_s* ent, gentity_s* target, bool onlyPushOut);
bool AttachedStickyMissile(gentity_s* vehicle, gentity_s* missile);
void PushAttachedStickyMissile(gentity_s* vehicle, gentity_s* missile, float* deltaOrigin,
                               float* deltaAngles);

// ---- paths ----

constexpr int VEH_MAX_NODES = 2750;

void G_VehInitPathPos(vehicle_pathpos_t* pathPos);
void G_VehFreePathPos(vehicle_pathpos_t* pathPos);
// Puts the position on node nodeIdx; never releases the switch nodes' strings (the position may be
// uninitialised).
void G_VehSetUpPathPos(vehicle_pathpos_t* pathPos, int16_t nodeIdx);
// One step of 0.066 s at the path's speed; 1 when testNode (-1 for none) was among the nodes passed.
int G_VehUpdatePathPos(vehicle_pathpos_t* pathPos, int16_t testNode);
void G_VehSetSwitchNode(vehicle_pathpos_t* pathPos, int16_t srcNodeIdx, int16_t dstNodeIdx);
// The node a script parameter names, or -1 after the script error "Not a vehicle node".
int GScr_GetVehicleNodeIndex(unsigned int paramIndex);
// Frees each node's script object only, before a saved game's script state is loaded.
void G_FreeVehiclePathsScriptInfo();
void VP_ClearNode(vehicle_node_t* node);
// The table's node, null outside [0, count).
vehicle_node_t* VP_GetNode(int index);
int VP_GetNodeCount();
// The first node of that name (and, when origin is given, exactly there), or -1; name 0 gives -1.
int VP_GetNodeIndex(unsigned short name, const float* origin);
// The builtins "getvehiclenode", "getvehiclenodearray" and "getallvehiclenodes".
void GScr_GetVehicleNode();
void GScr_GetVehicleNodeArray();
void GScr_GetAllVehicleNodes();

// ---- turrets and gunners ----

void VEH_UpdateWeapon(gentity_s* ent);
void VEH_UpdateAim(gentity_s* ent);
void VEH_UpdateGunnerAimAll(gentity_s* ent);
void VEH_UpdateGunnerAim(gentity_s* ent, int gunnerIndex);
void VEH_UpdateGunnerWeaponsAll(gentity_s* ent, int msec);
// Heat, fire interval and trigger of one gunner turret over msec milliseconds.
void VEH_UpdateGunnerWeapon(gentity_s* ent, int gunnerIndex, int msec);
// One gunner shot; attacker may be null. The caller has checked gunnerIndex is 0..3.
void VEH_FireGunnerWeapon(gentity_s* ent, int gunnerIndex, gentity_s* attacker);
void VEH_UpdateSounds(gentity_s* ent);
// The loop sound on loopEnt while the turret turns; the stop sound once on vehEnt, when playStop, in the
// think it comes to rest. True when either was given.
bool PlayVehicleTurretSound(const VehicleTurret* turret, gentity_s* loopEnt, gentity_s* vehEnt, bool playStop,
                            unsigned short loopSound, unsigned short stopSound);
// Clamps the view of a player riding a vehicle that the script moves.
void VEH_UpdateNonPilotClient(gentity_s* ent);

// ---- scripted movement and planes ----

void VEH_UpdatePath(gentity_s* ent);
void VEH_UpdateAIMove(gentity_s* ent);
// One think toward the point, across the ground (its height plays no part).
void VEH_UpdateMoveToGoal(gentity_s* ent, const float* goalPos);
void VEH_UpdateHover(gentity_s* ent);
// A new random offset of the hover point from the goal.
void VEH_SetHoverGoal(gentity_s* ent);
// Ends goal movement (a helicopter also drops its own goal).
void VEH_CancelAIMove(gentity_s* ent);
int VEH_IsHovering(const scr_vehicle_s* veh);
// speed moved toward target by accel * dt, never past it.
float VEH_AccelerateSpeed(float speed, float target, float accel, float dt);
// The goal movement's next speed and acceleration limit, both scaled by speedScale.
void VEH_GetNewSpeedAndAccel(scr_vehicle_s* veh, float dt, int hovering, float speedScale, float* newSpeed,
                             float* accelMax);
// Builds the plane's curve from its pose through the goals (1 to 10).
void VEH_GenerateCurveForPlane(gentity_s* ent, float goals[][3], int numGoals, const float* goalAngles);
void VEH_UpdatePlaneOnCurve(gentity_s* ent);
// One think of a barrel roll; a drop error on a vehicle that is no plane flying a goal.
void VEH_UpdatePlaneRoll(gentity_s* ent);
void VEH_UpdatePlaneFree(gentity_s* ent);

// ---- script methods ----

// The argument handling "setspeed" and "setspeedimmediate" share.
void CMD_VEH_Script_SetSpeed(gentity_s* ent);
// The bone "fireweapon" fires barrel (0..3) from: the tag the method was given, else the barrel's flash
// bone; -1 after the script error for a missing one.
int VEH_GetTagBoneIndex(gentity_s* ent, int barrel);

// ---- helicopters ----

void VEH_UpdateClientChopper(gentity_s* ent);
// Seeds the tilt spring from the pose the scripted movement left, so the pilot takes over without a jerk.
void HELI_CancelAIMove(gentity_s* ent);
// The four stick bytes (forward, sideways, altitude, yaw) as fractions of a full push, dead zones applied.
void HELI_CmdScale(const signed char* move, float* outFracs);
// Acceleration in the yaw frame (forward, left, up); rotAccel gets the pitch and roll to show (degrees)
// and, in [1], the yaw acceleration. Runs the tilt spring and the hover jitter.
void HELI_CalcAccel(gentity_s* ent, const signed char* move, float* bodyAccel, float* rotAccel);
void HELI_UpdateJitter(VehicleJitter* jitter);
// Brakes a world acceleration ahead of what the look-ahead time would reach.
void HELI_SoftenCollisions(gentity_s* ent, float* worldAccel);
// Where one slide step at the current velocity ends (origin and velocity stay); whether it was clipped.
int VEH_TestSlideMove(gentity_s* ent, float* outPos);
// Warns the script ("veh_predictedcollision") of what lies within the look-ahead time.
void VEH_CheckForPredictedCrash(gentity_s* ent);
