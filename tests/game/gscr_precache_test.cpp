// The precache builtins and the icon tables with their lookups.
#include "gscr_call_fixture.h"

#include "game/g_configstring_index.h"
#include "game_script/gscr_precache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using GScrPrecacheTest = GScrCallTest;

// Whether any slot of the range holds the name.
bool RangeHolds(int first, int count, const std::string& name)
{
    // Compares exactly, case included, and visits each slot since a name may land anywhere in the
    // range. An empty name would match any free slot, so the cases without a registered name use a
    // count of 0.
    for (int i = 0; i < count; ++i)
    {
        char text[1024];
        SV_GetConfigstring(first + i, text, sizeof(text));
        if (name == text)
            return true;
    }
    return false;
}

// Each call runs three times: after the start phase, during it, and after it again. The middle run
// is the only one that may register a name.
TEST_F(GScrPrecacheTest, PrecachesRegisterOnlyWhileTheLevelStarts)
{
    struct Case
    {
        const char* call;
        int first, count; // the range the name goes into (count 0: none)
        const char* name;
        const char* error;     // while initializing
        const char* waitError; // after the first wait
    };
    // Calls with an empty or malformed name expect the wait error as well, which fixes the order
    // of the checks: the level phase is tested before the name.
    const Case cases[] = {
        {"precachemodel(\"\");", 0, 0, "", "Model name string is empty",
         "precacheModel must be called before any wait statements in the level script\n"},
        {"precacheshader(\"hud_icon\");", CS_MATERIALS, MAX_MATERIALS, "hud_icon", nullptr,
         "precacheShader must be called before any wait statements in the gametype or level script\n"},
        {"precacheshader(\"\");", 0, 0, "", "Shader name string is empty",
         "precacheShader must be called before any wait statements in the gametype or level script\n"},
        {"precachestring(&\"GAME_HELLO\");", CS_LOCALIZED_STRINGS, MAX_LOCALIZED_STRINGS, "GAME_HELLO",
         nullptr,
         "precacheString must be called before any wait statements in the gametype or level script\n"},
        {"precacherumble(\"shake\");", CS_RUMBLES, MAX_RUMBLES, "shake", nullptr,
         "precacheRumble must be called before any wait statements in the level script\n"},
        {"precacheshellshock(\"../x\");", 0, 0, "", "precacheShellShock: shock name may hold only",
         "precacheShellShock must be called before any wait statements in the level script\n"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        level.initializing = 0;
        Run(i);
        EXPECT_TRUE(RaisedOnce(c.waitError)) << PrintHistory();
        // A count of 0 short-circuits the search. For the other cases this shows that the refused
        // call didn't register the name before raising its error.
        EXPECT_FALSE(c.count && RangeHolds(c.first, c.count, c.name));
        level.initializing = 1;
        Run(i);
        if (c.error)
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
        else
            EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        EXPECT_TRUE(!c.count || RangeHolds(c.first, c.count, c.name));
        // Already registered, the name is still refused once the level script has waited.
        level.initializing = 0;
        Run(i);
        EXPECT_TRUE(RaisedOnce(c.waitError)) << PrintHistory();
    }
}

TEST_F(GScrPrecacheTest, AStringThatBuildsToNothingRegistersNothing)
{
    Load({"precachestring(\"\");"});
    level.initializing = 1;
    Run(0);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    // Unlike an empty model or shader name, an empty string is no error. The slot after the base
    // of the range must stay blank.
    EXPECT_EQ(Configstring(CS_LOCALIZED_STRINGS + 1), "");
}

TEST_F(GScrPrecacheTest, AShockWithoutItsFileEndsTheLevel)
{
    Load({"precacheshellshock(\"nosuchshock\");"});
    level.initializing = 1;
    // The missing file raises a common error with ERR_DROP instead of a script error, so the
    // thread is started by hand inside the catcher and not through Run. Scr_FreeThread gives back
    // the handle that Scr_ExecEntThread returned.
    const CaughtComError e = CatchComError(
        [&]
        {
            Scr_FreeThread(Scr_ExecEntThread(&g_entities[0], handles_[0], 0), SV);
            Scr_IncTime(SV);
        });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.code, ERR_DROP);
    // The literal is split because a hex escape takes every hex digit that follows: joined to
    // "couldn't", \x15 would also swallow the c.
    EXPECT_EQ(e.message, "\x15"
                         "couldn't find shell shock 'nosuchshock' -- see console\n");
}

TEST_F(GScrPrecacheTest, IconTablesKeepOneSlotANameUpToTheirLimit)
{
    struct Case
    {
        const char* builtin;
        int first, count;
        const char* limitError;
        const char* repeatPrint;
        int (*lookup)(const char*);
    };
    // The lookups are called here directly, with no script running. That works for empty or
    // registered names; a miss raises a script error and is tested from inside a builtin further
    // down.
    const Case cases[] = {
        {"precacheheadicon", CS_HEAD_ICONS, MAX_CS_HEAD_ICONS,
         "Too many player head icons precached. Max allowed is 15",
         "Script tried to precache the player head icon 'ICON0' more than once\n", GScr_GetHeadIconIndex},
        {"precachelocationselector", CS_LOCATION_SELECTORS, MAX_CS_LOCATION_SELECTORS,
         "Too many location selectors precached. Max allowed is 3",
         "Script tried to precache the location selector 'ICON0' more than once\n", GScr_GetLocSelIndex},
    };
    std::vector<std::string> bodies;
    // The loop makes one pass more than the table has slots, so the last new name triggers the
    // limit error. Each pass also repeats the first icon in capitals, which must be recognised as
    // a duplicate and take no slot.
    for (const Case& c : cases)
        bodies.push_back(std::string("for (i = 0; i < ") + std::to_string(c.count + 1) + "; i++) { " +
                         c.builtin + "(\"icon\" + i); " + c.builtin + "(\"ICON0\"); }");
    Load(bodies);
    // The repeat message is a developer print, so the dvar must exist and be 1. It is registered
    // only if nothing else has done so, and set back to 0 at the end.
    if (!Dvar_FindVar("developer"))
        Dvar_RegisterInt("developer", 0, 0, 2, 0, "");
    Dvar_SetIntByName("developer", 1);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.builtin);
        Run(i);
        EXPECT_TRUE(RaisedOnce(c.limitError)) << PrintHistory();
        EXPECT_NE(PrintHistory().find(c.repeatPrint), std::string::npos) << PrintHistory();
        // Names must fill the slots without gaps: a repeat that used one would shift "icon1" and
        // everything after it.
        for (int slot = 0; slot < c.count; ++slot)
            EXPECT_EQ(Configstring(c.first + slot), "icon" + std::to_string(slot));
        // A lookup returns the slot number plus one, leaving 0 for the empty name. So "icon0" in
        // slot 0 gives 1 and "IcOn2" in slot 2 gives 3, whatever the case of the letters.
        EXPECT_EQ(c.lookup(""), 0);
        EXPECT_EQ(c.lookup("icon0"), 1);
        EXPECT_EQ(c.lookup("IcOn2"), 3);
    }
    Dvar_SetIntByName("developer", 0);
}

// The lookups as the server code that calls them runs: inside a builtin of a running script.
template <int (*Lookup)(const char*)> void LookupBuiltin()
{
    // Taking the lookup as a template argument gives each one its own plain function without
    // parameters, the form the builtin table stores. If the lookup raises an error, no result is
    // pushed and the script receives undefined.
    Scr_AddInt(Lookup(Scr_GetString(0, SCRIPTINSTANCE_SERVER)), SCRIPTINSTANCE_SERVER);
}

TEST_F(GScrPrecacheTest, LookupsOfNamesNotPrecachedAreScriptErrors)
{
    // The builtins are added before Load, since the script text calls them by name when it is
    // compiled.
    GScrTest_Builtins().push_back({"statusicon", LookupBuiltin<GScr_GetStatusIconIndex>});
    GScrTest_Builtins().push_back({"headicon", LookupBuiltin<GScr_GetHeadIconIndex>});
    GScrTest_Builtins().push_back({"locsel", LookupBuiltin<GScr_GetLocSelIndex>});
    // Written straight into slot 1, so no precache call is involved, and "MEDIC" must then resolve
    // to 2.
    SV_SetConfigstring(CS_STATUS_ICONS + 1, "medic");
    struct Case
    {
        const char* call;
        const char* result;
        const char* error;
    };
    const Case cases[] = {
        {"record(statusicon(\"MEDIC\"));", "2", nullptr},
        {"record(statusicon(\"\"));", "0", nullptr},
        {"record(statusicon(\"nope\"));", nullptr, "Status icon 'nope' was not precached\n"},
        {"record(headicon(\"nope\"));", nullptr, "Head icon 'nope' was not precached\n"},
        {"record(locsel(\"nope\"));", nullptr, "Location selector 'nope' was not precached\n"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        Run(i);
        if (c.error)
        {
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
            // The error doesn't stop the statement: record still runs and logs the undefined value
            // it was handed.
            EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"undefined"});
        }
        else
        {
            EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{c.result});
        }
    }
}
} // namespace
