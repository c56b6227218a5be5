// What server commands and config strings reach in the client game's later parts, with the least
// behaviour until they are built: nothing changes, the calls are recorded.
#include "cgame/cg_servercmd_services.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/q_shared.h"

bool CG_ClientScriptsRunning()
{
    return false;
}

void CG_SelectWeaponIndex(int, int weapon)
{
    COM_TRACE_CALL_ARGS("%i", weapon);
}

void CG_SelectWeaponIndex_Buddy(int, int weapon)
{
    COM_TRACE_CALL_ARGS("%i", weapon);
}

// Untranslated until HUD element texts are built.
void CG_TranslateHudElemMessage(int, const char* message, const char* messageType, char* hudElemString)
{
    COM_TRACE_CALL_ARGS("%s", messageType);
    I_strncpyz(hudElemString, message, 1024);
}

void CG_GameMessage(int, const char* msg, int flags)
{
    COM_TRACE_CALL_ARGS("%s %i", msg, flags);
    Com_Printf(CON_CHANNEL_GAMENOTIFY, "%s\n", msg);
}

void CG_BoldGameMessage(int, const char* msg, int flags)
{
    COM_TRACE_CALL_ARGS("%s %i", msg, flags);
}

void CG_Fade(int, int r, int g, int b, int a, int startTime, int duration)
{
    COM_TRACE_CALL_ARGS("%i %i %i %i %i %i", r, g, b, a, startTime, duration);
}

void CG_SetEquippedOffHand(int, int offHandIndex)
{
    COM_TRACE_CALL_ARGS("%i", offHandIndex);
}

void CG_ReticleStartLockOn(int, int targetEntNum, int msecDuration)
{
    COM_TRACE_CALL_ARGS("%i %i", targetEntNum, msecDuration);
}

void CG_AlterTimescale(int, int time, float startScale, float endScale)
{
    COM_TRACE_CALL_ARGS("%i %g %g", time, startScale, endScale);
}

void CG_Burn(int, int msec)
{
    COM_TRACE_CALL_ARGS("%i", msec);
}

void CG_ClearBurn(int)
{
    COM_TRACE_CALL();
}

void CG_DoubleVision(int, int duration, float target)
{
    COM_TRACE_CALL_ARGS("%i %g", duration, target);
}

void CG_EntityEvent(int, int entityNum, int event)
{
    COM_TRACE_CALL_ARGS("%i %i", entityNum, event);
}

void CG_ParseObjectiveChange(int, int index)
{
    COM_TRACE_CALL_ARGS("%i", index);
}

void CG_ParseAddMarker(int, int index)
{
    COM_TRACE_CALL_ARGS("%i", index);
}

void CG_TargetsChanged(int, int index)
{
    COM_TRACE_CALL_ARGS("%i", index);
}

void CG_NorthDirectionChanged(int)
{
    COM_TRACE_CALL();
}

void CG_MiniMapChanged(int)
{
    COM_TRACE_CALL();
}

void CG_RegisterItems(int)
{
    COM_TRACE_CALL();
}

int CG_PlayClientSoundAliasByName(int, const char* aliasName)
{
    COM_TRACE_CALL_ARGS("%s", aliasName);
    return 0;
}

void CG_StopClientSoundAliasByName(int, const char* aliasName)
{
    COM_TRACE_CALL_ARGS("%s", aliasName);
}
