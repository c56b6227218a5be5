// The debug overlays: the frame-rate line from the frame-time ring, the view position, the streaming
// requests and the sound channel table in each of its six orders, read from the 2-D sink.
#include "hud_fixture.h"

#include "client/cl_scrplace.h"
#include "hud/cg_debug_overlays.h"
#include "platform/gpad.h"
#include "render/r_font.h"
#include "sound/snd_driver.h"
#include "sound/snd_local.h"
#include "sound/snd_overlay.h"
#include "sound/snd_sound_file.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

namespace
{
class HudDebugTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        ScrPlace_SetupViewport(&scrPlaceFull, 0, 0, 640, 480, 640.0f / 480.0f);
        cgMedia.smallDevFont = R_RegisterFont("fonts/smallDevFont", 0);
        wiiDrawDebugState = 0;
        // The sound system as its driver's start leaves it, with one bus heard at full volume.
        memset(static_cast<void*>(&g_snd), 0, sizeof(g_snd));
        g_snd.Initialized2d = true;
        g_snd.max_2D_channels = SND_MAX_2D_CHANNELS;
        g_snd.max_3D_channels = SND_MAX_3D_CHANNELS;
        g_snd.max_stream_channels = SND_MAX_STREAM_CHANNELS;
        bus_.volumeMod = 1.0f;
        g_snd.buses[0].info = &bus_;
    }
    void TearDown() override
    {
        wiiDrawDebugState = 0;
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            GetChannel(i)->driverVoices[0] = nullptr;
        memset(static_cast<void*>(&g_snd), 0, sizeof(g_snd));
        cgMedia = {};
        HudTest::TearDown();
    }
    // The quoted texts of the draw log's text lines.
    static std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const std::string& line : TakeDrawLog())
            if (line.rfind("text \"", 0) == 0)
                texts.push_back(line.substr(6, line.find('"', 6) - 6));
        return texts;
    }
    // The channel plays the alias as a start leaves it, its voice taken from the driver: the sound system
    // reports it.
    void Hear(int index, const char* alias, float priority, float dry, int entity, float distance)
    {
        const std::string& name = names_.emplace_back(alias);
        LoadedSound& sound = sounds_.emplace_back();
        sound.name = name.c_str();
        SoundFile& file = files_.emplace_back();
        file.type = SAT_LOADED;
        file.exists = 1;
        file.u.loadSnd = &sound;
        snd_alias_t& a = aliases_.emplace_back();
        a.aliasName = name.c_str();
        a.soundFile = &file;
        a.pitchMin.raw = a.pitchMax.raw = 4096;
        snd_channel_info_t& c = g_snd.chaninfo[index];
        c = {};
        c.alias0 = c.alias1 = &a;
        c.soundFileInfo.loadingState = SFLS_LOADED;
        c.globalPriority = priority;
        c.dryLevel = dry;
        c.wetLevel = 0.1f;
        c.sndEnt = SND_MakeEntHandle(0, entity, false);
        c.baseDistance = distance;
        c.script_pitch.set_value(1.0f);
        g_snd.channelAliasHash[index] = 1;
        GetChannel(index)->driverVoices[0] = &g_DriverVoices[index % SND_DRIVER_VOICES];
    }
    static snd_overlay_info_t Channel(int channel, const char* alias, float priority, float dry, int entity,
                                      float distance)
    {
        snd_overlay_info_t info{};
        snprintf(info.pszSampleName, sizeof(info.pszSampleName), "%s", alias);
        snprintf(info.aliasName, sizeof(info.aliasName), "%s", alias);
        info.channel = channel;
        info.fGlobalPriority = priority;
        info.fDry = dry;
        info.fWet = 0.1f;
        info.iEntity = entity;
        info.fDistance = distance;
        info.fPitch = 1.0f;
        info.fLosOcclusion = 0.0f;
        return info;
    }
    // The first number of each row of the table, below its two heading lines.
    static std::vector<int> RowNumbers(const std::vector<std::string>& texts)
    {
        std::vector<int> numbers;
        for (size_t i = 2; i < texts.size(); ++i)
            numbers.push_back(atoi(texts[i].c_str()));
        return numbers;
    }

  private:
    snd_bus_info_t bus_{};
    std::deque<std::string> names_;
    std::deque<LoadedSound> sounds_;
    std::deque<SoundFile> files_;
    std::deque<snd_alias_t> aliases_;
};

TEST_F(HudDebugTest, FrameTimesAreKeptWithoutTheFontAndGiveTheRatesOfTheLast16Frames)
{
    // Sixteen frames while no font is loaded: nothing is drawn, but every frame's time is kept.
    cgMedia.smallDevFont = nullptr;
    wiiDrawDebugState = 1;
    CG_DrawFPS(); // the first call only starts the clock
    for (int i = 0; i < 15; ++i)
    {
        Advance(20);
        CG_DrawFPS();
    }
    EXPECT_TRUE(TakeDrawLog().empty());
    cgMedia.smallDevFont = R_RegisterFont("fonts/smallDevFont", 0);
    Advance(40); // one slow frame
    CG_DrawFPS();
    std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    // 15 frames of 20 ms and one of 40: average 47.1, the slowest 25, the fastest 50.
    EXPECT_EQ(texts[0].rfind("47.1 [25.0-50.0] ", 0), 0u) << texts[0];
    // Sixteen more frames of 20 ms push the slow one out of the ring.
    for (int i = 0; i < 16; ++i)
    {
        Advance(20);
        CG_DrawFPS();
    }
    texts = Texts();
    EXPECT_EQ(texts.back().rfind("50.0 [50.0-50.0] ", 0), 0u) << texts.back();
}

TEST_F(HudDebugTest, TheStateIsTakenModuloFiveAndChoosesTheOverlay)
{
    cgArray[0].refdef.vieworg[0] = 1.0f;
    cgArray[0].refdef.vieworg[1] = -2.5f;
    cgArray[0].refdef.vieworg[2] = 64.0f;
    cgArray[0].refdefViewAngles[0] = 10.0f;
    cgArray[0].refdefViewAngles[1] = 90.0f;
    wiiDrawDebugState = 7;
    CG_DrawFPS();
    EXPECT_EQ(wiiDrawDebugState, 2);
    EXPECT_EQ(Texts(), std::vector<std::string>{"viewpos (1.0 -2.5 64.0) 90.0 10.0"});
    wiiDrawDebugState = 5;
    CG_DrawFPS();
    EXPECT_EQ(wiiDrawDebugState, 0);
    EXPECT_TRUE(Texts().empty());
    // The streaming library's two request texts, the second 300 units lower.
    wiiDrawDebugState = 3;
    CG_DrawFPS();
    const std::vector<std::string> log = TakeDrawLog();
    ASSERT_EQ(log.size(), 2u);
    float y[2];
    for (int i = 0; i < 2; ++i)
    {
        const size_t at = log[i].find(' ', log[i].find("font="));
        float x = 0.0f;
        ASSERT_EQ(sscanf(log[i].c_str() + at, " %f %f", &x, &y[i]), 2) << log[i];
    }
    EXPECT_NE(log[0].find("AddRequests="), std::string::npos) << log[0];
    EXPECT_FLOAT_EQ(y[1] - y[0], 300.0f);
}

TEST_F(HudDebugTest, TheSoundTableListsTheStreamChannelsInEachOrderWithTheIdleOnesLast)
{
    // Of each range, channels 1 to 3 play; the others are idle.
    for (int base : {SND_FIRST_3D_CHANNEL, SND_FIRST_STREAM_CHANNEL})
    {
        Hear(base + 3, "b_alias", 5.0f, 0.5f, 30, 200.0f);
        Hear(base + 1, "A_alias", 5.0f, 0.9f, 20, 300.0f);
        Hear(base + 2, "c_alias", 9.0f, 0.5f, 10, 100.0f);
    }
    Dvar_SetIntByName("snd_drawInfo", SND_OVERLAY_3D);
    wiiDrawDebugState = 4;
    CG_DrawFPS();
    // Asked for the stream channels whatever the setting was; a stream carries no priority.
    EXPECT_EQ(Dvar_FindVar("snd_drawInfo")->current.integer, SND_OVERLAY_STREAM);
    std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 2u + SND_MAX_STREAM_CHANNELS);
    EXPECT_EQ(texts[0], "Stream sounds  reverb: none!  channels in use 3  sort by priority");
    EXPECT_EQ(texts[1], std::string("^3") + std::string(35, ' ') + " gpri los    d/w     dist  pit  ent");
    EXPECT_EQ(texts[2], " 1 A_alias                            -1 +00 0.90/0.10   300 1.00 0020");
    EXPECT_EQ(RowNumbers(texts), (std::vector<int>{1, 2, 3, 3, 4, 5, 6, 7, 8, 9}));

    // The 3-D channels carry their priorities.
    Dvar_SetIntByName("snd_drawInfo", SND_OVERLAY_3D);
    const struct
    {
        int sort;
        std::vector<int> rows; // channels, then the first idle one's place in the list
    } orders[] = {
        {0, {2, 1, 3, 3}}, // priority, highest first, ties by channel
        {1, {1, 2, 3, 3}}, // channel
        {2, {1, 3, 2, 3}}, // alias, whatever its case
        {3, {1, 2, 3, 3}}, // dry level, highest first, ties by channel
        {4, {3, 1, 2, 3}}, // entity, highest first
        {5, {2, 3, 1, 3}}, // distance, nearest first
    };
    for (const auto& o : orders)
    {
        Dvar_SetIntByName("snd_drawSort", o.sort);
        CG_DrawSoundOverlay(&scrPlaceFull);
        texts = Texts();
        ASSERT_EQ(texts.size(), 2u + SND_MAX_3D_CHANNELS) << o.sort;
        const std::vector<int> rows = RowNumbers(texts);
        EXPECT_EQ(std::vector<int>(rows.begin(), rows.begin() + 4), o.rows) << o.sort;
        EXPECT_EQ(texts[2 + 3], " 3") << o.sort; // an idle channel shows its place alone
        EXPECT_EQ(atoi(texts.back().c_str()), SND_MAX_3D_CHANNELS - 1) << o.sort;
    }
    Dvar_SetIntByName("snd_drawSort", 0);
    CG_DrawSoundOverlay(&scrPlaceFull);
    EXPECT_EQ(Texts()[2], " 2 c_alias                             9 +00 0.50/0.10   100 1.00 0010");

    const snd_overlay_info_t records[5] = {
        Channel(3, "b_alias", 5.0f, 0.5f, 30, 200.0f),
        Channel(1, "A_alias", 5.0f, 0.9f, 20, 300.0f),
        snd_overlay_info_t{},
        Channel(2, "c_alias", 9.0f, 0.5f, 10, 100.0f),
        snd_overlay_info_t{},
    };
    // Every comparison is a total order: the idle ones are equal, active before idle either way round.
    for (int sort = 0; sort < 6; ++sort)
    {
        int (*const compare[6])(const void*, const void*) = {
            CG_CompareSndInfoPriority, CG_CompareSndInfoChannel, CG_CompareSndInfoAlias,
            CG_CompareSndInfoDryLevel, CG_CompareSndInfoEntity,  CG_CompareSndInfoDistance};
        EXPECT_EQ(compare[sort](&records[2], &records[4]), 0) << sort;
        EXPECT_LT(compare[sort](&records[0], &records[2]), 0) << sort;
        EXPECT_GT(compare[sort](&records[2], &records[0]), 0) << sort;
        EXPECT_EQ(compare[sort](&records[1], &records[1]), 0) << sort;
    }
}

TEST_F(HudDebugTest, TheSoundTableHoldsEvery3DChannelAndNothingBeforeTheSoundSystemStarts)
{
    for (int i = 0; i < SND_MAX_3D_CHANNELS; ++i)
        Hear(SND_FIRST_3D_CHANNEL + i, "loop", 1.0f, 1.0f, i, 10.0f);
    Dvar_SetIntByName("snd_drawInfo", SND_OVERLAY_3D);
    g_snd.Initialized2d = false;
    CG_DrawSoundOverlay(&scrPlaceFull);
    EXPECT_TRUE(Texts().empty());
    g_snd.Initialized2d = true;
    Dvar_SetIntByName("snd_drawSort", 1);
    CG_DrawSoundOverlay(&scrPlaceFull);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 2u + 56u);
    EXPECT_EQ(texts[0], "3D sounds  reverb: none!  channels in use 56  sort by channel");
    EXPECT_EQ(atoi(texts.back().c_str()), 55);
}
} // namespace
