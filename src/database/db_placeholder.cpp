// The asset database's entry points, with the least behaviour until the database is built: there is
// no database thread, a zone asked for counts as loaded at once, and there is nothing to clean up.
#include "database/database.h"

#include "core/call_trace.h"
#include "core/q_shared.h"

volatile int g_doneLoadInit;

static char s_loadedZones[32][64];
static int s_loadedZoneCount;

void DB_InitThread()
{
    COM_TRACE_CALL();
}

void DB_LoadXAssets(XZoneInfo* zoneInfo, unsigned int zoneCount, int sync)
{
    COM_TRACE_CALL();
    for (unsigned int i = 0; i < zoneCount; ++i)
    {
        if (!DB_IsZoneLoaded(zoneInfo[i].name) && s_loadedZoneCount < 32)
            I_strncpyz(s_loadedZones[s_loadedZoneCount++], zoneInfo[i].name, 64);
    }
    g_doneLoadInit = 1;
}

void DB_SetInitializing(bool inUse)
{
}

void DB_Update()
{
}

int DB_IsZoneLoaded(const char* name)
{
    for (int i = 0; i < s_loadedZoneCount; ++i)
        if (!I_stricmp(s_loadedZones[i], name))
            return 1;
    return 0;
}

void DB_ReleaseXAssets()
{
}

void DB_ShutdownXAssets()
{
}

void DB_Cleanup()
{
}

void DbTypeSizePrint()
{
}
