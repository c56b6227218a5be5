// The ammo counter. Its elements are owner draws of the HUD menu; each reads local client 0's client game
// and uses the local client number only for its screen placement. Sizes of the clip graphic are real
// pixels, so a magazine looks the same at every screen size.
#include "hud/cg_ammo_counter.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "hud/cg_ammo_value.h"
#include "hud/cg_hud_fade.h"
#include "ui/ui_draw.h"
#include "ui/ui_menus.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

// Draws the ammo counter for the player and the buddy: background, clip graphic, reserve number
// and weapon icon. An element works out its colour and alpha, picks the weapon (the selected one
// if owned, else the one in hand), and passes it to the shared drawing helpers. A weapon may defer
// its counter to its alternate weapon, which is followed one step only. Colours are changed in
// place along the way, and the low-clip pulse keeps its start time in the client game state,
// separately for player and buddy.
const dvar_s* ammoCounterHide;
const dvar_s* actionSlotsHide;
const dvar_s* lowAmmoWarningColor1;
const dvar_s* lowAmmoWarningColor2;
const dvar_s* lowAmmoWarningPulseFreq;
const dvar_s* lowAmmoWarningPulseMax;
const dvar_s* lowAmmoWarningPulseMin;
const dvar_s* lowAmmoWarningNoReloadColor1;
const dvar_s* lowAmmoWarningNoReloadColor2;
const dvar_s* lowAmmoWarningNoAmmoColor1;
const dvar_s* lowAmmoWarningNoAmmoColor2;

// Tint reads only the first three components, so the alpha given here has no effect on what this
// code draws.
const float colorSpentRound[4] = {0.3f, 0.3f, 0.3f, 1.0f};
const float colorLowAmmo[4] = {1.0f, 0.3f, 0.3f, 1.0f};

namespace
{
// Two bits; HiddenByTurret reacts to either of them.
constexpr int EF_TURRET = 0x300;
constexpr int EF_VEHICLE = 0x4000;
constexpr int WF_WEAPONS_DISABLED = 0x80;
constexpr int BELT_ROW_COUNT = 20;

cg_s* Cg()
{
    return &cgArray[0];
}

// Ownership is one bit per weapon in 32-bit words: weapon 37 is bit 5 of word 1. The range test
// comes first so that a bad index never reaches the array.
bool Owns(const unsigned int* weapons, unsigned int weapon)
{
    return weapon < BG_GetNumWeapons() && (weapons[weapon >> 5] & (1u << (weapon & 31)));
}

// The player's own weapon may stay up on a turret while it deploys, stands deployed or breaks down.
bool HiddenByTurret(const playerState_s* ps)
{
    return (ps->eFlags & EF_TURRET) &&
           (ps->weaponstate < WEAPON_DEPLOYING || ps->weaponstate > WEAPON_BREAKING_DOWN);
}

// Scales the clip by the player's multiplier and rounds to the nearest whole round: 5 at 0.5 gives
// 2.5, shown as 3. Single-shot clips are left alone, and larger ones never drop below 1, so at
// least one round is drawn for them.
int HostClipSize(const WeaponDef* def)
{
    int s = def->iClipSize;
    if (s > 1)
        s = std::max(1, static_cast<int>(std::floor(0.5f + player_clipSizeMultiplier->current.value *
                                                               static_cast<float>(s))));
    return s;
}

// Moves the colour towards the target by frac, where 1 replaces it. Alpha is left out so that the
// HUD fade already stored there survives.
void Tint(float* color, const float* target, float frac)
{
    for (int i = 0; i < 3; ++i)
        color[i] += frac * (target[i] - color[i]);
}

// While the clip isn't low, the stored time follows the clock, so the pulse starts from the moment
// the clip runs low. It begins halfway to the warning colour and swings fully between both colours
// about every 790 ms, the time 2 pi takes at a divisor of roughly 125.7 ms.
void TintLowClip(cg_s* cg, float* color, bool low, int* lastFlashTime)
{
    if (!low)
    {
        *lastFlashTime = cg->time;
        return;
    }
    // Widened to 64 bits so that the subtraction can't overflow an int.
    const float delta = static_cast<float>(static_cast<long long>(cg->time) - *lastFlashTime);
    const float frac = 0.5f + 0.5f * sinf(delta / (static_cast<float>(M_PI) * 40.0f));
    Tint(color, colorLowAmmo, frac);
}

// Size of one round in real pixels and the distance from one round to the next. A step equal to
// the width makes rounds touch; 32 wide with a step of 40 leaves a gap of 8. The picture is a
// pointer to member, looked up in cgMedia at draw time, so the static tables hold no material
// handle that could go stale.
struct ClipShape
{
    float w;
    float h;
    float step;
    Material* cgMedia_t::*material;
};

// One row of rounds leftwards from the anchor; rounds from the loaded count on are grey.
void DrawRow(const float* base, int count, int loaded, const ClipShape& shape, float* color)
{
    // The first round ends at the anchor and the row is centred on it vertically. With an anchor x
    // of 500 and 30 magazine rounds, the first is drawn at 496 and the last at 380.
    float x = base[0] - shape.w;
    const float y = base[1] - shape.h / 2.0f;
    for (int i = 0; i < count; ++i)
    {
        // The colour is changed once and stays grey for the rest of the row. A loaded count of 0
        // greys all rounds; one equal to or above count greys none.
        if (i == loaded)
            Tint(color, colorSpentRound, 1.0f);
        CL_DrawStretchPicPhysical(x, y, shape.w, shape.h, 0.0f, 0.0f, 1.0f, 1.0f, color,
                                  cgMedia.*shape.material);
        x -= shape.step;
    }
}

// A belt in rows of 20, each two pixels above the last and running the other way.
void DrawBelt(const float* base, int count, int loaded, float* color)
{
    // The start is lowered by one pixel per full row, so a taller belt is spread around the anchor
    // instead of only growing upwards. For 100 rounds that is 5 pixels, and the five rows land at
    // +3, +1, -1, -3 and -5.
    const int rows = count / BELT_ROW_COUNT;
    float x = base[0];
    float y = base[1] + 0.25f * 4.0f * static_cast<float>(rows);
    // Starts positive because the loop flips it before the first round, which makes the first row
    // run left.
    float dx = 8.0f;
    for (int i = 0; i < count; ++i)
    {
        if (i == loaded)
            Tint(color, colorSpentRound, 1.0f);
        // At a row's end x is already one step past the last round. Reversing dx and stepping once
        // brings it back: the first row ends at base - 160, and the second begins at that same x,
        // two pixels higher.
        if (i % BELT_ROW_COUNT == 0)
        {
            dx = -dx;
            y += -2.0f;
            x += dx;
        }
        CL_DrawStretchPicPhysical(x, y, 8.0f, 4.0f, 0.0f, 0.0f, 1.0f, 1.0f, color,
                                  cgMedia.ammoCounterBeltBullet);
        x += dx;
    }
}

// Null means the type isn't drawn as a single row. That includes belts, so callers must test for
// those separately.
const ClipShape* SingleRowShape(ammoCounterClipType_t type)
{
    static const ClipShape magazine = {4.0f, 8.0f, 4.0f, &cgMedia_t::ammoCounterBullet};
    static const ClipShape shortMagazine = {32.0f, 8.0f, 40.0f, &cgMedia_t::ammoCounterRifleBullet};
    static const ClipShape shotgun = {16.0f, 8.0f, 20.0f, &cgMedia_t::ammoCounterShotgunShell};
    static const ClipShape rocket = {64.0f, 16.0f, 72.0f, &cgMedia_t::ammoCounterRocket};
    switch (type)
    {
    case AMMO_COUNTER_CLIP_MAGAZINE:
        return &magazine;
    case AMMO_COUNTER_CLIP_SHORTMAGAZINE:
        return &shortMagazine;
    case AMMO_COUNTER_CLIP_SHOTGUN:
        return &shotgun;
    case AMMO_COUNTER_CLIP_ROCKET:
        return &rocket;
    default:
        return nullptr;
    }
}

// An index outside the array counts as an empty clip, so all its rounds are drawn grey. The
// overloads differ in element type and bound, matching the player's and the buddy's arrays.
int ClipRounds(const int16_t* clips, int clipIndex)
{
    return clipIndex >= 0 && clipIndex < MAX_AMMO_INDEX ? clips[clipIndex] : 0;
}

int ClipRounds(const int* clips, int clipIndex)
{
    return clipIndex >= 0 && clipIndex < MAX_BUDDY_AMMO ? clips[clipIndex] : 0;
}

// The belt has to be handled before the shape lookup, which returns null for it. rocketsDrawn is
// what keeps rockets out of the buddy's counter.
bool DrawClipOfType(const float* base, const WeaponDef* weapDef, int size, int loaded, float* color,
                    bool rocketsDrawn)
{
    if (weapDef->ammoCounterClip == AMMO_COUNTER_CLIP_BELTFED)
    {
        DrawBelt(base, size, loaded, color);
        return true;
    }
    if (weapDef->ammoCounterClip == AMMO_COUNTER_CLIP_ROCKET && !rocketsDrawn)
        return false;
    const ClipShape* shape = SingleRowShape(weapDef->ammoCounterClip);
    if (!shape)
        return false;
    DrawRow(base, size, loaded, *shape, color);
    return true;
}

// Fills color with the item's colour, its alpha multiplied by the HUD fade, and also returns that
// alpha so that callers can stop at 0 before doing more work.
float AmmoCounterFade(int localClientNum, const float* itemColor, float* color)
{
    color[0] = itemColor[0];
    color[1] = itemColor[1];
    color[2] = itemColor[2];
    color[3] = itemColor[3] * CG_GetHudAlphaAmmoCounter(localClientNum);
    return color[3];
}

// Low reserve gets the full warning colour without a pulse, unlike the clip graphic. It works on a
// copy, as the caller's colour is const here.
void DrawStock(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, const float* color,
               int textStyle, int reserve, bool low)
{
    float drawColor[4] = {color[0], color[1], color[2], color[3]};
    if (low)
        Tint(drawColor, colorLowAmmo, 1.0f);
    char text[64];
    // Padded to three characters, so 7 takes up as many places as 120.
    snprintf(text, sizeof(text), "%3i", reserve);
    UI_DrawText(&scrPlaceView[localClientNum], text, INT_MAX, font, rect->x, rect->y, rect->horzAlign,
                rect->vertAlign, scale, drawColor, textStyle);
}
} // namespace

// Fills the dvar pointers above, which are null until this has run, so it must come before
// anything that reads them. The warning colours come in three pairs: low ammo, nothing left to
// reload with, and no ammo at all.
void CG_AmmoCounterRegisterDvars()
{
    ammoCounterHide = Dvar_RegisterBool("ammoCounterHide", false, 0x1000, "Hide the Ammo Counter");
    actionSlotsHide = Dvar_RegisterBool("actionSlotsHide", false, 0x1000, "Hide the actionslots.");
    lowAmmoWarningColor1 = Dvar_RegisterColor("lowAmmoWarningColor1", 0.9f, 0.9f, 0.9f, 0.8f, 0,
                                              "Color 1 of 2 to oscilate between");
    lowAmmoWarningColor2 = Dvar_RegisterColor("lowAmmoWarningColor2", 1.0f, 1.0f, 1.0f, 1.0f, 0,
                                              "Color 2 of 2 to oscilate between");
    lowAmmoWarningPulseFreq = Dvar_RegisterFloat("lowAmmoWarningPulseFreq", 1.7f, 0.0f, FLT_MAX, 0,
                                                 "Frequency of the pulse (oscilation between the 2 colors)");
    lowAmmoWarningPulseMax = Dvar_RegisterFloat(
        "lowAmmoWarningPulseMax", 1.5f, 0.0f, FLT_MAX, 0,
        "Min of oscilation range: 0 is color1 and 1.0 is color2.  Can be < 0, and the wave will clip at 0.");
    lowAmmoWarningPulseMin = Dvar_RegisterFloat("lowAmmoWarningPulseMin", 0.0f, -FLT_MAX, 1.0f, 0,
                                                "Max of oscilation range: 0 is color1 and 1.0 is color2.  "
                                                "Can be > 1.0, and the wave will clip at 1.0.");
    lowAmmoWarningNoReloadColor1 =
        Dvar_RegisterColor("lowAmmoWarningNoReloadColor1", 0.7f, 0.7f, 0.0f, 0.8f, 0,
                           "Like lowAmmoWarningColor1, but when no ammo to reload with.");
    lowAmmoWarningNoReloadColor2 =
        Dvar_RegisterColor("lowAmmoWarningNoReloadColor2", 1.0f, 1.0f, 0.0f, 1.0f, 0,
                           "lowAmmoWarningColor2, but when no ammo to reload with.");
    lowAmmoWarningNoAmmoColor1 = Dvar_RegisterColor("lowAmmoWarningNoAmmoColor1", 0.8f, 0.0f, 0.0f, 0.8f, 0,
                                                    "Like lowAmmoWarningColor1, but when no ammo.");
    lowAmmoWarningNoAmmoColor2 = Dvar_RegisterColor("lowAmmoWarningNoAmmoColor2", 1.0f, 0.0f, 0.0f, 1.0f, 0,
                                                    "lowAmmoWarningColor2, but when no ammo.");
}

// ---- the shown and counted weapons
// ---------------------------------------------------------------------------

unsigned int GetWeaponIndex(const cg_s* cgameGlob)
{
    // The selected weapon wins over the one in hand, so the counter changes as soon as a switch is
    // requested. The ownership test covers a selection the player doesn't have.
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    return Owns(ps->weapons, cgameGlob->weaponSelect) ? cgameGlob->weaponSelect : ps->weapon;
}

unsigned int GetWeaponIndex_Buddy(const cg_s* cgameGlob)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    return Owns(ps->weapons_buddy, cgameGlob->weaponSelect_buddy) ? cgameGlob->weaponSelect_buddy
                                                                  : ps->weapon_buddy;
}

// Resolves a counter that is deferred to the alternate weapon. It returns 0 with a warning if
// there is no alternate or if that one defers as well. The second test is what ends the recursion
// in DrawClipAmmo, since two weapons pointing at each other would otherwise never finish.
unsigned int GetWeaponAltIndex(const cg_s* cgameGlob, const WeaponDef* weapDef)
{
    (void)cgameGlob;
    if (!weapDef->altWeaponIndex)
    {
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP,
                         "Weapon \"%s\" ammoCounterClip property is set to \"AltWeapon\", but it has no "
                         "alternate weapon.\n",
                         weapDef->szInternalName);
        return 0;
    }
    const WeaponDef* altDef = BG_GetWeaponDef(weapDef->altWeaponIndex);
    if (!altDef || altDef->ammoCounterClip == AMMO_COUNTER_CLIP_ALTWEAPON)
    {
        Com_PrintWarning(
            CON_CHANNEL_PLAYERWEAP,
            "Weapon \"%s\" and it's altweapon \"%s\" both have their ammoCounterClip property set "
            "to \"AltWeapon\".\n",
            weapDef->szInternalName, altDef ? altDef->szInternalName : "");
        return 0;
    }
    return weapDef->altWeaponIndex;
}

unsigned int GetWeaponAltIndex_Buddy(const cg_s* cgameGlob, const WeaponDef* weapDef)
{
    return GetWeaponAltIndex(cgameGlob, weapDef);
}

// The weapon whose reserve is shown: 0 for no weapon, no definition or a counter type of none, the
// alternate if the counter is deferred, else the weapon itself. A nonzero result has had its
// definition looked up successfully, which is why the stock functions use it without a null test.
unsigned int ClipCounterWeapIdx(const cg_s* cgameGlob, unsigned int weapIndex)
{
    const WeaponDef* def = weapIndex ? BG_GetWeaponDef(weapIndex) : nullptr;
    if (!def || def->ammoCounterClip == AMMO_COUNTER_CLIP_NONE)
        return 0;
    if (def->ammoCounterClip == AMMO_COUNTER_CLIP_ALTWEAPON)
        return GetWeaponAltIndex(cgameGlob, def);
    return weapIndex;
}

unsigned int ClipCounterWeapIdx_Buddy(const cg_s* cgameGlob, unsigned int weapIndex)
{
    return ClipCounterWeapIdx(cgameGlob, weapIndex);
}

// ---- colours and the clip graphic
// -----------------------------------------------------------------------------

void AmmoColor(cg_s* cgameGlob, float* color, unsigned int weapIdx)
{
    // Also updates the flash time, so this has to run while the clip is fine for the next pulse to
    // start at the right moment.
    TintLowClip(cgameGlob, color, CG_CheckPlayerForLowClipSpecific(cgameGlob, weapIdx),
                &cgameGlob->lastClipFlashTime);
}

void AmmoColor_Buddy(cg_s* cgameGlob, float* color, unsigned int weapIdx)
{
    TintLowClip(cgameGlob, color, CG_CheckPlayerForLowClipSpecific_Buddy(cgameGlob, weapIdx),
                &cgameGlob->lastClipFlashTime_buddy);
}

// Draws the clip of weapIdx, using weapDef for its type and size, and leaves the caller's color
// tinted. A deferred counter calls itself again with the alternate's index and definition, so
// size, loaded rounds and low-clip test all belong to the same weapon.
void DrawClipAmmo(cg_s* cgameGlob, const float* base, int weapIdx, const WeaponDef* weapDef, float* color)
{
    if (weapDef->ammoCounterClip == AMMO_COUNTER_CLIP_ALTWEAPON)
    {
        const unsigned int alt = GetWeaponAltIndex(cgameGlob, weapDef);
        if (alt)
            DrawClipAmmo(cgameGlob, base, static_cast<int>(alt), BG_GetWeaponDef(alt), color);
        return;
    }
    // Types without a graphic leave before AmmoColor, so they don't touch the pulse's start time.
    if (!SingleRowShape(weapDef->ammoCounterClip) && weapDef->ammoCounterClip != AMMO_COUNTER_CLIP_BELTFED)
        return;
    const unsigned int weapon = static_cast<unsigned int>(weapIdx);
    const int loaded = ClipRounds(cgameGlob->predictedPlayerState.ammoclip, BG_ClipForWeapon(weapon));
    AmmoColor(cgameGlob, color, weapon);
    DrawClipOfType(base, weapDef, HostClipSize(weapDef), loaded, color, true);
}

void DrawClipAmmo_Buddy(cg_s* cgameGlob, const float* base, int weapIdx, const WeaponDef* weapDef,
                        float* color)
{
    // A second gate besides the dvar tested by the caller; both must allow the buddy's clip to be
    // drawn.
    if (!CG_BuddyHudActive())
        return;
    if (weapDef->ammoCounterClip == AMMO_COUNTER_CLIP_ALTWEAPON)
    {
        const unsigned int alt = GetWeaponAltIndex_Buddy(cgameGlob, weapDef);
        if (alt)
            DrawClipAmmo_Buddy(cgameGlob, base, static_cast<int>(alt), BG_GetWeaponDef(alt), color);
        return;
    }
    if (weapDef->ammoCounterClip == AMMO_COUNTER_CLIP_ROCKET)
        return; // the buddy's counter has no rocket case
    if (!SingleRowShape(weapDef->ammoCounterClip) && weapDef->ammoCounterClip != AMMO_COUNTER_CLIP_BELTFED)
        return;
    const unsigned int weapon = static_cast<unsigned int>(weapIdx);
    const int loaded = ClipRounds(cgameGlob->predictedPlayerState.ammoclip_buddy, BG_ClipForWeapon(weapon));
    AmmoColor_Buddy(cgameGlob, color, weapon);
    // Uses the weapon's plain clip size; the player's clip multiplier is applied only in
    // DrawClipAmmo.
    DrawClipOfType(base, weapDef, weapDef->iClipSize, loaded, color, false);
}

// Gives the rectangle's upper-left corner in real pixels. Width and height are converted along
// with it only because the placement call takes all four; the clip graphic extends left from this
// point.
void GetBaseRectPos(int localClientNum, const rectDef_s* rect, float* base)
{
    float x = rect->x;
    float y = rect->y;
    float w = rect->w;
    float h = rect->h;
    ScrPlace_ApplyRect(&scrPlaceView[localClientNum], &x, &y, &w, &h, rect->horzAlign, rect->vertAlign);
    base[0] = x;
    base[1] = y;
}

void DrawStretchPicGun(const ScreenPlacement* scrPlace, const rectDef_s* rect, const float* color,
                       Material* material, weaponIconRatioType_t ratio)
{
    float x = rect->x;
    float y = rect->y;
    float w = rect->w;
    float h = rect->h;
    ScrPlace_ApplyRect(scrPlace, &x, &y, &w, &h, rect->horzAlign, rect->vertAlign);
    // The rectangle describes a square-ratio icon, and wider ones grow to the left with the right
    // edge fixed. For x 600 and w 32, 2:1 gives x 568 and w 64, and 4:1 gives x 504 and w 128,
    // both ending at 632. This is done after placement, so the offsets are in pixels.
    if (ratio == WEAPON_ICON_RATIO_2TO1)
    {
        x -= w;
        w *= 2.0f;
    }
    else if (ratio == WEAPON_ICON_RATIO_4TO1)
    {
        x -= 3.0f * w;
        w *= 4.0f;
    }
    CL_DrawStretchPicPhysical(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, color, material);
}

float CG_GetHudAlphaAmmoCounter(int localClientNum)
{
    const cg_s* cg = Cg();
    // Disabled weapons hide the counter at once; otherwise the fade runs from ammoFadeTime, which
    // an action slot press also renews.
    if (cg->predictedPlayerState.weapFlags & WF_WEAPONS_DISABLED)
        return 0.0f;
    return CG_FadeHudMenu(localClientNum, hud_fade_ammodisplay, cg->ammoFadeTime,
                          CG_HudFadeDuration(hud_fade_ammodisplay));
}

// ---- the player's elements
// -------------------------------------------------------------------------------------

void CG_DrawPlayerWeaponBackground(int localClientNum, const rectDef_s* rect, const float* color,
                                   Material* material)
{
    float drawColor[4];
    if (AmmoCounterFade(localClientNum, color, drawColor) == 0.0f)
        return;
    CL_DrawStretchPic(&scrPlaceView[localClientNum], rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                      rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, drawColor, material);
}

void CG_DrawPlayerWeaponAmmoClipGraphic(int localClientNum, const rectDef_s* rect, const float* color)
{
    cg_s* cg = Cg();
    float drawColor[4];
    if (AmmoCounterFade(localClientNum, color, drawColor) == 0.0f)
        return;
    const playerState_s* ps = &cg->predictedPlayerState;
    if (HiddenByTurret(ps) || (ps->eFlags & EF_VEHICLE))
        return;
    // Passes the weapon itself, not the result of ClipCounterWeapIdx, because DrawClipAmmo follows
    // the alternate on its own.
    const unsigned int weapon = GetWeaponIndex(cg);
    const WeaponDef* def = weapon ? BG_GetWeaponDef(weapon) : nullptr;
    if (!def)
        return;
    float base[2];
    GetBaseRectPos(localClientNum, rect, base);
    DrawClipAmmo(cg, base, static_cast<int>(weapon), def, drawColor);
}

void CG_DrawPlayerWeaponAmmoStock(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                  float* color, Material* material, int textStyle)
{
    (void)material;
    cg_s* cg = Cg();
    const playerState_s* ps = &cg->predictedPlayerState;
    if ((ps->eFlags & EF_VEHICLE) || HiddenByTurret(ps))
        return;
    float drawColor[4];
    if (AmmoCounterFade(localClientNum, color, drawColor) == 0.0f)
        return;
    // The reserve may belong to the alternate weapon, and the suppress flag is then read from that
    // weapon too.
    const unsigned int weapon = ClipCounterWeapIdx(cg, GetWeaponIndex(cg));
    if (!weapon || BG_GetWeaponDef(weapon)->suppressAmmoReserveDisplay)
        return;
    DrawStock(localClientNum, rect, font, scale, drawColor, textStyle, BG_GetTotalAmmoReserve(ps, weapon),
              CG_CheckPlayerForLowAmmoSpecific(cg, weapon));
}

void CG_DrawPlayerWeaponIcon(int localClientNum, const rectDef_s* rect, const float* color)
{
    cg_s* cg = Cg();
    float drawColor[4];
    if (AmmoCounterFade(localClientNum, color, drawColor) == 0.0f)
        return;
    // The icon stays that of the weapon itself even if its counter is deferred to the alternate.
    // There is no turret or vehicle test here, unlike in the clip and the stock.
    const unsigned int weapon = GetWeaponIndex(cg);
    const WeaponDef* def = weapon ? BG_GetWeaponDef(weapon) : nullptr;
    if (!def)
        return;
    DrawStretchPicGun(&scrPlaceView[localClientNum], rect, drawColor, def->ammoCounterIcon,
                      def->ammoCounterIconRatio);
}

// ---- the buddy's elements
// --------------------------------------------------------------------------------------

void Buddy_DrawPlayerWeaponBackground(int localClientNum, const rectDef_s* rect, const float* color,
                                      Material* material)
{
    // Shares the player's background, and with it the player's fade; the buddy dvar isn't
    // consulted.
    CG_DrawPlayerWeaponBackground(localClientNum, rect, color, material);
}

void Buddy_DrawPlayerWeaponAmmoClipGraphic(int localClientNum, const rectDef_s* rect, const float* color)
{
    cg_s* cg = Cg();
    if (!Dvar_GetBool("wii_buddyActive"))
        return;
    // The alpha is fixed at 1, so neither the item's alpha nor the HUD fade affects the buddy's
    // clip.
    float drawColor[4] = {color[0], color[1], color[2], 1.0f};
    // The turret state comes from the shared player state, so the buddy's clip is hidden along
    // with the player's.
    if (HiddenByTurret(&cg->predictedPlayerState))
        return;
    const unsigned int weapon = GetWeaponIndex_Buddy(cg);
    const WeaponDef* def = weapon ? BG_GetWeaponDef(weapon) : nullptr;
    if (!def)
        return;
    float base[2];
    GetBaseRectPos(localClientNum, rect, base);
    DrawClipAmmo_Buddy(cg, base, static_cast<int>(weapon), def, drawColor);
}

void Buddy_DrawPlayerWeaponAmmoStock(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                     float* color, Material* material, int textStyle)
{
    (void)material;
    cg_s* cg = Cg();
    const playerState_s* ps = &cg->predictedPlayerState;
    // Only the vehicle hides the buddy's stock; on a turret it stays, while the clip graphic may
    // be hidden.
    if (!Dvar_GetBool("wii_buddyActive") || (ps->eFlags & EF_VEHICLE))
        return;
    const float drawColor[4] = {color[0], color[1], color[2], 1.0f};
    const unsigned int weapon = ClipCounterWeapIdx_Buddy(cg, GetWeaponIndex_Buddy(cg));
    if (!weapon || BG_GetWeaponDef(weapon)->suppressAmmoReserveDisplay)
        return;
    DrawStock(localClientNum, rect, font, scale, drawColor, textStyle,
              BG_GetTotalAmmoReserve_Buddy(ps, weapon), CG_CheckPlayerForLowAmmoSpecific_Buddy(cg, weapon));
}

void Buddy_DrawPlayerWeaponIcon(int localClientNum, const rectDef_s* rect, const float* color)
{
    cg_s* cg = Cg();
    if (!Dvar_GetBool("wii_buddyActive"))
        return;
    float drawColor[4];
    // Unlike the buddy's clip and stock, the icon follows the player's HUD fade.
    if (AmmoCounterFade(localClientNum, color, drawColor) == 0.0f)
        return;
    const unsigned int weapon = GetWeaponIndex_Buddy(cg);
    const WeaponDef* def = weapon ? BG_GetWeaponDef(weapon) : nullptr;
    if (!def)
        return;
    DrawStretchPicGun(&scrPlaceView[localClientNum], rect, drawColor, def->ammoCounterIcon,
                      def->ammoCounterIconRatio);
}
