// The per-channel levels: the update that advances a channel's faders and derives its distance, falloff,
// priority, pan, dry and wet levels, and the level, pitch, omni and occlusion queries the driver and the
// overlay make of a channel.
#pragma once

#include "sound/snd_local.h"

// Selects the factors of a level; every caller here passes SND_ATTENUATION_ALL.
enum snd_attenuation_factor_t
{
    SND_ATTENUATION_ALIAS = 0x1,
    SND_ATTENUATION_START = 0x2,
    SND_ATTENUATION_BUS = 0x4,
    SND_ATTENUATION_DISTANCE = 0x8,
    SND_ATTENUATION_CYLINDER = 0x10,
    SND_ATTENUATION_FADE = 0x20,
    SND_ATTENUATION_GLOBAL = 0x40,
    SND_ATTENUATION_SLAVE = 0x80,
    SND_ATTENUATION_SCRIPT = 0x100,
    SND_ATTENUATION_LOS = 0x200,
    SND_ATTENUATION_TEAM = 0x400,
    SND_ATTENUATION_WETDRY = 0x800,
    SND_ATTENUATION_MENU = 0x1000,
    SND_ATTENUATION_PAD = 0x2000,
    SND_ATTENUATION_ALL = 0xFFFF,
};

constexpr int SND_ALIAS_FLAG_DISTANCE_LPF = 0x100;
constexpr int SND_ALIAS_FLAG_DOPPLER = 0x800;
constexpr int SND_ALIAS_FLAG_IS_BIG = 0x1000;
constexpr float SND_SPEED_OF_SOUND = 13397.244f; // world units a second

// dt in seconds: 0 at a channel's start, else the frame's clamped time. A channel without an alias is
// left alone.
void SND_UpdateChannel(snd_channel_info_t* chaninfo, float dt);
// Both clamped to 0..1.
float SND_GetDryLevel(const snd_channel_info_t* chaninfo, snd_attenuation_factor_t flags);
float SND_GetWetLevel(const snd_channel_info_t* chaninfo, snd_attenuation_factor_t flags);
// The playback rate factor (1: as recorded); not clamped.
float SND_GetPitch(const snd_channel_info_t* chaninfo);
float SND_GetDistance(const snd_channel_info_t* chaninfo);
// In dB, 0 or below; changes nothing.
float SND_GetOcclusionLevel(const snd_channel_info_t* channel);
float Snd_DistanceCurveEval(const snd_curve_t* minCurve, const snd_curve_t* curve, float minDist,
                            float maxDist, float distance);
// dir is a unit vector; the outer radius is the width of the ramp beyond the inner radius.
float SND_CylinderAttenuation(const float* origin, const float* dir, const float* listener, float minLevel,
                              float innerRadius, float outerRadius);
// The share of the sound heard from no direction, 0..1.
float SND_GetOmni(const snd_channel_info_t* chaninfo);
// The line-of-sight occlusion hooks; nothing sets an occlusion goal in this system.
void SND_LosOcclusionInit();
void SND_LosOcclusionFini();
void SND_LosOcclusionUpdate();

// Of the channel start, the play request and the water sounds, which the levels call.
void SND_UpdatePosition(snd_channel_info_t* chan, const float* startPosition);
float Snd_GetGlobalPriorityVolume(const snd_alias_t* alias, const float* org);
float Snd_GetGlobalPriority(const snd_alias_t* alias, float volume);
// The depth of the local client's eye below the water surface; 0 or less when not under water.
float Snd_ClientUnderWater(int localClientNum);
