// The wheels of a client vehicle that the wheeled model carries: their heights, spins, front yaws and
// surfaces into the pose record, and for a tank, the foliage it pushes and the wake it leaves on water.
#include "cgame/cg_vehicle_client.h"

#include "cgame/cg_explosions.h"
#include "core/q_angles.h"
#include "game_physics/phys_object.h"
#include "game_script/scr_const.h"
#include "render/r_foliage.h"
#include "vehicle/ferrox_vehicle.h"
#include "vehicle/veh_info.h"

#include <cmath>

namespace
{
constexpr float RAD2DEG_WHEEL = 57.2958f;
constexpr float WAKE_MIN_SPEED = 5.0f;
constexpr int WAKE_EFFECT = 4;
} // namespace

void CG_FerroxVehicleWheels(int localClientNum, centity_s* cent)
{
    FerroxVehicle* vehicle = cent->ferroxVeh;
    CEntVehicleInfo& pose = cent->pose.vehicle;
    const VehicleParameter* parameter = vehicle->m_parameter;
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i)
    {
        if (cent->vehicleInfo)
            cent->vehicleInfo->wheelSurfType[i] = vehicle->m_wheel_surf_types[i];
        const rigid_body_constraint_wheel* w = vehicle->get_slot_wheel(i);
        if (!w)
            continue;
        pose.ferroxWheelHeight[i] = w->m_wheel_displaced_center_dist - (parameter ? parameter->m_susp_adj : 0.0f);
        pose.ferroxWheelRotation[i] = w->m_wheel_pos * RAD2DEG_WHEEL;
        pose.ferroxWheelYaw[i] = 0.0f;
        if (i < 2 && !(vehicle->m_flags & FERROX_FLAG_TANK))
        {
            const float axis[3] = {w->m_b1_wheel_axis_loc[0], w->m_b1_wheel_axis_loc[1], w->m_b1_wheel_axis_loc[2]};
            float angles[3];
            vectoangles(axis, angles);
            pose.ferroxWheelYaw[i] = angles[1] - 90.0f;
        }
    }
    if (!(vehicle->m_flags & FERROX_FLAG_TANK))
        return;

    R_FoliageNotifyVehiclePosition(cent->pose.origin);
    if (!parameter || parameter->m_buoyancybox_min[0] == 0.0f)
        return;
    const bool inWater = vehicle->m_phys_user_data && vehicle->m_phys_user_data->underwater > 0;
    const float speed = std::fabs(vehicle->m_forward_vel);
    if (inWater && speed > WAKE_MIN_SPEED && !pose.wakeFx)
    {
        pose.wakeFx = CG_PlayPhysicsBoltedFX(localClientNum, cgMedia.physicsWaterEffects[WAKE_EFFECT],
                                             cent->nextState.number, scr_const.tag_wake);
    }
    else if (pose.wakeFx && (!inWater || speed >= WAKE_MIN_SPEED))
    {
        // The effect runs out by itself; a vehicle still moving fast gets a new wake on the next frame.
        pose.wakeFx = 0;
    }
}
