// The parse tree's constructors and the node memory they bump-allocate from, freed in one step.
#include "script/scr_parsetree.h"

#include "core/hunk.h"
#include "core/pmem.h"

#include <initializer_list>

HunkUser* g_allocNodeUser[SCRIPT_INSTANCE_MAX];

// A chained block grows the memory by this much; nothing is freed until the whole tree goes.
constexpr int SCR_NODE_BLOCK_SIZE = 0x10000;

void Scr_InitAllocNode(scriptInstance_t inst)
{
    g_allocNodeUser[inst] =
        Hunk_UserCreate(SCR_NODE_BLOCK_SIZE, "Scr_InitAllocNode", false, true, false, TRACK_SCRIPT);
}

void Scr_ShutdownAllocNode(scriptInstance_t inst)
{
    if (!g_allocNodeUser[inst])
        return;
    Hunk_UserDestroy(g_allocNodeUser[inst]);
    g_allocNodeUser[inst] = nullptr;
}

sval_u* Scr_AllocNode(scriptInstance_t inst, int count)
{
    // Words hold native pointers, so they are aligned for them.
    return static_cast<sval_u*>(Hunk_UserAlloc(
        g_allocNodeUser[inst], static_cast<int>(sizeof(sval_u)) * count, static_cast<int>(alignof(sval_u))));
}
