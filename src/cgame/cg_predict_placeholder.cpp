// What prediction and the player-state transition call of unbuilt HUD and view work, with the least
// behaviour: there are no camera shakes to clear and no breath to hold.
#include "cgame/cg_predict.h"

#include "core/call_trace.h"

void CG_HoldBreathInit(cg_s*)
{
    COM_TRACE_CALL();
}
