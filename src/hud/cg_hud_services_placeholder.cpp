// What the 2-D pass and its neighbours reach in parts built later, with the least behaviour until they
// are built: the drawers draw nothing, a filled rectangle is a stretched white picture, text is measured
// as empty and the queries report nothing to show. Each records its call.
#include "hud/cg_hud_services.h"

#include "core/call_trace.h"
#include "render/render.h"

void UI_FillRectPhysical(float x, float y, float w, float h, const float* color)
{
    R_AddCmdDrawStretchPic(x, y, w, h, 0.0f, 0.0f, 0.0f, 0.0f, color, Material_RegisterHandle("white", 3));
}

void UI_DrawText(const ScreenPlacement*, const char* text, int, Font_s*, float x, float y, int horzAlign,
                 int vertAlign, float scale, const float*, int style)
{
    COM_TRACE_CALL_ARGS("%s %g %g %i %i %g %i", text, x, y, horzAlign, vertAlign, scale, style);
}

void UI_DrawTextWithGlow(const ScreenPlacement*, const char* text, int, Font_s*, float x, float y,
                         int horzAlign, int vertAlign, float scale, const float*, int style, const float*,
                         bool, bool)
{
    COM_TRACE_CALL_ARGS("%s %g %g %i %i %g %i", text, x, y, horzAlign, vertAlign, scale, style);
}

int UI_TextWidth(const char*, int, Font_s*, float)
{
    return 0;
}

const char* UI_SafeTranslateString(const char* reference)
{
    return reference;
}

void Menu_PaintAll(UiContext*)
{
    COM_TRACE_CALL();
}

void Menus_HideByName(UiContext*, const char* name)
{
    COM_TRACE_CALL_ARGS("%s", name);
}

void CG_DrawFlashDamage(int)
{
    COM_TRACE_CALL();
}

void CG_DrawBanzaiIndicators(int)
{
    COM_TRACE_CALL();
}

void CG_DrawDamageDirectionIndicators(int)
{
    COM_TRACE_CALL();
}

void CG_ScanForPlayersInView(int)
{
    COM_TRACE_CALL();
}

void CG_DrawGrenadeIndicators(int)
{
    COM_TRACE_CALL();
}

void CG_Draw2dHudElems(int, int foreground)
{
    COM_TRACE_CALL_ARGS("%i", foreground);
}

void CG_DrawFPS(int)
{
    COM_TRACE_CALL();
}

void CG_DrawCrosshairNames(int)
{
    COM_TRACE_CALL();
}

void CG_DrawFriendlyNames(int)
{
    COM_TRACE_CALL();
}

float CG_CalcPlayerHealth(const playerState_s*)
{
    return 1.0f;
}

bool CG_CheckPlayerForLowAmmo(const cg_s*)
{
    return false;
}

bool CG_CheckPlayerForLowClip(const cg_s*)
{
    return false;
}

bool R_Cinematic_IsPending()
{
    return false;
}
