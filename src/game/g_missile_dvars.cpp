// The missiles' tuning console variables and debug switches; the missile code reads them through these
// pointers every frame, so a change takes effect on the next one.
#include "game/g_missile.h"

#include "core/dvar.h"
#include "game/g_dvars.h"

#include <cfloat>

// Registers the missiles' adjustable numbers and debug switches and keeps each returned handle in
// a global pointer. These pointers are null until their registering function has run. The guidance
// code reads the tuning pointers without a null test, so G_RegisterMissileDvars has to run before
// a missile is steered; only the debug text switch is tested first. Several javelin values come in
// pairs, Direct and Top, and the rocket's flightMode picks which one of a pair applies.
const dvar_s* missileHellfireMaxSlope;
const dvar_s* missileHellfireUpAccel;
const dvar_s* missileJavClimbHeightDirect;
const dvar_s* missileJavClimbHeightTop;
const dvar_s* missileJavClimbAngleDirect;
const dvar_s* missileJavClimbAngleTop;
const dvar_s* missileJavClimbCeilingDirect;
const dvar_s* missileJavClimbCeilingTop;
const dvar_s* missileJavTurnRateDirect;
const dvar_s* missileJavTurnRateTop;
const dvar_s* missileJavAccelClimb;
const dvar_s* missileJavAccelDescend;
const dvar_s* missileJavSpeedLimitClimb;
const dvar_s* missileJavSpeedLimitDescend;
const dvar_s* missileJavTurnDecel;
const dvar_s* missileJavClimbToOwner;
const dvar_s* missileWaterMaxDepth;
const dvar_s* missileMolotovBlobNum;
const dvar_s* missileMolotovBlobTime;
const dvar_s* missileDebugDraw;
const dvar_s* missileDebugText;
const dvar_s* missileDebugAttractors;

namespace
{
// Flag given to every tuning variable below; the debug switches pass 0 instead.
constexpr uint16_t CHEAT = 0x80;
} // namespace

void G_RegisterMissileDvars()
{
    // Caps the climb rate as a share of horizontal speed: at 0.5, a missile moving 1000 units/s
    // over the ground is allowed to climb at 500 at most.
    missileHellfireMaxSlope =
        Dvar_RegisterFloat("missileHellfireMaxSlope", 0.5f, 0.0f, FLT_MAX, CHEAT,
                           "This limits how steeply the hellfire missile can turn upward when climbing");
    // Used as the upper bound of the hellfire's vertical steering, so the minimum of 0.1 keeps
    // some upward steering possible.
    missileHellfireUpAccel = Dvar_RegisterFloat("missileHellfireUpAccel", 1000.0f, 0.1f, FLT_MAX, CHEAT,
                                                "The rate at which the hellfire missile curves upward");
    missileJavClimbHeightDirect = Dvar_RegisterFloat(
        "missileJavClimbHeightDirect", 10000.0f, 0.0f, FLT_MAX, CHEAT,
        "In direct-fire mode, how far above the target the rocket will aim for when climbing.");
    missileJavClimbHeightTop = Dvar_RegisterFloat(
        "missileJavClimbHeightTop", 15000.0f, 0.0f, FLT_MAX, CHEAT,
        "In top-fire mode, how far above the target the rocket will aim for when climbing.");
    // The angle is measured from the vertical through the rocket, 0 with the target straight below
    // and 90 with it level. A rocket 1000 above and 3000 away along its heading sees about 72
    // degrees: under 85, so a direct climb may end, but not yet under the 50 of top mode.
    missileJavClimbAngleDirect = Dvar_RegisterFloat("missileJavClimbAngleDirect", 85.0f, 0.0f, FLT_MAX, CHEAT,
                                                    "In direct-fire mode, the minimum angle between the "
                                                    "rocket and target until the rocket stops climbing.  "
                                                    "Smaller angles make for higher climbs.");
    missileJavClimbAngleTop = Dvar_RegisterFloat(
        "missileJavClimbAngleTop", 50.0f, 0.0f, FLT_MAX, CHEAT,
        "In top-fire mode, the minimum angle between the rocket and target until the rocket stops climbing.  "
        "Smaller angles make for higher climbs.");
    missileJavClimbCeilingDirect =
        Dvar_RegisterFloat("missileJavClimbCeilingDirect", 0.0f, 0.0f, FLT_MAX, CHEAT,
                           "In direct-fire mode, how high the missile needs to reach before it descends.");
    missileJavClimbCeilingTop =
        Dvar_RegisterFloat("missileJavClimbCeilingTop", 3000.0f, 0.0f, FLT_MAX, CHEAT,
                           "In top-fire mode, how high the missile needs to reach before it descends.");
    // Guidance works in steps of 0.05 s, so 60 per second allows a turn of 3 per step, and the 100
    // of top mode allows 5.
    missileJavTurnRateDirect =
        Dvar_RegisterFloat("missileJavTurnRateDirect", 60.0f, 0.0f, FLT_MAX, CHEAT,
                           "In direct-fire mode, how sharp the rocket can turn, in angles/sec.");
    missileJavTurnRateTop =
        Dvar_RegisterFloat("missileJavTurnRateTop", 100.0f, 0.0f, FLT_MAX, CHEAT,
                           "In top-fire mode, how sharp the rocket can turn, in angles/sec.");
    // Adds 15 units/s per step while climbing, against 150 per step for the descent value. Going
    // from the climb limit of 1000 to the descent limit of 6000 thus takes 34 steps, about 1.7 s.
    missileJavAccelClimb = Dvar_RegisterFloat("missileJavAccelClimb", 300.0f, 0.0f, FLT_MAX, CHEAT,
                                              "Rocket acceleration when climbing.");
    missileJavAccelDescend = Dvar_RegisterFloat("missileJavAccelDescend", 3000.0f, 0.0f, FLT_MAX, CHEAT,
                                                "Rocket acceleration when descending towards target.");
    missileJavSpeedLimitClimb = Dvar_RegisterFloat("missileJavSpeedLimitClimb", 1000.0f, 0.0f, FLT_MAX, CHEAT,
                                                   "Rocket's speed limit when climbing.");
    missileJavSpeedLimitDescend =
        Dvar_RegisterFloat("missileJavSpeedLimitDescend", 6000.0f, 0.0f, FLT_MAX, CHEAT,
                           "Rocket's speed limit when descending towards target.");
    // Share of the speed lost in a step that needs a half turn; smaller turns lose proportionally
    // less. The maximum of 1 matters: anything larger could make the speed factor negative and
    // reverse the rocket.
    missileJavTurnDecel = Dvar_RegisterFloat("missileJavTurnDecel", 0.05f, 0.0f, 1.0f, CHEAT, "");
    // How far, in units, the climb point of direct mode is moved from the target towards the
    // owner. Top mode doesn't use it.
    missileJavClimbToOwner = Dvar_RegisterFloat("missileJavClimbToOwner", 700.0f, 0.0f, FLT_MAX, CHEAT, "");
    missileWaterMaxDepth = Dvar_RegisterFloat(
        "missileWaterMaxDepth", 60.0f, 0.0f, FLT_MAX, CHEAT,
        "If a missile explodes deeper under water than this, they explosion effect/sound will not play.");
    missileMolotovBlobNum = Dvar_RegisterInt("missileMolotovBlobNum", 5, 1, 10, CHEAT,
                                             "The number of fire blobs a molotov should spawn on impact, "
                                             "these count against the server entities.");
    missileMolotovBlobTime = Dvar_RegisterFloat("missileMolotovBlobTime", 2.0f, 0.1f, 10.0f, CHEAT,
                                                "The life time of a molotov fire blob in seconds.");
}

void G_RegisterMissileDebugDvars()
{
    missileDebugDraw = Dvar_RegisterBool("missileDebugDraw", false, 0, "Draw guided missile trajectories.");
    missileDebugText =
        Dvar_RegisterBool("missileDebugText", false, 0, "Print debug missile info to console.");
    missileDebugAttractors = Dvar_RegisterBool(
        "missileDebugAttractors", false, 0,
        "Draw the attractors and repulsors.  Attractors are green, and repulsors are yellow.");
}
