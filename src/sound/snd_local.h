// The sound system's one state record: 82 channels in three ranges (2-D 0..15, 3-D 16..71, streams
// 72..81), the two listeners, the buses with their volume groups, the environment effects, the pause
// state and the sound clock; and the queries every part of the sound system makes of it.
#pragma once

#include "core/dvar.h"
#include "core/q_shared.h"
#include "sound/snd_data.h"
#include "sound/snd_ent_handle.h"
#include "sound/snd_fader.h"
#include "sound/snd_play.h"
#include "sound/sound.h"

constexpr int SND_MAX_LISTENERS = 2;
constexpr int SND_BUS_VOL_GROUPS = 5;
constexpr int SND_ENVEFFECT_SLOTS = 3;
constexpr int SND_LENGTH_NOTIFY_MAX = 4;
constexpr float SND_SILENCE = 1.52879e-5f; // the one silence threshold of the sound system

// Alias flag bits.
constexpr int SND_ALIAS_FLAG_LOOPING = 0x1;
constexpr int SND_ALIAS_FLAG_MASTER = 0x2;
constexpr int SND_ALIAS_FLAG_SPATIALIZED = 0x40;
inline int SND_AliasFlagsType(int flags)
{
    return (flags >> 13) & 3;
}
inline int SND_AliasFlagsPriority(int flags)
{
    return (flags >> 15) & 127;
}
inline int SND_AliasFlagsBus(int flags)
{
    return (flags >> 22) & 63;
}

enum SndFileLoadingState
{
    SFLS_UNLOADED = 0,
    SFLS_LOADING = 1,
    SFLS_LOADED = 2,
};

struct SndFileSpecificChannelInfo
{
    SndFileLoadingState loadingState;
    int srcChannelCount; // 1 mono, 2 stereo
    int baserate;        // samples per second
    int endtime;         // sound time at which the sound ends
};

struct sndLengthNotifyInfo
{
    SndLengthId id[SND_LENGTH_NOTIFY_MAX];
    void* data[SND_LENGTH_NOTIFY_MAX];
    int count;
};

enum snd_entity_update
{
    SND_ENTITY_ALWAYS = 0,
    SND_ENTITY_ONCE = 1,
    SND_ENTITY_NEVER = 2,
};

struct snd_channel_info_t
{
    SndFileSpecificChannelInfo soundFileInfo;
    SndEntHandle sndEnt;
    snd_entity_update entity_update;
    int bus;
    int startDelay; // ms before the voices run
    int timeshift;
    float fraction;
    int startTime; // sound time at start plus the start delay
    int looptime;
    int totalMsec; // 0 until known; negative counts as unknown
    int playbackId;
    sndLengthNotifyInfo lengthNotifyInfo;
    snd_alias_t* alias0; // null while free
    snd_alias_t* alias1;
    int saveIndex0;
    int saveIndex1;
    // While the zones change: the names of the two aliases' lists, the channel's own copies (empty: none).
    char saveName0[SND_MAX_ALIAS_NAME];
    char saveName1[SND_MAX_ALIAS_NAME];
    float lerp;
    float offset[3];
    float position[3];
    float velocity[3];
    float orientation[3][3];
    float direction[3];
    float fluxVelocity[3];
    float baseDistance;
    float distanceAttenuation;
    float reverbAttenuation;
    float cylinderAttenuation;
    float volModSeed;
    float volModStart;
    float pitchModSeed;
    float globalPriority;
    snd_fader doppler;
    snd_fader fade;
    snd_fader script_fade;
    snd_fader script_pitch;
    snd_fader losOcclusion;
    int losHitCache;
    int closestListenerIndex;
    snd_alias_system_t system;
    float dryLevel;
    float wetLevel;
    snd_speaker_map pan;
    bool paused;
    bool timescale;
};

struct snd_listener
{
    orientation_t orient; // axis: forward, left, up
    int clientNum;
    bool active;
};

struct snd_amplifier
{
    snd_listener* listener;
    int minRadius;
    int maxRadius;
    float falloffExp;
    float minVol;
    float maxVol;
};

struct snd_bus_t
{
    const snd_bus_info_t* info;
    snd_fader scriptAttenuation;
};

struct snd_volume_info_t
{
    float volume;
    float goalvolume;
    float goalrate; // per ms
};

struct SndBusVolGroup
{
    snd_volume_info_t busVol[SND_MAX_DATA_BUSES];
    bool active;
};

struct snd_enveffect
{
    snd_reverb_patch_t* reverb;
    float drylevel;
    float drygoal;
    float dryrate;
    float wetlevel;
    float wetgoal;
    float wetrate;
    bool active;
};

struct snd_local_t
{
    bool Initialized2d; // the driver runs
    bool Initialized3d;
    bool paused;
    int playbackIdCounter;
    int pausetime;
    int cpu;
    snd_fader volume;
    SndBusVolGroup busVolGroups[SND_BUS_VOL_GROUPS];
    SndBusVolGroup* busVol;
    snd_fader slave;
    snd_enveffect envEffects[SND_ENVEFFECT_SLOTS];
    snd_enveffect* effect;
    bool pauseSettings[SND_MAX_DATA_BUSES];
    snd_listener listeners[SND_MAX_LISTENERS];
    int time; // ms, the system time at the last update
    int looptime;
    snd_amplifier amplifier;
    snd_bus_t buses[SND_MAX_DATA_BUSES];
    int voice_bus;
    snd_channel_info_t chaninfo[SND_MAX_CHANNELS];
    int channelAliasHash[SND_MAX_CHANNELS]; // 0 while free
    int max_2D_channels;
    int max_3D_channels;
    int max_stream_channels;
    snd_reverb_fader_t reverb_fader;
    snd_reverb_patch_t current_reverb_patch;
    snd_master_effect_t* masterEffect;
    snd_master_effect_t visionsetMasterEffect;
    SndDriverGlobals* global_constants;
    int inCinematic;
    int cinematicTimestamp;
    int cinematicUpdate;
    int forcePause;
    float globalAttenuation;
    bool pauseWhenSilent;
};

extern snd_local_t g_snd;

// A setting of the sound system, found once by name and read as its default until start-up registers it.
struct SndSetting
{
    DvarKeptLookup lookup;
    float fallback;

    float value()
    {
        const dvar_s* dvar = Dvar_FindVarKept(&lookup);
        return dvar ? dvar->current.value : fallback;
    }
    bool enabled()
    {
        const dvar_s* dvar = Dvar_FindVarKept(&lookup);
        return dvar ? Dvar_BoolValue(dvar) : fallback != 0.0f;
    }
};

int SND_Disabled();
bool SND_IsRestricted(int bus);
bool SND_IsBusPausable(int bus);
bool SND_HasFreeVoice(int bus);
int SND_GetPriority(const snd_alias_t* alias);
bool SND_IsAliasSpatialized(const snd_alias_t* alias);
bool SND_IsAliasPausable(const snd_alias_t* alias);
// Whether the entity is on the side local client 0 plays; the player's own entity is not.
bool Snd_IsOnSameTeam(int localClientNum, int entityNum);
// A channel below the stream range is busy while it carries an alias hash; a stream channel while the
// driver does not call it free.
bool SND_IsChannelBusy(int index);

int SND_ActiveListenerCount();
int SND_GetListenerIndexNearestToOrigin(const float* origin);
void SND_GetNearestListenerPosition(const float* origin, float* out);
void SND_DisconnectListener(int localClientNum);

// Playback ids: the serial number above the low 8 bits, the channel in them; -1 for none.
int SND_AcquirePlaybackId(int index, int);
int SND_SetPlaybackIdNotPlayed(int index);
// The channel carrying the id, or -1.
int SND_GetPlaybackChannel(int playbackId);
// Delivers the channel's pending length notifications with the length now known.
void SND_LengthNotify(int index, int totalMsec);
void DoLengthNotify(int totalMsec, void* data, SndLengthId id);
// Every field of the channel zero, and its alias hash.
void SND_ResetChannelInfo(int index);
