// Props by id and draw type: the arrays live in the clip map, the spare model slots after the placed ones,
// and a brush's absolute id comes after every model slot.
#include "effects/fx_dynent.h"

#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "collision/collision.h"

#include <cassert>

// Turns a prop id into a pointer into the clip map's per-draw-type arrays, and answers simple
// questions about a definition. Callers hold either a draw type with an index or one absolute id;
// the absolute forms split the id with DynEnt_GetClientIdDrawType and pass the parts to the
// two-argument forms. Nothing is copied, so the pointers refer straight into the arrays in cm,
// which must be filled first.
DynEntRunCounts dynEnt_runCounts;

namespace
{
// Indexed directly by DynEntityType, so the rows must stay in the enum's order.
const DynEntityProps kDynEntProps[DYNENT_TYPE_COUNT] = {
    {"invalid", false, false, false, false},
    {"clutter", false, false, true, false},
    {"destruct", false, false, true, true},
};

// The first brush's absolute id: every model slot, spare ones included, comes before it.
unsigned int FirstBrushAbsId()
{
    return cm.originalDynEntCount + DYNENT_SPARE_MODELS;
}
} // namespace

const DynEntityProps* DynEnt_GetEntityProps(DynEntityType type)
{
    assert(type >= 0 && type < DYNENT_TYPE_COUNT);
    return &kDynEntProps[type];
}

// The id is the element's index by pointer subtraction, so def must point into the list of this
// same draw type; a copy of a definition gives a meaningless id.
uint16_t DynEnt_GetId(const DynEntityDef* def, DynEntityDrawType drawType)
{
    return static_cast<uint16_t>(def - cm.dynEntDefList[drawType]);
}

bool DynEnt_Valid(uint16_t absId)
{
    if (absId >= FirstBrushAbsId())
        return true;
    // Model slots at or past the current count are refused: with 100 models and the first brush at
    // 120, id 99 passes and 100 does not.
    return absId < cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL];
}

// Counts go by collision type, not by the draw type that indexes the definition, client, pose and
// server lists.
uint16_t DynEnt_GetEntityCount(DynEntityCollType collType)
{
    return cm.dynEntCount[collType];
}

// Inverse of DynEnt_GetClientAbsId. With the first brush at 120, id 125 gives brush 5, while 119
// stays model 119.
void DynEnt_GetClientIdDrawType(uint16_t absId, uint16_t* id, DynEntityDrawType* drawType)
{
    const unsigned int firstBrush = FirstBrushAbsId();
    if (absId >= firstBrush)
    {
        *id = static_cast<uint16_t>(absId - firstBrush);
        *drawType = DYNENT_DRAW_BRUSH;
    }
    else
    {
        *id = absId;
        *drawType = DYNENT_DRAW_MODEL;
    }
}

uint16_t DynEnt_GetClientAbsId(uint16_t id, DynEntityDrawType drawType)
{
    return drawType == DYNENT_DRAW_BRUSH ? static_cast<uint16_t>(id + FirstBrushAbsId()) : id;
}

DynEntityDef* DynEnt_GetEntityDef(uint16_t id, DynEntityDrawType drawType)
{
    return &cm.dynEntDefList[drawType][id];
}

DynEntityDef* DynEnt_GetEntityDef(uint16_t absId)
{
    uint16_t id;
    DynEntityDrawType drawType;
    DynEnt_GetClientIdDrawType(absId, &id, &drawType);
    return DynEnt_GetEntityDef(id, drawType);
}

DynEntityClient* DynEnt_GetClientEntity(uint16_t id, DynEntityDrawType drawType)
{
    return &cm.dynEntClientList[drawType][id];
}

DynEntityClient* DynEnt_GetClientEntity(uint16_t absId)
{
    uint16_t id;
    DynEntityDrawType drawType;
    DynEnt_GetClientIdDrawType(absId, &id, &drawType);
    return DynEnt_GetClientEntity(id, drawType);
}

DynEntityPose* DynEnt_GetClientPose(uint16_t id, DynEntityDrawType drawType)
{
    return &cm.dynEntPoseList[drawType][id];
}

DynEntityPose* DynEnt_GetClientPose(uint16_t absId)
{
    uint16_t id;
    DynEntityDrawType drawType;
    DynEnt_GetClientIdDrawType(absId, &id, &drawType);
    return DynEnt_GetClientPose(id, drawType);
}

DynEntityPose* DynEnt_GetClientModelPoseList()
{
    return cm.dynEntPoseList[DYNENT_DRAW_MODEL];
}

DynEntityServer* DynEnt_GetServerEntity(uint16_t id, DynEntityDrawType drawType)
{
    return &cm.dynEntServerList[drawType][id];
}

DynEntityColl* DynEnt_GetEntityColl(DynEntityCollType collType, uint16_t id)
{
    return &cm.dynEntCollList[collType][id];
}

int DynEnt_GetContents(const DynEntityDef* def)
{
    return def->contents;
}

// A definition with an xModel is measured by it; brushModel counts only when xModel is null.
void DynEnt_GetLocalBounds(const DynEntityDef* def, float* mins, float* maxs)
{
    if (def->xModel)
        XModelGetBounds(def->xModel, mins, maxs);
    else
        CM_ModelBounds(def->brushModel, mins, maxs);
}

// The type is the five bits from bit 20 of the surface flags: 0x02D00000 shifted gives 45, and
// masking with 31 leaves 13. A model is judged by its first collision surface alone, and one
// without surfaces gives 0.
int DynEnt_GetSurfaceType(const DynEntityDef* def)
{
    if (def->xModel)
    {
        const XModel* model = def->xModel;
        return model->numCollSurfs > 0 && model->collSurfs ? (model->collSurfs[0].surfFlags >> 20) & 31 : 0;
    }
    // The index is checked before the flags are looked up; an out-of-range brush model gives 0.
    if (def->brushModel >= cm.numSubModels)
        return 0;
    return (CM_ModelSurfaceFlags(def->brushModel) >> 20) & 31;
}
