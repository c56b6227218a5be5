// The client game's console variables in their registration order.
#include "cgame/cg_dvars.h"

#include "aim_assist/aim_assist.h"
#include "bgame/bg_dvars.h"
#include "cgame/cg_dvar_services.h"
#include "cgame/cg_local.h" // CG_GetPausedValue
#include "core/common.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "hud/cg_vehicle_hud.h"
#include "platform/wii_aim.h"

#include <cfloat>

// cg_cinematicFullscreen, g_dumpAnimsNetwork, cl_paused and g_synchronousClients are defined with the
// shared simulation, server game and engine core that read them as well.
const dvar_s* cg_usingClientScripts;
// Registered as "g_client_side_lights", so a lookup by this variable's own spelling does not find
// it. Like the other pointers here it has no initialiser and is null until CG_RegisterDvars runs;
// code that can run earlier must not follow it.
const dvar_s* g_ClientSideLights;
const dvar_s* cg_drawGun;
const dvar_s* cg_cursorHints;
const dvar_s* cg_weaponHintsBrv1Style;
const dvar_s* cg_hintFadeTime;
// The field of view and cg_fovMin both accept 1 to 160 and are registered independently. The
// defaults, 65 and 10, are in order, but a user can set the minimum above the field of view, so
// code that combines them must allow for that.
const dvar_s* cg_fov;
const dvar_s* cg_fovScale;
const dvar_s* cg_fovMin;
const dvar_s* cg_viewVehicleInfluence;
const dvar_s* cg_viewVehicleInfluenceGunner;
const dvar_s* cg_viewVehicleInfluenceGunnerFiring;
const dvar_s* cg_draw2D;
const dvar_s* cg_drawErrorMessages;
const dvar_s* cg_drawHUD;
const dvar_s* cg_deathScreenFadeInTime;
const dvar_s* cg_deathScreenFadeOutTime;
const dvar_s* cg_drawHealth;
const dvar_s* cg_drawBreathHint;
const dvar_s* cg_drawMantleHint;
const dvar_s* cg_drawFPSOnly;
// Registered as "cl_pacefps", with another prefix than the pointer's. A config or console command
// has to use the registered name.
const dvar_s* cg_pacefps;
const dvar_s* cg_drawFPS;
const dvar_s* cg_development;
// Registered as plain "profile_physics", without the cg_ prefix of the pointer.
const dvar_s* cg_profile_physics;
const dvar_s* cg_drawFPSLabels;
const dvar_s* cg_debugInfoCornerOffset;
const dvar_s* cg_drawKesStats;
const dvar_s* cg_readTitleStorageLocally;
const dvar_s* snd_drawInfo;
// An enumeration: its integer value is an index into s_snd_drawSortNames, so code that compares it
// with a number depends on the order of that table.
const dvar_s* snd_drawSort;
const dvar_s* cg_drawScriptUsage;
const dvar_s* cg_drawMaterial;
const dvar_s* cg_drawSnapshot;
const dvar_s* cg_drawSnapshotTime;
const dvar_s* cg_drawCrosshair;
const dvar_s* cg_drawTurretCrosshair;
const dvar_s* cg_drawCrosshairNames;
const dvar_s* cg_drawCrosshairNamesPosX;
const dvar_s* cg_drawCrosshairNamesPosY;
const dvar_s* cg_drawShellshock;
const dvar_s* cg_drawSpectatorMessages;
const dvar_s* cg_drawPerformanceWarnings;
const dvar_s* cg_hudStanceFlash;
const dvar_s* cg_hudStanceHintPrints;
const dvar_s* cg_hudDamageIconWidth;
const dvar_s* cg_hudDamageIconHeight;
const dvar_s* cg_hudDamageIconOffset;
const dvar_s* cg_hudDamageIconTime;
const dvar_s* cg_hudDamageIconInScope;
const dvar_s* cg_hudGrenadeIconMaxRangeFrag;
const dvar_s* cg_hudGrenadeIconMaxRangeFlash;
const dvar_s* cg_hudGrenadeIconMaxHeight;
const dvar_s* cg_hudGrenadeIconInScope;
const dvar_s* cg_hudGrenadeIconOffset;
const dvar_s* cg_hudGrenadeIconHeight;
const dvar_s* cg_hudGrenadeIconWidth;
const dvar_s* cg_hudGrenadeIconEnabledFlash;
const dvar_s* cg_hudGrenadePointerHeight;
const dvar_s* cg_hudGrenadePointerWidth;
const dvar_s* cg_hudGrenadePointerPivot;
// The frequency has a lower bound of 0.1, so it cannot become zero or negative. The two limits of
// the pulse may cross, however: the minimum can be raised to 1 while the maximum is lowered to 0,
// so neither can be assumed to be the larger.
const dvar_s* cg_hudGrenadePointerPulseFreq;
const dvar_s* cg_hudGrenadePointerPulseMax;
const dvar_s* cg_hudGrenadePointerPulseMin;
const dvar_s* cg_hudChatPosition;
const dvar_s* cg_hudSayPosition;
const dvar_s* cg_drawLagometer;
const dvar_s* cg_hudFriendlyIndicatorHeight;
const dvar_s* cg_hudFriendlyIndicatorWidth;
const dvar_s* cg_hudTopSemimajor;
const dvar_s* cg_hudBottomSemimajor;
const dvar_s* cg_hudTopSemiminor;
const dvar_s* cg_hudBottomSemiminor;
const dvar_s* cg_debugDrawEllipses;
const dvar_s* cg_debugDrawSafeAreas;
const dvar_s* cg_debugEllipsesOffset;
const dvar_s* cg_hudProneY;
const dvar_s* cg_mapLocationSelectionCursorSpeed;
// The zoom starts at 20, equal to turretScopeZoomMax, with 5 as the default minimum. Its own
// registered range is 0.01 to 180, so registration does not hold it between the other two; code
// that uses the zoom has to do that.
const dvar_s* turretScopeZoom;
const dvar_s* turretScopeZoomMin;
const dvar_s* turretScopeZoomMax;
const dvar_s* turretScopeZoomRate;
const dvar_s* cg_hudSplitscreenCompassScale;
const dvar_s* cg_hudSplitscreenCompassElementScale;
const dvar_s* cg_hudSplitscreenStanceScale;
const dvar_s* cg_hudSplitscreenScoreboardScale;
const dvar_s* cg_hudSplitscreenBannerScoreboardScale;
const dvar_s* cg_splitscreenSpectatorScaleIncrease;
const dvar_s* cg_weaponCycleDelay;
const dvar_s* cg_crosshairAlpha;
const dvar_s* cg_crosshairAlphaMin;
const dvar_s* cg_crosshairDynamic;
const dvar_s* cg_reticleStyle;
const dvar_s* wii_hintString;
const dvar_s* wii_persistentHints;
const dvar_s* cg_crosshairEnemyColor;
const dvar_s* cg_drawFriendlyFireCrosshair;
const dvar_s* cg_brass;
const dvar_s* cg_gun_x;
const dvar_s* cg_gun_y;
const dvar_s* cg_gun_z;
const dvar_s* cg_gun_move_f;
const dvar_s* cg_gun_move_r;
const dvar_s* cg_gun_move_u;
const dvar_s* cg_gun_ofs_f;
const dvar_s* cg_gun_ofs_r;
const dvar_s* cg_gun_ofs_u;
const dvar_s* cg_gun_rot_p;
const dvar_s* cg_gun_rot_y;
const dvar_s* cg_gun_rot_r;
const dvar_s* cg_gun_move_rate;
const dvar_s* cg_gun_move_minspeed;
const dvar_s* cg_gun_rot_rate;
const dvar_s* cg_gun_rot_minspeed;
const dvar_s* cg_bobWeaponAmplitude;
const dvar_s* cg_bobWeaponRollAmplitude;
const dvar_s* cg_bobWeaponMax;
const dvar_s* cg_bobWeaponLag;
const dvar_s* cg_centertime;
const dvar_s* cg_debugposition;
const dvar_s* cg_debugevents;
const dvar_s* cg_errordecay;
const dvar_s* cg_nopredict;
const dvar_s* ai_useServerAnims;
// Takes -1 to 1023. Entity numbers start at 0, so the default of -1 names no entity. The same
// convention holds for scriptmover_useServerAnimsEntity, cg_dumpAnims and g_dumpAnimsNetwork.
const dvar_s* ai_useServerAnimsEntity;
const dvar_s* scriptmover_useServerAnims;
const dvar_s* scriptmover_useServerAnimsEntity;
const dvar_s* cg_showmiss;
const dvar_s* cg_footsteps;
const dvar_s* cg_footprints;
const dvar_s* cg_footprintsDistortWater;
const dvar_s* cg_footprintsDebug;
const dvar_s* cg_waterTrailRippleFrequency;
const dvar_s* cg_waterTrailRippleVariance;
const dvar_s* cg_treadmarks;
const dvar_s* cg_firstPersonTracerChance;
const dvar_s* cg_laserForceOn;
const dvar_s* cg_laserRange;
const dvar_s* cg_laserRangePlayer;
const dvar_s* cg_laserRadius;
const dvar_s* cg_laserLight;
const dvar_s* cg_laserLightBodyTweak;
const dvar_s* cg_laserLightRadius;
const dvar_s* cg_laserLightBeginOffset;
const dvar_s* cg_laserLightEndOffset;
const dvar_s* cg_laserEndOffset;
const dvar_s* cg_laserFlarePct;
const dvar_s* cg_marks_ents_player_only;
const dvar_s* cg_tracerchance;
const dvar_s* cg_tracerwidth;
const dvar_s* cg_tracerSpeed;
const dvar_s* cg_tracerlength;
const dvar_s* cg_tracerScale;
const dvar_s* cg_tracerScaleMinDist;
const dvar_s* cg_tracerScaleDistRange;
const dvar_s* cg_tracerScrewDist;
const dvar_s* cg_tracerScrewRadius;
const dvar_s* cg_thirdPersonRange;
const dvar_s* cg_thirdPersonAngle;
const dvar_s* cg_thirdPersonFocusDist;
// An integer from 0 to 2, not a boolean. Testing it for nonzero treats 1 and 2 alike, so code that
// tells them apart must compare the value.
const dvar_s* cg_thirdPerson;
const dvar_s* cg_thirdPersonMode;
const dvar_s* cg_chatTime;
const dvar_s* cg_chatHeight;
const dvar_s* cg_predictItems;
const dvar_s* cg_teamChatsOnly;
const dvar_s* cg_drawpaused;
const dvar_s* cg_debug_overlay_viewport;
const dvar_s* cg_objectiveListWrapCountStandard;
const dvar_s* cg_objectiveListWrapCountWidescreen;
const dvar_s* cg_dumpAnims;
const dvar_s* developer;
const dvar_s* con_minicon;
const dvar_s* cg_subtitles;
const dvar_s* cg_subtitleMinTime;
const dvar_s* cg_subtitleWidthStandard;
const dvar_s* cg_subtitleWidthWidescreen;
const dvar_s* cg_gameMessageWidth;
const dvar_s* cg_gameBoldMessageWidth;
const dvar_s* cg_mature;
const dvar_s* cg_blood;
const dvar_s* cg_bloodLimit;
const dvar_s* cg_bloodLimitMsec;
const dvar_s* cg_small_dev_string_fontscale;
const dvar_s* cg_descriptiveText;
const dvar_s* cg_youInKillCamSize;
const dvar_s* cg_scriptIconSize;
const dvar_s* cg_connectionIconSize;
const dvar_s* cg_voiceIconSize;
const dvar_s* cg_constantSizeHeadIcons;
const dvar_s* cg_headIconMinScreenRadius;
const dvar_s* cg_overheadNamesMaxDist;
// Near, far and maximum distance are registered separately, with defaults 256, 1024 and 10000.
// Nothing at registration keeps them in that order or apart. Code that scales between near and far
// divides by their difference, 768 by default, and must cope with 0 or a negative one.
const dvar_s* cg_overheadNamesNearDist;
const dvar_s* cg_overheadNamesFarDist;
const dvar_s* cg_overheadNamesFarScale;
const dvar_s* cg_overheadNamesSize;
const dvar_s* cg_overheadIconSize;
const dvar_s* cg_overheadRankSize;
const dvar_s* cg_overheadNamesGlow;
const dvar_s* cg_overheadNamesFont;
const dvar_s* cg_marqueeTimeScale;
const dvar_s* cg_playersInViewMinDot;
const dvar_s* cg_drawFriendlyNames;
const dvar_s* cg_enemyNameFadeIn;
const dvar_s* cg_friendlyNameFadeIn;
const dvar_s* cg_enemyNameFadeOut;
const dvar_s* cg_friendlyNameFadeOut;
const dvar_s* cg_drawThroughWalls;
const dvar_s* cg_weaponleftbone;
const dvar_s* cg_weaponrightbone;
// Duration and blink interval are both integers; 1800 and 600 by default make three intervals. The
// duration may be 0, but the interval's lower bound is 1, so dividing by the interval or taking a
// remainder cannot meet a zero.
const dvar_s* cg_invalidCmdHintDuration;
const dvar_s* cg_invalidCmdHintBlinkInterval;
const dvar_s* cg_viewZSmoothingMin;
const dvar_s* cg_viewZSmoothingMax;
const dvar_s* cg_viewZSmoothingTime;
const dvar_s* cg_hudGrenadeIndicatorTargetColor;
const dvar_s* cg_hudGrenadeIndicatorStartColor;
const dvar_s* overrideNVGModelWithKnife;
const dvar_s* sv_znear;
const dvar_s* vehHelicopterFreeLookReleaseSpeed;
const dvar_s* vehHelicopterHeadSwayOnYaw;
const dvar_s* vehHelicopterHeadSwayOnPitch;
const dvar_s* vehHelicopterHeadSwayOnRollHorz;
const dvar_s* vehHelicopterHeadSwayOnRollVert;
const dvar_s* vehCamPitch;
const dvar_s* lastStandSwayAccel;
const dvar_s* lastStandSwayMaxDrift;
const dvar_s* hud_showTextNoAmmo;
const dvar_s* hud_showStance;
const dvar_s* hud_drawHUD;
const dvar_s* hud_missionFailed;
const dvar_s* friendlyNameFontObjective;
const dvar_s* friendlyNameFontSize;
const dvar_s* friendlyNameFontColor;
const dvar_s* friendlyNameFontGlowColor;
const dvar_s* hostileNameFontColor;
const dvar_s* hostileNameFontGlowColor;
const dvar_s* cg_motionblur_duration;
const dvar_s* cg_motionblur_fadeout;
const dvar_s* cg_timedDamageDuration;
// The two pulse rates have overlapping ranges, 0.1 to 10 for the minimum and 1 to 10 for the
// maximum. The defaults, 0.5 and 2, are in order, but user settings such as 5 and 1 are accepted
// too.
const dvar_s* cg_MinDownedPulseRate;
const dvar_s* cg_MaxDownedPulseRate;
const dvar_s* cg_actorBurnTransitionTime;
const dvar_s* cg_allowActorLookAtEntity;
const dvar_s* cg_watersheeting;
const dvar_s* wiiProfile;
const dvar_s* wii_useAimPoses;
const dvar_s* wii_persistentCrosshair;
const dvar_s* wii_magicalPitchAdjustment;
const dvar_s* wii_disableViewmodelOffsets;
const dvar_s* wii_disableQuestionableFx;

namespace
{
// The position of a name is the value of the variable: "main" is 1, "phys" is 12 and
// "wii_controls" is 30. Inserting a name in the middle shifts the values after it, so code that
// compares against those numbers has to change with it. The registration passes no count, so the
// null pointer must stay last to mark the end. Entry 0, the default, is an empty name.
const char* s_wiiProfileNames[] = {"",
                                   "main",
                                   "updateScreen",
                                   "generic",
                                   "generic2",
                                   "probes",
                                   "probe",
                                   "gprobe",
                                   "frontend",
                                   "renderer",
                                   "renderer2",
                                   "renderer3",
                                   "phys",
                                   "shadowcookie",
                                   "water",
                                   "snd",
                                   "xanim",
                                   "xanim2",
                                   "script",
                                   "fx",
                                   "prediction",
                                   "trace",
                                   "trace2",
                                   "server",
                                   "trigger",
                                   "serversnapshot",
                                   "dynent",
                                   "aimassist",
                                   "server_demo",
                                   "ik",
                                   "wii_controls",
                                   nullptr};
// "Free" is 0 and "Fixed" is 1. CG_RegisterDvars passes 1, so "Fixed" is the default; swapping the
// names would change the default without any visible change at the call.
const char* s_cg_thirdPersonModeNames[] = {"Free", "Fixed", nullptr};
// Values 0 to 3, with "Off" as 0, so a plain nonzero test tells whether a choice is active. The
// names are what a user types, not the mask values themselves; a reader has to map the index to a
// mask.
const char* s_cg_drawMaterialNames[] = {"Off", "CONTENTS_SOLID", "MASK_SHOT", "MASK_PLAYERSOLID", nullptr};
// Six sort keys with values 0 to 5, "priority" being the default. There is no "off" entry, so
// value 0 is a real choice here, unlike in the neighbouring tables.
const char* s_snd_drawSortNames[] = {"priority", "channel",  "alias", "dry level",
                                     "entity",   "distance", nullptr};
// The order is "3D" as 1, "Stream" as 2 and "2D" as 3, so 2 does not stand for "2D". Check the
// index against this table when comparing numbers.
const char* s_snd_drawInfoNames[] = {"None", "3D", "Stream", "2D", nullptr};
// Runs from "Off" at 0 to "Verbose" at 3. "SimpleRanges" is 2, so a test for at least 2 would
// cover it and "Verbose".
const char* s_cg_drawFPSNames[] = {"Off", "Simple", "SimpleRanges", "Verbose", nullptr};
} // namespace

// Fills the pointers above by registering each variable and storing the returned pointer. Must run
// before code that follows those pointers. For booleans the arguments after the name are the
// default, the flags and the help text; for integers and floats a minimum and a maximum stand
// between default and flags. A new variable needs three things to agree: its definition, its
// assignment here and its declaration for other files.
void CG_RegisterDvars()
{
    cg_usingClientScripts = Dvar_RegisterBool("cg_usingClientScripts", true, 0x80, "");
    g_ClientSideLights = Dvar_RegisterBool("g_client_side_lights", true, 0, "");
    cg_drawGun = Dvar_RegisterBool("cg_drawGun", true, 0x80, "Draw the view model");
    // The default, 4, is also the upper bound, so a user can only lower it.
    cg_cursorHints = Dvar_RegisterInt("cg_cursorHints", 4, 0, 4, 0, "");
    cg_weaponHintsBrv1Style = Dvar_RegisterBool("cg_weaponHintsBrv1Style", true, 0x1000, "");
    // 2147483647 is the largest 32-bit int, so the range sets no practical upper limit. The lower
    // bound of 0 rules out negative times but not zero, so code that divides by the fade time
    // needs its own check.
    cg_hintFadeTime = Dvar_RegisterInt("cg_hintFadeTime", 100, 0, 2147483647, 0, "");
    cg_fov = Dvar_RegisterFloat("cg_fov", 65.0f, 1.0f, 160.0f, 0, "The field of view angle in degrees");
    // The scale cannot reach 0, its range being 0.2 to 2. With the default field of view of 65,
    // those ends multiply out to 13 and 130.
    cg_fovScale = Dvar_RegisterFloat("cg_fovScale", 1.0f, 0.2f, 2.0f, 0, "");
    cg_fovMin = Dvar_RegisterFloat("cg_fovMin", 10.0f, 1.0f, 160.0f, 0, "");
    // The flag value 0x1080 is 0x1000 and 0x80 together, so a variable registered with it carries
    // both bits. Keep both when changing the default or the range.
    cg_viewVehicleInfluence = Dvar_RegisterFloat("cg_viewVehicleInfluence", 0.0f, 0.0f, 1.0f, 0x1080, "");
    // Three defaults come first, then a single minimum and maximum that hold for all three
    // components, so each one is kept between 0 and 1.
    cg_viewVehicleInfluenceGunner =
        Dvar_RegisterVec3("cg_viewVehicleInfluenceGunner", 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0x1080, "");
    // Starts at 0 on all three axes, where cg_viewVehicleInfluenceGunner starts at 1. They are
    // separate variables, so changing one does not carry over to the other.
    cg_viewVehicleInfluenceGunnerFiring =
        Dvar_RegisterVec3("cg_viewVehicleInfluenceGunnerFiring", 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0x1080, "");
    cg_draw2D = Dvar_RegisterBool("cg_draw2D", true, 0, "");
    cg_drawErrorMessages = Dvar_RegisterBool("cg_drawErrorMessages", true, 0, "");
    cg_drawHUD = Dvar_RegisterBool("cg_drawHUD", true, 0, "");
    cg_deathScreenFadeInTime = Dvar_RegisterFloat("cg_deathScreenFadeInTime", 2.0f, 0.0f, 10.0f, 0, "");
    cg_deathScreenFadeOutTime = Dvar_RegisterFloat("cg_deathScreenFadeOutTime", 0.5f, 0.0f, 10.0f, 0, "");
    cg_drawHealth = Dvar_RegisterBool("cg_drawHealth", false, 0x80, "");
    cg_drawBreathHint = Dvar_RegisterBool("cg_drawBreathHint", true, 0, "");
    cg_drawMantleHint = Dvar_RegisterBool("cg_drawMantleHint", true, 0, "");
    cg_drawFPSOnly = Dvar_RegisterBool("cg_drawFPSOnly", false, 0, "");
    cg_pacefps = Dvar_RegisterBool("cl_pacefps", false, 0x80, "");
    // The first number after the name table is the default index, here 0 for "Off"; the second is
    // the flags. No range is passed, because the table itself limits the value.
    cg_drawFPS = Dvar_RegisterEnum("cg_drawFPS", s_cg_drawFPSNames, 0, 0, "");
    cg_development = Dvar_RegisterBool("cg_development", false, 0, "");
    cg_profile_physics = Dvar_RegisterBool("profile_physics", false, 0, "");
    cg_drawFPSLabels = Dvar_RegisterBool("cg_drawFPSLabels", true, 0, "");
    // One range serves both components. It has to reach below zero for the default of -20 and far
    // enough up for 70, so -200 to 640 applies to the horizontal and the vertical offset alike.
    cg_debugInfoCornerOffset =
        Dvar_RegisterVec2("cg_debugInfoCornerOffset", 70.0f, -20.0f, -200.0f, 640.0f, 0, "");
    cg_drawKesStats = Dvar_RegisterBool("cg_drawKesStats", false, 0, "");
    cg_readTitleStorageLocally = Dvar_RegisterBool("cg_readTitleStorageLocally", false, 0, "");
    snd_drawInfo = Dvar_RegisterEnum("snd_drawInfo", s_snd_drawInfoNames, 0, 0, "");
    snd_drawSort = Dvar_RegisterEnum("snd_drawSort", s_snd_drawSortNames, 0, 0, "");
    cg_drawScriptUsage = Dvar_RegisterBool("cg_drawScriptUsage", false, 0, "");
    cg_drawMaterial = Dvar_RegisterEnum("cg_drawMaterial", s_cg_drawMaterialNames, 0, 0x80, "");
    cg_drawSnapshot = Dvar_RegisterBool("cg_drawSnapshot", false, 0, "");
    cg_drawSnapshotTime = Dvar_RegisterBool("cg_drawSnapshotTime", true, 0, "");
    cg_drawCrosshair = Dvar_RegisterBool("cg_drawCrosshair", true, 0x80, "Turn on weapon crosshair");
    cg_drawTurretCrosshair =
        Dvar_RegisterBool("cg_drawTurretCrosshair", true, 0, "Draw a cross hair when using a turret");
    cg_drawCrosshairNames = Dvar_RegisterBool("cg_drawCrosshairNames", true, 0x80,
                                              "Draw the name of an enemy under the crosshair");
    // The limits differ by axis, 640 across and 480 down, which is why the position is two
    // integers and not one two-component variable with a shared range.
    cg_drawCrosshairNamesPosX = Dvar_RegisterInt("cg_drawCrosshairNamesPosX", 300, 0, 640, 0, "");
    cg_drawCrosshairNamesPosY = Dvar_RegisterInt("cg_drawCrosshairNamesPosY", 180, 0, 480, 0, "");
    cg_drawShellshock =
        Dvar_RegisterBool("cg_drawShellshock", true, 0x80, "Draw shellshock & flashbang screen effects.");
    cg_drawSpectatorMessages = Dvar_RegisterBool("cg_drawSpectatorMessages", true, 0, "");
    cg_drawPerformanceWarnings = Dvar_RegisterBool("cg_drawPerformanceWarnings", true, 0x80, "");
    // A colour takes four defaults and no range. The four-component variables further down pass a
    // minimum and a maximum explicitly.
    cg_hudStanceFlash = Dvar_RegisterColor("cg_hudStanceFlash", 1.0f, 1.0f, 1.0f, 1.0f, 0, "");
    cg_hudStanceHintPrints = Dvar_RegisterBool("cg_hudStanceHintPrints", false, 0, "");
    cg_hudDamageIconWidth = Dvar_RegisterFloat("cg_hudDamageIconWidth", 128.0f, 0.0f, 512.0f, 0, "");
    cg_hudDamageIconHeight = Dvar_RegisterFloat("cg_hudDamageIconHeight", 64.0f, 0.0f, 512.0f, 0, "");
    cg_hudDamageIconOffset = Dvar_RegisterFloat("cg_hudDamageIconOffset", 128.0f, 0.0f, 512.0f, 0, "");
    cg_hudDamageIconTime = Dvar_RegisterInt("cg_hudDamageIconTime", 2000, 0, 2147483647, 0, "");
    cg_hudDamageIconInScope = Dvar_RegisterBool("cg_hudDamageIconInScope", false, 0, "");
    // Frag and flash have separate ranges: the flash default of 500 is twice the frag default of
    // 250, and its upper limit of 2000 is twice the other's 1000. The flash range is registered
    // although cg_hudGrenadeIconEnabledFlash starts as false.
    cg_hudGrenadeIconMaxRangeFrag =
        Dvar_RegisterFloat("cg_hudGrenadeIconMaxRangeFrag", 250.0f, 0.0f, 1000.0f, 0x1080, "");
    cg_hudGrenadeIconMaxRangeFlash =
        Dvar_RegisterFloat("cg_hudGrenadeIconMaxRangeFlash", 500.0f, 0.0f, 2000.0f, 0x1080, "");
    cg_hudGrenadeIconMaxHeight =
        Dvar_RegisterFloat("cg_hudGrenadeIconMaxHeight", 104.0f, 0.0f, 1000.0f, 0, "");
    cg_hudGrenadeIconInScope = Dvar_RegisterBool("cg_hudGrenadeIconInScope", true, 0, "");
    cg_hudGrenadeIconOffset = Dvar_RegisterFloat("cg_hudGrenadeIconOffset", 50.0f, 0.0f, 512.0f, 0, "");
    cg_hudGrenadeIconHeight = Dvar_RegisterFloat("cg_hudGrenadeIconHeight", 25.0f, 0.0f, 512.0f, 0, "");
    cg_hudGrenadeIconWidth = Dvar_RegisterFloat("cg_hudGrenadeIconWidth", 25.0f, 0.0f, 512.0f, 0, "");
    cg_hudGrenadeIconEnabledFlash = Dvar_RegisterBool("cg_hudGrenadeIconEnabledFlash", false, 0, "");
    cg_hudGrenadePointerHeight = Dvar_RegisterFloat("cg_hudGrenadePointerHeight", 12.0f, 0.0f, 512.0f, 0, "");
    cg_hudGrenadePointerWidth = Dvar_RegisterFloat("cg_hudGrenadePointerWidth", 25.0f, 0.0f, 512.0f, 0, "");
    // The pivot is 12 across and 27 down by default, with 0 to 512 for both. It is stored apart
    // from the pointer's width of 25 and height of 12, so resizing the pointer does not move the
    // pivot.
    cg_hudGrenadePointerPivot =
        Dvar_RegisterVec2("cg_hudGrenadePointerPivot", 12.0f, 27.0f, 0.0f, 512.0f, 0, "");
    cg_hudGrenadePointerPulseFreq =
        Dvar_RegisterFloat("cg_hudGrenadePointerPulseFreq", 1.7f, 0.1f, 50.0f, 0, "");
    cg_hudGrenadePointerPulseMax =
        Dvar_RegisterFloat("cg_hudGrenadePointerPulseMax", 1.85f, 0.0f, 3.0f, 0, "");
    // The lower limit of the pulse may be negative, down to -3, while the maximum starts at 0.
    // Code that uses the pulse as a scale has to expect values below zero once a user changes
    // this.
    cg_hudGrenadePointerPulseMin =
        Dvar_RegisterFloat("cg_hudGrenadePointerPulseMin", 0.3f, -3.0f, 1.0f, 0, "");
    // Both components share the limit of 640, so the second one can be set beyond the 480 that
    // cg_drawCrosshairNamesPosY allows. The say position starts 24 units above this one: 150 - 126
    // = 24.
    cg_hudChatPosition = Dvar_RegisterVec2("cg_hudChatPosition", 5.0f, 150.0f, 0.0f, 640.0f, 0, "");
    cg_hudSayPosition = Dvar_RegisterVec2("cg_hudSayPosition", 5.0f, 126.0f, 0.0f, 640.0f, 0, "");
    cg_drawLagometer = Dvar_RegisterBool("cg_drawLagometer", false, 0, "");
    cg_hudFriendlyIndicatorHeight =
        Dvar_RegisterFloat("cg_hudFriendlyIndicatorHeight", 24.0f, 0.0f, 640.0f, 0, "");
    cg_hudFriendlyIndicatorWidth =
        Dvar_RegisterFloat("cg_hudFriendlyIndicatorWidth", 24.0f, 0.0f, 640.0f, 0, "");
    cg_hudTopSemimajor = Dvar_RegisterFloat("cg_hudTopSemimajor", 400.0f, 10.0f, 2000.0f, 0, "");
    cg_hudBottomSemimajor = Dvar_RegisterFloat("cg_hudBottomSemimajor", 300.0f, 10.0f, 2000.0f, 0, "");
    cg_hudTopSemiminor = Dvar_RegisterFloat("cg_hudTopSemiminor", 220.0f, 10.0f, 2000.0f, 0, "");
    cg_hudBottomSemiminor = Dvar_RegisterFloat("cg_hudBottomSemiminor", 150.0f, 10.0f, 2000.0f, 0, "");
    cg_debugDrawEllipses = Dvar_RegisterBool("cg_debugDrawEllipses", false, 0, "");
    cg_debugDrawSafeAreas = Dvar_RegisterBool("cg_debugDrawSafeAreas", false, 0, "");
    cg_debugEllipsesOffset = Dvar_RegisterFloat("cg_debugEllipsesOffset", 90.0f, 0.0f, 180.0f, 0, "");
    cg_hudProneY = Dvar_RegisterFloat("cg_hudProneY", -160.0f, -10000.0f, 10000.0f, 0, "");
    // The speed can be lowered to 0.001 but not to 0, so a setting cannot stop the cursor
    // altogether.
    cg_mapLocationSelectionCursorSpeed =
        Dvar_RegisterFloat("cg_mapLocationSelectionCursorSpeed", 0.6f, 0.001f, 1.0f, 0, "");
    turretScopeZoom = Dvar_RegisterFloat("turretScopeZoom", 20.0f, 0.01f, 180.0f, 0x1000, "");
    turretScopeZoomMin = Dvar_RegisterFloat("turretScopeZoomMin", 5.0f, 0.01f, 180.0f, 0x1000, "");
    turretScopeZoomMax = Dvar_RegisterFloat("turretScopeZoomMax", 20.0f, 0.01f, 180.0f, 0x1000, "");
    // The rate is the only one of the four zoom variables that may be 0, and it has no practical
    // upper limit. Code that divides by it to get a duration must handle 0.
    turretScopeZoomRate = Dvar_RegisterFloat("turretScopeZoomRate", 15.0f, 0.0f, FLT_MAX, 0x1000, "");
    // The splitscreen scales have a small positive minimum instead of 0, so an element cannot be
    // scaled to nothing and dividing by the scale is defined. The exact minimum varies: 0.0001
    // here, 0.00001 for the scoreboards.
    cg_hudSplitscreenCompassScale =
        Dvar_RegisterFloat("cg_hudSplitscreenCompassScale", 1.0f, 0.0001f, FLT_MAX, 0,
                           "Scale value to apply to the compass in splitscreen");
    cg_hudSplitscreenCompassElementScale =
        Dvar_RegisterFloat("cg_hudSplitscreenCompassElementScale", 1.5f, 0.0001f, FLT_MAX, 0,
                           "Scale value to apply to compass elements in splitscreen");
    cg_hudSplitscreenStanceScale =
        Dvar_RegisterFloat("cg_hudSplitscreenStanceScale", 1.0f, 0.0001f, FLT_MAX, 0, "");
    cg_hudSplitscreenScoreboardScale =
        Dvar_RegisterFloat("cg_hudSplitscreenScoreboardScale", 1.2f, 0.00001f, FLT_MAX, 0, "");
    cg_hudSplitscreenBannerScoreboardScale =
        Dvar_RegisterFloat("cg_hudSplitscreenBannerScoreboardScale", 1.4f, 0.00001f, FLT_MAX, 0, "");
    cg_splitscreenSpectatorScaleIncrease =
        Dvar_RegisterFloat("cg_splitscreenSpectatorScaleIncrease", 0.3f, 0.0001f, FLT_MAX, 0, "");
    cg_weaponCycleDelay = Dvar_RegisterInt("cg_weaponCycleDelay", 0, 0, 2147483647, 0, "");
    cg_crosshairAlpha =
        Dvar_RegisterFloat("cg_crosshairAlpha", 1.0f, 0.0f, 1.0f, 0x80, "The alpha value of the crosshair");
    // The minimum alpha of 0.5 and cg_crosshairAlpha of 1 both range from 0 to 1 and are not tied
    // together. A user can set the crosshair's alpha to 0.3, below the default minimum.
    cg_crosshairAlphaMin = Dvar_RegisterFloat("cg_crosshairAlphaMin", 0.5f, 0.0f, 1.0f, 0x80,
                                              "The minimum alpha value of the crosshair when it fades in");
    cg_crosshairDynamic = Dvar_RegisterBool("cg_crosshairDynamic", true, 0, "Crosshair is Dynamic");
    cg_reticleStyle = Dvar_RegisterBool("cg_reticleStyle", false, 0x1, "Reticle material set");
    wii_hintString = Dvar_RegisterString("wii_hintString", "", 0, "");
    wii_persistentHints = Dvar_RegisterBool("wii_persistentHints", true, 0, "");
    cg_crosshairEnemyColor =
        Dvar_RegisterBool("cg_crosshairEnemyColor", true, 0x80, "The crosshair color when over an enemy");
    cg_drawFriendlyFireCrosshair = Dvar_RegisterBool("cg_drawFriendlyFireCrosshair", false, 0x80, "");
    cg_brass = Dvar_RegisterBool("cg_brass", true, 0, "Weapons eject brass");
    // The lower bound is written as -FLT_MAX because FLT_MIN is the smallest positive normal
    // float, not the most negative one. The whole finite range is allowed on these offsets,
    // rotations, rates and minimum speeds, so negative rates and speeds are accepted as well.
    cg_gun_x = Dvar_RegisterFloat("cg_gun_x", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_y = Dvar_RegisterFloat("cg_gun_y", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_z = Dvar_RegisterFloat("cg_gun_z", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_move_f = Dvar_RegisterFloat("cg_gun_move_f", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_move_r = Dvar_RegisterFloat("cg_gun_move_r", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_move_u = Dvar_RegisterFloat("cg_gun_move_u", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_ofs_f = Dvar_RegisterFloat("cg_gun_ofs_f", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_ofs_r = Dvar_RegisterFloat("cg_gun_ofs_r", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_ofs_u = Dvar_RegisterFloat("cg_gun_ofs_u", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_rot_p = Dvar_RegisterFloat("cg_gun_rot_p", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_rot_y = Dvar_RegisterFloat("cg_gun_rot_y", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_rot_r = Dvar_RegisterFloat("cg_gun_rot_r", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_move_rate = Dvar_RegisterFloat("cg_gun_move_rate", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_move_minspeed = Dvar_RegisterFloat("cg_gun_move_minspeed", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_rot_rate = Dvar_RegisterFloat("cg_gun_rot_rate", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_gun_rot_minspeed = Dvar_RegisterFloat("cg_gun_rot_minspeed", 0.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_bobWeaponAmplitude = Dvar_RegisterFloat("cg_bobWeaponAmplitude", 0.16f, 0.0f, 1.0f, 0, "");
    cg_bobWeaponRollAmplitude = Dvar_RegisterFloat("cg_bobWeaponRollAmplitude", 1.5f, 0.0f, 90.0f, 0, "");
    cg_bobWeaponMax = Dvar_RegisterFloat("cg_bobWeaponMax", 10.0f, 0.0f, 36.0f, 0, "");
    // Unlike the amplitudes above, the lag may be negative, from -1 to 1, so code that uses it
    // must not assume a delay in one direction.
    cg_bobWeaponLag = Dvar_RegisterFloat("cg_bobWeaponLag", 0.25f, -1.0f, 1.0f, 0, "");
    cg_centertime = Dvar_RegisterFloat("cg_centertime", 5.0f, 0.0f, FLT_MAX, 0x80, "");
    cg_debugposition = Dvar_RegisterBool("cg_debugposition", false, 0x80, "");
    cg_debugevents = Dvar_RegisterBool("cg_debugevents", false, 0x80, "");
    cg_errordecay = Dvar_RegisterFloat("cg_errordecay", 100.0f, 0.0f, FLT_MAX, 0, "");
    cg_nopredict = Dvar_RegisterBool("cg_nopredict", false, 0, "");
    cg_cinematicFullscreen =
        Dvar_RegisterBool("cg_cinematicFullscreen", true, 0x1000, "Draw ingame cinematics full screen");
    // Stores into a pointer defined elsewhere, so other code sees the result too. The limits of -1
    // and 1023 match the per-entity switches below.
    g_dumpAnimsNetwork = Dvar_RegisterInt("g_dumpAnimsNetwork", -1, -1, 1023, 0x80, "");
    ai_useServerAnims = Dvar_RegisterBool("ai_useServerAnims", false, 0, "");
    ai_useServerAnimsEntity = Dvar_RegisterInt("ai_useServerAnimsEntity", -1, -1, 1023, 0x80, "");
    scriptmover_useServerAnims = Dvar_RegisterBool("scriptmover_useServerAnims", false, 0, "");
    scriptmover_useServerAnimsEntity =
        Dvar_RegisterInt("scriptmover_useServerAnimsEntity", -1, -1, 1023, 0x80, "");
    cg_showmiss = Dvar_RegisterInt("cg_showmiss", 0, 0, 2, 0, "");
    cg_footsteps = Dvar_RegisterBool("cg_footsteps", true, 0x1080, "");
    cg_footprints = Dvar_RegisterBool("cg_footprints", true, 0x80, "");
    // An integer limited to 0 and 1, as is cg_footprintsDebug, whereas cg_footprints is a boolean.
    // Read each through the accessor for its registered type.
    cg_footprintsDistortWater = Dvar_RegisterInt("cg_footprintsDistortWater", 0, 0, 1, 0x80, "");
    cg_footprintsDebug = Dvar_RegisterInt("cg_footprintsDebug", 0, 0, 1, 0x80, "");
    cg_waterTrailRippleFrequency =
        Dvar_RegisterInt("cg_waterTrailRippleFrequency", 600, 0, 2147483647, 0, "");
    cg_waterTrailRippleVariance = Dvar_RegisterInt("cg_waterTrailRippleVariance", 500, 0, 2147483647, 0, "");
    cg_treadmarks = Dvar_RegisterBool("cg_treadmarks", false, 0x80, "");
    // The chance for the player's own bullets starts at 0, while cg_tracerchance, registered
    // separately, starts at 0.2, or one bullet in five on average.
    cg_firstPersonTracerChance =
        Dvar_RegisterFloat("cg_firstPersonTracerChance", 0.0f, 0.0f, 1.0f, 0x80,
                           "The probability that a bullet is a tracer round for your bullets");
    cg_laserForceOn = Dvar_RegisterBool("cg_laserForceOn", false, 0x80, "");
    // Both laser ranges start at 1500 and cannot go below 1, so the beam keeps a positive length.
    // They are separate, and changing one leaves the other as it was.
    cg_laserRange = Dvar_RegisterFloat("cg_laserRange", 1500.0f, 1.0f, FLT_MAX, 0x80, "");
    cg_laserRangePlayer = Dvar_RegisterFloat("cg_laserRangePlayer", 1500.0f, 1.0f, FLT_MAX, 0x80, "");
    cg_laserRadius = Dvar_RegisterFloat("cg_laserRadius", 0.8f, 0.001f, FLT_MAX, 0x80, "");
    cg_laserLight = Dvar_RegisterBool("cg_laserLight", true, 0, "");
    // This tweak and the begin and end offsets may be negative; the end offset of the light even
    // starts at -3, while cg_laserEndOffset starts at 0.5. The radii, in contrast, are held at
    // 0.001 or more.
    cg_laserLightBodyTweak = Dvar_RegisterFloat("cg_laserLightBodyTweak", 15.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_laserLightRadius = Dvar_RegisterFloat("cg_laserLightRadius", 3.0f, 0.001f, FLT_MAX, 0x80, "");
    cg_laserLightBeginOffset =
        Dvar_RegisterFloat("cg_laserLightBeginOffset", 13.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_laserLightEndOffset = Dvar_RegisterFloat("cg_laserLightEndOffset", -3.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_laserEndOffset = Dvar_RegisterFloat("cg_laserEndOffset", 0.5f, -FLT_MAX, FLT_MAX, 0x80, "");
    cg_laserFlarePct = Dvar_RegisterFloat("cg_laserFlarePct", 0.2f, 0.0f, FLT_MAX, 0x80, "");
    cg_marks_ents_player_only = Dvar_RegisterBool("cg_marks_ents_player_only", false, 0, "");
    cg_tracerchance = Dvar_RegisterFloat("cg_tracerchance", 0.2f, 0.0f, 1.0f, 0x80, "");
    cg_tracerwidth = Dvar_RegisterFloat("cg_tracerwidth", 4.0f, 0.0f, FLT_MAX, 0x80, "");
    cg_tracerSpeed = Dvar_RegisterFloat("cg_tracerSpeed", 7500.0f, 0.0f, FLT_MAX, 0x80, "");
    cg_tracerlength = Dvar_RegisterFloat("cg_tracerlength", 160.0f, 0.0f, FLT_MAX, 0x80, "");
    // The minimum of 1 means a setting can enlarge a tracer but not shrink it.
    cg_tracerScale = Dvar_RegisterFloat("cg_tracerScale", 1.0f, 1.0f, FLT_MAX, 0x80, "");
    cg_tracerScaleMinDist = Dvar_RegisterFloat("cg_tracerScaleMinDist", 5000.0f, 0.0f, FLT_MAX, 0x80, "");
    cg_tracerScaleDistRange =
        Dvar_RegisterFloat("cg_tracerScaleDistRange", 25000.0f, 0.0f, FLT_MAX, 0x80, "");
    cg_tracerScrewDist = Dvar_RegisterFloat("cg_tracerScrewDist", 100.0f, 0.0f, FLT_MAX, 0x80, "");
    cg_tracerScrewRadius = Dvar_RegisterFloat("cg_tracerScrewRadius", 0.5f, 0.0f, FLT_MAX, 0x80, "");
    cg_thirdPersonRange = Dvar_RegisterFloat("cg_thirdPersonRange", 120.0f, 0.0f, 1024.0f, 0x80, "");
    // The range of -180 to 360 takes signed and unsigned angles, so -90 and 270 are both valid and
    // mean the same direction. Normalise before comparing two values.
    cg_thirdPersonAngle = Dvar_RegisterFloat("cg_thirdPersonAngle", 0.0f, -180.0f, 360.0f, 0x80, "");
    cg_thirdPersonFocusDist = Dvar_RegisterFloat("cg_thirdPersonFocusDist", 512.0f, 0.0f, 1024.0f, 0x80, "");
    cg_thirdPerson = Dvar_RegisterInt("cg_thirdPerson", 0, 0, 2, 0x80, "");
    // The 1 after the table is the default index, "Fixed", not a flag; the flags are the 0x80 that
    // follows.
    cg_thirdPersonMode = Dvar_RegisterEnum("cg_thirdPersonMode", s_cg_thirdPersonModeNames, 1, 0x80, "");
    cg_chatTime = Dvar_RegisterInt("cg_chatTime", 12000, 0, 60000, 0, "");
    // The default of 8 is the maximum, so the chat can be made shorter but not taller. Code with
    // storage for chat lines can rely on this bound only as long as the two numbers agree.
    cg_chatHeight = Dvar_RegisterInt("cg_chatHeight", 8, 0, 8, 0, "");
    cg_predictItems = Dvar_RegisterBool("cg_predictItems", true, 0x2, "");
    cg_teamChatsOnly = Dvar_RegisterBool("cg_teamChatsOnly", false, 0, "");
    // Accepts 0, 1 and 2, so a paused game has two different nonzero values. CG_GetPausedValue
    // finds this variable by the same text; renaming it here alone would make that function report
    // 0.
    cl_paused = Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "Pause the game");
    cg_drawpaused = Dvar_RegisterBool("cg_drawpaused", true, 0, "Draw paused screen");
    cg_debug_overlay_viewport =
        Dvar_RegisterBool("cg_debug_overlay_viewport", false, 0x80,
                          "Remove the sniper overlay so you can check that the scissor window is correct.");
    // Separate widths for standard and widescreen displays, with the same limits of 100 to 640.
    // Neither is derived from the other, so a layout change has to be made to both.
    cg_objectiveListWrapCountStandard =
        Dvar_RegisterInt("cg_objectiveListWrapCountStandard", 325, 100, 640, 0, "");
    cg_objectiveListWrapCountWidescreen =
        Dvar_RegisterInt("cg_objectiveListWrapCountWidescreen", 530, 100, 640, 0, "");
    g_synchronousClients = Dvar_RegisterBool("g_synchronousClients", false, 0x8, "");
    // Shares the range of g_dumpAnimsNetwork but is its own variable: setting one entity number
    // does not set the other.
    cg_dumpAnims = Dvar_RegisterInt("cg_dumpAnims", -1, -1, 1023, 0x80, "");
    developer = Dvar_RegisterInt("developer", 0, 0, 2, 0, "");
    con_minicon = Dvar_RegisterBool("con_minicon", false, 0, "");
    cg_subtitles = Dvar_RegisterBool("cg_subtitles", true, 0x800, "");
    cg_subtitleMinTime = Dvar_RegisterFloat("cg_subtitleMinTime", 3.0f, 0.0f, FLT_MAX, 0, "");
    // The four message widths share the limits 130 and 1664. They are integers, so a scaled width
    // has to be rounded before it is stored.
    cg_subtitleWidthStandard = Dvar_RegisterInt("cg_subtitleWidthStandard", 306, 130, 1664, 0, "");
    cg_subtitleWidthWidescreen = Dvar_RegisterInt("cg_subtitleWidthWidescreen", 468, 130, 1664, 0, "");
    cg_gameMessageWidth = Dvar_RegisterInt("cg_gameMessageWidth", 455, 130, 1664, 0, "");
    cg_gameBoldMessageWidth = Dvar_RegisterInt("cg_gameBoldMessageWidth", 390, 130, 1664, 0, "");
    cg_mature = Dvar_RegisterBool("cg_mature", true, 0x800, "");
    cg_blood = Dvar_RegisterBool("cg_blood", true, 0, "");
    cg_bloodLimit = Dvar_RegisterBool("cg_bloodLimit", false, 0, "");
    // The interval cannot be 0: it runs from 1 to 2000 milliseconds. It is registered whether or
    // not cg_bloodLimit, which starts as false, is on.
    cg_bloodLimitMsec = Dvar_RegisterInt("cg_bloodLimitMsec", 330, 1, 2000, 0, "");
    cg_small_dev_string_fontscale =
        Dvar_RegisterFloat("cg_small_dev_string_fontscale", 1.5f, 0.0f, FLT_MAX, 0, "");
    cg_descriptiveText = Dvar_RegisterBool("cg_descriptiveText", true, 0, "");
    cg_youInKillCamSize = Dvar_RegisterFloat("cg_youInKillCamSize", 6.0f, 0.0f, 100.0f, 0, "");
    cg_scriptIconSize = Dvar_RegisterFloat("cg_scriptIconSize", 0.0f, 0.0f, 100.0f, 0, "");
    cg_connectionIconSize = Dvar_RegisterFloat("cg_connectionIconSize", 0.0f, 0.0f, 100.0f, 0, "");
    cg_voiceIconSize = Dvar_RegisterFloat("cg_voiceIconSize", 0.0f, 0.0f, 100.0f, 0, "");
    cg_constantSizeHeadIcons = Dvar_RegisterBool("cg_constantSizeHeadIcons", false, 0x80, "");
    cg_headIconMinScreenRadius = Dvar_RegisterFloat("cg_headIconMinScreenRadius", 0.02f, 0.0f, 1.0f, 0, "");
    cg_overheadNamesMaxDist = Dvar_RegisterFloat("cg_overheadNamesMaxDist", 10000.0f, 0.0f, FLT_MAX, 0, "");
    cg_overheadNamesNearDist = Dvar_RegisterFloat("cg_overheadNamesNearDist", 256.0f, 0.0f, FLT_MAX, 0, "");
    cg_overheadNamesFarDist = Dvar_RegisterFloat("cg_overheadNamesFarDist", 1024.0f, 0.0f, FLT_MAX, 0, "");
    // The far scale may be set to 0 or above 1, so names can vanish at a distance or even grow;
    // the default halves them.
    cg_overheadNamesFarScale = Dvar_RegisterFloat("cg_overheadNamesFarScale", 0.5f, 0.0f, FLT_MAX, 0, "");
    cg_overheadNamesSize = Dvar_RegisterFloat("cg_overheadNamesSize", 0.8f, 0.0f, 100.0f, 0, "");
    cg_overheadIconSize = Dvar_RegisterFloat("cg_overheadIconSize", 0.9f, 0.0f, 100.0f, 0, "");
    cg_overheadRankSize = Dvar_RegisterFloat("cg_overheadRankSize", 0.7f, 0.0f, FLT_MAX, 0, "");
    cg_overheadNamesGlow = Dvar_RegisterColor("cg_overheadNamesGlow", 0.0f, 0.0f, 0.0f, 1.0f, 0, "");
    cg_overheadNamesFont = Dvar_RegisterInt("cg_overheadNamesFont", 3, 0, 6, 0, "");
    // The minimum is 20, not 0, so code can divide by the time scale without a check.
    cg_marqueeTimeScale = Dvar_RegisterInt("cg_marqueeTimeScale", 30, 20, 2147483647, 0, "");
    // The dot product of two unit vectors is the cosine of the angle between them: 0.98 is about
    // 11.5 degrees. Raising the value narrows the cone; at 1 only an exact match is left, and at 0
    // the cone covers 90 degrees to each side.
    cg_playersInViewMinDot = Dvar_RegisterFloat("cg_playersInViewMinDot", 0.98f, 0.0f, 1.0f, 0, "");
    cg_drawFriendlyNames =
        Dvar_RegisterBool("cg_drawFriendlyNames", true, 0, "Whether to show friendly names in game");
    // Enemy names take 250 in both directions; friendly ones start with 0 in and 1500 out. A fade
    // time of 0 is therefore a default, not just an odd setting, and code that computes elapsed
    // time divided by fade time must treat it as finished at once.
    cg_enemyNameFadeIn = Dvar_RegisterInt("cg_enemyNameFadeIn", 250, 0, 2147483647, 0, "");
    cg_friendlyNameFadeIn = Dvar_RegisterInt("cg_friendlyNameFadeIn", 0, 0, 2147483647, 0, "");
    cg_enemyNameFadeOut = Dvar_RegisterInt("cg_enemyNameFadeOut", 250, 0, 2147483647, 0, "");
    cg_friendlyNameFadeOut = Dvar_RegisterInt("cg_friendlyNameFadeOut", 1500, 0, 2147483647, 0, "");
    cg_drawThroughWalls = Dvar_RegisterBool("cg_drawThroughWalls", false, 0x80, "");
    // Names the bone as text, so it has to match a tag in the model. The string has no range to
    // check it: a misspelled name is accepted here and shows up only when the bone is looked up.
    cg_weaponleftbone = Dvar_RegisterString("cg_weaponleftbone", "tag_weapon_left", 0, "");
    cg_weaponrightbone = Dvar_RegisterString("cg_weaponrightbone", "tag_weapon_right", 0, "");
    cg_invalidCmdHintDuration = Dvar_RegisterInt("cg_invalidCmdHintDuration", 1800, 0, 2147483647, 0, "");
    cg_invalidCmdHintBlinkInterval =
        Dvar_RegisterInt("cg_invalidCmdHintBlinkInterval", 600, 1, 2147483647, 0, "");
    // Minimum, maximum and time start at 1, 16 and 0.1. All three may be 0 and have no practical
    // upper limit, and the minimum may be set above the maximum, so the smoothing code must not
    // divide by the time unchecked.
    cg_viewZSmoothingMin = Dvar_RegisterFloat("cg_viewZSmoothingMin", 1.0f, 0.0f, FLT_MAX, 0, "");
    cg_viewZSmoothingMax = Dvar_RegisterFloat("cg_viewZSmoothingMax", 16.0f, 0.0f, FLT_MAX, 0, "");
    cg_viewZSmoothingTime = Dvar_RegisterFloat("cg_viewZSmoothingTime", 0.1f, 0.0f, FLT_MAX, 0, "");
    // Four defaults are followed by one minimum and one maximum for all channels. The start colour
    // has the same all-ones default, so blending between the two shows no change until one of them
    // is set.
    cg_hudGrenadeIndicatorTargetColor =
        Dvar_RegisterVec4("cg_hudGrenadeIndicatorTargetColor", 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0, "");
    cg_hudGrenadeIndicatorStartColor =
        Dvar_RegisterVec4("cg_hudGrenadeIndicatorStartColor", 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0, "");
    overrideNVGModelWithKnife =
        Dvar_RegisterBool("overrideNVGModelWithKnife", false, 0x1000,
                          "When true, nightvision animations will attach the weapDef's knife model instead "
                          "of the night vision goggles.");
    sv_znear = Dvar_RegisterFloat("sv_znear", 0.0f, 0.0f, 10000.0f, 0x1080, "");
    // The release speed stays at 0.01 or more, so it cannot be zero or negative, while the sway
    // factors below accept both signs and a negative one reverses the sway.
    vehHelicopterFreeLookReleaseSpeed =
        Dvar_RegisterFloat("vehHelicopterFreeLookReleaseSpeed", 8.0f, 0.01f, FLT_MAX, 0x80, "");
    vehHelicopterHeadSwayOnYaw =
        Dvar_RegisterFloat("vehHelicopterHeadSwayOnYaw", 0.1f, -FLT_MAX, FLT_MAX, 0x80, "");
    vehHelicopterHeadSwayOnPitch =
        Dvar_RegisterFloat("vehHelicopterHeadSwayOnPitch", 0.2f, -FLT_MAX, FLT_MAX, 0x80, "");
    vehHelicopterHeadSwayOnRollHorz =
        Dvar_RegisterFloat("vehHelicopterHeadSwayOnRollHorz", 0.1f, -FLT_MAX, FLT_MAX, 0x80, "");
    vehHelicopterHeadSwayOnRollVert =
        Dvar_RegisterFloat("vehHelicopterHeadSwayOnRollVert", 2.0f, -FLT_MAX, FLT_MAX, 0x80, "");
    // Whole degrees from -360 to 360; fractions are not possible as the variable is an integer.
    vehCamPitch = Dvar_RegisterInt("vehCamPitch", 15, -360, 360, 0, "");
    lastStandSwayAccel = Dvar_RegisterFloat("lastStandSwayAccel", 0.25f, 0.0f, FLT_MAX, 0, "");
    lastStandSwayMaxDrift = Dvar_RegisterFloat("lastStandSwayMaxDrift", 5.0f, 0.0f, 180.0f, 0, "");
    hud_showTextNoAmmo = Dvar_RegisterBool("hud_showTextNoAmmo", true, 0x1000, "");
    hud_showStance = Dvar_RegisterBool("hud_showStance", true, 0x1000, "");
    hud_drawHUD = Dvar_RegisterBool("hud_drawHUD", true, 0x1000, "");
    hud_missionFailed =
        Dvar_RegisterBool("hud_missionFailed", false, 0x1000,
                          "Intended to be set by script and referenced by hud.menu elements.");
    friendlyNameFontObjective = Dvar_RegisterBool("friendlyNameFontObjective", true, 0, "");
    friendlyNameFontSize = Dvar_RegisterFloat("friendlyNameFontSize", 0.3f, 0.01f, 100.0f, 0, "");
    // The order is red, green, blue, alpha. The friendly colour leans to green and has an alpha of
    // 0.7; its glow is a dark green. The hostile pair below mirrors this with red as the strongest
    // channel.
    friendlyNameFontColor =
        Dvar_RegisterVec4("friendlyNameFontColor", 0.9f, 1.0f, 0.9f, 0.7f, 0.0f, 1.0f, 0, "");
    friendlyNameFontGlowColor =
        Dvar_RegisterVec4("friendlyNameFontGlowColor", 0.0f, 0.3f, 0.0f, 1.0f, 0.0f, 1.0f, 0, "");
    hostileNameFontColor =
        Dvar_RegisterVec4("hostileNameFontColor", 1.0f, 0.9f, 0.9f, 0.7f, 0.0f, 1.0f, 0, "");
    hostileNameFontGlowColor =
        Dvar_RegisterVec4("hostileNameFontGlowColor", 0.6f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0, "");
    // These calls register the variables of neighbouring code in the middle of the sequence. Code
    // run by them can count on the variables above being registered, but cg_motionblur_duration
    // and those after it are still unset at this point, so moving a call or a variable across this
    // block changes what is available.
    Campaign_RegisterDvars();
    DynEntCl_RegisterDvars();
    CG_OffhandRegisterDvars();
    CG_CompassRegisterDvars();
    CG_AmmoCounterRegisterDvars();
    CG_VehicleReticleRegisterDvars();
    CG_RegisterVisionSetsDvars();
    CG_HudElemRegisterDvars();
    Wii_RegisterAimDvars();
    AimAssist_RegisterDvars();
    BG_RegisterDvars();
    // Both motion blur times have a minimum of 1, so dividing by either is defined. The fade-out,
    // 500 of 2500 by default, may be set longer than the duration, so a fade start found by
    // subtracting them can be negative.
    cg_motionblur_duration = Dvar_RegisterInt("cg_motionblur_duration", 2500, 1, 10000, 0x80, "");
    cg_motionblur_fadeout = Dvar_RegisterInt("cg_motionblur_fadeout", 500, 1, 5000, 0x80, "");
    cg_timedDamageDuration = Dvar_RegisterInt("cg_timedDamageDuration", 500, 1, 5000, 0, "");
    cg_MinDownedPulseRate = Dvar_RegisterFloat("cg_MinDownedPulseRate", 0.5f, 0.1f, 10.0f, 0x80, "");
    cg_MaxDownedPulseRate = Dvar_RegisterFloat("cg_MaxDownedPulseRate", 2.0f, 1.0f, 10.0f, 0x80, "");
    cg_actorBurnTransitionTime =
        Dvar_RegisterFloat("cg_actorBurnTransitionTime", 3.5f, 0.0f, 10.0f, 0x80, "");
    cg_allowActorLookAtEntity = Dvar_RegisterBool("cg_allowActorLookAtEntity", true, 0x80, "");
    cg_watersheeting = Dvar_RegisterBool("cg_watersheeting", true, 0x80, "");
    // Starts at index 0, the empty name. The variable holds the index, so a comparison with a
    // section name has to go through s_wiiProfileNames.
    wiiProfile = Dvar_RegisterEnum("wiiProfile", s_wiiProfileNames, 0, 0x80, "");
    wii_useAimPoses = Dvar_RegisterBool("wii_useAimPoses", false, 0, "");
    wii_persistentCrosshair =
        Dvar_RegisterBool("wii_persistentCrosshair", false, 0, "Show crosshair at all times.");
    // A factor from 0 to 1; the default is seven eighths, so 40 multiplied by it gives 35. At 0 a
    // product with it vanishes, at 1 the other value is unchanged.
    wii_magicalPitchAdjustment = Dvar_RegisterFloat("wii_magicalPitchAdjustment", 0.875f, 0.0f, 1.0f, 0, "");
    wii_disableViewmodelOffsets = Dvar_RegisterBool("wii_disableViewmodelOffsets", false, 0, "");
    wii_disableQuestionableFx = Dvar_RegisterBool("wii_disableQuestionableFx", false, 0, "");
}

// The client game registers its pause as "cl_paused", the variable the player and the menus set. Looked up
// by name, it reads 0 before the client game registers it and after the registry goes.
int CG_GetPausedValue()
{
    // Static, so what the lookup stores in this record lasts from call to call; a plain local
    // would start afresh each time.
    static DvarKeptLookup paused{"cl_paused"};
    // Goes through the lookup and not through the cl_paused pointer, which is null before
    // registration and could be stale once the registry is gone. The result may be 2, so callers
    // should test for nonzero and not for 1.
    return Dvar_IntValue(Dvar_FindVarKept(&paused));
}
