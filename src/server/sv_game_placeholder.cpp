// Config strings, reliable commands, packets, saves, the game services and console commands, with no
// behaviour until they are built.
#include "server/sv_local.h"

// Satisfies the linker for server calls with bodies that ignore their arguments: the void ones do
// nothing and the rest return 0 or null. Callers thus see no matching client, no pending save and
// no skill change. Several signatures, such as SV_GameClientNum and SV_ResetSkeletonCache, are
// also defined in sv_game.cpp, so one program can link just one of the two definitions.
void SV_PacketEvent(netadr_t from, msg_t* msg) {}

void SV_WaitSaveGame() {}

void SV_EndSaveGame() {}

void SV_SetConfigstringBundle(const configstringBundle* bundle, int count, bool send) {}

unsigned short SV_GetConfigstringConst(int index)
{
    return 0;
}

void SV_SaveSystemInfo() {}

void SV_SetUserinfo(int index, const char* val) {}

void SV_GetUserinfo(int index, char* buffer, int bufferSize) {}

void SV_SendServerCommand(client_t* cl, svscmd_type type, const char* fmt, ...) {}

void SV_AddServerCommand(client_t* cl, svscmd_type type, const char* cmd) {}

void SV_CullIgnorableServerCommands(client_t* cl) {}

// Gives null, not an empty string, so the result can't be passed straight to a string function.
const char* SV_ExpandNewlines(const char* in)
{
    return nullptr;
}

void SV_NotifyClientsOfNewReportedState(int clientNum, connstate_t state) {}

client_t* SV_FindClientByAddress(netadr_t from, int qport)
{
    return nullptr;
}

int SV_FindClientNumByAddress(netadr_t from, int qport)
{
    return 0;
}

int SV_ProcessPendingSaves()
{
    return 0;
}

void SV_ClearPendingSaves() {}

int SV_SaveImmediately(const char* levelName, bool writeToDevice)
{
    return 0;
}

int SV_CheckLoadGame()
{
    return 0;
}

void SV_ClearLoadGame() {}

void SV_BeginSaveGame() {}

// Null whatever the number, so a caller has to test it before reading the player state.
playerState_s* SV_GameClientNum(int num)
{
    return nullptr;
}

void SV_ResetSkeletonCache() {}

void SV_SetMapCenter(const float* mapCenter) {}

int SV_GetCheckSum()
{
    return 0;
}

int SV_GameCommand()
{
    return 0;
}

void SV_AddOperatorCommands() {}

void SV_SetValuesFromSkill() {}
