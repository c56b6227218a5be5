// Sounds played on entities and their waits: the event each kind of sound adds, the wait a notifying
// sound leaves, a second notifying sound that replaces the first (quietly when both may be stopped, else
// with the script error), also when the error unwinds a running script, and the animation script's sound.
#include "g_script_fixture.h"

#include "game/g_configstring_index.h"
#include "game/g_sound_wait.h"
#include "server/server.h"
#include "sound/sound.h"

namespace
{
// "playnotify"(entity, alias index, notify name, stoppable): a notifying sound, as the sound builtins
// start one.
void PlayNotify()
{
    constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
    G_PlaySoundAliasWithNotify(Scr_GetEntity(0), static_cast<unsigned short>(Scr_GetInt(1, SV)),
                               Scr_GetConstString(2, SV), Scr_GetInt(3, SV), EV_SOUND_ALIAS,
                               EV_SOUND_ALIAS_NOTIFY);
}

class GSoundWaitTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        GScrTest_Builtins().push_back({"playnotify", PlayNotify});
        SV_SetConfigstring(CS_SOUND_ALIASES + 5, "door_open");
        SV_SetConfigstring(CS_SOUND_ALIASES + 6, "door_slam");
    }

    // The name with a reference held by the test until its end.
    unsigned int Name(const char* text)
    {
        const unsigned int id = SL_GetString(text, 0, SV);
        names_.push_back(id);
        return id;
    }

    void TearDown() override
    {
        for (unsigned int id : names_)
            SL_RemoveRefToString(SV, id);
        GameScriptTest::TearDown();
    }

    static std::string WaitName(const gentity_s* ent)
    {
        return ent->snd_wait.notifyString ? SL_ConvertToString(ent->snd_wait.notifyString, SV) : "";
    }

  private:
    std::vector<unsigned int> names_;
};

TEST_F(GSoundWaitTest, APlainSoundAddsItsEventAndANotifyingOneItsWait)
{
    gentity_s* ent = Spawn("script_origin");
    G_PlaySoundAliasWithNotify(ent, 0, Name("never"), 0, EV_SOUND_ALIAS, EV_SOUND_ALIAS_NOTIFY);
    EXPECT_EQ(ent->s.eventSequence, 0) << "alias 0 plays nothing";
    EXPECT_EQ(ent->snd_wait.notifyString, 0);

    G_PlaySoundAlias(ent, 5);
    EXPECT_EQ(ent->s.events[0], EV_SOUND_ALIAS);
    EXPECT_EQ(ent->s.eventParms[0], 5);
    EXPECT_EQ(ent->snd_wait.notifyString, 0);

    level.time = 1250;
    G_PlaySoundAliasWithNotify(ent, 6, Name("slammed"), 1, EV_SOUND_ALIAS, EV_SOUND_ALIAS_NOTIFY);
    EXPECT_EQ(ent->s.events[1], EV_SOUND_ALIAS_NOTIFY);
    EXPECT_EQ(ent->s.eventParms[1], 6);
    // The length is not known until the client reports it; the game frame then waits 5,000 ms.
    EXPECT_EQ(WaitName(ent), "slammed");
    EXPECT_EQ(ent->snd_wait.index, 6);
    EXPECT_EQ(ent->snd_wait.basetime, 1250);
    EXPECT_EQ(ent->snd_wait.duration, -1);
    EXPECT_EQ(ent->snd_wait.stoppable, 1);
}

TEST_F(GSoundWaitTest, ASecondStoppableSoundNotifiesTheFirstAndTakesItsPlace)
{
    gentity_s* ent = Spawn("script_origin");
    const int waiter = LoadLevel("main()\n"
                                 "{\n"
                                 "  self waittill(\"opened\");\n"
                                 "  record(\"opened\");\n"
                                 "}\n")[0];
    RunOn(ent, waiter);
    G_RegisterSoundWait(ent, 5, Name("opened"), 1);
    level.time = 1400;
    ClearPrintHistory();
    G_RegisterSoundWait(ent, 6, Name("slammed"), 1);
    Scr_IncTime(SV);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"opened"}));
    EXPECT_EQ(WaitName(ent), "slammed");
    EXPECT_EQ(ent->snd_wait.index, 6);
    EXPECT_EQ(ent->snd_wait.basetime, 1400);
    EXPECT_EQ(ent->snd_wait.duration, -1);
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
}

// Outside the interpreter the error returns with its message pending.
TEST_F(GSoundWaitTest, ASecondSoundThatMayNotBeStoppedIsAnError)
{
    gScrVarPub[SV].evaluate = true;
    for (const auto& [oldStoppable, newStoppable] : {std::pair{0, 0}, {0, 1}, {1, 0}})
    {
        SCOPED_TRACE(std::to_string(oldStoppable) + std::to_string(newStoppable));
        gentity_s* ent = Spawn("script_origin");
        const float origin[3] = {1.5f, -2.0f, 3.0f};
        G_SetOrigin(ent, origin);
        level.time = 1000;
        G_RegisterSoundWait(ent, 5, Name("opened"), oldStoppable);
        level.time = 1400;
        Scr_ClearErrorMessage(SV);
        G_RegisterSoundWait(ent, 6, Name("slammed"), newStoppable);
        ASSERT_NE(gScrVarPub[SV].error_message, nullptr);
        EXPECT_EQ(
            std::string(gScrVarPub[SV].error_message),
            "issued a second playsound with notification string before the first finished on entity " +
                std::to_string(ent->s.number) +
                " classname script_origin targetname <undefined> location 1.5 -2 3 old string opened alias "
                "door_open at time 1000 new string slammed alias door_slam at time 1400\n");
        EXPECT_EQ(WaitName(ent), "slammed");
        EXPECT_EQ(ent->snd_wait.stoppable, newStoppable);
    }
    Scr_ClearErrorMessage(SV);
    gScrVarPub[SV].evaluate = false;
}

// Raised in a builtin the error ends the call and the script goes on; the first sound's notify has been
// sent and the second sound's is the one still to come.
TEST_F(GSoundWaitTest, TheErrorInARunningScriptStillLeavesTheNewWait)
{
    gentity_s* door = Spawn("script_origin", "door");
    const std::vector<int> f = LoadLevel("main()\n"
                                         "{\n"
                                         "  self thread waiter();\n"
                                         "  playnotify(self, 5, \"opened\", 0);\n"
                                         "  playnotify(self, 6, \"slammed\", 0);\n"
                                         "  record(\"after\");\n"
                                         "}\n"
                                         "waiter()\n"
                                         "{\n"
                                         "  self waittill(\"opened\");\n"
                                         "  record(\"opened\");\n"
                                         "  self waittill(\"slammed\");\n"
                                         "  record(\"slammed\");\n"
                                         "}\n");
    ClearPrintHistory();
    RunOn(door, f[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"after", "opened"}));
    ASSERT_EQ(RuntimeErrors().size(), 1u) << PrintHistory();
    EXPECT_EQ(RuntimeErrors()[0].rfind("issued a second playsound with notification string", 0), 0u);
    EXPECT_NE(RuntimeErrors()[0].find("targetname door "), std::string::npos);
    EXPECT_EQ(WaitName(door), "slammed");
    EXPECT_EQ(door->snd_wait.index, 6);

    // What the game frame does once the wait is over.
    Scr_Notify(door, door->snd_wait.notifyString, 0);
    Scr_IncTime(SV);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"after", "opened", "slammed"}));
}

TEST_F(GSoundWaitTest, TheAnimationScriptPlaysItsSoundOnThePlayer)
{
    level.initializing = 1;
    snd_alias_list_t step = {"step_concrete", nullptr, 0};
    G_AnimScriptSound(0, &step);
    const uint16_t index = G_SoundAliasIndexPermanent("step_concrete");
    EXPECT_NE(index, 0);
    EXPECT_EQ(client_.ps.events[0], EV_SOUND_ALIAS);
    EXPECT_EQ(client_.ps.eventParms[0], index);
    EXPECT_EQ(client_.ps.eventSequence, 1);
}
} // namespace
