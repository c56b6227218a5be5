// The geometry stream sets' shared machinery: placement of group images in a set's buffer, the read of
// one group file at a time, the move of groups towards the start of the buffer a bounded step per
// update, flushes, the suspension of moves around the save buffer, and the debug bars.
#include "render/r_geomstream.h"

#include "cgame/cg_dvars.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "platform/gpad.h"
#include "platform/rcons.h"
#include "platform/wii_errors.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_material.h"
#include "render/r_world.h"
#include "render/render.h"
#include "render_back/rb_copy.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// Runs the streaming sets over one shared move buffer. A load goes through placement, an
// asynchronous read, a parse that builds native records in the side area, and a hand-over to the
// derived set, which points its users at the result. A set keeps its groups in a list ordered by
// buffer offset and closed by a sentinel record; placement, moves and the debug bars walk that
// list. A move copies a group out to the shared buffer and back to a lower offset, parsing it
// again at both stops. A completed read has to be taken in before the next one starts.
uint8_t* s_defragGeomBuf = nullptr;
uint8_t* s_defragSideBuf = nullptr;
GeomStreamLoadedGroup s_defragBufferGroup = {GEOMSTREAM_NONE, 0, {GEOMSTREAM_NONE}, GEOMSTREAM_SENTINEL, {}};
int s_whoseDefragBuffer = GEOMSET_COUNT;
bool s_suspendDefragRequested = false;
bool s_suspendDefragDone = false;
float s_fakeViewPos[3];
bool s_useFakeViewPos = false;
GeomStreamSet* s_geomSets[GEOMSET_COUNT];

namespace
{
constexpr const char* DEFRAG_ALLOC_NAME = "geom defrag buffer";
// Sized by the same ratio as a set's side area, so the records of the largest group that may move
// fit as well.
constexpr uint32_t DEFRAG_SIDE_BUF_SIZE = GEOMSTREAM_DEFRAG_BUF_SIZE * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE;
// A flush polls a read in flight at this interval.
constexpr int FLUSH_POLL_MSEC = 25;

// The sentinel stands for the end of the buffer where a walk needs a start.
uint32_t GroupStart(const GeomStreamLoadedGroup& group, uint32_t bufSize)
{
    return group.state == GEOMSTREAM_SENTINEL ? bufSize : group.bufOffset;
}

const float s_colorWhite[4] = {1, 1, 1, 1};
const float s_colorGreen[4] = {0, 1, 0, 1};
const float s_colorYellow[4] = {1, 1, 0, 1};
const float s_colorOrange[4] = {1, 0.5f, 0, 1};
const float s_colorRed[4] = {1, 0, 0, 1};
const float s_colorCyan[4] = {0, 1, 1, 1};
const float s_colorBlue[4] = {0, 0, 1, 1};
const float s_colorBlack[4] = {0, 0, 0, 1};

// By GeomStreamLoadedGroupState, up to the sentinel.
const float* const s_stateColors[] = {
    s_colorGreen, s_colorYellow, s_colorOrange, s_colorRed,
    s_colorCyan,  s_colorCyan,   s_colorBlue,   s_colorBlack,
};
// A state added before the sentinel without a colour stops the build here instead of reading past
// the table when the bars are drawn.
static_assert(std::size(s_stateColors) == GEOMSTREAM_SENTINEL);

void DrawBar(float x, float y, float w, float h, const float* color)
{
    R_AddCmdDrawStretchPic(x, y, w, h, 0, 0, 1, 1, color, rgm.whiteMaterial);
}
} // namespace

// ---- the set ---------------------------------------------------------------------------------------

GeomStreamSet::GeomStreamSet(GeomSetType setType) : type(setType)
{
    // The earlier holder is kept so that a set can stand in for another of its type for a while.
    // Sets of one type have to be destroyed newest first, because the newer one holds a plain
    // pointer to the older.
    m_displaced = s_geomSets[setType];
    s_geomSets[setType] = this;
}

GeomStreamSet::~GeomStreamSet()
{
    // Only the current holder gives the place back; otherwise a set that had taken over since
    // would be thrown out of the table.
    if (s_geomSets[type] == this)
        s_geomSets[type] = m_displaced;
}

void GeomStreamSet::R_GeomStreamInitInternal()
{
    // Both lists are forgotten before the records are reset, because the reset also wipes the
    // links stored inside them.
    groupPool.clear();
    loadedGroups.clear();
    GeomStreamLoadedGroup* pool = getPoolArray();
    for (int i = 0; i < GEOMSTREAM_POOL_COUNT; ++i)
    {
        pool[i] = GeomStreamLoadedGroup{};
        groupPool.push_back(&pool[i]);
    }
    // One record leaves the pool for good and closes the loaded list, which leaves 127 for groups.
    // Walks can then treat the space after the last group as a gap in front of a record, like any
    // other gap.
    GeomStreamLoadedGroup* sentinel = groupPool.pop_back();
    sentinel->bufOffset = GEOMSTREAM_NONE;
    sentinel->size = 0;
    sentinel->data = GeomStreamData_Group(GEOMSTREAM_NONE);
    sentinel->state = GEOMSTREAM_SENTINEL;
    loadedGroups.push_back(sentinel);
    curLoadingGroup = loadedGroups.end();
    curDefragGroup = loadedGroups.end();
    refusedGroupCount = 0;
}

// Both areas are taken between one begin and end under the set's own name, so the single free by
// that name gives back both.
void GeomStreamSet::R_GeomStreamAllocateMemoryInternal()
{
    const char* name = getMemoryAllocName();
    const uint32_t size = GetStreamBufSize();
    PMem_BeginAlloc(name, PHYS_ALLOC_HIGH, TRACK_MISC);
    streamGeomBuf =
        (uint8_t*)PMem_AllocNamed(size, 32, PHYS_MEM2, PHYS_ALLOC_HIGH, name, TRACK_RENDERER_MISC);
    // The parsed records of the groups in the buffer, each group's at a fixed multiple of its offset.
    streamSideBuf = (uint8_t*)PMem_AllocNamed(size * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE, 32, PHYS_MEM2,
                                              PHYS_ALLOC_HIGH, name, TRACK_RENDERER_MISC);
    PMem_EndAlloc(name, PHYS_ALLOC_HIGH);
}

void GeomStreamSet::R_GeomStreamFreeMemoryInternal()
{
    // This is the free function, not the member with the similar name, so freeing one set flushes
    // every registered set. It has to come first: a read in flight still writes into the buffer
    // that is about to go.
    R_GeomStreamSyncThenFlush();
    defragLockBegin = GEOMSTREAM_NONE;
    defragLockEnd = GEOMSTREAM_NONE;
    curDefragMemcpy = GEOMSTREAM_NONE;
    s_whoseDefragBuffer = GEOMSET_COUNT;
    if (streamGeomBuf)
    {
        PMem_Free(getMemoryAllocName(), PHYS_ALLOC_HIGH);
        streamGeomBuf = nullptr;
        streamSideBuf = nullptr;
    }
}

// Waits out a read in flight, ends any move this set owns, then returns every group record to the
// pool. The buffers themselves stay allocated.
void GeomStreamSet::R_GeomStreamSyncThenFlushInternal()
{
    if (curFileID != KES_FILE_ID_INVALID)
    {
        // No time-out: only a read the drive holds can keep this waiting.
        while (!doneLoading && !readFailed)
        {
            // The flags this loop waits on are set by the read's completion callback, so the file
            // system has to be kept running from inside the loop.
            kesUpdate();
            WiiHandleErrors();
            RConsSendText();
            Sys_Sleep(FLUSH_POLL_MSEC);
        }
        // The read is over either way; an open file left behind here would hold a file record for good.
        kesCloseFile(curFileID);
        curFileID = KES_FILE_ID_INVALID;
    }
    doneLoading = true;
    readFailed = false;
    curBufLoc = GEOMSTREAM_NONE;
    curLoadingGroup = loadedGroups.end();
    // A move of this set's ends with its group: the copy's users were detached by the derived set, and
    // the side buffer drains for two updates in case the pipe still reads it.
    if (s_whoseDefragBuffer == type)
    {
        if (s_defragBufferGroup.state == GEOMSTREAM_DEFRAG)
        {
            // A half-filled copy has no users yet, so the side buffer is free at once, without the
            // two-step drain a whole copy needs.
            s_defragBufferGroup.state = GEOMSTREAM_SENTINEL;
            s_whoseDefragBuffer = GEOMSET_COUNT;
        }
        else if (s_defragBufferGroup.state == GEOMSTREAM_ACTIVE)
        {
            s_defragBufferGroup.state = GEOMSTREAM_DEFRAG_WAIT1;
        }
        defragLockBegin = GEOMSTREAM_NONE;
        defragLockEnd = GEOMSTREAM_NONE;
        curDefragMemcpy = GEOMSTREAM_NONE;
        curDefragGroup = loadedGroups.end();
    }
    // The sentinel is the last record, so stopping at it empties the list of groups but keeps its
    // end marker for the next placement.
    while (loadedGroups.front().state != GEOMSTREAM_SENTINEL)
        loadedGroups.move_to(&loadedGroups.front(), groupPool);
    // After a flush the refused files get another try.
    refusedGroupCount = 0;
}

// Comparing the whole word works for both kinds of set, because a group index is stored with the
// high half cleared.
bool GeomStreamSet::IsRefused(GeomStreamData data) const
{
    for (uint32_t i = 0; i < refusedGroupCount; ++i)
        if (refusedGroups[i].bits == data.bits)
            return true;
    return false;
}

// Prints once per group, since the loader turns a listed group away before it opens the file
// again.
void GeomStreamSet::RefuseGroup(GeomStreamData data, GeomStreamFileError error)
{
    Com_Printf(CON_CHANNEL_GFX, "geometry stream file %s.%s refused: %s\n", getFilename(data), getFileExt(),
               R_GeomStreamFileErrorText(error));
    // A full list only costs reading the file again, and printing again.
    if (refusedGroupCount < GEOMSTREAM_POOL_COUNT)
        refusedGroups[refusedGroupCount++] = data;
}

// Every failure leaves no file open, no load position and no record linked, so the caller can
// simply try another group. Refusal is kept for files that are wrong; a missing file or a read
// that can't be queued only returns false and may be asked for again.
bool GeomStreamSet::R_GeomStreamLoadFile(uint32_t bufLoc, GeomStreamData data,
                                         GeomStreamGroupIter loadedGroupInsertLoc)
{
    // Without its buffer (before the level's memory is set up, or after it is freed) a set reads nothing.
    if (!streamGeomBuf || IsRefused(data) || groupPool.empty())
    {
        curBufLoc = GEOMSTREAM_NONE;
        return false;
    }
    char mapBase[256];
    char mapName[256];
    I_strncpyz(mapName, Com_GetFilenameSubString(rgp.world ? rgp.world->name : ""), sizeof(mapName));
    Com_StripExtension(mapName, mapBase);
    char path[256];
    Com_sprintf(path, sizeof(path), "%s/%s.%s", mapBase, getFilename(data), getFileExt());
    unsigned fileSize = 0;
    curFileID = kesOpenFileEx(gKesMediaId, path, &fileSize);
    // The map's own folder is tried first, so a file there takes precedence over the common one.
    if (curFileID == KES_FILE_ID_INVALID)
    {
        Com_sprintf(path, sizeof(path), "common_mp/%s.%s", getFilename(data), getFileExt());
        curFileID = kesOpenFileEx(gKesMediaId, path, &fileSize);
    }
    if (curFileID == KES_FILE_ID_INVALID)
    {
        curBufLoc = GEOMSTREAM_NONE;
        return false;
    }
    // The place was found for the recorded size: a file of another size would run into the next group.
    if (fileSize != getFileSize(data))
    {
        kesCloseFile(curFileID);
        curFileID = KES_FILE_ID_INVALID;
        curBufLoc = GEOMSTREAM_NONE;
        RefuseGroup(data, GEOMSTREAM_FILE_SIZE);
        return false;
    }
    // Groups lie end to end and each finds its payload by aligning its address: a file of a part block
    // would shift every group placed after it off its blocks.
    if (fileSize % GEOMSTREAM_FILE_SIZE_ALIGN)
    {
        kesCloseFile(curFileID);
        curFileID = KES_FILE_ID_INVALID;
        curBufLoc = GEOMSTREAM_NONE;
        RefuseGroup(data, GEOMSTREAM_FILE_SIZE_BLOCKS);
        return false;
    }
    // The flags are cleared and the record is linked before the read is queued, because the
    // callback may set a flag as soon as the request exists. Clearing them afterwards could wipe
    // out a completion and leave the load pending for ever.
    doneLoading = false;
    readFailed = false;
    curBufLoc = bufLoc;
    GeomStreamLoadedGroup* group = groupPool.pop_back();
    group->bufOffset = bufLoc;
    group->size = fileSize;
    group->data = data;
    group->state = GEOMSTREAM_LOADING;
    loadedGroups.insert(loadedGroupInsertLoc, group);
    // Built after the insertion, since an iterator copies the node's successor when it is made.
    curLoadingGroup = GeomStreamGroupIter(&group->m_dlist_node);
    idle = false;
    if (kesReadFileAsyncWithCallBack(curFileID, 0, streamGeomBuf + bufLoc, fileSize, GeomLoadedCallback,
                                     this) == KES_REQUEST_ID_INVALID)
    {
        GiveUpLoadingGroup();
        return false;
    }
    return true;
}

// Only raises a flag. Closing the file, parsing and list changes wait for R_GeomStreamCompleteRead
// or a flush, so group records don't change in the middle of somebody else's walk.
void GeomStreamSet::GeomLoadedCallback(kesRequestState state, kesRequestID, void* userData)
{
    GeomStreamSet* set = (GeomStreamSet*)userData;
    if (state == KES_REQUEST_STATE_COMPLETED)
        set->doneLoading = true;
    else
        set->readFailed = true;
}

// Returns the set to the state of having no load at all. It may be called with the file already
// closed, as after a refused image, and then skips the close.
void GeomStreamSet::GiveUpLoadingGroup()
{
    if (curFileID != KES_FILE_ID_INVALID)
        kesCloseFile(curFileID);
    curFileID = KES_FILE_ID_INVALID;
    // A default-made iterator has no node, and the list's end is no record; neither may be moved
    // to the pool.
    if (curLoadingGroup.valid() && curLoadingGroup != loadedGroups.end())
        loadedGroups.move_to(&*curLoadingGroup, groupPool);
    curLoadingGroup = loadedGroups.end();
    curBufLoc = GEOMSTREAM_NONE;
    doneLoading = true;
    readFailed = false;
}

GeomStreamFileError GeomStreamSet::CheckHeaderAndFixup(const uint8_t* buf, uint32_t size, GeomStreamData data,
                                                       uint8_t* side, uint32_t sideSize,
                                                       GeomStreamParsedGroup* out)
{
    return R_GeomStreamParseFile(buf, size, getSurfLimits(data), side, sideSize, out);
}

// Used when an image has been copied to a new address. The records are built afresh there rather
// than patched, and the users are then pointed at the new ones.
void GeomStreamSet::ParseAndSetup(const uint8_t* image, uint32_t size, GeomStreamData data, uint8_t* side,
                                  uint32_t sideSize)
{
    GeomStreamParsedGroup parsed;
    const GeomStreamFileError error = CheckHeaderAndFixup(image, size, data, side, sideSize, &parsed);
    // The same bytes were accepted when the group was read, and every side range holds what its group's
    // first one did.
    assert(error == GEOMSTREAM_FILE_OK);
    if (error == GEOMSTREAM_FILE_OK)
        SetupLoadedGroups(parsed, data);
}

// The lock tells the two ends of a move apart: while the side buffer is being filled the group
// still counts as active, and after the move curDefragGroup goes on naming it. So an active group
// is moving only while the lock is set. A lock that begins at 0 is a real one; only
// GEOMSTREAM_NONE means no lock.
bool GeomStreamSet::R_GeomStreamIsMoving(const GeomStreamLoadedGroup& group) const
{
    if (s_whoseDefragBuffer != type || !curDefragGroup.valid() ||
        curDefragGroup.node() != &group.m_dlist_node)
        return false;
    return defragLockBegin != GEOMSTREAM_NONE || group.state != GEOMSTREAM_ACTIVE;
}

// Since the image ranges of two groups don't overlap, neither do their record ranges, and no
// separate allocator is needed for the side area.
uint8_t* GeomStreamSet::SideRangeOf(uint32_t bufOffset) const
{
    return streamSideBuf + (size_t)bufOffset * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE;
}

void GeomStreamSet::SetupGroupInMainBuffer(const GeomStreamLoadedGroup& group)
{
    ParseAndSetup(streamGeomBuf + group.bufOffset, group.size, group.data, SideRangeOf(group.bufOffset),
                  group.size * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE);
}

void GeomStreamSet::R_GeomStreamCompleteRead()
{
    if (curFileID == KES_FILE_ID_INVALID)
        return;
    if (readFailed)
    {
        // Given up, not refused: a failed read may well succeed later.
        GiveUpLoadingGroup();
        return;
    }
    if (!doneLoading)
        return;
    // Closed before the parse, so both outcomes below start from a set with no file open.
    kesCloseFile(curFileID);
    curFileID = KES_FILE_ID_INVALID;
    GeomStreamLoadedGroup& group = *curLoadingGroup;
    GeomStreamParsedGroup parsed;
    const GeomStreamFileError error = CheckHeaderAndFixup(
        streamGeomBuf + group.bufOffset, group.size, group.data, SideRangeOf(group.bufOffset),
        group.size * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE, &parsed);
    if (error != GEOMSTREAM_FILE_OK)
    {
        // The group's identity is read here, before its record goes back to the pool.
        RefuseGroup(group.data, error);
        GiveUpLoadingGroup();
        return;
    }
    SetupLoadedGroups(parsed, group.data);
    // Marked active only once its users are set up, because an active group may be picked for a
    // move.
    group.state = GEOMSTREAM_ACTIVE;
    curBufLoc = GEOMSTREAM_NONE;
    curLoadingGroup = loadedGroups.end();
}

// The ends are exclusive, so ranges that only touch don't overlap: 0 to 0x100 and 0x100 to 0x200
// give 0x100 > 0x100, which is false.
bool GeomStreamSet::IntervalsOverlap(uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1)
{
    return a0 < b1 && a1 > b0;
}

// Takes the first gap that is large enough. With one group from 0 to 0x20000 and the next at
// 0x50000, the gap is 0x30000, so a file of 0x28000 gets offset 0x20000 and is inserted before the
// second group, which keeps the list in offset order. On failure the offset is GEOMSTREAM_NONE and
// insertLoc is left untouched, so the offset has to be checked first.
void GeomStreamSet::R_GeomStreamFindLoadPosition(uint32_t fileSize, uint32_t& bufOffset,
                                                 GeomStreamGroupIter& insertLoc, const char*)
{
    if (groupPool.empty())
    {
        bufOffset = GEOMSTREAM_NONE;
        return;
    }
    const uint32_t bufSize = GetStreamBufSize();
    memoryAvailableLastAllocFail = 0;
    uint32_t lastEnd = 0;
    for (GeomStreamGroupIter it = loadedGroups.begin(); it != loadedGroups.end(); ++it)
    {
        const uint32_t spaceAvail = GroupStart(*it, bufSize) - lastEnd;
        // A gap that reaches into the range of a move is passed over even if it looks empty,
        // because the moved group is about to be written there.
        if (spaceAvail >= fileSize &&
            (defragLockBegin == GEOMSTREAM_NONE ||
             !IntervalsOverlap(lastEnd, it->bufOffset, defragLockBegin, defragLockEnd)))
        {
            bufOffset = lastEnd;
            insertLoc = it;
            lastAllocFailure = 0;
            return;
        }
        // Adds up the gaps passed over, so after a failure the total shows whether space was short
        // or merely scattered.
        memoryAvailableLastAllocFail += spaceAvail;
        lastEnd = it->bufOffset + it->size;
    }
    lastAllocFailure = fileSize;
    bufOffset = GEOMSTREAM_NONE;
}

uint32_t GeomStreamSet::R_GetPrevBufferPos(GeomStreamGroupIter group)
{
    dlist_node* prev = group.node()->m_prev;
    // The list is circular through its head, so the first group's predecessor is the head, which
    // is no record and has no size to read.
    if (prev == loadedGroups.end().node())
        return 0;
    const GeomStreamLoadedGroup* before = GeomStreamGroupList::Owner(prev);
    return before->bufOffset + before->size;
}

// Picks the first active group that doesn't start where its predecessor ends, so free space
// gathers towards the end of the buffer. A group that is loading, unloading or too large is
// stepped over, and the groups behind it are measured from its end.
GeomStreamGroupIter GeomStreamSet::R_FindDefragCandidate()
{
    uint32_t lastEnd = 0;
    for (GeomStreamGroupIter it = loadedGroups.begin(); it != loadedGroups.end(); ++it)
    {
        if (it->state == GEOMSTREAM_SENTINEL)
            break;
        // The side buffer holds one whole group: a larger one stays where it is.
        if (it->state == GEOMSTREAM_ACTIVE && it->bufOffset != lastEnd &&
            it->size <= GEOMSTREAM_DEFRAG_BUF_SIZE)
            return it;
        lastEnd = it->bufOffset + it->size;
    }
    return loadedGroups.end();
}

// Begins a move if the shared buffer is there and has no owner. From here on the other set can't
// start one until this move has drained.
void GeomStreamSet::MaybeStartDefrag()
{
    if (s_whoseDefragBuffer != GEOMSET_COUNT || !s_defragGeomBuf || !streamGeomBuf)
        return;
    const GeomStreamGroupIter candidate = R_FindDefragCandidate();
    if (candidate == loadedGroups.end())
        return;
    s_defragBufferGroup.state = GEOMSTREAM_DEFRAG;
    s_whoseDefragBuffer = type;
    curDefragGroup = candidate;
    DefragStartingGroup(&*candidate);
    // Each step is bounded to spread the cost: a group of 0x80000 bytes takes five steps of
    // 0x18000 and a last one of 0x8000. A small group finishes its copy in this same call.
    const uint32_t bytes = std::min(candidate->size, c_maxMemcpyPerFrame);
    memcpy_lockedcache(s_defragGeomBuf, streamGeomBuf + candidate->bufOffset, bytes);
    curDefragMemcpy = bytes;
    // The lock runs from the end of the previous group to the end of this one. For a group of
    // 0x40000 at 0x50000 behind one that ends at 0x20000, that is 0x20000 to 0x90000: both the
    // target and the place being left.
    defragLockBegin = R_GetPrevBufferPos(candidate);
    defragLockEnd = candidate->bufOffset + candidate->size;
    if (curDefragMemcpy == candidate->size)
        CopyToDefragBufferDone();
}

void GeomStreamSet::ContinueCopyToDefragBuffer()
{
    GeomStreamLoadedGroup& group = *curDefragGroup;
    const uint32_t bytes = std::min(group.size - curDefragMemcpy, c_maxMemcpyPerFrame);
    memcpy_lockedcache(s_defragGeomBuf + curDefragMemcpy, streamGeomBuf + group.bufOffset + curDefragMemcpy,
                       bytes);
    curDefragMemcpy += bytes;
    if (curDefragMemcpy == group.size)
        CopyToDefragBufferDone();
}

// Switches the users to the side copy, then holds the main range still. The next handling call
// only turns the first wait into the second, and the one after starts overwriting, which gives
// draws already queued from the old place time to finish.
void GeomStreamSet::CopyToDefragBufferDone()
{
    GeomStreamLoadedGroup& group = *curDefragGroup;
    s_defragBufferGroup.state = GEOMSTREAM_ACTIVE;
    group.state = GEOMSTREAM_DEFRAG_WAIT1;
    ParseAndSetup(s_defragGeomBuf, group.size, group.data, s_defragSideBuf, DEFRAG_SIDE_BUF_SIZE);
}

void GeomStreamSet::StartCopyToMainBuffer()
{
    GeomStreamLoadedGroup& group = *curDefragGroup;
    group.state = GEOMSTREAM_DEFRAG;
    // The target is the offset recorded when the move began, not the previous group's end now:
    // that group may have been unloaded since, and only the locked range has been kept free.
    group.bufOffset = defragLockBegin;
    const uint32_t bytes = std::min(group.size, c_maxMemcpyPerFrame);
    // Copying from the side buffer matters because the target can overlap the old place. Moving
    // 0x40000 bytes from 0x50000 to 0x20000 writes up to 0x60000, over the first part of the old
    // image.
    memcpy_lockedcache(streamGeomBuf + group.bufOffset, s_defragGeomBuf, bytes);
    curDefragMemcpy = bytes;
    if (curDefragMemcpy == group.size)
        CopyToMainBufferDone();
}

void GeomStreamSet::ContinueCopyToMainBuffer()
{
    GeomStreamLoadedGroup& group = *curDefragGroup;
    const uint32_t bytes = std::min(group.size - curDefragMemcpy, c_maxMemcpyPerFrame);
    memcpy_lockedcache(streamGeomBuf + group.bufOffset + curDefragMemcpy, s_defragGeomBuf + curDefragMemcpy,
                       bytes);
    curDefragMemcpy += bytes;
    if (curDefragMemcpy == group.size)
        CopyToMainBufferDone();
}

// The users go back to the main buffer and the side buffer starts its own two-step drain, since
// the pipe may still read the copy. Dropping the lock opens the vacated space behind the group to
// new loads.
void GeomStreamSet::CopyToMainBufferDone()
{
    GeomStreamLoadedGroup& group = *curDefragGroup;
    group.state = GEOMSTREAM_ACTIVE;
    DefragFinishingGroup(&group);
    s_defragBufferGroup.state = GEOMSTREAM_DEFRAG_WAIT1;
    SetupGroupInMainBuffer(group);
    defragLockBegin = GEOMSTREAM_NONE;
    defragLockEnd = GEOMSTREAM_NONE;
    curDefragMemcpy = GEOMSTREAM_NONE;
}

// Advances the one shared move by a single step. The state of the side buffer picks the phase, and
// while its copy is in use the state of the group itself picks the step within that phase.
void GeomStreamSet::R_GeomStreamHandleDefrag()
{
    if (s_defragBufferGroup.state == GEOMSTREAM_SENTINEL)
    {
        // A suspension takes effect only here, between moves, so a move under way runs to its end
        // first. Once done, no move starts until R_GeomStreamResumeDefrag clears the flag.
        if (s_suspendDefragRequested)
            s_suspendDefragDone = true;
        if (!s_suspendDefragDone)
            MaybeStartDefrag();
        return;
    }
    // Both sets may call this, but only the owner moves the state on; otherwise the waits would
    // run out twice as fast.
    if (s_whoseDefragBuffer != type)
        return;
    switch (s_defragBufferGroup.state)
    {
    case GEOMSTREAM_DEFRAG:
        ContinueCopyToDefragBuffer();
        break;
    case GEOMSTREAM_ACTIVE:
        switch (curDefragGroup->state)
        {
        case GEOMSTREAM_DEFRAG_WAIT1:
            curDefragGroup->state = GEOMSTREAM_DEFRAG_WAIT2;
            break;
        case GEOMSTREAM_DEFRAG_WAIT2:
            StartCopyToMainBuffer();
            break;
        case GEOMSTREAM_DEFRAG:
            ContinueCopyToMainBuffer();
            break;
        default:
            break;
        }
        break;
    case GEOMSTREAM_DEFRAG_WAIT1:
        s_defragBufferGroup.state = GEOMSTREAM_DEFRAG_WAIT2;
        break;
    case GEOMSTREAM_DEFRAG_WAIT2:
        s_defragBufferGroup.state = GEOMSTREAM_SENTINEL;
        s_whoseDefragBuffer = GEOMSET_COUNT;
        break;
    default:
        break;
    }
}

// Offset 0 is at the bottom of a bar 300 high. In a buffer of 0x100000 bytes, a group of 0x40000
// at 0x40000 spans from 250 down to 325. The red bar beside it shows the size of the last file
// that found no place, on the same scale.
void GeomStreamSet::R_GeomStreamDrawMemory()
{
    const float bufSize = (float)GetStreamBufSize();
    if (bufSize <= 0)
        return;
    const float x = 50.0f + 30.0f * (float)type;
    DrawBar(x - 2, 100, 14, 300, idle ? s_colorGreen : s_colorYellow);
    DrawBar(x, 100, 10, 300, s_colorWhite);
    for (const GeomStreamLoadedGroup& group : loadedGroups)
    {
        if (group.state == GEOMSTREAM_SENTINEL)
            break;
        const float top = 100.0f + 300.0f * (1.0f - (float)(group.bufOffset + group.size) / bufSize);
        const float bottom = 100.0f + 300.0f * (1.0f - (float)group.bufOffset / bufSize);
        DrawBar(x, top, 10, bottom - top, s_stateColors[group.state]);
    }
    if (lastAllocFailure)
    {
        const float top = 100.0f + 300.0f * (1.0f - (float)lastAllocFailure / bufSize);
        DrawBar(x + 15, top, 10, 400.0f - top, s_colorRed);
    }
}

// Only the value 2 draws. The stats setting or the debug state forces it, whatever the set's own
// setting says.
void GeomStreamSet::R_GeomStreamDebugDrawing()
{
    const dvar_s* level = type == GEOMSET_BSP ? r_geomStreamDebug : r_xGeomStreamDebug;
    int debug = level ? level->current.integer : 0;
    if ((cg_drawKesStats && cg_drawKesStats->current.enabled) || wiiDrawDebugState == 3)
        debug = 2;
    if (debug == 2)
        R_GeomStreamDrawMemory();
}

// ---- the free functions ----------------------------------------------------------------------------

void R_GeomStreamInit()
{
    for (GeomStreamSet* set : s_geomSets)
        if (set)
            set->R_GeomStreamInitInternal();
    s_defragBufferGroup.state = GEOMSTREAM_SENTINEL;
}

void R_GeomStreamAllocateMemory()
{
    if (s_geomSets[GEOMSET_XMODEL])
        s_geomSets[GEOMSET_XMODEL]->R_GeomStreamAllocateMemoryInternal();
    if (s_geomSets[GEOMSET_BSP])
        s_geomSets[GEOMSET_BSP]->R_GeomStreamAllocateMemoryInternal();
    // Comes last because the move buffer is taken only when the world set already holds its stream
    // buffer.
    R_GeomStreamResumeDefrag();
}

void R_GeomStreamFreeMemory()
{
    // Memory goes back in the reverse of the order it was taken: the move buffer, then the world
    // set, then the model set.
    if (s_defragGeomBuf)
    {
        PMem_Free(DEFRAG_ALLOC_NAME, PHYS_ALLOC_HIGH);
        s_defragGeomBuf = nullptr;
        s_defragSideBuf = nullptr;
        s_defragBufferGroup.state = GEOMSTREAM_SENTINEL;
    }
    for (GeomStreamSet* set : s_geomSets)
        if (set)
            set->R_GeomStreamFreeMemoryInternal();
}

void R_GeomStreamSyncThenFlush()
{
    for (GeomStreamSet* set : s_geomSets)
        if (set)
            set->R_GeomStreamSyncThenFlushInternal();
}

void R_GeomStreamNotifyLevelRestart()
{
    COM_TRACE_CALL();
    for (GeomStreamSet* set : s_geomSets)
        if (set)
            set->R_GeomStreamNotifyLevelRestartInternal();
}

void R_GeomStreamUpdate(const float* viewPos, unsigned int frame)
{
    COM_TRACE_CALL();
    const float* pos = s_useFakeViewPos ? s_fakeViewPos : viewPos;
    for (GeomStreamSet* set : s_geomSets)
        if (set)
            set->Update(pos, frame);
}

// A set that isn't registered counts as idle; one that is has to say so itself, and starting a
// read clears its flag.
bool R_GeomStreamIdle()
{
    for (const GeomStreamSet* set : s_geomSets)
        if (set && !set->idle)
            return false;
    return true;
}

void R_GeomStreamSetFakeViewpos(const float* pos)
{
    // Copied, so the caller's array need not outlive the call. The position replaces the view for
    // every set until it is unset.
    s_fakeViewPos[0] = pos[0];
    s_fakeViewPos[1] = pos[1];
    s_fakeViewPos[2] = pos[2];
    s_useFakeViewPos = true;
}

void R_GeomStreamUnsetFakeViewpos()
{
    s_useFakeViewPos = false;
}

// The first call makes the request and later ones only report progress, so it can be polled. With
// finishNow, a move under way is driven to its end inside this call.
bool R_GeomStreamSuspendDefrag(bool finishNow)
{
    if (s_suspendDefragRequested)
        return s_suspendDefragDone;
    s_suspendDefragRequested = true;
    const GeomStreamSet* world = s_geomSets[GEOMSET_BSP];
    // Without the world's stream buffer no move buffer is set up either, so there is nothing to
    // wait for.
    if (!world || !world->streamGeomBuf)
    {
        s_suspendDefragDone = true;
        return true;
    }
    if (finishNow)
    {
        while (s_defragBufferGroup.state != GEOMSTREAM_SENTINEL && s_whoseDefragBuffer < GEOMSET_COUNT &&
               s_geomSets[s_whoseDefragBuffer])
            s_geomSets[s_whoseDefragBuffer]->R_GeomStreamHandleDefrag();
    }
    // With no move under way the side buffer can go at once, waited for or not: the save that asks only
    // once (a checkpoint's write, the console's copy to the flash) would otherwise find it still held.
    s_suspendDefragDone = s_defragBufferGroup.state == GEOMSTREAM_SENTINEL;
    return s_suspendDefragDone;
}

// More than a query: the first call after the suspension is done also frees the move buffer for
// others to use. Later calls find the pointer null and only report.
bool R_GeomStreamIsDefragSuspended()
{
    if (s_suspendDefragDone && s_defragGeomBuf)
    {
        PMem_Free(DEFRAG_ALLOC_NAME, PHYS_ALLOC_HIGH);
        s_defragGeomBuf = nullptr;
        s_defragSideBuf = nullptr;
        s_defragBufferGroup.state = GEOMSTREAM_SENTINEL;
    }
    return s_suspendDefragDone;
}

void R_GeomStreamResumeDefrag()
{
    // The flags are cleared before the early return, so moves start again even when the buffer was
    // never given up.
    s_suspendDefragRequested = false;
    s_suspendDefragDone = false;
    const GeomStreamSet* world = s_geomSets[GEOMSET_BSP];
    if (s_defragGeomBuf || !world || !world->streamGeomBuf)
        return;
    PMem_BeginAlloc(DEFRAG_ALLOC_NAME, PHYS_ALLOC_HIGH, TRACK_MISC);
    s_defragGeomBuf = (uint8_t*)PMem_AllocNamed(GEOMSTREAM_DEFRAG_BUF_SIZE, 32, PHYS_MEM2, PHYS_ALLOC_HIGH,
                                                "s_defragGeomBuf", TRACK_RENDERER_MISC);
    s_defragSideBuf = (uint8_t*)PMem_AllocNamed(DEFRAG_SIDE_BUF_SIZE, 32, PHYS_MEM2, PHYS_ALLOC_HIGH,
                                                "s_defragSideBuf", TRACK_RENDERER_MISC);
    PMem_EndAlloc(DEFRAG_ALLOC_NAME, PHYS_ALLOC_HIGH);
}
