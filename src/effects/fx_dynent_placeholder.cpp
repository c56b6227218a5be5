// The dynamic entities' poses come from the collision map's lists; the client records that burn and fade
// them do not exist yet, so nothing burns or fades.
#include "effects/fx_dynent.h"

#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "collision/collision.h"

void DynEnt_GetLocalBounds(const DynEntityDef* def, float* mins, float* maxs)
{
    if (def->xModel)
        XModelGetBounds(def->xModel, mins, maxs);
    else
        CM_ModelBounds(def->brushModel, mins, maxs);
}

// A brush model's surface is its first brush's -x side's material.
int DynEnt_GetSurfaceType(const DynEntityDef* def)
{
    if (def->xModel)
    {
        const XModel* model = def->xModel;
        return model->numCollSurfs > 0 && model->collSurfs ? (model->collSurfs[0].surfFlags >> 20) & 31 : 0;
    }
    if (def->brushModel >= cm.numSubModels)
        return 0;
    const cLeaf_s& leaf = cm.cmodels[def->brushModel].leaf;
    const unsigned int node = static_cast<unsigned int>(leaf.leafBrushNode);
    if (!cm.leafbrushNodes || node >= cm.leafbrushNodesCount || cm.leafbrushNodes[node].leafBrushCount <= 0)
        return 0;
    const cbrush_t& brush = cm.brushes[cm.leafbrushNodes[node].data.leaf.brushes[0]];
    return (cm.materials[brush.axialMaterialNum[0][0]].surfaceFlags >> 20) & 31;
}

DynEntityPose* DynEnt_GetClientPose(uint16_t dynEntId, DynEntityDrawType drawType)
{
    return &cm.dynEntPoseList[drawType][dynEntId];
}

DynEntityPose* DynEnt_GetClientModelPoseList()
{
    return cm.dynEntPoseList[DYNENT_DRAW_MODEL];
}

float DynEntCl_GetBurnTime(uint16_t, DynEntityDrawType)
{
    return 0.0f;
}

float DynEntCl_GetFadeTime(uint16_t, DynEntityDrawType)
{
    return 0.0f;
}
