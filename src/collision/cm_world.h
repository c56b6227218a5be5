// The world-sector tree: server entities and static models found by space, with per-sector contents.
#pragma once

#include "collision/cm_types.h"
#include "game/g_handle.h"

constexpr int CM_WORLD_SECTOR_COUNT = 1024;
constexpr int CM_SV_ENTITY_COUNT = 1024;
// A region this long or shorter on its longer horizontal side is not split further.
constexpr float CM_WORLD_SECTOR_MIN_SIZE = 512.0f;

struct worldContents_s
{
    int contentsStaticModels;
    int contentsEntities;
    uint16_t entities;     // entity number + 1; 0 ends
    uint16_t staticModels; // static-model index + 1; 0 ends
};

struct worldTree_s
{
    float dist;
    uint16_t axis;
    uint16_t u;        // in use: the parent (0 for the root); free: the next free sector
    uint16_t child[2]; // 0: above dist; 1: below; 0 when absent
};

struct worldSector_s
{
    worldContents_s contents;
    worldTree_s tree;
};

struct cm_world_t
{
    float mins[3];
    float maxs[3];
    uint16_t freeHead;
    worldSector_s sectors[CM_WORLD_SECTOR_COUNT]; // 0 unused, 1 the root
};

struct svEntity_s
{
    uint16_t worldSector;
    uint16_t nextEntityInWorldSector; // entity number + 1; 0 ends
    int numClusters;
    int clusternums[16];
    int lastCluster;
    int linkcontents;
    float linkmin[3];
    float linkmax[3];
};

// The part of a game entity shared with the server loop and the world walks: its link to the world
// sectors, its bounds and placement, and the life of its last event.
// svFlags bit 0x1: the entity is sent to no client.
constexpr uint16_t SVF_NOCLIENT = 0x1;

struct entityShared_t
{
    uint8_t linked;
    uint8_t bmodel;
    uint16_t svFlags;  // 8: sent to every client
    uint8_t eventType; // bit 0: free the entity, bit 1: unlink it, 300 ms after its event
    uint8_t inuse;
    int clientMask[2]; // a set bit hides the entity from that client
    int broadcastTime;
    float mins[3];
    float maxs[3];
    int contents;
    float absmin[3];
    float absmax[3];
    float currentOrigin[3];
    float currentAngles[3];
    EntHandle ownerNum;
    int eventTime; // level time of the last event; 0 = none
};

// Which entities a segment trace ignores.
struct IgnoreEntParams
{
    int baseEntity;   // 1023 for none
    int parentEntity; // -1 for none
    bool ignoreSelf;
    bool ignoreParent;
    bool ignoreSiblings;
    bool ignoreChildren;
};

struct moveclip_t
{
    float mins[3]; // the moving box about its centre
    float maxs[3];
    float outerSize[3];   // half size plus 1
    TraceExtents extents; // between the box centres
    int passEntityNum;
    int passOwnerNum;
    int contentmask;
};

struct sightclip_t
{
    float mins[3];
    float maxs[3];
    float outerSize[3];
    float start[3];
    float end[3];
    int passEntityNum[2];
    int contentmask;
};

struct pointtrace_t
{
    TraceExtents extents;
    const IgnoreEntParams* ignoreEntParams;
    int contentmask;
    int bLocational;
    const uint8_t* priorityMap;
};

struct sightpointtrace_t
{
    float start[3];
    float end[3];
    int passEntityNum[2];
    int contentmask;
    int locational;
    const uint8_t* priorityMap;
};

extern cm_world_t cm_world;

void CM_ClearWorld();
void CM_LinkWorld();
uint16_t CM_AllocWorldSector(const float* mins, const float* maxs);
void CM_SortNode(uint16_t sector, const float* mins, const float* maxs);
void CM_AddEntityToNode(svEntity_s* ent, uint16_t sector);
void CM_AddStaticModelToNode(cStaticModel_s* model, uint16_t sector);
void CM_LinkEntity(svEntity_s* ent, const float* absmin, const float* absmax, unsigned int clipHandle);
void CM_UnlinkEntity(svEntity_s* ent);
void CM_LinkStaticModel(cStaticModel_s* model);
void CM_LinkAllStaticModels();
void CM_GetWorldBounds(float* mins, float* maxs);
int CM_AreaEntities(const float* mins, const float* maxs, int* list, int maxcount, int contentmask);
void CM_ClipMoveToEntities(moveclip_t* clip, trace_t* trace);
int CM_ClipSightTraceToEntities(sightclip_t* clip);
void CM_PointTraceToEntities(pointtrace_t* clip, trace_t* trace);
int CM_PointSightTraceToEntities(sightpointtrace_t* clip);

// Static models, reached only by point traces; a hit is reported as a hit on the world.
void CM_TraceStaticModel(cStaticModel_s* model, trace_t* trace, const float* start, const float* end,
                         int mask);
bool CM_TraceStaticModelComplete(const cStaticModel_s* model, const float* start, const float* end, int mask);
void CM_PointTraceStaticModels(trace_t* trace, const float* start, const float* end, int mask);
int CM_PointTraceStaticModelsComplete(const float* start, const float* end, int mask);

// The per-entity tests the walks call (the server world).
void SV_ClipMoveToEntity(moveclip_t* clip, svEntity_s* ent, trace_t* trace);
int SV_ClipSightToEntity(sightclip_t* clip, svEntity_s* ent);
void SV_PointTraceToEntity(pointtrace_t* clip, svEntity_s* ent, trace_t* trace);
int SV_PointSightTraceToEntity(sightpointtrace_t* clip, svEntity_s* ent);
