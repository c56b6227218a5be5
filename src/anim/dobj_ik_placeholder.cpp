// The inverse-kinematics layer with the least behaviour until it is built: objects are told apart as
// its entities, but it changes no bones.
#include "anim/dobj.h"
#include "anim/dobj_ik.h"

#include "core/dvar.h"

bool IKImport_GetVar_IK_Optimization()
{
    const dvar_s* dvar = Dvar_FindVar("ik_optimization");
    return dvar && dvar->current.enabled;
}

bool IKImport_IsIKEntity(const DObj_s* obj)
{
    const dvar_s* dvar = Dvar_FindVar("ik_enable");
    return dvar && dvar->current.enabled && obj->numModels && obj->entnum >= 2049 && obj->entnum <= 2176;
}

void IKImport_SetIKPartBits(const DObj_s* obj, int* partBits) {}

void IK_UpdateEntity(int entityNum, unsigned char* obj, bool isLocalBones, int* calcBoneBits) {}
