// A model surface: its triangles, the rigid vertex lists that move with one bone each, and its collision
// vertices; the model traces walk them.
#pragma once

#include <cstdint>

struct XModel;
struct vrxVtxDef;
union GfxPool;

// A box tree over a rigid vertex list's triangles, loaded and kept with its model; no trace of this game
// walks it. A node's box is quantised over the tree's bounds (trans and scale); a node with children names
// the run of nodes below it, a leaf the first triangle of its run.
struct XSurfaceCollisionAabb
{
    uint16_t mins[3];
    uint16_t maxs[3];
};
struct XSurfaceCollisionNode
{
    XSurfaceCollisionAabb aabb;
    uint16_t childBeginIndex;
    uint16_t childCount;
};
struct XSurfaceCollisionLeaf
{
    uint16_t triangleBeginIndex;
};
struct XSurfaceCollisionTree
{
    float trans[3];
    float scale[3];
    unsigned int nodeCount;
    XSurfaceCollisionNode* nodes;
    unsigned int leafCount;
    XSurfaceCollisionLeaf* leafs;
};

struct XRigidVertList
{
    uint16_t boneOffset; // the bone, counted in 64-byte matrices
    uint16_t vertCount;
    uint16_t triOffset; // first triangle
    uint16_t triCount;
    XSurfaceCollisionTree* collisionTree;
};

struct GfxWiiSurface
{
    int numPools;
    GfxPool* pools;
    vrxVtxDef* vtxDef; // null while the geometry is not resident
};

struct ColVert
{
    float xyz[3];
    float unused;
};

struct XSurface
{
    bool deformed; // skinned
    uint16_t vertCount;
    uint16_t triCount;
    uint16_t* triIndices; // three vertex indices per triangle
    uint32_t vertListCount;
    XRigidVertList* vertList;
    int partBits[4]; // the model bones the surface uses
    GfxWiiSurface wiiSurf;
    ColVert* colVerts; // vertCount collision vertices
};

struct xtrace_t
{
    float normal[3];
    float fraction;
};

int XSurfaceGetVertListCount(const XSurface* surf);
// Lowers trace->fraction (and sets the normal) on a nearer hit of a front face of vertex list j.
void XSurfaceTraceLine(const XSurface* surf, int vertList, const float* start, const float* delta,
                       xtrace_t* trace);
// The level-of-detail distance of a point from the current view, and its ramp for a model's ramp type.
float R_GetBaseLodDist(const float* origin);
float R_GetAdjustedLodDist(float dist, int rampType);
// Whether a streamed level's geometry is in memory.
bool XModelLodIsLoaded(const XModel* model, int lod);
