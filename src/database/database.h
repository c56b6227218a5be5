// The asset database's entry points: zones, the registry of loaded assets, and pack files.
#pragma once

#include "database/xasset.h"

#include <cstdint>

// ---- zones (the database thread) ---------------------------------------------------------------------

void DB_InitThread();
void DB_LoadXAssets(XZoneInfo* zoneInfo, unsigned int zoneCount, int sync);
void DB_UnloadXAssets(XZoneInfo* zoneInfo, unsigned int zoneCount);
void DB_SyncXAssets();
void DB_Update();
void DB_PostLoadXZone();
int DB_IsZoneLoaded(const char* name);
// The disc path of a zone's fast file (install path, name, ".ff"), cut to size.
void DB_BuildOSPath(const char* zoneName, int size, char* out);
void DB_ShutdownXAssets();
void DB_Cleanup();
void DB_UpdateDebugZone();
void DB_LoadZone_f();
// Set when a zone load finishes while start-up is in progress; start-up polls it.
extern volatile int g_doneLoadInit;

// ---- load progress ---------------------------------------------------------------------------------

void DB_ResetZoneSize(int trackLoadProgress, int totalSize);
float DB_GetLoadedFraction();
bool DB_IsAnyFastFileLoaded();

// ---- registry ----------------------------------------------------------------------------------------

// Static initialiser: takes the asset pools that live in physical memory and the registry's entry pool.
void DB_StaticInit();
void DB_Init();
XAssetHeader DB_FindXAssetHeader(XAssetType type, const char* name, bool errorIfMissing, int waitTime);
bool DB_IsXAssetDefault(XAssetType type, const char* name);
XAssetHeader DB_AddXAsset(XAssetType type, XAssetHeader header);
void DB_GetXAsset(XAssetType type, XAssetHeader header);
void DB_EnumXAssets_FastFile(XAssetType type, void (*func)(XAssetHeader, void*), void* data,
                             bool includeOverride);
int DB_GetAllXAssetOfType_FastFile(XAssetType type, XAssetHeader* array, int count);
void DB_ReplaceXAsset(XAssetType type, const char* name, const char* replacementName);
void DB_ReplaceModel(const char* name, const char* replacementName);
void DB_ReleaseXAssets();
void DB_SetInitializing(bool initializing);
bool DB_GetInitializing();
bool DB_HasLoadedDefault(XAssetType type);
void DB_Sleep(int msec);

// ---- asset types and pools ---------------------------------------------------------------------------

const char* DB_GetXAssetTypeName(int type);
int DB_GetXAssetTypeSize(int type);
const char* DB_GetXAssetHeaderName(int type, XAssetHeader header);
const char* DB_GetXAssetName(const XAsset* asset);
void DB_SetXAssetName(XAsset* asset, const char* name);
void DbTypeSizePrint();

// ---- pack files ----------------------------------------------------------------------------------------

struct db_stream_file
{
    char filename[64];
    int handle; // kesFileID; 0 or -1 is none
    int age;
    uint32_t size;
    bool shared; // the handle belongs to someone else and is not closed here
    uint64_t base_offset;
};

uint32_t DB_HashName(const char* name);
void DB_AddPack(PackIndex* index);
void DB_RemovePack(PackIndex* index);
bool DB_FindInPackFile(const char* name, db_stream_file** file, uint64_t* offset, uint32_t* size);
#ifdef BRANDVELL_TEST_HOOKS
// Makes name an entry of the pack file `file` (any distinct address stands for a pack), found before the
// open packs; a null name forgets every such entry.
void DB_SetPackEntryForTest(const char* name, db_stream_file* file, uint64_t offset, uint32_t size);
#endif
