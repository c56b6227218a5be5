// The d-pad element of the HUD: the cross graphic and, per action slot, its backdrop, its arrow and its
// icon with the ammunition count; and the menus' questions whether a slot is usable and how visible the
// d-pad is.
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_services.h"
#include "client/cl_draw.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "hud/cg_hud_services.h"
#include "hud/cg_player_hud.h"
#include "hud/cg_player_hud_services.h"
#include "hud/cg_weapon_select.h"
#include "ui/ui_menus.h"

#include <cstdio>

namespace
{
// Turns the predicted player's four action slots into HUD pictures, and answers whether a slot is
// usable, whether it is active and how opaque the d-pad is. The meaning of a slot comes from its
// actionSlotType, which the queries and the icon drawing each switch on. Every draw function
// passes through DpadFadeAlpha and stops when the resulting alpha is zero. Player state is read
// from cgArray[0], while localClientNum selects the screen placement and goes on to the helpers.
// The cross drawing also writes the wii_actionSlotActive dvar and then reads it back as a
// condition for drawing.
constexpr unsigned int kSlotCount = 4;
constexpr int kWeapFlagWeaponsDisabled = 0x80;
constexpr float MYADJUST_X = -11.5f;
constexpr float MYADJUST_Y = 5.0f;
constexpr int MYSTRINGSIZE = 64;
// Multiplies the menu's colour instead of replacing it, so white becomes 1, 0.8, 0.4. It has no
// alpha entry because an active slot's alpha is set separately.
constexpr float MY_ACTIVECOLOR[3] = {1.0f, 0.8f, 0.4f};
constexpr float colorActiveDpadArrow[4] = {1.0f, 0.97f, 0.55f, 1.0f};
constexpr float colorDpadArrow[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float colorLowAmmo[4] = {1.0f, 0.3f, 0.3f, 1.0f};

// The arrow of each slot as fractions of the item rectangle; the left and right arrows are the up and
// down arrows with s and t exchanged.
constexpr float MY_OFFSETS[kSlotCount][2] = {{0.25f, 0.12f}, {0.25f, 0.63f}, {0.12f, 0.25f}, {0.63f, 0.25f}};
constexpr float MY_DIMS[kSlotCount][2] = {{0.5f, 0.25f}, {0.5f, 0.25f}, {0.25f, 0.5f}, {0.25f, 0.5f}};
// Each row is s0, t0, s1, t1. The rows with t running from 1 to 0 mirror the picture, which lets
// one arrow image serve opposite directions.
constexpr float MY_ST[kSlotCount][4] = {{0, 0, 1, 1}, {0, 1, 1, 0}, {0, 0, 1, 1}, {0, 1, 1, 0}};

// Index 0 means no weapon. The range test must come before the ownership lookup, so that an
// out-of-range slot parameter never reaches it.
bool Owns(const playerState_s* ps, unsigned int weapon)
{
    return weapon && weapon < static_cast<unsigned int>(BG_MAX_WEAPONS) && BG_PlayerHasWeapon(ps, weapon);
}

// Reads the weapon parameter whatever the slot's type is, and without a bounds check, so slotIdx
// must already be below kSlotCount.
unsigned int SlotWeapon(const playerState_s* ps, unsigned int slotIdx)
{
    return ps->actionSlotParam[slotIdx].specifyWeapon.index;
}

bool IsAltMode(unsigned int weapon)
{
    const WeaponDef* def = CG_HudWeaponDef(weapon);
    return def && def->inventoryType == WEAPINVENTORY_ALTMODE;
}

// The slot icon in its rectangle and, unless hidden, its count, in red when there is no ammunition.
void DrawSlotWeapon(int localClientNum, const rectDef_s* rect, unsigned int slotIdx, unsigned int weapon,
                    float* color, bool showCount, Font_s* font, float scale, int textStyle)
{
    // def is used without a null test, so the caller has to check the weapon first;
    // CG_DrawPlayerActionSlot does this with CG_HudWeaponDef on both of its paths.
    WeaponDef* def = BG_GetWeaponDef(weapon);
    const int ammo = BG_WeaponAmmo(&cgArray[0].predictedPlayerState, weapon);
    float x, y, w, h;
    DpadIconDims(rect, slotIdx, def, &x, &y, &w, &h);
    CL_DrawStretchPic(&scrPlaceView[localClientNum], x, y, w, h, rect->horzAlign, rect->vertAlign, 0.0f, 0.0f,
                      1.0f, 1.0f, color, def->dpadIcon);
    // This has to follow the icon draw: the icon keeps its normal tint and only the count turns
    // red. Alpha is left alone, so the red count still fades with the rest.
    if (ammo == 0)
    {
        color[0] = colorLowAmmo[0];
        color[1] = colorLowAmmo[1];
        color[2] = colorLowAmmo[2];
    }
    if (!showCount || def->weapType == WEAPTYPE_GAS)
        return;
    char text[MYSTRINGSIZE];
    // Padding to three characters gives 7 two leading spaces, so counts of one to three digits
    // have the same number of characters.
    snprintf(text, sizeof(text), "%3i", ammo);
    DpadTextPos(rect, slotIdx, def, &x, &y);
    UI_DrawText(&scrPlaceView[localClientNum], text, 0x7FFFFFFF, font, x, y, rect->horzAlign, rect->vertAlign,
                scale, color, textStyle);
}
} // namespace

bool CG_ActionSlotIsUsable(int localClientNum, unsigned int slotIdx)
{
    if (slotIdx >= kSlotCount)
        return false;
    const cg_s* cg = &cgArray[0];
    const playerState_s* ps = &cg->predictedPlayerState;
    switch (ps->actionSlotType[slotIdx])
    {
    // The type alone makes this slot usable. It gets a backdrop and an arrow, but
    // CG_DrawPlayerActionSlot has no case for it and draws no icon.
    case ACTIONSLOTTYPE_NIGHTVISION:
        return true;
    case ACTIONSLOTTYPE_ALTWEAPONTOGGLE:
        return CG_AltWeaponToggleIndex(localClientNum, cg) != 0;
    case ACTIONSLOTTYPE_SPECIFYWEAPON:
        return Owns(ps, SlotWeapon(ps, slotIdx));
    default:
        return false;
    }
}

// Active means in use now, as opposed to merely usable. One active slot is enough for
// DpadFadeAlpha to hold the whole d-pad at full opacity.
bool ActionSlotIsActive(int localClientNum, unsigned int slotIdx)
{
    if (slotIdx >= kSlotCount)
        return false;
    const cg_s* cg = &cgArray[0];
    const playerState_s* ps = &cg->predictedPlayerState;
    switch (ps->actionSlotType[slotIdx])
    {
    case ACTIONSLOTTYPE_NIGHTVISION:
        return CG_LookingThroughNightVision(localClientNum);
    case ACTIONSLOTTYPE_ALTWEAPONTOGGLE:
        return IsAltMode(cg->weaponSelect);
    case ACTIONSLOTTYPE_SPECIFYWEAPON:
        return cg->weaponSelect == SlotWeapon(ps, slotIdx);
    default:
        return false;
    }
}

// The order sets the priority: disabled weapons hide the d-pad even if a slot is active, and an
// active slot overrides the timed fade.
float DpadFadeAlpha(int localClientNum, cg_s* cgameGlob)
{
    if (cgameGlob->predictedPlayerState.weapFlags & kWeapFlagWeaponsDisabled)
        return 0.0f;
    for (unsigned int slot = 0; slot < kSlotCount; ++slot)
        if (ActionSlotIsActive(localClientNum, slot))
            return 1.0f;
    return CG_HudPieceFade("hud_fade_ammodisplay", cgameGlob->ammoFadeTime);
}

float CG_GetHudAlphaDPad(int localClientNum)
{
    return DpadFadeAlpha(localClientNum, &cgArray[0]);
}

// Wide icons grow away from the cross. For a rectangle at x 100 with width 32, a 2:1 icon is 64
// wide and spans 68 to 132 in slot 2, 100 to 164 in slot 3, and 84 to 148 in slots 0 and 1.
void DpadIconDims(const rectDef_s* rect, unsigned int slotIdx, WeaponDef* weapDef, float* x, float* y,
                  float* w, float* h)
{
    *x = rect->x;
    *y = rect->y;
    *w = rect->w;
    *h = rect->h;
    const weaponIconRatioType_t ratio = weapDef->dpadIconRatio;
    if (ratio != WEAPON_ICON_RATIO_2TO1 && ratio != WEAPON_ICON_RATIO_4TO1)
        return;
    *w = 2.0f * rect->w;
    if (slotIdx == 2)
        *x = rect->x - rect->w;
    else if (slotIdx == 3)
        *x = rect->x;
    else
        *x = rect->x - rect->w / 2.0f;
    // Doubled width and halved height make 4:1 from a square rectangle. The quarter offset keeps
    // it vertically centred: y 50 and height 32 become y 58 and height 16, both centred on 66.
    if (ratio == WEAPON_ICON_RATIO_4TO1)
    {
        *y = rect->y + rect->h / 4.0f;
        *h = rect->h / 2.0f;
    }
}

// Positions the count from the rectangle's bottom right corner. At x 100, y 50 and size 32 by 32
// that is 120.5, 87. With a wide icon x becomes 136.5, or 104.5 in slot 2, where the net shift is
// half a width to the left.
void DpadTextPos(const rectDef_s* rect, unsigned int slotIdx, WeaponDef* weapDef, float* x, float* y)
{
    *x = rect->x + rect->w + MYADJUST_X;
    *y = rect->y + rect->h + MYADJUST_Y;
    if (weapDef->dpadIconRatio == WEAPON_ICON_RATIO_2TO1 || weapDef->dpadIconRatio == WEAPON_ICON_RATIO_4TO1)
    {
        *x += rect->w / 2.0f;
        if (slotIdx == 2)
            *x -= rect->w;
    }
}

// The material argument is ignored; the cross is always cgMedia.wii_dpad_left.
void CG_DrawPlayerActionSlotDpad(int localClientNum, const rectDef_s* rect, const float* color, Material*)
{
    cg_s* cg = &cgArray[0];
    const playerState_s* ps = &cg->predictedPlayerState;
    const dvar_s* slotActive = Dvar_FindVar("wii_actionSlotActive");
    // The dvar is updated before the alpha test, so it stays current on frames where the cross is
    // hidden. It reflects an alternate weapon or a nonzero parameter in slots 1 to 3, while
    // drawing further down also requires owning one of those weapons.
    bool active = CG_AltWeaponToggleIndex(localClientNum, cg) != 0;
    if (!active)
        active = SlotWeapon(ps, 1) || SlotWeapon(ps, 2) || SlotWeapon(ps, 3);
    if (slotActive)
        Dvar_SetBool(slotActive, active);
    const float drawColor[4] = {color[0], color[1], color[2], color[3] * DpadFadeAlpha(localClientNum, cg)};
    if (drawColor[3] == 0.0f)
        return;
    const bool anyOwned =
        Owns(ps, SlotWeapon(ps, 2)) || Owns(ps, SlotWeapon(ps, 1)) || Owns(ps, SlotWeapon(ps, 3));
    if (!anyOwned || !Dvar_BoolValue(slotActive))
        return;
    CL_DrawStretchPic(&scrPlaceView[localClientNum], rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                      rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, drawColor, cgMedia.wii_dpad_left);
}

void CG_DrawPlayerActionSlotBack(int localClientNum, const rectDef_s* rect, unsigned int slotIdx,
                                 const float* color, Material* material)
{
    // This call also rejects slot indices of 4 and above, so no separate range check is needed
    // here.
    if (!CG_ActionSlotIsUsable(localClientNum, slotIdx))
        return;
    const float drawColor[4] = {color[0], color[1], color[2],
                                color[3] * DpadFadeAlpha(localClientNum, &cgArray[0])};
    if (drawColor[3] == 0.0f)
        return;
    CL_DrawStretchPic(&scrPlaceView[localClientNum], rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                      rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, drawColor, material);
}

void CG_DrawPlayerActionSlotArrow(int localClientNum, const rectDef_s* rect, unsigned int slotIdx)
{
    if (slotIdx >= kSlotCount)
        return;
    const float alpha = DpadFadeAlpha(localClientNum, &cgArray[0]);
    if (alpha == 0.0f || !CG_ActionSlotIsUsable(localClientNum, slotIdx))
        return;
    const float* rgb = ActionSlotIsActive(localClientNum, slotIdx) ? colorActiveDpadArrow : colorDpadArrow;
    const float color[4] = {rgb[0], rgb[1], rgb[2], alpha};
    // On a 100 by 100 rectangle at the origin, slot 0's arrow covers x 25 to 75 and y 12 to 37,
    // and slot 1's covers y 63 to 88.
    const float x = rect->x + rect->w * MY_OFFSETS[slotIdx][0];
    const float y = rect->y + rect->h * MY_OFFSETS[slotIdx][1];
    const float w = rect->w * MY_DIMS[slotIdx][0];
    const float h = rect->h * MY_DIMS[slotIdx][1];
    const float* st = MY_ST[slotIdx];
    if (slotIdx < 2)
        CL_DrawStretchPic(&scrPlaceView[localClientNum], x, y, w, h, rect->horzAlign, rect->vertAlign, st[0],
                          st[1], st[2], st[3], color, cgMedia.hudDpadArrow);
    else
        CL_DrawStretchPicFlipST(&scrPlaceView[localClientNum], x, y, w, h, rect->horzAlign, rect->vertAlign,
                                st[0], st[1], st[2], st[3], color, cgMedia.hudDpadArrow);
}

void CG_DrawPlayerActionSlot(int localClientNum, const rectDef_s* rect, unsigned int slotIdx, float* color,
                             Font_s* textFont, float textScale, int textStyle)
{
    if (slotIdx >= kSlotCount)
        return;
    cg_s* cg = &cgArray[0];
    const playerState_s* ps = &cg->predictedPlayerState;
    // A local copy, because the active tint and DrawSlotWeapon's red both overwrite it and must
    // not leak into the menu's colour.
    float drawColor[4] = {color[0], color[1], color[2], color[3]};
    if (ActionSlotIsActive(localClientNum, slotIdx))
    {
        for (int i = 0; i < 3; ++i)
            drawColor[i] *= MY_ACTIVECOLOR[i];
        // The fade below returns either 1 or 0 for an active slot, so an active icon is fully
        // opaque or absent, whatever alpha the menu gave.
        drawColor[3] = 1.0f;
    }
    drawColor[3] *= DpadFadeAlpha(localClientNum, cg);
    if (drawColor[3] == 0.0f)
        return;
    switch (ps->actionSlotType[slotIdx])
    {
    case ACTIONSLOTTYPE_ALTWEAPONTOGGLE:
    {
        // If the weapon in hand is already an alternate mode it is shown itself; otherwise the
        // toggle's index is looked up. An index of 0 draws nothing.
        unsigned int weapon = cg->weaponSelect;
        if (!IsAltMode(weapon))
            weapon = CG_AltWeaponToggleIndex(localClientNum, cg);
        if (!weapon || !CG_HudWeaponDef(weapon))
            return;
        DrawSlotWeapon(localClientNum, rect, slotIdx, weapon, drawColor, true, textFont, textScale,
                       textStyle);
        break;
    }
    case ACTIONSLOTTYPE_SPECIFYWEAPON:
    {
        const unsigned int weapon = SlotWeapon(ps, slotIdx);
        if (!Owns(ps, weapon) || !CG_HudWeaponDef(weapon))
            return;
        const WeaponDef* def = BG_GetWeaponDef(weapon);
        // The count is hidden by the weapon's own setting or by this one internal name. The name
        // may be null, so it is tested before the comparison.
        const bool showCount = !def->suppressAmmoReserveDisplay &&
                               !(def->szInternalName && !I_stricmp(def->szInternalName, "squadcommand_mp"));
        DrawSlotWeapon(localClientNum, rect, slotIdx, weapon, drawColor, showCount, textFont, textScale,
                       textStyle);
        break;
    }
    default:
        break;
    }
}
