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

// Untranslated until HUD element texts are built.
void CG_TranslateHudElemMessage(int, const char* message, const char* messageType, char* hudElemString)
{
    COM_TRACE_CALL_ARGS("%s", messageType);
    I_strncpyz(hudElemString, message, 1024);
}

void CG_ReticleStartLockOn(int, int targetEntNum, int msecDuration)
{
    COM_TRACE_CALL_ARGS("%i %i", targetEntNum, msecDuration);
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

