// The sound data's source tables: ff_build's reader turns them into alias lists and driver globals that
// load back as written, and refuses a malformed table with the row and column at fault.
#include "support/fastfile_support.h"

#include "tools/ff_sound_tables.h"
#include "tools/ff_writer.h"

#include "core/pmem.h"
#include "database/database.h"
#include "database/db_fields.h"
#include "database/db_gfx.h"
#include "database/db_local.h"
#include "sound/snd_data.h"
#include "sound/snd_data_tables.h"
#include "sound/snd_play.h"
#include "sound/snd_sound_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
// Feeds CSV text to the table readers, writes what they return into a zone image, loads that
// through the database and compares the loaded records with the cells. The fixture lends each test
// one loaded sound and the storage for the lists read, and the zone refers to both by pointer, so
// they have to outlive the writing. The refusal cases swap one good table for a spoilt one and
// compare the message. Later tests run the ff_build program on scripts in a scratch disc folder,
// then load the zone it wrote or look for the reason it printed. The last test leaves the tables
// and checks a record that refers to an alias list by its name.
const char* const BUSES =
    "name,volumeMod,restricted,pausable,maxVoices,voiceLimitType,stopOnDeath,isMusic,category\n"
    "default,1,unrestricted,pause,16,oldest,no,no,sfx\n"
    "weapons,0.5,restricted,nopause,24,softest,yes,no,sfx\n"
    "voice,0.25,restricted,pause,4,reject,yes,yes,voice\n";
// The last row ends in a comma so that it still has three cells: a row with fewer cells than its
// header is refused. Its empty HFReference is what the load test later expects as 20.
const char* const REVERBS = "name,room,decayTime,HFReference\n"
                            "default,-1000,1.5,5000\n"
                            "UNDERWATER,-1000,0.5,\n";
// Gives only two of the value columns; a table may leave columns out, and the reader fills in
// their fields.
const char* const MASTERS = "name,masterLPDB,masterHPRatio\n"
                            "default,-12,0.25\n";
// The steep curve has two points at x 0.25, a straight drop from 0.5 to 0.25. Equal x values are
// allowed; only an x below the one before it is refused.
const char* const CURVES = "name,points\n"
                           "default,0:1 1:0\n"
                           "steep,0:1 0.25:0.5 0.25:0.25 1:0\n";
// Rows that share a name add maps to one set, so the two default rows become maps 0 and 1 of set 0
// and wide becomes set 1. A row gives inputs times outputs volumes: 1 x 2 = 2, 2 x 2 = 4 and 1 x 6
// = 6.
const char* const SPEAKERS = "name,inputs,outputs,volumes\n"
                             "default,1,2,1 0.5\n"
                             "default,2,2,1 0 0 1\n"
                             "wide,1,6,1 1 1 0 0 0.25\n";

// A mono loaded sound of 112 samples, as the zone holds it before its alias lists.
class SoundTablesTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The tables' file cells use this exact name, and Finder compares against it, so a change
        // here has to be made in the tables too.
        loaded_.name = "weapons/carbine_fire_plr";
        // The numbers agree with one another: 112 samples at 14 a frame are 8 frames, and 8 frames
        // of 8 bytes are the 64 bytes of adpcm_. The end address counts 4-bit units with two
        // header units a frame, so the last sample, 111, is 7 x 16 + 2 + 13 = 127.
        WiiSoundHeader& h = loaded_.sound.header;
        h.size = 64;
        h.numSamples = 112;
        h.sampleRate = 32000;
        h.channel[0].ea = 127;
        h.channel[0].eaFinal = 127;
        loaded_.sound.data = adpcm_;
    }

    // The returned function holds the fixture's address, so it may be used only while the test
    // object lives. It knows one name and gives null for any other, which the reader reports as a
    // file with no loaded sound.
    FFFindLoadedSound Finder()
    {
        return [this](const std::string& name) { return name == loaded_.name ? &loaded_ : nullptr; };
    }

    // The alias table read, or the reader's message.
    bool ReadAliases(const std::string& aliases, std::string* error)
    {
        // The good buses table is passed each time, so a bus cell resolves to default 0, weapons 1
        // or voice 2. No stream finder is given, so a file cell can match only the fixture's
        // loaded sound.
        return FF_ReadSoundAliases({"aliases.csv", aliases}, {"buses.csv", BUSES}, Finder(), &aliases_,
                                   error);
    }

    // The sound data may stay zero because the tests here never decode it; they check only that
    // aliases reach the right record.
    alignas(32) uint8_t adpcm_[64] = {};
    LoadedSound loaded_ = {};
    // Owns the lists that a zone's assets point into, so it must not be refilled or destroyed
    // between building the zone and writing it.
    FFSoundAliases aliases_;
};

TEST_F(SoundTablesTest, AliasAndDriverTablesLoadBackAsWritten)
{
    // Row one gives values that differ from the defaults, with a comma and doubled quotes inside a
    // quoted subtitle. Row two repeats the name, so it becomes a second variant of the same list,
    // and keeps its commas because the cell count must match the header. Row three has spaces
    // around its file cell, which must be trimmed for the finder's exact comparison to succeed.
    const std::string aliases =
        "aliasName,file,bus,vol_min,vol_max,pitch_min,pitch_max,dist_min,dist_max,probability,"
        "min_priority_threshold,occlusion_wetdry,speakermap,volume_falloff_curve,limit_type,randomize_type,"
        "startdelay,move_time,looping,spatialized,priority,subtitle,secondary,team_pitch_mod\n"
        "carbine_fire,weapons/"
        "carbine_fire_plr,voice,0.5,0.75,0.5,2,120,4000,0.25,1.25,-0.5,31,1,2,4,30,5,yes,"
        "yes,90,\"BANG, \"\"loud\"\"\",carbine_tail,-1\n"
        "carbine_fire,weapons/carbine_fire_plr,,,,,,,,,,,,,,,,,,,,,,\n"
        "click, weapons/carbine_fire_plr ,weapons,0.1,0.1,1,1,0,0,1,2000,0,0,0,0,0,0,0,no,no,127,,,0\n";
    std::string error;
    ASSERT_TRUE(ReadAliases(aliases, &error)) << error;
    auto globals = std::make_unique<SndDriverGlobals>();
    // The tables carry no name for the globals, so it is set by hand; the database lookup below
    // finds the record by it.
    globals->name = "singleton";
    ASSERT_TRUE(FF_ReadSoundDriverGlobals({{"buses.csv", BUSES},
                                           {"reverbs.csv", REVERBS},
                                           {"master_effects.csv", MASTERS},
                                           {"curves.csv", CURVES},
                                           {"speaker_maps.csv", SPEAKERS}},
                                          globals.get(), &error))
        << error;

    FFZone zone;
    // The loaded sound goes in ahead of the lists that refer to it, the same order the reader
    // demands of a zone.
    zone.assets.push_back({ASSET_TYPE_LOADED_SOUND, {.loadSnd = &loaded_}});
    for (snd_alias_list_t& list : aliases_.lists)
        zone.assets.push_back({ASSET_TYPE_SOUND, {.sound = &list}});
    zone.assets.push_back({ASSET_TYPE_SNDDRIVER_GLOBALS, {.sndDriverGlobals = globals.get()}});
    // The records pass through the writer, the file wrapper and the database's loader, so the
    // checks below read the loaded copies and not the objects built above.
    FF_LoadZoneBytes(FF_WrapFile(FF_WriteInflated(zone)), "z");

    const snd_alias_list_t* list = DB_FindXAssetHeader(ASSET_TYPE_SOUND, "carbine_fire", false, 0).sound;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 2);
    const snd_alias_t& a = list->head[0];
    EXPECT_STREQ(a.aliasName, "carbine_fire");
    // The record keeps the hash as a signed int, so the unsigned hash is cast to match; a hash
    // with its top bit set is negative here.
    EXPECT_EQ(a.aliasNameHash, (int)DB_HashName("carbine_fire"));
    EXPECT_STREQ(a.subtitle, "BANG, \"loud\"");
    EXPECT_STREQ(a.secondaryAliasName, "carbine_tail");
    // The table has no column for the chained alias, and a string that is not given loads as null,
    // not as an empty string.
    EXPECT_EQ(a.chainAliasName, nullptr);
    EXPECT_EQ(a.volMin.get(), 0.5f);
    EXPECT_EQ(a.volMax.get(), 0.75f);
    EXPECT_EQ(a.pitchMin.get(), 0.5f);
    EXPECT_EQ(a.pitchMax.get(), 2.0f);
    EXPECT_EQ(a.distMin, 120.0f);
    EXPECT_EQ(a.distMax, 4000.0f);
    EXPECT_EQ(a.probability.get(), 0.25f);
    EXPECT_EQ(a.minPriorityThreshold.get(), 1.25f);
    EXPECT_EQ(a.occlusionWetDry.get(), -0.5f);
    EXPECT_EQ(a.speakerMap, 31);
    EXPECT_EQ(a.volumeFalloffCurve, 1);
    // An alias gives its limit type as a number, here 2, while a bus gives a word. The alias
    // column stops at 2, so the softest limit can be asked for only by a bus.
    EXPECT_EQ(a.limitType, SND_LIMIT_REJECT);
    EXPECT_EQ(a.randomizeType, SND_RANDOMIZE_ENTITY_VARIANT);
    EXPECT_EQ(a.startDelay, 30);
    EXPECT_EQ(a.moveTime, 5);
    EXPECT_EQ(a.teamPitchMod.get(), -1.0f);
    // Looping, spatialised, a loaded sample, priority 90 and bus 2 ("voice").
    EXPECT_EQ(a.flags, 0x1 | 0x40 | 1 << 13 | 90 << 15 | 2 << 22);
    ASSERT_NE(a.soundFile, nullptr);
    EXPECT_EQ(a.soundFile->type, SAT_LOADED);
    EXPECT_EQ(a.soundFile->exists, 1);
    // The alias must point at the very record the database holds under that name, not at a second
    // copy of the sample.
    EXPECT_EQ(a.soundFile->u.loadSnd,
              DB_FindXAssetHeader(ASSET_TYPE_LOADED_SOUND, "weapons/carbine_fire_plr", false, 0).loadSnd);

    // A row that leaves its cells empty plays at full volume and pitch, always, on the first bus.
    const snd_alias_t& b = list->head[1];
    EXPECT_EQ(b.volMin.get(), 1.0f);
    EXPECT_EQ(b.volMax.get(), 1.0f);
    EXPECT_EQ(b.pitchMin.get(), 1.0f);
    EXPECT_EQ(b.pitchMax.get(), 1.0f);
    EXPECT_EQ(b.probability.get(), 1.0f);
    EXPECT_EQ(b.distMax, 0.0f);
    EXPECT_EQ(b.subtitle, nullptr);
    EXPECT_EQ(b.flags, 1 << 13);

    const snd_alias_list_t* click = DB_FindXAssetHeader(ASSET_TYPE_SOUND, "click", false, 0).sound;
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->head[0].minPriorityThreshold.get(), 2000.0f);
    // Priority takes the seven bits from 15 and the bus starts at bit 22. The highest priority,
    // 127, fills its bits exactly: 8192 + 4161536 + 4194304 = 8364032, with bus 1 undisturbed
    // above it.
    EXPECT_EQ(click->head[0].flags, 1 << 13 | 127 << 15 | 1 << 22);

    const SndDriverGlobals* g =
        DB_FindXAssetHeader(ASSET_TYPE_SNDDRIVER_GLOBALS, "singleton", false, 0).sndDriverGlobals;
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->buses[1].name, "weapons");
    EXPECT_EQ(g->buses[1].volumeMod, 0.5f);
    EXPECT_EQ(g->buses[1].restricted, 1);
    EXPECT_EQ(g->buses[1].pausable, 0);
    EXPECT_EQ(g->buses[1].maxVoices, 24);
    EXPECT_EQ(g->buses[1].voiceLimitType, SND_LIMIT_SOFTEST);
    EXPECT_EQ(g->buses[1].stopOnDeath, 1);
    EXPECT_EQ(g->buses[2].voiceLimitType, SND_LIMIT_REJECT);
    EXPECT_EQ(g->buses[2].category, SND_CATEGORY_VOICE);
    EXPECT_EQ(g->buses[2].isMusic, 1);
    // The table has three buses, so the fourth record is the first unused one, and its empty name
    // marks the end of the list.
    EXPECT_STREQ(g->buses[3].name, "");
    EXPECT_STREQ(g->reverbPatches[1].name, "UNDERWATER");
    EXPECT_EQ(g->reverbPatches[1].decayTime, 0.5f);
    // Columns missing or left empty take 0, or the end of a range without it.
    EXPECT_EQ(g->reverbPatches[1].HFReference, 20.0f);
    EXPECT_EQ(g->reverbPatches[1].decayHFRatio, 0.1f);
    EXPECT_EQ(g->reverbPatches[1].roomHF, 0.0f);
    EXPECT_EQ(g->masterEffects[0].masterLPDB, -12.0f);
    EXPECT_EQ(g->masterEffects[0].masterHPRatio, 0.25f);
    EXPECT_STREQ(g->curves[1].name, "steep");
    ASSERT_EQ(g->curves[1].pointCount, 4);
    // Index 2 is the second of the two points at x 0.25: both are kept, in the order written, so
    // the drop survives the round trip.
    EXPECT_EQ(g->curves[1].points[2][0], 0.25f);
    EXPECT_EQ(g->curves[1].points[2][1], 0.25f);
    // The curves the table leaves fall from 1 to 0, so that every index an alias may give is a curve.
    EXPECT_STREQ(g->curves[31].name, "");
    ASSERT_EQ(g->curves[31].pointCount, 2);
    EXPECT_EQ(g->curves[31].points[0][1], 1.0f);
    EXPECT_EQ(g->curves[31].points[1][1], 0.0f);
    EXPECT_STREQ(g->speakerMaps[0].name, "default");
    EXPECT_EQ(g->speakerMaps[0].channelMaps[0].volumes[1], 0.5f);
    EXPECT_EQ(g->speakerMaps[0].channelMaps[1].input_channel_count, 2);
    // The cells 1 0 0 1 land in the order written, so the last of the 2 x 2 volumes is at index 3.
    EXPECT_EQ(g->speakerMaps[0].channelMaps[1].volumes[3], 1.0f);
    // The set was given two maps; the third has no input channels, which tells a used map from an
    // unused one.
    EXPECT_EQ(g->speakerMaps[0].channelMaps[2].input_channel_count, 0);
    EXPECT_STREQ(g->speakerMaps[1].name, "wide");
    EXPECT_EQ(g->speakerMaps[1].channelMaps[0].output_channel_count, 6);
    EXPECT_EQ(g->speakerMaps[1].channelMaps[0].volumes[5], 0.25f);
}

// The bus voice limit's names stand for the limit types the voice limit reads; the others for their
// index.
TEST(SoundTableSchema, EnumerationNamesGiveTheValuesTheirFieldsRead)
{
    // Each case pairs a list of names and a position in it with the value to be stored. A position
    // past the end, such as 4 of the four limit names or 2 of yes and no, gives -1, and so does -1
    // itself.
    const struct
    {
        const char* const* ids;
        int index;
        int value;
    } cases[] = {{LIMIT_IDS, 0, SND_LIMIT_NONE},
                 {LIMIT_IDS, 1, SND_LIMIT_OLDEST},
                 {LIMIT_IDS, 2, SND_LIMIT_REJECT},
                 {LIMIT_IDS, 3, SND_LIMIT_SOFTEST},
                 {LIMIT_IDS, 4, -1},
                 {CATEGORY_IDS, 2, SND_CATEGORY_VOICE},
                 {YES_NO, 1, 1},
                 {YES_NO, 2, -1},
                 {PAUSE_IDS, -1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(SND_CsvEnumValue(c.ids, c.index), c.value) << c.ids[0] << " " << c.index;
}

// Each table names its record first, the one column a row must give, and fills every field once, within
// the record.
TEST(SoundTableSchema, EachTableFillsDistinctFieldsOfItsRecordNamedFirst)
{
    // The counts and record sizes are paired by hand with their tables, so a new schema table is
    // checked only once it has a row here.
    const struct
    {
        const snd_csv_entry_t* entries;
        int count;
        size_t recordSize;
    } tables[] = {{SND_REVERB_FIELDS, SND_REVERB_FIELD_COUNT, sizeof(snd_reverb_patch_t)},
                  {SND_BUS_FIELDS, SND_BUS_FIELD_COUNT, sizeof(snd_bus_info_t)},
                  {SND_MASTER_EFFECTS_FIELDS, SND_MASTER_EFFECTS_FIELD_COUNT, sizeof(snd_master_effect_t)},
                  {SND_ALIAS_FIELDS, SND_ALIAS_FIELD_COUNT, sizeof(snd_alias_t)}};
    for (const auto& t : tables)
    {
        // Traces by the second column because the first is called name in more than one table and
        // would not tell them apart.
        SCOPED_TRACE(t.entries[1].name);
        EXPECT_EQ(t.entries[0].type, SND_CSV_STRING);
        EXPECT_EQ(t.entries[0].offset, 0u);
        for (int i = 0; i < t.count; ++i)
        {
            const snd_csv_entry_t& e = t.entries[i];
            EXPECT_EQ(e.required, i == 0) << e.name;
            // The bound is one past the record size, so a field may end exactly at the record's
            // end: length 4 at size minus 4 passes, and at size minus 3 fails. An entry without a
            // length counts as one byte.
            EXPECT_LT(e.offset + (e.length ? e.length : 1), t.recordSize + 1) << e.name;
            // Checked both ways: an enumeration without names could not be looked up, and names on
            // another type would point to a wrong type in the schema.
            EXPECT_EQ(e.type == SND_CSV_ENUM, e.enum_ids != nullptr) << e.name;
            EXPECT_LE(e.minimum, e.maximum) << e.name;
            // Compares with the earlier entries only, which covers each pair once. Two columns
            // with the same offset would let the later one overwrite the earlier one's value.
            for (int j = 0; j < i; ++j)
                EXPECT_NE(t.entries[j].offset, e.offset) << e.name << " and " << t.entries[j].name;
        }
    }
}

// Which table of a case is spoilt; the others are the good ones above.
enum SpoiltTable
{
    // The values are positions in the spoilt array of the refusal test, so the two must keep the
    // same order. Aliases come first, at 0, where that array holds null because an alias case
    // takes the other branch.
    SPOIL_ALIASES,
    SPOIL_BUSES,
    SPOIL_REVERBS,
    SPOIL_MASTERS,
    SPOIL_CURVES,
    SPOIL_SPEAKERS,
};

struct SpoiltTableCase
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores, as GoogleTest requires.
    const char* name;
    SpoiltTable table;
    // Stands in for the whole table, header included, not for one row of it.
    const char* text;
    // Compared for equality with the full message, so a change of wording in the reader has to be
    // repeated here.
    const char* message;
};

// An alias table with nothing wrong in it, for a case where the fault lies in the buses table: a
// refusal can then come only from there.
const char* const ALIAS_HEAD = "aliasName,file,vol_max,limit_type,volume_falloff_curve,bus\n"
                               "ok,weapons/carbine_fire_plr,1,0,0,default\n";

const SpoiltTableCase s_spoiltTables[] = {
    {"VolumeAboveOne", SPOIL_ALIASES,
     "aliasName,file,vol_max\nok,weapons/carbine_fire_plr,1\nloud,weapons/carbine_fire_plr,1.5\n",
     "aliases.csv: row 3, column 3 (\"vol_max\"): 1.5 is outside 0 .. 1"},
    {"CurveIndex32", SPOIL_ALIASES, "aliasName,file,volume_falloff_curve\nc,weapons/carbine_fire_plr,32\n",
     "aliases.csv: row 2, column 3 (\"volume_falloff_curve\"): 32 is outside 0 .. 31"},
    {"SpeakerMapIndex32", SPOIL_ALIASES, "aliasName,file,speakermap\nc,weapons/carbine_fire_plr,32\n",
     "aliases.csv: row 2, column 3 (\"speakermap\"): 32 is outside 0 .. 31"},
    {"LimitTypeSoftest", SPOIL_ALIASES, "aliasName,file,limit_type\nc,weapons/carbine_fire_plr,4\n",
     "aliases.csv: row 2, column 3 (\"limit_type\"): 4 is outside 0 .. 2"},
    {"FractionInAnIntegerColumn", SPOIL_ALIASES,
     "aliasName,file,startdelay\nc,weapons/carbine_fire_plr,1.5\n",
     "aliases.csv: row 2, column 3 (\"startdelay\"): \"1.5\" is not a whole number"},
    {"WordInAFloatColumn", SPOIL_ALIASES, "aliasName,file,dist_max\nc,weapons/carbine_fire_plr,far\n",
     "aliases.csv: row 2, column 3 (\"dist_max\"): \"far\" is not a number"},
    {"NotANumber", SPOIL_ALIASES, "aliasName,file,dist_max\nc,weapons/carbine_fire_plr,nan\n",
     "aliases.csv: row 2, column 3 (\"dist_max\"): \"nan\" is not a number"},
    // The schema allows these; the field's stored form does not hold them.
    {"ThresholdBeyondItsStoredForm", SPOIL_ALIASES,
     "aliasName,file,max_priority_threshold\nc,weapons/carbine_fire_plr,500000\n",
     "aliases.csv: row 2, column 3 (\"max_priority_threshold\"): 500000 does not fit the field's stored "
     "form"},
    {"NegativePitchInAnUnsignedField", SPOIL_ALIASES,
     "aliasName,file,pitch_min\nc,weapons/carbine_fire_plr,-1\n",
     "aliases.csv: row 2, column 3 (\"pitch_min\"): -1 does not fit the field's stored form"},
    {"NoNameCell", SPOIL_ALIASES, "aliasName,file\n,weapons/carbine_fire_plr\n",
     "aliases.csv: row 2, column 1 (\"aliasName\"): a row must give it"},
    {"NoNameColumn", SPOIL_ALIASES, "file,vol_max\nweapons/carbine_fire_plr,1\n",
     "aliases.csv: row 1: the table has no column \"aliasName\""},
    {"UnknownColumn", SPOIL_ALIASES, "aliasName,file,volume\nc,weapons/carbine_fire_plr,1\n",
     "aliases.csv: row 1, column 3 (\"volume\"): is not a column of this table"},
    {"ColumnTwice", SPOIL_ALIASES, "aliasName,file,vol_min,vol_min\nc,weapons/carbine_fire_plr,1,1\n",
     "aliases.csv: row 1, column 4 (\"vol_min\"): is named twice"},
    {"ShortRow", SPOIL_ALIASES, "aliasName,file,vol_min\n\nc,weapons/carbine_fire_plr\n",
     "aliases.csv: row 3: the row has 2 cells, the header 3"},
    {"UnclosedQuote", SPOIL_ALIASES, "aliasName,file,subtitle\nc,weapons/carbine_fire_plr,\"BANG\n",
     "aliases.csv: row 2: cell 3 has no closing quote"},
    {"TextAfterAQuote", SPOIL_ALIASES, "aliasName,file,subtitle\nc,weapons/carbine_fire_plr,\"BANG\"x\n",
     "aliases.csv: row 2: cell 3 has text after its closing quote"},
    {"FlagNameOutsideItsList", SPOIL_ALIASES, "aliasName,file,looping\nc,weapons/carbine_fire_plr,true\n",
     "aliases.csv: row 2, column 3 (\"looping\"): \"true\" is not one of \"no\", \"yes\""},
    {"UnknownBus", SPOIL_ALIASES, "aliasName,file,bus\nc,weapons/carbine_fire_plr,music\n",
     "aliases.csv: row 2, column 3 (\"bus\"): \"music\" is not a bus of the buses table"},
    {"UnknownLoadedSound", SPOIL_ALIASES, "aliasName,file\nc,weapons/pistol_fire\n",
     "aliases.csv: row 2, column 2 (\"file\"): no loaded sound \"weapons/pistol_fire\" before the aliases"},
    {"NoFileColumn", SPOIL_ALIASES, "aliasName,vol_min\nc,1\n",
     "aliases.csv: row 1: the table has no column \"file\""},
    {"PriorityAbove127", SPOIL_ALIASES, "aliasName,file,priority\nc,weapons/carbine_fire_plr,128\n",
     "aliases.csv: row 2, column 3 (\"priority\"): 128 is outside 0 .. 127"},
    {"NoHeader", SPOIL_ALIASES, "\n  \n", "aliases.csv: row 1: the table has no header"},
    {"BusLimitNameOutsideItsList", SPOIL_BUSES, "name,voiceLimitType\ndefault,priority\n",
     "buses.csv: row 2, column 2 (\"voiceLimitType\"): \"priority\" is not one of \"none\", \"oldest\", "
     "\"reject\", \"softest\""},
    {"BusCategoryOutsideItsList", SPOIL_BUSES, "name,category\ndefault,speech\n",
     "buses.csv: row 2, column 2 (\"category\"): \"speech\" is not one of \"sfx\", \"music\", \"voice\""},
    {"TooManyVoices", SPOIL_BUSES, "name,maxVoices\ndefault,1025\n",
     "buses.csv: row 2, column 2 (\"maxVoices\"): 1025 is outside 0 .. 1024"},
    {"BusNameTooLong", SPOIL_BUSES, "name\nabcdefghijklmnopqrstuvwxyz0123456\n",
     "buses.csv: row 2, column 1 (\"name\"): \"abcdefghijklmnopqrstuvwxyz0123456\" is longer than 31 "
     "characters"},
    {"BusNamedTwice", SPOIL_BUSES, "name\nvoice\nVOICE\n",
     "buses.csv: row 3, column 1 (\"name\"): \"VOICE\" is named twice"},
    {"DecayBelowItsRange", SPOIL_REVERBS, "name,decayTime\ndefault,0.05\n",
     "reverbs.csv: row 2, column 2 (\"decayTime\"): 0.05 is outside 0.1 .. 20"},
    {"MasterDecibelsAboveZero", SPOIL_MASTERS, "name,masterHPDB\ndefault,3\n",
     "master_effects.csv: row 2, column 2 (\"masterHPDB\"): 3 is outside -80 .. 0"},
    {"CurveOfNinePoints", SPOIL_CURVES, "name,points\nc,0:1 0.1:1 0.2:1 0.3:1 0.4:1 0.5:1 0.6:1 0.7:1 1:0\n",
     "curves.csv: row 2, column 2 (\"points\"): a curve has 1 to 8 points"},
    {"CurveWithoutPoints", SPOIL_CURVES, "name,points\nc,\n",
     "curves.csv: row 2, column 2 (\"points\"): a curve has 1 to 8 points"},
    {"CurveFalling", SPOIL_CURVES, "name,points\nc,0:1 0.5:0.5 0.4:0\n",
     "curves.csv: row 2, column 2 (\"points\"): x 0.4 falls below the point before it"},
    {"CurvePointBeyondOne", SPOIL_CURVES, "name,points\nc,0:1 1.5:0\n",
     "curves.csv: row 2, column 2 (\"points\"): x 1.5 is outside 0 .. 1"},
    {"CurvePointWithoutColon", SPOIL_CURVES, "name,points\nc,0:1 1\n",
     "curves.csv: row 2, column 2 (\"points\"): \"1\" is not a point x:y"},
    {"SpeakerVolumesMissing", SPOIL_SPEAKERS, "name,inputs,outputs,volumes\ndefault,2,2,1 0 0\n",
     "speaker_maps.csv: row 2, column 4 (\"volumes\"): the map needs 4 volumes"},
    {"SpeakerMapTooLarge", SPOIL_SPEAKERS, "name,inputs,outputs,volumes\ndefault,2,9,1\n",
     "speaker_maps.csv: row 2, column 3 (\"outputs\"): a map holds at most 16 volumes"},
    {"SpeakerVolumeAboveOne", SPOIL_SPEAKERS, "name,inputs,outputs,volumes\ndefault,1,2,1 2\n",
     "speaker_maps.csv: row 2, column 4 (\"volumes\"): 2 is outside 0 .. 1"},
    {"FifthSpeakerMapOfASet", SPOIL_SPEAKERS,
     "name,inputs,outputs,volumes\nd,1,1,1\nd,1,1,1\nd,1,1,1\nd,1,1,1\nd,1,1,1\n",
     "speaker_maps.csv: row 6, column 1 (\"name\"): a speaker-map set holds at most 4 maps"},
};

// Adds the parameter to the existing fixture through the interface class, since the fixture
// already derives from the plain test base. Each case gets a fresh object, so no lists carry over
// from the case before.
class SpoiltSoundTableTest : public SoundTablesTest, public testing::WithParamInterface<SpoiltTableCase>
{
};

TEST_P(SpoiltSoundTableTest, IsRefusedWithItsRowAndColumn)
{
    const SpoiltTableCase& c = GetParam();
    std::string error;
    if (c.table == SPOIL_ALIASES)
        EXPECT_FALSE(ReadAliases(c.text, &error));
    else
    {
        // A local set of good tables for the case to spoil one of. With the other four good, the
        // message can come only from the table under test.
        FFSoundDriverTables tables = {{"buses.csv", BUSES},
                                      {"reverbs.csv", REVERBS},
                                      {"master_effects.csv", MASTERS},
                                      {"curves.csv", CURVES},
                                      {"speaker_maps.csv", SPEAKERS}};
        // Indexed by SpoiltTable. Slot 0 is null and is not reached, because alias cases have
        // already taken the branch above.
        FFSoundTable* spoilt[] = {
            nullptr,        &tables.buses,      &tables.reverbPatches, &tables.masterEffects,
            &tables.curves, &tables.speakerMaps};
        // Only the text is replaced; the file name stays, since the expected message begins with
        // it.
        spoilt[c.table]->text = c.text;
        auto globals = std::make_unique<SndDriverGlobals>();
        EXPECT_FALSE(FF_ReadSoundDriverGlobals(tables, globals.get(), &error));
    }
    EXPECT_EQ(error, c.message);
}

// The lambda names each test after its case, so a failure reads VolumeAboveOne and not a bare
// index.
INSTANTIATE_TEST_SUITE_P(SoundTables, SpoiltSoundTableTest, testing::ValuesIn(s_spoiltTables),
                         [](const testing::TestParamInfo<SpoiltTableCase>& p) { return p.param.name; });

// An alias table names its buses from the buses table it is given, so a spoilt buses table refuses the
// aliases too; and no more records are taken than the sound data holds.
TEST_F(SoundTablesTest, TablesAreHeldToTheSoundDatasCounts)
{
    // Each table is one record over its limit. With the header as row 1, bus0 is on row 2, the
    // 64th bus on row 65 and the 65th on row 66, the row reported. For curves the 32nd is on row
    // 33 and the 33rd on row 34.
    std::string buses = "name\n", curves = "name,points\n";
    for (int i = 0; i < 65; ++i)
        buses += "bus" + std::to_string(i) + "\n";
    for (int i = 0; i < 33; ++i)
        curves += "c" + std::to_string(i) + ",0:1\n";
    std::string error;
    EXPECT_FALSE(
        FF_ReadSoundAliases({"aliases.csv", ALIAS_HEAD}, {"buses.csv", buses}, Finder(), &aliases_, &error));
    EXPECT_EQ(error, "buses.csv: row 66: the sound data holds at most 64 buses");
    auto globals = std::make_unique<SndDriverGlobals>();
    // The good buses table is used again here, so that the refusal comes from the curves and not
    // from the buses.
    EXPECT_FALSE(FF_ReadSoundDriverGlobals({{"buses.csv", BUSES},
                                            {"reverbs.csv", REVERBS},
                                            {"master_effects.csv", MASTERS},
                                            {"curves.csv", curves},
                                            {"speaker_maps.csv", SPEAKERS}},
                                           globals.get(), &error));
    EXPECT_EQ(error, "curves.csv: row 34: the sound data holds at most 32 curves");
}

// The sample disc's tables read whole, naming only the loaded sounds the disc builds, with the buses,
// patches, effects, curves and speaker maps the sound system asks for by name.
TEST_F(SoundTablesTest, TheSampleDiscsTablesRead)
{
    const std::string dir = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sound/";
    // Has to hold the name of every loaded sound that the disc's alias table uses; an alias for a
    // new sound fails this test until its name is added.
    const char* const sounds[] = {"weapons/carbine_fire_plr",
                                  "weapons/carbine_fire_npc_1",
                                  "weapons/carbine_fire_npc_2",
                                  "weapons/carbine_fire_npc_3",
                                  "weapons/carbine_lastshot",
                                  "weapons/pistol_fire",
                                  "weapons/grenade_explode",
                                  "world/door_open",
                                  "foley/step_1",
                                  "foley/step_2",
                                  "ui/click",
                                  "ambient/yard_hum",
                                  "ambient/yard_wind",
                                  "world/marker_ping",
                                  "weapons/carbine_whizby",
                                  "weapons/carbine_crack",
                                  "weapons/whizby",
                                  "weapons/crack",
                                  "water/uw_whizby",
                                  "water/dive_in_start",
                                  "water/dive_in",
                                  "water/surface",
                                  "water/vx_surface_drown",
                                  "water/vx_surface",
                                  "water/vx_gulp",
                                  "water/swim_idle_loop",
                                  "water/swim_loop",
                                  "weapons/flamer_off_loop",
                                  "weapons/flamer_on_loop",
                                  "weapons/flamer_ignite",
                                  "weapons/flamer_cooldown",
                                  "impact/hard",
                                  "impact/wood",
                                  "impact/metal",
                                  "impact/flesh",
                                  "destructible/car_glass",
                                  "destructible/car_metal",
                                  "destructible/car_hit",
                                  "destructible/car_explode",
                                  "destructible/car_fire_loop",
                                  "destructible/crate_break",
                                  "destructible/sign_rattle"};
    // Only the names are filled in. The lists are read but not written to a zone, so the headers
    // and sample data are not needed.
    std::vector<LoadedSound> loaded(std::size(sounds));
    for (size_t i = 0; i < loaded.size(); ++i)
        loaded[i].name = sounds[i];
    // Hands out pointers into the vector, which therefore must not grow while the alias lists are
    // in use.
    auto find = [&](const std::string& name) -> LoadedSound*
    {
        for (LoadedSound& s : loaded)
            if (name == s.name)
                return &s;
        return nullptr;
    };
    // The yard's streams, as its zone builds them before the table.
    const char* const streams[] = {"music/sample_yard_theme", "voice/sample_yard_radio",
                                   "world/sample_yard_lift_bell"};
    // Runs parallel to the names above: entry i answers for name i. Type is the one field set, and
    // it is the one the check on the music reads back from the alias flags.
    std::vector<SoundFile> streamed(std::size(streams));
    for (SoundFile& f : streamed)
        f.type = SAT_STREAMED;
    auto findStream = [&](const std::string& name) -> const SoundFile*
    {
        for (size_t i = 0; i < streamed.size(); ++i)
            if (name == streams[i])
                return &streamed[i];
        return nullptr;
    };
    // Kept in a variable because both readers take it: an alias stores its bus as an index, which
    // means the right bus only if the globals come from the same table.
    const FFSoundTable buses = {"buses.csv", ReadFileText(dir + "buses.csv")};
    std::string error;
    // The stream finder is an extra last argument. The other tests leave it out, but the disc's
    // table names streams and would be refused without it.
    ASSERT_TRUE(FF_ReadSoundAliases({"aliases.csv", ReadFileText(dir + "aliases.csv")}, buses, find,
                                    &aliases_, &error, findStream))
        << error;
    // These start at values that fail, so a list that is absent from the table shows up as a
    // failed expectation after the loop.
    int npcVariants = 0;
    bool hum = false, music = false;
    for (const snd_alias_list_t& list : aliases_.lists)
    {
        if (std::strcmp(list.aliasName, "weap_carbine_fire_npc") == 0)
            npcVariants = list.count;
        // 0x41 joins the looping bit 0x1 and the spatialised bit 0x40, and both must be set.
        if (std::strcmp(list.aliasName, "amb_yard_hum") == 0)
            hum = (list.head[0].flags & 0x41) == 0x41;
        // The same mask, but only the looping bit may be set, so the music is not placed in the
        // world. Bits 13 and 14 hold the sound's type.
        if (std::strcmp(list.aliasName, "sample_yard_music") == 0)
            music = (list.head[0].flags & 0x41) == 0x1 && ((list.head[0].flags >> 13) & 3) == SAT_STREAMED;
    }
    EXPECT_EQ(npcVariants, 3);
    EXPECT_TRUE(hum) << "the yard's hum loops in 3-D";
    EXPECT_TRUE(music) << "the yard's music streams and loops in 2-D";
    auto globals = std::make_unique<SndDriverGlobals>();
    ASSERT_TRUE(FF_ReadSoundDriverGlobals({buses,
                                           {"reverbs.csv", ReadFileText(dir + "reverbs.csv")},
                                           {"master_effects.csv", ReadFileText(dir + "master_effects.csv")},
                                           {"curves.csv", ReadFileText(dir + "curves.csv")},
                                           {"speaker_maps.csv", ReadFileText(dir + "speaker_maps.csv")}},
                                          globals.get(), &error))
        << error;
    // Steps from one record's name to the next by the record's size, which lets one search serve
    // five record types. This works because the name is stored inside the record; the stride must
    // be the size of the very type the first name belongs to.
    auto has = [](const char* name, const char* first, size_t stride, int count)
    {
        for (int i = 0; i < count; ++i)
            if (std::strcmp(first + (size_t)i * stride, name) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(has("voice", globals->buses[0].name, sizeof(snd_bus_info_t), SND_MAX_DATA_BUSES));
    EXPECT_TRUE(
        has("default", globals->reverbPatches[0].name, sizeof(snd_reverb_patch_t), SND_MAX_REVERB_PATCHES));
    EXPECT_TRUE(has("UNDERWATER", globals->reverbPatches[0].name, sizeof(snd_reverb_patch_t),
                    SND_MAX_REVERB_PATCHES));
    EXPECT_TRUE(
        has("default", globals->masterEffects[0].name, sizeof(snd_master_effect_t), SND_MAX_MASTER_EFFECTS));
    EXPECT_TRUE(has("default", globals->curves[0].name, sizeof(snd_curve_t), SND_MAX_CURVES));
    EXPECT_TRUE(
        has("default", globals->speakerMaps[0].name, sizeof(snd_speaker_map_set), SND_MAX_SPEAKER_MAP_SETS));
}

// An alias whose file names no loaded sound plays the streamed sound of that name: its type goes into
// the alias's flags and its sound file, a copy of the stream's, is written and loads back with its
// directory, name and prime data. A loaded sound of the name comes first.
TEST_F(SoundTablesTest, AStreamedSoundsAliasTakesItsTypeAndFile)
{
    // 168 bytes are the 160 of a stream's header and one 8-byte frame. The pattern rises by 7 and
    // wraps, byte 36 being 252 and byte 37 being 3, so data that was shifted or cut short would
    // not compare equal.
    alignas(32) uint8_t prime[168] = {};
    for (size_t i = 0; i < sizeof(prime); ++i)
        prime[i] = (uint8_t)(i * 7);
    PrimedSound primed = {prime, sizeof(prime)};
    // Points at the local prime data above, so all of it must stay in scope until the zone has
    // been written.
    SoundFile stream = {};
    stream.type = SAT_PRIMED;
    stream.exists = 1;
    stream.u.streamSnd.filename.info.raw.dir = "voice";
    stream.u.streamSnd.filename.info.raw.name = "radio";
    stream.u.streamSnd.primeSnd = &primed;
    // Answers for the loaded sound's name as well, on purpose: if streams were searched first, the
    // shot alias would come out primed and the checks at the end would fail.
    auto findStream = [&](const std::string& name) -> const SoundFile*
    { return name == "voice/radio" || name == loaded_.name ? &stream : nullptr; };
    std::string error;
    ASSERT_TRUE(FF_ReadSoundAliases({"aliases.csv", "aliasName,file,looping\n"
                                                    "radio,voice/radio,yes\n"
                                                    "shot,weapons/carbine_fire_plr,no\n"},
                                    {"buses.csv", BUSES}, Finder(), &aliases_, &error, findStream))
        << error;
    // The refused read is given the same aliases_ as the good one before it, and the zone below is
    // built from that. The test therefore also relies on a failed read leaving the earlier lists
    // in place.
    ASSERT_FALSE(FF_ReadSoundAliases({"aliases.csv", "aliasName,file\nlost,voice/lost\n"},
                                     {"buses.csv", BUSES}, Finder(), &aliases_, &error, findStream));
    // Matches a part of the message, so the text around it may differ when a stream finder was
    // given.
    EXPECT_NE(error.find("no loaded sound \"voice/lost\" before the aliases"), std::string::npos) << error;

    FFZone zone;
    zone.assets.push_back({ASSET_TYPE_LOADED_SOUND, {.loadSnd = &loaded_}});
    // The stream is not an asset of its own here; its sound file and prime data reach the zone
    // through the alias that refers to them.
    for (snd_alias_list_t& list : aliases_.lists)
        zone.assets.push_back({ASSET_TYPE_SOUND, {.sound = &list}});
    FF_LoadZoneBytes(FF_WrapFile(FF_WriteInflated(zone)), "z");

    const snd_alias_list_t* radio = DB_FindXAssetHeader(ASSET_TYPE_SOUND, "radio", false, 0).sound;
    ASSERT_NE(radio, nullptr);
    const snd_alias_t& a = radio->head[0];
    // The shift binds tighter than the or. Bus, priority and the spatialised bit are all zero, so
    // only looping and the type remain.
    EXPECT_EQ(a.flags, 0x1 | SAT_PRIMED << 13);
    ASSERT_NE(a.soundFile, nullptr);
    // The alias must have its own sound file in the loaded zone, not the address of the object the
    // finder returned.
    EXPECT_NE(a.soundFile, &stream);
    EXPECT_EQ(a.soundFile->type, SAT_PRIMED);
    EXPECT_EQ(a.soundFile->exists, 1);
    EXPECT_STREQ(a.soundFile->u.streamSnd.filename.info.raw.dir, "voice");
    EXPECT_STREQ(a.soundFile->u.streamSnd.filename.info.raw.name, "radio");
    const PrimedSound* loadedPrime = a.soundFile->u.streamSnd.primeSnd;
    ASSERT_NE(loadedPrime, nullptr);
    ASSERT_EQ(loadedPrime->size, sizeof(prime));
    EXPECT_EQ(std::memcmp(loadedPrime->buffer, prime, sizeof(prime)), 0);

    const snd_alias_list_t* shot = DB_FindXAssetHeader(ASSET_TYPE_SOUND, "shot", false, 0).sound;
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->head[0].soundFile->type, SAT_LOADED);
    EXPECT_EQ(shot->head[0].flags, SAT_LOADED << 13);
}

// ff_build stops at a refused table with its message and a failing exit.
TEST_F(SoundTablesTest, FfBuildRefusesASpoiltTable)
{
    Disc().WriteDiscFile("src/buses.csv", std::string(BUSES));
    // The zone script below builds no sounds at all, so any file named here would be refused; the
    // rest of the row is valid.
    Disc().WriteDiscFile("src/aliases.csv", std::string("aliasName,file,limit_type\nc,weapons/none,0\n"));
    // The script names its tables relative to its own folder. It has one line, which is why the
    // message starts with sounds.zone:1 before giving the table's own row and column.
    Disc().WriteDiscFile("src/sounds.zone", std::string("soundaliases aliases.csv buses.csv\n"));
    std::string printed;
    EXPECT_EQ(RunZoneBuilder(BRANDVELL_FF_BUILD, Disc().DiscPath("src/sounds.zone"), Disc().DiscPath("out.ff"),
                             &printed),
              1);
    EXPECT_NE(printed.find("sounds.zone:1: aliases.csv: row 2, column 2 (\"file\"): no loaded sound "
                           "\"weapons/none\" before the aliases"),
              std::string::npos)
        << printed;
}

// ff_build writes a loose stream file beside the zone, in the disc's sound folder, and a packed one into
// the pack that follows it, whose index finds it by its name; an alias names either by "<dir>/<name>".
TEST_F(SoundTablesTest, FfBuildWritesStreamFilesLooseAndPacked)
{
    Disc().WriteDiscFile("out/zones.txt", std::string()); // the folder the zone is written to
    Disc().WriteDiscFile("src/buses.csv", std::string(BUSES));
    Disc().WriteDiscFile("src/aliases.csv",
                         std::string("aliasName,file\nbell,world/bell\ncall,voice/call\n"));
    // The order matters: the pack index takes the packed streams listed before it, and the alias
    // table can name only sounds already built. After the name, a stream line says loose or
    // packed, may say primed, and ends with the rate, the length in ms and the layers of the
    // sound.
    Disc().WriteDiscFile("src/sounds.zone",
                         std::string("streamedsound voice/call loose primed 22050 100 tone 440 0.5\n"
                                     "streamedsound world/bell packed 22050 50 tone 880 0.5\n"
                                     "packindex test.pak\n"
                                     "soundaliases aliases.csv buses.csv\n"));
    const std::string command = std::string(BRANDVELL_FF_BUILD) + " " + Disc().DiscPath("src/sounds.zone") +
                                " " + Disc().DiscPath("out/sounds.ff");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string loose = ReadFileText(Disc().DiscPath("out/sound/voice/call.wds"));
    // 2,205 samples: 158 frames of 8 bytes after the header, and two empty ones that end the data on a
    // whole 32-byte unit, as the program's unbuffered reads take it.
    ASSERT_EQ(loose.size(), 160u + 160 * 8);
    // A packed stream must not be written loose as well. The check counts on the text of a file
    // that does not exist being empty.
    EXPECT_TRUE(ReadFileText(Disc().DiscPath("out/sound/world/bell.wds")).empty());
    const std::string pack = ReadFileText(Disc().DiscPath("out/test.pak"));
    const std::string bytes = ReadFileText(Disc().DiscPath("out/sounds.ff"));
    FF_LoadZoneBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), "sounds");
    const PackIndex* index = DB_FindXAssetHeader(ASSET_TYPE_PACK_INDEX, "test.pak", false, 0).packIndex;
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->header.count, 1u);
    // The index is keyed by the hash of the whole path, with the sound folder and the extension,
    // not by the shorter name an alias uses.
    EXPECT_EQ(index->entries[0].hash, DB_HashName("sound/world/bell.wds"));
    // An entry's offset counts units of the pack's alignment, from the start of the data. It is
    // widened before the multiplication so that a large pack would not overflow 32 bits.
    const size_t at = index->header.data_start + (size_t)index->entries[0].offset * index->header.alignment;
    // 1,103 samples: 79 frames, and one empty one.
    ASSERT_EQ(index->entries[0].size, 160u + 80 * 8);
    // Ensures the entry lies within the pack file before a byte of it is read below.
    ASSERT_LE(at + index->entries[0].size, pack.size());
    // The rate fills header bytes 12 to 15. 22050 is 0x5622, so big-endian order puts 0x22 in byte
    // 15, where little-endian order would leave 0.
    EXPECT_EQ(pack[at + 15], (char)(22050 & 0xFF)); // the header's sample rate, big-endian

    const snd_alias_list_t* call = DB_FindXAssetHeader(ASSET_TYPE_SOUND, "call", false, 0).sound;
    ASSERT_NE(call, nullptr);
    const SoundFile* file = call->head[0].soundFile;
    ASSERT_EQ(file->type, SAT_PRIMED);
    EXPECT_STREQ(file->u.streamSnd.filename.info.raw.dir, "voice");
    EXPECT_STREQ(file->u.streamSnd.filename.info.raw.name, "call");
    // A mono stream shorter than the prime part is primed whole.
    ASSERT_NE(file->u.streamSnd.primeSnd, nullptr);
    // The data is 160 frames of 8 bytes, 1,280 in all and below the 8,192 that a prime part holds,
    // so header and data together make the full 1,440 bytes of the file.
    ASSERT_EQ(file->u.streamSnd.primeSnd->size, loose.size());
    EXPECT_EQ(std::memcmp(file->u.streamSnd.primeSnd->buffer, loose.data(), loose.size()), 0);
    const snd_alias_list_t* bell = DB_FindXAssetHeader(ASSET_TYPE_SOUND, "bell", false, 0).sound;
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->head[0].soundFile->type, SAT_STREAMED);
    // The script did not mark this stream as primed, so the alias has the plain streamed type and
    // no prime data.
    EXPECT_EQ(bell->head[0].soundFile->u.streamSnd.primeSnd, nullptr);
}

struct BadZoneLine
{
    // Used as the test's name, so the same rules hold as for the spoilt tables: unique, with
    // letters, digits or underscores only.
    const char* name;
    const char* line;
    // Given without the script name and line number, which the test puts in front.
    const char* error;
};

// Each line has a single fault. A name must be one folder and one file, so both a bare name and a
// path with more parts get the same answer. A fault in the sound's description is passed on in the
// synthesiser's own words, and the pack index fails simply because it stands alone.
const BadZoneLine s_badStreamLines[] = {
    {"NoDirectory", "streamedsound bell loose 22050 50 tone 880 0.5",
     "a streamed sound is named <dir>/<name>"},
    {"LeavesTheSoundFolder", "streamedsound world/../../bell loose 22050 50 tone 880 0.5",
     "a streamed sound is named <dir>/<name>"},
    {"NeitherLooseNorPacked", "streamedsound world/bell inside 22050 50 tone 880 0.5",
     "a streamed sound is loose or packed"},
    {"BadDescription", "streamedsound world/bell loose 0 50 tone 880 0.5",
     "a sample rate is a whole number of hertz up to 48000"},
    {"PackOfNothing", "packindex sound.pak", "a pack needs packed stream files before it"},
};

class FfBuildStreamLineTest : public SoundTablesTest, public testing::WithParamInterface<BadZoneLine>
{
};

TEST_P(FfBuildStreamLineTest, IsRefusedWithItsReason)
{
    Disc().WriteDiscFile("src/sounds.zone", std::string(GetParam().line) + "\n");
    const std::string err = Disc().DiscPath("err.txt");
    // The reasons go to the error stream, so that is sent to a file the test can read back.
    const std::string command = std::string(BRANDVELL_FF_BUILD) + " " + Disc().DiscPath("src/sounds.zone") +
                                " " + Disc().DiscPath("out.ff") + " 2>" + err;
    const int status = std::system(command.c_str());
    // The call returns a wait status, not an exit code, and the code may be taken from it only if
    // the process exited normally. Asking for exactly 1 then tells a refusal from a crash.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadFileText(err).find(std::string("sounds.zone:1: ") + GetParam().error), std::string::npos)
        << ReadFileText(err);
}

INSTANTIATE_TEST_SUITE_P(SoundTables, FfBuildStreamLineTest, testing::ValuesIn(s_badStreamLines),
                         [](const testing::TestParamInfo<BadZoneLine>& line) { return line.param.name; });

// The sample disc's driver globals, built by ff_build from the disc's tables, load as a zone the sound
// system can start from.
TEST_F(SoundTablesTest, FfBuildMakesTheSampleDiscsDriverGlobals)
{
    const std::string dir = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sound/";
    // The tables are copied into a folder beside the script's own, because the script reaches them
    // through ../sound: from src/zones that is src/sound.
    for (const char* table : {"buses", "reverbs", "master_effects", "curves", "speaker_maps"})
        Disc().WriteDiscFile(std::string("src/sound/") + table + ".csv", ReadFileText(dir + table + ".csv"));
    // The word after the directive becomes the asset's name, by which the lookup below finds it.
    Disc().WriteDiscFile(
        "src/zones/sound.zone",
        std::string("snddriverglobals singleton ../sound/buses.csv ../sound/reverbs.csv "
                    "../sound/master_effects.csv ../sound/curves.csv ../sound/speaker_maps.csv\n"));
    const std::string out = Disc().DiscPath("sound.ff");
    const std::string command =
        std::string(BRANDVELL_FF_BUILD) + " " + Disc().DiscPath("src/zones/sound.zone") + " " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string bytes = ReadFileText(out);
    FF_LoadZoneBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), "sound");
    const SndDriverGlobals* g =
        DB_FindXAssetHeader(ASSET_TYPE_SNDDRIVER_GLOBALS, "singleton", false, 0).sndDriverGlobals;
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->buses[0].name, "default");
    // Checked at a fixed index, so reordering the disc's reverb table breaks this test even if no
    // patch is lost.
    EXPECT_STREQ(g->reverbPatches[1].name, "UNDERWATER");
    EXPECT_STREQ(g->curves[0].name, "default");
    EXPECT_STREQ(g->speakerMaps[0].name, "default");
    // The second row of the default speaker set must be the map for two-channel sounds.
    EXPECT_EQ(g->speakerMaps[0].channelMaps[1].input_channel_count, 2);
}

// A record that references alias lists by name, as the database's field tables may say of a field.
struct NamedSoundRefs
{
    // The three fields cover a list given by name, no list, and the same list a second time, which
    // must again be stored as a name and not as a reference back to the first.
    snd_alias_list_t* named;
    snd_alias_list_t* none;
    snd_alias_list_t* again;
};
// The stored offsets step by 4, because a reference takes a 4-byte code in the file, while
// offsetof gives the place in memory, where pointers may be wider. The two must not be mixed.
const DBField s_namedSoundRefFields[] = {
    {"named", DBF_STRING, 0, offsetof(NamedSoundRefs, named), 1, nullptr, DBF_SOUND_ALIAS_NAME, -1, {}, 0},
    {"none", DBF_STRING, 4, offsetof(NamedSoundRefs, none), 1, nullptr, DBF_SOUND_ALIAS_NAME, -1, {}, 0},
    {"again", DBF_STRING, 8, offsetof(NamedSoundRefs, again), 1, nullptr, DBF_SOUND_ALIAS_NAME, -1, {}, 0},
};
// Size 12 and alignment 4 describe the record in the file, three codes of 4 bytes; the sizeof and
// alignof pair describes it in memory. The 3 must equal the number of fields in the table above.
DBStoredType s_namedSoundRefs = {"NamedSoundRefs",
                                 12,
                                 4,
                                 sizeof(NamedSoundRefs),
                                 alignof(NamedSoundRefs),
                                 s_namedSoundRefFields,
                                 3,
                                 -1,
                                 DBT_WALK,
                                 nullptr,
                                 nullptr,
                                 nullptr};

// A list of one zone, named by a record read straight from a stream of another: the record stores the
// list's name, and loads as the list the database holds by that name.
TEST_F(SoundTablesTest, AnAliasListStoredByNameLoadsAsTheListOfThatName)
{
    std::string error;
    ASSERT_TRUE(ReadAliases("aliasName,file\ncarbine_fire,weapons/carbine_fire_plr\n", &error)) << error;
    FFZone zone;
    zone.assets.push_back({ASSET_TYPE_LOADED_SOUND, {.loadSnd = &loaded_}});
    zone.assets.push_back({ASSET_TYPE_SOUND, {.sound = &aliases_.lists[0]}});
    // This zone has to be loaded first: the record read later stores only a name, which is looked
    // up among the lists the database already holds.
    FF_LoadZoneBytes(FF_WrapFile(FF_WriteInflated(zone)), "sounds");
    snd_alias_list_t* held = DB_FindXAssetHeader(ASSET_TYPE_SOUND, "carbine_fire", false, 0).sound;
    ASSERT_NE(held, nullptr);
    // The loaded list must differ from the source object, or the comparisons at the end could pass
    // on a pointer that was merely carried through.
    ASSERT_NE(held, &aliases_.lists[0]);

    NamedSoundRefs refs = {&aliases_.lists[0], nullptr, &aliases_.lists[0]};
    const std::vector<uint8_t> content = FF_WriteRecords(&s_namedSoundRefs, &refs, 1, XFILE_BLOCK_VIRTUAL);
    // The record's three codes (the name inline, none, the name inline), then the names themselves.
    const uint8_t* codes = content.data() + DB_XFILE_BYTES;
    EXPECT_EQ(std::vector<uint8_t>(codes, codes + 12),
              std::vector<uint8_t>({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(std::string((const char*)codes + 12), "carbine_fire");
    // The first name takes bytes 12 to 24, 12 letters and a terminating zero, so the second starts
    // at 25. The name is written again in full.
    EXPECT_EQ(std::string((const char*)codes + 25), "carbine_fire");

    const std::vector<uint8_t> file = FF_WrapFile(content);
    PMem_BeginAlloc("FileBuf", PHYS_ALLOC_HIGH, TRACK_FASTFILE);
    // The loader reads the file through this ring buffer. It comes from the high end of memory,
    // under its own allocation scope, while the zone opened next allocates from the low end.
    uint8_t* ring =
        (uint8_t*)PMem_AllocNamed(DB_RING_SIZE, 32, PHYS_MEM2, PHYS_ALLOC_HIGH, "g_fileBuf", TRACK_FASTFILE);
    PMem_BeginAlloc("zone", PHYS_ALLOC_LOW, TRACK_FASTFILE);
    DBFile* f = DB_OpenMemoryFile(file.data(), (int64_t)file.size());
    XBlock blocks[DB_BLOCK_COUNT] = {};
    // From here the order is fixed: set up the load, read the zone's header, select the block the
    // record was written for, load the record and only then walk its fields. Reading the record
    // before the header would take header bytes for codes.
    DB_LoadXFile("", f, "refs", blocks, nullptr, ring, 0);
    DB_LoadXFileHeaderForTest();
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    NamedSoundRefs* loaded = (NamedSoundRefs*)DB_LoadPiece(&s_namedSoundRefs, 1);
    // The walk goes through the field table and turns each stored name into the list held under
    // it, so the fields are compared only after it.
    DB_WalkStoredRecord((uint8_t*)loaded, &s_namedSoundRefs);
    EXPECT_EQ(loaded->named, held);
    EXPECT_EQ(loaded->none, nullptr);
    EXPECT_EQ(loaded->again, held);
    // The load was driven by hand and stops after one record, so it is cancelled instead of
    // finished, and the file is closed only after that.
    DB_CancelLoadXFile();
    DB_CloseFile(f);
}
} // namespace
