// What the entity pass calls of unbuilt work (the renderer's entity links, the client records of animated
// objects, ragdolls), with the least behaviour: each records its call and changes nothing, and no animation
// list or tree exists.
#include "cgame/cg_entities.h"

#include "core/call_trace.h"

void R_LinkDObjEntity(int, int entnum, const float*, float)
{
    COM_TRACE_CALL_ARGS("%d", entnum);
}
XAnim_s* CG_ScriptAnims(int, bool)
{
    COM_TRACE_CALL();
    return {};
}
void Ragdoll_RebindBody(int)
{
    COM_TRACE_CALL();
}
