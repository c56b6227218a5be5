// The parse tree of one script file: node words, node kinds, the two list shapes and the per-instance
// node memory that holds the tree until the compiler has walked it.
#pragma once

#include "script/scr_stringlist.h"

#include <initializer_list>

struct scr_block_s;
struct HunkUser;

// How deep a tree may nest: the parser refuses a deeper file with "bad syntax". Every walk of the tree
// (the parser building it, the compiler's passes, the folding of constants) recurses along the tree, a
// few frames per level, so this one limit bounds them all. Scripts compile on the server thread, a
// host thread of the C library's default stack size (the process's stack limit, 8 MiB as systems set
// it, or 2 MiB when there is no limit), and on the main thread, whose stack is the process's own. The largest
// frames per level are those of nested statements in the optimised address-checked build, about 9 KiB a
// level, most of it the parser's (4 KiB in the sanitized debug build): a file nested to the limit takes at
// most about 1.1 MiB there, and the rest of a 2 MiB stack is left to the callers of the load.
constexpr int SCR_MAX_NESTING = 128;

// One node word. Native pointers make it 8 bytes on this host; the kinds and slot orders are fixed.
union sval_u
{
    int type;
    unsigned int stringValue;
    unsigned int idValue;
    float floatValue;
    int intValue;
    sval_u* node;
    unsigned int sourcePosValue;
    const char* codePosValue;
    const char* debugString;
    scr_block_s* block;
};

enum scr_enum_t
{
    NODE_NOP = 0,
    NODE_AssignmentStatement = 2,
    NODE_LocalVariable = 5,
    NODE_PrimitiveExpression = 8,
    NODE_Integer = 9,
    NODE_Float = 10,
    NODE_MinusInteger = 11,
    NODE_MinusFloat = 12,
    NODE_String = 13,
    NODE_IString = 14,
    NODE_ArrayVariable = 15,
    NODE_FieldVariable = 17,
    NODE_VariableExpression = 19,
    NODE_Function = 20,
    NODE_CallExpression = 21,
    NODE_LocalFunction = 22,
    NODE_FarFunction = 23,
    NODE_FunctionPointer = 24,
    NODE_Call = 25,
    NODE_Method = 26,
    NODE_CallExpressionStatement = 27,
    NODE_ScriptFunctionCall = 28,
    NODE_ReturnStatement = 29,
    NODE_EndStatement = 30,
    NODE_WaitStatement = 31,
    NODE_ScriptThreadCall = 32,
    NODE_Undefined = 33,
    NODE_Self = 34,
    NODE_Level = 36,
    NODE_Game = 37,
    NODE_Anim = 38,
    NODE_IfStatement = 39,
    NODE_IfElseStatement = 40,
    NODE_WhileStatement = 41,
    NODE_ForStatement = 42,
    NODE_IncStatement = 43,
    NODE_DecStatement = 44,
    NODE_BinaryEqualsOperatorExpression = 45,
    NODE_StatementList = 46,
    NODE_DeveloperStatementList = 47,
    NODE_ExpressionList = 48,
    NODE_BoolOrExpression = 49,
    NODE_BoolAndExpression = 50,
    NODE_BinaryOperatorExpression = 51,
    NODE_BoolNot = 52,
    NODE_BoolComplement = 53,
    NODE_Size = 54,
    NODE_SelfField = 55,
    NODE_WaittillStatement = 57,
    NODE_WaittillmatchStatement = 58,
    NODE_WaittillFrameEnd = 59,
    NODE_NotifyStatement = 60,
    NODE_EndOnStatement = 61,
    NODE_SwitchStatement = 62,
    NODE_CaseStatement = 63,
    NODE_DefaultStatement = 64,
    NODE_BreakStatement = 65,
    NODE_ContinueStatement = 66,
    NODE_Expression = 67,
    NODE_EmptyArray = 68,
    NODE_Animation = 69,
    NODE_Thread = 70,
    NODE_BeginDeveloperThread = 71,
    NODE_EndDeveloperThread = 72,
    NODE_Usingtree = 73,
    NODE_False = 74,
    NODE_True = 75,
    NODE_AnimTree = 76,
    NODE_BreakOn = 77,
    NODE_BreakpointStatement = 78,
    NODE_ProfBeginStatement = 79,
    NODE_ProfEndStatement = 80,
    NODE_Object = 82,
    NODE_Include = 88,
};

// Node memory of each instance: null while no tree exists.
extern HunkUser* g_allocNodeUser[SCRIPT_INSTANCE_MAX];

void Scr_InitAllocNode(scriptInstance_t inst);
void Scr_ShutdownAllocNode(scriptInstance_t inst);
sval_u* Scr_AllocNode(scriptInstance_t inst, int count);

// The constructors are inline: the parser builds a node for nearly every token, and a call to each
// kind of node was a function of its own to count and to enter.
namespace scr_parsetree_detail
{
inline sval_u NodeOf(sval_u* words)
{
    sval_u v;
    v.node = words;
    return v;
}

inline sval_u MakeNode(scriptInstance_t inst, scr_enum_t type, std::initializer_list<sval_u> children)
{
    sval_u* words = Scr_AllocNode(inst, static_cast<int>(children.size()) + 1);
    words[0].type = type;
    int i = 1;
    for (sval_u child : children)
        words[i++] = child;
    return NodeOf(words);
}

inline sval_u* NewElement(scriptInstance_t inst, sval_u val, sval_u* next)
{
    sval_u* element = Scr_AllocNode(inst, 2);
    element[0] = val;
    element[1].node = next;
    return element;
}
} // namespace scr_parsetree_detail

inline sval_u node0(scriptInstance_t inst, scr_enum_t type)
{
    sval_u* words = Scr_AllocNode(inst, 1);
    words[0].node = nullptr; // the whole word reads as kind 0 and as an empty argument-list head
    words[0].type = type;
    return scr_parsetree_detail::NodeOf(words);
}

inline sval_u node1(scriptInstance_t inst, scr_enum_t type, sval_u val1)
{
    return scr_parsetree_detail::MakeNode(inst, type, {val1});
}

inline sval_u node2(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2)
{
    return scr_parsetree_detail::MakeNode(inst, type, {val1, val2});
}

inline sval_u node3(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3)
{
    return scr_parsetree_detail::MakeNode(inst, type, {val1, val2, val3});
}

inline sval_u node4(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3,
                    sval_u val4)
{
    return scr_parsetree_detail::MakeNode(inst, type, {val1, val2, val3, val4});
}

inline sval_u node5(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3,
                    sval_u val4, sval_u val5)
{
    return scr_parsetree_detail::MakeNode(inst, type, {val1, val2, val3, val4, val5});
}

inline sval_u node6(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3,
                    sval_u val4, sval_u val5, sval_u val6)
{
    return scr_parsetree_detail::MakeNode(inst, type, {val1, val2, val3, val4, val5, val6});
}

inline sval_u node7(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3,
                    sval_u val4, sval_u val5, sval_u val6, sval_u val7)
{
    return scr_parsetree_detail::MakeNode(inst, type, {val1, val2, val3, val4, val5, val6, val7});
}

inline sval_u node8(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3,
                    sval_u val4, sval_u val5, sval_u val6, sval_u val7, sval_u val8)
{
    return scr_parsetree_detail::MakeNode(inst, type, {val1, val2, val3, val4, val5, val6, val7, val8});
}

// An untyped pair: the root and the {value, position} elements of lists.
inline sval_u node2_(scriptInstance_t inst, sval_u val1, sval_u val2)
{
    sval_u* words = Scr_AllocNode(inst, 2);
    words[0] = val1;
    words[1] = val2;
    return scr_parsetree_detail::NodeOf(words);
}

inline sval_u node1_(int val)
{
    sval_u v;
    v.node = nullptr;
    v.intValue = val;
    return v;
}

inline sval_u node_pos(unsigned int pos)
{
    sval_u v;
    v.node = nullptr;
    v.sourcePosValue = pos;
    return v;
}

// Item list: head {first, last}, elements {value, next}, first element the sentinel.
inline sval_u linked_list_end(scriptInstance_t inst, sval_u val)
{
    sval_u* element = scr_parsetree_detail::NewElement(inst, val, nullptr);
    sval_u* head = Scr_AllocNode(inst, 2);
    head[0].node = element;
    head[1].node = element;
    return scr_parsetree_detail::NodeOf(head);
}

inline sval_u append_node(scriptInstance_t inst, sval_u val1, sval_u val2)
{
    sval_u* element = scr_parsetree_detail::NewElement(inst, val2, nullptr);
    val1.node[1].node[1].node = element;
    val1.node[1].node = element;
    return val1;
}

// Argument list: a one-word head {first}, each new element put in front.
inline sval_u prepend_node(scriptInstance_t inst, sval_u val1, sval_u val2)
{
    val2.node[0].node = scr_parsetree_detail::NewElement(inst, val1, val2.node[0].node);
    return val2;
}
