// The game's console variables read back after registration, against the table of every name, type,
// default, range, flags and description, with the global that keeps each one.
#include "game/g_dvars.h"

#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "game/g_main.h"
#include "platform/wii_aim.h"
#include "server/sv_local.h"

#include <sstream>
#include <string>
#include <vector>

namespace
{
// One row holds the expected registration of one console variable. The same columns serve all five
// types, so the type decides how value, min, max and text are read, and columns a type has no use
// for hold 0 or nullptr. Rows are filled by position, so the order of these fields must stay in
// step with the table; swapping min and max, for example, would still compile because both are
// doubles.
struct GameDvarRow
{
    // This is the address of the global pointer, not its value, because the table is built before
    // registration has filled the globals. The test reads through it afterwards. One row pairs
    // different names: the variable "sv_mapname" is kept in g_sv_mapname, since the global called
    // sv_mapname belongs to the server and holds "mapname".
    const dvar_s** handle; // the global of the same name; null where the game keeps none
    // Serves as the key for the registry lookup, as the expected spelling and as the label in
    // failure messages, so each row needs a name of its own.
    const char* name;
    // One of the DVAR_TYPE_ constants. It is compared with the registered type and also selects
    // which member of the value and domain is read, so a row of a new type needs its own case in
    // the switch of the test.
    int type;
    // The expected default, cast to the variable's own type before it is compared. String rows
    // leave it 0 and put their default in text.
    double value; // bool 0/1, int, float or enumeration index
    // Read for int and float rows only; bool, string and enumeration rows carry a 0 here that
    // nothing compares. The width matters for ints: a float column would round 2147483647 up to
    // 2147483648, which no longer fits an int when cast back.
    double min;   // doubles hold the int limits and max float exactly
    // Checked for int, float and enumeration rows. In float rows 3.4028235e38 stands for no upper
    // limit: cast to float it becomes the largest finite value. An enumeration's entry has to
    // agree with the number of names in text, so adding a name means raising this by one.
    double max;   // an enumeration's last index
    // The complete set of flag bits, not a minimum. For example 0x3080 is 0x2000, 0x1000 and 0x80
    // together, and a registration that drops one of them or brings another fails.
    int flags;
    // Compared character by character, so double spaces, trailing blanks and misspellings here are
    // part of the expectation and must not be tidied on one side only. A variable without a
    // description has "" here, not nullptr.
    const char* description;
    // Null for bool, int and float rows, which never read it. Enumeration rows must have it,
    // because it is handed straight to a string stream. A string whose default is empty needs ""
    // and not nullptr, since the comparison treats the two as different.
    const char* text; // a string's default; an enumeration's names joined by '|'
};

// clang-format off
const GameDvarRow kGameDvars[] = {
    {&gamename, "gamename", DVAR_TYPE_STRING, 0, 0, 0, 0x2044, "The name of the game", "Brandvell: Ulvaren"},
    {&gamedate, "gamedate", DVAR_TYPE_STRING, 0, 0, 0, 0x2040, "The date compiled", "Sep 28 2008"},
    {&g_sv_mapname, "sv_mapname", DVAR_TYPE_STRING, 0, 0, 0, 0x2044, "The current map name", ""},
    {&ui_campaign, "ui_campaign", DVAR_TYPE_STRING, 0, 0, 0, 0x1000, "The current campaign", "american"},
    {&compassMaxRange, "compassMaxRange", DVAR_TYPE_FLOAT, 3500, 0, 3.4028235e38, 0x1000, "The maximum range from the player that objects will show on the compass", nullptr},
    {&g_reloading, "g_reloading", DVAR_TYPE_INT, 0, 0, 4, 0x40, "True if the game is reloading", nullptr},
    {&g_player_maxhealth, "g_player_maxhealth", DVAR_TYPE_INT, 100, 10, 2000, 0x2000, "Player's maximum health", nullptr},
    {&player_damageMultiplier, "player_damageMultiplier", DVAR_TYPE_FLOAT, 1, 0, 1000, 0x3080, "Player damage is scaled by this amount; used by script for setting difficulty level", nullptr},
    {&player_radiusDamageMultiplier, "player_radiusDamageMultiplier", DVAR_TYPE_FLOAT, 1, 0, 1000, 0x3080, "Radius damage to the player is scaled by this amount; used by script for setting difficulty level", nullptr},
    {&player_meleeDamageMultiplier, "player_meleeDamageMultiplier", DVAR_TYPE_FLOAT, 1, 0, 1000, 0x3080, "Melee damage to the player is scaled by this amount; used by script for setting difficulty level", nullptr},
    {&player_maxGrenadeCatchHeight, "player_maxGrenadeCatchHeight", DVAR_TYPE_FLOAT, 80, 0, 200, 0x3080, "The maximum height difference from grenade to player viewheight at which the player can catch a grenade", nullptr},
    {&player_throwbackInnerRadius, "player_throwbackInnerRadius", DVAR_TYPE_FLOAT, 72, 0, 3.4028235e38, 0x3080, "The radius to a live grenade player must be within initially to do a throwback", nullptr},
    {&player_throwbackOuterRadius, "player_throwbackOuterRadius", DVAR_TYPE_FLOAT, 192, 0, 3.4028235e38, 0x3080, "The radius player is allow to throwback a grenade once the player has been in the inner radius", nullptr},
    {&g_minGrenadeDamageSpeed, "g_minGrenadeDamageSpeed", DVAR_TYPE_FLOAT, 400, 0, 3.4028235e38, 0x3080, "Minimum speed at which getting hit be a grenade will do damage (not the grenade explosion damage)", nullptr},
    {&g_speed, "g_speed", DVAR_TYPE_INT, 190, -2147483648, 2147483647, 0x3000, "Maximum player speed", nullptr},
    {&g_gravity, "g_gravity", DVAR_TYPE_FLOAT, 800, 1, 3.4028235e38, 0x2000, "Gravity in inches per second per second", nullptr},
    {&g_knockback, "g_knockback", DVAR_TYPE_FLOAT, 1000, -3.4028235e38, 3.4028235e38, 0x2000, "Maximum player knockback", nullptr},
    {&bullet_penetrationEnabled, "bullet_penetrationEnabled", DVAR_TYPE_BOOL, 0, 0, 0, 0x2080, "Enable/Disable bullet penetration.", nullptr},
    {&credits_load, "credits_load", DVAR_TYPE_BOOL, 0, 0, 0, 0x4000, "whether the credits are loading", nullptr},
    {&credits_frommenu, "credits_frommenu", DVAR_TYPE_BOOL, 0, 0, 0, 0x4000, "whether the credits were started from the main menu", nullptr},
    {&g_debugaccuracy, "g_debugaccuracy", DVAR_TYPE_INT, 0, 0, 1, 0x80, "If 1, display which accuracy files are being loaded.", nullptr},
    {&g_ai, "g_ai", DVAR_TYPE_BOOL, 1, 0, 0, 0x2080, "Enable AI", nullptr},
    {&g_spawnai, "g_spawnai", DVAR_TYPE_BOOL, 1, 0, 0, 0x20a0, "Enable AI spawning", nullptr},
    {&ai_corpseCount, "ai_corpseCount", DVAR_TYPE_INT, 16, 0, 16, 0x2000, "Maximum number of AI corpses", nullptr},
    {&ai_noDodge, "ai_noDodge", DVAR_TYPE_BOOL, 0, 0, 0, 0x2080, "AI won't dodge to the side", nullptr},
    {&ai_pathMomentum, "ai_pathMomentum", DVAR_TYPE_FLOAT, 0.78, 0, 0.9, 0x2080, "Momentum factor for continuing motion in previous direction. 0 for no momentum carry over", nullptr},
    {&ai_pathNegotiationOverlapCost, "ai_pathNegotiationOverlapCost", DVAR_TYPE_FLOAT, 300, 0, 1000, 0x2080, "The distance AI would travel around to avoid going to a negotiation being used. Multiplied by number of users of the negotiation", nullptr},
    {&ai_playerADS_LOSRange, "ai_playerADS_LOSRange", DVAR_TYPE_FLOAT, 150, 0, 500, 0x2080, "Friendly AI will not get in front of player in ADS pointing at enemy", nullptr},
    {&ai_playerLOSRange, "ai_playerLOSRange", DVAR_TYPE_FLOAT, 150, 0, 500, 0x2080, "Friendly AI will try not to claim cover nodes in this range of player's line of sight. They will also try not to get in front of player throwing grenade in this range.", nullptr},
    {&ai_playerLOSHalfWidth, "ai_playerLOSHalfWidth", DVAR_TYPE_FLOAT, 15, 0, 100, 0x2080, "Friendly AI will try not to claim cover nodes in this width of player's line of sight", nullptr},
    {&ai_playerLOSMinTime, "ai_playerLOSMinTime", DVAR_TYPE_INT, 1500, 0, 2147483647, 0x2080, "Player line of sight effect will take effect after player is almost stationary for this time (millisec)", nullptr},
    {&ai_playerADSTargetTime, "ai_playerADSTargetTime", DVAR_TYPE_INT, 10000, 0, 2147483647, 0x2080, "Duration which the AI will not step in front of the player ADS'ing at a target (millisec)", nullptr},
    {&ai_debugPlayerLOS, "ai_debugPlayerLOS", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Debug information for AI staying out of player LOS", nullptr},
    {&ai_friendlySuppression, "ai_friendlySuppression", DVAR_TYPE_BOOL, 1, 0, 0, 0x3080, "Whether AI fire will suppression teammates or not.", nullptr},
    {&ai_friendlySuppressionDist, "ai_friendlySuppressionDist", DVAR_TYPE_FLOAT, 128, 0, 2048, 0x3080, "Max distance at which AI suppress teammates", nullptr},
    {&ai_friendlyFireBlockDuration, "ai_friendlyFireBlockDuration", DVAR_TYPE_INT, 2000, 0, 2147483647, 0x3080, "Friendly fire movement block duration", nullptr},
    {&ai_playerNearAccuracy, "ai_playerNearAccuracy", DVAR_TYPE_FLOAT, 0.5, 0, 1, 0x2000, "Accuracy for an AI near to a player", nullptr},
    {&ai_playerNearRange, "ai_playerNearRange", DVAR_TYPE_FLOAT, 800, 0, 3.4028235e38, 0x2000, "Maximum range for AI to use 'near' accuracy", nullptr},
    {&ai_playerFarAccuracy, "ai_playerFarAccuracy", DVAR_TYPE_FLOAT, 0.1, 0, 1, 0x2000, "Accuracy for AI far away from the player", nullptr},
    {&ai_playerFarRange, "ai_playerFarRange", DVAR_TYPE_FLOAT, 2000, 0, 3.4028235e38, 0x2000, "Minimum range for AI to use 'far' accuracy", nullptr},
    {&ai_threatUpdateInterval, "ai_threatUpdateInterval", DVAR_TYPE_INT, 500, 0, 2147483647, 0x2080, "AI target threat update interval in milliseconds", nullptr},
    {&ai_foliageSeeThroughDist, "ai_foliageSeeThroughDist", DVAR_TYPE_FLOAT, 128, 0, 3.4028235e38, 0x3080, "Maximum distance AI ignore foliage for sight trace to targets", nullptr},
    {&ai_exposedSet2Probability, "ai_exposedSet2Probability", DVAR_TYPE_INT, 70, 0, 100, 0x1080, "Probability that AI with SMG will select exposed2 set", nullptr},
    {&ai_coverScore_coverType, "ai_coverScore_coverType", DVAR_TYPE_FLOAT, 2, 0, 3.4028235e38, 0x2080, "Cover node score used when weighting based on concelament vs. cover nodes", nullptr},
    {&ai_coverScore_distance, "ai_coverScore_distance", DVAR_TYPE_FLOAT, 16, 0, 3.4028235e38, 0x2080, "Cover node score used when weighting based on distance to node", nullptr},
    {&ai_coverScore_engagement, "ai_coverScore_engagement", DVAR_TYPE_FLOAT, 4, 0, 3.4028235e38, 0x2080, "Cover node score used when weighting based on engagement distance to enemy", nullptr},
    {&ai_coverScore_nodeAngle, "ai_coverScore_nodeAngle", DVAR_TYPE_FLOAT, 4, 0, 3.4028235e38, 0x2080, "Cover node score used when weighting based on node angles to enemy", nullptr},
    {&ai_coverScore_playerLos, "ai_coverScore_playerLos", DVAR_TYPE_FLOAT, 8, 0, 3.4028235e38, 0x2080, "Cover node score used when weighting based on blocking the player's LOS", nullptr},
    {&ai_coverScore_priority, "ai_coverScore_priority", DVAR_TYPE_FLOAT, 8, 0, 3.4028235e38, 0x2080, "Cover node score used when weighting based on node priority flag", nullptr},
    {&ai_coverScore_targetDir, "ai_coverScore_targetDir", DVAR_TYPE_FLOAT, 4, 0, 3.4028235e38, 0x2080, "Cover node score used when weighting based on direction to enemy", nullptr},
    {&ai_coverScore_visibility, "ai_coverScore_visibility", DVAR_TYPE_FLOAT, 8, 0, 3.4028235e38, 0x2080, "Cover node score used when weighting based on visibilty to enemy node", nullptr},
    {&ai_visibility_limiter_min, "ai_visibility_limiter_min", DVAR_TYPE_INT, 3, 1, 2147483647, 0x2000, "Min skippable frames between visibility checks", nullptr},
    {&ai_visibility_limiter_max, "ai_visibility_limiter_max", DVAR_TYPE_INT, 6, 1, 2147483647, 0x2000, "Max skippable frames between visibility checks", nullptr},
    {&ai_visibility_limiter_min_dist, "ai_visibility_limiter_min_dist", DVAR_TYPE_FLOAT, 480, 1, 3.4028235e38, 0x2000, "Min distance for lerping between ai_visibility_limiter_min and ai_visibility_limiter_max", nullptr},
    {&ai_visibility_limiter_max_dist, "ai_visibility_limiter_max_dist", DVAR_TYPE_FLOAT, 2400, 1, 3.4028235e38, 0x2000, "Max distance for lerping between ai_visibility_limiter_min and ai_visibility_limiter_max", nullptr},
    {&ai_eyeinfo_max_updates, "ai_eyeinfo_max_updates", DVAR_TYPE_INT, 4, 0, 2147483647, 0x2000, "Maximum number of eye position/orientation updates allowed per frame", nullptr},
    {nullptr, "shoot_npc_min_dist", DVAR_TYPE_FLOAT, 480, -1, 3.4028235e38, 0x2000, "Distance until which NPCs always shoot real bullets at other NPCs (-1 to disable)", nullptr},
    {nullptr, "shoot_npc_max_dist", DVAR_TYPE_FLOAT, 1440, 0, 3.4028235e38, 0x2000, "Distance beyond which NPCs always shoot blanks at other NPCs", nullptr},
    {&ai_accuracyDistScale, "ai_accuracyDistScale", DVAR_TYPE_FLOAT, 1, 1.17549435e-38, 3.4028235e38, 0x3080, "Distance scale for AI accuracy calculations. Higher = less accurate", nullptr},
    {&g_playerTrailTime, "g_playerTrailTime", DVAR_TYPE_INT, 500, 0, 2147483647, 0x2080, "Time for player 'trail' for AI missing", nullptr},
    {&g_playerRespawnTime, "g_playerRespawnTime", DVAR_TYPE_INT, 0, 0, 20000, 0x0, "Time for player to respawn in milliseconds", nullptr},
    {&ai_disableSpawn, "ai_disableSpawn", DVAR_TYPE_BOOL, 0, 0, 0, 0x2080, "Do not spawn AI", nullptr},
    {&g_changelevel_time, "g_changelevel_time", DVAR_TYPE_FLOAT, 4, 0, 3.4028235e38, 0x2000, "Time for change level fade out", nullptr},
    {&g_debugLocDamage, "g_debugLocDamage", DVAR_TYPE_BOOL, 0, 0, 0, 0x2080, "Display locational damage debug information", nullptr},
    {&g_debugLocDamageEntity, "g_debugLocDamageEntity", DVAR_TYPE_INT, -1, -1, 1023, 0x80, "Write animation commands debug info for this entity", nullptr},
    {&g_friendlyNameDist, "g_friendlyNameDist", DVAR_TYPE_FLOAT, 15000, 0, 15000, 0x3080, "Maximum distance at which a friendly name shows when the crosshairs is over them", nullptr},
    {&g_friendlyfireDist, "g_friendlyfireDist", DVAR_TYPE_FLOAT, 850, 0, 15000, 0x3080, "Maximum distance at which the player channot shoot while the crosshair is over a friendly", nullptr},
    {&melee_debug, "melee_debug", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Turn on debug lines for melee traces", nullptr},
    {&radius_damage_debug, "radius_damage_debug", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Turn on debug lines for radius damage traces", nullptr},
    {&g_useholdtime, "g_useholdtime", DVAR_TYPE_INT, 250, 0, 2147483647, 0x2000, "The time to hold down the 'use' button to activate a 'use' command", nullptr},
    {&player_deathInvulnerableTime, "player_deathInvulnerableTime", DVAR_TYPE_INT, 1000, 0, 2147483647, 0x3080, "The time that the player is invulnerable before dying", nullptr},
    {&player_deathInvulnerableToMelee, "player_deathInvulnerableToMelee", DVAR_TYPE_BOOL, 0, 0, 0, 0x2080, "The player is invulnerable to melee attacks during death invulnerability", nullptr},
    {&player_deathInvulnerableToProjectile, "player_deathInvulnerableToProjectile", DVAR_TYPE_BOOL, 1, 0, 0, 0x2080, "The player is invulnerable to projectile attacks during death invulnerability", nullptr},
    {nullptr, "hud_drawHUD", DVAR_TYPE_BOOL, 1, 0, 0, 0x1000, "Draw the HUD. Controlled from non-UI script", nullptr},
    {&vehHelicopterMaxSpeed, "vehHelicopterMaxSpeed", DVAR_TYPE_FLOAT, 150, 0.01, 3.4028235e38, 0x80, "Maximum horizontal speed of the player helicopter (in MPH)", nullptr},
    {&vehHelicopterMaxSpeedVertical, "vehHelicopterMaxSpeedVertical", DVAR_TYPE_FLOAT, 65, 0.01, 3.4028235e38, 0x80, "Maximum vertical speed of the player helicopter (in MPH)", nullptr},
    {&vehHelicopterMaxAccel, "vehHelicopterMaxAccel", DVAR_TYPE_FLOAT, 45, 0.01, 3.4028235e38, 0x80, "Maximum horizontal acceleration of the player helicopter (in MPH per second)", nullptr},
    {&vehHelicopterMaxAccelVertical, "vehHelicopterMaxAccelVertical", DVAR_TYPE_FLOAT, 30, 0.01, 3.4028235e38, 0x80, "Maximum vertical acceleration of the player helicopter (in MPH per second)", nullptr},
    {&vehHelicopterMaxYawRate, "vehHelicopterMaxYawRate", DVAR_TYPE_FLOAT, 120, 0.01, 3.4028235e38, 0x80, "Maximum yaw speed of the player helicopter", nullptr},
    {&vehHelicopterMaxYawAccel, "vehHelicopterMaxYawAccel", DVAR_TYPE_FLOAT, 90, 0.01, 3.4028235e38, 0x80, "Maximum yaw acceleration of the player helicopter", nullptr},
    {&vehHelicopterMaxPitch, "vehHelicopterMaxPitch", DVAR_TYPE_FLOAT, 10, 0.01, 3.4028235e38, 0x80, "Maximum pitch of the player helicopter", nullptr},
    {&vehHelicopterMaxRoll, "vehHelicopterMaxRoll", DVAR_TYPE_FLOAT, 35, 0.01, 3.4028235e38, 0x80, "Maximum roll of the player helicopter", nullptr},
    {&vehHelicopterLookaheadTime, "vehHelicopterLookaheadTime", DVAR_TYPE_FLOAT, 1, 0.01, 3.4028235e38, 0x80, "How far ahead (in seconds) the player helicopter looks ahead, to avoid hard collisions.  (Like driving down the highway, you should keep 2 seconds distance between you and the vehicle in front of you)", nullptr},
    {&vehHelicopterHoverSpeedThreshold, "vehHelicopterHoverSpeedThreshold", DVAR_TYPE_FLOAT, 400, 0.01, 3.4028235e38, 0x80, "The speed below which the player helicopter begins to jitter the tilt, for hovering", nullptr},
    {&vehHelicopterRightStickDeadzone, "vehHelicopterRightStickDeadzone", DVAR_TYPE_FLOAT, 0.3, 0.01, 1, 0x80, "Dead-zone for the axes of the right thumbstick.  This helps to better control the two axes separately.", nullptr},
    {&vehHelicopterStrafeDeadzone, "vehHelicopterStrafeDeadzone", DVAR_TYPE_FLOAT, 0.3, 0.01, 1, 0x80, "Dead-zone so that you can fly straight forward easily without accidentally strafing (and thus rolling).", nullptr},
    {&vehHelicopterScaleMovement, "vehHelicopterScaleMovement", DVAR_TYPE_BOOL, 1, 0, 0, 0x80, "Scales down the smaller of the left stick axes.", nullptr},
    {&vehHelicopterYawAltitudeControls, "vehHelicopterYawAltitudeControls", DVAR_TYPE_ENUM, 0, 0, 2, 0x0, "Determines how to control yaw and altitude", "Altitude and yaw are both controlled by the thumbstick|Altitude: thumbstick         Yaw: bumper buttons|Altitude: bumper buttons     Yaw: thumbstick"},
    {&vehHelicopterSoftCollisions, "vehHelicopterSoftCollisions", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Player helicopters have soft collisions (slow down before they collide).", nullptr},
    {&vehHelicopterDecelerationFwd, "vehHelicopterDecelerationFwd", DVAR_TYPE_FLOAT, 0.5, 0, 3.4028235e38, 0x80, "Set the deceleration of the player helicopter (as a fraction of acceleration) in the direction the chopper is facing.  So 1.0 makes it equal to the acceleration.", nullptr},
    {&vehHelicopterDecelerationSide, "vehHelicopterDecelerationSide", DVAR_TYPE_FLOAT, 1, 0, 3.4028235e38, 0x80, "Set the side-to-side deceleration of the player helicopter (as a fraction of acceleration).  So 1.0 makes it equal to the acceleration.", nullptr},
    {&vehHelicopterInvertUpDown, "vehHelicopterInvertUpDown", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Invert the altitude control on the player helicopter.", nullptr},
    {&vehHelicopterYawOnLeftStick, "vehHelicopterYawOnLeftStick", DVAR_TYPE_FLOAT, 5, 0, 3.4028235e38, 0x80, "The yaw speed created by the left stick when pushing the stick diagonally (e.g., moving forward and strafing slightly).", nullptr},
    {&vehHelicopterTiltSpeed, "vehHelicopterTiltSpeed", DVAR_TYPE_FLOAT, 1.2, 0.01, 3.4028235e38, 0x80, "The rate at which the player helicopter's tilt responds", nullptr},
    {&vehHelicopterTiltFromAcceleration, "vehHelicopterTiltFromAcceleration", DVAR_TYPE_FLOAT, 2, 0.01, 3.4028235e38, 0x80, "The amount of tilt caused by acceleration", nullptr},
    {&vehHelicopterTiltFromDeceleration, "vehHelicopterTiltFromDeceleration", DVAR_TYPE_FLOAT, 2, 0, 3.4028235e38, 0x80, "The amount of tilt caused by deceleration", nullptr},
    {&vehHelicopterTiltFromVelocity, "vehHelicopterTiltFromVelocity", DVAR_TYPE_FLOAT, 1, 0, 3.4028235e38, 0x80, "The amount of tilt caused by the current velocity", nullptr},
    {&vehHelicopterTiltFromControllerAxes, "vehHelicopterTiltFromControllerAxes", DVAR_TYPE_FLOAT, 0, 0, 3.4028235e38, 0x80, "The amount of tilt caused by the desired velocity (i.e., the amount of controller stick deflection)", nullptr},
    {&vehHelicopterTiltFromFwdAndYaw, "vehHelicopterTiltFromFwdAndYaw", DVAR_TYPE_FLOAT, 0, 0, 3.4028235e38, 0x80, "The amount of roll caused by yawing while moving forward.", nullptr},
    {&vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt, "vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt", DVAR_TYPE_FLOAT, 1, 0, 3.4028235e38, 0x80, "The forward speed (as a fraction of top speed) at which the tilt due to yaw reaches is maximum value.", nullptr},
    {&vehHelicopterJitterJerkyness, "vehHelicopterJitterJerkyness", DVAR_TYPE_FLOAT, 0.3, 0.0001, 3.4028235e38, 0x0, "Specifies how jerky the tilt jitter should be", nullptr},
    {&vehHelicopterHeadSwayDontSwayTheTurret, "vehHelicopterHeadSwayDontSwayTheTurret", DVAR_TYPE_BOOL, 1, 0, 0, 0x0, "If set, the turret will not fire through the crosshairs, but straight ahead of the vehicle, when the player is not freelooking.", nullptr},
    {&vehHelicopterTiltMomentum, "vehHelicopterTiltMomentum", DVAR_TYPE_FLOAT, 0.4, 0.0001, 3.4028235e38, 0x80, "The amount of rotational momentum the helicopter has with regards to tilting.", nullptr},
    {&vehHudTargetSize, "vehHudTargetSize", DVAR_TYPE_FLOAT, 30, 0.01, 10000, 0x1000, "The width of the enemy target indicator on the hud.", nullptr},
    {&vehHudTargetScreenEdgeClampBufferLeft, "vehHudTargetScreenEdgeClampBufferLeft", DVAR_TYPE_FLOAT, 0, -10000, 10000, 0x1000, "The distance from the edge of the screen at which the enemy targets clamp.", nullptr},
    {&vehHudTargetScreenEdgeClampBufferRight, "vehHudTargetScreenEdgeClampBufferRight", DVAR_TYPE_FLOAT, 0, -10000, 10000, 0x1000, "The distance from the edge of the screen at which the enemy targets clamp.", nullptr},
    {&vehHudTargetScreenEdgeClampBufferTop, "vehHudTargetScreenEdgeClampBufferTop", DVAR_TYPE_FLOAT, 0, -10000, 10000, 0x1000, "The distance from the edge of the screen at which the enemy targets clamp.", nullptr},
    {&vehHudTargetScreenEdgeClampBufferBottom, "vehHudTargetScreenEdgeClampBufferBottom", DVAR_TYPE_FLOAT, 0, -10000, 10000, 0x1000, "The distance from the edge of the screen at which the enemy targets clamp.", nullptr},
    {&turretPlayerAvoidScale, "turretPlayerAvoidScale", DVAR_TYPE_FLOAT, 1.7, 0, 3.4028235e38, 0x80, "Auto turrets will try to avoid the player.  They will not choose a target that is within a cone around the player.  The diameter of the cone is the player's height, so the cone is smaller, the farther the player is from the turret.  Use this dvar to scale the cone size.", nullptr},
    {&debug_ai_supplement, "debug_ai_supplement", DVAR_TYPE_BOOL, 0, 0, 0, 0x4000, "Debug AI Supplements.", nullptr},
    {&debug_triggers, "debug_triggers", DVAR_TYPE_BOOL, 0, 0, 0, 0x4000, "Debug Triggers, prints out all the triggers the first time they are hit.", nullptr},
    {&g_banzai_max_target_distance, "g_banzai_max_target_distance", DVAR_TYPE_FLOAT, 1000, 0, 10000, 0x80, "The maximum distance from a banzai attacker its enemy can be for the banzai to consider charging it. Set this to zero, and it will never banzai attack.", nullptr},
    {&g_banzai_player_fov_buffer, "g_banzai_player_fov_buffer", DVAR_TYPE_FLOAT, 0.2, 0, 1, 0x80, "The fraction of the distance from the edge to center of the screen that defines the border outside of which a banzai will not charge the local player. 0 means any banzai on the screen can charge. 1 means no banzai will charge the player. ", nullptr},
    {&g_banzai_flank_attack, "g_banzai_flank_attack", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Turns on the incomplete AI vs. AI banzai melee non-frontal attacks. ", nullptr},
    {&vesmerCheat, "vesmerCheat", DVAR_TYPE_BOOL, 0, 0, 0, 0x1080, "", nullptr},
    {nullptr, "scr_dof_enable", DVAR_TYPE_BOOL, 1, 0, 0, 0x3080, "enable dof", nullptr},
    {&sv_cheats, "sv_cheats", DVAR_TYPE_BOOL, 1, 0, 0, 0x0, "Turn on cheats: do not access directly - access through CheatsOk for server demo", nullptr},
    {&g_debugDamage, "g_debugDamage", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Turn on debug information for damage", nullptr},
    {&g_debugBullets, "g_debugBullets", DVAR_TYPE_INT, 0, -3, 6, 0x80, "Turn on debug information for bullets", nullptr},
    {&g_vehicleDrawPath, "g_vehicleDrawPath", DVAR_TYPE_STRING, 0, 0, 0, 0x80, "Turn on debug information for vehicle paths", ""},
    {&g_vehicleDebug, "g_vehicleDebug", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Turn on debug information for vehicles", nullptr},
    {&g_vehicleTexScrollScale, "g_vehicleTexScrollScale", DVAR_TYPE_FLOAT, 0, 0, 100, 0x80, "Scale vehicle texture scroll scale by this amount (debug only)", nullptr},
    {&vehGunnerSplashDamage, "vehGunnerSplashDamage", DVAR_TYPE_FLOAT, 0.1, 0, 3.4028235e38, 0x80, "Percentage of projectile and grenade splash damage that vehicle gunners take.", nullptr},
    {&g_vehiclePlaneCurveTime, "g_vehiclePlaneCurveTime", DVAR_TYPE_FLOAT, 1.5, 0, 3.4028235e38, 0x80, "Time between start and end nodes for curves [used in AI planes on curves]", nullptr},
    {&g_listEntity, "g_listEntity", DVAR_TYPE_BOOL, 0, 0, 0, 0x0, "list all of the current entities", nullptr},
    {&g_entinfo, "g_entinfo", DVAR_TYPE_ENUM, 0, 0, 7, 0x80, "Display entity information", "off|all ents / draw lines / draw info|selected ent / draw lines / draw info|selected ent / draw info|all ents / draw goal lines and radii|selected ent / draw goal lines and radii|script models considered for network|selected ent / animation tree"},
    {&g_entinfo_type, "g_entinfo_type", DVAR_TYPE_ENUM, 1, 0, 2, 0x80, "Type of entities to display information", "all|AI only|vehicle only"},
    {&g_entinfo_AItext, "g_entinfo_AItext", DVAR_TYPE_ENUM, 1, 0, 4, 0x80, "Type of text information for AI entinfo", "all|brief|combat|movement|state"},
    {&g_entinfo_maxdist, "g_entinfo_maxdist", DVAR_TYPE_FLOAT, 2048, 0, 3.4028235e38, 0x80, "Maximum distance of an entity from the camera at which to show entity information", nullptr},
    {&g_entinfo_scale, "g_entinfo_scale", DVAR_TYPE_FLOAT, 1.2, 0, 10, 0x80, "Scale of the entity information text", nullptr},
    {&g_drawEntBBoxes, "g_drawEntBBoxes", DVAR_TYPE_INT, 0, 0, 20, 0x80, "Draw entity bounding boxes", nullptr},
    {&g_drawGrenadeHints, "g_drawGrenadeHints", DVAR_TYPE_INT, 0, 0, 2147483647, 0x80, "Draw debug information for grenades", nullptr},
    {&g_deathDelay, "g_deathDelay", DVAR_TYPE_INT, 4000, 0, 2147483647, 0x0, "Delay a level restart on death", nullptr},
    {&ai_showNodes, "ai_showNodes", DVAR_TYPE_INT, 0, 0, 4, 0x80, "Show AI navigation node debug information", nullptr},
    {&ai_showNodesDist, "ai_showNodesDist", DVAR_TYPE_FLOAT, 384, 0, 3.4028235e38, 0x80, "Maximum distance from the camera at which AI nodes are shown", nullptr},
    {&ai_showNearestNode, "ai_showNearestNode", DVAR_TYPE_INT, 0, 0, 64, 0x80, "Show nodes closest to AI", nullptr},
    {&ai_showFriendlyChains, "ai_showFriendlyChains", DVAR_TYPE_INT, 0, 0, 2, 0x80, "Display debug information for friendly chains", nullptr},
    {&ai_showVisData, "ai_showVisData", DVAR_TYPE_INT, 0, 0, 2, 0x80, "Display debug information for visibility data", nullptr},
    {&ai_showVisDataDist, "ai_showVisDataDist", DVAR_TYPE_FLOAT, 1000, 0, 3.4028235e38, 0x80, "Maximum distance for visibility data debugging information to be shown", nullptr},
    {&ai_debugCoverEntityNum, "ai_debugCoverEntityNum", DVAR_TYPE_INT, -1, -1, 1023, 0x80, "Display debug info for cover", nullptr},
    {&ai_enableBadPlaces, "ai_enableBadPlaces", DVAR_TYPE_BOOL, 1, 0, 0, 0x0, "toggle badplaces system on/off", nullptr},
    {&ai_showBadPlaces, "ai_showBadPlaces", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Display debug information for 'bad places'", nullptr},
    {&ai_showDodge, "ai_showDodge", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Display debug information for AI dodging", nullptr},
    {&ai_debugMayMove, "ai_debugMayMove", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Display debug information for AI 'may move' calculations", nullptr},
    {&ai_showPotentialThreatDir, "ai_showPotentialThreatDir", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Display AI potential threat direction", nullptr},
    {&ai_moveOrientMode, "ai_moveOrientMode", DVAR_TYPE_ENUM, 0, 0, 6, 0x80, "Debug AI Orient Mode", "invalid|dont_change|motion|enemy|enemy_or_motion|enemy_or_motion_sidestep|goal"},
    {&ai_showSuppression, "ai_showSuppression", DVAR_TYPE_INT, -1, -1, 1023, 0x80, "Draw the suppression planes for this entity", nullptr},
    {&ai_eventDistFootstep, "ai_eventDistFootstep", DVAR_TYPE_FLOAT, 512, 0, 3.4028235e38, 0x3080, "Distance used for AI event", nullptr},
    {&ai_eventDistFootstepLite, "ai_eventDistFootstepLite", DVAR_TYPE_FLOAT, 256, 0, 3.4028235e38, 0x3080, "Distance used for AI event", nullptr},
    {&ai_eventDistNewEnemy, "ai_eventDistNewEnemy", DVAR_TYPE_FLOAT, 1024, 0, 3.4028235e38, 0x3080, "Distance used for AI event", nullptr},
    {&ai_eventDistPain, "ai_eventDistPain", DVAR_TYPE_FLOAT, 512, 0, 3.4028235e38, 0x3080, "Distance used for AI event", nullptr},
    {&ai_eventDistDeath, "ai_eventDistDeath", DVAR_TYPE_FLOAT, 1024, 0, 3.4028235e38, 0x3080, "Distance used for AI event", nullptr},
    {&ai_eventDistExplosion, "ai_eventDistExplosion", DVAR_TYPE_FLOAT, 1024, 0, 3.4028235e38, 0x3080, "Distance used for AI event", nullptr},
    {&ai_eventDistGrenadePing, "ai_eventDistGrenadePing", DVAR_TYPE_FLOAT, 512, 0, 3.4028235e38, 0x3080, "Distance used for AI event", nullptr},
    {&ai_eventDistProjPing, "ai_eventDistProjPing", DVAR_TYPE_FLOAT, 128, 0, 3.4028235e38, 0x3080, "Distance used for AI event", nullptr},
    {&ai_eventDistGunShot, "ai_eventDistGunShot", DVAR_TYPE_FLOAT, 2048, 0, 3.4028235e38, 0x3080, "Distance used for AI event", nullptr},
    {&ai_eventDistSilencedShot, "ai_eventDistSilencedShot", DVAR_TYPE_FLOAT, 128, 0, 3.4028235e38, 0x3080, "Distance used for AI event", nullptr},
    {&ai_eventDistBullet, "ai_eventDistBullet", DVAR_TYPE_FLOAT, 96, 0, 3.4028235e38, 0x3080, "Distance used for AI event", nullptr},
    {&ai_eventDistProjImpact, "ai_eventDistProjImpact", DVAR_TYPE_FLOAT, 256, 0, 3.4028235e38, 0x3080, "Distance used for AI event", nullptr},
    {&ai_eventDistBadPlace, "ai_eventDistBadPlace", DVAR_TYPE_FLOAT, 256, 0, 3.4028235e38, 0x3080, "Distance used for AI event", nullptr},
    {&ai_showPaths, "ai_showPaths", DVAR_TYPE_INT, 0, 0, 2, 0x80, "Show AI navigation paths", nullptr},
    {&ai_debugFindPath, "ai_debugFindPath", DVAR_TYPE_INT, 0, 0, 5, 0x80, "Display AI 'find path' debugging information", nullptr},
    {&ai_debugFindPathDirect, "ai_debugFindPathDirect", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Display AI 'find direct path' debugging information", nullptr},
    {&ai_debugFindPathWidth, "ai_debugFindPathWidth", DVAR_TYPE_FLOAT, 0, -3.4028235e38, 3.4028235e38, 0x80, "Display paths with the given width", nullptr},
    {&ai_debugFindPathLock, "ai_debugFindPathLock", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Find path lock", nullptr},
    {&ai_debugAnimDeltas, "ai_debugAnimDeltas", DVAR_TYPE_INT, 0, 0, 1023, 0x80, "Display animation delta debug information", nullptr},
    {&ai_debugGrenadeFailSafe, "ai_debugGrenadeFailSafe", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Display grenade fail safe debug information", nullptr},
    {&ai_debugGrenadeHintArc, "ai_debugGrenadeHintArc", DVAR_TYPE_FLOAT, 150, 0, 180, 0x80, "Grenade hint arc in degrees", nullptr},
    {&ai_ShowCanshootChecks, "ai_ShowCanshootChecks", DVAR_TYPE_BOOL, 0, 0, 0, 0x0, "Display debugging information for 'can shoot' checks", nullptr},
    {&ai_badPathSpam, "ai_badPathSpam", DVAR_TYPE_BOOL, 0, 0, 0, 0x0, "Write debugging information for a bad AI paths", nullptr},
    {&ai_debugCoverSelection, "ai_debugCoverSelection", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Enable debugging information for cover selection", nullptr},
    {&ai_showClaimedNode, "ai_showClaimedNode", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Show claimed node debugging information", nullptr},
    {&ai_debugThreatSelection, "ai_debugThreatSelection", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Enable debugging information for threat selection", nullptr},
    {&ai_debugMeleeAttackSpots, "ai_debugMeleeAttackSpots", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Enable debugging information for melee attack spots", nullptr},
    {&ai_debugAccuracy, "ai_debugAccuracy", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Enable debugging information for accuracy", nullptr},
    {&ai_accu_player_lateral_speed, "ai_accu_player_lateral_speed", DVAR_TYPE_FLOAT, 250, 10, 10000, 0x4000, "The max speed at which the player moves to cause the AI accuracy to go to 0", nullptr},
    {&ai_debugClaimedNodes, "ai_debugClaimedNodes", DVAR_TYPE_INT, 0, 0, 64, 0x80, "Enable debugging information claimed status of nodes", nullptr},
    {&ai_showRegion, "ai_showRegion", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Draw all the cover in a volume for debugging", nullptr},
    {&ai_showVolume, "ai_showVolume", DVAR_TYPE_INT, -1, -1, 1023, 0x80, "Draw the goal volume and fixed node safe volume for an AI", nullptr},
    {&ai_debugEntIndex, "ai_debugEntIndex", DVAR_TYPE_INT, -1, -1, 1023, 0x0, "Entity index of an entity to debug", nullptr},
    {&g_no_script_spam, "g_no_script_spam", DVAR_TYPE_BOOL, 0, 0, 0, 0x0, "Turn off script debugging information", nullptr},
    {&g_dumpAnims, "g_dumpAnims", DVAR_TYPE_INT, -1, -1, 1023, 0x80, "Write animation debug info for this entity", nullptr},
    {&g_dumpAnimsNetwork, "g_dumpAnimsNetwork", DVAR_TYPE_INT, -1, -1, 1023, 0x80, "Write animation commands debug info for this entity", nullptr},
    {&g_dumpAnimsCommands, "g_dumpAnimsCommands", DVAR_TYPE_INT, -1, -1, 1023, 0x80, "Write animation commands debug info for this entity", nullptr},
    {&g_dumpAnimsReduceSpam, "g_dumpAnimsReduceSpam", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Reduce the amount of debug anim info that is produced.", nullptr},
    {&g_aiEventDump, "g_aiEventDump", DVAR_TYPE_INT, -1, -1, 1023, 0x80, "Print AI events happening for this entity", nullptr},
    {&g_earthquakeEnable, "g_earthquakeEnable", DVAR_TYPE_BOOL, 1, 0, 0, 0x80, "Enable camera shake", nullptr},
    {&g_enteqDelay, "g_enteqDelay", DVAR_TYPE_INT, 150, 0, 2147483647, 0x80, "Minimum delay in (ms) beteewen entity eq updates", nullptr},
    {&g_enteqEnable, "g_enteqEnable", DVAR_TYPE_BOOL, 0, 0, 0, 0x1080, "Enable entity eq", nullptr},
    {&g_enteqDist, "g_enteqDist", DVAR_TYPE_FLOAT, 4000, 0, 3.4028235e38, 0x80, "Entity's greater than this distance away will have eq enabled", nullptr},
    {&pickupPrints, "pickupPrints", DVAR_TYPE_BOOL, 0, 0, 0, 0x80, "Print a message to the game window when picking up ammo, etc.", nullptr},
    {&ik_distanceCull, "ik_distanceCull", DVAR_TYPE_BOOL, 1, 0, 0, 0x80, "Cull AI entities from using IK according to distance", nullptr},
    {&ik_distanceCullDist, "ik_distanceCullDist", DVAR_TYPE_FLOAT, 850, 0, 9999, 0x80, "Max Distance to use IK within", nullptr},
};
// clang-format on

std::vector<std::string> SplitNames(const char* joined)
{
    // Keeps the names in the order they are joined, because a name's position is its enumeration
    // value and the test compares position by position.
    std::vector<std::string> names;
    // The stream takes its own copy of the text. The argument must not be null, which holds as
    // long as only enumeration rows are passed in.
    std::stringstream in(joined);
    // Each pass reads up to the next '|' and drops the bar; the loop ends when nothing is left to
    // read. "all|AI only|vehicle only" gives three names with their inner spaces kept. An empty
    // name between two bars would be kept, but one after a final bar would not, and an empty text
    // gives no names at all.
    for (std::string name; std::getline(in, name, '|');)
        names.push_back(name);
    return names;
}

using GameDvarTest = DvarTest;

// Walks from the table to the registry: every row must find its variable, but a variable
// registered without a row goes unnoticed, so a new one needs a row added by hand. Most checks are
// EXPECTs, so one run reports all differences of a row; the two ASSERTs guard reads that would
// otherwise go through a null pointer or past a list, and they end the whole test.
TEST_F(GameDvarTest, EveryVariableHasTheTablesTypeDefaultRangeFlagsDescriptionAndGlobal)
{
    // Has to run before the table is walked, since it creates the records and fills the globals
    // the rows point at. The server's variables are left unregistered here on purpose of the flag
    // check: names that both sides register could otherwise carry flags from both.
    G_RegisterDvars();
    // Taken by reference, so the handle column is followed to the global as it stands now, after
    // registration.
    for (const GameDvarRow& row : kGameDvars)
    {
        // All rows go through the same statements, so a failure's source position alone would not
        // tell which variable is wrong. The trace adds the name to each failure message and ends
        // with the iteration.
        SCOPED_TRACE(row.name);
        // The record is looked up by name and not taken from the global. That way rows without a
        // global are checked as well, and for the others the global can be compared with a result
        // it had no part in.
        const dvar_s* dvar = Dvar_FindVar(row.name);
        // Everything below reads through this pointer, so a missing variable must stop here. The
        // ASSERT returns from the test, which means the rows after the first missing name are not
        // examined in that run.
        ASSERT_NE(dvar, nullptr);
        // Rows without a global, such as "hud_drawHUD" and "scr_dof_enable", skip only this check;
        // their type, flags and values are still compared.
        if (row.handle)
        {
            // Compares addresses, because equal contents would prove too little.
            // ai_eventDistFootstep and ai_eventDistPain have the same default, range, flags and
            // description, so if registration stored one record in the other's global, only this
            // line would show it.
            EXPECT_EQ(*row.handle, dvar);
        }
        // The comparison is exact in case, so it pins the spelling as registered, whatever way the
        // lookup matches names.
        EXPECT_STREQ(dvar->name, row.name);
        // A mismatch does not stop the row, and the switch below goes by the table's type. When
        // this line fails, the value failures that follow it for the same variable are usually
        // just its consequences, so fix the type first.
        EXPECT_EQ(dvar->type, row.type);
        // The registry itself registers "sv_cheats" (0x18) when it starts; a later registration adds its
        // flags to those.
        const int registryFlags = std::string(row.name) == "sv_cheats" ? 0x18 : 0;
        // Equality catches surplus bits as well as missing ones: g_spawnai must have exactly
        // 0x20a0. For "sv_cheats" the row says 0x0 and the registry contributes 0x18, so 0x18 is
        // expected; for every other row the second operand is 0 and changes nothing.
        EXPECT_EQ(dvar->flags, row.flags | registryFlags);
        // Compares the text, not the addresses. For vesmerCheat the expected description is the
        // empty string, and a null pointer in the record would fail.
        EXPECT_STREQ(dvar->description, row.description);
        // Each type keeps its value in a different member, so a member may be read only in the
        // case for its type.
        switch (row.type)
        {
        // A bool has no range to compare, so the min and max columns are ignored here.
        case DVAR_TYPE_BOOL:
            // The column is a double, and the test against 0.0 turns it into a bool: 1 expects
            // true and 0 expects false.
            EXPECT_EQ(dvar->reset.enabled, row.value != 0.0);
            // The reset value is the default and the current value is what the game reads. Nothing
            // has set the variable since it was registered, so both must equal the table's
            // default; a difference would mean that registration took over a value from elsewhere.
            EXPECT_EQ(dvar->current.enabled, row.value != 0.0);
            break;
        // The casts to int lose nothing, because the table's entries are whole numbers within the
        // int range. ai_visibility_limiter_min, for example, expects default 3 and limits 1 and
        // 2147483647.
        case DVAR_TYPE_INT:
            EXPECT_EQ(dvar->reset.integer, static_cast<int>(row.value));
            EXPECT_EQ(dvar->current.integer, static_cast<int>(row.value));
            // The limits are compared as well as the default, because a wrong limit would not show
            // until somebody sets the variable. For g_debugBullets the default is 0 but the range
            // runs from -3 to 6.
            EXPECT_EQ(dvar->domain.integer.min, static_cast<int>(row.min));
            EXPECT_EQ(dvar->domain.integer.max, static_cast<int>(row.max));
            break;
        // Exact comparison is right for these floats, since nothing is calculated: both sides are
        // the same decimal number rounded to float once.
        case DVAR_TYPE_FLOAT:
            // The cast is needed. ai_pathMomentum's 0.78 has no exact binary form, and its double
            // and float versions differ, so comparing the float with the uncast column would fail
            // although the default is correct.
            EXPECT_EQ(dvar->reset.value, static_cast<float>(row.value));
            EXPECT_EQ(dvar->current.value, static_cast<float>(row.value));
            // Exactness matters for small limits too. ai_accuracyDistScale has the smallest normal
            // float, 1.17549435e-38, as its minimum, which keeps zero out of the range; a
            // comparison with a tolerance would accept zero in its place.
            EXPECT_EQ(dvar->domain.value.min, static_cast<float>(row.min));
            // Where the table has 3.4028235e38, the cast yields the largest finite float, so a
            // variable registered with infinity as its upper limit would fail.
            EXPECT_EQ(dvar->domain.value.max, static_cast<float>(row.max));
            break;
        // Strings have no range, so the numeric columns stay unused and the default comes from
        // text.
        case DVAR_TYPE_STRING:
            // Compares the characters, since the record and the table need not share storage. The
            // default of gamedate is compared with a fixed text, so a default generated from the
            // day of the build would fail here.
            EXPECT_STREQ(dvar->reset.string, row.text);
            // Holds for the same reason as with the other types: no one has set the variable
            // between registration and this check.
            EXPECT_STREQ(dvar->current.string, row.text);
            break;
        // The value of an enumeration is an index into its list of names, kept in the integer
        // member. The case has braces of its own because it declares a variable, which the jump to
        // default could not legally pass over.
        case DVAR_TYPE_ENUM:
        {
            // The index only means something together with the order of the names checked below:
            // g_entinfo_type defaults to 1, which is "AI only" in "all|AI only|vehicle only".
            EXPECT_EQ(dvar->reset.integer, static_cast<int>(row.value));
            // Rebuilds the expected list from the single text column, so its size and order can be
            // compared with the registered list.
            const std::vector<std::string> names = SplitNames(row.text);
            // An ASSERT, because the loop below indexes the registered list by the table's count.
            // If the registered list were shorter, going on would read past its end. The size is
            // cast to int to match the signed count it is compared with.
            ASSERT_EQ(dvar->domain.enumeration.stringCount, static_cast<int>(names.size()));
            // This checks the table against itself as much as the variable: the last index must be
            // one less than the number of names. g_entinfo lists eight names and has 7 as its
            // maximum.
            EXPECT_EQ(static_cast<int>(row.max), dvar->domain.enumeration.stringCount - 1);
            // Order counts as well as content, since a swapped pair of names would change what a
            // stored index means. The std::string on the right makes each comparison one of text,
            // and the index is added to the message to show which name differs.
            for (size_t i = 0; i < names.size(); ++i)
                EXPECT_EQ(dvar->domain.enumeration.strings[i], names[i]) << i;
            break;
        }
        // Reached only by a row whose type has no case above. Without it such a row would pass
        // with its default and range never compared.
        default:
            // Records the failure without leaving the test, so the remaining rows are still
            // checked.
            ADD_FAILURE() << "type " << row.type;
        }
    }
}

// The server registers "mapname" in its global sv_mapname before the game starts; the game's
// "sv_mapname" is a variable of its own, and the names both register share one record.
TEST_F(GameDvarTest, TheServersVariablesKeepTheirRecordsWhenTheGameRegistersAfterIt)
{
    // The server has to register first, because the test is about what the game's later
    // registration does to records that already exist. The pointers below must be taken between
    // the two calls.
    SV_RegisterDvars();
    // Copies the pointer, not the record, so that afterwards it can be seen whether the global was
    // redirected to another record.
    const dvar_s* serverMapname = sv_mapname;
    // Depends on the server's registration having filled this global already. If it were still
    // null here, the comparison after the game's registration would fail, because the game leaves
    // it pointing at a record.
    const dvar_s* serverMaxHealth = g_player_maxhealth;
    // Registers "sv_mapname", whose name equals that of the server's C++ global, and
    // "g_player_maxhealth", which the server has registered before: one case where the records
    // must stay apart and one where they must be the same.
    G_RegisterDvars();
    // Fails if the game stored its own "sv_mapname" record in the server's global, an easy mistake
    // because the variable's name and the global's name are identical.
    EXPECT_EQ(sv_mapname, serverMapname);
    // Together with the next line this shows two separate records: the global sv_mapname holds
    // "mapname", while g_sv_mapname holds "sv_mapname". The unchanged address alone would not tell
    // which variable the server's global refers to.
    EXPECT_STREQ(sv_mapname->name, "mapname");
    EXPECT_STREQ(g_sv_mapname->name, "sv_mapname");
    // Registering a name again must return the existing record, so pointers kept from the first
    // registration remain usable and both sides see the same value.
    EXPECT_EQ(g_player_maxhealth, serverMaxHealth);
    // Rules out a second record under the same name: the one the global points at must also be the
    // one found by name, or a change made by name would never reach the code that reads the
    // global.
    EXPECT_EQ(g_player_maxhealth, Dvar_FindVar("g_player_maxhealth"));
}

// A level's bullets read the pointer-aim variables before any client game has registered them: the
// level start registers them with their defaults.
TEST_F(GameDvarTest, TheLevelStartRegistersThePointerAimVariablesItsBulletsRead)
{
    // Puts the server's variables in place before the game's, the same order as in the test above.
    SV_RegisterDvars();
    // This goes through the level's start and not through G_RegisterDvars alone, since the test is
    // about what that path leaves registered. No client game is set up here, so the variables
    // below can only come from these two calls.
    G_InitDvars();
    // The list holds the addresses of the globals. A braced list in a range-for needs elements of
    // a single type, so all the globals named here must be declared alike. If bullets come to read
    // another pointer-aim variable, its address belongs in this list too.
    for (const dvar_s* const* handle :
         {&wii_infinitedamage_enabled, &wii_perfectaim_enabled, &wii_accuracyHelper_rifle,
          &wii_accuracyHelper_auto, &wii_accuracyHelper_shotgun, &wii_accuracyHelper_pistol})
    {
        // An ASSERT, because the next line reads the record's name through this pointer. A null
        // here is the very case the test guards against: a bullet reading the variable before
        // anything has registered it.
        ASSERT_NE(*handle, nullptr);
        // Takes the name from the record itself and looks it up again. Being non-null is not
        // enough; the global must point at the record the registry currently keeps under that
        // name.
        EXPECT_EQ(*handle, Dvar_FindVar((*handle)->name));
    }
    // Samples the defaults of two of the variables, one bool and one float, to show that the
    // records arrive with their values filled in and not merely exist.
    EXPECT_FALSE(wii_infinitedamage_enabled->current.enabled);
    // An exact comparison is fine, as 4 has an exact float form.
    EXPECT_EQ(wii_accuracyHelper_rifle->current.value, 4.0f);
}
} // namespace
