// The sun flare settings: the console variables turned into a world's flare record, and the back end's
// running flare state cleared for a new world.
#include "render/r_sun.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "render/r_dvars.h"
#include "render/render.h"
#include "render_back/rb_inputs.h"

#include <cmath>

// The sprite and flare materials' image-track category.
constexpr int R_SUN_IMAGE_TRACK = 6;

static float R_SunCos(const dvar_s* angleDegrees)
{
    return cosf(angleDegrees->current.value * 0.017453292f);
}

// Seconds to whole milliseconds, halves rounded up.
static int R_SunMsec(const dvar_s* seconds)
{
    return static_cast<int>(floorf(0.5f + 1000.0f * seconds->current.value));
}

void R_SetSunFromDvars(sunflare_t* sun)
{
    sun->spriteMaterial = Material_RegisterHandle(r_sunsprite_shader->current.string, R_SUN_IMAGE_TRACK);
    sun->spriteSize = r_sunsprite_size->current.value;
    sun->flareMaterial = Material_RegisterHandle(r_sunflare_shader->current.string, R_SUN_IMAGE_TRACK);

    sun->flareMinSize = 0.5f * r_sunflare_min_size->current.value;
    sun->flareMinDot = R_SunCos(r_sunflare_min_angle);
    sun->flareMaxSize = 0.5f * r_sunflare_max_size->current.value;
    sun->flareMaxDot = R_SunCos(r_sunflare_max_angle);
    sun->flareMaxAlpha = r_sunflare_max_alpha->current.value;
    sun->flareFadeInTime = R_SunMsec(r_sunflare_fadein);
    sun->flareFadeOutTime = R_SunMsec(r_sunflare_fadeout);

    sun->blindMinDot = R_SunCos(r_sunblind_min_angle);
    sun->blindMaxDot = R_SunCos(r_sunblind_max_angle);
    sun->blindMaxDarken = r_sunblind_max_darken->current.value;
    sun->blindFadeInTime = R_SunMsec(r_sunblind_fadein);
    sun->blindFadeOutTime = R_SunMsec(r_sunblind_fadeout);

    sun->glareMinDot = R_SunCos(r_sunglare_min_angle);
    sun->glareMaxDot = R_SunCos(r_sunglare_max_angle);
    sun->glareMaxLighten = r_sunglare_max_lighten->current.value;
    sun->glareFadeInTime = R_SunMsec(r_sunglare_fadein);
    sun->glareFadeOutTime = R_SunMsec(r_sunglare_fadeout);

    AngleVectors(r_sun_fx_position->current.vector, sun->sunFxPosition, nullptr, nullptr);
    sun->hasValidData = true;
}

// The visibility adjustment, the error mark and the occlusion queries belong to the back end and stay.
void R_FlushSun()
{
    COM_TRACE_CALL();
    for (SunFlareDynamic& flare : sunFlareArray)
    {
        flare.flareIntensity = 0.0f;
        flare.currentBlind = 0.0f;
        flare.currentGlare = 0.0f;
        flare.lastTime = 0;
        flare.lastVisibility = 0.0f;
        flare.lastDot = 0.0f;
        flare.hitNum = 0;
    }
}
