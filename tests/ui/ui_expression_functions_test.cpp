// The menu expressions' function operators, run on an operand stack as the evaluator runs them: each
// function's argument form, value and type, its default on a wrong argument, and the exact message.
#include "ui/ui_expression.h"
#include "ui/ui_expression_functions.h"

#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "core/dvar_fixture.h"
#include "core/localization.h"
#include "support/cg_arrays.h"
#include "support/fastfile_support.h"
#include "ui/ui_localvars.h"
#include "ui/ui_menus.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Tags the value as an int and fills the matching union member. The tag and the member must agree,
// since readers such as Describe pick the member by the tag alone.
Operand Int(int value)
{
    return {VAL_INT, {.intVal = value}};
}

Operand Float(float value)
{
    return {VAL_FLOAT, {.floatVal = value}};
}

// Stores the pointer and makes no copy, so the text has to outlive the operand. The string
// literals passed in the case tables do; a std::string's buffer does only while that string lives
// unchanged.
Operand Str(const char* value)
{
    return {VAL_STRING, {.string = value}};
}

// Turns an operand into text so that EXPECT_EQ compares type and value at once and prints both on
// a mismatch. Int(0) gives "int 0" and Float(0.0f) gives "float 0.000000", so a right number of
// the wrong type still fails. Strings are compared by their characters and not by pointer.
std::string Describe(const Operand& operand)
{
    switch (operand.dataType)
    {
    case VAL_INT:
        return "int " + std::to_string(operand.internals.intVal);
    case VAL_FLOAT:
        // std::to_string writes six decimals, so floats that differ beyond the sixth decimal
        // compare as equal.
        return "float " + std::to_string(operand.internals.floatVal);
    case VAL_STRING:
        // The pointer must not be null here, because a std::string cannot be built from a null
        // pointer.
        return "string \"" + std::string(operand.internals.string) + "\"";
    }
    return "?";
}

// Sets up one known world for each test: localized entries, a string table, dvars, profile names
// and local variables, with the client disconnected. Tests that need a running game change the
// connection state themselves, and Run gives them one operator call on a fresh stack.
class ExpressionFunctionTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        Dvar_RegisterBool("cg_subtitles", true, 0, "");
        Dvar_RegisterString("language", "", 0, "");
        SEH_InitLanguage();
        // Each entry is the text first, then the name expressions use for it after an '@'. "&&1"
        // is where the next argument goes: "@MENU_PRESS" with 5 becomes "Press 5".
        static LocalizeEntry entries[] = {
            {"Press &&1", "MENU_PRESS"},
            {"the button", "MENU_BUTTON"},
        };
        // Cells lie row by row, two columns by three rows, with the column titles as row 0.
        // Looking up "9" in column 0 and asking for column 1 gives "pistol".
        static const char* cells[] = {"id", "name", "7", "rifle", "9", "pistol"};
        static StringTable table = {"ui/weapons.csv", 2, 3, cells};
        FFZone zone;
        for (LocalizeEntry& e : entries)
            zone.assets.push_back({ASSET_TYPE_LOCALIZE_ENTRY, {.localize = &e}});
        // The asset list holds addresses of the entries and the table, so these must be alive when
        // FF_WriteZone turns the list into bytes.
        zone.assets.push_back({ASSET_TYPE_STRINGTABLE, {.stringTable = &table}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "expression_functions");

        // One dvar of each type, with values that cannot be taken for a default: the dvar
        // functions answer 0, 0.0 or an empty string for a name that does not exist.
        Dvar_RegisterInt("ui_test_int", 12, 0, 100, 0, "");
        Dvar_RegisterFloat("ui_test_float", 2.5f, 0.0f, 10.0f, 0, "");
        Dvar_RegisterString("ui_test_string", "hello", 0, "");
        Dvar_RegisterBool("ui_test_bool", true, 0, "");

        // The client's state is a global, so it is copied before being cleared and TearDown puts
        // the copy back. Without that, a test that marks the client as in game would change what
        // later tests see.
        savedUIActive_ = clientUIActives[0];
        clientUIActives[0] = {};
        clientUIActives[0].connectionState = CA_DISCONNECTED;
        // Only borrows the memory; arrays_ stays the owner. A test can therefore set cgArray to
        // null to act out missing records without freeing anything.
        cgArray = arrays_.cg.get();

        // Prepares the three kinds of profile slot: null in slot 0 and the other unused ones, a
        // real name in slot 1 and an empty name in slot 2. Null and the empty name must both read
        // as an empty slot.
        uiInfo_s* info = UI_GetInfo(0);
        // The loop variable is a reference to the pointer, so the assignment changes the array
        // itself and not a copy.
        for (const char*& name : info->playerProfileName)
            name = nullptr;
        info->playerProfileName[1] = "Ann";
        info->playerProfileName[2] = "";

        // Initialised before anything is created in it, then given one variable of each type. The
        // lower-case "count" matters: the cases expect a lookup of "Count" to find nothing.
        UILocalVarContext* vars = UI_GetLocalVarsContext(0);
        UILocalVar_Init(vars);
        UILocalVar_SetInt(UILocalVar_FindOrCreate(vars, "count"), 7);
        UILocalVar_SetFloat(UILocalVar_FindOrCreate(vars, "ratio"), 0.25f);
        UILocalVar_SetString(UILocalVar_FindOrCreate(vars, "label"), "north");
        // Comes last so that whatever the setup printed is not counted as output of the first
        // function a test runs.
        MarkConsole();
    }

    // Undoes the globals this fixture changed, then lets the base class take down the dvars and
    // the database last.
    void TearDown() override
    {
        // The tracing test points this at a dvar it registers. Clearing it keeps traces out of
        // tests that expect an exact or an empty console.
        uiscript_debug = nullptr;
        UILocalVar_Shutdown(UI_GetLocalVarsContext(0));
        for (const char*& name : UI_GetInfo(0)->playerProfileName)
            name = nullptr;
        clientUIActives[0] = savedUIActive_;
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // Pushes the arguments as one list (nothing for none), runs the function and gives the top operand.
    Operand Run(operationEnum op, const std::vector<Operand>& args)
    {
        // Starts from an empty stack, so nothing left by an earlier call can stand in for a
        // missing argument or result.
        stack_ = {};
        // No arguments means no list at all, which differs from a list of zero operands: the
        // function finds numOperandLists at 0.
        if (!args.empty())
        {
            OperandList& list = stack_.stack[stack_.numOperandLists++];
            for (const Operand& arg : args)
                list.operands[list.operandCount++] = arg;
        }
        RunFunctionOp(0, op, &stack_);
        // A result is a top list of exactly one operand. Anything else comes back as a marker
        // string that no case expects, so the comparison fails visibly instead of reading an
        // operand that was not written.
        if (stack_.numOperandLists == 0 || stack_.stack[stack_.numOperandLists - 1].operandCount != 1)
            return Str("<no result>");
        return stack_.stack[stack_.numOperandLists - 1].operands[0];
    }

    // Owns the client-game records that cgArray points to during a test.
    CgArrays arrays_;
    clientUIActive_t savedUIActive_{};
    // A member rather than a local of Run, so that a test can still check how many lists remain
    // after the call.
    OperandStack stack_{};
};

// One call and what it must leave behind. The type of the expected value counts as much as the
// value, and an empty printed text means that the call must print nothing.
struct Case
{
    const char* what;
    operationEnum op;
    std::vector<Operand> args;
    Operand value;
    std::string printed; // on the menus' channel
};

// Runs the whole table against one setup, so the cases must not change state that later ones read.
// Each case checks the value with its type, the depth of the stack and the exact console text.
TEST_F(ExpressionFunctionTest, EachFunctionGivesItsValueDefaultAndMessage)
{
    // The expected types carry rules of their own. max of the ints 1, 7 and 3 is the float 7.0,
    // and min reads the string "3" as a number. 3725 seconds are 1 h 2 min 5 s and show as "0d 1h
    // 2m". Dvar and field names match in any letter case, local variable names do not. An unknown
    // player field gives the int 0, whereas a field given by number gives an empty string.
    const Case cases[] = {
        // maths and time
        {"sin", OP_SIN, {Float(0.0f)}, Float(0.0f), ""},
        {"cos", OP_COS, {Int(0)}, Float(1.0f), ""},
        {"max", OP_MAX, {Int(1), Int(7), Int(3)}, Float(7.0f), ""},
        {"min of mixed types", OP_MIN, {Int(4), Float(2.5f), Str("3")}, Float(2.5f), ""},
        {"secondsastime 3,725", OP_SECONDSASTIME, {Int(3725)}, Str("0d 1h 2m"), ""},
        {"secondsastime 59 rounds to a minute", OP_SECONDSASTIME, {Int(59)}, Str("0d 0h 1m"), ""},
        {"secondsastime of days", OP_SECONDSASTIME, {Int(90061)}, Str("1d 1h 1m"), ""},
        {"secondsascountdown 75", OP_SECONDSASCOUNTDOWN, {Int(75)}, Str(" 1:15"), ""},
        {"secondsascountdown -1", OP_SECONDSASCOUNTDOWN, {Int(-1)}, Str(""), ""},
        // conversions
        {"int", OP_TOINT, {Float(-2.75f)}, Int(-2), ""},
        {"string", OP_TOSTRING, {Int(5)}, Str("5"), ""},
        {"float", OP_TOFLOAT, {Str("2.5")}, Float(2.5f), ""},
        // dvars
        {"dvarint", OP_DVARINT, {Str("ui_test_int")}, Int(12), ""},
        {"dvarbool", OP_DVARBOOL, {Str("ui_test_bool")}, Int(1), ""},
        {"dvarfloat", OP_DVARFLOAT, {Str("ui_test_float")}, Float(2.5f), ""},
        {"dvarstring of a string", OP_DVARSTRING, {Str("UI_TEST_STRING")}, Str("hello"), ""},
        {"dvarstring of an int", OP_DVARSTRING, {Str("ui_test_int")}, Str("12"), ""},
        {"dvarstring missing", OP_DVARSTRING, {Str("ui_none")}, Str(""), ""},
        {"dvarint missing", OP_DVARINT, {Str("ui_none")}, Int(0), ""},
        {"dvarint by number",
         OP_DVARINT,
         {Int(1)},
         Int(0),
         "^1Error: Must use a string as the name of a dvar, not a Int\n"},
        {"dvarfloat by number",
         OP_DVARFLOAT,
         {Int(1)},
         Float(0.0f),
         "^1Error: Must use a string as the name of a dvar, not a Int\n"},
        {"dvarstring by number",
         OP_DVARSTRING,
         {Float(1.5f)},
         Str(""),
         "^1Error: Must use a string as the name of a dvar, not a Float\n"},
        // local values
        {"localvarint", OP_LOCALVARINT, {Str("count")}, Int(7), ""},
        {"localvarbool", OP_LOCALVARBOOL, {Str("count")}, Int(1), ""},
        {"localvarfloat", OP_LOCALVARFLOAT, {Str("ratio")}, Float(0.25f), ""},
        {"localvarstring of a string", OP_LOCALVARSTRING, {Str("label")}, Str("north"), ""},
        {"localvarstring of an int", OP_LOCALVARSTRING, {Str("count")}, Str("7"), ""},
        {"localvarint missing", OP_LOCALVARINT, {Str("Count")}, Int(0), ""},
        {"localvarstring missing", OP_LOCALVARSTRING, {Str("none")}, Str(""), ""},
        {"localvarfloat by number",
         OP_LOCALVARFLOAT,
         {Int(2)},
         Float(0.0f),
         "^1Error: Must use a string as the name of a localVar, not a Int\n"},
        {"localvarstring by number",
         OP_LOCALVARSTRING,
         {Float(2.0f)},
         Str(""),
         "^1Error: Must use a string as the name of a localVar, not a Float\n"},
        // the player and the teams, before the game
        {"player teamname", OP_PLAYERFIELD, {Str("TeamName")}, Str("TEAM_FREE"), ""},
        {"player dead", OP_PLAYERFIELD, {Str("dead")}, Int(0), ""},
        {"player clipammo", OP_PLAYERFIELD, {Str("CLIPAMMO")}, Int(0), ""},
        {"player kills", OP_PLAYERFIELD, {Str("kills")}, Int(0), ""},
        {"player unknown field",
         OP_PLAYERFIELD,
         {Str("health")},
         Int(0),
         "ERROR: Unknown player field 'health'\n"},
        {"player by number",
         OP_PLAYERFIELD,
         {Int(3)},
         Str(""),
         "^1Error: Must use a string as the name of a player field, not a Int\n"},
        {"team name", OP_TEAMFIELD, {Str("name")}, Str("TEAM_ALLIES"), ""},
        {"otherteam name", OP_OTHERTEAMFIELD, {Str("NAME")}, Str("TEAM_AXIS"), ""},
        {"marinesfield name", OP_MARINESFIELD, {Str("name")}, Str("TEAM_ALLIES"), ""},
        {"opforfield score", OP_OPFORFIELD, {Str("score")}, Int(0), ""},
        {"team unknown field", OP_TEAMFIELD, {Str("flag")}, Int(0), "ERROR: Unknown team field 'flag'\n"},
        {"team by number",
         OP_OTHERTEAMFIELD,
         {Int(1)},
         Str(""),
         "^1Error: Must use a string as the name of a team parameter, not a Int\n"},
        // menus, keys and the HUD
        {"menuisopen", OP_MENUISOPEN, {Str("main")}, Int(0), ""},
        {"menuisopen by number",
         OP_MENUISOPEN,
         {Int(1)},
         Int(0),
         "^1Error: Must use a string as the name of a menu, not a Int\n"},
        {"keybinding by number",
         OP_KEYBINDING,
         {Float(1.0f)},
         Str(""),
         "^1Error: Must use a string as KeyBinding() parameter, not a Float\n"},
        {"hudfade before the client game", OP_HUDFADE, {Str("weapon")}, Float(0.0f), ""},
        {"hudfade by number",
         OP_HUDFADE,
         {Int(3)},
         Float(0.0f),
         "^1Error: Must use a string as HudFade() parameter, not a Int\n"},
        {"actionslotusable 0",
         OP_ACTIONSLOTUSABLE,
         {Int(0)},
         Int(0),
         "^1UI Expression Error: ActionSlot() slot ID should be in range (1,4) not 0.\n"},
        {"actionslotusable 5",
         OP_ACTIONSLOTUSABLE,
         {Int(5)},
         Int(0),
         "^1UI Expression Error: ActionSlot() slot ID should be in range (1,4) not 5.\n"},
        {"actionslotusable of an empty slot", OP_ACTIONSLOTUSABLE, {Int(4)}, Int(0), ""},
        {"gamemsgwndactive invalid",
         OP_GAMEMSGWNDACTIVE,
         {Int(4)},
         Int(0),
         "^1UI Script error: gameMsgWndActive was passed an invalid window index\n"},
        {"adsjavelin before loading", OP_ADSJAVELIN, {}, Int(0), ""},
        {"weaplockblink before loading", OP_WEAPLOCKBLINK, {Float(0.5f)}, Int(0), ""},
        {"weapattacktop before loading", OP_WEAPATTACKTOP, {}, Int(0), ""},
        {"weapattackdirect before loading", OP_WEAPATTACKDIRECT, {}, Int(0), ""},
        {"isartillery", OP_ISARTILLERY, {}, Int(1), ""},
        {"issplitscreen", OP_SPLITSCREEN, {}, Int(0), ""},
        // string tables
        {"tablelookup", OP_TABLELOOKUP, {Str("ui/weapons.csv"), Int(0), Int(9), Int(1)}, Str("pistol"), ""},
        {"tablelookup no row",
         OP_TABLELOOKUP,
         {Str("ui/weapons.csv"), Int(0), Str("8"), Int(1)},
         Str(""),
         ""},
        {"tablelookup with 3 arguments",
         OP_TABLELOOKUP,
         {Str("ui/weapons.csv"), Int(0), Int(9)},
         Str(""),
         "^1UI Expression Error: Expected 4 params to function StringTableLookup, found 3\n"},
        // choices
        {"ifthenelse true", OP_IFTHENELSE, {Int(1), Str("yes"), Int(2)}, Str("yes"), ""},
        {"ifthenelse false", OP_IFTHENELSE, {Int(0), Str("yes"), Float(2.5f)}, Float(2.5f), ""},
        {"ifthenelse with a float test",
         OP_IFTHENELSE,
         {Float(1.0f), Str("yes"), Int(2)},
         Int(0),
         "^1Error: Must use an integer as the test param of IfThenElse, not a Float\n"},
        {"ifthenelse with 2 arguments",
         OP_IFTHENELSE,
         {Int(1), Int(2)},
         Int(0),
         "^1Error: Expected 3 params to function IfThenElse, found 2\n"},
        // profiles
        {"playerprofilename of a slot", OP_PLAYERPROFILENAME, {Int(1)}, Str("Ann"), ""},
        {"playerprofilename of an empty slot",
         OP_PLAYERPROFILENAME,
         {Int(0)},
         Str("@PLATFORM_UI_EMPTY_SLOT"),
         ""},
        {"playerprofilename of an empty name",
         OP_PLAYERPROFILENAME,
         {Int(2)},
         Str("@PLATFORM_UI_EMPTY_SLOT"),
         ""},
        {"playerprofilename 5",
         OP_PLAYERPROFILENAME,
         {Int(5)},
         Str(""),
         "^1Error: Index param of PlayerProfileName must be < 5\n"},
        {"playerprofilename -1",
         OP_PLAYERPROFILENAME,
         {Int(-1)},
         Str(""),
         "^1Error: Index param of PlayerProfileName must be > 0\n"},
        {"playerprofilename of a string",
         OP_PLAYERPROFILENAME,
         {Str("1")},
         Str(""),
         "^1Error: Must use an integer as the param of PlayerProfileName, not a String\n"},
        {"playerprofiledefined of a slot", OP_PLAYERPROFILEDEFINED, {Int(1)}, Int(1), ""},
        {"playerprofiledefined of an empty slot", OP_PLAYERPROFILEDEFINED, {Int(4)}, Int(0), ""},
        {"playerprofiledefined 7",
         OP_PLAYERPROFILEDEFINED,
         {Int(7)},
         Int(0),
         "^1Error: Index param of PlayerProfileDefined must be < 5\n"},
        {"playerprofiledefined -3",
         OP_PLAYERPROFILEDEFINED,
         {Int(-3)},
         Int(0),
         "^1Error: Index param of PlayerProfileDefined must be > 0\n"},
        {"playerprofiledefined of a float",
         OP_PLAYERPROFILEDEFINED,
         {Float(1.0f)},
         Int(0),
         "^1Error: Must use an integer as the param of PlayerProfileDefined, not a Float\n"},
        // fixed answers
        {"stat", OP_STAT, {Int(3)}, Int(0), ""},
        {"statrangeanybitsset", OP_STATRANGEBITSSET, {Int(1), Int(2), Int(3)}, Int(0), ""},
        {"scoreatrank", OP_SCORE, {Int(1)}, Int(0), ""},
        {"scoreboard_visible", OP_SCOREBOARDVISIBLE, {}, Int(0), ""},
        {"inkillcam", OP_INKILLCAM, {}, Int(0), ""},
        {"writingdata", OP_WRITINGDATA, {}, Int(0), ""},
        {"inlobby", OP_INLOBBY, {}, Int(0), ""},
        {"inprivateparty", OP_INPRIVATEPARTY, {}, Int(0), ""},
        {"privatepartyhost", OP_PRIVATEPARTYHOST, {}, Int(0), ""},
        {"privatepartyhostinlobby", OP_PRIVATEPARTYHOSTINLOBBY, {}, Int(0), ""},
        {"aloneinparty", OP_ALONEINPARTY, {}, Int(0), ""},
        {"timeleft", OP_TIMELEFT, {}, Int(0), ""},
        {"gametypename", OP_GAMETYPENAME, {}, Str(""), ""},
        {"gametype", OP_GAMETYPE, {}, Str(""), ""},
        {"gametypedescription", OP_GAMETYPEDESCRIPTION, {}, Str(""), ""},
        {"friendsonline", OP_FRIENDSONLINE, {}, Int(0), ""},
        {"spectatingclient", OP_FOLLOWING, {}, Int(0), ""},
        {"maxrecommendedplayers", OP_MAXPLAYERS, {}, Int(0), ""},
        {"acceptinginvite", OP_ACCEPTINGINVITE, {}, Int(0), ""},
        {"gamehost", OP_ISGAMEHOST, {}, Int(0), ""},
        {"issquadleader", OP_ISSQUADLEADER, {}, Int(0), ""},
        {"getsquadid", OP_GETSQUADID, {}, Int(0), ""},
        {"getplayersquadid", OP_GETPLAYERSQUADID, {}, Int(0), ""},
        {"hasfriends", OP_HASFRIENDS, {}, Int(0), ""},
        {"haspendingfriends", OP_HASPENDINGFRIENDS, {}, Int(0), ""},
        {"hasinvites", OP_HASINVITES, {}, Int(0), ""},
        {"squadinvitesent", OP_SQUADINVITESENT, {}, Int(0), ""},
        // localized text
        {"locstring of a reference and a number",
         OP_LOCALIZESTRING,
         {Str("@MENU_PRESS"), Int(5)},
         Str("Press 5"),
         ""},
        {"locstring of two references",
         OP_LOCALIZESTRING,
         {Str("@MENU_PRESS"), Str("@MENU_BUTTON")},
         Str("Press the button"),
         ""},
        {"locstring of a missing reference", OP_LOCALIZESTRING, {Str("@MENU_NONE")}, Str(""), ""},
    };
    for (const Case& c : cases)
    {
        const Operand got = Run(c.op, c.args);
        EXPECT_EQ(Describe(got), Describe(c.value)) << c.what;
        // One list left means that the arguments were taken off and a single result put in their
        // place. A leftover list would shift the operands of the expression around the call.
        EXPECT_EQ(stack_.numOperandLists, 1) << c.what;
        // Read once per case, also where nothing should be printed. Each read must cover just the
        // output since the one before, so leaving it out for a case would push its text into the
        // next comparison.
        EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), c.printed) << c.what;
    }
}
// Calls the message builder directly, before any reference is looked up, so names that no zone
// holds will do. References lose their '@', \x14 comes before a reference that follows another
// part, and \x15 starts plain text such as a number.
TEST_F(ExpressionFunctionTest, LocstringJoinsReferencesAndPlainPartsWithTheirSeparators)
{
    struct MessageCase
    {
        const char* what;
        std::vector<Operand> args;
        std::string message;
    };
    // The literals are split after \x15 because a hex escape takes in as many hex digits as
    // follow: "\x155" would be one escape and not the byte \x15 and a '5'. Strings of fewer than
    // two characters add neither text nor separator. A \x15 or \x16 inside an argument becomes a
    // dot, so it cannot pass for a separator.
    const MessageCase cases[] = {
        {"a reference, then a number",
         {Str("@MENU_BIND_KEY_PENDING"), Int(5)},
         "MENU_BIND_KEY_PENDING\x15"
         "5"},
        {"a number first",
         {Int(5), Str("@MENU_A")},
         "\x15"
         "5\x14MENU_A"},
        {"short strings are skipped", {Str(""), Str("@"), Str("@MENU_A"), Str("x")}, "MENU_A"},
        {"two references", {Str("@MENU_A"), Str("@MENU_B")}, "MENU_A\x14MENU_B"},
        {"a float",
         {Float(0.5f)},
         "\x15"
         "0.500000"},
        {"escape bytes become dots", {Str("@MENU\x15X\x16")}, "MENU.X."},
    };
    for (const MessageCase& c : cases)
    {
        OperandList list{};
        for (const Operand& arg : c.args)
            list.operands[list.operandCount++] = arg;
        char message[UI_LOCALIZE_MESSAGE_SIZE];
        const int length = LocalizeString_BuildMessage(&list, message);
        // Builds the string from the returned length, so that value is tested together with the
        // bytes.
        EXPECT_EQ(std::string(message, static_cast<size_t>(length)), c.message) << c.what;
        // The terminator must sit right at the returned length: an earlier zero byte or a missing
        // terminator would make the two lengths differ.
        EXPECT_EQ(strlen(message), static_cast<size_t>(length)) << c.what;
    }
    // With "loc_warnings" off, the odd characters of the last reference go unreported.
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "");
}

// "loc_warnings" turns the reports on and "loc_warningsAsErrors" chooses between a console warning
// and a raised error. The test goes through the warnings first, then repeats the first bad
// reference as an error.
TEST_F(ExpressionFunctionTest, LocstringReportsBadReferencesAndLettersAsLocalizationWarnings)
{
    Dvar_SetBoolByName("loc_warnings", true);
    Dvar_SetBoolByName("loc_warningsAsErrors", false);
    // A string without the leading '@' is not passed through as plain text; the whole result is
    // empty.
    const Operand noAt = Run(OP_LOCALIZESTRING, {Str("MENU_A")});
    EXPECT_EQ(Describe(noAt), Describe(Str("")));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI),
              "^3WARNING: Illegal localized string reference: MENU_A must start with a '@'.\n");
    Run(OP_LOCALIZESTRING, {Str("@MENU A-B")});
    const std::string bad = "^3WARNING: Illegal localized string reference: @MENU A-B must contain only "
                            "alpha-numeric characters and "
                            "underscores\n";
    // The space and the '-' in "MENU A-B" are the two offending characters, hence the message
    // twice.
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), bad + bad); // once per such character
    // An infinite float is formatted as "inf", which puts letters into a part that came from a
    // number and so sets off the check on plain text.
    Run(OP_LOCALIZESTRING, {Str("@MENU_PRESS"), Float(INFINITY)});
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI),
              "^3WARNING: Non-localized UI strings are not allowed to have letters in them: \"inf\"\n");

    Dvar_SetBoolByName("loc_warningsAsErrors", true);
    // The same call now raises an error, which CatchComError catches so that the test can go on.
    // The message then starts with "Error: " and lacks both the colour code and the newline of the
    // warning.
    const CaughtComError caught = CatchComError([&] { Run(OP_LOCALIZESTRING, {Str("MENU_A")}); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.message, "Error: Illegal localized string reference: MENU_A must start with a '@'.");
}

TEST_F(ExpressionFunctionTest, ALocstringPartThatDoesNotFitIsALocalizationError)
{
    std::string reference = "@" + std::string(1023, 'A'); // with the terminator, one more than fits
    OperandList list{};
    list.operands[list.operandCount++] = Str(reference.c_str());
    char message[UI_LOCALIZE_MESSAGE_SIZE];
    const CaughtComError caught = CatchComError([&] { LocalizeString_BuildMessage(&list, message); });
    EXPECT_TRUE(caught.raised);
    // The error quotes the reference as it would be stored, without its '@', hence substr(1).
    EXPECT_EQ(caught.message, "Error: " + reference.substr(1) + " is too long. Max length is 1024\n");

    reference.pop_back();
    const CaughtComError fits = CatchComError([&] { LocalizeString_BuildMessage(&list, message); });
    EXPECT_FALSE(fits.raised);
    list.operands[0] = Str(reference.c_str());
    // The '@' is not copied, so the 1023 characters of the shortened reference give 1022. Together
    // with the failure at 1023 letters this pins the limit from both sides.
    EXPECT_EQ(LocalizeString_BuildMessage(&list, message), 1022);
}

// Uses the same functions as the big table, but with the client in game, where the answers come
// from the client-game records.
TEST_F(ExpressionFunctionTest, PlayerAndHudFunctionsFollowTheConnectionAndTheClientGame)
{
    // Both the connection state and the flag below are set before asking. With the fixture's
    // disconnected state the same "teamname" query gives "TEAM_FREE".
    clientUIActives[0].connectionState = CA_ACTIVE;
    clientUIActives[0].cgameInitialized = true;
    EXPECT_EQ(Describe(Run(OP_PLAYERFIELD, {Str("teamname")})), Describe(Str("TEAM_ALLIES")));
    EXPECT_EQ(Describe(Run(OP_PLAYERFIELD, {Str("otherteamname")})), Describe(Str("TEAM_AXIS")));
    // "radar" is not a name HudFade knows. It still gives 0.0, but in game it also prints the list
    // of accepted names.
    EXPECT_EQ(Describe(Run(OP_HUDFADE, {Str("radar")})), Describe(Float(0.0f)));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "^1Error: Argument to HudFade() must be \"dpad\", \"compass\", "
                                           "\"scoreboard\", or \"weapon\".\n");
    struct ArtilleryCase
    {
        int locationSelectionInfo;
        int artillery;
    };
    // The answer follows the bit of value 2: 0, 1 and 5 have it clear and give 1, while 2, 3 and 6
    // have it set and give 0. The 5 and 6 show that a higher bit makes no difference. The first
    // element spells out its type so that the list's element type can be deduced; the others can
    // then be bare braces.
    for (const ArtilleryCase c : {ArtilleryCase{0, 1}, {1, 1}, {2, 0}, {3, 0}, {5, 1}, {6, 0}})
    {
        cgArray[0].predictedPlayerState.locationSelectionInfo = c.locationSelectionInfo;
        EXPECT_EQ(Describe(Run(OP_ISARTILLERY, {})), Describe(Int(c.artillery))) << c.locationSelectionInfo;
    }
}

// Checks the trace text alone; the values are covered by the big table. Each operator has its own
// wording, which may differ from the operator's name, as "ismenuopen" does for menuisopen.
TEST_F(ExpressionFunctionTest, TracesPrintWhileTheScriptDebugSwitchIsOn)
{
    // Tracing goes through this global pointer, which is null in the other tests here. The value 1
    // switches the traces on, and TearDown clears the pointer again.
    uiscript_debug = Dvar_RegisterInt("uiscript_debug", 1, 0, 2, 0, "");
    struct TraceCase
    {
        operationEnum op;
        std::vector<Operand> args;
        std::string trace;
    };
    // The traces show arguments after conversion: sin of the int 0 prints 0.000000. The two blanks
    // before 1:15 are one from the trace and one from the padded minutes. The time-left operator
    // prints nothing even with the switch on.
    const TraceCase cases[] = {
        {OP_SIN, {Int(0)}, "sin( 0.000000 ) = 0.000000\n"},
        {OP_DVARINT, {Str("ui_test_int")}, "dvarint( ui_test_int ) = 12\n"},
        {OP_DVARSTRING, {Str("ui_test_string")}, "dvarstring( ui_test_string ) = hello\n"},
        {OP_SECONDSASTIME, {Int(3725)}, "secondsToTime() = 0d 1h 2m\n"},
        {OP_SECONDSASCOUNTDOWN, {Int(75)}, "secondsToCountdown() =  1:15\n"},
        {OP_PLAYERFIELD, {Str("teamname")}, "player( teamname ) = TEAM_FREE\n"},
        {OP_PLAYERFIELD, {Str("dead")}, "player( dead ) = 0\n"},
        {OP_TEAMFIELD, {Str("name")}, "team(2)( name ) = TEAM_ALLIES\n"},
        {OP_OTHERTEAMFIELD, {Str("score")}, "team(1)( score ) = 0\n"},
        {OP_MENUISOPEN, {Str("main")}, "ismenuopen( main ) = 0\n"},
        {OP_LOCALVARSTRING, {Str("label")}, "localVarString( label ) = north\n"},
        {OP_WEAPLOCKBLINK, {Float(0.5f)}, "weaplockblink( 0.50 ) = 0\n"},
        {OP_TABLELOOKUP,
         {Str("ui/weapons.csv"), Int(0), Int(7), Int(1)},
         "tablelookup( ui/weapons.csv, 0, 7, 1 ) == rifle\n"},
        {OP_INLOBBY, {}, "InLobby() = 0\n"},
        {OP_STAT, {Int(1)}, "(no stats supported) = 0\n"},
        {OP_ISARTILLERY, {}, "IsArtillery() = 1\n"},
        {OP_TIMELEFT, {}, ""},
    };
    for (const TraceCase& c : cases)
    {
        Run(c.op, c.args);
        EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), c.trace) << c.op;
    }
}

// Pins what happens when a function wants an operand and the stack has none to give: a message,
// the int 0 as the argument, and a result as usual.
TEST_F(ExpressionFunctionTest, AFailedPopHandsTheFunctionTheIntZero)
{
    // The empty stack keeps the int 0 the failed pop left, under the function's value.
    const char* missing = "^1Error: Invalid operation - missing parameter inside function or parenthesis\n";
    struct PopCase
    {
        operationEnum op;
        Operand value;
    };
    // Each value is the function applied to the int 0: cos gives 1.0, max gives 0.0 and the time
    // reads "0d 0h 0m". IfThenElse has no branches to choose from and gives the int 0.
    for (const PopCase& c : {PopCase{OP_COS, Float(1.0f)},
                             {OP_MAX, Float(0.0f)},
                             {OP_SECONDSASTIME, Str("0d 0h 0m")},
                             {OP_IFTHENELSE, Int(0)}})
    {
        stack_ = {};
        RunFunctionOp(0, c.op, &stack_);
        // An ASSERT rather than an EXPECT, because the checks below read the second list and mean
        // nothing if it was not pushed.
        ASSERT_EQ(stack_.numOperandLists, 2);
        EXPECT_EQ(Describe(stack_.stack[0].operands[0]), Describe(Int(0)));
        EXPECT_EQ(Describe(stack_.stack[1].operands[0]), Describe(c.value));
        const std::string printed = ConsoleText(CON_CHANNEL_UI);
        // Compares just the start of the output, so a function may add a complaint of its own
        // after the message of the failed pop.
        EXPECT_EQ(printed.substr(0, strlen(missing)), missing);
    }
    // A list of two where one operand is wanted stays, and the function runs on the int 0.
    stack_ = {};
    // Built by hand because the case is a stack that already holds one list with two operands
    // where a single value is expected.
    stack_.numOperandLists = 1;
    stack_.stack[0].operandCount = 2;
    stack_.stack[0].operands[0] = Int(4);
    stack_.stack[0].operands[1] = Int(5);
    RunFunctionOp(0, OP_SECONDSASCOUNTDOWN, &stack_);
    ASSERT_EQ(stack_.numOperandLists, 2);
    EXPECT_EQ(stack_.stack[0].operandCount, 2);
    // " 0:00" shows that neither the 4 nor the 5 was used. The rejected list is still at the
    // bottom with both operands, and the result lies above it.
    EXPECT_EQ(Describe(stack_.stack[1].operands[0]), Describe(Str(" 0:00")));
}

// Tests the upper bound of the stack: a push with no free slot must print a message and leave the
// contents as they were.
TEST_F(ExpressionFunctionTest, AFunctionWithoutArgumentsFindingTheStackFullPushesNothing)
{
    stack_ = {};
    // Fills each slot with its own index, so that an overwritten top entry would show up as a
    // changed number.
    for (int i = 0; i < MAX_STACK_DEPTH; ++i)
    {
        stack_.stack[i].operands[0] = Int(i);
        stack_.stack[i].operandCount = 1;
    }
    stack_.numOperandLists = MAX_STACK_DEPTH;
    // The time itself cannot be predicted, but that does not matter here, since the value must not
    // reach the stack.
    RunFunctionOp(0, OP_MILLISECONDS, &stack_);
    EXPECT_EQ(stack_.numOperandLists, MAX_STACK_DEPTH);
    EXPECT_EQ(stack_.stack[MAX_STACK_DEPTH - 1].operands[0].internals.intVal, MAX_STACK_DEPTH - 1);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "^1Error: Invalid expression - too many operands\n");
    // One that takes its argument has the room its argument left.
    RunFunctionOp(0, OP_TOFLOAT, &stack_);
    EXPECT_EQ(stack_.numOperandLists, MAX_STACK_DEPTH);
    // The top slot held its index as an int and comes back as a float. The 59 is MAX_STACK_DEPTH -
    // 1 written out, so it has to change along with the depth.
    EXPECT_EQ(Describe(stack_.stack[MAX_STACK_DEPTH - 1].operands[0]), Describe(Float(59.0f)));
}

// The connection state alone must not lead these functions to follow cgArray. With the pointer
// null they have to give the answers of empty records.
TEST_F(ExpressionFunctionTest, WithoutTheClientGameRecordsThePlayerAndHudFunctionsAnswerAsForAnEmptyOne)
{
    // The client's per-local-client memory is gone while the connection still reads as in game.
    cgArray = nullptr;
    clientUIActives[0].connectionState = CA_ACTIVE;
    clientUIActives[0].cgameInitialized = true;
    struct EmptyCase
    {
        operationEnum op;
        std::vector<Operand> args;
        Operand value;
    };
    // The values are those of records filled with zeros. IsArtillery gives 1 because a location
    // selection of 0 counts as artillery, as the connection test shows. The HUD names used are
    // accepted ones, so no message about a bad name is due.
    const EmptyCase cases[] = {
        {OP_FLASHBANGED, {}, Int(0)},
        {OP_SCOPED, {}, Int(0)},
        {OP_SELECTINGLOCATION, {}, Int(0)},
        {OP_ADSJAVELIN, {}, Int(0)},
        {OP_WEAPLOCKBLINK, {Float(0.5f)}, Int(0)},
        {OP_WEAPATTACKTOP, {}, Int(0)},
        {OP_WEAPATTACKDIRECT, {}, Int(0)},
        {OP_ACTIONSLOTUSABLE, {Int(1)}, Int(0)},
        {OP_HUDFADE, {Str("dpad")}, Float(0.0f)},
        {OP_HUDFADE, {Str("scoreboard")}, Float(0.0f)},
        {OP_ISARTILLERY, {}, Int(1)},
        {OP_PLAYERFIELD, {Str("dead")}, Int(0)},
        {OP_PLAYERFIELD, {Str("clipAmmo")}, Int(0)},
        {OP_PLAYERFIELD, {Str("nightvision")}, Int(0)},
    };
    for (const EmptyCase& c : cases)
        EXPECT_EQ(Describe(Run(c.op, c.args)), Describe(c.value)) << c.op;
    // Checked once after the loop, which covers the whole table: a missing record is answered
    // without a message.
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "");
}
} // namespace
