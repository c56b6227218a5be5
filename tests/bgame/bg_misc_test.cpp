// The shared console variables as the table gives them, the entity type and event names, the eye
// position and view axes, the sprint limit and the small clipping and friendly-fire queries.
#include "bgame/bg_dvars.h"
#include "bgame/bg_player.h"
#include "bgame/bg_public.h"
#include "core/dvar_fixture.h"
#include "core/q_angles.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <set>
#include <string>

namespace
{
// Compares the shared player queries with fixed expected results. The dvar tests run on the
// DvarTest fixture, and each registers the variables before it looks one up, changes one or asks a
// query; the name, view and clip tests need no registration and work on zeroed states. Each row of
// this type holds what one registered variable must look like, and one loop walks all the rows,
// picking the comparison by the row's type. The weapon table is global, so the test that puts a
// local definition into it takes it out again before returning.
struct DvarRow
{
    const char* name;
    int type;
    // Holds the default of every numeric kind: a bool as 0 or 1, an int as a whole number, a
    // vector in two or three components. Components a row leaves out are zero by aggregate
    // initialization, and string rows leave the whole array empty.
    float defaults[3];
    // In a float, 2147483647 would round up to 2147483648, which does not fit when the test casts
    // the limit back to int. Float limits such as FLT_MAX or 0.001f survive the trip through
    // double unchanged.
    double min; // doubles hold INT_MAX exactly
    double max;
    // Compared as a whole number, so one bit too many fails just as one missing does.
    int flags;
    const char* description;
    const char* text = nullptr; // default of a string or enumeration
};

// clang-format off
const DvarRow kSharedDvars[] = {
    {"bg_viewKickScale", DVAR_TYPE_FLOAT, {0.2f}, 0.0f, 10.0f, 0x80, "The scale to apply to the damage done to caluclate damage view kick"},
    {"bg_viewKickMax", DVAR_TYPE_FLOAT, {90.0f}, 0.0f, 90.0f, 0x1080, "The maximum view kick"},
    {"bg_viewKickMin", DVAR_TYPE_FLOAT, {5.0f}, 0.0f, 90.0f, 0x1080, "The minimum view kick"},
    {"bg_viewKickRandom", DVAR_TYPE_FLOAT, {0.4f}, 0.0f, 1.0f, 0x1080, "The random direction scale view kick"},
    {"player_view_pitch_up", DVAR_TYPE_FLOAT, {55.0f}, 0.0f, 90.0f, 0x2080, "Maximum angle that the player can look up"},
    {"player_view_pitch_down", DVAR_TYPE_FLOAT, {55.0f}, 0.0f, 90.0f, 0x2080, "Maximum angle that the player can look down"},
    {"bg_ladder_yawcap", DVAR_TYPE_FLOAT, {100.0f}, 0.0f, 360.0f, 0x2080, "The maximum angle that a player can look around while on a ladder"},
    {"bg_prone_yawcap", DVAR_TYPE_FLOAT, {85.0f}, 0.0f, 360.0f, 0x2080, "The maximum angle that a player can look around quickly while prone"},
    {"bg_foliagesnd_minspeed", DVAR_TYPE_FLOAT, {40.0f}, 0.0f, FLT_MAX, 0x2080, "The speed that a player must be going to make minimum noise while moving through foliage"},
    {"bg_foliagesnd_maxspeed", DVAR_TYPE_FLOAT, {180.0f}, 0.0f, FLT_MAX, 0x2080, "The speed that a player must be going to make maximum noise while moving through foliage"},
    {"bg_foliagesnd_slowinterval", DVAR_TYPE_INT, {1500}, 0, INT_MAX, 0x2080, "The time between each foliage sound when moving slowly"},
    {"bg_foliagesnd_fastinterval", DVAR_TYPE_INT, {500}, 0, INT_MAX, 0x2080, "The time between each foliage sound when moving quickly"},
    {"bg_foliagesnd_resetinterval", DVAR_TYPE_INT, {500}, 0, INT_MAX, 0x2080, "The time interval before foliage sounds are reset after the player has stopped moving"},
    {"scr_friendlyfire", DVAR_TYPE_INT, {0}, 0, INT_MAX, 0x2088, "Friendly fire status"},
    {"bg_fallDamageMinHeight", DVAR_TYPE_FLOAT, {200.0f}, 1.0f, FLT_MAX, 0x2088, "The height that a player will start to take minimum damage if they fall"},
    {"bg_fallDamageMaxHeight", DVAR_TYPE_FLOAT, {350.0f}, 1.0f, FLT_MAX, 0x2088, "The height that a player will take maximum damage when falling"},
    {"inertiaMax", DVAR_TYPE_FLOAT, {50.0f}, 0.0f, 1000.0f, 0x2080, "Maximum player inertia"},
    {"inertiaDebug", DVAR_TYPE_BOOL, {0}, 0, 0, 0x2080, "Show inertia debug information"},
    {"inertiaAngle", DVAR_TYPE_FLOAT, {-1000.0f}, -1000.0f, -1000.0f, 0x2080, "The cosine of the angle at which inertia occurs"},
    {"friction", DVAR_TYPE_FLOAT, {5.5f}, 0.0f, 100.0f, 0x2080, "Player friction"},
    {"stopspeed", DVAR_TYPE_FLOAT, {100.0f}, 0.0f, 1000.0f, 0x2080, "The player deceleration"},
    {"cg_ufo_scaler", DVAR_TYPE_FLOAT, {6.0f}, 0.001f, 1000.0f, 0x2080, "The speed at which ufo camera moves"},
    {"bg_swingSpeed", DVAR_TYPE_FLOAT, {0.2f}, 0.0f, 1.0f, 0x80, "The rate at which the player's legs swing around when strafing(multi-player only)"},
    {"bg_legYawTolerance", DVAR_TYPE_FLOAT, {20.0f}, 0.0f, 180.0f, 0x80, "The amount the player's leg yaw can differ from his torso before moving ta match"},
    {"bg_bobAmplitudeSprinting", DVAR_TYPE_FLOAT_2, {0.02f, 0.014f}, 0.0f, 1.0f, 0x2080, "The multiplier to apply to the player's speed to get the bob amplitude while sprinting"},
    {"bg_bobAmplitudeStanding", DVAR_TYPE_FLOAT_2, {0.007f, 0.007f}, 0.0f, 1.0f, 0x3080, "The multiplier to apply to the player's speed to get the bob amplitude while standing"},
    {"bg_bobAmplitudeDucked", DVAR_TYPE_FLOAT_2, {0.0075f, 0.0075f}, 0.0f, 1.0f, 0x2080, "The multiplier to apply to the player's speed to get the bob amplitude while ducking"},
    {"bg_bobAmplitudeProne", DVAR_TYPE_FLOAT_2, {0.02f, 0.005f}, 0.0f, 1.0f, 0x2080, "The multiplier to apply to the player's speed to get the bob amplitude while prone"},
    {"bg_bobMax", DVAR_TYPE_FLOAT, {8.0f}, 0.0f, 36.0f, 0x2080, "The maximum allowed bob amplitude"},
    {"bg_aimSpreadMoveSpeedThreshold", DVAR_TYPE_FLOAT, {11.0f}, 0.0f, 300.0f, 0x2080, "When player is moving faster than this speed, the aim spread will increase"},
    {"bg_maxGrenadeIndicatorSpeed", DVAR_TYPE_FLOAT, {27.0f}, 0.0f, 1000.0f, 0x2080, "Maximum speed of grenade that will show up in indicator and can be thrown back."},
    {"player_breath_hold_time", DVAR_TYPE_FLOAT, {4.5f}, 0.0f, 30.0f, 0x2080, "The maximum time a player can hold his breath"},
    {"player_breath_gasp_time", DVAR_TYPE_FLOAT, {1.0f}, 0.0f, 30.0f, 0x2080, "The amount of time a player will gasp once they can breath again"},
    {"player_breath_fire_delay", DVAR_TYPE_FLOAT, {0.0f}, 0.0f, 30.0f, 0x2080, "The amount of time subtracted from the player remaining breath time when a weapon is fired"},
    {"player_breath_gasp_scale", DVAR_TYPE_FLOAT, {4.5f}, 0.0f, 50.0f, 0x2080, "Scale value to apply to the target waver during a gasp"},
    {"player_breath_hold_lerp", DVAR_TYPE_FLOAT, {4.0f}, 0.0f, 50.0f, 0x2080, "The interpolation rate for the target waver amplitude when holding breath"},
    {"player_breath_gasp_lerp", DVAR_TYPE_FLOAT, {6.0f}, 0.0f, 50.0f, 0x2080, "The interpolation rate for the target waver amplitude when gasping"},
    {"player_breath_snd_lerp", DVAR_TYPE_FLOAT, {2.0f}, 0.0f, 100.0f, 0x2080, "The interpolation rate for the player hold breath sound"},
    {"player_breath_snd_delay", DVAR_TYPE_FLOAT, {1.0f}, 0.0f, 2.0f, 0x2080, "The delay before playing the breathe in sound"},
    {"player_scopeExitOnDamage", DVAR_TYPE_BOOL, {0}, 0, 0, 0x2080, "Exit the scope if the player takes damage"},
    {"player_adsExitDelay", DVAR_TYPE_INT, {100}, 0, 1000, 0x2080, "Delay before exiting aim down sight"},
    {"player_move_factor_on_torso", DVAR_TYPE_FLOAT, {0.0f}, 0.0f, 1.0f, 0x80, "The contribution movement direction has on player torso direction(multi-player only)"},
    {"player_debugHealth", DVAR_TYPE_BOOL, {0}, 0, 0, 0x2080, "Turn on debugging info for player health"},
    {"player_sustainAmmo", DVAR_TYPE_BOOL, {0}, 0, 0, 0x1080, "Firing weapon will not decrease clip ammo."},
    {"player_clipSizeMultiplier", DVAR_TYPE_FLOAT, {1.0f}, 0.0f, FLT_MAX, 0x2080, "Changes the clip size of weapons with more than one bullet in their clip."},
    {"player_lastStandBleedoutTime", DVAR_TYPE_FLOAT, {30.0f}, 0.0f, FLT_MAX, 0x4000, "The time taken by the player to completely bleedout when in last stand."},
    {"player_lastStandHealthOverlayTime", DVAR_TYPE_FLOAT, {8.0f}, 0.0f, FLT_MAX, 0x80, "The time at the end of last stand to apply health (red) overlay"},
    {"player_reviveTriggerRadius", DVAR_TYPE_FLOAT, {64.0f}, 0.0f, 256.0f, 0x80, "The radius for the hint string and revive radius"},
    {"player_reviveXP", DVAR_TYPE_INT, {2}, 0, 50, 0x80, "Amount of XP to award a player for reviving a team mate."},
    {"player_revivePlayerListCycleTime", DVAR_TYPE_FLOAT, {2.0f}, 0.0f, FLT_MAX, 0x80, "The time for cycling through the list of players who are in last stand."},
    {"player_runbkThreshhold", DVAR_TYPE_FLOAT, {60.0f}, 0.0f, 50000.0f, 0x2080, "The speed threshold before a player is considered to be running backwards"},
    {"player_runThreshhold", DVAR_TYPE_FLOAT, {110.0f}, 0.0f, 50000.0f, 0x2080, "The speed threshold before a player is considered to be running forwards"},
    {"player_sprintThreshhold", DVAR_TYPE_FLOAT, {185.0f}, 0.0f, 50000.0f, 0x2080, "The speed threshhold before a player is considered to be sprinting"},
    {"player_moveThreshhold", DVAR_TYPE_FLOAT, {1.0f}, 0.00000001f, 20.0f, 0x2080, "The speed at which the player is considered to be moving for the purposes of \nview model bob and multiplayer model movement"},
    {"player_footstepsThreshhold", DVAR_TYPE_FLOAT, {60.0f}, 0.0f, 50000.0f, 0x2080, "The minimum speed at which the player makes loud footstep noises"},
    {"player_waterSpeedScale", DVAR_TYPE_FLOAT, {0.5f}, 0.0f, 20.0f, 0x2080, "Water movement speed scalar.  The larger the value, the faster the movement."},
    {"player_strafeSpeedScale", DVAR_TYPE_FLOAT, {1.0f}, 0.0f, 20.0f, 0x2080, "The scale applied to the player speed when strafing"},
    {"player_backSpeedScale", DVAR_TYPE_FLOAT, {1.0f}, 0.0f, 20.0f, 0x2080, "The scale applied to the player speed when moving backwards"},
    {"player_strafeAnimCosAngle", DVAR_TYPE_FLOAT, {0.5f}, 0.0f, 1.0f, 0x2080, "Cosine of the angle which player starts using strafe animations"},
    {"player_spectateSpeedScale", DVAR_TYPE_FLOAT, {1.0f}, 0.0f, 20.0f, 0x2080, "The scale applied to the player speed when spectating"},
    {"player_sprintForwardMinimum", DVAR_TYPE_INT, {105}, 0, 255, 0x2000, "The minimum forward deflection required to maintain a sprint"},
    {"player_sprintSpeedScale", DVAR_TYPE_FLOAT, {1.5f}, 0.0f, 5.0f, 0x2080, "The scale applied to the player speed when sprinting"},
    {"player_sprintUnlimited", DVAR_TYPE_BOOL, {0}, 0, 0, 0x2080, "Whether players can sprint forever or not"},
    {"player_sprintTime", DVAR_TYPE_FLOAT, {4.0f}, 0.0f, 12.8f, 0x2080, "The base length of time a player can sprint"},
    {"player_sprintMinTime", DVAR_TYPE_FLOAT, {1.0f}, 0.0f, 12.8f, 0x2080, "The minimum sprint time needed in order to start sprinting"},
    {"player_sprintRechargePause", DVAR_TYPE_FLOAT, {0.0f}, 0.0f, 9000.0f, 0x2080, "The length of time the meter will pause before starting to recharge after a player sprints"},
    {"player_sprintStrafeSpeedScale", DVAR_TYPE_FLOAT, {0.667f}, 0.0f, 5000.0f, 0x2080, "The speed at which you can strafe while sprinting"},
    {"player_sprintCameraBob", DVAR_TYPE_FLOAT, {0.5f}, 0.0f, 2.0f, 0x2080, "The speed the camera bobs while you sprint"},
    {"player_turnAnims", DVAR_TYPE_BOOL, {0}, 0, 0, 0x2080, "Use animations to turn a player's model in multiplayer"},
    {"player_dmgtimer_timePerPoint", DVAR_TYPE_FLOAT, {100.0f}, 0.0f, FLT_MAX, 0x180, "The time in milliseconds that the player is slowed down per point of damage"},
    {"player_dmgtimer_maxTime", DVAR_TYPE_FLOAT, {750.0f}, 0.0f, FLT_MAX, 0x180, "The maximum time that the player is slowed due to damage"},
    {"player_dmgtimer_minScale", DVAR_TYPE_FLOAT, {0.0f}, 0.0f, 1.0f, 0x180, "The minimum scale value to slow the player by when damaged"},
    {"player_dmgtimer_stumbleTime", DVAR_TYPE_INT, {500}, 0, 2000, 0x180, "Maximum time to play stumble animations"},
    {"player_dmgtimer_flinchTime", DVAR_TYPE_INT, {500}, 0, 2000, 0x180, "Maximum time to play flinch animations"},
    {"bg_shock_soundLoop", DVAR_TYPE_STRING, {}, 0, 0, 0x80, "Shellshock loop alias", "shellshock_loop"},
    {"bg_shock_soundLoopSilent", DVAR_TYPE_STRING, {}, 0, 0, 0x80, "The sound that gets blended with the shellshock loop alias", "shellshock_loop_silent"},
    {"bg_shock_soundEnd", DVAR_TYPE_STRING, {}, 0, 0, 0x80, "Shellshock end sound alias", "shellshock_end"},
    {"bg_shock_soundEndAbort", DVAR_TYPE_STRING, {}, 0, 0, 0x80, "Shellshock aborted end sound alias", "shellshock_end_abort"},
    {"bg_shock_screenType", DVAR_TYPE_ENUM, {0}, 0, 3, 0x80, "Shell shock screen effect type", "blurred"},
    {"bg_shock_screenBlurBlendTime", DVAR_TYPE_FLOAT, {0.4f}, 0.001f, 10.0f, 0x80, "The amount of time in seconds for the shellshock effect to blend"},
    {"bg_shock_screenBlurBlendFadeTime", DVAR_TYPE_FLOAT, {1.0f}, 0.001f, 1000.0f, 0x80, "The amount of time in seconds for the shellshock effect to fade"},
    {"bg_shock_screenFlashWhiteFadeTime", DVAR_TYPE_FLOAT, {0.0f}, 0.0f, 1000.0f, 0x80, "In seconds, how soon from the end of the effect to start blending out the whiteout layer."},
    {"bg_shock_screenFlashShotFadeTime", DVAR_TYPE_FLOAT, {0.0f}, 0.0f, 1000.0f, 0x80, "In seconds, how soon from the end of the effect to start blending out the screengrab layer."},
    {"bg_shock_viewKickPeriod", DVAR_TYPE_FLOAT, {0.75f}, 0.001f, 1000.0f, 0x80, "The period of the shellshock view kick effect"},
    {"bg_shock_viewKickRadius", DVAR_TYPE_FLOAT, {0.05f}, 0.0f, 1.0f, 0x80, "Shell shock kick radius"},
    {"bg_shock_viewKickFadeTime", DVAR_TYPE_FLOAT, {3.0f}, 0.001f, 1000.0f, 0x80, "The time for the shellshock kick effect to fade"},
    {"bg_shock_sound", DVAR_TYPE_BOOL, {1}, 0, 0, 0x80, "Play shell shock sound"},
    {"bg_shock_soundFadeInTime", DVAR_TYPE_FLOAT, {0.25f}, 0.001f, 1000.0f, 0x80, "Shell shock sound fade in time in seconds"},
    {"bg_shock_soundFadeOutTime", DVAR_TYPE_FLOAT, {2.5f}, 0.001f, 1000.0f, 0x80, "Shell shock sound fade out time in seconds"},
    {"bg_shock_soundLoopFadeTime", DVAR_TYPE_FLOAT, {1.5f}, 0.001f, 1000.0f, 0x80, "Shell shock sound loop fade time in seconds"},
    {"bg_shock_soundLoopEndDelay", DVAR_TYPE_FLOAT, {-3.0f}, -10.0f, 1000.0f, 0x80, "Sound loop end offset time from the end of the shellshock in seconds"},
    {"bg_shock_soundRoomType", DVAR_TYPE_STRING, {}, 0, 0, 0x80, "sound room", "default"},
    {"bg_shock_soundDryLevel", DVAR_TYPE_FLOAT, {1.0f}, 0.0f, 1.0f, 0x80, "Shell shock sound dry level"},
    {"bg_shock_soundWetLevel", DVAR_TYPE_FLOAT, {0.5f}, 0.0f, 1.0f, 0x80, "Shell shock sound wet level"},
    {"bg_shock_soundModEndDelay", DVAR_TYPE_FLOAT, {2.0f}, -1000.0f, 1000.0f, 0x80, "The delay from the end of the shell shock to the end of the sound modification"},
    {"bg_shock_lookControl", DVAR_TYPE_BOOL, {1}, 0, 0, 0x80, "Alter player control during shellshock"},
    {"bg_shock_lookControl_maxpitchspeed", DVAR_TYPE_FLOAT, {90.0f}, 0.0f, FLT_MAX, 0x80, "Maximum pitch movement rate while shellshocked in degrees per second"},
    {"bg_shock_lookControl_maxyawspeed", DVAR_TYPE_FLOAT, {90.0f}, 0.0f, FLT_MAX, 0x80, "Maximum yaw movement rate while shell shocked in degrees per second"},
    {"bg_shock_lookControl_mousesensitivityscale", DVAR_TYPE_FLOAT, {0.5f}, 0.0f, 2.0f, 0x80, "Sensitivity scale to apply to a shellshocked player"},
    {"bg_shock_lookControl_fadeTime", DVAR_TYPE_FLOAT, {2.0f}, 0.001f, 1000.0f, 0x80, "The time for the shellshock player control to fade in seconds"},
    {"bg_shock_movement", DVAR_TYPE_BOOL, {1}, 0, 0, 0x80, "Affect player's movement speed during shellshock"},
    {"player_meleeRange", DVAR_TYPE_FLOAT, {100.0f}, 0.0f, 1000.0f, 0x80, "The maximum range of the player's melee attack"},
    {"player_meleeWidth", DVAR_TYPE_FLOAT, {60.0f}, 0.0f, 1000.0f, 0x80, "The width of the player's melee attack"},
    {"player_meleeHeight", DVAR_TYPE_FLOAT, {30.0f}, 0.0f, 1000.0f, 0x80, "The height of the player's melee attack"},
    {"player_meleeChargeFriction", DVAR_TYPE_FLOAT, {1200.0f}, 1.0f, 5000.0f, 0x80, "Friction used during melee charge"},
    {"player_bayonetRange", DVAR_TYPE_FLOAT, {150.0f}, 0.0f, 1000.0f, 0x80, "The maximum range of the player's bayonet attack"},
    {"player_bayonetTargetDist", DVAR_TYPE_INT, {100}, 0, 1000, 0x80, "The distance to the enemy the player's will stop charging"},
    {"player_burstFireCooldown", DVAR_TYPE_FLOAT, {0.2f}, 0.0f, 60.0f, 0x80, "Seconds after a burst fire before weapons can be fired again."},
    {"player_swimTime", DVAR_TYPE_FLOAT, {16.0f}, 0.0f, 5000.0f, 0x80, "Set the max time the player can swim underwater before taking damage."},
    {"player_swimDamage", DVAR_TYPE_INT, {15}, 0, 5000, 0x80, "Damage the player will take each interval while out of breath in deep water."},
    {"player_swimDamagerInterval", DVAR_TYPE_FLOAT, {1.0f}, 0.0f, 5000.0f, 0x80, "Interval in which damage will be dealt while out of breath under water."},
    {"bullet_penetrationMinFxDist", DVAR_TYPE_FLOAT, {30.0f}, 0.0f, 1024.0f, 0x80, "Min distance a penetrated bullet must travel before it'll trigger the effects"},
    {"cg_cinematicFullscreen", DVAR_TYPE_BOOL, {1}, 0, 0, 0x1000, "Draw ingame cinematics full screen"},
    {"player_AimBlend_Back_Low", DVAR_TYPE_FLOAT_3, {0.2f, 0.4f, 0.5f}, -1.0f, 1.0f, 0x0, "3rd person player view aim blend - lower back"},
    {"player_AimBlend_Back_Mid", DVAR_TYPE_FLOAT_3, {0.3f, 0.4f, 0.5f}, -1.0f, 1.0f, 0x0, "3rd person player view aim blend - mid back"},
    {"player_AimBlend_Back_Up", DVAR_TYPE_FLOAT_3, {0.5f, 0.2f, -0.6f}, -1.0f, 1.0f, 0x0, "3rd person player view aim blend - upper back"},
    {"player_AimBlend_Neck", DVAR_TYPE_FLOAT_3, {0.3f, 0.3f, 0.0f}, -1.0f, 1.0f, 0x0, "3rd person player view aim blend - neck"},
    {"player_AimBlend_Head", DVAR_TYPE_FLOAT_3, {0.0f, 0.0f, 0.0f}, -1.0f, 1.0f, 0x0, "3rd person player view aim blend - head"},
    {"player_AimBlend_Shoulder", DVAR_TYPE_FLOAT_3, {1.0f, 1.0f, 1.0f}, -1.0f, 1.0f, 0x0, "3rd person player view aim blend - shoulder"},
    {"vehControlMode", DVAR_TYPE_INT, {1}, 0, 1, 0x0, "Changes the vehicle controls and camera mode"},
    {"vehLockTurretToPlayerView", DVAR_TYPE_BOOL, {0}, 0, 0, 0x80, "Locks the turret angles to the player angles and sets the players rotation speed to the turrets rotRate"},
    {"wii_hintsDisplayed", DVAR_TYPE_INT, {0}, 0, INT_MAX, 0x800, "Profile-persistent bit vector used for displaying hint strings."},
    {"vehicle_perk_boost_duration_seconds", DVAR_TYPE_FLOAT, {0.74f}, 0.0f, FLT_MAX, 0x0, "Vehicle perk boost duration in seconds."},
};
// clang-format on

using SharedDvarTest = DvarTest;

// Looks every row up by name and compares the registered variable field by field. The table is a
// second copy of the expected values, so a deliberate change to a default, range, flag or
// description has to be made here as well.
TEST_F(SharedDvarTest, EveryVariableHasTheTablesTypeDefaultRangeFlagsAndDescription)
{
    // Must come before the lookups, which search for the variables this call creates.
    BG_RegisterDvars();
    // The loop visits only what the table lists, so a lost row would go unnoticed without this
    // count. A new variable needs both a row and a higher number here.
    EXPECT_EQ(std::size(kSharedDvars), 123u);
    for (const DvarRow& row : kSharedDvars)
    {
        // All rows share the same expectation lines, so a failure could not be tied to its
        // variable without the name in the trace.
        SCOPED_TRACE(row.name);
        const dvar_s* dvar = Dvar_FindVar(row.name);
        // An ASSERT because the pointer is read right below. It leaves the whole test, so the rows
        // after a missing variable are not checked in that run.
        ASSERT_NE(dvar, nullptr);
        EXPECT_STREQ(dvar->name, row.name);
        // A wrong type is reported but does not stop the row. The switch below goes by the row's
        // type, so the value comparisons that follow are still those of the expected type.
        EXPECT_EQ(dvar->type, row.type);
        EXPECT_EQ(dvar->flags, row.flags);
        EXPECT_STREQ(dvar->description, row.description);
        switch (row.type)
        {
        // A bool has no range to compare; the zeros in the row's limits are only fillers.
        case DVAR_TYPE_BOOL:
            EXPECT_EQ(dvar->reset.enabled, row.defaults[0] != 0.0f);
            break;
        // The casts undo the storage as float and double. For bg_foliagesnd_slowinterval, 1500.0f
        // becomes 1500 again and the upper limit becomes exactly INT_MAX.
        case DVAR_TYPE_INT:
            EXPECT_EQ(dvar->reset.integer, static_cast<int>(row.defaults[0]));
            EXPECT_EQ(dvar->domain.integer.min, static_cast<int>(row.min));
            EXPECT_EQ(dvar->domain.integer.max, static_cast<int>(row.max));
            break;
        // Exact equality is meant here: a default such as 0.2f must be the same float on both
        // sides, not merely a close one.
        case DVAR_TYPE_FLOAT:
            EXPECT_EQ(dvar->reset.value, row.defaults[0]);
            EXPECT_EQ(dvar->domain.value.min, static_cast<float>(row.min));
            EXPECT_EQ(dvar->domain.value.max, static_cast<float>(row.max));
            break;
        case DVAR_TYPE_FLOAT_2:
        case DVAR_TYPE_FLOAT_3:
            // The type constant doubles as the number of components, so the loop ends after two
            // for FLOAT_2 and after three for FLOAT_3. Renumbering these types would break the
            // loop, and more than three components would run past the row's defaults.
            for (int i = 0; i < row.type; ++i)
                EXPECT_EQ(dvar->reset.vector[i], row.defaults[i]) << i;
            // A vector has one pair of limits for all its components. bg_bobAmplitudeSprinting,
            // for example, has the defaults 0.02 and 0.014, and both share the range 0 to 1.
            EXPECT_EQ(dvar->domain.vector.min, static_cast<float>(row.min));
            EXPECT_EQ(dvar->domain.vector.max, static_cast<float>(row.max));
            break;
        case DVAR_TYPE_STRING:
            EXPECT_STREQ(dvar->reset.string, row.text);
            break;
        case DVAR_TYPE_ENUM:
            // The default of an enumeration is an index into its strings, so 0 means "blurred"
            // only as long as that string stays first. This is why the order of the strings is
            // checked too.
            EXPECT_EQ(dvar->reset.integer, 0);
            // An ASSERT, since the next lines read entries 0 to 2 and a shorter list would be read
            // past its end.
            ASSERT_EQ(dvar->domain.enumeration.stringCount, 3);
            EXPECT_STREQ(dvar->domain.enumeration.strings[0], "blurred");
            EXPECT_STREQ(dvar->domain.enumeration.strings[1], "flashed");
            EXPECT_STREQ(dvar->domain.enumeration.strings[2], "none");
            break;
        // A row of a type without a case fails here instead of passing with its default unchecked.
        default:
            ADD_FAILURE() << "type " << row.type;
        }
    }
}

// The query answers the reverse of the number: zero, the default in the table above, gives true,
// and 1 gives false. A caller that takes the setting for an on switch gets it backwards.
TEST_F(SharedDvarTest, FriendlyFireIsOnWhileTheSettingIsZero)
{
    BG_RegisterDvars();
    EXPECT_TRUE(BG_GetFriendlyFireStatus());
    Dvar_SetIntByName("scr_friendlyfire", 1);
    EXPECT_FALSE(BG_GetFriendlyFireStatus());
}

// The limit in milliseconds is player_sprintTime in seconds x 1000 x the weapon's sprint scale,
// cut off at 16383. An active vehicle replaces that calculation. The steps build on one another,
// since the variable and the player state keep what the earlier steps set.
TEST_F(SharedDvarTest, SprintLimitByVehicleOrWeaponCappedAt16383)
{
    BG_RegisterDvars();
    playerState_s ps{};
    EXPECT_EQ(BG_GetMaxSprintTime(&ps), 4000); // no weapon definition: scale 1
    WeaponDef def{};
    def.sprintDurationScale = 2.0f;
    // The global table now points at a local variable, so the entry is valid only until this
    // function returns.
    bg_weaponDefs[3] = &def;
    ps.weapon = 3;
    // 12.8 is the variable's upper limit: 12.8 x 1000 x 2 = 25600, well above the cap of 16383.
    Dvar_SetFloatByName("player_sprintTime", 12.8f);
    EXPECT_EQ(BG_GetMaxSprintTime(&ps), 16383);
    // 1.5 x 1000 x 2 = 3000 lies under the cap and shows the weapon's scale at work.
    Dvar_SetFloatByName("player_sprintTime", 1.5f);
    EXPECT_EQ(BG_GetMaxSprintTime(&ps), 3000);
    // The weapon with scale 2 is still selected, yet neither it nor player_sprintTime counts now.
    // 740 is the default 0.74 seconds of vehicle_perk_boost_duration_seconds in milliseconds.
    ps.eFlags = EF_VEHICLE_ACTIVE;
    EXPECT_EQ(BG_GetMaxSprintTime(&ps), 740);
    ps.eFlags = 0;
    // An index without a table entry must be treated like a weapon without a definition: scale 1,
    // so 1.5 x 1000 = 1500.
    ps.weapon = 5000; // outside the table
    EXPECT_EQ(BG_GetMaxSprintTime(&ps), 1500);
    // The definition is about to go out of scope, while the table lives on into later tests. Only
    // EXPECT is used above, so a failed comparison cannot skip this line.
    bg_weaponDefs[3] = nullptr;
}

// The eye's height is the origin's plus the current view height, but at least the origin's plus 8.
// The player state is otherwise zero, so nothing else shifts the eye.
TEST_F(SharedDvarTest, TheEyeStandsAtViewHeightAndNeverBelowEightUnits)
{
    BG_RegisterDvars();
    playerState_s ps{};
    ps.origin[0] = 10.0f;
    ps.origin[2] = 100.0f;
    ps.viewHeightCurrent = 60.0f;
    float eye[3];
    BG_GetPlayerViewOrigin(&ps, eye, 0);
    // The sideways coordinate must come through unchanged, and the whole numbers used here are
    // exact in float, so no tolerance is needed.
    EXPECT_EQ(eye[0], 10.0f);
    EXPECT_EQ(eye[2], 160.0f);
    // 100 + 3 would put the eye at 103; the lower bound lifts it to 100 + 8 = 108.
    ps.viewHeightCurrent = 3.0f;
    BG_GetPlayerViewOrigin(&ps, eye, 0);
    EXPECT_EQ(eye[2], 108.0f);
}

// Types below ET_EVENTS have a name of their own. From ET_EVENTS on, the type carries an event
// number, and the answer is put together from the event's name and that number.
TEST(SharedNames, EntityTypesAndEventEntities)
{
    EXPECT_STREQ(BG_GetEntityTypeName(ET_GENERAL), "General");
    EXPECT_STREQ(BG_GetEntityTypeName(ET_MISSILE), "Missle");
    EXPECT_STREQ(BG_GetEntityTypeName(ET_ACTOR_CORPSE), "Actor corpse");
    // The number in brackets is the type minus ET_EVENTS, so the caller sees event 105 and not the
    // raw entity type.
    EXPECT_STREQ(BG_GetEntityTypeName(ET_EVENTS + static_cast<int>(EV_JUMP)), "Event EV_JUMP (105)");
    EXPECT_STREQ(BG_GetEntityTypeName(ET_EVENTS), "Event EV_NONE (0)");
    // Types from the wire that name no event get a name, not a read past the table.
    EXPECT_STREQ(BG_GetEntityTypeName(ET_EVENTS + static_cast<int>(EV_MAX_EVENTS)), "Event unknown (187)");
    // A negative type takes the same way out as an event number that is too high. The printed
    // number is again the type minus ET_EVENTS: -1 - 19 = -20.
    EXPECT_STREQ(BG_GetEntityTypeName(-1), "Event unknown (-20)");
}

// Event numbers index this table directly, so a name in the wrong place would label every event
// after it wrongly. The test checks the form of all the names, that they differ, and the position
// of chosen ones.
TEST(SharedNames, The187EventNamesInTheirOrder)
{
    // A set drops repeats, so two events sharing a name would bring the size below 187.
    std::set<std::string> unique;
    for (const char* name : eventnames)
    {
        // Has to stop the test before the next line, because building a std::string from a null
        // pointer is undefined.
        ASSERT_NE(name, nullptr);
        // With the start position 0, rfind can match only at the very beginning and returns 0
        // there; anywhere else it gives npos. It serves as a test for the prefix.
        EXPECT_EQ(std::string(name).rfind("EV_", 0), 0u) << name;
        unique.insert(name);
    }
    EXPECT_EQ(unique.size(), 187u);
    // Fixed points along the table: an entry inserted or removed shifts the later ones and shows
    // up at the next point. The landings run from 106 to 136 and the pain landings from 137 to
    // 167, 31 events each, so both ends of both runs are pinned.
    struct Row
    {
        int number;
        const char* name;
    } rows[] = {
        {0, "EV_NONE"},
        {8, "EV_STANCE_FORCE_STAND"},
        {22, "EV_RELOAD_ADDAMMO"},
        {33, "EV_FIRE_MELEE"},
        {36, "EV_WEAPON_BREAKING_DOWN"},
        {40, "EV_SWITCH_OFFHAND"},
        {52, "EV_BULLET_HIT_CLIENT_SMALL"},
        {105, "EV_JUMP"},
        {106, "EV_LANDING_DEFAULT"},
        {136, "EV_LANDING_TALLGRASS"},
        {137, "EV_LANDING_PAIN_DEFAULT"},
        {167, "EV_LANDING_PAIN_TALLGRASS"},
        {186, "EV_RELOAD_END_BUDDY"},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(eventnames[row.number], row.name) << row.number;
    // The enumeration is kept apart from the name table, so its numbers are checked as well: 186
    // is the last of 187, and 104 comes directly before EV_JUMP at 105.
    EXPECT_EQ(EV_RELOAD_END_BUDDY, 186);
    EXPECT_EQ(EV_FOOTSTEP_PRONE, 104);
}

// With zero ground tilt the function must give bit for bit what AngleVectors gives, hence the
// exact comparisons on all three axes.
TEST(SharedView, AxesWithoutGroundTiltAreThePlainAngleVectors)
{
    playerState_s ps{};
    // Angles outside one turn are used on purpose: 725 is two full turns and 5 degrees, and -400
    // is one turn back and another 40. They must reach the result without being rejected or
    // clamped.
    ps.viewangles[0] = 725.0f;
    ps.viewangles[1] = -400.0f;
    ps.viewangles[2] = 30.0f;
    float f[3], r[3], u[3], ef[3], er[3], eu[3];
    BG_GetPlayerViewDirection(&ps, f, r, u);
    AngleVectors(ps.viewangles, ef, er, eu);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(f[i], ef[i]);
        EXPECT_EQ(r[i], er[i]);
        EXPECT_EQ(u[i], eu[i]);
    }
}

// The view angles stay zero, so the view starts along x with z up. The tilt of 90 degrees carries
// forward to (0, 1, 0) and leaves up alone, since a yaw turns about the vertical.
TEST(SharedView, GroundTiltTurnsTheViewAxes)
{
    playerState_s ps{};
    ps.groundTiltAngles[1] = 90.0f; // a pure yaw tilt turns a view along x to one along y
    float f[3], u[3];
    // The right axis is not wanted here, and the null pointer for it must be accepted.
    BG_GetPlayerViewDirection(&ps, f, nullptr, u);
    // The sine and cosine of 90 degrees are not exact in float, so these results need a small
    // tolerance.
    EXPECT_NEAR(f[0], 0.0f, 1e-6f);
    EXPECT_NEAR(f[1], 1.0f, 1e-6f);
    EXPECT_NEAR(u[2], 1.0f, 1e-6f);
}

// The answer depends on both the entity type and the solid value: a script mover qualifies with
// solid 0, and either the other solid value or a type of actor or player turns it down.
TEST(SharedClip, OnlyModelledEntitiesClipAgainstTheirAnimatedModel)
{
    entityState_s es{};
    es.eType = ET_SCRIPTMOVER;
    EXPECT_TRUE(BG_ClipMoveToDobj(&es));
    es.solid = 0xFFFFFF;
    EXPECT_FALSE(BG_ClipMoveToDobj(&es));
    // Back to the value that passed for the script mover, so that the type alone can be the reason
    // for the refusals in the loop.
    es.solid = 0;
    for (int type : {ET_ACTOR, ET_PLAYER})
    {
        es.eType = type;
        EXPECT_FALSE(BG_ClipMoveToDobj(&es)) << type;
    }
}
} // namespace
