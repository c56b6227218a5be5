// The debug overlays: the frame-rate line from the frame-time ring, the view position, the streaming
// requests and the sound channel table in each of its six orders, read from the 2-D sink.
#include "hud_fixture.h"

#include "client/cl_scrplace.h"
#include "hud/cg_debug_overlays.h"
#include "platform/gpad.h"
#include "render/r_font.h"
#include "sound/snd_overlay.h"

#include <cstdio>
#include <cstring>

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
        snd_testOverlayInfo = nullptr;
        snd_testOverlayCount = 0;
    }
    void TearDown() override
    {
        wiiDrawDebugState = 0;
        snd_testOverlayInfo = nullptr;
        snd_testOverlayCount = 0;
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
    static snd_overlay_info_t Channel(int channel, const char* alias, float priority, float dry, int entity,
                                      float distance)
    {
        snd_overlay_info_t info{};
        snprintf(info.pszSampleName, sizeof(info.pszSampleName), "sound/%s.wav", alias);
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
    const snd_overlay_info_t records[5] = {
        Channel(3, "b_alias", 5.0f, 0.5f, 30, 200.0f),
        Channel(1, "A_alias", 5.0f, 0.9f, 20, 300.0f),
        snd_overlay_info_t{},
        Channel(2, "c_alias", 9.0f, 0.5f, 10, 100.0f),
        snd_overlay_info_t{},
    };
    snd_testOverlayInfo = records;
    snd_testOverlayCount = 5;
    Dvar_SetIntByName("snd_drawInfo", SND_OVERLAY_3D);
    wiiDrawDebugState = 4;
    CG_DrawFPS();
    // Asked for the stream channels whatever the setting was.
    EXPECT_EQ(snd_testOverlayType, SND_OVERLAY_STREAM);
    EXPECT_EQ(Dvar_FindVar("snd_drawInfo")->current.integer, SND_OVERLAY_STREAM);
    std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 7u);
    // No sound started: no room is current.
    EXPECT_EQ(texts[0], "Stream sounds  reverb: none!  channels in use 3  sort by priority");
    EXPECT_EQ(texts[1], std::string("^3") + std::string(35, ' ') + " gpri los    d/w     dist  pit  ent");
    EXPECT_EQ(texts[3], " 1 A_alias                             5 +00 0.90/0.10   300 1.00 0020");
    const struct
    {
        int sort;
        std::vector<int> rows; // channels, then the idle ones' places in the list
    } orders[] = {
        {0, {2, 1, 3, 3, 4}}, // priority, highest first, ties by channel
        {1, {1, 2, 3, 3, 4}}, // channel
        {2, {1, 3, 2, 3, 4}}, // alias, whatever its case
        {3, {1, 2, 3, 3, 4}}, // dry level, highest first, ties by channel
        {4, {3, 1, 2, 3, 4}}, // entity, highest first
        {5, {2, 3, 1, 3, 4}}, // distance, nearest first
    };
    for (const auto& o : orders)
    {
        Dvar_SetIntByName("snd_drawSort", o.sort);
        CG_DrawSoundOverlay(&scrPlaceFull);
        texts = Texts();
        EXPECT_EQ(RowNumbers(texts), o.rows) << o.sort;
        EXPECT_EQ(texts[2 + 3], " 3") << o.sort; // an idle channel shows its place alone
    }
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

TEST_F(HudDebugTest, TheSoundTableHoldsAtMost56ChannelsAndNothingWithoutAny)
{
    CG_DrawSoundOverlay(&scrPlaceFull);
    EXPECT_TRUE(Texts().empty());
    std::vector<snd_overlay_info_t> many(60);
    for (int i = 0; i < 60; ++i)
        many[i] = Channel(i, "loop", 1.0f, 1.0f, i, 10.0f);
    snd_testOverlayInfo = many.data();
    snd_testOverlayCount = 60;
    Dvar_SetIntByName("snd_drawSort", 1);
    CG_DrawSoundOverlay(&scrPlaceFull);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 2u + 56u);
    EXPECT_EQ(atoi(texts.back().c_str()), 55);
}
} // namespace
