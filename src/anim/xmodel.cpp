// Queries on a model asset, and the refusing check that every loaded model passes before anything reads
// it: the queries and traces index the model's arrays by its own counts and bytes.
#include "anim/xmodel.h"
#include "anim/xanim_parts.h"
#include "anim/xmodel_trace.h"

#include "core/com_print.h"
#include "database/database.h"
#include "render/r_xsurface.h"

#include <cstring>

namespace
{
// Checks a loaded model once, so that the small queries after it can index its arrays without
// tests of their own. XModelCheck goes from counts to pointers to the contents of arrays, and
// stops with an error through XModel_Refuse at the first thing that does not fit. The queries then
// hand out pointers into the model's own arrays, pick a level of detail by distance, or gather
// bounds from the collision records.
[[noreturn]] void XModel_Refuse(const XModel* model, const char* what)
{
    Com_Error(ERR_DROP,
              "\x15"
              "model '%s' is corrupt: %s",
              model->name ? model->name : "", what);
    // The checks rely on execution ending here: code after a refused test goes on to index with
    // the value that was refused.
    __builtin_unreachable();
}

// Tests each pointer only when its count is not zero, so an empty surface passes with null arrays.
void XModelCheckSurface(const XModel* model, const XSurface* surf)
{
    if (surf->triCount && !surf->triIndices)
        XModel_Refuse(model, "a surface has no triangles");
    if (surf->vertListCount && !surf->vertList)
        XModel_Refuse(model, "a surface has no vertex lists");
    for (unsigned int i = 0; i < 3u * surf->triCount; ++i)
        if (surf->triIndices[i] >= surf->vertCount)
            XModel_Refuse(model, "a triangle names a vertex outside its surface");
    for (uint32_t j = 0; j < surf->vertListCount; ++j)
    {
        const XRigidVertList& list = surf->vertList[j];
        // The end of the range is compared, so a list may finish exactly at the last triangle:
        // with 100 triangles, offset 90 and count 10 pass, while count 11 is refused.
        if (list.triOffset + list.triCount > surf->triCount)
            XModel_Refuse(model, "a vertex list names triangles outside its surface");
        if (list.triCount && !surf->colVerts)
            XModel_Refuse(model, "a surface has no collision vertices");
    }
}
} // namespace

// The order matters: each array's pointer and count are checked before a later step reads through
// them. The surface ranges must be proven before XModelGetSurfaces is used at the end.
void XModelCheck(const XModel* model)
{
    int nonRoot = model->numBones - model->numRootBones;
    if (nonRoot < 0)
        XModel_Refuse(model, "it has more root bones than bones");
    if (model->numBones &&
        (!model->boneNames || !model->baseMat || !model->partClassification || !model->boneInfo))
        XModel_Refuse(model, "its bones are missing");
    // These arrays cover only the bones after the roots, so entry k belongs to bone numRootBones +
    // k. A parent is stored as a distance back: with 2 roots, entry 3 is bone 5 and may hold 1 to
    // 5, naming bones 4 down to 0. A 0 would make the bone its own parent.
    if (nonRoot && (!model->parentList || !model->quats || !model->trans))
        XModel_Refuse(model, "its bones are missing");
    // Traces index the callers' priority maps by class.
    for (int b = 0; b < model->numBones; ++b)
        if (model->partClassification[b] >= XMODEL_PART_CLASS_COUNT)
            XModel_Refuse(model, "a bone's part class is out of range");
    // A parent comes before its child, so that every walk up the hierarchy ends.
    for (int k = 0; k < nonRoot; ++k)
        if (!model->parentList[k] || model->parentList[k] > model->numRootBones + k)
            XModel_Refuse(model, "a bone's parent is out of range");
    if (model->numsurfs && (!model->surfs || !model->materialHandles))
        XModel_Refuse(model, "its surfaces are missing");
    if (model->numLods > XMODEL_MAX_LODS)
        XModel_Refuse(model, "it has too many levels of detail");
    // Goes through every slot, including those past numLods, because the accessors index lodInfo
    // by the caller's level without looking at numLods.
    for (const XModelLodInfo& lod : model->lodInfo)
        if (lod.surfIndex + lod.numsurfs > model->numsurfs)
            XModel_Refuse(model, "a level of detail names surfaces it does not have");
    // The streamer reads the last streamed level's distance, and the LOD choice asks for the streamed
    // levels' geometry: they are levels the model has.
    if ((model->flags & XMODEL_FLAG_STREAMED) &&
        (model->streamInfo.numStreamedLods < 1 || model->streamInfo.numStreamedLods > model->numLods))
        XModel_Refuse(model, "its streamed levels of detail are out of range");
    if (model->customCollSurfIndex + model->numCustomCollSurfs > model->numsurfs)
        XModel_Refuse(model, "its collision surfaces are out of range");
    for (int i = 0; i < model->numsurfs; ++i)
        XModelCheckSurface(model, &model->surfs[i]);
    if (model->numCollSurfs && !model->collSurfs)
        XModel_Refuse(model, "its collision records are missing");
    for (int i = 0; i < model->numCollSurfs; ++i)
        if (model->collSurfs[i].boneIdx < 0 || model->collSurfs[i].boneIdx >= model->numBones)
            XModel_Refuse(model, "a collision record names a bone it does not have");
    // The traces take one collision record per rigid vertex list of the collision surfaces.
    if (model->collModelSource >= 0)
    {
        XSurface* surfs;
        // A source of XMODEL_MAX_LODS or more selects the custom collision surfaces, and a
        // negative one skips this check. Surfaces with 2, 1 and 4 vertex lists need at least 7
        // collision records; more are accepted. The sum is 64-bit so that large counts do not wrap
        // to a small total.
        int count = XModelGetSurfaces(model, &surfs, model->collModelSource);
        int64_t lists = 0;
        for (int i = 0; i < count; ++i)
            lists += surfs[i].vertListCount;
        if (lists > model->numCollSurfs)
            XModel_Refuse(model, "it has fewer collision records than collision vertex lists");
    }
}

// The two function arguments are ignored: the model comes from the asset database, which does its
// own storage.
XModel* XModelPrecache(const char* name, void* (*)(int), void* (*)(int))
{
    return DB_FindXAssetHeader(ASSET_TYPE_XMODEL, name, true, -1).model;
}

bool XModelBad(const XModel* model)
{
    return DB_IsXAssetDefault(ASSET_TYPE_XMODEL, model->name);
}

const char* XModelGetName(const XModel* model)
{
    return model->name;
}

uint16_t* XModelBoneNames(const XModel* model)
{
    return model->boneNames;
}

int XModelNumBones(const XModel* model)
{
    return model->numBones;
}

const DObjAnimMat* XModelGetBasePose(const XModel* model)
{
    return model->baseMat;
}

float XModelGetRadius(const XModel* model)
{
    return model->radius;
}

int XModelGetNumLods(const XModel* model)
{
    return model->numLods;
}

int XModelGetLodRampType(const XModel* model)
{
    return model->lodRampType;
}

int XModelGetContents(const XModel* model)
{
    return model->contents;
}

void XModelGetBounds(const XModel* model, float* mins, float* maxs)
{
    std::memcpy(mins, model->mins, sizeof(model->mins));
    std::memcpy(maxs, model->maxs, sizeof(model->maxs));
}

PhysGeomList* XModelGetCollmap(const XModel* model)
{
    return model->collmap;
}

bool XModelHasCollmap(const XModel* model)
{
    return model->collmap != nullptr;
}

// Finds a bone by its name's string id; the first match wins. The result is the bone's place plus
// the caller's offset, so bone 3 with offset 20 gives 23. It is stored in one byte, so the sum
// must stay below 256. When the name is not found, *index is left as it was.
bool XModelGetBoneIndex(const XModel* model, uint16_t name, unsigned int offset, uint8_t* index)
{
    for (int i = 0; i < model->numBones; ++i)
        if (model->boneNames[i] == name)
        {
            *index = (uint8_t)(offset + i);
            return true;
        }
    return false;
}

// Levels from XMODEL_MAX_LODS up stand for the custom collision surfaces, which lie in the same
// array as the drawn ones. The surfaces are not copied: the pointer leads into the model.
int XModelGetSurfaces(const XModel* model, XSurface** surfaces, int lod)
{
    if (lod >= XMODEL_MAX_LODS)
    {
        *surfaces = model->surfs + model->customCollSurfIndex;
        return model->numCustomCollSurfs;
    }
    *surfaces = model->surfs + model->lodInfo[lod].surfIndex;
    return model->lodInfo[lod].numsurfs;
}

XSurface* XModelGetSurface(const XModel* model, int lod, int index)
{
    return &model->surfs[model->lodInfo[lod].surfIndex + index];
}

int XModelGetSurfCount(const XModel* model, int lod)
{
    return model->lodInfo[lod].numsurfs;
}

// Materials run parallel to surfs and use the same offset, so entry i here belongs to surface i of
// the level.
Material** XModelGetSkins(const XModel* model, int lod)
{
    return model->materialHandles + model->lodInfo[lod].surfIndex;
}

void XModelSetTestLods(int, float) {}

// Returns the first level whose distance lies beyond dist, and through lodDist the distance where
// the level before it ends. With levels at 500, 1000 and 2000, a dist of 700 gives level 1 and
// 500; a dist of exactly 500 also gives level 1. A streamed level that is not loaded is passed
// over for a coarser one.
int XModelGetLodForDist(const XModel* model, float dist, float* lodDist)
{
    float prev = 0.0f;
    for (int i = 0; i < model->numLods; ++i)
    {
        if (dist < model->lodInfo[i].dist &&
            (!(model->flags & XMODEL_FLAG_STREAMED) || i >= model->streamInfo.numStreamedLods ||
             XModelLodIsLoaded(model, i)))
        {
            if (lodDist)
                *lodDist = prev;
            return i;
        }
        // Moves on past a skipped level too: if level 1 in that example is not loaded, the answer
        // is level 2 with 1000.
        prev = model->lodInfo[i].dist;
    }
    // Beyond the last usable level there is nothing to draw: -1, with the distance set to 0.
    if (lodDist)
        *lodDist = 0.0f;
    return -1;
}

bool XModelGetStaticBounds(const XModel* model, float* mins, float* maxs)
{
    if (!model->numCollSurfs)
        return false;
    // Starting from the first record avoids made-up limits. Without records the function has
    // already returned false and left mins and maxs untouched.
    for (int k = 0; k < 3; ++k)
    {
        mins[k] = model->collSurfs[0].mins[k];
        maxs[k] = model->collSurfs[0].maxs[k];
    }
    for (int i = 1; i < model->numCollSurfs; ++i)
        for (int k = 0; k < 3; ++k)
        {
            if (model->collSurfs[i].mins[k] < mins[k])
                mins[k] = model->collSurfs[i].mins[k];
            if (model->collSurfs[i].maxs[k] > maxs[k])
                maxs[k] = model->collSurfs[i].maxs[k];
        }
    return true;
}

// Bounds of the collision boxes after turning them by axis. No translation is added, so the result
// stays relative to the model's origin.
bool XModelGetStaticBounds(const XModel* model, const float (*axis)[3], float* mins, float* maxs)
{
    if (!model->numCollSurfs)
        return false;
    for (int k = 0; k < 3; ++k)
    {
        // The largest and smallest floats, so that the first corner replaces both.
        mins[k] = 3.4028235e38f;
        maxs[k] = -3.4028235e38f;
    }
    for (int i = 0; i < model->numCollSurfs; ++i)
    {
        const XModelCollSurf_s& surf = model->collSurfs[i];
        // All eight corners are needed, since after a turn any of them can be the outermost. Each
        // bit of the number picks max or min on one axis: corner 5 (binary 101) is max x, min y,
        // max z.
        for (int corner = 0; corner < 8; ++corner)
        {
            float x = corner & 1 ? surf.maxs[0] : surf.mins[0];
            float y = corner & 2 ? surf.maxs[1] : surf.mins[1];
            float z = corner & 4 ? surf.maxs[2] : surf.mins[2];
            for (int k = 0; k < 3; ++k)
            {
                // The rows of axis are where the model's x, y and z end up. With rows (0,1,0),
                // (-1,0,0) and (0,0,1), a box from 1 to 3 in x and 2 to 4 in y becomes -4 to -2 in
                // x and 1 to 3 in y.
                float v = x * axis[0][k] + y * axis[1][k] + z * axis[2][k];
                if (v < mins[k])
                    mins[k] = v;
                if (v > maxs[k])
                    maxs[k] = v;
            }
        }
    }
    return true;
}
