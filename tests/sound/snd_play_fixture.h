// The sound system with its driver on the host's voice engine and a zone of alias lists whose loaded
// sounds are ADPCM built here: each frame of a channel's data holds one nibble value, so a voice's output
// tells which data it plays. Aliases are the zone's, changed in place by each test.
#pragma once

#include "support/cg_arrays.h"
#include "support/fastfile_support.h"
#include "support/static_pools.h"

#include "cgame/cg_dvars.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "database/database.h"
#include "host/ax/adpcm.h"
#include "host/ax/ax.h"
#include "host/ax/ax_control.h"
#include "host/axart/axart.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/sc/sc.h"
#include "sound/snd_alias.h"
#include "sound/snd_driver.h"
#include "sound/snd_local.h"
#include "sound/snd_play.h"
#include "sound/snd_sound_file.h"
#include "sound/snd_start.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sndtest
{
// Builds a small sound zone in memory, loads it through the database and leaves the driver running
// over it, so that tests can play aliases by name. SetUp clears the sound record, starts the
// driver, fills curves and buses, and loads the zone; TearDown stops the channels before it takes
// the driver and its tables away. The helpers turn a playback id into a channel, and a channel
// into its voice and state. Every sample is a constant nibble with known addresses, which makes
// voice positions and output predictable.
constexpr int SND_FLAG_LOADED = 1 << 13;
constexpr int SND_FLAG_STREAMED = 2 << 13;
constexpr int SND_FLAG_RANDOM_START = 0x20;
constexpr int SND_FLAG_REAL_DELAY = 0x80;
constexpr int BUS_STOP_ON_DEATH = 0; // pausable, stops with its entity
constexpr int BUS_KEEPS_PLAYING = 1; // neither
// The bus number sits in the alias flags from bit 22 up. Tests OR it in, which works because the
// zone's aliases start on bus 0; a second bus ORed over a first would mix the two numbers.
inline int BusFlags(int bus)
{
    return bus << 22;
}

// What a sample is built of: rate, samples per channel, and the nibble every sample of each side holds.
struct SampleSpec
{
    const char* name;
    uint32_t rate;
    uint32_t samples;
    bool stereo;
    bool loop;
    int leftNibble;
    int rightNibble;
};

// The lists of the zone: name, the sample it plays, its flags.
struct ListSpec
{
    const char* name;
    const char* sample; // null: no sound file
    int flags;
};

// Turns a sample number into its nibble address from the start of the data. Each frame opens with
// a two-nibble header, so with 14 samples a frame sample 0 is nibble 2, sample 13 is nibble 15,
// and sample 14 is nibble 18, past the next header.
inline uint32_t NibbleOfSample(uint32_t s)
{
    return s + 2 * (s / ADPCM_FRAME_SAMPLES) + 2;
}

class SndPlayTest : public DatabaseTest
{
  protected:
    // The names of the aliases started since the call trace was cleared, in order.
    static std::vector<std::string> StartedAliases()
    {
        std::vector<std::string> names;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == "SND_PlaySoundAlias")
            {
                // The trace keeps a call's arguments as one text with the alias name first, so the
                // name ends at the first space; without a space the whole text is taken.
                const std::string args = com_callTraceArgs[i];
                names.push_back(args.substr(0, args.find(' ')));
            }
        return names;
    }
    // Length in milliseconds is samples x 1000 / rate, so the 1000 Hz entries last as many
    // milliseconds as they have samples.
    static constexpr SampleSpec kSamples[] = {
        {"long", 1000, 2000, false, false, 1, 0},     // 2,000 ms
        {"long_loop", 1000, 2000, false, true, 1, 0}, // 2,000 ms
        {"blip", 1000, 200, false, false, 1, 0},      // 200 ms
        {"stereo", 32000, 1400, true, true, 1, -3},   // 43 ms, the sides differ
        {"null", 1000, 14, false, false, 0, 0},       // silence on purpose
    };
    static constexpr ListSpec kLists[] = {
        {"shot", "long", SND_FLAG_LOADED},
        {"shot3d", "long", SND_FLAG_LOADED | SND_ALIAS_FLAG_SPATIALIZED},
        {"hum", "long_loop", SND_FLAG_LOADED | SND_ALIAS_FLAG_LOOPING},
        {"hum3d", "long_loop", SND_FLAG_LOADED | SND_ALIAS_FLAG_LOOPING | SND_ALIAS_FLAG_SPATIALIZED},
        {"blip", "blip", SND_FLAG_LOADED},
        {"stereo", "stereo", SND_FLAG_LOADED},
        {"stereo3d", "stereo", SND_FLAG_LOADED | SND_ALIAS_FLAG_SPATIALIZED},
        {"tail", "blip", SND_FLAG_LOADED},
        {"chain_a", "long", SND_FLAG_LOADED},
        {"chain_b", "blip", SND_FLAG_LOADED},
        {"silent", "null", SND_FLAG_LOADED},
        {"fileless", nullptr, SND_FLAG_LOADED},
    };

    // Made anew and zeroed for each test. The bus records in g_snd point into it, so it must
    // outlive the running driver.
    std::unique_ptr<SndDriverGlobals> globals = std::make_unique<SndDriverGlobals>();
    CgArrays arrays;

    void SetUp() override
    {
        StaticPools_ResetPhysicalMemory();
        DatabaseTest::SetUp();
        GXHostResetForTest();
        AXHostResetForTest();
        SCHostSetSoundMode(SC_SOUND_MODE_STEREO);
        // The record is cleared before the driver starts and SetData fills the buses; any later
        // and this would wipe what they wrote.
        memset(static_cast<void*>(&g_snd), 0, sizeof(g_snd));
        snd_runCounts = {};
        Dvar_RegisterBool("onlinegame", false, 0, "");
        cg_mature = Dvar_RegisterBool("cg_mature", true, 0x800, "");
        Com_ResetListCache();
        ASSERT_TRUE(SND_InitDriver());
        SetData();
        // An error raised by the load is caught and becomes a test failure, with the console lines
        // that mention the zone added to explain it.
        const CaughtComError caught = CatchComError([this] { Load(); });
        if (caught.raised)
            for (const char* line : com_consoleBuffer)
                if (strstr(line, "zone"))
                    ADD_FAILURE() << line;
        ASSERT_FALSE(caught.raised) << caught.message;
        g_snd.volume.set_value(1.0f);
        g_snd.globalAttenuation = 1.0f;
        // Spatialized aliases are refused while no listener is active, so one is placed at the
        // origin with unrotated axes.
        g_snd.listeners[0].active = true;
        AxisClear(g_snd.listeners[0].orient.axis);
    }
    void TearDown() override
    {
        // Channels are stopped while the driver, its voices and the zone's sample data still
        // exist; each later step removes something that a playing channel uses.
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            Stop(i);
        SND_ShutdownDriver();
        SND_SetDriverGlobals(nullptr);
        Com_ResetListCache();
        Dvar_ResetForTest();
        AXHostResetForTest();
        GXHostResetForTest();
        memset(static_cast<void*>(&g_snd), 0, sizeof(g_snd));
        snd_runCounts = {};
        DatabaseTest::TearDown();
    }

    // The alias of the zone's list of that name.
    static snd_alias_t* A(const char* name)
    {
        snd_alias_list_t* list = Com_FindSoundAlias(name);
        EXPECT_NE(list, nullptr) << name;
        // Each list holds one alias, so its head is the alias. An unknown name fails the test and
        // gives null, which callers follow without a check, so names must come from kLists.
        return list ? list->head : nullptr;
    }
    static const WiiSound& SoundOf(const snd_alias_t* alias) { return alias->soundFile->u.loadSnd->sound; }

    static int Play(const char* name, int entity = 1, const float* org = kOrigin, int timeshift = 0)
    {
        // Gives a playback id, or -1 when nothing started. It is not a channel index; ChannelOf
        // makes that step.
        return SND_PlaySoundAlias(A(name), SND_MakeEntHandle(0, entity, false), org, timeshift, SASYS_CGAME);
    }
    // The request's body with the channel it reports.
    static int PlayReporting(const char* name, int* channel, int fadeTime = 0)
    {
        // A fresh cache for each request, so nothing found for one request carries over to
        // another.
        snd_occlusion_start_cache ocache{};
        const snd_alias_t* a = A(name);
        return SND_PlaySoundAlias_Internal(a, a, 0.0f, 1.0f, SND_MakeEntHandle(0, 1, false), kOrigin, channel,
                                           0, fadeTime, false, true, SASYS_CGAME, nullptr, &ocache);
    }

    static int Busy()
    {
        int n = 0;
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            if (SND_IsChannelBusy(i))
                ++n;
        return n;
    }
    static int ChannelOf(int id) { return SND_GetPlaybackChannel(id); }
    // The tests run from left to right: no id, then an id whose channel is gone, and only then a
    // valid index for the busy check.
    static bool Playing(int id) { return id != -1 && ChannelOf(id) >= 0 && SND_IsChannelBusy(ChannelOf(id)); }
    static AXVPB* Voice(int index, int side = 0)
    {
        // The voice pointer is followed unchecked, so the channel must have a driver voice on the
        // side asked for. StateOf needs the same.
        return GetChannel(index)->driverVoices[side]->voice.load();
    }
    static VoiceState StateOf(int index, int side = 0)
    {
        return GetChannel(index)->driverVoices[side]->state.load();
    }
    static uint32_t Current(const AXVPB* v)
    {
        // The voice block keeps its address as two 16-bit halves, joined here to compare with
        // DataNibble.
        return AXJoinAddress(v->pb.addr.currentAddressHi, v->pb.addr.currentAddressLo);
    }
    // ADPCM voice addresses count nibbles, two to a byte, hence the doubling. The first sample
    // lies two nibbles further on, after the frame header.
    static uint32_t DataNibble(const snd_alias_t* alias) { return 2 * GXHostGpuAddress(SoundOf(alias).data); }

    static void Stop(int index)
    {
        // Ranges are tested from the top down: a stream channel's index is also above the first
        // 3-D channel and would take the wrong branch if the order were turned round.
        if (index >= SND_FIRST_STREAM_CHANNEL)
            SND_StopStreamChannel(index);
        else if (index >= SND_FIRST_3D_CHANNEL)
            SND_Stop3DChannel(index);
        else
            SND_Stop2DChannel(index);
    }

    static constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};

  private:
    // Deques, because aliases point at sound files, and those at sounds and their data, while more
    // are still being appended; a vector would move its elements and leave those pointers stale.
    std::deque<std::vector<uint8_t>> data_;
    std::deque<LoadedSound> sounds_;
    std::deque<SoundFile> files_;
    std::deque<snd_alias_t> aliases_;
    std::vector<snd_alias_list_t> lists_;

    void SetData()
    {
        // Curve 0 falls from 1 to 0 over its range, curve 1 holds 1.
        snd_curve_t& fall = globals->curves[0];
        strcpy(fall.name, "default");
        fall.pointCount = 2;
        // A point is a pair of position and value. Only the ones are written: the zeroed table
        // already gives point 0 its position 0 and point 1 its value 0.
        fall.points[0][1] = 1.0f;
        fall.points[1][0] = 1.0f;
        snd_curve_t& flat = globals->curves[1];
        strcpy(flat.name, "flat");
        flat.pointCount = 1;
        flat.points[0][1] = 1.0f;
        strcpy(globals->speakerMaps[0].name, "default");
        const struct
        {
            const char* name;
            int stopOnDeath, pausable;
        } buses[] = {{"default", 1, 1}, {"music", 0, 0}, {"ui", 0, 0}};
        for (int i = 0; i < 3; ++i)
        {
            snd_bus_info_t& b = globals->buses[i];
            strcpy(b.name, buses[i].name);
            b.volumeMod = 1.0f;
            b.maxVoices = 100;
            b.stopOnDeath = buses[i].stopOnDeath;
            b.pausable = buses[i].pausable;
            g_snd.buses[i].info = &b;
            g_snd.buses[i].scriptAttenuation.set_value(1.0f);
            g_snd.pauseSettings[i] = buses[i].pausable != 0;
        }
        SND_SetDriverGlobals(globals.get());
    }

    LoadedSound* Sample(const char* name)
    {
        // Samples built earlier are looked for first, so lists that name the same sample share one
        // sound.
        for (LoadedSound& s : sounds_)
            if (!strcmp(s.name, name))
                return &s;
        for (const SampleSpec& spec : kSamples)
            if (!strcmp(spec.name, name))
                return Build(spec);
        return nullptr;
    }

    LoadedSound* Build(const SampleSpec& spec)
    {
        // Rounds up to whole frames: 200 samples need (200 + 13) / 14 = 15 frames. Stereo data is
        // the whole left side followed by the whole right side, 100 frames each for 1400 samples.
        const uint32_t frames = (spec.samples + ADPCM_FRAME_SAMPLES - 1) / ADPCM_FRAME_SAMPLES;
        const uint32_t sideBytes = frames * ADPCM_FRAME_BYTES;
        const int sides = spec.stereo ? 2 : 1;
        std::vector<uint8_t>& data = data_.emplace_back(sideBytes * sides);
        for (int side = 0; side < sides; ++side)
        {
            // Masking keeps the low four bits of a negative value: -3 becomes 13, so each data
            // byte is 0xDD and decodes to -3 twice.
            const int n = (side ? spec.rightNibble : spec.leftNibble) & 15;
            for (uint32_t f = 0; f < frames; ++f)
            {
                uint8_t* frame = &data[side * sideBytes + f * ADPCM_FRAME_BYTES];
                frame[0] = 0x04; // predictor 0, scale 4: a sample is its nibble x 16
                memset(frame + 1, (n << 4) | n, ADPCM_FRAME_BYTES - 1);
            }
        }
        LoadedSound& s = sounds_.emplace_back();
        s.name = spec.name;
        WiiSoundHeader& h = s.sound.header;
        h.size = sideBytes * sides;
        h.flags = (spec.loop ? WII_SOUND_FLAG_LOOPED : 0) | (spec.stereo ? WII_SOUND_FLAG_STEREO : 0);
        h.numSamples = spec.samples;
        h.sampleRate = spec.rate;
        // Each side's addresses count from its own half.
        for (int side = 0; side < sides; ++side)
        {
            h.channel[side].sa = 2;
            // The end address is that of the last sample itself, not one past it: for 2000
            // samples, 1999 + 2 x 142 + 2 = 2285.
            h.channel[side].ea = NibbleOfSample(spec.samples - 1);
            h.channel[side].eaFinal = h.channel[side].ea;
            h.channel[side].adpcm.pred_scale = 0x04;
            // Every frame has the same header byte, so a loop restarts with the header of any
            // frame.
            h.channel[side].adpcmLoop.loop_pred_scale = 0x04;
        }
        s.sound.data = data.data();
        return &s;
    }

    void Load()
    {
        for (const ListSpec& spec : kLists)
        {
            snd_alias_t& a = aliases_.emplace_back();
            a.aliasName = spec.name;
            a.aliasNameHash = int(DB_HashName(spec.name));
            a.flags = spec.flags;
            if (spec.sample)
            {
                // Each list gets its own sound file even where the sample is shared, so a test can
                // spoil one alias's file and leave the others as they were.
                SoundFile& f = files_.emplace_back();
                f.type = SAT_LOADED;
                f.exists = 1;
                f.u.loadSnd = Sample(spec.sample);
                a.soundFile = &f;
            }
            // Equal minimum and maximum leave nothing to chance when a value is picked between
            // them.
            a.volMin.raw = a.volMax.raw = 32768;
            a.pitchMin.raw = a.pitchMax.raw = 4096;
            a.slavePercentage.raw = 128;
            a.teamVolMod.raw = 128;
            a.cylOuterLevel.raw = 32768;
            a.teamPitchMod.raw = 16384;
            a.distMin = 100.0f;
            a.distMax = 1000.0f;
            // Far beyond distMax, so a sound placed thousands of units away still starts unless a
            // test lowers this.
            a.distReverbMax = 20000.0f;
            a.volumeMinFalloffCurve = 1;
            a.reverbMinFalloffCurve = 1;
            // Curve 1 holds its value, so by default distance does not quieten a sound; a test
            // that wants the falling curve picks curve 0.
            a.volumeFalloffCurve = 1;
            a.reverbFalloffCurve = 1;
            lists_.push_back({spec.name, &a, 1});
        }
        // The sound default, which names no one's sound.
        snd_alias_t& d = aliases_.emplace_back();
        d.aliasName = "null";
        d.aliasNameHash = int(DB_HashName("null"));
        lists_.push_back({"null", &d, 1});
        FFZone zone;
        // List addresses are taken only now that lists_ has stopped growing, since it is a vector
        // and may move its elements on each append.
        for (snd_alias_list_t& list : lists_)
            zone.assets.push_back({ASSET_TYPE_SOUND, {.sound = &list}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "sounds", 1);
    }
};
} // namespace sndtest
