// What the snapshots call of the client connections that is not built yet, with no behaviour: no rate
// delay, and no server commands written or printed.
#include "server/sv_local.h"

int SV_RateMsec(client_t* client, int messageSize)
{
    return 0;
}

void SV_UpdateServerCommandsToClient_PreventOverflow(client_t* client, msg_t* msg, int iMsgSize) {}

void SV_PrintServerCommandsForClient(client_t* client) {}
