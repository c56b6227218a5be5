// The move's own scratch record and the steps the move driver calls, grouped by the files that hold
// them: each group may be rebuilt in its own file without touching the driver.
#pragma once

#include "bgame/bg_animation.h"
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

// ---- footsteps (bg_footsteps.cpp) and mantle steps the driver calls (bg_mantle.cpp) -------------------

void PM_Footsteps(pmove_t* pm, pml_t* pml);
void PM_FoliageSounds(pmove_t* pm);
void Mantle_ClearHint(playerState_s* ps);
void Mantle_Check(pmove_t* pm, pml_t* pml);
void Mantle_Move(pmove_t* pm, playerState_s* ps, pml_t* pml);
bool PM_ShouldMakeFootsteps(pmove_t* pm);
void PM_FootstepEvent(pmove_t* pm, pml_t* pml, int iOldBobCycle, int iNewBobCycle, int bFootStep);
float PM_GetMaxSpeed(const pmove_t* pm, int walking, int sprinting);
float PM_GetBobMove(int stance, float xyspeed, float maxSpeed, int walking, int sprinting);
bool PM_ShouldFlinch(const playerState_s* ps);

// ---- shellshock parameters (bg_shock.cpp) --------------------------------------------------------------

// The movement flag of the player's shellshock parameters.
bool BG_ShellshockAffectsMovement(const playerState_s* ps);

// ---- traces (bg_pmove_trace.cpp) ----------------------------------------------------------------------

// Makes the proximity cache cover the swept box, as every trace of the move does first.
void PM_UpdateProximity(pmove_t* pm, const float* start, const float* mins, const float* maxs,
                        const float* end);
void PM_trace(pmove_t* pm, trace_t* results, const float* start, const float* mins, const float* maxs,
              const float* end, int passEntityNum, int contentMask);
// As PM_trace; a start inside another body records it and lets the rest of the move pass bodies.
void PM_playerTrace(pmove_t* pm, trace_t* results, const float* start, const float* mins, const float* maxs,
                    const float* end, int passEntityNum, int contentMask);
void PM_AddTouchEnt(pmove_t* pm, int entityNum);
bool PM_CanCrouch(playerState_s* ps, pmove_t* pm);
bool PM_CanStand(playerState_s* ps, pmove_t* pm);
int push_in_world(pmove_t& pm, float radius);
void resolve_collisions(pmove_t& pm);
#ifdef BRANDVELL_TEST_HOOKS
// Forces every trace of the move to test the whole world; counts the cache's rebuilds.
extern bool pm_proximityCacheOff;
extern int pm_proximityRebuilds;
#endif

// ---- friction, acceleration, scales and sprint (bg_pmove_accel.cpp) -----------------------------------

void PM_Friction(playerState_s* ps, pml_t* pml);
void PM_Accelerate(playerState_s* ps, const pml_t* pml, const float* wishdir, float wishspeed, float accel);
float PM_PlayerInertia(const playerState_s* ps, float accelspeed, const float* wishdir);
bool PM_DoPlayerInertia(const playerState_s* ps, float accelspeed, const float* wishdir);
float PM_MoveScale(playerState_s* ps, float fmove, float rmove, float umove);
float PM_CmdScale(playerState_s* ps, usercmd_s* cmd);
float PM_CmdScale_Walk(pmove_t* pm, usercmd_s* cmd);
float PM_DamageScale_Walk(int damageTimer);
float PM_CmdScaleForStance(const pmove_t* pm);
void PM_UpdateSprint(pmove_t* pm, const pml_t* pml);
bool PM_IsSprinting(const playerState_s* ps);
int PM_GetSprintLeft(const playerState_s* ps, int gametime);
int PM_GetSprintLeftLastTime(const playerState_s* ps);
void PM_StartSprint(playerState_s* ps, pmove_t* pm, const pml_t* pml, int sprintLeft);
void PM_EndSprint(playerState_s* ps, pmove_t* pm, const pml_t* pml);
bool PM_SprintStartInterferingButtons(const playerState_s* ps, int forwardmove, int buttons);
bool PM_SprintEndingButtons(const pmove_t* pm);

// ---- slide moves (bg_slidemove.cpp) --------------------------------------------------------------------

int PM_SlideMove(pmove_t* pm, pml_t* pml, int gravity);
void PM_StepSlideMove(pmove_t* pm, pml_t* pml, int gravity);
float PM_PermuteRestrictiveClipPlanes(const float* velocity, int planeCount, const float (*planes)[3],
                                      int* permutation);
bool PM_VerifyPronePosition(pmove_t* pm, float* fallbackOrigin, float* fallbackVelocity);
void PM_ClipVelocity(const float* in, const float* normal, float* out);
void PM_ProjectVelocity(const float* in, const float* normal, float* out);

// ---- ground, landing and water (bg_pmove_ground.cpp) ---------------------------------------------------

void PM_GroundTrace(pmove_t* pm, pml_t* pml);
void PM_GroundTraceMissed(pmove_t* pm, pml_t* pml);
bool PM_CorrectAllSolid(pmove_t* pm, pml_t* pml, trace_t* trace);
void PM_CrashLand(playerState_s* ps, pml_t* pml);
int PM_GetWaterLevel(const pmove_t* pm, const playerState_s* ps);
void PM_SetWaterLevel(pmove_t* pm);
int PM_GroundSurfaceType(playerState_s* ps, pml_t* pml);
int PM_FootstepType(playerState_s* ps, pml_t* pml);
int PM_LightLandingForSurface(playerState_s* ps, pml_t* pml);
int PM_MediumLandingForSurface(playerState_s* ps, pml_t* pml);
int PM_HardLandingForSurface(playerState_s* ps, pml_t* pml);
int PM_DamageLandingForSurface(playerState_s* ps, pml_t* pml);

// ---- movement modes (bg_pmove_modes.cpp) ---------------------------------------------------------------

void PM_WalkMove(pmove_t* pm, pml_t* pml);
void PM_AirMove(pmove_t* pm, pml_t* pml);
void PM_SwimMove(pmove_t* pm, pml_t* pml);
void PM_FlyMove(pmove_t* pm, pml_t* pml);
void PM_NoclipMove(pmove_t* pm, pml_t* pml);
void PM_UFOMove(pmove_t* pm, pml_t* pml);
void PM_DeadMove(playerState_s* ps, pml_t* pml);
void PM_UpdateScriptedAnim(pmove_t* pm, const pml_t* pml);
void PM_SetMovementDir(pmove_t* pm, pml_t* pml);

// ---- jump (bg_jump.cpp) --------------------------------------------------------------------------------

void Jump_RegisterDvars();
int Jump_Check(pmove_t* pm, pml_t* pml);
void Jump_Start(pmove_t* pm, pml_t* pml, float height);
void Jump_PushOffLadder(playerState_s* ps, pml_t* pml);
void Jump_AddSurfaceEvent(playerState_s* ps, pml_t* pml);
void Jump_ClearState(playerState_s* ps);
void Jump_ActivateSlowdown(playerState_s* ps);
float Jump_ApplySlowdown(playerState_s* ps);
float Jump_GetSlowdownFriction(const playerState_s* ps);
float Jump_GetLandFactor(const playerState_s* ps);
float Jump_ReduceFriction(playerState_s* ps);
bool Jump_GetStepHeight(playerState_s* ps, const float* origin, float* stepSize);
bool Jump_IsPlayerAboveMax(playerState_s* ps);
void Jump_ClampVelocity(playerState_s* ps, const float* oldOrigin);
extern const dvar_s* jump_height;
extern const dvar_s* jump_stepSize;
extern const dvar_s* jump_slowdownEnable;
extern const dvar_s* jump_ladderPushVel;
extern const dvar_s* jump_spreadAdd;

// ---- ladders (bg_ladder.cpp) ---------------------------------------------------------------------------

void PM_CheckLadderMove(pmove_t* pm, pml_t* pml);
void PM_LadderMove(pmove_t* pm, pml_t* pml);
void PM_SetLadderFlag(playerState_s* ps);
void PM_ClearLadderFlag(playerState_s* ps);

// ---- melee charge, timers and small steps (bg_pmove_timers.cpp) ----------------------------------------

void PM_MeleeChargeStart(pmove_t* pm);
void PM_MeleeChargeClear(playerState_s* ps);
void PM_CalcMeleeChargeTime(playerState_s* ps, int* time, float* velocity);
void PM_MeleeChargeUpdate(pmove_t* pm, pml_t* pml);
void PM_DropTimers(playerState_s* ps, pml_t* pml);
void PM_UpdatePlayerWalkingFlag(pmove_t* pm);
void TurretNVGTrigger(pmove_t* pm);
void PM_VehicleDrive(pmove_t* pm, pml_t* pml);
// The mantle query the weapon machine asks.
bool Mantle_IsWeaponInactive(const playerState_s* ps);

// ---- view angles, lean and precision aim (bg_viewangles.cpp) -------------------------------------------

using PmTraceFunc = void (*)(trace_t* results, const float* start, const float* mins, const float* maxs,
                             const float* end, int passEntityNum, int contentMask, const col_prim_t* prims,
                             int nprims);
void PM_UpdateViewAngles(playerState_s* ps, float msec, usercmd_s* cmd, unsigned char handler);
void PM_UpdateViewAngles_Clamp(playerState_s* ps, usercmd_s* cmd);
void PM_UpdateViewAngles_RangeLimited(playerState_s* ps, float unused);
void PM_UpdateViewAngles_LadderClamp(playerState_s* ps);
void PM_UpdateViewAngles_Prone(playerState_s* ps, float msec, usercmd_s* cmd, unsigned char handler);
void PM_UpdateViewAngles_ProneYawClamp(playerState_s* ps, float delta);
void PM_UpdateViewAngles_PronePitchClamp(playerState_s* ps);
int BG_CheckProneTurned(playerState_s* ps, float newProneYaw, unsigned char handler);
void PM_UpdateLean(playerState_s* ps, float msec, usercmd_s* cmd, PmTraceFunc trace);
void PM_UpdatePrecisionADS(pmove_t* pm);
#ifdef BRANDVELL_TEST_HOOKS
// Forgets both sides' precision-aim start times.
void PM_ResetPrecisionStartTimes();
#endif

// ---- stance (bg_stance.cpp) ----------------------------------------------------------------------------

struct viewLerpWaypoint_s
{
    int iFrac; // percent of the lerp; -1 ends a table
    float fViewHeight;
    int iOffset;
};

void PM_CheckDuck(pmove_t* pm, pml_t* pml);
void PM_ViewHeightAdjust(pmove_t* pm, pml_t* pml);
float PM_ViewHeightTableLerp(int iFrac, const viewLerpWaypoint_s* table, float* outOffset);
int PM_GetViewHeightLerpTime(const playerState_s* ps, int iTarget, int bDown);
// How far the running eye-height lerp has got (0..1); either height may be -1 (any).
float PM_GetViewHeightLerp(const pmove_t* pm, int iFromHeight, int iToHeight);
bool PlayerProneAllowed(pmove_t* pm);
bool PM_IsPlayerFrozenByWeapon(const playerState_s* ps);
void PM_UpdatePronePitch(pmove_t* pm, pml_t* pml);
void PM_SetProneMovementOverride(playerState_s* ps);

// ---- mantle (bg_mantle.cpp) ----------------------------------------------------------------------------

void Mantle_RegisterDvars();
void Mantle_CapView(playerState_s* ps);
// Builds the climb animations once from the caller's memory; forgotten with that memory.
void Mantle_CreateAnims(void* (*alloc)(int size));
void Mantle_ShutdownAnims();
bool Mount_CanPlayerDeployTurret(const playerState_s* ps);
// The row of the climb table whose height is nearest to the ledge's.
int Mantle_FindTransition(float startZ, float ledgeZ);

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
bool BG_IsBayonetWeapon(unsigned int weapon);

// ---- animation steps ----------------------------------------------------------------------------------

void VehAnim_RegisterDvars();

// The move types, strafe states, conditions and BG_AnimScriptAnimation are in bg_animation.h.

// The footstep steps' animation choices (bg_footsteps.cpp).
scriptAnimMoveTypes_t PM_GetStanceIdleAnim(int pm_flags);
scriptAnimMoveTypes_t PM_GetFlinchAnim(int direction);
scriptAnimMoveTypes_t PM_GetMoveAnim(const playerState_s* ps, int stance, int walking, int sprinting);
scriptAnimMoveTypes_t PM_GetNotMovingAnim(int stance, int turnAnim);
void PM_SetStrafeCondition(pmove_t* pm);
void PM_Footstep_LadderMove(pmove_t* pm, pml_t* pml);
void PM_Footsteps_NotMoving(pmove_t* pm, int stance);
int PM_Footsteps_TurnAnim(clientInfo_t* ci);
void PM_Footstep_NotTryingToMove(pmove_t* pm);

// ---- fire grid and wind -------------------------------------------------------------------------------

void BG_Flame_RegisterDvars();
void BG_Wind_RegisterDvars();

#ifdef BRANDVELL_TEST_HOOKS
// Called once per slice right after the slice's scratch is set up, before any step runs.
extern void (*pm_sliceHook)(const pmove_t* pm, const pml_t* pml);
#endif
