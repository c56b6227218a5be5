// The variable store: free lists, the child hash, sibling lists, reference counts and thread objects.
#include "script/scr_variable.h"

#include "core/call_trace.h"
#include "core/pmem.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_memorytree.h"
#include "script/scr_vm.h"

#include <cstdio>
#include <cstring>

// Keeps script values in one entry array per instance, split into a region for objects and a
// region for their children. A child has an id, which stays the same while it lives, and an index,
// which insertions and removals may change; links between children therefore name indexes, while
// parents and callers hold ids. Insertion hashes parent and name to a bucket and then links the
// siblings; removal detaches a child from its chain, frees its place and releases its value last.
// Stored counts of objects and run-time vectors are one less than their holders. Scr_InitVariables
// must run before the rest.
const char* const var_typename[VAR_COUNT] = {
    "undefined",
    "object",
    "string",
    "localized string",
    "vector",
    "float",
    "int",
    "codepos",
    "precodepos",
    "function",
    "stack",
    "animation",
    "developer codepos",
    "thread",
    "thread",
    "thread",
    "thread",
    "struct",
    "removed entity",
    "entity",
    "array",
    "removed thread",
};

scrVarGlob_t gScrVarGlob[SCRIPT_INSTANCE_MAX];
scrVarPub_t gScrVarPub[SCRIPT_INSTANCE_MAX];

namespace
{

using Entry = VariableValueInternal;

inline Entry* Parents(scriptInstance_t inst)
{
    return gScrVarGlob[inst].variableList + g_variableLayout[inst].parentBegin;
}
inline Entry* Children(scriptInstance_t inst)
{
    return gScrVarGlob[inst].variableList + g_variableLayout[inst].childBegin;
}
inline unsigned int Status(const Entry& e)
{
    return e.w & VAR_STAT_MASK;
}
inline unsigned int TypeOf(const Entry& e)
{
    return e.w & VAR_MASK;
}
inline unsigned int NameOf(const Entry& e)
{
    return e.w >> VAR_NAME_BITS;
}

// Only objects, strings and vectors hold references: the others (ints above all) skip the call.
inline __attribute__((always_inline)) void ReleaseHeldValue(scriptInstance_t inst, int type, VariableUnion u)
{
    if (type >= VAR_OBJECT && type <= VAR_VECTOR)
        RemoveRefToValue(inst, type, u);
}

// ---- free lists (R is a region, numbers are its local numbers) -------------------------------------

// Takes free index x out of its list, first giving it the id of the same number when that id is free
// elsewhere; returns the id now at x.
inline __attribute__((always_inline)) unsigned int TakeFreeIndex(Entry* R, unsigned int x)
{
    // If index 5 holds free id 9 while free id 5 sits at index 12, the swap puts id 5 at index 5
    // and id 9 at index 12. Ids at their own number let ChildIndex answer without hashing.
    unsigned int i = R[x].hash.id;
    if (i != x && Status(R[x]) == VAR_STAT_FREE)
    {
        const unsigned int y = R[x].v;
        const uint16_t linkOfX = R[i].u.next; // the link of index x, held by the id that sits there
        const uint16_t linkOfY = R[x].u.next;
        R[x].hash.id = static_cast<uint16_t>(x);
        R[x].v = static_cast<uint16_t>(x);
        R[y].hash.id = static_cast<uint16_t>(i);
        R[i].v = static_cast<uint16_t>(y);
        // Free links belong to the indexes but are stored with the ids, so they have to change
        // places when the ids do, or the list order would break.
        R[i].u.next = linkOfY;
        R[x].u.next = linkOfX;
        i = x;
    }
    const unsigned int prev = R[x].hash.u;
    const unsigned int next = R[i].u.next;
    // Entry 0 is the neighbour at both ends, so taking the first or last index needs no special
    // case: a next of 0 updates the tail in R[0].hash.u.
    R[R[prev].hash.id].u.next = static_cast<uint16_t>(next);
    R[next].hash.u = static_cast<uint16_t>(prev);
    return i;
}

// Unlinks free index y as it stands (the id sitting there keeps it).
void UnlinkFreeIndex(Entry* R, unsigned int y)
{
    // InsertChildAt uses this when it needs the id at y for the new child and the index y for the
    // child it moves out; the swap in TakeFreeIndex could put a different id there.
    const unsigned int prev = R[y].hash.u;
    const unsigned int next = R[R[y].hash.id].u.next;
    R[R[prev].hash.id].u.next = static_cast<uint16_t>(next);
    R[next].hash.u = static_cast<uint16_t>(prev);
}

// Takes the first free index; a full region is a terminal error.
unsigned int AllocIndex(scriptInstance_t inst, Entry* R, unsigned int* id)
{
    const unsigned int x = R[0].u.next;
    if (!x)
        Scr_TerminalError("exceeded maximum number of script variables", inst);
    *id = TakeFreeIndex(R, x);
    return x;
}

// Whether count indices are free in region R: the free list is walked no further than that.
bool HasFreeIndices(const Entry* R, unsigned int count)
{
    // A count of 0 succeeds without following a link; a list that is too short ends at 0 with
    // count still above zero.
    for (unsigned int x = R[0].u.next; count && x; x = R[R[x].hash.id].u.next)
        --count;
    return !count;
}

inline void ReleaseIndex(Entry* R, unsigned int id, unsigned int x)
{
    ScrVar_ReleaseIndex(R, id, x);
}

// ---- hash ------------------------------------------------------------------------------------------

inline unsigned int Bucket(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    return ScrVar_Bucket(inst, parentId, name);
}

inline __attribute__((always_inline)) unsigned int FindIndexInBucket(Entry* C, unsigned int name,
                                                                     unsigned int b)
{
    return ScrVar_FindIndexInBucket(C, name, b);
}

// Points the sibling neighbours of the child now at index to at that index.
void RelinkSiblings(Entry* C, unsigned int to)
{
    const unsigned int id = C[to].hash.id;
    const unsigned int prev = C[to].hash.u;
    if (prev)
        C[C[prev].hash.id].nextSibling = static_cast<uint16_t>(to);
    const unsigned int next = C[id].nextSibling;
    if (next)
        C[next].hash.u = static_cast<uint16_t>(to);
}

// Moves the child at index from to the unused index to, keeping its sibling list whole.
void MoveChild(Entry* C, unsigned int from, unsigned int to)
{
    // Copying hash brings the id and the previous-sibling link across; v, name and value belong to
    // the id and stay put. The parent needs no change, since it names its first and last child by
    // id. The caller has to repair the chain link that named the old index, or v of a detached
    // child.
    C[to].hash = C[from].hash;
    RelinkSiblings(C, to);
}

// The chain member whose link names index x, found by walking the chain from x.
unsigned int ChainPredecessor(Entry* C, unsigned int x)
{
    // Chains are rings of indexes, so the walk from x comes back to x; for a member alone in its
    // ring the result is x itself. It must run before the child at x is moved.
    unsigned int prev = x;
    for (unsigned int n = C[C[x].hash.id].v; n != x; n = C[C[n].hash.id].v)
        prev = n;
    return prev;
}

void AddKeyRef(scriptInstance_t inst, unsigned int name)
{
    // Names fall in ranges: string ids below nodeBase, then object ids shifted up by nodeBase, and
    // above them names such as int keys, which hold no reference.
    const VariableListLayout& l = g_variableLayout[inst];
    if (name < l.nodeBase)
        SL_AddRefToString(name, inst);
    else if (name < l.nodeBase + l.parentSize)
        AddRefToObject(inst, name - l.nodeBase);
}

void RemoveKeyRef(scriptInstance_t inst, unsigned int name)
{
    // Mirrors AddKeyRef range for range; dropping an object key can free that object and run its
    // clean-up.
    const VariableListLayout& l = g_variableLayout[inst];
    if (name < l.nodeBase)
        SL_RemoveRefToString(inst, name);
    else if (name < l.nodeBase + l.parentSize)
        RemoveRefToObject(inst, name - l.nodeBase);
}

// Inserts into bucket b, which is Bucket(inst, parentId, name).
inline __attribute__((always_inline)) unsigned int InsertChildAt(scriptInstance_t inst, unsigned int parentId,
                                                                 unsigned int name, unsigned int b)
{
    Entry* C = Children(inst);
    // The child now at index b decides the case: free, head of this bucket, chained in another
    // bucket, or detached.
    const unsigned int occupant = C[b].hash.id;
    const unsigned int st = Status(C[occupant]);
    unsigned int id;
    unsigned int index;
    unsigned int status;
    if (st == VAR_STAT_FREE)
    {
        id = TakeFreeIndex(C, b);
        index = b;
        status = VAR_STAT_HEAD;
        // The home was unused: v names the child's own index, which makes a ring of one.
        C[id].v = static_cast<uint16_t>(b);
    }
    else if (st == VAR_STAT_HEAD)
    {
        if (Status(C[b]) == VAR_STAT_FREE)
        {
            // Id b is free at index y, so the new child can have both id and index b. The old head
            // goes to y as second member, and its v needs no change, since it already leads round
            // the ring to b. With b = 5 and y = 9, a lone head had v = 5, and the ring becomes 5,
            // 9, 5.
            const unsigned int y = C[b].v;
            UnlinkFreeIndex(C, y);
            MoveChild(C, b, y);
            C[occupant].w = (C[occupant].w & ~VAR_STAT_MASK) | VAR_STAT_CHAINED;
            id = b;
            index = b;
            C[b].hash.id = static_cast<uint16_t>(b);
            C[b].v = static_cast<uint16_t>(y);
            status = VAR_STAT_HEAD;
        }
        else
        {
            // The new child goes to a spare index directly behind the head, so no walk round the
            // ring is needed.
            index = AllocIndex(inst, C, &id);
            status = VAR_STAT_CHAINED;
            C[id].v = C[occupant].v;
            C[occupant].v = static_cast<uint16_t>(index);
        }
    }
    else
    {
        // The occupant does not belong to bucket b and has to make room, because a chain's head
        // must sit at the index of its own bucket.
        unsigned int y;
        if (Status(C[b]) == VAR_STAT_FREE)
        {
            y = C[b].v;
            UnlinkFreeIndex(C, y);
            id = b;
        }
        else
        {
            y = AllocIndex(inst, C, &id);
        }
        // The ring is repaired first, because ChainPredecessor reads the occupant through index b,
        // which changes hands below. A detached occupant is in no ring and just records its new
        // index in v.
        if (st == VAR_STAT_CHAINED)
            C[C[ChainPredecessor(C, b)].hash.id].v = static_cast<uint16_t>(y);
        else
            C[occupant].v = static_cast<uint16_t>(y);
        MoveChild(C, b, y);
        C[b].hash.id = static_cast<uint16_t>(id);
        C[id].v = static_cast<uint16_t>(b);
        index = b;
        status = VAR_STAT_HEAD;
    }
    // Writing the whole word leaves the type bits at zero, which SetNewVariableValue relies on.
    // The child is not among its siblings yet: the caller must link the returned index.
    C[id].w = status | (name << VAR_NAME_BITS);
    Entry& parent = Parents(inst)[parentId];
    // Only arrays count their children and hold references to their keys; in other objects u.o.u
    // carries something else, such as a thread's self.
    if (TypeOf(parent) == VAR_ARRAY)
    {
        ++parent.u.o.u;
        AddKeyRef(inst, name);
    }
    return index;
}

unsigned int InsertChild(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    return InsertChildAt(inst, parentId, name, Bucket(inst, parentId, name));
}

// The index of a child of parentId: detached children know it, the others are looked up by name.
unsigned int ChildIndexByName(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    Entry* C = Children(inst);
    if (Status(C[id]) == VAR_STAT_EXTERNAL)
        return C[id].v;
    return FindIndexInBucket(C, NameOf(C[id]), Bucket(inst, parentId, NameOf(C[id])));
}

inline unsigned int ChildIndex(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    // Ids and indices are one permutation, and most ids sit at their own number: when index id holds
    // id, that is its index, with no hashing.
    if (Children(inst)[id].hash.id == id)
        return id;
    return ChildIndexByName(inst, parentId, id);
}

inline __attribute__((always_inline)) void LinkFirst(scriptInstance_t inst, unsigned int parentId,
                                                     unsigned int index)
{
    Entry* C = Children(inst);
    Entry& parent = Parents(inst)[parentId];
    const unsigned int id = C[index].hash.id;
    const unsigned int first = parent.nextSibling;
    if (first)
    {
        // The index is looked up now and not remembered from earlier, because inserting the new
        // child may just have moved the first one.
        const unsigned int firstIndex = ChildIndex(inst, parentId, first);
        C[firstIndex].hash.u = static_cast<uint16_t>(index);
        C[id].nextSibling = static_cast<uint16_t>(firstIndex);
    }
    else
    {
        // With no children before, the new one is the last as well as the first.
        parent.hash.u = static_cast<uint16_t>(id);
        C[id].nextSibling = 0;
    }
    parent.nextSibling = static_cast<uint16_t>(id);
    C[index].hash.u = 0;
}

void LinkLast(scriptInstance_t inst, unsigned int parentId, unsigned int index)
{
    Entry* C = Children(inst);
    Entry& parent = Parents(inst)[parentId];
    const unsigned int id = C[index].hash.id;
    const unsigned int last = parent.hash.u;
    if (last)
    {
        // The parent names its last child by id, while the links between children need its index.
        const unsigned int lastIndex = ChildIndex(inst, parentId, last);
        C[last].nextSibling = static_cast<uint16_t>(index);
        C[index].hash.u = static_cast<uint16_t>(lastIndex);
    }
    else
    {
        parent.nextSibling = static_cast<uint16_t>(id);
        C[index].hash.u = 0;
    }
    parent.hash.u = static_cast<uint16_t>(id);
    C[id].nextSibling = 0;
}

// Detaches the child at index from its chain (and its array's count); it keeps its siblings.
inline __attribute__((always_inline)) void MakeVariableExternal(scriptInstance_t inst, unsigned int index,
                                                                Entry& parent)
{
    Entry* C = Children(inst);
    const unsigned int id = C[index].hash.id;
    if (TypeOf(parent) == VAR_ARRAY)
    {
        --parent.u.o.u;
        RemoveKeyRef(inst, NameOf(C[id]));
    }
    unsigned int at = index;
    // A head cannot just leave: its index is the entry to the bucket, so the next member has to
    // take its place. A chained member needs no more than its predecessor's link led past it.
    if (Status(C[id]) == VAR_STAT_HEAD)
    {
        const unsigned int n = C[id].v;
        if (n != index)
        {
            // The next member takes the home; the two swap places, and every sibling link that named
            // either place is translated.
            const unsigned int m = C[n].hash.id;
            // Matters when the two are neighbouring siblings: with index 5 and n 9, a link to 9
            // must read 5 after the swap, and the reverse. The guards below skip those same
            // neighbours, whose links are already translated here.
            auto tr = [&](unsigned int v) { return v == index ? n : v == n ? index : v; };
            const unsigned int cPrev = C[index].hash.u, cNext = C[id].nextSibling;
            const unsigned int mPrev = C[n].hash.u, mNext = C[m].nextSibling;
            C[index].hash.id = static_cast<uint16_t>(m);
            C[index].hash.u = static_cast<uint16_t>(tr(mPrev));
            C[n].hash.id = static_cast<uint16_t>(id);
            C[n].hash.u = static_cast<uint16_t>(tr(cPrev));
            C[id].nextSibling = static_cast<uint16_t>(tr(cNext));
            C[m].nextSibling = static_cast<uint16_t>(tr(mNext));
            if (cPrev && cPrev != n)
                C[C[cPrev].hash.id].nextSibling = static_cast<uint16_t>(n);
            if (cNext && cNext != n)
                C[cNext].hash.u = static_cast<uint16_t>(n);
            if (mPrev && mPrev != index)
                C[C[mPrev].hash.id].nextSibling = static_cast<uint16_t>(index);
            if (mNext && mNext != index)
                C[mNext].hash.u = static_cast<uint16_t>(index);
            // Its v needs no change: it goes on to the third member or, in a ring of two, to
            // index, which is now its own place.
            C[m].w = (C[m].w & ~VAR_STAT_MASK) | VAR_STAT_HEAD;
            at = n;
        }
    }
    else if (Status(C[id]) == VAR_STAT_CHAINED)
    {
        C[C[ChainPredecessor(C, index)].hash.id].v = C[id].v;
    }
    C[id].w = (C[id].w & ~VAR_STAT_MASK) | VAR_STAT_EXTERNAL;
    // From here v is the child's own index, which FreeChildValue and ChildIndexByName read.
    C[id].v = static_cast<uint16_t>(at);
}

// Frees a detached child: it leaves its sibling list, its place returns to the free list and its value
// is released last, so clean-up that the release runs sees a consistent list.
void FreeChildValue(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    Entry* C = Children(inst);
    Entry& parent = Parents(inst)[parentId];
    // The child must have been through MakeVariableExternal, since v is read as its index and not
    // as a chain link.
    const unsigned int index = C[id].v;
    const unsigned int prev = C[index].hash.u;
    const unsigned int next = C[id].nextSibling;
    // Links between children are indexes, but the parent takes ids, hence the translation at
    // either end of the list.
    if (prev)
        C[C[prev].hash.id].nextSibling = static_cast<uint16_t>(next);
    else
        parent.nextSibling = next ? C[next].hash.id : 0;
    if (next)
        C[next].hash.u = static_cast<uint16_t>(prev);
    else
        parent.hash.u = prev ? C[prev].hash.id : 0;
    // Copied out first, because freeing the place reuses the value field for the free-list link.
    const int type = static_cast<int>(TypeOf(C[id]));
    const VariableUnion value = C[id].u.u;
    ReleaseIndex(C, id, index);
    ReleaseHeldValue(inst, type, value);
}

void RemoveAtIndex(scriptInstance_t inst, unsigned int parentId, unsigned int index)
{
    // Read before the detaching, which may move the child to another index.
    const unsigned int id = Children(inst)[index].hash.id;
    MakeVariableExternal(inst, index, Parents(inst)[parentId]);
    FreeChildValue(inst, parentId, id);
}

} // namespace

// ---- start and end ---------------------------------------------------------------------------------

void Scr_InitVariables(scriptInstance_t inst)
{
    COM_TRACE_CALL();
    const VariableListLayout& l = g_variableLayout[inst];
    scrVarPub_t& pub = gScrVarPub[inst];
    // The memory is taken on the first call and kept; later calls just rebuild the free lists,
    // which makes earlier ids invalid.
    if (!gScrVarGlob[inst].variableList)
    {
        gScrVarGlob[inst].variableList = static_cast<Entry*>(PMem_AllocNamed(
            l.size * sizeof(Entry), 4, PHYS_MEM1, PHYS_ALLOC_HIGH, "variableList", TRACK_SCRIPT));
        pub.saveIdMap = static_cast<uint16_t*>(PMem_AllocNamed(l.parentSize * sizeof(uint16_t), 4, PHYS_MEM1,
                                                               PHYS_ALLOC_HIGH, "saveIdMap", TRACK_SCRIPT));
        pub.saveIdMapRev = static_cast<uint16_t*>(PMem_AllocNamed(
            l.parentSize * sizeof(uint16_t), 4, PHYS_MEM1, PHYS_ALLOC_HIGH, "saveIdMapRev", TRACK_SCRIPT));
    }
    Scr_InitVariableRange(inst, l.parentBegin, l.parentEnd);
    Scr_InitVariableRange(inst, l.childBegin, l.childEnd);
}

// Links the local numbers 1 to count - 1 in order and seats each id at its own number. For count =
// 4 the links run 1, 2, 3, 0, the back links are 0, 1, 2, and entry 0 holds 1 as the first and 3
// as the last. Numbers are stored in 16 bits, so a region cannot exceed 65,536 entries.
void Scr_InitVariableRange(scriptInstance_t inst, unsigned int begin, unsigned int end)
{
    Entry* R = gScrVarGlob[inst].variableList + begin;
    const unsigned int count = end - begin;
    for (unsigned int k = 1; k < count; ++k)
    {
        R[k] = {};
        R[k].hash.id = static_cast<uint16_t>(k);
        R[k].v = static_cast<uint16_t>(k);
        R[k].u.next = static_cast<uint16_t>(k + 1 < count ? k + 1 : 0);
        R[k].hash.u = static_cast<uint16_t>(k - 1);
    }
    R[0] = {};
    R[0].u.next = count > 1 ? 1 : 0;
    R[0].hash.u = static_cast<uint16_t>(count - 1);
}

void Scr_ShutdownVariables(scriptInstance_t inst)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    // Zeroing the id lets a second call do nothing; the memory itself stays for the next
    // Scr_InitVariables.
    if (pub.gameId)
    {
        FreeValue(inst, pub.gameId);
        pub.gameId = 0;
    }
}

// ---- lookup ----------------------------------------------------------------------------------------

unsigned int FindVariableIndexInternal(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    // Returns an index, good until the next insertion or removal; 0 means not found.
    return FindIndexInBucket(Children(inst), name, Bucket(inst, parentId, name));
}

unsigned int FindVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    const unsigned int index = FindVariableIndexInternal(inst, parentId, name);
    return index ? Children(inst)[index].hash.id : 0;
}

unsigned int FindObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int objectId)
{
    // Placing object ids above the string ids lets both be keys of one parent without clashing.
    return FindVariable(inst, parentId, objectId + g_variableLayout[inst].nodeBase);
}

unsigned int FindArrayVariableIndex(scriptInstance_t inst, unsigned int parentId, int intKey)
{
    return FindVariableIndexInternal(inst, parentId, GetInternalVariableIndex(inst, intKey));
}

unsigned int FindArrayVariable(scriptInstance_t inst, unsigned int parentId, int intKey)
{
    return FindVariable(inst, parentId, GetInternalVariableIndex(inst, intKey));
}

unsigned int Scr_GetVarId(scriptInstance_t inst, unsigned int index)
{
    return Children(inst)[index].hash.id;
}

unsigned int GetVariableName(scriptInstance_t inst, unsigned int id)
{
    return NameOf(Children(inst)[id]);
}

unsigned int GetVariableKeyObject(scriptInstance_t inst, unsigned int id)
{
    // Meaningful only for a child keyed by an object: for other names the subtraction gives a
    // number that is no object id.
    return GetVariableName(inst, id) - g_variableLayout[inst].nodeBase;
}

unsigned int GetInternalVariableIndex(scriptInstance_t inst, int intKey)
{
    // Shifts the signed key into a 24-bit name: -1 becomes 0x7FFFFF, 0 becomes 0x800000 and
    // 0x7FFFFF becomes 0xFFFFFF. Keys outside the range wrap, so 0x800000 would become 0, down
    // among the string ids; IsValidArrayIndex rejects such keys.
    return (static_cast<unsigned int>(intKey) + 0x800000u) & 0xFFFFFFu;
}

bool IsValidArrayIndex(scriptInstance_t inst, int intKey)
{
    const VariableListLayout& l = g_variableLayout[inst];
    // The lowest key is the one whose name is exactly notifyList; smaller ones would fall among
    // the names that FreeChildrenInOneWalk treats as object and string keys.
    const int lowest = static_cast<int>(l.notifyList) - 0x800000;
    return intKey >= lowest && intKey <= 0x7FFFFF;
}

// ---- find or create, create ------------------------------------------------------------------------

unsigned int GetNewVariableIndexInternal(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    // Does not look for an existing child, so the caller must know that the name is absent;
    // otherwise two children would share one name.
    const unsigned int index = InsertChild(inst, parentId, name);
    LinkFirst(inst, parentId, index);
    return index;
}

unsigned int GetNewVariableIndexReverseInternal(scriptInstance_t inst, unsigned int parentId,
                                                unsigned int name)
{
    // Adds at the end, so a walk from the first sibling meets children made this way in the order
    // of their creation.
    const unsigned int index = InsertChild(inst, parentId, name);
    LinkLast(inst, parentId, index);
    return index;
}

unsigned int GetVariableIndexInternal(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    // The bucket is hashed once for the look-up and the insertion.
    const unsigned int b = Bucket(inst, parentId, name);
    if (const unsigned int found = FindIndexInBucket(Children(inst), name, b))
        return found;
    const unsigned int index = InsertChildAt(inst, parentId, name, b);
    LinkFirst(inst, parentId, index);
    return index;
}

unsigned int GetArrayVariableIndex(scriptInstance_t inst, unsigned int parentId, int intKey)
{
    return GetVariableIndexInternal(inst, parentId, GetInternalVariableIndex(inst, intKey));
}

unsigned int GetNewArrayVariableIndex(scriptInstance_t inst, unsigned int parentId, int intKey)
{
    return GetNewVariableIndexInternal(inst, parentId, GetInternalVariableIndex(inst, intKey));
}

unsigned int GetVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    // Handed out as an id, which survives later moves of the child, unlike the index.
    return Scr_GetVarId(inst, GetVariableIndexInternal(inst, parentId, name));
}

unsigned int GetObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int objectId)
{
    return GetVariable(inst, parentId, objectId + g_variableLayout[inst].nodeBase);
}

unsigned int GetArrayVariable(scriptInstance_t inst, unsigned int parentId, int intKey)
{
    return Scr_GetVarId(inst, GetArrayVariableIndex(inst, parentId, intKey));
}

unsigned int GetNewVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    return Scr_GetVarId(inst, GetNewVariableIndexInternal(inst, parentId, name));
}

unsigned int GetNewObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int objectId)
{
    return GetNewVariable(inst, parentId, objectId + g_variableLayout[inst].nodeBase);
}

unsigned int GetNewObjectVariableReverse(scriptInstance_t inst, unsigned int parentId, unsigned int objectId)
{
    return Scr_GetVarId(
        inst, GetNewVariableIndexReverseInternal(inst, parentId, objectId + g_variableLayout[inst].nodeBase));
}

unsigned int GetNewArrayVariable(scriptInstance_t inst, unsigned int parentId, int intKey)
{
    return Scr_GetVarId(inst, GetNewArrayVariableIndex(inst, parentId, intKey));
}

// ---- removal ---------------------------------------------------------------------------------------

void RemoveVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    // The child must exist: a missing name gives index 0, which is the anchor of the free list.
    // SafeRemoveVariable is for names that may be absent.
    RemoveAtIndex(inst, parentId, FindVariableIndexInternal(inst, parentId, name));
}

void RemoveObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int objectId)
{
    RemoveVariable(inst, parentId, objectId + g_variableLayout[inst].nodeBase);
}

void RemoveArrayVariable(scriptInstance_t inst, unsigned int parentId, int intKey)
{
    RemoveVariable(inst, parentId, GetInternalVariableIndex(inst, intKey));
}

void SafeRemoveVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    const unsigned int index = FindVariableIndexInternal(inst, parentId, name);
    if (index)
        RemoveAtIndex(inst, parentId, index);
}

void SafeRemoveArrayVariable(scriptInstance_t inst, unsigned int parentId, int intKey)
{
    SafeRemoveVariable(inst, parentId, GetInternalVariableIndex(inst, intKey));
}

void RemoveNextVariable(scriptInstance_t inst, unsigned int parentId)
{
    // Needs at least one child. The parent names it by id, while the removal works on an index,
    // hence the lookup.
    const unsigned int first = Parents(inst)[parentId].nextSibling;
    RemoveAtIndex(inst, parentId, ChildIndex(inst, parentId, first));
}

void RemoveVariableValue(scriptInstance_t inst, unsigned int parentId, unsigned int index)
{
    RemoveAtIndex(inst, parentId, index);
}

// ---- values of children ----------------------------------------------------------------------------

void SetVariableValue(scriptInstance_t inst, unsigned int id, VariableValue* value)
{
    Entry& e = Children(inst)[id];
    // The child takes over the reference that value holds, so none is added. The old value is
    // released after the new one is in place, because the release can run clean-up that reads this
    // variable.
    const int oldType = static_cast<int>(TypeOf(e));
    const VariableUnion oldValue = e.u.u;
    e.w = (e.w & ~VAR_MASK) | static_cast<unsigned int>(value->type);
    e.u.u = value->u;
    ReleaseHeldValue(inst, oldType, oldValue);
}

void SetNewVariableValue(scriptInstance_t inst, unsigned int id, VariableValue* value)
{
    Entry& e = Children(inst)[id];
    // ORs the type in, so the child must still be undefined; over another type the bits would mix
    // and the old value's reference would be lost.
    e.w |= static_cast<unsigned int>(value->type);
    e.u.u = value->u;
}

void ClearVariableValue(scriptInstance_t inst, unsigned int id)
{
    Entry& e = Children(inst)[id];
    const int oldType = static_cast<int>(TypeOf(e));
    const VariableUnion oldValue = e.u.u;
    // The child reads as undefined before the release begins, for the same reason as in
    // SetVariableValue. It stays in its parent's list.
    e.w &= ~VAR_MASK;
    ReleaseHeldValue(inst, oldType, oldValue);
}

VariableValue Scr_EvalVariable(scriptInstance_t inst, unsigned int id)
{
    const Entry& e = Children(inst)[id];
    VariableValue value;
    value.type = static_cast<int>(TypeOf(e));
    value.u = e.u.u;
    // The copy owns a reference of its own, which the caller must hand on or release.
    AddRefToValue(inst, value.type, value.u);
    return value;
}

VariableUnion* GetVariableValueAddress(scriptInstance_t inst, unsigned int id)
{
    // Values are stored by id, so the address stays good while the child lives, even if it changes
    // index.
    return &Children(inst)[id].u.u;
}

int GetValueType(scriptInstance_t inst, unsigned int id)
{
    return static_cast<int>(TypeOf(Children(inst)[id]));
}

unsigned int FindObject(scriptInstance_t inst, unsigned int id)
{
    return Children(inst)[id].u.u.pointerValue;
}

static unsigned int Scr_GetOrMakeObject(scriptInstance_t inst, unsigned int id, bool array)
{
    Entry& e = Children(inst)[id];
    // The new object's stored count of 0 stands for the one reference this child now holds, so
    // nothing is added. A child that already has a value must hold an object, as the union is
    // returned unchecked.
    if (TypeOf(e) == VAR_UNDEFINED)
    {
        VariableValue value;
        value.type = VAR_OBJECT;
        value.u.pointerValue = array ? Scr_AllocArray(inst) : AllocObject(inst);
        SetNewVariableValue(inst, id, &value);
        return value.u.pointerValue;
    }
    return e.u.u.pointerValue;
}

unsigned int GetObject(scriptInstance_t inst, unsigned int id)
{
    return Scr_GetOrMakeObject(inst, id, false);
}

unsigned int GetArray(scriptInstance_t inst, unsigned int id)
{
    return Scr_GetOrMakeObject(inst, id, true);
}

unsigned int FindFirstSibling(scriptInstance_t inst, unsigned int id)
{
    return Parents(inst)[id].nextSibling;
}

unsigned int FindNextSibling(scriptInstance_t inst, unsigned int id)
{
    Entry* C = Children(inst);
    // Links are indexes, callers get ids. A caller that removes id during a walk must fetch the
    // next one first.
    const unsigned int next = C[id].nextSibling;
    return next ? C[next].hash.id : 0;
}

unsigned int FindLastSibling(scriptInstance_t inst, unsigned int id)
{
    return Parents(inst)[id].hash.u;
}

// ---- objects ---------------------------------------------------------------------------------------

unsigned int AllocVariable(scriptInstance_t inst)
{
    Entry* P = Parents(inst);
    unsigned int id;
    const unsigned int index = AllocIndex(inst, P, &id);
    P[id].v = static_cast<uint16_t>(index);
    P[id].nextSibling = 0;
    P[index].hash.u = 0;
    return id;
}

void Scr_NeedVariables(scriptInstance_t inst, unsigned int objects, unsigned int children)
{
    // Lets an operation that needs several entries fail before it has changed anything, instead of
    // halfway through.
    if (!HasFreeIndices(Parents(inst), objects) || !HasFreeIndices(Children(inst), children))
        Scr_TerminalError("exceeded maximum number of script variables", inst);
}

void FreeVariable(scriptInstance_t inst, unsigned int id)
{
    Entry* P = Parents(inst);
    // Does not touch children or references held by the object: it must be empty by now.
    ReleaseIndex(P, id, P[id].v);
}

unsigned int AllocValue(scriptInstance_t inst)
{
    Entry* C = Children(inst);
    unsigned int id;
    const unsigned int index = AllocIndex(inst, C, &id);
    // A value without a parent counts as detached from the start: it is in no chain to be found by
    // name, and InsertChildAt updates v when it moves the value out of a bucket.
    C[id].v = static_cast<uint16_t>(index);
    C[id].nextSibling = 0;
    C[index].hash.u = 0;
    C[id].w = VAR_STAT_EXTERNAL | VAR_UNDEFINED;
    return id;
}

void FreeValue(scriptInstance_t inst, unsigned int id)
{
    Entry* C = Children(inst);
    const int type = static_cast<int>(TypeOf(C[id]));
    const VariableUnion value = C[id].u.u;
    // Reading v as the index is right only for detached values, such as those from AllocValue.
    // Type and value were copied above because freeing the place overwrites them.
    ReleaseIndex(C, id, C[id].v);
    RemoveRefToValue(inst, type, value);
}

static unsigned int Scr_AllocObjectOfType(scriptInstance_t inst, unsigned int type, unsigned int name,
                                          uint16_t info)
{
    const unsigned int id = AllocVariable(inst);
    Entry& e = Parents(inst)[id];
    // The name field serves the type: the class number for an entity, the parent thread for a
    // child thread. Likewise info is the packed entity number or the thread's self, and for an
    // array it starts the size at 0.
    e.w = VAR_STAT_EXTERNAL | type | (name << VAR_NAME_BITS);
    // The creator is the first holder and is stored as 0; two holders are stored as 1.
    e.u.o.refCount = 0;
    e.u.o.u = info;
    return id;
}

unsigned int AllocObject(scriptInstance_t inst)
{
    return Scr_AllocObjectOfType(inst, VAR_STRUCT, 0, 0);
}

unsigned int Scr_AllocArray(scriptInstance_t inst)
{
    return Scr_AllocObjectOfType(inst, VAR_ARRAY, 0, 0);
}

unsigned int AllocEntity(scriptInstance_t inst, unsigned int classnum, unsigned short entnum, int clientNum)
{
    // The entity number takes the low 14 bits and the client number the top two: entity 100 of
    // client 1 gives 100 + 16384 = 16484. An entity number of 16384 or more would spill into the
    // client bits.
    return Scr_AllocObjectOfType(
        inst, VAR_ENTITY, classnum,
        static_cast<uint16_t>(entnum | (static_cast<unsigned int>(clientNum) << 14)));
}

unsigned int AllocThread(scriptInstance_t inst, unsigned int self)
{
    // No reference to self is added here, yet Scr_ClearThread drops one, so the caller has to
    // supply it.
    return Scr_AllocObjectOfType(inst, VAR_THREAD, 0, static_cast<uint16_t>(self));
}

unsigned int AllocChildThread(scriptInstance_t inst, unsigned int self, unsigned int parentLocalId)
{
    if (const unsigned int id = ScrVar_TryAllocChildThread(Parents(inst), self, parentLocalId))
        return id;
    return Scr_AllocObjectOfType(inst, VAR_CHILD_THREAD, parentLocalId, static_cast<uint16_t>(self));
}

void RemoveRefToEmptyObject(scriptInstance_t inst, unsigned int id)
{
    // Unlike RemoveRefToObject this neither clears children nor drops field-less entities, so it
    // suits an object that has already been emptied.
    Entry& e = Parents(inst)[id];
    if (e.u.o.refCount)
        --e.u.o.refCount;
    else
        FreeVariable(inst, id);
}

void RemoveRefToObject(scriptInstance_t inst, unsigned int id)
{
    Entry& e = Parents(inst)[id];
    // This was the last holder. ClearObject raises the count to 1 and brings it back to 0, so the
    // object is still there for FreeVariable.
    if (!e.u.o.refCount)
    {
        if (e.nextSibling)
            ClearObject(inst, id);
        FreeVariable(inst, id);
        return;
    }
    if (--e.u.o.refCount)
        return;
    // One holder is left. For other types, and for an entity that has fields, that is an ordinary
    // state and nothing more happens.
    if (TypeOf(e) != VAR_ENTITY || e.nextSibling)
        return;
    // Only the class's entity array still holds a field-less entity object: drop it, it is made again
    // on demand.
    e.w = (e.w & ~VAR_MASK) | VAR_REMOVED_ENTITY;
    // Name and info survive the type change, so the array key can be rebuilt: info 16484 gives
    // entity 100 and client 1, and on the client instance the key 100 + 2048 = 2148.
    const unsigned int classnum = NameOf(e);
    int key = e.u.o.u & 0x3FFF;
    const unsigned int client = e.u.o.u >> 14;
    if (inst == SCRIPTINSTANCE_CLIENT && client)
        key += 2048 * static_cast<int>(client);
    // Removing the array entry releases the object once more; with the count now 0 that call frees
    // it, so e must not be used afterwards.
    RemoveArrayVariable(inst, gScrClassMap[inst][classnum].entArrayId, key);
}

void Scr_FreeValue(scriptInstance_t inst, unsigned int id)
{
    RemoveRefToObject(inst, id);
}

#ifdef BRANDVELL_TEST_HOOKS
static bool s_clearInTwoWalks;

void Scr_TestClearInTwoWalks(bool on)
{
    s_clearInTwoWalks = on;
}
#endif

// What the one walk below overwrites of each child it frees, in walk order, so that it can put the
// children back as they were when a later child turns out to need the two walks. One record per
// instance: the instances may clear objects on their own threads.
struct OneWalkRecord
{
    uint32_t w[65536];
    // Saves just the part of the value that the free link overwrites; the rest of the value stays
    // in the entry.
    uint16_t next[65536];
};
static_assert(sizeof(OneWalkRecord::w) / sizeof(uint32_t) >= 65534 + 1);
static OneWalkRecord s_oneWalk[SCRIPT_INSTANCE_MAX];

// Frees the children from the first (id at index) in one walk while each sits alone in its chain and
// holds nothing whose release could run other clean-up (no object, string or vector value, no object
// key): detaching and freeing each in turn then ends exactly as detaching all and then freeing all
// does. At the first child that does not qualify, the freed ones are put back byte for byte and false
// is returned, for the two walks to run from the untouched state.
static bool FreeChildrenInOneWalk(scriptInstance_t inst, Entry* C, Entry& parent, bool array, unsigned int id,
                                  unsigned int index)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (s_clearInTwoWalks)
        return false;
#endif
    const VariableListLayout& l = g_variableLayout[inst];
    OneWalkRecord& record = s_oneWalk[inst];
    const unsigned int firstId = id, firstIndex = index;
    // When no index is free, freeHead is 0: entry 0 then takes the back link, which is right, as
    // the first index freed is also the tail.
    const unsigned int freeHead = C[0].u.next;
    const uint16_t freeHeadBack = C[freeHead].hash.u;
    unsigned int first = freeHead;
    unsigned int freed = 0;
    bool stringKeys = false;
    for (;;)
    {
        Entry& c = C[id];
        const unsigned int type = TypeOf(c);
        const unsigned int name = NameOf(c);
        // v equal to index means a ring of one, so no other child's chain link has to change.
        if (Status(c) != VAR_STAT_HEAD || c.v != index || (type >= VAR_OBJECT && type <= VAR_VECTOR))
            break;
        // Int keys lie above the object keys, string keys below them.
        if (array && name < l.notifyList)
        {
            if (name >= l.nodeBase)
                break;
            stringKeys = true;
        }
        const unsigned int next = c.nextSibling;
        record.w[freed] = c.w;
        record.next[freed] = c.u.next;
        ++freed;
        // ReleaseIndex, with the head in hand (v already holds the index, the child being alone in its
        // chain). The next one's link back is cleared when it is freed in its turn.
        c.w = 0;
        // Freed places stack up at the front: with free head 7 and children at 3 and then 5, the
        // list becomes 5, 3, 7.
        c.u.next = static_cast<uint16_t>(first);
        C[index].hash.u = 0;
        C[first].hash.u = static_cast<uint16_t>(index);
        first = index;
        if (!next)
        {
            // Nothing in between read the parent or the head of the free list: they are written once,
            // as the last free leaves them. A key holds a reference only as a string, released in the
            // walk's order.
            C[0].u.next = static_cast<uint16_t>(first);
            parent.nextSibling = 0;
            parent.hash.u = 0;
            if (array)
            {
                parent.u.o.u = static_cast<uint16_t>(parent.u.o.u - freed);
                // The names come from the record, since w of the freed children is already 0.
                if (stringKeys)
                    for (unsigned int k = 0; k < freed; ++k)
                        if ((record.w[k] >> VAR_NAME_BITS) < l.nodeBase)
                            SL_RemoveRefToString(inst, record.w[k] >> VAR_NAME_BITS);
            }
            return true;
        }
        index = next;
        id = C[next].hash.id;
    }
    // Put back what the frees wrote: the sibling links and ids they read are untouched, so the freed
    // children are found again by the same walk. Each back link held the previous sibling's index.
    C[freeHead].hash.u = freeHeadBack;
    id = firstId;
    index = firstIndex;
    for (unsigned int k = 0, previous = 0; k < freed; ++k)
    {
        C[id].w = record.w[k];
        C[id].u.next = record.next[k];
        C[index].hash.u = static_cast<uint16_t>(previous);
        previous = index;
        index = C[id].nextSibling;
        id = C[index].hash.id;
    }
    return false;
}

void ClearObjectInternal(scriptInstance_t inst, unsigned int parentId)
{
    Entry* C = Children(inst);
    Entry& parent = Parents(inst)[parentId];
    unsigned int id = parent.nextSibling;
    if (!id)
        return;
    unsigned int index = ChildIndex(inst, parentId, id);
    if (!C[id].nextSibling && !C[index].hash.u && Status(C[id]) == VAR_STAT_HEAD && C[id].v == index &&
        TypeOf(parent) != VAR_ARRAY)
    {
        // A lone child alone in its chain (a function's one local): what the detaching and freeing
        // below come to for it, without their general walks.
        parent.nextSibling = 0;
        parent.hash.u = 0;
        // The parent is empty before the value is released, so clean-up started by the release
        // finds no trace of the child.
        const int type = static_cast<int>(TypeOf(C[id]));
        const VariableUnion value = C[id].u.u;
        ReleaseIndex(C, id, index);
        ReleaseHeldValue(inst, type, value);
        return;
    }
    if (FreeChildrenInOneWalk(inst, C, parent, TypeOf(parent) == VAR_ARRAY, id, index))
        return;
    // Detaches the whole list before freeing any of it: releases in the second walk can run other
    // clean-up, which then finds none of these children in the chains.
    for (;;)
    {
        MakeVariableExternal(inst, index, parent);
        // Read after the detaching, which may have swapped places and rewritten this link.
        const unsigned int next = C[id].nextSibling;
        if (!next)
            break;
        id = C[next].hash.id;
        index = next;
    }
    for (id = parent.nextSibling; id;)
    {
        // Kept as an id, because clean-up run by the release may move the next child to another
        // index.
        const unsigned int next = C[id].nextSibling;
        const unsigned int nextId = next ? C[next].hash.id : 0;
        FreeChildValue(inst, parentId, id);
        id = nextId;
    }
}

void ClearObject(scriptInstance_t inst, unsigned int id)
{
    // The extra reference keeps the object alive while its children's releases may drop references
    // to it. RemoveRefToEmptyObject takes it back without clearing again.
    AddRefToObject(inst, id);
    ClearObjectInternal(inst, id);
    RemoveRefToEmptyObject(inst, id);
}

bool IsObjectFree(scriptInstance_t inst, unsigned int id)
{
    return Status(Parents(inst)[id]) == VAR_STAT_FREE;
}

unsigned int GetArraySize(scriptInstance_t inst, unsigned int id)
{
    return Parents(inst)[id].u.o.u;
}

void Scr_FreeObjects(scriptInstance_t inst)
{
    Entry* P = Parents(inst);
    // Clearing one object can free others further on, so the status is tested as each id is
    // reached.
    for (unsigned int id = 1; id < g_variableLayout[inst].parentSize; ++id)
    {
        if (Status(P[id]) == VAR_STAT_FREE)
            continue;
        const unsigned int type = TypeOf(P[id]);
        if (type == VAR_STRUCT || type == VAR_REMOVED_ENTITY)
        {
            // Cancelling can drop the last outside reference: the object is held until it is cleared.
            AddRefToObject(inst, id);
            Scr_CancelNotifyList(inst, id);
            ClearObject(inst, id);
            RemoveRefToObject(inst, id);
        }
    }
}

// ---- references of values --------------------------------------------------------------------------

void AddRefToValue(scriptInstance_t inst, int type, VariableUnion u)
{
    switch (type)
    {
    case VAR_OBJECT:
        AddRefToObject(inst, u.pointerValue);
        break;
    case VAR_STRING:
    case VAR_LOCALIZED_STRING:
        SL_AddRefToString(u.stringValue, inst);
        break;
    case VAR_VECTOR:
        AddRefToVector(inst, u.vectorValue);
        break;
    default:
        break;
    }
}

void RemoveRefToValue(scriptInstance_t inst, int type, VariableUnion u)
{
    // Has to stay in step with ReleaseHeldValue, which skips this call for types outside the range
    // from object to vector.
    switch (type)
    {
    case VAR_OBJECT:
        RemoveRefToObject(inst, u.pointerValue);
        break;
    case VAR_STRING:
    case VAR_LOCALIZED_STRING:
        SL_RemoveRefToString(inst, u.stringValue);
        break;
    case VAR_VECTOR:
        RemoveRefToVector(inst, u.vectorValue);
        break;
    default:
        break;
    }
}

// A run-time vector: a 16-byte memory-tree block, a 4-byte header (count, then a zero last byte) and the
// three floats.
static constexpr int VECTOR_BLOCK_SIZE = 16;
static constexpr int VECTOR_HEADER_SIZE = 4;

static inline uint16_t* Scr_VectorCount(const float* v)
{
    return reinterpret_cast<uint16_t*>(const_cast<char*>(reinterpret_cast<const char*>(v)) -
                                       VECTOR_HEADER_SIZE);
}

static inline bool Scr_IsConstVector(const float* v)
{
    // The header's last byte, just before the first float, tells the two kinds apart: nonzero
    // marks a vector that is neither counted nor freed.
    return reinterpret_cast<const char*>(v)[-1] != 0;
}

float* Scr_AllocVector(scriptInstance_t inst)
{
    char* block = static_cast<char*>(MT_Alloc(VECTOR_BLOCK_SIZE, 2, inst));
    // Zeroing the header sets the count to 0, which means one holder, and marks a run-time vector.
    // The floats are left for the caller to fill in.
    std::memset(block, 0, VECTOR_HEADER_SIZE);
    return reinterpret_cast<float*>(block + VECTOR_HEADER_SIZE);
}

float* Scr_AllocVector(scriptInstance_t inst, const float* v)
{
    float* out = Scr_AllocVector(inst);
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
    return out;
}

void AddRefToVector(scriptInstance_t inst, const float* v)
{
    if (!Scr_IsConstVector(v))
        ++*Scr_VectorCount(v);
}

void RemoveRefToVector(scriptInstance_t inst, const float* v)
{
    if (Scr_IsConstVector(v))
        return;
    uint16_t* count = Scr_VectorCount(v);
    // A count of 0 means the last holder is leaving. The count sits at the start of the block, so
    // its address is what MT_Free gets.
    if (*count)
        --*count;
    else
        MT_Free(count, VECTOR_BLOCK_SIZE, inst);
}

unsigned int GetVectorRefCount(const float* v)
{
    return *Scr_VectorCount(v);
}

// ---- thread objects --------------------------------------------------------------------------------

static inline void Scr_SetObjectType(Entry& e, unsigned int type)
{
    e.w = (e.w & ~VAR_MASK) | type;
}

void Scr_SetThreadNotifyName(scriptInstance_t inst, unsigned int id, unsigned int stringValue)
{
    // The whole word is replaced, so a wait time or earlier name is lost. No string reference is
    // added, but Scr_RemoveThreadNotifyName drops one: the caller hands its own over.
    Parents(inst)[id].w = VAR_STAT_EXTERNAL | VAR_NOTIFY_THREAD | (stringValue << VAR_NAME_BITS);
}

unsigned short Scr_GetThreadNotifyName(scriptInstance_t inst, unsigned int id)
{
    return static_cast<unsigned short>(NameOf(Parents(inst)[id]) & 0xFFFF);
}

void Scr_RemoveThreadNotifyName(scriptInstance_t inst, unsigned int id)
{
    Entry& e = Parents(inst)[id];
    const unsigned int name = NameOf(e) & 0xFFFF;
    if (name)
        SL_RemoveRefToString(inst, name);
    // Changes just the type; the name bits remain, so they mean a string only while the type is
    // VAR_NOTIFY_THREAD.
    Scr_SetObjectType(e, VAR_THREAD);
}

void Scr_SetThreadWaitTime(scriptInstance_t inst, unsigned int id, unsigned int waitTime)
{
    Entry& e = Parents(inst)[id];
    // The time shares the 24-bit name field and is kept modulo 0x1000000: 0x1000005 reads back as
    // 5, so comparisons have to allow for the wrap.
    e.w = VAR_STAT_EXTERNAL | VAR_TIME_THREAD | ((waitTime & 0xFFFFFF) << VAR_NAME_BITS);
}

unsigned int Scr_GetThreadWaitTime(scriptInstance_t inst, unsigned int id)
{
    return NameOf(Parents(inst)[id]);
}

void Scr_ClearWaitTime(scriptInstance_t inst, unsigned int id)
{
    Scr_SetObjectType(Parents(inst)[id], VAR_THREAD);
}

unsigned int GetParentLocalId(scriptInstance_t inst, unsigned int id)
{
    // Valid for a child thread, whose name field holds the caller's object id; for other thread
    // types the same bits mean something else.
    return NameOf(Parents(inst)[id]);
}

unsigned int GetStartLocalId(scriptInstance_t inst, unsigned int id)
{
    // Climbs from a called function's object to the thread that started the calls; an id that is
    // not a child thread comes back unchanged.
    while (TypeOf(Parents(inst)[id]) == VAR_CHILD_THREAD)
        id = NameOf(Parents(inst)[id]);
    return id;
}

void Scr_ClearThread(scriptInstance_t inst, unsigned int id)
{
    if (Parents(inst)[id].nextSibling)
        ClearObjectInternal(inst, id);
    // The self (mostly the level) keeps other references: only the last one needs the full release.
    Entry& self = Parents(inst)[Scr_GetSelf(inst, id)];
    // A stored count of 1 goes the long way too, because falling to 0 can leave a field-less
    // entity to drop.
    if (self.u.o.refCount > 1)
        --self.u.o.refCount;
    else
        RemoveRefToObject(inst, Scr_GetSelf(inst, id));
}

void Scr_StopThread(scriptInstance_t inst, unsigned int id)
{
    Scr_ClearThread(inst, id);
    // The old self was released, so the object gets the level with a reference of its own;
    // otherwise a later Scr_ClearThread would drop one it no longer holds.
    Parents(inst)[id].u.o.u = static_cast<uint16_t>(gScrVarPub[inst].levelId);
    AddRefToObject(inst, gScrVarPub[inst].levelId);
}

void Scr_KillEndonThread(scriptInstance_t inst, unsigned int id)
{
    // The object stays allocated as a removed thread for those still referring to it, and
    // Scr_IsThreadAlive tells them so.
    RemoveRefToObject(inst, Scr_GetSelf(inst, id));
    Scr_SetObjectType(Parents(inst)[id], VAR_REMOVED_THREAD);
}

void Scr_KillThread(scriptInstance_t inst, unsigned int id)
{
    Scr_KillThreadInline(inst, id);
}

void Scr_KillThreadEndons(scriptInstance_t inst, unsigned int id)
{
    const unsigned int pauseArrayId = gScrVarPub[inst].pauseArrayId;
    const unsigned int entry = FindObjectVariable(inst, pauseArrayId, id);
    if (!entry)
        return;
    const unsigned int endons = FindObject(inst, entry);
    // Takes the first entry until none is left, since the body removes the entry it works on and a
    // saved link would go stale.
    while (const unsigned int first = FindFirstSibling(inst, endons))
    {
        const unsigned int k = GetVariableKeyObject(inst, first);
        VM_CancelNotify(inst, FindObject(inst, first), k);
        Scr_KillEndonThread(inst, k);
        // Comes last, because k and the notified object are read from this entry and its removal
        // may drop the references that keep them.
        RemoveObjectVariable(inst, endons, k);
    }
    RemoveObjectVariable(inst, pauseArrayId, id);
}

bool Scr_IsThreadAlive(unsigned int id, scriptInstance_t inst)
{
    return TypeOf(Parents(inst)[id]) != VAR_REMOVED_THREAD;
}

#ifdef BRANDVELL_TEST_HOOKS
#include <vector>

void Scr_CountUsedVariables(scriptInstance_t inst, unsigned int* usedObjects, unsigned int* usedChildren)
{
    const VariableListLayout& l = g_variableLayout[inst];
    const Entry* P = Parents(inst);
    const Entry* C = Children(inst);
    unsigned int objects = 0;
    for (unsigned int n = 1; n < l.parentSize; ++n)
        objects += Status(P[n]) != VAR_STAT_FREE;
    unsigned int children = 0;
    for (unsigned int n = 1; n < l.childSize; ++n)
        children += Status(C[n]) != VAR_STAT_FREE;
    *usedObjects = objects;
    *usedChildren = children;
}

// Checks the store in stages, free lists first, then sibling lists, then chains, and returns an
// empty text or the first failure. The used counts are written only on success. refsFromStore,
// when given, needs parentSize elements and receives the object references held by the store
// itself; those held elsewhere are not in it. A detached child still in a sibling list is
// reported, so the check belongs between operations.
const char* Scr_CheckVariableStore(scriptInstance_t inst, unsigned int* usedObjects,
                                   unsigned int* usedChildren, unsigned int* refsFromStore)
{
    static char why[256];
    const VariableListLayout& l = g_variableLayout[inst];
    auto fail = [&](const char* what, unsigned int a, unsigned int b)
    {
        std::snprintf(why, sizeof(why), "%s (%u, %u)", what, a, b);
        return why;
    };
    struct RegionView
    {
        Entry* R;
        unsigned int size;
    };
    const RegionView regions[2] = {{Parents(inst), l.parentSize}, {Children(inst), l.childSize}};
    unsigned int used[2] = {};
    for (int r = 0; r < 2; ++r)
    {
        Entry* R = regions[r].R;
        const unsigned int size = regions[r].size;
        std::vector<char> seen(size, 0);
        // The indexes hold every id exactly once.
        std::vector<char> held(size, 0);
        for (unsigned int n = 0; n < size; ++n)
        {
            const unsigned int id = R[n].hash.id;
            if (id >= size || held[id])
                return fail("an id sits at two indexes", r, n);
            held[id] = 1;
        }
        unsigned int freeCount = 0;
        unsigned int prev = 0;
        for (unsigned int x = R[0].u.next; x; x = R[R[x].hash.id].u.next)
        {
            if (x >= size || seen[x])
                return fail("free list loops or leaves the region", r, x);
            seen[x] = 1;
            if (Status(R[R[x].hash.id]) != VAR_STAT_FREE)
                return fail("free list holds a used id", r, x);
            if (R[x].hash.u != prev)
                return fail("free list back link", r, x);
            if (R[R[x].hash.id].v != x)
                return fail("free id does not know its index", r, x);
            prev = x;
            ++freeCount;
        }
        if (R[0].hash.u != prev)
            return fail("free list tail", r, prev);
        for (unsigned int n = 1; n < size; ++n)
            if (Status(R[n]) != VAR_STAT_FREE)
                ++used[r];
        if (used[r] + freeCount != size - 1)
            return fail("free and used ids do not add up", r, used[r] + freeCount);
    }
    Entry* P = Parents(inst);
    Entry* C = Children(inst);
    std::vector<unsigned int> parentOf(l.childSize, 0);
    if (refsFromStore)
        std::fill(refsFromStore, refsFromStore + l.parentSize, 0u);
    auto countRef = [&](int type, VariableUnion u)
    {
        if (refsFromStore && type == VAR_OBJECT)
            ++refsFromStore[u.pointerValue];
    };
    unsigned int listed = 0;
    for (unsigned int id = 1; id < l.parentSize; ++id)
    {
        if (Status(P[id]) == VAR_STAT_FREE)
            continue;
        const unsigned int type = TypeOf(P[id]);
        // A thread's self is a counted reference that appears in no child, so it is added
        // separately.
        if (refsFromStore && type >= VAR_THREAD && type <= VAR_CHILD_THREAD && Scr_GetSelf(inst, id))
            ++refsFromStore[Scr_GetSelf(inst, id)];
        unsigned int count = 0;
        unsigned int prevIndex = 0;
        unsigned int lastId = 0;
        for (unsigned int child = P[id].nextSibling; child;)
        {
            if (parentOf[child])
                return fail("child listed twice", id, child);
            parentOf[child] = id;
            const unsigned int name = NameOf(C[child]);
            // Tests the hash as well: the name must lead back to this very child, which fails if
            // its chain is broken.
            const unsigned int index = FindVariableIndexInternal(inst, id, name);
            if (!index || C[index].hash.id != child)
                return fail("child not found by its name", id, child);
            if (C[index].hash.u != prevIndex)
                return fail("previous sibling link", id, child);
            countRef(static_cast<int>(TypeOf(C[child])), C[child].u.u);
            if (type == VAR_ARRAY && refsFromStore && name >= l.nodeBase && name < l.notifyList)
                ++refsFromStore[name - l.nodeBase];
            ++count;
            lastId = child;
            prevIndex = index;
            const unsigned int next = C[child].nextSibling;
            child = next ? C[next].hash.id : 0;
        }
        if (P[id].hash.u != lastId)
            return fail("last child", id, lastId);
        if (type == VAR_ARRAY && P[id].u.o.u != count)
            return fail("array size", id, count);
        listed += count;
    }
    // Chains: every member belongs to its home's bucket; only heads sit at home.
    unsigned int chained = 0;
    for (unsigned int b = 1; b < l.childSize; ++b)
    {
        const unsigned int head = C[b].hash.id;
        if (Status(C[head]) != VAR_STAT_HEAD)
            continue;
        unsigned int steps = 0;
        for (unsigned int x = b;;)
        {
            const unsigned int id = C[x].hash.id;
            if (x != b && Status(C[id]) != VAR_STAT_CHAINED)
                return fail("chain member not chained", b, x);
            if (!parentOf[id] || Bucket(inst, parentOf[id], NameOf(C[id])) != b)
                return fail("chain member of another bucket", b, id);
            ++chained;
            x = C[id].v;
            if (x == b)
                break;
            if (++steps > l.childSize)
                return fail("chain loops", b, x);
        }
    }
    // Chains and sibling lists must cover the same children; a surplus on either side is a child
    // reachable one way and not the other.
    if (chained != listed)
        return fail("chained children and listed children differ", chained, listed);
    for (unsigned int id = 1; id < l.childSize; ++id)
    {
        // What remains has no parent, as with values from AllocValue, and has to be detached.
        if (Status(C[id]) == VAR_STAT_FREE || parentOf[id])
            continue;
        if (Status(C[id]) != VAR_STAT_EXTERNAL)
            return fail("unlisted child is not detached", id, 0);
        countRef(static_cast<int>(TypeOf(C[id])), C[id].u.u);
    }
    if (usedObjects)
        *usedObjects = used[0];
    if (usedChildren)
        *usedChildren = used[1];
    return "";
}
#endif
