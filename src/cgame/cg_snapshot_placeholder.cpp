// What snapshot transitions and entity resets call of later client-game work and of unbuilt
// subsystems (server commands, prediction, the view, entity models and events, effects, ragdolls,
// destructibles, vehicles, the client scripts' entity records), with the least behaviour: each records
// its call and changes nothing, so no model, effect or physics object exists to update or release.
#include "cgame/cg_snapshot.h"

#include "core/call_trace.h"
#include "core/com_print.h"

void CG_ClearEntityCollWorld(int)
{
    COM_TRACE_CALL();
}
void CG_CheckDObjNeedToBeUpdated(int, int, const entityState_s*, const entityState_s*) {}
void CG_UnlinkEntity(int, int)
{
    COM_TRACE_CALL();
}
void CG_UpdatePlayerDObj(int, centity_s*)
{
    COM_TRACE_CALL();
}
void CG_UpdateActorDObj(int, centity_s*)
{
    COM_TRACE_CALL();
}
void CG_UpdateActorAnims(int, centity_s*)
{
    COM_TRACE_CALL();
}
void CG_UpdateEntityAnims(int, centity_s*) {}
void CG_SafeDObjFree(int, int)
{
    COM_TRACE_CALL();
}
void CG_ActorBecomeCorpse(int, centity_s*, int)
{
    COM_TRACE_CALL();
}
void CG_ResetPlayerEntity(int, cg_s*, centity_s*, int)
{
    COM_TRACE_CALL();
}
void CG_Player_PreControllers(int, centity_s*)
{
    COM_TRACE_CALL();
}
void CG_UpdateBModelWorldBounds(int, centity_s*, int)
{
    COM_TRACE_CALL();
}
void CG_mg42_PreControllers(int, centity_s*)
{
    COM_TRACE_CALL();
}
void CG_Vehicle_PreControllers(int, centity_s*)
{
    COM_TRACE_CALL();
}
void CG_ResetActorEntity(int, cg_s*, centity_s*)
{
    COM_TRACE_CALL();
}
void CG_Actor_PreControllers(int, centity_s*)
{
    COM_TRACE_CALL();
}
void CG_FreeDestructible(int, centity_s*)
{
    COM_TRACE_CALL();
}
void CG_RemoveFerroxVehicle(FerroxVehicle*)
{
    COM_TRACE_CALL();
}
void CG_FreeVehicleInfo(int, centity_s* cent)
{
    COM_TRACE_CALL();
    cent->vehicleInfo = nullptr;
}
void CG_AutoRigidBodyRemoveEnt(int, centity_s*)
{
    COM_TRACE_CALL();
}
void CG_DestroyPhysUserBody(int, int)
{
    COM_TRACE_CALL();
}
// The scripted-move and link records belong to the client scripts, which do not run yet.
void CG_FreeEntityScriptRecords(int, centity_s* cent)
{
    if (cent->scripted || cent->linkInfo)
        COM_TRACE_CALL();
    cent->scripted = nullptr;
    cent->linkInfo = nullptr;
}
// No client script instance runs yet, so nothing waits on the entity and it has no script object.
void CG_ScriptEntityShutdown(int, centity_s* cent)
{
    if (cent->scriptThreaded)
        COM_TRACE_CALL();
    cent->scriptThreaded = false;
}
bool CG_HasDObj(int, int)
{
    return false;
}
