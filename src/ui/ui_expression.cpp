// The menu expression evaluator: operator and operand stacks over a statement's tokens (shunting-yard),
// the operator tables, the operand conversions and the text ring that numbers are formatted into.
#include "ui/ui_expression.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "platform/sys_services.h"
#include "ui/ui_expression_convert.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

// Evaluates the expressions that menu statements hold as a flat list of operands and operators.
// EvaluateExpression keeps two stacks on its own frame: operators wait on one until a looser one
// or the end of the statement makes them run, and each takes its operands from the other and
// pushes its result there. Entries of the operand stack are lists, so that commas can gather a
// function's arguments. Faults inside an operator are reported and mostly answered with the int 0,
// and the final check demands exactly one list with one operand. Text made from numbers lives in a
// ring shared by all evaluations, so it is short-lived.
const dvar_s* uiscript_debug;

// Above 0, each two-operand operator that goes through RunLogicOp is traced with its operands and
// result; above 1, each operator is also named as it is popped.
int UI_ScriptDebugLevel()
{
    return Dvar_IntValue(uiscript_debug);
}

// ORDER OP
const char* const g_expOperatorNames[NUM_OPERATORS] = {
    "NOOP",
    ")",
    "*",
    "/",
    "%",
    "+",
    "-",
    "!",
    "<",
    "<=",
    ">",
    ">=",
    "==",
    "!=",
    "&&",
    "||",
    "(",
    ",",
    "&",
    "|",
    "~",
    "<<",
    ">>",
    "sin",
    "cos",
    "min",
    "max",
    "milliseconds",
    "dvarint",
    "dvarbool",
    "dvarfloat",
    "dvarstring",
    "stat",
    "ui_active",
    "flashbanged",
    "scoped",
    "scoreboard_visible",
    "inkillcam",
    "player",
    "selecting_location",
    "team",
    "otherteam",
    "marinesfield",
    "opforfield",
    "menuisopen",
    "writingdata",
    "inlobby",
    "inprivateparty",
    "privatepartyhost",
    "privatepartyhostinlobby",
    "aloneinparty",
    "adsjavelin",
    "weaplockblink",
    "weapattacktop",
    "weapattackdirect",
    "secondsastime",
    "tablelookup",
    "locstring",
    "localvarint",
    "localvarbool",
    "localvarfloat",
    "localvarstring",
    "timeleft",
    "secondsascountdown",
    "gamemsgwndactive",
    "int",
    "string",
    "float",
    "gametypename",
    "gametype",
    "gametypedescription",
    "scoreatrank",
    "friendsonline",
    "spectatingclient",
    "statrangeanybitsset",
    "keybinding",
    "actionslotusable",
    "hudfade",
    "maxrecommendedplayers",
    "acceptinginvite",
    "gamehost",
    "issplitscreen",
    "issplitscreenhost",
    "splitscreennum",
    "iscinematicfinished",
    "issquadleader",
    "getsquadid",
    "isartillery",
    "getplayersquadid",
    "hasfriends",
    "haspendingfriends",
    "hasinvites",
    "squadinvitesent",
    "ifthenelse",
    "playerprofilename",
    "playerprofiledefined",
};
static_assert(std::size(g_expOperatorNames) == NUM_OPERATORS);

// A smaller number binds tighter; every function operator binds at 5.
// ORDER OP
const int s_operatorPrecedence[NUM_OPERATORS] = {
    INT_MAX, 0, 11, 11, 11, 13, 13, 9, 15, 15, 15, 15, 16, 16, 25, 25, 99, 80, 17, 18, 9, 14, 14, 5,
    5,       5, 5,  5,  5,  5,  5,  5, 5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5, 5,  5,  5,
    5,       5, 5,  5,  5,  5,  5,  5, 5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5, 5,  5,  5,
    5,       5, 5,  5,  5,  5,  5,  5, 5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5, 5,  5,  5,
};
static_assert(std::size(s_operatorPrecedence) == NUM_OPERATORS);

// Numbers turned into text and copied dvar texts: a text stays valid until 16 more have been produced.
constexpr int TEMP_OPERAND_COUNT = 16;
// Includes the terminator, so a copied text keeps at most 255 characters. The longest finite float
// printed with "%f" has 39 digits before the point and fits easily.
constexpr int TEMP_OPERAND_SIZE = 256;
// One ring for the whole module: conversions made by a later expression overwrite texts handed out
// by an earlier one.
static char s_tempOperandValueAsString[TEMP_OPERAND_COUNT][TEMP_OPERAND_SIZE];
// The slot that goes out next, from 0 to 15.
static int currentTempOperand;

// Separate from the ring, so a result string is not overwritten by conversions, only by the next
// call of GetExpressionResultString.
constexpr int EXPRESSION_RESULT_SIZE = 256;
constexpr int TRUNCATION_WARNING_INTERVAL_MS = 5000;
static char s_expressionResultString[EXPRESSION_RESULT_SIZE];
// Needed beside the time: a last time of 0 alone would read as a warning given at clock 0 and hold
// back the first real one.
static bool s_truncationWarned;
static int s_lastTruncationWarningTime;

#ifdef BRANDVELL_TEST_HOOKS
void Expression_ResetTruncationWarningForTest()
{
    s_truncationWarned = false;
    s_lastTruncationWarningTime = 0;
}
#endif

// ---- conversions --------------------------------------------------------------------------------------

int Expression_FloatToInt(float value)
{
    // Must come first: NaN fails both range tests below and would reach the cast, which C++ leaves
    // undefined for it.
    if (std::isnan(value))
        return 0;
    // The limit is 2 to the power 31, because INT_MAX has no exact float; the next float below it
    // is 2147483520, which converts without trouble.
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    // Cuts toward zero, so -2.9 gives -2.
    return static_cast<int>(value);
}

// Accepts each char value, negative ones included, which the C library's isspace does not when
// handed a plain char.
static bool Expression_IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a leading whole number and ignores what follows: "  -7" gives -7, "12abc" gives 12, "abc"
// gives 0. Values out of range stop at the nearest int, so "99999999999" gives 2147483647.
int Expression_TextToInt(const char* text)
{
    const char* p = text;
    while (Expression_IsSpace(*p))
        ++p;
    bool negative = false;
    // Steps over one sign of either kind. A second sign is not a digit, so "--5" gives 0.
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Held one past INT_MAX at most, so the magnitude of INT_MIN still fits.
    int64_t magnitude = 0;
    // The hold is applied after each digit, so the next multiplication by ten stays far inside 64
    // bits however long the digits run.
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > int64_t{INT_MAX} + 1)
            magnitude = int64_t{INT_MAX} + 1;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    // Only the positive side can be one too large here: "-2147483648" passes as INT_MIN, while
    // "2147483648" becomes INT_MAX.
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The module never leaves the C locale, so strtod reads '.' as the decimal point. NaN reads as 0.
static double Expression_TextToDouble(const char* text)
{
    // Also reads exponents, so "1e3" is 1000 here but 1 to Expression_TextToInt.
    // GetOperationFunction relies on comparing the two readings.
    const double value = std::strtod(text, nullptr);
    return std::isnan(value) ? 0.0 : value;
}

static float Expression_DoubleToFloat(double value)
{
    // Infinity, which strtod returns for a number too large, ends up here as FLT_MAX, so text
    // never yields an infinite float.
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}

float Expression_TextToFloat(const char* text)
{
    return Expression_DoubleToFloat(Expression_TextToDouble(text));
}

// A string operand made in code may carry no text; it reads as the empty text.
static const char* Expression_OperandText(const Operand* operand)
{
    return operand->internals.string ? operand->internals.string : "";
}

// Never fails: a float is cut toward zero, a text gives its leading whole number ("3.7" gives 3),
// and an unknown type gives 0.
int GetSourceInt(const Operand* source)
{
    switch (source->dataType)
    {
    case VAL_INT:
        return source->internals.intVal;
    case VAL_FLOAT:
        return Expression_FloatToInt(source->internals.floatVal);
    case VAL_STRING:
        return Expression_TextToInt(Expression_OperandText(source));
    }
    return 0;
}

float GetSourceFloat(const Operand* source)
{
    switch (source->dataType)
    {
    case VAL_INT:
        // Ints beyond 2 to the power 24 may lose their last digits: 16777217 becomes 16777216.
        return static_cast<float>(source->internals.intVal);
    case VAL_FLOAT:
        return source->internals.floatVal;
    case VAL_STRING:
        return Expression_TextToFloat(Expression_OperandText(source));
    }
    return 0.0f;
}

// The longest text is "-2147483648", 11 characters and the terminator. Returns the length without
// the terminator.
int Expression_FormatInt(char (&text)[EXPRESSION_INT_TEXT_SIZE], int value)
{
    // The magnitude as unsigned, so the smallest int has one too.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // The digits come out lowest first, 5, 0, 3 for -305, and are copied backwards after the sign.
    char digits[EXPRESSION_INT_TEXT_SIZE];
    int count = 0;
    // The body runs at least once, so 0 still gives one digit.
    do
    {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int length = 0;
    if (value < 0)
        text[length++] = '-';
    while (count)
        text[length++] = digits[--count];
    text[length] = 0;
    return length;
}

// Hands out the slots in turn, going from 15 back to 0. The slot still holds its old text, and the
// caller must write a terminated one.
static char* Expression_NextTempText()
{
    char* text = s_tempOperandValueAsString[currentTempOperand];
    currentTempOperand = (currentTempOperand + 1) % TEMP_OPERAND_COUNT;
    return text;
}

// Numbers are written into the ring, but a text operand returns its own pointer without a copy, so
// that result lives only as long as the operand's text does.
const char* GetSourceString(Operand source)
{
    switch (source.dataType)
    {
    case VAL_INT:
    {
        char* text = Expression_NextTempText();
        char digits[EXPRESSION_INT_TEXT_SIZE];
        const int length = Expression_FormatInt(digits, source.internals.intVal);
        memcpy(text, digits, static_cast<size_t>(length) + 1);
        return text;
    }
    case VAL_FLOAT:
    {
        char* text = Expression_NextTempText();
        // Always six decimals, so 0.5 reads "0.500000".
        Com_sprintf(text, TEMP_OPERAND_SIZE, "%f", static_cast<double>(source.internals.floatVal));
        return text;
    }
    case VAL_STRING:
        return Expression_OperandText(&source);
    }
    return "";
}

// Gives an operand a text of its own, which a later change of the dvar does not touch. Longer
// texts are cut at 255 characters.
const char* CopyDvarString(const char* text)
{
    char* copy = Expression_NextTempText();
    const size_t length = strnlen(text, TEMP_OPERAND_SIZE - 1);
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// Used for the trace and error messages; an unknown type has an empty name.
const char* GetNameForValueType(expDataType type)
{
    switch (type)
    {
    case VAL_INT:
        return "Int";
    case VAL_FLOAT:
        return "Float";
    case VAL_STRING:
        return "String";
    }
    return "";
}

// ---- the operand stack --------------------------------------------------------------------------------

static void Expression_SetInt(Operand* operand, int value)
{
    operand->dataType = VAL_INT;
    operand->internals.intVal = value;
}

// Copies the operand into a new list of one. Only RunCommaOp makes longer lists.
void AddOperandToStack(OperandStack* operandStack, const Operand* operand)
{
    // An operator that pushes more lists than it pops (a function without arguments, or one whose
    // argument pop failed) could otherwise write past the stack: the value is dropped, and the lists
    // left over make the expression fail.
    if (operandStack->numOperandLists >= MAX_STACK_DEPTH)
    {
        Com_PrintError(CON_CHANNEL_UI, "Invalid expression - too many operands\n");
        return;
    }
    OperandList& list = operandStack->stack[operandStack->numOperandLists++];
    list.operands[0] = *operand;
    list.operandCount = 1;
}

// Reports the gap and leaves an int 0 on the stack where the missing operand should have been.
static void Expression_PushMissingParameter(OperandStack* operandStack)
{
    Com_PrintError(CON_CHANNEL_UI,
                   "Error: Invalid operation - missing parameter inside function or parenthesis\n");
    Operand zero;
    Expression_SetInt(&zero, 0);
    AddOperandToStack(operandStack, &zero);
}

// Pops a single operand. On an empty stack both out and the stack receive a 0, so a lone "!" ends
// with that 0 and its own result, and the final check rejects the two lists as stray operands.
bool GetOperand(OperandStack* operandStack, Operand* out)
{
    if (operandStack->numOperandLists == 0)
    {
        Expression_PushMissingParameter(operandStack);
        Expression_SetInt(out, 0);
        return false;
    }
    const OperandList& top = operandStack->stack[operandStack->numOperandLists - 1];
    // A longer list is not popped, only reported. It stays below whatever the operator pushes, so
    // the expression fails at its end.
    if (top.operandCount != 1)
    {
        Com_PrintError(CON_CHANNEL_UI,
                       "Error: Invalid operand count - expected to find one operand but instead found %i\n",
                       top.operandCount);
        Expression_SetInt(out, 0);
        return false;
    }
    *out = top.operands[0];
    --operandStack->numOperandLists;
    return true;
}

// The right operand is on top.
static bool GetTwoOperands(OperandStack* operandStack, Operand* left, Operand* right)
{
    // Operands were pushed in reading order, so for "8 / 2" the 2 comes off first.
    GetOperand(operandStack, right);
    GetOperand(operandStack, left);
    return true;
}

// Pops a whole list, of whatever length, which is how an operator can take several arguments in
// one go.
bool GetOperandList(OperandStack* operandStack, OperandList* out)
{
    if (operandStack->numOperandLists == 0)
    {
        Expression_PushMissingParameter(operandStack);
        Expression_SetInt(&out->operands[0], 0);
        out->operandCount = 1;
        return false;
    }
    *out = operandStack->stack[--operandStack->numOperandLists];
    return true;
}

// ---- operators ----------------------------------------------------------------------------------------

static bool IsFunctionOp(operationEnum op)
{
    // Depends on the order of the enum: function codes have to stay behind all the plain
    // operators.
    return op >= OP_FIRSTFUNCTIONCALL;
}

// Decides whether a repeat of the same operator runs the waiting one first. "8 - 3 - 2" must
// become 5 - 2 = 3; leaving the first minus to wait would give 8 - 1 = 7. For a chain of "+" on
// ints the grouping makes no difference.
static bool IsOpAssociative(operationEnum op)
{
    return op != OP_DIVIDE && op != OP_MODULUS && op != OP_SUBTRACT;
}

// A function token stands for its opening bracket as well, so the ')' after its arguments closes
// the function itself.
static bool OpPairsWithRightParen(operationEnum op)
{
    return op == OP_LEFTPAREN || IsFunctionOp(op);
}

// Tries the operand types as they stand and only then turns texts into numbers. The conversion
// changes a and b in place, so the caller must pass copies it can spare and use them for the call.
// Null means that no operation fits even then.
OperationFunction GetOperationFunction(operationEnum op, Operand* a, Operand* b)
{
    if (OperationFunction function = Expression_FindOperation(op, a->dataType, b->dataType))
        return function;
    for (Operand* operand : {a, b})
    {
        if (operand->dataType != VAL_STRING)
            continue;
        const char* text = Expression_OperandText(operand);
        const int asInt = Expression_TextToInt(text);
        const double asDouble = Expression_TextToDouble(text);
        // A text becomes an int only when both readings agree: "3.0" gives the int 3, "1.5" a
        // float, and "3000000000" a float too, because its int reading stops at INT_MAX. A text
        // without a number gives the int 0.
        if (asDouble == static_cast<double>(asInt))
            Expression_SetInt(operand, asInt);
        else
        {
            operand->dataType = VAL_FLOAT;
            operand->internals.floatVal = Expression_DoubleToFloat(asDouble);
        }
    }
    return Expression_FindOperation(op, a->dataType, b->dataType);
}

// Runs one two-operand operator and pushes one result. The operands are copies, so converting them
// does not touch the stack.
static void RunLogicOp(int localClientNum, int traceLevel, operationEnum op, OperandStack* operandStack,
                       Operand a, Operand b, const char* opName)
{
    const bool debug = traceLevel > 0;
    if (debug)
        Com_Printf(CON_CHANNEL_UI, "running %s on a %s (%s) and a %s (%s)\n", opName,
                   GetNameForValueType(a.dataType), GetSourceString(a), GetNameForValueType(b.dataType),
                   GetSourceString(b));
    Operand value;
    if (OperationFunction function = GetOperationFunction(op, &a, &b))
        function(&a, &b, &value);
    else
    {
        // The operands are shown as the conversion left them, so a text appears here as the number
        // it was read as.
        Com_PrintError(CON_CHANNEL_UI, "Error: You cannot %s a '%s' (%s) and a '%s' (%s)\n", opName,
                       GetNameForValueType(a.dataType), GetSourceString(a), GetNameForValueType(b.dataType),
                       GetSourceString(b));
        // An int 0 stands in for the result, so the operators still waiting find the operand they
        // expect.
        Expression_SetInt(&value, 0);
    }
    AddOperandToStack(operandStack, &value);
    if (debug)
        Com_Printf(CON_CHANNEL_UI, "result is a %s (%s)\n", GetNameForValueType(value.dataType),
                   GetSourceString(value));
}

// The right list joins the left one where it lies: only the right operands move.
static void RunCommaOp(int localClientNum, OperandStack* operandStack)
{
    // Nothing below this test may run with fewer than two lists, as it reads the two topmost
    // entries.
    if (operandStack->numOperandLists < 2)
    {
        // As a pop of each list in turn: what there was is dropped for the missing parameter.
        operandStack->numOperandLists = 0;
        Expression_PushMissingParameter(operandStack);
        return;
    }
    const OperandList& right = operandStack->stack[operandStack->numOperandLists - 1];
    OperandList& left = operandStack->stack[operandStack->numOperandLists - 2];
    const int total = left.operandCount + right.operandCount;
    // Checked before anything is copied, so the joined list cannot run past its array. Both lists
    // are then replaced by a single 0.
    if (total > MAX_OPERANDS_IN_LIST)
    {
        Com_PrintError(CON_CHANNEL_UI, "UI Script error: No function takes %i parameters\n", total);
        operandStack->numOperandLists -= 2;
        Operand zero;
        Expression_SetInt(&zero, 0);
        AddOperandToStack(operandStack, &zero);
        return;
    }
    // Appending the right list keeps the arguments in reading order: for 1, 2, 3 the last comma
    // runs first and makes {2, 3}, and the other then makes {1, 2, 3}.
    for (int i = 0; i < right.operandCount; ++i)
        left.operands[left.operandCount + i] = right.operands[i];
    // Set only after the loop, which uses the old count as its offset.
    left.operandCount = total;
    --operandStack->numOperandLists;
}

// Declared ahead because RunRightParen and RunOp call each other.
static void RunOp(int localClientNum, int traceLevel, OperatorStack* opStack, OperandStack* operandStack);

// Runs the waiting operators down to and including the nearest opener. A '(' then does nothing,
// while a function makes its call with the arguments just worked out.
static void RunRightParen(int localClientNum, int traceLevel, OperatorStack* opStack,
                          OperandStack* operandStack)
{
    bool closed = false;
    while (opStack->numOperators > 0)
    {
        // Read before RunOp takes it off the stack. It may itself be a ')', as in "((1))": that
        // one closes its own opener inside the call, and this loop goes on to the outer one.
        const operationEnum inner = opStack->stack[opStack->numOperators - 1];
        RunOp(localClientNum, traceLevel, opStack, operandStack);
        if (OpPairsWithRightParen(inner))
        {
            closed = true;
            // Stops here so that outer brackets stay open for their own ')'.
            break;
        }
    }
    if (!closed)
        Com_PrintError(CON_CHANNEL_UI, "Error: found ')' but couldn't find what it was closing\n");
}

// Serves as both subtraction and negation. What remains on the operand stack decides, not the
// token before the sign: with 3 and 2 there it gives 1, with 5 alone it gives -5.
static void RunSubtract(int localClientNum, int traceLevel, OperandStack* operandStack)
{
    Operand right;
    // GetOperand has already reported the fault and left something on the stack, so nothing is
    // added.
    if (!GetOperand(operandStack, &right))
        return;
    if (operandStack->numOperandLists > 0)
    {
        Operand left;
        GetOperand(operandStack, &left);
        RunLogicOp(localClientNum, traceLevel, OP_SUBTRACT, operandStack, left, right,
                   g_expOperatorNames[OP_SUBTRACT]);
        return;
    }
    switch (right.dataType)
    {
    case VAL_INT:
        // Wraps: the negation of the smallest int is itself.
        right.internals.intVal = static_cast<int>(0u - static_cast<uint32_t>(right.internals.intVal));
        break;
    case VAL_FLOAT:
        right.internals.floatVal = -right.internals.floatVal;
        break;
    case VAL_STRING:
        // Unlike in a subtraction, a text is not read as a number here. It has been popped and
        // nothing replaces it, so an expression made of just this has no value.
        Com_PrintError(CON_CHANNEL_UI, "Error: trying to negate a string: %s\n",
                       Expression_OperandText(&right));
        return;
    }
    AddOperandToStack(operandStack, &right);
}

static void RunOp(int localClientNum, int traceLevel, OperatorStack* opStack, OperandStack* operandStack)
{
    // Taken off before it runs, so that a ')' finds its inner operators on top.
    const operationEnum op = opStack->stack[--opStack->numOperators];
    if (traceLevel > 1)
        Com_Printf(CON_CHANNEL_UI, "evaluating %s\n", g_expOperatorNames[op]);
    switch (op)
    {
    case OP_NOOP:
    // An opener does nothing by itself, so a '(' that is never closed has no effect when the end
    // of the statement reaches it.
    case OP_LEFTPAREN:
        return;
    case OP_RIGHTPAREN:
        RunRightParen(localClientNum, traceLevel, opStack, operandStack);
        return;
    // Kept apart from the other two-operand operators because it may have only one operand.
    case OP_SUBTRACT:
        RunSubtract(localClientNum, traceLevel, operandStack);
        return;
    case OP_MULTIPLY:
    case OP_DIVIDE:
    case OP_MODULUS:
    case OP_ADD:
    case OP_LESSTHAN:
    case OP_LESSTHANEQUALTO:
    case OP_GREATERTHAN:
    case OP_GREATERTHANEQUALTO:
    case OP_EQUALS:
    case OP_NOTEQUAL:
    case OP_AND:
    case OP_OR:
    case OP_BITWISEAND:
    case OP_BITWISEOR:
    {
        Operand left, right;
        GetTwoOperands(operandStack, &left, &right);
        RunLogicOp(localClientNum, traceLevel, op, operandStack, left, right, g_expOperatorNames[op]);
        return;
    }
    case OP_NOT:
    case OP_BITWISENOT:
    {
        Operand source, value;
        GetOperand(operandStack, &source);
        if (op == OP_NOT)
            LogicalNot(&source, &value);
        else
            BitwiseNot(&source, &value);
        AddOperandToStack(operandStack, &value);
        return;
    }
    // The shifts call their functions directly and do not go through the lookup by operand types.
    case OP_BITSHIFTLEFT:
    case OP_BITSHIFTRIGHT:
    {
        Operand left, right, value;
        GetTwoOperands(operandStack, &left, &right);
        if (op == OP_BITSHIFTLEFT)
            BitShiftLeft(&left, &right, &value);
        else
            BitShiftRight(&left, &right, &value);
        AddOperandToStack(operandStack, &value);
        return;
    }
    case OP_COMMA:
        RunCommaOp(localClientNum, operandStack);
        return;
    // The function codes arrive here. RunFunctionOp gets the operand stack itself, to take its
    // arguments from and to push its answer on.
    default:
        RunFunctionOp(localClientNum, op, operandStack);
        return;
    }
}

// Runs the waiting operators that bind tighter than the new one. In "1 * 2 + 3" the "+" (13) makes
// the "*" (11) run first; in "1 + 2 * 3" the "+" keeps waiting. A '(' has 99, so ordinary
// operators inside the brackets cannot reach past it.
static void RunHigherPriorityOperators(int localClientNum, int traceLevel, operationEnum op,
                                       OperatorStack* opStack, OperandStack* operandStack)
{
    while (opStack->numOperators > 0)
    {
        const operationEnum top = opStack->stack[opStack->numOperators - 1];
        // A pending function waits for its own ')'.
        if (s_operatorPrecedence[top] < s_operatorPrecedence[op] &&
            (!IsFunctionOp(top) || op == OP_RIGHTPAREN))
            RunOp(localClientNum, traceLevel, opStack, operandStack);
        else if (!IsOpAssociative(op) && op == top)
            RunOp(localClientNum, traceLevel, opStack, operandStack);
        else
            return;
    }
}

// ---- evaluation ---------------------------------------------------------------------------------------

Operand* EvaluateExpression(int localClientNum, const statement_s* statement, Operand* result)
{
    // Read once: a trace switched on mid-evaluation starts with the next expression.
    const int traceLevel = UI_ScriptDebugLevel();
    // Both stacks belong to this call, so no state but the text ring and the result buffer
    // outlasts an evaluation.
    OperatorStack opStack;
    opStack.numOperators = 0;
    OperandStack operandStack;
    operandStack.numOperandLists = 0;

    for (int i = 0; i < statement->numEntries; ++i)
    {
        const expressionEntry* entry = statement->entries[i];
        if (entry->type == EET_OPERAND)
        {
            // AddOperandToStack has the same limit but only drops the value; testing here ends the
            // evaluation at once.
            if (operandStack.numOperandLists >= MAX_STACK_DEPTH)
            {
                Com_PrintError(CON_CHANNEL_UI, "Invalid expression - too many operands\n");
                return nullptr;
            }
            AddOperandToStack(&operandStack, &entry->data.operand);
        }
        else if (entry->type == EET_OPERATOR)
        {
            const operationEnum op = entry->data.op;
            // The loader refuses other codes; one made in code is skipped like an unknown entry.
            if (op < OP_NOOP || op >= NUM_OPERATORS)
                continue;
            // A '(' runs nothing: in "2 * (3 + 4)" the "*" does not have its right operand yet.
            // Other operators first let the tighter ones finish. A ')' is pushed like the rest,
            // and its precedence of 0 makes the next ordinary operator, or the end, run it.
            if (op != OP_LEFTPAREN)
                RunHigherPriorityOperators(localClientNum, traceLevel, op, &opStack, &operandStack);
            // Tested after the tighter operators have run, as they may have freed room.
            if (opStack.numOperators >= MAX_STACK_DEPTH)
            {
                Com_PrintError(CON_CHANNEL_UI, "Invalid expression - operators are nested too deeply\n");
                return nullptr;
            }
            opStack.stack[opStack.numOperators++] = op;
        }
    }
    // What still waits runs from the top down: for "1 + 2 * 3" first the "*" and then the "+".
    while (opStack.numOperators > 0)
        RunOp(localClientNum, traceLevel, &opStack, &operandStack);

    // Two operands with no operator between them end up here, as do the extra lists left by a
    // failed pop.
    if (operandStack.numOperandLists > 1)
    {
        Com_PrintError(CON_CHANNEL_UI, "Error: stray operands in expression\n");
        return nullptr;
    }
    // Nothing is reported for this case: an empty statement simply has no value.
    if (operandStack.numOperandLists == 0)
        return nullptr;
    const OperandList& list = operandStack.stack[0];
    // A comma outside a function leads here, as in "1, 2", which leaves one list of two.
    if (list.operandCount > 1)
    {
        Com_PrintError(CON_CHANNEL_UI, "Error: More than one operand in expression result\n");
        return nullptr;
    }
    *result = list.operands[0];
    // The caller's own pointer, so a non-null return also says that result was written. On the
    // null returns it is untouched.
    return result;
}

// An expression without a value counts as false. The value is read as an int, so 0.5 and a text
// without a leading number are false too.
int IsExpressionTrue(int localClientNum, const statement_s* statement)
{
    Operand value;
    if (!EvaluateExpression(localClientNum, statement, &value))
        return 0;
    return GetSourceInt(&value) != 0;
}

// A failed evaluation gives 0 as well, so a caller that must tell the two apart has to call
// EvaluateExpression itself.
float GetExpressionFloat(int localClientNum, const statement_s* statement)
{
    Operand value;
    if (!EvaluateExpression(localClientNum, statement, &value))
        return 0.0f;
    return GetSourceFloat(&value);
}

// Returns the same buffer each time and never null; copy the text to keep it past the next call.
const char* GetExpressionResultString(int localClientNum, const statement_s* statement)
{
    Operand value;
    if (!EvaluateExpression(localClientNum, statement, &value))
    {
        s_expressionResultString[0] = 0;
        return s_expressionResultString;
    }
    switch (value.dataType)
    {
    case VAL_INT:
        Com_sprintf(s_expressionResultString, EXPRESSION_RESULT_SIZE, "%i", value.internals.intVal);
        break;
    case VAL_FLOAT:
        Com_sprintf(s_expressionResultString, EXPRESSION_RESULT_SIZE, "%f",
                    static_cast<double>(value.internals.floatVal));
        break;
    case VAL_STRING:
    {
        const char* text = Expression_OperandText(&value);
        I_strncpyz(s_expressionResultString, text, EXPRESSION_RESULT_SIZE);
        // A text of 255 characters still fits with its terminator; from 256 on it has been cut.
        if (std::strlen(text) < EXPRESSION_RESULT_SIZE)
            break;
        // The difference stays right across the wrap: from 2147483000 to -2147483000 it is 1296
        // ms, too soon for another warning.
        const int now = Sys_Milliseconds();
        // Unsigned, so the clock's wrap reads as time passed.
        if (!s_truncationWarned ||
            static_cast<uint32_t>(now) - static_cast<uint32_t>(s_lastTruncationWarningTime) >
                static_cast<uint32_t>(TRUNCATION_WARNING_INTERVAL_MS))
        {
            s_truncationWarned = true;
            s_lastTruncationWarningTime = now;
            Com_PrintWarning(
                CON_CHANNEL_UI,
                "Warning: Expression result string has been truncated, longer than %d characters: "
                "%s...\n",
                EXPRESSION_RESULT_SIZE, s_expressionResultString);
        }
        break;
    }
    default:
        s_expressionResultString[0] = 0;
        break;
    }
    return s_expressionResultString;
}
