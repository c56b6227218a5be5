// The low-ammo prompt beside the ammo counter: a reload request phrased for the control scheme in use, or
// the no-ammo messages when nothing is left to reload with, pulsing between two colours.
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "client/cl_draw.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "hud/cg_ammo_counter.h"
#include "hud/cg_ammo_value.h"
#include "platform/wii_aim.h"
#include "platform/wii_zapper.h"
#include "ui/ui_draw.h"
#include "ui/ui_menus.h"

#include <algorithm>
#include <cmath>

namespace
{
// Two bits in one mask; either of them is enough to suppress the warning.
constexpr int EF_TURRET = 0x300;
constexpr int EF_VEHICLE = 0x4000;
// The light-gun shell's prompt does not fit items of these widths.
constexpr float ZAPPER_HIDDEN_MIN_WIDTH = 70.0f;
constexpr float ZAPPER_HIDDEN_MAX_WIDTH = 300.0f;

// What one state of the prompt shows: the key of its text, the two colours it pulses between, and
// whether it asks for a reload, which lets the player's version draw a material instead of text.
struct Prompt
{
    const char* key;
    const dvar_s* color1;
    const dvar_s* color2;
    bool canReload;
};

// Shared by the player's and the buddy's prompt. The reload test is a range over weapon states, so
// it relies on every state of a reload lying between WEAPON_RELOADING and WEAPON_RELOAD_END in the
// enum.
bool WarningSuppressed(const playerState_s* ps)
{
    return ps->pm_type >= 8 || ps->waterlevel >= 3 || (ps->eFlags & (EF_VEHICLE | EF_TURRET)) ||
           (ps->weaponstate >= WEAPON_RELOADING && ps->weaponstate <= WEAPON_RELOAD_END) || !ps->weapon;
}

// The clip size after the multiplier, rounded to the nearest whole and never below 1 for larger
// clips: 30 at 0.5 gives 15, and 5 at 0.1 gives 1. Sizes of 1 or less are returned unscaled.
int HostClipSize(const WeaponDef* def)
{
    int s = def->iClipSize;
    if (s > 1)
        s = std::max(1, static_cast<int>(std::floor(0.5f + player_clipSizeMultiplier->current.value *
                                                               static_cast<float>(s))));
    return s;
}

// The colour between the two colours at the pulse's blend factor, unclamped on every channel.
void PulseColor(const dvar_s* c1, const dvar_s* c2, int time, float* out)
{
    // Half the span and the midpoint, so the sine swings exactly between the two limits: 0.2 and
    // 1.0 give a = 0.4 and b = 0.6. The time is in milliseconds, which makes the frequency a count
    // of cycles per second.
    const float a = (lowAmmoWarningPulseMax->current.value - lowAmmoWarningPulseMin->current.value) / 2.0f;
    const float b = lowAmmoWarningPulseMin->current.value + a;
    const float k = b + a * sinf(static_cast<float>(time) * 2.0f * static_cast<float>(M_PI) / 1000.0f *
                                 lowAmmoWarningPulseFreq->current.value);
    for (int i = 0; i < 4; ++i)
    {
        const float from = static_cast<float>(c1->current.color[i]) / 255.0f;
        const float to = static_cast<float>(c2->current.color[i]) / 255.0f;
        out[i] = from + k * (to - from);
    }
}

// An index outside the array reads as no ammo, so a weapon without a valid ammo or clip index
// counts as empty.
int AmmoOf(const int16_t* ammo, int index)
{
    return index >= 0 && index < MAX_AMMO_INDEX ? ammo[index] : 0;
}

// The overload for the buddy's arrays, which hold ints and have their own limit; the element type
// of the array picks the right bound.
int AmmoOf(const int* ammo, int index)
{
    return index >= 0 && index < MAX_BUDDY_AMMO ? ammo[index] : 0;
}
} // namespace

// Runs through the conditions that hide the prompt, then picks one of three: reload while there is
// reserve ammo, no ammo when the clip is empty too, and a low-ammo message when only the clip has
// rounds left.
void CG_DrawPlayerWeaponLowAmmoWarning(int localClientNum, const rectDef_s* rect, Font_s* font,
                                       float textScale, int textStyle, float text_x, float text_y,
                                       int textAlignMode, Material* material)
{
    cg_s* cg = &cgArray[0];
    const playerState_s* ps = &cg->predictedPlayerState;
    if (WarningSuppressed(ps))
        return;
    const float fade = CG_GetHudAlphaAmmoCounter(localClientNum);
    if (fade == 0.0f)
        return;
    const unsigned int weapon = GetWeaponIndex(cg);
    if (!CG_CheckPlayerForLowClipSpecific(cg, weapon))
        return;
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    const bool canReload = AmmoOf(ps->ammo, BG_AmmoForWeapon(weapon)) > 0;
    const bool empty = AmmoOf(ps->ammoclip, BG_ClipForWeapon(weapon)) == 0;
    if (def->ammoCounterClip == AMMO_COUNTER_CLIP_NONE)
        return;
    Prompt prompt = {nullptr, lowAmmoWarningColor1, lowAmmoWarningColor2, canReload};
    const bool zapper = Wii_ZapperIsEnabled();
    if (canReload)
    {
        // A clip that holds one round is never partly used, so there is no low clip to top up. The
        // scaled size is tested, so the multiplier can bring a larger clip down to this case.
        if (def->bNoPartialReload || HostClipSize(def) == 1)
            return;
        if (zapper)
        {
            // Both limits are exclusive: an item exactly 70 or 300 wide still shows the prompt.
            if (rect->w > ZAPPER_HIDDEN_MIN_WIDTH && rect->w < ZAPPER_HIDDEN_MAX_WIDTH)
                return;
            prompt.key = "PLATFORM_UI_ZAPPER_RELOAD";
        }
        else if (Wii_ForcedToUseGestures())
            prompt.key = Wii_ReloadOnNunchuk() ? "PLATFORM_NUNCHUK_RELOAD" : "PLATFORM_WIIMOTE_RELOAD";
        else
            prompt.key = "PLATFORM_RELOAD";
    }
    else if (empty)
        prompt = {"WEAPON_NO_AMMO", lowAmmoWarningNoAmmoColor1, lowAmmoWarningNoAmmoColor2, false};
    else
    {
        if (def->bNoPartialReload)
            return;
        prompt = {"PLATFORM_LOW_AMMO_NO_RELOAD", lowAmmoWarningNoReloadColor1, lowAmmoWarningNoReloadColor2,
                  false};
    }
    float color[4];
    PulseColor(prompt.color1, prompt.color2, cg->time, color);
    // The HUD fade is multiplied into the pulsing alpha, so it dims the text and the material
    // alike.
    color[3] *= fade;
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    if (material && prompt.canReload)
    {
        // The material keeps its own colours and takes only the pulsing alpha. It replaces the
        // text, and only for a reload prompt.
        const float white[4] = {1.0f, 1.0f, 1.0f, color[3]};
        CL_DrawStretchPic(place, rect->x, rect->y, rect->w, rect->h, rect->horzAlign, rect->vertAlign, 0.0f,
                          0.0f, 1.0f, 1.0f, white, material);
        return;
    }
    const char* text = SEH_LocalizeTextMessage(prompt.key, "low ammo warning", LOCMSG_SAFE);
    // As large as the translation writes, whatever the prompt's own limit.
    char buffer[1024] = "";
    // Expands the key bindings in the text. A translation that is too long leaves the buffer
    // untouched, which is why it starts out empty.
    CG_TranslateHudElemMessage(localClientNum, text, "low ammo warning", buffer);
    if (zapper && material)
        return;
    UI_DrawWrappedText(place, buffer, rect, font, rect->x + text_x, rect->y + text_y, textScale, color,
                       textStyle, textAlignMode, nullptr);
}

// The buddy's counterpart works on the buddy's weapon and ammo arrays. It applies no HUD fade, and
// draws the material and the text together.
void Buddy_DrawPlayerWeaponLowAmmoWarning(int localClientNum, const rectDef_s* rect, Font_s* font,
                                          float textScale, int textStyle, float text_x, float text_y,
                                          int textAlignMode, Material* material)
{
    cg_s* cg = &cgArray[0];
    const playerState_s* ps = &cg->predictedPlayerState;
    if (!Dvar_GetBool("wii_buddyActive") || WarningSuppressed(ps))
        return;
    const unsigned int weapon = GetWeaponIndex_Buddy(cg);
    // Weapon 0 has no definition to look up and ends the function with the next test.
    const WeaponDef* def = weapon ? BG_GetWeaponDef(weapon) : nullptr;
    if (!def || def->bNoPartialReload)
        return;
    if (!CG_CheckPlayerForLowClipSpecific_Buddy(cg, weapon))
        return;
    const bool canReload = AmmoOf(ps->ammo_buddy, BG_AmmoForWeapon(weapon)) > 0;
    const bool empty = AmmoOf(ps->ammoclip_buddy, BG_ClipForWeapon(weapon)) == 0;
    if (def->ammoCounterClip == AMMO_COUNTER_CLIP_NONE)
        return;
    Prompt prompt = {"PLATFORM_RELOAD_BUDDY", lowAmmoWarningColor1, lowAmmoWarningColor2, canReload};
    if (canReload)
    {
        // Compares the definition's own clip size, without the multiplier that HostClipSize
        // applies for the player.
        if (def->iClipSize == 1)
            return;
    }
    else if (empty)
        prompt = {"WEAPON_NO_AMMO", lowAmmoWarningNoAmmoColor1, lowAmmoWarningNoAmmoColor2, false};
    else
        prompt = {"PLATFORM_LOW_AMMO_NO_RELOAD", lowAmmoWarningNoReloadColor1, lowAmmoWarningNoReloadColor2,
                  false};
    float color[4];
    PulseColor(prompt.color1, prompt.color2, cg->time, color);
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    // Drawn in the full pulsing colour and before the text, so the text lies on top of it.
    if (material)
        CL_DrawStretchPic(place, rect->x, rect->y, rect->w, rect->h, rect->horzAlign, rect->vertAlign, 0.0f,
                          0.0f, 1.0f, 1.0f, color, material);
    // The text is only localized here, so directives in it are not expanded as they are in the
    // player's prompt.
    const char* text = SEH_LocalizeTextMessage(prompt.key, "low ammo warning", LOCMSG_SAFE);
    UI_DrawWrappedText(place, text, rect, font, rect->x + text_x, rect->y + text_y, textScale, color,
                       textStyle, textAlignMode, nullptr);
}
