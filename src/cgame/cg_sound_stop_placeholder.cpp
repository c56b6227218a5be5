// Stopping a sound with the least behaviour until client sounds are built: nothing plays, so nothing
// stops; the call is recorded with its alias.
#include "cgame/cg_sound_stop.h"

#include "core/call_trace.h"

void CG_StopSoundAlias(int localClientNum, int entnum, snd_alias_list_t* aliasList)
{
    COM_TRACE_CALL_ARGS("%d %d %p", localClientNum, entnum, static_cast<const void*>(aliasList));
}
