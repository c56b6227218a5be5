// Pointer aiming: the dead zone, lookspring, terrain bias and fixed aiming models that turn the view
// from the pointer, the control presets, and the small queries about the pointer controls.
#pragma once

#include "bgame/bg_player.h"

// Declares the pointer-aiming interface: calculators that read a const AimInput and take an
// AimOutput pointer for the result, updaters that take a preset number, and yes-or-no queries. The
// settings are shared as extern pointers to const dvars, so including code can read a value
// through them but not write it that way. dvar_s stays incomplete here because pointers are all
// these declarations need; code that looks inside one must include its definition.
struct dvar_s;

extern const dvar_s* wii_aim_deadzone_width;
extern const dvar_s* wii_aim_deadzone_height;
extern const dvar_s* wii_aim_deadzone_width_ads;
extern const dvar_s* wii_aim_deadzone_height_ads;
extern const dvar_s* wii_aim_lookspring_enabled;
extern const dvar_s* wii_aim_lookspring_enabled_ads;
extern const dvar_s* wii_aim_lookspring_speed;
extern const dvar_s* wii_aim_terrain_enabled;
extern const dvar_s* wii_aim_terrain_multiplier;
extern const dvar_s* wii_aim_terrain_num_samples;
extern const dvar_s* wii_aim_terrain_sample_interval;
extern const dvar_s* wii_aim_terrain_stairs_mode;
extern const dvar_s* wii_precision_enabled;
extern const dvar_s* wii_precision_trans_time_in;
extern const dvar_s* wii_precision_trans_time_out;
extern const dvar_s* wii_precision_lookspring_enabled;
extern const dvar_s* wii_nunchuk_aiming_enabled;
extern const dvar_s* wii_nunchuk_aiming_scope_enabled;
extern const dvar_s* wii_ads_zoom_offset;
extern const dvar_s* wii_precision_zoom_offset;
extern const dvar_s* wii_nunchuk_aiming_turret_enabled;
extern const dvar_s* wii_sharpshooter;
extern const dvar_s* wii_dynamic_crosshair;
extern const dvar_s* wii_reverseGestures;
extern const dvar_s* wii_scope_ez_mode;

void Wii_RegisterAimDvars();
// justAdsSnapped is a non-const reference, so the caller must pass a bool variable of its own and
// expect that the call may change it.
void Wii_AimAdjustment(const AimInput* input, AimOutput* output, float curPitchTurnRate,
                       bool& justAdsSnapped);
void Wii_UpdateControlDvarsFromPresets();
void Wii_UpdateDeadzoneDvars(int preset);
void Wii_UpdateAdsDeadzoneDvars(int preset);
void Wii_UpdateCameraSpeedDvars(int preset);
void Wii_UpdateAdsCameraSpeedDvars(int preset);
void Wii_UpdateGestureSensitivityDvars(int preset);

void Wii_CalcTurretAim(const AimInput* input, AimOutput* output);
void Wii_CalcPbyTurretAim(const AimInput* input, AimOutput* output);
void Wii_CalcAltScopeAim(const AimInput* input, AimOutput* output);
void Wii_CalcAltAdsAim(const AimInput* input, AimOutput* output, bool resetStaticAimVars);
void Wii_CalcAltVehicleAim(const AimInput* input, AimOutput* output);
float Wii_CalcTerrainAdjustment(const playerState_s* ps);

bool Wii_IsCameraLocked(const playerState_s* ps);
bool Wii_NunchukAimingActive(const playerState_s* ps);
// A literal 0 picks this overload because it is an int; a null player state has to be passed as
// nullptr or as a typed pointer to reach the other one.
bool Wii_NunchukAimingActive(int localClientNum);
void Wii_UpdateDigitalMovement(pmove_t* pm);
bool ShouldSuspendWiiControls(int localClientNum);
bool Wii_IsBuddyModeAllowed();
bool Wii_NotUsingUseReload();
bool Wii_ForcedToUseGestures();
bool Wii_UsingTwistPlus();
bool Wii_ReloadOnNunchuk();

#ifdef BRANDVELL_TEST_HOOKS
// Declared only with the test hooks defined, so a call outside the same guard does not compile in
// an ordinary build.
void Wii_AimResetForTest();
#endif
extern const dvar_s* wii_perfectaim_enabled;
extern const dvar_s* wii_infinitedamage_enabled;
extern const dvar_s* wii_accuracyHelper_shotgun;
extern const dvar_s* wii_accuracyHelper_rifle;
extern const dvar_s* wii_accuracyHelper_auto;
extern const dvar_s* wii_accuracyHelper_pistol;
