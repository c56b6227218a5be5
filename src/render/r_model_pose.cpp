// Scene objects' levels of detail, pose and bounds. The bounds come from the bones the drawn surfaces use,
// each bone's own box moved by its matrix, not from the vertices; the pose is asked for those bones only.
#include "render/r_model_pose.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_pose.h"
#include "core/q_angles.h"
#include "render/r_scene.h"
#include "render_back/rb_state.h"

#include <algorithm>
#include <cstring>

// Takes an object through a claim on its cull state word: the first request picks the levels of
// detail, collects the bones their surfaces need, has them posed and merges the moved bone boxes
// into cull.mins and cull.maxs. An object without surfaces or without a pose goes straight to the
// done state, its bounds unwritten. A later request gets the object's skeleton or null, so callers
// read localSceneEnt together with the result. The worker command takes the same path without
// waiting and drops the result, because what counts stays in the record.
const float g_worldMins[3] = {-131072.0f, -131072.0f, -131072.0f};
const float g_worldMaxs[3] = {131072.0f, 131072.0f, 131072.0f};

namespace
{

bool BoneInParts(const int* partBits, int bone)
{
    // Bones count from the top bit down: bone 37 is word 1, mask 0x80000000 >> 5 = 0x04000000.
    return (static_cast<uint32_t>(partBits[bone >> 5]) & (0x80000000u >> (bone & 31))) != 0;
}

} // namespace

DObjSkelMat R_SkelMatFromAnimMat(const DObjAnimMat& m)
{
    float axis[3][3];
    AnimMatToAxis(&m, axis);
    DObjSkelMat mat = {};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            mat.axis[i][j] = axis[i][j];
        mat.origin[i] = m.trans[i];
    }
    return mat;
}

void R_SetNoDraw(GfxSceneEntity* sceneEnt, GfxSceneEntity* localSceneEnt)
{
    (void)localSceneEnt;
    // The bare done value stands for zero surface records, so a later request that waits gets null
    // too.
    sceneEnt->cull.state = CULL_STATE_DONE;
}

DObjAnimMat* R_DObjCalcPose(const GfxSceneEntity* sceneEnt, const DObj_s* obj, const int* partBits)
{
    int copy[4];
    // The caller tests its own mask again in the bone loop, so the posing call works on a copy.
    std::memcpy(copy, partBits, sizeof(copy));
    return CG_DObjCalcPose(sceneEnt->info.pose, const_cast<DObj_s*>(obj), copy);
}

void LocalExpandRotatedBounds(const float bounds[2][3], const DObjSkelMat* mat, float expand[2][3])
{
    for (int j = 0; j < 3; ++j)
    {
        // Adding the smaller and the larger product per local axis gives the box of all eight
        // moved corners without visiting them. With a matrix element of -1 and a box from -2 to 5
        // the products are 2 and -5, so low takes -5 and high takes 2.
        float low = mat->origin[j];
        float high = mat->origin[j];
        for (int i = 0; i < 3; ++i)
        {
            const float a = mat->axis[i][j] * bounds[0][i];
            const float b = mat->axis[i][j] * bounds[1][i];
            low += std::min(a, b);
            high += std::max(a, b);
        }
        expand[0][j] = std::min(expand[0][j], low);
        expand[1][j] = std::max(expand[1][j], high);
    }
}

DObjAnimMat* R_UpdateSceneEntBounds(GfxSceneEntity* sceneEnt, GfxSceneEntity** localSceneEnt, const DObj_s** obj,
                                    int wait)
{
    // The state word is the claim: worker commands run on the calling thread, so a claim never
    // interleaves with another and a waiter never finds the work in progress elsewhere.
    volatile uint32_t* state = &sceneEnt->cull.state;
    if (*state != CULL_STATE_NEW)
    {
        *localSceneEnt = nullptr;
        if (!wait)
            return nullptr;
        while (*state == CULL_STATE_BOUNDING)
        {
        }
        if (*state == CULL_STATE_DONE)
            return nullptr;
        *localSceneEnt = sceneEnt;
        *obj = sceneEnt->obj;
        return I_dmaGetDObjSkel(sceneEnt->obj);
    }
    *state = CULL_STATE_BOUNDING;
    *localSceneEnt = sceneEnt;
    *obj = sceneEnt->obj;
    const DObj_s* o = sceneEnt->obj;

    char* lods = reinterpret_cast<char*>(sceneEnt->cull.lods);
    DObjGetSurfaceData(o, sceneEnt->placement.base.origin, sceneEnt->placement.scale, lods);
    int partBits[4] = {};
    const int surfaceCount = DObjGetNumModels(o) ? DObjGetSurfaces(o, partBits, lods) : 0;
    if (!surfaceCount)
    {
        R_SetNoDraw(sceneEnt, *localSceneEnt);
        return nullptr;
    }
    DObjAnimMat* bones = R_DObjCalcPose(sceneEnt, o, partBits);
    if (!bones)
    {
        R_SetNoDraw(sceneEnt, *localSceneEnt);
        return nullptr;
    }

    float box[2][3];
    // The box starts inside out, so the first bone's box replaces both ends.
    std::memcpy(box[0], g_worldMaxs, sizeof(box[0]));
    std::memcpy(box[1], g_worldMins, sizeof(box[1]));
    XBoneInfo* boneInfo[DOBJ_MAX_BONES];
    DObjGetBoneInfo(o, boneInfo);
    const int boneCount = std::min(DObjNumBones(o), DOBJ_MAX_BONES);
    for (int i = 0; i < boneCount; ++i)
    {
        // The pose was asked for the bones in partBits alone, so the other entries of bones must
        // not be read as current.
        if (!BoneInParts(partBits, i))
            continue;
        // Skeletons are kept relative to the view offset.
        DObjSkelMat mat = R_SkelMatFromAnimMat(bones[i]);
        // The offset goes into the local matrix; the skeleton that is returned stays relative.
        for (int k = 0; k < 3; ++k)
            mat.origin[k] += scene->def.viewOffset[k];
        LocalExpandRotatedBounds(boneInfo[i]->bounds, &mat, box);
    }
    std::memcpy(sceneEnt->cull.mins, box[0], sizeof(box[0]));
    std::memcpy(sceneEnt->cull.maxs, box[1], sizeof(box[1]));
    *state = CULL_STATE_BOUNDED;
    return bones;
}

void R_UpdateGfxEntityBoundsCmd(void* data)
{
    GfxSceneEntity* sceneEnt = *static_cast<GfxSceneEntity**>(data);
    GfxSceneEntity* localSceneEnt;
    const DObj_s* obj;
    R_UpdateSceneEntBounds(sceneEnt, &localSceneEnt, &obj, 0);
}

void R_SetModelLightingOrigin(const float* origin, GfxCmdBufSourceState* source, int cachedLightSettingIndex)
{
    float* c = source->input.consts[CONST_SRC_CODE_MODEL_LIGHTING_ORIGIN];
    c[0] = origin[0];
    c[1] = origin[1];
    c[2] = origin[2];
    std::memcpy(&c[3], &cachedLightSettingIndex, sizeof(int));
    // The version moves on at each call, even when the values are the same.
    ++source->constVersions[CONST_SRC_CODE_MODEL_LIGHTING_ORIGIN];
}
