// What a map restart from a save asks of the game script library, with the least behaviour until the
// library is built: no level script has a callback for a restored save.
#include "game_script/game_script.h"

#include "core/call_trace.h"

void Scr_SaveRestored(gentity_s* ent)
{
    COM_TRACE_CALL();
}
