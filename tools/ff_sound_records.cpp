// Sound alias lists and sound data from the builder's key-value lines.
#include "tools/ff_sound_records.h"

#include "database/database.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>

namespace
{
// Turns the words of one zone line into native sound records. Tables pair each text key with a
// field offset, a storage kind and a range, and one setter walks them, so a new key mostly means a
// new row. Alias lists are built whole in one call, while sound data is opened by
// SndRec_DriverGlobals and then filled by later lines, through SndRec_DriverGlobalsLine, into the
// last one opened. The store owns the records and the text and counts the slots used. A refused
// line returns false with a reason in *error and raises no slot count.
enum SndRecKind
{
    SNDREC_FIXED_U8,  // stored as value * divisor
    SNDREC_FIXED_U16, //
    SNDREC_FLOAT,
    // The order of the kinds matters: SndRec_Set takes each kind from here on as one that needs a
    // whole number, so a new fractional kind belongs above this line.
    SNDREC_U8,
    SNDREC_U16,
    SNDREC_INT,
};

// One row of a key table. The kind must match the real width of the field at offset, because
// SndRec_Set copies that many raw bytes there without knowing the field's type.
struct SndRecKey
{
    const char* key;
    size_t offset;
    SndRecKind kind;
    float divisor; // of a fixed-point field
    // Both ends are allowed values, compared with the number as typed, before the divisor scales
    // it.
    float minimum, maximum;
};

// The divisor is the stored value of 1.0: with 32768, a vol_min of 0.5 is stored as 16384.
#define SNDREC_FIX(key, field, kind, divisor, lo, hi)                                                        \
    {                                                                                                        \
        key, offsetof(snd_alias_t, field), kind, divisor, lo, hi                                             \
    }
// The divisor of 1 is a filler here, as the kinds these rows use store the number itself.
#define SNDREC_NUM(key, field, kind, lo, hi)                                                                 \
    {                                                                                                        \
        key, offsetof(snd_alias_t, field), kind, 1.0f, lo, hi                                                \
    }
// The upper limits keep the scaled values inside their fields: a max_priority of 127 becomes 127 *
// 512 = 65024, which still fits 16 bits. The curve and speaker-map limits are one below the array
// sizes, since these keys hold indices.
const SndRecKey s_aliasKeys[] = {
    SNDREC_FIX("vol_min", volMin, SNDREC_FIXED_U16, 32768.0f, 0.0f, 1.0f),
    SNDREC_FIX("vol_max", volMax, SNDREC_FIXED_U16, 32768.0f, 0.0f, 1.0f),
    SNDREC_FIX("pitch_min", pitchMin, SNDREC_FIXED_U16, 4096.0f, 0.0f, 2.0f),
    SNDREC_FIX("pitch_max", pitchMax, SNDREC_FIXED_U16, 4096.0f, 0.0f, 2.0f),
    SNDREC_NUM("dist_min", distMin, SNDREC_FLOAT, 0.0f, 20000.0f),
    SNDREC_NUM("dist_max", distMax, SNDREC_FLOAT, 0.0f, 20000.0f),
    SNDREC_NUM("dist_reverb_max", distReverbMax, SNDREC_FLOAT, 0.0f, 20000.0f),
    SNDREC_FIX("probability", probability, SNDREC_FIXED_U8, 128.0f, 0.0f, 1.0f),
    SNDREC_FIX("reverb_send", reverbSend, SNDREC_FIXED_U8, 128.0f, 0.0f, 1.0f),
    SNDREC_FIX("slave_percentage", slavePercentage, SNDREC_FIXED_U8, 128.0f, 0.0f, 1.0f),
    SNDREC_FIX("min_priority", minPriority, SNDREC_FIXED_U16, 512.0f, 0.0f, 127.0f),
    SNDREC_FIX("max_priority", maxPriority, SNDREC_FIXED_U16, 512.0f, 0.0f, 127.0f),
    SNDREC_NUM("limit_count", limitCount, SNDREC_U8, 0.0f, 32.0f),
    SNDREC_NUM("limit_type", limitType, SNDREC_INT, 0.0f, 2.0f),
    SNDREC_NUM("entity_limit_count", entityLimitCount, SNDREC_U8, 0.0f, 32.0f),
    SNDREC_NUM("entity_limit_type", entityLimitType, SNDREC_INT, 0.0f, 2.0f),
    SNDREC_NUM("randomize_type", randomizeType, SNDREC_INT, 0.0f, 7.0f),
    SNDREC_NUM("startdelay", startDelay, SNDREC_U16, 0.0f, 10000.0f),
    SNDREC_NUM("speakermap", speakerMap, SNDREC_U8, 0.0f, SND_MAX_SPEAKER_MAP_SETS - 1),
    SNDREC_NUM("volume_falloff_curve", volumeFalloffCurve, SNDREC_U8, 0.0f, SND_MAX_CURVES - 1),
    SNDREC_NUM("reverb_falloff_curve", reverbFalloffCurve, SNDREC_U8, 0.0f, SND_MAX_CURVES - 1),
    SNDREC_NUM("volume_min_falloff_curve", volumeMinFalloffCurve, SNDREC_U8, 0.0f, SND_MAX_CURVES - 1),
    SNDREC_NUM("reverb_min_falloff_curve", reverbMinFalloffCurve, SNDREC_U8, 0.0f, SND_MAX_CURVES - 1),
};
#undef SNDREC_FIX
#undef SNDREC_NUM

// The key is the field's own name turned into text, so renaming a field in snd_reverb_patch_t also
// changes the word that zone lines must use.
#define SNDREC_REVERB(field, lo, hi)                                                                         \
    {                                                                                                        \
#field, offsetof(snd_reverb_patch_t, field), SNDREC_FLOAT, 1.0f, lo, hi                              \
    }
const SndRecKey s_reverbKeys[] = {
    SNDREC_REVERB(room, -10000.0f, 0.0f),          SNDREC_REVERB(roomHF, -10000.0f, 0.0f),
    SNDREC_REVERB(roomRolloffFactor, 0.0f, 10.0f), SNDREC_REVERB(decayTime, 0.1f, 20.0f),
    SNDREC_REVERB(decayHFRatio, 0.1f, 2.0f),       SNDREC_REVERB(reflections, -10000.0f, 1000.0f),
    SNDREC_REVERB(reflectionsDelay, 0.0f, 0.3f),   SNDREC_REVERB(reverb, -10000.0f, 2000.0f),
    SNDREC_REVERB(reverbDelay, 0.0f, 0.1f),        SNDREC_REVERB(diffusion, 0.0f, 100.0f),
    SNDREC_REVERB(density, 0.0f, 100.0f),          SNDREC_REVERB(HFReference, 20.0f, 20000.0f),
};
#undef SNDREC_REVERB

// As with the reverb rows, the key is the spelling of the field in snd_master_effect_t.
#define SNDREC_EFFECT(field, lo, hi)                                                                         \
    {                                                                                                        \
#field, offsetof(snd_master_effect_t, field), SNDREC_FLOAT, 1.0f, lo, hi                             \
    }
const SndRecKey s_effectKeys[] = {
    SNDREC_EFFECT(masterRingmod, 0.0f, 1.0f), SNDREC_EFFECT(reverbRingmod, 0.0f, 1.0f),
    SNDREC_EFFECT(masterLPRatio, 0.0f, 1.0f), SNDREC_EFFECT(masterLPDB, -80.0f, 0.0f),
    SNDREC_EFFECT(masterHPRatio, 0.0f, 1.0f), SNDREC_EFFECT(masterHPDB, -80.0f, 0.0f),
};
#undef SNDREC_EFFECT

// Takes a kind as well, because bus rows mix floats with ints. The flags are ints limited to 0 and
// 1.
#define SNDREC_BUS(field, kind, lo, hi)                                                                      \
    {                                                                                                        \
#field, offsetof(snd_bus_info_t, field), kind, 1.0f, lo, hi                                          \
    }
// Only the numeric keys are here; voiceLimitType and category take words and are matched in
// SndRec_Bus before this table is tried.
const SndRecKey s_busKeys[] = {
    SNDREC_BUS(volumeMod, SNDREC_FLOAT, 0.0f, 1.0f), SNDREC_BUS(maxVoices, SNDREC_INT, 0.0f, 1024.0f),
    SNDREC_BUS(restricted, SNDREC_INT, 0.0f, 1.0f),  SNDREC_BUS(pausable, SNDREC_INT, 0.0f, 1.0f),
    SNDREC_BUS(stopOnDeath, SNDREC_INT, 0.0f, 1.0f), SNDREC_BUS(isMusic, SNDREC_INT, 0.0f, 1.0f),
};
#undef SNDREC_BUS

// Accepts text only if strtof consumes all of it, so "1.5x" fails at the x. *out is written even
// when the result is false.
bool SndRec_Number(const std::string& text, float* out)
{
    char* end = nullptr;
    *out = std::strtof(text.c_str(), &end);
    // Empty text needs its own test, because strtof then stops at the terminator just as it does
    // after a good number. The comparison of *out with itself is false only for NaN, which would
    // slip through later range tests.
    return !text.empty() && !*end && *out == *out;
}

// Sets the field the key names in the record at base from its text; false when no key of the table
// is it, or its value is not a number in its range.
bool SndRec_Set(const SndRecKey* keys, size_t count, void* base, const std::string& key,
                const std::string& text, std::string* error, bool* known)
{
    *known = false;
    for (size_t k = 0; k < count; ++k)
    {
        // Keys are compared exactly, case included, and the first row that matches decides the
        // result.
        const SndRecKey& r = keys[k];
        if (key != r.key)
            continue;
        *known = true;
        float v = 0.0f;
        // The range test comes before the cast to int, so infinity or a huge number is refused
        // before it could overflow the cast. The cast and back then finds fractions: 2.5 becomes
        // 2, which differs, so limit_count refuses it.
        if (!SndRec_Number(text, &v) || v < r.minimum || v > r.maximum ||
            (r.kind >= SNDREC_U8 && (float)(int)v != v))
        {
            char range[64];
            std::snprintf(range, sizeof(range), "%g to %g", r.minimum, r.maximum);
            *error = key + " takes " + (r.kind >= SNDREC_U8 ? "a whole number " : "a number ") + range +
                     ", not '" + text + "'";
            return false;
        }
        // The offset counts bytes, so the same code serves aliases, reverb patches, effects and
        // buses, provided that base points to the record type the table was made for.
        uint8_t* at = static_cast<uint8_t*>(base) + r.offset;
        // Adding a half makes the later truncation round to nearest. This works only for values of
        // 0 or more, which the minimums of the fixed-point rows ensure. The other kinds ignore
        // this value.
        const float scaled = v * r.divisor + 0.5f;
        switch (r.kind)
        {
        case SNDREC_FIXED_U8:
        {
            // Capping first keeps the cast in range. No present row reaches the cap, as the
            // largest result is 1.0 * 128 = 128; it matters for new rows.
            const uint8_t raw = (uint8_t)(scaled > 255.0f ? 255.0f : scaled);
            std::memcpy(at, &raw, sizeof(raw));
            break;
        }
        case SNDREC_FIXED_U16:
        {
            // The largest present result is 65024, so this cap too serves only rows with a wider
            // range or a larger divisor.
            const uint16_t raw = (uint16_t)(scaled > 65535.0f ? 65535.0f : scaled);
            std::memcpy(at, &raw, sizeof(raw));
            break;
        }
        case SNDREC_FLOAT:
            std::memcpy(at, &v, sizeof(v));
            break;
        case SNDREC_U8:
        {
            const uint8_t raw = (uint8_t)v;
            std::memcpy(at, &raw, sizeof(raw));
            break;
        }
        case SNDREC_U16:
        {
            const uint16_t raw = (uint16_t)v;
            std::memcpy(at, &raw, sizeof(raw));
            break;
        }
        case SNDREC_INT:
        {
            const int raw = (int)v;
            std::memcpy(at, &raw, sizeof(raw));
            break;
        }
        }
        return true;
    }
    // *known is still false here and *error untouched, which tells the caller to try another table
    // or to word its own message.
    return false;
}

// The alias flags' fields: bits 0 and 6 single, priority 15-21, bus 22-27.
bool SndRec_SetFlag(snd_alias_t* a, const std::string& key, const std::string& text, std::string* error,
                    bool* known)
{
    // max is both the largest value and the mask of the field before shifting, so it must be one
    // less than a power of two.
    struct Flag
    {
        const char* key;
        int shift, max;
    };
    static const Flag flags[] = {{"loop", 0, 1}, {"3d", 6, 1}, {"priority", 15, 127}, {"bus", 22, 63}};
    *known = false;
    for (const Flag& f : flags)
    {
        if (key != f.key)
            continue;
        *known = true;
        float v = 0.0f;
        // Checked before any bit is changed, since a value above max would spill into the
        // neighbouring field.
        if (!SndRec_Number(text, &v) || v < 0.0f || v > (float)f.max || (float)(int)v != v)
        {
            *error = key + " takes a whole number 0 to " + std::to_string(f.max) + ", not '" + text + "'";
            return false;
        }
        // The old bits are cleared first, so a key given twice keeps its last value instead of
        // both values merged. A priority of 5 clears bits 15 to 21 and then sets 5 << 15 = 163840,
        // leaving all other flags alone.
        a->flags = (a->flags & ~(f.max << f.shift)) | ((int)v << f.shift);
        return true;
    }
    return false;
}

// Copies the text into the store and returns a pointer that stays good as more is added, because a
// deque does not move its elements when it grows at the end. In a vector, growth could move short
// strings and leave the records with dead pointers.
const char* SndRec_Keep(SoundRecordStore* store, const std::string& s)
{
    store->text.push_back(s);
    return store->text.back().c_str();
}

// A name of a fixed character array, with its terminator.
bool SndRec_Name(char (&out)[SND_NAME_CHARS], const std::string& name, std::string* error)
{
    // A name of exactly SND_NAME_CHARS characters is refused too, as it would leave no room for
    // the terminator.
    if (name.size() >= SND_NAME_CHARS)
    {
        *error = "'" + name + "' is longer than " + std::to_string(SND_NAME_CHARS - 1) + " characters";
        return false;
    }
    // Clearing the whole array supplies the terminator and also gives the bytes after it a fixed
    // value.
    std::memset(out, 0, sizeof(out));
    std::memcpy(out, name.data(), name.size());
    return true;
}

// Applies key and value pairs from words[from] on. Pairs before a bad one are already in the
// record by then, so callers pass a local record and copy it only on success.
bool SndRec_Pairs(const SndRecKey* keys, size_t count, void* base, const std::vector<std::string>& words,
                  size_t from, std::string* error)
{
    for (size_t i = from; i < words.size(); i += 2)
    {
        if (i + 1 >= words.size())
        {
            *error = words[i] + " needs a value";
            return false;
        }
        bool known = false;
        if (!SndRec_Set(keys, count, base, words[i], words[i + 1], error, &known))
        {
            // When the key was known, SndRec_Set has already explained the bad value, and that
            // message must not be replaced.
            if (!known)
                *error = "no key '" + words[i] + "'";
            return false;
        }
    }
    return true;
}

// Works directly in the next free slot of g->buses. The slot counts as used only when busCount
// rises at the end, so a refused line leaves it to be reset by the next bus line.
bool SndRec_Bus(SoundRecordStore* store, SndDriverGlobals* g, const std::string& name,
                const std::vector<std::string>& words, std::string* error)
{
    if (store->busCount == SND_MAX_DATA_BUSES)
    {
        *error = "sound data holds " + std::to_string(SND_MAX_DATA_BUSES) + " buses";
        return false;
    }
    snd_bus_info_t& bus = g->buses[store->busCount];
    // Clears what a refused line may have left in this slot; the default volume has to be set
    // after it.
    bus = snd_bus_info_t{};
    bus.volumeMod = 1.0f;
    if (name.empty() || !SndRec_Name(bus.name, name, error))
    {
        // The test above stops at an empty name before SndRec_Name runs, so only that case still
        // lacks a message.
        if (name.empty())
            *error = "a bus needs a name";
        return false;
    }
    // Walks the pairs itself instead of calling SndRec_Pairs, because two of the keys take words
    // rather than numbers.
    for (size_t i = 0; i < words.size(); i += 2)
    {
        if (i + 1 >= words.size())
        {
            *error = words[i] + " needs a value";
            return false;
        }
        const std::string& key = words[i];
        const std::string& value = words[i + 1];
        if (key == "voiceLimitType" || key == "category")
        {
            static const char* const limits[] = {"none", "oldest", "reject", "softest"};
            // Parallel to the names above: entry k here is the value of name k, so both must
            // change together.
            static const int limitValues[] = {SND_LIMIT_NONE, SND_LIMIT_OLDEST, SND_LIMIT_REJECT,
                                              SND_LIMIT_SOFTEST};
            // The position in this list is cast straight to snd_category_t below, so the order
            // must follow that enum.
            static const char* const categories[] = {"sfx", "music", "voice"};
            const bool limit = key == "voiceLimitType";
            const size_t count = limit ? std::size(limits) : std::size(categories);
            size_t k = 0;
            // Ends with k equal to count when no word matches, which is the refused case below.
            while (k < count && value != (limit ? limits[k] : categories[k]))
                ++k;
            if (k == count)
            {
                *error = "'" + value + "' is not a " + key;
                return false;
            }
            if (limit)
                bus.voiceLimitType = (snd_limit_type_t)limitValues[k];
            else
                bus.category = (snd_category_t)k;
            continue;
        }
        bool known = false;
        if (!SndRec_Set(s_busKeys, std::size(s_busKeys), &bus, key, value, error, &known))
        {
            if (!known)
                *error = "no key '" + key + "'";
            return false;
        }
    }
    ++store->busCount;
    return true;
}

// Fills a local curve and copies it to the next slot only once it is valid, so a refused line
// leaves that slot's default curve whole.
bool SndRec_Curve(SoundRecordStore* store, SndDriverGlobals* g, const std::string& name,
                  const std::vector<std::string>& words, std::string* error)
{
    if (store->curveCount == SND_MAX_CURVES)
    {
        *error = "sound data holds " + std::to_string(SND_MAX_CURVES) + " curves";
        return false;
    }
    snd_curve_t curve{};
    if (!SndRec_Name(curve.name, name, error))
        return false;
    // With no words this stream is empty, the loop never runs, and the point count of 0 is refused
    // below.
    std::istringstream points(words.empty() ? std::string() : words[0]);
    std::string point;
    while (std::getline(points, point, ','))
    {
        float x = 0.0f, y = 0.0f;
        char tail = 0;
        // The full test comes first, so the array is never written past its end. The trailing %c
        // catches leftovers: "0:1" reads two items, but "0:1x" reads three and is refused. Each x
        // must be strictly greater than the last, so two points never share an x.
        if (curve.pointCount == SND_MAX_CURVE_POINTS ||
            std::sscanf(point.c_str(), "%f:%f%c", &x, &y, &tail) != 2 ||
            (curve.pointCount && x <= curve.points[curve.pointCount - 1][0]))
        {
            *error = "a curve is 1 to 8 points x:y in rising x, not '" + words[0] + "'";
            return false;
        }
        curve.points[curve.pointCount][0] = x;
        curve.points[curve.pointCount][1] = y;
        ++curve.pointCount;
    }
    // More than one word is refused, because the points are a single comma-separated word and a
    // space inside the list would split it.
    if (curve.pointCount == 0 || words.size() > 1)
    {
        *error = "a curve is 1 to 8 points x:y in rising x";
        return false;
    }
    // Slots fill in line order, and that position is the number an alias's curve keys refer to.
    g->curves[store->curveCount++] = curve;
    return true;
}

// Also works on a local set that is copied only when complete. A line without maps is accepted and
// gives a set whose maps all stay zeroed.
bool SndRec_SpeakerMap(SoundRecordStore* store, SndDriverGlobals* g, const std::string& name,
                       const std::vector<std::string>& words, std::string* error)
{
    if (store->mapCount == SND_MAX_SPEAKER_MAP_SETS)
    {
        *error = "sound data holds " + std::to_string(SND_MAX_SPEAKER_MAP_SETS) + " speaker-map sets";
        return false;
    }
    snd_speaker_map_set set{};
    if (!SndRec_Name(set.name, name, error))
        return false;
    // Each map takes two words, its size and its volumes, so an odd count means one of them is
    // absent.
    if (words.size() % 2 || words.size() > 2 * std::size(set.channelMaps))
    {
        *error = "a speaker-map set is up to 4 maps, each <inputs>x<outputs> and its volumes";
        return false;
    }
    for (size_t m = 0; m < words.size() / 2; ++m)
    {
        snd_speaker_map& map = set.channelMaps[m];
        char tail = 0;
        // The %c again catches trailing text, so "2x2" passes and "2x2b" does not. The limit of 16
        // matches the bound on volumes in the loop below.
        if (std::sscanf(words[2 * m].c_str(), "%dx%d%c", &map.input_channel_count, &map.output_channel_count,
                        &tail) != 2 ||
            map.input_channel_count < 1 || map.output_channel_count < 1 ||
            map.input_channel_count * map.output_channel_count > 16)
        {
            *error = "'" + words[2 * m] + "' is not <inputs>x<outputs> of at most 16 volumes";
            return false;
        }
        std::istringstream volumes(words[2 * m + 1]);
        std::string volume;
        int n = 0;
        while (std::getline(volumes, volume, ','))
        {
            float v = 0.0f;
            // Testing n first stops a 17th volume before it could be written.
            if (n == 16 || !SndRec_Number(volume, &v))
            {
                *error = "'" + volume + "' is not a volume";
                return false;
            }
            map.volumes[n++] = v;
        }
        // Both too few and too many volumes end here: a 2x2 map takes exactly 4, so 3 or 5 are
        // refused.
        if (n != map.input_channel_count * map.output_channel_count)
        {
            *error = "a " + words[2 * m] + " map takes " +
                     std::to_string(map.input_channel_count * map.output_channel_count) + " volumes";
            return false;
        }
    }
    g->speakerMaps[store->mapCount++] = set;
    return true;
}
} // namespace

bool SndRec_AliasList(SoundRecordStore* store, const std::string& name, const std::vector<std::string>& words,
                      const std::deque<SynthLoadedSound>& sounds, snd_alias_list_t** out, std::string* error)
{
    // A list of no variants is what a default list is: found, and playing nothing.
    if (words.empty())
    {
        // The address handed out stays valid as later lists are added, because a deque keeps its
        // elements in place.
        store->lists.push_back({SndRec_Keep(store, name), nullptr, 0});
        *out = &store->lists.back();
        return true;
    }
    // The keys are applied once to this template, which is then copied for each variant. Only
    // soundFile differs between the copies.
    snd_alias_t shared{};
    shared.aliasName = SndRec_Keep(store, name);
    shared.aliasNameHash = (int)DB_HashName(name.c_str());
    // These raw values are 1.0 in the scales of s_aliasKeys: 32768 for volume, 4096 for pitch and
    // 128 for probability. If a divisor there changes, its default here must follow.
    shared.volMin.raw = shared.volMax.raw = 32768;
    shared.pitchMin.raw = shared.pitchMax.raw = 4096;
    shared.probability.raw = 128;
    shared.distMax = 1000.0f;
    // Sets the sound type from bit 13 up. The keys of SndRec_SetFlag change only bits 0, 6 and 15
    // to 27, so they leave bits 13 and 14 as set here.
    shared.flags = SAT_LOADED << 13;
    // Starts at 1 because words[0] is the list of loaded sounds.
    for (size_t i = 1; i < words.size(); i += 2)
    {
        const std::string& key = words[i];
        if (i + 1 >= words.size())
        {
            *error = key + " needs a value";
            return false;
        }
        const std::string& value = words[i + 1];
        // The record holds plain pointers, so the value is copied into the store to outlive the
        // caller's words.
        if (key == "secondary" || key == "chain" || key == "subtitle")
        {
            const char* text = SndRec_Keep(store, value);
            (key == "secondary" ? shared.secondaryAliasName
             : key == "chain"   ? shared.chainAliasName
                                : shared.subtitle) = text;
            continue;
        }
        bool known = false;
        if (SndRec_SetFlag(&shared, key, value, error, &known))
            continue;
        // False with known set means a flag key with a bad value, already explained. False without
        // it means the key is no flag, and the alias table is tried next.
        if (known)
            return false;
        if (!SndRec_Set(s_aliasKeys, std::size(s_aliasKeys), &shared, key, value, error, &known))
        {
            if (!known)
                *error = "no alias key '" + key + "'";
            return false;
        }
    }
    store->aliases.emplace_back();
    // The reference and the vector's place hold while other lists are added, but the elements move
    // as this vector grows, so their address is taken only after the loop.
    std::vector<snd_alias_t>& variants = store->aliases.back();
    std::istringstream names(words[0]);
    std::string loaded;
    while (std::getline(names, loaded, ','))
    {
        const SynthLoadedSound* found = nullptr;
        // Runs to the end without stopping, so if two sounds share a name the later one is used.
        for (const SynthLoadedSound& s : sounds)
            if (s.name == loaded)
                found = &s;
        if (!found)
        {
            *error = "no loaded sound '" + loaded + "' built before the alias list";
            return false;
        }
        // Each variant gets a SoundFile of its own, even when the same sound is named twice. The
        // deque keeps its address fixed for the pointer stored below.
        store->files.push_back(SoundFile{});
        SoundFile& file = store->files.back();
        file.type = SAT_LOADED;
        file.exists = 1;
        // Points into the caller's sounds rather than copying, so those must stay in place as long
        // as the alias is used.
        file.u.loadSnd = const_cast<LoadedSound*>(&found->record);
        variants.push_back(shared);
        variants.back().soundFile = &file;
    }
    // Taken after the last push_back, when variants.data() no longer changes. Adding a variant
    // later would break this pointer.
    store->lists.push_back({shared.aliasName, variants.data(), (int)variants.size()});
    *out = &store->lists.back();
    return true;
}

// Opens new sound data and makes it the target of the lines that follow. The pointer returned
// stays good while the store lives, as each block has its own allocation.
SndDriverGlobals* SndRec_DriverGlobals(SoundRecordStore* store, const std::string& name)
{
    store->globals.push_back(std::make_unique<SndDriverGlobals>());
    SndDriverGlobals* g = store->globals.back().get();
    g->name = SndRec_Keep(store, name);
    // The database refuses a curve of no points, so the ones no line names fall evenly too.
    for (snd_curve_t& c : g->curves)
    {
        // make_unique has zeroed the rest, so setting two coordinates is enough for the points (0,
        // 1) and (1, 0).
        c.pointCount = 2;
        c.points[0][1] = 1.0f;
        c.points[1][0] = 1.0f;
    }
    // The counts describe only the newest sound data; without this reset its first bus or curve
    // would go in after those of the one before.
    store->busCount = store->reverbCount = store->effectCount = store->curveCount = store->mapCount = 0;
    return g;
}

// Picks the builder by type. Each kind has its own slot count, so lines of different kinds may
// come in any order.
bool SndRec_DriverGlobalsLine(SoundRecordStore* store, const std::string& type, const std::string& name,
                              const std::vector<std::string>& words, std::string* error)
{
    if (store->globals.empty())
    {
        *error = type + " needs a snddriverglobals line before it";
        return false;
    }
    SndDriverGlobals* g = store->globals.back().get();
    if (type == "sndbus")
        return SndRec_Bus(store, g, name, words, error);
    if (type == "sndcurve")
        return SndRec_Curve(store, g, name, words, error);
    if (type == "sndspeakermap")
        return SndRec_SpeakerMap(store, g, name, words, error);
    if (type == "sndreverb")
    {
        if (store->reverbCount == SND_MAX_REVERB_PATCHES)
        {
            *error = "sound data holds " + std::to_string(SND_MAX_REVERB_PATCHES) + " reverb patches";
            return false;
        }
        // Filled apart from the array and copied only on success, so a bad pair leaves the slot
        // and its count as they were.
        snd_reverb_patch_t patch{};
        if (!SndRec_Name(patch.name, name, error) ||
            !SndRec_Pairs(s_reverbKeys, std::size(s_reverbKeys), &patch, words, 0, error))
            return false;
        g->reverbPatches[store->reverbCount++] = patch;
        return true;
    }
    if (type == "sndmastereffect")
    {
        if (store->effectCount == SND_MAX_MASTER_EFFECTS)
        {
            *error = "sound data holds " + std::to_string(SND_MAX_MASTER_EFFECTS) + " master effects";
            return false;
        }
        snd_master_effect_t effect{};
        if (!SndRec_Name(effect.name, name, error) ||
            !SndRec_Pairs(s_effectKeys, std::size(s_effectKeys), &effect, words, 0, error))
            return false;
        // Copy and count change together, after the last check that can fail.
        g->masterEffects[store->effectCount++] = effect;
        return true;
    }
    *error = "no sound data line '" + type + "'";
    return false;
}
