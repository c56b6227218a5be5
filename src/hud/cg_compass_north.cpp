// North and the level map from their config strings, and the compass heading that follows the view yaw
// on a damped spring rather than jumping.
#include "hud/cg_compass.h"

#include "cgame/cg_local.h"
#include "client/client.h"
#include "core/com_parse.h"
#include "core/q_angles.h"
#include "game/g_configstring_index.h"
#include "render/render.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace
{
// A number of a config string; text that reads as no finite number (an overflowing exponent, "nan")
// reads as 0, like a missing one, so no later product turns the compass into NaNs.
float ConfigNumber(const char* text)
{
    const double value = atof(text);
    return std::isfinite(value) && std::fabs(value) <= FLT_MAX ? static_cast<float>(value) : 0.0f;
}

// Into -180..180.
float WrapLag(float lag)
{
    return lag - 360.0f * std::floor(lag / 360.0f + 0.5f);
}

constexpr int COMPASS_RESET_MSEC = 500;
constexpr int COMPASS_STEP_MSEC = 5;
constexpr float COMPASS_SPRING = 1000.0f;
constexpr float COMPASS_DAMPING = 2.0f;
constexpr float COMPASS_OUTWARD_DAMPING = 3.5f;
constexpr float COMPASS_MAX_SPEED = 30000.0f;
} // namespace

void CG_NorthDirectionChanged(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[0];
    cgameGlob->compassNorthYaw = ConfigNumber(CL_GetConfigString(localClientNum, CS_NORTH_YAW));
    // The same single-precision forms as the server's north, so both sides agree to the bit.
    const float radians = cgameGlob->compassNorthYaw * 0.017453292f;
    cgameGlob->compassNorth[0] = cosf(radians);
    cgameGlob->compassNorth[1] = sinf(radians);
    CG_MiniMapChanged(localClientNum);
}

void CG_MiniMapChanged(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[0];
    const char* text = CL_GetConfigString(localClientNum, CS_MINIMAP);
    cgameGlob->compassMapMaterial = Material_RegisterHandle(Com_Parse(&text), 7);
    cgameGlob->compassMapUpperLeft[0] = ConfigNumber(Com_Parse(&text));
    cgameGlob->compassMapUpperLeft[1] = ConfigNumber(Com_Parse(&text));
    const float lowerRight[2] = {ConfigNumber(Com_Parse(&text)), ConfigNumber(Com_Parse(&text))};
    const float dx = lowerRight[0] - cgameGlob->compassMapUpperLeft[0];
    const float dy = lowerRight[1] - cgameGlob->compassMapUpperLeft[1];
    const float* north = cgameGlob->compassNorth;
    cgameGlob->compassMapWorldSize[0] = dx * north[1] - dy * north[0];
    cgameGlob->compassMapWorldSize[1] = -dx * north[0] - dy * north[1];
    // The layers divide by the size. Corners so far apart that their distance overflows are no map either.
    for (float& size : cgameGlob->compassMapWorldSize)
        if (size == 0.0f || !std::isfinite(size))
            size = 1000.0f;
}

void CG_UpdateCompassOrientation(int localClientNum)
{
    (void)localClientNum;
    cg_s* cgameGlob = &cgArray[0];
    const float target = AngleNormalize360(cgameGlob->refdefViewAngles[1] - cgameGlob->compassNorthYaw);
    // 64 bits: clocks far apart must not wrap into a short step.
    const long long elapsed = static_cast<long long>(cgameGlob->time) - cgameGlob->compassLastTime;
    if (cgameGlob->compassLastTime > cgameGlob->time || elapsed > COMPASS_RESET_MSEC)
    {
        cgameGlob->compassLastTime = cgameGlob->time;
        cgameGlob->compassYaw = target;
        cgameGlob->compassSpeed = 0.0f;
        return;
    }
    cgameGlob->compassLastTime = cgameGlob->time;
    float lag = WrapLag(cgameGlob->compassYaw - target);
    float speed = cgameGlob->compassSpeed;
    for (int remaining = static_cast<int>(elapsed); remaining > 0; remaining -= COMPASS_STEP_MSEC)
    {
        const float dt =
            static_cast<float>(remaining < COMPASS_STEP_MSEC ? remaining : COMPASS_STEP_MSEC) / 1000.0f;
        if (std::fabs(lag) < 0.25f && std::fabs(speed) < 1.0f)
        {
            cgameGlob->compassYaw = target;
            cgameGlob->compassSpeed = 0.0f;
            return;
        }
        lag = WrapLag(lag + speed * dt);
        if (lag > 0.0f)
            speed -= COMPASS_SPRING * dt;
        else if (lag < 0.0f)
            speed += COMPASS_SPRING * dt;
        speed -= COMPASS_DAMPING * dt * speed;
        // Moving away from the target brakes harder, and a slow drift stops.
        if (speed > 0.0f)
        {
            if (lag > 0.0f)
                speed -= COMPASS_OUTWARD_DAMPING * dt * speed;
            speed -= dt;
            if (speed < 0.0f)
                speed = 0.0f;
        }
        else
        {
            if (lag < 0.0f)
                speed -= COMPASS_OUTWARD_DAMPING * dt * speed;
            speed += dt;
            if (speed > 0.0f)
                speed = 0.0f;
        }
        if (speed > COMPASS_MAX_SPEED)
            speed = COMPASS_MAX_SPEED;
        else if (speed < -COMPASS_MAX_SPEED)
            speed = -COMPASS_MAX_SPEED;
    }
    cgameGlob->compassSpeed = speed;
    cgameGlob->compassYaw = AngleNormalize360(target + lag);
}
