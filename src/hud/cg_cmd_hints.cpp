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
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace
{
constexpr float kSuccessFadeFrames = 6.0f;

// Each table holds one row per value of its hint type, in the type's order: the names say which text a
// value shows, and the checks below keep the rows and the enumeration in step.
template <typename Hint> struct HintText
{
    Hint type;
    const char* text; // null: nothing is drawn
};

// Evaluated at compile time by the static_asserts below. The drawers index the tables by type, so
// a misplaced row would show another hint's text. Rows typed 0, 1, 3 fail at index 2.
template <typename Hint, size_t N> constexpr bool HintRowsInOrder(const HintText<Hint> (&rows)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (static_cast<size_t>(rows[i].type) != i)
            return false;
    return true;
}

// Localization keys, translated before drawing.
constexpr HintText<InvalidCmdHintType> kInvalidCmdHintKeys[] = {
    {INVALID_CMD_NONE, nullptr},
    {INVALID_CMD_NO_AMMO_BULLETS, "WEAPON_NO_AMMO"},
    {INVALID_CMD_NO_AMMO_FRAG_GRENADE, "WEAPON_NO_FRAG_GRENADE"},
    {INVALID_CMD_NO_AMMO_SPECIAL_GRENADE, "WEAPON_NO_SPECIAL_GRENADE"},
    {INVALID_CMD_NO_AMMO_FLASH_GRENADE, nullptr},
    {INVALID_CMD_STAND_BLOCKED, "GAME_STAND_BLOCKED"},
    {INVALID_CMD_CROUCH_BLOCKED, "GAME_CROUCH_BLOCKED"},
    {INVALID_CMD_TARGET_TOO_CLOSE, "WEAPON_TARGET_TOO_CLOSE"},
    {INVALID_CMD_LOCKON_REQUIRED, "WEAPON_LOCKON_REQUIRED"},
    {INVALID_CMD_NOT_ENOUGH_CLEARANCE, "WEAPON_TARGET_NOT_ENOUGH_CLEARANCE"},
};
constexpr int kInvalidCmdHintCount = static_cast<int>(std::size(kInvalidCmdHintKeys));
// Ties the row count to the last enumerator listed, so a dropped or extra row stops the build.
// With the order check, this makes index and type the same number.
static_assert(kInvalidCmdHintCount == INVALID_CMD_NOT_ENOUGH_CLEARANCE + 1);
static_assert(HintRowsInOrder(kInvalidCmdHintKeys));

// Drawn as they stand, not translated.
constexpr HintText<SuccessfulCmdHintType> kSuccessfulCmdHintTexts[] = {
    {SUCCESSFUL_CMD_NONE, nullptr},
    {SUCCESSFUL_CMD_GOD_MODE_ON, "God mode enabled."},
    {SUCCESSFUL_CMD_GOD_MODE_OFF, "God mode disabled."},
    {SUCCESSFUL_CMD_DEMIGOD_MODE_ON, "Demigod mode enabled."},
    {SUCCESSFUL_CMD_DEMIGOD_MODE_OFF, "Demigod mode disabled."},
    {SUCCESSFUL_CMD_UFO_ON, "UFO mode enabled."},
    {SUCCESSFUL_CMD_UFO_OFF, "UFO mode disabled."},
    {SUCCESSFUL_CMD_WEAPNEXT, "Next Weapon"},
    {SUCCESSFUL_CMD_WEAPPREV, "Previous Weapon"},
    {SUCCESSFUL_CMD_GIVE_ALL, "Give all"},
    {SUCCESSFUL_CMD_CAMLOCK_ON, "Camera lock enabled."},
    {SUCCESSFUL_CMD_CAMLOCK_OFF, "Camera lock disabled."},
    {SUCCESSFUL_CMD_LOOKSPRING_ON, "Lookspring enabled."},
    {SUCCESSFUL_CMD_LOOKSPRING_OFF, "Lookspring disabled."},
    {SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_HORZ, "Wiimote Shake (Horizontal)"},
    {SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_RIGHT, "Wiimote Shake (Right)"},
    {SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_LEFT, "Wiimote Shake (Left)"},
    {SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_VERT, "Wiimote Shake (Vertical)"},
    {SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_UP, "Wiimote Shake (Up)"},
    {SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_DOWN, "Wiimote Shake (Down)"},
    {SUCCESSFUL_CMD_GESTURE_WIIMOTE_PUSH_PULL, "Wiimote Push/Pull"},
    {SUCCESSFUL_CMD_GESTURE_WIIMOTE_PUSH, "Wiimote Push"},
    {SUCCESSFUL_CMD_GESTURE_WIIMOTE_PULL, "Wiimote Pull"},
    {SUCCESSFUL_CMD_GESTURE_WIIMOTE_TWIST_CW, "Wiimote Twist (CW)"},
    {SUCCESSFUL_CMD_GESTURE_WIIMOTE_TWIST_CCW, "Wiimote Twist (CCW)"},
    {SUCCESSFUL_CMD_GESTURE_WIIMOTE_SWIPE, "Wiimote Swipe"},
    {SUCCESSFUL_CMD_GESTURE_WIIMOTE_TOSS, "Wiimote Toss"},
    {SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_HORZ, "Nunchuk Shake (Horizontal)"},
    {SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_RIGHT, "Nunchuk Shake (Right)"},
    {SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_LEFT, "Nunchuk Shake (Left)"},
    {SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_VERT, "Nunchuk Shake (Vertical)"},
    {SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_UP, "Nunchuk Shake (Up)"},
    {SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_DOWN, "Nunchuk Shake (Down)"},
    {SUCCESSFUL_CMD_GESTURE_NUNCHUK_PUSH_PULL, "Nunchuk Push/Pull"},
    {SUCCESSFUL_CMD_GESTURE_NUNCHUK_PUSH, "Nunchuk Push"},
    {SUCCESSFUL_CMD_GESTURE_NUNCHUK_PULL, "Nunchuk Pull"},
    {SUCCESSFUL_CMD_GESTURE_NUNCHUK_TWIST_CW, "Nunchuk Twist (CW)"},
    {SUCCESSFUL_CMD_GESTURE_NUNCHUK_TWIST_CCW, "Nunchuk Twist (CCW)"},
    {SUCCESSFUL_CMD_GESTURE_NUNCHUK_SWIPE, "Nunchuk Swipe"},
    {SUCCESSFUL_CMD_GESTURE_NUNCHUK_TOSS, "Nunchuk Toss"},
};
// SUCCESSFUL_CMD_COUNT is also the drawer's upper bound, so a value added below it without a row
// fails to build instead of reading past the table.
static_assert(std::size(kSuccessfulCmdHintTexts) == SUCCESSFUL_CMD_COUNT);
static_assert(HintRowsInOrder(kSuccessfulCmdHintTexts));

// Frames left of the confirmation's fade; one for the whole program.
float successfulCmdHintFade = kSuccessFadeFrames;

// Whether a hint raised at hintTime has outlived its duration; counted wide, as the duration may be
// any non-negative int.
bool HintExpired(int hintTime, int now)
{
    // The hint is still live at its exact end: raised at 10000 with a duration of 1800, it lasts
    // through 11800 and has expired at 11801. In plain int, 2000000000 + 2000000000 would
    // overflow.
    return static_cast<int64_t>(hintTime) + Dvar_IntValue(cg_invalidCmdHintDuration) < now;
}

// rect->x is the middle of the text, not its left edge, and the rectangle's width is not used. The
// shift is rounded to whole units: a width of 100 gives floor(50.5) = 50, and 101 gives 51.
void DrawCentredText(int localClientNum, const rectDef_s* rect, const char* text, Font_s* font,
                     float fontscale, const float* color, int textStyle)
{
    const float width = static_cast<float>(UI_TextWidth(text, 0, font, fontscale));
    UI_DrawText(&scrPlaceView[localClientNum], text, 0x7FFFFFFF, font,
                rect->x - std::floor(0.5f + width / 2.0f), rect->y, rect->horzAlign, rect->vertAlign,
                fontscale, color, textStyle);
}
} // namespace

// Fades the quote in and then holds it at full opacity; nothing here ends it. The alpha is written
// into the caller's color array.
void CG_DrawDeadQuote(const cg_s* cgameGlob, rectDef_s* rect, Font_s* font, float fontscale, float* color,
                      int textStyle, float text_x, float text_y)
{
    // A start time of 0 means no quote is due. Requiring the start to lie before the current time
    // makes elapsed at least 1.
    if (!cgameGlob->deadquoteStartTime || cgameGlob->deadquoteStartTime >= cgameGlob->time)
        return;
    const dvar_s* quote = Dvar_FindVar("ui_deadquote");
    if (!quote)
        return;
    const int elapsed = cgameGlob->time - cgameGlob->deadquoteStartTime;
    const int fadeTime = Dvar_GetInt("hud_deathQuoteFadeTime");
    // With a fade time of 1000, 250 ms gives 0.25 and anything past 1000 gives 1. A fade time of 0
    // takes the first branch, as elapsed is at least 1, so zero is never the divisor.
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

// Reads the hint from client 0 whatever localClientNum is; that number picks the screen placement.
void CG_DrawInvalidCmdHint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                           float* color, int textStyle)
{
    cg_s* cg = &cgArray[0];
    // Done before the dead check, so a hint also runs out while the player is dead.
    if (HintExpired(cg->invalidCmdHintTime, cg->time))
        cg->invalidCmdHintType = INVALID_CMD_NONE;
    if (cg->predictedPlayerState.pm_type >= PM_DEAD)
        return;
    const int type = cg->invalidCmdHintType;
    // The range test has to come before the table read. A null text, as for
    // INVALID_CMD_NO_AMMO_FLASH_GRENADE, draws nothing.
    if (type <= INVALID_CMD_NONE || type >= kInvalidCmdHintCount || !kInvalidCmdHintKeys[type].text)
        return;
    // The floor of 1 keeps a zero interval out of the modulo and the division below.
    const int interval = std::max(Dvar_IntValue(cg_invalidCmdHintBlinkInterval), 1);
    const int64_t since = static_cast<int64_t>(cg->time) - cg->invalidCmdHintTime;
    // The alpha climbs from 0 towards 1 and drops back each interval: with an interval of 600, 750
    // ms after the hint gives 150 / 600 = 0.25.
    color[3] = static_cast<float>(since % interval) / static_cast<float>(interval);
    DrawCentredText(localClientNum, rect, UI_SafeTranslateString(kInvalidCmdHintKeys[type].text), font,
                    fontscale, color, textStyle);
}

void CG_DrawSuccessfulCmdHint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                              float* color, int textStyle)
{
    cg_s* cg = &cgArray[0];
    // Reached on the call after the fade hits 0: it clears the hint, refills the fade and draws
    // nothing.
    if (successfulCmdHintFade <= 0.0f)
    {
        cg->successfulCmdHintType = SUCCESSFUL_CMD_NONE;
        successfulCmdHintFade = kSuccessFadeFrames;
        return;
    }
    // The fade is counted in calls, not milliseconds: once expired, the alpha runs 5/6, 4/6 and so
    // on, reaching 0 on the sixth call. It counts down even with no hint set, since the type is
    // checked afterwards.
    if (HintExpired(cg->successfulCmdHintTime, cg->time))
        successfulCmdHintFade -= 1.0f;
    else
        successfulCmdHintFade = kSuccessFadeFrames;
    const int type = cg->successfulCmdHintType;
    if (type <= SUCCESSFUL_CMD_NONE || type >= SUCCESSFUL_CMD_COUNT)
        return;
    color[3] = successfulCmdHintFade / kSuccessFadeFrames;
    DrawCentredText(localClientNum, rect, kSuccessfulCmdHintTexts[type].text, font, fontscale, color,
                    textStyle);
}

#ifdef BRANDVELL_TEST_HOOKS
// The fade is program-wide and outlives a single test, so one that stopped mid-fade would
// otherwise affect the next.
void CG_ResetSuccessfulCmdHintFadeForTest()
{
    successfulCmdHintFade = kSuccessFadeFrames;
}
#endif
