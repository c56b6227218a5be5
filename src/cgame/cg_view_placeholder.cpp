// The view's neighbours with the least behaviour until they are built: nothing blurs the view, no cube-map
// face is applied, the view model keeps its pose, and the player's turret is the entity the view is
// locked to. Each records its call.
#include "cgame/cg_view.h"

#include "anim/dobj.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_ik.h" // CG_GetEntity
#include "core/call_trace.h"
#include "core/q_angles.h"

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

// The turret's weapon is that of the entity the player's view is locked to while on a turret.
int CG_PlayerTurretWeaponIdx(int localClientNum)
{
    const playerState_s* ps = &cgArray[localClientNum].predictedPlayerState;
    if (!(ps->eFlags & EF_TURRET_ACTIVE))
        return 0;
    const centity_s* cent = CG_GetEntity(localClientNum, ps->viewlocked_entNum);
    return cent ? cent->nextState.weapon : 0;
}

// Until the client game animates its objects every tag sits where the base pose puts it.
bool CG_DObjGetWorldTagMatrix(const cpose_t* pose, DObj_s* obj, unsigned int tagName, float (*axis)[3],
                              float* origin)
{
    unsigned char bone = 254; // no cached bone: search by name
    if (!DObjGetBoneIndex(obj, tagName, &bone))
        return false;
    DObjAnimMat mat;
    DObjGetBasePoseMatrix(obj, bone, &mat);
    float boneAxis[3][3];
    float placeAxis[3][3];
    QuatToAxis(mat.quat, boneAxis);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            placeAxis[i][j] = axis[i][j];
    float place[3] = {origin[0], origin[1], origin[2]};
    for (int i = 0; i < 3; ++i)
    {
        origin[i] = place[i] + mat.trans[0] * placeAxis[0][i] + mat.trans[1] * placeAxis[1][i] +
                    mat.trans[2] * placeAxis[2][i];
        for (int j = 0; j < 3; ++j)
            axis[i][j] = boneAxis[i][0] * placeAxis[0][j] + boneAxis[i][1] * placeAxis[1][j] +
                         boneAxis[i][2] * placeAxis[2][j];
    }
    return true;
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
