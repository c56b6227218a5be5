// The sound system's start-up over the sound data of a zone, its console variables and "snd_playLocal",
// the client-game brackets with the menus' sounds kept, a level restart, and shutdown.
#include "support/dvar_golden_row.h"
#include "support/fastfile_support.h"
#include "support/static_pools.h"
#include "tests/core/dvar_fixture.h"

#include "cgame/cg_dvars.h"
#include "client/cl_local.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/telemetry.h"
#include "database/database.h"
#include "host/ax/adpcm.h"
#include "host/ax/ax.h"
#include "host/ax/ax_control.h"
#include "host/gx/gx_control.h"
#include "host/mix/mix.h"
#include "host/sc/sc.h"
#include "platform/sys_services.h"
#include "sound/snd_alias.h"
#include "sound/snd_cgame.h"
#include "sound/snd_driver.h"
#include "sound/snd_fader.h"
#include "sound/snd_init.h"
#include "sound/snd_local.h"
#include "sound/snd_pan.h"
#include "sound/snd_sound_file.h"
#include "sound/snd_update.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Drives the sound system through start-up, play, client-game end, map restart and shutdown, on
// host versions of the audio libraries. The fixture fills plain structs, writes them to a zone in
// memory and loads it, so the system under test reads the database's data rather than the
// fixture's. A test changes the source structs before Start, and may then put channels in use with
// Play. Results are read from shared globals (g_snd, the call trace, the console and the dvars),
// so set-up and tear-down reset state around each test, and tests clear the trace just before the
// step they measure.
constexpr int SAMPLE_FRAMES = 64;

// Sound data of three buses ("voice" the second), the "default" reverb patch and master effect away from
// the first entries, two alias lists and the sound default, in one zone; the driver on the host's voices
// over registered silence.
class SndInitTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        StaticPools_ResetPhysicalMemory();
        GXHostResetForTest();
        AXHostResetForTest();
        SCHostSetSoundMode(SC_SOUND_MODE_STEREO);
        // g_snd is a global that keeps its values from one test to the next. Zeroing it also
        // clears Initialized2d, so each test begins with a system that has not been started.
        memset(static_cast<void*>(&g_snd), 0, sizeof(g_snd));
        // The telemetry's marks and the run's counts outlive a level as they outlive a test: each test
        // starts from a fresh run's.
        for (int i = 0; i < BLACKBOX_HIGHWATER_COUNT; ++i)
            Blackbox_HighWaterMarkReset(i);
        snd_runCounts = {};
        // The range covers the vector's own buffer, so samples_ must not be resized while it is
        // registered. Play turns gpuBase_ into the voices' start and end addresses.
        gpuBase_ = GXHostRegisterGpuRange(samples_.data(), uint32_t(samples_.size()), "test samples");
        // These two settings are registered before a test body runs, so they are already in the
        // count that the golden-table test takes before Start.
        Dvar_RegisterBool("onlinegame", false, 0, "");
        cg_mature = Dvar_RegisterBool("cg_mature", true, 0x800, "");
        Com_ResetListCache();
        Com_ClearCallTrace();

        globals_->name = "singleton";
        // The second name is in capitals so that finding the voice bus also proves that the search
        // ignores case.
        const char* busNames[] = {"ui", "VOICE", "weapons"};
        for (int i = 0; i < 3; ++i)
        {
            std::strcpy(globals_->buses[i].name, busNames[i]);
            globals_->buses[i].maxVoices = 8;
        }
        // With "default" at entry 3 here and at entry 2 for master effects, code that simply took
        // the first entry would fail the tests.
        std::strcpy(globals_->reverbPatches[0].name, "UNDERWATER");
        std::strcpy(globals_->reverbPatches[3].name, "default");
        std::strcpy(globals_->masterEffects[2].name, "default");
        // A curve of one point is constant, whatever the input.
        for (snd_curve_t& c : globals_->curves)
            c.pointCount = 1;

        file_.type = SAT_STREAMED;
        file_.exists = 1;
        file_.u.streamSnd.filename.info.raw.dir = "music";
        file_.u.streamSnd.filename.info.raw.name = "yard_hum";
        // The three aliases first share the streamed file; the carbine's is replaced by a loaded
        // one further down.
        for (int i = 0; i < 3; ++i)
        {
            aliases_[i].aliasName = listNames_[i];
            // The hash must belong to the alias name: Play copies it into channelAliasHash beside
            // the alias itself.
            aliases_[i].aliasNameHash = static_cast<int>(DB_HashName(listNames_[i]));
            aliases_[i].soundFile = &file_;
            lists_[i] = {listNames_[i], &aliases_[i], 1};
        }
        // The carbine is a loaded 3-D sound of one ADPCM frame on the weapons bus, heard to 2,000 units.
        carbineData_.assign(ADPCM_FRAME_BYTES, 0);
        carbineData_[0] = 0x04;
        carbine_.name = "weapons/carbine";
        carbine_.sound.header.size = ADPCM_FRAME_BYTES;
        carbine_.sound.header.numSamples = ADPCM_FRAME_SAMPLES;
        carbine_.sound.header.sampleRate = 32000;
        carbine_.sound.header.channel[0].sa = 2;
        // ADPCM addresses count nibbles, and a frame opens with two header nibbles. Sample 0 is
        // therefore at 2, and the last of n samples at n + 1: with 14 samples in a frame, 2 to 15.
        carbine_.sound.header.channel[0].ea = ADPCM_FRAME_SAMPLES + 1;
        carbine_.sound.header.channel[0].eaFinal = ADPCM_FRAME_SAMPLES + 1;
        carbine_.sound.data = carbineData_.data();
        carbineFile_.type = SAT_LOADED;
        carbineFile_.exists = 1;
        carbineFile_.u.loadSnd = &carbine_;
        snd_alias_t& carbine = aliases_[1];
        carbine.soundFile = &carbineFile_;
        carbine.flags = 0x40 | (1 << 13) | (2 << 22); // spatialised, loaded, bus "weapons"
        // Equal minimum and maximum leave no random spread in volume or pitch, so plays of the
        // carbine do not differ by chance.
        carbine.volMin.raw = carbine.volMax.raw = 32768;
        carbine.pitchMin.raw = carbine.pitchMax.raw = 4096;
        carbine.probability.raw = 128;
        carbine.distMin = 100.0f;
        carbine.distMax = 1000.0f;
        carbine.distReverbMax = 2000.0f;
    }
    // Shutdown comes first, while the host voices and the sample range still exist; it does
    // nothing if the test did not start the system. g_snd is zeroed again because a test may have
    // written to it without a start.
    void TearDown() override
    {
        SND_Shutdown();
        AXHostResetForTest();
        GXHostResetForTest();
        memset(static_cast<void*>(&g_snd), 0, sizeof(g_snd));
        SND_SetDriverGlobals(nullptr);
        Com_ResetListCache();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // Writes the alias lists and the driver globals to zone bytes and loads them through the
    // database. Changes to globals_ made after this call do not reach the loaded data. It returns
    // void because gtest's ASSERT macros need that; a failed one leaves this function, not the
    // calling test.
    void LoadZone()
    {
        FFZone zone;
        for (snd_alias_list_t& list : lists_)
            zone.assets.push_back({ASSET_TYPE_SOUND, {.sound = &list}});
        zone.assets.push_back({ASSET_TYPE_SNDDRIVER_GLOBALS, {.sndDriverGlobals = globals_.get()}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "sound_data", 1);
        loaded_ = DB_FindXAssetHeader(ASSET_TYPE_SNDDRIVER_GLOBALS, "singleton", false, 0).sndDriverGlobals;
        ASSERT_NE(loaded_, nullptr);
    }
    // Loads the zone before SND_Init, which looks for the "singleton" globals and raises an error
    // when they are not there.
    void Start()
    {
        LoadZone();
        SND_Init();
        ASSERT_TRUE(g_snd.Initialized2d);
    }

    // A busy channel of the alias system, its voices started over the silence as a sample start leaves
    // them.
    void Play(int index, snd_alias_system_t system)
    {
        // The index alone decides between stream and sample: it picks the voice priority here and,
        // further down, whether the file is marked as loaded.
        const bool stream = index >= SND_FIRST_STREAM_CHANNEL;
        SNDChannel* chan =
            AcquireChannelVoices(index, 0, false, stream ? SND_STREAM_PRIORITY : SND_SAMPLE_PRIORITY);
        ASSERT_NE(chan, nullptr) << index;
        AXVPB* v = chan->driverVoices[0]->voice.load();
        AXPBADDR addr{};
        // The loop address equals the start address, so the voice repeats the silence and does not
        // run out while a test looks at it.
        addr.loopFlag = 1;
        addr.format = AX_PB_FORMAT_ADPCM;
        const uint32_t start = AdpcmSampleAddress(gpuBase_, 0);
        // The end address names the last sample itself, not the one after it: 64 frames of 14
        // samples end at sample 895.
        const uint32_t end = AdpcmSampleAddress(gpuBase_, SAMPLE_FRAMES * ADPCM_FRAME_SAMPLES - 1);
        // The voice takes each 32-bit address as two 16-bit halves; 0x00123456 would become 0x0012
        // and 0x3456.
        addr.currentAddressHi = addr.loopAddressHi = uint16_t(start >> 16);
        addr.currentAddressLo = addr.loopAddressLo = uint16_t(start);
        addr.endAddressHi = uint16_t(end >> 16);
        addr.endAddressLo = uint16_t(end);
        AXSetVoiceAddr(v, &addr);
        AXPBADPCM adpcm{};
        AXSetVoiceAdpcm(v, &adpcm);
        AXPBSRC src{};
        AXSetVoiceSrc(v, &src);
        AXSetVoiceSrcRatio(v, 1.0f);
        MIXInitChannel(v, 0, 0, -904, -904, -904, 64, 0, 0);
        // The state changes to started after the address, decoder, rate and mixer settings are all
        // in place.
        chan->driverVoices[0]->state.store(VOICE_STATE_START);
        snd_channel_info_t& info = g_snd.chaninfo[index];
        info.alias0 = info.alias1 = &aliases_[0];
        info.system = system;
        // Heard at full level, as a start leaves it: a silent fade would stop the channel at the first
        // update after a millisecond has passed.
        info.fade.set_value(1.0f);
        // The alias and its hash are kept in two places, the channel record and this array, and
        // must agree.
        g_snd.channelAliasHash[index] = aliases_[0].aliasNameHash;
        if (stream)
            info.soundFileInfo.loadingState = SFLS_LOADED;
        SND_AcquirePlaybackId(index, 0);
        AXHostStepFrame();
    }

    // Gives the names of the recorded calls without their arguments, in call order. The map
    // restart test builds its own list because it wants the arguments too.
    static std::vector<std::string> Trace()
    {
        return std::vector<std::string>(com_callTrace, com_callTrace + com_callTraceCount);
    }

    // All-zero bytes, long enough for the loop that Play sets up.
    std::vector<uint8_t> samples_ = std::vector<uint8_t>(SAMPLE_FRAMES * ADPCM_FRAME_BYTES, 0);
    uint32_t gpuBase_ = 0;
    std::unique_ptr<SndDriverGlobals> globals_ = std::make_unique<SndDriverGlobals>();
    // Null until LoadZone. After a start g_snd points into this data, so pointer checks compare
    // with loaded_ and not with globals_.
    const SndDriverGlobals* loaded_ = nullptr;
    const char* listNames_[3] = {"null", "carbine_fire", "ui_click"}; // the first is the sound default
    SoundFile file_ = {};
    std::vector<uint8_t> carbineData_;
    LoadedSound carbine_ = {};
    SoundFile carbineFile_ = {};
    // The lists point at these elements and the elements point at the names and files above, so
    // all of them must stay in place until the zone is written.
    snd_alias_t aliases_[3] = {};
    snd_alias_list_t lists_[3] = {};
};

TEST_F(SndInitTest, StartUpEmptiesTheCacheFetchesTheSoundDataAndSetsEveryStartValue)
{
    LoadZone();
    // The lookup puts an entry in the list cache. Without it, the later check for an empty cache
    // would pass even if start-up left the cache alone.
    ASSERT_NE(Com_FindSoundAlias("carbine_fire"), nullptr);
    ASSERT_NE(Com_GetListCacheStats().inUse, 0u);
    // Leftovers from an imagined earlier run; both must be back at 0 after start-up.
    g_snd.channelAliasHash[20] = 99;
    g_sndPhysics.count = 5;
    Com_ClearCallTrace();
    // The clock readings on either side bracket the time that start-up stores, which cannot be
    // known exactly.
    const int before = Sys_Milliseconds();
    SND_Init();
    const int after = Sys_Milliseconds();

    const std::string sound = ConsoleText(CON_CHANNEL_SOUND);
    // A find result of 0 means that the text begins with the banner, not merely that it contains
    // it.
    EXPECT_EQ(sound.find("\n------- sound system initialization -------\n"), 0u) << sound;
    const std::string done = "------- sound system successfully initialized -------\n";
    // Guards the subtraction below: sizes are unsigned, so a shorter text would wrap round to a
    // huge start position.
    ASSERT_GE(sound.size(), done.size());
    EXPECT_EQ(sound.substr(sound.size() - done.size()), done);
    EXPECT_EQ(sound.find("Default reverb patch"), std::string::npos);
    EXPECT_EQ(Com_GetListCacheStats().inUse, 0u);
    EXPECT_EQ(g_snd.channelAliasHash[20], 0);

    EXPECT_EQ(g_snd.global_constants, loaded_);
    EXPECT_EQ(SND_GetDriverGlobals(), loaded_);
    ASSERT_TRUE(g_snd.Initialized2d);
    ASSERT_EQ(g_snd.effect, &g_snd.envEffects[0]);
    EXPECT_EQ(g_snd.effect->reverb, &loaded_->reverbPatches[3]);
    EXPECT_EQ(g_snd.effect->drylevel, 1.0f);
    EXPECT_EQ(g_snd.effect->drygoal, 1.0f);
    EXPECT_EQ(g_snd.effect->dryrate, 0.0f);
    EXPECT_EQ(g_snd.effect->wetlevel + g_snd.effect->wetgoal + g_snd.effect->wetrate, 0.0f);
    EXPECT_TRUE(g_snd.effect->active);
    EXPECT_EQ(g_snd.amplifier.listener, &g_snd.listeners[1]);

    // The info pointers are set for the whole table, including the entries that define no bus;
    // start values go to the three defined ones.
    for (int i = 0; i < SND_MAX_DATA_BUSES; ++i)
        EXPECT_EQ(g_snd.buses[i].info, &loaded_->buses[i]) << i;
    ASSERT_EQ(SND_GetBusCount(), 3);
    EXPECT_EQ(g_snd.voice_bus, 1); // found whatever its case
    for (const char* name : {"bg_shock_volume_ui", "bg_shock_volume_VOICE", "bg_shock_volume_weapons"})
        EXPECT_NE(Dvar_FindVar(name), nullptr) << name;
    ASSERT_EQ(g_snd.busVol, &g_snd.busVolGroups[0]);
    EXPECT_TRUE(g_snd.busVol->active);
    for (int i = 0; i < 3; ++i)
    {
        const snd_fader& script = g_snd.buses[i].scriptAttenuation;
        EXPECT_EQ(script.value, 1.0f) << i;
        EXPECT_EQ(script.goal, 1.0f) << i;
        // At 2 a second, a script volume crosses from 0 to 1 in half a second.
        EXPECT_EQ(script.rate, 2.0f) << i;
        const snd_volume_info_t& vol = g_snd.busVol->busVol[i];
        EXPECT_EQ(vol.volume, 1.0f) << i;
        EXPECT_EQ(vol.goalvolume, 1.0f) << i;
        EXPECT_EQ(vol.goalrate, 0.0f) << i;
    }
    // Only the defined buses take start values.
    EXPECT_EQ(g_snd.buses[3].scriptAttenuation.rate, 0.0f);
    EXPECT_EQ(g_snd.busVol->busVol[3].goalvolume, 0.0f);

    EXPECT_EQ(g_snd.playbackIdCounter, 1);
    EXPECT_EQ(g_snd.volume.value, 1.0f);
    EXPECT_EQ(g_snd.volume.goal, 1.0f);
    EXPECT_EQ(g_snd.volume.rate, 1.0f);
    EXPECT_EQ(g_snd.masterEffect, &loaded_->masterEffects[2]);
    EXPECT_GE(g_snd.time, before);
    EXPECT_LE(g_snd.time, after);
    EXPECT_EQ(g_snd.looptime, g_snd.time);
    EXPECT_EQ(g_snd.slave.value, 0.0f);
    EXPECT_EQ(g_snd.slave.goal, 0.0f);
    EXPECT_EQ(g_snd.slave.rate, 0.01f);
    EXPECT_EQ(g_sndPhysics.count, 0);
    EXPECT_FALSE(g_snd.pauseWhenSilent);
    EXPECT_EQ(g_snd.forcePause, 0);
    EXPECT_NE(Cmd_FindCommand("snd_playLocal"), nullptr);

    // The pause settings, then the whizby, automatic-fire and water resets, last before the success line.
    const std::vector<std::string> resets = {"SND_ResetPauseSettingsToDefaults", "Snd_WhizbyReset",
                                             "Snd_AutoSimReset", "Snd_WaterInit"};
    // Comparing whole lists makes an extra, absent or reordered call fail alike.
    EXPECT_EQ(Trace(), resets);
}

TEST_F(SndInitTest, StartUpWithoutTheDefaultReverbPatchSaysSoAndGoesOn)
{
    // The name must be emptied before Start, which writes the zone from globals_; afterwards the
    // change would not reach the loaded data.
    globals_->reverbPatches[3].name[0] = 0;
    Start();
    const std::string sound = ConsoleText(CON_CHANNEL_SOUND);
    EXPECT_NE(sound.find("ERROR: Default reverb patch was not defined\n"), std::string::npos) << sound;
    EXPECT_NE(sound.find("------- sound system successfully initialized -------\n"), std::string::npos);
    EXPECT_EQ(g_snd.effect, &g_snd.envEffects[0]);
    // The room is current and active but has no reverb patch, so code that reads the current
    // effect has to allow for null here.
    EXPECT_EQ(g_snd.effect->reverb, nullptr);
    EXPECT_TRUE(g_snd.effect->active);
}

// clang-format off
const char* const kSoundDvars[] = {
    "snd_errorOnMissing|bool|0|-|0x0|Cause a Com_Error if a sound file is missing.",
    "snd_reportSndAliasErrors|bool|0|-|0x0|show missing alias errors.",
    "snd_volume|float|1|0..1|0x800|Game sound master volume",
    "snd_slaveFadeInTime|float|0.15|0..5|0x80|the time in seconds for slave fade in",
    "snd_slaveFadeOutTime|float|0.25|0..5|0x80|the time in seconds for slave fade out",
    "snd_draw3D|enum|Off|Off,Targets,Names,Verbose|0x80|Draw the position and info of world sounds",
    "snd_levelFadeTime|int|250|0..5000|0x80|The amout of time in milliseconds for all audio to fade in at the start of a level",
    "snd_cinematicVolumeScale|float|0.85|0..1|0x0|Scales the volume of Bink videos.",
    "snd_losOcclusion|bool|1|-|0x80|occlusion based off of LOS",
    "snd_realDelay|float|0.5|0..10|0x80|turn on 'realistic' sound delay",
    "snd_distanceLpf|float|-30|-60..0|0x80|max distance lpf level",
    "snd_omnidirectionalPercentage|float|0|0..1|0x80|Percentage of sound volume that is 'directionless'",
    "snd_dopplerScale|float|25|-200..100|0x80|global doppler ratio",
    "snd_dopplerRate|float|2.75|0.01..20|0x80|global doppler lerp rate",
    "snd_dlpf_max_distance|float|3000|100..10000|0x80|max distance for distance lpf",
    "snd_dlpf_min_distance|float|800|100..10000|0x80|min distance for distance lpf",
    "snd_occlusion_attenuation|float|-45|-80..0|0x80|maxiumum occlusion attenuation",
    "snd_occlusion_rate|float|40|0.01..100|0x80|snd occlusion rate",
    "snd_occlusion_cull_distance|float|2000|0..10000|0x80|distance at which we don't do occlusion at start",
    "snd_flux_separation|float|0.3|0..1|0x80|separation of L/R flux elements, 0 none, 1 180 deg, not linear in angle",
    "snd_playing_priority_boost|float|10|0..100|0x80|priority penalty for new sounds",
    "snd_water_occlusion_attenuation|float|-30|-80..0|0x80|in water attenuation",
    "snd_water_occlusion_distance|float|60|1..10000|0x80|max distance from surface for water occlusion",
    "snd_water_occlusion_minimum|float|-8|-1000..1000|0x80|min distance from surface for water occlusion",
    "snd_water_pitch_distance|float|30|0..1000|0x80|max distance for underwater pitch changes",
    "snd_water_pitch_amount|float|0.9|0..2|0x80|pitch amount at max distance underwater",
    "snd_water_omni_distance|float|60|0..1000|0x80|max distance for undewater omni",
    "snd_water_omni_amount|float|0.5|0..1|0x80|omni amount at max distance underwater",
    "snd_skip_muted_sounds|bool|0|-|0x80|skip muted sounds",
    "snd_pitch_timescale|float|0|-2..2|0x80|pitch scalar by timescale",
    "snd_menu_voice|float|1|0..1|0x0|options menu voice",
    "snd_menu_music|float|1|0..1|0x0|options menu music",
    "snd_menu_sfx|float|1|0..1|0x0|options menu sfx",
    "snd_menu_master|float|1|0..1|0x0|options menu master",
    "snd_isbig_distance|float|1000|0..10000|0x0|distance where isbig doesn't make a difference in occlusion",
    "snd_global_attenuation|float|-8|-60..0|0x80|global constant attenuation of all sounds",
    "snd_speakerConfiguration|enum|Quad 5.1|Quad 5.1,Dolby 5.1,Quad 5.1 No Center 3D,Dolby 5.1 No Center 3D,Stereo,Some 7.1|0x20|Speaker configuration",
    "snd_3DScale|float|1|-1000..1000|0x0|Scales the distance factor for 3D sound falloff.",
    "snd_autoSim|bool|1|-|0x80|turn on client side simulation of automatic gun sounds",
};
// clang-format on

TEST_F(SndInitTest, TheSoundVariablesMatchTheGoldenTable)
{
    // Taken before Start, so that the difference further down counts just what start-up registers.
    const int count = Dvar_GetCount();
    Start();
    for (const char* line : kSoundDvars)
    {
        // A row's name ends at its first bar. The whole row is then compared, so a changed
        // default, range, flag or description fails as well as an absent variable.
        const std::string name(line, std::strchr(line, '|'));
        const dvar_s* dvar = Dvar_FindVar(name.c_str());
        ASSERT_NE(dvar, nullptr) << name;
        EXPECT_EQ(DvarGoldenRow(dvar), line);
    }
    // Beside the table's, only the three buses' shellshock volumes are new.
    EXPECT_EQ(Dvar_GetCount() - count, static_cast<int>(std::size(kSoundDvars)) + 3);
    // The six choices fill entries 0 to 5, and the list must end with a null at entry 6.
    EXPECT_EQ(snd_speakerConfigurationStrings[6], nullptr);
    // The speaker configuration in use is the setting's, read at start-up.
    EXPECT_EQ(Snd_GetCurrentSpeakerConfig(), 0u);
}

TEST_F(SndInitTest, PlayLocalPlaysAroundTheFirstListenerOrSaysWhy)
{
    Start();
    // Listener 0 at (10, 20, 30), facing yaw 30.
    const float c = cosf(30.0f * float(M_PI) / 180.0f), s = sinf(30.0f * float(M_PI) / 180.0f);
    const float origin[3] = {10.0f, 20.0f, 30.0f};
    // The rows are forward, left and up. At yaw 30, c is about 0.866 and s is 0.5, so the plain
    // command lands at about (96.6, 70, 30). With 200 and 90 the direction is 30 - 90 = -60
    // degrees, which gives (110, -153.2, 30).
    const float axis[3][3] = {{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}};
    SND_SetListener(0, 0, origin, axis);
    const struct
    {
        const char* command;
        bool plays;
        float at[3];
        const char* text; // channel 0 for the usage, 14 for an unknown alias
        int channel;
    } cases[] = {
        // 100 units along the listener's yaw, at its height.
        {"snd_playLocal carbine_fire", true, {10.0f + 100.0f * c, 20.0f + 100.0f * s, 30.0f}, "", 0},
        // 200 units along the listener's yaw less 90 degrees.
        {"snd_playLocal carbine_fire 200 90", true, {10.0f + 200.0f * s, 20.0f - 200.0f * c, 30.0f}, "", 0},
        // A positive pitch looks up.
        {"snd_playLocal carbine_fire 50 0 90", true, {10.0f, 20.0f, 80.0f}, "", 0},
        {"snd_playLocal", false, {}, "USAGE: snd_playLocal <sndalias> [<dist> <yaw> <pitch>]\n", 0},
        {"snd_playLocal carbine_fire 1 2 3 4",
         false,
         {},
         "USAGE: snd_playLocal <sndalias> [<dist> <yaw> <pitch>]\n",
         0},
        {"snd_playLocal no_such_sound",
         false,
         {},
         "Couldn't find sound alias \"no_such_sound\".\n",
         CON_CHANNEL_CLIENT},
    };
    for (const auto& t : cases)
    {
        SCOPED_TRACE(t.command);
        // Stops what the previous case started; a carbine still playing would be found below and
        // counted as this case's.
        SND_StopSounds(SND_STOP_ALL);
        ConsoleText();
        Cmd_ExecuteSingleCommand(0, 0, t.command);
        const std::string text = ConsoleText(t.channel);
        int played = -1;
        // The search covers the 3-D channels, where a spatialised alias plays, and knows the sound
        // by the alias pointer at the head of the loaded list.
        for (int i = SND_FIRST_3D_CHANNEL; i < SND_FIRST_STREAM_CHANNEL; ++i)
            if (SND_IsChannelBusy(i) && g_snd.chaninfo[i].alias0 == Com_FindSoundAlias("carbine_fire")->head)
                played = i;
        EXPECT_EQ(played >= 0, t.plays);
        if (!t.plays)
        {
            EXPECT_NE(text.find(t.text), std::string::npos) << text;
            // No channel was found for these cases, so played is -1 and must not be used as an
            // index.
            continue;
        }
        const snd_channel_info_t& chan = g_snd.chaninfo[played];
        EXPECT_EQ(chan.sndEnt.field, 0u);
        // The sound belongs to the client game, so the end of the client game stops it, unlike a
        // menu's sound.
        EXPECT_EQ(chan.system, SASYS_CGAME);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(chan.position[k], t.at[k], 1e-3f) << k;
    }
}

TEST_F(SndInitTest, AClientGameEndStopsGameSoundsAndKeepsTheMenus)
{
    Start();
    const struct
    {
        int channel;
        snd_alias_system_t system;
    } sounds[] = {{0, SASYS_UI},    {1, SASYS_CGAME}, {2, SASYS_GAME},  {16, SASYS_UI},
                  {17, SASYS_GAME}, {72, SASYS_UI},   {73, SASYS_CGAME}};
    // All sounds are started before any is checked, so the check also shows that a later start did
    // not take an earlier one's channel.
    for (const auto& p : sounds)
        Play(p.channel, p.system);
    for (const auto& p : sounds)
        ASSERT_TRUE(SND_IsChannelBusy(p.channel)) << p.channel;
    // These four settings are moved away from their start values so that the reset can be seen.
    g_snd.busVol = &g_snd.busVolGroups[3];
    g_snd.masterEffect = nullptr;
    g_snd.visionsetMasterEffect.masterRingmod = 0.5f;
    g_snd.buses[2].scriptAttenuation = {0.25f, 0.25f, 0.0f};

    SND_CgShutdown();
    // What survives depends on the owning system alone: channels 0, 16 and 72 belong to the menus
    // and play on, while the other four stop.
    for (const auto& p : sounds)
        EXPECT_EQ(SND_IsChannelBusy(p.channel), p.system == SASYS_UI) << p.channel;
    EXPECT_EQ(g_snd.busVol, &g_snd.busVolGroups[0]);
    EXPECT_EQ(g_snd.masterEffect, &loaded_->masterEffects[2]);
    EXPECT_EQ(g_snd.visionsetMasterEffect.masterRingmod, 0.0f);
    // The script volume moves back to 1 rather than jumping there.
    EXPECT_EQ(g_snd.buses[2].scriptAttenuation.goal, 1.0f);
    // The fader was left with a rate of 0, at which set_goal jumps. The value can stay at 0.25
    // only if the rate is set before the goal; at 2 a second the remaining 0.75 then takes 0.375
    // seconds.
    EXPECT_EQ(g_snd.buses[2].scriptAttenuation.rate, 2.0f);
    EXPECT_EQ(g_snd.buses[2].scriptAttenuation.value, 0.25f);
}

// The level's end starts the telemetry's mark of busy channels again, and the menus may play on with
// few or none: the run's own mark, which the end-of-run summary gives, keeps the level's peak.
TEST_F(SndInitTest, TheRunsBusyChannelsMarkOutlivesTheLevelsEnd)
{
    Start();
    for (int channel : {1, 2, 17, 73})
        Play(channel, SASYS_GAME);
    Play(0, SASYS_UI);
    // The marks are brought up to date by the channel update, so each count is read after one.
    // Four game sounds and the menu's make 5.
    SND_UpdateAllChannels(16);
    EXPECT_EQ(highWaterMark[SND_HIGHWATER_BUSY_CHANNELS].value, 5u);
    EXPECT_EQ(snd_runCounts.busyChannelsHighWater, 5);

    SND_CgShutdown();
    EXPECT_EQ(highWaterMark[SND_HIGHWATER_BUSY_CHANNELS].value, 0u);
    SND_UpdateAllChannels(16);
    EXPECT_EQ(highWaterMark[SND_HIGHWATER_BUSY_CHANNELS].value, 1u) << "the menu's sound alone";
    EXPECT_EQ(snd_runCounts.busyChannelsHighWater, 5) << "the level's peak is the run's";
    // Six game sounds and the menu's, still playing on channel 0, make 7, which passes the earlier
    // peak of 5.
    for (int channel : {3, 4, 5, 18, 19, 74})
        Play(channel, SASYS_GAME);
    SND_UpdateAllChannels(16);
    EXPECT_EQ(snd_runCounts.busyChannelsHighWater, 7) << "a later level's higher peak";
}

TEST_F(SndInitTest, AClientGameEndBeforeStartUpDoesNothing)
{
    // Group 2 is a value that the reset would replace, so finding it unchanged shows that the call
    // returned early.
    g_snd.busVol = &g_snd.busVolGroups[2];
    SND_CgShutdown();
    EXPECT_EQ(g_snd.busVol, &g_snd.busVolGroups[2]);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(SndInitTest, AMapRestartMakesGroupZeroAndSlotZeroCurrentAndFadesTheBusesIn)
{
    // The setting is in milliseconds and the rate is per millisecond: "250" gives 1/250, and "0"
    // gives 1 rather than a division by zero.
    const struct
    {
        const char* fadeTime;
        float ratePerMs;
    } fades[] = {{"250", 1.0f / 250.0f}, {"0", 1.0f}, {"5000", 1.0f / 5000.0f}};
    Start();
    // The level's one local client plays: the rooms and bus-volume groups drop only for it.
    const clientUIActive_t savedClient = clientUIActives[0];
    // clientUIActives is shared with other tests, so the saved entry is put back at the end.
    clientUIActives[0].active = true;
    for (const auto& f : fades)
    {
        SCOPED_TRACE(f.fadeTime);
        Dvar_SetFromStringByName("snd_levelFadeTime", f.fadeTime);
        // Each pass has to dirty the state again, because the restart in the pass before has just
        // reset it.
        g_snd.busVol = &g_snd.busVolGroups[2];
        g_snd.busVolGroups[2].active = true;
        g_snd.busVolGroups[0].busVol[1].goalvolume = 0.5f;
        g_snd.effect = &g_snd.envEffects[2];
        g_snd.envEffects[2].active = true;
        Com_ClearCallTrace();
        SND_MapRestart();
        ASSERT_EQ(g_snd.busVol, &g_snd.busVolGroups[0]);
        EXPECT_EQ(g_snd.effect, &g_snd.envEffects[0]);
        // The new start's stop of every sound drops rooms 1 and 2 and bus-volume groups 1 to 4 at once.
        EXPECT_FALSE(g_snd.busVolGroups[2].active);
        EXPECT_FALSE(g_snd.envEffects[2].active);
        for (int i = 0; i < 3; ++i)
        {
            const snd_volume_info_t& vol = g_snd.busVol->busVol[i];
            EXPECT_EQ(vol.volume, 0.0f) << i;
            // The rate scales with the goal, so all buses arrive together: with a fade time of
            // 250, a goal of 0.5 rises by 0.002 a millisecond.
            EXPECT_FLOAT_EQ(vol.goalrate, vol.goalvolume * f.ratePerMs) << i;
        }
        // The loop reads the goal from the record and would also hold if the restart had changed
        // it. This line ties bus 1 to the 0.5 set above.
        EXPECT_FLOAT_EQ(g_snd.busVol->busVol[1].goalrate, 0.5f * f.ratePerMs);
        // The end of the old game, then the start of the new, and the master fades in last.
        const std::vector<std::string> expected = {"SND_FadeIn ",      "SND_ResetPauseSettingsToDefaults ",
                                                   "Snd_WhizbyReset ", "Snd_AutoSimReset ",
                                                   "Snd_WaterInit ",   "SND_ResetPauseSettingsToDefaults ",
                                                   "Snd_WhizbyReset ", "Snd_AutoSimReset ",
                                                   "Snd_WaterInit ",   "SND_FadeIn "};
        std::vector<std::string> calls;
        // Each entry is the name, a space and the arguments. These calls record no arguments,
        // hence the trailing spaces in the expected list, where the four resets stand twice: once
        // for the end and once for the start.
        for (int i = 0; i < com_callTraceCount; ++i)
            calls.push_back(std::string(com_callTrace[i]) + " " + com_callTraceArgs[i]);
        EXPECT_EQ(calls, expected);
    }
    clientUIActives[0] = savedClient;
}

// No zone holds the sound data, and the database has no default to give for it.
TEST_F(SndInitTest, StartUpWithoutTheSoundDataStopsWithTheDatabasesError)
{
    const CaughtComError caught = CatchComError([] { SND_Init(); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.code, ERR_DROP);
    EXPECT_EQ(caught.message, "Could not load default asset '' for asset type 'snddriverglobals'.\nTried to "
                              "load asset 'singleton'.");
    // The flag stays clear when start-up stops with an error, so the shutdown in tear-down has
    // nothing to undo.
    EXPECT_FALSE(g_snd.Initialized2d);
    // The sound data is fetched before any setting is registered.
    EXPECT_EQ(Dvar_FindVar("snd_volume"), nullptr);
}

// The hook is a plain function without a context argument, so its record has to be kept outside
// the test.
std::vector<std::string> s_libraryCalls;

void RecordLibraryCall(const char* call, uint32_t argument)
{
    s_libraryCalls.push_back(std::string(call) + " " + std::to_string(argument));
}

TEST_F(SndInitTest, ShutdownBeforeStartUpOrTwiceDoesNothingAndAStartAfterItBeginsAgain)
{
    s_libraryCalls.clear();
    AXHostSetLibraryCallHook(RecordLibraryCall);
    SND_Shutdown();
    EXPECT_TRUE(s_libraryCalls.empty());

    Start();
    Play(0, SASYS_UI);
    Play(30, SASYS_GAME);
    // Drops the calls made by the start and the two plays, so that the list below holds shutdown's
    // alone.
    s_libraryCalls.clear();
    SND_Shutdown();
    // The callback is replaced by null first, so that no frame callback runs into a system being
    // taken down. The articulation and mixer libraries then quit before AX, whose voices they work
    // on.
    const std::vector<std::string> driverDown = {"AXRegisterCallback 0", "AXARTQuit 0", "MIXQuit 0",
                                                 "AXQuit 0"};
    EXPECT_EQ(s_libraryCalls, driverDown);
    EXPECT_EQ(Cmd_FindCommand("snd_playLocal"), nullptr);
    // The command goes but the settings stay registered, so the next start meets them again.
    EXPECT_NE(Dvar_FindVar("snd_volume"), nullptr);
    EXPECT_EQ(SND_GetDriverGlobals(), nullptr);
    // The channels were stopped before the record was cleared: none holds a voice.
    for (const SNDChannel& chan : g_2DChannels)
        EXPECT_EQ(chan.driverVoices[0], nullptr) << chan.index;
    for (const SNDChannel& chan : g_3DChannels)
        EXPECT_EQ(chan.driverVoices[0], nullptr) << chan.index;
    for (const SNDChannel& chan : g_StreamChannels)
        EXPECT_EQ(chan.driverVoices[0], nullptr) << chan.index;
    // Checks the record byte by byte, so a field that no named check covers is included too.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&g_snd);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(g_snd), [](unsigned char b) { return b == 0; }));

    s_libraryCalls.clear();
    SND_Shutdown();
    EXPECT_TRUE(s_libraryCalls.empty());
    AXHostSetLibraryCallHook(nullptr);

    // Reads away the earlier console text so that the last check sees the second start's messages.
    ConsoleText();
    // The zone is still loaded, so this start finds the same data at the same address without
    // another LoadZone.
    SND_Init();
    EXPECT_TRUE(g_snd.Initialized2d);
    EXPECT_EQ(g_snd.global_constants, loaded_);
    EXPECT_NE(Cmd_FindCommand("snd_playLocal"), nullptr);
    EXPECT_EQ(ConsoleText().find("already defined"), std::string::npos);
}
} // namespace
