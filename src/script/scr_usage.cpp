// Variable usage of script objects and waiting threads, and the dump of both that the string table,
// terminal errors and the server's usage command print.
#include "script/scr_gamevars.h"

#include "core/com_print.h"
#include "core/hunk.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

// Estimates how many variable entries script objects and waiting threads occupy, and prints the
// result. The usage functions call one another: an object costs one plus its children, and a child
// costs one plus its share of an array it holds. The dump makes one pass to count waiting stacks
// and a second to record their code positions and usage, then sorts the records so that equal call
// stacks lie together and print as one group with summed figures. The entity arrays of the script
// classes follow at the end.
constexpr int SCR_DUMP_CHANNEL = CON_CHANNEL_PARSERSCRIPT;
constexpr int SCR_DUMP_MAX_POSITIONS = static_cast<int>(sizeof(ThreadDebugInfo::pos) / sizeof(const char*));

bool IsWaitingStack(scriptInstance_t inst, unsigned int id)
{
    const VariableValueInternal& e = ScrVar_Child(inst, id);
    return (e.w & VAR_STAT_MASK) != VAR_STAT_FREE && (e.w & VAR_MASK) == VAR_STACK;
}

void Scr_DumpSeparator()
{
    Com_Printf(SCR_DUMP_CHANNEL, "********************************\n");
}

struct VirtualFree
{
    void operator()(void* p) const { Z_VirtualFreeInternal(p); }
};

} // namespace

float Scr_GetEntryUsage(scriptInstance_t inst, unsigned int type, VariableUnion u)
{
    // Values other than arrays add nothing here, so a struct is not charged to the variable that
    // refers to it. An array of five ints costs 1 + 5 = 6; with a stored count of 1 it has two
    // holders, and each is charged 6 / 2 = 3.
    if (type != VAR_OBJECT || GetObjectType(inst, u.pointerValue) != VAR_ARRAY)
        return 0.0f;
    // An array shared by n holders counts 1/n in each.
    return Scr_GetObjectUsage(inst, u.pointerValue) /
           static_cast<float>(GetRefCount(inst, u.pointerValue) + 1);
}

float Scr_GetEntryUsage(scriptInstance_t inst, unsigned int id)
{
    return 1.0f + Scr_GetEntryUsage(inst, static_cast<unsigned int>(GetValueType(inst, id)),
                                    *GetVariableValueAddress(inst, id));
}

float Scr_GetObjectUsage(scriptInstance_t inst, unsigned int parentId)
{
    float usage = 1.0f;
    for (unsigned int id = FindFirstSibling(inst, parentId); id; id = FindNextSibling(inst, id))
        usage += Scr_GetEntryUsage(inst, id);
    return usage;
}

float Scr_GetEndonUsage(scriptInstance_t inst, unsigned int threadId)
{
    const unsigned int pauseArrayId = gScrVarPub[inst].pauseArrayId;
    // A thread costs 0 when there is no pause array or it has no entry there.
    const unsigned int id = pauseArrayId ? FindObjectVariable(inst, pauseArrayId, threadId) : 0;
    return id ? Scr_GetObjectUsage(inst, FindObject(inst, id)) : 0.0f;
}

float Scr_GetThreadUsage(scriptInstance_t inst, const VariableStackBuffer* stackBuf, float* endonUsage)
{
    unsigned int localId = stackBuf->localId;
    float usage = Scr_GetObjectUsage(inst, localId);
    *endonUsage = Scr_GetEndonUsage(inst, localId);
    // Runs from the newest entry down: a code position ends one frame, so localId steps to the
    // caller before the entries below it are counted.
    for (int i = stackBuf->size - 1; i >= 0; --i)
    {
        const VariableValue value = Scr_GetStackEntry(stackBuf, i);
        if (value.type == VAR_CODEPOS)
        {
            // The frame of the calling function.
            localId = GetParentLocalId(inst, localId);
            usage += Scr_GetObjectUsage(inst, localId);
            *endonUsage += Scr_GetEndonUsage(inst, localId);
        }
        else
        {
            usage += Scr_GetEntryUsage(inst, static_cast<unsigned int>(value.type), value.u);
        }
    }
    return usage;
}

// Orders by positions from the innermost outwards, and a stack that is a prefix of another sorts
// before it. A result of 0 means the same call stack, which the dump uses to find its groups.
int ThreadInfoCompare(const void* a, const void* b)
{
    const auto* x = static_cast<const ThreadDebugInfo*>(a);
    const auto* y = static_cast<const ThreadDebugInfo*>(b);
    for (int i = 0; i < x->posSize && i < y->posSize; ++i)
    {
        if (x->pos[i] != y->pos[i])
            return x->pos[i] < y->pos[i] ? -1 : 1;
    }
    return x->posSize - y->posSize;
}

void Scr_DumpScriptThreads(scriptInstance_t inst)
{
    // The string table can fill before the instance has variables.
    if (!gScrVarGlob[inst].variableList)
        return;
    const unsigned int childSize = g_variableLayout[inst].childSize;
    // This count sizes the allocation, and the second pass repeats the same test, so both must see
    // the same store.
    int count = 0;
    for (unsigned int id = 1; id < childSize; ++id)
        if (IsWaitingStack(inst, id))
            ++count;
    if (!count)
        return;
    std::unique_ptr<ThreadDebugInfo, VirtualFree> infos(static_cast<ThreadDebugInfo*>(
        Z_TryVirtualAllocInternal(count * static_cast<int>(sizeof(ThreadDebugInfo)))));
    if (!infos)
    {
        Com_Printf(SCR_DUMP_CHANNEL, "Cannot dump script threads: out of memory\n");
        return;
    }
    ThreadDebugInfo* info = infos.get();
    int n = 0;
    for (unsigned int id = 1; id < childSize; ++id)
    {
        if (!IsWaitingStack(inst, id))
            continue;
        const VariableStackBuffer* stack = GetVariableValueAddress(inst, id)->stackValue;
        ThreadDebugInfo& t = info[n++];
        // Outermost first while collecting; stored innermost first.
        const char* outward[SCR_DUMP_MAX_POSITIONS];
        int size = 0;
        // One place stays reserved for stack->pos, so a stack too deep for the array keeps its
        // outermost callers and its current position and loses callers in between.
        for (int i = 0; i < stack->size && size < SCR_DUMP_MAX_POSITIONS - 1; ++i)
        {
            const VariableValue value = Scr_GetStackEntry(stack, i);
            if (value.type == VAR_CODEPOS)
                outward[size++] = value.u.codePosValue;
        }
        outward[size++] = stack->pos;
        t.posSize = size;
        for (int i = 0; i < size; ++i)
            t.pos[i] = outward[size - 1 - i];
        t.varUsage = Scr_GetThreadUsage(inst, stack, &t.endonUsage);
    }
    std::qsort(info, static_cast<size_t>(count), sizeof(ThreadDebugInfo), ThreadInfoCompare);
    Scr_DumpSeparator();
    float totalVar = 0.0f;
    float totalEndon = 0.0f;
    for (int first = 0; first < count;)
    {
        int last = first;
        float runVar = 0.0f;
        float runEndon = 0.0f;
        // The first record compares equal to itself, so last moves at least one past first and the
        // outer loop ends. Sorted stacks A, A, B give a run of two and a run of one.
        for (; last < count && !ThreadInfoCompare(&info[first], &info[last]); ++last)
        {
            runVar += info[last].varUsage;
            runEndon += info[last].endonUsage;
        }
        totalVar += runVar;
        totalEndon += runEndon;
        Com_Printf(SCR_DUMP_CHANNEL, "count: %d, var usage: %d, endon usage: %d\n", last - first,
                   static_cast<int>(runVar), static_cast<int>(runEndon));
        Scr_PrintPrevCodePos(inst, SCR_DUMP_CHANNEL, info[first].pos[0], 0);
        for (int i = 1; i < info[first].posSize; ++i)
        {
            Com_Printf(SCR_DUMP_CHANNEL, "called from:\n");
            Scr_PrintPrevCodePos(inst, SCR_DUMP_CHANNEL, info[first].pos[i], 0);
        }
        first = last;
    }
    // Gives the records back before the class summary; info must not be read from here on.
    infos.reset();
    Scr_DumpSeparator();
    Com_Printf(SCR_DUMP_CHANNEL, "var usage: %d, endon usage: %d\n", static_cast<int>(totalVar),
               static_cast<int>(totalEndon));
    Com_Printf(SCR_DUMP_CHANNEL, "\n");
    for (int c = 0; c < CLASS_NUM_COUNT; ++c)
    {
        const scr_classStruct_t& cls = gScrClassMap[inst][c];
        if (!cls.entArrayId)
            continue;
        int entCount = 0;
        float usage = 0.0f;
        for (unsigned int id = FindFirstSibling(inst, cls.entArrayId); id; id = FindNextSibling(inst, id))
        {
            ++entCount;
            // An entry that holds no object still counts as an entity but adds no usage.
            if (GetValueType(inst, id) == VAR_OBJECT)
                usage += Scr_GetObjectUsage(inst, FindObject(inst, id));
        }
        Com_Printf(SCR_DUMP_CHANNEL, "ent type '%s'... count: %d, var usage: %d\n", cls.name, entCount,
                   static_cast<int>(usage));
    }
    Scr_DumpSeparator();
}

void Scr_DumpScriptVariablesDefault() {}
