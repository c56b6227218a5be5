// What the media registration reaches in the client game's later parts, with the least behaviour until
// they are built: no rumble is registered; the call is recorded.
#include "cgame/cg_media.h"

#include "core/call_trace.h"

void CG_RegisterRumbles(int localClientNum)
{
    COM_TRACE_CALL();
}
