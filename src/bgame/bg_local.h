// The move's own scratch record and the steps the move driver calls, grouped by the files that hold
// them: each group may be rebuilt in its own file without touching the driver.
#pragma once

#include "bgame/bg_public.h"

// Scratch of one move slice, cleared at the start of every slice.
struct pml_t
{
    float forward[3];
    float right[3];
    float up[3];
    float frametime; // seconds
    int msec;        // 1..200
    int walking;
    int groundPlane;
    int almostGroundPlane;
    trace_t groundTrace;
    float impactSpeed;
    float previous_origin[3];
    float previous_velocity[3];
};

constexpr int PM_MIN_SLICE_CLAMP_MSEC = 1;
constexpr int PM_MAX_SLICE_CLAMP_MSEC = 200;

// ---- events (bg_event.cpp) -----------------------------------------------------------------------------

// Adds a predictable event with parameter 0.
void PM_AddEvent(playerState_s* ps, int newEvent);

// ---- movement steps (bg_pmove_placeholder.cpp until each is built) -------------------------------------

void PM_UpdateViewAngles(playerState_s* ps, float msec, usercmd_s* cmd, unsigned char handler);
void PM_UpdatePrecisionADS(pmove_t* pm);
void PM_SetWaterLevel(pmove_t* pm);
void PM_GroundTrace(pmove_t* pm, pml_t* pml);
void PM_UpdateSprint(pmove_t* pm, const pml_t* pml);
void PM_CheckDuck(pmove_t* pm, pml_t* pml);
void PM_UpdatePronePitch(pmove_t* pm, pml_t* pml);
bool PM_IsPlayerFrozenByWeapon(const playerState_s* ps);
void PM_ClearLadderFlag(playerState_s* ps);
void PM_CheckLadderMove(pmove_t* pm, pml_t* pml);
void PM_LadderMove(pmove_t* pm, pml_t* pml);
void PM_UpdateScriptedAnim(pmove_t* pm, const pml_t* pml);
void PM_DeadMove(playerState_s* ps, pml_t* pml);
void PM_WalkMove(pmove_t* pm, pml_t* pml);
void PM_AirMove(pmove_t* pm, pml_t* pml);
void PM_SwimMove(pmove_t* pm, pml_t* pml);
void PM_FlyMove(pmove_t* pm, pml_t* pml);
void PM_NoclipMove(pmove_t* pm, pml_t* pml);
void PM_UFOMove(pmove_t* pm, pml_t* pml);
void PM_Footsteps(pmove_t* pm, pml_t* pml);
void PM_FoliageSounds(pmove_t* pm);
void Mantle_ClearHint(playerState_s* ps);
void Mantle_Check(pmove_t* pm, pml_t* pml);
void Mantle_Move(pmove_t* pm, playerState_s* ps, pml_t* pml);
void PM_MeleeChargeUpdate(pmove_t* pm, pml_t* pml);
void PM_UpdatePlayerWalkingFlag(pmove_t* pm);
void PM_DropTimers(playerState_s* ps, pml_t* pml);
void TurretNVGTrigger(pmove_t* pm);
void PM_VehicleDrive(pmove_t* pm, pml_t* pml);
void Jump_RegisterDvars();
void Mantle_RegisterDvars();
// Stance and mantle queries the weapon machine asks.
void PM_SetProneMovementOverride(playerState_s* ps);
bool Mantle_IsWeaponInactive(const playerState_s* ps);
// An entity's position along its trajectory at a time (ms).
void BG_EvaluateTrajectory(const trajectory_t* tr, int atTime, float* result);
// Melee charge: the start of a charge, and its duration (ms) with the launch velocity's x and y.
void PM_MeleeChargeStart(pmove_t* pm);
void PM_CalcMeleeChargeTime(playerState_s* ps, int* time, float* velocity);

// View bob (used by the eye position).
float BG_GetBobCycle(const playerState_s* ps);
float BG_GetVerticalBobFactor(const playerState_s* ps, float cycle, float speed, float maxAmp,
                              float sprintScale);
float BG_GetHorizontalBobFactor(const playerState_s* ps, float cycle, float speed, float maxAmp,
                                float sprintScale);

// ---- weapon steps (bg_weapons_*.cpp) ------------------------------------------------------------------

void PM_Weapon(pmove_t* pm, pml_t* pml);
void PM_Weapon_Turret(pmove_t* pm, pml_t* pml);
void PM_ResetWeaponState(playerState_s* ps);
bool PM_InteruptWeaponWithProneMove(playerState_s* ps);
void PM_ExitAimDownSight(playerState_s* ps);
void PM_UpdateAimDownSightFlag(pmove_t* pm, pml_t* pml);
void PM_UpdateAimDownSightLerp(pmove_t* pm, pml_t* pml);
void PM_AdjustAimSpreadScale(pmove_t* pm, pml_t* pml);
// Rounds in the current weapon's clip; -1 (unlimited) when it has no clip.
int PM_WeaponAmmoAvailable(const playerState_s* ps);
bool PM_WeaponNotOverheating(const playerState_s* ps);
bool PM_IsWeaponMinFireTimeElapsed(const playerState_s* ps);
// The clip index of a weapon; 0 when it has none.
int BG_ClipForWeapon(unsigned int weapon);

// ---- animation steps (bg_animation_placeholder.cpp until built) ----------------------------------------

void BG_AnimUpdatePlayerStateConditions(pmove_t* pm);

enum scriptAnimEventTypes_t
{
    ANIM_ET_PAIN = 0,
    ANIM_ET_DEATH = 1,
    ANIM_ET_FIREWEAPON = 2,
    ANIM_ET_JUMP = 3,
    ANIM_ET_JUMPBK = 4,
    ANIM_ET_LAND = 5,
    ANIM_ET_DROPWEAPON = 6,
    ANIM_ET_RAISEWEAPON = 7,
    ANIM_ET_CLIMBMOUNT = 8,
    ANIM_ET_CLIMBDISMOUNT = 9,
    ANIM_ET_RELOAD = 10,
    ANIM_ET_CROUCH_TO_PRONE = 11,
    ANIM_ET_PRONE_TO_CROUCH = 12,
    ANIM_ET_STAND_TO_CROUCH = 13,
    ANIM_ET_CROUCH_TO_STAND = 14,
    ANIM_ET_STAND_TO_PRONE = 15,
    ANIM_ET_PRONE_TO_STAND = 16,
    ANIM_ET_MELEEATTACK = 17,
    ANIM_ET_KNIFE_MELEE = 18,
    ANIM_ET_KNIFE_MELEE_CHARGE = 19,
    ANIM_ET_SHELLSHOCK = 20,
    ANIM_ET_VEHICLE_ENTRY = 21,
    ANIM_ET_VEHICLE_CHANGE_SEAT = 22,
    ANIM_ET_VEHICLE_EXIT = 23,
    ANIM_ET_SCRIPTEVENT = 24,
    NUM_ANIM_EVENTTYPES = 25,
};

// The duration of the event's command, or -1 without one.
int BG_AnimScriptEvent(playerState_s* ps, scriptAnimEventTypes_t event, int isContinue, int force);
void BG_SetConditionBit(int client, int condition, int bit);
void BG_SetConditionValue(int client, int condition, uint64_t value);
void VehAnim_RegisterDvars();

// ---- fire grid and wind (bg_placeholder.cpp until built) -----------------------------------------------

void BG_Flame_RegisterDvars();
void BG_Wind_RegisterDvars();

#ifdef BRANDVELL_TEST_HOOKS
// Called once per slice right after the slice's scratch is set up, before any step runs.
extern void (*pm_sliceHook)(const pmove_t* pm, const pml_t* pml);
#endif
