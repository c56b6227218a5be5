// The sample disc's sounds: the builder's synthesiser gives the same samples and ADPCM bytes for a
// description everywhere, its descriptions and sound lines refuse what they cannot build, and the disc's
// zones load with their loaded sounds, alias lists, weapons' sound fields and sound data.
#include "support/fastfile_support.h"

#include "bgame/bg_weapons_def.h"
#include "database/database.h"
#include "host/ax/adpcm.h"
#include "sound/snd_data.h"
#include "sound/snd_play.h"
#include "sound/snd_sound_file.h"
#include "tools/ff_sound_records.h"
#include "tools/ff_sound_synth.h"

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

// The lines of alias lists and sound data, after their record's name.
struct BadSoundLine
{
    const char* type;
    const char* name;
    const char* words;
    const char* error;
};

const BadSoundLine s_badSoundLines[] = {
    {"soundaliaslist", "a", "beep,boop", "no loaded sound 'boop' built before the alias list"},
    {"soundaliaslist", "a", "beep vol_max 1.5", "vol_max takes a number 0 to 1, not '1.5'"},
    {"soundaliaslist", "a", "beep limit_type 3", "limit_type takes a whole number 0 to 2, not '3'"},
    {"soundaliaslist", "a", "beep speakermap 32", "speakermap takes a whole number 0 to 31, not '32'"},
    {"soundaliaslist", "a", "beep volume_falloff_curve 32",
     "volume_falloff_curve takes a whole number 0 to 31, not '32'"},
    {"soundaliaslist", "a", "beep bus 64", "bus takes a whole number 0 to 63, not '64'"},
    {"soundaliaslist", "a", "beep loudness 3", "no alias key 'loudness'"},
    {"soundaliaslist", "a", "beep dist_max", "dist_max needs a value"},
    {"sndbus", "b", "voiceLimitType loudest", "'loudest' is not a voiceLimitType"},
    {"sndbus", "b", "maxVoices 2.5", "maxVoices takes a whole number 0 to 1024, not '2.5'"},
    {"sndbus", "b0123456789012345678901234567890", "",
     "'b0123456789012345678901234567890' is longer than 31 characters"},
    {"sndreverb", "r", "decayTime 0", "decayTime takes a number 0.1 to 20, not '0'"},
    {"sndcurve", "c", "0:1,0:0", "a curve is 1 to 8 points x:y in rising x, not '0:1,0:0'"},
    {"sndcurve", "c", "0:0,1:1,2:2,3:3,4:4,5:5,6:6,7:7,8:8",
     "a curve is 1 to 8 points x:y in rising x, not '0:0,1:1,2:2,3:3,4:4,5:5,6:6,7:7,8:8'"},
    {"sndcurve", "c", "", "a curve is 1 to 8 points x:y in rising x"},
    {"sndspeakermap", "m", "1x2 1", "a 1x2 map takes 2 volumes"},
    {"sndspeakermap", "m", "3x6 1", "'3x6' is not <inputs>x<outputs> of at most 16 volumes"},
    {"sndmastereffect", "e", "masterLPDB 1", "masterLPDB takes a number -80 to 0, not '1'"},
};

class BadSoundLineTest : public testing::TestWithParam<BadSoundLine>
{
};

TEST_P(BadSoundLineTest, IsRefusedWithItsReason)
{
    const BadSoundLine& b = GetParam();
    SoundRecordStore store;
    std::deque<SynthLoadedSound> sounds(1);
    Synth_BuildLoadedSound("beep", Parsed("8000 10 tone 400 0.5"), &sounds.back());
    SndRec_DriverGlobals(&store, "singleton");
    std::string error;
    if (std::string(b.type) == "soundaliaslist")
    {
        snd_alias_list_t* list = nullptr;
        EXPECT_FALSE(SndRec_AliasList(&store, b.name, Words(b.words), sounds, &list, &error));
    }
    else
        EXPECT_FALSE(SndRec_DriverGlobalsLine(&store, b.type, b.name, Words(b.words), &error));
    EXPECT_EQ(error, b.error);
}

INSTANTIATE_TEST_SUITE_P(SoundRecords, BadSoundLineTest, testing::ValuesIn(s_badSoundLines));

// Each key lands in its own field, read back the way the channels read it (fixed-point fields through
// their divisors, the flag fields through their bits).
struct AliasKey
{
    const char* words;
    float (*read)(const snd_alias_t& a);
    float value;
};

const AliasKey s_aliasKeys[] = {
    {"vol_min 0.5", [](const snd_alias_t& a) { return a.volMin.get(); }, 0.5f},
    {"vol_max 0.75", [](const snd_alias_t& a) { return a.volMax.get(); }, 0.75f},
    {"pitch_min 0.5", [](const snd_alias_t& a) { return a.pitchMin.get(); }, 0.5f},
    {"pitch_max 2", [](const snd_alias_t& a) { return a.pitchMax.get(); }, 2.0f},
    {"dist_min 120", [](const snd_alias_t& a) { return a.distMin; }, 120.0f},
    {"dist_max 4000", [](const snd_alias_t& a) { return a.distMax; }, 4000.0f},
    {"dist_reverb_max 6000", [](const snd_alias_t& a) { return a.distReverbMax; }, 6000.0f},
    {"probability 0.25", [](const snd_alias_t& a) { return a.probability.get(); }, 0.25f},
    {"reverb_send 0.5", [](const snd_alias_t& a) { return a.reverbSend.get(); }, 0.5f},
    {"slave_percentage 1", [](const snd_alias_t& a) { return a.slavePercentage.get(); }, 1.0f},
    {"min_priority 64", [](const snd_alias_t& a) { return a.minPriority.get(); }, 64.0f},
    {"max_priority 127", [](const snd_alias_t& a) { return a.maxPriority.get(); }, 127.0f},
    {"limit_count 4", [](const snd_alias_t& a) { return (float)a.limitCount; }, 4.0f},
    {"limit_type 2", [](const snd_alias_t& a) { return (float)a.limitType; }, 2.0f},
    {"entity_limit_count 3", [](const snd_alias_t& a) { return (float)a.entityLimitCount; }, 3.0f},
    {"entity_limit_type 1", [](const snd_alias_t& a) { return (float)a.entityLimitType; }, 1.0f},
    {"randomize_type 4", [](const snd_alias_t& a) { return (float)a.randomizeType; }, 4.0f},
    {"startdelay 999", [](const snd_alias_t& a) { return (float)a.startDelay; }, 999.0f},
    {"speakermap 31", [](const snd_alias_t& a) { return (float)a.speakerMap; }, 31.0f},
    {"volume_falloff_curve 1", [](const snd_alias_t& a) { return (float)a.volumeFalloffCurve; }, 1.0f},
    {"reverb_falloff_curve 2", [](const snd_alias_t& a) { return (float)a.reverbFalloffCurve; }, 2.0f},
    {"volume_min_falloff_curve 3", [](const snd_alias_t& a) { return (float)a.volumeMinFalloffCurve; }, 3.0f},
    {"reverb_min_falloff_curve 31", [](const snd_alias_t& a) { return (float)a.reverbMinFalloffCurve; },
     31.0f},
    {"loop 1", [](const snd_alias_t& a) { return (float)(a.flags & 1); }, 1.0f},
    {"3d 1", [](const snd_alias_t& a) { return (float)((a.flags >> 6) & 1); }, 1.0f},
    {"priority 100", [](const snd_alias_t& a) { return (float)((a.flags >> 15) & 127); }, 100.0f},
    {"bus 63", [](const snd_alias_t& a) { return (float)((a.flags >> 22) & 63); }, 63.0f},
    // The load type stays a loaded sample whatever the bus beside it.
    {"bus 63", [](const snd_alias_t& a) { return (float)((a.flags >> 13) & 3); }, (float)SAT_LOADED},
};

class AliasKeyTest : public testing::TestWithParam<AliasKey>
{
};

TEST_P(AliasKeyTest, SetsItsField)
{
    SoundRecordStore store;
    std::deque<SynthLoadedSound> sounds(1);
    Synth_BuildLoadedSound("beep", Parsed("8000 10 tone 400 0.5"), &sounds.back());
    snd_alias_list_t* list = nullptr;
    std::string error;
    ASSERT_TRUE(SndRec_AliasList(
        &store, "beep_list", Words((std::string("beep ") + GetParam().words).c_str()), sounds, &list, &error))
        << error;
    ASSERT_EQ(list->count, 1);
    EXPECT_EQ(GetParam().read(list->head[0]), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(SoundRecords, AliasKeyTest, testing::ValuesIn(s_aliasKeys));

TEST(SoundRecords, AListsVariantsShareItsFieldsAndNameTheirOwnSounds)
{
    SoundRecordStore store;
    std::deque<SynthLoadedSound> sounds(2);
    Synth_BuildLoadedSound("a", Parsed("8000 10 tone 400 0.5"), &sounds[0]);
    Synth_BuildLoadedSound("b", Parsed("8000 10 tone 500 0.5"), &sounds[1]);
    snd_alias_list_t* list = nullptr;
    std::string error;
    ASSERT_TRUE(SndRec_AliasList(&store, "Shot",
                                 Words("b,a secondary tail chain next subtitle BANG dist_max 9"), sounds,
                                 &list, &error))
        << error;
    ASSERT_EQ(list->count, 2);
    EXPECT_STREQ(list->aliasName, "Shot");
    for (int i = 0; i < 2; ++i)
    {
        const snd_alias_t& a = list->head[i];
        EXPECT_STREQ(a.aliasName, "Shot");
        EXPECT_EQ((uint32_t)a.aliasNameHash, DB_HashName("shot"));
        EXPECT_STREQ(a.secondaryAliasName, "tail");
        EXPECT_STREQ(a.chainAliasName, "next");
        EXPECT_STREQ(a.subtitle, "BANG");
        EXPECT_EQ(a.distMax, 9.0f);
        EXPECT_EQ(a.volMax.get(), 1.0f);
        EXPECT_EQ(a.pitchMin.get(), 1.0f);
        EXPECT_EQ(a.probability.get(), 1.0f);
        ASSERT_NE(a.soundFile, nullptr);
        EXPECT_EQ(a.soundFile->type, SAT_LOADED);
        EXPECT_EQ(a.soundFile->exists, 1);
    }
    EXPECT_EQ(list->head[0].soundFile->u.loadSnd, &sounds[1].record);
    EXPECT_EQ(list->head[1].soundFile->u.loadSnd, &sounds[0].record);
}

TEST(SoundRecords, ALineOfSoundDataNeedsItsRecordFirst)
{
    SoundRecordStore store;
    std::string error;
    EXPECT_FALSE(SndRec_DriverGlobalsLine(&store, "sndbus", "voice", {}, &error));
    EXPECT_EQ(error, "sndbus needs a snddriverglobals line before it");
}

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
    {"weap_carbine_lastshot", {"weapons/carbine_lastshot"}, 32000, false, false},
    {"weap_pistol_fire", {"weapons/pistol_fire"}, 32000, true, false},
    {"grenade_explode", {"weapons/grenade_explode"}, 22050, true, false},
    {"door_open", {"world/door_open"}, 22050, true, false},
    {"step_default", {"foley/step_1", "foley/step_2"}, 22050, true, false},
    {"amb_yard_hum", {"ambient/yard_hum"}, 16000, false, true},
    {"ui_click", {"ui/click"}, 22050, false, false},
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
        {"sample_carbine", &WeaponDef::fireLastSound, "weap_carbine_lastshot"},
        {"sample_carbine", &WeaponDef::fireLastSoundPlayer, "weap_carbine_lastshot"},
        {"sample_pistol", &WeaponDef::fireSound, "weap_pistol_fire"},
        {"sample_pistol", &WeaponDef::fireSoundPlayer, "weap_pistol_fire"},
        {"sample_rifle", &WeaponDef::fireSound, "weap_carbine_fire_npc"},
        {"sample_frag", &WeaponDef::projExplosionSound, "grenade_explode"},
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
    // The aliases' bus numbers are these buses' places.
    const char* buses[] = {"default", "weapons", "world", "ui", "ambient", "voice", "music", ""};
    for (size_t i = 0; i < std::size(buses); ++i)
        EXPECT_STREQ(g->buses[i].name, buses[i]);
    EXPECT_EQ(g->buses[5].category, SND_CATEGORY_VOICE);
    EXPECT_EQ(g->buses[1].maxVoices, 24);
    EXPECT_STREQ(g->reverbPatches[0].name, "default");
    EXPECT_STREQ(g->reverbPatches[1].name, "UNDERWATER");
    EXPECT_EQ(g->reverbPatches[1].roomHF, -4000.0f);
    EXPECT_STREQ(g->masterEffects[0].name, "default");
    EXPECT_STREQ(g->curves[0].name, "default");
    EXPECT_EQ(g->curves[1].pointCount, 3);
    EXPECT_STREQ(g->speakerMaps[0].name, "default");
    EXPECT_EQ(g->speakerMaps[0].channelMaps[1].input_channel_count, 2);
    EXPECT_EQ(g->speakerMaps[0].channelMaps[1].volumes[3], 1.0f);
}

// A level's script may ask for a sound no zone holds; the start-up zone's default answers it with a list
// that plays nothing, where there was an error ending the level.
TEST_F(SampleDiscSoundsTest, ASoundNoZoneHoldsIsTheDefaultOfNoVariant)
{
    Load("code_post_gfx");
    const snd_alias_list_t* missing = DB_FindXAssetHeader(ASSET_TYPE_SOUND, "sample_pit_hum", true, 0).sound;
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(DB_IsXAssetDefault(ASSET_TYPE_SOUND, "sample_pit_hum"));
    EXPECT_EQ(missing->count, 0);
}
} // namespace
