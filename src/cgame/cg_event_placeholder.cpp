// What the event handler calls of unbuilt work (client sounds, the HUD and weapon view, effects, physics,
// dynamic entities, destructibles, rumble, vehicles), with the least behaviour: each records its
// call with the arguments that tell calls apart and changes nothing; no sound plays, no model is
// known and no vehicle definition exists.
#include "cgame/cg_event.h"

#include "core/call_trace.h"
#include "vehicle/veh_info.h"

void CG_StopSoundAliasOnEnt(int localClientNum, int entnum, const char* aliasName)
{
    COM_TRACE_CALL_ARGS("%d %d %s", localClientNum, entnum, aliasName ? aliasName : "(null)");
}
int CG_FindSoundPlaybackId(int localClientNum, int entnum, const char* aliasName)
{
    COM_TRACE_CALL_ARGS("%d %d %s", localClientNum, entnum, aliasName ? aliasName : "(null)");
    return {};
}
int CG_GetSoundAliasRandomSeed()
{
    COM_TRACE_CALL();
    return {};
}
void CG_SetSoundAliasRandomSeed(int seed)
{
    COM_TRACE_CALL_ARGS("%d", seed);
}
void CG_AddSoundLengthNotify(int playbackId, int entnum)
{
    COM_TRACE_CALL_ARGS("%d %d", playbackId, entnum);
}
void CG_PlayEffectAtTime(int localClientNum, const FxEffectDef* fx, int startTime, const float*)
{
    COM_TRACE_CALL_ARGS("%d %p %d", localClientNum, static_cast<const void*>(fx), startTime);
}
bool CG_ModelHasPhysPreset(const XModel*)
{
    COM_TRACE_CALL();
    return {};
}
const char* CG_ModelName(const XModel*)
{
    COM_TRACE_CALL();
    return {};
}
void CG_SetVehicleGunnerFireTime(cgVehicle_s*, int gunner, int time)
{
    COM_TRACE_CALL_ARGS("%d %d", gunner, time);
}
