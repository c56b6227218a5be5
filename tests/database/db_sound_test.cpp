// Sound assets in fast files: alias lists with their aliases and files, loaded sounds and the sound data
// land in the engine's records with their big-endian fields converted, their ADPCM bytes kept, and the
// records the driver cannot trust refused as a corrupt zone. A weapon's alias lists and flame tables
// (their floats, materials and alias lists) load with it, and a table no flame could use is refused.
#include "support/fastfile_support.h"

#include "bgame/bg_weapons_def.h"
#include "database/database.h"
#include "database/db_fields.h"
#include "effects/fx_flame.h"
#include "sound/snd_data.h"
#include "sound/snd_play.h"
#include "sound/snd_sound_file.h"
#include "tools/ff_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Each byte becomes two lower-case digits with its leading zero kept, so 0x0a gives "0a". The
// golden strings below are lower case too, and a failed comparison prints text that can be read
// digit by digit.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    // Two digits and the terminator snprintf adds.
    char b[3];
    for (uint8_t v : bytes)
    {
        std::snprintf(b, sizeof(b), "%02x", v);
        s += b;
    }
    return s;
}

// A mono loaded sound of 112 samples (8 ADPCM frames), a list of two variants of which the first plays
// it and the second streams a file with prime data, and sound data with one bus and its curves.
class SoundLoadTest : public DatabaseTest
{
  protected:
    // Builds the records as plain members that point at each other: the list at its aliases, an
    // alias at its file record, that at the loaded sound or the stream's prime data. The zone
    // functions below pass the writer pointers to these members, so a test can change one field
    // after SetUp and before the zone is written.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        for (int i = 0; i < 64; ++i)
            adpcm_[i] = (uint8_t)(0x10 + i);
        loaded_.name = "weapons/carbine_shot";
        WiiSoundHeader& h = loaded_.sound.header;
        // The sizes agree exactly: 8 frames of 8 bytes are 64 bytes, and at 14 samples a frame
        // they hold 112 samples. Nothing is left over, so one sample more or one address further
        // is already an error, which the spoilt records rely on.
        h.size = 64;
        h.numSamples = 112;
        h.sampleRate = 32000;
        // Channel addresses count nibbles, not bytes. 64 bytes hold nibbles 0 to 127, so 127 is
        // the last valid address, and 2 is the first nibble after the one-byte header of frame 0.
        h.channel[0].sa = 2;
        h.channel[0].ea = 127;
        h.channel[0].eaFinal = 127;
        // The first and the last coefficient are set, each with two different bytes. A missed byte
        // swap shows in either, and a wrong array length shows in the last one or in the predictor
        // field after it.
        h.channel[0].adpcm.a[0] = 0x0812;
        h.channel[0].adpcm.a[15] = 0xF7EE;
        h.channel[0].adpcm.pred_scale = 0x0017;
        h.channel[0].adpcmLoop.loop_yn1 = 0x1234;
        loaded_.sound.data = adpcm_;

        // The type decides which member of the union the writer and the loader follow, so it must
        // be set together with u.loadSnd here and with u.streamSnd for the stream below.
        file_.type = SAT_LOADED;
        file_.exists = 1;
        file_.u.loadSnd = &loaded_;
        for (int i = 0; i < 8; ++i)
            prime_[i] = (uint8_t)(0xA0 + i);
        primed_.buffer = prime_;
        primed_.size = 8;
        stream_.type = SAT_PRIMED;
        stream_.exists = 1;
        stream_.u.streamSnd.filename.info.raw.dir = "music";
        stream_.u.streamSnd.filename.info.raw.name = "yard_hum";
        stream_.u.streamSnd.primeSnd = &primed_;

        // Both variants carry the list's own name and hash; what tells them apart is the fields
        // set on the first one alone and their sound files.
        for (snd_alias_t& a : aliases_)
        {
            a.aliasName = "carbine_fire";
            a.aliasNameHash = 0x1234ABCD;
        }
        snd_alias_t& a = aliases_[0];
        a.subtitle = "BANG";
        a.secondaryAliasName = "carbine_tail";
        a.soundFile = &file_;
        // Volumes are fixed point with 0x8000 as 1, so 0x4000 / 0x8000 = 0.5. Pitches below use
        // 0x1000 as 1, which makes 0x0800 a half and 0x2000 a double.
        a.volMin.raw = 0x4000;   // 0.5
        a.volMax.raw = 0x8000;   // 1
        a.pitchMin.raw = 0x0800; // 0.5
        a.pitchMax.raw = 0x2000; // 2
        a.distMin = 120.0f;
        a.distMax = 4000.0f;
        a.distReverbMax = 6000.0f;
        a.flags = 0x01C58041;
        // Probability and reverb send count in 128ths: 96 / 128 = 0.75 here, and 128 / 128 = 1 on
        // the next line.
        a.probability.raw = 96; // 0.75
        a.reverbSend.raw = 128;
        a.startDelay = 30;
        a.moveTime = 5;
        a.volumeFalloffCurve = 3;
        // 31 is the highest curve index and the highest speaker map index the loader accepts; the
        // spoilt records use 32 to step just past it.
        a.reverbMinFalloffCurve = 31;
        a.speakerMap = 31;
        a.limitCount = 4;
        // The two priority fields do not share a scale: here 512 raw units make 1, while the
        // threshold below counts quarters, so -8 / 4 = -2. The negative value also checks that the
        // sign survives the load.
        a.minPriority.raw = 512;         // 1
        a.maxPriorityThreshold.raw = -8; // -2
        a.limitType = SND_LIMIT_REJECT;
        a.randomizeType = SND_RANDOMIZE_ENTITY_VARIANT;
        // Quarter units again, 400 / 4 = 100. The level below has 0x8000 as 1, so 0x6000 is 0.75,
        // and the team pitch has 16384 as 1, so -16384 is -1.
        a.envelopMax.raw = 400; // 100 units
        a.cylOuterLevel.raw = 0x6000;
        a.teamPitchMod.raw = -16384; // -1
        a.occlusionWetDry.raw = 0x4000;
        // The second variant keeps zero in its other fields, curve and speaker map indices
        // included, and zero is a valid index for those.
        aliases_[1].soundFile = &stream_;
        list_.aliasName = "carbine_fire";
        list_.head = aliases_;
        list_.count = 2;

        // make_unique value-initialises the record, so the buses, patches and maps not filled in
        // below stay zero; the landing test relies on that when it expects bus 1 to have an empty
        // name.
        globals_ = std::make_unique<SndDriverGlobals>();
        globals_->name = "singleton";
        std::strcpy(globals_->buses[0].name, "voice");
        globals_->buses[0].volumeMod = 0.75f;
        globals_->buses[0].maxVoices = 6;
        globals_->buses[0].voiceLimitType = SND_LIMIT_SOFTEST;
        globals_->buses[0].category = SND_CATEGORY_VOICE;
        globals_->buses[0].isMusic = 1;
        // A curve with a point count of 0 makes the loader refuse the zone, so all of them need
        // points, not just the one that gets a name. With point 0 left at zero, each is the
        // straight line from (0, 0) to (1, 1).
        for (snd_curve_t& c : globals_->curves)
        {
            c.pointCount = 2;
            c.points[1][0] = 1.0f;
            c.points[1][1] = 1.0f;
        }
        std::strcpy(globals_->curves[0].name, "default");
        std::strcpy(globals_->reverbPatches[0].name, "UNDERWATER");
        globals_->reverbPatches[0].HFReference = 5000.0f;
        std::strcpy(globals_->speakerMaps[31].name, "default");
        // Values at high indices, here and in effect 15, land in the right place only if the
        // records before them were stepped over with the right size.
        globals_->speakerMaps[31].channelMaps[3].volumes[15] = 0.25f;
        std::strcpy(globals_->masterEffects[15].name, "default");
        globals_->masterEffects[15].masterHPDB = -12.0f;
    }

    // Holds the list without the driver globals, which keeps the golden string short and makes it
    // depend on the sound records alone. The result is the inflated content, not yet a file that
    // can be loaded.
    std::vector<uint8_t> ListContent() const
    {
        FFZone zone;
        zone.assets = {{ASSET_TYPE_SOUND, {.sound = const_cast<snd_alias_list_t*>(&list_)}}};
        return FF_WriteInflated(zone);
    }
    // The loaded sound stands as an asset of its own here, whereas ListContent brings the same
    // record inline through an alias.
    std::vector<uint8_t> LoadedContent() const
    {
        FFZone zone;
        zone.assets = {{ASSET_TYPE_LOADED_SOUND, {.loadSnd = const_cast<LoadedSound*>(&loaded_)}}};
        return FF_WriteInflated(zone);
    }
    // Puts the list and the driver globals in one zone, so a spoilt alias, loaded sound or curve
    // can all be tried through the same content. Callers still have to pass it to FF_WrapFile,
    // which lets a test alter bytes first.
    std::vector<uint8_t> Content() const
    {
        FFZone zone;
        zone.assets = {{ASSET_TYPE_SOUND, {.sound = const_cast<snd_alias_list_t*>(&list_)}},
                       {ASSET_TYPE_SNDDRIVER_GLOBALS, {.sndDriverGlobals = globals_.get()}}};
        return FF_WriteInflated(zone);
    }

  public:
    // Open to the table of spoilt records below.
    alignas(32) uint8_t adpcm_[64] = {};
    // Exactly as many bytes as primed_.size says; the two must change together.
    uint8_t prime_[8] = {};
    LoadedSound loaded_ = {};
    SoundFile file_ = {};
    PrimedSound primed_ = {};
    SoundFile stream_ = {};
    snd_alias_t aliases_[2] = {};
    snd_alias_list_t list_ = {};
    // Held by pointer while the other records are direct members, so Content passes get() where
    // the others pass an address.
    std::unique_ptr<SndDriverGlobals> globals_;
};

// The zone's bytes as the writer lays them out: the list, its name, its two 116-byte aliases (the first's
// fixed-point fields as their integers: 0x4000 volume, 0x0800 pitch, -8 quarter units of threshold),
// then in walk order the first alias's strings, its file record with the loaded sound inline (the 160-byte
// header, then its name and ADPCM bytes as they are), and the second's file record with its stream's
// names and prime data.
TEST_F(SoundLoadTest, AnAliasListIsWrittenAsItsGoldenBigEndianBytes)
{
    const char* golden =
        "0000028800000000000000b4000000000000000000000000000001d40000000000000000000000000000000000000000"
        "00000001ffffffff00000009fffffffeffffffffffffffff0000000263617262696e655f66697265008000000dffffff"
        "ff1234abcdffffffff00000000ffffffff00004000800008002000000042f00000457a000045bb800001c58041600000"
        "0000800000001e00050300001f1f040000020000000000fff800000002000000000000000400000190000000006000c0"
        "004000000000000000000000008000000d000000001234abcd0000000000000000ffffffff0000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000042414e470063617262696e655f7461"
        "696c0001010000fffffffe000000000000000000000000ffffffff00000040000000000000007000007d000000000200"
        "00007f0000007f081200000000000000000000000000000000000000000000000000000000f7ee000000170000000000"
        "001234000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000ffffffff77"
        "6561706f6e732f63617262696e655f73686f7400101112131415161718191a1b1c1d1e1f202122232425262728292a2b"
        "2c2d2e2f303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f0301000000000000ffffffff"
        "ffffffffffffffff6d7573696300796172645f68756d00ffffffff00000008a0a1a2a3a4a5a6a7";
    // The whole content is compared, so an extra, missing or reordered byte fails as well as a
    // wrong value. Any deliberate change to the writer's layout or to the values in SetUp needs a
    // new golden string.
    EXPECT_EQ(Hex(ListContent()), golden);
}

// Pins the loaded sound's layout separately from the list's, so a failure here points at the sound
// record and not at the aliases around it.
TEST_F(SoundLoadTest, ALoadedSoundIsWrittenAsItsGoldenBigEndianBytes)
{
    const char* golden =
        "0000012800000000000000a8000000000000000000000000000000800000000000000000000000000000000000000000"
        "00000001ffffffff0000000afffffffeffffffff00000040000000000000007000007d00000000020000007f0000007f"
        "081200000000000000000000000000000000000000000000000000000000f7ee00000017000000000000123400000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000ffffffff776561706f6e732f"
        "63617262696e655f73686f7400101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132"
        "333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f";
    EXPECT_EQ(Hex(LoadedContent()), golden);
}

// A round trip: the fixture is written, wrapped and loaded, then the engine's records are compared
// with the values SetUp gave. The golden tests fix the stored form, and this one shows that the
// loader reads that form back.
TEST_F(SoundLoadTest, TheListLandsWithItsAliasesFilesAndLoadedSound)
{
    FF_LoadZoneBytes(FF_WrapFile(Content()), "z");
    snd_alias_list_t* list = DB_FindXAssetHeader(ASSET_TYPE_SOUND, "carbine_fire", false, 0).sound;
    ASSERT_NE(list, nullptr);
    // The found record must not be the fixture's own, or the comparisons below would check the
    // fixture against itself.
    ASSERT_NE(list, &list_);
    EXPECT_STREQ(list->aliasName, "carbine_fire");
    // Asserted and not just expected, because head[0] and head[1] are read afterwards.
    ASSERT_EQ(list->count, 2);
    const snd_alias_t& a = list->head[0];
    EXPECT_STREQ(a.aliasName, "carbine_fire");
    EXPECT_STREQ(a.subtitle, "BANG");
    EXPECT_STREQ(a.secondaryAliasName, "carbine_tail");
    // A name that was null when written stays null and does not turn into an empty string.
    EXPECT_EQ(a.chainAliasName, nullptr);
    EXPECT_EQ(a.aliasNameHash, 0x1234ABCD);
    // Exact comparison of floats works here because each expected value is a fraction with a power
    // of two below it, which a float holds without rounding.
    EXPECT_EQ(a.volMin.get(), 0.5f);
    EXPECT_EQ(a.volMax.get(), 1.0f);
    EXPECT_EQ(a.pitchMin.get(), 0.5f);
    EXPECT_EQ(a.pitchMax.get(), 2.0f);
    EXPECT_EQ(a.distMin, 120.0f);
    EXPECT_EQ(a.distMax, 4000.0f);
    EXPECT_EQ(a.distReverbMax, 6000.0f);
    EXPECT_EQ(a.flags, 0x01C58041);
    EXPECT_EQ(a.probability.get(), 0.75f);
    EXPECT_EQ(a.reverbSend.get(), 1.0f);
    EXPECT_EQ(a.startDelay, 30);
    EXPECT_EQ(a.moveTime, 5);
    EXPECT_EQ(a.volumeFalloffCurve, 3);
    EXPECT_EQ(a.reverbMinFalloffCurve, 31);
    EXPECT_EQ(a.speakerMap, 31);
    EXPECT_EQ(a.limitCount, 4);
    EXPECT_EQ(a.minPriority.get(), 1.0f);
    EXPECT_EQ(a.maxPriorityThreshold.get(), -2.0f);
    EXPECT_EQ(a.limitType, SND_LIMIT_REJECT);
    EXPECT_EQ(a.randomizeType, SND_RANDOMIZE_ENTITY_VARIANT);
    EXPECT_EQ(a.envelopMax.get(), 100.0f);
    EXPECT_EQ(a.cylOuterLevel.get(), 0.75f);
    EXPECT_EQ(a.teamPitchMod.get(), -1.0f);
    EXPECT_EQ(a.occlusionWetDry.get(), 0.5f);

    ASSERT_NE(a.soundFile, nullptr);
    EXPECT_EQ(a.soundFile->type, SAT_LOADED);
    EXPECT_EQ(a.soundFile->exists, 1);
    const LoadedSound* loaded = a.soundFile->u.loadSnd;
    ASSERT_NE(loaded, nullptr);
    // The loaded sound came inline inside the alias's file record, yet it is registered under its
    // own name. Lookup by name and the alias's pointer must give the same record, not two copies.
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_LOADED_SOUND, "weapons/carbine_shot", false, 0).loadSnd, loaded);
    const WiiSoundHeader& h = loaded->sound.header;
    EXPECT_EQ(h.size, 64u);
    EXPECT_EQ(h.numSamples, 112u);
    EXPECT_EQ(h.sampleRate, 32000u);
    EXPECT_EQ(h.channel[0].sa, 2u);
    EXPECT_EQ(h.channel[0].ea, 127u);
    EXPECT_EQ(h.channel[0].adpcm.a[0], 0x0812);
    EXPECT_EQ(h.channel[0].adpcm.a[15], 0xF7EE);
    EXPECT_EQ(h.channel[0].adpcm.pred_scale, 0x0017);
    EXPECT_EQ(h.channel[0].adpcmLoop.loop_yn1, 0x1234);
    ASSERT_NE(loaded->sound.data, nullptr);
    // The sample data must start on a 32-byte boundary even though the bytes before it in the
    // zone, such as names, have odd lengths.
    EXPECT_EQ((uintptr_t)loaded->sound.data % 32, 0u);
    // ADPCM data is a byte stream, so it must arrive unswapped; swapping it as words would keep
    // the length and still fail here.
    EXPECT_EQ(std::memcmp(loaded->sound.data, adpcm_, 64), 0);

    // The second variant takes the union's other branch, with a directory, a name and prime data
    // instead of a loaded sound.
    const SoundFile* stream = list->head[1].soundFile;
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->type, SAT_PRIMED);
    EXPECT_STREQ(stream->u.streamSnd.filename.info.raw.dir, "music");
    EXPECT_STREQ(stream->u.streamSnd.filename.info.raw.name, "yard_hum");
    ASSERT_NE(stream->u.streamSnd.primeSnd, nullptr);
    // The size is asserted before the comparison below reads that many bytes from the buffer.
    ASSERT_EQ(stream->u.streamSnd.primeSnd->size, 8u);
    EXPECT_EQ(std::memcmp(stream->u.streamSnd.primeSnd->buffer, prime_, 8), 0);

    const SndDriverGlobals* g =
        DB_FindXAssetHeader(ASSET_TYPE_SNDDRIVER_GLOBALS, "singleton", false, 0).sndDriverGlobals;
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->buses[0].name, "voice");
    EXPECT_EQ(g->buses[0].volumeMod, 0.75f);
    EXPECT_EQ(g->buses[0].maxVoices, 6);
    EXPECT_EQ(g->buses[0].voiceLimitType, SND_LIMIT_SOFTEST);
    EXPECT_EQ(g->buses[0].category, SND_CATEGORY_VOICE);
    EXPECT_EQ(g->buses[0].isMusic, 1);
    // A bus that SetUp left alone must arrive zero, which shows that nothing of bus 0 spilled into
    // it.
    EXPECT_EQ(g->buses[1].name[0], 0);
    EXPECT_STREQ(g->reverbPatches[0].name, "UNDERWATER");
    EXPECT_EQ(g->reverbPatches[0].HFReference, 5000.0f);
    EXPECT_STREQ(g->curves[0].name, "default");
    EXPECT_EQ(g->curves[31].pointCount, 2);
    EXPECT_EQ(g->curves[31].points[1][1], 1.0f);
    EXPECT_STREQ(g->speakerMaps[31].name, "default");
    EXPECT_EQ(g->speakerMaps[31].channelMaps[3].volumes[15], 0.25f);
    EXPECT_STREQ(g->masterEffects[15].name, "default");
    EXPECT_EQ(g->masterEffects[15].masterHPDB, -12.0f);
}

// What the driver and the channels would read out of bounds, or divide by, is refused with the zone.
struct SpoiltSound
{
    // Also becomes the test's name once other characters are replaced, so two rows must not end up
    // with the same text.
    const char* what;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing. They reach the records through the fixture passed in, not through its protected
    // part.
    void (*spoil)(SoundLoadTest* t);
    // The loader's own wording, so a row fails if the zone is refused for some other reason than
    // the one it sets up.
    const char* reason;
};

// Rows break one rule each and mostly by the smallest step. Sample 113 begins a ninth frame that
// the 64 bytes do not have. As stereo, each channel gets 32 bytes, 4 frames or 56 samples, too few
// for 112. Nibble 128 is the first past 64 bytes. Some rows spoil the second alias or the last
// curve, so a check that stops at the first record would be noticed.
const SpoiltSound s_spoiltSounds[] = {
    {"sample rate 0", [](SoundLoadTest* t) { t->loaded_.sound.header.sampleRate = 0; },
     "loaded sound with sample rate 0"},
    {"no data for its size", [](SoundLoadTest* t) { t->loaded_.sound.data = nullptr; },
     "loaded sound without its data"},
    {"a sample more than its data", [](SoundLoadTest* t) { t->loaded_.sound.header.numSamples = 113; },
     "loaded sound data shorter than its samples"},
    {"stereo halves too short",
     [](SoundLoadTest* t) { t->loaded_.sound.header.flags = WII_SOUND_FLAG_STEREO; },
     "loaded sound data shorter than its samples"},
    {"end one nibble past", [](SoundLoadTest* t) { t->loaded_.sound.header.channel[0].ea = 128; },
     "loaded sound channel address beyond its data"},
    {"loop start past the end", [](SoundLoadTest* t) { t->loaded_.sound.header.channel[0].sa = 128; },
     "loaded sound channel address beyond its data"},
    {"right channel past its half",
     [](SoundLoadTest* t)
     {
         // 56 samples fit the 4 frames of a 32-byte half, so the length check passes and the
         // refusal has to come from the addresses. A half holds nibbles 0 to 63: channel 0 ends on
         // the last one, and channel 1 goes one past.
         WiiSoundHeader& h = t->loaded_.sound.header;
         h.flags = WII_SOUND_FLAG_STEREO | WII_SOUND_FLAG_LOOPED;
         h.numSamples = 56;
         h.channel[0].sa = 0;
         h.channel[0].ea = 63;
         h.channel[1].ea = 64;
     },
     "loaded sound channel address beyond its data"},
    {"curve of 0 points", [](SoundLoadTest* t) { t->globals_->curves[7].pointCount = 0; },
     "sound curve with a point count out of range"},
    {"curve of 9 points", [](SoundLoadTest* t) { t->globals_->curves[31].pointCount = 9; },
     "sound curve with a point count out of range"},
    {"volume curve 32", [](SoundLoadTest* t) { t->aliases_[0].volumeFalloffCurve = 32; },
     "sound alias curve index out of range"},
    {"reverb curve 32", [](SoundLoadTest* t) { t->aliases_[1].reverbFalloffCurve = 32; },
     "sound alias curve index out of range"},
    {"volume min curve 255", [](SoundLoadTest* t) { t->aliases_[0].volumeMinFalloffCurve = 255; },
     "sound alias curve index out of range"},
    {"reverb min curve 32", [](SoundLoadTest* t) { t->aliases_[0].reverbMinFalloffCurve = 32; },
     "sound alias curve index out of range"},
    {"speaker map 32", [](SoundLoadTest* t) { t->aliases_[1].speakerMap = 32; },
     "sound alias speaker map index out of range"},
};

// Inherits the fixture, so each row starts from freshly built, valid records and the spoiling of
// one row cannot reach the next.
class SpoiltSoundTest : public SoundLoadTest, public testing::WithParamInterface<SpoiltSound>
{
};

TEST_P(SpoiltSoundTest, IsACorruptZone)
{
    // Spoiling comes before Content() writes the zone. The writer stores the bad value as it is,
    // and it is the load that must refuse it.
    GetParam().spoil(this);
    EXPECT_CORRUPT_ZONE("z", GetParam().reason, FF_LoadZoneBytes(FF_WrapFile(Content()), "z"));
}

INSTANTIATE_TEST_SUITE_P(Sound, SpoiltSoundTest, testing::ValuesIn(s_spoiltSounds),
                         [](const testing::TestParamInfo<SpoiltSound>& param)
                         {
                             // googletest accepts letters, digits and underscores in a parameter's
                             // name, so "sample rate 0" becomes "sample_rate_0".
                             std::string name;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char may have.
                             for (const char* c = param.param.what; *c; ++c)
                                 name += std::isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });

// The writer chooses the file record's member by its type too, so the stored type byte is spoilt.
TEST_F(SoundLoadTest, ASoundFileOfAnUnknownTypeIsACorruptZone)
{
    std::vector<uint8_t> content = Content();
    // The start of the stream's file record as stored, with the type byte first, so the match's
    // first byte is the one to change. Twelve bytes are searched for because the type and exists
    // bytes alone could match somewhere else. If the record's layout changes, this pattern has to
    // follow.
    const uint8_t stored[] = {SAT_PRIMED, 1, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    auto at = std::search(content.begin(), content.end(), std::begin(stored), std::end(stored));
    // Without a match, the write below would go through the end iterator.
    ASSERT_NE(at, content.end());
    *at = 4;
    EXPECT_CORRUPT_ZONE("z", "sound file of an unknown type", FF_LoadZoneBytes(FF_WrapFile(content), "z"));
}

// A weapon of that name whose texts are all empty and everything else zero.
WeaponDef BlankWeapon(const char* name)
{
    WeaponDef w{};
    // Walks the weapon's field table to fill the texts, so it must run before the name is set, or
    // the name would be made empty again.
    FF_EmptyStrings(&db_type_WeaponDef, &w);
    w.szInternalName = name;
    return w;
}

// A weapon's sound fields are asset references: the first brings the list inline, the next refers to it.
TEST_F(SoundLoadTest, AWeaponsSoundFieldsBringTheirAliasList)
{
    WeaponDef w = BlankWeapon("carbine");
    // The weapon holds a pointer to this array, with one slot for each surface type, so it has to
    // live until the zone is written.
    snd_alias_list_t* bounce[NUM_SURFACE_TYPES] = {};
    bounce[3] = &list_;
    w.bounceSound = bounce;
    w.fireSound = &list_;
    FFZone zone;
    // A weapon refers to script strings by their place in the zone's table, so the table has to
    // hold the empty one.
    zone.scriptStrings = {""};
    // The weapon is the one asset listed. The alias list, its file records and the loaded sound
    // can reach the zone through the weapon's fields alone.
    zone.assets = {{ASSET_TYPE_WEAPON, {.weapon = &w}}};
    FF_LoadZoneBytes(FF_WrapFile(FF_WriteInflated(zone)), "z");
    const WeaponDef* loaded = DB_FindXAssetHeader(ASSET_TYPE_WEAPON, "carbine", false, 0).weapon;
    ASSERT_NE(loaded, nullptr);
    snd_alias_list_t* list = DB_FindXAssetHeader(ASSET_TYPE_SOUND, "carbine_fire", false, 0).sound;
    ASSERT_NE(list, nullptr);
    // Both fields must point at the registered list: a shared asset is referred to and not copied
    // for each field. The empty slot beside index 3 shows that the array kept its positions.
    EXPECT_EQ(loaded->fireSound, list);
    ASSERT_NE(loaded->bounceSound, nullptr);
    EXPECT_EQ(loaded->bounceSound[3], list);
    EXPECT_EQ(loaded->bounceSound[2], nullptr);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->head[0].soundFile->u.loadSnd->sound.header.sampleRate, 32000u);
}

// A flamethrower whose two views have tables of their own: every float distinct, the beams at their
// 128-point limit, materials of the zone and the fixture's alias list in their slots.
class FlameTableLoadTest : public SoundLoadTest
{
  protected:
    void SetUp() override
    {
        // Runs first because the tables below point at list_, which it fills.
        SoundLoadTest::SetUp();
        for (Material* m : {&fire_, &smoke_})
        {
            m->info.name = m == &fire_ ? "flame_fire" : "flame_smoke";
            m->info.textureAtlasRowCount = 1;
            m->info.textureAtlasColumnCount = 1;
        }
        // The counter runs on through both tables, so a value that lands in the wrong field, or in
        // the other view's table, differs from the expected one. Steps of 0.25 are exact in a
        // float: 0.25, 0.5, 0.75 and so on.
        int value = 1;
        for (flameTable* table : {&firstPerson_, &thirdPerson_})
        {
            for (const DBField& f : Floats())
            {
                const float x = 0.25f * (float)value++;
                // The field is reached through its offset in the native record, so the loop
                // follows the field table and needs no list of member names.
                std::memcpy(reinterpret_cast<uint8_t*>(table) + f.nativeOffset, &x, sizeof(x));
            }
            // Set after the loop, which has just written running values here. Both stand exactly
            // on the limit, so the landing test also shows that the limit itself is accepted.
            table->flameVar_streamFuelNumSegments = (float)FLAME_MAX_SEGMENTS;
            table->flameVar_streamFlameNumSegments = (float)FLAME_MAX_SEGMENTS;
        }
        firstPerson_.name = "flamer_view";
        // The two views fill different slots, so tables that were swapped, or a reference that
        // landed in the neighbouring slot, would not go unnoticed.
        firstPerson_.fire = &fire_;
        firstPerson_.streamFlame2 = &smoke_;
        firstPerson_.flameIgniteSound = &list_;
        thirdPerson_.name = "flamer_world";
        thirdPerson_.smoke = &smoke_;
        thirdPerson_.flameCooldownSound = &list_;
        weapon_ = BlankWeapon("flamer");
        weapon_.flameTableFirstPersonPtr = &firstPerson_;
        weapon_.flameTableThirdPersonPtr = &thirdPerson_;
    }

    // The table's float fields, in stored order.
    static std::vector<DBField> Floats()
    {
        std::vector<DBField> floats;
        // The table's floats are described as 32-bit words, since the loader needs just their
        // width to swap them. That kind therefore picks them out from the name, material and alias
        // list fields.
        for (int i = 0; i < db_type_flameTable.fieldCount; ++i)
            if (db_type_flameTable.fields[i].kind == DBF_INT32)
                floats.push_back(db_type_flameTable.fields[i]);
        return floats;
    }

    // The materials and the list stand before the weapon, so its tables refer to assets already
    // placed. Unlike Content, this returns a wrapped file that is ready to load.
    std::vector<uint8_t> WeaponContent()
    {
        FFZone zone;
        zone.scriptStrings = {""};
        zone.assets = {{ASSET_TYPE_MATERIAL, {.material = &fire_}},
                       {ASSET_TYPE_MATERIAL, {.material = &smoke_}},
                       {ASSET_TYPE_SOUND, {.sound = &list_}},
                       {ASSET_TYPE_WEAPON, {.weapon = &weapon_}}};
        return FF_WrapFile(FF_WriteInflated(zone));
    }

  public:
    Material fire_{};
    Material smoke_{};
    flameTable firstPerson_{};
    flameTable thirdPerson_{};
    WeaponDef weapon_{};
};

TEST_F(FlameTableLoadTest, AWeaponOwnsBothTablesWithEveryValueAndItsZonesAssets)
{
    // Checked first because the comparisons below walk the same field table: if it lacked a float,
    // the loops would pass without ever looking at it.
    ASSERT_EQ(db_type_flameTable.storedSize, (uint32_t)FLAME_TABLE_STORED_SIZE);
    ASSERT_EQ(Floats().size(), (size_t)FLAME_TABLE_FLOAT_COUNT);
    FF_LoadZoneBytes(WeaponContent(), "z");
    const WeaponDef* loaded = DB_FindXAssetHeader(ASSET_TYPE_WEAPON, "flamer", false, 0).weapon;
    ASSERT_NE(loaded, nullptr);
    const Material* fire = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "flame_fire", false, 0).material;
    const Material* smoke = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "flame_smoke", false, 0).material;
    const snd_alias_list_t* list = DB_FindXAssetHeader(ASSET_TYPE_SOUND, "carbine_fire", false, 0).sound;
    ASSERT_TRUE(fire && smoke && list);
    const flameTable* views[2] = {loaded->flameTableFirstPersonPtr, loaded->flameTableThirdPersonPtr};
    const flameTable* written[2] = {&firstPerson_, &thirdPerson_};
    for (int v = 0; v < 2; ++v)
    {
        ASSERT_NE(views[v], nullptr);
        // The loaded table must be the weapon's own record, not the fixture's that was written.
        ASSERT_NE(views[v], written[v]);
        // Compares the four bytes and not the float values, so even a difference in a sign bit
        // counts. The message names the view and the field that differ.
        for (const DBField& f : Floats())
            EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(views[v]) + f.nativeOffset,
                                  reinterpret_cast<const uint8_t*>(written[v]) + f.nativeOffset, 4),
                      0)
                << v << " " << f.name;
        EXPECT_STREQ(views[v]->name, written[v]->name);
    }
    // References must resolve to the registered assets, and the slots left null in one view must
    // stay null although the other view fills them.
    EXPECT_EQ(views[0]->fire, fire);
    EXPECT_EQ(views[0]->streamFlame2, smoke);
    EXPECT_EQ(views[0]->smoke, nullptr);
    EXPECT_EQ(views[0]->flameIgniteSound, list);
    EXPECT_EQ(views[0]->flameCooldownSound, nullptr);
    EXPECT_EQ(views[1]->smoke, smoke);
    EXPECT_EQ(views[1]->fire, nullptr);
    EXPECT_EQ(views[1]->flameCooldownSound, list);
    EXPECT_EQ(views[1]->flameIgniteSound, nullptr);
}

struct SpoiltFlameTable
{
    const char* what;
    void (*spoil)(FlameTableLoadTest*);
    // The path as the error prints it: the weapon's pointer member, then the table's field. It
    // shows that the loader blames the right view as well as the right value.
    const char* field;
};

// The ends of the float range are covered by the rows for the first and the last field. Negative
// infinity would pass a plain upper limit, so it needs the finite check. 128.5 would become 128 if
// it were cut to an integer first, so the limit has to be tested on the float.
const SpoiltFlameTable s_spoiltFlameTables[] = {
    {"a NaN", [](FlameTableLoadTest* t) { t->firstPerson_.flameVar_fireLife = std::nanf(""); },
     "flameTableFirstPersonPtr.flameVar_fireLife"},
    {"the first float infinite",
     [](FlameTableLoadTest* t) { t->thirdPerson_.flameVar_streamChunkGravityStart = -INFINITY; },
     "flameTableThirdPersonPtr.flameVar_streamChunkGravityStart"},
    {"the last float infinite",
     [](FlameTableLoadTest* t) { t->firstPerson_.flameVar_collisionVolumeScale = INFINITY; },
     "flameTableFirstPersonPtr.flameVar_collisionVolumeScale"},
    {"a fuel beam past its points",
     [](FlameTableLoadTest* t) { t->firstPerson_.flameVar_streamFuelNumSegments = 128.5f; },
     "flameTableFirstPersonPtr.flameVar_streamFuelNumSegments"},
    {"a flame beam past its points",
     [](FlameTableLoadTest* t) { t->thirdPerson_.flameVar_streamFlameNumSegments = 129.0f; },
     "flameTableThirdPersonPtr.flameVar_streamFlameNumSegments"},
};

class SpoiltFlameTableTest : public FlameTableLoadTest, public testing::WithParamInterface<SpoiltFlameTable>
{
};

TEST_P(SpoiltFlameTableTest, RefusesTheWeaponNamingTheField)
{
    GetParam().spoil(this);
    CaughtComError caught = CatchComError([&] { FF_LoadZoneBytes(WeaponContent(), "z"); });
    EXPECT_TRUE(caught.raised);
    // The load ends with a drop error, and the message is compared whole, for example ending in
    // "with bad flameTableFirstPersonPtr.flameVar_fireLife."
    EXPECT_EQ(caught.code, ERR_DROP);
    EXPECT_EQ(caught.message,
              std::string("Fastfile for zone 'z' holds weapon 'flamer' with bad ") + GetParam().field + ".");
    // The refused weapon must not stay registered, where a later lookup could find it.
    EXPECT_EQ(DB_FindXAssetEntry(ASSET_TYPE_WEAPON, "flamer"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Weapon, SpoiltFlameTableTest, testing::ValuesIn(s_spoiltFlameTables),
                         [](const testing::TestParamInfo<SpoiltFlameTable>& param)
                         {
                             // The same naming as for the spoilt sounds: "a NaN" becomes "a_NaN".
                             std::string name;
                             for (const char* c = param.param.what; *c; ++c)
                                 name += std::isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });

// ff_build's flame tables: a file of keys, its materials and alias lists the zone's earlier ones, and a
// copy for each weapon field that names it.
class FfBuildFlameTableTest : public DatabaseTest
{
  protected:
    // Runs ff_build on a zone source beside the flame table file; its exit status and what it printed.
    int Build(const std::string& zoneSource, const std::string& tableFile, std::string* printed)
    {
        // The sources lie in one directory because the zone source names them without a path. The
        // bus and alias files are written for each build, even when the zone does not use them.
        Disc().WriteDiscFile("src/buses.csv", std::string("name,volumeMod,maxVoices\ndefault,1,16\n"));
        Disc().WriteDiscFile("src/aliases.csv", std::string("aliasName,file\nflame_ignite,weapons/ignite\n"));
        // The file name is fixed, and the expected errors begin with it and the number of the
        // offending line.
        Disc().WriteDiscFile("src/flamer.flame", tableFile);
        Disc().WriteDiscFile("src/flame.zone", zoneSource);
        return RunZoneBuilder(BRANDVELL_FF_BUILD, Disc().DiscPath("src/flame.zone"), Disc().DiscPath("flame.ff"),
                              printed);
    }
};

TEST_F(FfBuildFlameTableTest, EachWeaponFieldOwnsACopyOfTheNamedTable)
{
    std::string printed;
    // The order of the lines counts: materials and alias lists must be built before the table that
    // names them, and the table before the weapon. Both weapon fields name the same table on
    // purpose.
    ASSERT_EQ(Build("material flame_fire -\n"
                    "material flame_smoke -\n"
                    "loadedsound weapons/ignite 22050 50 tone 440 0.5\n"
                    "soundaliases aliases.csv buses.csv\n"
                    "flametable flamer_fp flamer.flame\n"
                    "xanim turn 10 1\n" // a weapon needs the zone's script strings: the empty one at least
                    "weapon flamer flameTableFirstPersonPtr flamer_fp flameTableThirdPersonPtr flamer_fp\n",
                    "# the view's table\n"
                    "flameVar_fireLife 1.5\n"
                    "flameVar_collisionVolumeScale -0.25\n"
                    "flameVar_streamFuelNumSegments 128\n"
                    "fire flame_fire\n"
                    "streamFlames2 flame_smoke\n"
                    "flameIgniteSound flame_ignite\n",
                    &printed),
              0)
        << printed;
    // What ff_build wrote goes through the engine's loader, so the tool and the loader have to
    // agree on the stored form.
    const std::string bytes = ReadFileText(Disc().DiscPath("flame.ff"));
    FF_LoadZoneBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), "flame");
    const WeaponDef* weapon = DB_FindXAssetHeader(ASSET_TYPE_WEAPON, "flamer", false, 0).weapon;
    ASSERT_NE(weapon, nullptr);
    const flameTable* views[2] = {weapon->flameTableFirstPersonPtr, weapon->flameTableThirdPersonPtr};
    ASSERT_TRUE(views[0] && views[1]);
    // One name used by two fields still gives two records, since a weapon owns its tables and does
    // not share them.
    EXPECT_NE(views[0], views[1]);
    for (const flameTable* table : views)
    {
        EXPECT_STREQ(table->name, "flamer_fp"); // the line's name when the file gives none
        EXPECT_EQ(table->flameVar_fireLife, 1.5f);
        EXPECT_EQ(table->flameVar_collisionVolumeScale, -0.25f);
        EXPECT_EQ(table->flameVar_streamFuelNumSegments, 128.0f);
        // A key the file leaves out gives zero for a float and null for a reference.
        EXPECT_EQ(table->flameVar_streamFlameNumSegments, 0.0f);
        EXPECT_EQ(table->fire, DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "flame_fire", false, 0).material);
        // The file's key for this member is streamFlames2, so a key is not always spelled like the
        // member it fills.
        EXPECT_EQ(table->streamFlame2,
                  DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "flame_smoke", false, 0).material);
        EXPECT_EQ(table->streamFlame, nullptr);
        EXPECT_EQ(table->flameIgniteSound,
                  DB_FindXAssetHeader(ASSET_TYPE_SOUND, "flame_ignite", false, 0).sound);
        EXPECT_EQ(table->flameOnLoopSound, nullptr);
    }
}

struct BadFlameTable
{
    // Used as the test's name unchanged, so it has to consist of letters and digits.
    const char* name;
    const char* zoneLine; // after a material and the table "t" of the file
    // May be empty: a flame table without keys still builds, which leaves the zone line as the
    // sole fault in the last two rows.
    const char* file;
    const char* error;
};

const BadFlameTable s_badFlameTables[] = {
    {"UnknownKey", "", "flameVar_nothing 1\n", "flamer.flame:1: no flame table key 'flameVar_nothing'"},
    {"MemberNameOfAFlameBeamMaterial", "", "name t\nstreamFlame flame_fire\n",
     "flamer.flame:2: no flame table key 'streamFlame'"},
    {"KeyTwice", "", "flameVar_fireLife 1\nflameVar_fireLife 2\n",
     "flamer.flame:2: flame table key 'flameVar_fireLife' is given twice"},
    {"NoValue", "", "flameVar_fireLife\n", "flamer.flame:1: a flame table line is <key> <value>"},
    {"NotANumber", "", "flameVar_fireLife 1.5x\n",
     "flamer.flame:1: '1.5x' is not a finite number (key flameVar_fireLife)"},
    {"NotFinite", "", "flameVar_smokeLife inf\n",
     "flamer.flame:1: 'inf' is not a finite number (key flameVar_smokeLife)"},
    {"BeamPastItsPoints", "", "flameVar_streamFlameNumSegments 129\n",
     "flamer.flame:1: flameVar_streamFlameNumSegments is past 128"},
    {"MaterialNotBuilt", "", "smoke flame_smoke\n",
     "flamer.flame:1: no material 'flame_smoke' built before the flame table"},
    {"AliasListNotBuilt", "", "flameOnLoopSound flame_on\n",
     "flamer.flame:1: no alias list 'flame_on' built before the flame table"},
    {"TableBuiltTwice", "flametable t flamer.flame\n", "", "flame.zone:3: flame table 't' is built twice"},
    {"WeaponNamesNoTable", "weapon w flameTableThirdPersonPtr u\n", "",
     "flame.zone:3: no flame table 'u' built before the weapon"},
};

class FfBuildBadFlameTableTest : public FfBuildFlameTableTest,
                                 public testing::WithParamInterface<BadFlameTable>
{
};

TEST_P(FfBuildBadFlameTableTest, IsRefusedWithItsReason)
{
    std::string printed;
    EXPECT_EQ(Build(std::string("material flame_fire -\nflametable t flamer.flame\n") + GetParam().zoneLine,
                    GetParam().file, &printed),
              1);
    // Searches for the message, since the tool may print other text around it; the whole output is
    // shown on failure.
    EXPECT_NE(printed.find(GetParam().error), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(Weapon, FfBuildBadFlameTableTest, testing::ValuesIn(s_badFlameTables),
                         [](const testing::TestParamInfo<BadFlameTable>& param) { return param.param.name; });
} // namespace
