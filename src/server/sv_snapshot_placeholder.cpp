// Snapshots, with no behaviour until they are built.
#include "server/sv_local.h"

void SV_SendClientMessages() {}

void SV_BeginClientSnapshot(client_t* client, msg_t* msg) {}

void SV_WriteSnapshotToClient(client_t* client, msg_t* msg) {}

void SV_EndClientSnapshot(client_t* client, msg_t* msg) {}

void SV_SetServerStaticHeader() {}

bool SV_GetCurrentClientInfo(int clientNum, playerState_s* ps, clientState_s* cs)
{
    return false;
}

bool SV_GetArchivedClientInfo(int clientNum, int* pArchiveTime, playerState_s* ps, clientState_s* cs)
{
    return false;
}

bool SV_GetClientPositionAtTime(int client, int gameTime, float* pos)
{
    return false;
}
