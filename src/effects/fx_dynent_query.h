// What the physics world query asks of the client dynamic entities: the ones near a box, their ids, their
// client records and the physics object that wakes a sleeping one.
#pragma once

#include "collision/cm_types.h" // DynEntityDrawType

#include <cstdint>

struct DynEntityDef;
struct GfxPlacement;

// A client dynamic entity's record.
struct DynEntityClient
{
    int physObjId; // the prop's physics object while it is simulated, 0 while it sleeps as scenery
};

// The box walk's parameters and result: the ids of the entities touching mins..maxs whose contents meet
// contentMask, at most maxCount of them into list, their number in count.
struct DynEntityAreaParms
{
    const float* mins;
    const float* maxs;
    int contentMask;
    uint16_t* list;
    int maxCount;
    int count;
};

// Walks the collision sectors of the draw type from sectorIndex, appending to parms.
void DynEntCl_AreaEntities_r(DynEntityDrawType drawType, unsigned int sectorIndex, DynEntityAreaParms* parms);
// The entity's index in its draw type's lists.
uint16_t DynEnt_GetId(const DynEntityDef* def, DynEntityDrawType drawType);
// Makes the physics object of a client dynamic entity at the pose and stores it in the client record.
void DynEntCl_CreatePhysObj(const DynEntityDef* def, DynEntityClient* client, const GfxPlacement* pose);
