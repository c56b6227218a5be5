// The prompt under the crosshair for what the player looks at: an icon, the hint text with its button
// filled in and, for weapons, the weapon's name, pulsing in size; the buddy's form of it; and the notice
// that the buddy could not join.
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_bindings.h"
#include "client/cl_draw.h"
#include "client/cl_local.h"
#include "client/cl_parse.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "game/g_configstring_index.h"
#include "hud/cg_draw_tools.h"
#include "hud/cg_hud_services.h"
#include "hud/cg_player_hud.h"
#include "hud/cg_player_hud_services.h"
#include "hud/hud_records.h"
#include "platform/wii_aim.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Draws the prompt for the thing under the crosshair from a hint saved in cgArray[0]. The player's
// draw refreshes that hint from the next snapshot, works out a fade colour and a pulse, picks a
// text by the kind of hint and hands all of it to the shared layout code. The buddy's draw reads
// the same saved hint without refreshing it, so it depends on what the player's draw last stored.
// The failed-join notice is separate: it has its own countdown, which goes down by the frame time
// on each call.
constexpr int HINT_NOICON = 1;
constexpr int HINT_SEAT = 2;
constexpr int HINT_HEALTH = 4;
constexpr int HINT_SPECTATOR = 6;
// A weapon hint is the weapon index plus 6, so hint 7 is weapon 1 and hint 134 is weapon 128. The
// unshifted number also indexes cgMedia.hintMaterials.
constexpr int HINT_FIRST_WEAPON = 7;
constexpr int HINT_LAST_WEAPON = 134;
constexpr int kFailHoldMs = 3000;
constexpr int kFailFadeMs = 1500;

// What the player's hint draw and the buddy's share: the pulse and the text and icon layout.
struct HintDraw
{
    int localClientNum;
    const rectDef_s* rect;
    Font_s* font;
    float fontscale;
    int textStyle;
    // Points into the fade colour held by the calling draw function, so a HintDraw must not
    // outlive that call.
    const float* color;
    // The pulse in virtual units. It is added to the icon's width and height rather than
    // multiplied with them, and text moves left by half of it.
    float scale;
};

bool IsWeaponHint(int kind)
{
    return kind >= HINT_FIRST_WEAPON && kind <= HINT_LAST_WEAPON;
}

const ScreenPlacement* Place(int localClientNum)
{
    return &scrPlaceView[localClientNum];
}

float TextWidth(const HintDraw& d, const char* text)
{
    return static_cast<float>(UI_TextWidth(text, 0, d.font, d.fontscale));
}

void DrawText(const HintDraw& d, const char* text, float x, float y)
{
    UI_DrawText(Place(d.localClientNum), text, 0x7FFFFFFF, d.font, x, y, d.rect->horzAlign, d.rect->vertAlign,
                d.fontscale, d.color, d.textStyle);
}

// A prompt alone, centred on the screen's centre line under the rectangle.
void DrawTextOnly(const HintDraw& d, const char* text)
{
    // Callers pass the result of CG_GetUseString unchecked, so null and empty text both have to
    // end here.
    if (!text || !text[0])
        return;
    const float height = static_cast<float>(UI_TextHeight(d.font, d.fontscale));
    // Only the start of the text follows the pulse, not its size: a width of 100 with a pulse of
    // 10 starts at -55, and at -50 when the pulse is 0.
    DrawText(d, text, -(d.scale + TextWidth(d, text)) / 2.0f, d.rect->y + height / 2.0f);
}

// Chooses among three layouts: prompt and weapon name on one line with the icon lower down, prompt
// with the icon to its right, or the icon alone when there is no text.
void DrawIconAndText(const HintDraw& d, int kind, const char* text, const char* secondary)
{
    // The table is read before any test, so the caller must already have kept kind inside it. The
    // player's draw compares it with CG_MAX_HINT_MATERIALS; the buddy's draw accepts weapon hints
    // only.
    Material* icon = cgMedia.hintMaterials[kind];
    if (!icon)
        return;
    const rectDef_s* rect = d.rect;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    float widthOfs = 0.0f;
    if (IsWeaponHint(kind))
    {
        const WeaponDef* def = CG_HudWeaponDef(static_cast<unsigned int>(kind - 6));
        if (def && def->hudIcon && def->hudIconRatio != WEAPON_ICON_RATIO_1TO1)
        {
            // An icon that isn't square takes twice the rectangle's width, and its height then
            // follows the ratio: a 32 by 32 rectangle gives 64 by 32 for 2TO1 and 64 by 16
            // otherwise.
            widthScale = 2.0f;
            widthOfs = -rect->w / 2.0f;
            heightScale = def->hudIconRatio == WEAPON_ICON_RATIO_2TO1 ? 1.0f : 0.5f;
        }
    }
    const float halfscale = d.scale / 2.0f;
    // The pulse is added after the ratio, so both sides grow by the same amount: 64 by 32 with a
    // pulse of 10 becomes 74 by 42.
    const float iconW = d.scale + rect->w * widthScale;
    const float iconH = d.scale + rect->h * heightScale;
    const ScreenPlacement* place = Place(d.localClientNum);
    if (text && text[0])
    {
        const float textW = TextWidth(d, text);
        const float textH = static_cast<float>(UI_TextHeight(d.font, d.fontscale));
        // With the dvar off the weapon's name is left out and the second layout is used, even if a
        // name was supplied.
        if (secondary && Dvar_BoolValue(cg_weaponHintsBrv1Style))
        {
            char secondaryText[256];
            // The leading space separates the name from the prompt and is measured with it. A name
            // too long for the buffer is cut short.
            snprintf(secondaryText, sizeof(secondaryText), " %s", secondary);
            // Both strings are centred as one line: widths of 100 and 60 start the prompt at -80
            // and the name at 20.
            const float x = -(textW + TextWidth(d, secondaryText)) / 2.0f;
            DrawText(d, text, x, rect->y + textH / 2.0f);
            DrawText(d, secondaryText, x + textW, rect->y + textH / 2.0f);
            // The icon is centred by itself and sits one and a half text heights lower than in the
            // layout beside the text, which leaves room for the line above it.
            UI_DrawHandlePic(place, -iconW / 2.0f, rect->y - rect->h * heightScale / 2.0f + 1.5f * textH,
                             iconW, iconH, rect->horzAlign, rect->vertAlign, d.color, icon);
        }
        else
        {
            // Text and icon are centred together: a text of 100 and an icon of 40 start at -70 and
            // 30. As the pulse widens the icon, the text slides left by half the growth.
            const float x = -(textW + iconW) / 2.0f;
            DrawText(d, text, x, rect->y + textH / 2.0f);
            UI_DrawHandlePic(place, x + textW, rect->y - rect->h * heightScale / 2.0f, iconW, iconH,
                             rect->horzAlign, rect->vertAlign, d.color, icon);
        }
        return;
    }
    UI_DrawHandlePic(place, rect->x - (widthOfs + rect->w + halfscale) / 2.0f,
                     rect->y - halfscale * heightScale, iconW, iconH, rect->horzAlign, rect->vertAlign,
                     d.color, icon);
}

// The size pulse by the hint style.
float PulseScale(const cg_s* cg)
{
    // Style 0 doesn't get this far, since both draws return on it. Styles from 3 up keep a steady
    // size.
    const int style = Dvar_IntValue(cg_cursorHints);
    if (style >= 3)
        return 0.0f;
    if (style == 2)
        return static_cast<float>(cg->cursorHintTime % 1000) / 100.0f;
    // A sine wave between 0 and 10 that repeats about every 942 ms and keeps running while the
    // hint fades.
    return 10.0f * (0.5f + 0.5f * std::sin(static_cast<float>(cg->time) / 150.0f));
}

// The key bound to a command, or the translated fallback when none is.
void KeyNameOr(int localClientNum, const char* command, const char* fallbackKey, char* key)
{
    // The fallback may write up to 256 characters, so key must have room for that many.
    if (Key_IsCommandBound(localClientNum, command, 0))
        UI_GetKeyBindingLocalizedString(localClientNum, command, key, 0);
    else
        snprintf(key, 256, "%s", UI_SafeTranslateString(fallbackKey));
}

// Translates the text first and then fills in the key's name. The command is a parameter because
// the player and the buddy pick things up with different ones.
const char* Prompt(int localClientNum, const char* textKey, const char* command)
{
    char key[256];
    UI_GetKeyBindingLocalizedString(localClientNum, command, key, 0);
    return UI_ReplaceConversionString(UI_SafeTranslateString(textKey), key);
}

const char* HealthPickupPrompt(int localClientNum)
{
    return Prompt(localClientNum, "PLATFORM_PICKUPHEALTH", "+activate");
}

bool InGameMenuUp(int localClientNum)
{
    // Both tests are needed: a menu has to be catching keys and the active one has to be the
    // in-game menu.
    return (clientUIActives[localClientNum].keyCatchers & KEYCATCH_UI) &&
           UI_GetActiveMenu(localClientNum) == UIMENU_INGAME;
}

// Remaining time of the buddy's failed-join notice; one for the whole program.
int failHintRemainingMs;
} // namespace

// Copies the next snapshot's hint into cgArray[0]. When there is none, the old hint stays as it
// was so that it can fade out.
void CG_UpdateCursorHints(int localClientNum)
{
    cg_s* cg = &cgArray[0];
    (void)localClientNum;
    if (cg->renderingThirdPerson || !cg->nextSnap || !cg->nextSnap->ps.cursorHint)
        return;
    // Stamped again on each call while the hint lasts, so the fade runs from the last time it was
    // seen and not from its first appearance.
    cg->cursorHintTime = cg->time;
    cg->cursorHintFade = Dvar_IntValue(cg_hintFadeTime);
    cg->cursorHintIcon = cg->nextSnap->ps.cursorHint;
    cg->cursorHintString = cg->nextSnap->ps.cursorHintString;
}

// Builds the server's hint text with the use key filled in. Null means no text, which both layout
// functions accept.
const char* CG_GetUseString(int localClientNum)
{
    const cg_s* cg = &cgArray[0];
    // The server's hint strings fill a fixed block of config strings; an index outside it names none.
    if (cg->cursorHintString < 0 || cg->cursorHintString >= MAX_CS_HINTSTRINGS)
        return nullptr;
    const char* hint = CL_GetConfigString(localClientNum, CS_HINTSTRINGS + cg->cursorHintString);
    if (!hint || !hint[0])
        return nullptr;
    char key[256];
    KeyNameOr(localClientNum, "+activate", "KEY_USE", key);
    // Localized before the key goes in, because the place for the key is in the translated text.
    const char* localized = SEH_LocalizeTextMessage(hint, "Hint String", LOCMSG_SAFE);
    return localized ? UI_ReplaceConversionString(localized, key) : nullptr;
}

// Writes secondaryString only for weapons shown by name. It is left alone for a missing definition
// and for a frag grenade, so the caller must set it to null beforehand.
const char* CG_GetWeaponUseString(int localClientNum, const char** secondaryString)
{
    const cg_s* cg = &cgArray[0];
    // Call this only while the icon is a weapon hint: a value below 6 would wrap to a huge
    // unsigned index.
    const unsigned int weapon = static_cast<unsigned int>(cg->cursorHintIcon - 6);
    const WeaponDef* def = CG_HudWeaponDef(weapon);
    if (!def)
        return nullptr;
    const char* name = cg_weaponsArray[0] ? cg_weaponsArray[0][weapon].translatedDisplayName : nullptr;
    if (def->inventoryType == WEAPINVENTORY_PRIMARY)
    {
        *secondaryString = name;
        // With fewer than two primaries the new one is simply picked up; from two on, the prompt
        // offers a swap.
        return Prompt(localClientNum,
                      BG_PlayerWeaponCountPrimaryTypes(&cg->predictedPlayerState) < 2
                          ? "PLATFORM_PICKUPNEWWEAPON"
                          : "PLATFORM_SWAPWEAPONS",
                      "+activate");
    }
    if (def->offhandClass == OFFHAND_CLASS_FRAG_GRENADE)
        return Prompt(localClientNum, "PLATFORM_THROWBACKGRENADE", "+frag");
    *secondaryString = name;
    return Prompt(localClientNum, "PLATFORM_PICKUPNEWWEAPON", "+activate");
}

// Differs from the player's form in its command and in what it refuses. A weapon the buddy may not
// use gives an empty string and a frag grenade gives null; either way DrawIconAndText draws the
// icon alone.
const char* CG_GetWeaponUseString_Buddy(int localClientNum, const char** secondaryString)
{
    const cg_s* cg = &cgArray[0];
    const unsigned int weapon = static_cast<unsigned int>(cg->cursorHintIcon - 6);
    const WeaponDef* def = CG_HudWeaponDef(weapon);
    if (!def)
        return nullptr;
    if (!def->buddyAllowed)
        return "";
    const char* name = cg_weaponsArray[0] ? cg_weaponsArray[0][weapon].translatedDisplayName : nullptr;
    if (def->inventoryType == WEAPINVENTORY_PRIMARY)
    {
        *secondaryString = name;
        return Prompt(localClientNum,
                      BG_PlayerWeaponCountPrimaryTypes_Buddy(&cg->predictedPlayerState) < 2
                          ? "PLATFORM_PICKUPNEWWEAPON"
                          : "PLATFORM_SWAPWEAPONS",
                      "+use_reload_buddy");
    }
    if (def->offhandClass == OFFHAND_CLASS_FRAG_GRENADE)
        return nullptr;
    *secondaryString = name;
    return Prompt(localClientNum, "PLATFORM_PICKUPNEWWEAPON", "+use_reload_buddy");
}

void CG_DrawCursorhint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                       int textStyle)
{
    if (!Dvar_IntValue(cg_cursorHints) || CG_IsHudHidden())
        return;
    // Has to come before the fade so that a hint still in view counts as fresh. It also comes
    // before the menu test, so the hint stays current behind the in-game menu.
    CG_UpdateCursorHints(localClientNum);
    if (InGameMenuUp(localClientNum))
        return;
    cg_s* cg = &cgArray[0];
    const std::optional<CgColor> fade = CG_FadeColor(cg->time, cg->cursorHintTime, cg->cursorHintFade, 100);
    if (!fade)
    {
        // Forgetting the icon after the fade also silences the buddy's draw, since 0 is not a
        // weapon hint.
        cg->cursorHintIcon = 0;
        return;
    }
    const HintDraw d{localClientNum, rect, font, fontscale, textStyle, fade->rgba, PulseScale(cg)};
    const int kind = cg->cursorHintIcon;
    if (kind == HINT_NOICON || kind == HINT_SEAT)
    {
        // A negative index means that the server sent no text for this hint.
        if (cg->cursorHintString >= 0)
            DrawTextOnly(d, CG_GetUseString(localClientNum));
        return;
    }
    if (kind == HINT_SPECTATOR)
    {
        DrawTextOnly(d, UI_SafeTranslateString("CGAME_SPECTATOR"));
        return;
    }
    // The range tests must come first, as they guard the table lookup at the end. The text-only
    // hints above have already returned and need no icon.
    if (kind < 0 || kind >= CG_MAX_HINT_MATERIALS || !cgMedia.hintMaterials[kind])
        return;
    const char* text = nullptr;
    const char* secondary = nullptr;
    if (IsWeaponHint(kind))
    {
        const unsigned int weapon = static_cast<unsigned int>(kind - 6);
        const WeaponDef* def = CG_HudWeaponDef(weapon);
        // A turret takes its text from the server, with the weapon's name added. Without a server
        // string only its icon is drawn.
        if (def && def->weapClass == WEAPCLASS_TURRET)
        {
            if (cg->cursorHintString >= 0)
            {
                text = CG_GetUseString(localClientNum);
                secondary = cg_weaponsArray[0] ? cg_weaponsArray[0][weapon].translatedDisplayName : nullptr;
            }
        }
        else
        {
            text = CG_GetWeaponUseString(localClientNum, &secondary);
        }
    }
    else if (cg->cursorHintString >= 0)
    {
        text = CG_GetUseString(localClientNum);
    }
    else if (kind == HINT_HEALTH)
    {
        // Used only when the server gave no string; a server string takes precedence over this
        // built-in prompt.
        text = HealthPickupPrompt(localClientNum);
    }
    DrawIconAndText(d, kind, text, secondary);
}

void Buddy_DrawCursorhint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                          int textStyle)
{
    if (!Wii_IsBuddyModeAllowed() || !Dvar_IntValue(cg_cursorHints) || CG_IsHudHidden() ||
        !Dvar_GetBool("wii_buddyActive"))
        return;
    cg_s* cg = &cgArray[0];
    const int kind = cg->cursorHintIcon;
    if (!IsWeaponHint(kind))
        return;
    const unsigned int weapon = static_cast<unsigned int>(kind - 6);
    const WeaponDef* def = CG_HudWeaponDef(weapon);
    if (!def || !BG_CanPlayerHaveWeapon_Buddy(def))
        return;
    const std::optional<CgColor> fade = CG_FadeColor(cg->time, cg->cursorHintTime, cg->cursorHintFade, 100);
    // An expired fade just ends the draw here; clearing the saved icon is left to the player's
    // draw.
    if (!fade || !cgMedia.hintMaterials[kind])
        return;
    const HintDraw d{localClientNum, rect, font, fontscale, textStyle, fade->rgba, PulseScale(cg)};
    const char* text = nullptr;
    const char* secondary = nullptr;
    // For a turret the text stays null, so the buddy sees the icon without a prompt.
    if (def->weapClass != WEAPCLASS_TURRET)
        text = CG_GetWeaponUseString_Buddy(localClientNum, &secondary);
    DrawIconAndText(d, kind, text, secondary);
}

void Buddy_DrawFailHint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                        int textStyle)
{
    // The flag is consumed here, so one failed attempt starts one countdown. Another attempt while
    // the notice is up starts it over.
    if (failedBuddyModeAttempt)
    {
        failHintRemainingMs = kFailHoldMs + kFailFadeMs;
        failedBuddyModeAttempt = false;
    }
    if (failHintRemainingMs > 0)
        failHintRemainingMs -= cgArray[0].frametime;
    // Above 1500 ms the clamp holds full strength, which covers the first 3000 of the 4500 ms.
    // After that it fades: 750 ms left gives 0.5. A countdown that has passed below zero gives 0.
    const float alpha = std::clamp(static_cast<float>(failHintRemainingMs) / kFailFadeMs, 0.0f, 1.0f);
    if (alpha == 0.0f)
        return;
    const char* text = UI_SafeTranslateString(
        Dvar_GetBool("wii_buddyModeAllowed") ? "PLATFORM_BUDDY_SUSPENDED" : "PLATFORM_BUDDY_DISABLED");
    const float color[4] = {1.0f, 1.0f, 0.6f, alpha};
    const float width = static_cast<float>(UI_TextWidth(text, 0, font, fontscale));
    UI_DrawText(&scrPlaceView[localClientNum], text, 0x7FFFFFFF, font,
                rect->x - std::floor(0.5f + width / 2.0f), rect->y, rect->horzAlign, rect->vertAlign,
                fontscale, color, textStyle);
}

#ifdef BRANDVELL_TEST_HOOKS
void Buddy_ResetFailHintForTest()
{
    failHintRemainingMs = 0;
}
#endif
