// What every compass layer shares: the rectangle it covers, the fade of the in-play compass, world
// positions on the compass and their pull to its edge, the icon sizes and the marker radius.
#include "hud/cg_compass.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_main.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "hud/cg_hud_fade.h"

#include <cmath>

namespace
{
// The compass radius in virtual units at compassSize 1, whatever the item's rectangle.
constexpr double COMPASS_RADIUS = 43.75;

[[noreturn]] void CompassSizeError()
{
    // Com_Error with ERR_FATAL does not come back; the builtin after it tells the compiler so,
    // which lets callers divide by the sizes they checked without a return of their own.
    Com_Error(ERR_FATAL, PLAIN_TEXT "Compass ownerdraw had width or height of 0");
    __builtin_unreachable();
}

// Scales c along its own direction so that the component comp lies within half.
void PullIn(float* c, int comp, float half)
{
    // The caller has already found c[comp] outside half, so it is not 0 and the division holds.
    // With c = (60, 30), comp 0 and half 40 the scale is 40/60, which gives (40, 20): the
    // direction from the centre is kept.
    const float scale = (c[comp] > 0.0f ? half : -half) / c[comp];
    c[0] *= scale;
    c[1] *= scale;
}

// In split screen an icon on the partial compass shrinks twice, by its own element scale and then
// by the scale of the whole compass. Sizes on the full map stay as they are.
void ApplyElementScale(CompassType compassType, float* w, float* h)
{
    if (compassType != COMPASS_TYPE_PARTIAL || !CL_IsRenderingSplitScreen())
        return;
    *w *= cg_hudSplitscreenCompassElementScale->current.value;
    *h *= cg_hudSplitscreenCompassElementScale->current.value;
    CG_ApplySplitScreenCompassScale(compassType, nullptr, nullptr, w, h);
}
} // namespace

bool CG_IsSelectingLocation(int localClientNum)
{
    (void)localClientNum;
    // The state is read from entry 0 whatever client is asked for.
    return cgArray[0].predictedPlayerState.locationSelectionInfo != 0;
}

float CG_GetHudAlphaCompass(int localClientNum)
{
    return CG_FadeCompass(localClientNum, cgArray[0].compassFadeTime, COMPASS_TYPE_PARTIAL);
}

float CG_FadeCompass(int localClientNum, int displayStartTime, CompassType compassType)
{
    // This comes before the fade call, so neither the start time nor the fade variable matters to
    // the full map.
    if (compassType == COMPASS_TYPE_FULL)
        return 1.0f;
    // The variable is in seconds; adding 0.5 before the floor rounds to the nearest millisecond,
    // so 1.5 becomes 1500.
    return CG_FadeHudMenu(localClientNum, hud_fade_compass, displayStartTime,
                          static_cast<int>(std::floor(0.5f + 1000.0f * hud_fade_compass->current.value)));
}

void CG_CompassCalcDimensions(CompassType compassType, const cg_s* cgameGlob, const rectDef_s* parentRect,
                              const rectDef_s* rect, float* x, float* y, float* w, float* h)
{
    // The partial compass takes its item's rectangle as it is and does not use parentRect; the
    // full map below adds the parent's origin.
    if (compassType == COMPASS_TYPE_PARTIAL)
    {
        *x = rect->x;
        *y = rect->y;
        *w = rect->w * compassSize->current.value;
        *h = rect->h * compassSize->current.value;
        CG_ApplySplitScreenCompassScale(compassType, x, y, w, h);
        // Tested after both scales, so a scale variable of 0 ends here just as an empty rectangle
        // does.
        if (*w <= 0.0f || *h <= 0.0f)
            CompassSizeError();
        return;
    }
    // Has to come before the aspect division below, which needs a height above 0.
    if (rect->w <= 0.0f || rect->h <= 0.0f)
        CompassSizeError();
    const float baseX = parentRect->x + rect->x;
    const float baseY = parentRect->y + rect->y;
    const float rectAspect = rect->w / rect->h;
    const float mapAspect = cgameGlob->compassMapWorldSize[0] / cgameGlob->compassMapWorldSize[1];
    // The map keeps its world proportions and is centred in the spare space. A map twice as wide
    // as high in a 200 x 200 rectangle gets w = 200 and h = 200 * 1 / 2 = 100, and starts 50 below
    // the top.
    if (mapAspect > rectAspect)
    {
        *w = rect->w;
        *h = rect->h * rectAspect / mapAspect;
        *x = baseX;
        *y = baseY + rect->h * 0.5f - *h * 0.5f;
    }
    else
    {
        *h = rect->h;
        *w = rect->w * mapAspect / rectAspect;
        *x = baseX + rect->w * 0.5f - *w * 0.5f;
        *y = baseY;
    }
    // The border is held to a quarter of each side, so at least half of each side is left for the
    // map. For 200 x 100 and a border of 40 the height limits it to 25, which leaves 150 x 50.
    float border = cg_hudMapBorderWidth->current.value;
    if (border > *w * 0.25f)
        border = *w * 0.25f;
    if (border > *h * 0.25f)
        border = *h * 0.25f;
    *x += border;
    *y += border;
    *w -= 2.0f * border;
    *h -= 2.0f * border;
}

void CG_ApplySplitScreenCompassScale(CompassType compassType, float* x, float* y, float* w, float* h)
{
    if (compassType != COMPASS_TYPE_PARTIAL || !CL_IsRenderingSplitScreen())
        return;
    // The position is scaled with the size, so the compass moves toward the virtual origin as it
    // shrinks. Callers that only size an icon pass null for x and y; w and h are required.
    const float scale = cg_hudSplitscreenCompassScale->current.value;
    if (x)
        *x *= scale;
    if (y)
        *y *= scale;
    *w *= scale;
    *h *= scale;
}

bool CG_WorldPosToCompass(CompassType compassType, const cg_s* cgameGlob, const rectDef_s* layerRect,
                          const float* upVector, const float* centerPos, const float* worldPos,
                          float* compassPos, float* clampedPos)
{
    float p[2];
    if (compassType == COMPASS_TYPE_PARTIAL)
    {
        // The layer's height stands for compassMaxRange world units, and the same scale serves
        // both axes, so distances are not distorted in a layer that is not square.
        const float scale = layerRect->h / compassMaxRange->current.value;
        const float d[2] = {scale * (worldPos[0] - centerPos[0]), scale * (worldPos[1] - centerPos[1])};
        // Turns the offset so that upVector, a unit vector, points up the screen. With up = (1,
        // 0), an offset of (10, 0) gives (0, -10), straight up, and (0, 10) gives (-10, 0), to the
        // left.
        p[0] = upVector[1] * d[0] - upVector[0] * d[1];
        p[1] = -upVector[1] * d[1] - upVector[0] * d[0];
    }
    else
    {
        // The full map uses neither upVector nor centerPos: it measures east and south from the
        // map's upper left corner, as fractions of the world size. A point three quarters of the
        // way east on a layer 200 wide lies (0.75 - 0.5) * 200 = 50 right of the centre.
        const float d[2] = {worldPos[0] - cgameGlob->compassMapUpperLeft[0],
                            worldPos[1] - cgameGlob->compassMapUpperLeft[1]};
        const float* n = cgameGlob->compassNorth;
        const float east = n[1] * d[0] - n[0] * d[1];
        const float south = -n[1] * d[1] - n[0] * d[0];
        p[0] = (east / cgameGlob->compassMapWorldSize[0] - 0.5f) * layerRect->w;
        p[1] = (south / cgameGlob->compassMapWorldSize[1] - 0.5f) * layerRect->h;
    }
    bool clamped = false;
    // With a null clampedPos or a negative layer size nothing is pulled in and the result is
    // false, even for a position outside.
    if (clampedPos && layerRect->w >= 0.0f && layerRect->h >= 0.0f)
    {
        float c[2] = {p[0], p[1]};
        const float halfW = layerRect->w * 0.5f;
        const float halfH = layerRect->h * 0.5f;
        if (c[0] > halfW || c[0] < -halfW)
        {
            PullIn(c, 0, halfW);
            clamped = true;
        }
        // The second pull only shortens the vector, so the width limit still holds after it. In a
        // 100 x 60 layer (100, 80) becomes (50, 40), then (37.5, 30).
        if (c[1] > halfH || c[1] < -halfH)
        {
            PullIn(c, 1, halfH);
            clamped = true;
        }
        clampedPos[0] = c[0];
        clampedPos[1] = c[1];
    }
    if (compassPos)
    {
        compassPos[0] = p[0];
        compassPos[1] = p[1];
    }
    return clamped;
}

void CG_CompassUpYawVector(const cg_s* cgameGlob, float* yawVector)
{
    // A rotating compass has the player's view yaw at the top; a fixed one has the map's north.
    if (compassRotation->current.enabled)
    {
        YawVectors2D(cgameGlob->refdefViewAngles[1], yawVector, nullptr);
        return;
    }
    yawVector[0] = cgameGlob->compassNorth[0];
    yawVector[1] = cgameGlob->compassNorth[1];
}

void CalcCompassPointerSize(CompassType compassType, float* w, float* h)
{
    // Only the partial compass follows compassSize; the full map has icon sizes of its own.
    if (compassType == COMPASS_TYPE_PARTIAL)
    {
        *w = compassObjectiveWidth->current.value * compassSize->current.value;
        *h = compassObjectiveHeight->current.value * compassSize->current.value;
    }
    else
    {
        *w = compassObjectiveIconWidth->current.value;
        *h = compassObjectiveIconHeight->current.value;
    }
    ApplyElementScale(compassType, w, h);
}

void CalcCompassFriendlySize(CompassType compassType, float* w, float* h)
{
    if (compassType == COMPASS_TYPE_PARTIAL)
    {
        *w = compassFriendlyWidth->current.value * compassSize->current.value;
        *h = compassFriendlyHeight->current.value * compassSize->current.value;
    }
    else
    {
        *w = cg_hudMapFriendlyWidth->current.value;
        *h = cg_hudMapFriendlyHeight->current.value;
    }
    ApplyElementScale(compassType, w, h);
}

void CG_CalcCompassPointerRadius(float* radius, float distance)
{
    // A linear map from distance to a fraction of the compass radius: the minimum range gives
    // minRadius and the maximum gives 1. With ranges 100 and 1100 and minRadius 0.2, a distance of
    // 600 gives 0.5 * 0.8 + 0.2 = 0.6, or 26.25 units at compassSize 1.
    const float minRange = compassMinRange->current.value;
    const float range = compassMaxRange->current.value - minRange;
    // With no span between the ranges every marker sits at the centre.
    if (range == 0.0f)
    {
        *radius = 0.0f;
        return;
    }
    const float minRadius = compassMinRadius->current.value;
    *radius = (distance - minRange) / range * (1.0f - minRadius) + minRadius;
    CG_CompassApplyPointerRadiusScale(radius);
}

void CG_CompassApplyPointerRadiusScale(float* radius)
{
    *radius = static_cast<float>(COMPASS_RADIUS * compassSize->current.value * *radius);
}
