// The effects, laser sights and flames the first-person weapon reaches, with the least behaviour until
// they are built: each records its call and nothing is drawn.
#include "hud/cg_weapons_services.h"

#include "core/call_trace.h"

void CG_Flame_Update_ViewModel(int localClientNum, centity_s* cent)
{
    COM_TRACE_CALL();
}
