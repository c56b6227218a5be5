// The client's wrappers of the network channel and its out-of-band packet profile.
#include "client/cl_main.h"

#include "core/dvar.h"
#include "server/net_chan.h"

bool CL_Netchan_Transmit(netchan_t* chan, unsigned char* data, int length)
{
    return Netchan_Transmit(chan, length, data, false);
}

bool CL_Netchan_TransmitNextFragment(netchan_t* chan)
{
    return Netchan_TransmitNextFragment(chan);
}

void CL_Netchan_AddOOBProfilePacket(int localClientNum, int size)
{
    if (net_profile && net_profile->current.integer && clientConnections)
        NetProf_AddPacket(&clientConnections[0].OOBProf.send, size, 0);
}

void CL_Netchan_PrintProfileStats(int bPrintToConsole) {}
