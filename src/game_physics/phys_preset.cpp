// The presets physics bodies take from their models.
#include "game_physics/phys_object.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"

namespace
{
// Surface type of a body whose model has no collision surfaces (metal).
constexpr int PHYS_DEFAULT_SURFACE_TYPE = 13;
} // namespace

int Phys_SurfaceTypeOfFlags(int surfFlags)
{
    return (surfFlags >> 20) & 31;
}

const PhysPreset* Phys_PresetOfDObj(const DObj_s* obj, float* mins, float* maxs, PhysPreset* computed)
{
    DObjPhysicsGetBounds(obj, mins, maxs);
    if (const PhysPreset* own = DObjGetPhysPreset(obj))
        return own;
    const XModel* first = DObjGetModel(obj, 0);
    if (!first)
        return nullptr;
    float size[3];
    for (int c = 0; c < 3; ++c)
        size[c] = maxs[c] - mins[c];
    const int surfaceType = first->numCollSurfs ? Phys_SurfaceTypeOfFlags(first->collSurfs[0].surfFlags)
                                                : PHYS_DEFAULT_SURFACE_TYPE;
    Phys_CalcPreset(computed, size, surfaceType);
    return computed;
}
