// The fixture stream set.
#include "support/geomstream_set.h"

#include "vrx/vrx_pool.h"
#include "vrx/vrx_section.h"
#include "vrx/vrx_vtx.h"

#include <algorithm>

namespace
{
// Streams group files for tests through the base class and logs what the base asks of the set.
// Each Update completes a read, moves unloading groups on, starts unloading loaded groups that are
// no longer wanted, then looks for one wanted group to read. SetupLoadedGroups records each parsed
// group and can read its records through. The group lists belong to the set, but the defrag state
// is global, so GeomStreamResetSharedState puts that back separately.
int FixturePoolCount(const void*, uint32_t)
{
    return 1;
}

// Reads every byte a record points at that the pipe or the kernels would read.
uint32_t TouchRecords(const GeomStreamParsedGroup& parsed)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < parsed.count; ++i)
    {
        const GeomStreamSurfTableEntry& e = parsed.entries[i];
        // Only the first pool is read, which matches the count of 1 that FixturePoolCount gives
        // for a surface.
        const GfxPool& pool = e.pools[0];
        if (pool.Type == GFX_POOL_TYPE_VERTEX)
        {
            const uint8_t* base = (const uint8_t*)pool.vertex.Base;
            // A null base skips the loop. 100 vertices of stride 32 read 3200 bytes.
            for (uint32_t b = 0; base && b < uint32_t(pool.vertex.NVerts) * pool.vertex.Stride; ++b)
                sum += base[b];
        }
        else
        {
            // The length is counted in blocks of 32 elements, so 2 blocks read 64.
            for (uint32_t w = 0; pool.skin.CmdList && w < 32u * pool.skin.CmdBlocks; ++w)
                sum += pool.skin.CmdList[w];
        }
        const vrxVtxDef* d = e.vtxDef;
        for (uint32_t b = 0; d->DisplayList && b < d->DLSize; ++b)
            sum += d->DisplayList[b];
        // A component carries no length here, so just the first byte of its array is read; a null
        // base adds 0.
        for (uint32_t c = 0; c < d->NComponents; ++c)
            sum +=
                d->Components[c].Attr + (d->Components[c].Base ? *(const uint8_t*)d->Components[c].Base : 0u);
        for (uint32_t b = 0; b < d->NBatches; ++b)
            for (uint32_t u = 0; u < d->Updates[b].NUpdates; ++u)
                sum += d->Updates[b].Updates[u].Offset;
    }
    return sum;
}
// Volatile, so the compiler cannot drop the reads that feed the sum as unused.
volatile uint32_t s_touchSum;
} // namespace

GeomStreamFixtureSet::GeomStreamFixtureSet(GeomSetType setType, uint32_t bufferSize, const char* extension)
    : GeomStreamSet(setType), bufSize(bufferSize), ext(extension)
{
}

const char* GeomStreamFixtureSet::getMemoryAllocName()
{
    return type == GEOMSET_BSP ? "Bsp Geometry Streamer" : "XModel Geometry Streamer";
}

GeomStreamSurfLimits GeomStreamFixtureSet::getSurfLimits(GeomStreamData)
{
    return {surfCount, boneCount, FixturePoolCount, this};
}

void GeomStreamFixtureSet::SetupLoadedGroups(const GeomStreamParsedGroup& parsed, GeomStreamData data)
{
    // An empty group has no entries[0] to look at, so it is recorded with a null display list.
    setups.push_back(
        {data.groupIndex, parsed.count, parsed.count ? parsed.entries[0].vtxDef->DisplayList : nullptr});
    if (touchRecords)
        s_touchSum = s_touchSum + TouchRecords(parsed);
}

GeomStreamLoadedGroup* GeomStreamFixtureSet::Find(uint32_t groupIndex)
{
    // A group that is still unloading is found too, so Update does not read it again until it has
    // left the list.
    for (GeomStreamLoadedGroup& group : loadedGroups)
        if (group.state != GEOMSTREAM_SENTINEL && group.data.groupIndex == groupIndex)
            return &group;
    return nullptr;
}

bool GeomStreamFixtureSet::Update(const float* viewPos, unsigned int)
{
    viewPositions.insert(viewPositions.end(), viewPos, viewPos + 3);
    R_GeomStreamDebugDrawing();
    R_GeomStreamCompleteRead();
    for (GeomStreamGroupIter it = loadedGroups.begin(); it != loadedGroups.end(); ++it)
    {
        // This pass runs before the one that marks groups. A group marked in update 1 becomes
        // UNLOADING in update 2 and goes back to the pool in update 3.
        if (it->state == GEOMSTREAM_UNLOADING)
            loadedGroups.move_to(&*it, groupPool);
        else if (it->state == GEOMSTREAM_UNLOADING_WAIT)
            it->state = GEOMSTREAM_UNLOADING;
    }
    for (GeomStreamLoadedGroup& group : loadedGroups)
    {
        // A group being moved keeps its state until the move is over, even when it is no longer
        // wanted.
        if (group.state != GEOMSTREAM_ACTIVE || R_GeomStreamIsMoving(group))
            continue;
        if (std::find(wanted.begin(), wanted.end(), group.data.groupIndex) == wanted.end())
        {
            group.state = GEOMSTREAM_UNLOADING_WAIT;
            unloads.push_back(group.data.groupIndex);
        }
    }
    idle = true;
    if (curFileID == KES_FILE_ID_INVALID)
    {
        for (uint32_t index : wanted)
        {
            if (Find(index))
                continue;
            const GeomStreamData data = GeomStreamData_Group(index);
            uint32_t offset;
            GeomStreamGroupIter insertLoc;
            R_GeomStreamFindLoadPosition(getFileSize(data), offset, insertLoc, getFilename(data));
            // One read at a time; a group without room ends the search, one without a file (or refused)
            // lets the next wanted one try.
            if (offset == GEOMSTREAM_NONE || R_GeomStreamLoadFile(offset, data, insertLoc))
                break;
        }
    }
    else
    {
        idle = false;
    }
    R_GeomStreamHandleDefrag();
    return idle;
}

void GeomStreamResetSharedState()
{
    s_defragGeomBuf = nullptr;
    s_defragSideBuf = nullptr;
    s_defragBufferGroup.state = GEOMSTREAM_SENTINEL;
    // GEOMSET_COUNT is no set's type, so the defrag buffer belongs to nobody.
    s_whoseDefragBuffer = GEOMSET_COUNT;
    s_suspendDefragRequested = false;
    s_suspendDefragDone = false;
    s_useFakeViewPos = false;
}
