// The level scripts' arithmetic, vector, angle and string builtins, run from script text.
#include "g_script_fixture.h"

#include "game/g_random.h"
#include "game_script/gscr_math.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace
{
// Both helpers build the text of one main(), run it with g_entities[0] as self and return what the
// run left behind: Values the texts passed to record, Errors the runtime errors. Each test calls
// one of them once, with all its lines in a single script.
class GScrMathTest : public GameScriptTest
{
  protected:
    // Runs each expression through "record" in one thread; the recorded texts in order.
    std::vector<std::string> Values(const std::vector<std::string>& expressions)
    {
        std::string text = "main()\n{\n";
        // "abs(-3)" becomes the line record(abs(-3)); so the log holds one text for each
        // expression that did not fail.
        for (const std::string& e : expressions)
            text += "    record(" + e + ");\n";
        text += "}\n";
        RunLevel(text, &g_entities[0]);
        return Scr_TestLog();
    }

    // Runs each statement in one thread; the runtime errors they raised, in order.
    std::vector<std::string> Errors(const std::vector<std::string>& statements)
    {
        // An error ends only its own statement and the thread goes on, which is how ten bad calls
        // can yield ten errors in one run.
        std::string text = "main()\n{\n";
        for (const std::string& s : statements)
            text += "    " + s + ";\n";
        text += "}\n";
        RunLevel(text, &g_entities[0]);
        return RuntimeErrors();
    }
};

// Results are compared as printed text, so sin(90) has to show as "1". int() drops the fraction
// toward zero (-2.7 gives -2) while floor() goes down (-1.5 gives -2), and int() of a string reads
// its leading digits, or gives 0 if there are none. Angles are in degrees; the 180 clamp keeps 180
// itself and turns 270 into -90.
TEST_F(GScrMathTest, ScalarsAndAnglesGiveTheirValues)
{
    struct Case
    {
        const char* expression;
        const char* value;
    };
    // randomint(1) can be listed with a fixed value because 0 is the only whole number below its
    // bound.
    const Case cases[] = {
        {"randomint(1)", "0"},
        {"int(-2.7)", "-2"},
        {"int(\"12abc\")", "12"},
        {"int(\"abc\")", "0"},
        {"int(7)", "7"},
        {"abs(-3)", "3"},
        {"min(2, 5)", "2"},
        {"max(2, 5)", "5"},
        {"floor(-1.5)", "-2"},
        {"ceil(1.25)", "2"},
        {"angleclamp(-90)", "270"},
        {"angleclamp180(270)", "-90"},
        {"angleclamp180(180)", "180"},
        {"absangleclamp180(270)", "90"},
        {"acos(-1)", "180"},
        {"sqrt(0)", "0"},
        {"sqrt(16)", "4"},
        {"sin(90)", "1"},
        {"cos(0)", "1"},
        {"atan(1)", "45"},
        {"tan(45)", "1"},
    };
    std::vector<std::string> expressions;
    for (const Case& c : cases)
        expressions.push_back(c.expression);
    const std::vector<std::string> values = Values(expressions);
    // A missing value would shift the later ones against their cases, so the count is settled
    // before any comparison.
    ASSERT_EQ(values.size(), std::size(cases)) << PrintHistory();
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], cases[i].value) << cases[i].expression;
}

// Seeding twice with the same number replays the sequence: the script draws first, then the
// generator is reset and the same draws are made directly. The expressions must stay in the order
// of the direct calls, as each draw moves the generator on.
TEST_F(GScrMathTest, RandomNumbersComeFromTheGamesGeneratorWithinTheirRanges)
{
    G_srand(99);
    const std::vector<std::string> values =
        Values({"randomintrange(-3, 3)", "randomfloat(2)", "randomfloatrange(1, 1.5)", "randomint(10)"});
    G_srand(99);
    const int first = G_irand(-3, 3);
    const float second = G_flrand(0.0f, 2.0f);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], std::to_string(first));
    EXPECT_NEAR(std::stof(values[1]), second, 1e-4f) << "the log shows a float to its printed digits";
    // From here only the range is checked: the lower bound may occur, the upper may not.
    EXPECT_GE(std::stof(values[2]), 1.0f);
    EXPECT_LT(std::stof(values[2]), 1.5f);
}

TEST_F(GScrMathTest, BadArgumentsRaiseTheirErrors)
{
    const std::vector<std::string> errors =
        Errors({"x = randomint(0)", "x = randomintrange(5, 5)", "x = randomfloatrange(2, 1)", "x = asin(1.5)",
                "x = tan(90)", "x = tan(-90)", "x = int((1, 2, 3))", "x = vectornormalize((1, 0, 0), 2)",
                "x = vectorfromlinetopoint((1, 1, 1), (1, 1, 1), (0, 0, 0))",
                "x = pointonsegmentnearesttopoint((1, 1, 1), (1, 1, 1), (0, 0, 0))"});
    // One entry for each statement above, in the same order. Equal bounds, as in randomintrange(5,
    // 5), already count as an empty range. Some texts end in a newline and some do not, and the
    // comparison is exact.
    const std::vector<std::string> expected = {
        "RandomInt parm must be positive integer.\n",
        "RandomIntRange's second parameter must be greater than the first.\n",
        "Scr_RandomFloatRange's second parameter must be greater than the first.\n",
        "1.5 out of range",
        "divide by 0",
        "divide by 0",
        "cannot cast vector to int",
        "wrong number of arguments to vectornormalize!",
        "The two points on the line must be different from each other",
        "Line segment must not have zero length",
    };
    EXPECT_EQ(errors, expected) << PrintHistory();
    // The refused value goes to the console, apart from the error text.
    EXPECT_NE(PrintHistory().find("RandomInt parm: 0  "), std::string::npos);
}

TEST_F(GScrMathTest, VectorsAndStringsGiveTheirValues)
{
    const std::vector<std::string> values = Values({
        "closer((0, 0, 0), (1, 0, 0), (1, 0, 0))",
        "closer((0, 0, 0), (1, 0, 0), (2, 0, 0))",
        "vectornormalize((0, 0, 0))",
        "vectornormalize((3, 0, 4))",
        "pointonsegmentnearesttopoint((0, 0, 0), (10, 0, 0), (-5, 3, 0))",
        "pointonsegmentnearesttopoint((0, 0, 0), (10, 0, 0), (5, 3, 0))",
        "vectorfromlinetopoint((0, 0, 0), (10, 0, 0), (5, 3, 0))",
        "distance((1, 2, 3), (1, 2, 3))",
        "distance2d((0, 0, 0), (3, 4, 100))",
        "distancesquared((0, 0, 0), (1, 2, 2))",
        "length((0, 3, 4))",
        "vectorcross((1, 0, 0), (0, 1, 0))",
        "vectorlerp((0, 0, 0), (10, 20, 30), 0.5)",
        "getsubstr(\"abcdef\", 2)",
        "getsubstr(\"abcdef\", 2, 4)",
        "getsubstr(\"abc\", 1, 100)",
        "tolower(\"MiXeD 42\")",
        "issubstr(\"abc\", \"\")",
        "issubstr(\"abc\", \"B\")",
        "strtok(\"a,,b,\", \",\").size",
        "strtok(\"a,,b,\", \",\")[1]",
        "strtok(\"\", \",\").size",
    });
    // Read row by row against the calls above. Equal distances are not closer, so the first is 0.
    // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). The point at x -5 is held to the segment's
    // start. distance2d ignores the height of 100. getsubstr stops before its end index or at the
    // end of the text, and strtok drops empty tokens, leaving "a" and "b".
    const std::vector<std::string> expected = {
        "0",           "1",         "(0, 0, 0)", "(0.6, 0, 0.8)",
        "(0, 0, 0)",   "(5, 0, 0)", "(0, 3, 0)", "0",
        "5",           "9",         "5",         "(0, 0, 1)",
        "(5, 10, 15)", "cdef",      "cd",        "bc",
        "mixed 42",    "1",         "0",         "2",
        "b",           "0",
    };
    EXPECT_EQ(values, expected) << PrintHistory();
}

TEST(GScrFastSqrtTest, OneRefinementIsCloseAndTheSameOnEveryMachine)
{
    EXPECT_EQ(GScr_FastSqrt(0.0f), 0.0f);
    // The tolerance scales with the root: 4e-6 for 16, but 1 for 1e12, whose root is a million.
    // Zero has its own exact check because a scaled tolerance vanishes there.
    for (float x : {1e-6f, 0.25f, 2.0f, 16.0f, 12345.678f, 1e12f})
        EXPECT_NEAR(GScr_FastSqrt(x), std::sqrt(x), std::sqrt(x) * 1e-6f) << x;
}
} // namespace
