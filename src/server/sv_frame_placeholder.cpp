// The server frame, start-up and map restarts, with no behaviour until they are built.
#include "server/sv_local.h"

void SV_WaitServer() {}

void SV_WakeServer() {}

void SV_FrameInternal(int msec) {}

void SV_InitSnapshot() {}

void SV_RunFrame() {}

void SV_KillLocalServer() {}

void SV_MatchEnd() {}

int SV_NumExpectedPlayers()
{
    return 0;
}

int SV_NumConnectedPlayers()
{
    return 0;
}

int SV_CheckPaused()
{
    return 0;
}

int SV_CheckOverflow()
{
    return 0;
}

void SV_FreeClientScriptId(client_t* cl) {}

void SV_SpawnServer(const char* server, int savegame, bool mapRestart) {}

void SV_Startup() {}

void SV_BoundMaxClients(int minimum) {}

void SV_AllocateClientMemory() {}

void SV_FreeClientMemory() {}

void SV_FinalMessage(const char* message) {}

void SV_DropAllClients() {}

bool SV_Loaded()
{
    return false;
}

void SV_MapRestart(int savegame, int loadScripts, int fast_restart) {}

void SV_RequestMapRestart(int loadScripts) {}

void SV_InitGameProgs(int randomSeed, int savegame, SaveGame** save) {}

void SV_RestartGameProgs(int randomSeed, int savegame, SaveGame** save, int loadScripts) {}

void SV_CheckLoadLevel(SaveGame* save) {}

void SV_ShutdownGameProgs() {}
