// Scripted planes: the curve from the plane's pose through its goals, the flight along it at a speed
// that ramps to the scripted one with the nose along the curve and a bank into turns, the barrel roll,
// and the straight flight once the curve has ended.
#include "vehicle/veh_body_local.h"

#include "core/com_print.h"
#include "core/curve_manager.h"
#include "core/dvar.h"
#include "game/g_scr_entry.h"
#include "game_script/scr_const.h"

#include <cmath>

using namespace veh_body;

namespace
{

constexpr float tweaker = 0.9f; // shortens the goal segments' times against the two lead-in segments
constexpr float PLANE_LEAD_FRAC1 = 0.05f;
constexpr float PLANE_LEAD_FRAC2 = 0.1f;
constexpr float PLANE_LEAD_TIME = 0.1f;
constexpr float PLANE_CURVE_TIME_EXTRA = 0.2f;
constexpr float PLANE_BANK_START = 0.2f; // share of the curve flown level before the bank follows turns
constexpr float PLANE_BANK_STEP = 1.0f;  // degrees of bank per think
constexpr float PLANE_BANK_SLACK = 2.0f;

float Distance(const float* a, const float* b)
{
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return I_sqrt(LengthSq(d));
}

// The bank follows the turn a degree a think and stays once the turn is over.
void VEH_UpdatePlaneBank(vehicle_physic_t& phys)
{
    const float yawDiff = phys.prevAngles[YAW] - phys.angles[YAW];
    const float prevRoll = phys.prevAngles[ROLL];
    float& roll = phys.angles[ROLL];
    if (std::fabs(2.0f * yawDiff - prevRoll) <= PLANE_BANK_SLACK)
        return;
    if (yawDiff > 0.0f && roll <= phys.maxRollAngle)
        roll += PLANE_BANK_STEP;
    else if (yawDiff < 0.0f && roll >= -phys.maxRollAngle)
        roll -= PLANE_BANK_STEP;
}

void VEH_EndPlaneCurve(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    veh->moveState = VEH_MOVESTATE_PLANE_FREE;
    cCurveManager::FreeCurve(veh->phys.curveID);
    veh->phys.curveTime = 0.0f;
    veh->phys.curveID = -1;
    if (ScriptsRun())
        Scr_Notify(ent, scr_const.curve_end, 0);
}

} // namespace

void VEH_GenerateCurveForPlane(gentity_s* ent, float goals[][3], int numGoals, const float*)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    vehicle_physic_t& phys = veh->phys;
    const float d = Distance(phys.origin, goals[0]);
    float forward[3];
    AngleVectors(phys.angles, forward, nullptr, nullptr);

    const int id = cCurveManager::GetFreeCurve();
    phys.curveID = id;
    phys.curveStep = Dvar_GetFloat("g_vehiclePlaneCurveTime") + PLANE_CURVE_TIME_EXTRA;

    // Two short lead-in segments have the curve leave along the plane's heading.
    float lead1[3];
    float lead2[3];
    Mad(phys.origin, PLANE_LEAD_FRAC1 * d, forward, lead1);
    Mad(phys.origin, PLANE_LEAD_FRAC2 * d, forward, lead2);
    cCurveManager::AddNodeToCurve(id, phys.origin, 0.0f);
    cCurveManager::AddNodeToCurve(id, lead1, PLANE_LEAD_TIME);
    cCurveManager::AddNodeToCurve(id, lead2, PLANE_LEAD_TIME);
    // The goal segments are timed at the scripted speed; without one (a plane told to come to rest)
    // at the plane's own, or at one unit a second, so that no segment's time is unbounded.
    float timeSpeed = veh->manualSpeed;
    if (!(timeSpeed > 0.0f))
        timeSpeed = veh->speed > 0.0f ? veh->speed : 1.0f;
    const float* prev = lead2;
    for (int i = 0; i < numGoals; ++i)
    {
        cCurveManager::AddNodeToCurve(id, goals[i], tweaker * Distance(prev, goals[i]) / timeSpeed);
        prev = goals[i];
    }
    cCurveManager::BuildCurve(id);
    phys.curveLength = cCurveManager::GetCurveLength(id);
}

void VEH_UpdatePlaneOnCurve(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    vehicle_physic_t& phys = veh->phys;
    const int id = phys.curveID;
    float newSpeed, accelMax;
    VEH_GetNewSpeedAndAccel(veh, VEH_THINK_STEP, 0, 1.0f, &newSpeed, &accelMax);
    const float frameDist = VEH_THINK_STEP * newSpeed;

    // Search ahead a step at a time until the straight distances add up to this think's travel.
    const float oldTime = phys.curveTime;
    float t = oldTime;
    float sum = 0.0f;
    bool done = !(phys.timeStep > 0.0f);
    float prev[3];
    Copy(phys.origin, prev);
    while (!done && sum < frameDist)
    {
        t += phys.timeStep;
        if (!(t <= 1.0f))
        {
            t = 1.0f;
            done = true;
        }
        float p[3];
        cCurveManager::GetPos(id, t, p);
        sum += Distance(prev, p);
        Copy(p, prev);
    }
    // A search that covered no distance (a curve without length, or no speed) leaves the plane where
    // it is: there is nothing to scale the fraction by.
    const bool moved = sum > 0.0f;
    if (moved)
        phys.curveTime = oldTime + (t - oldTime) * frameDist / sum;
    if (phys.curveTime + phys.timeStep > 1.0f)
    {
        done = true;
        if (moved)
            phys.curveTime = 1.0f - phys.timeStep;
    }

    Copy(phys.angles, phys.prevAngles);
    float dir[3];
    bool haveDir = false;
    if (moved)
    {
        cCurveManager::GetPos(id, phys.curveTime, phys.origin);
        float ahead[3];
        cCurveManager::GetPos(id, phys.curveTime + phys.timeStep, ahead);
        for (int i = 0; i < 3; ++i)
            dir[i] = ahead[i] - phys.origin[i];
        if (Vec3NormalizeTo(dir, dir) > 0.0f)
        {
            float angles[3];
            vectoangles(dir, angles);
            phys.angles[PITCH] = angles[PITCH];
            phys.angles[YAW] = angles[YAW];
            haveDir = true;
        }
    }
    if (!haveDir)
        AngleVectors(phys.angles, dir, nullptr, nullptr);

    if (veh->hasGoalRoll != 0.0f)
        VEH_UpdatePlaneRoll(ent);
    else if (phys.curveTime > PLANE_BANK_START)
        VEH_UpdatePlaneBank(phys);

    veh->speed = newSpeed;
    for (int i = 0; i < 3; ++i)
        phys.vel[i] = dir[i] * newSpeed;

    if (phys.curveTime + phys.timeStep >= 1.0f || done)
        VEH_EndPlaneCurve(ent);
}

void VEH_UpdatePlaneRoll(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    if (Info(ent)->type != VEH_PLANE)
        Com_Error(ERR_DROP, PLAIN_TEXT "Vehicle type has to be plane to set Roll. \n");
    if (!(veh->flags & VEH_FLAG_GOAL_MOVE) ||
        (veh->moveState != VEH_MOVESTATE_PLANE_ONCURVE && veh->moveState != VEH_MOVESTATE_PLANE_FREE))
        Com_Error(ERR_DROP, PLAIN_TEXT "Can not set roll on non moving plane. \n");
    veh->currentRollTime += VEH_THINK_STEP;
    // A roll given no time is over at once.
    const float frac = veh->goalRollTime > 0.0f ? veh->currentRollTime / veh->goalRollTime : 1.0f;
    // Fast at first, slowing toward the end.
    veh->phys.angles[ROLL] = AngleNormalize360(veh->goalRoll * sinf(90.0f * frac * DEG2RAD_F));
    if (veh->currentRollTime >= veh->goalRollTime)
        veh->hasGoalRoll = 0.0f;
}

void VEH_UpdatePlaneFree(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    vehicle_physic_t& phys = veh->phys;
    float dir[3];
    Vec3NormalizeTo(phys.vel, dir);
    Mad(phys.origin, VEH_THINK_STEP * veh->speed, dir, phys.origin);
    // A roll started after the curve ended runs here; the heading stays.
    if (veh->hasGoalRoll != 0.0f)
        VEH_UpdatePlaneRoll(ent);
}
