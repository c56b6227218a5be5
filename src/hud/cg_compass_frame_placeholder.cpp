// The compass frame's variables, fade, layer rectangle, icon sizes and pointer radius as the compass
// layers of the objectives and markers need them, until the compass frame is built: the same arithmetic,
// registering only the variables those layers read.
#include "hud/cg_compass_frame_services.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_main.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "hud/cg_hud_fade.h"

#include <cfloat>
#include <cmath>

// Registers the settings that the objective and marker layers read, and turns them into the fade,
// rectangle, icon sizes and pointer radius those layers draw with. CG_CompassRegisterDvars has to
// run first, since the other functions dereference the pointers it fills without checking them.
// The compass type then selects the rules: the partial compass follows compassSize, while the full
// map is fitted to the world's aspect ratio and uses sizes of its own. Results come back through
// output pointers, and nothing is cached, so a changed setting takes effect on the next call.
const dvar_s* compassSize;
const dvar_s* compassMinRange;
const dvar_s* compassMinRadius;
const dvar_s* compassSoundPingFadeTime;
const dvar_s* compassFriendlyWidth;
const dvar_s* compassFriendlyHeight;
const dvar_s* compassRotation;
const dvar_s* compassTickertapeStretch;
const dvar_s* compassObjectiveWidth;
const dvar_s* compassObjectiveHeight;
const dvar_s* compassObjectiveMaxRange;
const dvar_s* compassObjectiveMinAlpha;
const dvar_s* compassObjectiveNumRings;
const dvar_s* compassObjectiveRingTime;
const dvar_s* compassObjectiveRingSize;
const dvar_s* compassObjectiveIconWidth;
const dvar_s* compassObjectiveIconHeight;
const dvar_s* compassObjectiveNearbyDist;
const dvar_s* compassObjectiveDetailDist;
const dvar_s* compassObjectiveMinHeight;
const dvar_s* compassObjectiveMaxHeight;
const dvar_s* compassPartialType;
const dvar_s* compassShowEnemies;
const dvar_s* compassIconTankWidth;
const dvar_s* compassIconTankHeight;
const dvar_s* compassIconOtherVehWidth;
const dvar_s* compassIconOtherVehHeight;
const dvar_s* cg_hudMapFriendlyWidth;
const dvar_s* cg_hudMapFriendlyHeight;
const dvar_s* cg_hudMapBorderWidth;

namespace
{
// Shortens registration for floats that may be anything from 0 to FLT_MAX and carry no flags. A
// variable that needs another limit or a flag has to call Dvar_RegisterFloat directly.
const dvar_s* Size(const char* name, float value, const char* description)
{
    return Dvar_RegisterFloat(name, value, 0.0f, FLT_MAX, 0, description);
}
} // namespace

// Names, defaults, limits and flags match the rows in cg_compass_dvars.cpp, so a change to one of
// them belongs in both places.
void CG_CompassRegisterDvars()
{
    COM_TRACE_CALL();
    compassSize = Size("compassSize", 1.0f, "Scale the compass");
    // This pointer is not defined here but comes from the game's own variables, which is why it is
    // missing from the list above.
    compassMaxRange = Dvar_RegisterFloat(
        "compassMaxRange", 3500.0f, 0.0001f, FLT_MAX, 0x1080,
        "The maximum range from the player in world space that objects will be shown on the compass");
    compassMinRange = Dvar_RegisterFloat(
        "compassMinRange", 0.0001f, 0.0001f, FLT_MAX, 0,
        "The minimum range from the player in world space that objects will appear on the compass");
    compassMinRadius =
        Dvar_RegisterFloat("compassMinRadius", 0.0001f, 0.0001f, FLT_MAX, 0,
                           "The minimum radius from the center of the compass that objects will appear.");
    compassSoundPingFadeTime =
        Dvar_RegisterFloat("compassSoundPingFadeTime", 2.0f, 0.0f, 10.0f, 0x80,
                           "The time in seconds for the sound overlay on the compass to fade");
    compassFriendlyWidth =
        Size("compassFriendlyWidth", 10.0f, "The size of the friendly icon on the compass");
    compassFriendlyHeight =
        Size("compassFriendlyHeight", 10.0f, "The size of the friendly icon on the compass");
    compassRotation = Dvar_RegisterBool("compassRotation", true, 0, "Style of compass");
    compassTickertapeStretch = Dvar_RegisterFloat("compassTickertapeStretch", 0.5f, 0.01f, 1.0f, 0,
                                                  "How far the tickertape should stretch from its center.");
    compassObjectiveWidth = Size("compassObjectiveWidth", 20.0f, "The size of the objective on the compass");
    compassObjectiveHeight =
        Size("compassObjectiveHeight", 20.0f, "The size of the objective on the compass");
    // A distance and not a size, but it needs the same limits and flags, so the helper fits.
    compassObjectiveMaxRange = Size("compassObjectiveMaxRange", 2048.0f,
                                    "The maximum range at which an objective is visible on the compass");
    compassObjectiveMinAlpha =
        Dvar_RegisterFloat("compassObjectiveMinAlpha", 1.0f, 0.0f, 1.0f, 0,
                           "The minimum alpha for an objective at the edge of the compass");
    compassObjectiveNumRings = Dvar_RegisterInt("compassObjectiveNumRings", 10, 0, 20, 0,
                                                "The number of rings when a new objective appears");
    compassObjectiveRingTime =
        Dvar_RegisterInt("compassObjectiveRingTime", 10000, 0, 2147483647, 0,
                         "The amount of time between each ring when an objective appears");
    compassObjectiveRingSize =
        Size("compassObjectiveRingSize", 80.0f,
             "The maximum objective ring sige when a new objective appears on the compass");
    compassObjectiveIconWidth =
        Size("compassObjectiveIconWidth", 32.0f, "The size of the objective on the full map");
    compassObjectiveIconHeight =
        Size("compassObjectiveIconHeight", 32.0f, "The size of the objective on the full map");
    compassObjectiveNearbyDist =
        Dvar_RegisterFloat("compassObjectiveNearbyDist", 8.0f, 0.01f, FLT_MAX, 0x1000,
                           "When an objective is closer than this distance (in meters), an \"Objective "
                           "Nearby\" type of indicator is "
                           "shown.");
    compassObjectiveDetailDist =
        Dvar_RegisterFloat("compassObjectiveDetailDist", 10.0f, 0.01f, FLT_MAX, 0x1000,
                           "When an objective is closer than this distance (in meters), the icon will not be "
                           "drawn on the tickertape.");
    compassObjectiveMinHeight =
        Dvar_RegisterFloat("compassObjectiveMinHeight", -70.0f, -FLT_MAX, 0.0f, 0x1000,
                           "The minimum height that an objective is considered to be on this level");
    compassObjectiveMaxHeight =
        Dvar_RegisterFloat("compassObjectiveMaxHeight", 70.0f, 0.0f, FLT_MAX, 0x1000,
                           "The maximum height that an objective is considered to be on this level");
    compassPartialType =
        Dvar_RegisterInt("compassPartialType", 0, 0, 1, 0, "The style of compass to use 2d or 3d");
    compassShowEnemies =
        Dvar_RegisterBool("compassShowEnemies", true, 0x80, "Enables enemies showing on the compass.");
    compassIconTankWidth = Size("compassIconTankWidth", 25.0f, "");
    compassIconTankHeight = Size("compassIconTankHeight", 25.0f, "");
    compassIconOtherVehWidth = Size("compassIconOtherVehWidth", 40.0f, "");
    compassIconOtherVehHeight = Size("compassIconOtherVehHeight", 40.0f, "");
    cg_hudMapFriendlyWidth =
        Size("cg_hudMapFriendlyWidth", 15.0f, "The size of the friendly icon on the full map");
    cg_hudMapFriendlyHeight =
        Size("cg_hudMapFriendlyHeight", 15.0f, "The size of the friendly icon on the full map");
    cg_hudMapBorderWidth =
        Size("cg_hudMapBorderWidth", 2.0f,
             "The size of the full map's border, filled by the CG_PLAYER_FULLMAP_BORDER ownerdraw");
}

// Returns the opacity for a compass layer. Only the partial compass fades; the full map stays
// fully opaque whatever the start time.
float CG_FadeCompass(int localClientNum, int displayStartTime, CompassType compassType)
{
    if (compassType == COMPASS_TYPE_FULL)
        return 1.0f;
    // Converts the fade setting to whole thousandths, rounding to the nearest. A product of
    // 1699.9999 becomes 1700, where a bare cast would cut it to 1699.
    return CG_FadeHudMenu(localClientNum, hud_fade_compass, displayStartTime,
                          static_cast<int>(std::floor(0.5f + 1000.0f * hud_fade_compass->current.value)));
}

// Computes the rectangle that compass layers draw in. The partial compass uses only rect, so
// parentRect and cgameGlob matter for the full map alone, which needs compassMapWorldSize filled
// with positive sizes beforehand. The four outputs are read back while being adjusted, so they
// must point to different floats.
void CG_CompassCalcDimensions(CompassType compassType, const cg_s* cgameGlob, const rectDef_s* parentRect,
                              const rectDef_s* rect, float* x, float* y, float* w, float* h)
{
    if (compassType == COMPASS_TYPE_PARTIAL)
    {
        *x = rect->x;
        *y = rect->y;
        *w = rect->w * compassSize->current.value;
        *h = rect->h * compassSize->current.value;
        // Position is scaled along with size, so the compass keeps its place relative to the
        // screen origin. With a scale of 0.5, a rectangle at x 10 and 100 wide becomes x 5 and 50
        // wide.
        if (CL_IsRenderingSplitScreen())
        {
            const float scale = cg_hudSplitscreenCompassScale->current.value;
            *x *= scale;
            *y *= scale;
            *w *= scale;
            *h *= scale;
        }
        // Tested after scaling, so it also catches a compassSize or split-screen scale of zero and
        // not just an empty rect.
        if (*w <= 0.0f || *h <= 0.0f)
            Com_Error(ERR_FATAL, PLAIN_TEXT "Compass ownerdraw had width or height of 0");
        return;
    }
    // Has to come before the aspect calculation, which divides by rect->h and later by rectAspect.
    if (rect->w <= 0.0f || rect->h <= 0.0f)
        Com_Error(ERR_FATAL, PLAIN_TEXT "Compass ownerdraw had width or height of 0");
    const float baseX = parentRect->x + rect->x;
    const float baseY = parentRect->y + rect->y;
    const float rectAspect = rect->w / rect->h;
    const float mapAspect = cgameGlob->compassMapWorldSize[0] / cgameGlob->compassMapWorldSize[1];
    // Fits the map inside the rectangle without distortion and centres it along the shorter fit.
    // For a 400 by 300 rect, a 2:1 map gets 400 by 200 and moves down 50, while a square map gets
    // 300 by 300 and moves right 50. Equal aspects take the second branch and fill the rect with
    // no offset.
    if (mapAspect > rectAspect)
    {
        *w = rect->w;
        *h = rect->h * rectAspect / mapAspect;
        *x = baseX;
        *y = baseY + rect->h / 2.0f - *h / 2.0f;
    }
    else
    {
        *h = rect->h;
        *w = rect->w * mapAspect / rectAspect;
        *x = baseX + rect->w / 2.0f - *w / 2.0f;
        *y = baseY;
    }
    // The border is taken from both sides, so limiting it to a quarter of each dimension leaves at
    // least half the map. A map 4 wide with a border setting of 2 uses 1 and keeps a width of 2.
    // In the 400 by 200 example the default border leaves 396 by 196.
    float border = cg_hudMapBorderWidth->current.value;
    if (border > *w / 4.0f)
        border = *w / 4.0f;
    if (border > *h / 4.0f)
        border = *h / 4.0f;
    *x += border;
    *y += border;
    *w -= 2.0f * border;
    *h -= 2.0f * border;
}

// Gives the size of objective icons. Only the partial compass multiplies by compassSize, so
// resizing it leaves the full map's icons alone.
void CalcCompassPointerSize(CompassType compassType, float* w, float* h)
{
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
}

// Follows the same rule as CalcCompassPointerSize, with the friendly icon's own variables.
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
}

// Maps a world distance to a distance from the compass centre. With the defaults, 3500 gives a
// fraction of 1 and a radius of 43.75, and 1750 gives about 0.5 and 21.88. The fraction is not
// limited to 1, so 7000 gives about 87.5.
void CG_CalcCompassPointerRadius(float* radius, float distance)
{
    const float span = compassMaxRange->current.value - compassMinRange->current.value;
    // Equal ranges put every marker at the centre rather than dividing by zero.
    float f = span != 0.0f ? (distance - compassMinRange->current.value) / span : 0.0f;
    // Squeezes the fraction into the span from compassMinRadius to 1, so the nearest markers keep
    // off the centre. It is skipped for equal ranges, which therefore give exactly 0 and not the
    // minimum radius.
    if (span != 0.0f)
        f = f * (1.0f - compassMinRadius->current.value) + compassMinRadius->current.value;
    *radius = f;
    CG_CompassApplyPointerRadiusScale(radius);
}

// Multiplies in place, so it must run once per value. CG_CalcCompassPointerRadius already calls
// it, and a second call on that result would scale twice. The input is a fraction: 0.5 with a
// compassSize of 2 gives 43.75.
void CG_CompassApplyPointerRadiusScale(float* radius)
{
    *radius = static_cast<float>(43.75 * static_cast<double>(compassSize->current.value) * *radius);
}
