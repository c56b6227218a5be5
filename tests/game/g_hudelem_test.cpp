// HUD elements: the pool, the script fields and methods, and what each client's player state receives.
#include "g_script_fixture.h"

#include "game/g_client.h"
#include "game/g_configstring_index.h"
#include "game/g_frame_services.h"
#include "game/g_hudelem.h"
#include "game_script/scr_const.h"
#include "server/server.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Exercises the HUD-element pool from script calls down to the entries a client receives. Run
// compiles a level script and runs its main on the player, entity 0; the tests then read
// g_hudelems, the script log, the runtime errors and the console. HudElem_UpdateClient copies pool
// slots into the client's player state, which Shown reduces to x values. The pool, the
// scr_const.death string and the level time are shared globals, so SetUp and TearDown clear the
// pool, and tests that depend on time count from a level time of 1000.
class HudElemTest : public GameScriptTest
{
  protected:
    // The materials are registered while level.initializing is raised, and the flag is lowered
    // again before a script runs. The scripts below can then name clock, white and arrow as
    // materials that are already known.
    void SetUp() override
    {
        GameScriptTest::SetUp();
        std::memset(g_hudelems, 0, sizeof(g_hudelems));
        scr_const.death = static_cast<unsigned short>(SL_GetString("death", 0, SV));
        level.initializing = 1;
        for (const char* material : {"clock", "white", "arrow"})
            G_MaterialIndex(material);
        level.initializing = 0;
    }

    // The string reference is given back before the base class tears down, since the release still
    // needs the script strings that the base fixture works with.
    void TearDown() override
    {
        std::memset(g_hudelems, 0, sizeof(g_hudelems));
        SL_RemoveRefToString(SV, scr_const.death);
        scr_const.death = 0;
        GameScriptTest::TearDown();
    }

    // Runs main of the text on the player with the HUD-element fields declared; the log and errors start
    // empty.
    // Returns the handles of the further functions named.
    std::vector<int> Run(const std::string& text, std::vector<std::string> later = {})
    {
        // main goes to the front, so handles[0] is always the function run here. It is erased
        // again before returning, so index 0 of the result is the first name the caller passed.
        later.insert(later.begin(), "main");
        std::vector<int> handles = LoadLevel(text, later, [] { GScr_AddFieldsForHudElems(); });
        // Clearing comes after LoadLevel so that messages from loading cannot mix with what main
        // logs or prints.
        Scr_TestLog().clear();
        ClearPrintHistory();
        RunOn(&g_entities[0], handles[0]);
        handles.erase(handles.begin());
        return handles;
    }

    // Marks slots used for the client (1,023: every client) with their slot index as x.
    static void Use(int first, int count, int clientNum)
    {
        // Storing the slot index in x lets Shown tell which pool slot ended up in which entry of
        // the client.
        for (int i = first; i < first + count; ++i)
        {
            g_hudelems[i].elem.type = HE_TYPE_TEXT;
            g_hudelems[i].elem.x = static_cast<float>(i);
            g_hudelems[i].clientNum = clientNum;
        }
    }

    static std::vector<float> Shown(const gclient_s& client)
    {
        // A free entry becomes -1, which no slot index can be, so the position in the list remains
        // the position in the client's array.
        std::vector<float> xs;
        for (const hudelem_s& e : client.ps.hud)
            xs.push_back(e.type == HE_TYPE_FREE ? -1.0f : e.x);
        return xs;
    }
};

TEST_F(HudElemTest, TheFirstFreeSlotIsTakenWithTheDefaultsUntilThePoolIsFull)
{
    // Slot 0 counts as taken because of its type alone. Slot 1 stays free but holds leftovers, so
    // the checks below show which fields HudElem_Alloc resets and that offscreenMaterialIdx is not
    // among them.
    g_hudelems[0].elem.type = HE_TYPE_VALUE;
    g_hudelems[1].elem.value = 7.0f;
    g_hudelems[1].elem.color = {1, 2, 3, 4};
    g_hudelems[1].elem.offscreenMaterialIdx = 9;
    game_hudelem_s* hud = HudElem_Alloc(0);
    ASSERT_EQ(hud, &g_hudelems[1]);
    EXPECT_EQ(hud->clientNum, 0);
    EXPECT_EQ(hud->elem.type, HE_TYPE_TEXT);
    // 1023 stands for no target entity; cleartargetent leaves the same number.
    EXPECT_EQ(hud->elem.targetEntNum, 1023);
    EXPECT_EQ(hud->elem.fontScale, 1.0f);
    EXPECT_EQ(hud->elem.value, 0.0f);
    EXPECT_EQ(hud->elem.color.r, 255);
    EXPECT_EQ(hud->elem.color.a, 255);
    EXPECT_EQ(hud->elem.offscreenMaterialIdx, 9) << "only the waypoint method sets it";

    for (int i = 2; i < MAX_GAME_HUDELEMS; ++i)
        ASSERT_EQ(HudElem_Alloc(HUDELEM_ALL_CLIENTS), &g_hudelems[i]);
    // A full pool is reported as null, not as an error. It is the script function that turns the
    // null into "out of hudelems".
    EXPECT_EQ(HudElem_Alloc(HUDELEM_ALL_CLIENTS), nullptr);
    Run("main() { h = newhudelem(); }");
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>({"out of hudelems"}));
}

TEST_F(HudElemTest, AClientSeesItsOwnAndEveryonesElementsInSlotOrderUpToThirtyOne)
{
    // Slots 0 to 4 belong to everyone, 5 to 9 to client 3 and 10 to 44 to client 0, so 40 elements
    // compete for the client's 31 entries.
    Use(0, 5, HUDELEM_ALL_CLIENTS);
    Use(5, 5, 3); // another client's
    Use(10, 35, 0);
    HudElem_UpdateClient(&client_, 0, 1);
    EXPECT_EQ(client_.ps.hud[0].type, HE_TYPE_FREE) << "only bit 2 copies";

    HudElem_UpdateClient(&client_, 0, 3);
    // The five shared slots come first, followed by 10 to 35, which makes 5 + 26 = 31. Slots 36 to
    // 44 no longer fit and are dropped.
    std::vector<float> expected;
    for (int i = 0; i < 5; ++i)
        expected.push_back(static_cast<float>(i));
    for (int i = 10; i < 36; ++i)
        expected.push_back(static_cast<float>(i));
    EXPECT_EQ(Shown(client_), expected);
}

TEST_F(HudElemTest, EntriesAfterTheLastCopiedAreClearedUpToTheFirstFreeOne)
{
    // The first update fills entries 0 to 9 and leaves entry 10 free, which is where the later
    // clearing has to stop.
    Use(0, 10, 0);
    HudElem_UpdateClient(&client_, 0, 2);
    client_.ps.hud[11].type = HE_TYPE_VALUE; // beyond the free entry 10: the client never reads it
    client_.ps.hud[11].x = 99.0f;
    // With slots 4 to 9 freed, the second update copies four elements and then clears entries 4 to
    // 9. It meets the free entry 10 and ends there, so the planted 99 in entry 11 survives.
    for (int i = 4; i < 10; ++i)
        g_hudelems[i].elem.type = HE_TYPE_FREE;
    HudElem_UpdateClient(&client_, 0, 2);
    std::vector<float> expected = {0, 1, 2, 3};
    expected.resize(MAX_HUDELEMS_TOTAL, -1.0f);
    expected[11] = 99.0f;
    EXPECT_EQ(Shown(client_), expected);
    EXPECT_EQ(client_.ps.hud[5].x, 0.0f) << "cleared entries are zeroed whole";
}

TEST_F(HudElemTest, ADisconnectFreesOnlyTheClientsElementsAndDestroyAllEmptiesThePool)
{
    // Slots 0 and 1 are the leaving client's own, 2 and 3 are everyone's and 4 is client 5's. Only
    // the first two may go on the disconnect.
    Use(0, 2, 0);
    Use(2, 2, HUDELEM_ALL_CLIENTS);
    Use(4, 1, 5);
    HudElem_ClientDisconnect(&g_entities[0]);
    EXPECT_EQ(g_hudelems[0].elem.type, HE_TYPE_FREE);
    EXPECT_EQ(g_hudelems[1].elem.type, HE_TYPE_FREE);
    EXPECT_EQ(g_hudelems[2].elem.type, HE_TYPE_TEXT);
    EXPECT_EQ(g_hudelems[4].elem.type, HE_TYPE_TEXT);
    HudElem_DestroyAll();
    EXPECT_EQ(g_hudelems[2].elem.type, HE_TYPE_FREE);
    EXPECT_EQ(g_hudelems[4].elem.type, HE_TYPE_FREE);
    // Slot 4 had client 5 and slot 2 had x 2, so zeros here show that the slots are wiped and not
    // merely marked free.
    EXPECT_EQ(g_hudelems[4].clientNum, 0);
    EXPECT_EQ(g_hudelems[2].elem.x, 0.0f);
}

TEST_F(HudElemTest, CreatorsOwnTheElementByClientAndRefuseOtherEntities)
{
    Spawn("script_origin", "box");
    // The two failing calls run in threads of their own, so that main gets past the first error
    // and the second is recorded too.
    Run("main()\n"
        "{\n"
        "  a = newhudelem(); b = newclienthudelem(self); record(a, b);\n"
        "  thread notclient(getent(\"box\", \"targetname\"));\n"
        "  thread debug();\n"
        "}\n"
        "notclient(e) { c = newclienthudelem(e); }\n"
        "debug() { d = newdebughudelem(); }\n");
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"hud 0 hud 1"}));
    EXPECT_EQ(g_hudelems[0].clientNum, HUDELEM_ALL_CLIENTS);
    EXPECT_EQ(g_hudelems[1].clientNum, 0);
    EXPECT_EQ(RuntimeErrors(),
              std::vector<std::string>({"not a client", "Debug hudelems are not built into this exe"}));
}

TEST_F(HudElemTest, EnumFieldsStoreTheirBitsAndReadBackTheirNames)
{
    // "RIGHT" and "Middle" are accepted in any case and read back in lower case. "middle" is a
    // name for vertalign but not for horzalign, so the last assignment is refused.
    Run("main()\n"
        "{\n"
        "  h = newhudelem();\n"
        "  h.aligny = \"bottom\"; h.alignx = \"RIGHT\"; h.horzalign = \"center_safearea\";\n"
        "  h.vertalign = \"Middle\"; h.font = \"objective\";\n"
        "  record(h.alignx, h.aligny, h.horzalign, h.vertalign, h.font);\n"
        "  h.horzalign = \"middle\";\n"
        "}\n");
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"right bottom center_safearea middle objective"}));
    // The vertical value sits in the low two bits and the horizontal one above them: bottom is 2
    // and right is 2, giving 10.
    EXPECT_EQ(g_hudelems[0].elem.alignOrg, (2 << 2) | 2);
    // The stored number is the name's place in the printed list counted from 0. center_safearea is
    // 7 there, so with middle as 2 the field holds 7 * 8 + 2 = 58.
    EXPECT_EQ(g_hudelems[0].elem.alignScreen, (7 << 3) | 2);
    EXPECT_EQ(g_hudelems[0].elem.font, 3);
    const std::string printed = PrintHistory();
    EXPECT_NE(
        printed.find("\"middle\" is not a valid value for hudelem field \"horzalign\"\nShould be one of: "
                     "subleft left center right fullscreen noscale alignto640 center_safearea"),
        std::string::npos)
        << printed;
    EXPECT_EQ(g_hudelems[0].elem.alignScreen, (7 << 3) | 2) << "a refused name changes nothing";
}

TEST_F(HudElemTest, ColoursAlphasFlagsAndFontScaleKeepTheirRules)
{
    // Components are held to 0 through 1 and rounded to a byte: 2 becomes 255, -1 becomes 0, 0.5
    // becomes 128 and alpha 0.25 becomes 64. Reading divides by 255 again, which is why the log
    // shows 0.501961 and 0.25098 and not the values assigned.
    Run("main()\n"
        "{\n"
        "  h = newhudelem();\n"
        "  h.alpha = 0.25; h.color = (2, -1, 0.5); h.glowcolor = (0, 1, 0); h.glowalpha = 3;\n"
        "  h.hidewhendead = 1; h.foreground = 1; h.foreground = 0; h.fontstyle3d = \"shadowedmore\";\n"
        "  h.x = 12.5; h.fontscale = 1.5;\n"
        "  record(h.color, h.alpha, h.glowalpha, h.hidewhendead, h.foreground, h.fontstyle3d, h.x);\n"
        "  thread badscale(h);\n"
        "  h.fontstyle3d = \"shadowed\"; record(h.fontstyle3d);\n"
        "  h.fontstyle3d = \"bold\";\n"
        "}\n"
        "badscale(h) { h.fontscale = 0; }\n");
    const hudelem_s& e = g_hudelems[0].elem;
    EXPECT_EQ(e.color.r, 255);
    EXPECT_EQ(e.color.g, 0);
    EXPECT_EQ(e.color.b, 128);
    EXPECT_EQ(e.color.a, 64) << "the colour keeps the alpha";
    EXPECT_EQ(e.glowColor.g, 255);
    EXPECT_EQ(e.glowColor.a, 255);
    EXPECT_EQ(e.fontScale, 1.5f);
    // What remains comes from hidewhendead and from "shadowed", the last style accepted. The
    // foreground flag was switched off again and "bold" changed nothing.
    EXPECT_EQ(e.flags, 0x2 | 0x8);
    EXPECT_EQ(Scr_TestLog(),
              std::vector<std::string>({"(1, 0, 0.501961) 0.25098 1 1 0 shadowedmore 12.5", "shadowed"}));
    EXPECT_EQ(
        RuntimeErrors(),
        std::vector<std::string>({"font scale was 0; should be > 0",
                                  "unknown text style 'bold', should be normal, shadowed, or shadowedmore"}));
}

TEST_F(HudElemTest, TimersTakeLevelTimeAndTheirSignRules)
{
    // The level time is 1000. The countdown of 0.0005 seconds is half a millisecond and rounds up
    // to 1, so it ends at 1001. settimerup takes -5 as a start five seconds ago, while
    // settenthstimerup refuses -1. setclockup lets its -1 pass and complains about the duration of
    // 0.
    Run("main()\n"
        "{\n"
        "  a = newhudelem(); a settimer(0.0005);\n"
        "  b = newhudelem(); b settimerup(-5);\n"
        "  c = newhudelem(); c settenthstimer(2);\n"
        "  d = newhudelem(); d setclock(3, 60, \"clock\", 8, 16);\n"
        "  thread bad(newhudelem());\n"
        "  thread badup(newhudelem());\n"
        "  thread badclock(newhudelem());\n"
        "  thread usage(newhudelem());\n"
        "}\n"
        "bad(h) { h settimer(0); }\n"
        "badup(h) { h settenthstimerup(-1); }\n"
        "badclock(h) { h setclockup(-1, 0, \"clock\"); }\n"
        "usage(h) { h setclock(1, 2); }\n");
    EXPECT_EQ(g_hudelems[0].elem.type, HE_TYPE_TIMER_DOWN);
    EXPECT_EQ(g_hudelems[0].elem.time, 1001);
    EXPECT_EQ(g_hudelems[1].elem.type, HE_TYPE_TIMER_UP);
    EXPECT_EQ(g_hudelems[1].elem.time, 1000 - 5000);
    EXPECT_EQ(g_hudelems[2].elem.type, HE_TYPE_TENTHS_TIMER_DOWN);
    EXPECT_EQ(g_hudelems[2].elem.time, 3000);
    const hudelem_s& clock = g_hudelems[3].elem;
    EXPECT_EQ(clock.type, HE_TYPE_CLOCK_DOWN);
    EXPECT_EQ(clock.time, 4000);
    // The time argument is turned into a point on the level clock, 1000 + 3000, but the duration
    // stays a plain length in milliseconds.
    EXPECT_EQ(clock.duration, 60000);
    EXPECT_EQ(clock.width, 8);
    EXPECT_EQ(clock.height, 16);
    EXPECT_NE(clock.materialIndex, 0);
    EXPECT_EQ(g_hudelems[4].elem.type, HE_TYPE_TEXT) << "a refused timer changes nothing";
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>({"time 0 should be > 0", "time -1 should be > 0",
                                                         "duration 0 should be > 0", "USAGE"}));
    EXPECT_NE(PrintHistory().find("USAGE: <hudelem> setClock(time_in_seconds, total_clock_time_in_seconds, "
                                  "shadername[, width, height]);\n"),
              std::string::npos);
}

// A timer or clock longer than an int of milliseconds runs as long as the clock has left; it is not taken
// for a time at or below 0.
TEST_F(HudElemTest, ATimerLongerThanTheClockEndsAtItsLastReading)
{
    // 3,000,000 seconds are 3,000,000,000 milliseconds, more than the 2,147,483,647 an int holds.
    // Wrapped round, the value would be negative and be refused as a time below 0.
    Run("main()\n"
        "{\n"
        "  a = newhudelem(); a settimer(3000000);\n"
        "  b = newhudelem(); b setclock(3000000, 3000000, \"clock\");\n"
        "  c = newhudelem(); c settimerup(-3000000);\n"
        "}\n");
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    EXPECT_EQ(g_hudelems[0].elem.type, HE_TYPE_TIMER_DOWN);
    EXPECT_EQ(g_hudelems[0].elem.time, INT_MAX);
    EXPECT_EQ(g_hudelems[1].elem.type, HE_TYPE_CLOCK_DOWN);
    EXPECT_EQ(g_hudelems[1].elem.time, INT_MAX);
    EXPECT_EQ(g_hudelems[1].elem.duration, INT_MAX);
    // An up timer that long ago started at the range's end of milliseconds before the level's time.
    EXPECT_EQ(g_hudelems[2].elem.type, HE_TYPE_TIMER_UP);
    // The offset is held at INT_MIN before the level time is added, so the sum is 1000 above the
    // bottom of the range and does not overflow.
    EXPECT_EQ(g_hudelems[2].elem.time, INT_MIN + level.time);
}

TEST_F(HudElemTest, ChangesOverTimeStartAtLevelTimeFromWhatIsShownNow)
{
    // Each change method saves the current state as its starting point, so the order of statements
    // matters: x is 10 when moveovertime runs and becomes the starting value, and the 30 assigned
    // afterwards is the goal. A limit of 60 seconds applies, with scaleovertime at exactly 60
    // accepted and fadeovertime at 60.001 refused.
    const std::vector<int> refade =
        Run("main()\n"
            "{\n"
            "  h = newhudelem();\n"
            "  h.x = 10; h.y = 20; h.alignx = \"center\"; h setshader(\"white\", 4, 6);\n"
            "  h fadeovertime(1); h.alpha = 0;\n"
            "  h moveovertime(0.0004); h.x = 30;\n"
            "  h scaleovertime(60, 40, 50);\n"
            "  h changefontscaleovertime(2); h.fontscale = 3;\n"
            "  thread toolong(h);\n"
            "  thread zero(h);\n"
            "  thread usage(h);\n"
            "}\n"
            "toolong(h) { h fadeovertime(60.001); }\n"
            "zero(h) { h changefontscaleovertime(0); }\n"
            "usage(h) { h scaleovertime(1, 2); }\n"
            "refade() { hud(0) fadeovertime(1); }\n",
            {"refade"});
    hudelem_s& e = g_hudelems[0].elem;
    EXPECT_EQ(e.type, HE_TYPE_MATERIAL);
    EXPECT_EQ(e.fadeStartTime, 1000);
    EXPECT_EQ(e.fadeTime, 1000);
    EXPECT_EQ(e.fromColor.a, 255);
    // 0.0004 seconds are 0.4 milliseconds and round to 0.
    EXPECT_EQ(e.moveTime, 0) << "to the nearest millisecond";
    EXPECT_EQ(e.fromX, 10.0f);
    EXPECT_EQ(e.fromY, 20.0f);
    EXPECT_EQ(e.fromAlignOrg, 1 << 2);
    EXPECT_EQ(e.x, 30.0f);
    EXPECT_EQ(e.scaleTime, 60000);
    EXPECT_EQ(e.fromWidth, 4);
    EXPECT_EQ(e.fromHeight, 6);
    EXPECT_EQ(e.width, 40);
    EXPECT_EQ(e.height, 50);
    EXPECT_EQ(e.fromFontScale, 1.0f);
    EXPECT_EQ(e.fontScaleTime, 2000);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>({"fade time 60.001 > 60", "scale time 0 <= 0",
                                                         "hudelem scaleOverTime(time_in_seconds, new_width, "
                                                         "new_height)"}));

    // Halfway through the fade a new fade starts from the colour shown then.
    level.time = 1500;
    // The fade runs from alpha 255 at 1000 to 0 at 2000, so at 1500 about 127.5 is shown. The
    // tolerance of 1 leaves the rounding open.
    RunOn(&g_entities[0], refade[0]);
    EXPECT_NEAR(e.fromColor.a, 128, 1);
    EXPECT_EQ(e.fadeStartTime, 1500);
}

TEST_F(HudElemTest, TypeMethodsClearTheTypeSettingsButWaypointsAndDamageIndicatorsKeepTheirs)
{
    // The clock leaves a duration of 60000 on both h and v. setwaypoint keeps it, while setvalue
    // clears it to 0.
    const std::vector<int> shader =
        Run("main()\n"
            "{\n"
            "  h = newhudelem(); h setclock(3, 60, \"clock\"); h setwaypoint(7, \"arrow\");\n"
            "  v = newhudelem(); v setclock(3, 60, \"clock\"); v setvalue(2.5);\n"
            "  d = newhudelem(); d settimer(3);\n"
            "  e = newhudelem(); e settargetent(self); f = newhudelem(); f settargetent(self); f "
            "cleartargetent();\n"
            "  thread usage(d);\n"
            "  thread negative(d);\n"
            "}\n"
            "usage(h) { h setshader(\"white\", 4); }\n"
            "negative(h) { h setshader(\"white\", 4, -2); }\n"
            "damage() { hud(2) setshader(\"white\", 4, 5); }\n",
            {"damage"});
    EXPECT_EQ(g_hudelems[0].elem.type, HE_TYPE_WAYPOINT);
    EXPECT_EQ(g_hudelems[0].elem.value, 7.0f);
    EXPECT_EQ(g_hudelems[0].elem.duration, 60000) << "the waypoint keeps the type settings";
    EXPECT_NE(g_hudelems[0].elem.offscreenMaterialIdx, 0);
    EXPECT_EQ(g_hudelems[1].elem.type, HE_TYPE_VALUE);
    EXPECT_EQ(g_hudelems[1].elem.value, 2.5f);
    EXPECT_EQ(g_hudelems[1].elem.duration, 0);
    EXPECT_EQ(g_hudelems[3].elem.targetEntNum, 0);
    EXPECT_EQ(g_hudelems[4].elem.targetEntNum, 1023);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>({"USAGE", "height -2 < 0"}));

    EXPECT_NE(PrintHistory().find(
                  "USAGE: <hudelem> setShader(\"materialname\"[, optional_width, optional_height]);"),
              std::string::npos);
    // The type is planted directly on slot 2, which still holds the end time of its timer.
    // setshader must clear that time and take the new size, yet leave the type alone.
    g_hudelems[2].elem.type = HE_TYPE_DAMAGE_INDICATOR;
    RunOn(&g_entities[0], shader[0]);
    EXPECT_EQ(g_hudelems[2].elem.type, HE_TYPE_DAMAGE_INDICATOR);
    EXPECT_EQ(g_hudelems[2].elem.time, 0) << "the type settings were cleared";
    EXPECT_EQ(g_hudelems[2].elem.width, 4);
    EXPECT_EQ(g_hudelems[2].elem.height, 5);
}

TEST_F(HudElemTest, PulseSoundIdsRunOneToThirtyOneAndArgumentsMustBePositive)
{
    // From a counter at 0, the 32 calls hand out 1 to 31 and then 1 again, so 0 is never given as
    // an id.
    client_.ps.hudElemLastAssignedSoundID = 0;
    Run("main()\n"
        "{\n"
        "  h = newhudelem();\n"
        "  for (i = 0; i < 32; i++) h setpulsefx(40, 2000, 500);\n"
        "  thread zero(h);\n"
        "  thread usage(h);\n"
        "}\n"
        "zero(h) { h setpulsefx(40, 0, 500); }\n"
        "usage(h) { h setpulsefx(40); }\n");
    const hudelem_s& e = g_hudelems[0].elem;
    EXPECT_EQ(e.soundID, 1) << "after 31 comes 1";
    EXPECT_EQ(client_.ps.hudElemLastAssignedSoundID, 1);
    EXPECT_EQ(e.fxBirthTime, 1000);
    EXPECT_EQ(e.fxLetterTime, 40);
    // The decay start is stored as passed, relative to fxBirthTime, and not added to the level
    // time.
    EXPECT_EQ(e.fxDecayStartTime, 2000);
    EXPECT_EQ(e.fxDecayDuration, 500);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>({"Time (0) must be greater than zero.", "USAGE"}));
    EXPECT_NE(PrintHistory().find("USAGE: <hudelem> SetPulseFX( <speed>, <decayStart>, <decayDuration> );\n"),
              std::string::npos);
}

TEST_F(HudElemTest, TextsAreLocalizedAndClearingAfterThemEmptiesTheLaterStrings)
{
    // The arguments of settext are joined into one localized string in which each part has its own
    // \x15 mark.
    const std::vector<int> f = Run("main() { h = newhudelem(); h settext(\"1\", 2); h.label = \"3\"; }\n"
                                   "clear() { hud(0) clearalltextafterhudelem(); hud(1) "
                                   "clearalltextafterhudelem(); thread none(); }\n"
                                   "none() { h = newhudelem(); h clearalltextafterhudelem(); }\n",
                                   {"clear"});
    const hudelem_s& e = g_hudelems[0].elem;
    EXPECT_EQ(e.type, HE_TYPE_TEXT);
    ASSERT_GT(e.text, 0);
    // The label has to be stored after the text, because the method under test empties the strings
    // that follow the element's text.
    ASSERT_GT(e.label, e.text);
    char text[64];
    SV_GetConfigstring(CS_LOCALIZED_STRINGS + e.label, text, sizeof(text));
    EXPECT_STREQ(text, "\x15"
                       "3");

    const int later = G_LocalizedStringIndex("4");
    // Planting 1022 gives hud(1) a text index far beyond the strings registered here, without
    // registering those in between.
    g_hudelems[1].elem.type = HE_TYPE_TEXT;
    g_hudelems[1].elem.text = 1022;
    ClearPrintHistory();
    RunOn(&g_entities[0], f[0]);
    SV_GetConfigstring(CS_LOCALIZED_STRINGS + e.text, text, sizeof(text));
    EXPECT_STREQ(text, "\x15"
                       "1\x15"
                       "2");
    // The element's own text was checked above and stays. The label and the string registered
    // after it are the later ones, and both must be empty.
    for (int index : {e.label, later})
    {
        SV_GetConfigstring(CS_LOCALIZED_STRINGS + index, text, sizeof(text));
        EXPECT_STREQ(text, "");
    }
    EXPECT_EQ(RuntimeErrors(),
              std::vector<std::string>({"Hud elem doesn't reference any text.  Make sure to call "
                                        "setText before using clearAllTextAfterHudElem."}));
}

TEST_F(HudElemTest, MethodsRefuseObjectsThatAreNoHudElementsAndDestroyFreesTheSlot)
{
    // destroy leaves h referring to a removed entity, and the next newhudelem takes slot 0 again.
    // reset puts back the defaults, x 0 and font scale 1. The player is an entity but no HUD
    // element, so settext on it is refused.
    Run("main()\n"
        "{\n"
        "  h = newhudelem(); h destroy(); record(h);\n"
        "  h = newhudelem(); h.x = 5; h reset(); record(h.x, h.fontscale);\n"
        "  self settext(\"1\");\n"
        "}\n");
    EXPECT_EQ(g_hudelems[0].elem.type, HE_TYPE_TEXT) << "the freed slot was taken again";
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"removed entity", "0 1"}));
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>({"not a hud element"}));
}
} // namespace
