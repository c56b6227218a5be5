// What the message readers take of the client, with the least behaviour until the client is built: the
// client's map centre is the server's copy (both ends load the same map, in one address space), and the
// client has registered no trace setting.
#include "server/msg_delta.h"

const float* CL_GetMapCenter()
{
    return svsHeader.mapCenter;
}

const dvar_s* cl_shownet;
