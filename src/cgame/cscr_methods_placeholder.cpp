// What the client script methods and the client-only entities call of the client destructibles, with
// the least behaviour until they are built; each records its call.
#include "cgame/cscr_methods_services.h"

#include "core/call_trace.h"

void CG_DestructibleUpdateDObj(centity_s* cent)
{
    COM_TRACE_CALL();
}

void CG_DestructibleClientOnlyCreate(centity_s* cent, DestructibleDef* def)
{
    COM_TRACE_CALL();
}
