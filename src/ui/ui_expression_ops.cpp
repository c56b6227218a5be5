// The typed operations of menu expressions, chosen by operator and operand types, and the unary and
// shift operators. Integer arithmetic wraps at 32 bits; a float becomes an int by saturating.
#include "ui/ui_expression.h"

#include "core/com_print.h"
#include "core/q_shared.h"
#include "ui/ui_expression_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

// Evaluates one operator at a time on typed operands and writes a typed result.
// Expression_FindOperation takes an operator and two operand types and returns a function from a
// table built at compile time out of validOperations; the caller then runs that function on the
// two operands. Comparisons, logic, remainder and bit operators give an int, division gives a
// float, and addition with a string gives text held in a static buffer. The logical not, bitwise
// not and shift operators are called directly and look at operand types themselves. Inputs are
// read before the result is written, so the result may be one of the operands.
constexpr size_t STRING_SUM_SIZE = 256;

// Sets the type tag together with the value, since later operations pick the field to read from
// dataType. Comparisons pass a bool here, which becomes 1 or 0.
static void SetInt(Operand* result, int value)
{
    result->dataType = VAL_INT;
    result->internals.intVal = value;
}

static void SetFloat(Operand* result, float value)
{
    result->dataType = VAL_FLOAT;
    result->internals.floatVal = value;
}

// Stores the pointer and copies no characters, so the text must stay alive for as long as the
// operand is used.
static void SetString(Operand* result, const char* value)
{
    result->dataType = VAL_STRING;
    result->internals.string = value;
}

// Reads the int field without looking at dataType. The caller must already know the type, either
// from the table row that selected it or from its own switch; the same holds for the float and
// string readers below.
static int I(const Operand* operand)
{
    return operand->internals.intVal;
}

static float F(const Operand* operand)
{
    return operand->internals.floatVal;
}

// A null string reads as empty text, so the comparisons, joins and truth tests below can use the
// pointer without a check of their own.
static const char* S(const Operand* operand)
{
    return operand->internals.string ? operand->internals.string : "";
}

// Completes integer arithmetic done in uint32_t, where overflow wraps instead of being undefined
// as it is for int. For example 2147483647 + 1 is 0x80000000 unsigned, which comes back as
// -2147483648.
static int WrapInt(uint32_t value)
{
    return static_cast<int>(value);
}

// ---- equality -----------------------------------------------------------------------------------------

static void compare_doesIntEqualInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, I(a) == I(b));
}
// A mixed pair is compared as floats. A float holds integers exactly only up to 2^24, so the int
// 16777217 rounds to 16777216 and compares equal to 16777216.0.
static void compare_doesIntEqualFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, float(I(a)) == F(b));
}
static void compare_doesFloatEqualInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, F(a) == float(I(b)));
}
static void compare_doesFloatEqualFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, F(a) == F(b));
}
// The comparison ignores case, so "Yes" equals "yes", and a null string equals an empty one.
static void compare_doesStringEqualString(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, I_stricmp(S(a), S(b)) == 0);
}
static void compare_doesIntNotEqualInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, I(a) != I(b));
}
static void compare_doesIntNotEqualFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, float(I(a)) != F(b));
}
static void compare_doesFloatNotEqualInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, F(a) != float(I(b)));
}
// Float equality is exact, with no tolerance. A NaN is unequal to everything including itself, so
// this gives 1 for it where the equality above gives 0.
static void compare_doesFloatNotEqualFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, F(a) != F(b));
}
static void compare_doesStringNotEqualString(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, I_stricmp(S(a), S(b)) != 0);
}

// ---- ordering -----------------------------------------------------------------------------------------

static void compare_isIntLessThanInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, I(a) < I(b));
}
static void compare_isIntLessThanFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, float(I(a)) < F(b));
}
static void compare_isFloatLessThanInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, F(a) < float(I(b)));
}
// With a NaN on either side this and the other float orderings give 0, so "not less than" is not
// the same as "greater than or equal" for such values.
static void compare_isFloatLessThanFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, F(a) < F(b));
}
static void compare_isIntLessThanEqualToInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, I(a) <= I(b));
}
static void compare_isIntLessThanEqualToFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, float(I(a)) <= F(b));
}
static void compare_isFloatLessThanEqualToInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, F(a) <= float(I(b)));
}
static void compare_isFloatLessThanEqualToFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, F(a) <= F(b));
}
static void compare_isIntGreaterThanInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, I(a) > I(b));
}
static void compare_isIntGreaterThanFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, float(I(a)) > F(b));
}
static void compare_isFloatGreaterThanInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, F(a) > float(I(b)));
}
static void compare_isFloatGreaterThanFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, F(a) > F(b));
}
static void compare_isIntGreaterThanEqualToInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, I(a) >= I(b));
}
static void compare_isIntGreaterThanEqualToFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, float(I(a)) >= F(b));
}
static void compare_isFloatGreaterThanEqualToInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, F(a) >= float(I(b)));
}
static void compare_isFloatGreaterThanEqualToFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, F(a) >= F(b));
}

// ---- addition -----------------------------------------------------------------------------------------

static void add_IntWithInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, WrapInt(uint32_t(I(a)) + uint32_t(I(b))));
}
// One float operand makes the whole sum a float, so 2 + 0.5 is 2.5. Large ints lose their low
// digits in the conversion, which int with int does not.
static void add_IntWithFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetFloat(r, float(I(a)) + F(b));
}
static void add_FloatWithInt(const Operand* a, const Operand* b, Operand* r)
{
    SetFloat(r, F(a) + float(I(b)));
}
static void add_FloatWithFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetFloat(r, F(a) + F(b));
}

// A joined text holds the first 255 characters of the two parts. The parts are copied out first, by
// their length only, since either may be the buffer the join writes to.
struct TextPart
{
    // Not terminated when filled by CopyPart or IntPart; readers must go by length.
    char text[STRING_SUM_SIZE];
    // At most STRING_SUM_SIZE - 1, which JoinParts relies on when it subtracts it from the space
    // left.
    size_t length;
};

// Reads no more than 255 characters of the source, so longer text is cut here and the scan never
// runs past that point.
static void CopyPart(TextPart* part, const char* text)
{
    part->length = strnlen(text, STRING_SUM_SIZE - 1);
    memcpy(part->text, text, part->length);
}

// Formats into a buffer of the size the formatter expects, then copies only the digits that its
// return value counts.
static void IntPart(TextPart* part, int value)
{
    char digits[EXPRESSION_INT_TEXT_SIZE];
    part->length = static_cast<size_t>(Expression_FormatInt(digits, value));
    memcpy(part->text, digits, part->length);
}

// "%f" always writes six decimals, so 1.5 joins as "1.500000". Even the largest float needs fewer
// than 50 characters, so the part is not cut.
static void FloatPart(TextPart* part, float value)
{
    Com_sprintf(part->text, sizeof(part->text), "%f", double(value));
    part->length = strlen(part->text);
}

// The left part has priority and the right one gets what remains. With 200 characters on the left
// and 100 on the right, 255 - 200 = 55 of the right are copied and the terminator lands at index
// 255, the last byte. A left part of 255 leaves no room for the right. The subtraction cannot go
// below zero because no part is longer than 255.
static const char* JoinParts(char (&sum)[STRING_SUM_SIZE], const TextPart& left, const TextPart& right)
{
    const size_t rightLength = std::min(right.length, STRING_SUM_SIZE - 1 - left.length);
    memcpy(sum, left.text, left.length);
    memcpy(sum + left.length, right.text, rightLength);
    sum[left.length + rightLength] = 0;
    return sum;
}

// Each joined text lives in the buffer of its type pair until the next join of that pair.
static void add_StringWithString(const Operand* a, const Operand* b, Operand* r)
{
    // Static because the result operand keeps a pointer to it after the function returns. In a
    // chain such as "a" + "b" + "c" the second join receives this very buffer as its left operand,
    // so both parts must be copied out before JoinParts writes here.
    static char sum[STRING_SUM_SIZE];
    TextPart left, right;
    CopyPart(&left, S(a));
    CopyPart(&right, S(b));
    SetString(r, JoinParts(sum, left, right));
}

static void add_StringWithInt(const Operand* a, const Operand* b, Operand* r)
{
    // Separate from the string-with-string buffer, so in "x" + 5 + "y" the first result stays
    // intact while the second join writes elsewhere.
    static char sum[STRING_SUM_SIZE];
    TextPart left, right;
    CopyPart(&left, S(a));
    IntPart(&right, I(b));
    SetString(r, JoinParts(sum, left, right));
}

static void add_IntWithString(const Operand* a, const Operand* b, Operand* r)
{
    static char sum[STRING_SUM_SIZE];
    TextPart left, right;
    IntPart(&left, I(a));
    CopyPart(&right, S(b));
    SetString(r, JoinParts(sum, left, right));
}

static void add_StringWithFloat(const Operand* a, const Operand* b, Operand* r)
{
    static char sum[STRING_SUM_SIZE];
    TextPart left, right;
    CopyPart(&left, S(a));
    FloatPart(&right, F(b));
    SetString(r, JoinParts(sum, left, right));
}

static void add_FloatWithString(const Operand* a, const Operand* b, Operand* r)
{
    static char sum[STRING_SUM_SIZE];
    TextPart left, right;
    FloatPart(&left, F(a));
    CopyPart(&right, S(b));
    SetString(r, JoinParts(sum, left, right));
}

// ---- subtraction, multiplication, division ------------------------------------------------------------

static void subtract_IntFromInt(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, WrapInt(uint32_t(I(a)) - uint32_t(I(b))));
}
// The name puts the right operand first: the value is left minus right, here an int on the left
// and a float on the right. The table row must therefore be int, float.
static void subtract_FloatFromInt(const Operand* a, const Operand* b, Operand* r)
{
    SetFloat(r, float(I(a)) - F(b));
}
static void subtract_IntFromFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetFloat(r, F(a) - float(I(b)));
}
static void subtract_FloatFromFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetFloat(r, F(a) - F(b));
}

static void multiply_IntByInt(const Operand* a, const Operand* b, Operand* r)
{
    // Multiplied as unsigned so that only the low 32 bits remain: 65536 * 65536 gives 0.
    SetInt(r, WrapInt(uint32_t(I(a)) * uint32_t(I(b))));
}
static void multiply_IntByFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetFloat(r, float(I(a)) * F(b));
}
static void multiply_FloatByInt(const Operand* a, const Operand* b, Operand* r)
{
    SetFloat(r, F(a) * float(I(b)));
}
static void multiply_FloatByFloat(const Operand* a, const Operand* b, Operand* r)
{
    SetFloat(r, F(a) * F(b));
}

// A divisor of 0 gives 0 rather than an infinity.
static void Divide(float dividend, float divisor, Operand* r)
{
    // The test also catches a negative zero, which compares equal to 0.0f.
    SetFloat(r, divisor == 0.0f ? 0.0f : dividend / divisor);
}

// Two ints are divided as floats and the result is a float: 7 / 2 is 3.5, not 3. Unlike the other
// int with int arithmetic, the result type differs from the operands'.
static void divide_IntByInt(const Operand* a, const Operand* b, Operand* r)
{
    Divide(float(I(a)), float(I(b)), r);
}
static void divide_IntByFloat(const Operand* a, const Operand* b, Operand* r)
{
    Divide(float(I(a)), F(b), r);
}
static void divide_FloatByInt(const Operand* a, const Operand* b, Operand* r)
{
    Divide(F(a), float(I(b)), r);
}
static void divide_FloatByFloat(const Operand* a, const Operand* b, Operand* r)
{
    Divide(F(a), F(b), r);
}

// ---- remainder ----------------------------------------------------------------------------------------

static int RoundForModulus(float value)
{
    // Rounds to the nearest integer with halves going up: 2.5 becomes 3 and -2.5 becomes -2. The
    // remainder is then taken between integers, so 7.5 % 2 is 8 % 2 = 0. A divisor of 0.3 rounds
    // to 0 and so gives back the dividend.
    return Expression_FloatToInt(std::floor(0.5f + value));
}

// A divisor of 0 gives the dividend, and of -1 gives 0 (which also keeps the smallest int defined).
static void Modulus(int dividend, int divisor, Operand* r)
{
    // Both special divisors must be handled before the % below: a divisor of 0 is undefined, and
    // so is the smallest int with -1, whose quotient does not fit an int. Otherwise the sign
    // follows the dividend, so -7 % 3 is -1.
    if (divisor == 0)
        SetInt(r, dividend);
    else if (divisor == -1)
        SetInt(r, 0);
    else
        SetInt(r, dividend % divisor);
}

static void mod_IntByInt(const Operand* a, const Operand* b, Operand* r)
{
    Modulus(I(a), I(b), r);
}
static void mod_IntByFloat(const Operand* a, const Operand* b, Operand* r)
{
    Modulus(I(a), RoundForModulus(F(b)), r);
}
static void mod_FloatByInt(const Operand* a, const Operand* b, Operand* r)
{
    Modulus(RoundForModulus(F(a)), I(b), r);
}
static void mod_FloatByFloat(const Operand* a, const Operand* b, Operand* r)
{
    Modulus(RoundForModulus(F(a)), RoundForModulus(F(b)), r);
}

// ---- logic: both sides were already evaluated ----------------------------------------------------------

static bool IsTrue(const Operand* operand)
{
    // Decides by the operand's own type, so one function serves every pair in the logic rows. A
    // string is true when it has any character, which makes "0" true; a NaN is true since it
    // differs from 0. An unknown type is false.
    switch (operand->dataType)
    {
    case VAL_INT:
        return I(operand) != 0;
    case VAL_FLOAT:
        return F(operand) != 0.0f;
    case VAL_STRING:
        return S(operand)[0] != 0;
    }
    return false;
}

static void And(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, IsTrue(a) && IsTrue(b));
}
static void Or(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, IsTrue(a) || IsTrue(b));
}

// This and the other typed logic functions all forward to And or Or, which read the types at run
// time. The pair in the name only matches the table row, so a change in truth rules belongs in
// IsTrue.
static void and_IntWithInt(const Operand* a, const Operand* b, Operand* r)
{
    And(a, b, r);
}
static void and_IntWithFloat(const Operand* a, const Operand* b, Operand* r)
{
    And(a, b, r);
}
static void and_FloatWithInt(const Operand* a, const Operand* b, Operand* r)
{
    And(a, b, r);
}
static void and_FloatWithFloat(const Operand* a, const Operand* b, Operand* r)
{
    And(a, b, r);
}
static void and_StringWithInt(const Operand* a, const Operand* b, Operand* r)
{
    And(a, b, r);
}
static void and_IntWithString(const Operand* a, const Operand* b, Operand* r)
{
    And(a, b, r);
}
static void and_StringWithFloat(const Operand* a, const Operand* b, Operand* r)
{
    And(a, b, r);
}
static void and_FloatWithString(const Operand* a, const Operand* b, Operand* r)
{
    And(a, b, r);
}
static void or_IntWithInt(const Operand* a, const Operand* b, Operand* r)
{
    Or(a, b, r);
}
static void or_IntWithFloat(const Operand* a, const Operand* b, Operand* r)
{
    Or(a, b, r);
}
static void or_FloatWithInt(const Operand* a, const Operand* b, Operand* r)
{
    Or(a, b, r);
}
static void or_FloatWithFloat(const Operand* a, const Operand* b, Operand* r)
{
    Or(a, b, r);
}
static void or_StringWithInt(const Operand* a, const Operand* b, Operand* r)
{
    Or(a, b, r);
}
static void or_IntWithString(const Operand* a, const Operand* b, Operand* r)
{
    Or(a, b, r);
}
static void or_StringWithFloat(const Operand* a, const Operand* b, Operand* r)
{
    Or(a, b, r);
}
static void or_FloatWithString(const Operand* a, const Operand* b, Operand* r)
{
    Or(a, b, r);
}

// ---- bits ---------------------------------------------------------------------------------------------

static void bitwiseAnd(const Operand* a, const Operand* b, Operand* r)
{
    // GetSourceInt converts each side by its type, which lets this one function stand in all eight
    // of its rows. With ints, 6 & 3 is 2.
    SetInt(r, GetSourceInt(a) & GetSourceInt(b));
}
static void bitwiseOr(const Operand* a, const Operand* b, Operand* r)
{
    SetInt(r, GetSourceInt(a) | GetSourceInt(b));
}

// ---- the table ----------------------------------------------------------------------------------------

constexpr OperationInfo validOperations[] = {
    {OP_EQUALS, VAL_INT, VAL_INT, compare_doesIntEqualInt},
    {OP_EQUALS, VAL_INT, VAL_FLOAT, compare_doesIntEqualFloat},
    {OP_EQUALS, VAL_FLOAT, VAL_INT, compare_doesFloatEqualInt},
    {OP_EQUALS, VAL_FLOAT, VAL_FLOAT, compare_doesFloatEqualFloat},
    {OP_EQUALS, VAL_STRING, VAL_STRING, compare_doesStringEqualString},
    {OP_NOTEQUAL, VAL_INT, VAL_INT, compare_doesIntNotEqualInt},
    {OP_NOTEQUAL, VAL_INT, VAL_FLOAT, compare_doesIntNotEqualFloat},
    {OP_NOTEQUAL, VAL_FLOAT, VAL_INT, compare_doesFloatNotEqualInt},
    {OP_NOTEQUAL, VAL_FLOAT, VAL_FLOAT, compare_doesFloatNotEqualFloat},
    {OP_NOTEQUAL, VAL_STRING, VAL_STRING, compare_doesStringNotEqualString},
    {OP_LESSTHAN, VAL_INT, VAL_INT, compare_isIntLessThanInt},
    {OP_LESSTHAN, VAL_INT, VAL_FLOAT, compare_isIntLessThanFloat},
    {OP_LESSTHAN, VAL_FLOAT, VAL_INT, compare_isFloatLessThanInt},
    {OP_LESSTHAN, VAL_FLOAT, VAL_FLOAT, compare_isFloatLessThanFloat},
    {OP_LESSTHANEQUALTO, VAL_INT, VAL_INT, compare_isIntLessThanEqualToInt},
    {OP_LESSTHANEQUALTO, VAL_INT, VAL_FLOAT, compare_isIntLessThanEqualToFloat},
    {OP_LESSTHANEQUALTO, VAL_FLOAT, VAL_INT, compare_isFloatLessThanEqualToInt},
    {OP_LESSTHANEQUALTO, VAL_FLOAT, VAL_FLOAT, compare_isFloatLessThanEqualToFloat},
    {OP_GREATERTHAN, VAL_INT, VAL_INT, compare_isIntGreaterThanInt},
    {OP_GREATERTHAN, VAL_INT, VAL_FLOAT, compare_isIntGreaterThanFloat},
    {OP_GREATERTHAN, VAL_FLOAT, VAL_INT, compare_isFloatGreaterThanInt},
    {OP_GREATERTHAN, VAL_FLOAT, VAL_FLOAT, compare_isFloatGreaterThanFloat},
    {OP_GREATERTHANEQUALTO, VAL_INT, VAL_INT, compare_isIntGreaterThanEqualToInt},
    {OP_GREATERTHANEQUALTO, VAL_INT, VAL_FLOAT, compare_isIntGreaterThanEqualToFloat},
    {OP_GREATERTHANEQUALTO, VAL_FLOAT, VAL_INT, compare_isFloatGreaterThanEqualToInt},
    {OP_GREATERTHANEQUALTO, VAL_FLOAT, VAL_FLOAT, compare_isFloatGreaterThanEqualToFloat},
    {OP_ADD, VAL_INT, VAL_INT, add_IntWithInt},
    {OP_ADD, VAL_INT, VAL_FLOAT, add_IntWithFloat},
    {OP_ADD, VAL_FLOAT, VAL_INT, add_FloatWithInt},
    {OP_ADD, VAL_FLOAT, VAL_FLOAT, add_FloatWithFloat},
    {OP_ADD, VAL_STRING, VAL_STRING, add_StringWithString},
    {OP_ADD, VAL_STRING, VAL_INT, add_StringWithInt},
    {OP_ADD, VAL_INT, VAL_STRING, add_IntWithString},
    {OP_ADD, VAL_STRING, VAL_FLOAT, add_StringWithFloat},
    {OP_ADD, VAL_FLOAT, VAL_STRING, add_FloatWithString},
    {OP_SUBTRACT, VAL_INT, VAL_INT, subtract_IntFromInt},
    {OP_SUBTRACT, VAL_INT, VAL_FLOAT, subtract_FloatFromInt},
    {OP_SUBTRACT, VAL_FLOAT, VAL_INT, subtract_IntFromFloat},
    {OP_SUBTRACT, VAL_FLOAT, VAL_FLOAT, subtract_FloatFromFloat},
    {OP_MULTIPLY, VAL_INT, VAL_INT, multiply_IntByInt},
    {OP_MULTIPLY, VAL_INT, VAL_FLOAT, multiply_IntByFloat},
    {OP_MULTIPLY, VAL_FLOAT, VAL_INT, multiply_FloatByInt},
    {OP_MULTIPLY, VAL_FLOAT, VAL_FLOAT, multiply_FloatByFloat},
    {OP_DIVIDE, VAL_INT, VAL_INT, divide_IntByInt},
    {OP_DIVIDE, VAL_INT, VAL_FLOAT, divide_IntByFloat},
    {OP_DIVIDE, VAL_FLOAT, VAL_INT, divide_FloatByInt},
    {OP_DIVIDE, VAL_FLOAT, VAL_FLOAT, divide_FloatByFloat},
    {OP_MODULUS, VAL_INT, VAL_INT, mod_IntByInt},
    {OP_MODULUS, VAL_INT, VAL_FLOAT, mod_IntByFloat},
    {OP_MODULUS, VAL_FLOAT, VAL_INT, mod_FloatByInt},
    {OP_MODULUS, VAL_FLOAT, VAL_FLOAT, mod_FloatByFloat},
    {OP_AND, VAL_INT, VAL_INT, and_IntWithInt},
    {OP_AND, VAL_INT, VAL_FLOAT, and_IntWithFloat},
    {OP_AND, VAL_FLOAT, VAL_INT, and_FloatWithInt},
    {OP_AND, VAL_FLOAT, VAL_FLOAT, and_FloatWithFloat},
    {OP_AND, VAL_STRING, VAL_INT, and_StringWithInt},
    {OP_AND, VAL_INT, VAL_STRING, and_IntWithString},
    {OP_AND, VAL_STRING, VAL_FLOAT, and_StringWithFloat},
    {OP_AND, VAL_FLOAT, VAL_STRING, and_FloatWithString},
    {OP_OR, VAL_INT, VAL_INT, or_IntWithInt},
    {OP_OR, VAL_INT, VAL_FLOAT, or_IntWithFloat},
    {OP_OR, VAL_FLOAT, VAL_INT, or_FloatWithInt},
    {OP_OR, VAL_FLOAT, VAL_FLOAT, or_FloatWithFloat},
    {OP_OR, VAL_STRING, VAL_INT, or_StringWithInt},
    {OP_OR, VAL_INT, VAL_STRING, or_IntWithString},
    {OP_OR, VAL_STRING, VAL_FLOAT, or_StringWithFloat},
    {OP_OR, VAL_FLOAT, VAL_STRING, or_FloatWithString},
    {OP_BITWISEAND, VAL_INT, VAL_INT, bitwiseAnd},
    {OP_BITWISEAND, VAL_INT, VAL_FLOAT, bitwiseAnd},
    {OP_BITWISEAND, VAL_FLOAT, VAL_INT, bitwiseAnd},
    {OP_BITWISEAND, VAL_FLOAT, VAL_FLOAT, bitwiseAnd},
    {OP_BITWISEAND, VAL_STRING, VAL_INT, bitwiseAnd},
    {OP_BITWISEAND, VAL_INT, VAL_STRING, bitwiseAnd},
    {OP_BITWISEAND, VAL_STRING, VAL_FLOAT, bitwiseAnd},
    {OP_BITWISEAND, VAL_FLOAT, VAL_STRING, bitwiseAnd},
    {OP_BITWISEOR, VAL_INT, VAL_INT, bitwiseOr},
    {OP_BITWISEOR, VAL_INT, VAL_FLOAT, bitwiseOr},
    {OP_BITWISEOR, VAL_FLOAT, VAL_INT, bitwiseOr},
    {OP_BITWISEOR, VAL_FLOAT, VAL_FLOAT, bitwiseOr},
    {OP_BITWISEOR, VAL_STRING, VAL_INT, bitwiseOr},
    {OP_BITWISEOR, VAL_INT, VAL_STRING, bitwiseOr},
    {OP_BITWISEOR, VAL_STRING, VAL_FLOAT, bitwiseOr},
    {OP_BITWISEOR, VAL_FLOAT, VAL_STRING, bitwiseOr},
    {OP_NOOP, VAL_INT, VAL_INT, nullptr},
};
// Counts 83 operations plus the OP_NOOP row that ends the loops below. Adding or removing a row
// means changing this number, and the OP_NOOP row must stay last, since rows after it would not be
// read.
static_assert(std::size(validOperations) == 83 + 1);

namespace
{
// Sizes the table by the highest type a row may name; it has to follow if a type is added above
// VAL_STRING.
constexpr int kTypeCount = VAL_STRING + 1;

// The rows by operator and operand types, so that an operator finds its row without a scan. Only the
// operators below the functions have rows; where two rows matched, the first would win, as in a scan.
struct OperationTable
{
    // Indexed by operator, left type, right type. A null slot means the operator does not accept
    // that pair, as with string and string for OP_AND or OP_LESSTHAN.
    OperationFunction function[OP_FIRSTFUNCTIONCALL][kTypeCount][kTypeCount];
};

constexpr OperationTable MakeOperationTable()
{
    // The empty braces set every slot to null, which both marks pairs without a row and lets the
    // test below detect a slot that is already taken.
    OperationTable table{};
    for (const OperationInfo* row = validOperations; row->op != OP_NOOP; ++row)
    {
        OperationFunction& slot = table.function[row->op][row->leftType][row->rightType];
        if (!slot)
            slot = row->function;
    }
    return table;
}

// Checks that the op and both types of each row are inside the table's dimensions, so that a bad
// row is reported by the assertion below rather than as a failed table index.
constexpr bool EveryRowIsAnOperatorOfTwoKnownTypes()
{
    for (const OperationInfo* row = validOperations; row->op != OP_NOOP; ++row)
        if (row->op < OP_NOOP || row->op >= OP_FIRSTFUNCTIONCALL || row->leftType < VAL_INT ||
            row->leftType > VAL_STRING || row->rightType < VAL_INT || row->rightType > VAL_STRING)
            return false;
    return true;
}
static_assert(EveryRowIsAnOperatorOfTwoKnownTypes());

constexpr OperationTable s_operationTable = MakeOperationTable();
} // namespace

// Returns null both for values outside the table and for pairs with no row, so the caller must
// test the result before calling it.
OperationFunction Expression_FindOperation(operationEnum op, expDataType leftType, expDataType rightType)
{
    // The casts turn a negative value into a very large one, so a single comparison per index
    // rejects both ends of the range.
    if (static_cast<unsigned>(op) >= OP_FIRSTFUNCTIONCALL || static_cast<unsigned>(leftType) >= kTypeCount ||
        static_cast<unsigned>(rightType) >= kTypeCount)
        return nullptr;
    return s_operationTable.function[op][leftType][rightType];
}

// ---- unary and shift operators ------------------------------------------------------------------------

void LogicalNot(const Operand* source, Operand* result)
{
    // Gives 1 for zero and 0 for anything else. Strings are refused here although IsTrue accepts
    // them in the logic operators; they and unknown types reach the error below.
    switch (source->dataType)
    {
    case VAL_INT:
        SetInt(result, I(source) == 0);
        return;
    case VAL_FLOAT:
        SetInt(result, F(source) == 0.0f);
        return;
    case VAL_STRING:
        break;
    }
    Com_PrintError(CON_CHANNEL_UI, "Error: You cannot ! a '%s' (%s)\n", GetNameForValueType(source->dataType),
                   GetSourceString(*source));
    // The result is still set after an error, so the caller goes on with a valid int. It is
    // written after the message, which needs the source unchanged if both are the same operand.
    SetInt(result, 0);
}

void BitwiseNot(const Operand* source, Operand* result)
{
    // Only numbers are accepted, while the bitwise and/or rows also take a string beside a number.
    if (source->dataType != VAL_INT && source->dataType != VAL_FLOAT)
    {
        Com_PrintError(CON_CHANNEL_UI, "Error: You cannot ~ a '%s' (%s)\n",
                       GetNameForValueType(source->dataType), GetSourceString(*source));
        SetInt(result, 0);
        return;
    }
    // Kept in a local because the debug line prints the input after the result has been written,
    // which may have replaced the source. For the int 5 the result is -6.
    const int value = GetSourceInt(source);
    SetInt(result, ~value);
    if (UI_ScriptDebugLevel() > 0)
        Com_Printf(CON_CHANNEL_UI, "~%i = %i\n", value, ~value);
}

// The count is taken modulo 64; a count of 32 and more shifts every bit out.
void BitShiftLeft(const Operand* a, const Operand* b, Operand* result)
{
    const int value = GetSourceInt(a);
    const int count = GetSourceInt(b);
    // The mask also makes a negative count usable: -1 becomes 63, which clears the value, and 64
    // becomes 0, which leaves it unchanged.
    const int shift = count & 63;
    // Shifting a 32-bit value by 32 or more is undefined, hence the separate case. The shift runs
    // on uint32_t so that bits may pass through the sign position: 1 << 31 gives -2147483648, and
    // 1 << 33 gives 0.
    SetInt(result, shift >= 32 ? 0 : WrapInt(uint32_t(value) << shift));
    if (UI_ScriptDebugLevel() > 0)
        Com_Printf(CON_CHANNEL_UI, "%i << %i = %i\n", value, count, I(result));
}

// Arithmetic: a count of 32 and more leaves only the sign.
void BitShiftRight(const Operand* a, const Operand* b, Operand* result)
{
    const int value = GetSourceInt(a);
    const int count = GetSourceInt(b);
    const int shift = count & 63;
    // Capping at 31 keeps the shift defined and fills the result with copies of the sign bit. So
    // -8 >> 1 is -4, -8 >> 40 is -1 and 8 >> 40 is 0, while a count of 64 is masked to 0 and
    // changes nothing.
    SetInt(result, value >> (shift >= 32 ? 31 : shift));
    if (UI_ScriptDebugLevel() > 0)
        Com_Printf(CON_CHANNEL_UI, "%i >> %i = %i\n", value, count, I(result));
}
