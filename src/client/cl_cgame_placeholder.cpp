// Client services of the client game with the least behaviour until the client loop provides them; each
// records its call.
#include "client/client.h"

#include "core/call_trace.h"
#include "server/sv_local.h"

bool CL_IsClientHosting(int localClientNum)
{
    COM_TRACE_CALL();
    return localClientNum == 0;
}

bool CL_IsClientSplitscreenHost(int localClientNum)
{
    return localClientNum == 0;
}

void CL_SetADS(int localClientNum, bool ads)
{
    COM_TRACE_CALL();
}

const char* CL_GetConfigString(int localClientNum, int index)
{
    if (!clients || index < 0 || index >= MAX_CONFIGSTRINGS)
        return "";
    const gameState_t& gs = clients[localClientNum].gameState;
    const int offset = gs.stringOffsets[index];
    if (offset <= 0 || offset >= MAX_GAMESTATE_CHARS)
        return "";
    return gs.stringData + offset;
}

void SCR_UpdateLoadScreen()
{
    COM_TRACE_CALL();
}

Font_s* CL_RegisterFont(const char* fontName, int imageTrack)
{
    COM_TRACE_CALL();
    return nullptr;
}

void CL_GetScreenDimensions(int* width, int* height, float* aspect)
{
    COM_TRACE_CALL();
    *width = 640;
    *height = 480;
    *aspect = 640.0f / 480.0f;
}

void CL_CM_LoadMap(const char* mapname)
{
    COM_TRACE_CALL();
}

int LoadWorld(const char* mapname)
{
    COM_TRACE_CALL();
    return 0;
}

void CL_FinishLoadingModels()
{
    COM_TRACE_CALL();
}

bool CL_IsServerLoadingMap()
{
    return false;
}

void CL_SetWaitingOnServerToLoadMap(int localClientNum, bool waiting)
{
    COM_TRACE_CALL();
}

void CL_ResetSkeletonCache(int localClientNum)
{
    COM_TRACE_CALL();
}

void CL_Input(int localClientNum)
{
    COM_TRACE_CALL();
}

void CL_SendCmd(int localClientNum)
{
    COM_TRACE_CALL();
}

void CL_CommitClientData(int localClientNum)
{
    COM_TRACE_CALL();
}

void Key_AddCatcher(int localClientNum, int catcher)
{
    COM_TRACE_CALL();
}

void Key_RemoveCatcher(int localClientNum, int andMask)
{
    COM_TRACE_CALL();
}

const entityState_s* CL_GetSnapshotEntityState(int localClientNum, const snapshot_s* snap, int index)
{
    if (!svs.clients || index < 0 || index >= snap->numEntities)
        return nullptr;
    const int slot = (snap->entities + index) % NUM_SNAPSHOT_ENTITIES;
    return &svs.snapshotEntities[0][slot < 0 ? slot + NUM_SNAPSHOT_ENTITIES : slot];
}
