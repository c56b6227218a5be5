// The client script builtins of the families not built yet: each records its call and gives the least
// a script can go on with (nothing, 0, the zero vector or an empty array) so that a level's client
// scripts compile and run.
#include "cgame/cscr_builtins.h"

#include "core/call_trace.h"
#include "script/scr_vm.h"

namespace
{
// Pushes and array calls below pass this instance, so that results land on the client scripts'
// stack and not on another instance's.
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

// Gives the position and angle getters below a result of the right type, so that a script can go
// on with vector arithmetic.
void AddZeroVector()
{
    const float zero[3] = {};
    Scr_AddVector(zero, CL);
}
} // namespace

// Arguments are not read here or in the functions below, so a wrong count or type raises no error
// in them.
void CScr_GetLocalClientPos()
{
    COM_TRACE_CALL();
    AddZeroVector();
}

void CScr_GetLocalClientEyePos()
{
    COM_TRACE_CALL();
    AddZeroVector();
}

void CScr_GetLocalClientAngles()
{
    COM_TRACE_CALL();
    AddZeroVector();
}

void CScr_SpawnFakeEnt()
{
    COM_TRACE_CALL();
    Scr_AddInt(0, CL);
}

void CScr_DeleteFakeEnt()
{
    COM_TRACE_CALL();
}

void CScr_SetFakeEntOrg()
{
    COM_TRACE_CALL();
}

// Pushes no result, unlike CScr_SpawnFakeEnt, which gives the number 0.
void CScr_Spawn()
{
    COM_TRACE_CALL();
}

void CScr_GetEnt()
{
    COM_TRACE_CALL();
}

void CScr_GetEntNum()
{
    COM_TRACE_CALL();
    Scr_AddInt(0, CL);
}

void CScr_GetEntArray()
{
    COM_TRACE_CALL();
    // The array is empty, so a script's loop over the entities runs no times.
    Scr_MakeArray(CL);
}

void CScr_GetLocalPlayers()
{
    COM_TRACE_CALL();
    Scr_MakeArray(CL);
}

void CScr_IsAlive()
{
    COM_TRACE_CALL();
    // 0 reads as false: a script's test takes the branch for an entity that is not alive.
    Scr_AddInt(0, CL);
}

void CScr_LoadedFX()
{
    COM_TRACE_CALL();
}

void CScr_PlayFX()
{
    COM_TRACE_CALL();
}

void CScr_SpawnFX()
{
    COM_TRACE_CALL();
}

void CScr_TriggerFX()
{
    COM_TRACE_CALL();
}

void CScr_PlayLoopedFX()
{
    COM_TRACE_CALL();
}

void CScr_BulletTracer()
{
    COM_TRACE_CALL();
}

void CScr_WaterPlop()
{
    COM_TRACE_CALL();
}

void CScr_SetSunLight()
{
    COM_TRACE_CALL();
}

void CScr_ResetSunLight()
{
    COM_TRACE_CALL();
}

void CScr_SetVolumetricFog()
{
    COM_TRACE_CALL();
}

void CScr_GetWaterHeight()
{
    COM_TRACE_CALL();
    // Pushed as a float, the type a height has, so that the result fits comparisons with
    // coordinates.
    Scr_AddFloat(0.0f, CL);
}

void CScr_StartWaterSheetFX()
{
    COM_TRACE_CALL();
}

void CScr_StopWaterSheetFX()
{
    COM_TRACE_CALL();
}

void CScr_EnableWaterSheetFX()
{
    COM_TRACE_CALL();
}

void CScr_PlayLoopSound()
{
    COM_TRACE_CALL();
}

void CScr_StopLoopSound()
{
    COM_TRACE_CALL();
}

void CScr_PlaySound()
{
    COM_TRACE_CALL();
    Scr_AddInt(0, CL);
}

void CScr_PlayLocalSound()
{
    COM_TRACE_CALL();
    Scr_AddInt(0, CL);
}

void CScr_StopLocalSound()
{
    COM_TRACE_CALL();
}

void CScr_SoundPlaying()
{
    COM_TRACE_CALL();
    // 0 reads as false, so a script that waits for as long as a sound plays does not wait.
    Scr_AddInt(0, CL);
}

void CScr_DeactivateReverb()
{
    COM_TRACE_CALL();
}

void CScr_SetReverb()
{
    COM_TRACE_CALL();
}

void CScr_SetSoundVolume()
{
    COM_TRACE_CALL();
}

void CScr_GetSoundVolume()
{
    COM_TRACE_CALL();
    Scr_AddFloat(0.0f, CL);
}

void CScr_SetSoundPitch()
{
    COM_TRACE_CALL();
}

void CScr_SetSoundVolumeRate()
{
    COM_TRACE_CALL();
}

void CScr_SetSoundPitchRate()
{
    COM_TRACE_CALL();
}

void CScr_StopSound()
{
    COM_TRACE_CALL();
}

void CScr_SetBusVolume()
{
    COM_TRACE_CALL();
}

void CScr_SetBusFadeTime()
{
    COM_TRACE_CALL();
}

void CScr_GetBusName()
{
    COM_TRACE_CALL();
    Scr_AddString("", CL);
}

void CScr_GetBusCount()
{
    COM_TRACE_CALL();
    // With a count of 0, a loop over the bus numbers ends before it asks for a name.
    Scr_AddInt(0, CL);
}

void CScr_GetPlaybackTime()
{
    COM_TRACE_CALL();
    Scr_AddInt(0, CL);
}

void CScr_GetKnownLength()
{
    COM_TRACE_CALL();
    Scr_AddInt(0, CL);
}
