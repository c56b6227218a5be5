// The client script library: its two builtin tables with their exact lookups, and the math and value
// builtins run from client scripts compiled into the client instance.
#include "cscr_arg_text.h"
#include "script/scr_compiler_fixture.h"

#include "cgame/cscr_fields.h"
#include "cgame/cscr_library.h"
#include "core/dvar.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "support/cg_arrays.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
// Every script call in these tests passes this instance, for reading parameters as well as for
// loading, running and shutting down, so the client side of the script system is what gets
// exercised.
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

// Both tables in the order scripts were written against.
const char* const kFunctionNames[] = {
    "print",
    "print3d",
    "assert",
    "assertex",
    "assertmsg",
    "structinfo",
    "spawnstruct",
    "println",
    "iprintlnbold",
    "line",
    "syncsystemstates",
    "clienthassnapshot",
    "updategamerprofile",
    "getarraykeys",
    "splitargs",
    "uncruncharray",
    "bullettrace",
    "getlocalclientpos",
    "getlocalclienteyepos",
    "getlocalclientangles",
    "randomint",
    "randomfloat",
    "randomintrange",
    "randomfloatrange",
    "sin",
    "cos",
    "tan",
    "asin",
    "acos",
    "atan",
    "int",
    "abs",
    "min",
    "max",
    "floor",
    "ceil",
    "sqrt",
    "angleclamp",
    "angleclamp180",
    "absangleclamp180",
    "isdefined",
    "isstring",
    "isarray",
    "vectorfromlinetopoint",
    "pointonsegmentnearesttopoint",
    "distance",
    "distance2d",
    "distancesquared",
    "length",
    "lengthsquared",
    "closer",
    "vectordot",
    "vectornormalize",
    "vectortoangles",
    "vectorlerp",
    "anglestoup",
    "anglestoright",
    "anglestoforward",
    "combineangles",
    "spawnfakeent",
    "deletefakeent",
    "setfakeentorg",
    "spawn",
    "getent",
    "getentnum",
    "getentarray",
    "getlocalplayers",
    "getplayers",
    "isalive",
    "loadedfx",
    "loadfx",
    "playfx",
    "spawnfx",
    "triggerfx",
    "playloopedfx",
    "bullettracer",
    "waterplop",
    "setsunlight",
    "resetsunlight",
    "setvolfog",
    "getwaterheight",
    "startwatersheetfx",
    "stopwatersheetfx",
    "enablewatersheetfx",
    "playloopsound",
    "stoploopsound",
    "playsound",
    "playlocalsound",
    "stoplocalsound",
    "soundplaying",
    "deactivatereverb",
    "setreverb",
    "setsoundvolume",
    "getsoundvolume",
    "setsoundpitch",
    "setsoundvolumerate",
    "setsoundpitchrate",
    "stopsound",
    "setbusvolume",
    "setbusfadetime",
    "getbusname",
    "getbuscount",
    "getrealtime",
    "getplaybacktime",
    "getknownlength",
    "precacherumble",
    "playrumbleonposition",
    "getdvar",
    "getdvarint",
    "getdvarfloat",
    "getdebugdvar",
    "getdebugdvarint",
    "getdebugdvarfloat",
    "setclientdvar",
    "setpersistentprofilevar",
    "getpersistentprofilevar",
    "giveachievement",
    "wiidebugprint",
};

// Position matters: entry i is compared with method row i, so a method added, moved or dropped in
// the table needs the same change here and in the pinned counts. "print" and "isalive" stand in
// the function list as well, which is no clash because the two tables are searched separately.
const char* const kMethodNames[] = {
    "print",
    "delete",
    "setmodel",
    "fireweapon",
    "geteye",
    "geteyeapprox",
    "getorigin",
    "getplayerangles",
    "getspeed",
    "getwheelsurface",
    "earthquake",
    "rotatepitch",
    "rotateyaw",
    "rotateroll",
    "rotateto",
    "moveto",
    "movex",
    "movey",
    "movez",
    "rotatevelocity",
    "gettagorigin",
    "gettagangles",
    "attach",
    "isalive",
    "makelight",
    "getlightcolor",
    "setlightcolor",
    "getlightintensity",
    "setlightintensity",
    "getlightradius",
    "setlightradius",
    "getlightfovinner",
    "getlightfovouter",
    "setlightfovrange",
    "getlightexponent",
    "setlightexponent",
    "playrumbleonentity",
    "playrumblelooponentity",
    "stoprumble",
    "getentitynumber",
    "shellshock",
};

// A function named here is expected to carry type 1, and one left out is expected to carry 0. The
// set covers functions alone; among the methods the test singles out "print" by itself.
const std::set<std::string> kDeveloperFunctions = {
    "print",   "print3d", "assert",       "assertex",        "assertmsg",        "structinfo",
    "println", "line",    "getdebugdvar", "getdebugdvarint", "getdebugdvarfloat"};

TEST(CScrTablesTest, TheRowsStandInTheirOrderWithTheirDeveloperFlags)
{
    // The counts are asserted, not just expected, because the loops below run to the table's own
    // count while indexing the name lists. A table with a 119th function would otherwise read past
    // the end of kFunctionNames.
    ASSERT_EQ(CScr_GetFunctionCount(), 118);
    ASSERT_EQ(CScr_GetMethodCount(), 41);
    ASSERT_EQ(std::size(kFunctionNames), 118u);
    ASSERT_EQ(std::size(kMethodNames), 41u);
    for (int i = 0; i < CScr_GetFunctionCount(); ++i)
    {
        const BuiltinFunctionDef* row = CScr_GetFunctionRow(i);
        EXPECT_STREQ(row->actionString, kFunctionNames[i]) << "function row " << i;
        EXPECT_NE(row->actionFunc, nullptr) << row->actionString;
        // Comparing the flag for each row, and not just for the developer names, also catches an
        // ordinary builtin that is wrongly marked developer-only.
        EXPECT_EQ(row->type, kDeveloperFunctions.count(row->actionString) ? 1 : 0) << row->actionString;
    }
    for (int i = 0; i < CScr_GetMethodCount(); ++i)
    {
        const BuiltinMethodDef* row = CScr_GetMethodRow(i);
        EXPECT_STREQ(row->actionString, kMethodNames[i]) << "method row " << i;
        EXPECT_NE(row->actionFunc, nullptr) << row->actionString;
        EXPECT_EQ(row->type, !std::strcmp(row->actionString, "print") ? 1 : 0) << row->actionString;
    }
    // An index outside the table gives null instead of a row. The function table is tried one past
    // its last row, 117, and the method table just below its first.
    EXPECT_EQ(CScr_GetFunctionRow(118), nullptr);
    EXPECT_EQ(CScr_GetMethodRow(-1), nullptr);
}

// Looks up each row by a copy of its name and checks all three results: the handler returned, the
// name pointer rewritten to the table's string, and the type filled in. The misses then check that
// neither output is written when nothing matches.
TEST(CScrTablesTest, ALookupMatchesExactlyAndPointsAtTheTablesOwnName)
{
    for (int i = 0; i < CScr_GetFunctionCount(); ++i)
    {
        const BuiltinFunctionDef* row = CScr_GetFunctionRow(i);
        // The copy has the same text at another address. Passing row->actionString itself would
        // make the pointer check below hold even if the lookup left the name alone.
        const std::string copy = row->actionString;
        const char* name = copy.c_str();
        // -1 is neither of the two flag values, so a lookup that forgets to write the type fails
        // even for a row whose type is 0.
        int type = -1;
        const auto handler = CScr_GetFunction(&name, &type);
        // The first row of a name answers for it: "print" is both a function and a method, never twice
        // in one table.
        EXPECT_EQ(handler, row->actionFunc) << copy;
        // Both sides are plain char pointers, so this compares addresses and not text: the caller
        // must end up holding the table's own string.
        EXPECT_EQ(name, row->actionString) << copy;
        EXPECT_EQ(type, row->type) << copy;
    }
    for (int i = 0; i < CScr_GetMethodCount(); ++i)
    {
        const BuiltinMethodDef* row = CScr_GetMethodRow(i);
        const std::string copy = row->actionString;
        const char* name = copy.c_str();
        int type = -1;
        EXPECT_EQ(CScr_GetMethod(&name, &type), row->actionFunc) << copy;
        EXPECT_EQ(name, row->actionString) << copy;
        EXPECT_EQ(type, row->type) << copy;
    }

    // Names differing in case, by a prefix or a suffix are no builtins, and the outputs stay untouched.
    for (const char* miss : {"Print", "SPAWNSTRUCT", "spawnstruc", "spawnstructs", "", "getEnt"})
    {
        // The same name and type serve both lookups in turn, so the checks after the function
        // lookup also establish that the method lookup starts from unchanged inputs. 7 is a marker
        // that no row uses as its type.
        const char* name = miss;
        int type = 7;
        EXPECT_EQ(CScr_GetFunction(&name, &type), nullptr) << miss;
        EXPECT_EQ(name, miss);
        EXPECT_EQ(type, 7);
        EXPECT_EQ(CScr_GetMethod(&name, &type), nullptr) << miss;
        EXPECT_EQ(name, miss);
        EXPECT_EQ(type, 7);
    }
}

TEST(CScrTablesTest, NamesThatShareAHandlerFindTheSameOne)
{
    // The text parameter is the lambda's own copy of the pointer, so the lookup can redirect it
    // without touching the caller. The type is required by the call and then dropped, as just the
    // handlers are compared.
    auto function = [](const char* text)
    {
        int type = 0;
        return CScr_GetFunction(&text, &type);
    };
    EXPECT_EQ(function("getplayers"), function("getlocalplayers"));
    EXPECT_EQ(function("loadfx"), function("loadedfx"));
    EXPECT_NE(function("loadfx"), function("playfx"));
    // Two lookups of one name hand back one pointer.
    const char* first = "isalive";
    const char* second = "isalive";
    int type = 0;
    CScr_GetFunction(&first, &type);
    CScr_GetFunction(&second, &type);
    EXPECT_EQ(first, second);
}

// ---- builtins run from client scripts ----------------------------------------------------------------

// "record" logs its arguments; every other name is the library's.
void CScrTest_Record()
{
    // Each call adds one log entry with its arguments parted by single spaces, so record(1, "a")
    // logs 1 "a" with the quotes kept. The quotes are what let an expected text tell a string from
    // a number. Nothing is pushed as a result.
    std::string text;
    for (unsigned int i = 0; i < Scr_GetNumParam(CL); ++i)
        text += (i ? " " : "") + CScrTest_ArgText(i);
    Scr_TestLog().push_back(text);
}

// The compiler fixture calls this through g_scrTestGetFunction when it resolves a builtin's name.
// "record" is answered first, leaving the name and type as they came in; anything else gets the
// library's answer, including null for an unknown name.
BuiltinFunction CScrTest_GetFunction(scriptInstance_t, const char** pName, int* type)
{
    if (!std::strcmp(*pName, "record"))
        return CScrTest_Record;
    return CScr_GetFunction(pName, type);
}

BuiltinMethod CScrTest_GetMethod(scriptInstance_t, const char** pName, int* type)
{
    return CScr_GetMethod(pName, type);
}

// One line of a client script, what it records and the error it raises, if any. After an error the
// thread goes on with the builtin's result undefined.
struct BuiltinCase
{
    // Pasted unchanged as the body of a script function, so it may hold several statements and its
    // local variables are not shared with other cases.
    const char* statement;
    // The whole log expected from the case, with entries joined by "; " if "record" runs more than
    // once.
    const char* recorded;
    // The text that must directly follow the runtime error banner. It may be just the beginning of
    // the message. Null means that the banner must not appear at all.
    const char* error = nullptr;
};

// Runs library builtins through the real compile and execute path: SetUp points the compiler
// fixture's lookup hooks at the functions above, and RunCases turns a table of statements into one
// script and checks the log and console output of each.
class CScrBuiltinTest : public ScriptCompilerTest
{
  protected:
    void SetUp() override
    {
        ScriptCompilerTest::SetUp();
        // The hooks are set after the base SetUp and before any script is added, since names are
        // resolved through them when a script is loaded.
        g_scrTestGetFunction = CScrTest_GetFunction;
        g_scrTestGetMethod = CScrTest_GetMethod;
        // Developer scripts keep the developer-only builtins, and a runtime error is reported on the
        // console while the thread goes on.
        Scr_Settings(1, 1, 0, CL);
        // The variable system is restarted for each test, so variables registered or changed by
        // one test are not carried into the next. Within one test they persist from case to case.
        Dvar_Shutdown();
        Dvar_Init();
    }
    void TearDown() override
    {
        Dvar_Shutdown();
        ScriptCompilerTest::TearDown();
    }

    // Compiles each case as a function "f<i>" of one client script and runs them in turn.
    void RunCases(const std::vector<BuiltinCase>& cases)
    {
        // The first loop writes the source and the list of functions wanted, in the same order, so
        // handles[i] belongs to cases[i]. Case 0 with the statement record(1); becomes f0() with
        // that line as its body. The second loop runs the functions one by one, and later cases
        // may depend on what earlier ones left in engine state.
        std::string text;
        std::vector<std::pair<std::string, std::string>> functions;
        for (size_t i = 0; i < cases.size(); ++i)
        {
            text += "f" + std::to_string(i) + "()\n{\n    " + cases[i].statement + "\n}\n";
            // Scripts are named here and in the load without the ".csc" extension that the added
            // file carries.
            functions.push_back({"clientscripts/test", "f" + std::to_string(i)});
        }
        AddFiles({{"clientscripts/test.csc", text}});
        const std::vector<int> handles = LoadHandles({"clientscripts/test"}, functions, CL);
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const BuiltinCase& c = cases[i];
            SCOPED_TRACE(c.statement);
            // The log is shared by all cases, so it is emptied before each run; otherwise the
            // entries of the case before would be counted as this one's.
            Scr_TestLog().clear();
            Run(handles[i], 1, CL);
            std::string recorded;
            for (const std::string& line : Scr_TestLog())
                recorded += (recorded.empty() ? "" : "; ") + line;
            EXPECT_EQ(recorded, c.recorded);
            // A clean case may follow a failing one, so the checks below rely on the history
            // covering this run and not the earlier ones.
            const std::string printed = PrintHistory();
            if (c.error)
            {
                // Searching for the banner and the message as one string ties them together: the
                // message printed elsewhere, or a different error raised first with this text
                // later, does not satisfy the check.
                EXPECT_NE(printed.find(std::string("script runtime error *******\n") + c.error),
                          std::string::npos)
                    << printed;
            }
            else
            {
                EXPECT_EQ(printed.find("script runtime error"), std::string::npos) << printed;
            }
        }
    }
};

TEST_F(CScrBuiltinTest, RandomNumbersAndTheIntegerCast)
{
    // Random results are checked through their bounds: randomint(1) can give nothing but 0, and
    // randomintrange(3, 5) gives 3 or 4 because the upper bound is excluded, which is why (3, 3)
    // is an empty range and an error. The cast cuts toward zero, so -2.7 becomes -2; it reads the
    // leading digits of a string, so "12abc" gives 12 and "abc" gives 0; and it stops at the
    // largest int for a number too big to hold.
    RunCases({
        {"record(randomint(1));", "0"},
        {"record(randomint(0));", "undefined", "RandomInt parm must be positive integer.\n"},
        {"x = randomintrange(3, 5); record(x == 3 || x == 4);", "1"},
        {"record(randomintrange(3, 3));", "undefined", "RandomIntRange range must be positive integer.\n"},
        {"x = randomfloatrange(2, 3); record(x >= 2 && x <= 3);", "1"},
        {"record(randomfloatrange(3, 2));", "undefined",
         "Scr_RandomFloatRange range must be positive float.\n"},
        {"record(int(-2.7), int(2.7), int(\"12abc\"), int(\"abc\"), int(5));", "-2 2 12 0 5"},
        {"record(int((1, 2, 3)));", "undefined", "cannot cast vector to int"},
        {"record(int(\"99999999999\"));", "2147483647"},
    });
}

TEST_F(CScrBuiltinTest, ElementaryFunctionsInDegrees)
{
    // angleclamp brings an angle into 0 up to but not including 360: -90 becomes 270 and 360
    // becomes 0. angleclamp180 keeps 180 itself but turns 190 into -170, and absangleclamp180
    // drops the sign of that, giving 170. The trigonometric results are compared within a
    // tolerance, the clamps and rounding exactly. An argument outside -1 to 1 raises an error for
    // asin and acos, even by as little as 0.0001.
    RunCases({
        {"record(angleclamp(-90), angleclamp(360), angleclamp(540));", "270 0 180"},
        {"record(angleclamp180(180), angleclamp180(190), angleclamp180(-190));", "180 -170 170"},
        {"record(absangleclamp180(190), absangleclamp180(-30));", "170 30"},
        {"record(min(2, 2), min(1, 2), max(1, 2), max(-1, -2));", "2 1 2 -1"},
        {"record(abs(-3.5), floor(-1.5), ceil(1.25), sqrt(16));", "3.5 -2 2 4"},
        {"record(asin(1.0001));", "undefined", "1.0001 out of range"},
        {"record(acos(-2));", "undefined", "-2 out of range"},
        {"record(abs(asin(1) - 90) < 0.001, abs(acos(0) - 90) < 0.001, abs(atan(1) - 45) < 0.001);", "1 1 1"},
        {"record(abs(sin(30) - 0.5) < 0.0001, abs(cos(60) - 0.5) < 0.0001);", "1 1"},
        // The polynomial tangent: near 1 at 45 degrees, large and finite just short of 90.
        {"record(abs(tan(45) - 1) < 0.001, tan(89) > 50, abs(tan(-45) + 1) < 0.001);", "1 1 1"},
    });
}

TEST_F(CScrBuiltinTest, VectorGeometry)
{
    // Squared lengths are compared exactly (3*3 + 4*4 = 25), while most plain lengths get a
    // tolerance. distance2d ignores height, so 200 units apart in z still gives 5. closer is
    // strict: two points equally far away give 0. The nearest point on a segment is held to its
    // ends, so x = 20 yields 10 and x = -3 yields 0. A line or segment whose two points coincide
    // is an error, yet normalizing a zero vector quietly returns zero. The "-0" pitch pins the
    // sign of zero as well.
    RunCases({
        {"record(distancesquared((1, 2, 3), (4, 6, 3)), lengthsquared((3, 4, 12)));", "25 169"},
        {"record(distance((0, 0, 0), (0, 0, 0)), length((0, 0, 0)));", "0 0"},
        {"record(abs(distance((1, 2, 3), (4, 6, 3)) - 5) < 0.0001, abs(length((3, 4, 12)) - 13) < 0.0001);",
         "1 1"},
        {"record(distance2d((0, 0, 100), (3, 4, -100)));", "5"},
        {"record(closer((0, 0, 0), (1, 0, 0), (-1, 0, 0)), closer((0, 0, 0), (1, 0, 0), (2, 0, 0)));", "0 1"},
        {"record(vectordot((1, 2, 3), (4, 5, 6)));", "32"},
        {"record(vectornormalize((0, 0, 0)));", "(0, 0, 0)"},
        {"v = vectornormalize((0, 3, 4)); record(abs(v[1] - 0.6) < 0.0001, abs(v[2] - 0.8) < 0.0001);",
         "1 1"},
        {"record(vectornormalize((1, 0, 0), 2));", "undefined",
         "wrong number of arguments to vectornormalize!"},
        {"record(vectortoangles((0, 1, 0)));", "(-0, 90, 0)"},
        {"record(vectortoangles((0, 1, 0), 1));", "undefined", "wrong number of arguments to vectortoangle!"},
        {"record(vectorlerp((0, 0, 0), (10, 20, 30), 0.5));", "(5, 10, 15)"},
        {"record(vectorlerp((0, 0, 0), (10, 20, 30)));", "undefined",
         "wrong number of arguments to vectorlerp"},
        {"record(vectorfromlinetopoint((0, 0, 0), (10, 0, 0), (5, 3, 0)));", "(0, 3, 0)"},
        {"record(vectorfromlinetopoint((1, 1, 1), (1, 1, 1), (5, 3, 0)));", "undefined",
         "The two points on the line must be different from each other"},
        {"record(pointonsegmentnearesttopoint((0, 0, 0), (10, 0, 0), (20, 5, 0)));", "(10, 0, 0)"},
        {"record(pointonsegmentnearesttopoint((0, 0, 0), (10, 0, 0), (-3, 5, 0)));", "(0, 0, 0)"},
        {"record(pointonsegmentnearesttopoint((0, 0, 0), (10, 0, 0), (4, 5, 0)));", "(4, 0, 0)"},
        {"record(pointonsegmentnearesttopoint((2, 2, 2), (2, 2, 2), (4, 5, 0)));", "undefined",
         "Line segment must not have zero length"},
        {"f = anglestoforward((0, 90, 0)); r = anglestoright((0, 0, 0)); u = anglestoup((0, 0, 0));"
         " record(abs(f[1] - 1) < 0.0001, abs(r[1] + 1) < 0.0001, u[2]);",
         "1 1 1"},
        {"record(anglestoup((0, 0, 0), 1));", "undefined", "wrong number of arguments to anglestoup!"},
        {"a = combineangles((0, 30, 0), (0, 60, 0)); record(abs(a[1] - 90) < 0.001);", "1"},
    });
}
} // namespace

namespace
{
TEST_F(CScrBuiltinTest, ValueTestsAndArrays)
{
    // splitargs parts at every single space, so two in a row give an empty middle entry and a
    // trailing one gives an empty last entry. uncruncharray takes 33 from each character and lists
    // the positions of the set bits, six per character: "#" is 35, leaving 2, so bit 1 is set and
    // the result is 1; with "!" ahead of it, which holds no bits, the same bit becomes 6 + 1 = 7.
    // Two structs are distinct objects, so a field set on one is undefined on the other.
    RunCases({
        {"record(isdefined(undefined), isdefined(0), isdefined(spawnstruct()), isdefined(\"\"));", "0 1 1 1"},
        {"record(isstring(\"a\"), isstring(1), isstring(undefined));", "1 0 0"},
        {"a = []; record(isarray(a), isarray(spawnstruct()), isarray(\"a\"));", "1 0 0"},
        {"s = spawnstruct(); s.v = 5; t = spawnstruct(); record(s.v, isdefined(t.v), s == t);", "5 0 0"},
        {"a = splitargs(\"a  b\"); record(a.size, a[0], a[1], a[2]);", "3 \"a\" \"\" \"b\""},
        {"a = splitargs(\"a \"); record(a.size, a[0], a[1]);", "2 \"a\" \"\""},
        {"a = splitargs(\"\"); record(a.size, a[0]);", "1 \"\""},
        {"a = uncruncharray(\"#\"); record(a.size, a[0]);", "1 1"},
        {"a = uncruncharray(\"!#\"); record(a.size, a[0]);", "1 7"},
        // "`" is 33 + 63: all six bits of the first character.
        {"a = uncruncharray(\"`\"); record(a.size, a[0], a[5]);", "6 0 5"},
        {"a = []; a[\"x\"] = 1; a[3] = 2; k = getarraykeys(a); record(k.size);", "2"},
        {"record(getarraykeys(1));", "undefined", "Parameter (int) must be an array"},
    });
}

TEST_F(CScrBuiltinTest, ConsoleVariablesAndProfileValues)
{
    // Both variables must exist before the cases run. The text starts with a number so that one
    // value shows all three readings: the full string, 12 and 12.5.
    Dvar_RegisterString("cscr_text", "12.5abc", 0, "");
    // The value 7 that a case tries to set lies within the range 0 to 10, so it is the read-only
    // flag, not the limits, that keeps this variable at 3.
    Dvar_RegisterInt("cscr_locked", 3, 0, 10, DVAR_ROM, "");
    // Order matters among the cases that use "cscr_text": the first reads the registered text, a
    // later one sets it to "new", and the refused change after that expects "new" to be still
    // there. The failing setters still record 1, which shows that the thread goes on, whereas a
    // failing getter leaves undefined for "record" to log.
    RunCases({
        {"record(getdvar(\"cscr_text\"), getdvarint(\"cscr_text\"), getdvarfloat(\"cscr_text\"));",
         "\"12.5abc\" 12 12.5"},
        {"record(getdvar(\"cscr_none\"), getdvarint(\"cscr_none\"), getdvarfloat(\"cscr_none\"));",
         "\"\" 0 0"},
        // A developer-only builtin's result is read inside developer code only.
        {"/# record(getdebugdvar(\"cscr_text\"), getdebugdvarint(\"cscr_none\")); #/", "\"12.5abc\" 0"},
        {"setclientdvar(\"cscr_text\", \"new\"); record(getdvar(\"cscr_text\"));", "\"new\""},
        // The guarded setter refuses a read-only variable.
        {"setclientdvar(\"cscr_locked\", \"7\"); record(getdvarint(\"cscr_locked\"));", "3"},
        {"setclientdvar(\"\", \"1\"); record(1);", "1", "SetClientDvar: unknown dvar name"},
        {"setclientdvar(\"cscr_text\", \"\"); record(getdvar(\"cscr_text\"));", "\"new\"",
         "SetClientDvar: unknown dvar value"},
        {"record(getpersistentprofilevar(30));", "undefined",
         "GetPersistentProfileVar() called with wrong param range. Index must be 0 to "
         "MISSION_GLOBAL_MAX_DVARS.\n"},
        {"record(getpersistentprofilevar(-1));", "undefined",
         "GetPersistentProfileVar() called with wrong param range. Index must be 0 to "
         "MISSION_GLOBAL_MAX_DVARS.\n"},
        {"record(getpersistentprofilevar(1, 2));", "undefined",
         "GetPersistentProfileVar() called with wrong params.\n"},
        {"setpersistentprofilevar(0, 256); record(1);", "1",
         "SetPersistentProfileVar() called with wrong param range. Value must be 0 to 255.\n"},
        {"setpersistentprofilevar(-1, 1); record(1);", "1",
         "SetPersistentProfileVar() called with wrong param range. Index must be 0 to "
         "MISSION_GLOBAL_MAX_DVARS.\n"},
        {"setpersistentprofilevar(1); record(1);", "1",
         "SetPersistentProfileVar() called with wrong params.\n"},
    });
}

TEST_F(CScrBuiltinTest, PrintsWriteTheirArgumentsAsText)
{
    // The format signs in the arguments must come out as they are: were the text used as a format
    // string, "%s" and "%n" would be acted on. Recording 1 at the end of each case shows that the
    // thread got past the prints, including a print with no arguments.
    RunCases({
        {"print(); record(1);", "1"},
        {"print(\"%s%n\", 3); println(\"x\"); wiidebugprint(\"%d%s\"); record(1);", "1"},
    });
    // RunCases has already read the history, but it still holds the output of the last case, so
    // the printing case has to stay last. The expected text shows that print joins its arguments
    // without a space and adds no line break, while println ends the line.
    const std::string printed = PrintHistory();
    EXPECT_NE(printed.find("%s%n3x\n"), std::string::npos) << printed;
}

// Lengths come from the reciprocal square root refined once, the tangent from the polynomial: every
// machine gives these same bits.
TEST_F(CScrBuiltinTest, FastSquareRootAndPolynomialTangentGiveTheirPinnedBits)
{
    // The numbers are compared as printed text, without tolerance, so even a more accurate routine
    // fails here: the closest float to the tangent of 60 degrees prints as 1.73205078, not the
    // 1.73205197 expected. A change to the root or the tangent shows up here although the looser
    // checks above may still pass.
    RunCases({
        {"record(length((1, 1, 1)), distance((0, 0, 0), (1, 2, 2)), tan(30), tan(60));",
         "1.73205078 3 0.577350557 1.73205197"},
    });
}
} // namespace

// ---- entity fields ---------------------------------------------------------------------------------

namespace
{
// "testent" pushes the entity of local client 0 with the number given.
void CScrTest_Entity()
{
    // Numbers from 1024 up reach the fake entities: the test below uses 1023 for a network entity
    // and 1024 for fake slot 0.
    Scr_AddEntityNum(Scr_GetInt(0, CL), 0, CL, 0);
}

// Lookups are chained: "testent" is tried here, then "record" in the function called below, then
// the library's table.
BuiltinFunction CScrFieldTest_GetFunction(scriptInstance_t inst, const char** pName, int* type)
{
    if (!std::strcmp(*pName, "testent"))
        return CScrTest_Entity;
    return CScrTest_GetFunction(inst, pName, type);
}

// Adds entity storage and field access to the builtin fixture. Tests fill the entity arrays
// directly, run a script body through RunFieldScript, and then compare the log, the console output
// and the records themselves.
class CScrFieldTest : public CScrBuiltinTest
{
  protected:
    void SetUp() override
    {
        CScrBuiltinTest::SetUp();
        // This has to follow the base SetUp, which installs its own lookup; in the other order
        // "testent" would be lost.
        g_scrTestGetFunction = CScrFieldTest_GetFunction;
        cgArray = arrays_.cg.get();
    }
    void TearDown() override
    {
        // The handler table is global, so the client entry is reset to keep this test's field
        // access from reaching the next one.
        g_scrFieldHandlers[CL] = {};
        CScrBuiltinTest::TearDown();
        Scr_Shutdown(CL);
    }

    // Compiles the body as main with the entity fields declared as the client scripts' load does, and
    // runs it.
    void RunFieldScript(const std::string& body)
    {
        // The body becomes main of a fresh script. Unlike RunCases, this helper spells out the
        // load, because the class map and the entity fields are set up between Load and EndLoad.
        AddFiles({{"clientscripts/test.csc", "main()\n{\n" + body + "\n}\n"}});
        int handle = 0;
        // A compile or link failure is raised as an engine error. Catching it around the whole
        // load turns it into a test failure that shows the message and the console output.
        const CaughtComError e = CatchComError(
            [&]
            {
                Load({"clientscripts/test"}, CL);
                Scr_SetClassMap(CL, 0);
                CScr_AddFieldsForEntity();
                handle = Scr_GetFunctionHandle(CL, "clientscripts/test", "main");
                EndLoad(CL);
            });
        ASSERT_FALSE(e.raised) << e.message << PrintHistory();
        Scr_TestLog().clear();
        Run(handle, 1, CL);
    }

    // Owns the storage that cgArray is pointed at in SetUp. As a member it lives through TearDown,
    // and each test gets its own.
    CgArrays arrays_;
};

TEST_F(CScrFieldTest, TheGenericFieldsReadAndWriteTheEntitysState)
{
    // One entity of each kind is prepared: the network entity 1023 and the first fake one. The
    // mover's type is expected to read as "NA", while the player's has a name of its own.
    centity_s& network = cg_entitiesArray[0][1023];
    network.pose.origin[0] = 1.0f;
    network.pose.origin[1] = 2.0f;
    network.pose.origin[2] = 3.0f;
    network.nextState.weapon = 4;
    network.nextState.weaponModel = 9;
    network.nextState.eType = ET_SCRIPTMOVER;
    fake_centity_s& fake = cg_fakeEntitiesArray[0][0];
    fake.cent.nextState.eType = ET_PLAYER;
    RunFieldScript(
        "e = testent(1023); f = testent(1024);\n"
        "record(e.origin, e.weapon, e.type, e.model, isdefined(e.targetname), f.type, f.model);\n"
        "e.weapon = 300; e.angles = (10, 20, 30); f.targetname = \"mover\"; f.origin = (5, 6, 7);\n"
        "record(e.weapon, f.targetname);");
    EXPECT_EQ(PrintHistory().find("script runtime error"), std::string::npos) << PrintHistory();
    // Asserted before the log is indexed, because a script that stopped early would leave fewer
    // entries than the lines below read.
    ASSERT_EQ(Scr_TestLog().size(), 2u);
    EXPECT_EQ(Scr_TestLog()[0], "(1, 2, 3) 4 \"NA\" \"NA\" 0 \"player\" \"NA\"");
    // The weapon is held in one byte, so 300 wraps to 300 - 256 = 44, and the script reads back
    // the stored value rather than the one it assigned.
    EXPECT_EQ(Scr_TestLog()[1], "44 \"mover\"");
    // The one byte of the weapon changes and its neighbour stays.
    EXPECT_EQ(network.nextState.weapon, 44);
    EXPECT_EQ(network.nextState.weaponModel, 9);
    // The script's assignments must land in the engine's records, not just in script variables:
    // the second angle of the network entity and the last origin component of the fake one are
    // checked at their source.
    EXPECT_EQ(network.pose.angles[1], 20.0f);
    EXPECT_EQ(fake.cent.pose.origin[2], 7.0f);
}

TEST_F(CScrFieldTest, TheTypeFieldsAreReadOnlyAndTheVehicleTypeNeedsAVehicle)
{
    // An actor has a readable type but is no vehicle, so one entity serves for the successful
    // read, the refused writes and the failing vehicletype read.
    cg_entitiesArray[0][3].nextState.eType = ET_ACTOR;
    RunFieldScript("e = testent(3); record(e.type); e.type = \"x\"; record(e.vehicletype); e.model = \"m\";");
    const std::string printed = PrintHistory();
    EXPECT_NE(printed.find("centity field type is read-only"), std::string::npos) << printed;
    EXPECT_NE(printed.find(".vehicletype can only be used on vehicles."), std::string::npos) << printed;
    EXPECT_NE(printed.find("centity field model is read-only"), std::string::npos) << printed;
    // Two entries show that the thread survived the refused write to type: the second "record"
    // still ran, with the failed vehicletype read giving undefined.
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"\"actor\"", "undefined"}));
}
} // namespace

namespace
{
TEST_F(CScrBuiltinTest, AFailedAssertionIsATerminalScriptError)
{
    // The two assertions that hold come first and let record(1) run, so the log tells a failing
    // assertion from one that stops the script regardless of its condition. record(2) must not be
    // reached.
    AddFiles(
        {{"clientscripts/test.csc", "main()\n{\n    assert(1);\n    assertex(1, \"fine\");\n    record(1);\n"
                                    "    assertex(0, \"boom %s\");\n    record(2);\n}\n"}});
    const int handle = LoadHandles({"clientscripts/test"}, {{"clientscripts/test", "main"}}, CL)[0];
    ASSERT_NE(handle, 0);
    Scr_TestLog().clear();
    // The thread is started directly under CatchComError and not through RunCases, because the
    // failed assertion leaves by an engine error even with the settings under which ordinary
    // runtime errors let the thread go on.
    const CaughtComError e = CatchComError([&] { Scr_FreeThread(Scr_ExecThread(CL, handle, 0), CL); });
    EXPECT_TRUE(e.raised);
    // The "%s" in the script's message has to appear unchanged, so the message text is not treated
    // as a format.
    EXPECT_NE(e.message.find("assert fail: boom %s"), std::string::npos) << e.message;
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1"});
}
} // namespace
