// The sound default and the sound data as a zone of their own, and channels taken as a start takes them.
#include "support/sound_defaults.h"

#include "core/com_print.h"
#include "core/pmem.h"
#include "database/database.h"
#include "database/db_local.h"
#include "sound/snd_alias.h"
#include "sound/snd_data.h"
#include "sound/snd_fader.h"
#include "sound/snd_local.h"
#include "sound/snd_play.h"
#include "sound/snd_sound_file.h"
#include "tools/ff_writer.h"

#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Builds a minimal set of sound assets in memory, one silent alias named "null" and the driver
// globals, writes them as zone bytes and loads those through the database. The records and the
// bytes are each made once and kept, so the zone can be loaded again after an unload. Unloading
// has two steps, first dropping the database's state and then freeing the zone's memory. Apart
// from the zone, further aliases can be made by name and channels occupied directly in g_snd,
// without playing anything.
constexpr const char* ZONE = "sound_defaults";

// One ADPCM frame of silence: a zero header byte (predictor 0, scale 0) and 14 zero samples.
constexpr uint32_t SILENT_SAMPLES = 14;
// One header byte and seven bytes of two samples each: 1 + 14 / 2 = 8.
constexpr uint32_t SILENT_BYTES = 8;

// The buses, "voice" among them, which start-up looks up by name; an empty name ends the table.
const char* const s_busNames[] = {"default", "voice", "music", "ui"};

// The records point at one another (list to alias, alias to file, file to loaded sound, sound to
// silence), so the object must stay at one address once filled.
struct SoundDefaultsRecords
{
    alignas(32) uint8_t silence[SILENT_BYTES] = {};
    LoadedSound loaded = {};
    SoundFile file = {};
    snd_alias_t alias = {};
    snd_alias_list_t list = {};
    std::unique_ptr<SndDriverGlobals> globals = std::make_unique<SndDriverGlobals>();
};

// Stores the name's pointer without copying the text, so the caller keeps the text alive as long
// as the alias. The volume, pitch and probability fields are fixed point, each with its own scale
// for 1.
void SoundDefaults_FillAlias(snd_alias_t* alias, const char* name, SoundFile* file)
{
    alias->aliasName = name;
    alias->aliasNameHash = static_cast<int>(DB_HashName(name));
    alias->soundFile = file;
    alias->volMin.raw = 0x8000; // 1
    alias->volMax.raw = 0x8000;
    alias->pitchMin.raw = 0x1000; // 1
    alias->pitchMax.raw = 0x1000;
    alias->distMin = 120.0f;
    alias->distMax = 1000.0f;
    alias->distReverbMax = 1000.0f;
    alias->probability.raw = 128; // 1
}

// Expects globals that are zeroed, as make_unique leaves them: only the fields that differ from
// zero are written, and the bus after the last named one stays empty to end the table.
void SoundDefaults_FillGlobals(SndDriverGlobals* g)
{
    g->name = "singleton";
    for (size_t i = 0; i < std::size(s_busNames); ++i)
    {
        snd_bus_info_t& bus = g->buses[i];
        std::strcpy(bus.name, s_busNames[i]);
        bus.volumeMod = 1.0f;
        bus.maxVoices = SND_MAX_CHANNELS;
        bus.pausable = 1;
        bus.voiceLimitType = SND_LIMIT_OLDEST;
    }
    // These indices follow the order of s_busNames, so 1 is "voice" and 2 is "music"; reordering
    // the names means changing them too.
    g->buses[1].category = SND_CATEGORY_VOICE;
    g->buses[2].category = SND_CATEGORY_MUSIC;
    g->buses[2].isMusic = 1;
    // Every curve is read by index, so each falls off from 1 to 0 over its range.
    for (snd_curve_t& curve : g->curves)
    {
        // The points become (0, 1) and (1, 0); the two coordinates not written here rely on the
        // zeroed memory.
        curve.pointCount = 2;
        curve.points[0][1] = 1.0f;
        curve.points[1][0] = 1.0f;
    }
    std::strcpy(g->curves[0].name, "default");
    Snd_ReverbPatchDefault(&g->reverbPatches[0]);
    std::strcpy(g->reverbPatches[0].name, "default");
    std::strcpy(g->masterEffects[0].name, "default");
    // Mono spread over both speakers at equal power, stereo side to side.
    snd_speaker_map_set& maps = g->speakerMaps[0];
    std::strcpy(maps.name, "default");
    maps.channelMaps[0].input_channel_count = 1;
    maps.channelMaps[0].output_channel_count = 2;
    // 0.70710677 squared is 0.5, so the two speakers together carry the full power of the one
    // input.
    maps.channelMaps[0].volumes[0] = 0.70710677f;
    maps.channelMaps[0].volumes[1] = 0.70710677f;
    maps.channelMaps[1].input_channel_count = 2;
    maps.channelMaps[1].output_channel_count = 2;
    // Entries 0 and 3 are the diagonal of the two-by-two map; 1 and 2 stay zero, so neither side
    // leaks into the other.
    maps.channelMaps[1].volumes[0] = 1.0f;
    maps.channelMaps[1].volumes[3] = 1.0f;
}

const SoundDefaultsRecords& SoundDefaults_Records()
{
    // Kept for the run: the writer reads them whenever the zone's bytes are first asked for.
    static const SoundDefaultsRecords* records = []
    {
        SoundDefaultsRecords* r = new SoundDefaultsRecords;
        r->loaded.name = "null";
        WiiSoundHeader& h = r->loaded.sound.header;
        h.size = SILENT_BYTES;
        h.numSamples = SILENT_SAMPLES;
        h.sampleRate = 32000;
        // Nibble addresses: the frame's header byte is nibbles 0 and 1, its samples the rest.
        h.channel[0].sa = 2;
        // The end address is inclusive: 2 * 8 - 1 = 15, and nibbles 2 to 15 are the 14 samples.
        h.channel[0].ea = 2 * SILENT_BYTES - 1;
        h.channel[0].eaFinal = h.channel[0].ea;
        r->loaded.sound.data = r->silence;
        r->file.type = SAT_LOADED;
        r->file.exists = 1;
        r->file.u.loadSnd = &r->loaded;
        SoundDefaults_FillAlias(&r->alias, "null", &r->file);
        r->list = {"null", &r->alias, 1};
        SoundDefaults_FillGlobals(r->globals.get());
        return r;
    }();
    return *records;
}
} // namespace

// Writes the zone on the first call and returns the same bytes afterwards, so the reference stays
// good for the whole run.
const std::vector<uint8_t>& SoundDefaults_ZoneBytes()
{
    static const std::vector<uint8_t> bytes = []
    {
        const SoundDefaultsRecords& r = SoundDefaults_Records();
        FFZone zone;
        zone.assets = {{ASSET_TYPE_SOUND, {.sound = const_cast<snd_alias_list_t*>(&r.list)}},
                       {ASSET_TYPE_SNDDRIVER_GLOBALS, {.sndDriverGlobals = r.globals.get()}}};
        return FF_WriteZone(zone);
    }();
    return bytes;
}

// Does nothing when the zone is already loaded, so it can be called repeatedly. A failed load
// throws with the engine's error message.
void SoundDefaults_Add()
{
    if (DB_IsZoneLoaded(ZONE))
        return;
    Com_ResetListCache();
    const std::vector<uint8_t>& bytes = SoundDefaults_ZoneBytes();
    // The load's own lines are not the test's.
    const bool dropped = com_printsDroppedForTest;
    com_printsDroppedForTest = true;
    const bool loaded = DB_LoadZoneBytesForTest(bytes.data(), bytes.size(), ZONE, 0);
    // Put back before the result is checked, so the throw below doesn't leave printing switched
    // off, and a caller that had already dropped prints keeps them dropped.
    com_printsDroppedForTest = dropped;
    if (!loaded)
        throw std::runtime_error(std::string("the sound defaults do not load: ") + com_errorMessage);
}

// Frees only the memory held under the zone's name; the database's own records are cleared by
// SoundDefaults_Drop.
void SoundDefaults_Forget()
{
    Com_ResetListCache();
    PMem_Free(ZONE, PHYS_ALLOC_LOW);
}

void SoundDefaults_Load()
{
    SoundDefaults_Unload();
    SoundDefaults_Add();
}

// Resets the database as a whole, its zones, registry and load state, so other loaded zones are
// forgotten as well. The zone's memory stays allocated until SoundDefaults_Forget.
void SoundDefaults_Drop()
{
    DB_ResetZonesForTest();
    DB_ResetRegistryForTest();
    Zip_ResetForTest();
    g_load = {};
    Com_ResetListCache();
}

void SoundDefaults_Unload()
{
    // Dropped first, so the registry no longer refers to the zone's assets when their memory is
    // freed.
    SoundDefaults_Drop();
    SoundDefaults_Forget();
}

const snd_alias_t* SoundDefaults_Alias(const char* name)
{
    // Deques, because adding at the end leaves existing elements in place: returned aliases and
    // the name texts they point to stay valid as more are added. A vector could move both.
    static std::deque<std::string> names;
    static std::deque<snd_alias_t> aliases;
    for (const snd_alias_t& alias : aliases)
        if (!std::strcmp(alias.aliasName, name))
            return &alias;
    names.emplace_back(name);
    aliases.emplace_back();
    SoundDefaults_FillAlias(&aliases.back(), names.back().c_str(),
                            const_cast<SoundFile*>(&SoundDefaults_Records().file));
    return &aliases.back();
}

// Takes the first free channel from first to first + count - 1 and returns its playback id, or -1
// when all of them are taken. A channel counts as free while its entry in channelAliasHash is
// zero.
int SoundDefaults_StartChannel(const snd_alias_t* alias, int first, int count)
{
    for (int index = first; index < first + count; ++index)
    {
        if (g_snd.channelAliasHash[index])
            continue;
        // Clears what the channel's last use left behind, so it has to come before the fields
        // below are set.
        SND_ResetChannelInfo(index);
        snd_channel_info_t& chan = g_snd.chaninfo[index];
        chan.alias0 = chan.alias1 = const_cast<snd_alias_t*>(alias);
        chan.system = SASYS_CGAME;
        chan.startTime = g_snd.time;
        chan.script_fade.set_value(1.0f);
        chan.script_fade.set_rate(10.0f);
        chan.script_pitch.set_value(1.0f);
        chan.script_pitch.set_rate(4.0f);
        g_snd.channelAliasHash[index] = alias->aliasNameHash;
        return SND_AcquirePlaybackId(index, 0);
    }
    return -1;
}

void SoundDefaults_ClearChannels()
{
    for (int index = 0; index < SND_MAX_CHANNELS; ++index)
        SND_ResetChannelInfo(index);
    // Restarting the counter makes the playback ids of the next test independent of how many
    // channels were started before.
    g_snd.playbackIdCounter = 0;
}
