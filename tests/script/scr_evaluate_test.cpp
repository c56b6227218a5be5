// Operators and casts on values: results, widening, wrapping without traps, and the error of each
// refused pairing; the builtin interface's readers and pushers.
#include "scr_vm_fixture.h"

#include "script/scr_evaluate.h"

#include <cmath>
#include <cstdio>

namespace
{

constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

VariableValue I(int v)
{
    VariableValue value;
    value.type = VAR_INT;
    value.u.intValue = v;
    return value;
}
VariableValue F(float v)
{
    VariableValue value;
    value.type = VAR_FLOAT;
    value.u.floatValue = v;
    return value;
}
// The value owns the string reference taken here. Whoever receives the value must release it,
// through an operator that consumes it or through Describe.
VariableValue S(const char* text)
{
    VariableValue value;
    value.type = VAR_STRING;
    value.u.stringValue = SL_GetString(text, 0, SV);
    return value;
}
// The vector is allocated from the script store and belongs to the returned value, so it needs the
// same release as a string.
VariableValue V(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    VariableValue value;
    value.type = VAR_VECTOR;
    value.u.vectorValue = Scr_AllocVector(SV, v);
    return value;
}
VariableValue U()
{
    VariableValue value;
    value.type = VAR_UNDEFINED;
    return value;
}

// "type text", releasing the value.
std::string Describe(VariableValue value)
{
    // A fixed buffer is enough for the short values of these tables. Longer text would be cut by
    // snprintf, which is why the concatenation test compares lengths instead.
    char text[128];
    switch (value.type)
    {
    case VAR_INT:
        std::snprintf(text, sizeof(text), "int %d", value.u.intValue);
        break;
    case VAR_FLOAT:
        std::snprintf(text, sizeof(text), "float %g", value.u.floatValue);
        break;
    case VAR_STRING:
        std::snprintf(text, sizeof(text), "string %s", SL_ConvertToString(value.u.stringValue, SV));
        break;
    case VAR_VECTOR:
        std::snprintf(text, sizeof(text), "vector (%g, %g, %g)", value.u.vectorValue[0],
                      value.u.vectorValue[1], value.u.vectorValue[2]);
        break;
    // Types without a printed value, such as undefined, are described by their type name alone,
    // which is what a refused operator leaves in the tables below.
    default:
        std::snprintf(text, sizeof(text), "%s", var_typename[value.type]);
        break;
    }
    // The release comes last because the text above is read through the value's string or vector.
    // After this call the caller must not use its copy of the value again.
    RemoveRefToValue(SV, value.type, value.u);
    return text;
}

// Runs operators directly, with no script thread around them. A refused operation therefore leaves
// its message in gScrVarPub, and each case has to collect it with TakeError before the next one
// starts.
class OperatorTest : public ScriptVmTest
{
  protected:
    void SetUp() override
    {
        ScriptVmTest::SetUp();
        // Errors return with the message pending, as while a notify is delivered.
        gScrVarPub[SV].evaluate = true;
    }
    static std::string TakeError()
    {
        const char* message = gScrVarPub[SV].error_message;
        // The message is copied before it is cleared, and a null pointer becomes an empty string,
        // so that "no error" can be compared like any other text.
        std::string text = message ? message : "";
        Scr_ClearErrorMessage(SV);
        return text;
    }
};

// Each row gives an operator, two operands, the result left in the first operand and the pending
// error. A refused pair leaves undefined, while a division by zero leaves a zero of the result's
// type: int 5 / 0 is float 0, 5 % 0 is int 0, and a vector with one zero divisor becomes (0, 0, 0)
// as a whole.
TEST_F(OperatorTest, BinaryOperators)
{
    struct Case
    {
        int op;
        // Operands are made by functions rather than stored as values, because the operator and
        // Describe both use up references and every row needs two fresh sets.
        VariableValue (*a)();
        VariableValue (*b)();
        const char* result;
        const char* error;
    };
    // Int results wrap at 32 bits: 2147483647 + 1 is -2147483648, and 65536 * 65536 is 2^32, which
    // leaves 0. Shift counts outside 0 to 31 act as a full shift out: 1 << 32 is 0, -8 >> 40 keeps
    // only the sign and is -1, and 8 >> -1 is 0. Two floats 0.0000005 apart still compare equal,
    // but vectors with such a difference do not. NaN >= 1 gives 1 while NaN < 1 gives 0, so the
    // two stay opposites.
    const Case cases[] = {
        {OP_Divide, [] { return I(7); }, [] { return I(2); }, "float 3.5", ""},
        {OP_Divide, [] { return I(6); }, [] { return I(3); }, "float 2", ""},
        {OP_Divide, [] { return I(5); }, [] { return I(0); }, "float 0", "divide by 0"},
        {OP_Mod, [] { return I(5); }, [] { return I(0); }, "int 0", "divide by 0"},
        {OP_Divide, [] { return F(5); }, [] { return I(0); }, "float 0", "divide by 0"},
        {OP_Divide, [] { return V(1, 2, 3); }, [] { return V(1, 0, 1); }, "vector (0, 0, 0)", "divide by 0"},
        {OP_Divide, [] { return V(2, 4, 6); }, [] { return I(2); }, "vector (1, 2, 3)", ""},
        {OP_Equality, [] { return F(1.0f); }, [] { return F(1.0000005f); }, "int 1", ""},
        {OP_Equality, [] { return I(1); }, [] { return F(1.0f); }, "int 1", ""},
        {OP_Equality, [] { return V(1, 2, 3); }, [] { return V(1, 2, 3.0000005f); }, "int 0", ""},
        {OP_Equality, [] { return U(); }, [] { return U(); }, "int 1", ""},
        {OP_Equality, [] { return S("a"); }, [] { return S("a"); }, "int 1", ""},
        {OP_Inequality, [] { return S("a"); }, [] { return S("b"); }, "int 1", ""},
        {OP_Equality, [] { return U(); }, [] { return I(0); }, "undefined",
         "pair 'undefined' and '0' has unmatching types 'undefined' and 'int'"},
        {OP_Less, [] { return S("a"); }, [] { return S("b"); }, "undefined",
         "pair 'a' and 'b' has unmatching types 'string' and 'string'"},
        {OP_GreaterEqual, [] { return F(NAN); }, [] { return F(1); }, "int 1", ""},
        {OP_Less, [] { return F(NAN); }, [] { return F(1); }, "int 0", ""},
        {OP_LessEqual, [] { return I(2); }, [] { return I(2); }, "int 1", ""},
        {OP_Greater, [] { return I(-1); }, [] { return F(-2.5f); }, "int 1", ""},
        {OP_Plus, [] { return S("x"); }, [] { return I(1); }, "string x1", ""},
        {OP_Plus, [] { return I(1); }, [] { return S("x"); }, "string 1x", ""},
        {OP_Plus, [] { return S("v"); }, [] { return V(1, 2, 3); }, "string v(1, 2, 3)", ""},
        {OP_Plus, [] { return F(0.5f); }, [] { return S("s"); }, "string 0.5s", ""},
        {OP_Plus, [] { return S("s"); }, [] { return U(); }, "undefined",
         "pair 's' and 'undefined' has unmatching types 'string' and 'undefined'"},
        {OP_Plus, [] { return I(1); }, [] { return F(2.5f); }, "float 3.5", ""},
        {OP_Plus, [] { return V(1, 2, 3); }, [] { return I(1); }, "vector (2, 3, 4)", ""},
        {OP_Plus, [] { return I(2147483647); }, [] { return I(1); }, "int -2147483648", ""},
        {OP_Multiply, [] { return V(1, 2, 3); }, [] { return I(2); }, "vector (2, 4, 6)", ""},
        {OP_Multiply, [] { return I(65536); }, [] { return I(65536); }, "int 0", ""},
        {OP_Minus, [] { return I(-2147483647 - 1); }, [] { return I(1); }, "int 2147483647", ""},
        {OP_Minus, [] { return V(1, 2, 3); }, [] { return S("a"); }, "undefined",
         "pair '(1, 2, 3)' and 'a' has unmatching types 'vector' and 'string'"},
        {OP_ShiftLeft, [] { return I(1); }, [] { return I(31); }, "int -2147483648", ""},
        {OP_ShiftLeft, [] { return I(1); }, [] { return I(32); }, "int 0", ""},
        {OP_ShiftRight, [] { return I(-8); }, [] { return I(1); }, "int -4", ""},
        {OP_ShiftRight, [] { return I(-8); }, [] { return I(40); }, "int -1", ""},
        {OP_ShiftRight, [] { return I(8); }, [] { return I(-1); }, "int 0", ""},
        {OP_Mod, [] { return I(-2147483647 - 1); }, [] { return I(-1); }, "int 0", ""},
        {OP_Mod, [] { return I(-7); }, [] { return I(2); }, "int -1", ""},
        {OP_Mod, [] { return I(7); }, [] { return I(-2); }, "int 1", ""},
        {OP_Mod, [] { return F(7); }, [] { return I(2); }, "undefined",
         "pair '7' and '2' has unmatching types 'float' and 'int'"},
        {OP_BitOr, [] { return I(12); }, [] { return I(3); }, "int 15", ""},
        {OP_BitExOr, [] { return I(6); }, [] { return I(3); }, "int 5", ""},
        {OP_BitAnd, [] { return I(6); }, [] { return F(3); }, "undefined",
         "pair '6' and '3' has unmatching types 'int' and 'float'"},
    };
    for (const Case& c : cases)
    {
        VariableValue a = c.a(), b = c.b();
        // The label is built from a second pair of operands, since Describe releases what it
        // prints and a and b are still needed by the operator.
        const std::string label = Describe(c.a()) + " op " + std::to_string(c.op) + " " + Describe(c.b());
        Scr_EvalBinaryOperator(SV, c.op, &a, &b);
        // Only a is described and released here. The operator has already used up b, both when it
        // succeeds and when it refuses the pair.
        EXPECT_EQ(Describe(a), c.result) << label;
        EXPECT_EQ(TakeError(), c.error) << label;
    }
    // Checked once after all rows: a reference that any operator forgot to drop, also on its error
    // path, would show up here.
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(OperatorTest, ConcatenationLimit)
{
    // The two lengths sit on either side of the limit: 4095 + 4096 = 8191 characters are accepted,
    // which is 8192 bytes with the terminator, and 4096 + 4096 = 8192 characters are refused.
    const std::string a(4095, 'a'), b(4096, 'b');
    VariableValue x = S(a.c_str()), y = S(b.c_str());
    Scr_EvalPlus(SV, &x, &y);
    ASSERT_EQ(x.type, VAR_STRING);
    EXPECT_EQ(SL_GetStringLen(SV, x.u.stringValue), 8191);
    // This result never goes through Describe, so its reference has to be dropped by hand.
    RemoveRefToValue(SV, x.type, x.u);
    VariableValue p = S(b.c_str()), q = S(b.c_str());
    Scr_EvalPlus(SV, &p, &q);
    EXPECT_EQ(p.type, VAR_UNDEFINED);
    // The first 15 characters end with the opening quote. The text after it is left out of the
    // comparison.
    EXPECT_EQ(TakeError().substr(0, 15), "cannot concat \"");
}

// These functions work in place: the value passed in is replaced by the result, or by undefined
// when the type is refused.
TEST_F(OperatorTest, UnaryOperatorsAndCasts)
{
    struct Case
    {
        void (*apply)(VariableValue*);
        VariableValue (*value)();
        const char* result;
        const char* error;
    };
    // ~0 sets all bits and is -1. Not takes ints and floats, so 3 gives 0 and 0.0 gives 1, but
    // refuses a string instead of testing whether it is empty. NaN casts to 1 because it is not
    // equal to 0.
    const Case cases[] = {
        {[](VariableValue* v) { Scr_EvalBoolComplement(SV, v); }, [] { return I(0); }, "int -1", ""},
        {[](VariableValue* v) { Scr_EvalBoolComplement(SV, v); }, [] { return F(1); }, "undefined",
         "~ cannot be applied to \"float\""},
        {[](VariableValue* v) { Scr_EvalBoolNot(SV, v); }, [] { return I(3); }, "int 0", ""},
        {[](VariableValue* v) { Scr_EvalBoolNot(SV, v); }, [] { return F(0); }, "int 1", ""},
        {[](VariableValue* v) { Scr_EvalBoolNot(SV, v); }, [] { return S("s"); }, "undefined",
         "cannot cast string to bool"},
        {[](VariableValue* v) { Scr_CastBool(SV, v); }, [] { return F(NAN); }, "int 1", ""},
        {[](VariableValue* v) { Scr_EvalSizeValue(SV, v); }, [] { return S("abc"); }, "int 3", ""},
        {[](VariableValue* v) { Scr_EvalSizeValue(SV, v); }, [] { return V(1, 2, 3); }, "undefined",
         "size cannot be applied to vector"},
        {[](VariableValue* v) { Scr_CastString(SV, v); }, [] { return F(0.25f); }, "string 0.25", ""},
        {[](VariableValue* v) { Scr_CastString(SV, v); }, [] { return U(); }, "undefined",
         "cannot cast undefined to string"},
    };
    for (const Case& c : cases)
    {
        VariableValue v = c.value();
        c.apply(&v);
        EXPECT_EQ(Describe(v), c.result) << c.result;
        EXPECT_EQ(TakeError(), c.error) << c.result;
    }
    // Size of objects: an array counts its elements, anything else is 1.
    VariableValue array;
    array.type = VAR_OBJECT;
    array.u.pointerValue = Scr_AllocArray(SV);
    // The keys 0 to 3 are created without values, and each still counts as an element, hence the
    // size 4.
    for (int k = 0; k < 4; ++k)
        GetNewArrayVariable(SV, array.u.pointerValue, k);
    Scr_EvalSizeValue(SV, &array);
    EXPECT_EQ(Describe(array), "int 4");
    VariableValue level;
    level.type = VAR_OBJECT;
    level.u.pointerValue = gScrVarPub[SV].levelId;
    // The value needs a reference of its own, because taking the size turns it into an int and
    // gives the object up. Without this the level object would lose a reference that belongs to
    // someone else.
    AddRefToObject(SV, level.u.pointerValue);
    Scr_EvalSizeValue(SV, &level);
    EXPECT_EQ(Describe(level), "int 1");
    // A vector from mixed numbers; a string component names itself.
    VariableValue parts[3] = {I(3), F(2), I(1)};
    // The components lie in reverse, as they would on the stack: parts[2] is x, parts[1] is y and
    // parts[0] is z. The vector ends up in parts[0], so 3, 2, 1 becomes (1, 2, 3).
    Scr_CastVector(SV, parts);
    EXPECT_EQ(Describe(parts[0]), "vector (1, 2, 3)");
    VariableValue bad[3] = {I(3), S("y"), I(1)};
    // Nothing releases bad afterwards, so the store check at the end also covers that the refused
    // cast drops the string itself.
    Scr_CastVector(SV, bad);
    EXPECT_EQ(TakeError(), "type string is not a float");
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

// The result replaces the key, not the container: "abc" indexed by 1 leaves "b" in key. On an
// error the key keeps its old value, so index 3, one past the last character, is still described
// as int 3.
TEST_F(OperatorTest, ArrayStringAndVectorIndexing)
{
    struct Case
    {
        VariableValue (*container)();
        VariableValue (*key)();
        const char* result;
        const char* error;
    };
    const Case cases[] = {
        {[] { return S("abc"); }, [] { return I(1); }, "string b", ""},
        {[] { return S("abc"); }, [] { return I(3); }, "int 3", "string index 3 out of range"},
        {[] { return S("abc"); }, [] { return I(-1); }, "int -1", "string index -1 out of range"},
        {[] { return S("abc"); }, [] { return F(1); }, "float 1", "float is not a string index"},
        {[] { return V(1, 2, 3); }, [] { return I(2); }, "float 3", ""},
        {[] { return V(1, 2, 3); }, [] { return I(3); }, "int 3", "vector index 3 out of range"},
        {[] { return I(4); }, [] { return I(0); }, "int 0", "int is not an array, string, or vector"},
    };
    for (const Case& c : cases)
    {
        VariableValue container = c.container(), key = c.key();
        Scr_EvalArray(SV, &container, &key);
        EXPECT_EQ(Describe(key), c.result) << c.result;
        // Kept in a local because TakeError clears the message and the text is needed twice.
        const std::string error = TakeError();
        EXPECT_EQ(error, c.error) << c.result;
        // A successful lookup has already used up the container. After an error the caller still
        // owns it and has to release it.
        if (!error.empty())
            RemoveRefToValue(SV, container.type, container.u);
    }
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

// The builtin interface from a builtin's side: argument readers, in-place string casts and results.
std::vector<std::string> g_seen;

// Records what each reader returns for the call readargs(3, 5, level, "MiXed"), then builds the
// returned array [1, 2].
void ReadArgsSv()
{
    g_seen.push_back(std::to_string(Scr_GetNumParam(SV)));
    g_seen.push_back(std::to_string(Scr_GetFloat(0, SV)));
    g_seen.push_back(Scr_GetString(1, SV));
    // Argument 1 was pushed as the int 5. It now reports "string" because Scr_GetString converted
    // it in its stack slot, so the order of these two reads matters.
    g_seen.push_back(Scr_GetTypeName(1, SV));
    g_seen.push_back(std::to_string(Scr_GetPointerType(2, SV)));
    g_seen.push_back(SL_ConvertToString(Scr_GetConstLowercaseString(3, SV), SV));
    // Scr_AddArray moves the value pushed just before it into the array, so every element takes a
    // push followed by this call.
    Scr_MakeArray(SV);
    Scr_AddInt(1, SV);
    Scr_AddArray(SV);
    Scr_AddInt(2, SV);
    Scr_AddArray(SV);
    // The count is 1, for the array alone: the two ints were folded into it and are no longer
    // results of their own.
    g_seen.push_back(std::to_string(gScrVmPub[SV].inparamcount));
}

// The first call turns the int argument into a string in place, so reading the same argument as an
// int is then refused.
void GetIntOfStringSv()
{
    Scr_GetConstString(0, SV);
    Scr_GetInt(0, SV);
}

void EntityOfStructSv()
{
    Scr_GetEntityRef(0, SV);
}

void PrintSv()
{
    Scr_TestLog().push_back(Scr_TestArgsText(SV));
}

TEST_F(ScriptVmTest, BuiltinArgumentsAndResults)
{
    g_seen.clear();
    // x = readargs(3, 5, level, "MiXed"); print(size(x), x[0], x[1]);
    ScrAssembler a(SV);
    auto main = a.NewLabel();
    a.Bind(main).Params({}).Op(OP_CreateLocalVariable).U16(1);
    // Arguments are pushed last first, so that argument 0, the int 3, lies on top when the builtin
    // is called.
    a.String("MiXed").Op(OP_Level).Int(5).Int(3).Builtin(ReadArgsSv, 4).Op(OP_SetLocalVariableFieldCached0);
    // The arguments of print are also pushed in reverse: x[1], then x[0], and the size of x last.
    // The U8(0) operands select x, the only local variable.
    a.Int(1).Op(OP_EvalLocalArrayCached).U8(0).Op(OP_GetZero).Op(OP_EvalLocalArrayCached).U8(0);
    a.Op(OP_EvalLocalVariableCached0).Op(OP_Size).Builtin(PrintSv, 3).Op(OP_DecTop);
    // Both failing builtins run in the same thread, after the print. Finding the second message as
    // well shows that the first error did not end the thread.
    a.Int(5).Builtin(GetIntOfStringSv, 1).Op(OP_DecTop);
    a.Op(OP_Level).Builtin(EntityOfStructSv, 1).Op(OP_DecTop).Op(OP_End);
    a.Install();
    // Set before the run, as both errors are looked for in the print history afterwards.
    gScrVarPub[SV].developer = true;
    ClearPrintHistory();
    Run(a, main);
    EXPECT_EQ(g_seen, std::vector<std::string>({"4", "3.000000", "5", "string", "17", "mixed", "1"}));
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"2 1 2"}));
    EXPECT_NE(PrintHistory().find("type string is not an int"), std::string::npos);
    EXPECT_NE(PrintHistory().find("type struct is not an entity"), std::string::npos);
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

// Pushes results with no script running, then fills the stack until the host is stopped.
TEST_F(ScriptVmTest, NativeArgumentPushesAndStackOverflow)
{
    Scr_AddBool(5, SV);
    // The bool is stored as the int given, 5, and is not reduced to 1.
    EXPECT_EQ(gScrVmPub[SV].top->u.intValue, 5);
    EXPECT_EQ(gScrVmPub[SV].inparamcount, 1u);
    const CaughtHostStop stop = CatchHostStop(
        []
        {
            // One value is already on the stack, so SCR_STACK_SIZE further pushes are sure to pass
            // its end.
            for (int i = 0; i < SCR_STACK_SIZE; ++i)
                Scr_AddInt(i, SV);
        });
    EXPECT_TRUE(stop.stopped);
    EXPECT_NE(stop.text.find("Internal script stack overflow"), std::string::npos) << stop.text;
}

} // namespace
