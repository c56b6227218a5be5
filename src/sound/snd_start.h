// A request to start a sound, from the play request through the driver's start of a loaded sample or a
// stream to the channel search and the channel start: built on the caller's stack, passed by pointer.
#pragma once

#include "sound/snd_local.h"

// Filled by every caller as not valid; no step of a start reads it.
struct snd_occlusion_start_cache
{
    float position[3];
    float value;
    bool valid;
};

struct SndStartAliasInfo
{
    const snd_alias_t* alias0; // the variant already picked
    const snd_alias_t* alias1; // the second of a blended pair; alias0 again for a plain request
    float lerp;                // 0: all alias0
    SndEntHandle sndEnt;
    float org[3];
    float dir[3]; // a shot's direction; zero when the caller gives none
    float volModStart;
    int timeshift;  // ms into the sound
    float fraction; // of the sound's length
    float fadetime; // ms
    int startDelay; // ms before the voices run, with the travel time of sound
    snd_occlusion_start_cache* ocache;
    bool master;
    bool timescale;
    snd_alias_system_t system;
};

// The play request's body; pChannel (may be null) receives the channel used or -1; direction may be null.
int SND_PlaySoundAlias_Internal(const snd_alias_t* alias0, const snd_alias_t* alias1, float lerp,
                                float volumeScale, SndEntHandle sndEnt, const float* org, int* pChannel,
                                int timeshift, int fadeTime, bool treatAsMaster, bool useTimescale,
                                snd_alias_system_t system, const float* direction,
                                snd_occlusion_start_cache* ocache);
// 0 when the secondary chain loops back to alias0.
int Snd_CheckValidSecondary(const snd_alias_t* alias0, const snd_alias_t* secondary);
void SND_GetPlayingInfo(int aliasNameHash, int* count, int* oldest, int* leastImportant, SndEntHandle sndEnt,
                        bool onEntity);
// 1 when the new sound may play.
int SND_Limit(const char* aliasName, int aliasNameHash, snd_limit_type_t limitType, int limitCount,
              SndEntHandle sndEnt, bool onEntity, float priority);
// Each the playback id or -1; pChannel receives the channel chosen (-1 when none).
int SND_StartAliasSample(SndStartAliasInfo* info, int* pChannel);
int SND_StartAliasStream(SndStartAliasInfo* info, int* pChannel);
// Stops every busy channel of the entity on the bus.
void SND_StopEntityChannel(SndEntHandle sndEnt, int bus);
int SND_FindPlaybackId(SndEntHandle sndEnt, const char* aliasName);
// aliasName null: every alias of the entity.
void StopSoundAliasesOnEnt(SndEntHandle sndEnt, const char* aliasName);
int SND_PlayLocalSoundAlias(int localClientNum, const snd_alias_t* alias, snd_alias_system_t system);

// The channel search: a channel of the range (0..15, 16..71, 72..81), already stopped when it was stolen;
// -1 when none may be had.
int SND_FindFree2DChannel(SndStartAliasInfo* info);
int SND_FindFree3DChannel(SndStartAliasInfo* info);
int SND_FindFreeStreamChannel(SndStartAliasInfo* info);
// A channel of [first, first + count) or -1; the first two stop the channel they give, the third does not.
int SND_ReplaceMaxedVoiceBus(SndStartAliasInfo* info, int bus, int first, int count);
int SND_ReplaceEntityBus(SndStartAliasInfo* info, int bus, int first, int count);
int SND_ReplaceQuietestLowerPriorityChannel(SndStartAliasInfo* info, int bus, int first, int count);
void Snd_GetLowest3DPriority(float* priority, int* channel);
// The channel start: every field of the channel from the request.
void SND_SetChannelStartInfo(int index, SndStartAliasInfo* info);
void SND_SetChannelStartSeeds(const snd_alias_t* alias, snd_channel_info_t* chan);
void SND_SetChannelStartFades(float fadetime, snd_channel_info_t* chan);
void SND_SetChannelStartFlux(snd_channel_info_t* chan, float* listenerOrigin);
// The driver's report of the bound sound file.
void SND_SetSoundFileChannelInfo(int index, int srcChannelCount, int baserate, int msecToEnd, int startMsec,
                                 SndFileLoadingState state);

// The driver's start of a loaded sample: the playback id or -1; pChannel is written only when the voices
// started at once.
int SND_StartAlias2DSample(SndStartAliasInfo* startAliasInfo, int* pChannel);
int SND_StartAlias3DSample(SndStartAliasInfo* startAliasInfo, int* pChannel);
// The driver's start of a stream on a channel the search chose: the playback id or -1.
int SND_StartAliasStreamOnChannel(SndStartAliasInfo* info, int channel);

// The per-frame channel update of the driver: frametime in ms.
void SND_Update2DChannel(int index, int frametime);
void SND_Update3DChannel(int index, int frametime);
void SND_UpdateStreamChannel(int index, int frametime);
void SND_Set3DPosition(int index, const float* origin);
void SpatializeChannel(int index);
