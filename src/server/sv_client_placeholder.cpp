// Client connections and client messages, with no behaviour until they are built.
#include "server/sv_local.h"

// Each function returns at once without reading its arguments, so client slots, messages and ban
// records stay as the caller left them, and the two functions with a result return constants.
void SV_GetChallenge(netadr_t from) {}

void SV_DirectConnect(netadr_t from) {}

void SV_SendClientGameState(client_t* client) {}

void SV_ClientEnterWorld(client_t* client, usercmd_s* cmd) {}

void SV_ExecuteClientMessage(client_t* cl, msg_t* msg) {}

void SV_ClientThink(client_t* cl, usercmd_s* cmd) {}

void SV_UserinfoChanged(client_t* cl) {}

void SV_DropClient(client_t* drop, const char* reason, bool tellThem) {}

void SV_DelayDropClient(client_t* cl, const char* reason) {}

void SV_SendDisconnect(client_t* client, int state, const char* reason, bool unused3, const char* unused4) {}

void SV_FreeClient(client_t* cl) {}

void SV_FreeClients() {}

void SV_FreeClientScriptPers() {}

// The answer is the same for 0 or any other guid, even after SV_BanClient or SV_BanGuidBriefly,
// since neither records anything.
bool SV_IsBannedGuid(int guid)
{
    return false;
}

void SV_BanClient(client_t* cl) {}

void SV_UnbanClient(const char* name) {}

// Repeated calls all give index 0, because no slot is marked as taken between them.
unsigned int SV_FindFreeTempBanSlot()
{
    return 0;
}

void SV_BanGuidBriefly(int guid) {}

void SV_SendMessageToClient(msg_t* msg, client_t* client, bool reliable) {}

void SV_UpdateServerCommandsToClient(client_t* client, msg_t* msg) {}
