// The parse tree of one script file: node words, node kinds, the two list shapes and the per-instance
// node memory that holds the tree until the compiler has walked it.
#pragma once

#include "script/scr_stringlist.h"

struct scr_block_s;
struct HunkUser;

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

sval_u node0(scriptInstance_t inst, scr_enum_t type);
sval_u node1(scriptInstance_t inst, scr_enum_t type, sval_u val1);
sval_u node2(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2);
sval_u node3(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3);
sval_u node4(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3, sval_u val4);
sval_u node5(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3, sval_u val4,
             sval_u val5);
sval_u node6(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3, sval_u val4,
             sval_u val5, sval_u val6);
sval_u node7(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3, sval_u val4,
             sval_u val5, sval_u val6, sval_u val7);
sval_u node8(scriptInstance_t inst, scr_enum_t type, sval_u val1, sval_u val2, sval_u val3, sval_u val4,
             sval_u val5, sval_u val6, sval_u val7, sval_u val8);
// An untyped pair: the root and the {value, position} elements of lists.
sval_u node2_(scriptInstance_t inst, sval_u val1, sval_u val2);
sval_u node1_(int val);
sval_u node_pos(unsigned int pos);

// Item list: head {first, last}, elements {value, next}, first element the sentinel.
sval_u linked_list_end(scriptInstance_t inst, sval_u val);
sval_u append_node(scriptInstance_t inst, sval_u val1, sval_u val2);
// Argument list: a one-word head {first}, each new element put in front.
sval_u prepend_node(scriptInstance_t inst, sval_u val1, sval_u val2);
