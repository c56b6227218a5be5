// The animated-object slot tables. Slot 0 is never handed out, so a map entry of 0 means no object.
#include "core/com_dobj.h"

#include "anim/anim.h"
#include "anim/anim_db.h"
#include "anim/dobj.h"
#include "cgame/cg_local.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/kx_glue.h"
#include "core/pmem.h"

#include <cstring>

// Hands out slots in a fixed pool of animated objects and maps client handles and server entity
// numbers to them. A create call takes a free slot, writes its number into the map and builds the
// object in that slot; a free call clears the map entry, then gives up the slot and the object.
// Lookups and the save and load passes go through the maps, so an object without an entry can't be
// reached. The pool must be allocated and the tables reset before the first create.
DObj_s* objBuf;
uint8_t objAlloced[DOBJ_SLOT_COUNT];
int objFreeCount;
int16_t clientObjMap[CLIENT_DOBJ_HANDLE_COUNT * CLIENT_DOBJ_LOCAL_CLIENTS];
int16_t serverObjMap[SERVER_DOBJ_HANDLE_COUNT];
int com_lastDObjIndex;
int g_bDObjInited;

namespace
{
struct DObjSlotLock
{
    // Holds the critical section for the enclosing scope, so the early return in the slot search
    // also leaves it. Copying is deleted because a second destructor would leave it twice.
    DObjSlotLock() { Sys_EnterCriticalSection(CRITSECT_DOBJ_ALLOC); }
    ~DObjSlotLock() { Sys_LeaveCriticalSection(CRITSECT_DOBJ_ALLOC); }
    DObjSlotLock(const DObjSlotLock&) = delete;
    DObjSlotLock& operator=(const DObjSlotLock&) = delete;
};

void Com_ReleaseDObjSlot(int slot)
{
    DObjSlotLock lock;
    objAlloced[slot] = 0;
    ++objFreeCount;
}

// Taking the last free slot ends the game; the slot goes back first so that no slot is left in use
// without an object mapped to it.
int Com_TakeDObjSlotForCreate()
{
    int slot = Com_GetFreeDObjIndex();
    // The count is read after the take has lowered it. It starts at 1279, so the 1279th slot held
    // at once brings it to 0 and is refused, which leaves 1278 usable.
    if (slot && objFreeCount)
        return slot;
    if (slot)
        Com_ReleaseDObjSlot(slot);
    Com_Error(ERR_DROP, "No free DObjs");
    return 0;
}

void Com_FreeMappedDObj(int16_t* entry)
{
    int slot = *entry;
    // An empty entry makes a repeated free harmless.
    if (!slot)
        return;
    *entry = 0;
    Com_ReleaseDObjSlot(slot);
    DObjFree(&objBuf[slot]);
}

template <typename Fn> void Com_ForEachMappedDObj(Fn fn)
{
    // The second bound keeps the index inside the map, whatever the client limit is set to.
    for (int lc = 0; lc < cl_maxLocalClients && lc < CLIENT_DOBJ_LOCAL_CLIENTS; ++lc)
        for (int handle = 0; handle < CLIENT_DOBJ_HANDLE_COUNT; ++handle)
            if (int slot = clientObjMap[handle + lc * CLIENT_DOBJ_HANDLE_COUNT])
                fn(&objBuf[slot]);
    for (int entnum = 0; entnum < SERVER_DOBJ_HANDLE_COUNT; ++entnum)
        if (int slot = serverObjMap[entnum])
            fn(&objBuf[slot]);
}
} // namespace

void Com_DObjStaticInit()
{
    objBuf = static_cast<DObj_s*>(PMem_AllocNamed(DOBJ_SLOT_COUNT * sizeof(DObj_s), 32, PHYS_MEM1,
                                                  PHYS_ALLOC_HIGH, "objBuf", TRACK_ANIMATION));
}

DObj_s* Com_GetServerDObj(int entnum)
{
    int slot = serverObjMap[entnum];
    return slot ? &objBuf[slot] : nullptr;
}

DObj_s* Com_GetClientDObj(int handle, int localClientNum)
{
    int slot = clientObjMap[handle + localClientNum * CLIENT_DOBJ_HANDLE_COUNT];
    return slot ? &objBuf[slot] : nullptr;
}

int Com_GetFreeDObjIndex()
{
    DObjSlotLock lock;
    int found = 0;
    // The search resumes after the last slot taken, then wraps to slot 1. With 5 taken last, it
    // tries 6 to 1279, then 1 to 5.
    for (int slot = com_lastDObjIndex + 1; slot < DOBJ_SLOT_COUNT && !found; ++slot)
        if (!objAlloced[slot])
            found = slot;
    for (int slot = 1; slot <= com_lastDObjIndex && !found; ++slot)
        if (!objAlloced[slot])
            found = slot;
    if (!found)
        return 0;
    com_lastDObjIndex = found;
    objAlloced[found] = 1;
    --objFreeCount;
    return found;
}

DObj_s* Com_ClientDObjCreate(DObjModel_s* dobjModels, unsigned short numModels, XAnimTree_s* tree, int handle,
                             int localClientNum)
{
    bool isLocalPlayer = cgArray && handle == cgArray->predictedPlayerState.clientNum;
    int slot = Com_TakeDObjSlotForCreate();
    // Overwrites the entry without freeing what it held, so an object already mapped to this
    // handle must be freed first, or its slot stays taken.
    clientObjMap[handle + localClientNum * CLIENT_DOBJ_HANDLE_COUNT] = (int16_t)slot;
    DObj_s* obj = &objBuf[slot];
    DObjCreateExt(dobjModels, numModels, tree, obj, (unsigned)handle + 1, false, isLocalPlayer,
                  localClientNum);
    return obj;
}

DObj_s* Com_ServerDObjCreate(DObjModel_s* dobjModels, unsigned short numModels, XAnimTree_s* tree, int handle)
{
    int slot = Com_TakeDObjSlotForCreate();
    serverObjMap[handle] = (int16_t)slot;
    DObj_s* obj = &objBuf[slot];
    DObjCreateExt(dobjModels, numModels, tree, obj, (unsigned)handle + 1, true, false, -1);
    return obj;
}

void Com_SafeClientDObjFree(int handle, int localClientNum)
{
    Com_FreeMappedDObj(&clientObjMap[handle + localClientNum * CLIENT_DOBJ_HANDLE_COUNT]);
}

void Com_SafeServerDObjFree(int entnum)
{
    Com_FreeMappedDObj(&serverObjMap[entnum]);
}

void Com_ClientDObjClearAllSkel(int localClientNum)
{
    for (int handle = 0; handle < CLIENT_DOBJ_HANDLE_COUNT; ++handle)
        if (int slot = clientObjMap[handle + localClientNum * CLIENT_DOBJ_HANDLE_COUNT])
            DObjSkelClear(&objBuf[slot]);
}

void Com_InitDObj()
{
    COM_TRACE_CALL();
    std::memset(objAlloced, 0, sizeof(objAlloced));
    objFreeCount = DOBJ_SLOT_COUNT - 1;
    std::memset(clientObjMap, 0, sizeof(clientObjMap));
    std::memset(serverObjMap, 0, sizeof(serverObjMap));
    // The first search therefore starts at slot 2; slot 1 is reached only after wrapping.
    com_lastDObjIndex = 1;
    g_bDObjInited = 1;
}

void Com_ShutdownDObj()
{
    COM_TRACE_CALL();
    g_bDObjInited = 0;
}

void DB_SaveDObjs()
{
    Com_ForEachMappedDObj(DObjArchive);
}

void DB_LoadDObjs()
{
    // Visits whatever is mapped now, so the maps should match those at the save.
    Com_ForEachMappedDObj(DObjUnarchive);
}
