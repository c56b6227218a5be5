// Animation sets, anim trees and the one pool of tree nodes that every tree shares. Nodes are linked by
// 16-bit indices; node 0 heads the free ring and stands for "none" everywhere.
#include "anim/xanim.h"
#include "anim/xanim_time.h"

#include "anim/anim.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/hunk.h"
#include "core/kx_glue.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <cstring>

namespace
{
// Keeps one fixed array of tree nodes for all trees, together with the code that builds the
// animation sets those trees play. A set is an array of entries: XAnimCreate makes leaves and
// XAnimBlend makes parents, then XAnimSetupSyncNodes spreads and checks the sync flags once the
// hierarchy stands. A tree holds the index of its root node, and its nodes are taken from the free
// ring by XAnimAllocInfoWithParent and given back by XAnimFreeInfo. Queries on a tree first turn
// an entry's index into a node with XAnimGetInfoIndex, and treat 0 as absent. XAnimInit must build
// the ring before a node can be taken.
alignas(32) XAnimInfo g_xAnimInfo[XANIM_INFO_COUNT];
bool g_disableLeakCheck;

// Holds the pool's critical section for one take or return of a node.
struct XAnimAllocLock
{
    // The section is left in the destructor, so it is held for exactly the scope of the object.
    // Copying is deleted because a second destructor would leave the section twice.
    XAnimAllocLock() { Sys_EnterCriticalSection(CRITSECT_ALLOC_XANIM); }
    ~XAnimAllocLock() { Sys_LeaveCriticalSection(CRITSECT_ALLOC_XANIM); }
    XAnimAllocLock(const XAnimAllocLock&) = delete;
    XAnimAllocLock& operator=(const XAnimAllocLock&) = delete;
};

const XAnimEntry* XAnim_Entry(const XAnim_s* anims, unsigned int animIndex)
{
    return &anims->entries[animIndex];
}

// The asset a leaf plays; null for a blend node, whose union holds its children instead, so that the
// queries scripts make of any entry answer "none" for a blend node.
const XAnimParts* XAnim_LeafParts(const XAnim_s* anims, unsigned int animIndex)
{
    const XAnimEntry* anim = XAnim_Entry(anims, animIndex);
    return IsLeafNode(anim) ? anim->parts : nullptr;
}

// Levels from a node down to its first leaf, following first children.
int XAnim_LevelsToLeaf(const XAnim_s* anims, unsigned int animIndex)
{
    int levels = 0;
    while (!IsLeafNode(XAnim_Entry(anims, animIndex)))
    {
        animIndex = anims->entries[animIndex].animParent.children;
        ++levels;
    }
    return levels;
}

// Works down from a sync root: stamps the root's kind of sync on the blend nodes below it and
// checks that the leaves agree. A group shares one kind of movement, so looping and nonlooping
// leaves cannot be mixed in it.
void XAnimFillInSyncNodes_r(XAnim_s* anims, unsigned int animIndex, bool bLoop)
{
    XAnimEntry* anim = &anims->entries[animIndex];
    if (IsLeafNode(anim))
    {
        if (anim->parts->bLoop == bLoop)
            return;
        // A leaf whose asset is only the database's default need not stop the load: the void_loop
        // asset takes its place in the entry. That asset must itself be real, or there is nothing
        // left to fall back on.
        if (XAnimIsDefaultParts(anim->parts))
        {
            XAnimParts* voidLoop = DB_FindXAssetHeader(ASSET_TYPE_XANIMPARTS, "void_loop", true, -1).parts;
            if (!voidLoop || XAnimIsDefaultParts(voidLoop))
                Com_Error(ERR_DROP,
                          "\x15"
                          "Cannot find 'xanim/%s'.\nThis is a default xanim file that you should have.\n",
                          "void_loop");
            anim->parts = voidLoop;
            return;
        }
        Com_Error(ERR_DROP,
                  bLoop ? "\x15"
                          "animation '%s' in '%s' cannot be sync looping and nonlooping"
                        : "\x15"
                          "animation '%s' in '%s' cannot be sync nonlooping and looping",
                  XAnimGetAnimDebugName(anims, animIndex), anims->debugName ? anims->debugName : "");
    }
    // Only a sync root may carry the flags before this pass. A flag already present here means
    // that a second sync group was specified inside the first. The message names the node by its
    // distance from its first leaf, since a blend node may have no name of its own.
    if (anim->animParent.flags & (XANIM_FLAG_LOOPSYNC | XANIM_FLAG_NONLOOPSYNC))
        Com_Error(ERR_DROP,
                  "\x15"
                  "duplicate specification of animation sync in '%s', %d nodes above '%s'",
                  anims->debugName ? anims->debugName : "", XAnim_LevelsToLeaf(anims, animIndex),
                  XAnimGetAnimDebugName(anims, animIndex));
    anim->animParent.flags |= bLoop ? XANIM_FLAG_LOOPSYNC : XANIM_FLAG_NONLOOPSYNC;
    for (unsigned int i = 0; i < anim->numAnims; ++i)
        XAnimFillInSyncNodes_r(anims, anim->animParent.children + i, bLoop);
}

// Looks for the topmost node with a sync flag on each path. Below it the search ends and
// XAnimFillInSyncNodes_r takes over. Run this once per set: a second run would meet the flags
// stamped by the first and report a duplicate wherever a sync root has a blend node under it.
void XAnimSetupSyncNodes_r(XAnim_s* anims, unsigned int animIndex)
{
    XAnimEntry* anim = &anims->entries[animIndex];
    if (IsLeafNode(anim))
        return;
    unsigned int sync = anim->animParent.flags & (XANIM_FLAG_LOOPSYNC | XANIM_FLAG_NONLOOPSYNC);
    if (!sync)
    {
        for (unsigned int i = 0; i < anim->numAnims; ++i)
            XAnimSetupSyncNodes_r(anims, anim->animParent.children + i);
        return;
    }
    if (sync == (XANIM_FLAG_LOOPSYNC | XANIM_FLAG_NONLOOPSYNC))
        Com_Error(ERR_DROP, "\x15"
                            "animation cannot be sync looping and sync nonlooping");
    anim->animParent.flags |= XANIM_FLAG_SYNC_ROOT;
    for (unsigned int i = 0; i < anim->numAnims; ++i)
        XAnimFillInSyncNodes_r(anims, anim->animParent.children + i, sync == XANIM_FLAG_LOOPSYNC);
}

// Searches depth first and returns the first node that plays the entry, or 0 when the subtree has
// none.
unsigned int XAnimGetInfoIndex_r(const XAnimTree_s* tree, unsigned int animIndex, unsigned int infoIndex)
{
    const XAnimInfo* info = &g_xAnimInfo[infoIndex];
    if (info->animIndex == animIndex)
        return infoIndex;
    // Starts at -1, which no 16-bit entry index equals, so the first child is not skipped.
    // Siblings are sorted by entry, so comparing with the last one is enough: for children playing
    // 4, 4, 7 the second 4 is passed over and 7 is still searched.
    int lastAnimIndex = -1;
    for (unsigned int child = info->children; child; child = g_xAnimInfo[child].next)
    {
        // Older copies of an entry follow its newest node: only the first is searched.
        if ((int)g_xAnimInfo[child].animIndex == lastAnimIndex)
            continue;
        lastAnimIndex = g_xAnimInfo[child].animIndex;
        unsigned int found = XAnimGetInfoIndex_r(tree, animIndex, child);
        if (found)
            return found;
    }
    return 0;
}
} // namespace

void XAnimInit()
{
    COM_TRACE_CALL();
    // Links the whole array into a ring in index order, with node 0 between the last node and node
    // 1. Nothing that nodes held before is released here, so no tree may still own nodes when this
    // runs.
    for (int i = 0; i < XANIM_INFO_COUNT; ++i)
    {
        g_xAnimInfo[i].prev = (uint16_t)((i + XANIM_INFO_COUNT - 1) % XANIM_INFO_COUNT);
        g_xAnimInfo[i].next = (uint16_t)((i + 1) % XANIM_INFO_COUNT);
    }
    // Node 0 is not handed out, so its state stays zero: an index that means "none" reads as no
    // weight and time 0.
    std::memset(&g_xAnimInfo[0].state, 0, sizeof(g_xAnimInfo[0].state));
    XAnimResetEndNotetrackName();
}

void XAnimShutdown()
{
    XAnimReleaseEndNotetrackName();
}

bool XAnimIsDefaultParts(const XAnimParts* parts)
{
    return parts && parts->name && DB_HasLoadedDefault(ASSET_TYPE_XANIMPARTS) &&
           DB_IsXAssetDefault(ASSET_TYPE_XANIMPARTS, parts->name);
}

void XAnimFreeList(XAnim_s* anims)
{
    // Debug names live in the hunk's debug memory, which this build never enables: no set has any to
    // release.
}

XAnim_s* XAnimCreateAnims(const char* name, int size, XAnimAlloc alloc)
{
    // Counts from the offset of the entries, so the length the struct declares for that array does
    // not matter. The clearing below makes every entry a leaf without an asset (numAnims 0, parts
    // null) and with parent 0. An entry must go through XAnimCreate or XAnimBlend before queries
    // read its asset or children.
    int bytes = (int)(offsetof(XAnim_s, entries) + sizeof(XAnimEntry) * size);
    XAnim_s* anims = (XAnim_s*)alloc(bytes);
    std::memset(anims, 0, bytes);
    anims->size = (unsigned int)size;
    if (Hunk_DataOnHunk(anims))
        Hunk_AddData(FILEDATA_ANIM_LIST, anims, alloc);
    return anims;
}

void XAnimCreate(XAnim_s* anims, unsigned int animIndex, const char* name)
{
    XAnimEntry* anim = &anims->entries[animIndex];
    anim->bCreated = 1;
    // No children is what marks a leaf, and it tells the rest of the code to read the union as
    // parts.
    anim->numAnims = 0;
    anim->parts = DB_FindXAssetHeader(ASSET_TYPE_XANIMPARTS, name, true, -1).parts;
}

// Children are stored as a first index and a count, so they must lie next to each other: children
// 5 and numAnims 3 mean entries 5, 6 and 7. Each of them gets its parent link here.
void XAnimBlend(XAnim_s* anims, unsigned int animIndex, const char* name, unsigned int children,
                unsigned int numAnims, unsigned int flags)
{
    XAnimEntry* anim = &anims->entries[animIndex];
    anim->numAnims = (uint16_t)numAnims;
    anim->animParent.flags = (uint16_t)flags;
    anim->animParent.children = (uint16_t)children;
    for (unsigned int i = 0; i < numAnims; ++i)
        anims->entries[children + i].parent = (uint16_t)animIndex;
    if (!(flags & XANIM_FLAG_ADDITIVE))
        return;
    // Walks the parent links towards the root. Those links are written by the parents' own
    // XAnimBlend calls, so parents must be blended before their children for this check to see
    // them.
    for (unsigned int up = anim->parent; up; up = anims->entries[up].parent)
        if (IsNodeAdditive(&anims->entries[up]))
            Com_Error(ERR_DROP, "\x15"
                                "Do not nest additives");
}

void XAnimSetupSyncNodes(XAnim_s* anims)
{
    XAnimSetupSyncNodes_r(anims, 0);
}

void XAnimDisableLeakCheck()
{
    g_disableLeakCheck = true;
}

unsigned int XAnimGetNumChildren(const XAnim_s* anims, unsigned int animIndex)
{
    return anims->entries[animIndex].numAnims;
}

// The index is not compared with the count: childIndex must be below XAnimGetNumChildren, and the
// entry must be a blend node.
unsigned int XAnimGetChildAt(const XAnim_s* anims, unsigned int animIndex, unsigned int childIndex)
{
    return anims->entries[animIndex].animParent.children + childIndex;
}

bool IsLeafNode(const XAnimEntry* anim)
{
    return anim->numAnims == 0;
}

bool XAnimIsLeafNode(const XAnim_s* anims, unsigned int animIndex)
{
    return IsLeafNode(&anims->entries[animIndex]);
}

bool XAnimIsPrimitive(const XAnim_s* anims, unsigned int animIndex)
{
    return IsLeafNode(&anims->entries[animIndex]);
}

bool IsNodeAdditive(const XAnimEntry* anim)
{
    // The leaf test comes first because flags share storage with the asset pointer: on a leaf they
    // would be bits of that pointer.
    return !IsLeafNode(anim) && (anim->animParent.flags & XANIM_FLAG_ADDITIVE);
}

// A blend node has a position only when it carries a sync flag, either its own or one stamped by
// XAnimFillInSyncNodes_r. Nodes inside a group therefore answer correctly only after
// XAnimSetupSyncNodes.
bool XAnimHasTime(const XAnim_s* anims, unsigned int animIndex)
{
    const XAnimEntry* anim = &anims->entries[animIndex];
    return IsLeafNode(anim) || (anim->animParent.flags & (XANIM_FLAG_LOOPSYNC | XANIM_FLAG_NONLOOPSYNC));
}

bool XAnimIsLooped(const XAnim_s* anims, unsigned int animIndex)
{
    const XAnimEntry* anim = &anims->entries[animIndex];
    return IsLeafNode(anim) ? anim->parts->bLoop : (anim->animParent.flags & XANIM_FLAG_LOOPSYNC) != 0;
}

// Length in seconds, for leaves only, since parts is read without a leaf test. 45 frames at a
// framerate of 30 give 1.5.
float XAnimGetLength(const XAnim_s* anims, unsigned int animIndex)
{
    const XAnimParts* parts = anims->entries[animIndex].parts;
    return (float)parts->numframes / parts->framerate;
}

int XAnimGetFrameCount(const XAnim_s* anims, unsigned int animIndex)
{
    return anims->entries[animIndex].parts->numframes;
}

int XAnimGetLengthMsec(const XAnim_s* anims, unsigned int animIndex)
{
    // The fraction of a millisecond is cut off, not rounded: 10 frames at 30 per second give 333.
    return (int)(XAnimGetLength(anims, animIndex) * 1000.0f);
}

const char* XAnimGetAnimName(const XAnim_s* anims, unsigned int animIndex)
{
    const XAnimEntry* anim = &anims->entries[animIndex];
    return IsLeafNode(anim) ? anim->parts->name : "";
}

// Picks the best name at hand: the set's debug name, else the asset's name for a leaf, else the
// entry's index as text, such as "12" for blend entry 12.
const char* XAnimGetAnimDebugName(const XAnim_s* anims, unsigned int animIndex)
{
    const XAnimEntry* anim = &anims->entries[animIndex];
    if (anims->debugAnimNames)
    {
        if (IsLeafNode(anim) && XAnimIsDefaultParts(anim->parts))
            return va("^3%s (missing)", anims->debugAnimNames[animIndex]);
        return anims->debugAnimNames[animIndex];
    }
    if (IsLeafNode(anim))
        return anim->parts->name;
    return va("%i", animIndex);
}

const char* XAnimGetAnimTreeDebugName(const XAnim_s* anims)
{
    return anims->debugName;
}

unsigned int XAnimGetAnimTreeSize(const XAnim_s* anims)
{
    return anims->size;
}

bool XAnimNotetrackExists(const XAnim_s* anims, unsigned int animIndex, unsigned int name)
{
    const XAnimParts* parts = XAnim_LeafParts(anims, animIndex);
    if (!parts)
        return false;
    for (int i = 0; i < parts->notifyCount; ++i)
        if (parts->notify[i].name == name)
            return true;
    return false;
}

void XAnimAddNotetrackTimesToScriptArray(const XAnim_s* anims, unsigned int animIndex, unsigned int name)
{
    const XAnimParts* parts = XAnim_LeafParts(anims, animIndex);
    if (!parts)
        return;
    // Goes through the whole list instead of stopping at the first match, so a notetrack that
    // occurs twice adds two elements, in the order of the asset's list.
    for (int i = 0; i < parts->notifyCount; ++i)
    {
        if (parts->notify[i].name != name)
            continue;
        Scr_AddFloat(parts->notify[i].time, SCRIPTINSTANCE_SERVER);
        Scr_AddArray(SCRIPTINSTANCE_SERVER);
    }
}

uint8_t XAnimGetAssetType(const XAnimTree_s* tree, unsigned int animIndex)
{
    const XAnimParts* parts = XAnim_LeafParts(tree->anims, animIndex);
    return parts ? parts->assetType : 0;
}

unsigned int XAnimTreeSize()
{
    return 8;
}

XAnimTree_s* XAnimCreateTree(XAnim_s* anims, XAnimAlloc alloc)
{
    XAnimTree_s* tree = (XAnimTree_s*)alloc(sizeof(XAnimTree_s));
    std::memset(tree, 0, sizeof(*tree));
    tree->anims = anims;
    return tree;
}

void XAnimFreeTree(XAnimTree_s* tree, XAnimFree freeFunc, int inst)
{
    // The nodes go back to the pool while the tree can still be read. Without a freeFunc the
    // tree's memory stays with its owner, and the tree is left empty.
    XAnimClearTree(tree);
    if (freeFunc)
        freeFunc(tree, (int)XAnimTreeSize(), inst);
}

// Freeing the root node frees everything below it. Because the root has no sibling, its unlinking
// leaves tree->children at 0, so clearing twice does no harm.
void XAnimClearTree(XAnimTree_s* tree)
{
    if (tree->children)
        XAnimFreeInfo(tree, tree->children);
}

XAnim_s* XAnimGetAnims(const XAnimTree_s* tree)
{
    return tree->anims;
}

XAnimInfo* GetAnimInfo(int infoIndex)
{
    return &g_xAnimInfo[infoIndex];
}

unsigned int XAnimGetInfoIndex(const XAnimTree_s* tree, unsigned int animIndex)
{
    if (!tree->children)
        return 0;
    return XAnimGetInfoIndex_r(tree, animIndex, tree->children);
}

// Takes a node from the pool and links it among the parent's children, which are kept sorted by
// entry index. The state and notify fields keep whatever the node last held until XAnimInitInfo is
// called.
unsigned int XAnimAllocInfoWithParent(XAnimTree_s* tree, unsigned int animToModel, unsigned int animIndex,
                                      unsigned int parentInfoIndex, int after)
{
    unsigned int infoIndex;
    {
        // The inner block ends the lock before the error below can be raised, so the error does
        // not leave the section held. Index 0 at the head of the ring means that the pool is
        // empty.
        XAnimAllocLock lock;
        infoIndex = g_xAnimInfo[0].next;
        if (infoIndex)
        {
            g_xAnimInfo[0].next = g_xAnimInfo[infoIndex].next;
            g_xAnimInfo[g_xAnimInfo[infoIndex].next].prev = 0;
        }
    }
    if (!infoIndex)
        Com_Error(ERR_DROP, "\x15"
                            "exceeded maximum number of anim info");

    // The after argument decides only where copies of the same entry go. Among siblings 3, 5, 5, 8
    // a new 5 goes between 3 and the first 5 when after is 0, and between the last 5 and 8
    // otherwise. XAnimGetInfoIndex_r finds the first copy, so this also decides which one queries
    // see. Without a parent there are no siblings to search, and the node becomes the root.
    unsigned int prev = 0;
    unsigned int next = parentInfoIndex ? g_xAnimInfo[parentInfoIndex].children : 0;
    while (next &&
           (after ? g_xAnimInfo[next].animIndex <= animIndex : g_xAnimInfo[next].animIndex < animIndex))
    {
        prev = next;
        next = g_xAnimInfo[next].next;
    }
    XAnimInfo* info = &g_xAnimInfo[infoIndex];
    info->prev = (uint16_t)prev;
    info->next = (uint16_t)next;
    info->animIndex = (uint16_t)animIndex;
    info->children = 0;
    info->parent = (uint16_t)parentInfoIndex;
    info->animToModel = (uint16_t)animToModel;
    const XAnimEntry* anim = &tree->anims->entries[animIndex];
    if (IsLeafNode(anim))
        info->parts = anim->parts;
    else
        info->animParent = anim->animParent;
    if (next)
        g_xAnimInfo[next].prev = (uint16_t)infoIndex;
    if (prev)
        g_xAnimInfo[prev].next = (uint16_t)infoIndex;
    else if (parentInfoIndex)
        g_xAnimInfo[parentInfoIndex].children = (uint16_t)infoIndex;
    else
        tree->children = (uint16_t)infoIndex;
    return infoIndex;
}

// Overwrites notifyName without giving back its string reference. A node that may hold one must go
// through XAnimClearServerNotify first.
void XAnimInitInfo(XAnimInfo* info)
{
    std::memset(&info->state, 0, sizeof(info->state));
    info->notifyName = 0;
    info->notifyIndex = -1;
    info->notifyChild = 0;
    info->notifyType = 0;
}

void XAnimClearServerNotify(XAnimInfo* info)
{
    if (info->notifyName)
        SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, info->notifyName);
    info->notifyName = 0;
    info->notifyIndex = -1;
}

// Frees a node with its subtree, unlinks it from its siblings and puts it at the head of the free
// ring, so it is the next one taken. The index must not be used afterwards.
void XAnimFreeInfo(XAnimTree_s* tree, unsigned int infoIndex)
{
    XAnimInfo* info = &g_xAnimInfo[infoIndex];
    if (info->animToModel)
    {
        const char* map = SL_ConvertToString(info->animToModel, SCRIPTINSTANCE_SERVER);
        // The map's record is its bone set, its count and one byte per bone (see the bone maps).
        unsigned int boneCount = (uint8_t)map[16];
        SL_RemoveRefToStringOfSize(SCRIPTINSTANCE_SERVER, info->animToModel, boneCount + 17);
        info->animToModel = 0;
    }
    else
    {
        // Ends because each call unlinks the child it frees, which moves info->children on to the
        // next sibling.
        while (info->children)
            XAnimFreeInfo(tree, info->children);
    }
    if (info->next)
        g_xAnimInfo[info->next].prev = info->prev;
    if (info->prev)
        g_xAnimInfo[info->prev].next = info->next;
    else if (info->parent)
        g_xAnimInfo[info->parent].children = info->next;
    else
        tree->children = info->next;
    XAnimClearServerNotify(info);
    info->prev = 0;
    // Held from here to the end of the function, for the ring alone. The sibling and parent links
    // above are changed outside it, so the lock does not protect one tree from use by two threads.
    XAnimAllocLock lock;
    info->next = g_xAnimInfo[0].next;
    g_xAnimInfo[g_xAnimInfo[0].next].prev = (uint16_t)infoIndex;
    g_xAnimInfo[0].next = (uint16_t)infoIndex;
}

// An entry without a node gives 0, the same as one standing at its start. XAnimGetWeight answers 0
// in that case too.
float XAnimGetTime(const XAnimTree_s* tree, unsigned int animIndex)
{
    unsigned int infoIndex = XAnimGetInfoIndex(tree, animIndex);
    return infoIndex ? g_xAnimInfo[infoIndex].state.currentAnimTime : 0.0f;
}

float XAnimGetWeight(const XAnimTree_s* tree, unsigned int animIndex)
{
    unsigned int infoIndex = XAnimGetInfoIndex(tree, animIndex);
    return infoIndex ? g_xAnimInfo[infoIndex].state.weight : 0.0f;
}

bool XAnimHasFinished(const XAnimTree_s* tree, unsigned int animIndex)
{
    unsigned int infoIndex = XAnimGetInfoIndex(tree, animIndex);
    if (!infoIndex)
        return true;
    const XAnimState& s = g_xAnimInfo[infoIndex].state;
    // A position behind the old one means a loop wrapped, as from 0.9 to 0.1. The cycle count
    // catches a step of more than a full loop, as from 0.2 to 0.3 one cycle later, and exactly 1.0
    // is the end of an animation that does not loop. An entry without a node counts as finished.
    return s.currentAnimTime < s.oldTime || s.currentAnimTime == 1.0f || s.cycleCount > s.oldCycleCount;
}
