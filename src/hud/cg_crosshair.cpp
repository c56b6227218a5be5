// The crosshair driver: turret and vehicle crosshairs, scope overlays, the host's pointer reticle at the
// crosshair position and the buddy's, with the rules that hide them and their friend-or-enemy colour.
#include "hud/cg_crosshair.h"

#include "bgame/bg_player.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_local.h"
#include "cgame/cg_shellshock.h"
#include "cgame/cg_view.h"
#include "client/cl_draw.h"
#include "client/cl_main.h"
#include "client/client.h"
#include "core/dvar.h"
#include "hud/cg_ads_overlay.h"
#include "hud/cg_crosshair_reticle.h"
#include "hud/hud_pmove.h"
#include "ik/ik_import.h"
#include "platform/dpd_filter.h"
#include "platform/gpad.h"
#include "platform/wii_zapper.h"

namespace
{
// Decides what marks the player's aim and draws it. CG_DrawCrosshair tests for a turret, then a
// vehicle, then a weapon in hand; the first two end the call, so the order of the tests matters.
// With a weapon in hand it works out the colour, draws the buddy's reticle, applies the host's
// hide rules, finds the position and passes both to the reticle functions for pips and dot. The
// player state comes from cgArray[0], which carries the host's and the buddy's weapon fields side
// by side. Two statics last from frame to frame: the previous weapon position and the time of the
// buddy's last valid pointer.
constexpr float kColorWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// A viewlocked_entNum of this value means no entity, and the turret crosshair is skipped.
constexpr int kEntNumNone = 1023;
// Two bits, 0x100 and 0x200; either one alone counts as being on a turret.
constexpr int kEFlagsTurret = 0x300;
constexpr int kEFlagsVehicle = 0x4000;
constexpr int kWeapFlagFriendly = 0x8;
constexpr int kWeapFlagEnemy = 0x10;
constexpr int kBuddyInvalidReticleMs = 5000;

// The last frame's fWeaponPosFrac: the pointer reticle hides while it grows.
float prevPosLerp;
// The last client time at which the buddy's remote pointed at the screen.
int downTimeStart;

bool Paused()
{
    // Any nonzero value counts, so 2 is as paused as 1.
    return cl_paused->current.integer != 0;
}

bool RaisingOrDropping(int weaponState)
{
    // A range test that relies on the order of the enum: a state inserted between these two would
    // hide the crosshair as well.
    return weaponState >= WEAPON_RAISING && weaponState <= WEAPON_DROPPING_QUICK;
}

bool Meleeing(int weaponState)
{
    // Relies on the enum's order too, from the first melee state to the last.
    return weaponState >= WEAPON_MELEE_INIT && weaponState <= WEAPON_MELEE_END;
}

bool DvarOn(const dvar_s* dvar)
{
    // Takes null as off, so the result of a failed dvar lookup can be passed straight in.
    return dvar && dvar->current.enabled;
}

bool AimsWithPointer(int localClientNum)
{
    // A local client without a controller has no pointer.
    const int port = CL_ControllerIndexFromLocalClient(localClientNum);
    return port >= 0 && GPad_IsDPD(port);
}

const WeaponDef* ViewmodelWeaponDef(const playerState_s* ps)
{
    return BG_GetWeaponDef(static_cast<unsigned int>(BG_GetViewmodelWeaponIndex(ps)));
}

// A crosshair of the weapon's centre material, always at the screen centre.
void DrawCentreCrosshair(int localClientNum, const WeaponDef* weapDef)
{
    float color[4];
    // This call also stores the weapon position for the next growth test, and can return alpha 0.
    CG_CalcCrosshairColor(localClientNum, 1.0f, color);
    const float s = static_cast<float>(weapDef->iReticleCenterSize);
    // Coordinates start at the screen centre, so half the size is taken off: a size of 32 runs
    // from -16 to 16.
    CL_DrawStretchPic(&scrPlaceView[localClientNum], -s * 0.5f, -s * 0.5f, s, s, SCRPLACE_CENTER,
                      SCRPLACE_CENTER, 0.0f, 0.0f, 1.0f, 1.0f, color, weapDef->reticleCenter);
}

// Kept by the registry's generation: a rebuilt registry must not leave the crosshair on a dead record.
DvarKeptLookup s_buddyActive{"wii_buddyActive"};

const dvar_s* BuddyActiveDvar()
{
    return Dvar_FindVarKept(&s_buddyActive);
}
} // namespace

bool AllowedToDrawCrosshair(int, const playerState_s* predictedPlayerState)
{
    if (!CL_IsRenderingSplitScreen() && Paused() && cg_drawpaused->current.enabled)
        return false;
    if (hud_missionFailed->current.enabled)
        return false;
    const int state = predictedPlayerState->weaponstate;
    // Reloading hides the host's crosshair here, unlike the buddy's.
    return !RaisingOrDropping(state) && !Meleeing(state) && state != WEAPON_RELOADING;
}

bool AllowedToDrawCrosshair_Buddy(int, const playerState_s* predictedPlayerState)
{
    if (Paused() && cg_drawpaused->current.enabled)
        return false;
    if (!cg_drawCrosshair->current.enabled || hud_missionFailed->current.enabled)
        return false;
    // The buddy's reticle stays through its reload: it fades instead.
    const int state = predictedPlayerState->weaponstate_buddy;
    if (Meleeing(state) || BG_UsingSniperScope(predictedPlayerState))
        return false;
    return !RaisingOrDropping(state);
}

bool CG_IsReticleTurnedOff(int)
{
    return !cg_drawCrosshair->current.enabled;
}

void CG_CalcCrosshairColor(int localClientNum, float alpha, float* color)
{
    const cg_s* cgameGlob = &cgArray[0];
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    const WeaponDef* weapDef =
        BG_GetWeaponDef(static_cast<unsigned int>(CG_GetPlayerWeapon(ps, localClientNum)));
    // A vehicle gets the friend and enemy colours even when the weapon does not ask for them.
    if ((weapDef && weapDef->crosshairColorChange) || (ps->eFlags & kEFlagsVehicle))
    {
        // Friendly is tested first, so flags of 0x18, with both bits set, give green.
        if (ps->weapFlags & kWeapFlagFriendly)
        {
            color[0] = 0.25f;
            color[1] = 1.0f;
            color[2] = 0.25f;
        }
        else if ((ps->weapFlags & kWeapFlagEnemy) && cg_crosshairEnemyColor->current.enabled)
        {
            // Reached only with cg_crosshairEnemyColor on; with it off an enemy falls through to
            // white.
            color[0] = 1.0f;
            color[1] = 0.25f;
            color[2] = 0.25f;
        }
        else
        {
            color[0] = color[1] = color[2] = 1.0f;
        }
    }
    else
    {
        color[0] = kColorWhite[0];
        color[1] = kColorWhite[1];
        color[2] = kColorWhite[2];
    }
    color[3] = alpha * cg_crosshairAlpha->current.value;
    // Growth is judged against the last call: 0.3 and then 0.5 hides the reticle, while 0.5 twice,
    // or 0.5 and then 0.3, leaves it visible.
    const float p = ps->fWeaponPosFrac;
    // The pointer's reticle hides while the weapon moves into the sight.
    if (GPad_IsDPD(0) && p > 0.0f && gRevolutionHasValidInput[0] &&
        !wii_persistentCrosshair->current.enabled && p > prevPosLerp)
        color[3] = 0.0f;
    // Must follow the comparison above. A second call in the same frame would find equal values
    // and not hide the reticle, so each path through CG_DrawCrosshair makes this call at most
    // once.
    prevPosLerp = p;
}

// Does not touch prevPosLerp, so drawing the buddy's reticle cannot disturb the host's growth
// test.
void CG_CalcCrosshairColor_Buddy(int, float alpha, float* color)
{
    const playerState_s* ps = &cgArray[0].predictedPlayerState;
    // The host's weapon decides whether the colour may change at all; the friend and enemy bits
    // come from the buddy's own flags.
    const WeaponDef* hostDef = BG_GetWeaponDef(ps->weapon);
    if (hostDef && hostDef->crosshairColorChange)
    {
        if (ps->weapFlags_buddy & kWeapFlagFriendly)
        {
            color[0] = 0.25f;
            color[1] = 1.0f;
            color[2] = 0.25f;
        }
        else if ((ps->weapFlags_buddy & kWeapFlagEnemy) && cg_crosshairEnemyColor->current.enabled)
        {
            color[0] = 0.85f;
            color[1] = 0.25f;
            color[2] = 0.25f;
        }
        else
        {
            color[0] = color[1] = color[2] = 1.0f;
        }
    }
    else
    {
        // A pale violet at rest keeps the buddy's reticle apart from the host's white one.
        color[0] = 0.9f;
        color[1] = 0.7f;
        color[2] = 1.0f;
    }
    color[3] = alpha * cg_crosshairAlpha->current.value;
}

void CG_DrawTurretCrossHair(int localClientNum)
{
    if (!cg_drawTurretCrosshair->current.enabled)
        return;
    if (!CL_IsRenderingSplitScreen() && Paused() && cg_drawpaused->current.enabled)
        return;
    const centity_s* cent =
        CG_EntityByNumber(localClientNum, cgArray[0].predictedPlayerState.viewlocked_entNum);
    // The locked entity must be a mounted gun that carries a weapon; that weapon, not the
    // player's, supplies the picture.
    if (!cent || cent->nextState.eType != ET_MG42 || !cent->nextState.weapon)
        return;
    const WeaponDef* weapDef = BG_GetWeaponDef(static_cast<unsigned int>(cent->nextState.weapon));
    if (!weapDef || !weapDef->reticleCenter || cg_crosshairAlpha->current.value < 0.01f)
        return;
    DrawCentreCrosshair(localClientNum, weapDef);
}

void CG_DrawVehicleCrossHair(int localClientNum)
{
    const playerState_s* ps = &cgArray[0].predictedPlayerState;
    const centity_s* cent = CG_EntityByNumber(localClientNum, ps->viewlocked_entNum);
    // Entity number 0 is refused as well. The entity only has to carry a weapon; the picture comes
    // from the one CG_GetPlayerWeapon returns.
    if (!cent || !cent->nextState.number || !cent->nextState.weapon)
        return;
    const WeaponDef* weapDef =
        BG_GetWeaponDef(static_cast<unsigned int>(CG_GetPlayerWeapon(ps, localClientNum)));
    if (!weapDef || !weapDef->reticleCenter || cg_crosshairAlpha->current.value < 0.01f)
        return;
    DrawCentreCrosshair(localClientNum, weapDef);
}

// Writes full scale and no shift once posLerp passes 1 minus the crosshair fraction for the
// current direction. With a fraction of 0.4 the limit is 0.6: 0.7 writes, 0.5 leaves both outputs
// untouched, so the caller must set them beforehand.
void CG_TransitionToAds(const cg_s* cgameGlob, const WeaponDef* weapDef, float posLerp, float* transScale,
                        float* transShift)
{
    const float f =
        cgameGlob->playerEntity.bPositionToADS ? weapDef->fAdsCrosshairInFrac : weapDef->fAdsCrosshairOutFrac;
    if (posLerp - (1.0f - f) > 0.0f)
    {
        *transScale = 1.0f;
        *transShift = 0.0f;
    }
}

void CG_DrawAdsAimIndicator(int localClientNum, const WeaponDef* weapDef, const float* color, float x,
                            float y, float scale)
{
    if (cg_drawGun->current.enabled || scale >= 1.0f || !weapDef->reticleCenter)
        return;
    // The indicator shrinks as scale grows: a size of 32 is drawn at 48 for scale 0 and at 32 for
    // scale 0.5.
    const float size = static_cast<float>(weapDef->iReticleCenterSize) * (1.5f - scale);
    CL_DrawStretchPic(&scrPlaceView[localClientNum], x - size * 0.5f, y - size * 0.5f, size, size,
                      SCRPLACE_CENTER, SCRPLACE_CENTER, 0.0f, 0.0f, 1.0f, 1.0f, color,
                      weapDef->reticleCenter);
}

void CG_DrawCrosshair(int localClientNum)
{
    const cg_s* cgameGlob = &cgArray[0];
    if (cgameGlob->renderingThirdPerson)
        return;
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    // Split screen keeps drawing through a pause.
    const bool drawHud = CL_IsRenderingSplitScreen() || !Paused();
    const float p = ps->fWeaponPosFrac;
    float transScale = 1.0f;
    float transShift = 0.0f;

    if (ps->eFlags & kEFlagsTurret)
    {
        const int turretWeapon = CG_PlayerTurretWeaponIdx(localClientNum);
        const WeaponDef* turretDef =
            turretWeapon ? BG_GetWeaponDef(static_cast<unsigned int>(turretWeapon)) : nullptr;
        // A turret with an overlay is handled before the flash and pause tests, so its scope stays
        // up through both.
        if (turretDef && turretDef->overlayMaterial)
        {
            const float centre[2] = {0.0f, 0.0f};
            CG_DrawAdsOverlay(localClientNum, turretDef, kColorWhite, centre);
            return;
        }
        if (CG_Flashbanged(localClientNum) || !drawHud || ps->viewlocked_entNum == kEntNumNone)
            return;
        CG_DrawTurretCrossHair(localClientNum);
        return;
    }
    if (ps->eFlags & kEFlagsVehicle)
    {
        CG_DrawVehicleCrossHair(localClientNum);
        return;
    }
    // Past this test the viewmodel weapon index is nonzero, which the weapon lookup further down
    // relies on.
    if (ps->waterlevel >= 3 || !BG_GetViewmodelWeaponIndex(ps))
        return;
    // Runs ahead of the pause return, so it is called in paused frames too. Its result scales the
    // crosshair's alpha.
    const float alphaScale = CG_DrawWeapReticle(localClientNum);
    if (!drawHud)
        return;
    float color[4];
    CG_CalcCrosshairColor(localClientNum, alphaScale, color);
    // Returns before the buddy's branch, so a host alpha near zero skips the buddy's reticle in
    // that frame as well.
    if (color[3] < 0.01f)
        return;
    // Comes before the host's own hide rules, so a host who reloads or aims down the sight does
    // not take the buddy's reticle away.
    if (AllowedToDrawCrosshair_Buddy(localClientNum, ps) || DvarOn(wii_forceBuddyPointer))
        CG_DrawCrosshair_Buddy(localClientNum);

    const bool pointerOffScreen = AimsWithPointer(localClientNum) && !gRevolutionHasValidInput[0];
    // At full aim the visible gun replaces the reticle. An off-screen pointer is let through so
    // that the invalid reticle can still appear below.
    if (p == 1.0f && cg_drawGun->current.enabled && !pointerOffScreen &&
        !wii_persistentCrosshair->current.enabled && !wiiAdsIkEnabled->current.enabled)
        return;
    if (!AllowedToDrawCrosshair(localClientNum, ps))
        return;
    float x = 0.0f;
    float y = 0.0f;
    CG_CalcCrosshairPosition(cgameGlob, &x, &y);
    const WeaponDef* weapDef = ViewmodelWeaponDef(ps);
    if (p != 0.0f)
    {
        CG_TransitionToAds(cgameGlob, weapDef, p, &transScale, &transShift);
        CG_DrawAdsAimIndicator(localClientNum, weapDef, color, x, y, transScale);
    }
    // With the gun hidden, full aim stops here, before pips and dot.
    if (p == 1.0f && !cg_drawGun->current.enabled)
        return;
    // A static crosshair is pinned to the middle and drops the position just computed.
    if (!cg_crosshairDynamic->current.enabled)
    {
        x = 0.0f;
        y = transShift;
    }
    const bool rawInput = DvarOn(dpd_useRawInput);
    if (rawInput)
    {
        // Raw input replaces either position. It is scaled to half the 640 by 480 screen, so a
        // g_WiiX of 0.5 gives 160 units right of the centre.
        x = 640.0f * g_WiiX / 2.0f;
        y = 480.0f * g_WiiY / 2.0f;
    }
    // The pips and the dot return by themselves while the pointer is off the screen, so the
    // invalid reticle does not overlap them.
    if (pointerOffScreen)
        CG_DrawInvalidReticle(localClientNum, x, y);
    // Raw input and cg_drawCrosshair take away the pips only; the dot below is still drawn.
    if (!rawInput && cg_drawCrosshair->current.enabled)
        CG_DrawReticleSides(localClientNum, weapDef, color, x, y, transScale, false);
    CG_DrawReticleCenter(localClientNum, weapDef, color, x, y, transScale, false);
}

void CG_DrawCrosshair_Buddy(int localClientNum)
{
    if (!DvarOn(BuddyActiveDvar()) || !cgArray)
        return;
    const cg_s* cgameGlob = &cgArray[0];
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    if (!ps->weapon_buddy)
        return;
    float color[4];
    CG_CalcCrosshairColor_Buddy(localClientNum, 1.0f, color);
    float x = 0.0f;
    float y = 0.0f;
    CG_CalcCrosshairPosition_Buddy(cgameGlob, &x, &y);
    if (!gRevolutionHasValidInput[1])
    {
        // Counts from the last frame with valid input: after 10000, the reticle code still runs at
        // 14999 and stops at 15000.
        if (cgameGlob->time - downTimeStart >= kBuddyInvalidReticleMs)
            return;
        CG_DrawInvalidReticle(localClientNum, x, y);
    }
    else
    {
        // Valid input restarts the five seconds.
        downTimeStart = cgameGlob->time;
    }
    const WeaponDef* weapDef = BG_GetWeaponDef(ps->weapon_buddy);
    CG_DrawReticleSides(localClientNum, weapDef, color, x, y, 1.0f, true);
    CG_DrawReticleCenter(localClientNum, weapDef, color, x, y, 1.0f, true);
}
