// The HUD fade and the menus' placed picture as the offhand HUD needs them, until they are built beside
// it: the fade follows the anti-burn-in rule, its registration (which records its call) registers only
// the offhand fade, and the picture is drawn stretched over its placed rectangle.
#include "hud/cg_offhand_services.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "hud/hud_cgame.h"

const dvar_s* hud_fade_offhand;

void CG_AntiBurnInHUD_RegisterDvars()
{
    COM_TRACE_CALL();
    hud_fade_offhand = Dvar_RegisterFloat("hud_fade_offhand", 8.0f, 0.0f, 30.0f, 0,
                                          "The time for the offhand weapons to fade in seconds");
}

bool CG_IsHudHidden()
{
    return cl_paused->current.integer != 0 && !cg_drawpaused->current.enabled;
}

float CG_FadeHudMenu(int, const dvar_s* fadeDvar, int displayStartTime, int duration)
{
    if (CG_IsHudHidden())
        return 0.0f;
    if (fadeDvar->current.value == 0.0f)
        return 1.0f;
    const int elapsed = cgArray[0].time - displayStartTime;
    if (!displayStartTime || elapsed >= duration)
        return 0.0f;
    const int remaining = duration - elapsed;
    return remaining < 700 ? static_cast<float>(remaining) / 700.0f : 1.0f;
}

void UI_DrawHandlePic(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                      int vertAlign, const float* color, Material* material)
{
    CL_DrawStretchPic(scrPlace, x, y, w, h, horzAlign, vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, color, material);
}
