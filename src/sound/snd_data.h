// The sound data asset's records: reverb patches, buses, curves, speaker-map sets and master effects,
// held in the one driver-globals asset the sound system fetches at start-up.
#pragma once

constexpr int SND_MAX_REVERB_PATCHES = 64;
constexpr int SND_MAX_DATA_BUSES = 64;
constexpr int SND_MAX_CURVES = 32;
constexpr int SND_MAX_CURVE_POINTS = 8;
constexpr int SND_MAX_SPEAKER_MAP_SETS = 32;
constexpr int SND_MAX_MASTER_EFFECTS = 16;
constexpr int SND_NAME_CHARS = 32;

struct snd_reverb_patch_t
{
    char name[SND_NAME_CHARS];
    float room; // hundredths of a decibel; -10000 is silence
    float roomHF;
    float roomRolloffFactor;
    float decayTime; // seconds
    float decayHFRatio;
    float reflections;
    float reflectionsDelay; // seconds
    float reverb;
    float reverbDelay; // seconds
    float diffusion;   // percent
    float density;     // percent
    float HFReference; // hertz
};

struct snd_master_effect_t
{
    char name[SND_NAME_CHARS];
    float masterRingmod;
    float reverbRingmod;
    float masterLPRatio;
    float masterLPDB;
    float masterHPRatio;
    float masterHPDB;
};

enum snd_limit_type_t
{
    SND_LIMIT_NONE = 0,
    SND_LIMIT_OLDEST = 1,
    SND_LIMIT_REJECT = 2,
    SND_LIMIT_PRIORITY = 3, // alias and entity limits only
    SND_LIMIT_SOFTEST = 4,  // bus voice limits only
    SND_LIMIT_COUNT = 5,
};

enum snd_category_t
{
    SND_CATEGORY_SFX = 0,
    SND_CATEGORY_MUSIC = 1,
    SND_CATEGORY_VOICE = 2,
};

struct snd_bus_info_t
{
    char name[SND_NAME_CHARS];
    float volumeMod;
    int maxVoices;
    int restricted;
    int pausable;
    int stopOnDeath;
    snd_limit_type_t voiceLimitType;
    snd_category_t category;
    int isMusic; // the source tables' column, kept; nothing reads it
};

struct snd_curve_t
{
    char name[SND_NAME_CHARS];
    int pointCount; // 1..8
    float points[SND_MAX_CURVE_POINTS][2]; // (x, y) in rising x
};

struct snd_speaker_map
{
    int input_channel_count;
    int output_channel_count;
    float volumes[16]; // input i to output o at i * output_channel_count + o
};

struct snd_speaker_map_set
{
    char name[SND_NAME_CHARS];
    snd_speaker_map channelMaps[4];
};

struct SndDriverGlobals
{
    const char* name;
    snd_reverb_patch_t reverbPatches[SND_MAX_REVERB_PATCHES];
    snd_bus_info_t buses[SND_MAX_DATA_BUSES];
    snd_curve_t curves[SND_MAX_CURVES];
    snd_speaker_map_set speakerMaps[SND_MAX_SPEAKER_MAP_SETS];
    snd_master_effect_t masterEffects[SND_MAX_MASTER_EFFECTS];
};
