// Arbitrary text as the sound data's six tables (aliases, buses, reverb patches, master effects, curves
// and speaker maps, separated by 0 bytes), read as ff_build reads them, with loaded and streamed sounds to
// name: a refused table gives a message naming its file, and what is taken holds only values the sound
// system can index.
#include "sound/snd_data.h"
#include "sound/snd_sound_file.h"
#include "tools/ff_sound_tables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Splits the input into six in-memory tables and runs both table readers over them in the same
// process, without touching the disc. The alias reader gets the first two tables and two lookups
// over fixed static sounds; the driver-globals reader gets the last five, so the bus text goes
// through both. The second reader runs whether or not the first accepted its tables. Accepted
// output is walked entry by entry, a refusal has its message tested, and a broken expectation
// traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// Traps rather than asserts, so a failed condition stops the run even in a build with NDEBUG.
void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void CheckRefusal(const std::string& error)
{
    Check(!error.empty());
    static const char* const files[] = {"aliases.csv",        "buses.csv",  "reverbs.csv",
                                        "master_effects.csv", "curves.csv", "speaker_maps.csv"};
    // With a position of 0, rfind matches only at the start of the message, so "buses.csv: row 3"
    // counts but the same words later in the text do not. One matching file name is enough.
    bool named = false;
    for (const char* file : files)
        named |= error.rfind(std::string(file) + ": row ", 0) == 0;
    Check(named);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FFSoundTable tables[6] = {{"aliases.csv", ""},        {"buses.csv", ""},  {"reverbs.csv", ""},
                              {"master_effects.csv", ""}, {"curves.csv", ""}, {"speaker_maps.csv", ""}};
    size_t table = 0;
    for (size_t i = 0; i < size; ++i)
    {
        // A 0 byte moves on only while a later table remains: "a", 0, "b" puts "a" in the aliases
        // and "b" in the buses. Once the sixth table is reached, further 0 bytes are kept as part
        // of its text. Empty input leaves six empty tables, which are still read.
        if (data[i] == 0 && table + 1 < std::size(tables))
            ++table;
        else
            tables[table].text += (char)data[i];
    }
    // The zone's loaded sounds the aliases may name.
    static LoadedSound sounds[] = {{"weapons/carbine_fire_plr", {}},
                                   {"weapons/carbine_fire_npc_1", {}},
                                   {"weapons/carbine_fire_npc_2", {}},
                                   {"weapons/carbine_fire_npc_3", {}},
                                   {"weapons/carbine_lastshot", {}},
                                   {"weapons/pistol_fire", {}},
                                   {"weapons/grenade_explode", {}},
                                   {"world/door_open", {}},
                                   {"foley/step_1", {}},
                                   {"foley/step_2", {}},
                                   {"ui/click", {}},
                                   {"ambient/yard_hum", {}}};
    // Matches the whole name exactly. The pointer returned is into static storage, so it stays
    // valid however long an alias keeps it.
    auto find = [](const std::string& name) -> LoadedSound*
    {
        for (LoadedSound& s : sounds)
            if (name == s.name)
                return &s;
        return nullptr;
    };
    // And its streamed sounds, one with prime data.
    static uint8_t prime[168];
    static PrimedSound primed = {prime, sizeof(prime)};
    static SoundFile streams[2] = {};
    static const char* const streamNames[2] = {"music/sample_yard_theme", "voice/sample_yard_radio"};
    for (int i = 0; i < 2; ++i)
    {
        // Entry 0 is streamed without prime data and entry 1 is primed with it, so both sides of
        // the prime check below can be reached.
        streams[i].type = i ? SAT_PRIMED : SAT_STREAMED;
        streams[i].exists = 1;
        streams[i].u.streamSnd.filename.info.raw.dir = i ? "voice" : "music";
        streams[i].u.streamSnd.filename.info.raw.name = i ? "sample_yard_radio" : "sample_yard_theme";
        streams[i].u.streamSnd.primeSnd = i ? &primed : nullptr;
    }
    auto findStream = [](const std::string& name) -> const SoundFile*
    {
        for (int i = 0; i < 2; ++i)
            if (name == streamNames[i])
                return &streams[i];
        return nullptr;
    };

    FFSoundAliases aliases;
    std::string error;
    if (FF_ReadSoundAliases(tables[0], tables[1], find, &aliases, &error, findStream))
    {
        for (const snd_alias_list_t& list : aliases.lists)
        {
            Check(list.count > 0 && list.aliasName && *list.aliasName);
            for (int i = 0; i < list.count; ++i)
            {
                const snd_alias_t& a = list.head[i];
                Check(std::strcmp(a.aliasName, list.aliasName) == 0 && a.aliasNameHash != 0);
                // The shift binds before the mask, so this takes bits 13 and 14 of the flags:
                // 0x4000 gives 2. They must agree with the type stored in the sound file itself.
                Check(a.soundFile && (a.flags >> 13 & 3) == a.soundFile->type);
                if (a.soundFile->type == SAT_LOADED)
                    Check(a.soundFile->u.loadSnd != nullptr);
                else
                    Check((a.soundFile->type == SAT_STREAMED || a.soundFile->type == SAT_PRIMED) &&
                          a.soundFile->u.streamSnd.filename.info.raw.dir &&
                          a.soundFile->u.streamSnd.filename.info.raw.name &&
                          (a.soundFile->type == SAT_PRIMED) ==
                              (a.soundFile->u.streamSnd.primeSnd != nullptr));
                for (uint8_t index : {a.volumeFalloffCurve, a.reverbFalloffCurve, a.volumeMinFalloffCurve,
                                      a.reverbMinFalloffCurve, a.speakerMap})
                    Check(index < SND_MAX_CURVES);
                Check(a.limitType <= SND_LIMIT_REJECT && a.entityLimitType <= SND_LIMIT_REJECT);
            }
        }
    }
    else
        CheckRefusal(error);

    auto globals = std::make_unique<SndDriverGlobals>();
    // Cleared so that a message left by the alias reader cannot pass for one from the second
    // reader.
    error.clear();
    if (FF_ReadSoundDriverGlobals({tables[1], tables[2], tables[3], tables[4], tables[5]}, globals.get(),
                                  &error))
    {
        // Goes over the whole array, not just curves named in the text, so a slot without a row
        // must also hold at least one point.
        for (const snd_curve_t& c : globals->curves)
        {
            Check(c.pointCount >= 1 && c.pointCount <= SND_MAX_CURVE_POINTS &&
                  c.name[SND_NAME_CHARS - 1] == 0);
            // Neighbouring points may share a first coordinate but it may never fall: 0, 0.5, 0.5
            // passes and 0.5, 0.2 traps. A single-point curve has nothing to compare.
            for (int p = 1; p < c.pointCount; ++p)
                Check(c.points[p][0] >= c.points[p - 1][0]);
        }
        // The product of both channel counts is the number of volumes a map uses, so it must fit
        // the array that holds them.
        for (const snd_speaker_map_set& set : globals->speakerMaps)
            for (const snd_speaker_map& m : set.channelMaps)
                Check(m.input_channel_count * m.output_channel_count <= (int)std::size(m.volumes));
        // A 0 in the last character guarantees that the name ends inside its array.
        for (const snd_bus_info_t& bus : globals->buses)
            Check(bus.name[SND_NAME_CHARS - 1] == 0 && bus.voiceLimitType != SND_LIMIT_PRIORITY &&
                  bus.voiceLimitType <= SND_LIMIT_SOFTEST && bus.category <= SND_CATEGORY_VOICE);
    }
    else
        CheckRefusal(error);
    return 0;
}
