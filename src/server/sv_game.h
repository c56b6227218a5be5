// The server's services to the game module: its tables, server commands and drops by client number,
// brush models and the map centre, contacts, user commands, the per-frame skeleton cache and the
// animated-object services, and the counters the game feeds.
#pragma once

#include "server/sv_local.h"

struct DObj_s;
struct DObjAnimMat;
struct XAnimTree_s;
struct XModel;

// The game module is started (set by the game's start, cleared by its shutdown).
extern int gameInitialized;

// Skeleton memory of one server step; a request larger than its usable part ends the level.
constexpr int SV_SKEL_MEMORY_SIZE = 131072;
constexpr int SV_SKEL_MEMORY_USABLE = SV_SKEL_MEMORY_SIZE - 16;

// -1 queues the text for every client in the game; other numbers outside the slots are ignored.
void SV_GameSendServerCommand(int clientNum, svscmd_type type, const char* text);
void SV_GameDropClient(int clientNum, const char* reason);
const float* SV_GetMapCenter();
void SV_SetBrushModel(gentity_s* ent);
// Whether the box touches the entity: its collision model, or the round shape its flags 0x20 and 0x40
// select.
bool SV_EntityContact(const float* mins, const float* maxs, gentity_s* gEnt);
void SV_GetUsercmd(int clientNum, usercmd_s* cmd);
void SV_SetUsercmdButtonsWeapons(int localClientNum, int buttons, int weapon, int offHandIndex);
void SV_SetUsercmdWeapon_Buddy(int localClientNum, int weapon);
void* SV_AllocXModelPrecache(int size);
void* SV_AllocXModelPrecacheColl(int size);
XModel* SV_XModelGet(const char* name);
void SV_DObjDumpInfo(gentity_s* ent);
void* SV_AllocSkelMemory(unsigned int size);
// 0 when the bone (bones) must still be computed in the skeleton of the current step.
int SV_DObjCreateSkelForBone(DObj_s* obj, int boneIndex);
int SV_DObjCreateSkelForBones(DObj_s* obj, int* partBits);
int SV_DObjUpdateServerTime(gentity_s* ent, float dtime, int notify);
void SV_DObjInitServerTime(gentity_s* ent, float dtime);
int SV_DObjGetBoneIndex(gentity_s* ent, unsigned int boneName);
DObjAnimMat* SV_DObjGetMatrixArray(gentity_s* ent);
DObjAnimMat* SV_DObjGetRotTransArray(gentity_s* ent);
int SV_DObjSetRotTransIndex(gentity_s* ent, const int* partBits, int boneIndex);
void SV_DObjGetBounds(gentity_s* ent, float* mins, float* maxs);
XAnimTree_s* SV_DObjGetTree(gentity_s* ent);
bool SV_DObjExists(gentity_s* ent);
void SV_DObjDisplayAnim(gentity_s* ent, const char* header);
int SV_GetGuid(int clientNum);
bool SV_IsLocalClient(int clientNum);
const char* SV_Archived_Dvar_GetVariantString(const char* dvarName);

// Counters kept per client slot; nothing reads them.
void SV_TrackPlayerDied(int clientNum);
void SV_AddToPlayerScore(int clientNum, int amount);

// Remembers the name of the last save committed or written.
void SV_SetLastSaveName(const char* name);
// A save named on the console is read from the development drive.
extern bool g_useDevSaveArea;
