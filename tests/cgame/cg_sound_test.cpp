// The client game's sounds: their sound-entity handles, the once-per-screen-update rule over local clients,
// the alias picked and started with its subtitle notify, stops, where the sound system hears an entity,
// the physics sound classes, and subtitles shown for at least the minimum time.
#include "cg_fixture.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_sound.h"
#include "client/console_fixture.h"
#include "core/localization.h"
#include "database/xasset.h"
#include "sound/snd_local.h"
#include "sound/snd_sound_file.h"
#include "sound/sound.h"
#include "support/sound_defaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CgSoundTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        clientUIActives[0].active = false; // not exactly one local client: the tracking rule decides
        CG_ClearSoundPlaybackTracking();
        cg().nextSnap = &cg().activeSnapshots[1];
        cg().snap = &cg().activeSnapshots[0];
        cg().nextSnap->ps.clientNum = 2;
        cg().nextSnap->ps.origin[0] = 64.0f;
        // Sound runs on the sample data the graphics defaults bring, heard at the world's origin.
        SND_Init();
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        SND_SetListener(0, 0, origin, axis);
        // The default's silent sound under a name of its own: a sound named "null" never plays.
        alias_ = *SoundDefaults_Alias("door_slam");
        sound_ = *alias_.soundFile->u.loadSnd;
        sound_.name = "door_slam";
        file_ = *alias_.soundFile;
        file_.u.loadSnd = &sound_;
        alias_.soundFile = &file_;
        alias_.subtitle = "DOOR_SUBTITLE";
        alias_.flags = 1 << 13; // a loaded sound
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        SND_Shutdown();
        // The effect sounds queued here name this fixture's alias; the next screen update would have begun
        // an empty queue before any frame.
        SND_InitFXSounds();
        clientUIActives[0] = {};
        CG_ClearSoundPlaybackTracking();
        CgTest::TearDown();
    }
    // The calls to one stand-in with their arguments.
    static std::vector<std::string> CallsOf(const char* name)
    {
        std::vector<std::string> out;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == name)
                out.push_back(com_callTraceArgs[i]);
        return out;
    }

    LoadedSound sound_ = {};
    SoundFile file_ = {};
    snd_alias_t alias_ = {};
    snd_alias_list_t list_ = {"door_slam", &alias_, 1};
};

TEST_F(CgSoundTest, AHandleIsTheEntityTheLocalClientAndTheKillCamBit)
{
    EXPECT_EQ(CG_SoundEntHandle(0, 300).field, 300u * 4);
    EXPECT_EQ(CG_SoundEntHandle(3, 300).field, 300u * 4 + 2); // the local client masked to one bit
    cg().predictedPlayerState.otherFlags = 0x2;
    EXPECT_EQ(CG_SoundEntHandle(0, 1022).field, 1022u * 4 + 1);
    cgArray = nullptr; // no client-game state: never in a kill cam
    EXPECT_EQ(CG_SoundEntHandle(0, 1022).field, 1022u * 4);
}

TEST_F(CgSoundTest, OneSoundPerEntityPlaceAndAliasEachScreenUpdate)
{
    const float here[3] = {1.0f, 2.0f, 3.0f};
    const float there[3] = {1.0f, 2.0f, 3.5f};
    EXPECT_GT(CG_PlaySoundAlias(0, 7, here, &list_), 0);
    EXPECT_EQ(CG_PlaySoundAlias(0, 7, here, &list_), -1);            // already started this update
    EXPECT_EQ(CG_PlaySoundAliasByName(0, 7, here, "DOOR_SLAM"), -1); // names match without case
    EXPECT_EQ(CallsOf("SND_PlaySoundAlias").size(), 1u);
    EXPECT_TRUE(CG_ShouldPlaySoundOnLocalClient(0, 7, there, "door_slam")); // another place
    EXPECT_TRUE(CG_ShouldPlaySoundOnLocalClient(0, 8, here, "door_slam"));  // another entity
    cg().inKillCam = 1;
    EXPECT_TRUE(CG_ShouldPlaySoundOnLocalClient(0, 7, here, "door_slam")); // another kill-cam state
    cg().inKillCam = 0;
    // The next screen update starts afresh.
    CG_ClearSoundPlaybackTracking();
    EXPECT_GT(CG_PlaySoundAlias(0, 7, here, &list_), 0);
    // 64 entries at most; the table full, nothing more plays.
    CG_ClearSoundPlaybackTracking();
    for (int n = 0; n < CG_SOUND_TRACKING_COUNT; ++n)
        ASSERT_TRUE(CG_ShouldPlaySoundOnLocalClient(0, n, here, "door_slam"));
    EXPECT_FALSE(CG_ShouldPlaySoundOnLocalClient(0, 100, here, "door_slam"));

    // With exactly one local client the table is never consulted nor filled.
    CG_ClearSoundPlaybackTracking();
    clientUIActives[0].active = true;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(CG_ShouldPlaySoundOnLocalClient(0, 7, here, "door_slam"));
    EXPECT_EQ(cg_SoundPlaybackTracking[0].aliasname, nullptr);
}

TEST_F(CgSoundTest, StartsPickTheirAliasAndAskForTheSubtitleNotify)
{
    const float origin[3] = {5.0f, 6.0f, 7.0f};
    const int id = CG_PlaySoundAlias(0, 9, origin, &list_);
    ASSERT_GT(id, 0);
    EXPECT_EQ(CallsOf("Com_PickSoundAliasFromList"), (std::vector<std::string>{"door_slam 9"}));
    EXPECT_EQ(CallsOf("SND_PlaySoundAlias"), (std::vector<std::string>{"door_slam 36 0 1"}));
    // The channel carrying the id holds the subtitle's notification until its length is known.
    const int index = SND_GetPlaybackChannel(id);
    ASSERT_GE(index, 0);
    snd_channel_info_t& chan = g_snd.chaninfo[index];
    EXPECT_EQ(chan.alias0, &alias_);
    ASSERT_EQ(chan.lengthNotifyInfo.count, 1);
    EXPECT_EQ(chan.lengthNotifyInfo.id[0], SndLengthNotify_Subtitle);
    EXPECT_EQ(chan.lengthNotifyInfo.data[0], &alias_);
    SND_StopSounds(SND_STOP_ALL);

    // Null lists and names start nothing; an effect sound is queued on the world's number.
    EXPECT_EQ(CG_PlaySoundAlias(0, 9, origin, nullptr), -1);
    snd_alias_list_t unnamed = {nullptr, &alias_, 1};
    EXPECT_EQ(CG_PlaySoundAlias(0, 9, origin, &unnamed), -1);
    EXPECT_EQ(CG_PlaySoundAliasByName(0, 9, origin, nullptr), -1);
    EXPECT_EQ(CG_FadeInSoundAlias(0, 9, origin, 500, nullptr), -1);
    Com_ClearCallTrace();
    CG_AddFXSoundAlias(0, origin, &list_);
    EXPECT_EQ(CallsOf("SND_AddPlayFXSoundAlias"), (std::vector<std::string>{"door_slam 4088"}));
    // A fade-in of an alias does not consult the tracking rule.
    EXPECT_GT(CG_FadeInSoundAlias(0, 9, origin, 250, &alias_), 0);
    EXPECT_GT(CG_FadeInSoundAlias(0, 9, origin, 250, &alias_), 0);
    EXPECT_EQ(CallsOf("SND_FadeInSoundAlias").size(), 2u);

    // The local player's sounds are on the next snapshot's player; an entity's at its next position.
    Com_ClearCallTrace();
    EXPECT_GT(CG_PlayClientSoundAlias(0, &list_), 0);
    EXPECT_EQ(CallsOf("SND_PlaySoundAlias"), (std::vector<std::string>{"door_slam 8 0 1"}));
    cg_entitiesArray[0][12].nextState.lerp.pos.trBase[0] = 9.0f;
    Com_ClearCallTrace();
    EXPECT_GT(CG_PlayEntitySoundAlias(0, 12, &list_), 0);
    EXPECT_EQ(CallsOf("SND_PlaySoundAlias"), (std::vector<std::string>{"door_slam 48 0 1"}));
    cg().nextSnap = nullptr;
    EXPECT_EQ(CG_PlayClientSoundAlias(0, &list_), -1);
}

TEST_F(CgSoundTest, StopsNameTheEntityAndTheAlias)
{
    CG_StopSoundAlias(0, 5, &list_);
    CG_StopSoundAlias(0, 5, nullptr);
    CG_StopSoundAliasByName(0, 6, "door_slam");
    CG_StopClientSoundAliasByName(0, "radio");
    CG_StopSoundsOnEnt(0, 7);
    EXPECT_EQ(CallsOf("SND_StopSoundAliasOnEnt"),
              (std::vector<std::string>{"20 door_slam", "24 door_slam", "8 radio"}));
    EXPECT_EQ(CallsOf("SND_StopSoundsOnEnt"), (std::vector<std::string>{"28"}));
}

TEST_F(CgSoundTest, TheSoundSystemHearsAnEntityAtItsPoseMovingByItsSnapshotDisplacement)
{
    centity_s& cent = cg_entitiesArray[0][40];
    cent.pose.origin[0] = 100.0f;
    cent.pose.angles[1] = 90.0f;
    cent.currentState.pos.trType = TR_STATIONARY;
    cent.currentState.pos.trBase[0] = 10.0f;
    cent.nextState.lerp.pos.trType = TR_STATIONARY;
    cent.nextState.lerp.pos.trBase[0] = 25.0f;
    cg().snap->serverTime = 1000;
    cg().nextSnap->serverTime = 1050;
    float origin[3];
    float axis[3][3];
    float velocity[3];
    CG_GetSoundEntityOrientation(CG_SoundEntHandle(0, 40), origin, axis, velocity);
    EXPECT_EQ(origin[0], 100.0f);
    EXPECT_NEAR(axis[0][1], 1.0f, 1e-6f); // facing +y
    EXPECT_EQ(velocity[0], 15.0f);        // a displacement, not divided by the 50 ms
    cg().snap = nullptr;
    CG_GetSoundEntityOrientation(CG_SoundEntHandle(0, 40), origin, axis, velocity);
    EXPECT_EQ(velocity[0], 0.0f);
}

TEST_F(CgSoundTest, PhysicsPresetsShareAClassByPrefixAndTheAssetsStayUnwritten)
{
    auto make = [](const char* name, const char* prefix)
    {
        PhysPreset p{};
        p.name = name;
        p.type = 7;
        p.sndAliasPrefix = prefix;
        return p;
    };
    PhysPreset crate = make("crate", "wood_small");
    PhysPreset barrel = make("barrel", "metal");
    PhysPreset box = make("box", "WOOD_SMALL");
    char classes[CG_NUM_PHYS_AUDIO_CLASSES][64];
    int count = 0;
    for (PhysPreset* preset : {&crate, &barrel, &box})
        CG_AddAudioPhysicsClass(preset, classes, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(CG_GetPhysPresetSoundClass(&crate), 0);
    EXPECT_EQ(CG_GetPhysPresetSoundClass(&barrel), 1);
    EXPECT_EQ(CG_GetPhysPresetSoundClass(&box), 0);
    EXPECT_STREQ(classes[1], "metal");
    for (const PhysPreset* preset : {&crate, &barrel, &box})
        EXPECT_EQ(preset->type, 7);
}

class CgSubtitleTest : public ConsoleTest
{
  protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        SEH_InitLanguage();
        Dvar_RegisterString("language", "english", 0, "");
        CG_RegisterDvars();
        cgsArray = &cgs_;
        SetTime(1000);
    }
    void TearDown() override
    {
        cgsArray = nullptr;
        ConsoleTest::TearDown();
    }
    // The shown time and the width of the newest subtitle.
    int Duration() const
    {
        const MessageWindow& w = GameWindow(2);
        const MessageLine& line = w.lines[(w.firstLineIndex + w.activeLineCount - 1) % w.lineCount];
        const Message& message = w.messages[line.messageIndex];
        return message.endTime - message.startTime;
    }
    cgs_t cgs_{};
};

TEST_F(CgSubtitleTest, ASubtitleShowsForAtLeastTheMinimumTime)
{
    snd_alias_t alias = {"line_01", "SUBTITLE_LINE_01"};
    cgs_.viewAspect = 4.0f / 3.0f;
    CG_SubtitleSndLengthNotify(500, &alias);
    ASSERT_EQ(Lines(GameWindow(2)), (std::vector<std::string>{"SUBTITLE_LINE_01"}));
    EXPECT_EQ(Duration(), 3000);
    CG_SubtitleSndLengthNotify(4200, &alias);
    EXPECT_EQ(Duration(), 4200);
    Dvar_SetFloatByName("cg_subtitleMinTime", 0.0004f); // rounds to 0 ms
    CG_SubtitleSndLengthNotify(20, &alias);
    EXPECT_EQ(Duration(), 20);
    // No length or no subtitle: nothing shows.
    const int lines = GameWindow(2).activeLineCount;
    CG_SubtitleSndLengthNotify(0, &alias);
    snd_alias_t silent = {"line_02", nullptr};
    CG_SubtitleSndLengthNotify(900, &silent);
    EXPECT_EQ(GameWindow(2).activeLineCount, lines);
}

TEST_F(CgSubtitleTest, AScriptNotifyTellsTheServerTheLength)
{
    CG_ScriptNotifySndLengthNotify(1234, reinterpret_cast<void*>(static_cast<intptr_t>(17)));
    EXPECT_EQ(LastReliableCommand(), "sl 17 1234");
}
} // namespace
