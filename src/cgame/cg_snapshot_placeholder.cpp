// What snapshot transitions and entity resets call of later client-game work and of unbuilt subsystems
// (server commands, prediction, the view, entity models and events, effects, ragdolls, destructibles),
// with the least behaviour: each records its call and changes nothing, so no model, effect or physics
// object exists to update or release.
#include "cgame/cg_snapshot.h"

#include "core/call_trace.h"
#include "core/com_print.h"

void CG_CheckDObjNeedToBeUpdated(int, int, const entityState_s*, const entityState_s*) {}
