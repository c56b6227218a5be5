// What snapshot transitions and entity resets call of later client-game work and of unbuilt subsystems
// (server commands, prediction, the view, entity models and events, effects, ragdolls, destructibles, the
// rigid-body vehicles, the client scripts' entity shutdown), with the least behaviour: each records its call
// and changes nothing, so no model, effect or physics object exists to update or release.
#include "cgame/cg_snapshot.h"

#include "core/call_trace.h"
#include "core/com_print.h"

void CG_CheckDObjNeedToBeUpdated(int, int, const entityState_s*, const entityState_s*) {}
void CG_FreeDestructible(int, centity_s*)
{
    COM_TRACE_CALL();
}
void CG_RemoveFerroxVehicle(FerroxVehicle*)
{
    COM_TRACE_CALL();
}
void CG_AutoRigidBodyRemoveEnt(int, centity_s*)
{
    COM_TRACE_CALL();
}
void CG_DestroyPhysUserBody(int, int)
{
    COM_TRACE_CALL();
}
// No client script instance runs yet, so nothing waits on the entity and it has no script object.
void CG_ScriptEntityShutdown(int, centity_s* cent)
{
    if (cent->scriptThreaded)
        COM_TRACE_CALL();
    cent->scriptThreaded = false;
}
