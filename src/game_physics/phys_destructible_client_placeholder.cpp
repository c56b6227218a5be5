// The client's destructible blast with the least behaviour until it is built: the blast is recorded and
// no piece takes damage.
#include "game_physics/phys_destructible_client.h"

#include "core/call_trace.h"

float CG_DestructibleRadiusDamage(centity_s*, const float*, float damageInner, float damageOuter, float radius,
                                 int meansOfDeath)
{
    COM_TRACE_CALL_ARGS("%g %g %g %d", static_cast<double>(damageInner), static_cast<double>(damageOuter),
                        static_cast<double>(radius), meansOfDeath);
    return 0.0f;
}
