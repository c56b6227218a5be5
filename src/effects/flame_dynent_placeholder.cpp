// The dynamic props and the client-only destructibles the flames touch are not built yet: their area
// queries find none, their traces hit nothing and their burning does nothing.
#include "effects/fx_dynent.h"
#include "effects/fx_server.h"
#include "game_physics/phys_destructible_client.h"

unsigned short DynEntSv_AreaEntities(DynEntityDrawType, const float*, const float*, int, unsigned short,
                                     unsigned short*)
{
    return 0;
}

unsigned short DynEntCl_AreaEntities(DynEntityDrawType, const float*, const float*, int, unsigned short,
                                     unsigned short*)
{
    return 0;
}

void DynEntSv_PointTrace(unsigned short, DynEntityDrawType, const pointtrace_t*, trace_t*) {}

void DynEnt_PointTraceToModel(const DynEntityDef*, const GfxPlacement*, const pointtrace_t*, trace_t*) {}

void DynEnt_PointTraceToBrush(const DynEntityDef*, const GfxPlacement*, const pointtrace_t*, trace_t*) {}

void DynEntCl_FlameDamage(int, unsigned short, DynEntityDrawType, const float*, const float*, int) {}

bool CG_DestructibleIsClientOnly(const Destructible*)
{
    return false;
}
