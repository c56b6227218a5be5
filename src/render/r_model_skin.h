// The frame's model surface records: for every surface of a model or animated object drawn, a hidden
// marker, a rigid record (its stored vertices drawn through a placement) or a skinned one (its vertices
// skinned on the processor by one command per object). Draw-surface keys name a record by its offset in
// the frame's surface buffer divided by four.
#pragma once

#include "render/render.h"

#include <cstdint>

struct DObj_s;
struct DObjAnimMat;
struct DObjSkelMat;
struct GfxSceneEntity;
struct XModel;
struct XSurface;

// The first word of a record: its kind, or for a skinned surface its first vertex in the object's run.
constexpr int32_t MODEL_SURF_HIDDEN = -3;
constexpr int32_t MODEL_SURF_RIGID = -2;

struct GfxModelSurfaceInfo
{
    const DObjAnimMat* baseMat; // the model's base pose
    uint8_t boneIndex;          // the model's first bone within the object's skeleton
    uint8_t boneCount;
    uint16_t gfxEntIndex;
    uint16_t lightingHandle;
};

struct GfxModelSkinnedSurface
{
    int32_t skinnedCachedOffset;
    XSurface* xsurf;
    GfxModelSurfaceInfo info;
    void* skinnedVert; // the skinned vertices in render work, set by the skinning command
    float lightingOrigin[3];
};

struct GfxModelRigidSurface
{
    GfxModelSkinnedSurface surf;
    GfxScaledPlacement placement;
};

// Records sit at 8-byte positions, where the back end reads them: a hidden marker takes a whole step, and
// every record's size keeps the next one there.
constexpr int MODEL_SURF_HIDDEN_BYTES = 8;
static_assert(sizeof(GfxModelSkinnedSurface) % 8 == 0 && sizeof(GfxModelRigidSurface) % 8 == 0);
// Room in the frame's buffer for as many records as the console's 32,768 bytes took of its own 68-byte
// rigid ones, and a scratch area for one model's or object's records of 128 rigid ones.
constexpr int MODEL_SURF_SCRATCH_BYTES = 128 * static_cast<int>(sizeof(GfxModelRigidSurface));

// The data of the skinning command.
struct SkinXModelCmd
{
    void* modelSurfs;
    const DObjAnimMat* mat;
    int surfacePartBits[4];
    uint16_t surfCount;
    int pad0;
};

struct XModelDrawInfo;

// A rigid model's level of detail and records; false when nothing is drawn.
bool R_SkinXModel(XModelDrawInfo* modelInfo, const XModel* model, const DObj_s* obj, const GfxPlacement* placement,
                  float scale, unsigned int gfxEntIndex);
GfxSceneEntity* R_SkinSceneDObj(GfxSceneEntity* sceneEnt, GfxSceneEntity* localSceneEnt, const DObj_s* obj,
                                DObjAnimMat* boneMatrix, int wait);
bool R_SkinAndBoundSceneEnt(GfxSceneEntity* sceneEnt);
void R_SkinSceneEnt(GfxSceneEntity* sceneEnt);
void R_SkinGfxEntityCmd(void* data);
void R_FlagXModelAsSkinned(GfxSceneEntity* sceneEnt, unsigned int surfaceCount);
unsigned int R_SkinSceneDObjModels(GfxSceneEntity* sceneEnt, const DObj_s* obj, DObjAnimMat* boneMatrix);
unsigned int R_PreSkinXSurface(const DObj_s* obj, XSurface* surf, const GfxModelSurfaceInfo* surfaceInfo,
                               unsigned int* numSkinnedVerts, unsigned char* surfPos);
void R_TransformSkelMat(const float* point, const DObjSkelMat* mat, float* out);
void R_MultiplySkelMat(const DObjSkelMat* a, const DObjSkelMat* b, DObjSkelMat* out);
void R_SkinXModelCmd(void* data);
