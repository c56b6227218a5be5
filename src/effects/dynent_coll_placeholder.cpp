// The props' sector trees, traces and server half with the least behaviour until they are built: nothing
// is linked, so every query finds nothing and every trace passes through.
#include "effects/fx_dynent.h"

// Gives the props' tree, trace and server calls bodies that do no work, so code that calls them
// links and runs. Queries return a count of zero and leave the caller's list unwritten, and traces
// leave the caller's results as they were. The sector lookup alone reads shared state, the array
// below, which no function here fills.
DynEntityCollWorld dynEntCollWorlds[DYNENT_COLL_COUNT];

// Both indices are used unchecked, so the caller must keep them in range. The pointer refers to
// the shared array itself, so writes through it change the tree.
DynEntityCollSector* DynEnt_GetCollSector(DynEntityCollType collType, unsigned int sectorIndex)
{
    return &dynEntCollWorlds[collType].sectors[sectorIndex];
}
void DynEnt_ClearCollWorld(DynEntityCollType) {}
uint16_t DynEnt_AllocCollSector(DynEntityCollType, const float*, const float*)
{
    return 0;
}
void DynEnt_AddToCollSector(DynEntityCollType, uint16_t, uint16_t) {}
void DynEnt_SortCollSector(DynEntityCollType, uint16_t, const float*, const float*) {}
void DynEnt_LinkEntity(DynEntityCollType, uint16_t, const float*, const float*) {}
void DynEnt_UnlinkEntity(DynEntityCollType, uint16_t) {}

// The trace keeps what the caller put in it, so a caller must preset a miss, as
// DynEntCl_DynEntImpactEvent does with fraction 1.
void DynEntCl_PointTrace(const pointtrace_t*, trace_t*) {}
void DynEntCl_ClipMoveTrace(const moveclip_t*, trace_t*) {}
uint16_t DynEntCl_AreaEntities(DynEntityDrawType, const float*, const float*, int, uint16_t, uint16_t*)
{
    return 0;
}
void DynEntCl_AreaEntities_r(DynEntityDrawType, unsigned int, DynEntityAreaParms*) {}
void DynEntCl_PointTrace_r(DynEntityDrawType, const pointtrace_t*, unsigned int, float*, float*, trace_t*) {}
void DynEntCl_ClipMoveTrace_r(const moveclip_t*, unsigned int, float*, float*, trace_t*) {}

void DynEnt_PointTraceToModel(const DynEntityDef*, const GfxPlacement*, const pointtrace_t*, trace_t*) {}
void DynEnt_PointTraceToBrush(const DynEntityDef*, const GfxPlacement*, const pointtrace_t*, trace_t*) {}
void DynEnt_ClipMoveTraceToBrush(const DynEntityDef*, const DynEntityPose*, const moveclip_t*, trace_t*) {}
bool DynEnt_EntityInArea(const DynEntityDef*, const DynEntityColl*, const float*, const float*, int)
{
    return false;
}
// A distance of zero would place a prop inside the inner radius of a blast, at full scale.
float DynEnt_GetRadiusDistSqr(const DynEntityColl*, const float*)
{
    return 0.0f;
}
float DynEnt_GetCylindricalRadiusDistSqr(const DynEntityColl*, const float*)
{
    return 0.0f;
}
// Answers true where the other tests answer false or zero, so the cone excludes no prop.
bool DynEnt_IsInCone(const DynEntityDef*, const GfxPlacement*, const float*, float, const float*)
{
    return true;
}

void DynEntSv_RegisterDvars() {}
void DynEntSv_InitEntities() {}
void DynEntSv_LinkModel(uint16_t) {}
void DynEntSv_LinkBrush(uint16_t) {}
void DynEntSv_PointTrace(const pointtrace_t*, trace_t*) {}
void DynEntSv_PointTrace(uint16_t, DynEntityDrawType, const pointtrace_t*, trace_t*) {}
void DynEntSv_PointTrace_r(DynEntityDrawType, const pointtrace_t*, unsigned int, float*, float*, trace_t*) {}
void DynEntSv_ClipMoveTrace(const moveclip_t*, trace_t*) {}
void DynEntSv_ClipMoveTrace_r(const moveclip_t*, unsigned int, float*, float*, trace_t*) {}
uint16_t DynEntSv_AreaEntities(DynEntityDrawType, const float*, const float*, int, uint16_t, uint16_t*)
{
    return 0;
}
void DynEntSv_AreaEntities_r(DynEntityDrawType, unsigned int, DynEntityAreaParms*) {}
void DynEntSv_Damage(uint16_t, DynEntityDrawType, const float*, const float*, int, bool) {}
// The id list stays unwritten, so the caller must go by the count.
unsigned int DynEntSv_GetClosestEntities(DynEntityDrawType, const float*, const float*, const float*, uint16_t*)
{
    return 0;
}
void DynEntSv_RadiusDamage(const float*, float, float, float*, float, float) {}
