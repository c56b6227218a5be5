// The variable store of the two script instances: one fixed table of entries per instance, split into an
// object region and a child region. Children are found by (object, name) through an open hash whose
// chains run through the entries themselves, so nothing allocates per variable.
#pragma once

#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"

#include <cstdint>

enum VariableType
{
    VAR_UNDEFINED = 0,
    VAR_OBJECT = 1,
    VAR_STRING = 2,
    VAR_LOCALIZED_STRING = 3,
    VAR_VECTOR = 4,
    VAR_FLOAT = 5,
    VAR_INT = 6,
    VAR_CODEPOS = 7,
    VAR_PRECODEPOS = 8,
    VAR_FUNCTION = 9,
    VAR_STACK = 10,
    VAR_ANIMATION = 11,
    VAR_DEVELOPER_CODEPOS = 12,
    VAR_THREAD = 13,
    VAR_NOTIFY_THREAD = 14,
    VAR_TIME_THREAD = 15,
    VAR_CHILD_THREAD = 16,
    VAR_STRUCT = 17,
    VAR_REMOVED_ENTITY = 18,
    VAR_ENTITY = 19,
    VAR_ARRAY = 20,
    VAR_REMOVED_THREAD = 21,
    VAR_COUNT = 22,
};

extern const char* const var_typename[VAR_COUNT];

constexpr unsigned int VAR_MASK = 0x1F;
constexpr unsigned int VAR_STAT_MASK = 0x60;
constexpr unsigned int VAR_STAT_FREE = 0x00;
constexpr unsigned int VAR_STAT_CHAINED = 0x20;
constexpr unsigned int VAR_STAT_HEAD = 0x40;
constexpr unsigned int VAR_STAT_EXTERNAL = 0x60;
constexpr unsigned int VAR_NAME_BITS = 8;
constexpr unsigned int VAR_NAME_LOW_MASK = 0xFF;

struct VariableStackBuffer;

union VariableUnion
{
    int intValue;
    float floatValue;
    unsigned int stringValue;
    const float* vectorValue;
    const char* codePosValue;
    unsigned int pointerValue;
    VariableStackBuffer* stackValue;
    unsigned int entityOffset;
};

struct VariableValue
{
    VariableUnion u;
    int type;
};

struct Variable
{
    uint16_t id;
    uint16_t u; // prev (free index), prevSibling (child index), last child id (object index)
};

struct ObjectInfo
{
    uint16_t refCount;
    uint16_t u; // entnum, size, nextEntId or self by the object's type
};

struct VariableValueInternal
{
    Variable hash;
    union
    {
        uint16_t next; // free id: forward link of the free list
        VariableUnion u;
        ObjectInfo o;
    } u;
    uint32_t w;
    uint16_t v;           // next (chained child), index (free id, object, external child)
    uint16_t nextSibling; // child: index of the next sibling; object: id of the first child
};

struct scrVarGlob_t
{
    VariableValueInternal* variableList;
};

struct HunkUser;

struct scrVarPub_t
{
    char* fieldBuffer;
    uint16_t canonicalStrCount;
    bool developer;
    bool developer_script;
    bool evaluate;
    const char* error_message;
    int error_index;
    unsigned int time;
    unsigned int timeArrayId;
    unsigned int pauseArrayId;
    unsigned int levelId;
    unsigned int gameId;
    unsigned int animId;
    unsigned int freeEntList;
    unsigned int tempVariable;
    bool bInited;
    uint16_t savecount;
    unsigned int checksum;
    unsigned int entId;
    unsigned int entFieldName;
    HunkUser* programHunkUser;
    const char* programBuffer;
    const char* endScriptBuffer;
    uint16_t* saveIdMap;
    uint16_t* saveIdMapRev;
};

// Region sizes per instance; the other bounds follow from them.
struct VariableListLayout
{
    unsigned int parentBegin;
    unsigned int parentSize;
    unsigned int parentEnd;
    unsigned int childBegin;
    unsigned int childSize;
    unsigned int childEnd;
    unsigned int size;
    unsigned int nodeBase;   // 2^MEMORY_NODE_BITS: the first object key
    unsigned int notifyList; // the reserved name past the object keys
};

constexpr VariableListLayout Scr_MakeLayout(unsigned int parentSize, unsigned int childSize,
                                            unsigned int nodeBits)
{
    VariableListLayout l{};
    l.parentBegin = 1;
    l.parentSize = parentSize;
    l.parentEnd = l.parentBegin + parentSize;
    l.childBegin = l.parentEnd + 1;
    l.childSize = childSize;
    l.childEnd = l.childBegin + childSize;
    l.size = l.childEnd;
    l.nodeBase = 1u << nodeBits;
    l.notifyList = l.nodeBase + parentSize;
    return l;
}

// Constant, so that the bounds fold into the code that reads them.
inline constexpr VariableListLayout g_variableLayout[SCRIPT_INSTANCE_MAX] = {
    Scr_MakeLayout(24574, 65534, MEMORY_NODE_BITS_SERVER),
    Scr_MakeLayout(8000, 36000, MEMORY_NODE_BITS_CLIENT),
};

extern scrVarGlob_t gScrVarGlob[SCRIPT_INSTANCE_MAX];
extern scrVarPub_t gScrVarPub[SCRIPT_INSTANCE_MAX];

inline unsigned int OBJECT_NOTIFY_LIST(scriptInstance_t inst)
{
    return g_variableLayout[inst].notifyList;
}
inline unsigned int OBJECT_STACK(scriptInstance_t inst)
{
    return g_variableLayout[inst].notifyList + 1;
}

// Entry of object id or index n.
inline VariableValueInternal& ScrVar_Object(scriptInstance_t inst, unsigned int n)
{
    // The object region starts at the same place in both instances: no per-instance look-up.
    static_assert(g_variableLayout[0].parentBegin == g_variableLayout[1].parentBegin);
    return gScrVarGlob[inst].variableList[g_variableLayout[0].parentBegin + n];
}
// Entry of child id or index n.
inline VariableValueInternal& ScrVar_Child(scriptInstance_t inst, unsigned int n)
{
    return gScrVarGlob[inst].variableList[g_variableLayout[inst].childBegin + n];
}

// ---- the store's primitives, inline for the interpreter's call, return and array paths ---------------
// R is a region (objects or children) and numbers are its local numbers, as in scr_variable.cpp.

// The home index of child (parentId, name).
inline unsigned int ScrVar_Bucket(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    // Constant divisors: the compiler turns each into a multiplication.
    constexpr unsigned int serverBuckets = 65534 - 1, clientBuckets = 36000 - 1;
    static_assert(serverBuckets == 65533 && clientBuckets == 35999);
    const unsigned int key = name + parentId;
    return (inst == SCRIPTINSTANCE_SERVER ? key % serverBuckets : key % clientBuckets) + 1;
}

// The index of the child named name in bucket b, 0 when none.
inline __attribute__((always_inline)) unsigned int ScrVar_FindIndexInBucket(const VariableValueInternal* C,
                                                                            unsigned int name, unsigned int b)
{
    const unsigned int head = C[b].hash.id;
    if ((C[head].w & VAR_STAT_MASK) != VAR_STAT_HEAD)
        return 0;
    if ((C[head].w >> VAR_NAME_BITS) == name)
        return b;
    for (unsigned int x = C[head].v; x != b;)
    {
        const unsigned int id = C[x].hash.id;
        if ((C[id].w >> VAR_NAME_BITS) == name)
            return x;
        x = C[id].v;
    }
    return 0;
}

// Takes free index x, at which its own id sits, out of the free list.
inline __attribute__((always_inline)) void ScrVar_UnlinkOwnFreeIndex(VariableValueInternal* R, unsigned int x)
{
    const unsigned int prev = R[x].hash.u;
    const unsigned int next = R[x].u.next;
    R[R[prev].hash.id].u.next = static_cast<uint16_t>(next);
    R[next].hash.u = static_cast<uint16_t>(prev);
}

// Frees id, which sits at index x: both go to the front of the free list.
inline __attribute__((always_inline)) void ScrVar_ReleaseIndex(VariableValueInternal* R, unsigned int id,
                                                               unsigned int x)
{
    R[id].w = 0;
    R[id].v = static_cast<uint16_t>(x);
    const unsigned int first = R[0].u.next;
    R[id].u.next = static_cast<uint16_t>(first);
    R[x].hash.u = 0;
    R[first].hash.u = static_cast<uint16_t>(x);
    R[0].u.next = static_cast<uint16_t>(x);
}

// A child thread object for a call when the first free object index holds its own id (nearly always): what
// AllocChildThread makes. 0, with nothing changed, otherwise.
inline __attribute__((always_inline)) unsigned int
ScrVar_TryAllocChildThread(VariableValueInternal* P, unsigned int self, unsigned int parentLocalId)
{
    const unsigned int x = P[0].u.next;
    if (!x || P[x].hash.id != x)
        return 0;
    ScrVar_UnlinkOwnFreeIndex(P, x);
    VariableValueInternal& e = P[x];
    e.v = static_cast<uint16_t>(x);
    e.nextSibling = 0;
    e.hash.u = 0;
    e.w = VAR_STAT_EXTERNAL | VAR_CHILD_THREAD | (parentLocalId << VAR_NAME_BITS);
    e.u.o.refCount = 0;
    e.u.o.u = static_cast<uint16_t>(self);
    return x;
}

// Whether a new child can go to its free home index b, where its own id sits, and become the first
// sibling with no look-up of the old first one: the common case of a new local or array element.
inline __attribute__((always_inline)) bool
ScrVar_CanInsertAtOwnHome(const VariableValueInternal* C, const VariableValueInternal& parent, unsigned int b)
{
    const unsigned int first = parent.nextSibling;
    return C[b].hash.id == b && (C[b].w & VAR_STAT_MASK) == VAR_STAT_FREE &&
           (!first || C[first].hash.id == first);
}

// Makes child name of parent at its home b and links it first (ScrVar_CanInsertAtOwnHome holds); the id
// is b. An array's count is the caller's.
inline __attribute__((always_inline)) void ScrVar_InsertAtOwnHome(VariableValueInternal* C,
                                                                  VariableValueInternal& parent,
                                                                  unsigned int b, unsigned int name,
                                                                  unsigned int type = VAR_UNDEFINED)
{
    ScrVar_UnlinkOwnFreeIndex(C, b);
    C[b].v = static_cast<uint16_t>(b);
    C[b].w = VAR_STAT_HEAD | type | (name << VAR_NAME_BITS);
    const unsigned int first = parent.nextSibling;
    if (first)
        C[first].hash.u = static_cast<uint16_t>(b);
    else
        parent.hash.u = static_cast<uint16_t>(b);
    C[b].nextSibling = static_cast<uint16_t>(first);
    parent.nextSibling = static_cast<uint16_t>(b);
    C[b].hash.u = 0;
}

// GetNewVariable of a field object (not an array) in that common case: the new id, or 0 with nothing
// changed.
inline __attribute__((always_inline)) unsigned int
ScrVar_TryNewChild(scriptInstance_t inst, VariableValueInternal* C, VariableValueInternal* P,
                   unsigned int parentId, unsigned int name)
{
    VariableValueInternal& parent = P[parentId];
    const unsigned int b = ScrVar_Bucket(inst, parentId, name);
    if ((parent.w & VAR_MASK) == VAR_ARRAY || !ScrVar_CanInsertAtOwnHome(C, parent, b))
        return 0;
    ScrVar_InsertAtOwnHome(C, parent, b, name);
    return b;
}

// GetArrayVariable for a valid int key (IsValidArrayIndex) when the element exists or its home is free at
// its own id; 0, with nothing changed, otherwise. Int keys hold no reference.
inline __attribute__((always_inline)) unsigned int ScrVar_TryGetArrayElement(scriptInstance_t inst,
                                                                             VariableValueInternal* C,
                                                                             VariableValueInternal* P,
                                                                             unsigned int arrayId, int key)
{
    const unsigned int name = (static_cast<unsigned int>(key) + 0x800000u) & 0xFFFFFFu;
    const unsigned int b = ScrVar_Bucket(inst, arrayId, name);
    VariableValueInternal& parent = P[arrayId];
    // A free home at its own id heads no chain, so the key is not there: a new element (an array being
    // filled) needs no look-up.
    if (ScrVar_CanInsertAtOwnHome(C, parent, b))
    {
        ScrVar_InsertAtOwnHome(C, parent, b, name);
        ++parent.u.o.u;
        return b;
    }
    const unsigned int found = ScrVar_FindIndexInBucket(C, name, b);
    return found ? C[found].hash.id : 0;
}

// FindArrayVariable for a valid int key.
inline __attribute__((always_inline)) unsigned int
ScrVar_FindArrayElement(scriptInstance_t inst, const VariableValueInternal* C, unsigned int arrayId, int key)
{
    const unsigned int name = (static_cast<unsigned int>(key) + 0x800000u) & 0xFFFFFFu;
    const unsigned int index = ScrVar_FindIndexInBucket(C, name, ScrVar_Bucket(inst, arrayId, name));
    return index ? C[index].hash.id : 0;
}

// ---- start and end ---------------------------------------------------------------------------------

void Scr_InitVariables(scriptInstance_t inst);
void Scr_InitVariableRange(scriptInstance_t inst, unsigned int begin, unsigned int end);
void Scr_ShutdownVariables(scriptInstance_t inst);

// ---- lookup ----------------------------------------------------------------------------------------

unsigned int FindVariableIndexInternal(scriptInstance_t inst, unsigned int parentId, unsigned int name);
unsigned int FindVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name);
unsigned int FindObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int objectId);
unsigned int FindArrayVariable(scriptInstance_t inst, unsigned int parentId, int intKey);
unsigned int FindArrayVariableIndex(scriptInstance_t inst, unsigned int parentId, int intKey);
unsigned int Scr_GetVarId(scriptInstance_t inst, unsigned int index);
unsigned int GetVariableKeyObject(scriptInstance_t inst, unsigned int id);
unsigned int GetVariableName(scriptInstance_t inst, unsigned int id);
unsigned int GetInternalVariableIndex(scriptInstance_t inst, int intKey);
bool IsValidArrayIndex(scriptInstance_t inst, int intKey);

// ---- find or create, create ------------------------------------------------------------------------

unsigned int GetVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name);
unsigned int GetObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int objectId);
unsigned int GetArrayVariable(scriptInstance_t inst, unsigned int parentId, int intKey);
unsigned int GetVariableIndexInternal(scriptInstance_t inst, unsigned int parentId, unsigned int name);
unsigned int GetArrayVariableIndex(scriptInstance_t inst, unsigned int parentId, int intKey);
unsigned int GetNewVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name);
unsigned int GetNewObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int objectId);
unsigned int GetNewObjectVariableReverse(scriptInstance_t inst, unsigned int parentId, unsigned int objectId);
unsigned int GetNewArrayVariable(scriptInstance_t inst, unsigned int parentId, int intKey);
unsigned int GetNewVariableIndexInternal(scriptInstance_t inst, unsigned int parentId, unsigned int name);
unsigned int GetNewVariableIndexReverseInternal(scriptInstance_t inst, unsigned int parentId,
                                                unsigned int name);
unsigned int GetNewArrayVariableIndex(scriptInstance_t inst, unsigned int parentId, int intKey);

// ---- removal ---------------------------------------------------------------------------------------

void RemoveVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name);
void RemoveObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int objectId);
void RemoveArrayVariable(scriptInstance_t inst, unsigned int parentId, int intKey);
void SafeRemoveVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name);
void SafeRemoveArrayVariable(scriptInstance_t inst, unsigned int parentId, int intKey);
void RemoveNextVariable(scriptInstance_t inst, unsigned int parentId);
void RemoveVariableValue(scriptInstance_t inst, unsigned int parentId, unsigned int index);

// ---- values of children ----------------------------------------------------------------------------

void SetVariableValue(scriptInstance_t inst, unsigned int id, VariableValue* value);
void SetNewVariableValue(scriptInstance_t inst, unsigned int id, VariableValue* value);
void ClearVariableValue(scriptInstance_t inst, unsigned int id);
VariableValue Scr_EvalVariable(scriptInstance_t inst, unsigned int id);
VariableUnion* GetVariableValueAddress(scriptInstance_t inst, unsigned int id);
int GetValueType(scriptInstance_t inst, unsigned int id);
unsigned int FindObject(scriptInstance_t inst, unsigned int id);
unsigned int GetObject(scriptInstance_t inst, unsigned int id);
unsigned int GetArray(scriptInstance_t inst, unsigned int id);
unsigned int FindFirstSibling(scriptInstance_t inst, unsigned int id);
unsigned int FindNextSibling(scriptInstance_t inst, unsigned int id);
unsigned int FindLastSibling(scriptInstance_t inst, unsigned int id);

// ---- objects ---------------------------------------------------------------------------------------

unsigned int AllocVariable(scriptInstance_t inst);
// Raises the full store's terminal error unless that many object and child entries are free. A record
// spread over several lists (a wait, a waittill, an endon) asks first, so that running out never leaves
// one list naming an entry another lacks.
void Scr_NeedVariables(scriptInstance_t inst, unsigned int objects, unsigned int children);
void FreeVariable(scriptInstance_t inst, unsigned int id);
unsigned int AllocValue(scriptInstance_t inst);
void FreeValue(scriptInstance_t inst, unsigned int id);
unsigned int AllocObject(scriptInstance_t inst);
unsigned int Scr_AllocArray(scriptInstance_t inst);
unsigned int AllocEntity(scriptInstance_t inst, unsigned int classnum, unsigned short entnum, int clientNum);
unsigned int AllocThread(scriptInstance_t inst, unsigned int self);
unsigned int AllocChildThread(scriptInstance_t inst, unsigned int self, unsigned int parentLocalId);
void RemoveRefToObject(scriptInstance_t inst, unsigned int id);
void RemoveRefToEmptyObject(scriptInstance_t inst, unsigned int id);
void Scr_FreeValue(scriptInstance_t inst, unsigned int id);
void ClearObject(scriptInstance_t inst, unsigned int id);
void ClearObjectInternal(scriptInstance_t inst, unsigned int parentId);
bool IsObjectFree(scriptInstance_t inst, unsigned int id);
unsigned int GetArraySize(scriptInstance_t inst, unsigned int id);
void Scr_FreeObjects(scriptInstance_t inst);

// ---- references of values --------------------------------------------------------------------------

void AddRefToValue(scriptInstance_t inst, int type, VariableUnion u);
void RemoveRefToValue(scriptInstance_t inst, int type, VariableUnion u);
float* Scr_AllocVector(scriptInstance_t inst);
float* Scr_AllocVector(scriptInstance_t inst, const float* v);
void AddRefToVector(scriptInstance_t inst, const float* v);
void RemoveRefToVector(scriptInstance_t inst, const float* v);
unsigned int GetVectorRefCount(const float* v);

// ---- thread objects --------------------------------------------------------------------------------

void Scr_SetThreadNotifyName(scriptInstance_t inst, unsigned int id, unsigned int stringValue);
unsigned short Scr_GetThreadNotifyName(scriptInstance_t inst, unsigned int id);
void Scr_RemoveThreadNotifyName(scriptInstance_t inst, unsigned int id);
void Scr_SetThreadWaitTime(scriptInstance_t inst, unsigned int id, unsigned int waitTime);
unsigned int Scr_GetThreadWaitTime(scriptInstance_t inst, unsigned int id);
void Scr_ClearWaitTime(scriptInstance_t inst, unsigned int id);
unsigned int GetParentLocalId(scriptInstance_t inst, unsigned int id);
unsigned int GetStartLocalId(scriptInstance_t inst, unsigned int id);
void Scr_ClearThread(scriptInstance_t inst, unsigned int id);
void Scr_StopThread(scriptInstance_t inst, unsigned int id);
void Scr_KillEndonThread(scriptInstance_t inst, unsigned int id);
void Scr_KillThread(scriptInstance_t inst, unsigned int id);
// The part of Scr_KillThread for a thread that a pause entry may list (the pause array is not empty).
void Scr_KillThreadEndons(scriptInstance_t inst, unsigned int id);
bool Scr_IsThreadAlive(unsigned int id, scriptInstance_t inst);

#ifdef BRANDVELL_TEST_HOOKS
// Makes ClearObjectInternal always detach all children first and free them after (its general way), so
// that a test can compare its one-walk clearing with it.
void Scr_TestClearInTwoWalks(bool on);
// Walks the whole table of an instance and checks its free lists, hash chains, sibling lists and array
// sizes; returns an empty text when they hold, else what broke first. usedObjects and usedChildren get
// the number of ids in use.
// refsFromStore, when given (parent-region size entries), receives per object the references that the
// store itself holds (child values, array object keys, thread selves).
const char* Scr_CheckVariableStore(scriptInstance_t inst, unsigned int* usedObjects,
                                   unsigned int* usedChildren, unsigned int* refsFromStore);
// The number of object and child ids in use, without the checks: for a caller that only compares the
// counts before and after some work to find ids it leaked.
void Scr_CountUsedVariables(scriptInstance_t inst, unsigned int* usedObjects, unsigned int* usedChildren);
#endif

// ---- small accessors, inline for the interpreter's hot paths ------------------------------------

inline void AddRefToObject(scriptInstance_t inst, unsigned int id)
{
    ++ScrVar_Object(inst, id).u.o.refCount;
}

inline unsigned int GetObjectType(scriptInstance_t inst, unsigned int id)
{
    return ScrVar_Object(inst, id).w & VAR_MASK;
}

inline bool IsFieldObject(scriptInstance_t inst, unsigned int id)
{
    return (ScrVar_Object(inst, id).w & VAR_MASK) < VAR_ARRAY;
}

inline unsigned int GetRefCount(scriptInstance_t inst, unsigned int id)
{
    return ScrVar_Object(inst, id).u.o.refCount;
}

inline unsigned int Scr_GetSelf(scriptInstance_t inst, unsigned int id)
{
    return ScrVar_Object(inst, id).u.o.u;
}

inline unsigned int GetSafeParentLocalId(scriptInstance_t inst, unsigned int id)
{
    const VariableValueInternal& e = ScrVar_Object(inst, id);
    if ((e.w & VAR_STAT_MASK) == VAR_STAT_FREE || (e.w & VAR_MASK) != VAR_CHILD_THREAD)
        return 0;
    return e.w >> VAR_NAME_BITS;
}

// Scr_KillThread, inline for the interpreter's returns: a call's thread object mostly holds one local,
// alone in its chain at its own index, its self has other references and no thread paused.
inline __attribute__((always_inline)) void Scr_KillThreadInline(scriptInstance_t inst, unsigned int id)
{
    VariableValueInternal* const P = &ScrVar_Object(inst, 0);
    VariableValueInternal* const C = &ScrVar_Child(inst, 0);
    VariableValueInternal& t = P[id];
    if (const unsigned int child = t.nextSibling)
    {
        VariableValueInternal& c = C[child];
        if (c.hash.id == child && !c.nextSibling && !c.hash.u && (c.w & VAR_STAT_MASK) == VAR_STAT_HEAD &&
            c.v == child)
        {
            // What ClearObjectInternal comes to for such a lone child.
            t.nextSibling = 0;
            t.hash.u = 0;
            const int type = static_cast<int>(c.w & VAR_MASK);
            const VariableUnion value = c.u.u;
            ScrVar_ReleaseIndex(C, child, child);
            if (type >= VAR_OBJECT && type <= VAR_VECTOR)
                RemoveRefToValue(inst, type, value);
        }
        else
            ClearObjectInternal(inst, id);
    }
    // The self (mostly the level) keeps other references: only the last one needs the full release.
    const unsigned int self = t.u.o.u;
    if (P[self].u.o.refCount > 1)
        --P[self].u.o.refCount;
    else
        RemoveRefToObject(inst, self);
    // Most threads never paused: an empty pause array spares the hashed look-up on every return.
    const unsigned int pauseArrayId = gScrVarPub[inst].pauseArrayId;
    if (pauseArrayId && P[pauseArrayId].nextSibling)
        Scr_KillThreadEndons(inst, id);
    t.w = (t.w & ~VAR_MASK) | VAR_REMOVED_THREAD;
}
