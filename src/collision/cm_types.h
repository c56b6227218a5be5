// The clip map's records, the trace records and the collision model's constants, as every user of the
// collision model (asset database, game, physics, renderer) sees them.
#pragma once

#include "database/xasset.h"

#include <cstdint>

// ---- contents and surface flags --------------------------------------------------------------------

constexpr int CONTENTS_SOLID = 0x1;
constexpr int CONTENTS_FOLIAGE = 0x2;
constexpr int CONTENTS_TRIGGER_VEHICLE = 0x8;
constexpr int CONTENTS_GLASS = 0x10;
constexpr int CONTENTS_WATER = 0x20;
constexpr int CONTENTS_CANSHOOTCLIP = 0x40;
constexpr int CONTENTS_CLIPMISSILE = 0x80;
constexpr int CONTENTS_ITEM = 0x100;
constexpr int CONTENTS_VEHICLECLIP = 0x200;
constexpr int CONTENTS_ITEMCLIP = 0x400;
constexpr int CONTENTS_SKY = 0x800;
constexpr int CONTENTS_AI_NOSIGHT = 0x1000;
constexpr int CONTENTS_CLIPSHOT = 0x2000;
constexpr int CONTENTS_ACTOR = 0x4000;
constexpr int CONTENTS_FLESH = 0x8000;
constexpr int CONTENTS_PLAYERCLIP = 0x10000;
constexpr int CONTENTS_MONSTERCLIP = 0x20000;
constexpr int CONTENTS_TRIGGER_AXIS = 0x40000;
constexpr int CONTENTS_TRIGGER_ALLIES = 0x80000;
constexpr int CONTENTS_TRIGGER_NEUTRAL = 0x100000;
constexpr int CONTENTS_TRIGGER_USE = 0x200000;
constexpr int CONTENTS_TRIGGER_NONSENTIENT = 0x400000;
constexpr int CONTENTS_VEHICLE = 0x800000;
constexpr int CONTENTS_MANTLE = 0x1000000;
constexpr int CONTENTS_BODY = 0x2000000;
constexpr int CONTENTS_CORPSE = 0x4000000;
constexpr int CONTENTS_DETAIL = 0x8000000;
constexpr int CONTENTS_STRUCTURAL = 0x10000000;
constexpr int CONTENTS_TRIGGER_LOOKAT = 0x20000000;
constexpr int CONTENTS_TRIGGER_PLAYER = 0x40000000;
constexpr int CONTENTS_NODROP = (int)0x80000000u;

constexpr int MASK_SHOT = 0x280E833;
constexpr int MASK_PLAYERSOLID = 0x281C011;
constexpr int MASK_MONSTERSOLID = 0x2820011;

constexpr int SURF_NODAMAGE = 0x1;
constexpr int SURF_SLICK = 0x2;
constexpr int SURF_SKY = 0x4;
constexpr int SURF_LADDER = 0x8;
constexpr int SURF_NOIMPACT = 0x10;
constexpr int SURF_NOMARKS = 0x20;
constexpr int SURF_NODRAW = 0x80;
constexpr int SURF_NOPENETRATE = 0x100;
constexpr int SURF_NOLIGHTMAP = 0x400;
constexpr int SURF_NOSTEPS = 0x2000;
constexpr int SURF_NONSOLID = 0x4000;
constexpr int SURF_NODLIGHT = 0x20000;
constexpr int SURF_NOCASTSHADOW = 0x40000;
constexpr int SURF_ONLYCASTSHADOW = 0x80000;
constexpr int SURF_MANTLEON = 0x2000000;
constexpr int SURF_MANTLEOVER = 0x4000000;
constexpr int SURF_MOUNT = 0x8000000;
constexpr int SURF_PORTAL = (int)0x80000000u;
constexpr int SURF_TYPE_MASK = 0x01F00000;

// ---- clip handles and hit numbers ------------------------------------------------------------------

constexpr unsigned int TEMP_BOX_MODEL_HANDLE = 16383;
constexpr unsigned int TEMP_BRUSH_MODEL_HANDLE = 16384;
// Thread slots that receive trace data: Main, Backend, Server.
constexpr int CM_TRACE_THREAD_COUNT = 3;

enum TraceHitType
{
    TRACE_HITTYPE_NONE = 0,
    TRACE_HITTYPE_ENTITY = 1,
    TRACE_HITTYPE_DYNENT_MODEL = 2,
    TRACE_HITTYPE_DYNENT_BRUSH = 3,
};

enum DynEntityDrawType
{
    DYNENT_DRAW_MODEL = 0,
    DYNENT_DRAW_BRUSH = 1,
    DYNENT_DRAW_COUNT = 2,
};

enum DynEntityCollType
{
    DYNENT_COLL_CLIENT_MODEL = 0,
    DYNENT_COLL_CLIENT_BRUSH = 1,
    DYNENT_COLL_SERVER_MODEL = 2,
    DYNENT_COLL_SERVER_BRUSH = 3,
    DYNENT_COLL_COUNT = 4,
};

// ---- vectors ---------------------------------------------------------------------------------------

// Four floats processed as the pairs (x, y) and (z, w); built from a 3-vector, w is 0.
struct hybrid_vector
{
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    hybrid_vector() = default;
    explicit hybrid_vector(const float* p) : v{p[0], p[1], p[2], 0.0f} {}
    float& operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
    // The plain three-float view.
    float* xyz() { return v; }
    const float* xyz() const { return v; }
};

// ---- clip-map records ------------------------------------------------------------------------------

struct cplane_s
{
    float normal[3];
    float dist;
    uint8_t type; // 0..2: the normal is that axis; 3 and above: any other direction
    uint8_t signbits;
    uint8_t pad[2];
};

struct cStaticModelWritable
{
    uint16_t nextModelInWorldSector; // index + 1; 0 ends the chain
};

struct cStaticModel_s
{
    cStaticModelWritable writable;
    XModel* xmodel;
    float origin[3];
    float invScaledAxis[3][3]; // world to model
    float absmin[3];
    float absmax[3];
};

struct dmaterial_t
{
    char material[64];
    int surfaceFlags;
    int contentFlags;
};

struct cbrushside_t
{
    cplane_s* plane;
    unsigned int materialNum;
    int16_t firstAdjacentSideOffset;
    uint8_t edgeCount;
};

struct cNode_t
{
    cplane_s* plane;
    int16_t children[2]; // >= 0 a node; n < 0 the leaf -1 - n
};

struct cLeaf_s
{
    uint16_t firstCollAabbIndex;
    uint16_t collAabbCount;
    int brushContents;
    int terrainContents;
    float mins[3];
    float maxs[3];
    int leafBrushNode; // 0: no brushes
    int16_t cluster;   // -1: none
};

struct cLeafBrushNodeLeaf_t
{
    uint16_t* brushes;
};

struct cLeafBrushNodeChildren_t
{
    float dist;
    float range;
    uint16_t childOffset[2]; // array entries after this node; child 0 above dist, child 1 below
};

union cLeafBrushNodeData_t
{
    cLeafBrushNodeLeaf_t leaf;
    cLeafBrushNodeChildren_t children;
};

struct cLeafBrushNode_s
{
    uint8_t axis;
    int16_t leafBrushCount; // > 0 a leaf; < 0 the next entry is walked too
    int contents;
    cLeafBrushNodeData_t data;
};

struct cmodel_t
{
    float mins[3];
    float maxs[3];
    float radius;
    cLeaf_s leaf;
};

struct cbrush_t
{
    float mins[3];
    int contents;
    float maxs[3];
    unsigned int numsides;
    cbrushside_t* sides;
    int16_t axialMaterialNum[2][3]; // row 0 the mins sides, row 1 the maxs sides
    uint8_t* baseAdjacentSide;
    int16_t firstAdjacentSideOffsets[2][3];
    uint8_t edgeCount[2][3];
    unsigned int numverts;
    float (*verts)[3];
};

struct CollisionBorder
{
    float distEq[3];
    float zBase;
    float zSlope;
    float start;
    float length;
};

struct CollisionPartition
{
    uint8_t triCount;
    uint8_t borderCount;
    int firstTri;
    int nuinds;
    int fuind;
    CollisionBorder* borders;
};

union CollisionAabbTreeIndex
{
    int firstChildIndex;
    int partitionIndex;
};

struct CollisionAabbTree
{
    float origin[3];
    uint16_t materialIndex;
    uint16_t childCount; // 0: a tree leaf standing for partition u.partitionIndex
    float halfSize[3];
    CollisionAabbTreeIndex u;
};

// The rigid-body library's brush record starts with the fields of a brush.
struct BrushWrapper
{
    cbrush_t brush;
    int totalEdgeCount;
    cplane_s* planes;
};

struct PhysGeomInfo
{
    BrushWrapper* brush;
    int type;
    float orientation[3][3];
    float offset[3];
    float halfLengths[3];
};

struct PhysMass
{
    float centerOfMass[3];
};

struct PhysGeomList
{
    unsigned int count;
    PhysGeomInfo* geoms;
    PhysMass mass;
};

struct DynEntityDef;
struct DynEntityPose;
struct DynEntityClient;
struct DynEntityServer;
struct DynEntityColl;
struct PhysConstraint;

struct clipMap_t
{
    const char* name;
    int isInUse;
    int planeCount;
    cplane_s* planes;
    unsigned int numStaticModels;
    cStaticModel_s* staticModelList;
    unsigned int numMaterials;
    dmaterial_t* materials;
    unsigned int numBrushSides;
    cbrushside_t* brushsides;
    unsigned int numBrushEdges;
    uint8_t* brushEdges;
    unsigned int numNodes;
    cNode_t* nodes;
    unsigned int numLeafs;
    cLeaf_s* leafs;
    unsigned int leafbrushNodesCount;
    cLeafBrushNode_s* leafbrushNodes;
    unsigned int numLeafBrushes;
    uint16_t* leafbrushes;
    unsigned int numLeafSurfaces;
    unsigned int* leafsurfaces;
    unsigned int vertCount;
    float (*verts)[3];
    unsigned int numBrushVerts;
    float (*brushVerts)[3];
    unsigned int nuinds;
    uint16_t* uinds;
    int triCount;
    uint16_t* triIndices;
    uint8_t* triEdgeIsWalkable;
    int borderCount;
    CollisionBorder* borders;
    int partitionCount;
    CollisionPartition* partitions;
    int aabbTreeCount;
    CollisionAabbTree* aabbTrees;
    unsigned int numSubModels;
    cmodel_t* cmodels;
    uint16_t numBrushes;
    cbrush_t* brushes;
    int numClusters;
    int clusterBytes;
    uint8_t* visibility;
    int vised;
    MapEnts* mapEnts;
    cbrush_t* box_brush;
    cmodel_t box_model;
    uint16_t originalDynEntCount;
    uint16_t dynEntCount[DYNENT_COLL_COUNT];
    DynEntityDef* dynEntDefList[DYNENT_DRAW_COUNT];
    DynEntityPose* dynEntPoseList[DYNENT_DRAW_COUNT];
    DynEntityClient* dynEntClientList[DYNENT_DRAW_COUNT];
    DynEntityServer* dynEntServerList[DYNENT_DRAW_COUNT];
    DynEntityColl* dynEntCollList[DYNENT_COLL_COUNT];
    int num_constraints;
    PhysConstraint* constraints;
    unsigned int checksum;
};

// ---- per-thread trace data -------------------------------------------------------------------------

struct TraceCheckCount
{
    int global;
    int* partitions;
};

struct TraceThreadInfo
{
    TraceCheckCount checkcount;
    cbrush_t* box_brush;
    cmodel_t* box_model;
    PhysGeomList** geoms;
};

// ---- traces ----------------------------------------------------------------------------------------

struct TraceExtents
{
    hybrid_vector start;
    hybrid_vector end;
    hybrid_vector invDelta; // 1 / (start - end); 0 where they are equal
};

struct trace_t
{
    hybrid_vector normal;
    float fraction;
    int surfaceFlags;
    int contents;
    const char* material;
    TraceHitType hitType;
    uint16_t hitId;
    uint16_t modelIndex;
    uint16_t partName;
    uint16_t boneIndex;
    uint16_t partGroup;
    bool allsolid;
    bool startsolid;
    bool walkable;
};

struct traceWork_t
{
    hybrid_vector delta;
    hybrid_vector midpoint;
    hybrid_vector halfDelta;
    hybrid_vector halfDeltaAbs;
    hybrid_vector size;
    hybrid_vector bounds[2];
    hybrid_vector radiusOffset;
    TraceExtents extents;
    float deltaLen;
    float deltaLenSq;
    int contents;
    bool isPoint;
    bool axialCullOnly;
    float radius;
    float offsetZ;
    float boundingRadius;
    TraceThreadInfo threadInfo;
    // The aabb tree walked last by this trace. Walking it again from the next leaf finds nothing new:
    // the first walk reached every partition the second could, as the fraction only falls.
    mutable const CollisionAabbTree* walkedAabbTree = nullptr;
};

// A primitive of a caller's list: type 0 an aabb tree used as one partition, any other a brush.
struct col_prim_t
{
    int type;
    union
    {
        const CollisionAabbTree* tree;
        const cbrush_t* brush;
    };
};

struct leafList_s
{
    int count;
    int maxcount;
    int overflowed;
    uint16_t* list;
    float bounds[2][3];
    int lastLeaf;
};

struct leaves_t
{
    int count;
    int max_count;
    int* list;
};

extern clipMap_t cm;
