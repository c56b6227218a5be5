// Placeholder until the physics-driven props take damage: a blast leaves them alone.
#include "effects/fx_server.h"

void DynEntSv_RadiusDamage(const float* origin, float radius, float coneAngleCos, float* coneDirection,
                           float innerDamage, float outerDamage)
{
}
