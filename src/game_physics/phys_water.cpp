// The water state of physics objects as the props, vehicles and ragdolls read and set it, and the water's
// lift and drag on the part of an object under the surface of the world's water volumes.
#include "game_physics/phys_object.h"

#include "collision/cm_types.h"
#include "collision/collision.h"
#include "core/dvar.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_world.h"
#include "physics/rigid_body.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
bool WaterLogged(const PhysObjUserData& record)
{
    if (record.timeBuoyant == -1)
        return false;
    // In 64 bits, so that a long float time near the top of the range does not wrap into the past.
    const int64_t sinksAt = int64_t{record.timeBuoyant} + phys_maxFloatTime->current.integer;
    return sinksAt < physGlob->timeLastUpdate;
}

bool InWater(float x, float y, float z)
{
    const float p[3] = {x, y, z};
    return (CM_PointContents(p, 0) & CONTENTS_WATER) != 0;
}

// How much of the object's height is under the water's surface, 0 to 1: its lowest and highest points
// (the box of its shape turned with the body, about the body's origin, which is the box's centre) tested
// against the water's contents, and between them the surface found by a trace down.
float SubmergedFraction(const PhysObjUserData& record)
{
    if (!cm.isInUse || !cm.numLeafs)
        return 0.0f;
    const math::Mat43& m = record.body->m_mat;
    float half = 0.0f;
    if (const gjk_base_t* geom = record.m_gjk_geom)
    {
        const math::Dir3 size = geom->m_aabb_mx_loc - geom->m_aabb_mn_loc;
        if (size[0] >= 0.0f && size[1] >= 0.0f && size[2] >= 0.0f)
            half = 0.5f * ((std::fabs(m.x[2]) * size[0] + std::fabs(m.y[2]) * size[1]) +
                           std::fabs(m.z[2]) * size[2]);
    }
    const float x = m.w.GetX();
    const float y = m.w.GetY();
    const float bottom = m.w.GetZ() - half;
    const float top = m.w.GetZ() + half;
    if (!InWater(x, y, bottom))
        return 0.0f;
    if (half <= 0.0f || InWater(x, y, top))
        return 1.0f;
    const float start[3] = {x, y, top};
    const float end[3] = {x, y, bottom};
    float hit[3];
    if (!CM_TracePointDown(start, end, CONTENTS_WATER, SURF_TYPE_MASK, hit, nullptr))
        return 1.0f;
    return std::clamp((hit[2] - bottom) / (top - bottom), 0.0f, 1.0f);
}
} // namespace

void Phys_ObjWaterStep(PhysObjUserData& record, float dt, const math::Dir3& moment)
{
    const float fraction = SubmergedFraction(record);
    if (fraction <= 0.0f)
    {
        record.underwater = 0;
        return;
    }
    record.underwater = 1;
    // Its float begins as it first meets the water; the props keep the time of those that never sink.
    if (record.timeBuoyant == -1)
        record.timeBuoyant = physGlob->timeLastUpdate;
    rigid_body* body = record.body;
    const float mass = 1.0f / body->m_inv_mass;
    // A water-logged object has lost its lift and goes down under its weight.
    if (!WaterLogged(record))
        body->m_force_sum +=
            math::Dir3(0.0f, 0.0f, static_cast<float>(record.buoyancy) * fraction * dt * mass);
    body->m_force_sum += (phys_waterDragLinear->current.value * fraction * dt * mass) * body->m_t_vel;
    body->m_torque_sum += (phys_waterDragAngular->current.value * fraction * dt) * moment;
}

int Phys_ObjUnderWater(int id) { return Phys_GetUserData(id)->underwater > 0 ? 1 : 0; }

int Phys_ObjGetTimeBuoyant(int id) { return Phys_GetUserData(id)->timeBuoyant; }

void Phys_ObjSetTimeBuoyant(int id, int time) { Phys_GetUserData(id)->timeBuoyant = time; }

bool Phys_ObjIsWaterLogged(int id)
{
    return WaterLogged(*Phys_GetUserData(id));
}

void Phys_ObjSetWaterLogged(int id)
{
    PhysObjUserData* record = Phys_GetUserData(id);
    record->timeBuoyant = 1;
    record->underwater = 0;
}

void Phys_ObjSetGravityScale(int id, float scale)
{
    Phys_GetUserData(id)->body->m_gravity_acc_vec =
        math::Dir3(0.0f, 0.0f, phys_gravity->current.value * scale);
}

void Phys_ObjSetBuoyancy(int id, float scale)
{
    // Toward zero; a product beyond the int range saturates instead of being undefined, and no number is 0.
    const float value = phys_gravity->current.value * -scale;
    int buoyancy;
    if (std::isnan(value))
        buoyancy = 0;
    else if (value >= 2147483648.0f)
        buoyancy = std::numeric_limits<int>::max();
    else if (value <= -2147483648.0f)
        buoyancy = std::numeric_limits<int>::min();
    else
        buoyancy = static_cast<int>(value);
    Phys_GetUserData(id)->buoyancy = buoyancy;
}
