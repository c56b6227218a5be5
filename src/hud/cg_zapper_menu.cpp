// The light-gun shell's edge menu: while it is open, a translucent bar along each screen edge and the label
// of the action that pointing there chooses. The bars stand where a 640-pixel-wide screen has its edges.
#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "client/cl_ui.h"
#include "hud/cg_ownerdraw_drawers.h"
#include "platform/wii_zapper.h"

#include <climits>

namespace
{
constexpr float colorLtOrange[4] = {0.75f, 0.525f, 0.0f, 1.0f};
constexpr float kBarColor[4] = {1.0f, 1.0f, 1.0f, 0.25f};
constexpr int kLabelStyle = 3;
constexpr float kLabelScale = 1.5f;

struct ZapperMenuSide
{
    const char* label;         // drawn as it stands
    float labelX, labelY;      // virtual units with the item's alignment
    float rotation;            // degrees
    float bar[4];              // x, y, w, h in physical pixels
    bool hiddenWhenTiltStance; // stance is changed by tilting instead
};

constexpr ZapperMenuSide kTop = {"STANCE UP", -40.0f, -200.0f, 0.0f, {120.0f, 0.0f, 400.0f, 20.0f}, true};
constexpr ZapperMenuSide kLeft = {"RELOAD", -300.0f, -32.0f, 90.0f, {0.0f, 40.0f, 13.0f, 400.0f}, false};
constexpr ZapperMenuSide kRight = {
    "WEAPON SWITCH", 300.0f, 55.0f, -90.0f, {627.0f, 40.0f, 13.0f, 400.0f}, false};
constexpr ZapperMenuSide kBottom = {"STANCE DOWN", -55.0f, 220.0f, 0.0f, {120.0f, 460.0f, 400.0f, 20.0f},
                                    true};

void DrawZapperMenuSide(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                        const ZapperMenuSide& side)
{
    if (!Wii_ZapperIsEnabled())
        return;
    const int method = GetZapperMenuSelectionMethod();
    if (method == ZAPPER_MENU_SELECT_NONE)
        return;
    if (side.hiddenWhenTiltStance && method == ZAPPER_MENU_SELECT_POINT_OR_TILT)
        return;
    if (!cgArray[localClientNum].zapperMenuActive)
        return;
    const float scale = kLabelScale * fontscale;
    CL_DrawTextRotate(&scrPlaceView[localClientNum], side.label, INT_MAX, font, side.labelX, side.labelY,
                      side.rotation, rect->horzAlign, rect->vertAlign, scale, scale, colorLtOrange,
                      kLabelStyle);
    CL_DrawStretchPicPhysical(side.bar[0], side.bar[1], side.bar[2], side.bar[3], 0.0f, 0.0f, 1.0f, 1.0f,
                              kBarColor, cgMedia.whiteMaterial);
}
} // namespace

void CG_DrawZapperMenu_Top(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale, float*,
                           int)
{
    DrawZapperMenuSide(localClientNum, rect, font, fontscale, kTop);
}

void CG_DrawZapperMenu_Left(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale, float*,
                            int)
{
    DrawZapperMenuSide(localClientNum, rect, font, fontscale, kLeft);
}

void CG_DrawZapperMenu_Right(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale, float*,
                             int)
{
    DrawZapperMenuSide(localClientNum, rect, font, fontscale, kRight);
}

void CG_DrawZapperMenu_Bottom(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                              float*, int)
{
    DrawZapperMenuSide(localClientNum, rect, font, fontscale, kBottom);
}
