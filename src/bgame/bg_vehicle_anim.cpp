// Root motion of a riding player's legs animation (getting in, changing seat, getting out), added to the
// seat's position and angles so that the body follows its animation instead of sliding.
#include "bgame/bg_vehicle_anim.h"

#include "anim/xanim.h"
#include "anim/xanim_delta.h"
#include "bgame/bg_animation.h"
#include "bgame/bg_local.h"
#include "bgame/bg_public.h"
#include "bgame/bgame.h"
#include "core/dvar.h"
#include "core/pmem.h"
#include "core/q_angles.h"
#include "core/q_math.h"

#include <cstring>

vehAnimClient_t* svVehAnimClients;
vehAnimClient_t* clVehAnimClients;
const dvar_s* vehanim_enable;

void VehAnim_StaticInit()
{
    svVehAnimClients = static_cast<vehAnimClient_t*>(PMem_AllocNamed(
        sizeof(vehAnimClient_t), 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "svVehAnimClients", TRACK_MISC));
    clVehAnimClients = static_cast<vehAnimClient_t*>(PMem_AllocNamed(
        sizeof(vehAnimClient_t), 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "clVehAnimClients", TRACK_MISC));
}

void VehAnim_RegisterDvars()
{
    vehanim_enable = Dvar_RegisterBool("vehanim_enable", true, 0x2080, "Enable player vehicle anims");
}

void VehAnim_Init()
{
    // Records a start-up without the static initialisers (a test) never allocated stay absent.
    if (svVehAnimClients)
        memset(svVehAnimClients, 0, sizeof(vehAnimClient_t));
    if (clVehAnimClients)
        memset(clVehAnimClients, 0, sizeof(vehAnimClient_t));
}

void VehAnim_GetAnimDelta(XAnimTree_s* tree, int animIndex, float* rot, float* trans)
{
    // A body without a tree has no animation to follow: no motion.
    if (!tree)
    {
        rot[0] = 0.0f;
        rot[1] = 1.0f;
        trans[0] = trans[1] = trans[2] = 0.0f;
        return;
    }
    const float time = XAnimGetTime(tree, static_cast<unsigned int>(animIndex));
    XAnimGetAbsDelta(bgs->animScriptData.animTree.anims, static_cast<unsigned int>(animIndex), rot, trans,
                     time);
}

void VehAnim_UpdatePosRot(int localClientNum, const entityState_s* es, clientInfo_t* ci, int unused,
                          float* origin, float* angles)
{
    if (!vehanim_enable->current.enabled)
        return;
    float rot[2];
    float trans[3];
    VehAnim_GetAnimDelta(ci->pXAnimTree, es->un2.anim.legsAnim & ~ANIM_TOGGLEBIT, rot, trans);
    float axis[3][3];
    AnglesToAxis(angles, axis);
    for (int i = 0; i < 3; ++i)
        origin[i] += trans[0] * axis[0][i] + trans[1] * axis[1][i] + trans[2] * axis[2][i];
    float turn[3][3];
    YawToAxis(RotationToYaw(rot), turn);
    float turned[3][3];
    MatrixMultiply(turn, axis, turned);
    AxisToAngles(turned, angles);
}
