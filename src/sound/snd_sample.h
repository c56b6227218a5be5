// The driver's voice set-up of a loaded sample, which the stream start shares.
#pragma once

#include "sound/snd_driver.h"
#include "sound/snd_start.h"

// One voice for channel chan (0 or 1) of the sound, from startMsec on, at playbackRate samples a second;
// left STOPPED.
void InitADPCMVoice(DriverVoice* dv, WiiSound* sound, bool stereo, int chan, float initialVolume,
                    int playbackRate, int startMsec);
// Programs the voice of channel chan (0 or 1) to play from current, looping to loop when loopFlag is
// set, ending at end (nibble addresses), with the channel's decoder state; left STOPPED.
void ProgramADPCMVoice(DriverVoice* dv, const WiiSoundHeader& header, int chan, bool stereo, uint16_t type,
                       uint16_t loopFlag, uint32_t loop, uint32_t end, uint32_t current, float initialVolume,
                       int playbackRate);
// Attaches the 3-D articulation to a mono channel; a stereo one is left alone.
void InitSpatializedChannel(SND3DChannel* channel, bool stereo, float initialVolume, int playbackRate);
// The common start: the channel by the search, cleared by stopChannel, voices bound and programmed; the
// playback id or -1, the channel in pIndex on success.
int StartAliasSample(SndStartAliasInfo* startAliasInfo, int bus, int* pIndex,
                     int (*findFreeChannel)(SndStartAliasInfo*), void (*stopChannel)(int));
// An integer of a float that may lie outside int's range: the nearest end, 0 for a NaN.
int SND_TruncToInt(float v);
// The converter's 16.16 step of a playback rate at the DSP's output rate, held within its record.
uint32_t SND_ConverterRatio(int playbackRate);
