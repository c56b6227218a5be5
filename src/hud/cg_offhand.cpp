// The offhand weapons' HUD pieces, which fade with the HUD, flash, turn red when empty and light up by the
// remote's roll or twist, and the offhand entity events' sounds and effects.
#include "hud/cg_offhand.h"

#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_event.h"
#include "cgame/cg_explosions.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_view.h"
#include "client/cl_scrplace.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "game_script/scr_const.h"
#include "hud/cg_hud_fade.h"
#include "hud/cg_hud_services.h"
#include "hud/hud_cgame.h"
#include "platform/gestures.h"
#include "platform/gpad.h"
#include "platform/wii_aim.h"
#include "platform/wii_zapper.h"
#include "ui/ui_draw.h"
#include "ui/ui_menus.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace
{
// Draws the icon, frame, ammo count and name of an offhand class, and handles the commands and
// entity events of offhand weapons. Every drawer gets its alpha from OffhandAlpha, which joins the
// visibility rules, the fade and the item's own alpha, and stops at 0. The drawers read the
// player's state from cgArray[0] and use the client number for fade and placement, whereas the
// commands and CG_UseOffHand work on that client's own record. CG_OffhandRegisterDvars has to run
// before the first flash, as both pointers here are null until then.
const dvar_s* hud_flash_time_offhand;
const dvar_s* hud_flash_period_offhand;

// Localization keys of the classes' names, by class.
const char* const offhandStrings[OFFHAND_CLASS_COUNT] = {"", "WEAPON_FRAGGRENADE", "WEAPON_SMOKEGRENADE",
                                                         "WEAPON_FLASHGRENADE"};

constexpr float kEmptyColor[3] = {0.89f, 0.18f, 0.01f};
constexpr float kHighlightColor[3] = {1.0f, 0.8f, 0.0f};
// The light gun's roll thresholds: tilted counter-clockwise lights the frag icon, clockwise the others.
constexpr float ROLL_THRESHOLD_CCW = 0.6f;
constexpr float ROLL_THRESHOLD_CW = -0.6f;
constexpr int kMenuNotifyOffhand = 5;
// Two bits, tested together: either one is enough to count as being on a turret.
constexpr int kEFlagsTurret = 0x300;
constexpr int kEFlagsVehicle = 0x4000;
constexpr int kWeapFlagsHideOffhand = 0x80 | 0x100;

const cg_s& HostGlob()
{
    return cgArray[0];
}

// A weapon without a definition counts as class none, so callers can compare the result without a
// null check.
int OffhandClassOf(unsigned int weapon)
{
    const WeaponDef* weapDef = BG_GetWeaponDef(weapon);
    return weapDef ? weapDef->offhandClass : OFFHAND_CLASS_NONE;
}

// The alpha the item's colour gets on the way in, 0 when the piece draws nothing.
float OffhandAlpha(int localClientNum, const float* color, OffhandClass offhandClass)
{
    const cg_s& cg = HostGlob();
    // A class for which the player has no weapon, available or equipped, is hidden as a whole:
    // icon, frame, count and name.
    if (!IsOffHandDisplayVisible(&cg) || !GetBestOffhand(&cg.predictedPlayerState, offhandClass))
        return 0.0f;
    // The variable is in seconds and the fade takes whole milliseconds, rounded to the nearest:
    // 2.5 becomes 2500.
    const int duration = static_cast<int>(std::floor(1000.0f * hud_fade_offhand->current.value + 0.5f));
    // The fade scales the item's alpha and does not replace it: a fade of 0.5 on an alpha of 0.8
    // gives 0.4.
    return CG_FadeHudMenu(localClientNum, hud_fade_offhand, cg.offhandFadeTime, duration) * color[3];
}

// The equipped weapon when it is of the class, else the best of the class.
unsigned int ShownWeapon(const cg_s& cg, OffhandClass offhandClass)
{
    // The equipped weapon comes first so that the icon shows what is in use, even when another
    // weapon of the class would be found earlier. The result is 0 when the class has none.
    const unsigned int equipped = static_cast<unsigned int>(cg.equippedOffHand);
    if (equipped && OffhandClassOf(equipped) == offhandClass)
        return equipped;
    return static_cast<unsigned int>(GetBestOffhand(&cg.predictedPlayerState, offhandClass));
}

bool IconHighlighted(OffhandClass offhandClass)
{
    const bool frag = offhandClass == OFFHAND_CLASS_FRAG_GRENADE;
    if (Wii_ZapperIsEnabled())
    {
        const float roll = GPad_GetWiimoteAccXAxis(0);
        // Between the two thresholds neither side lights up: a roll of 0.7 lights the frag icon,
        // -0.7 the other classes, and 0.2 nothing.
        return frag ? roll > ROLL_THRESHOLD_CCW : roll < ROLL_THRESHOLD_CW;
    }
    if (Wii_UsingTwistPlus())
        return IsWiimoteTwistActive(0) != frag;
    return false;
}

void DrawOffhandText(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, const float* color,
                     int textStyle, const char* text)
{
    UI_DrawText(&scrPlaceView[localClientNum], text, INT_MAX, font, rect->x, rect->y, rect->horzAlign,
                rect->vertAlign, scale, color, textStyle);
}

bool ValidWeapon(unsigned int weaponIndex)
{
    // The index is checked against the weapon count and against the size of the client's weapon
    // table, because CG_UseOffHand indexes that table with it. The definition is looked up last,
    // only for an index within both limits.
    return weaponIndex < BG_GetNumWeapons() && weaponIndex < CG_MAX_WEAPON_INFOS &&
           BG_GetWeaponDef(weaponIndex);
}
} // namespace

void CG_OffhandRegisterDvars()
{
    // Both values are in seconds. The defaults, 2 with a period of 0.5, make four full pulses.
    hud_flash_time_offhand = Dvar_RegisterFloat("hud_flash_time_offhand", 2.0f, 0.0f, 30.0f, 0,
                                                "Offhand weapons flash duration on changing weapon");
    hud_flash_period_offhand = Dvar_RegisterFloat("hud_flash_period_offhand", 0.5f, 0.0f, 30.0f, 0,
                                                  "Offhand weapons flash period on changing weapon");
}

// Returns 0 when the class has nothing at all. The equipped weapon as second choice keeps a class
// on the HUD when none of its weapons is available, so that it can be shown as empty.
int GetBestOffhand(const playerState_s* ps, int offhandClass)
{
    unsigned int weapon = BG_GetFirstAvailableOffhand(ps, offhandClass);
    if (!weapon)
        weapon = BG_GetFirstEquippedOffhand(ps, offhandClass);
    return static_cast<int>(weapon);
}

bool IsOffHandDisplayVisible(const cg_s* cgameGlob)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    // Any one of these hides the pieces. An offhandFadeTime of 0 counts as hidden too, so nothing
    // shows until that time has been set.
    if (ps->pm_type >= 8 || (ps->weapFlags & kWeapFlagsHideOffhand) || (ps->eFlags & kEFlagsVehicle) ||
        CG_IsHudHidden() || !cgameGlob->offhandFadeTime)
        return false;
    // On a turret the pieces are limited to these three weapon states; elsewhere the weapon state
    // does not matter.
    if (ps->eFlags & kEFlagsTurret)
        return ps->weaponstate == WEAPON_DEPLOYING || ps->weaponstate == WEAPON_DEPLOYED ||
               ps->weaponstate == WEAPON_BREAKING_DOWN;
    return true;
}

void OffHandFlash(const cg_s* cgameGlob, const float* base_color, float* out_color)
{
    // The full copy comes first, so the output is complete even when no flash is running; the
    // flash then changes the alpha alone.
    for (int i = 0; i < 4; ++i)
        out_color[i] = base_color[i];
    // Seconds since the flash began. The cosine starts at full alpha: with a period of 0.5, t = 0
    // gives the whole base alpha, t = 0.25 gives 0 and t = 0.5 the whole again.
    const float t = static_cast<float>(cgameGlob->time - cgameGlob->offhandFlashTime) / 1000.0f;
    const float period = hud_flash_period_offhand->current.value;
    // A period of 0 (the variable allows it) holds the frame steady rather than dividing by zero.
    if (t < hud_flash_time_offhand->current.value && period > 0.0f)
        out_color[3] = base_color[3] * (0.5f + 0.5f * cosf(2.0f * 3.14159265358979f * t / period));
}

int CalcOffHandAmmo(const playerState_s* ps, int weaponType)
{
    int total = 0;
    // Counting starts at 1 because weapon 0 means no weapon. The clips of all held weapons of the
    // class are added, so clips of 2 and 3 give 5.
    for (unsigned int weapon = 1; weapon < BG_GetNumWeapons(); ++weapon)
        if (BG_PlayerHasWeapon(ps, weapon) && OffhandClassOf(weapon) == weaponType)
            total += ps->ammoclip[BG_ClipForWeapon(weapon)];
    return total;
}

// The unnamed scale and material are ignored: the picture is the hudIcon of the weapon shown, not
// a material from the menu item.
void CG_DrawOffHandIcon(int localClientNum, const rectDef_s* rect, float, const float* color, Material*,
                        OffhandClass offhandClass)
{
    const float alpha = OffhandAlpha(localClientNum, color, offhandClass);
    if (alpha == 0.0f)
        return;
    float drawColor[4] = {color[0], color[1], color[2], alpha};
    if (IconHighlighted(offhandClass))
    {
        // Only red, green and blue are replaced, so a highlighted icon still fades with the rest.
        drawColor[0] = kHighlightColor[0];
        drawColor[1] = kHighlightColor[1];
        drawColor[2] = kHighlightColor[2];
    }
    const unsigned int weapon = ShownWeapon(HostGlob(), offhandClass);
    // The definition is dereferenced below, so weapon 0 must not get that far.
    if (!weapon)
        return;
    UI_DrawHandlePic(&scrPlaceView[localClientNum], rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                     rect->vertAlign, drawColor, BG_GetWeaponDef(weapon)->hudIcon);
}

void CG_DrawOffHandHighlight(int localClientNum, const rectDef_s* rect, float, const float* color,
                             Material* material, OffhandClass offhandClass)
{
    const cg_s& cg = HostGlob();
    const float alpha = OffhandAlpha(localClientNum, color, offhandClass);
    if (alpha == 0.0f)
        return;
    // Only the equipped class is framed.
    const unsigned int equipped = static_cast<unsigned int>(cg.equippedOffHand);
    if (!equipped || OffhandClassOf(equipped) != offhandClass)
        return;
    // Emptiness is judged over the whole class, so the frame stays in its normal colour while
    // another held weapon of the class has ammo.
    const bool empty = CalcOffHandAmmo(&cg.predictedPlayerState, offhandClass) == 0;
    // The empty colour has three components only, so alpha must come from the variable and not
    // from this pointer.
    const float* rgb = empty ? kEmptyColor : color;
    const float base[4] = {rgb[0], rgb[1], rgb[2], alpha};
    float drawColor[4];
    // The flash works on the already faded alpha, so the two multiply and a flash cannot bring
    // back a faded frame.
    OffHandFlash(&cg, base, drawColor);
    UI_DrawHandlePic(&scrPlaceView[localClientNum], rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                     rect->vertAlign, drawColor, material);
}

void CG_DrawOffHandAmmo(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, float* color,
                        int textStyle, OffhandClass offhandClass)
{
    const float alpha = OffhandAlpha(localClientNum, color, offhandClass);
    if (alpha == 0.0f)
        return;
    const int count = CalcOffHandAmmo(&HostGlob().predictedPlayerState, offhandClass);
    // Room for the longest int: 11 characters with the sign, and the terminator.
    char text[16];
    snprintf(text, sizeof(text), "%i", count);
    const float* rgb = count == 0 ? kEmptyColor : color;
    const float drawColor[4] = {rgb[0], rgb[1], rgb[2], alpha};
    DrawOffhandText(localClientNum, rect, font, scale, drawColor, textStyle, text);
}

void CG_DrawOffHandName(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, float* color,
                        int textStyle, OffhandClass offhandClass)
{
    const float alpha = OffhandAlpha(localClientNum, color, offhandClass);
    // The class indexes the table of names below, so a value outside it draws nothing.
    if (alpha == 0.0f || offhandClass < 0 || offhandClass >= OFFHAND_CLASS_COUNT)
        return;
    const float drawColor[4] = {color[0], color[1], color[2], alpha};
    DrawOffhandText(localClientNum, rect, font, scale, drawColor, textStyle,
                    UI_SafeTranslateString(offhandStrings[offhandClass]));
}

// Picks again within the class already equipped and does not change class. With nothing equipped
// there is no class to search, so the command does nothing. When no weapon of the class is
// available, 0 is stored and the player ends up with none equipped.
void CG_SwitchOffHandCmd(int localClientNum)
{
    const cg_s& cg = cgArray[localClientNum];
    if (!cg.equippedOffHand)
        return;
    const int offhandClass = OffhandClassOf(static_cast<unsigned int>(cg.equippedOffHand));
    CG_SetEquippedOffHand(localClientNum, static_cast<int>(BG_GetFirstAvailableOffhand(
                                              &cg.predictedPlayerState, offhandClass)));
}

// The index is stored unchecked, and 0 is a valid value that means nothing equipped. The menu is
// notified even when the value is the same as before.
void CG_SetEquippedOffHand(int localClientNum, int offHandIndex)
{
    cgArray[localClientNum].equippedOffHand = offHandIndex;
    CG_MenuShowNotify(localClientNum, kMenuNotifyOffhand);
}

void CG_PrepOffHand(int localClientNum, const entityState_s* ent, unsigned int weaponIndex, bool isPlayerView)
{
    if (!ValidWeapon(weaponIndex))
        return;
    const WeaponDef* weapDef = BG_GetWeaponDef(weaponIndex);
    // The sound plays for every viewer, with a separate alias for the player's own view; only the
    // effects below are limited to that view.
    CG_PlayEntitySoundAlias(localClientNum, ent->number,
                            isPlayerView ? weapDef->pullbackSoundPlayer : weapDef->pullbackSound);
    if (!isPlayerView)
        return;
    // The effects are bolted to the tags of the weapon's view model, which is why they are left
    // out for other players. Either effect may be null and is then skipped.
    const int viewModel = CG_WeaponDObjHandle(static_cast<int>(weaponIndex));
    if (weapDef->tagFlash_preparationEffect)
        CG_PlayBoltedEffect(localClientNum, weapDef->tagFlash_preparationEffect, viewModel,
                            scr_const.tag_flash);
    if (weapDef->tagFx_preparationEffect)
        CG_PlayBoltedEffect(localClientNum, weapDef->tagFx_preparationEffect, viewModel, scr_const.tag_fx);
}

void CG_UseOffHand(int localClientNum, const centity_s* cent, unsigned int weaponIndex, bool isPlayerView)
{
    if (!ValidWeapon(weaponIndex))
        return;
    cg_s* cgameGlob = &cgArray[localClientNum];
    const int number = cent->nextState.number;
    // Holds no value until a tag lookup or the trajectory fills it, so found must stay false on
    // every path that has not done so.
    float origin[3];
    bool found = false;
    // The throw sounds from the hand's flash tag: the view model's for the local player.
    if (cgameGlob->nextSnap && cgameGlob->nextSnap->ps.clientNum == number)
    {
        // The client number in the next snapshot decides whose model is used, while isPlayerView
        // below only chooses the sound. The index is within the table because ValidWeapon has
        // passed it.
        DObj_s* viewModel = cg_weaponsArray[localClientNum][weaponIndex].viewModelDObj;
        if (viewModel)
        {
            // The pose has to be brought up to date before the tag is read from it, or the sound
            // would start where the hand was earlier.
            CG_UpdateViewModelPose(viewModel, localClientNum);
            found = CG_DObjGetWorldTagPos(&cgameGlob->viewModelPose, viewModel, scr_const.tag_flash, origin);
        }
    }
    else if (DObj_s* obj = Com_GetClientDObj(number, localClientNum))
    {
        found = CG_DObjGetWorldTagPos(&cent->pose, obj, scr_const.tag_flash, origin);
    }
    // Covers a missing model as well as a model without the tag: the sound then starts from the
    // entity's own path at the client's current time.
    if (!found)
        BG_EvaluateTrajectory(&cent->currentState.pos, cgameGlob->time, origin);
    const WeaponDef* weapDef = BG_GetWeaponDef(weaponIndex);
    CG_PlaySoundAlias(localClientNum, number, origin,
                      isPlayerView ? weapDef->fireSoundPlayer : weapDef->fireSound);
}
