// Small vector helpers and look-ups that the vehicle body's movement and contact code share.
#pragma once

#include "vehicle/veh_local.h"

#include "core/q_angles.h"
#include "core/q_math.h"
#include "script/scr_vm.h"

namespace veh_body
{

inline float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline float LengthSq(const float* a)
{
    return Dot(a, a);
}

inline void Cross(const float* a, const float* b, float* out)
{
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline void Copy(const float* in, float* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

inline void Mad(const float* a, float s, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + s * b[i];
}

inline void Lerp(const float* from, const float* to, float frac, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = from[i] + frac * (to[i] - from[i]);
}

inline float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline float AngleNormalize180(float angle)
{
    return AngleDelta(angle, 0.0f);
}

inline const vehicle_info_t* Info(const gentity_s* ent)
{
    return VEH_GetVehicleInfo(ent->scr_vehicle->infoIdx);
}

inline bool IsWheeled(const vehicle_info_t* info)
{
    return info->type == VEH_WHEELS_4 || info->type == VEH_TANK;
}

// Whether the server's scripts run: not before their system has started, nor after its fatal error.
inline bool ScriptsRun()
{
    return Scr_IsSystemActive(1, SCRIPTINSTANCE_SERVER);
}

} // namespace veh_body
