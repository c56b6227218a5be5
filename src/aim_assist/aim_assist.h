// Aim assist of a local client: the records, the per-command pipeline that shapes look input into view
// angles, and the screen targets and assists it draws on. Main thread of the client only.
#pragma once

#include "bgame/bg_player.h"

constexpr int AIM_MAX_SCREEN_TARGETS = 64;
constexpr int AIM_NO_ENTITY = 1023;

// Half extents of screen regions in clip units (a clip unit is half the screen width or height).
struct AimTweakables
{
    float slowdownRegionWidth;
    float slowdownRegionHeight;
    float autoAimRegionWidth;
    float autoAimRegionHeight;
    float autoMeleeRegionWidth;
    float autoMeleeRegionHeight;
    float lockOnRegionWidth;
    float lockOnRegionHeight;
};

struct AimScreenTarget
{
    int entIndex;
    float clipMins[2];
    float clipMaxs[2];
    float aimPos[3];
    float velocity[3];
    float distSqr;
    float crosshairDistSqr;
    bool isHeadshot;
};

struct AimAssistGlobals
{
    bool initialized;
    AimTweakables tweakables;
    float viewOrigin[3];
    float viewAngles[3];
    float viewAxis[3][3];
    float fovTurnRateScale;
    float fovScaleInv;
    float adsLerp;
    float pitchDelta;
    float yawDelta;
    float screenWidth;
    float screenHeight;
    float screenMtx[4][4];
    float invScreenMtx[4][4];
    AimScreenTarget screenTargets[AIM_MAX_SCREEN_TARGETS];
    int screenTargetCount;
    int autoAimTargetEnt;
    bool autoAimPressed;
    bool autoAimActive;
    float autoAimPitch;
    float autoAimPitchTarget;
    float autoAimYaw;
    float autoAimYawTarget;
    bool autoAimJustGotTarget;
    bool autoAimHasRealTarget;
    bool aimSlowdownActive;
    int autoMeleeTargetEnt;
    bool autoMeleeActive;
    bool autoMeleePressed;
    float autoMeleePitch;
    float autoMeleePitchTarget;
    float autoMeleeYaw;
    float autoMeleeYawTarget;
    int lockOnTargetEnt;
    float curPitchTurnRate;
};

// Storage exists for one local client, the only one that becomes active.
extern AimAssistGlobals aaGlobArray[1];

struct dvar_s;
extern const dvar_s* aim_input_graph_enabled;
extern const dvar_s* aim_input_graph_debug;
extern const dvar_s* aim_input_graph_index;
extern const dvar_s* wii_aimassist_enabled;
extern const dvar_s* aim_turnrate_pitch;
extern const dvar_s* aim_turnrate_yaw;
extern const dvar_s* aim_turnrate_pitch_ads;
extern const dvar_s* aim_turnrate_yaw_ads;
extern const dvar_s* aim_accel_turnrate_enabled;
extern const dvar_s* aim_accel_turnrate_debug;
extern const dvar_s* aim_accel_turnrate_lerp;
extern const dvar_s* aim_slowdown_enabled;
extern const dvar_s* aim_slowdown_debug;
extern const dvar_s* aim_slowdown_region_width;
extern const dvar_s* aim_slowdown_region_height;
extern const dvar_s* aim_slowdown_region_extended_width;
extern const dvar_s* aim_slowdown_region_extended_height;
extern const dvar_s* aim_slowdown_pitch_scale;
extern const dvar_s* aim_slowdown_pitch_scale_ads;
extern const dvar_s* aim_slowdown_yaw_scale;
extern const dvar_s* aim_slowdown_yaw_scale_ads;
extern const dvar_s* aim_autoaim_enabled;
extern const dvar_s* aim_pseudo_autoaim_enabled;
extern const dvar_s* aim_autoaim_debug;
extern const dvar_s* aim_autoaim_lerp;
extern const dvar_s* aim_autoaim_region_width;
extern const dvar_s* aim_autoaim_region_height;
extern const dvar_s* aim_automelee_enabled;
extern const dvar_s* aim_automelee_debug;
extern const dvar_s* aim_automelee_lerp;
extern const dvar_s* aim_automelee_region_width;
extern const dvar_s* aim_automelee_region_height;
extern const dvar_s* aim_automelee_range;
extern const dvar_s* aim_autobayonet_range;
extern const dvar_s* aim_automelee_maxpitch;
extern const dvar_s* aim_lockon_enabled;
extern const dvar_s* aim_lockon_debug;
extern const dvar_s* aim_lockon_deflection;
extern const dvar_s* aim_lockon_strength;
extern const dvar_s* aim_lockon_region_width;
extern const dvar_s* aim_lockon_region_height;
extern const dvar_s* aim_scale_view_axis;
extern const dvar_s* wii_ads_sticky_aim_enabled;
extern const dvar_s* wii_precision_turnrate_pitch;
extern const dvar_s* wii_precision_turnrate_yaw;
extern const dvar_s* aim_turnrate_ramp_enabled;
extern const dvar_s* aim_turnrate_ramp_factor;
extern const dvar_s* aim_turnrate_ramp_factor_ads;

void AimAssist_RegisterDvars();
void AimAssist_Init(int localClientNum);
void AimAssist_Setup(int localClientNum);
void AimAssist_UpdateScreenDim(int localClientNum);
void AimAssist_UpdateGamePadInput(const AimInput* input, AimOutput* output);
void AimAssist_ClearEntityReference(int localClientNum, int entNum);
bool Wii_ShouldForceFOV();
void SetDynResDvars(bool dynamicSensorRes);

void AimAssist_UpdateTweakables(const AimInput* input);
void AimAssist_UpdateAdsLerp(const AimInput* input);
int AimAssist_GetWeaponIndex(int localClientNum, const playerState_s* ps);
bool AimAssist_IsPlayerUsingOffhand(const AimInput* input);
float AimAssist_LerpDvars(const dvar_s* a, const dvar_s* b, float t);
// Whether the local client's controller is a pointing remote.
bool AimAssist_IsPointerDevice(int localClientNum);

// The pipeline's steps after the blend, in their order.
void AimAssist_ApplyTurnRates(const AimInput* input, AimOutput* output);
void AimAssist_ApplyAutoAim(const AimInput* input, AimOutput* output);
void AimAssist_ApplyAutoMelee(const AimInput* input, AimOutput* output);
void AimAssist_ApplyLockOn(const AimInput* input, AimOutput* output);
void AimAssist_ApplyMeleeCharge(const AimInput* input, AimOutput* output);

#ifdef BRANDVELL_TEST_HOOKS
// Told the name of each pipeline step as it starts, so tests can see the order.
extern void (*aimAssistStepHook)(const char* step);
#endif

// Screen targets: rebuilt from the published aim targets once the frame's view is placed.
struct centity_s;
struct AimTarget;
void AimAssist_UpdateScreenTargets(int localClientNum, const float* viewOrigin, const float* viewAngles,
                                   float tanHalfFovX, float tanHalfFovY);
// False when the actor's aiming tag has no position (no animated object).
bool AimAssist_CalcAimPos(int localClientNum, const centity_s* cent, const AimTarget* target, float* pos);
// Their building blocks.
void AimAssist_FovScale(AimAssistGlobals* g, float tanHalfFovY);
void AimAssist_CreateScreenMatrix(AimAssistGlobals* g, float tanHalfFovX, float tanHalfFovY);
// False for a point at or behind the eye plane.
bool AimAssist_XfmWorldPointToClipSpace(const AimAssistGlobals* g, const float* p, float* clip);
bool AimAssist_ConvertToClipBounds(const AimAssistGlobals* g, const float (*bounds)[3],
                                   const float (*entMtx)[3], float (*clip)[3]);
float AimAssist_GetCrosshairDistSqr(const float* clipMins, const float* clipMaxs);
bool AimAssist_DoBoundsIntersectCenterBox(const float* clipMins, const float* clipMaxs, float w, float h);
int AimAssist_CompareTargets(const AimScreenTarget* a, const AimScreenTarget* b);
void AimAssist_AddToTargetList(AimAssistGlobals* g, const AimScreenTarget* target);
const AimScreenTarget* AimAssist_GetBestTarget(const AimAssistGlobals* g, float range, float regionWidth,
                                               float regionHeight);
const AimScreenTarget* AimAssist_GetPrevOrBestTarget(const AimAssistGlobals* g, float range,
                                                     float regionWidth, float regionHeight, int prevEnt);
const AimScreenTarget* AimAssist_GetTargetFromEntity(const AimAssistGlobals* g, int entNum);

// Turning from the look axes.
struct GraphFloat;
extern GraphFloat aaInputGraph[4];
void AimAssist_CalcAdjustedAxis(const AimInput* input, float* pitchAxis, float* yawAxis);
bool AimAssist_IsSlowdownActive(const AimInput* input);
void AimAssist_CalcSlowdown(const AimInput* input, float* pitchScale, float* yawScale);
// Player-state predicates the pointer code shares: the cinematic settings are off on a turret or in a
// vehicle, on while frozen or in a scripted animation, else on for every move type but normal and last
// stand.
bool Wii_UseCinematicControlSettings(const playerState_s* ps);
bool Wii_ForceLookspringOff(const playerState_s* ps);
bool Wii_ShouldDisableDeltaAngles(const playerState_s* ps);
#ifdef BRANDVELL_TEST_HOOKS
void AimAssist_ResetTurnRatesForTest();
#endif

// Differences of two angles brought into -180..180.
float AimAssist_AngleDelta(float d);

// Auto-aim's target: an entity of the screen list, or a pseudo target where the pointer points.
struct WeaponDef;
void AimAssist_ClearAutoAimTarget(AimAssistGlobals* g);
void AimAssist_SetAutoAimTarget(AimAssistGlobals* g, const AimScreenTarget* target, const WeaponDef* def);
void AimAssist_SetAutoAimPseudoTarget(AimAssistGlobals* g, const WeaponDef* def);
bool AimAssist_UpdateAutoAimTarget(AimAssistGlobals* g);
// Points the gun at the auto-aim target while the weapon rises to the sight.
void AimAssist_UpdateIntermediateAutoAim(int localClientNum, float& gunPitch, float& gunYaw);
#ifdef BRANDVELL_TEST_HOOKS
void AimAssist_ResetAutoAimForTest();
#endif

// Auto-melee and the melee charge's target.
void AimAssist_ClearAutoMeleeTarget(AimAssistGlobals* g);
void AimAssist_SetAutoMeleeTarget(AimAssistGlobals* g, const AimScreenTarget* target);
bool AimAssist_UpdateAutoMeleeTarget(AimAssistGlobals* g);
