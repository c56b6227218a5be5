// What the entity pass calls of unbuilt work (the client records of animated objects), with the
// least behaviour: each records its call and changes nothing, and no animation list or tree exists.
#include "cgame/cg_entities.h"

#include "core/call_trace.h"

XAnim_s* CG_ScriptAnims(int, bool)
{
    COM_TRACE_CALL();
    return {};
}
