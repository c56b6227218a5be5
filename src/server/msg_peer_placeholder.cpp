// What the message coders read of the snapshot layer and the client, with the least behaviour until
// those are built: the server's map centre starts at the origin, the client reads the same copy (both
// ends load the same map), and the client has registered no trace setting.
#include "server/msg_delta.h"

serverStaticHeader_t svsHeader;

const float* CL_GetMapCenter()
{
    return svsHeader.mapCenter;
}

const dvar_s* cl_shownet;
