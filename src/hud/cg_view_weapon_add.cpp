// Adding the first-person weapon to the frame's scene: when it is shown at all, its placement from the
// position chain and the aim axis, the view model with its laser and depth of field, hold breath, and the
// muzzle flash; and the flash of weapons other entities hold.
#include "hud/cg_weapons.h"

#include "anim/dobj.h"
#include "bgame/bg_player.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_local.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_services.h"
#include "cgame/cg_view.h"
#include "client/cl_local.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "game_script/scr_const.h"
#include "hud/cg_view_weapon.h"
#include "hud/cg_weapons_services.h"
#include "hud/hud_cgame.h"
#include "platform/gpad.h"
#include "render/render.h"

namespace
{
// Using a turret or riding in a vehicle: the weapon in hand is not drawn.
constexpr int EF_NO_HELD_WEAPON = 0x300 | 0x4000;

bool IsViewedPlayer(const cg_s* cgameGlob, const centity_s* cent)
{
    // Before the first next snapshot arrives there is no player to compare with, and the answer is
    // false.
    return cgameGlob->nextSnap && (cgameGlob->nextSnap->ps.otherFlags & 0x6) &&
           cent->nextState.number == cgameGlob->nextSnap->ps.clientNum;
}
} // namespace

void CG_UpdateViewModelPose(DObj_s* obj, int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    // The bones computed for the old placement are dropped so that they get rebuilt from the new
    // pose. A null object is accepted, and the pose is still updated.
    if (obj)
        DObjClearSkel(obj);
    AxisToAngles(cgameGlob->viewModelAxis, cgameGlob->viewModelPose.angles);
    // Row 3 of viewModelAxis is the origin and rows 0 to 2 are the rotation. The caller must have
    // filled all four rows before this call.
    for (int i = 0; i < 3; ++i)
        cgameGlob->viewModelPose.origin[i] = cgameGlob->viewModelAxis[3][i];
}

void WeaponFlash(int localClientNum, int dobjHandle, int weaponNum, int bViewFlash, unsigned int flashTag)
{
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weaponNum));
    if (!def)
        return;
    // A weapon without an effect for the chosen view simply shows no flash.
    const FxEffectDef* effect = bViewFlash ? def->viewFlashEffect : def->worldFlashEffect;
    if (effect)
        CG_PlayBoltedEffect(localClientNum, effect, dobjHandle, flashTag);
}

void Weapon_DrawTagAxis(int localClientNum, int entityNum, int weaponNum, int bViewModel) {}

void CG_AddPlayerWeapon(int localClientNum, const GfxScaledPlacement* placement, const playerState_s* ps,
                        centity_s* cent, int bDrawGun)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const bool isPlayer = IsViewedPlayer(cgameGlob, cent) && !cgameGlob->renderingThirdPerson;
    // The player state selects the mode. With one, the view model is placed and placement must not
    // be null; without one, just the flash of the weapon held by cent is handled.
    const bool bViewModel = ps != nullptr;
    const int weaponNum = bViewModel ? BG_GetViewmodelWeaponIndex(ps) : cent->nextState.weapon;
    // The number indexes cg_weaponsArray and the weapon definitions without further checks, so
    // both upper limits are needed; 0 or less means no weapon.
    if (weaponNum <= 0 || weaponNum >= static_cast<int>(BG_GetNumWeapons()) ||
        weaponNum >= CG_MAX_WEAPON_INFOS)
        return;
    if (cent->nextState.lerp.eFlags & EF_NO_HELD_WEAPON)
        return;
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weaponNum));

    if (bViewModel)
    {
        weaponInfo_s* info = &cg_weaponsArray[localClientNum][weaponNum];
        // From here viewModelAxis holds the weapon's final placement and no longer the frame that
        // CalculateWeaponAxis multiplies by, so this has to run after that call.
        UnitQuatToAxis(placement->base.quat, cgameGlob->viewModelAxis);
        for (int i = 0; i < 3; ++i)
            cgameGlob->viewModelAxis[3][i] = placement->base.origin[i];
        if (def->weapClass == WEAPCLASS_GAS)
            CG_Flame_Update_ViewModel(localClientNum, cent);
        CG_UpdateViewModelPose(info->viewModelDObj, localClientNum);
        if (bDrawGun && info->viewModelDObj)
        {
            // The model is lit from the player's eye, moved sideways by the lean, and not from the
            // gun's own origin.
            float lightingOrigin[3] = {ps->origin[0], ps->origin[1], ps->origin[2] + ps->viewHeightCurrent};
            AddLeanToPosition(lightingOrigin, ps->viewangles[1], ps->leanf, 16.0f, 20.0f);
            // Entity 1023 and render flags 3 mark the view model.
            R_AddDObjToScene(info->viewModelDObj, &cgameGlob->viewModelPose, 1023, 3, lightingOrigin, 0.0f,
                             0.0f, 0.0f, 0.0f, -1);
            if (Dvar_BoolValue(cg_laserForceOn) ||
                (CG_LookingThroughNightVision(localClientNum) && def->laserSightDuringNightvision))
                CG_Laser_Add(cent, info->viewModelDObj, &cgameGlob->viewModelPose,
                             cgameGlob->refdef.viewOffset, LASER_OWNER_PLAYER);
            // Blends from the player's value at the hip to the weapon's value when fully aimed:
            // with 2 and 10, a fraction of 0.5 gives 2 + 0.5 * 8 = 6.
            cgameGlob->refdef.dof.viewModelStart =
                ps->dofViewmodelStart + ps->fWeaponPosFrac * (def->adsDofStart - ps->dofViewmodelStart);
            cgameGlob->refdef.dof.viewModelEnd =
                ps->dofViewmodelEnd + ps->fWeaponPosFrac * (def->adsDofEnd - ps->dofViewmodelEnd);
        }
        // Kept outside the bDrawGun test, so it still runs when a scope reticle hides the gun.
        HoldBreathUpdate(localClientNum);
    }

    // The player's own entity drawn as a world model in first person leaves its flash to the view model.
    if (cent->bMuzzleFlash && !(isPlayer && !bViewModel))
    {
        // Cleared before bDrawGun is tested: a flash that falls in a frame with a hidden gun is
        // used up and does not appear later.
        cent->bMuzzleFlash = 0;
        if (bDrawGun)
        {
            // The view model's object is found through a handle made from the weapon number, a
            // world model's through its entity number.
            if (bViewModel)
                WeaponFlash(localClientNum, CG_WeaponDObjHandle(weaponNum), weaponNum, 1,
                            scr_const.tag_flash);
            else
                WeaponFlash(localClientNum, cent->nextState.number, weaponNum, 0, scr_const.tag_flash);
        }
    }
    Weapon_DrawTagAxis(localClientNum, cent->nextState.number, weaponNum, bViewModel);
}

void CG_AddViewWeapon(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    clientActive_t* cl = &clients[localClientNum];
    playerState_s* ps = &cgameGlob->predictedPlayerState;
    // Reset before the early returns, so that a frame without a drawn gun does not keep the last
    // frame's blur range.
    cgameGlob->refdef.dof.viewModelStart = 0.0f;
    cgameGlob->refdef.dof.viewModelEnd = 0.0f;
    if (ps->pm_type >= 2 && ps->pm_type <= 5)
        return;
    // Unlike types 2 to 5, these also drop the pointer's aim, so no old tilt is left when the
    // weapon comes back.
    if (ps->pm_type >= 8)
    {
        cl->wiimoteAimPitch = 0.0f;
        cl->wiimoteAimYaw = 0.0f;
        return;
    }
    if (cgameGlob->renderingThirdPerson)
        return;

    // This hides just the model. The placement below still runs, because CalculateWeaponAxis also
    // stores the angles the guns fire along.
    int drawGun = 1;
    float zoom;
    if (cgameGlob->cubemapShot || !Dvar_BoolValue(cg_drawGun) || CG_GetWeapReticleZoom(cgameGlob, &zoom) ||
        (dpd_useRawInput && Dvar_BoolValue(dpd_useRawInput)) || cgameGlob->hideViewModel)
        drawGun = 0;
    if (ps->eFlags & EF_NO_HELD_WEAPON)
        return;

    if (BG_GetViewmodelWeaponIndex(ps) <= 0)
    {
        // Shots go where the view looks.
        cgameGlob->gunPitch = cgameGlob->refdefViewAngles[0];
        cgameGlob->gunYaw = cgameGlob->refdefViewAngles[1];
        // The buddy's angles are normally stored by CalculateWeaponAxis, which this early return
        // skips.
        if (ps->weapon_buddy)
            CalculateWeaponPosition_SaveOffsetAngles_Buddy(cgameGlob, cl->wiimoteAimPitch_buddy,
                                                           cl->wiimoteAimYaw_buddy);
        return;
    }

    CalculateWeaponPosition_BobOffset(cgameGlob);
    CalculateWeaponPosition_Sway(cgameGlob);
    float origin[3];
    CalculateWeaponPosition(cgameGlob, origin);
    const float gun[3] = {cg_gun_x->current.value, cg_gun_y->current.value, cg_gun_z->current.value};
    // The offsets run along the weapon's own axes, so they turn with it: cg_gun_x at 2 moves the
    // gun 2 units forward wherever the player looks. The axes must be read before
    // CG_AddPlayerWeapon overwrites them.
    for (int i = 0; i < 3; ++i)
        origin[i] += gun[0] * cgameGlob->viewModelAxis[0][i] + gun[1] * cgameGlob->viewModelAxis[1][i] +
                     gun[2] * cgameGlob->viewModelAxis[2][i];
    if (ps->weaponstate == WEAPON_MELEE_FIRE)
    {
        // The weapon pulls back during the strike.
        for (int i = 0; i < 3; ++i)
            origin[i] += -4.0f * cgameGlob->viewModelAxis[0][i];
    }
    float axis[3][3];
    CalculateWeaponAxis(cgameGlob, cl, axis);
    GfxScaledPlacement placement;
    AxisToQuat(axis, placement.base.quat);
    for (int i = 0; i < 3; ++i)
        placement.base.origin[i] = origin[i];
    placement.scale = 1.0f;
    // Passing the player state selects the view model branch, and the predicted entity supplies
    // the muzzle flash flag.
    CG_AddPlayerWeapon(localClientNum, &placement, ps, &cgameGlob->predictedPlayerEntity, drawGun);
}
