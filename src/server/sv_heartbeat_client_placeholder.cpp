// The heartbeat console command, which the connections call, until the console commands are built.
#include "server/sv_local.h"

#include <climits>

void SV_Heartbeat_f()
{
    svs.nextHeartbeatTime = INT_MIN;
}
