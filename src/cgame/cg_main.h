// The client game's start-up and shutdown steps and the callbacks it hands the shared animation code.
#pragma once

#include "cgame/cg_local.h"
#include "game/g_local.h" // SpawnVar

struct GfxDepthOfField;
struct DObjModel_s;

void CG_InitEntities(int localClientNum);
void CG_InitViewDimensions(int localClientNum);
void CG_InitDof(GfxDepthOfField* dof);
void CG_ClearVariousServerCommands(int localClientNum);
void CG_InitLevelStruct();
void CG_InitVote(int localClientNum);
void CG_RestartSmokeGrenades(int localClientNum);
void CG_FreeWeapons(int localClientNum);

XModel* CG_GetXModel(const char* name);
void CG_CreateDObj(DObjModel_s* models, uint16_t numModels, XAnimTree_s* tree, int handle, int localClientNum,
                   clientInfo_t* ci);
uint16_t CG_AttachWeapon(DObjModel_s* models, uint16_t numModels, clientInfo_t* ci);
DObj_s* CG_GetDObj(int handle, int localClientNum);
unsigned int CG_GetWeaponAttachBone(clientInfo_t* ci, weapType_t type);
void* Hunk_AllocXAnimClient(int size);

// The client game's level record: the script print channel and the spawn variables being parsed.
struct cg_level_t
{
    int scriptPrintChannel;
    SpawnVar spawnVar;
};
extern cg_level_t cg_level;

void CG_RegisterSounds();
// The server restarted the map: savepersist keeps the persistent data, loadsavegame restores a save.
void CG_MapRestart(int localClientNum, int savepersist, bool loadsavegame);
// Fades the screen in: black for `blackTime` ms, then over `fadeTime` ms.
void CG_FadeIn(int localClientNum, int blackTime, int fadeTime);
