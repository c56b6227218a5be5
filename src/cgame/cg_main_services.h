// The client game's own steps that later work fills in (entities, prediction, view, rumble, client
// scripts, media, anim trees), as start-up, the frame and shutdown call them.
#pragma once

struct cg_s;
struct centity_s;
struct DObj_s;
struct snd_alias_list_t;
struct shellshock_parms_t;

extern int cgCollWorldLocalClientNum; // whose collision world client traces use

// The client script callback handles; 0 = the label was not found.
struct cscr_data_t
{
    int delete_;
    int initstructs;
    int createstruct;
    int levelscript;
    int clientsysstatechange;
    int maprestart;
    int localclientconnect;
    int localclientdisconnect;
    int entityspawned;
    int scriptmodelspawned;
    int footstep;
    int activateexploder;
    int deactivateexploder;
    int levelnotify;
};
extern cscr_data_t cg_scr_data;

// Empties prediction's proximity collision cache.
void CG_ClearPredictionCollisionCache();

// Prediction; it ends by sending the frame's packet.
void CG_PredictPlayerState(int localClientNum);
void CG_PlayAnimScriptSoundAlias(int localClientNum, snd_alias_list_t* aliasList);
void CG_InitViewDefaults();
void CG_Veh_Init(int localClientNum);
void CGScr_LoadScriptsAndAnims();
void CGScr_LoadClientScriptsAndAnims();
void CGScr_LoadAnimTrees();
void CGScr_FindAnimTrees(int localClientNum);
void CG_LoadAnimTreeInstances(int localClientNum);
void CG_FreeAnimTreeInstances(int localClientNum);
void CG_RegisterGraphics(int localClientNum, const char* mapname);
void CG_LoadHudMenu(int localClientNum);
void CG_InitVisionSets(int localClientNum);
void CScr_LoadStructs();
void CScr_LoadLevel();
void CScr_FreeScripts();
void CG_StopAllRumbles(int localClientNum);
void CG_FreeClientDObjInfo(int localClientNum);
void CG_FreeEntityDObjInfo(int localClientNum);
void CG_ShutdownEntities(int localClientNum);
void CG_ShutdownEntity(int localClientNum, centity_s* cent);
void CG_AddLagometerFrameInfo(const cg_s* cgameGlob);
void CG_ProcessSnapshots(int localClientNum);
void CG_VisionSetsUpdate(int localClientNum);
void CG_StartShellShock(cg_s* cgameGlob, const shellshock_parms_t* parms, int start, int duration);
void UpdateTurretScopeZoom(cg_s* cgameGlob);
void CG_UpdateShellShock(int localClientNum, const shellshock_parms_t* parms, int start, int duration);
void CG_DObjUpdateInfo(cg_s* cgameGlob, DObj_s* obj, int notify);
void CG_ProcessClientNoteTracks(int localClientNum, int clientNum);
bool CG_AddPacketEntities(int localClientNum);
void CG_UpdateRumble(int localClientNum);
void CG_CalcEntityLerpPositions(int localClientNum, centity_s* cent);
void CG_ProcessEntity(int localClientNum, centity_s* cent);
void CG_AddPacketEntity(int localClientNum, int entnum);
void CG_UpdateViewLerp(int realTime);
void CG_CalcViewValues(int localClientNum);
void CG_DrawWaterTrail(int localClientNum);
void CG_SetRumbleReceiver(int localClientNum, int clientNum, const float* origin);
void CG_UpdateTestFX(int localClientNum);
void CG_UpdateMotionBlur(cg_s* cgameGlob, int localClientNum);
void CG_UpdateSceneDepthOfField(cg_s* cgameGlob);
void CG_UpdateWaterSheetingFX(cg_s* cgameGlob, int localClientNum);
void CG_UpdateFlameFX(cg_s* cgameGlob);
void CG_UpdatePoisonFX(cg_s* cgameGlob);
void DrawShellshockBlend(int localClientNum);
// The client number of a local client's player.
int CG_GetClientNumForLocalClient(int localClientNum);
