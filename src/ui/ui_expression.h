// Compiled menu expressions and their evaluator: a statement is the token list of an infix expression as
// the menu compiler stored it, and evaluation turns it into one typed value with an operator stack and an
// operand stack. Evaluation allocates nothing; a string result points into the menu asset, a dvar, a
// local variable or one of the evaluator's text buffers, and stays valid until that buffer is reused.
#pragma once

#include <cstdint>

struct dvar_s;

enum expDataType
{
    VAL_INT = 0,
    VAL_FLOAT = 1,
    VAL_STRING = 2,
};

enum operationEnum
{
    OP_NOOP = 0,
    OP_RIGHTPAREN = 1,
    OP_MULTIPLY = 2,
    OP_DIVIDE = 3,
    OP_MODULUS = 4,
    OP_ADD = 5,
    OP_SUBTRACT = 6,
    OP_NOT = 7,
    OP_LESSTHAN = 8,
    OP_LESSTHANEQUALTO = 9,
    OP_GREATERTHAN = 10,
    OP_GREATERTHANEQUALTO = 11,
    OP_EQUALS = 12,
    OP_NOTEQUAL = 13,
    OP_AND = 14,
    OP_OR = 15,
    OP_LEFTPAREN = 16,
    OP_COMMA = 17,
    OP_BITWISEAND = 18,
    OP_BITWISEOR = 19,
    OP_BITWISENOT = 20,
    OP_BITSHIFTLEFT = 21,
    OP_BITSHIFTRIGHT = 22,
    OP_SIN = 23, // OP_FIRSTFUNCTIONCALL
    OP_COS = 24,
    OP_MIN = 25,
    OP_MAX = 26,
    OP_MILLISECONDS = 27,
    OP_DVARINT = 28,
    OP_DVARBOOL = 29,
    OP_DVARFLOAT = 30,
    OP_DVARSTRING = 31,
    OP_STAT = 32,
    OP_UIACTIVE = 33,
    OP_FLASHBANGED = 34,
    OP_SCOPED = 35,
    OP_SCOREBOARDVISIBLE = 36,
    OP_INKILLCAM = 37,
    OP_PLAYERFIELD = 38,
    OP_SELECTINGLOCATION = 39,
    OP_TEAMFIELD = 40,
    OP_OTHERTEAMFIELD = 41,
    OP_MARINESFIELD = 42,
    OP_OPFORFIELD = 43,
    OP_MENUISOPEN = 44,
    OP_WRITINGDATA = 45,
    OP_INLOBBY = 46,
    OP_INPRIVATEPARTY = 47,
    OP_PRIVATEPARTYHOST = 48,
    OP_PRIVATEPARTYHOSTINLOBBY = 49,
    OP_ALONEINPARTY = 50,
    OP_ADSJAVELIN = 51,
    OP_WEAPLOCKBLINK = 52,
    OP_WEAPATTACKTOP = 53,
    OP_WEAPATTACKDIRECT = 54,
    OP_SECONDSASTIME = 55,
    OP_TABLELOOKUP = 56,
    OP_LOCALIZESTRING = 57,
    OP_LOCALVARINT = 58,
    OP_LOCALVARBOOL = 59,
    OP_LOCALVARFLOAT = 60,
    OP_LOCALVARSTRING = 61,
    OP_TIMELEFT = 62,
    OP_SECONDSASCOUNTDOWN = 63,
    OP_GAMEMSGWNDACTIVE = 64,
    OP_TOINT = 65,
    OP_TOSTRING = 66,
    OP_TOFLOAT = 67,
    OP_GAMETYPENAME = 68,
    OP_GAMETYPE = 69,
    OP_GAMETYPEDESCRIPTION = 70,
    OP_SCORE = 71,
    OP_FRIENDSONLINE = 72,
    OP_FOLLOWING = 73,
    OP_STATRANGEBITSSET = 74,
    OP_KEYBINDING = 75,
    OP_ACTIONSLOTUSABLE = 76,
    OP_HUDFADE = 77,
    OP_MAXPLAYERS = 78,
    OP_ACCEPTINGINVITE = 79,
    OP_ISGAMEHOST = 80,
    OP_SPLITSCREEN = 81,
    OP_SPLITSCREENHOST = 82,
    OP_SPLITSCREENNUM = 83,
    OP_ISCINEMATICFINISHED = 84,
    OP_ISSQUADLEADER = 85,
    OP_GETSQUADID = 86,
    OP_ISARTILLERY = 87,
    OP_GETPLAYERSQUADID = 88,
    OP_HASFRIENDS = 89,
    OP_HASPENDINGFRIENDS = 90,
    OP_HASINVITES = 91,
    OP_SQUADINVITESENT = 92,
    OP_IFTHENELSE = 93,
    OP_PLAYERPROFILENAME = 94,
    OP_PLAYERPROFILEDEFINED = 95,
    NUM_OPERATORS = 96,
    OP_FIRSTFUNCTIONCALL = OP_SIN,
};

union operandInternalDataUnion
{
    int intVal;
    float floatVal;
    const char* string;
};

struct Operand
{
    expDataType dataType;
    operandInternalDataUnion internals;
};

// Entry kinds of a statement.
constexpr int EET_OPERATOR = 0;
constexpr int EET_OPERAND = 1;

union entryInternalData
{
    operationEnum op;
    Operand operand;
};

struct expressionEntry
{
    int type;
    entryInternalData data;
};

// Entries in source order; a statement without entries is not used.
struct statement_s
{
    int numEntries;
    expressionEntry** entries;
};

constexpr int MAX_OPERANDS_IN_LIST = 10;
constexpr int MAX_STACK_DEPTH = 60;

struct OperandList
{
    Operand operands[MAX_OPERANDS_IN_LIST];
    int operandCount;
};

struct OperandStack
{
    OperandList stack[MAX_STACK_DEPTH];
    int numOperandLists;
};

struct OperatorStack
{
    operationEnum stack[MAX_STACK_DEPTH];
    int numOperators;
};

extern const char* const g_expOperatorNames[NUM_OPERATORS];
extern const int s_operatorPrecedence[NUM_OPERATORS];

// The menus' trace switch ("uiscript_debug"): above 0 the expression traces print, above 1 also every
// operator run. Null until the front end registers it, which reads as 0.
extern const dvar_s* uiscript_debug;
int UI_ScriptDebugLevel();

// ---- evaluation ---------------------------------------------------------------------------------------

// result filled with the value, or null when the expression has none (an error, or no entries).
Operand* EvaluateExpression(int localClientNum, const statement_s* statement, Operand* result);
int IsExpressionTrue(int localClientNum, const statement_s* statement);
float GetExpressionFloat(int localClientNum, const statement_s* statement);
const char* GetExpressionResultString(int localClientNum, const statement_s* statement);

// ---- operand conversions and the operand stack, shared with the functions and typed operations --------

int GetSourceInt(const Operand* source);
float GetSourceFloat(const Operand* source);
// A number formatted into the next text of the evaluator's 16-text ring.
const char* GetSourceString(Operand source);
// At most 255 characters of text copied into the next text of the ring.
const char* CopyDvarString(const char* text);
const char* GetNameForValueType(expDataType type);

// Pushes a list of just this operand (the caller has checked the stack's room, or it is a result that
// replaces what its operator popped).
void AddOperandToStack(OperandStack* operandStack, const Operand* operand);
// False on an empty stack or a top list of more or fewer than one operand; out is then the int 0.
bool GetOperand(OperandStack* operandStack, Operand* out);
bool GetOperandList(OperandStack* operandStack, OperandList* out);

// ---- the function operators (codes OP_FIRSTFUNCTIONCALL and up) ---------------------------------------

// Takes the function's arguments from the stack as the function does (one operand, the whole list, or
// nothing), computes its value and pushes it as a list of one operand.
void RunFunctionOp(int localClientNum, operationEnum op, OperandStack* operandStack);

// ---- the typed operations -----------------------------------------------------------------------------

typedef void (*OperationFunction)(const Operand* a, const Operand* b, Operand* result);

struct OperationInfo
{
    operationEnum op;
    expDataType leftType;
    expDataType rightType;
    OperationFunction function;
};

// 83 rows and an end row of OP_NOOP.
extern const OperationInfo validOperations[];
// The row of the operator for the two operands' types; strings without a row are first turned into
// numbers in place. Null when there is still none.
OperationFunction GetOperationFunction(operationEnum op, Operand* a, Operand* b);

void LogicalNot(const Operand* source, Operand* result);
void BitwiseNot(const Operand* source, Operand* result);
void BitShiftLeft(const Operand* a, const Operand* b, Operand* result);
void BitShiftRight(const Operand* a, const Operand* b, Operand* result);
