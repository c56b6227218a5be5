// The variable store of the two script instances: one fixed table of entries per instance, split into an
// object region and a child region. Children are found by (object, name) through an open hash whose
// chains run through the entries themselves, so nothing allocates per variable.
#pragma once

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

extern const VariableListLayout g_variableLayout[SCRIPT_INSTANCE_MAX];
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
    return gScrVarGlob[inst].variableList[g_variableLayout[inst].parentBegin + n];
}
// Entry of child id or index n.
inline VariableValueInternal& ScrVar_Child(scriptInstance_t inst, unsigned int n)
{
    return gScrVarGlob[inst].variableList[g_variableLayout[inst].childBegin + n];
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
bool Scr_IsThreadAlive(unsigned int id, scriptInstance_t inst);

#ifdef BRANDVELL_TEST_HOOKS
// Walks the whole table of an instance and checks its free lists, hash chains, sibling lists and array
// sizes; returns an empty text when they hold, else what broke first. usedObjects and usedChildren get
// the number of ids in use.
// refsFromStore, when given (parent-region size entries), receives per object the references that the
// store itself holds (child values, array object keys, thread selves).
const char* Scr_CheckVariableStore(scriptInstance_t inst, unsigned int* usedObjects,
                                   unsigned int* usedChildren, unsigned int* refsFromStore);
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
