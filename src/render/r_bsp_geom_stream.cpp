// The world geometry stream set: which groups' volumes hold the view, their loads and two-update unloads,
// the surfaces of a loaded group, and the block lent out of the buffer.
#include "render/r_bsp_geom_stream.h"

#include "core/q_math.h"
#include "host/gx/gx.h"
#include "host/os/os.h"
#include "render/r_backend_data.h"
#include "render/r_world.h"
#include "vrx/vrx_fifo.h"

#include <cstring>

BspStreamSet s_bspStreamSet;
BspStreamSet* g_bspStreamSet = &s_bspStreamSet;

namespace
{
const GfxWorldGeomStreamInfo* StreamInfo()
{
    return rgp.world ? &rgp.world->geomStreamInfo : nullptr;
}

// The world group a record holds, or null (the lent block's record holds none).
const GfxWorldGeomStreamGroup* GroupOf(GeomStreamData data)
{
    const GfxWorldGeomStreamInfo* info = StreamInfo();
    if (!info || data.bits >= (uint64_t)info->groupCount)
        return nullptr;
    return &info->groups[data.groupIndex];
}

float DistanceSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

bool VolumeContains(const GfxWorldGeomStreamVolume& volume, const float* p)
{
    for (int i = 0; i < 3; ++i)
    {
        const float u = volume.matrix[i][0] * p[0] + volume.matrix[i][1] * p[1] + volume.matrix[i][2] * p[2] +
                        volume.translate[i];
        if (!(u >= 0.0f && u <= 1.0f))
            return false;
    }
    return true;
}

bool GroupRegionContains(const GfxWorldGeomStreamInfo& info, const GfxWorldGeomStreamGroup& group,
                         const float* p)
{
    if (!group.numVolumes)
        return DistanceSq(p, group.roughCenter) < group.streamDist * group.streamDist;
    for (int v = 0; v < group.numVolumes; ++v)
        if (VolumeContains(info.volumes[group.firstVolume + v], p))
            return true;
    return false;
}

int WorldSurfacePools(const void* owner, uint32_t surfIndex)
{
    return static_cast<const GfxWorld*>(owner)->dpvs.surfaces[surfIndex].wiiSurf.numPools;
}

bool GroupListsSurface(const GfxWorldGeomStreamGroup& group, uint32_t surfIndex)
{
    for (int s = 0; s < group.surfCount; ++s)
        if (group.surfs[s] == surfIndex)
            return true;
    return false;
}
} // namespace

BspStreamSet::BspStreamSet() : GeomStreamSet(GEOMSET_BSP) {}

uint32_t BspStreamSet::GetStreamBufSize()
{
    const GfxWorldGeomStreamInfo* info = StreamInfo();
    return info && info->streamBufSize > 0 ? (uint32_t)info->streamBufSize : 0;
}

const char* BspStreamSet::getFilename(GeomStreamData data)
{
    const GfxWorldGeomStreamGroup* group = GroupOf(data);
    return group && group->name ? group->name : "";
}

uint32_t BspStreamSet::getFileSize(GeomStreamData data)
{
    const GfxWorldGeomStreamGroup* group = GroupOf(data);
    return group ? group->fileSize : 0;
}

GeomStreamSurfLimits BspStreamSet::getSurfLimits(GeomStreamData data)
{
    const GfxWorld* world = rgp.world;
    // World surfaces are never skinned: no bones for a skin pool to name.
    return {world ? world->dpvs.surfaceCount : 0, 0, WorldSurfacePools, world};
}

void BspStreamSet::SetupLoadedGroups(const GeomStreamParsedGroup& parsed, GeomStreamData data)
{
    const GfxWorldGeomStreamGroup* group = GroupOf(data);
    if (group)
    {
        GfxSurface* surfaces = rgp.world->dpvs.surfaces;
        for (uint32_t i = 0; i < parsed.count; ++i)
        {
            const GeomStreamSurfTableEntry& entry = parsed.entries[i];
            // Only the group's own surfaces are pointed here: its unload detaches exactly those, so a
            // surface of another group would keep pointing into a range that is reused.
            if (!GroupListsSurface(*group, entry.surfIndex))
                continue;
            surfaces[entry.surfIndex].wiiSurf.pools = entry.pools;
            surfaces[entry.surfIndex].wiiSurf.vtxDef = entry.vtxDef;
        }
    }
    GXInvalidateVtxCache();
}

void BspStreamSet::StartGroupUnload(GeomStreamGroupIter it)
{
    const GfxWorldGeomStreamGroup* group = GroupOf(it->data);
    if (!group)
        return;
    GfxSurface* surfaces = rgp.world->dpvs.surfaces;
    for (int s = 0; s < group->surfCount; ++s)
    {
        surfaces[group->surfs[s]].wiiSurf.pools = nullptr;
        surfaces[group->surfs[s]].wiiSurf.vtxDef = nullptr;
    }
}

void BspStreamSet::R_GeomStreamAllocateMemoryInternal()
{
    // A world that streams nothing gets no buffer, and so no side buffer of moves, and a save's suspension
    // of moves is done at once instead of at the next drawn frame. A world that streams models keeps its
    // (perhaps empty) buffer: the model set's moves need the side buffer that comes with it.
    const GfxWorld* world = rgp.world;
    if (GetStreamBufSize() || (world && world->xmodelStreamInfo.streamBufSize > 0))
        GeomStreamSet::R_GeomStreamAllocateMemoryInternal();
}

void BspStreamSet::R_GeomStreamSyncThenFlushInternal()
{
    // Before the renderer's start-up has placed the sentinel there is nothing to flush (the server frees
    // its in-game memory whether or not a renderer ever started).
    if (!loadedGroups.empty())
        GeomStreamSet::R_GeomStreamSyncThenFlushInternal();
    activeGroupsBitset.clearAll();
}

void BspStreamSet::DefragStartingGroup(const GeomStreamLoadedGroup* group)
{
    activeGroupsBitset.clear(group->data.groupIndex);
}

void BspStreamSet::DefragFinishingGroup(const GeomStreamLoadedGroup* group)
{
    activeGroupsBitset.set(group->data.groupIndex);
}

bool BspStreamSet::DefragOkToCopyToMainBuffer(const GeomStreamLoadedGroup* group)
{
    return !activeGroupsBitset.test(group->data.groupIndex);
}

bool BspStreamSet::DefragOkToDefrag(const GeomStreamLoadedGroup* group)
{
    return !activeGroupsBitset.test(group->data.groupIndex);
}

void BspStreamSet::R_ListGroupsAabb_r(int treeIndex, const float* viewPos,
                                      BitSet<BSP_MAX_STREAM_GROUPS>& bitSet)
{
    const GfxWorldGeomStreamInfo& info = *StreamInfo();
    const GfxStreamingAabbTree& node = info.aabbTrees[treeIndex];
    // The view must lie in the box, give or take a unit.
    if (PointToBoxDistSq(viewPos, node.mins, node.maxs) > 1.0f)
        return;
    if (node.childCount)
    {
        for (int c = 0; c < node.childCount; ++c)
            R_ListGroupsAabb_r(node.firstChild + c, viewPos, bitSet);
        return;
    }
    for (int i = 0; i < node.itemCount; ++i)
    {
        const uint16_t groupIndex = info.groupIndices[node.firstItem + i];
        if (GroupRegionContains(info, info.groups[groupIndex], viewPos))
            bitSet.set(groupIndex);
    }
}

uint16_t BspStreamSet::PickClosestGroup(const BitSet<BSP_MAX_STREAM_GROUPS>& bitSet, const float* viewPos)
{
    const GfxWorldGeomStreamInfo& info = *StreamInfo();
    uint16_t best = BSP_NO_STREAM_GROUP;
    float bestDistSq = 0.0f;
    for (int word = 0; word < BitSet<BSP_MAX_STREAM_GROUPS>::WORDS; ++word)
    {
        for (int bit = 31; bit >= 0; --bit)
        {
            if (!(bitSet.words[word] >> bit & 1u))
                continue;
            const int groupIndex = word * 32 + bit;
            if (groupIndex >= info.groupCount)
                continue;
            const float distSq = DistanceSq(viewPos, info.groups[groupIndex].roughCenter);
            if (best == BSP_NO_STREAM_GROUP || distSq < bestDistSq)
            {
                best = (uint16_t)groupIndex;
                bestDistSq = distSq;
            }
        }
    }
    return best;
}

bool BspStreamSet::Update(const float* viewPos, unsigned int frame)
{
    if (inExternalAlloc)
        return true;
    const GfxWorldGeomStreamInfo* info = StreamInfo();
    // Before the buffer exists (or after it is freed) there is nothing to stream into.
    if (!info || !info->aabbTreeCount || !streamGeomBuf || loadedGroups.empty())
    {
        idle = true;
        return true;
    }
    R_GeomStreamDebugDrawing();

    GeomStreamLoadedGroup* reading = curFileID != KES_FILE_ID_INVALID ? &*curLoadingGroup : nullptr;
    R_GeomStreamCompleteRead();
    if (reading && curFileID == KES_FILE_ID_INVALID)
    {
        // The read is over: its group is active unless it was given up.
        for (GeomStreamGroupIter it = loadedGroups.begin(); it != loadedGroups.end(); ++it)
            if (&*it == reading && it->state == GEOMSTREAM_ACTIVE)
                activeGroupsBitset.set(it->data.groupIndex);
    }

    R_GeomStreamHandleDefrag();
    for (GeomStreamGroupIter it = loadedGroups.begin();
         it != loadedGroups.end() && it->state != GEOMSTREAM_SENTINEL; ++it)
        if (it->state == GEOMSTREAM_UNLOADING)
            loadedGroups.move_to(&*it, groupPool);
    if (curFileID != KES_FILE_ID_INVALID)
        return false;

    BitSet<BSP_MAX_STREAM_GROUPS> desired;
    R_ListGroupsAabb_r(0, viewPos, desired);
    BitSet<BSP_MAX_STREAM_GROUPS> unload;
    for (int w = 0; w < BitSet<BSP_MAX_STREAM_GROUPS>::WORDS; ++w)
        unload.words[w] = activeGroupsBitset.words[w] & ~desired.words[w];

    for (GeomStreamGroupIter it = loadedGroups.begin();
         it != loadedGroups.end() && it->state != GEOMSTREAM_SENTINEL; ++it)
    {
        if (it->state == GEOMSTREAM_EXTERNAL_ALLOC)
            continue;
        // Listed in any state: not read again.
        desired.clear(it->data.groupIndex);
        if (R_GeomStreamIsMoving(*it))
            continue;
        if (it->state == GEOMSTREAM_UNLOADING_WAIT)
        {
            it->state = GEOMSTREAM_UNLOADING;
        }
        else if (unload.test(it->data.groupIndex))
        {
            it->state = GEOMSTREAM_UNLOADING_WAIT;
            activeGroupsBitset.clear(it->data.groupIndex);
            StartGroupUnload(it);
        }
    }

    const uint16_t groupIndex = PickClosestGroup(desired, viewPos);
    if (groupIndex == BSP_NO_STREAM_GROUP)
    {
        idle = true;
        return true;
    }
    const GfxWorldGeomStreamGroup& group = info->groups[groupIndex];
    uint32_t offset = GEOMSTREAM_NONE;
    GeomStreamGroupIter insertLoc;
    R_GeomStreamFindLoadPosition(group.fileSize, offset, insertLoc, group.name);
    if (offset == GEOMSTREAM_NONE)
    {
        idle = true;
        return true;
    }
    if (!R_GeomStreamLoadFile(offset, GeomStreamData_Group(groupIndex), insertLoc))
    {
        idle = true;
        return true;
    }
    idle = false;
    return false;
}

uint8_t* BspStreamSet::ExternalAlloc(unsigned long size)
{
    // One block at a time: a second one would be lost to the first's release.
    if (inExternalAlloc || !streamGeomBuf || size > GetStreamBufSize())
        return nullptr;
    const uint32_t blockSize = (uint32_t)size;
    uint32_t offset = GEOMSTREAM_NONE;
    GeomStreamGroupIter insertLoc;
    R_GeomStreamFindLoadPosition(blockSize, offset, insertLoc, "External");
    if (offset == GEOMSTREAM_NONE)
    {
        // Evicted groups skip the two-update wait, so the pipe must be done with them first.
        vrxFastFifoWait();
        const bool moving = defragLockBegin != GEOMSTREAM_NONE;
        GeomStreamGroupIter first = loadedGroups.end();
        GeomStreamGroupIter last = loadedGroups.end();
        bool found = false;
        for (GeomStreamGroupIter it = loadedGroups.begin();
             it != loadedGroups.end() && it->state != GEOMSTREAM_SENTINEL; ++it)
        {
            if (it->state != GEOMSTREAM_ACTIVE)
            {
                first = loadedGroups.end();
                continue;
            }
            if (first == loadedGroups.end())
                first = it;
            const uint32_t begin = first->bufOffset;
            const uint32_t end = it->bufOffset + it->size;
            if (moving && IntervalsOverlap(begin, end, defragLockBegin, defragLockEnd))
            {
                first = loadedGroups.end();
                continue;
            }
            if (end - begin >= blockSize)
            {
                last = it;
                found = true;
                break;
            }
        }
        if (!found)
            return nullptr;
        offset = first->bufOffset;
        insertLoc = last;
        ++insertLoc;
        GeomStreamGroupIter it = first;
        while (it != insertLoc)
        {
            GeomStreamGroupIter evicted = it;
            ++it;
            StartGroupUnload(evicted);
            activeGroupsBitset.clear(evicted->data.groupIndex);
            loadedGroups.move_to(&*evicted, groupPool);
        }
    }
    inExternalAlloc = true;
    GeomStreamLoadedGroup* block = groupPool.pop_back();
    block->bufOffset = offset;
    block->size = blockSize;
    block->data = GeomStreamData_Group(GEOMSTREAM_NONE);
    block->state = GEOMSTREAM_EXTERNAL_ALLOC;
    loadedGroups.insert(insertLoc, block);
    DCInvalidateRange(streamGeomBuf + offset, blockSize);
    return streamGeomBuf + offset;
}

void BspStreamSet::ExternalDealloc()
{
    inExternalAlloc = false;
    for (GeomStreamGroupIter it = loadedGroups.begin();
         it != loadedGroups.end() && it->state != GEOMSTREAM_SENTINEL; ++it)
    {
        if (it->state != GEOMSTREAM_EXTERNAL_ALLOC)
            continue;
        DCInvalidateRange(streamGeomBuf + it->bufOffset, it->size);
        loadedGroups.move_to(&*it, groupPool);
        return;
    }
}

bool R_GeomStreamExternalAllocAvailable()
{
    // An empty buffer lends nothing: its users keep to their own memory for the whole level.
    return g_bspStreamSet->streamGeomBuf != nullptr && g_bspStreamSet->GetStreamBufSize() != 0;
}

void* R_GeomStreamExternalAlloc(unsigned long size)
{
    if (size > 0xFFFFFFE0ul)
        return nullptr;
    return g_bspStreamSet->ExternalAlloc((size + 31) & ~31ul);
}

void R_GeomStreamExternalDealloc()
{
    g_bspStreamSet->ExternalDealloc();
}
