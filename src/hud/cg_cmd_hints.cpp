// The quotation shown after the player dies, the blinking notice of a command that cannot be carried
// out, and the short confirmation of a command or gesture that succeeded. The events record what to
// show and when; these drawers time and draw it.
#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "hud/cg_hud_services.h"
#include "hud/cg_player_hud.h"
#include "hud/cg_player_hud_services.h"
#include "ui/ui_menus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr float kSuccessFadeFrames = 6.0f;

const char* const kInvalidCmdHintKeys[] = {
    nullptr,
    "WEAPON_NO_AMMO",
    "WEAPON_NO_FRAG_GRENADE",
    "WEAPON_NO_SPECIAL_GRENADE",
    nullptr, // INVALID_CMD_NO_AMMO_FLASH_GRENADE has no notice
    "GAME_STAND_BLOCKED",
    "GAME_CROUCH_BLOCKED",
    "WEAPON_TARGET_TOO_CLOSE",
    "WEAPON_LOCKON_REQUIRED",
    "WEAPON_TARGET_NOT_ENOUGH_CLEARANCE",
};
constexpr int kInvalidCmdHintCount = sizeof(kInvalidCmdHintKeys) / sizeof(kInvalidCmdHintKeys[0]);

const char* const kSuccessfulCmdHintTexts[] = {
    nullptr,
    "God mode enabled.",
    "God mode disabled.",
    "Demigod mode enabled.",
    "Demigod mode disabled.",
    "UFO mode enabled.",
    "UFO mode disabled.",
    "Next Weapon",
    "Previous Weapon",
    "Give all",
    "Camera lock enabled.",
    "Camera lock disabled.",
    "Lookspring enabled.",
    "Lookspring disabled.",
    "Wiimote Shake (Horizontal)",
    "Wiimote Shake (Right)",
    "Wiimote Shake (Left)",
    "Wiimote Shake (Vertical)",
    "Wiimote Shake (Up)",
    "Wiimote Shake (Down)",
    "Wiimote Push/Pull",
    "Wiimote Push",
    "Wiimote Pull",
    "Wiimote Twist (CW)",
    "Wiimote Twist (CCW)",
    "Wiimote Swipe",
    "Wiimote Toss",
    "Nunchuk Shake (Horizontal)",
    "Nunchuk Shake (Right)",
    "Nunchuk Shake (Left)",
    "Nunchuk Shake (Vertical)",
    "Nunchuk Shake (Up)",
    "Nunchuk Shake (Down)",
    "Nunchuk Push/Pull",
    "Nunchuk Push",
    "Nunchuk Pull",
    "Nunchuk Twist (CW)",
    "Nunchuk Twist (CCW)",
    "Nunchuk Swipe",
    "Nunchuk Toss",
};
constexpr int kSuccessfulCmdHintCount = sizeof(kSuccessfulCmdHintTexts) / sizeof(kSuccessfulCmdHintTexts[0]);
static_assert(kSuccessfulCmdHintCount == 40);

// Frames left of the confirmation's fade; one for the whole program.
float successfulCmdHintFade = kSuccessFadeFrames;

// Whether a hint raised at hintTime has outlived its duration; counted wide, as the duration may be
// any non-negative int.
bool HintExpired(int hintTime, int now)
{
    return static_cast<int64_t>(hintTime) + Dvar_IntValue(cg_invalidCmdHintDuration) < now;
}

void DrawCentredText(int localClientNum, const rectDef_s* rect, const char* text, Font_s* font,
                     float fontscale, const float* color, int textStyle)
{
    const float width = static_cast<float>(UI_TextWidth(text, 0, font, fontscale));
    UI_DrawText(&scrPlaceView[localClientNum], text, 0x7FFFFFFF, font,
                rect->x - std::floor(0.5f + width / 2.0f), rect->y, rect->horzAlign, rect->vertAlign,
                fontscale, color, textStyle);
}
} // namespace

void CG_DrawDeadQuote(const cg_s* cgameGlob, rectDef_s* rect, Font_s* font, float fontscale, float* color,
                      int textStyle, float text_x, float text_y)
{
    if (!cgameGlob->deadquoteStartTime || cgameGlob->deadquoteStartTime >= cgameGlob->time)
        return;
    const dvar_s* quote = Dvar_FindVar("ui_deadquote");
    if (!quote)
        return;
    const int elapsed = cgameGlob->time - cgameGlob->deadquoteStartTime;
    const int fadeTime = Dvar_GetInt("hud_deathQuoteFadeTime");
    color[3] = elapsed > fadeTime ? 1.0f : static_cast<float>(elapsed) / static_cast<float>(fadeTime);
    const char* text = quote->current.string ? quote->current.string : "";
    if (text[0] == '@')
        ++text;
    const char* localized = SEH_LocalizeTextMessage(text, "game message", LOCMSG_SAFE);
    if (!localized)
        return;
    UI_DrawWrappedText(&scrPlaceFull, localized, rect, font, rect->x + text_x, rect->y + text_y, fontscale,
                       color, textStyle, 1, nullptr);
}

void CG_DrawInvalidCmdHint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                           float* color, int textStyle)
{
    cg_s* cg = &cgArray[0];
    if (HintExpired(cg->invalidCmdHintTime, cg->time))
        cg->invalidCmdHintType = INVALID_CMD_NONE;
    if (cg->predictedPlayerState.pm_type >= PM_DEAD)
        return;
    const int type = cg->invalidCmdHintType;
    if (type <= INVALID_CMD_NONE || type >= kInvalidCmdHintCount || !kInvalidCmdHintKeys[type])
        return;
    const int interval = std::max(Dvar_IntValue(cg_invalidCmdHintBlinkInterval), 1);
    const int64_t since = static_cast<int64_t>(cg->time) - cg->invalidCmdHintTime;
    color[3] = static_cast<float>(since % interval) / static_cast<float>(interval);
    DrawCentredText(localClientNum, rect, UI_SafeTranslateString(kInvalidCmdHintKeys[type]), font, fontscale,
                    color, textStyle);
}

void CG_DrawSuccessfulCmdHint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                              float* color, int textStyle)
{
    cg_s* cg = &cgArray[0];
    if (successfulCmdHintFade <= 0.0f)
    {
        cg->successfulCmdHintType = 0;
        successfulCmdHintFade = kSuccessFadeFrames;
        return;
    }
    if (HintExpired(cg->successfulCmdHintTime, cg->time))
        successfulCmdHintFade -= 1.0f;
    else
        successfulCmdHintFade = kSuccessFadeFrames;
    const int type = cg->successfulCmdHintType;
    if (type <= 0 || type >= kSuccessfulCmdHintCount)
        return;
    color[3] = successfulCmdHintFade / kSuccessFadeFrames;
    DrawCentredText(localClientNum, rect, kSuccessfulCmdHintTexts[type], font, fontscale, color, textStyle);
}

#ifdef BRANDVELL_TEST_HOOKS
void CG_ResetSuccessfulCmdHintFadeForTest()
{
    successfulCmdHintFade = kSuccessFadeFrames;
}
#endif
