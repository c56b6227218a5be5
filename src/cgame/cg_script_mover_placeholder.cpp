// The client-only script mover with the least behaviour until client-only map entities are built: the
// entity is left as it is and the call is recorded.
#include "cgame/cg_ents.h"

#include "core/call_trace.h"

void CG_InitScriptMover(centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
