// Button prompts for context actions: holding the breath while aiming through a scope, and mantling a
// ledge or mounting the weapon on a surface.
#include "bgame/bg_player.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "core/dvar.h"
#include "hud/cg_hud_services.h"
#include "hud/cg_player_hud.h"
#include "hud/cg_player_hud_services.h"
#include "platform/wii_zapper.h"
#include "ui/ui_menus.h"

#include <cmath>
#include <cstring>

namespace
{
// Both draw functions work alike: they return early when their dvar is off or the HUD is hidden,
// read client 0's predicted player state, look up a key name, put it into a translated text and
// draw that in white. With the Wii Zapper enabled, the breath and mantle prompts use a ready text
// with no key put in. Nothing is kept between calls, so a prompt disappears in the first frame
// whose player state no longer asks for it.
constexpr int kWeapFlagNoBreathHint = 0x4;
constexpr int kEFlagTurretOrVehicle = 0x4300;
constexpr int kMantleAvailable = 0x10;
constexpr int kMountAvailable = 0x40;
// Added to the mantle prompt's y only when the mount prompt shows too, which keeps the two lines
// apart.
constexpr float kMantleStackOffset = -35.0f;
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

bool HintsHidden()
{
    return CG_IsHudHidden() || cgArray[0].showScores || Dvar_IntValue(cl_paused) != 0;
}

// The comparison is exact, case included. On a match the callers repeat the lookup another way,
// overwriting the same buffer.
bool IsUnboundMarker(const char* key)
{
    return !strcmp(key, "<KEY NOT FOUND>") || !strcmp(key, "Unbound");
}

// The rectangle supplies only the alignment here; the caller works out x and y.
void DrawWhiteText(int localClientNum, const rectDef_s* rect, const char* text, float x, float y,
                   Font_s* font, float fontscale, int textStyle)
{
    UI_DrawText(&scrPlaceView[localClientNum], text, 0x7FFFFFFF, font, x, y, rect->horzAlign, rect->vertAlign,
                fontscale, kWhite, textStyle);
}
} // namespace

void CG_DrawHoldBreathHint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                           int textStyle)
{
    if (!Dvar_BoolValue(cg_drawBreathHint) || HintsHidden())
        return;
    const playerState_s* ps = &cgArray[0].predictedPlayerState;
    // One set bit of the 0x4300 mask is enough to hide the hint.
    if ((ps->weapFlags & kWeapFlagNoBreathHint) || (ps->eFlags & kEFlagTurretOrVehicle))
        return;
    const WeaponDef* def = CG_HudWeaponDef(static_cast<unsigned int>(BG_GetViewmodelWeaponIndex(ps)));
    if (!def || def->overlayReticle == WEAPOVERLAYRETICLE_NONE || def->weapClass == WEAPCLASS_ITEM)
        return;
    // The fraction must be exactly 1.0, so the hint waits until the weapon is fully raised: at
    // 0.99 nothing is drawn.
    if (ps->fWeaponPosFrac != 1.0f || !Dvar_GetBool("wii_nunchuk_aiming_scope_enabled"))
        return;
    char key[256];
    UI_GetKeyBindingLocalizedString(localClientNum, "+sprint_and_cameralock", key, 1);
    if (IsUnboundMarker(key))
        UI_GetKeyBindingLocalizedString(localClientNum, "+sprint_and_cameralock", key, 0);
    const char* text = Wii_ZapperIsEnabled()
                           ? UI_SafeTranslateString("PLATFORM_ZAPPER_HOLD_BREATH")
                           : UI_ReplaceConversionString(UI_SafeTranslateString("PLATFORM_HOLD_BREATH"), key);
    // rect->x is the centre of the text, and the half width is rounded to a whole number: a width
    // of 101 moves the text 51 to the left.
    const float width = static_cast<float>(UI_TextWidth(text, 0, font, fontscale));
    DrawWhiteText(localClientNum, rect, text, rect->x - std::floor(0.5f + width / 2.0f), rect->y, font,
                  fontscale, textStyle);
}

void CG_DrawMantleHint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                       int textStyle)
{
    if (!Dvar_BoolValue(cg_drawMantleHint) || HintsHidden())
        return;
    const playerState_s* ps = &cgArray[0].predictedPlayerState;
    const int flags = ps->mantleState.flags;
    if (!(flags & (kMantleAvailable | kMountAvailable)) || ps->weaponstate == WEAPON_DEPLOYING)
        return;
    const float textHeight = static_cast<float>(UI_TextHeight(font, fontscale));
    // The two prompts are tested separately, not as alternatives, so both can be drawn in one
    // call.
    if (flags & kMantleAvailable)
    {
        char key[256];
        // An unbound first command falls back to a different one, unlike the breath hint, which
        // retries the same command.
        UI_GetKeyBindingLocalizedString(localClientNum, "+breath_sprint", key, 0);
        if (IsUnboundMarker(key))
            UI_GetKeyBindingLocalizedString(localClientNum, "+sprint_and_cameralock", key, 1);
        const char* text = Wii_ZapperIsEnabled()
                               ? UI_SafeTranslateString("PLATFORM_C_TO_MANTLE")
                               : UI_ReplaceConversionString(UI_SafeTranslateString("PLATFORM_MANTLE"), key);
        const float offset = (flags & kMountAvailable) ? kMantleStackOffset : 0.0f;
        const float width = static_cast<float>(UI_TextWidth(text, 0, font, fontscale));
        // Text and icon are centred on rect->x as one block. With an icon 40 wide and a text of
        // 100, the text starts 70 to the left and ends 30 to the right, where the icon takes over
        // up to 70.
        const float x = rect->x - (rect->w + width) / 2.0f;
        DrawWhiteText(localClientNum, rect, text, x, rect->y + offset + textHeight / 2.0f, font, fontscale,
                      textStyle);
        UI_DrawHandlePic(&scrPlaceView[localClientNum], x + width, rect->y - rect->h / 2.0f + offset, rect->w,
                         rect->h, 2, 2, kWhite, cgMedia.mantleHint);
    }
    if (flags & kMountAvailable)
    {
        char key[256];
        UI_GetKeyBindingLocalizedString(localClientNum, "+usereload", key, 0);
        const char* text = UI_ReplaceConversionString(UI_SafeTranslateString("PLATFORM_MOUNT"), key);
        const float width = static_cast<float>(UI_TextWidth(text, 0, font, fontscale));
        // The x formula is the mantle prompt's, icon width included, although no icon is drawn
        // here.
        DrawWhiteText(localClientNum, rect, text, rect->x - (rect->w + width) / 2.0f,
                      rect->y + textHeight / 2.0f, font, fontscale, textStyle);
    }
}
