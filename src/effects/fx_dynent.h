// What the renderer reads of the dynamic entities: each one's definition (the model or the brush model it
// is drawn with), its client pose and radius, and its burn and fade for the destructible look.
#pragma once

#include "collision/cm_types.h" // DynEntityDrawType
#include "render/render.h"      // GfxPlacement

#include <cstdint>

struct XModel;

struct DynEntityDef
{
    XModel* xModel;      // the model type's model
    uint16_t brushModel; // the brush type's inline model of the world
};

struct DynEntityPose
{
    GfxPlacement pose;
    float radius;
};

// The entity's pose in the collision map's pose list of the draw type.
DynEntityPose* DynEnt_GetClientPose(uint16_t dynEntId, DynEntityDrawType drawType);
// The model poses, one per model id.
DynEntityPose* DynEnt_GetClientModelPoseList();
// The client record's burn and fade as fractions 0 to 1.
float DynEntCl_GetBurnTime(uint16_t dynEntId, DynEntityDrawType drawType);
float DynEntCl_GetFadeTime(uint16_t dynEntId, DynEntityDrawType drawType);
