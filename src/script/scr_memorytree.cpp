// Script memory tree: a buddy allocator over each instance's node buffer.
//
// The free blocks of one size class form a tree that is at once a radix tree over node indices (the path
// from the root is fixed by the index) and a max-heap over a score of the index, so the root is always
// the block that the class hands out next. Free blocks carry their own links; nothing is allocated.
#include "script/scr_memorytree.h"

#include "core/com_print.h"
#include "core/kx_glue.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "script/scr_error.h"

#include <cstring>

constexpr int MEMORY_NODE_COUNT_SERVER = 1 << MEMORY_NODE_BITS_SERVER;
constexpr int MEMORY_NODE_COUNT_CLIENT = 1 << MEMORY_NODE_BITS_CLIENT;

scrMemTreeGlob_t* gScrMemTreeGlob;
scrMemTreePub_t gScrMemTreePub[SCRIPT_INSTANCE_MAX];

static MemoryNode* MT_AllocNodes(int count)
{
    return static_cast<MemoryNode*>(PMem_AllocNamed(count * sizeof(MemoryNode), 32, PHYS_MEM1,
                                                    PHYS_ALLOC_HIGH, "gScrMemTreeGlob", TRACK_SCRIPT));
}

// The records and both node buffers are permanent; taking the buffers here, with the records, keeps every
// permanent script allocation inside the start-up phase of physical memory.
void MT_StaticInit()
{
    if (gScrMemTreeGlob)
        return;
    gScrMemTreeGlob = static_cast<scrMemTreeGlob_t*>(
        PMem_AllocNamed(SCRIPT_INSTANCE_MAX * sizeof(scrMemTreeGlob_t), 32, PHYS_MEM1, PHYS_ALLOC_HIGH,
                        "gScrMemTreeGlob", TRACK_SCRIPT));
    gScrMemTreeGlob[SCRIPTINSTANCE_SERVER].nodes = MT_AllocNodes(MEMORY_NODE_COUNT_SERVER);
    gScrMemTreeGlob[SCRIPTINSTANCE_CLIENT].nodes = MT_AllocNodes(MEMORY_NODE_COUNT_CLIENT);
}

// Looked up rather than chosen: every allocation and release asks for both.
static constexpr int mt_nodeBits[SCRIPT_INSTANCE_MAX] = {MEMORY_NODE_BITS_SERVER, MEMORY_NODE_BITS_CLIENT};
static constexpr int mt_nodeCount[SCRIPT_INSTANCE_MAX] = {MEMORY_NODE_COUNT_SERVER, MEMORY_NODE_COUNT_CLIENT};

int MT_NodeBits(scriptInstance_t inst)
{
    return mt_nodeBits[inst];
}

static int MT_NodeCount(scriptInstance_t inst)
{
    return mt_nodeCount[inst];
}

namespace
{
// The byte tables are the same for every tree and every start: made once, copied in at each start.
struct MtBitTables
{
    uint8_t leftBits[256];
    uint8_t numBits[256];
    uint8_t logBits[256];
};

constexpr MtBitTables mt_bitTables = []
{
    MtBitTables t{};
    for (int v = 0; v < 256; ++v)
    {
        int ones = 0;
        for (int bits = v; bits; bits >>= 1)
            ones += bits & 1;
        t.numBits[v] = static_cast<uint8_t>(ones);

        int trailing = 8;
        while (trailing > 0 && (v & ((1 << trailing) - 1)))
            --trailing;
        t.leftBits[v] = static_cast<uint8_t>(trailing);

        int length = 0;
        for (int bits = v; bits; bits >>= 1)
            ++length;
        t.logBits[v] = static_cast<uint8_t>(length);
    }
    return t;
}();
} // namespace

void MT_InitBits(scriptInstance_t inst)
{
    scrMemTreeGlob_t* glob = &gScrMemTreeGlob[inst];
    memcpy(glob->leftBits, mt_bitTables.leftBits, sizeof(glob->leftBits));
    memcpy(glob->numBits, mt_bitTables.numBits, sizeof(glob->numBits));
    memcpy(glob->logBits, mt_bitTables.logBits, sizeof(glob->logBits));
}

int MT_GetSubTreeSize(scriptInstance_t inst, int nodeNum)
{
    if (!nodeNum)
        return 0;
    const MemoryNode& node = gScrMemTreeGlob[inst].nodes[nodeNum];
    return 1 + MT_GetSubTreeSize(inst, node.next) + MT_GetSubTreeSize(inst, node.prev);
}

void MT_DumpTree(scriptInstance_t inst)
{
    const scrMemTreeGlob_t* glob = &gScrMemTreeGlob[inst];
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "********************************\n");
    for (int size = 0; size <= MT_NodeBits(inst); ++size)
    {
        int count = MT_GetSubTreeSize(inst, glob->head[size]);
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "%d subtree has %d * %d = %d free buckets\n", size, count,
                   1 << size, count << size);
    }
    for (int line = 0; line < 3; ++line)
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "********************************\n");
}

void MT_Error(scriptInstance_t inst, const char* funcName, int numBytes)
{
    MT_DumpTree(inst);
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "%s: failed memory allocation of %d bytes for script usage\n",
               funcName, numBytes);
    if (Sys_GetThreadContext() == THREAD_CONTEXT_SERVER)
        Scr_TerminalError("failed memory allocation for script usage", inst);
    else
        Com_Error(ERR_DROP, PLAIN_TEXT "%s: failed allocation of %d bytes for script usage", funcName,
                  numBytes);
}

// The allocator's steps are written once over a record and its node count; the entry points below and
// the allocation and release paths share them. Most free trees hold no block or one, so each step does
// that case inline and leaves any walk to an out-of-line part: the paths stay short and keep few values
// live.
#define MT_INLINE static inline __attribute__((always_inline))
#define MT_OUTLINE static __attribute__((noinline))

// The bit length of the last node's offset in the run, as the byte tables give it (logBits of the low
// byte, or of the high byte plus 8): the same as 32 minus its leading zeros.
MT_INLINE int SizeClass(scriptInstance_t inst, int numBytes)
{
    if (numBytes >= MT_NodeCount(inst)) [[unlikely]]
    {
        MT_Error(inst, "MT_GetSize: max allocation exceeded", numBytes);
        return 0;
    }
    // One node holds up to 12 bytes; no request is for less than one node.
    if (numBytes <= 12)
        return 0;
    const unsigned int last = (static_cast<unsigned int>(numBytes) - 1) / 12;
    return 32 - __builtin_clz(last);
}

int MT_GetSize(scriptInstance_t inst, int numBytes)
{
    return SizeClass(inst, numBytes);
}

// The trailing zeros of the low 16 bits (16 when they are all zero) are what the leftBits table gives
// for the low byte, or 8 plus its value for the high byte when the low one is zero.
MT_INLINE int Score(int nodeCount, int num)
{
    int distance = nodeCount - num;
    int lo = distance & 0xFF;
    int hi = (distance >> 8) & 0xFF;
    int trailing = __builtin_ctz(static_cast<unsigned int>(distance) | 0x10000u);
    return distance - (mt_bitTables.numBits[lo] + mt_bitTables.numBits[hi]) + (1 << trailing);
}

int MT_GetScore(scriptInstance_t inst, int num)
{
    return Score(MT_NodeCount(inst), num);
}

namespace
{
// A place in a free tree: the link that holds the block there, with that position's pivot and level.
struct TreePosition
{
    uint16_t* link;
    int pivot;
    int level;
};
} // namespace

// Steps from the block at `pos` to its child on the side of `index`.
static void MT_StepDown(MemoryNode* nodes, TreePosition& pos, int index)
{
    MemoryNode& node = nodes[*pos.link];
    pos.level >>= 1;
    if (index < pos.pivot)
    {
        pos.link = &node.prev;
        pos.pivot -= pos.level;
    }
    else
    {
        pos.link = &node.next;
        pos.pivot += pos.level;
    }
}

MT_OUTLINE void AddNodeWalk(scrMemTreeGlob_t* glob, int nodeCount, int newNode, int size)
{
    MemoryNode* nodes = glob->nodes;
    TreePosition pos{&glob->head[size], 0, nodeCount};
    int newScore = Score(nodeCount, newNode);

    for (;;)
    {
        int there = *pos.link;
        if (!there)
        {
            *pos.link = static_cast<uint16_t>(newNode);
            nodes[newNode].prev = 0;
            nodes[newNode].next = 0;
            return;
        }
        if (Score(nodeCount, there) >= newScore)
        {
            MT_StepDown(nodes, pos, newNode);
            continue;
        }

        // The new block takes this place; the one it displaces sinks by its own index, displacing in
        // turn whatever holds the place it reaches.
        int placed = newNode;
        int displaced = there;
        for (;;)
        {
            nodes[placed].prev = nodes[displaced].prev;
            nodes[placed].next = nodes[displaced].next;
            *pos.link = static_cast<uint16_t>(placed);
            MT_StepDown(nodes, pos, displaced);
            int occupant = *pos.link;
            if (!occupant)
            {
                *pos.link = static_cast<uint16_t>(displaced);
                nodes[displaced].prev = 0;
                nodes[displaced].next = 0;
                return;
            }
            placed = displaced;
            displaced = occupant;
        }
    }
}

// An empty tree takes the block as its root, as the walk would.
MT_INLINE void AddNode(scrMemTreeGlob_t* glob, int nodeCount, int newNode, int size)
{
    uint16_t* head = &glob->head[size];
    if (!*head)
    {
        *head = static_cast<uint16_t>(newNode);
        MemoryNode& node = glob->nodes[newNode];
        node.prev = 0;
        node.next = 0;
        return;
    }
    AddNodeWalk(glob, nodeCount, newNode, size);
}

void MT_AddMemoryNode(scriptInstance_t inst, int newNode, int size)
{
    AddNode(&gScrMemTreeGlob[inst], MT_NodeCount(inst), newNode, size);
}

// Deletes the block held at `link`, promoting the better-scoring child into each emptied place.
MT_OUTLINE void DeleteAtWithChildren(const scrMemTreeGlob_t* glob, int nodeCount, uint16_t* link)
{
    MemoryNode* nodes = glob->nodes;
    int deleted = *link;
    int prev = nodes[deleted].prev;
    int next = nodes[deleted].next;
    for (;;)
    {
        bool fromPrev;
        if (!prev)
        {
            if (!next)
            {
                *link = 0;
                return;
            }
            fromPrev = false;
        }
        else if (!next)
            fromPrev = true;
        else
            fromPrev = Score(nodeCount, prev) >= Score(nodeCount, next);

        int promoted = fromPrev ? prev : next;
        int childPrev = nodes[promoted].prev;
        int childNext = nodes[promoted].next;
        *link = static_cast<uint16_t>(promoted);
        nodes[promoted].prev = static_cast<uint16_t>(prev);
        nodes[promoted].next = static_cast<uint16_t>(next);
        link = fromPrev ? &nodes[promoted].prev : &nodes[promoted].next;
        prev = childPrev;
        next = childNext;
    }
}

// A block with no children just leaves its place empty.
MT_INLINE void DeleteAt(const scrMemTreeGlob_t* glob, int nodeCount, uint16_t* link)
{
    const MemoryNode& node = glob->nodes[*link];
    if (!node.prev && !node.next)
    {
        *link = 0;
        return;
    }
    DeleteAtWithChildren(glob, nodeCount, link);
}

MT_OUTLINE bool RemoveNodeWalk(scrMemTreeGlob_t* glob, int nodeCount, int oldNode, int size)
{
    TreePosition pos{&glob->head[size], 0, nodeCount};
    for (;;)
    {
        int there = *pos.link;
        if (!there)
            return false;
        if (there == oldNode)
        {
            DeleteAt(glob, nodeCount, pos.link);
            return true;
        }
        if (oldNode == pos.pivot)
            return false;
        MT_StepDown(glob->nodes, pos, oldNode);
    }
}

// An empty tree or its root settles the search without a walk.
MT_INLINE bool RemoveNode(scrMemTreeGlob_t* glob, int nodeCount, int oldNode, int size)
{
    uint16_t* head = &glob->head[size];
    if (!*head)
        return false;
    if (*head == oldNode)
    {
        DeleteAt(glob, nodeCount, head);
        return true;
    }
    return RemoveNodeWalk(glob, nodeCount, oldNode, size);
}

bool MT_RemoveMemoryNode(scriptInstance_t inst, int oldNode, int size)
{
    return RemoveNode(&gScrMemTreeGlob[inst], MT_NodeCount(inst), oldNode, size);
}

void MT_RemoveHeadMemoryNode(scriptInstance_t inst, int size)
{
    scrMemTreeGlob_t* glob = &gScrMemTreeGlob[inst];
    DeleteAt(glob, MT_NodeCount(inst), &glob->head[size]);
}

void MT_Init(scriptInstance_t inst)
{
    Sys_EnterCriticalSection(CRITSECT_MEMORY_TREE);
    scrMemTreeGlob_t* glob = &gScrMemTreeGlob[inst];
    if (!glob->nodes)
        glob->nodes = MT_AllocNodes(MT_NodeCount(inst));
    gScrMemTreePub[inst].mt_buffer = reinterpret_cast<char*>(glob->nodes);
    MT_InitBits(inst);
    for (int size = 0; size <= MEMORY_NODE_BITS_MAX; ++size)
        glob->head[size] = 0;
    glob->nodes[0].prev = 0;
    glob->nodes[0].next = 0;
    for (int size = 0; size < MT_NodeBits(inst); ++size)
        MT_AddMemoryNode(inst, 1 << size, size);
    Sys_LeaveCriticalSection(CRITSECT_MEMORY_TREE);
}

unsigned int MT_AllocIndex(scriptInstance_t inst, int numBytes, int type)
{
    int size = SizeClass(inst, numBytes);
    scrMemTreeGlob_t* glob = &gScrMemTreeGlob[inst];
    const int bits = MT_NodeBits(inst);
    const int nodeCount = 1 << bits;

    Sys_EnterCriticalSection(CRITSECT_MEMORY_TREE);
    int found = size;
    while (found <= bits && !glob->head[found])
        ++found;
    if (found > bits)
    {
        Sys_LeaveCriticalSection(CRITSECT_MEMORY_TREE);
        MT_Error(inst, "MT_AllocIndex", numBytes);
        return 0;
    }
    unsigned int nodeNum = glob->head[found];
    DeleteAt(glob, nodeCount, &glob->head[found]);
    while (found > size)
    {
        --found;
        AddNode(glob, nodeCount, static_cast<int>(nodeNum + (1u << found)), found);
    }
    Sys_LeaveCriticalSection(CRITSECT_MEMORY_TREE);
    return nodeNum;
}

void MT_FreeIndex(scriptInstance_t inst, unsigned int nodeNum, int numBytes)
{
    int size = SizeClass(inst, numBytes);
    scrMemTreeGlob_t* glob = &gScrMemTreeGlob[inst];
    const int bits = MT_NodeBits(inst);
    const int nodeCount = 1 << bits;
    Sys_EnterCriticalSection(CRITSECT_MEMORY_TREE);
    while (size < bits && RemoveNode(glob, nodeCount, static_cast<int>(nodeNum ^ (1u << size)), size))
    {
        nodeNum &= ~(1u << size);
        ++size;
    }
    AddNode(glob, nodeCount, static_cast<int>(nodeNum), size);
    Sys_LeaveCriticalSection(CRITSECT_MEMORY_TREE);
}

void* MT_Alloc(int numBytes, int type, scriptInstance_t inst)
{
    uint16_t index = static_cast<uint16_t>(MT_AllocIndex(inst, numBytes, type));
    return gScrMemTreeGlob[inst].nodes + index;
}

void MT_Free(void* p, int numBytes, scriptInstance_t inst)
{
    auto index = static_cast<unsigned int>(static_cast<MemoryNode*>(p) - gScrMemTreeGlob[inst].nodes);
    MT_FreeIndex(inst, index, numBytes);
}

bool MT_Realloc(scriptInstance_t inst, int oldNumBytes, int newNumbytes)
{
    return MT_GetSize(inst, oldNumBytes) >= MT_GetSize(inst, newNumbytes);
}

#undef MT_INLINE
#undef MT_OUTLINE
