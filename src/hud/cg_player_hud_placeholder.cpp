// The HUD fade and the menus' drawing services with the least behaviour until they are built: the fade
// follows its rule, pictures are stretched as they stand, text has no height, wrapped text is one line,
// and a key prompt names the key of that binding, "Unbound" when there is none.
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "hud/cg_hud_services.h"
#include "hud/cg_player_hud_services.h"
#include "ui/ui_menus.h"

#include <cstring>

bool CG_IsHudHidden()
{
    return Dvar_IntValue(cl_paused) != 0 && !Dvar_BoolValue(cg_drawpaused);
}

float CG_FadeHudMenu(int, const dvar_s* fadeDvar, int displayStartTime, int duration)
{
    if (CG_IsHudHidden())
        return 0.0f;
    if (!fadeDvar || fadeDvar->current.value == 0.0f)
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

int UI_TextHeight(Font_s*, float)
{
    return 0;
}

void UI_DrawWrappedText(const ScreenPlacement* scrPlace, const char* text, const rectDef_s* rect,
                        Font_s* font, float x, float y, float scale, const float* color, int style, int,
                        rectDef_s* textRect)
{
    UI_DrawText(scrPlace, text, 0x7FFFFFFF, font, x, y, rect->horzAlign, rect->vertAlign, scale, color,
                style);
    if (textRect)
        *textRect = {x, y, rect->w, 0.0f, rect->horzAlign, rect->vertAlign};
}

int UI_GetKeyBindingLocalizedString(int localClientNum, const char* command, char* keys, int bindNum)
{
    char names[2][128];
    const int count = CL_GetKeyBinding(localClientNum, command, names, bindNum);
    const int which = bindNum ? 1 : 0;
    I_strncpyz(keys, count > which ? names[which] : "Unbound", 256);
    return count;
}

const char* UI_ReplaceConversionString(const char* sourceString, const char* replaceString)
{
    static char text[1024];
    const char* mark = strstr(sourceString, "&&1");
    if (!mark)
        return sourceString;
    snprintf(text, sizeof(text), "%.*s%s%s", static_cast<int>(mark - sourceString), sourceString,
             replaceString, mark + 3);
    return text;
}
