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

const dvar_s* bg_viewKickScale;
const dvar_s* bg_viewKickMax;
const dvar_s* bg_viewKickMin;
const dvar_s* bg_viewKickRandom;
const dvar_s* player_view_pitch_up;
const dvar_s* player_view_pitch_down;
const dvar_s* bg_ladder_yawcap;
const dvar_s* bg_prone_yawcap;
const dvar_s* bg_foliagesnd_minspeed;
const dvar_s* bg_foliagesnd_maxspeed;
const dvar_s* bg_foliagesnd_slowinterval;
const dvar_s* bg_foliagesnd_fastinterval;
const dvar_s* bg_foliagesnd_resetinterval;
const dvar_s* scr_friendlyfire;
const dvar_s* bg_fallDamageMinHeight;
const dvar_s* bg_fallDamageMaxHeight;
const dvar_s* inertiaMax;
const dvar_s* inertiaDebug;
const dvar_s* inertiaAngle;
const dvar_s* pm_friction;
const dvar_s* pm_stopspeed;
const dvar_s* cg_ufo_scaler;
const dvar_s* bg_swingSpeed;
const dvar_s* bg_legYawTolerance;
const dvar_s* bg_bobAmplitudeSprinting;
const dvar_s* bg_bobAmplitudeStanding;
const dvar_s* bg_bobAmplitudeDucked;
const dvar_s* bg_bobAmplitudeProne;
const dvar_s* bg_bobMax;
const dvar_s* bg_aimSpreadMoveSpeedThreshold;
const dvar_s* bg_maxGrenadeIndicatorSpeed;
const dvar_s* player_breath_hold_time;
const dvar_s* player_breath_gasp_time;
const dvar_s* player_breath_fire_delay;
const dvar_s* player_breath_gasp_scale;
const dvar_s* player_breath_hold_lerp;
const dvar_s* player_breath_gasp_lerp;
const dvar_s* player_breath_snd_lerp;
const dvar_s* player_breath_snd_delay;
const dvar_s* player_scopeExitOnDamage;
const dvar_s* player_adsExitDelay;
const dvar_s* player_move_factor_on_torso;
const dvar_s* player_debugHealth;
const dvar_s* player_sustainAmmo;
const dvar_s* player_clipSizeMultiplier;
const dvar_s* player_lastStandBleedoutTime;
const dvar_s* player_lastStandHealthOverlayTime;
const dvar_s* player_reviveTriggerRadius;
const dvar_s* player_reviveXP;
const dvar_s* player_revivePlayerListCycleTime;
const dvar_s* player_runbkThreshhold;
const dvar_s* player_runThreshhold;
const dvar_s* player_sprintThreshhold;
const dvar_s* player_moveThreshhold;
const dvar_s* player_footstepsThreshhold;
const dvar_s* player_waterSpeedScale;
const dvar_s* player_strafeSpeedScale;
const dvar_s* player_backSpeedScale;
const dvar_s* player_strafeAnimCosAngle;
const dvar_s* player_spectateSpeedScale;
const dvar_s* player_sprintForwardMinimum;
const dvar_s* player_sprintSpeedScale;
const dvar_s* player_sprintUnlimited;
const dvar_s* player_sprintTime;
const dvar_s* player_sprintMinTime;
const dvar_s* player_sprintRechargePause;
const dvar_s* player_sprintStrafeSpeedScale;
const dvar_s* player_sprintCameraBob;
const dvar_s* player_turnAnims;
const dvar_s* player_dmgtimer_timePerPoint;
const dvar_s* player_dmgtimer_maxTime;
const dvar_s* player_dmgtimer_minScale;
const dvar_s* player_dmgtimer_stumbleTime;
const dvar_s* player_dmgtimer_flinchTime;
const dvar_s* bg_shock_soundLoop;
const dvar_s* bg_shock_soundLoopSilent;
const dvar_s* bg_shock_soundEnd;
const dvar_s* bg_shock_soundEndAbort;
const dvar_s* bg_shock_screenType;
const dvar_s* bg_shock_screenBlurBlendTime;
const dvar_s* bg_shock_screenBlurBlendFadeTime;
const dvar_s* bg_shock_screenFlashWhiteFadeTime;
const dvar_s* bg_shock_screenFlashShotFadeTime;
const dvar_s* bg_shock_viewKickPeriod;
const dvar_s* bg_shock_viewKickRadius;
const dvar_s* bg_shock_viewKickFadeTime;
const dvar_s* bg_shock_sound;
const dvar_s* bg_shock_soundFadeInTime;
const dvar_s* bg_shock_soundFadeOutTime;
const dvar_s* bg_shock_soundLoopFadeTime;
const dvar_s* bg_shock_soundLoopEndDelay;
const dvar_s* bg_shock_soundRoomType;
const dvar_s* bg_shock_soundDryLevel;
const dvar_s* bg_shock_soundWetLevel;
const dvar_s* bg_shock_soundModEndDelay;
const dvar_s* bg_shock_lookControl;
const dvar_s* bg_shock_lookControl_maxpitchspeed;
const dvar_s* bg_shock_lookControl_maxyawspeed;
const dvar_s* bg_shock_lookControl_mousesensitivityscale;
const dvar_s* bg_shock_lookControl_fadeTime;
const dvar_s* bg_shock_movement;
const dvar_s* player_meleeRange;
const dvar_s* player_meleeWidth;
const dvar_s* player_meleeHeight;
const dvar_s* player_meleeChargeFriction;
const dvar_s* player_bayonetRange;
const dvar_s* player_bayonetTargetDist;
const dvar_s* player_burstFireCooldown;
const dvar_s* player_swimTime;
const dvar_s* player_swimDamage;
const dvar_s* player_swimDamagerInterval;
const dvar_s* bullet_penetrationMinFxDist;
const dvar_s* cg_cinematicFullscreen;
const dvar_s* player_AimBlend_Back_Low;
const dvar_s* player_AimBlend_Back_Mid;
const dvar_s* player_AimBlend_Back_Up;
const dvar_s* player_AimBlend_Neck;
const dvar_s* player_AimBlend_Head;
const dvar_s* player_AimBlend_Shoulder;
const dvar_s* vehControlMode;
const dvar_s* vehLockTurretToPlayerView;
const dvar_s* wii_hintsDisplayed;
const dvar_s* vehicle_perk_boost_duration_seconds;

char bgShockChannelNames[BG_SHOCK_BUS_MAX][BG_SHOCK_CHANNEL_NAME_LEN];
const dvar_s* bg_shock_volume[BG_SHOCK_BUS_MAX];

static const char* bg_shockScreenTypeNames[] = {"blurred", "flashed", "none", nullptr};

void BG_RegisterDvars()
{
    bg_viewKickScale =
        Dvar_RegisterFloat("bg_viewKickScale", 0.2f, 0.0f, 10.0f, 0x80,
                           "The scale to apply to the damage done to caluclate damage view kick");
    bg_viewKickMax =
        Dvar_RegisterFloat("bg_viewKickMax", 90.0f, 0.0f, 90.0f, 0x1080, "The maximum view kick");
    bg_viewKickMin = Dvar_RegisterFloat("bg_viewKickMin", 5.0f, 0.0f, 90.0f, 0x1080, "The minimum view kick");
    bg_viewKickRandom = Dvar_RegisterFloat("bg_viewKickRandom", 0.4f, 0.0f, 1.0f, 0x1080,
                                           "The random direction scale view kick");
    player_view_pitch_up = Dvar_RegisterFloat("player_view_pitch_up", 55.0f, 0.0f, 90.0f, 0x2080,
                                              "Maximum angle that the player can look up");
    player_view_pitch_down = Dvar_RegisterFloat("player_view_pitch_down", 55.0f, 0.0f, 90.0f, 0x2080,
                                                "Maximum angle that the player can look down");
    bg_ladder_yawcap =
        Dvar_RegisterFloat("bg_ladder_yawcap", 100.0f, 0.0f, 360.0f, 0x2080,
                           "The maximum angle that a player can look around while on a ladder");
    bg_prone_yawcap =
        Dvar_RegisterFloat("bg_prone_yawcap", 85.0f, 0.0f, 360.0f, 0x2080,
                           "The maximum angle that a player can look around quickly while prone");
    bg_foliagesnd_minspeed = Dvar_RegisterFloat(
        "bg_foliagesnd_minspeed", 40.0f, 0.0f, FLT_MAX, 0x2080,
        "The speed that a player must be going to make minimum noise while moving through foliage");
    bg_foliagesnd_maxspeed = Dvar_RegisterFloat(
        "bg_foliagesnd_maxspeed", 180.0f, 0.0f, FLT_MAX, 0x2080,
        "The speed that a player must be going to make maximum noise while moving through foliage");
    bg_foliagesnd_slowinterval = Dvar_RegisterInt("bg_foliagesnd_slowinterval", 1500, 0, INT_MAX, 0x2080,
                                                  "The time between each foliage sound when moving slowly");
    bg_foliagesnd_fastinterval = Dvar_RegisterInt("bg_foliagesnd_fastinterval", 500, 0, INT_MAX, 0x2080,
                                                  "The time between each foliage sound when moving quickly");
    bg_foliagesnd_resetinterval = Dvar_RegisterInt(
        "bg_foliagesnd_resetinterval", 500, 0, INT_MAX, 0x2080,
        "The time interval before foliage sounds are reset after the player has stopped moving");
    scr_friendlyfire = Dvar_RegisterInt("scr_friendlyfire", 0, 0, INT_MAX, 0x2088, "Friendly fire status");
    bg_fallDamageMinHeight =
        Dvar_RegisterFloat("bg_fallDamageMinHeight", 200.0f, 1.0f, FLT_MAX, 0x2088,
                           "The height that a player will start to take minimum damage if they fall");
    bg_fallDamageMaxHeight =
        Dvar_RegisterFloat("bg_fallDamageMaxHeight", 350.0f, 1.0f, FLT_MAX, 0x2088,
                           "The height that a player will take maximum damage when falling");
    inertiaMax = Dvar_RegisterFloat("inertiaMax", 50.0f, 0.0f, 1000.0f, 0x2080, "Maximum player inertia");
    inertiaDebug = Dvar_RegisterBool("inertiaDebug", false, 0x2080, "Show inertia debug information");
    inertiaAngle = Dvar_RegisterFloat("inertiaAngle", -1000.0f, -1000.0f, -1000.0f, 0x2080,
                                      "The cosine of the angle at which inertia occurs");
    pm_friction = Dvar_RegisterFloat("friction", 5.5f, 0.0f, 100.0f, 0x2080, "Player friction");
    pm_stopspeed = Dvar_RegisterFloat("stopspeed", 100.0f, 0.0f, 1000.0f, 0x2080, "The player deceleration");
    cg_ufo_scaler = Dvar_RegisterFloat("cg_ufo_scaler", 6.0f, 0.001f, 1000.0f, 0x2080,
                                       "The speed at which ufo camera moves");
    bg_swingSpeed = Dvar_RegisterFloat(
        "bg_swingSpeed", 0.2f, 0.0f, 1.0f, 0x80,
        "The rate at which the player's legs swing around when strafing(multi-player only)");
    bg_legYawTolerance = Dvar_RegisterFloat(
        "bg_legYawTolerance", 20.0f, 0.0f, 180.0f, 0x80,
        "The amount the player's leg yaw can differ from his torso before moving ta match");
    bg_bobAmplitudeSprinting = Dvar_RegisterVec2(
        "bg_bobAmplitudeSprinting", 0.02f, 0.014f, 0.0f, 1.0f, 0x2080,
        "The multiplier to apply to the player's speed to get the bob amplitude while sprinting");
    bg_bobAmplitudeStanding = Dvar_RegisterVec2(
        "bg_bobAmplitudeStanding", 0.007f, 0.007f, 0.0f, 1.0f, 0x3080,
        "The multiplier to apply to the player's speed to get the bob amplitude while standing");
    bg_bobAmplitudeDucked = Dvar_RegisterVec2(
        "bg_bobAmplitudeDucked", 0.0075f, 0.0075f, 0.0f, 1.0f, 0x2080,
        "The multiplier to apply to the player's speed to get the bob amplitude while ducking");
    bg_bobAmplitudeProne = Dvar_RegisterVec2(
        "bg_bobAmplitudeProne", 0.02f, 0.005f, 0.0f, 1.0f, 0x2080,
        "The multiplier to apply to the player's speed to get the bob amplitude while prone");
    bg_bobMax =
        Dvar_RegisterFloat("bg_bobMax", 8.0f, 0.0f, 36.0f, 0x2080, "The maximum allowed bob amplitude");
    bg_aimSpreadMoveSpeedThreshold =
        Dvar_RegisterFloat("bg_aimSpreadMoveSpeedThreshold", 11.0f, 0.0f, 300.0f, 0x2080,
                           "When player is moving faster than this speed, the aim spread will increase");
    bg_maxGrenadeIndicatorSpeed =
        Dvar_RegisterFloat("bg_maxGrenadeIndicatorSpeed", 27.0f, 0.0f, 1000.0f, 0x2080,
                           "Maximum speed of grenade that will show up in indicator and can be thrown back.");
    player_breath_hold_time = Dvar_RegisterFloat("player_breath_hold_time", 4.5f, 0.0f, 30.0f, 0x2080,
                                                 "The maximum time a player can hold his breath");
    player_breath_gasp_time =
        Dvar_RegisterFloat("player_breath_gasp_time", 1.0f, 0.0f, 30.0f, 0x2080,
                           "The amount of time a player will gasp once they can breath again");
    player_breath_fire_delay = Dvar_RegisterFloat(
        "player_breath_fire_delay", 0.0f, 0.0f, 30.0f, 0x2080,
        "The amount of time subtracted from the player remaining breath time when a weapon is fired");
    player_breath_gasp_scale = Dvar_RegisterFloat("player_breath_gasp_scale", 4.5f, 0.0f, 50.0f, 0x2080,
                                                  "Scale value to apply to the target waver during a gasp");
    player_breath_hold_lerp =
        Dvar_RegisterFloat("player_breath_hold_lerp", 4.0f, 0.0f, 50.0f, 0x2080,
                           "The interpolation rate for the target waver amplitude when holding breath");
    player_breath_gasp_lerp =
        Dvar_RegisterFloat("player_breath_gasp_lerp", 6.0f, 0.0f, 50.0f, 0x2080,
                           "The interpolation rate for the target waver amplitude when gasping");
    player_breath_snd_lerp = Dvar_RegisterFloat("player_breath_snd_lerp", 2.0f, 0.0f, 100.0f, 0x2080,
                                                "The interpolation rate for the player hold breath sound");
    player_breath_snd_delay = Dvar_RegisterFloat("player_breath_snd_delay", 1.0f, 0.0f, 2.0f, 0x2080,
                                                 "The delay before playing the breathe in sound");
    player_scopeExitOnDamage = Dvar_RegisterBool("player_scopeExitOnDamage", false, 0x2080,
                                                 "Exit the scope if the player takes damage");
    player_adsExitDelay =
        Dvar_RegisterInt("player_adsExitDelay", 100, 0, 1000, 0x2080, "Delay before exiting aim down sight");
    player_move_factor_on_torso = Dvar_RegisterFloat(
        "player_move_factor_on_torso", 0.0f, 0.0f, 1.0f, 0x80,
        "The contribution movement direction has on player torso direction(multi-player only)");
    player_debugHealth =
        Dvar_RegisterBool("player_debugHealth", false, 0x2080, "Turn on debugging info for player health");
    player_sustainAmmo =
        Dvar_RegisterBool("player_sustainAmmo", false, 0x1080, "Firing weapon will not decrease clip ammo.");
    player_clipSizeMultiplier =
        Dvar_RegisterFloat("player_clipSizeMultiplier", 1.0f, 0.0f, FLT_MAX, 0x2080,
                           "Changes the clip size of weapons with more than one bullet in their clip.");
    player_lastStandBleedoutTime =
        Dvar_RegisterFloat("player_lastStandBleedoutTime", 30.0f, 0.0f, FLT_MAX, 0x4000,
                           "The time taken by the player to completely bleedout when in last stand.");
    player_lastStandHealthOverlayTime =
        Dvar_RegisterFloat("player_lastStandHealthOverlayTime", 8.0f, 0.0f, FLT_MAX, 0x80,
                           "The time at the end of last stand to apply health (red) overlay");
    player_reviveTriggerRadius = Dvar_RegisterFloat("player_reviveTriggerRadius", 64.0f, 0.0f, 256.0f, 0x80,
                                                    "The radius for the hint string and revive radius");
    player_reviveXP = Dvar_RegisterInt("player_reviveXP", 2, 0, 50, 0x80,
                                       "Amount of XP to award a player for reviving a team mate.");
    player_revivePlayerListCycleTime =
        Dvar_RegisterFloat("player_revivePlayerListCycleTime", 2.0f, 0.0f, FLT_MAX, 0x80,
                           "The time for cycling through the list of players who are in last stand.");
    player_runbkThreshhold =
        Dvar_RegisterFloat("player_runbkThreshhold", 60.0f, 0.0f, 50000.0f, 0x2080,
                           "The speed threshold before a player is considered to be running backwards");
    player_runThreshhold =
        Dvar_RegisterFloat("player_runThreshhold", 110.0f, 0.0f, 50000.0f, 0x2080,
                           "The speed threshold before a player is considered to be running forwards");
    player_sprintThreshhold =
        Dvar_RegisterFloat("player_sprintThreshhold", 185.0f, 0.0f, 50000.0f, 0x2080,
                           "The speed threshhold before a player is considered to be sprinting");
    player_moveThreshhold =
        Dvar_RegisterFloat("player_moveThreshhold", 1.0f, 0.00000001f, 20.0f, 0x2080,
                           "The speed at which the player is considered to be moving for the purposes of "
                           "\nview model bob and multiplayer model movement");
    player_footstepsThreshhold =
        Dvar_RegisterFloat("player_footstepsThreshhold", 60.0f, 0.0f, 50000.0f, 0x2080,
                           "The minimum speed at which the player makes loud footstep noises");
    player_waterSpeedScale =
        Dvar_RegisterFloat("player_waterSpeedScale", 0.5f, 0.0f, 20.0f, 0x2080,
                           "Water movement speed scalar.  The larger the value, the faster the movement.");
    player_strafeSpeedScale = Dvar_RegisterFloat("player_strafeSpeedScale", 1.0f, 0.0f, 20.0f, 0x2080,
                                                 "The scale applied to the player speed when strafing");
    player_backSpeedScale = Dvar_RegisterFloat("player_backSpeedScale", 1.0f, 0.0f, 20.0f, 0x2080,
                                               "The scale applied to the player speed when moving backwards");
    player_strafeAnimCosAngle =
        Dvar_RegisterFloat("player_strafeAnimCosAngle", 0.5f, 0.0f, 1.0f, 0x2080,
                           "Cosine of the angle which player starts using strafe animations");
    player_spectateSpeedScale = Dvar_RegisterFloat("player_spectateSpeedScale", 1.0f, 0.0f, 20.0f, 0x2080,
                                                   "The scale applied to the player speed when spectating");
    player_sprintForwardMinimum =
        Dvar_RegisterInt("player_sprintForwardMinimum", 105, 0, 255, 0x2000,
                         "The minimum forward deflection required to maintain a sprint");
    player_sprintSpeedScale = Dvar_RegisterFloat("player_sprintSpeedScale", 1.5f, 0.0f, 5.0f, 0x2080,
                                                 "The scale applied to the player speed when sprinting");
    player_sprintUnlimited = Dvar_RegisterBool("player_sprintUnlimited", false, 0x2080,
                                               "Whether players can sprint forever or not");
    player_sprintTime = Dvar_RegisterFloat("player_sprintTime", 4.0f, 0.0f, 12.8f, 0x2080,
                                           "The base length of time a player can sprint");
    player_sprintMinTime = Dvar_RegisterFloat("player_sprintMinTime", 1.0f, 0.0f, 12.8f, 0x2080,
                                              "The minimum sprint time needed in order to start sprinting");
    player_sprintRechargePause = Dvar_RegisterFloat(
        "player_sprintRechargePause", 0.0f, 0.0f, 9000.0f, 0x2080,
        "The length of time the meter will pause before starting to recharge after a player sprints");
    player_sprintStrafeSpeedScale =
        Dvar_RegisterFloat("player_sprintStrafeSpeedScale", 0.667f, 0.0f, 5000.0f, 0x2080,
                           "The speed at which you can strafe while sprinting");
    player_sprintCameraBob = Dvar_RegisterFloat("player_sprintCameraBob", 0.5f, 0.0f, 2.0f, 0x2080,
                                                "The speed the camera bobs while you sprint");
    player_turnAnims = Dvar_RegisterBool("player_turnAnims", false, 0x2080,
                                         "Use animations to turn a player's model in multiplayer");
    player_dmgtimer_timePerPoint =
        Dvar_RegisterFloat("player_dmgtimer_timePerPoint", 100.0f, 0.0f, FLT_MAX, 0x180,
                           "The time in milliseconds that the player is slowed down per point of damage");
    player_dmgtimer_maxTime = Dvar_RegisterFloat("player_dmgtimer_maxTime", 750.0f, 0.0f, FLT_MAX, 0x180,
                                                 "The maximum time that the player is slowed due to damage");
    player_dmgtimer_minScale =
        Dvar_RegisterFloat("player_dmgtimer_minScale", 0.0f, 0.0f, 1.0f, 0x180,
                           "The minimum scale value to slow the player by when damaged");
    player_dmgtimer_stumbleTime = Dvar_RegisterInt("player_dmgtimer_stumbleTime", 500, 0, 2000, 0x180,
                                                   "Maximum time to play stumble animations");
    player_dmgtimer_flinchTime = Dvar_RegisterInt("player_dmgtimer_flinchTime", 500, 0, 2000, 0x180,
                                                  "Maximum time to play flinch animations");
    bg_shock_soundLoop =
        Dvar_RegisterString("bg_shock_soundLoop", "shellshock_loop", 0x80, "Shellshock loop alias");
    bg_shock_soundLoopSilent =
        Dvar_RegisterString("bg_shock_soundLoopSilent", "shellshock_loop_silent", 0x80,
                            "The sound that gets blended with the shellshock loop alias");
    bg_shock_soundEnd =
        Dvar_RegisterString("bg_shock_soundEnd", "shellshock_end", 0x80, "Shellshock end sound alias");
    bg_shock_soundEndAbort = Dvar_RegisterString("bg_shock_soundEndAbort", "shellshock_end_abort", 0x80,
                                                 "Shellshock aborted end sound alias");
    bg_shock_screenType = Dvar_RegisterEnum("bg_shock_screenType", bg_shockScreenTypeNames, 0, 0x80,
                                            "Shell shock screen effect type");
    bg_shock_screenBlurBlendTime =
        Dvar_RegisterFloat("bg_shock_screenBlurBlendTime", 0.4f, 0.001f, 10.0f, 0x80,
                           "The amount of time in seconds for the shellshock effect to blend");
    bg_shock_screenBlurBlendFadeTime =
        Dvar_RegisterFloat("bg_shock_screenBlurBlendFadeTime", 1.0f, 0.001f, 1000.0f, 0x80,
                           "The amount of time in seconds for the shellshock effect to fade");
    bg_shock_screenFlashWhiteFadeTime = Dvar_RegisterFloat(
        "bg_shock_screenFlashWhiteFadeTime", 0.0f, 0.0f, 1000.0f, 0x80,
        "In seconds, how soon from the end of the effect to start blending out the whiteout layer.");
    bg_shock_screenFlashShotFadeTime = Dvar_RegisterFloat(
        "bg_shock_screenFlashShotFadeTime", 0.0f, 0.0f, 1000.0f, 0x80,
        "In seconds, how soon from the end of the effect to start blending out the screengrab layer.");
    bg_shock_viewKickPeriod = Dvar_RegisterFloat("bg_shock_viewKickPeriod", 0.75f, 0.001f, 1000.0f, 0x80,
                                                 "The period of the shellshock view kick effect");
    bg_shock_viewKickRadius =
        Dvar_RegisterFloat("bg_shock_viewKickRadius", 0.05f, 0.0f, 1.0f, 0x80, "Shell shock kick radius");
    bg_shock_viewKickFadeTime = Dvar_RegisterFloat("bg_shock_viewKickFadeTime", 3.0f, 0.001f, 1000.0f, 0x80,
                                                   "The time for the shellshock kick effect to fade");
    bg_shock_sound = Dvar_RegisterBool("bg_shock_sound", true, 0x80, "Play shell shock sound");
    bg_shock_soundFadeInTime = Dvar_RegisterFloat("bg_shock_soundFadeInTime", 0.25f, 0.001f, 1000.0f, 0x80,
                                                  "Shell shock sound fade in time in seconds");
    bg_shock_soundFadeOutTime = Dvar_RegisterFloat("bg_shock_soundFadeOutTime", 2.5f, 0.001f, 1000.0f, 0x80,
                                                   "Shell shock sound fade out time in seconds");
    bg_shock_soundLoopFadeTime = Dvar_RegisterFloat("bg_shock_soundLoopFadeTime", 1.5f, 0.001f, 1000.0f, 0x80,
                                                    "Shell shock sound loop fade time in seconds");
    bg_shock_soundLoopEndDelay =
        Dvar_RegisterFloat("bg_shock_soundLoopEndDelay", -3.0f, -10.0f, 1000.0f, 0x80,
                           "Sound loop end offset time from the end of the shellshock in seconds");
    bg_shock_soundRoomType = Dvar_RegisterString("bg_shock_soundRoomType", "default", 0x80, "sound room");
    bg_shock_soundDryLevel =
        Dvar_RegisterFloat("bg_shock_soundDryLevel", 1.0f, 0.0f, 1.0f, 0x80, "Shell shock sound dry level");
    bg_shock_soundWetLevel =
        Dvar_RegisterFloat("bg_shock_soundWetLevel", 0.5f, 0.0f, 1.0f, 0x80, "Shell shock sound wet level");
    bg_shock_soundModEndDelay =
        Dvar_RegisterFloat("bg_shock_soundModEndDelay", 2.0f, -1000.0f, 1000.0f, 0x80,
                           "The delay from the end of the shell shock to the end of the sound modification");
    bg_shock_lookControl =
        Dvar_RegisterBool("bg_shock_lookControl", true, 0x80, "Alter player control during shellshock");
    bg_shock_lookControl_maxpitchspeed =
        Dvar_RegisterFloat("bg_shock_lookControl_maxpitchspeed", 90.0f, 0.0f, FLT_MAX, 0x80,
                           "Maximum pitch movement rate while shellshocked in degrees per second");
    bg_shock_lookControl_maxyawspeed =
        Dvar_RegisterFloat("bg_shock_lookControl_maxyawspeed", 90.0f, 0.0f, FLT_MAX, 0x80,
                           "Maximum yaw movement rate while shell shocked in degrees per second");
    bg_shock_lookControl_mousesensitivityscale =
        Dvar_RegisterFloat("bg_shock_lookControl_mousesensitivityscale", 0.5f, 0.0f, 2.0f, 0x80,
                           "Sensitivity scale to apply to a shellshocked player");
    bg_shock_lookControl_fadeTime =
        Dvar_RegisterFloat("bg_shock_lookControl_fadeTime", 2.0f, 0.001f, 1000.0f, 0x80,
                           "The time for the shellshock player control to fade in seconds");
    bg_shock_movement = Dvar_RegisterBool("bg_shock_movement", true, 0x80,
                                          "Affect player's movement speed during shellshock");
    player_meleeRange = Dvar_RegisterFloat("player_meleeRange", 100.0f, 0.0f, 1000.0f, 0x80,
                                           "The maximum range of the player's melee attack");
    player_meleeWidth = Dvar_RegisterFloat("player_meleeWidth", 60.0f, 0.0f, 1000.0f, 0x80,
                                           "The width of the player's melee attack");
    player_meleeHeight = Dvar_RegisterFloat("player_meleeHeight", 30.0f, 0.0f, 1000.0f, 0x80,
                                            "The height of the player's melee attack");
    player_meleeChargeFriction = Dvar_RegisterFloat("player_meleeChargeFriction", 1200.0f, 1.0f, 5000.0f,
                                                    0x80, "Friction used during melee charge");
    player_bayonetRange = Dvar_RegisterFloat("player_bayonetRange", 150.0f, 0.0f, 1000.0f, 0x80,
                                             "The maximum range of the player's bayonet attack");
    player_bayonetTargetDist = Dvar_RegisterInt("player_bayonetTargetDist", 100, 0, 1000, 0x80,
                                                "The distance to the enemy the player's will stop charging");
    player_burstFireCooldown =
        Dvar_RegisterFloat("player_burstFireCooldown", 0.2f, 0.0f, 60.0f, 0x80,
                           "Seconds after a burst fire before weapons can be fired again.");
    player_swimTime =
        Dvar_RegisterFloat("player_swimTime", 16.0f, 0.0f, 5000.0f, 0x80,
                           "Set the max time the player can swim underwater before taking damage.");
    player_swimDamage =
        Dvar_RegisterInt("player_swimDamage", 15, 0, 5000, 0x80,
                         "Damage the player will take each interval while out of breath in deep water.");
    player_swimDamagerInterval =
        Dvar_RegisterFloat("player_swimDamagerInterval", 1.0f, 0.0f, 5000.0f, 0x80,
                           "Interval in which damage will be dealt while out of breath under water.");
    bullet_penetrationMinFxDist =
        Dvar_RegisterFloat("bullet_penetrationMinFxDist", 30.0f, 0.0f, 1024.0f, 0x80,
                           "Min distance a penetrated bullet must travel before it'll trigger the effects");
    cg_cinematicFullscreen =
        Dvar_RegisterBool("cg_cinematicFullscreen", true, 0x1000, "Draw ingame cinematics full screen");
    player_AimBlend_Back_Low = Dvar_RegisterVec3("player_AimBlend_Back_Low", 0.2f, 0.4f, 0.5f, -1.0f, 1.0f,
                                                 0x0, "3rd person player view aim blend - lower back");
    player_AimBlend_Back_Mid = Dvar_RegisterVec3("player_AimBlend_Back_Mid", 0.3f, 0.4f, 0.5f, -1.0f, 1.0f,
                                                 0x0, "3rd person player view aim blend - mid back");
    player_AimBlend_Back_Up = Dvar_RegisterVec3("player_AimBlend_Back_Up", 0.5f, 0.2f, -0.6f, -1.0f, 1.0f,
                                                0x0, "3rd person player view aim blend - upper back");
    player_AimBlend_Neck = Dvar_RegisterVec3("player_AimBlend_Neck", 0.3f, 0.3f, 0.0f, -1.0f, 1.0f, 0x0,
                                             "3rd person player view aim blend - neck");
    player_AimBlend_Head = Dvar_RegisterVec3("player_AimBlend_Head", 0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0x0,
                                             "3rd person player view aim blend - head");
    player_AimBlend_Shoulder = Dvar_RegisterVec3("player_AimBlend_Shoulder", 1.0f, 1.0f, 1.0f, -1.0f, 1.0f,
                                                 0x0, "3rd person player view aim blend - shoulder");
    vehControlMode =
        Dvar_RegisterInt("vehControlMode", 1, 0, 1, 0x0, "Changes the vehicle controls and camera mode");
    vehLockTurretToPlayerView = Dvar_RegisterBool("vehLockTurretToPlayerView", false, 0x80,
                                                  "Locks the turret angles to the player angles and sets the "
                                                  "players rotation speed to the turrets rotRate");
    wii_hintsDisplayed = Dvar_RegisterInt("wii_hintsDisplayed", 0, 0, INT_MAX, 0x800,
                                          "Profile-persistent bit vector used for displaying hint strings.");
    vehicle_perk_boost_duration_seconds =
        Dvar_RegisterFloat("vehicle_perk_boost_duration_seconds", 0.74f, 0.0f, FLT_MAX, 0x0,
                           "Vehicle perk boost duration in seconds.");
    Jump_RegisterDvars();
    Mantle_RegisterDvars();
    VehAnim_RegisterDvars();
    BG_Flame_RegisterDvars();
    BG_Wind_RegisterDvars();
}

void BG_RegisterShockVolumeDvars()
{
    int count = std::min(SND_GetBusCount(), BG_SHOCK_BUS_MAX);
    for (int bus = 0; bus < count; ++bus)
    {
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
static_assert(std::size(eventnames) == EV_MAX_EVENTS);

const char* BG_GetEntityTypeName(int eType)
{
    if (eType >= 0 && eType < ET_EVENTS)
        return entityTypeNames[eType];
    int event = eType - ET_EVENTS;
    // A type from outside (an entity state off the wire) may name no event at all.
    const char* name = eType >= ET_EVENTS && event < EV_MAX_EVENTS ? eventnames[event] : "unknown";
    return va("Event %s (%i)", name, event);
}

void BG_GetPlayerViewDirection(const playerState_s* ps, float* forward, float* right, float* up)
{
    const float* tilt = ps->groundTiltAngles;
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
    MatrixMultiply(view, ground, axis);
    for (int i = 0; i < 3; ++i)
    {
        if (forward)
            forward[i] = axis[0][i];
        if (right)
            right[i] = -axis[1][i];
        if (up)
            up[i] = axis[2][i];
    }
}

void BG_GetPlayerViewOrigin(const playerState_s* ps, float* origin, int time)
{
    origin[0] = ps->origin[0];
    origin[1] = ps->origin[1];
    origin[2] = ps->origin[2] + ps->viewHeightCurrent;
    float cycle = BG_GetBobCycle(ps);
    float speed = BG_GetSpeed(ps, time);
    float maxAmp = bg_bobMax->current.value;
    origin[2] += BG_GetVerticalBobFactor(ps, cycle, speed, maxAmp, 1.0f);
    float h = BG_GetHorizontalBobFactor(ps, cycle, speed, maxAmp, 1.0f);
    float right[3];
    BG_GetPlayerViewDirection(ps, nullptr, right, nullptr);
    for (int i = 0; i < 3; ++i)
        origin[i] += right[i] * h;
    origin[2] = std::max(origin[2], ps->origin[2] + 8.0f);
}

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
        float scale = def ? def->sprintDurationScale : 1.0f;
        msec = 1000.0f * player_sprintTime->current.value * scale;
    }
    return static_cast<int>(std::min(msec, static_cast<float>(0x3FFF)));
}

bool BG_ClipMoveToDobj(const entityState_s* es)
{
    return es->solid != 0xFFFFFF && es->eType != ET_ACTOR && es->eType != ET_PLAYER;
}

bool BG_GetFriendlyFireStatus()
{
    return scr_friendlyfire->current.integer == 0;
}
