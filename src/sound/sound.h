// The sound system's entry points that the engine core reaches.
#pragma once

#include <cstdint>

void SND_Init();
void SND_ErrorCleanup();

// Pausing, fading and updating around the system error screens and the home-button menu.
int SND_PauseAllSounds(); // 1 when sound was already paused and nothing was done, else 0
void SND_UnpauseAllSounds();
void SND_FadeOut();
void SND_FadeIn();
// A movie starts (a volume above 0 puts the sound in its movie state) and ends.
void SND_NotifyCinematicStart(float volume);
void SND_NotifyCinematicEnd();
// Bits of what a stop of every sound keeps; the music and ambient bits change nothing.
enum snd_stopsounds_arg_t
{
    SND_STOP_ALL = 0,
    SND_KEEP_REVERB = 1,
    SND_KEEP_MUSIC = 2,
    SND_KEEP_AMBIENT = 4,
    SND_KEEP_MUSIC_AND_AMBIENT = 6,
    SND_STOP_STREAMED = 8,
    SND_KEEP_BUS_VOLUMES = 16,
};
void SND_StopSounds(snd_stopsounds_arg_t which);
// What a hardware voice plays, for the host's record of voice starts: the first alias of the channel that
// holds it and its sound's length in samples at their rate (0 when not known); false when no channel
// holds the voice. Safe inside the audio frame.
bool SND_DescribeVoice(int voiceIndex, const char** aliasName, uint32_t* samples, uint32_t* rate);
void SND_InitFXSounds();
void SND_MapRestart();
void SND_PlayFXSounds();
void SND_UpdateLoopingSounds();
void SND_Update();
void SND_Shutdown();

// The channels' three ranges: 2-D 0..15, 3-D 16..71, streams 72..81.
constexpr int SND_MAX_2D_CHANNELS = 16;
constexpr int SND_MAX_3D_CHANNELS = 56;
constexpr int SND_MAX_STREAM_CHANNELS = 10;
constexpr int SND_FIRST_3D_CHANNEL = SND_MAX_2D_CHANNELS;
constexpr int SND_FIRST_STREAM_CHANNEL = SND_FIRST_3D_CHANNEL + SND_MAX_3D_CHANNELS;
constexpr int SND_MAX_CHANNELS = SND_FIRST_STREAM_CHANNEL + SND_MAX_STREAM_CHANNELS;
constexpr int SND_HIGHWATER_BUSY_CHANNELS = 8; // the telemetry mark of busy channels

// What the sound system did over a run, summed up in a line when a headless run ends; kept across levels.
struct sndRunCounts_t
{
    int voicesStolen;  // playing sounds stopped to give their channel to a new one
    int streamRefills; // halves of a stream's ring asked for again while its voices play the other half
    // The most channels busy at one update. The telemetry's mark of busy channels starts again at every
    // level's end; this one keeps the run's.
    int busyChannelsHighWater;
};

extern sndRunCounts_t snd_runCounts;

struct snd_alias_t;
// The longest alias or alias list name a zone may hold, with its terminator.
constexpr int SND_MAX_ALIAS_NAME = 64;
// A named list of sound aliases, the asset of type ASSET_TYPE_SOUND; its variants carry its name.
struct snd_alias_list_t
{
    const char* aliasName;
    snd_alias_t* head; // the first of count consecutive aliases
    int count;
};
// The sound alias list of that name, or null when there is none.
snd_alias_list_t* Com_FindSoundAlias(const char* name);
// The same without loading a default: null when only the default exists.
snd_alias_list_t* Com_TryFindSoundAlias(const char* name);

constexpr int SND_MAX_BUSES = 64;
// The sound buses: how many there are and the name of each.
int SND_GetBusCount();
const char* SND_GetBusName(int bus);

// The listener of a local client is active from its first placement until sound shuts down.
void SND_SetListener(int localClientNum, int clientNum, const float* origin, const float axis[3][3]);
bool SND_AnyActiveListeners();
// A playing sound's attenuation (0..1; 0 for an id that plays nothing), the value it moves towards and how
// fast (rate 0: the next value is taken at once).
float SND_GetPlaybackAttenuation(int id);
void SND_SetPlaybackAttenuation(int id, float attenuation);
void SND_SetPlaybackAttenuationRate(int id, float rate);

// What the server's sound commands set: reverb, bus volumes, fades, length notifies and amplify.
enum SndLengthId
{
    SndLengthNotify_Script = 0,
    SndLengthNotify_Subtitle = 1,
    SndLengthNotifyCount = 2,
};
void SND_SetEnvironmentEffects(int priority, const char* roomstring, float drylevel, float wetlevel,
                               int fademsec);
void SND_DeactivateEnvironmentEffects(int priority, int fademsec);
void SND_SetBusVolumes(int priority, const float* busVolumes, int fademsec);
void SND_DeactivateBusVolumes(int priority, int fademsec);
// The length of a playing sound whose length is known; false (msec 0) when it is not.
bool SND_GetKnownLength(int playbackId, int* msec);
// Delivers the length at once when it is known (or the sound loops), else when it becomes known; false
// when no channel carries the id.
bool SND_AddLengthNotify(int playbackId, void* lengthNotifyData, SndLengthId id);
// The amplifier's listener placed at origin; of the rest only maxRadius (world units) is heard.
void SND_Amplify(const float* origin, int minRadius, int maxRadius, float minVol, float maxVol,
                 float falloffExp);
void SND_StopAmplify();
void SND_ResetPauseSettingsToDefaults();
