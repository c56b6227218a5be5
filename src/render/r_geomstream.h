// The geometry stream sets: fixed stream buffers that group files are read into while the camera is
// near them, first-fit placement, the two-update unload, the incremental move of groups towards the start
// of the buffer through one shared side buffer, flushes, the suspension of moves around the save buffer,
// the debug bars, and the free functions the rest of the engine drives both sets through.
#pragma once

#include "platform/kes/kes.h"
#include "render/r_geomstream_file.h"

#include <cstddef>
#include <cstdint>

struct XModel;

enum GeomSetType
{
    GEOMSET_BSP = 0,
    GEOMSET_XMODEL = 1,
    GEOMSET_COUNT = 2,
};

enum GeomStreamLoadedGroupState
{
    GEOMSTREAM_ACTIVE = 0,
    GEOMSTREAM_LOADING = 1,
    GEOMSTREAM_UNLOADING_WAIT = 2,
    GEOMSTREAM_UNLOADING = 3,
    GEOMSTREAM_DEFRAG_WAIT1 = 4,
    GEOMSTREAM_DEFRAG_WAIT2 = 5,
    GEOMSTREAM_DEFRAG = 6,
    GEOMSTREAM_EXTERNAL_ALLOC = 7,
    GEOMSTREAM_SENTINEL = 8,
};

// What a group is: a world stream group's index or the model whose streamed levels it holds. Native
// width: the model view is a pointer, so the word is 64 bits; a group index leaves the high half 0.
union GeomStreamData
{
    uint32_t groupIndex;
    XModel* xmodel;
    uint64_t bits; // compares and clears both views at once
};
static_assert(sizeof(GeomStreamData) == 8);

inline GeomStreamData GeomStreamData_Group(uint32_t groupIndex)
{
    GeomStreamData data;
    data.bits = 0;
    data.groupIndex = groupIndex;
    return data;
}

inline GeomStreamData GeomStreamData_Model(XModel* model)
{
    GeomStreamData data;
    data.bits = 0;
    data.xmodel = model;
    return data;
}

struct dlist_node
{
    dlist_node* m_next;
    dlist_node* m_prev;
};

struct GeomStreamLoadedGroup
{
    uint32_t bufOffset; // in its set's stream buffer; 0xFFFFFFFF for the sentinel
    uint32_t size;      // bytes, as the opened file reported
    GeomStreamData data;
    GeomStreamLoadedGroupState state;
    dlist_node m_dlist_node;
};

// An intrusive doubly linked list over records that live in a pool array, with its element count. The
// list head is a node of its own, so an empty list links to itself. Its iterator carries the current
// node and that node's successor, so a walk may unlink the current record.
template <typename T> class reserved_dlist
{
  public:
    class iterator
    {
      public:
        iterator() = default;
        iterator(dlist_node* node) : m_node(node), m_next(node ? node->m_next : nullptr) {}
        T& operator*() const { return *Owner(m_node); }
        T* operator->() const { return Owner(m_node); }
        iterator& operator++()
        {
            m_node = m_next;
            m_next = m_node->m_next;
            return *this;
        }
        bool operator==(const iterator& other) const { return m_node == other.m_node; }
        bool operator!=(const iterator& other) const { return m_node != other.m_node; }
        dlist_node* node() const { return m_node; }
        bool valid() const { return m_node != nullptr; }

      private:
        dlist_node* m_node = nullptr;
        dlist_node* m_next = nullptr;
    };

    reserved_dlist() { clear(); }
    reserved_dlist(const reserved_dlist&) = delete;
    reserved_dlist& operator=(const reserved_dlist&) = delete;

    // Forgets every record (they stay where they are in their pool).
    void clear()
    {
        m_head.m_next = &m_head;
        m_head.m_prev = &m_head;
        m_size = 0;
    }
    bool empty() const { return m_size == 0; }
    uint32_t size() const { return m_size; }
    iterator begin() { return iterator(m_head.m_next); }
    iterator end() { return iterator(&m_head); }
    T& front() { return *Owner(m_head.m_next); }
    T& back() { return *Owner(m_head.m_prev); }

    void push_back(T* item) { insert(end(), item); }
    // Links item before pos.
    void insert(iterator pos, T* item)
    {
        dlist_node* at = pos.node();
        dlist_node* node = &item->m_dlist_node;
        node->m_next = at;
        node->m_prev = at->m_prev;
        at->m_prev->m_next = node;
        at->m_prev = node;
        ++m_size;
    }
    void erase(T* item)
    {
        dlist_node* node = &item->m_dlist_node;
        node->m_prev->m_next = node->m_next;
        node->m_next->m_prev = node->m_prev;
        node->m_next = nullptr;
        node->m_prev = nullptr;
        --m_size;
    }
    T* pop_back()
    {
        T* item = &back();
        erase(item);
        return item;
    }
    // Unlinks item from this list and appends it at the end of other.
    void move_to(T* item, reserved_dlist& other)
    {
        erase(item);
        other.push_back(item);
    }

    static T* Owner(dlist_node* node) { return (T*)((uint8_t*)node - offsetof(T, m_dlist_node)); }

  private:
    dlist_node m_head;
    uint32_t m_size;
};

using GeomStreamGroupList = reserved_dlist<GeomStreamLoadedGroup>;
using GeomStreamGroupIter = GeomStreamGroupList::iterator;

// Records per set: one of them is the sentinel, so at most 127 groups are in a buffer at once.
constexpr int GEOMSTREAM_POOL_COUNT = 128;
constexpr uint32_t GEOMSTREAM_NONE = 0xFFFFFFFF;
// The side buffer holds one whole group while it moves; a larger group is never moved.
constexpr uint32_t GEOMSTREAM_DEFRAG_BUF_SIZE = 0x80000;
// The most one step of a move copies in either direction.
constexpr uint32_t c_maxMemcpyPerFrame = 0x18000;

class GeomStreamSet
{
  public:
    // Takes its place in s_geomSets (a pointer store into a table that is zero before any constructor
    // runs; nothing is allocated); the destructor gives the place back to the set it displaced.
    explicit GeomStreamSet(GeomSetType setType);
    GeomStreamSet(const GeomStreamSet&) = delete;
    GeomStreamSet& operator=(const GeomStreamSet&) = delete;
    virtual ~GeomStreamSet();

    virtual uint32_t GetStreamBufSize() = 0;
    // True: nothing to load now.
    virtual bool Update(const float* viewPos, unsigned int frame) = 0;
    virtual GeomStreamLoadedGroup* getPoolArray() = 0;
    virtual const char* getFilename(GeomStreamData data) = 0;
    virtual uint32_t getFileSize(GeomStreamData data) = 0;
    virtual const char* getMemoryAllocName() = 0;
    virtual const char* getFileExt() = 0;
    virtual void R_GeomStreamAllocateMemoryInternal();
    virtual void R_GeomStreamFreeMemoryInternal();
    virtual void R_GeomStreamSyncThenFlushInternal();
    virtual void R_GeomStreamNotifyLevelRestartInternal() {}
    // Points the group's geometry users at its parsed records (which point into its image).
    virtual void SetupLoadedGroups(const GeomStreamParsedGroup& parsed, GeomStreamData data) = 0;
    virtual void DefragStartingGroup(const GeomStreamLoadedGroup*) {}
    virtual void DefragFinishingGroup(const GeomStreamLoadedGroup*) {}
    virtual bool DefragOkToCopyToMainBuffer(const GeomStreamLoadedGroup*) { return true; }
    virtual bool DefragOkToDefrag(const GeomStreamLoadedGroup*) { return true; }
    // The surfaces a group may name and their pool counts, for the reader's checks.
    virtual GeomStreamSurfLimits getSurfLimits(GeomStreamData data) = 0;

    // Fills the pool and places the sentinel (renderer start-up).
    void R_GeomStreamInitInternal();
    // Opens the group's file ("%s/%s.%s" under the map's base name, else "common_mp/%s.%s") and queues its
    // read into the buffer at bufLoc, its record linked before insertLoc. False when the set has no buffer,
    // when no file opens, when its size is not the recorded one or not whole 32-byte blocks, or when the
    // group was refused before (each refusal printed once).
    bool R_GeomStreamLoadFile(uint32_t bufLoc, GeomStreamData data, GeomStreamGroupIter loadedGroupInsertLoc);
    // Checks and parses the image at buf (the group's bytes, wherever they lie now) into side.
    GeomStreamFileError CheckHeaderAndFixup(const uint8_t* buf, uint32_t size, GeomStreamData data,
                                            uint8_t* side, uint32_t sideSize, GeomStreamParsedGroup* out);
    static bool IntervalsOverlap(uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1);
    void R_GeomStreamFindLoadPosition(uint32_t fileSize, uint32_t& bufOffset, GeomStreamGroupIter& insertLoc,
                                      const char* name);
    uint32_t R_GetPrevBufferPos(GeomStreamGroupIter group);
    GeomStreamGroupIter R_FindDefragCandidate();
    void MaybeStartDefrag();
    void ContinueCopyToDefragBuffer();
    void CopyToDefragBufferDone();
    void StartCopyToMainBuffer();
    void ContinueCopyToMainBuffer();
    void CopyToMainBufferDone();
    void R_GeomStreamHandleDefrag();
    void R_GeomStreamDrawMemory();
    void R_GeomStreamDebugDrawing();
    // The start of each Update: a completed read is closed, parsed and set up (active); a read that ended
    // otherwise, or an image the reader refuses, gives its group up (file closed, record back to the pool,
    // range free). A refused image's group is not read again until the set is flushed.
    void R_GeomStreamCompleteRead();
    // Whether the group is being moved (its copy under way, or drawn from the side buffer): an update leaves
    // it alone, neither unloading it nor counting its range free.
    bool R_GeomStreamIsMoving(const GeomStreamLoadedGroup& group) const;
    // Where the native records of a group at bufOffset begin: its range of the side area is its buffer
    // range times GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE.
    uint8_t* SideRangeOf(uint32_t bufOffset) const;
    // Parses the group's image where it now lies in the stream buffer and sets its users up.
    void SetupGroupInMainBuffer(const GeomStreamLoadedGroup& group);

    static void GeomLoadedCallback(kesRequestState state, kesRequestID requestID, void* userData);

    uint8_t* streamGeomBuf = nullptr;
    GeomStreamGroupList groupPool;
    GeomStreamGroupList loadedGroups;
    volatile bool doneLoading = true;
    uint32_t curBufLoc = GEOMSTREAM_NONE;
    uint32_t lastAllocFailure = 0;
    uint32_t memoryAvailableLastAllocFail = 0;
    uint32_t defragLockBegin = GEOMSTREAM_NONE;
    uint32_t defragLockEnd = GEOMSTREAM_NONE;
    uint32_t curDefragMemcpy = GEOMSTREAM_NONE;
    GeomStreamGroupIter curLoadingGroup;
    GeomStreamGroupIter curDefragGroup;
    kesFileID curFileID = KES_FILE_ID_INVALID;
    bool idle = false;
    GeomSetType type;
    // Native records of the groups in the buffer: GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE times the
    // buffer's size, allocated with it.
    uint8_t* streamSideBuf = nullptr;
    // The groups whose images the reader refused (or whose files have the wrong size), printed once and
    // treated as missing until the next flush or start-up.
    GeomStreamData refusedGroups[GEOMSTREAM_POOL_COUNT];
    uint32_t refusedGroupCount = 0;
    // Set by the completion callback when the read ended in any state but completed.
    volatile bool readFailed = false;

  private:
    void GiveUpLoadingGroup();
    void RefuseGroup(GeomStreamData data, GeomStreamFileError error);
    bool IsRefused(GeomStreamData data) const;
    void ParseAndSetup(const uint8_t* image, uint32_t size, GeomStreamData data, uint8_t* side,
                       uint32_t sideSize);

    GeomStreamSet* m_displaced = nullptr;
};

// The side buffer of moves, its native records, and its state (only the state of the record is used:
// GEOMSTREAM_SENTINEL free, GEOMSTREAM_DEFRAG being filled, GEOMSTREAM_ACTIVE a whole copy in use,
// GEOMSTREAM_DEFRAG_WAIT1 and WAIT2 draining).
extern uint8_t* s_defragGeomBuf;
extern uint8_t* s_defragSideBuf;
extern GeomStreamLoadedGroup s_defragBufferGroup;
extern int s_whoseDefragBuffer; // a GeomSetType, or 2 when nobody owns the side buffer
extern bool s_suspendDefragRequested;
extern bool s_suspendDefragDone;
extern float s_fakeViewPos[3];
extern bool s_useFakeViewPos;

// World set first, then the model set; a set's type is its index here. The derived sets register
// themselves at static initialisation.
extern GeomStreamSet* s_geomSets[GEOMSET_COUNT];

// True once the suspension is done (no move in progress and the side buffer free).
bool R_GeomStreamSuspendDefrag(bool finishNow);
bool R_GeomStreamIsDefragSuspended();
void R_GeomStreamResumeDefrag();

// Whether the world-geometry streamer holds its stream buffer, from which a block can be lent out (the
// map entity text is placed there then); its release.
bool R_GeomStreamExternalAllocAvailable();
void R_GeomStreamExternalDealloc();

// Once per rendered frame, from the main view's origin and the front end's frame count: the texture
// streamer's update, then the geometry streamers'.
void R_StreamUpdate(const float* viewPos, unsigned int frame);
void R_GeomStreamUpdate(const float* viewPos, unsigned int frame);

void R_GeomStreamInit();
void R_GeomStreamAllocateMemory();
void R_GeomStreamFreeMemory();
void R_GeomStreamSyncThenFlush();
void R_GeomStreamNotifyLevelRestart();
bool R_GeomStreamIdle();
void R_GeomStreamSetFakeViewpos(const float* pos);
void R_GeomStreamUnsetFakeViewpos();
