// The client game's sounds: sound-entity handles, the rule that a sound is started once per screen update
// over the local clients, alias picks and starts with their subtitles, stops, the sound system's question
// of where a sound entity is, and the fixed sound media registered at a map's first snapshot.
#pragma once

#include "cgame/cg_event.h"              // the playback and stop entries the events call
#include "cgame/cg_frame.h"              // CG_ClearSoundPlaybackTracking
#include "cgame/cg_main.h"               // CG_RegisterSounds
#include "cgame/cg_main_services.h"      // CG_PlayAnimScriptSoundAlias
#include "cgame/cg_servercmd_services.h" // CG_PlayClientSoundAliasByName, CG_StopClientSoundAliasByName
#include "sound/snd_play.h"

struct PhysPreset;

constexpr int CG_SOUND_TRACKING_COUNT = 64;
constexpr int CG_FX_SOUND_ENTITY = 1022;

struct CgSoundPlaybackTrackingInfo
{
    int entitynum;
    float origin[3];
    const char* aliasname; // null: the entry is empty
    int wasInKillcam;
};
extern CgSoundPlaybackTrackingInfo cg_SoundPlaybackTracking[CG_SOUND_TRACKING_COUNT];

SndEntHandle CG_SoundEntHandle(int localClientNum, int entitynum);
bool CG_ShouldPlaySoundOnLocalClient(int localClientNum, int entitynum, const float* origin,
                                     const char* aliasname);

int CG_FadeInSoundAlias(int localClientNum, int entitynum, const float* origin, int fadeTime,
                        snd_alias_t* alias);
int CG_FadeInSoundAliasByName(int localClientNum, int entitynum, const float* origin, int fadeTime,
                              const char* aliasname);
#ifdef BRANDVELL_TEST_HOOKS
// Tests stand in for the sound system's alias tables and playback of a named fade-in.
extern int (*cg_fadeInSoundAliasByNameHook)(int localClientNum, int entitynum, const float* origin,
                                            int fadeTime, const char* aliasname);
#endif
void CG_AddFXSoundAlias(int localClientNum, const float* origin, snd_alias_list_t* aliasList);
void CG_StopSoundAlias(int localClientNum, int entitynum, snd_alias_list_t* aliasList);
void CG_StopSoundAliasByName(int localClientNum, int entitynum, const char* aliasname);

void CG_SubtitlePrint(int msec, const snd_alias_t* alias);
void CG_SubtitleSndLengthNotify(int msec, void* data);
void CG_ScriptNotifySndLengthNotify(int msec, void* data);

void CG_GetSoundEntityOrientation(SndEntHandle sndEnt, float* origin_out, float axis_out[3][3],
                                  float* velocity_out);

void CG_RegisterSurfaceTypeSounds(const char* pszType, snd_alias_list_t** sound);
void CG_RegisterPhysicsSounds();
void CG_AddAudioPhysicsClass(PhysPreset* physPreset, char classes[][64], int* nclasses);
// The index into physCollisionSound of a physics preset's sound class; 0 for a preset not registered.
int CG_GetPhysPresetSoundClass(const PhysPreset* physPreset);
