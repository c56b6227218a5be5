// The ammunition readouts: clip and reserve as numbers, the heat bar and the weapon's name. The player's
// readouts fade with the anti-burn-in HUD; the buddy's, whose weapons live in the same player state, never
// do.
#include "hud/cg_ammo_value.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "core/dvar.h"
#include "hud/cg_hud_fade.h"
#include "hud/hud_pmove.h"
#include "hud/hud_records.h"
#include "platform/wii_aim.h"
#include "render/render.h"
#include "ui/ui_draw.h"
#include "ui/ui_menus.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

// Draws the ammunition, heat and weapon name readouts from the predicted player state. Public
// functions first decide whether anything may be shown, then pick a weapon and hand its values to
// shared helpers that do the layout. Game state is read from slot 0 of cgArray, while
// localClientNum selects the screen placement. The low-ammo and low-clip checks feed both the
// numbers and the backdrops, which turn to this warning color. Flash timestamps kept in cg_s carry
// the pulses from one frame to the next.
const float CG_WARNING_COLOR[3] = {0.89f, 0.18f, 0.01f};

namespace
{
// Length of one flash period, on the same clock as cg_s::time.
constexpr int CLIP_FLASH_MS = 800;
// Keeps printed counts to three digits. The low checks clamp to it as well, so they judge by the
// same capped numbers that are shown.
constexpr int COUNT_CAP = 999;
constexpr float NAME_MARGIN = 28.0f;
constexpr float NAME_BACK_PAD = 8.0f;
// This mask holds two bits, and the tests below succeed when either is set: 0x100 and 0x200 both
// count.
constexpr int EF_TURRET = 0x300;
constexpr int EF_VEHICLE = 0x4000;
constexpr int WF_WEAPONS_DISABLED = 0x80;

cg_s* Cg()
{
    return &cgArray[0];
}

const playerState_s* Ps()
{
    return &cgArray[0].predictedPlayerState;
}

// A negative clip index means the weapon has no clip. The upper bound is not tested here, so
// callers that index an array with the result check it themselves.
bool HasClip(unsigned int weapon)
{
    return BG_ClipForWeapon(weapon) >= 0;
}

// Low means at most a fifth of the maximum, after both are capped. With a maximum of 100, 20 is
// low and 21 is not. With a maximum of 2000 the limit comes from 999, about 199.8, so 300 is not
// low. A negative maximum is never low, but a maximum of zero with nothing in reserve is.
bool LowReserve(int reserve, int max)
{
    const int cur = std::min(reserve, COUNT_CAP);
    const int full = std::min(max, COUNT_CAP);
    if (full < 0)
        return false;
    return static_cast<float>(cur) <= 0.2f * static_cast<float>(full);
}

// The weapon's own threshold is a fraction of the full clip: with 30 rounds and 0.25 the limit is
// 7.5, so 7 is low and 8 is not. A negative count or an empty clip size gives false, which keeps a
// weapon without capacity from warning at zero rounds.
bool LowClip(int count, int full, const WeaponDef* def)
{
    if (count < 0)
        return false;
    count = std::min(count, COUNT_CAP);
    full = std::min(full, COUNT_CAP);
    if (full <= 0)
        return false;
    return static_cast<float>(count) <= static_cast<float>(full) * def->lowAmmoWarningThreshold;
}

int ScaledClipSize(const WeaponDef* def)
{
    int full = def->iClipSize;
    if (full > 1)
        full = std::max(1, static_cast<int>(std::floor(0.5f + player_clipSizeMultiplier->current.value *
                                                                  static_cast<float>(full))));
    return full;
}

// Renews the flash period once it ran out (or the clock lies ahead) and gives its falling alpha.
float ClipFlashAlpha(int* lastFlashTime)
{
    // With a stored time of 800 and now at 1000, the result is (800 + 800 - 1000) / 800 = 0.75. It
    // reaches 0 at exactly 800 ms and jumps back to 1 on the first frame after that. Because a
    // stale timestamp renews itself, callers need not reset it when a warning ends.
    const int now = Cg()->time;
    // In 64 bits: a clock far from the time must not wrap into a running period.
    if (*lastFlashTime > now || static_cast<long long>(now) - *lastFlashTime > CLIP_FLASH_MS)
        *lastFlashTime = now;
    return static_cast<float>(static_cast<long long>(*lastFlashTime) + CLIP_FLASH_MS - now) /
           static_cast<float>(CLIP_FLASH_MS);
}

// Visibility of the ammo display, measured from ammoFadeTime. The backdrop and the numbers both
// use it, so they fade together.
float AmmoFade()
{
    return CG_FadeHudMenu(0, hud_fade_ammodisplay, Cg()->ammoFadeTime,
                          CG_HudFadeDuration(hud_fade_ammodisplay));
}

// Lets a menu item without a material still draw, using the default one.
Material* OrDefault(Material* material)
{
    return material ? material : Material_RegisterHandle("$default", 3);
}

void SetWarning(float* out, float alpha)
{
    out[0] = CG_WARNING_COLOR[0];
    out[1] = CG_WARNING_COLOR[1];
    out[2] = CG_WARNING_COLOR[2];
    out[3] = alpha;
}

// The alpha of color is ignored in favor of the separate argument. A low state replaces only the
// color channels, so a warning backdrop fades like a normal one.
void DrawBackdrop(int localClientNum, const rectDef_s* rect, const float* color, Material* material, bool low,
                  float alpha)
{
    float drawColor[4] = {color[0], color[1], color[2], alpha};
    if (low)
        SetWarning(drawColor, alpha);
    UI_DrawHandlePic(&scrPlaceView[localClientNum], rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                     rect->vertAlign, drawColor, OrDefault(material));
}

// What DrawAmmoTexts is to show. The two counts choose the layout, and the flags should be set
// only for a count that is drawn.
struct AmmoCounts
{
    int clip;    // -1: not drawn
    int reserve; // -1: not drawn
    bool lowClip;
    bool lowAmmo;
};

// The clip and reserve texts at the rectangle's height: both apart with a separator, or one centred.
void DrawAmmoTexts(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, const float* color,
                   int textStyle, const AmmoCounts& counts, int* lastFlashTime)
{
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    char clipText[16] = {};
    char ammoText[16] = {};
    float flashColor[4] = {};
    float ammoColor[4] = {color[0], color[1], color[2], color[3]};
    if (counts.clip >= 0)
        snprintf(clipText, sizeof(clipText), "%2i", std::min(counts.clip, COUNT_CAP));
    if (counts.reserve >= 0)
        snprintf(ammoText, sizeof(ammoText), "%3i", std::min(counts.reserve, COUNT_CAP));
    // The flash is capped by the text's own alpha, so it cannot outshine a fading readout: a flash
    // of 0.75 over text at 0.4 is drawn at 0.4. The timestamp advances only while the clip is low.
    if (counts.lowClip)
        SetWarning(flashColor, std::min(ClipFlashAlpha(lastFlashTime), color[3]));
    if (counts.lowAmmo)
        SetWarning(ammoColor, color[3]);
    auto text = [&](const char* s, float x, const float* c) {
        UI_DrawText(place, s, INT_MAX, font, x, rect->y, rect->horzAlign, rect->vertAlign, scale, c,
                    textStyle);
    };
    // Centers by measured width: a text 10 wide in a rectangle at 100 with width 80 starts at 135.
    auto centred = [&](const char* s)
    { return rect->x + 0.5f * (rect->w - static_cast<float>(UI_TextWidth(s, 0, font, scale))); };
    if (counts.clip >= 0 && counts.reserve >= 0)
    {
        // The normal number is drawn first and the flash over it at the same spot, so the digits
        // stay readable when the flash has faded to nothing.
        text(clipText, rect->x, color);
        if (counts.lowClip)
            text(clipText, rect->x, flashColor);
        // Subtracting the text width puts the reserve flush with the right edge: at x 100, width
        // 80 and text 24 wide it starts at 156. The separator shares its color and so turns to the
        // warning color along with it.
        text(ammoText, rect->x + rect->w - static_cast<float>(UI_TextWidth(ammoText, 0, font, scale)),
             ammoColor);
        text("|", centred("|") - 5.0f, ammoColor);
    }
    else if (counts.clip >= 0)
    {
        const float x = centred(clipText);
        text(clipText, x, color);
        if (counts.lowClip)
            text(clipText, x, flashColor);
    }
    else if (counts.reserve >= 0)
        text(ammoText, centred(ammoText), ammoColor);
}

// Writes into the caller's buffer and returns that same buffer, so the result lives only as long
// as the buffer does. An unknown or out-of-range weapon gives an empty text. The size must be at
// least 1, and longer names are cut off by snprintf.
const char* WeaponNameText(unsigned int weapon, char* buffer, size_t size)
{
    buffer[0] = 0;
    // The range check comes first because the same index is used on cg_weaponsArray below.
    const WeaponDef* def = weapon < CG_MAX_WEAPON_INFOS ? BG_GetWeaponDef(weapon) : nullptr;
    if (!def)
        return buffer;
    const weaponInfo_s* info = &cg_weaponsArray[0][weapon];
    const char* display = info->translatedDisplayName ? info->translatedDisplayName : "";
    // The weapon definition decides whether there is a mode, while the translated strings supply
    // the wording. A missing translation becomes an empty text, so no null reaches the format
    // call.
    if (def->szModeName && def->szModeName[0])
        snprintf(buffer, size, "%s / %s", display, info->translatedModename ? info->translatedModename : "");
    else
        snprintf(buffer, size, "%s", display);
    return buffer;
}

void DrawWeaponName(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, const float* color,
                    int textStyle, unsigned int weapon)
{
    char name[256];
    WeaponNameText(weapon, name, sizeof(name));
    // The name ends 28 units before the right edge. In a rectangle at 0 with width 200, a name 60
    // wide starts at 112.
    const float x = rect->x + rect->w - static_cast<float>(UI_TextWidth(name, 0, font, scale)) - NAME_MARGIN;
    UI_DrawText(&scrPlaceView[localClientNum], name, INT_MAX, font, x, rect->y, rect->horzAlign,
                rect->vertAlign, scale, color, textStyle);
}

// Sizes the backing from the same text, font and scale as the name, so both calls must be given
// matching values. For a name 60 wide the backing is 60 + 28 + 8 = 96, reaching from 104 to 200 in
// a rectangle 200 wide, which leaves 8 units before the name.
void DrawWeaponNameBack(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                        const float* color, Material* material, unsigned int weapon)
{
    char name[256];
    WeaponNameText(weapon, name, sizeof(name));
    const float w = static_cast<float>(UI_TextWidth(name, 0, font, scale)) + NAME_MARGIN + NAME_BACK_PAD;
    UI_DrawHandlePic(&scrPlaceView[localClientNum], rect->x + rect->w - w, rect->y, w, rect->h,
                     rect->horzAlign, rect->vertAlign, color, OrDefault(material));
}

// Maps an entity number to one of two arrays. Numbers from CG_MAX_ENTITIES upward are offset to
// index the fake entities, which may not be allocated. Callers must handle the null given for any
// other number.
const centity_s* TurretEntity(int entNum)
{
    if (entNum >= 0 && entNum < CG_MAX_ENTITIES)
        return &cg_entitiesArray[0][entNum];
    if (entNum >= CG_MAX_ENTITIES && entNum < CG_MAX_ENTITY_NUMBERS && cg_fakeEntitiesArray)
        return &cg_fakeEntitiesArray[0][entNum - CG_MAX_ENTITIES].cent;
    return nullptr;
}
} // namespace

// Needs both the setting and the platform's permission; the buddy's text and backdrop functions
// test this before drawing.
bool CG_BuddyHudActive()
{
    return Dvar_GetBool("wii_buddyActive") && Wii_IsBuddyModeAllowed();
}

// ---- low ammunition and low clip -------------------------------------------------------------------------

bool CG_CheckPlayerForLowAmmoSpecific(const cg_s* cgameGlob, unsigned int weapIndex)
{
    if (!weapIndex || !HasClip(weapIndex))
        return false;
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    return LowReserve(BG_GetTotalAmmoReserve(ps, weapIndex), BG_GetAmmoPlayerMax(ps, weapIndex, 0));
}

bool CG_CheckPlayerForLowAmmo(const cg_s* cgameGlob)
{
    return CG_CheckPlayerForLowAmmoSpecific(cgameGlob, CG_GetSelectedWeaponIndex(cgameGlob));
}

bool CG_CheckPlayerForLowClipSpecific(const cg_s* cgameGlob, unsigned int weapIndex)
{
    // Clip-only weapons are left out because the readouts show them by their reserve alone, so
    // there is no clip number to flash.
    if (!weapIndex || BG_WeaponIsClipOnly(weapIndex) || !HasClip(weapIndex))
        return false;
    const int clipIndex = BG_ClipForWeapon(weapIndex);
    // Guards the read of ammoclip below; HasClip has already ruled out negative indexes.
    if (clipIndex >= MAX_AMMO_INDEX)
        return false;
    const WeaponDef* def = BG_GetWeaponDef(weapIndex);
    return LowClip(cgameGlob->predictedPlayerState.ammoclip[clipIndex], ScaledClipSize(def), def);
}

bool CG_CheckPlayerForLowClip(const cg_s* cgameGlob)
{
    return CG_CheckPlayerForLowClipSpecific(cgameGlob, CG_GetSelectedWeaponIndex(cgameGlob));
}

bool CG_CheckPlayerForLowAmmoSpecific_Buddy(const cg_s* cgameGlob, unsigned int weapIndex)
{
    if (!weapIndex || !HasClip(weapIndex))
        return false;
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    return LowReserve(BG_GetTotalAmmoReserve_Buddy(ps, weapIndex),
                      BG_GetAmmoPlayerMax_Buddy(ps, weapIndex, 0));
}

bool CG_CheckPlayerForLowAmmo_Buddy(const cg_s* cgameGlob)
{
    return CG_CheckPlayerForLowAmmoSpecific_Buddy(cgameGlob, CG_GetSelectedWeaponIndex_Buddy(cgameGlob));
}

bool CG_CheckPlayerForLowClipSpecific_Buddy(const cg_s* cgameGlob, unsigned int weapIndex)
{
    if (!weapIndex || BG_WeaponIsClipOnly(weapIndex) || !HasClip(weapIndex))
        return false;
    const int clipIndex = BG_ClipForWeapon(weapIndex);
    // The buddy's clip array has its own limit, so the player's bound must not be used here.
    if (clipIndex >= MAX_BUDDY_AMMO)
        return false;
    const WeaponDef* def = BG_GetWeaponDef(weapIndex);
    return LowClip(cgameGlob->predictedPlayerState.ammoclip_buddy[clipIndex], def->iClipSize, def);
}

bool CG_CheckPlayerForLowClip_Buddy(const cg_s* cgameGlob)
{
    return CG_CheckPlayerForLowClipSpecific_Buddy(cgameGlob, CG_GetSelectedWeaponIndex_Buddy(cgameGlob));
}

// ---- the player's readouts
// ---------------------------------------------------------------------------------

void CG_DrawPlayerAmmoBackdrop(int localClientNum, const rectDef_s* rect, float* color, Material* material)
{
    cg_s* cg = Cg();
    if ((Ps()->eFlags & (EF_TURRET | EF_VEHICLE)) || !CG_GetSelectedWeaponIndex(cg))
        return;
    // A fully faded display returns before the low-ammo check and the draw.
    const float alpha = AmmoFade();
    if (alpha == 0.0f)
        return;
    DrawBackdrop(localClientNum, rect, color, material, CG_CheckPlayerForLowAmmo(cg), alpha);
}

void CG_DrawPlayerAmmoValue(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                            float* color, Material* material, int textStyle)
{
    (void)material;
    cg_s* cg = Cg();
    const playerState_s* ps = Ps();
    if (ps->eFlags & (EF_TURRET | EF_VEHICLE))
        return;
    // Writes the fade into the caller's array, so that alpha stays changed after the call. It must
    // be set before DrawAmmoTexts, which uses it for the texts and as the limit of the flash.
    color[3] = AmmoFade();
    if (color[3] == 0.0f)
        return;
    const unsigned int weapon = CG_GetSelectedWeaponIndex(cg);
    if (!weapon)
        return;
    const int clipIndex = BG_ClipForWeapon(weapon);
    if (clipIndex < 0 || clipIndex >= MAX_AMMO_INDEX)
        return;
    AmmoCounts counts = {};
    counts.reserve = BG_GetTotalAmmoReserve(ps, weapon);
    // A clip count of -1 makes DrawAmmoTexts center the reserve instead of splitting the
    // rectangle.
    counts.clip = BG_WeaponIsClipOnly(weapon) ? -1 : ps->ammoclip[clipIndex];
    counts.lowClip = counts.clip >= 0 && CG_CheckPlayerForLowClip(cg);
    counts.lowAmmo = counts.reserve >= 0 && CG_CheckPlayerForLowAmmo(cg);
    DrawAmmoTexts(localClientNum, rect, font, scale, color, textStyle, counts, &cg->lastClipFlashTime);
}

// Draws the weapon's icon as a gauge in up to three layers: the icon itself, a yellow flash while
// overheating, and a warning-colored part that grows with the heat. Both sources of heat end up on
// a scale where 100 fills the icon.
void CG_DrawPlayerHeatValue(int localClientNum, const rectDef_s* rect, float scale, float* color)
{
    (void)scale;
    cg_s* cg = Cg();
    const playerState_s* ps = Ps();
    const unsigned int weapon = static_cast<unsigned int>(CG_GetPlayerWeapon(ps, localClientNum));
    if (!weapon || !BG_IsOverheatingWeapon(weapon))
        return;
    float heat;
    bool overheating;
    float leftShift;
    if (ps->eFlags & EF_TURRET)
    {
        const centity_s* turret = TurretEntity(ps->viewlocked_entNum);
        if (!turret)
            return;
        // The turret's heat is stored in 128ths and blended between the two snapshots, so the bar
        // moves smoothly. From 64 to 96 at an interpolation of 0.5, it goes from 0.5 to 0.75 and
        // yields 62.5. The overheating flag cannot be blended and is taken from the next state.
        const float cur = static_cast<float>(turret->currentState.u.turret.heatVal) / 128.0f;
        const float next = static_cast<float>(turret->nextState.lerp.u.turret.heatVal) / 128.0f;
        heat = 100.0f * (cur + cg->frameInterpolation * (next - cur));
        overheating = turret->nextState.lerp.u.turret.overheating != 0;
        leftShift = 35.0f;
    }
    else
    {
        // Weapons that are not turrets keep their heat in the player state, under an index that
        // must be checked before either array is read.
        const int heatIndex = BG_HeatForWeapon(weapon);
        if (heatIndex < 0 || heatIndex >= MAX_HEAT_INDEX)
            return;
        heat = ps->heatpercent[heatIndex];
        overheating = ps->overheating[heatIndex];
        leftShift = (ps->eFlags & EF_VEHICLE) ? 35.0f : 0.0f;
    }
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    Material* icon = BG_GetWeaponDef(weapon)->hudIcon;
    const float x = rect->x - leftShift;
    CL_DrawStretchPic(place, x, rect->y, rect->w, rect->h, rect->horzAlign, rect->vertAlign, 0.0f, 0.0f, 1.0f,
                      1.0f, color, icon);
    if (overheating)
    {
        // Shares its timestamp with the player's low-clip flash, so the two pulse in step.
        const float flash[4] = {1.0f, 1.0f, 0.0f, ClipFlashAlpha(&cg->lastClipFlashTime)};
        CL_DrawStretchPic(place, x, rect->y, 1.01f * rect->w, 1.01f * rect->h, rect->horzAlign,
                          rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, flash, icon);
    }
    if (heat > 0.0f)
    {
        float fill[4];
        SetWarning(fill, 1.0f);
        const float frac = heat / 100.0f;
        // Width and texture range are cut by the same fraction, so the icon is revealed from the
        // left rather than squeezed: heat 25 draws the left quarter of the picture at a quarter of
        // the width.
        CL_DrawStretchPic(place, x, rect->y, rect->w * frac, rect->h, rect->horzAlign, rect->vertAlign, 0.0f,
                          0.0f, frac, 1.0f, fill, icon);
    }
}

void CG_DrawPlayerWeaponName(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                             float* color, int textStyle)
{
    cg_s* cg = Cg();
    const playerState_s* ps = Ps();
    if ((ps->eFlags & EF_VEHICLE) || (ps->weapFlags & WF_WEAPONS_DISABLED))
        return;
    // The fade counts from the last weapon selection rather than from ammoFadeTime.
    // CG_DrawPlayerWeaponNameBack passes the same values, and the two must stay equal or the name
    // and its backing would fade apart.
    const float alpha = CG_FadeHudMenu(localClientNum, hud_fade_ammodisplay, cg->weaponSelectTime, 1800);
    if (alpha == 0.0f)
        return;
    const unsigned int weapon = CG_GetSelectedWeaponIndex(cg);
    if (!weapon)
        return;
    const float drawColor[4] = {color[0], color[1], color[2], alpha};
    DrawWeaponName(localClientNum, rect, font, scale, drawColor, textStyle, weapon);
}

void CG_DrawPlayerWeaponNameBack(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                 float* color, Material* material)
{
    cg_s* cg = Cg();
    if (Ps()->eFlags & EF_VEHICLE)
        return;
    if (CG_IsHudHidden())
        return;
    const float alpha = CG_FadeHudMenu(localClientNum, hud_fade_ammodisplay, cg->weaponSelectTime, 1800);
    if (alpha == 0.0f)
        return;
    const unsigned int weapon = CG_GetSelectedWeaponIndex(cg);
    if (!weapon)
        return;
    // Copies the color instead of writing the fade into the caller's array; only the alpha differs
    // from what was passed in.
    const float drawColor[4] = {color[0], color[1], color[2], alpha};
    DrawWeaponNameBack(localClientNum, rect, font, scale, drawColor, material, weapon);
}

// ---- the buddy's readouts
// ----------------------------------------------------------------------------------

void Buddy_DrawPlayerAmmoBackdrop(int localClientNum, const rectDef_s* rect, float* color, Material* material)
{
    cg_s* cg = Cg();
    if (!CG_BuddyHudActive() || (Ps()->eFlags & EF_VEHICLE))
        return;
    if (!CG_GetSelectedWeaponIndex_Buddy(cg))
        return;
    // The fixed alpha of 1 takes the place of the fade the player's backdrop gets.
    DrawBackdrop(localClientNum, rect, color, material, CG_CheckPlayerForLowAmmo_Buddy(cg), 1.0f);
}

void Buddy_DrawPlayerAmmoValue(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                               float* color, Material* material, int textStyle)
{
    (void)material;
    cg_s* cg = Cg();
    const playerState_s* ps = Ps();
    if (!CG_BuddyHudActive() || (ps->eFlags & EF_VEHICLE))
        return;
    // Changes the caller's array, as the player's version does. At full alpha the cap in
    // DrawAmmoTexts has no effect, so the clip flash runs over its whole range.
    color[3] = 1.0f;
    const unsigned int weapon = CG_GetSelectedWeaponIndex_Buddy(cg);
    if (!weapon)
        return;
    const int clipIndex = BG_ClipForWeapon(weapon);
    if (clipIndex < 0 || clipIndex >= MAX_BUDDY_AMMO)
        return;
    AmmoCounts counts = {};
    counts.reserve = BG_GetTotalAmmoReserve_Buddy(ps, weapon);
    counts.clip = BG_WeaponIsClipOnly(weapon) ? -1 : ps->ammoclip_buddy[clipIndex];
    counts.lowClip = counts.clip >= 0 && CG_CheckPlayerForLowClip_Buddy(cg);
    counts.lowAmmo = counts.reserve >= 0 && CG_CheckPlayerForLowAmmo_Buddy(cg);
    // The buddy has a separate flash timestamp, so a low clip on one side does not set the rhythm
    // of the other.
    DrawAmmoTexts(localClientNum, rect, font, scale, color, textStyle, counts, &cg->lastClipFlashTime_buddy);
}

void Buddy_DrawPlayerWeaponName(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                float* color, int textStyle)
{
    const playerState_s* ps = Ps();
    if (!CG_BuddyHudActive() || (ps->eFlags & EF_VEHICLE) || (ps->weapFlags & WF_WEAPONS_DISABLED))
        return;
    const unsigned int weapon = CG_GetSelectedWeaponIndex_Buddy(Cg());
    if (!weapon)
        return;
    // The alpha passed in by the menu is dropped and the name is drawn fully opaque.
    const float drawColor[4] = {color[0], color[1], color[2], 1.0f};
    DrawWeaponName(localClientNum, rect, font, scale, drawColor, textStyle, weapon);
}

void Buddy_DrawPlayerWeaponNameBack(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                    float* color, Material* material)
{
    if (!CG_BuddyHudActive() || (Ps()->eFlags & EF_VEHICLE) || CG_IsHudHidden())
        return;
    const unsigned int weapon = CG_GetSelectedWeaponIndex_Buddy(Cg());
    if (!weapon)
        return;
    const float drawColor[4] = {color[0], color[1], color[2], 1.0f};
    DrawWeaponNameBack(localClientNum, rect, font, scale, drawColor, material, weapon);
}

void Buddy_DrawPlayerWeaponReloading(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                     float* color, int textStyle)
{
    const playerState_s* ps = Ps();
    if (!CG_BuddyHudActive() || (ps->eFlags & EF_VEHICLE) || (ps->weapFlags & WF_WEAPONS_DISABLED))
        return;
    // The text follows the weapon state directly, with no timer, and vanishes on the first frame
    // in which the buddy is no longer reloading.
    if (ps->weaponstate_buddy != WEAPON_RELOADING)
        return;
    const char* text = "Reloading...";
    const float drawColor[4] = {color[0], color[1], color[2], 1.0f};
    // Uses the same right-hand margin as the weapon name, so the two line up when given rectangles
    // with the same right edge.
    const float x = rect->x + rect->w - static_cast<float>(UI_TextWidth(text, 0, font, scale)) - NAME_MARGIN;
    UI_DrawText(&scrPlaceView[localClientNum], text, INT_MAX, font, x, rect->y, rect->horzAlign,
                rect->vertAlign, scale, drawColor, textStyle);
}

// Depends on the setting alone, not on CG_BuddyHudActive, and stays visible in vehicles. The color
// is passed on unchanged, so here the caller's alpha does count.
void Buddy_DrawPlayerBuddyGraphic(int localClientNum, const rectDef_s* rect, float scale, float* color)
{
    (void)scale;
    if (!Dvar_GetBool("wii_buddyActive"))
        return;
    CL_DrawStretchPic(&scrPlaceView[localClientNum], rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                      rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, color, cgMedia.wii_buddy_graphic);
}
