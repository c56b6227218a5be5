// What the client game asks of the sound system to start, pick and stop aliases on sound entities.
#pragma once

#include "sound/snd_data.h"
#include "sound/snd_ent_handle.h"
#include "sound/sound.h"

#include <cstdint>

struct SoundFile;

// A fixed-point field of an alias (the database's FixedFloat): the stored integer, read as that integer
// divided by Divisor.
template <typename T, int Divisor> struct SndFixed
{
    T raw = 0;

    float get() const { return (float)raw / (float)Divisor; }
};

enum snd_randomize_type_t
{
    SND_RANDOMIZE_INSTANCE = 0,
    SND_RANDOMIZE_ENTITY_VOLUME = 1,
    SND_RANDOMIZE_ENTITY_PITCH = 2,
    SND_RANDOMIZE_ENTITY_VARIANT = 4, // used as bits
};

// One playable variant of an alias list: its list's name and the subtitle shown while it plays, and what
// the channels read of it. Its stored form is 116 big-endian bytes (the database's field table).
struct snd_alias_t
{
    const char* aliasName;
    const char* subtitle;                     // null: none
    int aliasNameHash = 0;                    // never 0 for a loaded alias
    const char* secondaryAliasName = nullptr; // null: none
    const char* chainAliasName = nullptr;     // null: chains to nothing
    SoundFile* soundFile = nullptr;
    uint8_t sequence = 0; // on a list's first alias: the index of the last pick
    SndFixed<uint16_t, 32768> volMin{};
    SndFixed<uint16_t, 32768> volMax{};
    SndFixed<uint16_t, 4096> pitchMin{};
    SndFixed<uint16_t, 4096> pitchMax{};
    float distMin = 0.0f; // world units
    float distMax = 0.0f; // beyond it the alias is inaudible
    float distReverbMax = 0.0f;
    int flags = 0; // looping in bit 0, spatialised in bit 6, priority in 15-21, bus in 22-27
    SndFixed<uint8_t, 128> probability{};
    SndFixed<uint8_t, 128> slavePercentage{};
    SndFixed<uint8_t, 128> lfePercentage{};
    SndFixed<uint8_t, 128> centerPercentage{};
    SndFixed<uint8_t, 128> envelopPercentage{};
    SndFixed<uint8_t, 128> reverbSend{};
    SndFixed<uint8_t, 128> teamVolMod{};
    SndFixed<uint8_t, 128> occlusionLevel{};
    uint16_t startDelay = 0; // ms
    uint16_t moveTime = 0;   // travels distReverbMax / moveTime world units a second
    // Indices into the sound data's 32 curves and 32 speaker-map sets; a zone holding 32 or more is
    // refused.
    uint8_t volumeFalloffCurve = 0;
    uint8_t reverbFalloffCurve = 0;
    uint8_t volumeMinFalloffCurve = 0;
    uint8_t reverbMinFalloffCurve = 0;
    uint8_t speakerMap = 0;
    uint8_t limitCount = 0;
    uint8_t entityLimitCount = 0;
    SndFixed<uint16_t, 512> minPriority{};
    SndFixed<uint16_t, 512> maxPriority{};
    SndFixed<int16_t, 4> minPriorityThreshold{};
    SndFixed<int16_t, 4> maxPriorityThreshold{};
    snd_limit_type_t limitType = SND_LIMIT_NONE;
    snd_limit_type_t entityLimitType = SND_LIMIT_NONE;
    int randomizeType = SND_RANDOMIZE_INSTANCE; // snd_randomize_type_t bits
    SndFixed<int16_t, 4> envelopMin{};          // world units
    SndFixed<int16_t, 4> envelopMax{};
    SndFixed<int16_t, 4> cylInnerRadius{};
    SndFixed<int16_t, 4> cylOuterRadius{};
    SndFixed<uint16_t, 32768> cylOuterLevel{};
    SndFixed<int16_t, 16384> teamPitchMod{};
    SndFixed<int16_t, 32768> occlusionWetDry{};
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
// Plays an alias of that name at the local client's listener; the playback id, -1 when nothing plays.
int SND_PlayLocalSoundAliasByName(int localClientNum, const char* aliasName, snd_alias_system_t system);
// Queues an effect sound to play this frame.
void SND_AddPlayFXSoundAlias(const snd_alias_t* alias, SndEntHandle sndEnt, const float* origin);
void SND_StopSoundAliasOnEnt(SndEntHandle sndEnt, const char* aliasName);
void SND_StopSoundsOnEnt(SndEntHandle sndEnt);
// Looks up the water alias lists of players and of the local player.
void SND_InitWaterSounds();
