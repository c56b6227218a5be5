// Casts and operators on script values.
#include "script/scr_evaluate.h"

#include "script/scr_error.h"
#include "script/scr_opcodes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Two floats closer than this are equal, which hides rounding such as 0.1 + 0.2 against 0.3. From
// 16 upward neighbouring floats lie further apart than this, so the test then amounts to an exact
// one.
static constexpr float SCR_EQUALITY_TOLERANCE = 0.000001f;
// Counts the terminator, so the longest concatenation holds 8191 characters.
static constexpr unsigned int SCR_MAX_STRING_LEN = 8192;

// Marking the slot undefined keeps a later cleanup of the same slot from dropping the reference
// twice.
static void Scr_ReleaseValue(scriptInstance_t inst, VariableValue* value)
{
    RemoveRefToValue(inst, value->type, value->u);
    value->type = VAR_UNDEFINED;
}

static const char* Scr_ObjectOrValueTypeName(scriptInstance_t inst, const VariableValue* value)
{
    if (value->type == VAR_OBJECT)
        return var_typename[GetObjectType(inst, value->u.pointerValue)];
    return var_typename[value->type];
}

// Numbers become the integer 0 or 1, and a float is compared with zero exactly, so 0.5 gives 1.
// Any other type is released and raises an error, which leaves the value undefined if the raise
// returns.
void Scr_CastBool(scriptInstance_t inst, VariableValue* value)
{
    if (value->type == VAR_INT)
    {
        value->u.intValue = value->u.intValue != 0;
        return;
    }
    if (value->type == VAR_FLOAT)
    {
        value->type = VAR_INT;
        value->u.intValue = value->u.floatValue != 0.0f;
        return;
    }
    // The type is saved because the release overwrites it and the message still needs it.
    const int type = value->type;
    Scr_ReleaseValue(inst, value);
    Scr_ErrorF(inst, "cannot cast %s to bool", var_typename[type]);
}

void Scr_EvalBoolNot(scriptInstance_t inst, VariableValue* value)
{
    Scr_CastBool(inst, value);
    // The cast may have failed and returned, leaving an undefined value that must not be negated.
    // For 7 the cast gives 1 and the result is 0.
    if (value->type == VAR_INT)
        value->u.intValue = !value->u.intValue;
}

void Scr_EvalBoolComplement(scriptInstance_t inst, VariableValue* value)
{
    if (value->type == VAR_INT)
    {
        // Every bit is flipped, so 5 becomes -6.
        value->u.intValue = ~value->u.intValue;
        return;
    }
    const int type = value->type;
    Scr_ReleaseValue(inst, value);
    Scr_ErrorF(inst, "~ cannot be applied to \"%s\"", var_typename[type]);
}

// Replaces the value with its string form in place. On failure the message is only recorded, not
// raised, and the value is released; raising is left to the caller.
bool Scr_CastString(scriptInstance_t inst, VariableValue* value)
{
    switch (value->type)
    {
    case VAR_STRING:
        return true;
    case VAR_INT:
        value->u.stringValue = SL_GetStringForInt(inst, value->u.intValue);
        value->type = VAR_STRING;
        return true;
    case VAR_FLOAT:
        value->u.stringValue = SL_GetStringForFloat(value->u.floatValue, inst);
        value->type = VAR_STRING;
        return true;
    case VAR_VECTOR:
    {
        // The pointer is kept aside because the string id overwrites it in the union. The vector
        // is released only after its text has been built from it.
        const float* v = value->u.vectorValue;
        value->u.stringValue = SL_GetStringForVector(inst, v);
        value->type = VAR_STRING;
        RemoveRefToVector(inst, v);
        return true;
    }
    default:
    {
        char text[64];
        std::snprintf(text, sizeof(text), "cannot cast %s to string", var_typename[value->type]);
        Scr_SetErrorMessage(inst, text);
        Scr_ReleaseValue(inst, value);
        return false;
    }
    }
}

// Turns a value into something printable for an error message without failing: types that have no
// text form are replaced by the name of their type.
void Scr_CastDebugString(scriptInstance_t inst, VariableValue* value)
{
    const char* text;
    switch (value->type)
    {
    case VAR_STRING:
    case VAR_VECTOR:
    case VAR_FLOAT:
    case VAR_INT:
        Scr_CastString(inst, value);
        return;
    case VAR_LOCALIZED_STRING:
        // The string id and its reference carry over unchanged, so changing the tag is enough.
        value->type = VAR_STRING;
        return;
    case VAR_OBJECT:
        // An object shows the kind of object it is, not the general object type.
        text = var_typename[GetObjectType(inst, value->u.pointerValue)];
        break;
    default:
        // Animation names need the animation sets, which are not loaded here: the type's name stands in.
        text = var_typename[value->type];
        break;
    }
    const unsigned int stringValue = SL_GetString_(inst, text, 0, 15);
    RemoveRefToValue(inst, value->type, value->u);
    value->type = VAR_STRING;
    value->u.stringValue = stringValue;
}

// Releases the three component slots of a vector under construction, from the top of the stack
// down.
void Scr_ClearVector(scriptInstance_t inst, VariableValue* value)
{
    for (int i = 2; i >= 0; --i)
    {
        RemoveRefToValue(inst, value[i].type, value[i].u);
        value[i].type = VAR_UNDEFINED;
    }
}

// Folds three stacked numbers into one vector in value[0]. The first component was pushed first
// and lies deepest in reading order at value[2], so (1, 2, 3) arrives as value[0] = 3, value[1] =
// 2, value[2] = 1 and v[2 - i] puts it back in order.
void Scr_CastVector(scriptInstance_t inst, VariableValue* value)
{
    float v[3];
    for (int i = 2; i >= 0; --i)
    {
        const int type = value[i].type;
        if (type == VAR_FLOAT)
            v[2 - i] = value[i].u.floatValue;
        else if (type == VAR_INT)
            v[2 - i] = static_cast<float>(value[i].u.intValue);
        else
        {
            // Set before the raise, since the raise may throw. The index is the slot counted from
            // value[0] starting at 1, so a bad first component gives 3.
            gScrVarPub[inst].error_index = i + 1;
            Scr_ClearVector(inst, value);
            Scr_ErrorF(inst, "type %s is not a float", var_typename[type]);
            return;
        }
    }
    // Only numbers reach this point, and they hold no references, so the two other slots need no
    // release.
    value->type = VAR_VECTOR;
    value->u.vectorValue = Scr_AllocVector(inst, v);
}

// Replaces an array with its element count and a string with its length. Any other object counts
// as size 1, and the remaining types raise an error.
void Scr_EvalSizeValue(scriptInstance_t inst, VariableValue* value)
{
    if (value->type == VAR_OBJECT)
    {
        // The id is saved because the size overwrites it in the union, and the object is released
        // last since that may free the array being measured.
        const unsigned int id = value->u.pointerValue;
        value->u.intValue =
            GetObjectType(inst, id) == VAR_ARRAY ? static_cast<int>(GetArraySize(inst, id)) : 1;
        value->type = VAR_INT;
        RemoveRefToObject(inst, id);
        return;
    }
    if (value->type == VAR_STRING)
    {
        const unsigned int stringValue = value->u.stringValue;
        value->u.intValue = SL_GetStringLen(inst, stringValue);
        value->type = VAR_INT;
        SL_RemoveRefToString(inst, stringValue);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "size cannot be applied to %s", var_typename[value->type]);
    Scr_ReleaseValue(inst, value);
    Scr_Error(inst, text, false);
}

unsigned int Scr_EvalFieldObject(scriptInstance_t inst, unsigned int tempVariable, VariableValue* value)
{
    // Object types that order below VAR_ARRAY have fields; arrays and the types after them do not.
    // This test relies on the order of the type constants.
    if (value->type == VAR_OBJECT && GetObjectType(inst, value->u.pointerValue) < VAR_ARRAY)
    {
        SetVariableValue(inst, tempVariable, value);
        return value->u.pointerValue;
    }
    // The name is looked up before the release, because the object's type can't be read once it
    // may be gone.
    const char* name = Scr_ObjectOrValueTypeName(inst, value);
    RemoveRefToValue(inst, value->type, value->u);
    Scr_ErrorF(inst, "%s is not a field object", name);
    return 0;
}

// Does the same check for an object held in a variable. The variable keeps its value on failure,
// and 0 is returned if the raise comes back.
unsigned int Scr_EvalVariableObject(scriptInstance_t inst, unsigned int id)
{
    const int type = GetValueType(inst, id);
    if (type == VAR_OBJECT)
    {
        const unsigned int object = FindObject(inst, id);
        const unsigned int objectType = GetObjectType(inst, object);
        if (objectType < VAR_ARRAY)
            return object;
        Scr_ErrorF(inst, "%s is not a field object", var_typename[objectType]);
        return 0;
    }
    Scr_ErrorF(inst, "%s is not a field object", var_typename[type]);
    return 0;
}

// ---- pairing ---------------------------------------------------------------------------------------

static void Scr_MakeVectorOf(scriptInstance_t inst, VariableValue* value, float f)
{
    // Spreads one number over all three components, so 2 becomes (2, 2, 2). The number holds no
    // reference, so overwriting it loses nothing.
    const float v[3] = {f, f, f};
    value->type = VAR_VECTOR;
    value->u.vectorValue = Scr_AllocVector(inst, v);
}

// The value must already be an integer or a float, since anything else would be read as float
// bits. Integers beyond 16777216 may be rounded: 16777217 becomes 16777216.
static float Scr_NumberOf(const VariableValue* value)
{
    return value->type == VAR_INT ? static_cast<float>(value->u.intValue) : value->u.floatValue;
}

// Both pairings: false with the error raised (and returned from, while a notify is delivered) when the
// types do not pair.
static bool Scr_PairNumbers(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    const int t1 = value1->type, t2 = value2->type;
    // Equal types pass without a check that any operator supports them, so callers must still
    // switch on the type afterwards.
    if (t1 == t2)
        return true;
    const bool n1 = t1 == VAR_INT || t1 == VAR_FLOAT;
    const bool n2 = t2 == VAR_INT || t2 == VAR_FLOAT;
    if (n1 && n2)
    {
        // The types differ and both are numbers, so exactly one is the integer, and that one is
        // converted.
        VariableValue* i = t1 == VAR_INT ? value1 : value2;
        i->u.floatValue = static_cast<float>(i->u.intValue);
        i->type = VAR_FLOAT;
        return true;
    }
    if (t1 == VAR_VECTOR && n2)
    {
        // The number is read as an argument before Scr_MakeVectorOf overwrites the slot it came
        // from.
        Scr_MakeVectorOf(inst, value2, Scr_NumberOf(value2));
        return true;
    }
    if (n1 && t2 == VAR_VECTOR)
    {
        Scr_MakeVectorOf(inst, value1, Scr_NumberOf(value1));
        return true;
    }
    Scr_UnmatchingTypesError(inst, value1, value2);
    return false;
}

// Pairs like Scr_PairNumbers, but a string on either side turns a number or vector on the other
// into text, so "x" + 5 joins "x" and "5". Undefined, objects and functions are not castable and
// raise an error instead.
static bool Scr_PairForPlus(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    const int t1 = value1->type, t2 = value2->type;
    if (t1 == t2)
        return true;
    auto castable = [](int t) { return t == VAR_VECTOR || t == VAR_FLOAT || t == VAR_INT; };
    if (t1 == VAR_STRING && castable(t2))
        return Scr_CastString(inst, value2);
    if (t2 == VAR_STRING && castable(t1))
        return Scr_CastString(inst, value1);
    // A vector plus a number widens the number, as the other operators do: (1, 2, 3) + 1 is (2, 3, 4).
    if (castable(t1) && castable(t2))
        return Scr_PairNumbers(inst, value1, value2);
    Scr_UnmatchingTypesError(inst, value1, value2);
    return false;
}

// On a mismatch both values are left undefined, which is how a caller can notice it when the error
// returns.
void Scr_CastWeakerPair(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    Scr_PairNumbers(inst, value1, value2);
}

void Scr_CastWeakerStringPair(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    Scr_PairForPlus(inst, value1, value2);
}

// Consumes both values in every case, so callers must not release them again.
void Scr_UnmatchingTypesError(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    char text[1024];
    const char* message = gScrVarPub[inst].error_message;
    // A message already pending is kept and no new text is built, since Scr_SetErrorMessage would
    // ignore it anyway.
    if (!message)
    {
        // The types are noted first because the debug casts turn both values into strings.
        const int t1 = value1->type, t2 = value2->type;
        Scr_CastDebugString(inst, value1);
        Scr_CastDebugString(inst, value2);
        std::snprintf(text, sizeof(text), "pair '%s' and '%s' has unmatching types '%s' and '%s'",
                      SL_ConvertToString(value1->u.stringValue, inst),
                      SL_ConvertToString(value2->u.stringValue, inst), var_typename[t1], var_typename[t2]);
        message = text;
    }
    // The releases come before the raise, which may throw and skip whatever follows. The message
    // is unaffected, as it lies in the local array or the shared buffer.
    Scr_ReleaseValue(inst, value1);
    Scr_ReleaseValue(inst, value2);
    Scr_Error(inst, message, false);
}

// ---- operators -------------------------------------------------------------------------------------

static bool Scr_BothInt(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    // Bit operators, shifts and modulo do not convert, so 1.0 | 2 is an error even though 1.0 + 2
    // is not.
    if (value1->type == VAR_INT && value2->type == VAR_INT)
        return true;
    Scr_UnmatchingTypesError(inst, value1, value2);
    return false;
}

void Scr_EvalOr(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    if (Scr_BothInt(inst, value1, value2))
        value1->u.intValue |= value2->u.intValue;
}

void Scr_EvalExOr(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    if (Scr_BothInt(inst, value1, value2))
        value1->u.intValue ^= value2->u.intValue;
}

void Scr_EvalAnd(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    if (Scr_BothInt(inst, value1, value2))
        value1->u.intValue &= value2->u.intValue;
}

static void Scr_SetIntResult(VariableValue* value, bool result)
{
    value->type = VAR_INT;
    value->u.intValue = result ? 1 : 0;
}

// Leaves 0 or 1 in value1 and drops the references of both operands. Numbers of different types
// are paired first, so 1 equals 1.0, but comparing undefined with an integer is an error, not
// false.
void Scr_EvalEquality(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    if (!Scr_PairNumbers(inst, value1, value2))
        return;
    bool equal;
    switch (value1->type)
    {
    case VAR_UNDEFINED:
        equal = true;
        break;
    case VAR_OBJECT:
        equal = value1->u.pointerValue == value2->u.pointerValue;
        RemoveRefToObject(inst, value1->u.pointerValue);
        RemoveRefToObject(inst, value2->u.pointerValue);
        break;
    case VAR_STRING:
    case VAR_LOCALIZED_STRING:
        // Strings compare by id, not by their characters.
        equal = value1->u.stringValue == value2->u.stringValue;
        SL_RemoveRefToString(inst, value1->u.stringValue);
        SL_RemoveRefToString(inst, value2->u.stringValue);
        break;
    case VAR_VECTOR:
    {
        const float* a = value1->u.vectorValue;
        const float* b = value2->u.vectorValue;
        // Vector components must match exactly; the tolerance is used for plain floats only.
        equal = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
        RemoveRefToVector(inst, a);
        RemoveRefToVector(inst, b);
        break;
    }
    case VAR_FLOAT:
        equal = std::fabs(value1->u.floatValue - value2->u.floatValue) < SCR_EQUALITY_TOLERANCE;
        break;
    case VAR_INT:
        equal = value1->u.intValue == value2->u.intValue;
        break;
    case VAR_FUNCTION:
        equal = value1->u.codePosValue == value2->u.codePosValue;
        break;
    case VAR_ANIMATION:
        equal = value1->u.intValue == value2->u.intValue;
        break;
    default:
        Scr_UnmatchingTypesError(inst, value1, value2);
        return;
    }
    Scr_SetIntResult(value1, equal);
}

void Scr_EvalInequality(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    Scr_EvalEquality(inst, value1, value2);
    // After a failed comparison value1 is undefined, and the type check keeps it from being
    // flipped.
    if (value1->type == VAR_INT)
        value1->u.intValue = !value1->u.intValue;
}

// Compares after pairing; returns false with the error raised when the types do not order.
static bool Scr_Order(scriptInstance_t inst, VariableValue* value1, VariableValue* value2, bool less)
{
    // Strings and other equal types pass this pairing but have no order, so they fall through to
    // the error at the end.
    if (!Scr_PairNumbers(inst, value1, value2))
        return false;
    if (value1->type == VAR_INT && value2->type == VAR_INT)
    {
        const int a = value1->u.intValue, b = value2->u.intValue;
        Scr_SetIntResult(value1, less ? a < b : a > b);
        return true;
    }
    if (value1->type == VAR_FLOAT && value2->type == VAR_FLOAT)
    {
        const float a = value1->u.floatValue, b = value2->u.floatValue;
        Scr_SetIntResult(value1, less ? a < b : a > b);
        return true;
    }
    Scr_UnmatchingTypesError(inst, value1, value2);
    return false;
}

void Scr_EvalLess(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    Scr_Order(inst, value1, value2, true);
}

void Scr_EvalGreater(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    Scr_Order(inst, value1, value2, false);
}

void Scr_EvalLessEqual(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    // Computed as not greater: for 3 <= 3 the order test gives 0, which becomes 1. The flip
    // depends on the return value, since a failed comparison leaves no integer.
    if (Scr_Order(inst, value1, value2, false))
        value1->u.intValue = !value1->u.intValue;
}

void Scr_EvalGreaterEqual(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    if (Scr_Order(inst, value1, value2, true))
        value1->u.intValue = !value1->u.intValue;
}

void Scr_EvalShiftLeft(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    if (!Scr_BothInt(inst, value1, value2))
        return;
    // Only the low six bits of the count are used, so 64 shifts by 0 and -1 shifts by 63. Counts
    // of 32 to 63 push out every bit and are answered separately, because C++ does not define
    // shifting a 32-bit value that far.
    const unsigned int count = static_cast<unsigned int>(value2->u.intValue) & 63u;
    const unsigned int a = static_cast<unsigned int>(value1->u.intValue);
    value1->u.intValue = static_cast<int>(count < 32 ? a << count : 0u);
}

void Scr_EvalShiftRight(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    if (!Scr_BothInt(inst, value1, value2))
        return;
    const unsigned int count = static_cast<unsigned int>(value2->u.intValue) & 63u;
    const int a = value1->u.intValue;
    // The sign is kept: -8 >> 1 is -4, and once every bit is shifted out a negative number leaves
    // -1 and any other leaves 0.
    value1->u.intValue = count < 32 ? a >> count : (a < 0 ? -1 : 0);
}

// Component-wise vector result of both operands, which are released.
template <typename Op>
static void Scr_VectorOp(scriptInstance_t inst, VariableValue* value1, VariableValue* value2, Op op)
{
    const float* a = value1->u.vectorValue;
    const float* b = value2->u.vectorValue;
    // The result gets a vector of its own, because others may still hold the operands and both may
    // even be the same vector. The operands are released only after all three components have been
    // read.
    float* r = Scr_AllocVector(inst);
    r[0] = op(a[0], b[0]);
    r[1] = op(a[1], b[1]);
    r[2] = op(a[2], b[2]);
    RemoveRefToVector(inst, a);
    RemoveRefToVector(inst, b);
    value1->u.vectorValue = r;
}

template <typename IntOp, typename FloatOp>
static void Scr_Arithmetic(scriptInstance_t inst, VariableValue* value1, VariableValue* value2, IntOp iop,
                           FloatOp fop)
{
    // Both operands must already have the same type, as only value1's is tested. Equal types
    // without arithmetic, such as two objects, end in the default case.
    switch (value1->type)
    {
    case VAR_INT:
        // Working in unsigned makes overflow wrap instead of being undefined: 2147483647 + 1 gives
        // -2147483648.
        value1->u.intValue = static_cast<int>(iop(static_cast<unsigned int>(value1->u.intValue),
                                                  static_cast<unsigned int>(value2->u.intValue)));
        return;
    case VAR_FLOAT:
        value1->u.floatValue = fop(value1->u.floatValue, value2->u.floatValue);
        return;
    case VAR_VECTOR:
        Scr_VectorOp(inst, value1, value2, fop);
        return;
    default:
        Scr_UnmatchingTypesError(inst, value1, value2);
        return;
    }
}

// Out of line: its message buffer would otherwise make every concatenation set up a large frame.
[[gnu::noinline]] static void Scr_ConcatTooLongError(scriptInstance_t inst, VariableValue* value1,
                                                     VariableValue* value2)
{
    char text[1024];
    std::snprintf(text, sizeof(text), "cannot concat \"%s\" and \"%s\" - max string length exceeded",
                  SL_ConvertToString(value1->u.stringValue, inst),
                  SL_ConvertToString(value2->u.stringValue, inst));
    // The strings are released once the message has been formatted from them, and before the
    // raise, which may not return.
    Scr_ReleaseValue(inst, value1);
    Scr_ReleaseValue(inst, value2);
    Scr_Error(inst, text, false);
}

void Scr_EvalPlus(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    if (!Scr_PairForPlus(inst, value1, value2))
        return;
    // After pairing, a string in value1 means value2 is a string too, so one test separates
    // joining from arithmetic.
    if (value1->type != VAR_STRING)
    {
        Scr_Arithmetic(
            inst, value1, value2, [](unsigned int a, unsigned int b) { return a + b; },
            [](float a, float b) { return a + b; });
        return;
    }
    const unsigned int s1 = value1->u.stringValue, s2 = value2->u.stringValue;
    const unsigned int len1 = static_cast<unsigned int>(SL_GetStringLen(inst, s1));
    const unsigned int len2 = static_cast<unsigned int>(SL_GetStringLen(inst, s2));
    // The extra 1 is the terminator: lengths 4000 and 4191 make exactly 8192 and pass, while one
    // more character fails.
    if (len1 + len2 + 1 > SCR_MAX_STRING_LEN)
    {
        Scr_ConcatTooLongError(inst, value1, value2);
        return;
    }
    // The joined string is created while both parts are still referenced, and only then are they
    // released. The release takes sizes that include the terminator, hence the + 1.
    value1->u.stringValue = SL_GetConcatenatedString(inst, s1, len1, s2, len2, 0, 15);
    SL_RemoveRefToStringOfSize(inst, s1, len1 + 1);
    SL_RemoveRefToStringOfSize(inst, s2, len2 + 1);
}

void Scr_EvalMinus(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    if (!Scr_PairNumbers(inst, value1, value2))
        return;
    Scr_Arithmetic(
        inst, value1, value2, [](unsigned int a, unsigned int b) { return a - b; },
        [](float a, float b) { return a - b; });
}

// A number scales a vector because pairing widens it first: (1, 2, 3) * 2 becomes (1, 2, 3) * (2,
// 2, 2), which is (2, 4, 6).
void Scr_EvalMultiply(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    if (!Scr_PairNumbers(inst, value1, value2))
        return;
    Scr_Arithmetic(
        inst, value1, value2, [](unsigned int a, unsigned int b) { return a * b; },
        [](float a, float b) { return a * b; });
}

void Scr_EvalDivide(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    if (!Scr_PairNumbers(inst, value1, value2))
        return;
    switch (value1->type)
    {
    case VAR_INT:
    case VAR_FLOAT:
    {
        const float a = Scr_NumberOf(value1), b = Scr_NumberOf(value2);
        // Division yields a float even for two integers, so 7 / 2 is 3.5.
        value1->type = VAR_FLOAT;
        if (b == 0.0f)
        {
            // The result is stored before the raise, so value1 holds a valid 0 if the error
            // returns.
            value1->u.floatValue = 0.0f;
            Scr_Error(inst, "divide by 0", false);
            return;
        }
        value1->u.floatValue = a / b;
        return;
    }
    case VAR_VECTOR:
    {
        const float* b = value2->u.vectorValue;
        // One zero component is enough to fail the whole division: (4, 4, 4) / (2, 0, 1) gives (0,
        // 0, 0) and an error, with no partial quotient.
        if (b[0] == 0.0f || b[1] == 0.0f || b[2] == 0.0f)
        {
            float* r = Scr_AllocVector(inst);
            r[0] = r[1] = r[2] = 0.0f;
            // Both operands are dropped here because Scr_VectorOp, which otherwise does it, is not
            // reached.
            RemoveRefToVector(inst, value1->u.vectorValue);
            RemoveRefToVector(inst, b);
            value1->u.vectorValue = r;
            Scr_Error(inst, "divide by 0", false);
            return;
        }
        Scr_VectorOp(inst, value1, value2, [](float x, float y) { return x / y; });
        return;
    }
    default:
        Scr_UnmatchingTypesError(inst, value1, value2);
        return;
    }
}

// The remainder takes the sign of the left operand, so -7 % 3 is -1.
void Scr_EvalMod(scriptInstance_t inst, VariableValue* value1, VariableValue* value2)
{
    if (!Scr_BothInt(inst, value1, value2))
        return;
    const int b = value2->u.intValue;
    if (!b)
    {
        // As in division, value1 is given its 0 before the error is raised.
        value1->u.intValue = 0;
        Scr_Error(inst, "divide by 0", false);
        return;
    }
    // The one quotient that overflows has remainder 0.
    value1->u.intValue = b == -1 ? 0 : value1->u.intValue % b;
}

// Maps an opcode to its operator. The result replaces value1, and value2's references are spent by
// the operator, so the caller only has to discard that slot.
void Scr_EvalBinaryOperator(scriptInstance_t inst, int op, VariableValue* value1, VariableValue* value2)
{
    switch (op)
    {
    case OP_BitOr:
        Scr_EvalOr(inst, value1, value2);
        break;
    case OP_BitExOr:
        Scr_EvalExOr(inst, value1, value2);
        break;
    case OP_BitAnd:
        Scr_EvalAnd(inst, value1, value2);
        break;
    case OP_Equality:
        Scr_EvalEquality(inst, value1, value2);
        break;
    case OP_Inequality:
        Scr_EvalInequality(inst, value1, value2);
        break;
    case OP_Less:
        Scr_EvalLess(inst, value1, value2);
        break;
    case OP_Greater:
        Scr_EvalGreater(inst, value1, value2);
        break;
    case OP_LessEqual:
        Scr_EvalLessEqual(inst, value1, value2);
        break;
    case OP_GreaterEqual:
        Scr_EvalGreaterEqual(inst, value1, value2);
        break;
    case OP_ShiftLeft:
        Scr_EvalShiftLeft(inst, value1, value2);
        break;
    case OP_ShiftRight:
        Scr_EvalShiftRight(inst, value1, value2);
        break;
    case OP_Plus:
        Scr_EvalPlus(inst, value1, value2);
        break;
    case OP_Minus:
        Scr_EvalMinus(inst, value1, value2);
        break;
    case OP_Multiply:
        Scr_EvalMultiply(inst, value1, value2);
        break;
    case OP_Divide:
        Scr_EvalDivide(inst, value1, value2);
        break;
    case OP_Mod:
        Scr_EvalMod(inst, value1, value2);
        break;
    // An opcode that is no binary operator leaves both values as they were and raises nothing.
    default:
        break;
    }
}
