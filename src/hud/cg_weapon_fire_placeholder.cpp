// The services a shot calls of unbuilt work, with the least behaviour: each records its call with the
// arguments that tell calls apart; no effect plays, nothing is culled.
#include "hud/cg_weapon_fire_services.h"

#include "core/call_trace.h"

void CG_DestructibleSpawnDynEnt(XModel* model, float* origin, float (*)[3], const float*, const float*,
                                int mod, bool isVehicle)
{
    COM_TRACE_CALL_ARGS("%p %g %g %g %d %d", static_cast<void*>(model), static_cast<double>(origin[0]),
                        static_cast<double>(origin[1]), static_cast<double>(origin[2]), mod,
                        static_cast<int>(isVehicle));
}
void CG_DestructibleDamage(centity_s*, const centity_s*, const float*, const float*, int damage, int mod,
                           unsigned int modelIndex, unsigned int partName)
{
    COM_TRACE_CALL_ARGS("%d %d %u %u", damage, mod, modelIndex, partName);
}
