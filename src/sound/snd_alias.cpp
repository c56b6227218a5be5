// Alias lists by name, through a cache of 256 slots probed with a step of 17, and the pick of one variant.
#include "sound/snd_alias.h"

#include "cgame/cg_services.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "core/stream_file.h"
#include "database/database.h"
#include "sound/snd_play.h"
#include "sound/snd_sound_file.h"

#include <cstdio>
#include <cstring>

namespace
{
// Turns a sound name into its alias list, and a list into one variant to play. Com_FindSoundAlias
// searches com_list_cache along a path fixed by the name's hash and asks the asset database on a
// miss, storing only lists that were found. Com_PickSoundAliasFromList filters a list's variants,
// draws one and notes the drawn index in the list itself. The cache keeps plain pointers to lists,
// so Com_ResetListCache has to run when the zones that own them change.
constexpr int LIST_CACHE_SIZE = 256;
constexpr int LIST_CACHE_STEP = 17;
constexpr int LIST_CACHE_REPLACE_PROBES = 64;
constexpr int PICK_MAX_ALIASES = 64;
constexpr int PICK_MAX_DRAWS = 100;
constexpr int SND_FLAG_MATURE_ONLY = 0x200;
constexpr int SND_FLAG_NOT_MATURE = 0x400;

struct com_list_cache_entry
{
    int hash; // 0: empty
    unsigned int time;
    snd_alias_list_t* list;
};

com_list_cache_entry com_list_cache[LIST_CACHE_SIZE];
SndListCacheStats s_stats;

struct SoundAliasGlobals
{
    int randSeed;
};
SoundAliasGlobals g_sa;

// The step is odd and so shares no factor with 256: 256 probes visit each slot exactly once. From
// start 250 the path runs 250, 11, 28.
int ProbeSlot(int start, int probe)
{
    return (start + probe * LIST_CACHE_STEP) % LIST_CACHE_SIZE;
}

// The probe at which the path from start reaches slot 0: 241 is the inverse of the step 17 modulo 256.
int ProbeOfSlotZero(int start)
{
    // Start 239 gives 17 * 241 = 4097, which is 1 modulo 256, and one step from 239 does land on
    // 256, slot 0.
    return ((LIST_CACHE_SIZE - start) * 241) % LIST_CACHE_SIZE;
}
static_assert(LIST_CACHE_STEP * 241 % LIST_CACHE_SIZE == 1);

// Two names of one hash must not share a slot, so a hit needs the name as well.
bool SlotHolds(const com_list_cache_entry& entry, int hash, const char* name)
{
    return entry.hash == hash && entry.list && entry.list->aliasName &&
           !I_stricmp(entry.list->aliasName, name);
}
} // namespace

snd_alias_list_t* Com_FindSoundAliasNoCache(const char* name)
{
    XAssetHeader header = DB_FindXAssetHeader(ASSET_TYPE_SOUND, name, true, -1);
    // The find answers an unknown name with the default asset, so a header alone does not show
    // that the name exists.
    if (DB_IsXAssetDefault(ASSET_TYPE_SOUND, name))
        return nullptr;
    return header.sound;
}

snd_alias_list_t* Com_TryFindSoundAlias(const char* name)
{
    return Com_FindSoundAliasNoCache(name);
}

snd_alias_list_t* Com_FindSoundAliasNoErrors(const char* name)
{
    if (!DB_HasLoadedDefault(ASSET_TYPE_SOUND))
        return nullptr;
    return Com_FindSoundAliasNoCache(name);
}

snd_alias_list_t* Com_FindSoundAlias(const char* name)
{
    const int hash = static_cast<int>(DB_HashName(name));
    // The mask gives 0 to 255 even when the hash is negative as an int, where a remainder could
    // give a negative slot.
    const int start = hash & (LIST_CACHE_SIZE - 1);
    // A list is only ever stored in one of the first 64 slots of its name's path or in slot 0, the
    // replacement's first candidate; so the search of the whole path finds what these find, in the same
    // order: the path's first 64 slots, then slot 0 at its place further along the path.
    const int slotZeroProbe = ProbeOfSlotZero(start);
    for (int probe = 0; probe < LIST_CACHE_SIZE; ++probe)
    {
        if (probe >= LIST_CACHE_REPLACE_PROBES)
        {
            // From start 1 the path meets slot 0 at probe 15, already searched, so the loop ends;
            // from start 17 it meets it at probe 255, so the search jumps there once.
            if (slotZeroProbe < LIST_CACHE_REPLACE_PROBES)
                break;
            probe = slotZeroProbe;
        }
        com_list_cache_entry& entry = com_list_cache[ProbeSlot(start, probe)];
        if (!SlotHolds(entry, hash, name))
        {
            // This exit is needed: a continue here would raise probe and be sent back to slot 0,
            // without end for any slot 0 probe below 255.
            if (probe >= LIST_CACHE_REPLACE_PROBES)
                break;
            continue;
        }
        ++s_stats.hits;
        // collisions adds up probe numbers, not events: a hit at probe 3 adds 3.
        if (probe == 0)
            ++s_stats.firstHits;
        else
            s_stats.collisions += probe;
        // Each use takes a later stamp, so the entry with the smallest stamp is the one unused for
        // longest.
        entry.time = s_stats.time++;
        return entry.list;
    }

    ++s_stats.misses;
    // Slot 0 is the standing candidate even when it lies off the path, and loses its list when no
    // probed slot is empty or older.
    int victim = 0;
    for (int probe = 0; probe < LIST_CACHE_REPLACE_PROBES; ++probe)
    {
        const int slot = ProbeSlot(start, probe);
        if (!com_list_cache[slot].hash)
        {
            victim = slot;
            break;
        }
        if (com_list_cache[slot].time < com_list_cache[victim].time)
            victim = slot;
    }

    // Nothing is written until a list is found, so a missing name evicts no entry and goes to the
    // database again on the next call.
    snd_alias_list_t* list = Com_FindSoundAliasNoCache(name);
    if (!list)
        return nullptr;
    if (!com_list_cache[victim].hash)
        ++s_stats.inUse;
    com_list_cache[victim] = {hash, s_stats.time++, list};
    return list;
}

void Com_ResetListCache()
{
    memset(com_list_cache, 0, sizeof(com_list_cache));
    s_stats = {};
}

SndListCacheStats Com_GetListCacheStats()
{
    return s_stats;
}

// Walks the slots in plain order and leaves stamps and counters alone, so asking does not change
// which entry is replaced next.
int Com_FindListCacheSlot(const char* name)
{
    const int hash = static_cast<int>(DB_HashName(name));
    for (int slot = 0; slot < LIST_CACHE_SIZE; ++slot)
        if (SlotHolds(com_list_cache[slot], hash, name))
            return slot;
    return -1;
}

snd_alias_t* Com_PickSoundAliasFromList(snd_alias_list_t* aliasList, int objectId)
{
    COM_TRACE_CALL_ARGS("%s %d", aliasList && aliasList->aliasName ? aliasList->aliasName : "(null)",
                        objectId);
    if (!aliasList)
        return nullptr;
    if (aliasList->count <= 0)
    {
        Com_PrintWarning(CON_CHANNEL_SOUND, "Sound not loaded: \"%s\"\n", aliasList->aliasName);
        return nullptr;
    }

    const bool mature = CG_IsMature();
    snd_alias_t* selected[PICK_MAX_ALIASES];
    unsigned int count = 0;
    // Variants after the 64th are not considered, as selected has room for 64.
    const int walk = aliasList->count < PICK_MAX_ALIASES ? aliasList->count : PICK_MAX_ALIASES;
    for (int i = 0; i < walk; ++i)
    {
        snd_alias_t* alias = &aliasList->head[i];
        const int flags = alias->flags;
        // An alias with neither flag passes, and so does one with both, since one of the two tests
        // then holds for either setting.
        const bool allowed = !(flags & (SND_FLAG_MATURE_ONLY | SND_FLAG_NOT_MATURE)) ||
                             ((flags & SND_FLAG_MATURE_ONLY) && mature) ||
                             ((flags & SND_FLAG_NOT_MATURE) && !mature);
        if (allowed)
            selected[count++] = alias;
    }
    if (count == 0)
        return nullptr;
    // A lone candidate is returned without a random draw and without touching the stored sequence.
    if (count == 1)
        return selected[0];

    unsigned int index;
    // The first allowed variant decides the kind of draw for the whole list.
    if (selected[0]->randomizeType & SND_RANDOMIZE_ENTITY_VARIANT)
    {
        // Fixed per list and run without depending on where the zone put the list, so runs repeat.
        int seed = static_cast<int>(static_cast<uint32_t>(objectId) + DB_HashName(aliasList->aliasName));
        index = static_cast<unsigned int>(RandWithSeed(&seed)) % count;
    }
    else
    {
        // The remembered number counts among the allowed variants, not in the list, though it is
        // kept in head[0]. With two candidates a repeat is accepted, as redrawing would make them
        // alternate; with more, up to 99 redraws try to avoid it.
        const unsigned int last = aliasList->head[0].sequence;
        index = static_cast<unsigned int>(Q_rand()) % count;
        for (int draw = 1; count > 2 && index == last && draw < PICK_MAX_DRAWS; ++draw)
            index = static_cast<unsigned int>(Q_rand()) % count;
    }
    aliasList->head[0].sequence = static_cast<uint8_t>(index);
    return selected[index];
}

snd_alias_t* Com_PickSoundAlias(const char* aliasName, int seed)
{
    COM_TRACE_CALL_ARGS("%s %d", aliasName ? aliasName : "(null)", seed);
    snd_alias_list_t* list = Com_FindSoundAlias(aliasName);
    if (!list)
    {
        Com_Printf(CON_CHANNEL_SOUND, "Missing sound alias '%s'\n", aliasName);
        return nullptr;
    }
    return Com_PickSoundAliasFromList(list, seed);
}

bool Com_AliasNameRefersToSingleAlias(const char* name)
{
    const snd_alias_list_t* list = Com_FindSoundAlias(name);
    return list && list->count == 1;
}

int SND_GetAliasOffset(const snd_alias_t* alias)
{
    const snd_alias_list_t* list = Com_FindSoundAlias(alias->aliasName);
    if (!list)
        return 0;
    // The match is by address, so a copy of an alias gives 0, the same answer as the list's first
    // entry.
    for (int i = 0; i < list->count; ++i)
        if (&list->head[i] == alias)
            return i;
    return 0;
}

snd_alias_t* SND_GetAliasWithOffset(const char* name, int offset)
{
    snd_alias_list_t* list = Com_FindSoundAlias(name);
    if (!list || list->count <= 0)
        return nullptr;
    if (offset < 0 || offset >= list->count)
        return list->head;
    return &list->head[offset];
}

void StreamFileNameGetName(const WiiStreamFileName* name, char* buffer, int size)
{
    // A negative size would become a huge one in the cast to size_t below.
    if (size <= 0)
        return;
    snprintf(buffer, static_cast<size_t>(size), "%s\\%s", name->info.raw.dir, name->info.raw.name);
}

void Com_GetSoundFileName(const snd_alias_t* alias, char* buffer, int size)
{
    if (alias->soundFile->type == SAT_LOADED)
        I_strncpyz(buffer, alias->soundFile->u.loadSnd->name, size);
    else
        StreamFileNameGetName(&alias->soundFile->u.streamSnd.filename, buffer, size);
}

int Com_GetSoundAliasSeed()
{
    return g_sa.randSeed;
}

void Com_SetSoundAliasSeed(int seed)
{
    g_sa.randSeed = seed;
}
