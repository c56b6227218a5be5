// The menu expression evaluator: grouping and precedence, the stacks' limits and their messages, the
// conversions between strings and numbers, the result readers, and every typed operation.
#include "ui/ui_expression.h"

#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "platform/sys_services.h"
#include "support/test_support.h"
#include "ui/ui_expression_convert.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// A statement built from a line of tokens split at blanks: 'text' is a string, a number with a '.' or an
// 'e' a float, another number an int, and anything else the operator of that name. A function's name
// opens its own group, as the menu compiler stores a call.
class TestStatement
{
  public:
    // Builds the statement in two passes: all tokens are parsed first, then the pointer table is
    // filled from the finished entries. An empty source yields no tokens, so the statement has 0
    // entries, and data() of the empty vector may then be null.
    explicit TestStatement(const std::string& source)
    {
        std::istringstream in(source);
        std::string token;
        while (in >> token)
            Add(token);
        for (expressionEntry& entry : entries_)
            pointers_.push_back(&entry);
        // Count and table address are taken only after the last push_back, because a growing
        // vector may move its buffer and leave statement_.entries pointing at freed memory.
        statement_.numEntries = static_cast<int>(pointers_.size());
        statement_.entries = pointers_.data();
    }
    // A default copy would still point into the source object: statement_.entries into its
    // pointers_, those into its entries_, and string operands into its strings_.
    TestStatement(const TestStatement&) = delete;
    TestStatement& operator=(const TestStatement&) = delete;

    // The pointer and the string operands behind it are valid only while this TestStatement lives.
    const statement_s* get() const { return &statement_; }

  private:
    void Add(const std::string& token)
    {
        expressionEntry entry = {};
        entry.type = EET_OPERAND;
        Operand& operand = entry.data.operand;
        // The size check keeps a lone quote from counting as both ends of a string, while '' gives
        // an empty one. Since tokens are split at blanks, a string written here cannot contain a
        // blank.
        if (token.size() >= 2 && token.front() == '\'' && token.back() == '\'')
        {
            operand.dataType = VAL_STRING;
            // The operand keeps a bare pointer into strings_. A deque does not move its elements
            // when it grows at the end, so earlier pointers stay good; a vector could relocate
            // short strings along with their inline characters.
            operand.internals.string = strings_.emplace_back(token.substr(1, token.size() - 2)).c_str();
        }
        else if (std::isdigit(static_cast<unsigned char>(token[0])))
        {
            // Only unsigned numbers get here. A token such as -5 starts with a sign and would be
            // looked up as an operator, so negative values are written with a separate minus, and
            // INT_MIN as - 2147483647 - 1.
            if (token.find_first_of(".e") != std::string::npos)
            {
                operand.dataType = VAL_FLOAT;
                operand.internals.floatVal = std::strtof(token.c_str(), nullptr);
            }
            else
            {
                operand.dataType = VAL_INT;
                operand.internals.intVal = static_cast<int>(std::strtol(token.c_str(), nullptr, 10));
            }
        }
        else
        {
            entry.type = EET_OPERATOR;
            int op = 0;
            // The index into g_expOperatorNames is itself the operationEnum value, and the first
            // matching name wins. Reaching NUM_OPERATORS means that no name matched.
            while (op < NUM_OPERATORS && token != g_expOperatorNames[op])
                ++op;
            // A fatal gtest assertion can only stand in a function returning void, which a
            // constructor is not. It leaves Add alone: the test is marked failed, the token is not
            // stored, and the constructor goes on with the next one.
            ASSERT_LT(op, NUM_OPERATORS) << "no operator " << token;
            entry.data.op = static_cast<operationEnum>(op);
        }
        entries_.push_back(entry);
    }

    // Owns the characters that string operands point to. With entries_ and pointers_ it forms a
    // chain of addresses ending in statement_, so none of the three may change after construction.
    std::deque<std::string> strings_;
    std::deque<expressionEntry> entries_;
    std::vector<expressionEntry*> pointers_;
    statement_s statement_ = {};
};

// Each copy is followed by a blank, so a caller can append the next token directly: Repeat("1 ,",
// 60) + "1" gives 61 operands and 60 commas.
std::string Repeat(const std::string& token, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += token + " ";
    return text;
}

// "int:14", "float:3.5", "string:52".
std::string Describe(const Operand& value)
{
    // Room for the prefix and the longest joined text, 255 characters; snprintf would cut anything
    // longer.
    char text[512];
    switch (value.dataType)
    {
    case VAL_INT:
        std::snprintf(text, sizeof(text), "int:%d", value.internals.intVal);
        break;
    case VAL_FLOAT:
        // Nine significant digits tell any two different floats apart, so comparing the texts is
        // as strict as comparing the values. Whole numbers print without a point, hence "float:2"
        // in the tables.
        std::snprintf(text, sizeof(text), "float:%.9g", static_cast<double>(value.internals.floatVal));
        break;
    case VAL_STRING:
        std::snprintf(text, sizeof(text), "string:%s", value.internals.string);
        break;
    default:
        std::snprintf(text, sizeof(text), "type %d", value.dataType);
        break;
    }
    return text;
}

Operand Int(int value)
{
    Operand operand;
    operand.dataType = VAL_INT;
    operand.internals.intVal = value;
    return operand;
}

Operand Float(float value)
{
    Operand operand;
    operand.dataType = VAL_FLOAT;
    operand.internals.floatVal = value;
    return operand;
}

// Stores the pointer without copying, so the text must outlive the operand. The tables pass string
// literals, which last for the whole run.
Operand String(const char* value)
{
    Operand operand;
    operand.dataType = VAL_STRING;
    operand.internals.string = value;
    return operand;
}

// Ties each test to the console records: Evaluate runs an expression, and UiText then hands over
// the menu messages it caused.
class ExpressionTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Prints reach the console's records only on a listen client.
        Dvar_ResetForTest();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        // The tests compare messages exactly, so the trace dvar is absent unless a test registers
        // it after this point.
        uiscript_debug = nullptr;
        // Without this, a truncation warning from an earlier test could still hold back the one
        // that the timing test expects at its first step.
        Expression_ResetTruncationWarningForTest();
    }
    void TearDown() override
    {
        // Cleared before the dvars are reset, so that the global does not go on referring to a
        // dvar of the finished test.
        uiscript_debug = nullptr;
        Dvar_ResetForTest();
        EngineTest::TearDown();
    }

    // What reached the menus' console channel since the last call.
    std::string UiText()
    {
        // cl_consoleRecordCount is a running total, while the records sit in a ring of
        // CL_CONSOLE_RECORD_COUNT slots. If more records than that arrived since mark_, the oldest
        // are overwritten and the text below would be wrong.
        EXPECT_LE(cl_consoleRecordCount - mark_, CL_CONSOLE_RECORD_COUNT) << "console records wrapped";
        std::string text;
        for (int i = mark_; i < cl_consoleRecordCount; ++i)
        {
            const ClConsoleRecord& record = cl_consoleRecords[i % CL_CONSOLE_RECORD_COUNT];
            // Records of other channels are left out of the text, but the mark still moves past
            // them.
            if (record.channel == CON_CHANNEL_UI)
                text += record.text;
        }
        // Moving the mark makes each call return only new messages, so a loop can check every case
        // separately.
        mark_ = cl_consoleRecordCount;
        return text;
    }

    // Gives the typed value as text, or "none" when the evaluator returns null, which happens both
    // after an error and for an empty expression.
    std::string Evaluate(const std::string& source)
    {
        const TestStatement statement(source);
        Operand result;
        const Operand* value = EvaluateExpression(0, statement.get(), &result);
        if (!value)
            return "none";
        // On success the evaluator hands back the caller's own operand, not storage of its own.
        EXPECT_EQ(value, &result);
        // The value may point at text owned by the local statement; Describe copies it into a
        // std::string before the statement is destroyed.
        return Describe(*value);
    }

  private:
    // gtest builds a new fixture object for each test, so every test starts reading at record 0.
    int mark_ = 0;
};

TEST_F(ExpressionTest, EvaluatesTokenListsToTypedValuesWithTheirMessages)
{
    // One faulty expression can print several of these. The expected text is their concatenation
    // in printing order, as for "2 +", which reports the missing parameter and then the stray
    // operand.
    const std::string tooManyOperands = "^1Error: Invalid expression - too many operands\n";
    const std::string stray = "^1Error: stray operands in expression\n";
    const std::string missing =
        "^1Error: Invalid operation - missing parameter inside function or parenthesis\n";
    // Grouping traced: 10 - 2 + 3 is 10 - (2 + 3) = 5, and 8 / 2 * 2 is 8 / (2 * 2) = 2, but the
    // repeated 10 - 2 - 3 is (10 - 2) - 3 = 5. Not binds tighter than plus, so ! 0 + 1 is 2; plus
    // binds tighter than a shift, so 1 << 3 + 1 is 1 << 4 = 16.
    const struct
    {
        // The operand stack takes 60 values: 60 ones are merely stray, while a list of 61 is too
        // many. The operator stack also takes 60, so 60 opening parentheses still give the value,
        // with no message about their missing ends, and the 61st is refused.
        std::string source;
        // An error does not always mean "none": a stray closing parenthesis still gives int:1, and
        // a list of 11 gives int:0, each with its message.
        std::string value;
        // An empty text asserts silence, so an unexpected message fails the case even if the value
        // is right.
        std::string messages;
    } cases[] = {
        // Precedence, and grouping: different operators of one precedence group to the right, a repeated
        // non-associative operator to the left.
        {"2 + 3 * 4", "int:14", ""},
        {"( 2 + 3 ) * 4", "int:20", ""},
        {"10 - 2 + 3", "int:5", ""},
        {"10 - 2 - 3", "int:5", ""},
        {"8 / 2 * 2", "float:2", ""},
        {"8 / 2 / 2", "float:2", ""},
        {"1 + 2 == 3", "int:1", ""},
        {"1 < 2 && 3 > 4", "int:0", ""},
        {"! 0 + 1", "int:2", ""},
        {"1 << 3 + 1", "int:16", ""},
        {"~ 0 & 6 | 1", "int:7", ""},
        {"( ( 1 ) )", "int:1", ""},
        // Unary minus.
        {"- 5", "int:-5", ""},
        {"- 2.5", "float:-2.5", ""},
        {"- 2147483647 - 1", "int:-2147483648", ""},
        {"- ( - 2147483647 - 1 )", "int:-2147483648", ""},
        {"- 'abc'", "none", "^1Error: trying to negate a string: abc\n"},
        // Lists: arguments merged from the right, at most 10 of them.
        {"1 , 2 , 3 , 4 , 5 , 6 , 7 , 8 , 9 , 10 , 11", "int:0",
         "^1UI Script error: No function takes 11 parameters\n"},
        {"1 , 2", "none", "^1Error: More than one operand in expression result\n"},
        {"( 1 , 2 ) + 1", "none",
         "^1Error: Invalid operand count - expected to find one operand but instead found 2\n" + stray},
        // Missing pieces and the stacks' limits.
        {"1 )", "int:1", "^1Error: found ')' but couldn't find what it was closing\n"},
        {"2 +", "none", missing + stray},
        {"", "none", ""},
        {Repeat("1 ,", 60) + "1", "none", tooManyOperands},
        {Repeat("1", 60), "none", stray},
        {Repeat("(", 60) + "1", "int:1", ""},
        {Repeat("(", 61) + "1", "none", "^1Error: Invalid expression - operators are nested too deeply\n"},
        // A function without arguments after 60 lists has no room for its value.
        {Repeat("1", 60) + "milliseconds )", "none", tooManyOperands + stray},
        // Strings and numbers: a string without a row of its own becomes a number.
        {"'5' * 2", "int:10", ""},
        {"'5' + 2", "string:52", ""},
        {"2 + '5'", "string:25", ""},
        {"'abc' - 1", "int:-1", ""},
        {"'2.5' * 2", "float:5", ""},
        {"'abc' == 'ABC'", "int:1", ""},
        {"'10' < 9", "int:0", ""},
        {"'abc' && 1", "int:1", ""},
        {"'abc' && 'def'", "int:0", ""},
        {"'x' + 1.5", "string:x1.500000", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(Evaluate(c.source), c.value);
        // Read after Evaluate, since it collects what that call printed; it also empties the
        // backlog for the next case.
        EXPECT_EQ(UiText(), c.messages);
    }
}

TEST_F(ExpressionTest, TracesOperatorsAndTypedOperationsByDebugLevel)
{
    // Registered here because SetUp has just reset the dvars and cleared the global. Level 1
    // traces typed operations with their operand types and result; level 2 adds a line for each
    // operator evaluated.
    uiscript_debug = Dvar_RegisterInt("uiscript_debug", 0, 0, 2, 0, "menu expression traces");
    const struct
    {
        int level;
        std::string messages;
    } cases[] = {
        {0, ""},
        {1, "running + on a Int (2) and a String (x)\nresult is a String (2x)\n"},
        {2, "evaluating +\nrunning + on a Int (2) and a String (x)\nresult is a String (2x)\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        Dvar_SetInt(uiscript_debug, c.level);
        EXPECT_EQ(Evaluate("2 + 'x'"), "string:2x");
        EXPECT_EQ(UiText(), c.messages);
    }
}

TEST_F(ExpressionTest, ResultReadersConvertTheValueAndReadNoValueAsEmpty)
{
    // Truth goes through the int conversion: 0.9 becomes 0 and is false, while '2.5' becomes 2 and
    // is true. The string 'abc' is false here because it converts to 0, although 'abc' && 1 is
    // true. The last case has no value at all and reads as 0, 0 and an empty text.
    const struct
    {
        std::string source;
        // Exactly 0 or 1, not just any nonzero number: '7' and - 1 both expect 1.
        int isTrue;
        float asFloat;
        std::string asText;
    } cases[] = {
        {"0.9", 0, 0.9f, "0.900000"}, {"'abc'", 0, 0.0f, "abc"},
        {"'7'", 1, 7.0f, "7"},        {"'2.5'", 1, 2.5f, "2.5"},
        {"- 1", 1, -1.0f, "-1"},      {"3000000000.0", 1, 3e9f, "3000000000.000000"},
        {"- 'abc'", 0, 0.0f, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        const TestStatement statement(c.source);
        EXPECT_EQ(IsExpressionTrue(0, statement.get()), c.isTrue);
        EXPECT_EQ(GetExpressionFloat(0, statement.get()), c.asFloat);
        EXPECT_EQ(std::string(GetExpressionResultString(0, statement.get())), c.asText);
    }
}

TEST_F(ExpressionTest, WarnsOfATruncatedResultAtMostOnceEveryFiveSeconds)
{
    // With the virtual clock on, time moves by the steps below and not by how long the test takes.
    OSHostSetVirtualClock(true);
    Sys_Milliseconds();
    const std::string longText(300, 'x');
    const TestStatement statement("'" + longText + "'");
    const std::string warning =
        "^3Warning: Expression result string has been truncated, longer than 256 characters: ";
    // The advances add up to 0, 10, 5000, 5001, 10001 and 10002 ms. The warning at 0 silences 10
    // and 5000, exactly five seconds being too soon; 5001 warns, 10001 is again exactly five
    // seconds later, and 10002 warns. Suppressed calls do not restart the interval, or 5001 would
    // be silent.
    const struct
    {
        int advanceMs;
        bool warns;
    } steps[] = {{0, true}, {10, false}, {4990, false}, {1, true}, {5000, false}, {1, true}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.advanceMs);
        OSHostAdvanceClock(OSMillisecondsToTicks(step.advanceMs));
        // The cut to 255 characters plus the terminator happens on every call, whether or not the
        // warning is due.
        EXPECT_EQ(std::string(GetExpressionResultString(0, statement.get())), longText.substr(0, 255));
        const std::string text = UiText();
        // rfind from position 0 tests whether the text starts with the warning; what follows the
        // prefix is not compared.
        EXPECT_EQ(text.rfind(warning, 0) == 0, step.warns) << text;
    }
    // 255 characters fit whole.
    const TestStatement fits("'" + longText.substr(0, 255) + "'");
    // Waiting longer than the interval makes sure that the silence comes from the text fitting and
    // not from the limit on repeated warnings.
    OSHostAdvanceClock(OSMillisecondsToTicks(6000));
    EXPECT_EQ(std::string(GetExpressionResultString(0, fits.get())), longText.substr(0, 255));
    EXPECT_EQ(UiText(), "");
}

// Converting numbers and texts: defined for every input.
TEST_F(ExpressionTest, ConvertsOperandsWithinRange)
{
    const float nan = std::nanf("");
    // Floats are cut toward zero and held to the int range, so -7.9 gives -7 and 3e9 gives
    // INT_MAX. Strings are parsed separately for each target: "1e999" is 1 as an int, which stops
    // at the e, but FLT_MAX as a float, and "0x10" is 0 or 16. A NaN float stays NaN, while the
    // string "nan" reads as 0.
    const struct
    {
        Operand source;
        int asInt;
        float asFloat;
        std::string asText;
    } cases[] = {
        {Int(-7), -7, -7.0f, "-7"},
        {Float(-7.9f), -7, -7.9f, "-7.900000"},
        {Float(3e9f), INT_MAX, 3e9f, "3000000000.000000"},
        {Float(-3e9f), INT_MIN, -3e9f, "-3000000000.000000"},
        {Float(nan), 0, nan, "nan"},
        {String(" \t+42abc"), 42, 42.0f, " \t+42abc"},
        {String("99999999999"), INT_MAX, 99999999999.0f, "99999999999"},
        {String("-99999999999"), INT_MIN, -99999999999.0f, "-99999999999"},
        {String("-2147483648"), INT_MIN, -2147483648.0f, "-2147483648"},
        {String("1e999"), 1, FLT_MAX, "1e999"},
        {String("-inf"), 0, -FLT_MAX, "-inf"},
        {String("nan"), 0, 0.0f, "nan"},
        {String("0x10"), 0, 16.0f, "0x10"},
        {String(""), 0, 0.0f, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Describe(c.source));
        EXPECT_EQ(GetSourceInt(&c.source), c.asInt);
        const float asFloat = GetSourceFloat(&c.source);
        // NaN is unequal to itself, so an equality check would fail even on the right answer.
        if (std::isnan(c.asFloat))
            EXPECT_TRUE(std::isnan(asFloat));
        else
            EXPECT_EQ(asFloat, c.asFloat);
        EXPECT_EQ(std::string(GetSourceString(c.source)), c.asText);
    }
    EXPECT_EQ(std::string(GetNameForValueType(VAL_STRING)), "String");
    EXPECT_EQ(std::string(GetNameForValueType(static_cast<expDataType>(3))), "");
}

TEST_F(ExpressionTest, NumberTextsLastSixteenTextsInTheRing)
{
    // One more than the ring holds, so the last text reuses the first slot: texts[0] now reads
    // "16", while texts[1] is still intact. A caller that needs a number's text beyond 15 further
    // conversions must copy it.
    const char* texts[17];
    for (int i = 0; i < 17; ++i)
        texts[i] = GetSourceString(Int(i));
    EXPECT_STREQ(texts[1], "1");
    EXPECT_STREQ(texts[16], "16");
    // EXPECT_EQ on two char pointers compares addresses, which shows that the slot is shared;
    // EXPECT_STREQ would compare only the characters.
    EXPECT_EQ(texts[0], texts[16]);
    const std::string longText(300, 'd');
    EXPECT_EQ(std::string(CopyDvarString(longText.c_str())), longText.substr(0, 255));
}

// A join keeps the first 255 characters and may read the very buffer it writes; ints print whole to their
// ends.
TEST_F(ExpressionTest, JoinsKeepTheirFirst255CharactersAndMayReadTheirOwnBuffer)
{
    // 250 characters leave room for five more, so the second operand is cut in the middle: 1234567
    // becomes 12345 and 0.500000 becomes 0.500.
    const std::string x250(250, 'x');
    // The nested cases feed one join into the next, on the left as in ( 'a' + 1 ) + 2 and on the
    // right as in 1 + ( 2 + 'q' ). On the right, the earlier text has to survive until it stands
    // behind the new left part; writing the left part first could destroy it.
    const struct
    {
        std::string source;
        std::string value;
    } cases[] = {
        {"'" + x250 + "' + 1234567", x250 + "12345"},
        {"'" + x250 + "' + 0.5", x250 + "0.500"},
        {"1234567 + '" + x250 + "'", "1234567" + x250.substr(0, 248)},
        {"'" + x250 + "' + '" + x250 + "'", x250 + "xxxxx"},
        {"( ( 'a' + 1 ) + 2 ) + 0.5", "a120.500000"},
        {"'p' + ( 'q' + 'r' )", "pqr"},
        {"1 + ( 2 + 'q' )", "12q"},
        {"0.5 + ( 0.25 + 'q' )", "0.5000000.250000q"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        const TestStatement statement(c.source);
        Operand result;
        // Fatal, because without a value the operand would be read uninitialized below.
        ASSERT_NE(EvaluateExpression(0, statement.get(), &result), nullptr);
        EXPECT_EQ(Describe(result), "string:" + c.value);
    }
    EXPECT_STREQ(GetSourceString(Int(INT_MIN)), "-2147483648");
    EXPECT_STREQ(GetSourceString(Int(INT_MAX)), "2147483647");
    EXPECT_STREQ(GetSourceString(Int(0)), "0");
    // INT_MIN is the longest int text, 11 characters with its sign, and its magnitude does not fit
    // in an int. It is joined here through the typed operation directly, without the evaluator.
    Operand a = String("n"), b = Int(INT_MIN), result = {};
    GetOperationFunction(OP_ADD, &a, &b)(&a, &b, &result);
    EXPECT_EQ(Describe(result), "string:n-2147483648");
    // Covers the whole test: joins cut their text silently, unlike the result reader, which warns.
    EXPECT_EQ(UiText(), "");
}

// Each typed operation by its operator and operand types, and the unary and shift operators.
TEST_F(ExpressionTest, TypedOperationsGiveTheirTypeAndValue)
{
    const float nan = std::nanf("");
    // Int arithmetic wraps, so INT_MAX + 1 is INT_MIN. Division gives a float even for two ints, 7
    // / 2 being 3.5, and a divisor of 0 gives 0. In a logical operation with a row, a string is
    // true when it is not empty, so "0" counts as true.
    const struct
    {
        operationEnum op;
        // Remainder and bitwise operations convert floats differently. Remainder rounds to
        // nearest: 7.6 % 2 is 8 % 2 = 0, and 5.5 % 0.4 is 6 % 0, which gives the dividend 6.
        // Bitwise operations cut: 7 & 2.9 is 7 & 2 = 2. They also clamp, so 3e9 & 1 is INT_MAX & 1
        // = 1, and NaN counts as 0.
        Operand a;
        Operand b;
        // Shifts traced: 3 << 65 shifts by 65 mod 64 = 1 and gives 6; a count of -1 becomes 63,
        // which leaves 0; -8 >> 40 keeps only the sign, -1.
        std::string value;
    } cases[] = {
        {OP_EQUALS, Int(3), Int(3), "int:1"},
        {OP_EQUALS, Int(3), Float(3.0f), "int:1"},
        {OP_EQUALS, Float(3.5f), Int(3), "int:0"},
        {OP_EQUALS, Float(0.5f), Float(0.5f), "int:1"},
        {OP_EQUALS, String("abc"), String("ABC"), "int:1"},
        {OP_NOTEQUAL, Int(3), Int(4), "int:1"},
        {OP_NOTEQUAL, Int(3), Float(3.0f), "int:0"},
        {OP_NOTEQUAL, Float(3.5f), Int(3), "int:1"},
        {OP_NOTEQUAL, Float(nan), Float(nan), "int:1"},
        {OP_NOTEQUAL, String("abc"), String("abd"), "int:1"},
        {OP_LESSTHAN, Int(-1), Int(0), "int:1"},
        {OP_LESSTHAN, Int(2), Float(2.5f), "int:1"},
        {OP_LESSTHAN, Float(2.5f), Int(2), "int:0"},
        {OP_LESSTHAN, Float(1.0f), Float(1.0f), "int:0"},
        {OP_LESSTHANEQUALTO, Int(1), Int(1), "int:1"},
        {OP_LESSTHANEQUALTO, Int(3), Float(2.5f), "int:0"},
        {OP_LESSTHANEQUALTO, Float(2.0f), Int(2), "int:1"},
        {OP_LESSTHANEQUALTO, Float(1.5f), Float(1.0f), "int:0"},
        {OP_GREATERTHAN, Int(0), Int(-1), "int:1"},
        {OP_GREATERTHAN, Int(3), Float(2.5f), "int:1"},
        {OP_GREATERTHAN, Float(2.0f), Int(2), "int:0"},
        {OP_GREATERTHAN, Float(1.5f), Float(1.0f), "int:1"},
        {OP_GREATERTHANEQUALTO, Int(1), Int(2), "int:0"},
        {OP_GREATERTHANEQUALTO, Int(2), Float(2.0f), "int:1"},
        {OP_GREATERTHANEQUALTO, Float(1.5f), Int(2), "int:0"},
        {OP_GREATERTHANEQUALTO, Float(1.0f), Float(1.0f), "int:1"},
        {OP_ADD, Int(INT_MAX), Int(1), "int:-2147483648"},
        {OP_ADD, Int(1), Float(0.5f), "float:1.5"},
        {OP_ADD, Float(0.25f), Int(2), "float:2.25"},
        {OP_ADD, Float(0.25f), Float(0.5f), "float:0.75"},
        {OP_ADD, String("ab"), String("cd"), "string:abcd"},
        {OP_ADD, String("n"), Int(-3), "string:n-3"},
        {OP_ADD, Int(7), String("s"), "string:7s"},
        {OP_ADD, String("f"), Float(0.5f), "string:f0.500000"},
        {OP_ADD, Float(0.5f), String("f"), "string:0.500000f"},
        {OP_SUBTRACT, Int(INT_MIN), Int(1), "int:2147483647"},
        {OP_SUBTRACT, Int(1), Float(0.5f), "float:0.5"},
        {OP_SUBTRACT, Float(0.5f), Int(1), "float:-0.5"},
        {OP_SUBTRACT, Float(2.0f), Float(0.5f), "float:1.5"},
        {OP_MULTIPLY, Int(INT_MIN), Int(-1), "int:-2147483648"},
        {OP_MULTIPLY, Int(3), Float(0.5f), "float:1.5"},
        {OP_MULTIPLY, Float(0.5f), Int(3), "float:1.5"},
        {OP_MULTIPLY, Float(0.5f), Float(0.5f), "float:0.25"},
        {OP_DIVIDE, Int(7), Int(2), "float:3.5"},
        {OP_DIVIDE, Int(7), Float(0.0f), "float:0"},
        {OP_DIVIDE, Float(7.0f), Int(0), "float:0"},
        {OP_DIVIDE, Float(1.0f), Float(4.0f), "float:0.25"},
        {OP_MODULUS, Int(7), Int(2), "int:1"},
        {OP_MODULUS, Int(7), Float(2.6f), "int:1"},
        {OP_MODULUS, Float(7.6f), Int(2), "int:0"},
        {OP_MODULUS, Float(-7.0f), Float(2.4f), "int:-1"},
        {OP_AND, Int(2), Int(0), "int:0"},
        {OP_AND, Int(2), Float(0.5f), "int:1"},
        {OP_AND, Float(0.0f), Int(1), "int:0"},
        {OP_AND, Float(0.5f), Float(-1.0f), "int:1"},
        {OP_AND, String("abc"), Int(1), "int:1"},
        {OP_AND, Int(1), String(""), "int:0"},
        {OP_AND, String("0"), Float(1.0f), "int:1"},
        {OP_AND, Float(1.0f), String("x"), "int:1"},
        {OP_OR, Int(0), Int(0), "int:0"},
        {OP_OR, Int(0), Float(0.5f), "int:1"},
        {OP_OR, Float(0.0f), Int(0), "int:0"},
        {OP_OR, Float(0.0f), Float(-0.0f), "int:0"},
        {OP_OR, String(""), Int(0), "int:0"},
        {OP_OR, Int(0), String("x"), "int:1"},
        {OP_OR, String("x"), Float(0.0f), "int:1"},
        {OP_OR, Float(0.0f), String(""), "int:0"},
        {OP_BITWISEAND, Int(6), Int(3), "int:2"},
        {OP_BITWISEAND, Int(7), Float(2.9f), "int:2"},
        {OP_BITWISEAND, Float(3e9f), Int(1), "int:1"},
        {OP_BITWISEAND, Float(6.5f), Float(3.5f), "int:2"},
        {OP_BITWISEAND, String("12"), Int(4), "int:4"},
        {OP_BITWISEAND, Int(5), String("abc"), "int:0"},
        {OP_BITWISEAND, String("3"), Float(1.0f), "int:1"},
        {OP_BITWISEAND, Float(-1.0f), String("9"), "int:9"},
        {OP_BITWISEOR, Int(4), Int(1), "int:5"},
        {OP_BITWISEOR, Int(4), Float(1.9f), "int:5"},
        {OP_BITWISEOR, Float(-3e9f), Int(0), "int:-2147483648"},
        {OP_BITWISEOR, Float(nan), Float(2.0f), "int:2"},
        {OP_BITWISEOR, String("99999999999"), Int(0), "int:2147483647"},
        {OP_BITWISEOR, Int(8), String("1"), "int:9"},
        {OP_BITWISEOR, String("2"), Float(1.0f), "int:3"},
        {OP_BITWISEOR, Float(2.0f), String("4"), "int:6"},
        // Remainders: a divisor of 0 gives the dividend, of -1 gives 0.
        {OP_MODULUS, Int(7), Int(0), "int:7"},
        {OP_MODULUS, Int(INT_MIN), Int(-1), "int:0"},
        {OP_MODULUS, Int(-7), Int(2), "int:-1"},
        {OP_MODULUS, Float(5.5f), Float(0.4f), "int:6"},
        // Pairs without a row: the strings become numbers first.
        {OP_AND, String("abc"), String("def"), "int:0"},
        {OP_LESSTHAN, String("10"), Int(9), "int:0"},
        {OP_MULTIPLY, String("1e3"), Int(1), "float:1000"},
        {OP_MULTIPLY, String("1e999"), Int(1), "float:3.40282347e+38"},
        {OP_SUBTRACT, String("-2147483648"), Int(1), "int:2147483647"},
        {OP_BITWISEAND, String("7"), String("3"), "int:3"},
        // Shifts: the count modulo 64; 32 and more leave nothing, or the sign.
        {OP_BITSHIFTLEFT, Int(1), Int(40), "int:0"},
        {OP_BITSHIFTRIGHT, Int(-8), Int(40), "int:-1"},
        {OP_BITSHIFTRIGHT, Int(8), Int(40), "int:0"},
        {OP_BITSHIFTLEFT, Int(1), Int(31), "int:-2147483648"},
        {OP_BITSHIFTLEFT, Int(3), Int(65), "int:6"},
        {OP_BITSHIFTLEFT, Int(1), Int(-1), "int:0"},
        {OP_BITSHIFTRIGHT, Int(-8), Int(1), "int:-4"},
        {OP_BITSHIFTRIGHT, Float(8.9f), String("2"), "int:2"},
    };
    std::set<std::tuple<int, int, int>> covered;
    for (const auto& c : cases)
    {
        // Working copies, because the operations take pointers to their operands; the table itself
        // stays unchanged.
        Operand a = c.a, b = c.b, result = {};
        SCOPED_TRACE(std::string(g_expOperatorNames[c.op]) + " " + Describe(a) + " " + Describe(b));
        // Recorded before the operands' addresses are handed on, so the key holds the types as the
        // case lists them. Keys without a row, such as shifts or two strings under &&, do no harm
        // to the check below.
        covered.insert({c.op, a.dataType, b.dataType});
        // Shifts are called directly instead of being looked up, and convert mixed operands
        // themselves: 8.9 >> "2" is 8 >> 2 = 2.
        if (c.op == OP_BITSHIFTLEFT)
            BitShiftLeft(&a, &b, &result);
        else if (c.op == OP_BITSHIFTRIGHT)
            BitShiftRight(&a, &b, &result);
        else
        {
            const OperationFunction function = GetOperationFunction(c.op, &a, &b);
            // Fatal, since the next line calls through this pointer.
            ASSERT_NE(function, nullptr);
            function(&a, &b, &result);
        }
        EXPECT_EQ(Describe(result), c.value);
    }
    int rows = 0;
    // Walks the operation table to its OP_NOOP end mark and demands a case for every row, so a row
    // added without a test fails here by name.
    for (const OperationInfo* row = validOperations; row->op != OP_NOOP; ++row, ++rows)
        EXPECT_EQ(covered.count({row->op, row->leftType, row->rightType}), 1u)
            << g_expOperatorNames[row->op] << " " << row->leftType << " " << row->rightType;
    // Pins the table's length, so that a lost row or an end mark placed too early is noticed.
    // Adding a row means changing this number as well as adding a case.
    EXPECT_EQ(rows, 83);
}

TEST_F(ExpressionTest, UnaryOperatorsRefuseStrings)
{
    const float nan = std::nanf("");
    // Logical not tests the float itself, so 0.1 counts as true and gives 0, and -0.0 counts as
    // zero and gives 1. Bitwise not converts to int first: -3.9 becomes -3 and gives 2, and 1e20
    // is held at INT_MAX and gives INT_MIN. Strings are refused with a message even when they hold
    // a number.
    const struct
    {
        bool bitwise;
        Operand source;
        std::string value;
        std::string messages;
    } cases[] = {
        {false, Int(0), "int:1", ""},
        {false, Int(INT_MIN), "int:0", ""},
        {false, Float(-0.0f), "int:1", ""},
        {false, Float(0.1f), "int:0", ""},
        {false, String("0"), "int:0", "^1Error: You cannot ! a 'String' (0)\n"},
        {true, Int(5), "int:-6", ""},
        {true, Float(-3.9f), "int:2", ""},
        {true, Float(nan), "int:-1", ""},
        {true, Float(1e20f), "int:-2147483648", ""},
        {true, String("abc"), "int:0", "^1Error: You cannot ~ a 'String' (abc)\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Describe(c.source));
        // Zeroed first, so that Describe reads defined fields even where an operator refuses its
        // operand.
        Operand result = {};
        if (c.bitwise)
            BitwiseNot(&c.source, &result);
        else
            LogicalNot(&c.source, &result);
        EXPECT_EQ(Describe(result), c.value);
        EXPECT_EQ(UiText(), c.messages);
    }
}

} // namespace
