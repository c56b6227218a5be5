// The client game's later steps with the least behaviour until they are built; each records its call.
#include "cgame/cg_main_services.h"

#include "cgame/cg_main.h"

#include "cgame/cg_dvar_services.h"
#include "cgame/cg_local.h"
#include "client/client.h"
#include "core/call_trace.h"

int cgCollWorldLocalClientNum;
cscr_data_t cg_scr_data;

void CG_ClearPredictionCollisionCache()
{
    COM_TRACE_CALL();
}

// No prediction yet, but the frame's packet still goes out as prediction's last step sends it.
void CG_PredictPlayerState(int localClientNum)
{
    COM_TRACE_CALL();
    CL_SendCmd(localClientNum);
}

void CG_PlayAnimScriptSoundAlias(int localClientNum, snd_alias_list_t* aliasList)
{
    COM_TRACE_CALL();
}

void CG_InitViewDefaults()
{
    COM_TRACE_CALL();
}

void CGScr_LoadAnimTrees()
{
    COM_TRACE_CALL();
}

void CGScr_FindAnimTrees(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_InitLocalEntities(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_InitVisionSets(int localClientNum)
{
    COM_TRACE_CALL();
}

void CScr_LoadStructs()
{
    COM_TRACE_CALL();
}

void CScr_LoadLevel()
{
    COM_TRACE_CALL();
}

void CScr_FreeScripts()
{
    COM_TRACE_CALL();
}

void CG_FreeClientDObjInfo(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_FreeEntityDObjInfo(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_AddLagometerFrameInfo(cg_s* cgameGlob)
{
    COM_TRACE_CALL();
}

void CG_VisionSetsUpdate(int localClientNum)
{
    COM_TRACE_CALL();
}

void UpdateTurretScopeZoom(cg_s* cgameGlob)
{
    COM_TRACE_CALL();
}

void CG_DObjUpdateInfo(cg_s* cgameGlob, DObj_s* obj, int notify)
{
    COM_TRACE_CALL();
}

void CG_ProcessClientNoteTracks(int localClientNum, int clientNum)
{
    COM_TRACE_CALL();
}

bool CG_AddPacketEntities(int localClientNum)
{
    COM_TRACE_CALL();
    return false;
}

void CG_CalcEntityLerpPositions(int localClientNum, centity_s* cent)
{
    COM_TRACE_CALL();
}

void CG_ProcessEntity(int localClientNum, centity_s* cent)
{
    COM_TRACE_CALL();
}

void CG_AddPacketEntity(int localClientNum, int entnum)
{
    COM_TRACE_CALL();
}

void CG_UpdateViewLerp(int realTime)
{
    COM_TRACE_CALL();
}

void CG_CalcViewValues(int localClientNum)
{
    COM_TRACE_CALL();
}

int CG_GetClientNumForLocalClient(int localClientNum)
{
    return cgArray ? cgArray[0].predictedPlayerState.clientNum : 0;
}

void CG_RegisterVisionSetsDvars()
{
    COM_TRACE_CALL();
}

// No sounds to register, and a map restart and a fade-in show nothing yet.
void CG_RegisterSounds() {}

void CG_MapRestart(int localClientNum, int savepersist, bool loadsavegame) {}

void CG_FadeIn(int localClientNum, int blackTime, int fadeTime) {}
