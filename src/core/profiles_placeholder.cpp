// Player profiles, with the least behaviour until they are built: there are none to set up.
#include "core/profiles.h"

#include "core/call_trace.h"

void Com_InitPlayerProfiles(int localClientNum)
{
    COM_TRACE_CALL();
}
