// Hunk, large locals and the file-data cache, over a small allocator of 64 KB pages carved out of MEM2.
#pragma once

#include "script/scr_stringlist.h"

#include <cstdint>

// Sizes for this host. The hunk and the growable allocators hold native records, whose pointers are
// twice the console's, so both are twice the console's 1,843,200 bytes and 59 pages.
constexpr int ZMEM_PAGE_SIZE = 65536;
constexpr int ZMEM_PAGE_COUNT = 2 * 59;
constexpr int ZMEM_BUF_SIZE = ZMEM_PAGE_COUNT * ZMEM_PAGE_SIZE + 13107; // slack as on the console
constexpr int HUNK_TOTAL_SIZE = 2 * 1843200;
constexpr int LARGE_LOCAL_BUF_SIZE = 0x40000;
constexpr int FILE_DATA_HASH_SIZE = 1024;

// File-data cache record types.
constexpr int FILEDATA_ACTOR_SCRIPTS = 0;
constexpr int FILEDATA_PATHNODE_SCRIPTS = 1;
constexpr int FILEDATA_ANIM_LIST = 2;

struct hunkUsed_t
{
    int permanent;
    int temp; // always >= permanent
};

// A growable named allocator. The record sits at the start of its own reserved pages; its data area
// follows it.
struct HunkUser
{
    HunkUser* current; // the record now allocated from (the head itself until it grows)
    HunkUser* next;
    int maxSize; // bytes reserved per record
    uint8_t* end;
    uint8_t* pos;
    uint8_t* locked;  // end of the committed (zeroed) pages
    uint8_t* written; // the furthest pos has reached: bytes past it are still as committed
    const char* name;
    bool fixed; // may not grow: running out is fatal
    bool tempMem;
    bool debugMem;
    int type;
};

struct fileData_s
{
    void* data;
    fileData_s* next;
    uint8_t type;
    char name[1]; // stored inline; absent in nameless records
};

extern uint8_t* s_hunkData;
extern int s_hunkTotal;
extern int s_hunkMaxUsed;
extern hunkUsed_t hunk_low;
extern hunkUsed_t hunk_high;
extern uint8_t* g_ZMemBuf;
extern int g_pageFreeIndex;
extern int g_numPagesFree;
extern int g_minNumPagesFree;

// ---- pages -----------------------------------------------------------------------------------------

void* Z_VirtualReserve(int size, const char* name);
int Z_TryVirtualCommitInternal(void* ptr, int size);
void Z_VirtualCommitInternal(void* ptr, int size);
void Z_VirtualDecommitInternal(void* ptr, int size);
void Z_VirtualFreeInternal(void* ptr);
void Z_VirtualFreeWrittenInternal(void* ptr, int writtenBytes);
void* Z_TryVirtualAllocInternal(int size);
void* Z_VirtualAllocInternal(int size);

// ---- hunk ------------------------------------------------------------------------------------------

void Com_InitHunkMemory();
void* Hunk_AllocLowAlignInternal(int size, int alignment);
void* Hunk_AllocLowInternal(int size);
void* Hunk_AllocAlignInternal(int size, int alignment);
void* Hunk_AllocInternal(int size);
void* Hunk_AllocateTempMemoryHighInternal(int size);
void Hunk_ClearTempMemory();
void Hunk_ClearTempMemoryHigh();
int Hunk_SetMarkLow();
void Hunk_ClearToMarkLow(int mark);
void Hunk_Clear();
bool Hunk_DataOnHunk(const void* data);

// ---- growable allocators ---------------------------------------------------------------------------

HunkUser* Hunk_UserCreate(int maxSize, const char* name, bool fixed, bool tempMem, bool debugMem, int type);
void* Hunk_UserAlloc(HunkUser* user, int size, int alignment);
void* Hunk_UserAllocAlign(HunkUser* user, int size);
void* Hunk_UserAllocAlignStrict(HunkUser* user, int size);
void Hunk_UserSetPos(HunkUser* user, void* pos);
void Hunk_UserDestroy(HunkUser* user);

// ---- large locals ----------------------------------------------------------------------------------

// Takes the large-local buffer from physical memory; one of the module's static initialisers.
void LargeLocal_StaticInit();
void LargeLocalReset();

// A big temporary buffer taken in stack order: the main thread from the left end of the shared buffer,
// every other thread from the right end.
class LargeLocal
{
  public:
    explicit LargeLocal(int sizeParam);
    ~LargeLocal();
    LargeLocal(const LargeLocal&) = delete;
    LargeLocal& operator=(const LargeLocal&) = delete;
    void* GetBuf() const;

  private:
    int startPos;
    int size;
};

// ---- file-data cache -------------------------------------------------------------------------------

const char* Hunk_SetDataForFile(int type, const char* name, void* data, void* (*alloc)(int size));
void* Hunk_FindDataForFile(int type, const char* name);
void Hunk_AddData(int type, void* data, void* (*alloc)(int size));

// ---- shared strings --------------------------------------------------------------------------------
// Reference-counted copies of texts, kept as canonical strings of a script instance: equal texts share
// one copy.

const char* CopyStringInternal(const char* text, scriptInstance_t inst);
// Drops one reference of the canonical copy of the text; a text with no canonical copy is ignored.
void FreeStringInternal(const char* text, scriptInstance_t inst);
// Copies the new text before freeing the slot's old one, so replacing a text by itself keeps it alive.
void ReplaceStringInternal(const char** slot, const char* text, scriptInstance_t inst);

// ---- debug memory ----------------------------------------------------------------------------------

void* Hunk_AllocDebugMem(int size);
void Hunk_FreeDebugMem(void* ptr);
void Hunk_ShutdownDebugMemory();
void Hunk_ResetDebugMem();

#ifdef BRANDVELL_TEST_HOOKS
// Forgets the page buffer, the hunk and the cache, and empties the large-local buffer (a static pool,
// which stays); run after the physical memory has been rolled back.
void Hunk_ResetForTest();
#endif
