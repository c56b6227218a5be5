// The entity references game builtins share: the object a method runs on, players only, weapon names that
// named no weapon, and optional vectors and entities pushed as parameters.
#include "g_script_fixture.h"

#include "game_script/game_script.h"
#include "game_script/gscr_field_setters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// When the reference is refused nothing is pushed, so the script sees undefined and its thread
// carries on to record that.
void Test_PlayerNumber(scr_entref_t entref)
{
    if (gentity_s* ent = GetPlayerEntity(entref))
        Scr_AddInt(ent->s.number, SCRIPTINSTANCE_SERVER);
}

// The name in parameter 0 serves the error text, while the index in parameter 1 decides. Index 3
// passes and the script gets 1; index 0 is refused.
void Test_VerifyWeapon()
{
    Scr_VerifyWeaponIndex(Scr_GetInt(1, SCRIPTINSTANCE_SERVER), Scr_GetString(0, SCRIPTINSTANCE_SERVER));
    Scr_AddInt(1, SCRIPTINSTANCE_SERVER);
}

// A null pointer must reach the script as undefined instead of being read as a vector.
// Test_OptionalEntity asks the same of entities.
void Test_OptionalVector()
{
    const float v[3] = {1, 2, 3};
    GScr_AddVector(Scr_GetInt(0, SCRIPTINSTANCE_SERVER) ? v : nullptr);
}

void Test_OptionalEntity()
{
    GScr_AddEntity(Scr_GetInt(0, SCRIPTINSTANCE_SERVER) ? &g_entities[0] : nullptr);
}

// Only playernumber is answered here. Any other name goes on to Scr_GetMethod, so scripts in this
// test can still use the game's own methods.
BuiltinMethod Test_GetMethod(scriptInstance_t, const char** pName, int* type)
{
    if (!std::strcmp(*pName, "playernumber"))
    {
        *type = 0;
        return Test_PlayerNumber;
    }
    return Scr_GetMethod(pName, type);
}

class GScrEntityRefTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        // The builtins and the method hook have to be in place before LoadLevel, since the
        // script's calls are looked up by these names.
        GScrTest_Builtins().push_back({"verifyweapon", Test_VerifyWeapon});
        GScrTest_Builtins().push_back({"optionalvector", Test_OptionalVector});
        GScrTest_Builtins().push_back({"optionalentity", Test_OptionalEntity});
        g_scrTestGetMethod = Test_GetMethod;
        g_entities[0].client = &client_;
    }

    void TearDown() override
    {
        // The hook is global, so it is cleared to keep later tests from resolving methods through
        // this file.
        g_scrTestGetMethod = nullptr;
        GameScriptTest::TearDown();
    }
};

TEST_F(GScrEntityRefTest, ReferencesRefuseWhatTheyDoNotName)
{
    gentity_s* spot = Spawn("script_origin", "spot");
    gentity_s* unnamed = Spawn("script_model");
    // The message prints whole numbers rounded to the nearest, so 10.4 and -2.6 must appear as 10
    // and -3.
    float origin[3] = {10.4f, -2.6f, 0};
    G_SetOrigin(spot, origin);
    const std::vector<int> handles = LoadLevel("f0() { record(self playernumber()); }\n"
                                               "f1() { hud(0) playernumber(); }\n"
                                               "f2() { record(verifyweapon(\"rifle\", 3)); }\n"
                                               "f3() { verifyweapon(\"NONE\", 0); }\n"
                                               "f4() { verifyweapon(\"mp40\", 0); }\n"
                                               "f5() { record(optionalvector(1), optionalvector(0)); }\n"
                                               "f6() { record(optionalentity(1), optionalentity(0)); }\n",
                                               {"f0", "f1", "f2", "f3", "f4", "f5", "f6"});
    struct Case
    {
        size_t run;
        gentity_s* self;
        std::vector<std::string> log; // a failed reference leaves undefined and the thread goes on
        std::string printed;          // the whole error text, when one is raised
    };
    // Index 0 gives two different messages. The name "NONE" is called not valid, whereas any other
    // name, such as "mp40", gets the hint about precaching. An entity without a targetname is
    // printed as <undefined> rather than failing a second time.
    const Case cases[] = {
        {0, &g_entities[0], {"0"}, ""},
        {0,
         spot,
         {"undefined"},
         "only valid on players; called on entity " + std::to_string(spot->s.number) +
             " at 10 -3 0 classname script_origin targetname spot\n"},
        {0, unnamed, {"undefined"}, "targetname <undefined>\n"},
        {1, &g_entities[0], {}, "not an entity"},
        {2, &g_entities[0], {"1"}, ""},
        {3, &g_entities[0], {}, "Weapon name \"NONE\" is not valid.\n"},
        {4,
         &g_entities[0],
         {},
         "Unknown weapon name \"mp40\": script may need to call PreCacheItem(\"mp40\") during level init.\n"},
        {5, &g_entities[0], {"(1, 2, 3) undefined"}, ""},
        {6, &g_entities[0], {"ent 0 undefined"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.run);
        Scr_TestLog().clear();
        ClearPrintHistory();
        RunOn(c.self, handles[c.run]);
        EXPECT_EQ(Scr_TestLog(), c.log);
        // The text is searched for in the console output, so the count is checked too: exactly one
        // error where text is expected, and none otherwise.
        EXPECT_EQ(RuntimeErrors().size(), c.printed.empty() ? 0u : 1u);
        if (!c.printed.empty())
        {
            EXPECT_NE(PrintHistory().find(c.printed), std::string::npos) << PrintHistory();
        }
    }
}
} // namespace
