// What the renderer reads of the dynamic entities: each one's definition (the model or the brush model it
// is drawn with), its client pose and radius, and its burn and fade for the destructible look.
#pragma once

#include "collision/cm_types.h" // DynEntityDrawType
#include "render/render.h"      // GfxPlacement

#include <cstdint>

struct XModel;
struct pointtrace_t;
struct trace_t;

struct DynEntityDef
{
    XModel* xModel;             // the model type's model
    uint16_t brushModel;        // the brush type's inline model of the world
    uint16_t physicsBrushModel; // the inline model its physics shape is built from, 0 for none
    int flags;                  // bit 2: counts for ordinary bodies in the physics world query
};

struct DynEntityPose
{
    GfxPlacement pose;
    float radius;
};

// An entity's membership of the collision sectors of one collision type.
struct DynEntityColl
{
    uint16_t sector;          // 0: not linked
    uint16_t nextEntInSector; // the next entity's index + 1; 0 ends the sector's list
    float linkMins[3];        // the world box it was linked with
    float linkMaxs[3];
    int contents;
};

// The bounds of the definition's model, else of its brush model.
void DynEnt_GetLocalBounds(const DynEntityDef* def, float* mins, float* maxs);
// The surface type (0-31) of the model's first collision surface, else of the brush model's first brush;
// 0 when there is none.
int DynEnt_GetSurfaceType(const DynEntityDef* def);

// The entity's pose in the collision map's pose list of the draw type.
DynEntityPose* DynEnt_GetClientPose(uint16_t dynEntId, DynEntityDrawType drawType);
// The model poses, one per model id.
DynEntityPose* DynEnt_GetClientModelPoseList();
// The client record's burn and fade as fractions 0 to 1.
float DynEntCl_GetBurnTime(uint16_t dynEntId, DynEntityDrawType drawType);
float DynEntCl_GetFadeTime(uint16_t dynEntId, DynEntityDrawType drawType);

// Up to maxCount ids of the client dynamic entities of the draw type touching the box; their count.
unsigned short DynEntCl_AreaEntities(DynEntityDrawType drawType, const float* mins, const float* maxs,
                                     int contentMask, unsigned short maxCount, unsigned short* list);
// One entity's model or brush at the pose, shortening results on a nearer hit.
void DynEnt_PointTraceToModel(const DynEntityDef* def, const GfxPlacement* pose, const pointtrace_t* clip,
                              trace_t* results);
void DynEnt_PointTraceToBrush(const DynEntityDef* def, const GfxPlacement* pose, const pointtrace_t* clip,
                              trace_t* results);
// A flame touching a client dynamic entity at hitPos sets it burning.
void DynEntCl_FlameDamage(int localClientNum, unsigned short dynEntId, DynEntityDrawType drawType,
                          const float* hitPos, const float* hitVel, int damage);

// The ragdoll bone a hit location pushes: the canonical name (server instance) of its end bone, 0 for a
// location with none or a name the string table does not hold.
unsigned int MapHitLocationToRagdollBoneName(int hitLocation);
