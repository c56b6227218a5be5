// The crosshair's position (the pointer's, the gun's or the buddy's aim) and the pointer reticle: side
// pips whose distance from the centre shows the weapon's spread, the centre dot, and the invalid reticle.
#include "hud/cg_crosshair_reticle.h"

#include "bgame/bg_player.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "client/cl_local.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "hud/cg_ads_overlay.h"
#include "ik/ik_import.h"
#include "platform/dpd_filter.h"
#include "platform/gpad.h"
#include "platform/wii_aim.h"
#include "ui/ui_menus.h"

#include <cmath>

namespace
{
// Turns an aim into a screen position and draws the pointer reticle there, in virtual 640 by 480
// units from the screen centre. The position functions fill x and y, which the caller hands to the
// drawing functions. CG_DrawReticleSides takes the weapon's spread in degrees, projects it to a
// radius and derives from it both the distance and the length of the four pips; the dot needs only
// position and colour. Pips and dot are dropped while their remote points off the screen. The
// buddy's reload fade is kept between frames, so the number of calls sets its speed.
constexpr float kWidescreenFactor = 1.3333333f;
// The aspect must be greater than this, so a 4:3 screen keeps a factor of 1.
constexpr float kWidescreenAspect = 1.3333334f;
// Serves as the fixed pip distance when the crosshair is not dynamic and as the spread at which
// hip pips are shortest.
constexpr float kRestingSpread = 17.0f;
constexpr float kHipSpreadMax = 70.0f;
constexpr float kAdsSpreadMin = 1.0f;
constexpr float kAdsSpreadMax = 20.0f;
constexpr float kAdsSpreadScale = 0.2f;
constexpr float kPipWidth = 24.0f;
constexpr float kPipBaseLength = 8.0f;
constexpr float kPipGap = 1.0f;
constexpr float kDotSize = 20.0f;
constexpr float kInvalidSize = 60.0f;
constexpr int kInvalidBlinkMs = 500;
constexpr int kGrenadeBlinkMs = 1000;
// Counted in calls, not milliseconds: about ten steps cover the whole fade.
constexpr float kBuddyFadeStep = 0.1f;
constexpr float kBuddyFadedLoss = 0.75f; // a full fade leaves alpha 0.25

// The buddy's reload fade, 0..1; it moves one step each frame the buddy's pips are drawn.
float fadeCount;

float DegToRad(float degrees)
{
    return degrees * (3.14159265358979f / 180.0f);
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

bool AimsWithPointer(int localClientNum)
{
    // A local client without a controller has no pointer.
    const int port = CL_ControllerIndexFromLocalClient(localClientNum);
    return port >= 0 && GPad_IsDPD(port);
}

// The remote aims with the pointer and points off the screen: entry 0 is the host's remote, 1 the buddy's.
bool PointerOffScreen(int localClientNum, bool isBuddy)
{
    return AimsWithPointer(localClientNum) && !gRevolutionHasValidInput[isBuddy ? 1 : 0];
}

bool IsCookedGrenade(const WeaponDef* weapDef)
{
    // A null weapon counts as no grenade, so callers need not test first.
    return weapDef && (weapDef->weapType == WEAPTYPE_GRENADE || weapDef->weapType == WEAPTYPE_MINE) &&
           weapDef->bCookOffHold;
}

// x and y are the top left corner relative to the screen centre, not the middle of the picture;
// callers take off half the size themselves.
void DrawCentred(int localClientNum, float x, float y, float w, float h, const float* color,
                 Material* material)
{
    CL_DrawStretchPic(&scrPlaceView[localClientNum], x, y, w, h, SCRPLACE_CENTER, SCRPLACE_CENTER, 0.0f, 0.0f,
                      1.0f, 1.0f, color, material);
}

// The degrees of spread in virtual units from the centre at the view's vertical field of view.
float SpreadRadius(const cg_s* cgameGlob, const WeaponDef* weapDef, float aimSpreadScale, float transScale)
{
    float minSpread = 0.0f;
    float maxSpread = 0.0f;
    BG_GetSpreadForWeapon(&cgameGlob->predictedPlayerState, weapDef, &minSpread, &maxSpread);
    // aimSpreadScale runs from 0 to 255 between the two limits: with a minimum of 2, a maximum of
    // 6 and a scale of 127.5 the spread is 4 degrees.
    const float degrees = transScale * (minSpread + aimSpreadScale / 255.0f * (maxSpread - minSpread));
    // 240 is half the virtual height. Four degrees at a tanHalfFovY of 0.5 give 240 * 0.0699 /
    // 0.5, about 33.6 units.
    float r = 240.0f * tanf(DegToRad(degrees)) / cgameGlob->refdef.tanHalfFovY;
    // The weapon's own minimum keeps the pips from closing over the centre.
    if (r < static_cast<float>(weapDef->iReticleMinOfs))
        r = static_cast<float>(weapDef->iReticleMinOfs);
    return r;
}

// Moves the radius inward by a share of the picture's size: radius 30, side position 0.5 and size
// 24 give 18.
void SpreadFromRadius(const WeaponDef* weapDef, float r, const float* drawSize, float* spread)
{
    spread[0] = r - weapDef->fHipReticleSidePos * drawSize[0];
    spread[1] = r - weapDef->fHipReticleSidePos * drawSize[1];
}

// The cooked grenade's blink: red with green and blue rising over each second left on its fuse.
void GrenadeBlinkColor(int grenadeTimeLeft, float* color)
{
    // Only the part within the current second counts: 3750 ms left gives 0.75 and 3250 gives 0.25,
    // while a whole second gives pure red.
    const float t = static_cast<float>(grenadeTimeLeft % kGrenadeBlinkMs) / 1000.0f;
    color[0] = 1.0f;
    color[1] = t;
    color[2] = t;
}

// PipSet fills this by position, so reordering the fields would put pictures on the wrong sides.
struct PipMaterials
{
    Material* top;
    Material* bottom;
    Material* left;
    Material* right;
};

PipMaterials PipSet(bool isBuddy, bool modern)
{
    if (isBuddy)
        return modern
                   ? PipMaterials{cgMedia.wii_reticle_side_top_buddy_modern,
                                  cgMedia.wii_reticle_side_bottom_buddy_modern,
                                  cgMedia.wii_reticle_side_left_buddy_modern,
                                  cgMedia.wii_reticle_side_right_buddy_modern}
                   : PipMaterials{cgMedia.wii_reticle_side_top_buddy, cgMedia.wii_reticle_side_bottom_buddy,
                                  cgMedia.wii_reticle_side_left_buddy, cgMedia.wii_reticle_side_right_buddy};
    return modern ? PipMaterials{cgMedia.wii_reticle_side_top_modern, cgMedia.wii_reticle_side_bottom_modern,
                                 cgMedia.wii_reticle_side_left_modern, cgMedia.wii_reticle_side_right_modern}
                  : PipMaterials{cgMedia.wii_reticle_side_top, cgMedia.wii_reticle_side_bottom,
                                 cgMedia.wii_reticle_side_left, cgMedia.wii_reticle_side_right};
}
} // namespace

void CG_CalcCrosshairPositionWii(const cg_s* cgameGlob, float* x, float* y)
{
    // The menu cursor doubles as the aim point. Only x is stretched on a wide screen: 90 becomes
    // 120.
    const UiContext& dc = UI_GetInfo(cgameGlob->localClientNum)->uiDC;
    const float widescreen =
        cgsArray[cgameGlob->localClientNum].viewAspect > kWidescreenAspect ? kWidescreenFactor : 1.0f;
    *x = dc.cursor.x * widescreen;
    *y = dc.cursor.y;
}

void CG_CalcCrosshairPosition(const cg_s* cgameGlob, float* x, float* y)
{
    // Without a client game x and y stay as the caller set them.
    if (!cgameGlob)
        return;
    if (AimsWithPointer(cgameGlob->localClientNum))
    {
        CG_CalcCrosshairPositionWii(cgameGlob, x, y);
        return;
    }
    // Where the gun's line crosses the screen.
    const float gunAngles[3] = {cgameGlob->gunPitch, cgameGlob->gunYaw, cgameGlob->refdefViewAngles[2]};
    float forward[3];
    AngleVectors(gunAngles, forward, nullptr, nullptr);
    const refdef_s& refdef = cgameGlob->refdef;
    const float dot = refdef.viewaxis[0][0] * forward[0] + refdef.viewaxis[0][1] * forward[1] +
                      refdef.viewaxis[0][2] * forward[2];
    // A gun line at right angles to the view or behind it has no point on the screen, and dividing
    // by dot would fail or mirror it; the centre is used instead.
    if (dot <= 0.0f || refdef.tanHalfFovX <= 0.0f)
    {
        *x = 0.0f;
        *y = 0.0f;
        return;
    }
    // The view axes point left and up while screen x and y grow right and down, hence the minus
    // signs below. With left 0.6, dot 0.8 and tanHalfFovX 1, x is -320 * 0.6 / 0.8 = -240.
    const float left = refdef.viewaxis[1][0] * forward[0] + refdef.viewaxis[1][1] * forward[1] +
                       refdef.viewaxis[1][2] * forward[2];
    const float up = refdef.viewaxis[2][0] * forward[0] + refdef.viewaxis[2][1] * forward[1] +
                     refdef.viewaxis[2][2] * forward[2];
    *x = -320.0f * left / (dot * refdef.tanHalfFovX);
    *y = -240.0f * up / (dot * refdef.tanHalfFovY);
}

void CG_CalcCrosshairPosition_Buddy(const cg_s* cgameGlob, float* x, float* y)
{
    const clientActive_t& cl = clients[0];
    // The tangent projects the buddy's angles: a yaw of 10 degrees at a tanHalfFovX of 0.8 gives
    // about -70.5, or -94 on a wide screen.
    const float widescreen =
        cgsArray[cgameGlob->localClientNum].viewAspect > kWidescreenAspect ? kWidescreenFactor : 1.0f;
    *x = 320.0f * tanf(DegToRad(-cl.wiimoteAimYaw_buddy)) / cgameGlob->refdef.tanHalfFovX * widescreen;
    *y = 240.0f * tanf(DegToRad(-cl.wiimoteAimPitch_buddy)) / cgameGlob->refdef.tanHalfFovY;
}

void CG_CalcReticleSpread(const cg_s* cgameGlob, const WeaponDef* weapDef, const float* drawSize,
                          float transScale, float* spread)
{
    const float scale = cgameGlob->predictedPlayerState.aimSpreadScale;
    SpreadFromRadius(weapDef, SpreadRadius(cgameGlob, weapDef, scale, transScale), drawSize, spread);
}

void CG_CalcReticleSpread_Buddy(const cg_s* cgameGlob, const WeaponDef* weapDef, const float* drawSize,
                                float transScale, float* spread)
{
    // Only the aim scale is the buddy's own; the spread limits are still looked up with the shared
    // player state.
    const float scale = cgameGlob->predictedPlayerState.aimSpreadScale_buddy;
    SpreadFromRadius(weapDef, SpreadRadius(cgameGlob, weapDef, scale, transScale), drawSize, spread);
}

// Alpha is set to 1 whatever the base colour holds, so pips are opaque unless the buddy's fade
// lowers them afterwards.
void CG_CalcReticleColor(const float* reticleColor, float, float, float* color)
{
    color[0] = reticleColor[0];
    color[1] = reticleColor[1];
    color[2] = reticleColor[2];
    color[3] = 1.0f;
}

void CG_CalcReticleImageOffset(const float* drawSize, float* offset)
{
    offset[0] = drawSize[0] * 0.125f;
    offset[1] = drawSize[1] * 0.125f;
}

void CG_DrawReticleSides(int localClientNum, const WeaponDef* weapDef, const float* baseColor, float centerX,
                         float centerY, float transScale, bool isBuddy)
{
    if (!weapDef)
        return;
    const cg_s* cgameGlob = &cgArray[0];
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    const bool hostCook = IsCookedGrenade(weapDef) && !isBuddy;
    // The weapon's side material acts only as a switch, since the pictures come from cgMedia. A
    // cooked grenade gets pips without it.
    if (!weapDef->reticleSide && !hostCook)
        return;
    // Returns ahead of the fade step, so the buddy's fade stands still while that remote is off
    // the screen.
    if (PointerOffScreen(localClientNum, isBuddy))
        return;
    CG_DrawWeapReticle(localClientNum);

    float color[4];
    CG_CalcReticleColor(baseColor, 1.0f, 0.0f, color);
    if (isBuddy)
    {
        // Uses the fade before this call's step: a fadeCount of 0.4 gives alpha 0.7, and the first
        // reload frame is still opaque.
        color[3] = 1.0f - kBuddyFadedLoss * fadeCount;
        fadeCount += ps->weaponstate_buddy == WEAPON_RELOADING ? kBuddyFadeStep : -kBuddyFadeStep;
        // Without the clamp the count would keep falling between reloads, and the next fade would
        // start late.
        fadeCount = Clamp01(fadeCount);
        if (color[3] < 0.01f)
            return;
    }

    const float size = static_cast<float>(weapDef->iReticleSideSize) * transScale;
    const float drawSize[2] = {size, size};
    float spread[2];
    if (isBuddy)
        CG_CalcReticleSpread_Buddy(cgameGlob, weapDef, drawSize, transScale, spread);
    else
        CG_CalcReticleSpread(cgameGlob, weapDef, drawSize, transScale, spread);
    // Overrides the computed spread; the cooked grenade below overrides both.
    if (!wii_dynamic_crosshair->current.enabled)
        spread[0] = spread[1] = kRestingSpread;
    if (hostCook)
    {
        if (ps->grenadeTimeLeft)
        {
            // The pips move in with each second of fuse: 3500 ms left gives 17 + 5 = 22, and a
            // whole second gives 17.
            const float t = static_cast<float>(ps->grenadeTimeLeft % kGrenadeBlinkMs);
            spread[0] = spread[1] = kRestingSpread + t / 100.0f;
            GrenadeBlinkColor(ps->grenadeTimeLeft, color);
        }
        else
        {
            spread[0] = spread[1] = kRestingSpread;
        }
    }

    const bool modern = cg_reticleStyle->current.enabled;
    float length;
    if (wiiAdsIkEnabled->current.enabled && ps->fWeaponPosFrac == 1.0f)
    {
        // The spread is scaled before the length is derived from it: 50 becomes 10, frac is 9 /
        // 19, about 0.47, and the length about 4.6.
        spread[0] *= kAdsSpreadScale;
        spread[1] *= kAdsSpreadScale;
        const float frac = Clamp01((spread[0] - kAdsSpreadMin) / (kAdsSpreadMax - kAdsSpreadMin));
        length = kPipBaseLength * (0.1f + frac);
    }
    else
    {
        // A spread of 43.5 is halfway: a modern pip is 8 * 2 = 16 long, a classic one 8 * 2.75 =
        // 22. At rest both are 12.
        const float frac = Clamp01((spread[0] - kRestingSpread) / (kHipSpreadMax - kRestingSpread));
        length = modern ? kPipBaseLength * (1.5f + frac) : kPipBaseLength * (1.5f + frac * 2.5f);
    }

    const PipMaterials pips = PipSet(isBuddy, modern);
    const float half = kPipWidth * 0.5f;
    // The top and left pips also subtract their length, because drawing starts at the top left
    // corner. With spread 17 and length 12 around 0, the top pip covers -30 to -18 and the bottom
    // one 18 to 30.
    DrawCentred(localClientNum, centerX - half, centerY - spread[1] - kPipGap - length, kPipWidth, length,
                color, pips.top);
    DrawCentred(localClientNum, centerX + spread[0] + kPipGap, centerY - half, length, kPipWidth, color,
                pips.right);
    DrawCentred(localClientNum, centerX - half, centerY + spread[1] + kPipGap, kPipWidth, length, color,
                pips.bottom);
    DrawCentred(localClientNum, centerX - spread[0] - kPipGap - length, centerY - half, length, kPipWidth,
                color, pips.left);
}

void CG_DrawReticleCenter(int localClientNum, const WeaponDef* weapDef, const float* color, float centerX,
                          float centerY, float transScale, bool isBuddy)
{
    const playerState_s* ps = &cgArray[0].predictedPlayerState;
    if (isBuddy)
    {
        // The buddy's dot depends on the buddy's weapon alone; wii_persistentCrosshair keeps only
        // the host's dot without a weapon.
        if (!ps->weapon_buddy)
            return;
    }
    else if (!BG_GetViewmodelWeaponIndex(ps) && !wii_persistentCrosshair->current.enabled)
    {
        return;
    }
    CG_DrawWiiReticleCenter(localClientNum, centerX, centerY, color, 1.0f, transScale, isBuddy,
                            IsCookedGrenade(weapDef));
}

void CG_DrawWiiReticleCenter(int localClientNum, float centerX, float centerY, const float* basecolor, float,
                             float, bool isBuddy, bool isGrenade)
{
    if (PointerOffScreen(localClientNum, isBuddy))
        return;
    // Only the base colour's red, green and blue are used; the dot is opaque and keeps one size,
    // as both scale arguments are ignored.
    float color[4] = {basecolor[0], basecolor[1], basecolor[2], 1.0f};
    if (isGrenade)
    {
        // A held grenade replaces the friend or enemy colour: white while no fuse runs, the blink
        // once it does.
        const int timeLeft = cgArray[0].predictedPlayerState.grenadeTimeLeft;
        if (timeLeft)
            GrenadeBlinkColor(timeLeft, color);
        else
            color[0] = color[1] = color[2] = 1.0f;
    }
    const float half = kDotSize * 0.5f;
    DrawCentred(localClientNum, centerX - half, centerY - half, kDotSize, kDotSize, color,
                isBuddy ? cgMedia.wii_inner_reticle_dot_buddy : cgMedia.wii_inner_reticle_dot);
}

void CG_DrawInvalidReticle(int localClientNum, float centerX, float centerY)
{
    if (!PointerOffScreen(localClientNum, false) || !cgMedia.wii_invalid_reticle)
        return;
    const cg_s* cgameGlob = &cgArray[0];
    const int pmType = cgameGlob->predictedPlayerState.pm_type;
    // Movement types other than these two show no invalid reticle.
    if (pmType != 0 && pmType != 6)
        return;
    // Alpha climbs from 0 to nearly 1 and drops back every half second: a time of 1250 gives 250 /
    // 500 = 0.5.
    const float color[4] = {1.0f, 0.65f, 0.0f,
                            static_cast<float>(cgameGlob->time % kInvalidBlinkMs) / kInvalidBlinkMs};
    const float half = kInvalidSize * 0.5f;
    DrawCentred(localClientNum, centerX - half, centerY - half, kInvalidSize, kInvalidSize, color,
                cgMedia.wii_invalid_reticle);
}
