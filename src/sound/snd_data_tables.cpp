// The columns of the sound data's source tables, as constant data.
#include "sound/snd_data_tables.h"

#include "sound/snd_data.h"
#include "sound/snd_play.h"

#include <cstddef>
#include <iterator>

// Describes the columns of four kinds of sound record: reverb patches, buses, master effects and
// aliases. Each row ties a column's name to the byte offset of its field, with a kind and either a
// numeric range or a list of words. The small constexpr builders fill in the members a kind has no
// use for, so the rows state just what differs. The word lists end in a null pointer, and
// SND_CsvEnumValue turns a position in one of them into the value it stands for.
const char* const RESTRICT_IDS[] = {"unrestricted", "restricted", nullptr};
// The order is part of the data: "nopause" is 0 and "pause" is 1, and SND_IsBusPausable tests the
// stored field against 0. Swapping the words would invert every bus.
const char* const PAUSE_IDS[] = {"nopause", "pause", nullptr};
// Position and enum value part ways at the last word: "softest" is at 3, but SND_LIMIT_SOFTEST is
// 4, since SND_LIMIT_PRIORITY has no word here. LIMIT_ID_VALUES bridges the gap and must keep the
// same order.
const char* const LIMIT_IDS[] = {"none", "oldest", "reject", "softest", nullptr};
const char* const YES_NO[] = {"no", "yes", nullptr};
const char* const CATEGORY_IDS[] = {"sfx", "music", "voice", nullptr};

namespace
{
constexpr int LIMIT_ID_VALUES[] = {SND_LIMIT_NONE, SND_LIMIT_OLDEST, SND_LIMIT_REJECT, SND_LIMIT_SOFTEST};
// The - 1 leaves out the closing null: 5 - 1 words against 4 values. This catches a word added
// without its value, but not two entries in the wrong order.
static_assert(std::size(LIMIT_ID_VALUES) == std::size(LIMIT_IDS) - 1);
// Categories have no value table, so each word must stand at its enum value. Three words match
// SND_CATEGORY_VOICE + 1; the count is checked, the order is not.
static_assert(std::size(CATEGORY_IDS) - 1 == SND_CATEGORY_VOICE + 1);

// For records that hold their name in a char array of SND_NAME_CHARS, hence that size in the row.
constexpr snd_csv_entry_t Name(unsigned int offset)
{
    return {"name", offset, true, SND_CSV_STRING, 0.0f, 0.0f, SND_NAME_CHARS, nullptr};
}
constexpr snd_csv_entry_t Float(const char* name, unsigned int offset, float minimum, float maximum)
{
    return {name, offset, false, SND_CSV_FLOAT, minimum, maximum, 0, nullptr};
}
// The bounds are floats because both numeric kinds share the same two members; whole numbers as
// small as those used here are exact in a float.
constexpr snd_csv_entry_t Int(const char* name, unsigned int offset, float minimum, float maximum)
{
    return {name, offset, false, SND_CSV_INT, minimum, maximum, 0, nullptr};
}
// Takes the list itself, not a copy, because SND_CsvEnumValue recognises LIMIT_IDS by its address.
constexpr snd_csv_entry_t Enum(const char* name, unsigned int offset, const char* const* ids)
{
    return {name, offset, false, SND_CSV_ENUM, 0.0f, 0.0f, 0, ids};
}
} // namespace

#define REVERB(field) offsetof(snd_reverb_patch_t, field)
// The explicit size rejects a surplus row at compile time, but a missing one would leave a zeroed
// entry at the end, so change the count together with the rows.
const snd_csv_entry_t SND_REVERB_FIELDS[SND_REVERB_FIELD_COUNT] = {
    Name(REVERB(name)),
    Float("room", REVERB(room), -10000.0f, 0.0f),
    Float("roomHF", REVERB(roomHF), -10000.0f, 0.0f),
    Float("roomRolloffFactor", REVERB(roomRolloffFactor), 0.0f, 10.0f),
    Float("decayTime", REVERB(decayTime), 0.1f, 20.0f),
    Float("decayHFRatio", REVERB(decayHFRatio), 0.1f, 2.0f),
    Float("reflections", REVERB(reflections), -10000.0f, 1000.0f),
    Float("reflectionsDelay", REVERB(reflectionsDelay), 0.0f, 0.3f),
    Float("reverb", REVERB(reverb), -10000.0f, 2000.0f),
    Float("reverbDelay", REVERB(reverbDelay), 0.0f, 0.1f),
    Float("diffusion", REVERB(diffusion), 0.0f, 100.0f),
    Float("density", REVERB(density), 0.0f, 100.0f),
    Float("HFReference", REVERB(HFReference), 20.0f, 20000.0f),
};
#undef REVERB

// Not in the order of the record's fields: maxVoices comes after pausable.
#define BUS(field) offsetof(snd_bus_info_t, field)
// A maxVoices of 0 is within range and silences nothing already playing, but SND_HasFreeVoice then
// answers false for that bus, as no busy count is below 0.
const snd_csv_entry_t SND_BUS_FIELDS[SND_BUS_FIELD_COUNT] = {
    Name(BUS(name)),
    Float("volumeMod", BUS(volumeMod), 0.0f, 1.0f),
    Enum("restricted", BUS(restricted), RESTRICT_IDS),
    Enum("pausable", BUS(pausable), PAUSE_IDS),
    Int("maxVoices", BUS(maxVoices), 0.0f, 1024.0f),
    Enum("voiceLimitType", BUS(voiceLimitType), LIMIT_IDS),
    Enum("stopOnDeath", BUS(stopOnDeath), YES_NO),
    Enum("isMusic", BUS(isMusic), YES_NO),
    Enum("category", BUS(category), CATEGORY_IDS),
};
#undef BUS

#define MASTER(field) offsetof(snd_master_effect_t, field)
const snd_csv_entry_t SND_MASTER_EFFECTS_FIELDS[SND_MASTER_EFFECTS_FIELD_COUNT] = {
    Name(MASTER(name)),
    Float("masterRingmod", MASTER(masterRingmod), 0.0f, 1.0f),
    Float("reverbRingmod", MASTER(reverbRingmod), 0.0f, 1.0f),
    Float("masterLPRatio", MASTER(masterLPRatio), 0.0f, 1.0f),
    Float("masterLPDB", MASTER(masterLPDB), -80.0f, 0.0f),
    Float("masterHPRatio", MASTER(masterHPRatio), 0.0f, 1.0f),
    Float("masterHPDB", MASTER(masterHPDB), -80.0f, 0.0f),
};
#undef MASTER

// The float columns are written as decimals and stored in their field's fixed-point form. The curve and
// speaker-map indices stop at 31: the sound data holds 32 of each.
#define ALIAS(field) offsetof(snd_alias_t, field)
// The column names are spelled differently from the fields, as in vol_min and volMin, so renaming
// one does not rename the other. The first row is written out because its size is 0, where Name
// would give SND_NAME_CHARS.
const snd_csv_entry_t SND_ALIAS_FIELDS[SND_ALIAS_FIELD_COUNT] = {
    {"aliasName", ALIAS(aliasName), true, SND_CSV_STRING, 0.0f, 0.0f, 0, nullptr},
    Float("vol_min", ALIAS(volMin), 0.0f, 1.0f),
    Float("vol_max", ALIAS(volMax), 0.0f, 1.0f),
    Float("pitch_min", ALIAS(pitchMin), -2.0f, 2.0f),
    Float("pitch_max", ALIAS(pitchMax), -2.0f, 2.0f),
    Float("dist_min", ALIAS(distMin), 0.0f, 20000.0f),
    Float("dist_max", ALIAS(distMax), 0.0f, 20000.0f),
    Float("dist_reverb_max", ALIAS(distReverbMax), 0.0f, 20000.0f),
    Float("probability", ALIAS(probability), 0.0f, 1.0f),
    Float("envelop_min", ALIAS(envelopMin), 0.0f, 50000.0f),
    Float("envelop_max", ALIAS(envelopMax), 0.0f, 50000.0f),
    Float("reverb_send", ALIAS(reverbSend), 0.0f, 1.0f),
    Float("min_priority", ALIAS(minPriority), 0.0f, 127.0f),
    Float("max_priority", ALIAS(maxPriority), 0.0f, 127.0f),
    Float("min_priority_threshold", ALIAS(minPriorityThreshold), 0.0f, 500000.0f),
    Float("max_priority_threshold", ALIAS(maxPriorityThreshold), 0.0f, 500000.0f),
    Float("occlusion_level", ALIAS(occlusionLevel), 0.0f, 1.0f),
    Float("occlusion_wetdry", ALIAS(occlusionWetDry), -1.0f, 1.0f),
    Float("lfePercentage", ALIAS(lfePercentage), 0.0f, 127.0f),
    Float("centerPercentage", ALIAS(centerPercentage), 0.0f, 127.0f),
    Float("envelopPercentage", ALIAS(envelopPercentage), 0.0f, 127.0f),
    Int("speakermap", ALIAS(speakerMap), 0.0f, SND_MAX_SPEAKER_MAP_SETS - 1),
    Int("volume_falloff_curve", ALIAS(volumeFalloffCurve), 0.0f, SND_MAX_CURVES - 1),
    Int("reverb_falloff_curve", ALIAS(reverbFalloffCurve), 0.0f, SND_MAX_CURVES - 1),
    Int("volume_min_falloff_curve", ALIAS(volumeMinFalloffCurve), 0.0f, SND_MAX_CURVES - 1),
    Int("reverb_min_falloff_curve", ALIAS(reverbMinFalloffCurve), 0.0f, SND_MAX_CURVES - 1),
    Int("startdelay", ALIAS(startDelay), 0.0f, 10000.0f),
    Int("limit_count", ALIAS(limitCount), 0.0f, 32.0f),
    Int("limit_type", ALIAS(limitType), 0.0f, 2.0f),
    Int("entity_limit_count", ALIAS(entityLimitCount), 0.0f, 32.0f),
    Int("entity_limit_type", ALIAS(entityLimitType), 0.0f, 2.0f),
    Int("randomize_type", ALIAS(randomizeType), 0.0f, 7.0f),
    Float("slave_percentage", ALIAS(slavePercentage), 0.0f, 1.0f),
    Float("move_time", ALIAS(moveTime), 0.0f, 100.0f),
};
#undef ALIAS

// Returns the value to store for the word at index, or -1 when the list has no such word.
int SND_CsvEnumValue(const char* const* enumIds, int index)
{
    // A negative index would pass the loop below without a check and then read before the start of
    // LIMIT_ID_VALUES.
    if (index < 0)
        return -1;
    // Walking up from 0 finds the closing null before anything beyond it is read. With YES_NO, an
    // index of 2 or of 50 stops at entry 2 and gives -1.
    for (int i = 0; i <= index; ++i)
        if (!enumIds[i])
            return -1;
    // Compares addresses, not words: a copy of the list would skip this step and give 3,
    // SND_LIMIT_PRIORITY, for "softest" instead of 4.
    if (enumIds == LIMIT_IDS)
        return LIMIT_ID_VALUES[index];
    return index;
}
