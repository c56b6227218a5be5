// The collision model's entry points: loading the clip map, clip handles, point and leaf queries,
// traces and sight traces.
#pragma once

#include "collision/cm_types.h"

// ---- the clip map and clip handles -----------------------------------------------------------------

void CM_LoadMap(const char* name, int* checksum);
void CM_LoadMapData(const char* name);
void CM_Shutdown();
// Changes when a clip map is validated for use and when it is shut down: a cache of the map's primitives
// built under another value may point into a map that is gone.
extern unsigned int cm_mapGeneration;
void CM_InitThreadData(int threadContext);
void CM_InitAllThreadData();
void CM_GetTraceThreadInfo(TraceThreadInfo* threadInfo);
void CM_GetBox(cbrush_t** boxBrush, cmodel_t** boxModel, PhysGeomList*** geoms);
cmodel_t* CM_ClipHandleToModel(unsigned int handle);
unsigned int CM_TempBoxModel(const float* mins, const float* maxs, int contents);
unsigned int CM_TempBrushModel(PhysGeomList* geoms);
int CM_ContentsOfModel(unsigned int handle);
void CM_ModelBounds(unsigned int model, float* mins, float* maxs);
int CM_ModelSurfaceFlags(unsigned int handle);
int Trace_GetEntityHitId(const trace_t* trace);
uint16_t Trace_GetDynEntHitId(const trace_t* trace, DynEntityDrawType* drawType);
char* CM_EntityString();
void CM_FreeEntityString();
void* MapEntsAlloc(int size);
void RotatePoint(float* point, const float (*matrix)[3]);
void TransposeMatrix(const float (*matrix)[3], float (*transpose)[3]);

// Checks every index, count and link of the clip map in cm; a map that fails is refused with a drop
// error naming it. Called by the asset database when the clip map lands in cm.
void CM_ValidateMap();
// Forgets what the load check learnt of the map in cm (whoever puts a map there without the check).
void CM_ClearWorldReach();

// ---- leaves, point contents and visibility ---------------------------------------------------------

int CM_PointLeafnum(const float* p);
int CM_PointLeafnum_r(const float* p, int num);
int CM_BoxLeafnums(const float* mins, const float* maxs, uint16_t* list, int listsize, int* lastLeaf);
void CM_BoxLeafnums_r(leafList_s* ll, int nodenum);
void CM_StoreLeafs(leafList_s* ll, int nodenum);
void CM_SphereTrace(const float* p1, const float* p2, float radius, int nodenum, leaves_t* leaves);
int CM_PointContents(const float* p, unsigned int model);
int CM_PointContentsLeafBrushNode_r(const float* p, const cLeafBrushNode_s* node);
int CM_TransformedPointContents(const float* p, unsigned int model, const float* origin, const float* angles);
int CM_LeafCluster(int leafnum);
const uint8_t* CM_ClusterPVS(int cluster);

// ---- traces ----------------------------------------------------------------------------------------

void CM_BoxTrace(trace_t* results, const float* start, const float* end, const float* mins, const float* maxs,
                 unsigned int model, int brushmask, const col_prim_t* prims = nullptr, int nprims = 0);
void CM_Trace(trace_t* results, const float* start, const float* end, const float* mins, const float* maxs,
              unsigned int model, int brushmask, const col_prim_t* prims = nullptr, int nprims = 0);
void CM_TransformedBoxTrace(trace_t* results, const float* start, const float* end, const float* mins,
                            const float* maxs, unsigned int model, int brushmask, const float* origin,
                            const float* angles);
void CM_TransformedBoxTraceRotated(trace_t* results, const float* start, const float* end, const float* mins,
                                   const float* maxs, unsigned int model, int brushmask, const float* origin,
                                   const float (*matrix)[3]);
void CM_TransformedBoxTraceExternal(trace_t* results, const float* start, const float* end, const float* mins,
                                    const float* maxs, unsigned int model, int brushmask, const float* origin,
                                    const float* angles);
int CM_TracePointDown(const float* start, const float* end, int contentmask, int surfType, float* endpos,
                      float* fraction);
void CM_CalcTraceExtents(TraceExtents* extents);
bool CM_TraceBox(const TraceExtents* extents, const float* mins, const float* maxs, float fraction);
bool CM_TraceSphere(const TraceExtents* extents, const float* origin, float radius, float fraction);
void CM_SetAxialCullOnly(traceWork_t* tw);

// The exact geometry under the traces; the oracle of the tests calls the brush test directly.
void CM_TraceThroughBrush(const traceWork_t* tw, const cbrush_t* brush, trace_t* trace);
void CM_TestBoxInBrush(const traceWork_t* tw, const cbrush_t* brush, trace_t* trace);
// A point trace against the triangle whose three vertex indices start at indices.
void CM_TracePointThroughTriangle(const traceWork_t* tw, const uint16_t* indices, trace_t* trace);
// True when the swept trace cannot touch the box origin +- halfSize.
bool CM_CullBox(const traceWork_t* tw, const hybrid_vector& origin, const hybrid_vector& halfSize);
// One end sphere of the trace's capsule against triangle tri of the clip map's list (face, edges, corners).
void CM_TraceSphereThroughTriangle(const traceWork_t* tw, int tri, trace_t* trace);
// The swept trace through one partition (tested once a trace) and through an aabb tree.
void CM_TraceThroughPartition(const traceWork_t* tw, int partitionIndex, trace_t* trace);
void CM_TraceThroughAabbTree(const traceWork_t* tw, const CollisionAabbTree* aabbTree, trace_t* trace);
void CM_SightTraceThroughAabbTree(const traceWork_t* tw, const CollisionAabbTree* aabbTree, trace_t* trace);
// A capsule that moves sideways against one partition border (its straight middle, or an end sphere).
void CM_TraceCapsuleThroughBorder(const traceWork_t* tw, const CollisionBorder* border, trace_t* trace);
// The border's two ends in the world.
void CM_BorderEnds(const CollisionBorder* border, float (*ends)[3]);
// Position tests against the meshes: the trace's capsule (sphere when offsetZ is 0) at its start.
void CM_MeshTestInLeaf(const traceWork_t* tw, const cLeaf_s* leaf, trace_t* trace);
void CM_MeshTest(const traceWork_t* tw, const CollisionAabbTree* aabbTree, trace_t* trace);
void CM_PositionTestCapsuleInTriangle(const traceWork_t* tw, const uint16_t* indices, trace_t* trace);
bool CM_DoesCapsuleIntersectTriangle(const float* start, const float* end, float radiusSq,
                                     const uint16_t* indices);
float CM_DistanceSquaredFromPointToTriangle(const float* pt, const uint16_t* indices);
void CM_ClosestPointOnTri(const float* pt, const float* v0, const float* e0, const float* e1, float a00,
                          float a01, float a11, float* out);
float CM_DistanceSquaredBetweenSegments(const float* s0, const float* d0, const float* s1, const float* d1);
void CM_TraceThroughTree(const traceWork_t* tw, int num, const float* p1, const float* p2, trace_t* trace);
void CM_TraceThroughLeaf(const traceWork_t* tw, const cLeaf_s* leaf, trace_t* trace);
void CM_PositionTest(const traceWork_t* tw, const col_prim_t* prims, int nprims, trace_t* trace);
void CM_TestInLeaf(const traceWork_t* tw, const cLeaf_s* leaf, trace_t* trace);
// Fills tw for a trace of the box mins..maxs from start to end against brushmask (the common start of
// every trace and sight trace).
void CM_BuildTraceWork(traceWork_t* tw, const float* start, const float* end, const float* mins,
                       const float* maxs, int brushmask);

// ---- sight traces ----------------------------------------------------------------------------------

int CM_BoxSightTrace(int oldHitNum, const float* start, const float* end, const float* mins,
                     const float* maxs, unsigned int model, int brushmask);
int CM_SightTracePoint(int oldHitNum, const float* start, const float* end, int brushmask,
                       const col_prim_t* prims = nullptr, int nprims = 0);
int CM_TransformedBoxSightTrace(int hitNum, const float* start, const float* end, const float* mins,
                                const float* maxs, unsigned int model, int brushmask, const float* origin,
                                const float* angles);
int CM_SightTraceThroughBrush(const traceWork_t* tw, const cbrush_t* brush, int hitNum, trace_t* trace);
int CM_SightTracePointThroughBrush(const TraceExtents* extents, const cbrush_t* brush);

// ---- queries over a caller's primitive list ----------------------------------------------------------

void trace_point_vs_env(trace_t* trace, const float* start, const float* end, const col_prim_t* prims,
                        int nprims, int& index_hint);
int collide_sphere(const float* center, float radius, float* new_center, const col_prim_t* prims, int nprims);
bool collide_segment(const float* p0, const float* p1, const col_prim_t* prims, int nprims);
void trace_point_through_brush(const float* p, const float* dir, float& t, const cbrush_t* brush, float* hitn,
                               int& sflags);
void trace_sphere_through_brush(const float* c, const float* dir, float& t, float r, const cbrush_t* brush,
                                float* hitn, int& sflags);
void trace_point_through_partition(const float* p, const float* dir, float& t,
                                   const CollisionPartition* partition, float* hitn, int& hint);
void trace_sphere_through_partition(const float* c, const float* dir, float& t, float r,
                                    const CollisionAabbTree* tree, float* hitn, int& sflags);
bool trace_point_through_triangle(const float* p, const float* dir, const float* v0, const float* v1,
                                  const float* v2, float t, float* t_out);
bool trace_sphere_through_triangle(const float* c0, const float* dir, float& t, float r, const float* v0,
                                   const float* v1, const float* v2, const float* n);
bool collide_sphere_brush(const float* c, float r, const cbrush_t* brush, float* out);
bool collide_sphere_triangle(const float* c, float r, const float* v0, const float* v1, const float* v2,
                             const float* n, float* out);
bool collide_segment_brush(const float* p0, const float* p1, const cbrush_t* brush);
bool collide_segment_triangle(const float* p, const float* dir, const float* v0, const float* v1,
                              const float* v2);
void calc_closest(const float* v0, const float* v1, const float* v2, const float* p, float* out);
bool point_in_triangle(const float* p, const float* v0, const float* v1, const float* v2, const float* n);
bool is_inside(const float* a, const float* b, const float* n, const float* p);
// Whether the point lies inside the first brush of an inline model placed (not turned) at trans.
bool CM_TestPointInBrushModel(const float* point, int model, const float* trans);
