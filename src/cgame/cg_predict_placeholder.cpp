// What prediction and the player-state transition call of unbuilt HUD and view work, with the least
// behaviour: no weapon shows a zoomed reticle, there are no camera shakes to clear and no breath to hold.
#include "cgame/cg_predict.h"

#include "core/call_trace.h"

