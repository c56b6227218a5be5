// What the entity kinds call of unbuilt work (destructibles, bolted effects, client sounds, the client
// scripts' entity threads and footsteps), with the least behaviour: each records its call; no sound or
// effect plays and no destructible exists.
#include "cgame/cg_entity_kinds.h"

#include "cgame/cg_animscripted.h"
#include "cgame/cg_vehicle_client.h"
#include "core/q_angles.h"
#include "core/q_math.h"

#include <cmath>

#include "core/call_trace.h"
#include "script/scr_vm.h"

int CG_DestructibleUpdate(centity_s*, DObjModel_s*, int numModels, int)
{
    COM_TRACE_CALL();
    return numModels;
}
float CG_DestructibleGetBurnFrac(const Destructible*)
{
    return 0.0f;
}
