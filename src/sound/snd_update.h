// The per-frame sound update: the channel pass with the ducking of slave sounds, the physics impact
// sounds queued for the next update, and the steps of the frame that other parts of the sound system
// provide.
#pragma once

#include "sound/sound.h"

struct snd_volume_info_t;

constexpr int SND_MAX_PHYSICS_SOUNDS = 56;
constexpr int SND_WORLD_ENTITY = 1022;

struct snd_physics_info
{
    snd_alias_list_t* aliasList;
    float org[3]; // world position
};

// Filled inside critical section 22, at most SND_MAX_PHYSICS_SOUNDS between two updates; each update
// plays and empties it.
struct snd_physics
{
    snd_physics_info info[SND_MAX_PHYSICS_SOUNDS];
    int count;
};

extern snd_physics g_sndPhysics;

// frametime in ms; fdt in seconds.
void SND_UpdateAllChannels(int frametime);
void SND_UpdateDriverChannel(int index, int frametime);
void SND_UpdateSlaveLerp(float fdt);
void SND_UpdatePhysics();

// The frame's other steps, in the order the update runs them.
void SND_UpdatePause();
void SND_UpdateMasterVolumes(int frametime);
void SND_UpdateRoomEffects(int frametime);
void SND_UpdateWater(float dt);
void Snd_WhizbyUpdate(float dt);
void Snd_UpdateAutoSim();
void SND_UpdateReverbs();
// Stops the channel; when its alias names a chain alias, that one starts where the channel was.
void SND_StopChannelAndPlayChainAlias(int chanId);
// One step of a bus volume toward its goal by msec; it stops at the goal.
void SND_UpdateVolume(snd_volume_info_t* v, int msec);
