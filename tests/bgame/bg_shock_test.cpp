// Shock files into the shock variables (missing, unknown names, incomplete), the parameter record built
// from the variables, the slot table, and the HUD element interpolations.
#include "bgame/bg_dvars.h"
#include "bgame/bg_hudelem.h"
#include "bgame/bg_local.h"
#include "bgame/bg_shock.h"
#include "core/dvar_fixture.h"
#include "support/fastfile_support.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Every fixed name with a value other than its default, so a file that sets them shows.
const std::pair<const char*, const char*> kFullShock[BG_SHOCK_FIXED_DVARS] = {
    {"bg_shock_screenType", "flashed"},
    {"bg_shock_screenBlurBlendTime", "0.25"},
    {"bg_shock_screenBlurBlendFadeTime", "2"},
    {"bg_shock_screenFlashWhiteFadeTime", "1.5"},
    {"bg_shock_screenFlashShotFadeTime", "3.0004"},
    {"bg_shock_viewKickPeriod", "0.75"},
    {"bg_shock_viewKickRadius", "0.1"},
    {"bg_shock_viewKickFadeTime", "4"},
    {"bg_shock_soundLoop", "flash_loop"},
    {"bg_shock_soundLoopSilent", "flash_loop_silent"},
    {"bg_shock_soundEnd", "flash_end"},
    {"bg_shock_soundEndAbort", "flash_end_abort"},
    {"bg_shock_sound", "0"},
    {"bg_shock_soundFadeInTime", "0.5"},
    {"bg_shock_soundFadeOutTime", "1"},
    {"bg_shock_soundLoopFadeTime", "2"},
    {"bg_shock_soundLoopEndDelay", "-3"},
    {"bg_shock_soundRoomType", "stonecorridor"},
    {"bg_shock_soundDryLevel", "0.25"},
    {"bg_shock_soundWetLevel", "0.75"},
    {"bg_shock_soundModEndDelay", "-1.2"},
    {"bg_shock_lookControl", "0"},
    {"bg_shock_lookControl_maxpitchspeed", "45"},
    {"bg_shock_lookControl_maxyawspeed", "30"},
    {"bg_shock_lookControl_mousesensitivityscale", "0.25"},
    {"bg_shock_lookControl_fadeTime", "1"},
    {"bg_shock_movement", "0"},
};

// The fixed names in the file's own order, except those left out, then extra lines.
std::string ShockText(const std::vector<std::string>& leaveOut = {}, const std::string& extra = "")
{
    std::string text;
    // The result is one complete shock file's text. Every line gets extra words after the value,
    // so each test that uses this text also needs the reader to take just the name and the value
    // and drop the rest of the line.
    for (const auto& [name, value] : kFullShock)
    {
        bool skip = false;
        // s is a std::string, so this compares the characters, not the pointers. A leaveOut name
        // that matches no table entry drops nothing and the text stays complete.
        for (const std::string& s : leaveOut)
            skip = skip || s == name;
        if (!skip)
            text += std::string(name) + " " + value + " // the rest of the line is skipped\n";
    }
    // The extra text is added as it is, so the caller puts in its own line ends.
    return text + extra;
}

// Joins the database fixture, which the raw files are loaded through, with the variable fixture.
// The slot table, bus names and bus variables are globals, so SetUp and TearDown put them back
// around each test.
class ShockTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        BG_RegisterDvars();
        // The stand-in sound system has no buses: two, as the bus volume registration would name them.
        const char* buses[] = {"music", "voice"};
        for (int bus = 0; bus < 2; ++bus)
        {
            // The name is built in the global array rather than in a local buffer, so it outlives
            // this function along with the variable registered under it.
            snprintf(bgShockChannelNames[bus], sizeof(bgShockChannelNames[bus]), "bg_shock_volume_%s",
                     buses[bus]);
            // The tests lean on this default of 0.5 and on the range 0 to 1: a volume that no file
            // sets must read 0.5, and 1.5 must be refused.
            bg_shock_volume[bus] = Dvar_RegisterFloat(bgShockChannelNames[bus], 0.5f, 0.0f, 1.0f, 0x80, "");
        }
        // Tests switch movement.affect on in the slots, and one does so in every slot. Without
        // this reset, a later test that expects an untouched slot to slow nothing would depend on
        // the order of the run.
        memset(bg_shellshockParms, 0, sizeof(bg_shellshockParms));
    }

    void TearDown() override
    {
        // The variable pointers go before the base fixture comes down, so nothing later finds a
        // pointer to a variable of a finished test.
        memset(bg_shock_volume, 0, sizeof(bg_shock_volume));
        memset(bgShockChannelNames, 0, sizeof(bgShockChannelNames));
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // Packs the texts as raw files into a zone built in memory and loads that. The console is
    // marked after the load, so the tests' console checks are about what they do from here on.
    void LoadFiles(const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::vector<RawFile> raws;
        // Each RawFile keeps bare pointers into the caller's strings. The binding must stay a
        // reference: a copied pair would die at the end of its turn and leave those pointers
        // dangling.
        for (const auto& [name, text] : files)
            raws.push_back({name.c_str(), static_cast<int>(text.size()), text.c_str()});
        FFZone zone;
        // The addresses are taken in a second loop, once raws has stopped growing. Taken in the
        // loop above, they could be invalidated when push_back moves the elements.
        for (RawFile& raw : raws)
            zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &raw}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "shock");
        MarkConsole();
    }

    // Reads the float member and uses the lookup's result at once, so the name must belong to a
    // registered float variable.
    static float Value(const char* name) { return Dvar_FindVar(name)->current.value; }
};

TEST_F(ShockTest, ACompleteFileSetsEveryVariableAndTheRecordFollowsThem)
{
    // The music volume is left out on purpose. The load must still succeed and print nothing,
    // since the volumes are not among the names a file has to set.
    LoadFiles({{"shock/flash.shock", ShockText({}, "bg_shock_volume_voice 0.2\n")}});
    ASSERT_TRUE(BG_LoadShellShockDvars("flash"));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "");

    shellshock_parms_t* p = BG_GetShellshockParms(3);
    EXPECT_EQ(p, &bg_shellshockParms[3]);
    BG_SetShellShockParmsFromDvars(p);
    EXPECT_EQ(p->screenBlend.type, SHELLSHOCK_VIEWTYPE_FLASHED);
    // The variables hold seconds and the record whole milliseconds, so 0.25 becomes 250. The
    // delays may be negative and keep their sign, as with -3 and -3000 below.
    EXPECT_EQ(p->screenBlend.blurredEffectTime, 250);
    EXPECT_EQ(p->screenBlend.blurredFadeTime, 2000);
    EXPECT_EQ(p->screenBlend.flashWhiteFadeTime, 1500);
    EXPECT_EQ(p->screenBlend.flashShotFadeTime, 3000); // rounded to the nearest millisecond
    EXPECT_EQ(p->view.fadeTime, 4000);
    // The rate is in periods per millisecond: with a period of 0.75 s it is about 0.00133, which
    // adds up to 1 over 750 ms.
    EXPECT_FLOAT_EQ(p->view.kickRate, 0.001f / 0.75f);
    EXPECT_FLOAT_EQ(p->view.kickRadius, 0.1f);
    EXPECT_FALSE(p->sound.affect);
    EXPECT_STREQ(p->sound.loop, "flash_loop");
    EXPECT_STREQ(p->sound.loopSilent, "flash_loop_silent");
    EXPECT_STREQ(p->sound.end, "flash_end");
    EXPECT_STREQ(p->sound.endAbort, "flash_end_abort");
    EXPECT_STREQ(p->sound.roomtype, "stonecorridor");
    EXPECT_EQ(p->sound.fadeInTime, 500);
    EXPECT_EQ(p->sound.fadeOutTime, 1000);
    EXPECT_EQ(p->sound.loopFadeTime, 2000);
    EXPECT_EQ(p->sound.loopEndDelay, -3000);
    EXPECT_EQ(p->sound.modEndDelay, -1200);
    EXPECT_FLOAT_EQ(p->sound.drylevel, 0.25f);
    EXPECT_FLOAT_EQ(p->sound.wetlevel, 0.75f);
    EXPECT_FLOAT_EQ(p->sound.busVolume[0], 0.5f); // left out: its default
    EXPECT_FLOAT_EQ(p->sound.busVolume[1], 0.2f);
    EXPECT_FALSE(p->lookControl.affect);
    EXPECT_EQ(p->lookControl.fadeTime, 1000);
    EXPECT_FLOAT_EQ(p->lookControl.maxPitchSpeed, 45.0f);
    EXPECT_FLOAT_EQ(p->lookControl.maxYawSpeed, 30.0f);
    EXPECT_FLOAT_EQ(p->lookControl.mouseSensitivity, 0.25f);
    EXPECT_FALSE(p->movement.affect);
    EXPECT_TRUE(BG_SaveShellShockDvars("flash"));
}

TEST_F(ShockTest, AMissingFileFallsBackToTheDefaultOne)
{
    LoadFiles({{"shock/default.shock", ShockText()}});
    // 0.9 differs from the 0.1 in the default file, so reading 0.1 afterwards shows that the
    // fallback file was really applied.
    Dvar_SetFloatByName("bg_shock_viewKickRadius", 0.9f);
    EXPECT_TRUE(BG_LoadShellShockDvars("nothere"));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_PLAYERWEAP), "^1Error: couldn't open 'shock/nothere.shock'.\n");
    EXPECT_FLOAT_EQ(Value("bg_shock_viewKickRadius"), 0.1f);
}

TEST_F(ShockTest, WithoutTheDefaultFileTheLoadFailsAndLeavesTheVariables)
{
    LoadFiles({{"shock/other.shock", ShockText()}});
    // A load that finds a file resets the variables before it reads. The 0.9 must survive here, so
    // that reset may not happen until a file has been opened.
    Dvar_SetFloatByName("bg_shock_viewKickRadius", 0.9f);
    EXPECT_FALSE(BG_LoadShellShockDvars("nothere"));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_PLAYERWEAP),
              "^1Error: couldn't open 'shock/nothere.shock'.\n"
              "^1Error: couldn't open 'shock/default.shock'. This is a default shock file that you should "
              "have.\n");
    EXPECT_FLOAT_EQ(Value("bg_shock_viewKickRadius"), 0.9f);
}

TEST_F(ShockTest, AnIncompleteFileFailsListingWhatItLeftOutAndKeepsWhatItSet)
{
    LoadFiles({{"shock/half.shock",
                ShockText({"bg_shock_viewKickPeriod", "bg_shock_movement"}, "bg_shock_volume_music 0.1\n")}});
    Dvar_SetFloatByName("bg_shock_viewKickPeriod", 5.0f);
    EXPECT_FALSE(BG_LoadShellShockDvars("half"));
    // The voice volume is left out of this file too but is not listed: just the fixed names are
    // required.
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM),
              "^1ERROR: the following dvars were not specified in file 'shock/half.shock'\n"
              "^1Error:   bg_shock_viewKickPeriod\n"
              "^1Error:   bg_shock_movement\n");
    // A failed load is not rolled back. What the file did set stays in the variables, both fixed
    // names and volumes.
    EXPECT_FLOAT_EQ(Value("bg_shock_viewKickRadius"), 0.1f);
    EXPECT_FLOAT_EQ(Value("bg_shock_volume_music"), 0.1f);
    EXPECT_FLOAT_EQ(Value("bg_shock_viewKickPeriod"), 0.75f); // reset to its default before the read
}

TEST_F(ShockTest, AnUnknownNameIsWarnedAboutAndSkipped)
{
    // The words after the unknown name must go with it. Read as names of their own, they would
    // bring further warnings and break the exact text compared below.
    LoadFiles({{"shock/odd.shock", ShockText({}, "bg_shock_nothing 3 and more\n")}});
    EXPECT_TRUE(BG_LoadShellShockDvars("odd"));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM),
              "^3WARNING: unknown dvar 'bg_shock_nothing' in file 'shock/odd.shock'\n");
}

TEST_F(ShockTest, TheRecordsLimitsKickRateAliasLengthAndBusVolume)
{
    // The variable's own range keeps the period at 0.001 or more: a rate of at most 1 per millisecond.
    Dvar_SetFloatByName("bg_shock_viewKickPeriod", 0.001f);
    // An alias of 70 characters is cut at the record's 63 and still ends.
    const std::string longAlias(70, 'a');
    Dvar_SetStringByName("bg_shock_soundLoop", longAlias.c_str());
    // A volume outside 0..1 is refused by the variable, which keeps its value.
    Dvar_SetStringByName("bg_shock_volume_music", "1.5");
    shellshock_parms_t* p = BG_GetShellshockParms(0);
    p->sound.busVolume[2] = 0.7f; // past the bus count: kept
    BG_SetShellShockParmsFromDvars(p);
    EXPECT_FLOAT_EQ(p->view.kickRate, 1.0f);
    // Building the string reads up to the terminator, so a record that was cut without one would
    // show here as a longer text.
    EXPECT_EQ(std::string(p->sound.loop), longAlias.substr(0, 63));
    EXPECT_FLOAT_EQ(p->sound.busVolume[0], 0.5f);
    EXPECT_FLOAT_EQ(p->sound.busVolume[2], 0.7f);
}

TEST_F(ShockTest, MovementSlowsOnlyWhereTheShocksRecordSaysSo)
{
    playerState_s ps{};
    ps.shellshockIndex = 5;
    BG_GetShellshockParms(5)->movement.affect = true;
    EXPECT_TRUE(BG_ShellshockAffectsMovement(&ps));
    // Slot 6 was zeroed by SetUp, so the answer has to come from the slot the player's index
    // names, not from the one changed above.
    ps.shellshockIndex = 6;
    EXPECT_FALSE(BG_ShellshockAffectsMovement(&ps));
}

// The index comes back from saves and snapshots: one outside the slots is no shock at all.
TEST_F(ShockTest, AShockIndexOutsideTheSlotsSlowsNothing)
{
    // With every slot slowing movement, an index that was clamped or masked into the table would
    // answer true. 1 << 20, for example, would turn into slot 0 under a power-of-two mask.
    for (int slot = 0; slot < BG_SHELLSHOCK_SLOTS; ++slot)
        BG_GetShellshockParms(slot)->movement.affect = true;
    playerState_s ps{};
    for (int index : {-1, BG_SHELLSHOCK_SLOTS, 1 << 20, INT_MIN, INT_MAX})
    {
        ps.shellshockIndex = index;
        EXPECT_FALSE(BG_ShellshockAffectsMovement(&ps)) << index;
    }
}

TEST(HudElemLerp, FontScaleOverItsTime)
{
    struct Case
    {
        int start, duration, time;
        float expected;
    };
    // Half way is (1250 - 1000) / 500 = 0.5, giving 1 + 0.5 * 2 = 2. The last row lies before its
    // start time and still gets the target, so a zero duration has to be handled before the start
    // time is looked at.
    const Case cases[] = {
        {1000, 500, 900, 1.0f},  // starts in the future: the starting scale
        {1000, 500, 1250, 2.0f}, // half way
        {1000, 500, 1500, 3.0f}, // done
        {1000, 0, 900, 3.0f},    // no time: the target at once
    };
    for (const Case& c : cases)
    {
        hudelem_s e{};
        e.fromFontScale = 1.0f;
        e.fontScale = 3.0f;
        e.fontScaleStartTime = c.start;
        e.fontScaleTime = c.duration;
        float out = 0.0f;
        BG_LerpFontScale(&e, c.time, &out);
        EXPECT_FLOAT_EQ(out, c.expected) << c.time << " " << c.duration;
    }
}

TEST(HudElemLerp, ColourChannelsTruncateTowardZero)
{
    hudelem_s e{};
    e.fromColor = {255, 0, 0, 255};
    e.color = {0, 0, 255, 255};
    e.fadeStartTime = 100;
    e.fadeTime = 200;
    hudelem_color_t out{};
    // Half of the fade has passed, (200 - 100) / 200. Red falls to 127.5 and blue rises to 127.5,
    // and both are cut to 127; rounding would give 128.
    BG_LerpHudColors(&e, 200, &out);
    EXPECT_EQ(out.r, 127);
    EXPECT_EQ(out.g, 0);
    EXPECT_EQ(out.b, 127);
    EXPECT_EQ(out.a, 255);
    BG_LerpHudColors(&e, 50, &out); // before the start: the starting colour
    EXPECT_EQ(out.r, 255);
    EXPECT_EQ(out.b, 0);
    BG_LerpHudColors(&e, 300, &out);
    EXPECT_EQ(out.r, 0);
    EXPECT_EQ(out.b, 255);
    // Times far apart do not overflow the elapsed time.
    e.fadeStartTime = INT32_MIN;
    // The true difference is 2^32 - 1, which no int holds. Wrapped, it would be -1, look like a
    // time before the start and leave blue at 0.
    BG_LerpHudColors(&e, INT32_MAX, &out);
    EXPECT_EQ(out.b, 255);
}
} // namespace
