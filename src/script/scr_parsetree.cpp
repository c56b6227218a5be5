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

static sval_u NodeOf(sval_u* words)
{
    sval_u v;
    v.node = words;
    return v;
}

static sval_u MakeNode(scriptInstance_t inst, scr_enum_t type, std::initializer_list<sval_u> children)
{
    sval_u* words = Scr_AllocNode(inst, static_cast<int>(children.size()) + 1);
    words[0].type = type;
    int i = 1;
    for (sval_u child : children)
        words[i++] = child;
    return NodeOf(words);
}

sval_u node0(scriptInstance_t inst, scr_enum_t type)
{
    sval_u* words = Scr_AllocNode(inst, 1);
    words[0].node = nullptr; // the whole word reads as kind 0 and as an empty argument-list head
    words[0].type = type;
    return NodeOf(words);
}

sval_u node1(scriptInstance_t inst, scr_enum_t type, sval_u val1)
{
    return MakeNode(inst, type, {val1});
}

sval_u node2(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2)
{
    return MakeNode(inst, type, {val1, val2});
}

sval_u node3(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3)
{
    return MakeNode(inst, type, {val1, val2, val3});
}

sval_u node4(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3, sval_u val4)
{
    return MakeNode(inst, type, {val1, val2, val3, val4});
}

sval_u node5(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3, sval_u val4,
             sval_u val5)
{
    return MakeNode(inst, type, {val1, val2, val3, val4, val5});
}

sval_u node6(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3, sval_u val4,
             sval_u val5, sval_u val6)
{
    return MakeNode(inst, type, {val1, val2, val3, val4, val5, val6});
}

sval_u node7(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3, sval_u val4,
             sval_u val5, sval_u val6, sval_u val7)
{
    return MakeNode(inst, type, {val1, val2, val3, val4, val5, val6, val7});
}

sval_u node8(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3, sval_u val4,
             sval_u val5, sval_u val6, sval_u val7, sval_u val8)
{
    return MakeNode(inst, type, {val1, val2, val3, val4, val5, val6, val7, val8});
}

sval_u node2_(scriptInstance_t inst, sval_u val1, sval_u val2)
{
    sval_u* words = Scr_AllocNode(inst, 2);
    words[0] = val1;
    words[1] = val2;
    return NodeOf(words);
}

sval_u node1_(int val)
{
    sval_u v;
    v.node = nullptr;
    v.intValue = val;
    return v;
}

sval_u node_pos(unsigned int pos)
{
    sval_u v;
    v.node = nullptr;
    v.sourcePosValue = pos;
    return v;
}

static sval_u* NewElement(scriptInstance_t inst, sval_u val, sval_u* next)
{
    sval_u* element = Scr_AllocNode(inst, 2);
    element[0] = val;
    element[1].node = next;
    return element;
}

sval_u linked_list_end(scriptInstance_t inst, sval_u val)
{
    sval_u* element = NewElement(inst, val, nullptr);
    sval_u* head = Scr_AllocNode(inst, 2);
    head[0].node = element;
    head[1].node = element;
    return NodeOf(head);
}

sval_u append_node(scriptInstance_t inst, sval_u val1, sval_u val2)
{
    sval_u* element = NewElement(inst, val2, nullptr);
    val1.node[1].node[1].node = element;
    val1.node[1].node = element;
    return val1;
}

sval_u prepend_node(scriptInstance_t inst, sval_u val1, sval_u val2)
{
    val2.node[0].node = NewElement(inst, val1, val2.node[0].node);
    return val2;
}
