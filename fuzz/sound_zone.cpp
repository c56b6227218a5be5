// A writer-made zone of a sound alias list (a loaded sound with its header and ADPCM data, a primed
// stream, secondary and chain names) and the sound data, its inflated content spoiled by the input: the
// loader and its checks must refuse or accept without reading outside a record, and an accepted zone is
// read the way the sound system reads it: the curves and speaker maps by the aliases' indices, the
// sample's data over its channels' addresses, the prime data over its size.
#include "core/com_print.h"
#include "database/db_fields.h"
#include "database/db_local.h"
#include "fuzz/fuzz_spoiled_zone.h"
#include "sound/snd_data.h"
#include "sound/snd_play.h"
#include "sound/snd_sound_file.h"
#include "tools/ff_writer.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct BaseAssets
{
    alignas(32) uint8_t adpcm[128] = {};
    uint8_t prime[16] = {};
    LoadedSound loaded{};
    SoundFile loadedFile{};
    PrimedSound primed{};
    SoundFile streamFile{};
    snd_alias_t aliases[2]{};
    snd_alias_list_t list{};
    std::unique_ptr<SndDriverGlobals> globals = std::make_unique<SndDriverGlobals>();
};

std::vector<uint8_t> BaseContent(BaseAssets* a)
{
    for (int i = 0; i < 128; ++i)
        a->adpcm[i] = (uint8_t)(i * 7);
    a->loaded.name = "fuzz_tone";
    WiiSoundHeader& h = a->loaded.sound.header;
    // Stereo: each channel's 64 bytes hold 8 frames of 14 samples.
    h.size = 128;
    h.flags = WII_SOUND_FLAG_STEREO | WII_SOUND_FLAG_LOOPED;
    h.numSamples = 112;
    h.sampleRate = 32000;
    for (WiiSoundChannel& c : h.channel)
    {
        c.sa = 2;
        c.ea = 127;
        c.eaFinal = 127;
        c.adpcm.a[0] = 0x0800;
    }
    a->loaded.sound.data = a->adpcm;
    a->loadedFile.type = SAT_LOADED;
    a->loadedFile.exists = 1;
    a->loadedFile.u.loadSnd = &a->loaded;
    a->primed.buffer = a->prime;
    a->primed.size = sizeof(a->prime);
    a->streamFile.type = SAT_PRIMED;
    a->streamFile.exists = 1;
    a->streamFile.u.streamSnd.filename.info.raw.dir = "music";
    a->streamFile.u.streamSnd.filename.info.raw.name = "hum";
    a->streamFile.u.streamSnd.primeSnd = &a->primed;
    for (snd_alias_t& s : a->aliases)
    {
        s.aliasName = "fuzz_shot";
        s.aliasNameHash = 0x2345;
        s.volMax.raw = 0x8000;
        s.pitchMax.raw = 0x1000;
        s.distMax = 2000.0f;
        s.volumeFalloffCurve = 1;
        s.speakerMap = 2;
    }
    a->aliases[0].secondaryAliasName = "fuzz_tail";
    a->aliases[0].soundFile = &a->loadedFile;
    a->aliases[1].chainAliasName = "fuzz_next";
    a->aliases[1].soundFile = &a->streamFile;
    a->list.aliasName = "fuzz_shot";
    a->list.head = a->aliases;
    a->list.count = 2;
    SndDriverGlobals& g = *a->globals;
    g.name = "singleton";
    std::strcpy(g.buses[0].name, "voice");
    for (snd_curve_t& c : g.curves)
    {
        c.pointCount = 2;
        c.points[1][0] = 1.0f;
    }
    g.speakerMaps[2].channelMaps[1].input_channel_count = 2;
    g.speakerMaps[2].channelMaps[1].output_channel_count = 2;

    FFZone zone;
    zone.assets = {{ASSET_TYPE_SOUND, {.sound = &a->list}},
                   {ASSET_TYPE_SNDDRIVER_GLOBALS, {.sndDriverGlobals = a->globals.get()}}};
    return FF_WriteInflated(zone);
}

// The zone's own asset of that name, or null (a spoiled name leaves none).
XAssetHeader ZoneAsset(XAssetType type, const char* name)
{
    XAssetEntry* entry = DB_FindXAssetEntry(type, name);
    return entry && entry->zoneIndex ? entry->asset.header : XAssetHeader{};
}

volatile unsigned g_sink;

unsigned UseLoadedSound(const LoadedSound* s)
{
    const WiiSoundHeader& h = s->sound.header;
    const uint32_t channels = (h.flags & WII_SOUND_FLAG_STEREO) ? 2 : 1;
    unsigned sum = 1000000u / h.sampleRate;
    for (uint32_t c = 0; c < channels; ++c)
    {
        const uint8_t* data = s->sound.data + c * (h.size / channels);
        for (uint32_t n = h.channel[c].sa; n <= h.channel[c].ea; n += 2)
            sum += data[n / 2];
    }
    return sum;
}

void UseSounds()
{
    const SndDriverGlobals* g = ZoneAsset(ASSET_TYPE_SNDDRIVER_GLOBALS, "singleton").sndDriverGlobals;
    const snd_alias_list_t* list = ZoneAsset(ASSET_TYPE_SOUND, "fuzz_shot").sound;
    unsigned sum = 0;
    if (g)
        for (const snd_curve_t& c : g->curves)
            for (int i = 0; i < c.pointCount; ++i)
            {
                // The stored bits: a curve point may hold any float, out of any integer's range.
                uint32_t bits;
                memcpy(&bits, &c.points[i][1], sizeof(bits));
                sum += bits;
            }
    for (int i = 0; list && list->head && i < list->count; ++i)
    {
        const snd_alias_t& a = list->head[i];
        sum += (unsigned)strlen(a.aliasName ? a.aliasName : "");
        if (g)
            sum += (unsigned)g->curves[a.volumeFalloffCurve].pointCount +
                   (unsigned)g->curves[a.reverbFalloffCurve].pointCount +
                   (unsigned)g->curves[a.volumeMinFalloffCurve].pointCount +
                   (unsigned)g->curves[a.reverbMinFalloffCurve].pointCount +
                   (unsigned)g->speakerMaps[a.speakerMap].channelMaps[0].input_channel_count;
        const SoundFile* f = a.soundFile;
        if (!f)
            continue;
        if (f->type == SAT_LOADED && f->u.loadSnd)
            sum += UseLoadedSound(f->u.loadSnd);
        if ((f->type == SAT_STREAMED || f->type == SAT_PRIMED) && f->u.streamSnd.primeSnd)
        {
            const PrimedSound* p = f->u.streamSnd.primeSnd;
            for (uint32_t k = 0; p->buffer && k < p->size; ++k)
                sum += p->buffer[k];
        }
    }
    g_sink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BaseAssets assets;
    static FuzzSpoiledZone zone([] { return BaseContent(&assets); });
    if (zone.Load(data, size))
        UseSounds();
    return 0;
}
