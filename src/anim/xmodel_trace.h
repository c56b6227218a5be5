// Queries on a model asset: bones, base pose, bounds, levels of detail, surfaces, contents, collision
// data, and line traces against its collision surfaces.
#pragma once

#include <cstdint>

struct XModel;
struct XSurface;
struct Material;
struct PhysGeomList;
struct DObjAnimMat;
struct DObj_s;
struct trace_t;

XModel* XModelPrecache(const char* name, void* (*alloc)(int), void* (*allocColl)(int));
bool XModelBad(const XModel* model);
// Refuses (drop error) a model whose counts or indices do not fit its arrays; run on every loaded model.
void XModelCheck(const XModel* model);

const char* XModelGetName(const XModel* model);
uint16_t* XModelBoneNames(const XModel* model);
int XModelNumBones(const XModel* model);
const DObjAnimMat* XModelGetBasePose(const XModel* model);
float XModelGetRadius(const XModel* model);
int XModelGetNumLods(const XModel* model);
int XModelGetLodRampType(const XModel* model);
int XModelGetContents(const XModel* model);
void XModelGetBounds(const XModel* model, float* mins, float* maxs);
PhysGeomList* XModelGetCollmap(const XModel* model);
bool XModelHasCollmap(const XModel* model);
// The first bone of that name: offset + its index in *index; false (and *index untouched) when none.
bool XModelGetBoneIndex(const XModel* model, uint16_t name, unsigned int offset, uint8_t* index);

// lod 4 or more: the custom collision surfaces.
int XModelGetSurfaces(const XModel* model, XSurface** surfaces, int lod);
XSurface* XModelGetSurface(const XModel* model, int lod, int index);
int XModelGetSurfCount(const XModel* model, int lod);
Material** XModelGetSkins(const XModel* model, int lod);
void XModelSetTestLods(int lodLevel, float dist);
// The level used at dist (skipping streamed levels that are not resident), -1 beyond the last; *lodDist
// receives the distance the level starts at.
int XModelGetLodForDist(const XModel* model, float dist, float* lodDist);
bool XModelGetStaticBounds(const XModel* model, float* mins, float* maxs);
bool XModelGetStaticBounds(const XModel* model, const float (*axis)[3], float* mins, float* maxs);

// Traces a model-space segment against the model's collision surfaces; the bone of the nearest hit, or -1.
int XModelTraceLine(const XModel* model, trace_t* trace, const float* start, const float* end,
                    int contentmask);
// The same against model modelIndex of an object posed by boneMatrices (the model's first bone's matrix
// first), with the segment in the object's space; bones hidden in the object are not hit.
int XModelTraceLineAnimated(const DObj_s* obj, int modelIndex, int firstBone, trace_t* trace,
                            const DObjAnimMat* boneMatrices, const float* start, const float* end,
                            int contentmask);
void XModelTraceLineAnimatedPartBits(const DObj_s* obj, int modelIndex, int firstBone, int contentmask,
                                     int* partBits);
