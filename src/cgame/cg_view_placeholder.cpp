// The view's neighbours with the least behaviour until they are built: vehicle and gunner views, camera
// shake and shellshock leave the camera where it is, nothing blurs it, no vision set or cube-map face is
// applied, the view model keeps its pose, and the player's turret is the entity the view is locked to.
// Each records its call.
#include "cgame/cg_view.h"

#include "anim/dobj.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_ik.h" // CG_GetEntity
#include "core/call_trace.h"
#include "core/q_angles.h"

void CG_CalcVehicleViewValues(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_OffsetVehicleView(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_OffsetVehicleAnimCam(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_OffsetVehicleGunner(int localClientNum, cg_s* cgameGlob)
{
    COM_TRACE_CALL();
}

float CG_GetMenuBlurRadiusOut(int localClientNum)
{
    return 0.0f;
}

void R_CalcCubeMapViewValues(refdef_s* refdef, CubemapShot shot, int size)
{
    COM_TRACE_CALL();
}

void R_SetAllowShadowMaps(bool allow)
{
    COM_TRACE_CALL_ARGS("%d", allow ? 1 : 0);
}

void CG_UpdateViewModelPose(DObj_s* obj, int localClientNum)
{
    COM_TRACE_CALL();
}

// The turret's weapon is that of the entity the player's view is locked to while on a turret.
int CG_PlayerTurretWeaponIdx(int localClientNum)
{
    const playerState_s* ps = &cgArray[localClientNum].predictedPlayerState;
    if (!(ps->eFlags & EF_TURRET_ACTIVE))
        return 0;
    const centity_s* cent = CG_GetEntity(localClientNum, ps->viewlocked_entNum);
    return cent ? cent->nextState.weapon : 0;
}

bool CG_PlayerUsingScopedTurret(int localClientNum)
{
    const WeaponDef* def =
        BG_GetWeaponDef(static_cast<unsigned int>(CG_PlayerTurretWeaponIdx(localClientNum)));
    return def && CG_PlayerTurretWeaponIdx(localClientNum) != 0 &&
           def->overlayInterface == WEAPOVERLAYINTERFACE_TURRETSCOPE;
}

bool CG_PlayerLinkedToAnimscriptEntity(int localClientNum, int clientNum, int time)
{
    return false;
}

void CG_LinkedTransformForPlayer(int localClientNum, int clientNum, float* origin, float* worldAngles)
{
    COM_TRACE_CALL();
}
