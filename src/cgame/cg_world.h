// The client's collision world: client entities linked into a small sector tree of their own, and the
// client's box, capsule, line, area and water queries against the world and those entities.
#pragma once

#include "effects/fx_dynent.h"

#include "cgame/cg_entities.h" // CG_LinkEntity, CG_EntityNeedsLinked, CG_EntityCollLinked
#include "cgame/cg_local.h"    // CG_LocationalTrace
#include "cgame/cg_pmove.h"    // CG_TraceCapsule, CG_GetWaterHeight
#include "cgame/cg_snapshot.h" // CG_ClearEntityCollWorld, CG_UnlinkEntity
#include "collision/cm_world.h"

#include <cstdint>

constexpr int CG_COLL_SECTOR_COUNT = 1024;
// A region this long or shorter on its longer horizontal side is not split further.
constexpr float CG_COLL_SECTOR_MIN_SIZE = 512.0f;

struct CgEntCollTree
{
    float dist;
    uint16_t axis;     // 0 splits on x, 1 on y
    uint16_t u;        // in use: the parent (0 for the root); free: the next free sector
    uint16_t child[2]; // 0: what lies above dist; 1: what lies below; 0 when absent
};

// 32 bytes, so that a query's walk reads each sector it visits from one cache line.
struct alignas(32) CgEntCollSector
{
    CgEntCollTree tree;
    uint16_t entListHead; // entity number + 1; 0 for an empty list
    // The count of the list's entities linked by their solid field alone, and x and y of the bounds
    // about the others (mins above maxs when there are none): an area query whose box misses these
    // bounds passes a list without such entities by.
    uint16_t listUnmodelled;
    float listMins[2];
    float listMaxs[2];
};

struct CgEntCollWorld
{
    float mins[3];
    float maxs[3];
    uint16_t freeHead;                             // 0 when no sector is free
    CgEntCollSector sectors[CG_COLL_SECTOR_COUNT]; // 0 unused, 1 the root
};

// An entity's place in the tree and the bounds it was linked with, all an area query needs to pass over
// the entity without reaching it or its object.
struct CgEntCollNode
{
    uint16_t sector;          // 0 when not linked
    uint16_t nextEntInSector; // entity number + 1; 0 ends
    float linkMins[3];        // the absolute bounds of the last link (the tree places by x and y)
    float linkMaxs[3];
    bool linkedByModel; // the bounds are the model's, as an area query tests them
};

extern CgEntCollWorld cgEntCollWorld[CG_MAX_LOCAL_CLIENTS];
extern CgEntCollNode cgEntCollNodes[CG_MAX_LOCAL_CLIENTS][CG_MAX_ENTITY_NUMBERS];

// ---- the sector tree ---------------------------------------------------------------------------------

void CG_LinkEntityColl(int localClientNum, int entIndex, const float* absMins, const float* absMaxs);
void CG_UnlinkEntityColl(int localClientNum, int entIndex);
uint16_t CG_AllocEntityCollSector(int localClientNum, const float* mins, const float* maxs);
void CG_AddEntityToCollSector(int localClientNum, int entIndex, uint16_t sectorIndex);
// mins and maxs: the x and y of the region the sector covers. Each entity that lies wholly on one side
// of the split goes down as far as the tree can grow.
void CG_SortEntityCollSector(int localClientNum, uint16_t sectorIndex, const float* mins, const float* maxs);

// ---- bounds and contents of an entity ----------------------------------------------------------------

struct DObj_s;
void CG_GetEntityDobjBounds(const centity_s* cent, const DObj_s* dobj, float* mins, float* maxs,
                            float* absMins, float* absMaxs);
void CG_GetEntityBModelBounds(const centity_s* cent, float* mins, float* maxs, float* absMins,
                              float* absMaxs);
int CG_GetEntityBModelContents(const centity_s* cent);
int CG_GetEntityDObjContents(const centity_s* cent, const DObj_s* dobj);

// ---- traces (the world first, then the linked entities of cgCollWorldLocalClientNum) ------------------

void CG_Trace(trace_t* results, const float* start, const float* mins, const float* maxs, const float* end,
              int passEntityNum, int contentMask, bool locational, bool staticModels, bool noEffect,
              const col_prim_t* prims, int nprims, const IgnoreEntParams* ignoreEntParams);
void CG_TraceCapsuleIgnore(trace_t* results, const float* start, const float* mins, const float* maxs,
                           const float* end, int passEntityNum, int contentMask, const col_prim_t* prims,
                           int nprims, const IgnoreEntParams* ignoreEntParams);
void CG_ClipMoveToEntities(moveclip_t* clip, trace_t* results);
void CG_ClipMoveToEntity(moveclip_t* clip, int entIndex, trace_t* results);
void CG_PointTraceToEntities(pointtrace_t* clip, trace_t* results);
void CG_PointTraceToEntity(pointtrace_t* clip, int entIndex, trace_t* results);
int CG_AreaEntities(const float* mins, const float* maxs, int* list, int maxCount, int contentMask);
bool CG_EntityInArea(int entIndex, const float* mins, const float* maxs, int contentMask);

// ---- what the traces call of the poses, effects and renderer ------------------------------------------

// Traces the box against the client dynamic entities and updates the trace.
// The world's global water height; -10000 when the world has none. The position is not used.
float R_WaterSimulationGetHeightGlobal(const float* pos);
