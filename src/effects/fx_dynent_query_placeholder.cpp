// The client dynamic entities' answers to the physics world query, with the least behaviour until the
// props are built: the level has none near any box, so none is ever woken.
#include "effects/fx_dynent_query.h"

#include "effects/fx_dynent.h"

void DynEntCl_AreaEntities_r(DynEntityDrawType, unsigned int, DynEntityAreaParms*) {}

uint16_t DynEnt_GetId(const DynEntityDef* def, DynEntityDrawType drawType)
{
    return static_cast<uint16_t>(def - cm.dynEntDefList[drawType]);
}

void DynEntCl_CreatePhysObj(const DynEntityDef*, DynEntityClient*, const GfxPlacement*) {}
