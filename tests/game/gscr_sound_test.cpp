// The level scripts' sound builtins: entity events and loop fields, the equalizer bit, and the commands
// and configuration string the client's sound system reads.
#include "gscr_call_fixture.h"

#include "bgame/bg_public.h"
#include "game/g_configstring_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Both dvars outlive a test, so they are set to false before and after each one. The missing-alias
// test, for one, ends with snd_errorOnMissing on.
class GScrSoundTest : public GScrCallTest
{
  protected:
    void SetUp() override
    {
        GScrCallTest::SetUp();
        // The dvar is registered only if the registry lacks it, so that setting it by name below
        // has something to act on.
        if (!Dvar_FindVar("snd_errorOnMissing"))
            Dvar_RegisterBool("snd_errorOnMissing", false, 0, "");
        Dvar_SetBoolByName("snd_errorOnMissing", false);
        Dvar_SetBool(vesmerCheat, false);
    }

    void TearDown() override
    {
        Dvar_SetBoolByName("snd_errorOnMissing", false);
        Dvar_SetBool(vesmerCheat, false);
        GScrCallTest::TearDown();
    }

    // The entity's last event and the alias name its parameter indexes.
    static std::string LastEvent(const gentity_s* ent)
    {
        // The sequence counts the events added, so the newest sits one below it: after the first
        // event the sequence is 1 and the slot 0. The mask needs MAX_PS_EVENTS to be a power of
        // two, and the result means something only once an event was added.
        const int slot = (ent->s.eventSequence - 1) & (MAX_PS_EVENTS - 1);
        return std::to_string(ent->s.events[slot]) + " " +
               Configstring(CS_SOUND_ALIASES + ent->s.eventParms[slot]);
    }
};

// A second argument changes the event, from 4 to 48 or from 5 to 49, and leaves the entity waiting
// on the sound. A third argument is accepted, a fourth is an error.
TEST_F(GScrSoundTest, PlaySoundAndStopSoundAddTheirEventsOrTheSoundError)
{
    struct Case
    {
        const char* call;
        // The form is that of LastEvent: the number, a blank, the alias. Stopping all sounds names
        // no alias, so its text ends with the blank.
        std::string event; // "" with the error
        const char* error;
        bool waits;
    };
    const Case cases[] = {
        {"self playsound(\"boom\");", "4 boom", nullptr, false},
        {"self playsound(\"boom\", \"done\");", "48 boom", nullptr, true},
        {"self playsound(\"boom\", \"done\", 1);", "48 boom", nullptr, true},
        {"self playsoundasmaster(\"boom\");", "5 boom", nullptr, false},
        {"self playsoundasmaster(\"boom\", \"done\");", "49 boom", nullptr, true},
        {"self playsound(\"boom\", \"done\", 1, 2);", "", "Sound Error", false},
        {"self stopsound(\"hiss\");", "3 hiss", nullptr, false},
        {"self stopsounds();", "7 ", nullptr, false},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(std::string(c.call) + " record(self iswaitingonsound());");
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        // Each case gets a new entity, so an event sequence of 0 after an error proves that the
        // failed call added nothing.
        gentity_s* mover = Spawn("script_model");
        mover->s.eType = ET_SCRIPTMOVER;
        // The bit is set beforehand so that the check below can see the builtin clear it.
        mover->r.svFlags = 0x1;
        Run(i, mover);
        if (c.error)
        {
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
            EXPECT_EQ(mover->s.eventSequence, 0);
            continue;
        }
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        EXPECT_EQ(LastEvent(mover), c.event);
        EXPECT_EQ(mover->r.svFlags & 0x1, 0);
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{c.waits ? "1" : "0"});
    }
}

// The 0x10 mark needs both the script mover type and the 0x1 server flag. Each of the other two
// entities has one of them and stays unmarked, though the server flag is still cleared on the
// general one.
TEST_F(GScrSoundTest, PlaySoundMarksAMarkedScriptMoverOnly)
{
    Load({"self playsound(\"boom\");"});
    gentity_s* marked = Spawn("script_model");
    marked->s.eType = ET_SCRIPTMOVER;
    marked->r.svFlags = 0x1;
    gentity_s* unmarked = Spawn("script_model");
    unmarked->s.eType = ET_SCRIPTMOVER;
    gentity_s* general = Spawn("script_origin");
    general->r.svFlags = 0x1;
    for (gentity_s* ent : {marked, unmarked, general})
        Run(0, ent);
    EXPECT_EQ(marked->s.lerp.eFlags & 0x10, 0x10);
    EXPECT_EQ(unmarked->s.lerp.eFlags & 0x10, 0);
    EXPECT_EQ(general->s.lerp.eFlags & 0x10, 0);
    EXPECT_EQ(general->r.svFlags & 0x1, 0);
}

TEST_F(GScrSoundTest, AMissingAliasIsAnErrorOnlyWhileTheSoundSystemAsks)
{
    Load({"self playsound(\"nosuch\");", "self playloopsound(\"nosuch\");",
          "record(soundexists(\"nosuch\"));"});
    gentity_s* ent = Spawn("script_origin");
    Run(0, ent);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
    // With the dvar off an unknown alias is still given a configuration string and sent as an
    // ordinary event.
    EXPECT_EQ(LastEvent(ent), "4 nosuch");
    Dvar_SetBoolByName("snd_errorOnMissing", true);
    for (size_t i : {0u, 1u})
    {
        // The first run left an event on the entity, so the fields are cleared to show that the
        // failing calls write neither of them.
        ent->s.eventSequence = 0;
        ent->s.loopSound = {};
        Run(i, ent);
        EXPECT_TRUE(RaisedOnce("unknown sound alias 'nosuch'")) << PrintHistory();
        EXPECT_EQ(ent->s.eventSequence, 0);
        EXPECT_EQ(ent->s.loopSound.soundAlias, 0);
    }
    Run(2);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
}

// Both ends of the range count as valid: 32 gives 32000, while 32.5 and -1 are refused. A refused
// fade does not undo the loop, because the alias is already set and plays on with a fade time of
// 0.
TEST_F(GScrSoundTest, LoopSoundFadesLieBetweenZeroAndThirtyTwoSeconds)
{
    struct Case
    {
        const char* call;
        bool playing;
        // Milliseconds, with the sign giving the direction: a start over 1.5 seconds is 1500 and a
        // stop over 2 seconds is -2000. A fading stop keeps the alias set, while a stop without a
        // fade clears it at once.
        int fadeTime;
        const char* error;
    };
    const Case cases[] = {
        {"self playloopsound(\"hum\");", true, 0, nullptr},
        {"self playloopsound(\"hum\", 32);", true, 32000, nullptr},
        {"self playloopsound(\"hum\", 1.5);", true, 1500, nullptr},
        {"self playloopsound(\"hum\", 32.5);", true, 0,
         "playloopsound: invalid fade value 32.500000. it must be between 0 and 32 seconds."},
        {"self playloopsound(\"hum\", -1);", true, 0,
         "playloopsound: invalid fade value -1.000000. it must be between 0 and 32 seconds."},
        {"self playloopsound(\"hum\"); self stoploopsound();", false, 0, nullptr},
        {"self playloopsound(\"hum\"); self stoploopsound(2);", true, -2000, nullptr},
        {"self playloopsound(\"hum\"); self stoploopsound(33);", true, 0,
         "stoploopsound: invalid fade value 33.000000. it must be between 0 and 32 seconds."},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        gentity_s* ent = Spawn("script_origin");
        ent->r.svFlags = 0x1;
        Run(i, ent);
        if (c.error)
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
        else
            EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        // Index 0 means that no loop is set, so it is turned into an empty name and not looked up
        // as a configuration string.
        EXPECT_EQ(ent->s.loopSound.soundAlias ? Configstring(CS_SOUND_ALIASES + ent->s.loopSound.soundAlias)
                                              : std::string(),
                  c.playing ? "hum" : "");
        EXPECT_EQ(ent->s.loopSound.fadeTime, c.fadeTime);
        EXPECT_EQ(ent->r.svFlags & 0x1, 0);
    }
}

// The bit means that the equalizer is off, so haseq starts at 1 and eqoff sets the bit. A run
// without an entity acts on the player, whose bit must land in the player state and not in the
// entity's own flags.
TEST_F(GScrSoundTest, TheEqualizerBitLivesInThePlayerStateForPlayers)
{
    Load({"record(self haseq()); self eqoff(); record(self haseq()); self eqon(); record(self haseq());",
          "self eqoff();"});
    gentity_s* ent = Spawn("script_origin");
    Run(0, ent);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"1", "0", "1"}));
    Run(0);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"1", "0", "1"}));
    Run(1);
    EXPECT_EQ(client_.ps.eFlags & 0x200000, 0x200000);
    EXPECT_EQ(g_entities[0].s.lerp.eFlags & 0x200000, 0);
}

TEST_F(GScrSoundTest, MusicVolumeAndAmplifyCommandsGoToEveryClient)
{
    struct Case
    {
        const char* call;
        // With this on, musicplay and musicstop send nothing unless their third or second
        // argument, respectively, is nonzero. The calls with too many arguments fail before that
        // matters.
        bool cheat;
        std::vector<std::string> sent;
        const char* error;
    };
    // Seconds become whole milliseconds by cutting off the rest: 0.0004 gives 0 and 1.9999 gives
    // 1999. Amplify's sixth argument is 1 when left out, and each of its limits is checked against
    // the one before, so a maximum of 50 under a minimum of 100 is refused.
    const Case cases[] = {
        {"musicplay(\"theme\");", false, {"o theme 1"}, nullptr},
        {"musicplay(\"theme\", 7);", false, {"o theme 1"}, nullptr},
        {"musicplay(\"theme\", 0, 0, 0);", false, {}, "Incorrect number of parameters\n"},
        {"musicplay(\"x\");", true, {}, nullptr},
        {"musicplay(\"x\", 0, 0);", true, {}, nullptr},
        {"musicplay(\"x\", 0, 1);", true, {"o x 1"}, nullptr},
        {"musicplay(\"a;quit\");", false, {}, "musicplay: alias name may hold only"},
        // A blank would make the alias two words of the client's command.
        {"musicplay(\"two words\");", false, {}, "musicplay: alias name may hold only"},
        {"musicstop();", false, {"p 0"}, nullptr},
        {"musicstop(0.0004);", false, {"p 0"}, nullptr},
        {"musicstop(1.5);", false, {"p 1500"}, nullptr},
        {"musicstop(-1);", false, {}, "musicStop: fade time must be >= 0\n"},
        {"musicstop(1, 0, 0);", false, {}, "Incorrect number of parameters\n"},
        {"musicstop(1);", true, {}, nullptr},
        {"musicstop(1, 1);", true, {"p 1000"}, nullptr},
        {"soundfade(0.5);", false, {"q 0.500000 0\n"}, nullptr},
        {"soundfade(-2, 1.9999);", false, {"q -2.000000 1999\n"}, nullptr},
        // A fade past the int range of milliseconds is the longest there is.
        {"soundfade(0.5, 3000000);", false, {"q 0.500000 2147483647\n"}, nullptr},
        {"amplify((1, 2, 3), 10, 20, 0.5, 1);",
         false,
         {"Q 1.000000 2.000000 3.000000 10 20 0.500000 1.000000 1.000000\n"},
         nullptr},
        {"amplify((1, 2, 3), 10, 20, 0.5, 1, 2);",
         false,
         {"Q 1.000000 2.000000 3.000000 10 20 0.500000 1.000000 2.000000\n"},
         nullptr},
        {"amplify((1, 2, 3), 10, 20, 0.5);", false, {}, "amplify takes 5 or 6 arguments: called with 4\n"},
        {"amplify((1, 2, 3), 10, 20, 0.5, 1, -1);",
         false,
         {},
         "amplify: falloff parameter must be >= 0: -1.000000\n"},
        {"amplify((1, 2, 3), -1, 20, 0.5, 1);", false, {}, "amplify: min_range parameter must be >= 0: -1\n"},
        {"amplify((0, 0, 0), 100, 50, 0, 1);",
         false,
         {},
         "amplify: max_range parameter must be >= min_range: 50 >= 100\n"},
        {"amplify((0, 0, 0), 1, 5, -0.5, 1);",
         false,
         {},
         "amplify: min_vol parameter must be >= 0: -0.500000\n"},
        {"amplify((0, 0, 0), 1, 5, 0.5, 0.25);",
         false,
         {},
         "amplify: max_vol parameter must be >= min_vol: 0.250000 >= 0.500000\n"},
        {"amplifystop();", false, {"R"}, nullptr},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        // The dvar is set for every case, so none inherits the value of the one before.
        Dvar_SetBool(vesmerCheat, c.cheat);
        Run(i);
        if (c.error)
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
        else
            EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        // The whole list is compared, which also shows that a refused call sent no command at all.
        EXPECT_EQ(probe_.Replies(), c.sent);
    }
}

TEST_F(GScrSoundTest, PlaySoundAtPositionMakesABroadcastTemporaryEntity)
{
    Load({"playsoundatposition(\"thud\", (10, 20, 30));", "playsoundatposition(\"thud\");"});
    Run(0);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    // The temporary entity is checked before it is dereferenced, so a missing one fails the test
    // and does not crash it.
    ASSERT_NE(FindTemp(EV_SOUND_ALIAS), nullptr);
    const gentity_s& temp = *FindTemp(EV_SOUND_ALIAS);
    EXPECT_EQ(temp.r.svFlags & 0x8, 0x8);
    EXPECT_EQ(Configstring(CS_SOUND_ALIASES + temp.s.eventParm), "thud");
    EXPECT_EQ(temp.r.currentOrigin[2], 30.0f);
    Run(1);
    EXPECT_TRUE(RaisedOnce("playsoundatposition has 1 parameters.  There should be two.")) << PrintHistory();
}

// The event's place is snapped to whole units; one past the int range stands at the range's end.
TEST_F(GScrSoundTest, ASoundPlacedPastTheIntRangeStandsAtItsEnd)
{
    Load({"playsoundatposition(\"thud\", (10000000000.0, -10000000000.0, 2.75));"});
    Run(0);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    ASSERT_NE(FindTemp(EV_SOUND_ALIAS), nullptr);
    const gentity_s& temp = *FindTemp(EV_SOUND_ALIAS);
    // The largest int, 2147483647, has no exact float and rounds up to 2147483648. The lowest int
    // is a power of two and is held exactly.
    EXPECT_EQ(temp.r.currentOrigin[0], 2147483648.0f);
    EXPECT_EQ(temp.r.currentOrigin[1], -2147483648.0f);
    // Snapping cuts toward zero: 2.75 becomes 2, where rounding would give 3.
    EXPECT_EQ(temp.r.currentOrigin[2], 2.0f);
}

TEST_F(GScrSoundTest, TheAmbientStringNamesTheAliasAndTheTimeTheFadeEnds)
{
    struct Case
    {
        const char* call;
        std::string ambient;
        const char* error;
    };
    // The time is the clock, 1000 here, plus the fade in whole milliseconds: 2.0004 seconds gives
    // 1000 + 2000 = 3000. A stop writes the time alone, which drops the alias. Backslashes part
    // the keys from the values in this string, so an alias holding them could add keys of its own
    // and is refused.
    const Case cases[] = {
        {"ambientplay(\"wind\");", "n\\wind\\t\\1000", nullptr},
        {"ambientplay(\"wind\", 2.0004);", "n\\wind\\t\\3000", nullptr},
        // A fade past the int range of milliseconds ends at the clock's last reading.
        {"ambientplay(\"wind\", 3000000);", "n\\wind\\t\\2147483647", nullptr},
        {"ambientplay(\"wind\"); ambientstop();", "t\\1000", nullptr},
        {"ambientplay(\"wind\"); ambientstop(0.5);", "t\\1500", nullptr},
        {"ambientplay();", "", "Incorrect number of parameters"},
        {"ambientplay(\"\");", "",
         "ambientPlay: alias name cannot be the empty string... use stop or fade version\n"},
        {"ambientplay(\"wind\", -1);", "", "ambientPlay: fade time must be >= 0\n"},
        {"ambientplay(\"a\\\\t\\\\9\");", "", "ambientPlay: alias name may hold only"},
        {"ambientplay(\"two words\");", "", "ambientPlay: alias name may hold only"},
        {"ambientstop(1, 2);", "", "Incorrect number of parameters\n"},
        {"ambientstop(-1);", "", "ambientStop: fade time must be >= 0\n"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        // The string outlasts a run, so it is emptied first. A refused call must then leave it
        // empty.
        SV_SetConfigstring(CS_AMBIENT, "");
        Run(i);
        if (c.error)
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
        else
            EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        EXPECT_EQ(Configstring(CS_AMBIENT), c.ambient);
    }
}
} // namespace
