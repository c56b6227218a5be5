// The table of animated objects that the server and the local client ask for by number: server
// entities, and the client handles of local client 0 (network entities 0..1023, client-only entities
// 1024..2047, first-person weapon view models 2048..2175).
#pragma once

#include <cstdint>

struct DObj_s;
struct DObjModel_s;
struct XAnimTree_s;

constexpr int DOBJ_SLOT_COUNT = 1280;
constexpr int CLIENT_DOBJ_HANDLE_COUNT = 2176;
constexpr int SERVER_DOBJ_HANDLE_COUNT = 1024;
constexpr int CLIENT_DOBJ_LOCAL_CLIENTS = 1;

extern DObj_s* objBuf;
extern uint8_t objAlloced[DOBJ_SLOT_COUNT];
extern int objFreeCount;
extern int16_t clientObjMap[CLIENT_DOBJ_HANDLE_COUNT * CLIENT_DOBJ_LOCAL_CLIENTS];
extern int16_t serverObjMap[SERVER_DOBJ_HANDLE_COUNT];
extern int com_lastDObjIndex;
extern int g_bDObjInited;

// Static initialiser: takes the pool of object records.
void Com_DObjStaticInit();

DObj_s* Com_GetServerDObj(int entnum);
DObj_s* Com_GetClientDObj(int handle, int localClientNum);
int Com_GetFreeDObjIndex();
DObj_s* Com_ClientDObjCreate(DObjModel_s* dobjModels, unsigned short numModels, XAnimTree_s* tree, int handle,
                             int localClientNum);
DObj_s* Com_ServerDObjCreate(DObjModel_s* dobjModels, unsigned short numModels, XAnimTree_s* tree,
                             int handle);
void Com_SafeClientDObjFree(int handle, int localClientNum);
void Com_SafeServerDObjFree(int entnum);
void Com_ClientDObjClearAllSkel(int localClientNum);
void Com_InitDObj();
void Com_ShutdownDObj();
