// A scene object's levels of detail, pose and bounds for the frame, computed once under the cull state of
// its record: a request made early (when the object is added) and one made late (by the visibility walk)
// never do the work twice.
#pragma once

#include <cstdint>

struct DObj_s;
struct DObjAnimMat;
struct GfxCmdBufSourceState;
struct GfxSceneEntity;

// The cull states; transitions only go upwards within a frame. A state above CULL_STATE_DONE is done with
// that many more surface records.
enum GfxSceneEntityCullState : uint32_t
{
    CULL_STATE_NEW = 0,
    CULL_STATE_BOUNDING = 1,
    CULL_STATE_BOUNDED = 2,
    CULL_STATE_SKINNING = 3,
    CULL_STATE_DONE = 4,
};

// A bone as a matrix: three rows (the fourth component unused) and an origin.
struct DObjSkelMat
{
    float axis[3][4];
    float origin[4];
};

// The bone's matrix: rows from its quaternion with the weight the pose gives it, origin its translation.
DObjSkelMat R_SkelMatFromAnimMat(const DObjAnimMat& m);

// The empty box starts with its mins at the world's maxs and its maxs at the world's mins.
extern const float g_worldMins[3];
extern const float g_worldMaxs[3];

// Brings the object to CULL_STATE_BOUNDED and gives its bone matrices; null when it has nothing to draw or,
// without wait, when another request owns the work (localSceneEnt is then null).
DObjAnimMat* R_UpdateSceneEntBounds(GfxSceneEntity* sceneEnt, GfxSceneEntity** localSceneEnt, const DObj_s** obj,
                                    int wait);
void R_SetNoDraw(GfxSceneEntity* sceneEnt, GfxSceneEntity* localSceneEnt);
// The client game poses the object for the bones of partBits (copied first).
DObjAnimMat* R_DObjCalcPose(const GfxSceneEntity* sceneEnt, const DObj_s* obj, const int* partBits);
// Grows expand by the box bounds as the matrix moves it.
void LocalExpandRotatedBounds(const float bounds[2][3], const DObjSkelMat* mat, float expand[2][3]);
// The worker command that bounds an object early: data holds the object's address.
void R_UpdateGfxEntityBoundsCmd(void* data);
constexpr int CONST_SRC_CODE_MODEL_LIGHTING_ORIGIN = 59;
// The model lighting origin for the back end: code constant 59 holds the origin and, as a raw integer in
// its fourth slot, the cached light setting.
void R_SetModelLightingOrigin(const float* origin, GfxCmdBufSourceState* source, int cachedLightSettingIndex);
