// The sample disc's sounds: the builder's synthesiser gives the same samples and ADPCM bytes for a
// description everywhere and refuses a description it cannot build, and the disc's zones load with their
// loaded sounds, alias lists, weapons' sound fields and sound data, and the yard's streams are where its
// aliases find them.
#include "support/fastfile_support.h"

#include "bgame/bg_weapons_def.h"
#include "database/database.h"
#include "host/ax/adpcm.h"
#include "sound/snd_data.h"
#include "sound/snd_play.h"
#include "sound/snd_sound_file.h"
#include "tools/ff_sound_synth.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Words(const char* text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

uint64_t Fnv1a(const void* data, size_t size)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i)
    {
        h ^= static_cast<const uint8_t*>(data)[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

SynthDescription Parsed(const char* text)
{
    SynthDescription d;
    std::string error;
    EXPECT_TRUE(Synth_Parse(Words(text), &d, &error)) << text << ": " << error;
    return d;
}

// Every sample of one channel of a loaded sound, decoded from its own half of the data.
std::vector<int16_t> DecodeChannel(const LoadedSound& s, int channel)
{
    const WiiSoundHeader& h = s.sound.header;
    const uint32_t half = (h.flags & WII_SOUND_FLAG_STEREO) ? h.size / 2 : h.size;
    const uint8_t* data = s.sound.data + half * (uint32_t)channel;
    int16_t coefs[16];
    for (int i = 0; i < 16; ++i)
        coefs[i] = (int16_t)h.channel[channel].adpcm.a[i];
    std::vector<int16_t> out((h.numSamples + ADPCM_FRAME_SAMPLES - 1) / ADPCM_FRAME_SAMPLES *
                             ADPCM_FRAME_SAMPLES);
    int16_t h1 = 0, h2 = 0;
    for (size_t f = 0; f < out.size() / ADPCM_FRAME_SAMPLES; ++f)
        AdpcmDecodeFrame(data + f * ADPCM_FRAME_BYTES, coefs, &h1, &h2, &out[f * ADPCM_FRAME_SAMPLES]);
    out.resize(h.numSamples);
    return out;
}

// The hashes pin the synthesiser's arithmetic and the encoder's choices: a change to either, or a
// maths-library call that rounds differently on another processor, shows here first.
struct GoldenSound
{
    const char* description;
    uint64_t pcm;   // of the first channel's samples
    uint64_t adpcm; // of all the ADPCM bytes
};

const GoldenSound s_goldenSounds[] = {
    {"8000 20 tone 440 0.5", 0x07f6b8e8d727edc5, 0xf9677d095a581632},
    {"22050 50 chirp 200 2000 0.8 attack 5 decay 20", 0x6f0cb7c41feb41cd, 0xbbd0cf9245bbf932},
    {"22050 40 noise 0.7 lowpass 1800 highpass 80 seed 81 decay 10", 0x992df96262b174f4, 0x5d5e443fb8c9d470},
    {"16000 30 loop tone 60 0.25 tone 120 0.12 / tone 60 0.25 tone 90 0.12", 0xd69b0958c42a5599,
     0x0d529ab28821aee3},
    {"32000 25 noise 2 at 5 for 10", 0x2f352b77d91df072, 0xdf68b5931b656610},
};

class GoldenSoundTest : public testing::TestWithParam<GoldenSound>
{
};

TEST_P(GoldenSoundTest, GivesItsGoldenSamplesAndBytes)
{
    const SynthDescription d = Parsed(GetParam().description);
    const std::vector<int16_t> pcm = Synth_Render(d, 0);
    SynthLoadedSound built;
    Synth_BuildLoadedSound("golden", d, &built);
    const uint64_t pcmHash = Fnv1a(pcm.data(), pcm.size() * sizeof(int16_t));
    const uint64_t adpcmHash = Fnv1a(built.data.data(), built.data.size());
    EXPECT_EQ(pcmHash, GetParam().pcm) << std::hex << "0x" << pcmHash;
    EXPECT_EQ(adpcmHash, GetParam().adpcm) << std::hex << "0x" << adpcmHash;
}

INSTANTIATE_TEST_SUITE_P(Synth, GoldenSoundTest, testing::ValuesIn(s_goldenSounds));

TEST(Synth, AToneSwingsToItsLevelAndCrossesZeroTwiceACycle)
{
    const std::vector<int16_t> pcm = Synth_Render(Parsed("32000 100 tone 1000 0.5"), 0);
    ASSERT_EQ(pcm.size(), 3200u);
    int peak = 0, crossings = 0;
    for (size_t i = 0; i < pcm.size(); ++i)
    {
        peak = std::max(peak, std::abs((int)pcm[i]));
        if (i && (pcm[i - 1] < 0) != (pcm[i] < 0))
            ++crossings;
    }
    EXPECT_NEAR(peak, 16384, 2);
    EXPECT_NEAR(crossings, 200, 1);
}

TEST(Synth, AMixPastFullScaleIsClippedNotWrapped)
{
    const std::vector<int16_t> pcm = Synth_Render(Parsed("8000 10 tone 100 0.8 tone 100 0.8"), 0);
    int16_t peak = 0;
    for (int16_t s : pcm)
        peak = std::max(peak, s);
    EXPECT_EQ(peak, 32767);
    EXPECT_GT(pcm[10], 0); // a quarter cycle in: the top, not a wrap to negative
}

TEST(Synth, AStereoSoundKeepsEachChannelInItsOwnHalf)
{
    SynthLoadedSound built;
    Synth_BuildLoadedSound("hum", Parsed("16000 100 loop tone 60 0.25 / tone 90 0.25"), &built);
    const WiiSoundHeader& h = built.record.sound.header;
    EXPECT_EQ(h.flags, WII_SOUND_FLAG_STEREO | WII_SOUND_FLAG_LOOPED);
    EXPECT_EQ(h.numSamples, 1600u);
    EXPECT_EQ(h.sampleRate, 16000u);
    ASSERT_EQ(h.size, built.data.size());
    // Each channel's addresses count from its own half: a loop from its first sample to its last.
    for (const WiiSoundChannel& c : h.channel)
    {
        EXPECT_EQ(c.sa, AdpcmSampleAddress(0, 0));
        EXPECT_EQ(c.ea, AdpcmSampleAddress(0, 1599));
    }
    const SynthDescription left = Parsed("16000 100 tone 60 0.25"), right = Parsed("16000 100 tone 90 0.25");
    const std::vector<int16_t> l = DecodeChannel(built.record, 0), r = DecodeChannel(built.record, 1);
    const std::vector<int16_t> wantL = Synth_Render(left, 0), wantR = Synth_Render(right, 0);
    ASSERT_EQ(l.size(), wantL.size());
    ASSERT_EQ(r.size(), wantR.size());
    int worstL = 0, worstR = 0;
    for (size_t i = 0; i < l.size(); ++i)
    {
        worstL = std::max(worstL, std::abs(l[i] - wantL[i]));
        worstR = std::max(worstR, std::abs(r[i] - wantR[i]));
    }
    EXPECT_LT(worstL, 64);
    EXPECT_LT(worstR, 64);
    EXPECT_NE(l, r);
}

struct BadLine
{
    const char* line;
    const char* error;
};

const BadLine s_badDescriptions[] = {
    {"", "the sample rate needs a number"},
    {"0 100 tone 1 1", "a sample rate is a whole number of hertz up to 48000"},
    {"22050.5 100 tone 1 1", "a sample rate is a whole number of hertz up to 48000"},
    {"22050 0 tone 1 1", "a length is a whole number of ms from 1 to 10000"},
    {"22050 100", "every channel needs a layer"},
    {"22050 100 tone 1 1 /", "every channel needs a layer"},
    {"22050 100 tone 1 1 / tone 1 1 / tone 1 1", "a sound has at most two channels"},
    {"22050 100 decay 5 tone 1 1", "'decay' is not a source (tone, chirp or noise)"},
    {"22050 100 tone 1 1 wobble 3", "'wobble' is not a source or a modifier"},
    {"22050 100 chirp 100 1", "an amplitude needs a number"},
    {"22050 100 noise -1", "'-1' is not a number of 0 or more (an amplitude)"},
    {"22050 100 noise 1 lowpass 11025", "lowpass 11025 is not between 0 and half the sample rate"},
};

class BadDescriptionTest : public testing::TestWithParam<BadLine>
{
};

TEST_P(BadDescriptionTest, IsRefusedWithItsReason)
{
    SynthDescription d;
    std::string error;
    EXPECT_FALSE(Synth_Parse(Words(GetParam().line), &d, &error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Synth, BadDescriptionTest, testing::ValuesIn(s_badDescriptions));

// The disc's zones as committed, loaded through the database.
class SampleDiscSoundsTest : public DatabaseTest
{
  protected:
    void Load(const char* zone)
    {
        std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + zone + ".ff", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << zone;
        FF_LoadZoneBytes(bytes, zone);
    }
    static const snd_alias_list_t* List(const char* name)
    {
        return DB_FindXAssetHeader(ASSET_TYPE_SOUND, name, false, 0).sound;
    }
};

struct DiscList
{
    const char* list;
    const char* loaded[3]; // its variants' loaded sounds
    uint32_t rate;
    bool spatialised, looped;
};

const DiscList s_discLists[] = {
    {"weap_carbine_fire_plr", {"weapons/carbine_fire_plr"}, 32000, false, false},
    {"weap_carbine_fire_npc",
     {"weapons/carbine_fire_npc_1", "weapons/carbine_fire_npc_2", "weapons/carbine_fire_npc_3"},
     22050,
     true,
     false},
    {"weap_carbine_lastshot_plr", {"weapons/carbine_lastshot"}, 32000, false, false},
    {"weap_carbine_lastshot_npc", {"weapons/carbine_lastshot"}, 32000, true, false},
    {"weap_pistol_fire_plr", {"weapons/pistol_fire"}, 32000, false, false},
    {"weap_pistol_fire_npc", {"weapons/pistol_fire"}, 32000, true, false},
    {"grenade_explode", {"weapons/grenade_explode"}, 22050, true, false},
    {"door_open", {"world/door_open"}, 22050, true, false},
    {"step_default", {"foley/step_1", "foley/step_2"}, 22050, true, false},
    {"amb_yard_hum", {"ambient/yard_hum"}, 16000, true, true},
    // What the yard's scripts ask for: its wind, the marker's ping and a run's footsteps by surface.
    {"sample_yard_wind", {"ambient/yard_wind"}, 16000, true, true},
    {"sample_marker_ping", {"world/marker_ping"}, 22050, true, false},
    {"step_run_default", {"foley/step_1", "foley/step_2"}, 22050, true, false},
    {"step_run_concrete", {"foley/step_1", "foley/step_2"}, 22050, true, false},
    {"step_run_wood", {"foley/step_1", "foley/step_2"}, 22050, true, false},
    {"ui_click", {"ui/click"}, 22050, false, false},
    // Bullets passing by: the carbine's own and the client game's defaults.
    {"weap_carbine_whizby", {"weapons/carbine_whizby"}, 22050, true, false},
    {"weap_carbine_crack", {"weapons/carbine_crack"}, 22050, true, false},
    {"whizby", {"weapons/whizby"}, 22050, true, false},
    {"crack", {"weapons/crack"}, 22050, true, false},
    {"uw_whizby", {"water/uw_whizby"}, 22050, true, false},
    // The swimmer's lists, placed for others and in 2-D for the player, the two loops looping.
    {"dive_in_start", {"water/dive_in_start"}, 22050, true, false},
    {"dive_in", {"water/dive_in"}, 22050, true, false},
    {"surface", {"water/surface"}, 22050, true, false},
    {"vx_surface_drown", {"water/vx_surface_drown"}, 22050, true, false},
    {"vx_surface", {"water/vx_surface"}, 22050, true, false},
    {"vx_gulp", {"water/vx_gulp"}, 22050, true, false},
    {"swim_idle_loop", {"water/swim_idle_loop"}, 22050, true, true},
    {"swim_loop", {"water/swim_loop"}, 22050, true, true},
    {"dive_in_start_plr", {"water/dive_in_start"}, 22050, false, false},
    {"dive_in_plr", {"water/dive_in"}, 22050, false, false},
    {"surface_plr", {"water/surface"}, 22050, false, false},
    {"vx_surface_drown_plr", {"water/vx_surface_drown"}, 22050, false, false},
    {"vx_surface_plr", {"water/vx_surface"}, 22050, false, false},
    {"vx_gulp_plr", {"water/vx_gulp"}, 22050, false, false},
    {"swim_idle_loop_plr", {"water/swim_idle_loop"}, 22050, false, true},
    {"swim_loop_plr", {"water/swim_loop"}, 22050, false, true},
};

TEST_F(SampleDiscSoundsTest, TheZonesLoadWithTheirSounds)
{
    Load("code_post_gfx");
    Load("common");
    Load("sample_yard");
    for (const DiscList& want : s_discLists)
    {
        SCOPED_TRACE(want.list);
        const snd_alias_list_t* list = List(want.list);
        ASSERT_NE(list, nullptr);
        int count = 0;
        while (count < 3 && want.loaded[count])
            ++count;
        ASSERT_EQ(list->count, count);
        for (int i = 0; i < count; ++i)
        {
            const snd_alias_t& a = list->head[i];
            EXPECT_STREQ(a.aliasName, want.list);
            EXPECT_EQ((uint32_t)a.aliasNameHash, DB_HashName(want.list));
            EXPECT_EQ((a.flags >> 13) & 3, SAT_LOADED);
            EXPECT_EQ((a.flags & 0x40) != 0, want.spatialised);
            EXPECT_EQ((a.flags & 1) != 0, want.looped);
            EXPECT_GT(a.volMax.get(), 0.0f);
            EXPECT_GT(a.probability.get(), 0.0f);
            // Placed sounds are heard whole: no cylinder narrows them and the listener's own side hears
            // them at full volume.
            if (want.spatialised)
            {
                EXPECT_EQ(a.cylOuterLevel.get(), 1.0f);
                EXPECT_EQ(a.teamVolMod.get(), 1.0f);
            }
            ASSERT_NE(a.soundFile, nullptr);
            ASSERT_EQ(a.soundFile->type, SAT_LOADED);
            const LoadedSound* s = a.soundFile->u.loadSnd;
            ASSERT_NE(s, nullptr);
            EXPECT_STREQ(s->name, want.loaded[i]);
            EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_LOADED_SOUND, want.loaded[i], false, 0).loadSnd, s);
            EXPECT_EQ(s->sound.header.sampleRate, want.rate);
            EXPECT_EQ((s->sound.header.flags & WII_SOUND_FLAG_LOOPED) != 0, want.looped);
            // Something is heard: the samples are not silence.
            const std::vector<int16_t> pcm = DecodeChannel(*s, 0);
            int peak = 0;
            for (int16_t v : pcm)
                peak = std::max(peak, std::abs((int)v));
            EXPECT_GT(peak, 4000);
        }
    }
    // The hum is the stereo one, its sides differing.
    const LoadedSound* hum = List("amb_yard_hum")->head[0].soundFile->u.loadSnd;
    ASSERT_TRUE(hum->sound.header.flags & WII_SOUND_FLAG_STEREO);
    EXPECT_NE(DecodeChannel(*hum, 0), DecodeChannel(*hum, 1));
}

TEST_F(SampleDiscSoundsTest, TheWeaponsNameTheirAliasLists)
{
    Load("sample_yard");
    struct Field
    {
        const char* weapon;
        snd_alias_list_t* WeaponDef::*field;
        const char* list;
    };
    const Field fields[] = {
        {"sample_carbine", &WeaponDef::fireSound, "weap_carbine_fire_npc"},
        {"sample_carbine", &WeaponDef::fireSoundPlayer, "weap_carbine_fire_plr"},
        {"sample_carbine", &WeaponDef::fireLastSound, "weap_carbine_lastshot_npc"},
        {"sample_carbine", &WeaponDef::fireLastSoundPlayer, "weap_carbine_lastshot_plr"},
        {"sample_pistol", &WeaponDef::fireSound, "weap_pistol_fire_npc"},
        {"sample_pistol", &WeaponDef::fireSoundPlayer, "weap_pistol_fire_plr"},
        {"sample_rifle", &WeaponDef::fireSound, "weap_carbine_fire_npc"},
        {"sample_frag", &WeaponDef::projExplosionSound, "grenade_explode"},
        {"sample_carbine", &WeaponDef::whizbySound, "weap_carbine_whizby"},
        {"sample_carbine", &WeaponDef::crackSound, "weap_carbine_crack"},
    };
    for (const Field& f : fields)
    {
        SCOPED_TRACE(std::string(f.weapon) + " " + f.list);
        const WeaponDef* w = DB_FindXAssetHeader(ASSET_TYPE_WEAPON, f.weapon, false, 0).weapon;
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->*f.field, List(f.list));
    }
}

TEST_F(SampleDiscSoundsTest, TheStartUpZoneHoldsTheSoundData)
{
    Load("code_post_gfx");
    const SndDriverGlobals* g =
        DB_FindXAssetHeader(ASSET_TYPE_SNDDRIVER_GLOBALS, "singleton", false, 0).sndDriverGlobals;
    ASSERT_NE(g, nullptr);
    // The tables' buses in their order, "voice" among them, then the empty name that ends them.
    const char* buses[] = {"default", "weapons", "explosions", "foley", "world",
                           "ambient", "ui",      "voice",      "music", ""};
    for (size_t i = 0; i < std::size(buses); ++i)
        EXPECT_STREQ(g->buses[i].name, buses[i]);
    EXPECT_EQ(g->buses[7].category, SND_CATEGORY_VOICE);
    EXPECT_STREQ(g->reverbPatches[0].name, "default");
    EXPECT_STREQ(g->reverbPatches[1].name, "UNDERWATER");
    EXPECT_STREQ(g->reverbPatches[2].name, "sample_yard"); // the room the yard's level script sets
    EXPECT_STREQ(g->masterEffects[0].name, "default");
    EXPECT_STREQ(g->curves[0].name, "default");
    EXPECT_STREQ(g->speakerMaps[0].name, "default");
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

std::vector<uint8_t> DiscFile(const std::string& name)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct DiscStream
{
    const char* list;
    const char* dir;
    const char* name;
    uint8_t type;
    bool packed; // in sound.pak, with no loose copy to shadow it; else loose alone
    bool stereo, looped;
    uint32_t rate;
    uint32_t minChanSize, maxChanSize; // ADPCM bytes a channel
};

// The music is longer than a half ring a channel (16,384 bytes), so it refills, splits its reads at the
// blocks and wraps; the radio's call is longer than its prime data (8,192 bytes), so the rest comes from
// the disc; the lift's bell ends within the first half.
const DiscStream s_discStreams[] = {
    {"sample_yard_music", "music", "sample_yard_theme", SAT_STREAMED, true, true, true, 32000, 4 * 16384,
     8 * 16384},
    {"sample_yard_radio", "voice", "sample_yard_radio", SAT_PRIMED, false, false, false, 22050, 8193, 32768},
    {"sample_yard_lift_bell", "world", "sample_yard_lift_bell", SAT_STREAMED, true, false, false, 22050, 1,
     16383},
};

TEST_F(SampleDiscSoundsTest, TheYardsStreamsAreOnTheDiscAndInItsPack)
{
    Load("sample_yard");
    const PackIndex* pack = DB_FindXAssetHeader(ASSET_TYPE_PACK_INDEX, "sound.pak", false, 0).packIndex;
    ASSERT_NE(pack, nullptr);
    ASSERT_GT(pack->header.alignment, 0u);
    const std::vector<uint8_t> packBytes = DiscFile("sound.pak");
    for (uint32_t i = 1; i < pack->header.count; ++i)
        EXPECT_LT(pack->entries[i - 1].hash, pack->entries[i].hash); // the lookup halves the range
    for (const DiscStream& want : s_discStreams)
    {
        SCOPED_TRACE(want.list);
        const snd_alias_list_t* list = List(want.list);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count, 1);
        const snd_alias_t& a = list->head[0];
        EXPECT_EQ((a.flags >> 13) & 3, want.type);
        EXPECT_EQ((a.flags & 1) != 0, want.looped);
        ASSERT_NE(a.soundFile, nullptr);
        ASSERT_EQ(a.soundFile->type, want.type);
        EXPECT_EQ(a.soundFile->exists, 1);
        const StreamedSound& stream = a.soundFile->u.streamSnd;
        EXPECT_EQ(stream.filename.fileIndex, 0u);
        EXPECT_STREQ(stream.filename.info.raw.dir, want.dir);
        EXPECT_STREQ(stream.filename.info.raw.name, want.name);

        const std::string path = std::string("sound/") + want.dir + "/" + want.name + ".wds";
        const std::vector<uint8_t> loose = DiscFile(path);
        const PackIndexEntry* entry = nullptr;
        for (uint32_t i = 0; i < pack->header.count; ++i)
            if (pack->entries[i].hash == DB_HashName(path.c_str()))
                entry = &pack->entries[i];
        std::vector<uint8_t> file;
        if (want.packed)
        {
            EXPECT_TRUE(loose.empty()) << "a loose copy would be opened instead of the pack's";
            ASSERT_NE(entry, nullptr);
            const uint64_t at =
                (uint64_t)pack->header.data_start + (uint64_t)entry->offset * pack->header.alignment;
            ASSERT_LE(at + entry->size, packBytes.size());
            file.assign(packBytes.begin() + (long)at, packBytes.begin() + (long)(at + entry->size));
        }
        else
        {
            EXPECT_EQ(entry, nullptr);
            file = loose;
        }
        ASSERT_GE(file.size(), 160u);
        const uint32_t flags = Be32(file, 4);
        EXPECT_EQ((flags & WII_SOUND_FLAG_STEREO) != 0, want.stereo);
        EXPECT_EQ((flags & WII_SOUND_FLAG_LOOPED) != 0, want.looped);
        EXPECT_EQ(Be32(file, 12), want.rate);
        const uint32_t chanSize = want.stereo ? Be32(file, 0) / 2 : Be32(file, 0);
        EXPECT_GE(chanSize, want.minChanSize);
        EXPECT_LE(chanSize, want.maxChanSize);
        // Mono data follows the header whole; stereo data in whole blocks of 16,384, left then right.
        const size_t data = want.stereo ? (chanSize + 16383) / 16384 * 2 * 16384 : chanSize;
        EXPECT_EQ(file.size(), 160 + data);

        const PrimedSound* prime = stream.primeSnd;
        if (want.type != SAT_PRIMED)
        {
            EXPECT_EQ(prime, nullptr);
            continue;
        }
        // The prime data is the file's start: its header and as much data as a primed start plays.
        ASSERT_NE(prime, nullptr);
        const uint32_t primed = want.stereo ? 2 * 16384 : std::min(chanSize, 8192u);
        ASSERT_EQ(prime->size, 160 + primed);
        EXPECT_EQ(std::memcmp(prime->buffer, file.data(), prime->size), 0);
    }
}

// A level's script may ask for a sound no zone holds; the start-up zone's default answers it, where there
// was an error ending the level.
TEST_F(SampleDiscSoundsTest, ASoundNoZoneHoldsIsTheDefault)
{
    Load("code_post_gfx");
    const snd_alias_list_t* missing = DB_FindXAssetHeader(ASSET_TYPE_SOUND, "sample_pit_hum", true, 0).sound;
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(DB_IsXAssetDefault(ASSET_TYPE_SOUND, "sample_pit_hum"));
    ASSERT_EQ(missing->count, 1);
    EXPECT_EQ(missing->head[0].soundFile->u.loadSnd,
              DB_FindXAssetHeader(ASSET_TYPE_LOADED_SOUND, "null", false, 0).loadSnd);
}
} // namespace
