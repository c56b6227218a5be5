// What the client game asks of the sound system to start, pick and stop aliases on sound entities.
#pragma once

#include "sound/snd_ent_handle.h"
#include "sound/sound.h"

#include <cstdint>

struct SoundFile;

// One playable variant of an alias list: its list's name and the subtitle shown while it plays, and what
// the channels read of it.
struct snd_alias_t
{
    const char* aliasName;
    const char* subtitle;    // null: none
    int aliasNameHash = 0;   // never 0 for a loaded alias
    int flags = 0;           // looping in bit 0, spatialised in bit 6, priority in 15-21, bus in 22-27
    uint16_t startDelay = 0; // ms
    SoundFile* soundFile = nullptr;
};

// The alias systems a sound is started in.
enum snd_alias_system_t
{
    SASYS_UI = 0,
    SASYS_CGAME = 1,
    SASYS_GAME = 2,
};

// One alias of the list (by mature content, seeded by entity for per-entity variants); null when none.
snd_alias_t* Com_PickSoundAliasFromList(snd_alias_list_t* aliasList, int objectId);
// One alias of the named list; null (with "Missing sound alias") when the name is unknown.
snd_alias_t* Com_PickSoundAlias(const char* aliasName, int seed);
// Each gives the playback id, -1 for a null alias.
int SND_PlaySoundAlias(const snd_alias_t* alias, SndEntHandle sndEnt, const float* origin, int timeshift,
                       snd_alias_system_t system);
int SND_PlaySoundAliasAsMaster(const snd_alias_t* alias, SndEntHandle sndEnt, const float* origin,
                               int timeshift, snd_alias_system_t system);
int SND_FadeInSoundAlias(const snd_alias_t* alias, SndEntHandle sndEnt, const float* origin, int timeshift,
                         int fadeTime, snd_alias_system_t system);
// Queues an effect sound to play this frame.
void SND_AddPlayFXSoundAlias(const snd_alias_t* alias, SndEntHandle sndEnt, const float* origin);
void SND_StopSoundAliasOnEnt(SndEntHandle sndEnt, const char* aliasName);
void SND_StopSoundsOnEnt(SndEntHandle sndEnt);
// Looks up the water alias lists of players and of the local player.
void SND_InitWaterSounds();
