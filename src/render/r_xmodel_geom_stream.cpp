// The model geometry stream set: the nearest streamed model of the scene and the static models whose
// geometry is missing, the three-frame hold of a loaded model, the scripts' force list, and the surfaces
// of a loaded model.
#include "render/r_xmodel_geom_stream.h"

#include "core/q_math.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "host/gx/gx.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_scene.h"
#include "render/r_stream.h"
#include "render/r_world.h"
#include "render/r_xsurface.h"
#include "render/render.h"

#include <cfloat>
#include <climits>
#include <cstring>

// Chooses the one model whose geometry to read next and lets go of loaded ones no longer near.
// Scene objects, scene models and the world's static models pass through TestCandidate, which
// stamps those in range with the frame number and keeps the nearest one not yet loaded. Update
// then ages the records of loadedGroups by those stamps, so the scan has to come before the unload
// pass. A forced model that is not loaded replaces the nearest one, and no read starts while
// another is pending. Residency is read from a model's first surface, whose vtxDef
// SetupLoadedGroups sets and DetachModel clears.
XModelStreamSet s_xmodelStreamSet;
XModelStreamSet* g_xmodelStreamSet = &s_xmodelStreamSet;

namespace
{
// The bounds tested here are what let StreamRange index lodInfo by numStreamedLods - 1 and
// XModelStream_IsLoaded read surfs[0].
bool IsStreamedModel(const XModel* model)
{
    // A model without a streamed level to measure its range by is treated as resident.
    return (model->flags & XMODEL_FLAG_STREAMED) && model->streamInfo.numStreamedLods >= 1 &&
           model->streamInfo.numStreamedLods <= XMODEL_MAX_LODS && model->numsurfs;
}

// Call only after IsStreamedModel has passed. A last streamed level at distance 400 gives a range
// of 450.
float StreamRange(const XModel* model)
{
    return model->lodInfo[model->streamInfo.numStreamedLods - 1].dist + XMODEL_STREAM_RANGE_MARGIN;
}

float DistanceSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Notes that the model is in range this frame and makes it the choice when its geometry is missing and it
// is strictly nearer than the choice so far.
void TestCandidate(XModel* model, float distSq, float* closestDistance, XModel** outXModel,
                   unsigned int frame)
{
    if (!model || !IsStreamedModel(model))
        return;
    const float range = StreamRange(model);
    if (distSq > range * range)
        return;
    // Stamped before the residency test, so a loaded model in range is refreshed too; without that
    // Update would unload it while it is still near.
    model->streamInfo.lastInRangeFrame = frame;
    if (!XModelStream_IsLoaded(model) && distSq < *closestDistance)
    {
        *closestDistance = distSq;
        *outXModel = model;
    }
}

void UpdateDynamicModels(const float* viewPos, float* closestDistance, XModel** outXModel, unsigned int frame)
{
    if (!scene)
        return;
    for (int i = 0; i < scene->sceneDObjCount; ++i)
    {
        const GfxSceneEntity& ent = scene->sceneDObj[i];
        if (!ent.obj)
            continue;
        const float distSq = DistanceSq(viewPos, ent.placement.base.origin);
        const int count = DObjGetNumModels(ent.obj);
        // The object's models share the entity's origin as their distance; bone positions play no
        // part.
        for (int m = 0; m < count; ++m)
            TestCandidate(DObjGetModel(ent.obj, m), distSq, closestDistance, outXModel, frame);
    }
    for (int i = 0; i < scene->sceneModelCount; ++i)
    {
        const GfxSceneModel& model = scene->sceneModel[i];
        // The const is cast away because TestCandidate writes the frame stamp into the model.
        TestCandidate(const_cast<XModel*>(model.model), DistanceSq(viewPos, model.placement.base.origin),
                      closestDistance, outXModel, frame);
    }
}

// Walks the tree depth first from treeIndex, skipping a whole subtree once its box lies beyond
// maxDistSq. Models in a skipped subtree get no stamp from this walk, so the limit affects how
// long they stay loaded as well as whether they are chosen.
void UpdateStaticModelsAabbNode_r(int treeIndex, const float* viewPos, float* closestDistance,
                                  XModel** outXModel, int maxDistSq, unsigned int frame)
{
    const GfxWorld* world = rgp.world;
    const GfxWorldXModelStreamInfo& info = world->xmodelStreamInfo;
    const GfxStreamingAabbTree& node = info.aabbTrees[treeIndex];
    if (PointToBoxDistSq(viewPos, node.mins, node.maxs) > (float)maxDistSq)
        return;
    if (node.childCount)
    {
        for (int c = 0; c < node.childCount; ++c)
            UpdateStaticModelsAabbNode_r(node.firstChild + c, viewPos, closestDistance, outXModel, maxDistSq,
                                         frame);
        return;
    }
    for (int i = 0; i < node.itemCount; ++i)
    {
        // A leaf's items are a run in smodelIndices, which in turn index the world's draw
        // instances.
        const GfxStaticModelDrawInst& inst =
            world->dpvs.smodelDrawInsts[info.smodelIndices[node.firstItem + i]];
        TestCandidate(inst.model, DistanceSq(viewPos, inst.origin), closestDistance, outXModel, frame);
    }
}

int ModelSurfacePools(const void* owner, uint32_t surfIndex)
{
    return static_cast<const XModel*>(owner)->surfs[surfIndex].wiiSurf.numPools;
}

// Half-open test: begin itself is inside, begin + size is not. A null begin or a zero size
// contains nothing, and comparing with begin first keeps the difference from going negative before
// its cast to unsigned.
bool InRange(const void* p, const uint8_t* begin, uint64_t size)
{
    return begin && (const uint8_t*)p >= begin && (uint64_t)((const uint8_t*)p - begin) < size;
}
} // namespace

bool XModelStream_IsLoaded(const XModel* model)
{
    return !IsStreamedModel(model) || model->surfs[0].wiiSurf.vtxDef != nullptr;
}

XModelStreamSet::XModelStreamSet() : GeomStreamSet(GEOMSET_XMODEL) {}

uint32_t XModelStreamSet::GetStreamBufSize()
{
    const GfxWorld* world = rgp.world;
    return world && world->xmodelStreamInfo.streamBufSize > 0
               ? (uint32_t)world->xmodelStreamInfo.streamBufSize
               : 0;
}

const char* XModelStreamSet::getFilename(GeomStreamData data)
{
    return data.xmodel->name;
}

uint32_t XModelStreamSet::getFileSize(GeomStreamData data)
{
    return data.xmodel->streamInfo.geomFileSize;
}

GeomStreamSurfLimits XModelStreamSet::getSurfLimits(GeomStreamData data)
{
    return {data.xmodel->numsurfs, data.xmodel->numBones, ModelSurfacePools, data.xmodel};
}

void XModelStreamSet::R_GeomStreamAllocateMemoryInternal()
{
    forceLoadCount = 0;
    GeomStreamSet::R_GeomStreamAllocateMemoryInternal();
}

void XModelStreamSet::R_GeomStreamFreeMemoryInternal()
{
    forceLoadCount = 0;
    GeomStreamSet::R_GeomStreamFreeMemoryInternal();
}

// Drops the forced models but leaves the loaded groups alone; they then age out by distance like
// the others.
void XModelStreamSet::R_GeomStreamNotifyLevelRestartInternal()
{
    forceLoadCount = 0;
}

// The sizes are computed in 64 bits so that scaling them to the side areas cannot wrap.
bool XModelStreamSet::InStreamMemory(const void* p)
{
    const uint64_t bufSize = GetStreamBufSize();
    return InRange(p, streamGeomBuf, bufSize) ||
           InRange(p, streamSideBuf, bufSize * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE) ||
           InRange(p, s_defragGeomBuf, GEOMSTREAM_DEFRAG_BUF_SIZE) ||
           InRange(p, s_defragSideBuf,
                   (uint64_t)GEOMSTREAM_DEFRAG_BUF_SIZE * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE);
}

// Clears both pointers of a surface when either lies in stream memory, and leaves surfaces whose
// data lives elsewhere untouched. Once surface 0 is cleared, a streamed model counts as not loaded
// and can be chosen again.
void XModelStreamSet::DetachModel(XModel* model)
{
    for (int s = 0; s < model->numsurfs; ++s)
    {
        GfxWiiSurface& surf = model->surfs[s].wiiSurf;
        if (InStreamMemory(surf.pools) || InStreamMemory(surf.vtxDef))
        {
            surf.pools = nullptr;
            surf.vtxDef = nullptr;
        }
    }
}

void XModelStreamSet::SetupLoadedGroups(const GeomStreamParsedGroup& parsed, GeomStreamData data)
{
    XModel* model = data.xmodel;
    for (uint32_t k = 0; k < parsed.count && k < model->numsurfs; ++k)
    {
        const GeomStreamSurfTableEntry& entry = parsed.entries[k];
        // The reader sized the entry's pools by the surface it names; it may only land on that surface.
        if (entry.surfIndex != k)
            continue;
        model->surfs[k].wiiSurf.pools = entry.pools;
        model->surfs[k].wiiSurf.vtxDef = entry.vtxDef;
    }
    // The vertex cache may still hold data fetched earlier from the addresses the new geometry now
    // occupies.
    GXInvalidateVtxCache();
}

void XModelStreamSet::StartGroupUnload(GeomStreamGroupIter it)
{
    DetachModel(it->data.xmodel);
}

void XModelStreamSet::R_GeomStreamSyncThenFlushInternal()
{
    // The moving model's surfaces point at the side buffer's copy, which is freed with the buffers: they
    // are detached as well.
    for (GeomStreamGroupIter it = loadedGroups.begin();
         it != loadedGroups.end() && it->state != GEOMSTREAM_SENTINEL; ++it)
        DetachModel(it->data.xmodel);
    // Before the renderer's start-up has placed the sentinel there is nothing to flush.
    if (!loadedGroups.empty())
        GeomStreamSet::R_GeomStreamSyncThenFlushInternal();
}

bool XModelStreamSet::IsListedLive(const XModel* model)
{
    // Only a record on its way out may have the model read again beside it; a file that leaves the model
    // unloaded would otherwise be read into every free range in turn.
    for (GeomStreamGroupIter it = loadedGroups.begin();
         it != loadedGroups.end() && it->state != GEOMSTREAM_SENTINEL; ++it)
        if (it->data.xmodel == model && it->state != GEOMSTREAM_UNLOADING_WAIT &&
            it->state != GEOMSTREAM_UNLOADING)
            return true;
    return false;
}

XModel* XModelStreamSet::ForceXModelOverride(XModel* model)
{
    for (int i = 0; i < forceLoadCount; ++i)
        if (!XModelStream_IsLoaded(forceModels[i]))
            return forceModels[i];
    return model;
}

bool XModelStreamSet::OkToUnloadXModel(const XModel* model)
{
    for (int i = 0; i < forceLoadCount; ++i)
        if (forceModels[i] == model)
            return false;
    return true;
}

void XModelStreamSet::AddForceLoad(const char* name)
{
    XModel* model = R_RegisterModel(name);
    if (!model)
        return;
    for (int i = 0; i < forceLoadCount; ++i)
        if (!strcmp(forceModels[i]->name, name))
            return;
    // Tested after the search for duplicates, so naming an already forced model again with a full
    // list stays silent.
    if (forceLoadCount == XMODEL_STREAM_MAX_FORCED)
    {
        Com_Printf(CON_CHANNEL_GFX, "R_XModelStream_AddForceLoad: '%s' not forced, %d models are already\n",
                   name, XMODEL_STREAM_MAX_FORCED);
        return;
    }
    forceModels[forceLoadCount++] = model;
}

void XModelStreamSet::RemoveForceLoad(const char* name)
{
    int i = 0;
    while (i < forceLoadCount)
    {
        // The last entry fills the gap and i stays put so that it is tested too: removing A from
        // A, B, C leaves C, B. This changes the order in which ForceXModelOverride picks. The
        // model's geometry is not dropped here; Update may unload it once it is out of range.
        if (!strcmp(forceModels[i]->name, name))
            forceModels[i] = forceModels[--forceLoadCount];
        else
            ++i;
    }
}

// Returns true when no read is pending or could be started, false while one is under way or has
// just begun.
bool XModelStreamSet::Update(const float* viewPos, unsigned int frame)
{
    if (!streamGeomBuf || loadedGroups.empty())
    {
        idle = true;
        return true;
    }
    R_GeomStreamDebugDrawing();
    R_GeomStreamCompleteRead();
    R_GeomStreamHandleDefrag();
    // A record is freed two updates after its model was detached, or later if it was being moved:
    // one update turns UNLOADING_WAIT into UNLOADING, and the next returns it to the pool here.
    for (GeomStreamGroupIter it = loadedGroups.begin();
         it != loadedGroups.end() && it->state != GEOMSTREAM_SENTINEL; ++it)
        if (it->state == GEOMSTREAM_UNLOADING)
            loadedGroups.move_to(&*it, groupPool);

    XModel* desired = nullptr;
    float closestDistance = FLT_MAX;
    const float maxDist = r_streamMaxDist ? r_streamMaxDist->current.value : 600.0f;
    const float maxDistSqF = maxDist * maxDist;
    // Converting a float beyond the int range is undefined, so distances from 46341 up are
    // clamped. The fallback of 600 gives 360000.
    const int maxDistSq = maxDistSqF >= 2147483647.0f ? INT_MAX : (int)maxDistSqF;
    // r_streamMaxDist does not limit this scan, only the static tree's. At equal distance the
    // model found first stays the choice, so dynamic models win ties over static ones.
    UpdateDynamicModels(viewPos, &closestDistance, &desired, frame);
    if (rgp.world && rgp.world->xmodelStreamInfo.aabbTreeCount)
        UpdateStaticModelsAabbNode_r(0, viewPos, &closestDistance, &desired, maxDistSq, frame);

    for (GeomStreamGroupIter it = loadedGroups.begin();
         it != loadedGroups.end() && it->state != GEOMSTREAM_SENTINEL; ++it)
    {
        // A record being moved keeps its state and its pointers until a later update finds it at
        // rest.
        if (R_GeomStreamIsMoving(*it))
            continue;
        if (it->state == GEOMSTREAM_UNLOADING_WAIT)
        {
            it->state = GEOMSTREAM_UNLOADING;
            continue;
        }
        if (it->state != GEOMSTREAM_ACTIVE)
            continue;
        // Near in one of the last three frames keeps it; frame - 2 would wrap at frames 0 and 1.
        XModel* model = it->data.xmodel;
        // A model last stamped at frame 10 is kept at frames 11 and 12 and let go at 13, unless it
        // is forced.
        if ((uint64_t)model->streamInfo.lastInRangeFrame + 2 < frame && OkToUnloadXModel(model))
        {
            it->state = GEOMSTREAM_UNLOADING_WAIT;
            StartGroupUnload(it);
        }
    }
    // The ageing above runs even while a read is pending; only the choice of a new one waits.
    if (curFileID != KES_FILE_ID_INVALID)
        return false;

    // A forced model is taken whatever its distance, even when the scan found nothing.
    desired = ForceXModelOverride(desired);
    if (!desired || IsListedLive(desired))
    {
        idle = true;
        return true;
    }
    // Starting from GEOMSTREAM_NONE makes a search that finds no place skip the load. Nothing is
    // remembered about the failure, so the next update chooses afresh.
    uint32_t offset = GEOMSTREAM_NONE;
    GeomStreamGroupIter insertLoc;
    R_GeomStreamFindLoadPosition(desired->streamInfo.geomFileSize, offset, insertLoc, desired->name);
    if (offset == GEOMSTREAM_NONE || !R_GeomStreamLoadFile(offset, GeomStreamData_Model(desired), insertLoc))
    {
        idle = true;
        return true;
    }
    idle = false;
    return false;
}

void R_XModelStream_AddForceLoad(const char* name)
{
    g_xmodelStreamSet->AddForceLoad(name);
}

// Takes the name off the force list, undoing R_XModelStream_AddForceLoad; it does not itself
// unload anything.
void R_XModelStream_RemoveForceUnload(const char* name)
{
    g_xmodelStreamSet->RemoveForceLoad(name);
}
