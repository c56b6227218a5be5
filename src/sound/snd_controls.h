// Steering a playing sound by its playback id or channel, the listeners' positions, and the channels'
// debugging records by range.
#pragma once

#include "sound/snd_overlay.h"

struct snd_channel_info_t;

// Moves the sound: one that never follows its entity is set there; one that follows keeps the point in
// its entity's own axes, so it goes on following at the new relative place.
void SND_SetPlaybackPosition(int playbackId, const float* position);
void SND_SetChannelPosition(snd_channel_info_t* chaninfo, const float* position);
// The origin of listener 0 or 1.
void SND_GetListenerPosition(int listener, float* position);

// Records of the first channels of each range, at most maxcount (and at most the range's count); their
// number.
int SND_GetSoundOverlay2D(snd_overlay_info_t* info, int maxcount);
int SND_GetSoundOverlay3D(snd_overlay_info_t* info, int maxcount);
int SND_GetSoundOverlayStream(snd_overlay_info_t* info, int maxcount);
