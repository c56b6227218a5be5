// The asset database's entry points that the engine core reaches.
#pragma once

struct XZoneInfo
{
    const char* name;
    int allocFlags;
    int freeFlags;
};

extern volatile int g_doneLoadInit; // set by the database thread once the start-up zones are in

void DB_InitThread();
void DB_LoadXAssets(XZoneInfo* zoneInfo, unsigned int zoneCount, int sync);
void DB_SetInitializing(bool inUse);
void DB_Update();
int DB_IsZoneLoaded(const char* name);
void DB_ReleaseXAssets();
void DB_ShutdownXAssets();
void DB_Cleanup();
void DbTypeSizePrint();
