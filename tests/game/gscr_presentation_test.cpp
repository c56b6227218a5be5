// Presentation builtins: a player's view commands, splashes, screen shakes, movies, compass friendlies,
// depth in water, the bad-place switch and the persistent profile values.
#include "gscr_call_fixture.h"

#include "bgame/bg_public.h"
#include "client/client.h"
#include "render/r_cinematic.h"
#include "render/render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Starts each test from the same game state. The dvars, the level fields and the cinematic state
// are globals that outlive a test, so whatever one test's script changed has to be set back before
// the next one runs.
class GScrPresentationTest : public GScrCallTest
{
  protected:
    void SetUp() override
    {
        // The base set-up goes first because it makes the registry that the registration below
        // fills.
        GScrCallTest::SetUp();
        // The registry is new for each test: the pointers an earlier test's registration left would name
        // slots this test's other variables hold.
        CL_RegisterMissionGlobals();
        R_Cinematic_ResetForTest();
        Dvar_SetInt(g_reloading, 0);
        // At 0 this dvar leaves a script's own exit time alone; a positive value would replace it,
        // as the 0.5 row of the cinematic test shows.
        Dvar_SetFloat(g_changelevel_time, 0.0f);
        Dvar_SetBool(g_earthquakeEnable, true);
        level.changelevel = level.exitTime = level.bMissionSuccess = 0;
        level.cinematic[0] = 0;
    }

    void TearDown() override
    {
        // SetUp's 0 is meant for these tests alone, so the dvar goes back to 4 for the tests of
        // other fixtures.
        Dvar_SetFloat(g_changelevel_time, 4.0f);
        GScrCallTest::TearDown();
    }
};

// Each row runs one call on the player or on a script model, then compares the error raised and
// the whole list of commands sent, so an extra command fails the row as much as a missing one.
TEST_F(GScrPresentationTest, ViewMethodsSendTheirCommandToThePlayerOnly)
{
    struct Case
    {
        const char* call;
        bool onModel; // called on a script model
        // Stays empty for a refused call: an error must also mean that no command went out.
        std::vector<std::string> sent;
        const char* error;
    };
    // Times are given in seconds and sent as whole milliseconds, cut and not rounded: 0.0019 s is
    // 1.9 ms and goes out as 1. Zero passes for the blur value and its time, although the message
    // asks for more than 0. The last setblur row has both a bad value and a bad entity and expects
    // the value's error, so the parameters are checked before the entity.
    const Case cases[] = {
        {"self setblur(0, 0);", false, {"A 0 0.000000 0 1"}, nullptr},
        {"self setblur(1.5, 0.0019);", false, {"A 1 1.500000 0 1"}, nullptr},
        {"self setblur(1, -1);", false, {}, "Time must be positive"},
        {"self setblur(-1, 1);", false, {}, "Blur value must be greater than 0"},
        {"self setblur(1, 1);", true, {}, "setblur() called on an invalid client entity.\n"},
        {"self setblur(-1, 1);", true, {}, "Blur value must be greater than 0"},
        {"self setdoublevision(2, 0.5);", false, {"4 500 2.000000"}, nullptr},
        {"self setdoublevision(2, -0.5);", false, {}, "Time must be positive"},
        {"self setdoublevision(-2, 0.5);", false, {}, "Double vision value must be greater than 0"},
        {"self setdoublevision(2, 0.5);",
         true,
         {},
         "setdoublevision() called on an invalid client entity.\n"},
        {"self setwaterdrops(40);", false, {"0 40"}, nullptr},
        {"self setwaterdrops(-1);", false, {}, "Count must be either zero, or a positive number"},
        {"self setwaterdrops(3);", true, {}, "setwaterdrops() called on an invalid client entity.\n"},
        {"self setburn(2.5);", false, {"W 2500"}, nullptr},
        {"self setburn(-0.001);", false, {}, "Time must be positive"},
        {"self setburn(1);", true, {}, "setburn() called on an invalid client entity.\n"},
    };
    // One body per row, in row order, so the index of a case is also the index that Run takes.
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    gentity_s* model = Spawn("script_model");
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.call) + (c.onModel ? " on a model" : ""));
        // Without an entity the body runs with the player as self; the model has no client, so the
        // same call must fail on it.
        Run(i, c.onModel ? model : nullptr);
        if (c.error)
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
        else
            EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        EXPECT_EQ(probe_.Replies(), c.sent);
    }
}

// The numbers given to Run below are positions in this list of bodies; a body put in the middle
// shifts all the later ones.
TEST_F(GScrPresentationTest, SplashesBadPlacesAndCompassFriendlies)
{
    Load({"waterplop((1, 2.345, -3), 4, 0.5);", "waterplop((1, 2, 3), 4);", "badplacesenable(0);",
          "badplacesenable(7);", "badplacesenable();", "drawcompassfriendlies(1);", "watersimenable(1, 2);",
          "record(self depthinwater());"});
    Run(0);
    // Coordinates and the last number are sent with two decimals, so 2.345 arrives as 2.35, while
    // the 4 is sent without decimals.
    EXPECT_EQ(probe_.Replies(), std::vector<std::string>{"$ 1.00 2.35 -3.00 4 0.50"});
    Run(1);
    EXPECT_TRUE(RaisedOnce("waterplop() called with wrong params.\n")) << PrintHistory();
    // The call with a parameter missing must send nothing, not a command with a default in the
    // gap.
    EXPECT_EQ(probe_.Replies(), std::vector<std::string>{});
    Run(2);
    EXPECT_FALSE(ai_enableBadPlaces->current.enabled);
    // 7 stands for any nonzero number: the switch is stored as a bool, so the value itself is not
    // kept.
    Run(3);
    EXPECT_TRUE(ai_enableBadPlaces->current.enabled);
    Run(4);
    EXPECT_TRUE(RaisedOnce("BadPlacesEnable() called with wrong params.\n")) << PrintHistory();
    Run(5);
    EXPECT_EQ(level.bDrawCompassFriendlies, 1);
    // Checks no more than that the call with two parameters is accepted without an error.
    Run(6);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    // A floor without water: no depth.
    Run(7);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
}

// Tests both edges of the two ranges: index 29 is taken while 30 and -1 are refused, and value 255
// is taken while 256 and -1 are refused. Wrong parameter counts have their own message, for the
// setter and the getter alike.
TEST_F(GScrPresentationTest, ProfileValuesKeepTheirRanges)
{
    struct Case
    {
        const char* call;
        const char* error;
        int value29; // missionGlobals[29] afterwards
        // Compared only in rows without an error, so the refused rows leave it null.
        const char* logged;
    };
    const Case cases[] = {
        {"setpersistentprofilevar(29, 255); record(getpersistentprofilevar(29));", nullptr, 255, "255"},
        {"setpersistentprofilevar(30, 1);",
         "SetPersistentProfileVar() called with wrong param range. Index must be 0 to "
         "MISSION_GLOBAL_MAX_DVARS.\n",
         0, nullptr},
        {"setpersistentprofilevar(-1, 1);",
         "SetPersistentProfileVar() called with wrong param range. Index must be 0 to "
         "MISSION_GLOBAL_MAX_DVARS.\n",
         0, nullptr},
        {"setpersistentprofilevar(29, 256);",
         "SetPersistentProfileVar() called with wrong param range. Value must be 0 to 255.\n", 0, nullptr},
        {"setpersistentprofilevar(29, -1);",
         "SetPersistentProfileVar() called with wrong param range. Value must be 0 to 255.\n", 0, nullptr},
        {"setpersistentprofilevar(29);", "SetPersistentProfileVar() called with wrong params.\n", 0, nullptr},
        {"getpersistentprofilevar(30);",
         "GetPersistentProfileVar() called with wrong param range. Index must be 0 to "
         "MISSION_GLOBAL_MAX_DVARS.\n",
         0, nullptr},
        {"getpersistentprofilevar(1, 2);", "GetPersistentProfileVar() called with wrong params.\n", 0,
         nullptr},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        // The first row stores 255 in this slot. Without the reset that value would still be there
        // in the later rows, which expect 0 as proof that a refused call wrote nothing.
        Dvar_SetInt(missionGlobals[29], 0);
        Run(i);
        if (c.error)
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
        else
            EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{c.logged});
        // Reads the dvar directly, so the setter is checked apart from the getter that the script
        // logged.
        EXPECT_EQ(missionGlobals[29]->current.integer, c.value29);
    }
}

// A call that is accepted sets the movie name, the level change and the mission success together;
// a refused or ignored one sets none of the three.
TEST_F(GScrPresentationTest, CinematicEndsTheLevelWithTheMovie)
{
    struct Case
    {
        const char* call;
        int reloading;
        float changelevelTime;
        const char* error;
        const char* movie; // "" when nothing changes
        // In milliseconds, and compared in the refused rows as well: -1 s is expected to leave
        // -1000, because the time is stored before its sign is checked.
        int exitTime;
    };
    // In the third row the script asks for 1.2 s but g_changelevel_time is 0.5, so the dvar wins
    // and 500 is expected. The row with reloading set to 1 is ignored without an error. Names with
    // a path or a space are refused before anything is stored.
    const Case cases[] = {
        {"cinematic(\"outro\");", 0, 0, nullptr, "outro", 0},
        {"cinematic(\"outro\", 1.2);", 0, 0, nullptr, "outro", 1200},
        {"cinematic(\"outro\", 1.2, 0);", 0, 0.5f, nullptr, "outro", 500},
        {"cinematic(\"outro\", -1);", 0, 0, "exitTime cannot be negative", "", -1000},
        {"cinematic(\"outro\");", 1, 0, nullptr, "", 0},
        {"cinematic(\"../outro\");", 0, 0, "cinematic name may hold only", "", 0},
        {"cinematic(\"out ro\");", 0, 0, "cinematic name may hold only", "", 0},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        // The rows share one level, so the fields an accepted row set to 1 must be cleared or the
        // next refused row would seem to have changed them.
        level.changelevel = level.exitTime = level.bMissionSuccess = 0;
        level.cinematic[0] = 0;
        Dvar_SetInt(g_reloading, c.reloading);
        Dvar_SetFloat(g_changelevel_time, c.changelevelTime);
        Run(i);
        if (c.error)
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
        else
            EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        // The expected movie name decides the other two flags as well, so a row cannot state a mix
        // of changed and unchanged.
        const bool changes = c.movie[0] != 0;
        EXPECT_STREQ(level.cinematic, c.movie);
        EXPECT_EQ(level.changelevel, changes ? 1 : 0);
        EXPECT_EQ(level.bMissionSuccess, changes ? 1 : 0);
        EXPECT_EQ(level.exitTime, c.exitTime);
    }
    // TearDown does not reset this dvar, so the test does it itself, whatever the last row left.
    Dvar_SetInt(g_reloading, 0);
}

// Each builtin queues the same movie and differs in the playback flags it passes on. A wrong
// parameter count or an unsafe name must leave the queue as it was.
TEST_F(GScrPresentationTest, InGameMoviesQueueWithTheirFlags)
{
    struct Case
    {
        const char* builtin;
        unsigned int flags;
        const char* countError;
    };
    // The two long loop variants contain the plain loop's 2: 0x1A is 2 plus 0x18, and 0x3A is 0x1A
    // plus 0x20.
    const Case cases[] = {
        {"cinematicingame", 0, "cinematicingame takes one parameter: cinematicingame(<cinematic name>)\n"},
        {"cinematicingamesync", 5,
         "cinematicingamesync takes one parameter: cinematicingamesync(<cinematic name>)\n"},
        {"cinematicingameloop", 2,
         "cinematicingameloop takes one parameter: cinematicingameloop(<cinematic name>)\n"},
        {"cinematicingameloopresident", 0x1A,
         "CinematicInGameLoopResident takes one parameter: CinematicInGameLoopResident(<cinematic name>)\n"},
        {"cinematicingameloopfromfastfile", 0x3A,
         "CinematicInGameLoopFromFastfile takes one parameter: CinematicInGameLoopFromFastfile(<cinematic "
         "name>)\n"},
    };
    std::vector<std::string> bodies;
    // Three bodies per builtin: builtin i has its good call at 3i, the call with one parameter too
    // many at 3i + 1 and the unsafe name at 3i + 2. The two stop bodies follow at 15 and 16.
    for (const Case& c : cases)
    {
        bodies.push_back(std::string(c.builtin) + "(\"intro\");");
        bodies.push_back(std::string(c.builtin) + "(\"intro\", 1);");
        bodies.push_back(std::string(c.builtin) + "(\"a;quit\");");
    }
    bodies.push_back("stopcinematicingame();");
    bodies.push_back("stopcinematicingame(1);");
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.builtin);
        // Fills the queue with a name and flags that no row expects. Otherwise the flags 0 of
        // cinematicingame could pass without the call having written them.
        R_Cinematic_SetNextPlayback("before", 99);
        Run(3 * i);
        EXPECT_STREQ(cinematicGlob.nextCinematicName, "intro");
        EXPECT_EQ(cinematicGlob.nextCinematicPlaybackFlags, c.flags);
        // Queued again because the good call replaced it; both refused calls below must leave this
        // name standing.
        R_Cinematic_SetNextPlayback("before", 99);
        Run(3 * i + 1);
        EXPECT_TRUE(RaisedOnce(c.countError)) << PrintHistory();
        Run(3 * i + 2);
        EXPECT_TRUE(RaisedOnce("cinematic name may hold only")) << PrintHistory();
        EXPECT_STREQ(cinematicGlob.nextCinematicName, "before");
    }
    // A stop asks for no movie.
    R_Cinematic_StartPlayback("playing", 0, 1.0f);
    Run(3 * std::size(cases));
    EXPECT_STREQ(cinematicGlob.nextCinematicName, "");
    EXPECT_EQ(cinematicGlob.nextCinematicPlaybackFlags, 0u);
    EXPECT_STREQ(R_Cinematic_GetCurrentCinematicName(), "");
    // The stop above ended the movie, so another is started to show that a stop with a parameter
    // is refused and leaves it playing.
    R_Cinematic_StartPlayback("playing", 0, 1.0f);
    Run(3 * std::size(cases) + 1);
    EXPECT_TRUE(RaisedOnce("stopcinematicingame takes no parameters: stopcinematicingame()\n"))
        << PrintHistory();
    EXPECT_STREQ(R_Cinematic_GetCurrentCinematicName(), "playing");
}

// A quake is a temporary entity carrying its scale, duration and radius, so each row looks for
// that entity and reads the values back from it.
TEST_F(GScrPresentationTest, EarthquakesShakeEveryoneOrOnePlayer)
{
    struct Case
    {
        const char* call;
        bool enabled;
        const char* error;
        bool made;
        float scale;
        int duration;
        bool onePlayer;
    };
    // The duration is checked after it became whole milliseconds: 0.0004 s gives 0 and is refused,
    // while 2.0004 s gives 2000. The last row has quakes disabled and still expects the duration
    // error, so parameters are checked before the switch; with good parameters a disabled quake is
    // dropped silently.
    const Case cases[] = {
        {"earthquake(0.3, 2.0004, (1, 2, 3), 500);", true, nullptr, true, 0.3f, 2000, false},
        {"earthquake(0.3, 1, (1, 2, 3), 500, self);", true, nullptr, true, 0.3f, 1000, true},
        {"earthquake(0.3, 1, (1, 2, 3), 500);", false, nullptr, false, 0, 0, false},
        {"earthquake(0.3, 0.0004, (1, 2, 3), 500);", true, "duration must be greater than 0", false, 0, 0,
         false},
        {"earthquake(0, 1, (1, 2, 3), 500);", true, "Scale must be greater than 0", false, 0, 0, false},
        {"earthquake(0.3, 1, (1, 2, 3), 0);", true, "Radius must be greater than 0", false, 0, 0, false},
        {"earthquake(0.3, 0, (1, 2, 3), 500);", false, "duration must be greater than 0", false, 0, 0, false},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        Dvar_SetBool(g_earthquakeEnable, c.enabled);
        // An earlier row's quake would be found again by the search below and fail a row that
        // expects none.
        if (gentity_s* old = FindTemp(EV_EARTHQUAKE))
            G_FreeEntity(old);
        Run(i);
        if (c.error)
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
        else
            EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        const gentity_s* quake = FindTemp(EV_EARTHQUAKE);
        // Has to be an ASSERT: the lines below read through the pointer, and the rows that make no
        // quake leave the loop at the null test.
        ASSERT_EQ(quake != nullptr, c.made);
        if (!quake)
            continue;
        EXPECT_EQ(quake->s.lerp.u.earthquake.scale, c.scale);
        EXPECT_EQ(quake->s.lerp.u.earthquake.duration, c.duration);
        EXPECT_EQ(quake->s.lerp.u.earthquake.radius, 500.0f);
        // A set bit hides the entity from that client. ~1 sets every bit but that of client 0, the
        // player who ran the script, and -1 fills the second word; a mask of 0 hides it from
        // nobody.
        EXPECT_EQ(quake->r.clientMask[0], c.onePlayer ? ~1 : 0);
        EXPECT_EQ(quake->r.clientMask[1], c.onePlayer ? -1 : 0);
    }
}
} // namespace
