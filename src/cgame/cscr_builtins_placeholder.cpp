// The client script builtins of the families not built yet: each records its call and gives the least
// a script can go on with (nothing, 0, the zero vector or an empty array) so that a level's client
// scripts compile and run.
#include "cgame/cscr_builtins.h"

#include "core/call_trace.h"
#include "script/scr_vm.h"

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

void AddZeroVector()
{
    const float zero[3] = {};
    Scr_AddVector(zero, CL);
}
} // namespace

void CScr_BulletTrace()
{
    COM_TRACE_CALL();
    Scr_MakeArray(CL);
}

void CScr_PrecacheRumble()
{
    COM_TRACE_CALL();
}

void CScr_PlayRumbleOnPosition()
{
    COM_TRACE_CALL();
}

void CScrCmd_Delete(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_SetModel(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_FireWeapon(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_GetEye(scr_entref_t)
{
    COM_TRACE_CALL();
    AddZeroVector();
}

void CScrCmd_GetEyeApprox(scr_entref_t)
{
    COM_TRACE_CALL();
    AddZeroVector();
}

void CScrCmd_GetOrigin(scr_entref_t)
{
    COM_TRACE_CALL();
    AddZeroVector();
}

void CScrCmd_GetAngles(scr_entref_t)
{
    COM_TRACE_CALL();
    AddZeroVector();
}

void CScrCmd_GetSpeed(scr_entref_t)
{
    COM_TRACE_CALL();
    Scr_AddFloat(0.0f, CL);
}

void CScrCmd_GetWheelSurface(scr_entref_t)
{
    COM_TRACE_CALL();
    Scr_AddString("", CL);
}

void CScrCmd_Earthquake(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_RotatePitch(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_RotateYaw(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_RotateRoll(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_RotateTo(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_MoveTo(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrEntCmd_MoveX(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrEntCmd_MoveY(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrEntCmd_MoveZ(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_RotateVelocity(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScr_GetTagOrigin(scr_entref_t)
{
    COM_TRACE_CALL();
    AddZeroVector();
}

void CScr_GetTagAngles(scr_entref_t)
{
    COM_TRACE_CALL();
    AddZeroVector();
}

void CScr_Attach(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_IsAlive(scr_entref_t)
{
    COM_TRACE_CALL();
    Scr_AddInt(0, CL);
}

void CScrCmd_MakeLight(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScr_GetLightColor(scr_entref_t)
{
    COM_TRACE_CALL();
    AddZeroVector();
}

void CScr_SetLightColor(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScr_GetLightIntensity(scr_entref_t)
{
    COM_TRACE_CALL();
    Scr_AddFloat(0.0f, CL);
}

void CScr_SetLightIntensity(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScr_GetLightRadius(scr_entref_t)
{
    COM_TRACE_CALL();
    Scr_AddFloat(0.0f, CL);
}

void CScr_SetLightRadius(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScr_GetLightFovInner(scr_entref_t)
{
    COM_TRACE_CALL();
    Scr_AddFloat(0.0f, CL);
}

void CScr_GetLightFovOuter(scr_entref_t)
{
    COM_TRACE_CALL();
    Scr_AddFloat(0.0f, CL);
}

void CScr_SetLightFovRange(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScr_GetLightExponent(scr_entref_t)
{
    COM_TRACE_CALL();
    Scr_AddFloat(0.0f, CL);
}

void CScr_SetLightExponent(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_PlayRumbleOnEntity(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_PlayRumbleLoopOnEntity(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_StopRumble(scr_entref_t)
{
    COM_TRACE_CALL();
}

void CScrCmd_GetEntityNumber(scr_entref_t)
{
    COM_TRACE_CALL();
    Scr_AddInt(0, CL);
}

void CScrCmd_ShellShock(scr_entref_t)
{
    COM_TRACE_CALL();
}
