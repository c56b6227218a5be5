// Finding alias lists by name through a small cache, and naming an alias by its list and place in it.
#pragma once

#include "sound/sound.h"

struct snd_alias_t;
struct WiiStreamFileName;

// The list of that name straight from the asset database (waiting for loading); null when only the
// default asset answers.
snd_alias_list_t* Com_FindSoundAliasNoCache(const char* name);
// Null while the default sound asset is not loaded; else as the uncached lookup.
snd_alias_list_t* Com_FindSoundAliasNoErrors(const char* name);
// Empties the cache (it holds pointers into zones) and zeroes its counters.
void Com_ResetListCache();
// The alias's index in the list of its name; 0 when it is not found there.
int SND_GetAliasOffset(const snd_alias_t* alias);
// The alias at offset in the named list, the first when offset is outside it; null for a missing or
// empty list.
snd_alias_t* SND_GetAliasWithOffset(const char* name, int offset);
// The file name of the alias's sound, cut to size - 1 characters.
void Com_GetSoundFileName(const snd_alias_t* alias, char* buffer, int size);
void StreamFileNameGetName(const WiiStreamFileName* name, char* buffer, int size);
int Com_GetSoundAliasSeed();
void Com_SetSoundAliasSeed(int seed);
bool Com_AliasNameRefersToSingleAlias(const char* name);

// What the cache has done since its last reset; only the time stamp steers it.
struct SndListCacheStats
{
    unsigned int time;
    unsigned int hits;
    unsigned int misses;
    unsigned int firstHits;
    unsigned int collisions;
    unsigned int inUse;
};
SndListCacheStats Com_GetListCacheStats();
// The cache slot holding the list of that name, -1 when none does.
int Com_FindListCacheSlot(const char* name);
