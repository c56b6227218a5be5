// What the whole player simulation shares and both game sides call: the shared console variables,
// the names of entity types and events, the eye position and view axes, the sprint limit, and the
// small queries about clipping and friendly fire.
#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "bgame/bg_player.h"
#include "bgame/bg_vec.h"

#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "sound/sound.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <iterator>

// Defines the console variables shared by the player simulation and answers small questions about
// the player for both game sides. BG_RegisterDvars fills these pointers from one table and then
// has the jump, mantle and other modules register theirs. The shock volumes come from a second
// call, because their names are built from the sound system's buses. The pointers are null until
// then and the functions below read them without a test, so registration must come first. The eye
// position builds on the view axes, which take the tilt of the ground into account.
const dvar_s* bg_viewKickScale;
// Starts at its upper bound of 90, so it can be lowered but not raised.
const dvar_s* bg_viewKickMax;
const dvar_s* bg_viewKickMin;
const dvar_s* bg_viewKickRandom;
// Looking up and looking down have separate limits, both given as positive angles; 90 would be
// straight up.
const dvar_s* player_view_pitch_up;
const dvar_s* player_view_pitch_down;
const dvar_s* bg_ladder_yawcap;
const dvar_s* bg_prone_yawcap;
// The low speed belongs with the slow interval and the high speed with the fast one: by default 40
// goes with 1500 and 180 with 500, so a faster player rustles more often.
const dvar_s* bg_foliagesnd_minspeed;
const dvar_s* bg_foliagesnd_maxspeed;
const dvar_s* bg_foliagesnd_slowinterval;
const dvar_s* bg_foliagesnd_fastinterval;
const dvar_s* bg_foliagesnd_resetinterval;
// An integer and not a switch, so modes above 1 can be stored; BG_GetFriendlyFireStatus tells just
// 0 from the rest.
const dvar_s* scr_friendlyfire;
// By default damage starts at a fall of 200 and is full at 350. The lower bound of 1 keeps both
// heights above zero.
const dvar_s* bg_fallDamageMinHeight;
const dvar_s* bg_fallDamageMaxHeight;
const dvar_s* inertiaMax;
const dvar_s* inertiaDebug;
// Minimum, maximum and default are the same -1000, so the value cannot be changed from the
// console. It lies below the range of a cosine, which is -1 to 1.
const dvar_s* inertiaAngle;
// The console name is plain "friction", without the prefix of the variable; pm_stopspeed is
// likewise "stopspeed".
const dvar_s* pm_friction;
const dvar_s* pm_stopspeed;
// The lower bound of 0.001 keeps the camera's speed scale from reaching zero.
const dvar_s* cg_ufo_scaler;
const dvar_s* bg_swingSpeed;
const dvar_s* bg_legYawTolerance;
// A pair of multipliers; one set of bounds, 0 to 1, serves both components. At speed 280 the first
// component of 0.02 gives an amplitude of 5.6, still under the default bg_bobMax of 8.
const dvar_s* bg_bobAmplitudeSprinting;
const dvar_s* bg_bobAmplitudeStanding;
const dvar_s* bg_bobAmplitudeDucked;
const dvar_s* bg_bobAmplitudeProne;
// BG_GetPlayerViewOrigin passes it as the limit of both the vertical and the horizontal bob; 0 is
// allowed.
const dvar_s* bg_bobMax;
const dvar_s* bg_aimSpreadMoveSpeedThreshold;
const dvar_s* bg_maxGrenadeIndicatorSpeed;
// Holding and gasping have separate times: 4.5 and 1 by default.
const dvar_s* player_breath_hold_time;
const dvar_s* player_breath_gasp_time;
// The default of 0 means that firing takes nothing off the remaining breath.
const dvar_s* player_breath_fire_delay;
const dvar_s* player_breath_gasp_scale;
const dvar_s* player_breath_hold_lerp;
const dvar_s* player_breath_gasp_lerp;
const dvar_s* player_breath_snd_lerp;
const dvar_s* player_breath_snd_delay;
const dvar_s* player_scopeExitOnDamage;
// An integer row, so it is read through current.integer; the breath times above are floats and are
// read through current.value.
const dvar_s* player_adsExitDelay;
// At the default of 0 the movement direction adds nothing to the torso's direction; 1 is the full
// contribution.
const dvar_s* player_move_factor_on_torso;
const dvar_s* player_debugHealth;
const dvar_s* player_sustainAmmo;
// A factor, so the default of 1 leaves clip sizes as the weapons define them.
const dvar_s* player_clipSizeMultiplier;
const dvar_s* player_lastStandBleedoutTime;
// Counted back from the end: with a bleedout time of 30 and this at 8, the overlay covers the last
// 8, from 22 onward.
const dvar_s* player_lastStandHealthOverlayTime;
// One radius serves both the hint and the revive itself, so the two cannot drift apart.
const dvar_s* player_reviveTriggerRadius;
const dvar_s* player_reviveXP;
const dvar_s* player_revivePlayerListCycleTime;
// Backward running starts at 60, well below the 110 needed forwards. The spelling with a double h
// is also the console name, so configs and scripts must repeat it.
const dvar_s* player_runbkThreshhold;
const dvar_s* player_runThreshhold;
// By default above the forward running threshold of 110, so a speed of 150 counts as running and
// 200 as sprinting.
const dvar_s* player_sprintThreshhold;
// The lower bound is tiny but not zero, so a player at speed 0 stays below the threshold whatever
// is set.
const dvar_s* player_moveThreshhold;
// Its own setting, though it shares the default of 60 with backward running; changing one leaves
// the other alone.
const dvar_s* player_footstepsThreshhold;
// A factor on the movement speed: the default of 0.5 turns 190 into 95.
const dvar_s* player_waterSpeedScale;
// Neutral at its default of 1, as is player_backSpeedScale; values below 1 slow that direction.
const dvar_s* player_strafeSpeedScale;
const dvar_s* player_backSpeedScale;
// A cosine, so a larger value means a smaller angle: 0.5 is 60 degrees and 0 is 90.
const dvar_s* player_strafeAnimCosAngle;
const dvar_s* player_spectateSpeedScale;
const dvar_s* player_sprintForwardMinimum;
// With the default of 1.5 a speed of 190 becomes 285.
const dvar_s* player_sprintSpeedScale;
// BG_GetMaxSprintTime does not read it and returns a finite time even when it is on, so a caller
// that honours it has to test it separately.
const dvar_s* player_sprintUnlimited;
// In seconds; BG_GetMaxSprintTime turns it into milliseconds and applies the weapon's scale.
const dvar_s* player_sprintTime;
// Shares the 0 to 12.8 range of player_sprintTime, but the two are set independently.
const dvar_s* player_sprintMinTime;
// The default of 0 lets the meter recharge without a pause.
const dvar_s* player_sprintRechargePause;
// A factor despite its help text calling it a speed: 0.667 leaves about two thirds.
const dvar_s* player_sprintStrafeSpeedScale;
const dvar_s* player_sprintCameraBob;
const dvar_s* player_turnAnims;
// Milliseconds per point of damage, held down by player_dmgtimer_maxTime: 5 points give 500, while
// 10 would give 1000 and are cut to the default 750.
const dvar_s* player_dmgtimer_timePerPoint;
const dvar_s* player_dmgtimer_maxTime;
// The default of 0 allows a hit to scale the speed all the way down to nothing.
const dvar_s* player_dmgtimer_minScale;
const dvar_s* player_dmgtimer_stumbleTime;
const dvar_s* player_dmgtimer_flinchTime;
const dvar_s* bg_shock_soundLoop;
const dvar_s* bg_shock_soundLoopSilent;
const dvar_s* bg_shock_soundEnd;
const dvar_s* bg_shock_soundEndAbort;
// Holds an index into bg_shockScreenTypeNames; the default 0 is "blurred".
const dvar_s* bg_shock_screenType;
// The lower bound of 0.001 keeps the time above zero, so dividing by it to get a blend fraction
// stays finite.
const dvar_s* bg_shock_screenBlurBlendTime;
const dvar_s* bg_shock_screenBlurBlendFadeTime;
// Unlike the blur times, this and the next one may be 0, so code that divides by them has to
// handle that case.
const dvar_s* bg_shock_screenFlashWhiteFadeTime;
const dvar_s* bg_shock_screenFlashShotFadeTime;
// A period, so it too is kept above zero by a lower bound of 0.001.
const dvar_s* bg_shock_viewKickPeriod;
const dvar_s* bg_shock_viewKickRadius;
const dvar_s* bg_shock_viewKickFadeTime;
const dvar_s* bg_shock_sound;
const dvar_s* bg_shock_soundFadeInTime;
const dvar_s* bg_shock_soundFadeOutTime;
const dvar_s* bg_shock_soundLoopFadeTime;
// An offset from the end of the effect that may be negative: the default of -3 ends the loop 3
// seconds early, at second 7 of a 10-second shock.
const dvar_s* bg_shock_soundLoopEndDelay;
const dvar_s* bg_shock_soundRoomType;
const dvar_s* bg_shock_soundDryLevel;
const dvar_s* bg_shock_soundWetLevel;
// Counts the other way by default: with 2, the sound change outlasts a 10-second shock until
// second 12. Negative values end it early.
const dvar_s* bg_shock_soundModEndDelay;
const dvar_s* bg_shock_lookControl;
// Degrees per second, with separate limits for pitch and yaw; at 90 a full turn takes at least 4
// seconds.
const dvar_s* bg_shock_lookControl_maxpitchspeed;
const dvar_s* bg_shock_lookControl_maxyawspeed;
// The default of 0.5 halves the mouse sensitivity; the range goes up to 2, so it can also raise
// it.
const dvar_s* bg_shock_lookControl_mousesensitivityscale;
const dvar_s* bg_shock_lookControl_fadeTime;
const dvar_s* bg_shock_movement;
const dvar_s* player_meleeRange;
const dvar_s* player_meleeWidth;
const dvar_s* player_meleeHeight;
// The lower bound of 1 keeps some friction in the charge, where the walking friction above may be
// set to 0.
const dvar_s* player_meleeChargeFriction;
// A float, while player_bayonetTargetDist is an integer; by default the charge may begin at 150
// and stops at 100 from the target.
const dvar_s* player_bayonetRange;
const dvar_s* player_bayonetTargetDist;
// Given in seconds, so code that counts in milliseconds must multiply it: 0.2 is 200.
const dvar_s* player_burstFireCooldown;
// Once this time is used up, the next two variables take over: by default 15 damage per interval
// of 1, so 45 after three intervals.
const dvar_s* player_swimTime;
const dvar_s* player_swimDamage;
// The console name is spelled the same way as the variable, with "Damager", and has to be typed
// like that.
const dvar_s* player_swimDamagerInterval;
const dvar_s* bullet_penetrationMinFxDist;
const dvar_s* cg_cinematicFullscreen;
// One vector per body part, each component between -1 and 1. A negative component turns against
// the others, as the third one of the upper back does: 0.5 + 0.5 - 0.6 leaves 0.4 over the three
// back rows.
const dvar_s* player_AimBlend_Back_Low;
const dvar_s* player_AimBlend_Back_Mid;
const dvar_s* player_AimBlend_Back_Up;
const dvar_s* player_AimBlend_Neck;
const dvar_s* player_AimBlend_Head;
const dvar_s* player_AimBlend_Shoulder;
// An integer limited to 0 and 1, so it is read through current.integer and not current.enabled.
const dvar_s* vehControlMode;
const dvar_s* vehLockTurretToPlayerView;
// The range 0 to INT_MAX leaves out the sign bit, so 31 hints can be recorded.
const dvar_s* wii_hintsDisplayed;
const dvar_s* vehicle_perk_boost_duration_seconds;

// One name buffer per bus with the lifetime of the program, so the pointer handed to registration
// stays valid.
char bgShockChannelNames[BG_SHOCK_BUS_MAX][BG_SHOCK_CHANNEL_NAME_LEN];
// Indexed by sound bus. Entries past the number of buses found at registration stay null, so a
// reader must keep to that number.
const dvar_s* bg_shock_volume[BG_SHOCK_BUS_MAX];

// The position of a name is the enum value that bg_shock_screenType stores, and the null ends the
// list; a new name belongs before the null and after the others, to keep the stored values.
static const char* bg_shockScreenTypeNames[] = {"blurred", "flashed", "none", nullptr};

// Each row ties a pointer above to its console name, default, bounds, flags and help text. A
// variable declared above without a row here stays null. The row's type decides which member of
// current holds the value.
static constexpr DvarTableRow s_bgDvars[] = {
    Dvar_FloatRow(&bg_viewKickScale, "bg_viewKickScale", 0.2f, 0.0f, 10.0f, 0x80,
                  "The scale to apply to the damage done to caluclate damage view kick"),
    Dvar_FloatRow(&bg_viewKickMax, "bg_viewKickMax", 90.0f, 0.0f, 90.0f, 0x1080, "The maximum view kick"),
    Dvar_FloatRow(&bg_viewKickMin, "bg_viewKickMin", 5.0f, 0.0f, 90.0f, 0x1080, "The minimum view kick"),
    Dvar_FloatRow(&bg_viewKickRandom, "bg_viewKickRandom", 0.4f, 0.0f, 1.0f, 0x1080,
                  "The random direction scale view kick"),
    Dvar_FloatRow(&player_view_pitch_up, "player_view_pitch_up", 55.0f, 0.0f, 90.0f, 0x2080,
                  "Maximum angle that the player can look up"),
    Dvar_FloatRow(&player_view_pitch_down, "player_view_pitch_down", 55.0f, 0.0f, 90.0f, 0x2080,
                  "Maximum angle that the player can look down"),
    Dvar_FloatRow(&bg_ladder_yawcap, "bg_ladder_yawcap", 100.0f, 0.0f, 360.0f, 0x2080,
                  "The maximum angle that a player can look around while on a ladder"),
    Dvar_FloatRow(&bg_prone_yawcap, "bg_prone_yawcap", 85.0f, 0.0f, 360.0f, 0x2080,
                  "The maximum angle that a player can look around quickly while prone"),
    Dvar_FloatRow(&bg_foliagesnd_minspeed, "bg_foliagesnd_minspeed", 40.0f, 0.0f, FLT_MAX, 0x2080,
                  "The speed that a player must be going to make minimum noise while moving through foliage"),
    Dvar_FloatRow(&bg_foliagesnd_maxspeed, "bg_foliagesnd_maxspeed", 180.0f, 0.0f, FLT_MAX, 0x2080,
                  "The speed that a player must be going to make maximum noise while moving through foliage"),
    Dvar_IntRow(&bg_foliagesnd_slowinterval, "bg_foliagesnd_slowinterval", 1500, 0, INT_MAX, 0x2080,
                "The time between each foliage sound when moving slowly"),
    Dvar_IntRow(&bg_foliagesnd_fastinterval, "bg_foliagesnd_fastinterval", 500, 0, INT_MAX, 0x2080,
                "The time between each foliage sound when moving quickly"),
    Dvar_IntRow(&bg_foliagesnd_resetinterval, "bg_foliagesnd_resetinterval", 500, 0, INT_MAX, 0x2080,
                "The time interval before foliage sounds are reset after the player has stopped moving"),
    Dvar_IntRow(&scr_friendlyfire, "scr_friendlyfire", 0, 0, INT_MAX, 0x2088, "Friendly fire status"),
    Dvar_FloatRow(&bg_fallDamageMinHeight, "bg_fallDamageMinHeight", 200.0f, 1.0f, FLT_MAX, 0x2088,
                  "The height that a player will start to take minimum damage if they fall"),
    Dvar_FloatRow(&bg_fallDamageMaxHeight, "bg_fallDamageMaxHeight", 350.0f, 1.0f, FLT_MAX, 0x2088,
                  "The height that a player will take maximum damage when falling"),
    Dvar_FloatRow(&inertiaMax, "inertiaMax", 50.0f, 0.0f, 1000.0f, 0x2080, "Maximum player inertia"),
    Dvar_BoolRow(&inertiaDebug, "inertiaDebug", false, 0x2080, "Show inertia debug information"),
    Dvar_FloatRow(&inertiaAngle, "inertiaAngle", -1000.0f, -1000.0f, -1000.0f, 0x2080,
                  "The cosine of the angle at which inertia occurs"),
    Dvar_FloatRow(&pm_friction, "friction", 5.5f, 0.0f, 100.0f, 0x2080, "Player friction"),
    Dvar_FloatRow(&pm_stopspeed, "stopspeed", 100.0f, 0.0f, 1000.0f, 0x2080, "The player deceleration"),
    Dvar_FloatRow(&cg_ufo_scaler, "cg_ufo_scaler", 6.0f, 0.001f, 1000.0f, 0x2080,
                  "The speed at which ufo camera moves"),
    Dvar_FloatRow(&bg_swingSpeed, "bg_swingSpeed", 0.2f, 0.0f, 1.0f, 0x80,
                  "The rate at which the player's legs swing around when strafing(multi-player only)"),
    Dvar_FloatRow(&bg_legYawTolerance, "bg_legYawTolerance", 20.0f, 0.0f, 180.0f, 0x80,
                  "The amount the player's leg yaw can differ from his torso before moving ta match"),
    Dvar_Vec2Row(&bg_bobAmplitudeSprinting, "bg_bobAmplitudeSprinting", 0.02f, 0.014f, 0.0f, 1.0f, 0x2080,
                 "The multiplier to apply to the player's speed to get the bob amplitude while sprinting"),
    Dvar_Vec2Row(&bg_bobAmplitudeStanding, "bg_bobAmplitudeStanding", 0.007f, 0.007f, 0.0f, 1.0f, 0x3080,
                 "The multiplier to apply to the player's speed to get the bob amplitude while standing"),
    Dvar_Vec2Row(&bg_bobAmplitudeDucked, "bg_bobAmplitudeDucked", 0.0075f, 0.0075f, 0.0f, 1.0f, 0x2080,
                 "The multiplier to apply to the player's speed to get the bob amplitude while ducking"),
    Dvar_Vec2Row(&bg_bobAmplitudeProne, "bg_bobAmplitudeProne", 0.02f, 0.005f, 0.0f, 1.0f, 0x2080,
                 "The multiplier to apply to the player's speed to get the bob amplitude while prone"),
    Dvar_FloatRow(&bg_bobMax, "bg_bobMax", 8.0f, 0.0f, 36.0f, 0x2080, "The maximum allowed bob amplitude"),
    Dvar_FloatRow(&bg_aimSpreadMoveSpeedThreshold, "bg_aimSpreadMoveSpeedThreshold", 11.0f, 0.0f, 300.0f,
                  0x2080, "When player is moving faster than this speed, the aim spread will increase"),
    Dvar_FloatRow(&bg_maxGrenadeIndicatorSpeed, "bg_maxGrenadeIndicatorSpeed", 27.0f, 0.0f, 1000.0f, 0x2080,
                  "Maximum speed of grenade that will show up in indicator and can be thrown back."),
    Dvar_FloatRow(&player_breath_hold_time, "player_breath_hold_time", 4.5f, 0.0f, 30.0f, 0x2080,
                  "The maximum time a player can hold his breath"),
    Dvar_FloatRow(&player_breath_gasp_time, "player_breath_gasp_time", 1.0f, 0.0f, 30.0f, 0x2080,
                  "The amount of time a player will gasp once they can breath again"),
    Dvar_FloatRow(
        &player_breath_fire_delay, "player_breath_fire_delay", 0.0f, 0.0f, 30.0f, 0x2080,
        "The amount of time subtracted from the player remaining breath time when a weapon is fired"),
    Dvar_FloatRow(&player_breath_gasp_scale, "player_breath_gasp_scale", 4.5f, 0.0f, 50.0f, 0x2080,
                  "Scale value to apply to the target waver during a gasp"),
    Dvar_FloatRow(&player_breath_hold_lerp, "player_breath_hold_lerp", 4.0f, 0.0f, 50.0f, 0x2080,
                  "The interpolation rate for the target waver amplitude when holding breath"),
    Dvar_FloatRow(&player_breath_gasp_lerp, "player_breath_gasp_lerp", 6.0f, 0.0f, 50.0f, 0x2080,
                  "The interpolation rate for the target waver amplitude when gasping"),
    Dvar_FloatRow(&player_breath_snd_lerp, "player_breath_snd_lerp", 2.0f, 0.0f, 100.0f, 0x2080,
                  "The interpolation rate for the player hold breath sound"),
    Dvar_FloatRow(&player_breath_snd_delay, "player_breath_snd_delay", 1.0f, 0.0f, 2.0f, 0x2080,
                  "The delay before playing the breathe in sound"),
    Dvar_BoolRow(&player_scopeExitOnDamage, "player_scopeExitOnDamage", false, 0x2080,
                 "Exit the scope if the player takes damage"),
    Dvar_IntRow(&player_adsExitDelay, "player_adsExitDelay", 100, 0, 1000, 0x2080,
                "Delay before exiting aim down sight"),
    Dvar_FloatRow(&player_move_factor_on_torso, "player_move_factor_on_torso", 0.0f, 0.0f, 1.0f, 0x80,
                  "The contribution movement direction has on player torso direction(multi-player only)"),
    Dvar_BoolRow(&player_debugHealth, "player_debugHealth", false, 0x2080,
                 "Turn on debugging info for player health"),
    Dvar_BoolRow(&player_sustainAmmo, "player_sustainAmmo", false, 0x1080,
                 "Firing weapon will not decrease clip ammo."),
    Dvar_FloatRow(&player_clipSizeMultiplier, "player_clipSizeMultiplier", 1.0f, 0.0f, FLT_MAX, 0x2080,
                  "Changes the clip size of weapons with more than one bullet in their clip."),
    Dvar_FloatRow(&player_lastStandBleedoutTime, "player_lastStandBleedoutTime", 30.0f, 0.0f, FLT_MAX, 0x4000,
                  "The time taken by the player to completely bleedout when in last stand."),
    Dvar_FloatRow(&player_lastStandHealthOverlayTime, "player_lastStandHealthOverlayTime", 8.0f, 0.0f,
                  FLT_MAX, 0x80, "The time at the end of last stand to apply health (red) overlay"),
    Dvar_FloatRow(&player_reviveTriggerRadius, "player_reviveTriggerRadius", 64.0f, 0.0f, 256.0f, 0x80,
                  "The radius for the hint string and revive radius"),
    Dvar_IntRow(&player_reviveXP, "player_reviveXP", 2, 0, 50, 0x80,
                "Amount of XP to award a player for reviving a team mate."),
    Dvar_FloatRow(&player_revivePlayerListCycleTime, "player_revivePlayerListCycleTime", 2.0f, 0.0f, FLT_MAX,
                  0x80, "The time for cycling through the list of players who are in last stand."),
    Dvar_FloatRow(&player_runbkThreshhold, "player_runbkThreshhold", 60.0f, 0.0f, 50000.0f, 0x2080,
                  "The speed threshold before a player is considered to be running backwards"),
    Dvar_FloatRow(&player_runThreshhold, "player_runThreshhold", 110.0f, 0.0f, 50000.0f, 0x2080,
                  "The speed threshold before a player is considered to be running forwards"),
    Dvar_FloatRow(&player_sprintThreshhold, "player_sprintThreshhold", 185.0f, 0.0f, 50000.0f, 0x2080,
                  "The speed threshhold before a player is considered to be sprinting"),
    Dvar_FloatRow(&player_moveThreshhold, "player_moveThreshhold", 1.0f, 0.00000001f, 20.0f, 0x2080,
                  "The speed at which the player is considered to be moving for the purposes of "
                  "\nview model bob and multiplayer model movement"),
    Dvar_FloatRow(&player_footstepsThreshhold, "player_footstepsThreshhold", 60.0f, 0.0f, 50000.0f, 0x2080,
                  "The minimum speed at which the player makes loud footstep noises"),
    Dvar_FloatRow(&player_waterSpeedScale, "player_waterSpeedScale", 0.5f, 0.0f, 20.0f, 0x2080,
                  "Water movement speed scalar.  The larger the value, the faster the movement."),
    Dvar_FloatRow(&player_strafeSpeedScale, "player_strafeSpeedScale", 1.0f, 0.0f, 20.0f, 0x2080,
                  "The scale applied to the player speed when strafing"),
    Dvar_FloatRow(&player_backSpeedScale, "player_backSpeedScale", 1.0f, 0.0f, 20.0f, 0x2080,
                  "The scale applied to the player speed when moving backwards"),
    Dvar_FloatRow(&player_strafeAnimCosAngle, "player_strafeAnimCosAngle", 0.5f, 0.0f, 1.0f, 0x2080,
                  "Cosine of the angle which player starts using strafe animations"),
    Dvar_FloatRow(&player_spectateSpeedScale, "player_spectateSpeedScale", 1.0f, 0.0f, 20.0f, 0x2080,
                  "The scale applied to the player speed when spectating"),
    Dvar_IntRow(&player_sprintForwardMinimum, "player_sprintForwardMinimum", 105, 0, 255, 0x2000,
                "The minimum forward deflection required to maintain a sprint"),
    Dvar_FloatRow(&player_sprintSpeedScale, "player_sprintSpeedScale", 1.5f, 0.0f, 5.0f, 0x2080,
                  "The scale applied to the player speed when sprinting"),
    Dvar_BoolRow(&player_sprintUnlimited, "player_sprintUnlimited", false, 0x2080,
                 "Whether players can sprint forever or not"),
    Dvar_FloatRow(&player_sprintTime, "player_sprintTime", 4.0f, 0.0f, 12.8f, 0x2080,
                  "The base length of time a player can sprint"),
    Dvar_FloatRow(&player_sprintMinTime, "player_sprintMinTime", 1.0f, 0.0f, 12.8f, 0x2080,
                  "The minimum sprint time needed in order to start sprinting"),
    Dvar_FloatRow(
        &player_sprintRechargePause, "player_sprintRechargePause", 0.0f, 0.0f, 9000.0f, 0x2080,
        "The length of time the meter will pause before starting to recharge after a player sprints"),
    Dvar_FloatRow(&player_sprintStrafeSpeedScale, "player_sprintStrafeSpeedScale", 0.667f, 0.0f, 5000.0f,
                  0x2080, "The speed at which you can strafe while sprinting"),
    Dvar_FloatRow(&player_sprintCameraBob, "player_sprintCameraBob", 0.5f, 0.0f, 2.0f, 0x2080,
                  "The speed the camera bobs while you sprint"),
    Dvar_BoolRow(&player_turnAnims, "player_turnAnims", false, 0x2080,
                 "Use animations to turn a player's model in multiplayer"),
    Dvar_FloatRow(&player_dmgtimer_timePerPoint, "player_dmgtimer_timePerPoint", 100.0f, 0.0f, FLT_MAX, 0x180,
                  "The time in milliseconds that the player is slowed down per point of damage"),
    Dvar_FloatRow(&player_dmgtimer_maxTime, "player_dmgtimer_maxTime", 750.0f, 0.0f, FLT_MAX, 0x180,
                  "The maximum time that the player is slowed due to damage"),
    Dvar_FloatRow(&player_dmgtimer_minScale, "player_dmgtimer_minScale", 0.0f, 0.0f, 1.0f, 0x180,
                  "The minimum scale value to slow the player by when damaged"),
    Dvar_IntRow(&player_dmgtimer_stumbleTime, "player_dmgtimer_stumbleTime", 500, 0, 2000, 0x180,
                "Maximum time to play stumble animations"),
    Dvar_IntRow(&player_dmgtimer_flinchTime, "player_dmgtimer_flinchTime", 500, 0, 2000, 0x180,
                "Maximum time to play flinch animations"),
    Dvar_StringRow(&bg_shock_soundLoop, "bg_shock_soundLoop", "shellshock_loop", 0x80,
                   "Shellshock loop alias"),
    Dvar_StringRow(&bg_shock_soundLoopSilent, "bg_shock_soundLoopSilent", "shellshock_loop_silent", 0x80,
                   "The sound that gets blended with the shellshock loop alias"),
    Dvar_StringRow(&bg_shock_soundEnd, "bg_shock_soundEnd", "shellshock_end", 0x80,
                   "Shellshock end sound alias"),
    Dvar_StringRow(&bg_shock_soundEndAbort, "bg_shock_soundEndAbort", "shellshock_end_abort", 0x80,
                   "Shellshock aborted end sound alias"),
    Dvar_EnumRow(&bg_shock_screenType, "bg_shock_screenType", bg_shockScreenTypeNames, 0, 0x80,
                 "Shell shock screen effect type"),
    Dvar_FloatRow(&bg_shock_screenBlurBlendTime, "bg_shock_screenBlurBlendTime", 0.4f, 0.001f, 10.0f, 0x80,
                  "The amount of time in seconds for the shellshock effect to blend"),
    Dvar_FloatRow(&bg_shock_screenBlurBlendFadeTime, "bg_shock_screenBlurBlendFadeTime", 1.0f, 0.001f,
                  1000.0f, 0x80, "The amount of time in seconds for the shellshock effect to fade"),
    Dvar_FloatRow(
        &bg_shock_screenFlashWhiteFadeTime, "bg_shock_screenFlashWhiteFadeTime", 0.0f, 0.0f, 1000.0f, 0x80,
        "In seconds, how soon from the end of the effect to start blending out the whiteout layer."),
    Dvar_FloatRow(
        &bg_shock_screenFlashShotFadeTime, "bg_shock_screenFlashShotFadeTime", 0.0f, 0.0f, 1000.0f, 0x80,
        "In seconds, how soon from the end of the effect to start blending out the screengrab layer."),
    Dvar_FloatRow(&bg_shock_viewKickPeriod, "bg_shock_viewKickPeriod", 0.75f, 0.001f, 1000.0f, 0x80,
                  "The period of the shellshock view kick effect"),
    Dvar_FloatRow(&bg_shock_viewKickRadius, "bg_shock_viewKickRadius", 0.05f, 0.0f, 1.0f, 0x80,
                  "Shell shock kick radius"),
    Dvar_FloatRow(&bg_shock_viewKickFadeTime, "bg_shock_viewKickFadeTime", 3.0f, 0.001f, 1000.0f, 0x80,
                  "The time for the shellshock kick effect to fade"),
    Dvar_BoolRow(&bg_shock_sound, "bg_shock_sound", true, 0x80, "Play shell shock sound"),
    Dvar_FloatRow(&bg_shock_soundFadeInTime, "bg_shock_soundFadeInTime", 0.25f, 0.001f, 1000.0f, 0x80,
                  "Shell shock sound fade in time in seconds"),
    Dvar_FloatRow(&bg_shock_soundFadeOutTime, "bg_shock_soundFadeOutTime", 2.5f, 0.001f, 1000.0f, 0x80,
                  "Shell shock sound fade out time in seconds"),
    Dvar_FloatRow(&bg_shock_soundLoopFadeTime, "bg_shock_soundLoopFadeTime", 1.5f, 0.001f, 1000.0f, 0x80,
                  "Shell shock sound loop fade time in seconds"),
    Dvar_FloatRow(&bg_shock_soundLoopEndDelay, "bg_shock_soundLoopEndDelay", -3.0f, -10.0f, 1000.0f, 0x80,
                  "Sound loop end offset time from the end of the shellshock in seconds"),
    Dvar_StringRow(&bg_shock_soundRoomType, "bg_shock_soundRoomType", "default", 0x80, "sound room"),
    Dvar_FloatRow(&bg_shock_soundDryLevel, "bg_shock_soundDryLevel", 1.0f, 0.0f, 1.0f, 0x80,
                  "Shell shock sound dry level"),
    Dvar_FloatRow(&bg_shock_soundWetLevel, "bg_shock_soundWetLevel", 0.5f, 0.0f, 1.0f, 0x80,
                  "Shell shock sound wet level"),
    Dvar_FloatRow(&bg_shock_soundModEndDelay, "bg_shock_soundModEndDelay", 2.0f, -1000.0f, 1000.0f, 0x80,
                  "The delay from the end of the shell shock to the end of the sound modification"),
    Dvar_BoolRow(&bg_shock_lookControl, "bg_shock_lookControl", true, 0x80,
                 "Alter player control during shellshock"),
    Dvar_FloatRow(&bg_shock_lookControl_maxpitchspeed, "bg_shock_lookControl_maxpitchspeed", 90.0f, 0.0f,
                  FLT_MAX, 0x80, "Maximum pitch movement rate while shellshocked in degrees per second"),
    Dvar_FloatRow(&bg_shock_lookControl_maxyawspeed, "bg_shock_lookControl_maxyawspeed", 90.0f, 0.0f, FLT_MAX,
                  0x80, "Maximum yaw movement rate while shell shocked in degrees per second"),
    Dvar_FloatRow(&bg_shock_lookControl_mousesensitivityscale, "bg_shock_lookControl_mousesensitivityscale",
                  0.5f, 0.0f, 2.0f, 0x80, "Sensitivity scale to apply to a shellshocked player"),
    Dvar_FloatRow(&bg_shock_lookControl_fadeTime, "bg_shock_lookControl_fadeTime", 2.0f, 0.001f, 1000.0f,
                  0x80, "The time for the shellshock player control to fade in seconds"),
    Dvar_BoolRow(&bg_shock_movement, "bg_shock_movement", true, 0x80,
                 "Affect player's movement speed during shellshock"),
    Dvar_FloatRow(&player_meleeRange, "player_meleeRange", 100.0f, 0.0f, 1000.0f, 0x80,
                  "The maximum range of the player's melee attack"),
    Dvar_FloatRow(&player_meleeWidth, "player_meleeWidth", 60.0f, 0.0f, 1000.0f, 0x80,
                  "The width of the player's melee attack"),
    Dvar_FloatRow(&player_meleeHeight, "player_meleeHeight", 30.0f, 0.0f, 1000.0f, 0x80,
                  "The height of the player's melee attack"),
    Dvar_FloatRow(&player_meleeChargeFriction, "player_meleeChargeFriction", 1200.0f, 1.0f, 5000.0f, 0x80,
                  "Friction used during melee charge"),
    Dvar_FloatRow(&player_bayonetRange, "player_bayonetRange", 150.0f, 0.0f, 1000.0f, 0x80,
                  "The maximum range of the player's bayonet attack"),
    Dvar_IntRow(&player_bayonetTargetDist, "player_bayonetTargetDist", 100, 0, 1000, 0x80,
                "The distance to the enemy the player's will stop charging"),
    Dvar_FloatRow(&player_burstFireCooldown, "player_burstFireCooldown", 0.2f, 0.0f, 60.0f, 0x80,
                  "Seconds after a burst fire before weapons can be fired again."),
    Dvar_FloatRow(&player_swimTime, "player_swimTime", 16.0f, 0.0f, 5000.0f, 0x80,
                  "Set the max time the player can swim underwater before taking damage."),
    Dvar_IntRow(&player_swimDamage, "player_swimDamage", 15, 0, 5000, 0x80,
                "Damage the player will take each interval while out of breath in deep water."),
    Dvar_FloatRow(&player_swimDamagerInterval, "player_swimDamagerInterval", 1.0f, 0.0f, 5000.0f, 0x80,
                  "Interval in which damage will be dealt while out of breath under water."),
    Dvar_FloatRow(&bullet_penetrationMinFxDist, "bullet_penetrationMinFxDist", 30.0f, 0.0f, 1024.0f, 0x80,
                  "Min distance a penetrated bullet must travel before it'll trigger the effects"),
    Dvar_BoolRow(&cg_cinematicFullscreen, "cg_cinematicFullscreen", true, 0x1000,
                 "Draw ingame cinematics full screen"),
    Dvar_Vec3Row(&player_AimBlend_Back_Low, "player_AimBlend_Back_Low", 0.2f, 0.4f, 0.5f, -1.0f, 1.0f, 0x0,
                 "3rd person player view aim blend - lower back"),
    Dvar_Vec3Row(&player_AimBlend_Back_Mid, "player_AimBlend_Back_Mid", 0.3f, 0.4f, 0.5f, -1.0f, 1.0f, 0x0,
                 "3rd person player view aim blend - mid back"),
    Dvar_Vec3Row(&player_AimBlend_Back_Up, "player_AimBlend_Back_Up", 0.5f, 0.2f, -0.6f, -1.0f, 1.0f, 0x0,
                 "3rd person player view aim blend - upper back"),
    Dvar_Vec3Row(&player_AimBlend_Neck, "player_AimBlend_Neck", 0.3f, 0.3f, 0.0f, -1.0f, 1.0f, 0x0,
                 "3rd person player view aim blend - neck"),
    Dvar_Vec3Row(&player_AimBlend_Head, "player_AimBlend_Head", 0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0x0,
                 "3rd person player view aim blend - head"),
    Dvar_Vec3Row(&player_AimBlend_Shoulder, "player_AimBlend_Shoulder", 1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0x0,
                 "3rd person player view aim blend - shoulder"),
    Dvar_IntRow(&vehControlMode, "vehControlMode", 1, 0, 1, 0x0,
                "Changes the vehicle controls and camera mode"),
    Dvar_BoolRow(&vehLockTurretToPlayerView, "vehLockTurretToPlayerView", false, 0x80,
                 "Locks the turret angles to the player angles and sets the "
                 "players rotation speed to the turrets rotRate"),
    Dvar_IntRow(&wii_hintsDisplayed, "wii_hintsDisplayed", 0, 0, INT_MAX, 0x800,
                "Profile-persistent bit vector used for displaying hint strings."),
    Dvar_FloatRow(&vehicle_perk_boost_duration_seconds, "vehicle_perk_boost_duration_seconds", 0.74f, 0.0f,
                  FLT_MAX, 0x0, "Vehicle perk boost duration in seconds."),
};

// Must run before the first move, since the simulation reads these pointers unchecked;
// Mantle_Check, for one, starts by reading mantle_enable.
void BG_RegisterDvars()
{
    Dvar_RegisterTable(s_bgDvars);
    Jump_RegisterDvars();
    Mantle_RegisterDvars();
    VehAnim_RegisterDvars();
    BG_Flame_RegisterDvars();
    BG_Wind_RegisterDvars();
}

// Makes one volume variable per sound bus, named after the bus. The sound system must already know
// its buses, because their count and names are read here once.
void BG_RegisterShockVolumeDvars()
{
    // Capped by the size of the two arrays; buses beyond BG_SHOCK_BUS_MAX get no variable, and a
    // count of 0 registers nothing.
    int count = std::min(SND_GetBusCount(), BG_SHOCK_BUS_MAX);
    for (int bus = 0; bus < count; ++bus)
    {
        // A bus name too long for the buffer is cut short and still terminated, so bus names
        // should differ within the length that fits.
        snprintf(bgShockChannelNames[bus], sizeof(bgShockChannelNames[bus]), "bg_shock_volume_%s",
                 SND_GetBusName(bus));
        bg_shock_volume[bus] = Dvar_RegisterFloat(bgShockChannelNames[bus], 0.5f, 0.0f, 1.0f, 0x80, "");
    }
}

// ORDER: entityType_t
const char* const entityTypeNames[ENTITY_TYPE_NAME_COUNT] = {
    "General",          "Player",      "Corpse",        "Item",         "Missle",
    "Invisible entity", "Scriptmover", "Sound blend",   "FX",           "Loop FX",
    "Primary Light",    "MG42",        "Plane",         "Vehicle",      "Vehicle collmap",
    "Vehicle corpse",   "Actor",       "Actor spawner", "Actor corpse",
};
// BG_GetEntityTypeName indexes this table up to ET_EVENTS - 1, so its length has to match. The
// order of the names is not tested and must follow the enum by hand.
static_assert(std::size(entityTypeNames) == ET_EVENTS);

// ORDER: entity_event_t
const char* const eventnames[EV_MAX_EVENTS] = {
    "EV_NONE",
    "EV_FOLIAGE_SOUND",
    "EV_STOP_WEAPON_SOUND",
    "EV_STOP_SOUND_ALIAS",
    "EV_SOUND_ALIAS",
    "EV_SOUND_ALIAS_AS_MASTER",
    "EV_SOUND_BATTLECHAT_ALIAS",
    "EV_STOPSOUNDS",
    "EV_STANCE_FORCE_STAND",
    "EV_STANCE_FORCE_CROUCH",
    "EV_STANCE_FORCE_PRONE",
    "EV_ITEM_PICKUP",
    "EV_AMMO_PICKUP",
    "EV_NOAMMO",
    "EV_EMPTYCLIP",
    "EV_EMPTY_OFFHAND",
    "EV_RESET_ADS",
    "EV_RELOAD",
    "EV_RELOAD_FROM_EMPTY",
    "EV_RELOAD_START",
    "EV_RELOAD_END",
    "EV_RELOAD_START_NOTIFY",
    "EV_RELOAD_ADDAMMO",
    "EV_RAISE_WEAPON",
    "EV_FIRST_RAISE_WEAPON",
    "EV_PUTAWAY_WEAPON",
    "EV_WEAPON_ALT",
    "EV_PULLBACK_WEAPON",
    "EV_FIRE_WEAPON",
    "EV_FIRE_WEAPON_LASTSHOT",
    "EV_RECHAMBER_WEAPON",
    "EV_EJECT_BRASS",
    "EV_MELEE_SWIPE",
    "EV_FIRE_MELEE",
    "EV_WEAPON_DEPLOYING",
    "EV_WEAPON_FINISH_DEPLOYING",
    "EV_WEAPON_BREAKING_DOWN",
    "EV_WEAPON_FINISH_BREAKING_DOWN",
    "EV_PREP_OFFHAND",
    "EV_USE_OFFHAND",
    "EV_SWITCH_OFFHAND",
    "EV_MELEE_HIT",
    "EV_MELEE_MISS",
    "EV_MELEE_BLOOD",
    "EV_FIRE_WEAPON_MG42",
    "EV_FIRE_QUADBARREL_1",
    "EV_FIRE_QUADBARREL_2",
    "EV_BULLET_TRACER",
    "EV_SOUND_ALIAS_NOTIFY",
    "EV_SOUND_ALIAS_NOTIFY_AS_MASTER",
    "EV_SOUND_ALIAS_ADD_NOTIFY",
    "EV_BULLET_HIT",
    "EV_BULLET_HIT_CLIENT_SMALL",
    "EV_BULLET_HIT_CLIENT_LARGE",
    "EV_DESTRUCTIBLE_BULLET_HIT",
    "EV_DESTRUCTIBLE_EXPLOSION_HIT",
    "EV_GRENADE_BOUNCE",
    "EV_GRENADE_EXPLODE",
    "EV_ROCKET_EXPLODE",
    "EV_ROCKET_EXPLODE_NOMARKS",
    "EV_FLASHBANG_EXPLODE",
    "EV_CUSTOM_EXPLODE",
    "EV_CUSTOM_EXPLODE_NOMARKS",
    "EV_CHANGE_TO_DUD",
    "EV_DUD_EXPLODE",
    "EV_DUD_IMPACT",
    "EV_FIRE_EXPLODE",
    "EV_MOLOTOV_FLOAT",
    "EV_BULLET",
    "EV_PLAY_FX",
    "EV_PLAY_FX_ON_TAG",
    "EV_PHYS_EXPLOSION_SPHERE",
    "EV_PHYS_EXPLOSION_CYLINDER",
    "EV_PHYS_EXPLOSION_JOLT",
    "EV_PHYS_LAUNCH",
    "EV_CREATE_DYNENT",
    "EV_CREATE_ROPE",
    "EV_BLOOD_IMPACTS",
    "EV_DETACH_ENTITY",
    "EV_BREAK_ROPE",
    "EV_DELETE_ROPE",
    "EV_TANNING",
    "EV_SETWETNESS",
    "EV_STOP_BURNING",
    "EV_EARTHQUAKE",
    "EV_GRENADE_DROP",
    "EV_GRENADE_SUICIDE",
    "EV_DETONATE",
    "EV_NIGHTVISION_WEAR",
    "EV_NIGHTVISION_REMOVE",
    "EV_PLAY_RUMBLE_ON_ENT",
    "EV_PLAY_RUMBLE_ON_POS",
    "EV_PLAY_RUMBLELOOP_ON_ENT",
    "EV_PLAY_RUMBLELOOP_ON_POS",
    "EV_STOP_RUMBLE",
    "EV_STOP_ALL_RUMBLES",
    "EV_NO_FRAG_GRENADE_HINT",
    "EV_NO_SPECIAL_GRENADE_HINT",
    "EV_TARGET_TOO_CLOSE_HINT",
    "EV_TARGET_NOT_ENOUGH_CLEARANCE",
    "EV_LOCKON_REQUIRED_HINT",
    "EV_FOOTSTEP_SPRINT",
    "EV_FOOTSTEP_RUN",
    "EV_FOOTSTEP_WALK",
    "EV_FOOTSTEP_PRONE",
    "EV_JUMP",
    "EV_LANDING_DEFAULT",
    "EV_LANDING_BARK",
    "EV_LANDING_BRICK",
    "EV_LANDING_CARPET",
    "EV_LANDING_CLOTH",
    "EV_LANDING_CONCRETE",
    "EV_LANDING_DIRT",
    "EV_LANDING_FLESH",
    "EV_LANDING_FOLIAGE",
    "EV_LANDING_GLASS",
    "EV_LANDING_GRASS",
    "EV_LANDING_GRAVEL",
    "EV_LANDING_ICE",
    "EV_LANDING_METAL",
    "EV_LANDING_MUD",
    "EV_LANDING_PAPER",
    "EV_LANDING_PLASTER",
    "EV_LANDING_ROCK",
    "EV_LANDING_SAND",
    "EV_LANDING_SNOW",
    "EV_LANDING_WATER",
    "EV_LANDING_WOOD",
    "EV_LANDING_ASPHALT",
    "EV_LANDING_CERAMIC",
    "EV_LANDING_PLASTIC",
    "EV_LANDING_RUBBER",
    "EV_LANDING_CUSHION",
    "EV_LANDING_FRUIT",
    "EV_LANDING_PAINTEDMETAL",
    "EV_LANDING_PLAYER",
    "EV_LANDING_TALLGRASS",
    "EV_LANDING_PAIN_DEFAULT",
    "EV_LANDING_PAIN_BARK",
    "EV_LANDING_PAIN_BRICK",
    "EV_LANDING_PAIN_CARPET",
    "EV_LANDING_PAIN_CLOTH",
    "EV_LANDING_PAIN_CONCRETE",
    "EV_LANDING_PAIN_DIRT",
    "EV_LANDING_PAIN_FLESH",
    "EV_LANDING_PAIN_FOLIAGE",
    "EV_LANDING_PAIN_GLASS",
    "EV_LANDING_PAIN_GRASS",
    "EV_LANDING_PAIN_GRAVEL",
    "EV_LANDING_PAIN_ICE",
    "EV_LANDING_PAIN_METAL",
    "EV_LANDING_PAIN_MUD",
    "EV_LANDING_PAIN_PAPER",
    "EV_LANDING_PAIN_PLASTER",
    "EV_LANDING_PAIN_ROCK",
    "EV_LANDING_PAIN_SAND",
    "EV_LANDING_PAIN_SNOW",
    "EV_LANDING_PAIN_WATER",
    "EV_LANDING_PAIN_WOOD",
    "EV_LANDING_PAIN_ASPHALT",
    "EV_LANDING_PAIN_CERAMIC",
    "EV_LANDING_PAIN_PLASTIC",
    "EV_LANDING_PAIN_RUBBER",
    "EV_LANDING_PAIN_CUSHION",
    "EV_LANDING_PAIN_FRUIT",
    "EV_LANDING_PAIN_PAINTEDMETAL",
    "EV_LANDING_PAIN_PLAYER",
    "EV_LANDING_PAIN_TALLGRASS",
    "EV_FIRE_VEHICLE_TURRET",
    "EV_FIRE_GUNNER_1",
    "EV_FIRE_GUNNER_2",
    "EV_FIRE_GUNNER_3",
    "EV_FIRE_GUNNER_4",
    "EV_FIRE_GUNNER_1A",
    "EV_FIRE_GUNNER_2A",
    "EV_FIRE_GUNNER_3A",
    "EV_FIRE_GUNNER_4A",
    "EV_START_CAMERA_TWEEN",
    "EV_DESTRUCTIBLE_DISABLE_PIECES",
    "EV_FOOTPRINT",
    "EV_FIRE_WEAPON_BUDDY",
    "EV_FIRE_WEAPON_LASTSHOT_BUDDY",
    "EV_ITEM_PICKUP_BUDDY",
    "EV_AMMO_PICKUP_BUDDY",
    "EV_RELOAD_BUDDY",
    "EV_RELOAD_START_BUDDY",
    "EV_RELOAD_END_BUDDY",
};
// An event number is used directly as an index here, so a new event needs its name at the same
// place as in the enum.
static_assert(std::size(eventnames) == EV_MAX_EVENTS);

// Types from ET_EVENTS upward carry an event number on top of that base, so ET_EVENTS + 1 gives
// "Event EV_FOLIAGE_SOUND (1)". A negative type is reported as unknown with its computed number.
const char* BG_GetEntityTypeName(int eType)
{
    if (eType >= 0 && eType < ET_EVENTS)
        return entityTypeNames[eType];
    int event = eType - ET_EVENTS;
    // A type from outside (an entity state off the wire) may name no event at all.
    const char* name = eType >= ET_EVENTS && event < EV_MAX_EVENTS ? eventnames[event] : "unknown";
    // The text lies in the buffer that va shares between calls, so use or copy it before further
    // calls to va; the plain type names above are constants and have no such limit.
    return va("Event %s (%i)", name, event);
}

// Gives the view axes, turned by the tilt of the ground the player stands on. Without tilt this is
// just AngleVectors; with tilt, the view's axes are multiplied by those of the ground. A caller
// may pass null for an axis it does not need.
void BG_GetPlayerViewDirection(const playerState_s* ps, float* forward, float* right, float* up)
{
    const float* tilt = ps->groundTiltAngles;
    // An exact test for zero is enough, since it just picks the shorter way; a tiny tilt goes
    // through the matrices and gives nearly the same axes.
    if (tilt[0] == 0.0f && tilt[1] == 0.0f && tilt[2] == 0.0f)
    {
        AngleVectors(ps->viewangles, forward, right, up);
        return;
    }
    float view[3][3];
    float ground[3][3];
    float axis[3][3];
    AnglesToAxis(ps->viewangles, view);
    AnglesToAxis(tilt, ground);
    // View first, ground second: the view axes are expressed in the ground's frame and come out in
    // world axes. Swapping the two would tilt the view about the wrong axes.
    MatrixMultiply(view, ground, axis);
    for (int i = 0; i < 3; ++i)
    {
        if (forward)
            forward[i] = axis[0][i];
        // The second row of an axis matrix points left, so it is negated to give the right vector
        // that AngleVectors would return.
        if (right)
            right[i] = -axis[1][i];
        if (up)
            up[i] = axis[2][i];
    }
}

// Builds the eye position from the player's origin: current view height, then vertical bob, then
// sideways bob along the view's right vector, and last a lower limit. The time is needed just for
// the speed that drives the bob.
void BG_GetPlayerViewOrigin(const playerState_s* ps, float* origin, int time)
{
    origin[0] = ps->origin[0];
    origin[1] = ps->origin[1];
    // Uses the current view height, so the eye follows a stance change while it is still in
    // progress.
    origin[2] = ps->origin[2] + ps->viewHeightCurrent;
    float cycle = BG_GetBobCycle(ps);
    float speed = BG_GetSpeed(ps, time);
    float maxAmp = bg_bobMax->current.value;
    // The sprint scale is passed as 1, so this position adds no further scaling of the bob.
    origin[2] += BG_GetVerticalBobFactor(ps, cycle, speed, maxAmp, 1.0f);
    float h = BG_GetHorizontalBobFactor(ps, cycle, speed, maxAmp, 1.0f);
    float right[3];
    // Just the right vector is wanted, so the other two are passed as null.
    BG_GetPlayerViewDirection(ps, nullptr, right, nullptr);
    // With tilted ground the right vector can have a vertical part, so the sideways bob may raise
    // or lower the eye as well.
    for (int i = 0; i < 3; ++i)
        origin[i] += right[i] * h;
    // Comes last so that it covers both kinds of bob. With the origin at height 100, a view height
    // of 11 and a bob of -5, the eye would be at 106 and is lifted to 108.
    origin[2] = std::max(origin[2], ps->origin[2] + 8.0f);
}

// Returns milliseconds. A player in a vehicle gets the boost duration; on foot it is the base
// sprint time scaled by the current weapon, so switching weapons changes the limit.
int BG_GetMaxSprintTime(const playerState_s* ps)
{
    float msec;
    if (ps->eFlags & EF_VEHICLE_ACTIVE)
    {
        msec = 1000.0f * vehicle_perk_boost_duration_seconds->current.value;
    }
    else
    {
        const WeaponDef* def = BG_GetWeaponDef(ps->weapon);
        // Without a weapon definition the base time applies unscaled: the default 4 seconds give
        // 4000.
        float scale = def ? def->sprintDurationScale : 1.0f;
        msec = 1000.0f * player_sprintTime->current.value * scale;
    }
    // Capped at 16383, the largest value of 14 bits, and before the cast, because a float too
    // large for an int has no defined conversion. A base of 12.8 with a weapon scale of 1.5 gives
    // 19200 and is cut to 16383.
    return static_cast<int>(std::min(msec, static_cast<float>(0x3FFF)));
}

// Decides from the entity state alone: players, actors and entities whose solid field is 0xFFFFFF
// are refused and the rest accepted. It does not test whether the entity has a DObj.
bool BG_ClipMoveToDobj(const entityState_s* es)
{
    return es->solid != 0xFFFFFF && es->eType != ET_ACTOR && es->eType != ET_PLAYER;
}

// True while scr_friendlyfire is 0, which is its default, and false for the other modes; check the
// sense of the result before using it in a condition.
bool BG_GetFriendlyFireStatus()
{
    return scr_friendlyfire->current.integer == 0;
}
