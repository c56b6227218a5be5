// Panning and speaker maps: the six speaker configurations, angles and arcs, the mono, stereo and
// circle pan laws, the 3-D panner, and speaker maps with their sets in the sound data.
#pragma once

#include "sound/snd_data.h"

enum snd_speaker_flag
{
    SND_SPEAKER_FLAG_LEFT = 0x1,
    SND_SPEAKER_FLAG_RIGHT = 0x2,
    SND_SPEAKER_FLAG_CENTER = 0x4,
    SND_SPEAKER_FLAG_LFE = 0x8,
    SND_SPEAKER_FLAG_LEFT_SURROUND = 0x10,
    SND_SPEAKER_FLAG_RIGHT_SURROUND = 0x20,
    SND_SPEAKER_FLAG_LEFT_REAR_SURROUND = 0x40,
    SND_SPEAKER_FLAG_RIGHT_REAR_SURROUND = 0x80,
};

struct snd_speaker_angle
{
    snd_speaker_flag speaker;
    float angle; // radians, counter-clockwise from ahead
};

struct snd_speaker_config
{
    const char* name;
    unsigned int outputFormat;
    unsigned int speakerCount;
    unsigned int speakerMapCount;
    unsigned int angleCount;
    snd_speaker_angle angles[8];
};

unsigned int Snd_GetSpeakerConfigCount();
const snd_speaker_config* Snd_GetSpeakerConfig(unsigned int index);
unsigned int Snd_GetMixChannelCount(unsigned int index);
unsigned int Snd_GetMapChannelCount(unsigned int index);
// The configuration in use (the latched speaker setting); Stereo until start-up sets it.
void Snd_SetCurrentSpeakerConfig(unsigned int index);
unsigned int Snd_GetCurrentSpeakerConfig();

float Snd_NormalizeAngle(float angle);
bool Snd_AngleInInterval(float angle, float left, float right);
// 1 for every direction: the plain equal-power stereo law.
float Snd_PanMono(float angle);
void Snd_PanStereo(float angle, float boost, float* left, float* right);
void Snd_Pan(unsigned int speakerCount, const float* angles, float toSound, float* levels);
void Snd_Pan3d(const snd_speaker_config* config, const float* origin, const float* axis, const float* listener,
               float centerSend, float lfeSend, float aliasOmni, snd_speaker_map* pan);

int Snd_SpeakerMapGetIndex(const snd_speaker_map* map, int input, int output);
float Snd_SpeakerMapGetVolume(const snd_speaker_map* map, int input, int output);
void Snd_SpeakerMapSetVolume(snd_speaker_map* map, int input, int output, float volume);
void Snd_SpeakerMapZero(snd_speaker_map* map);
void Snd_SpeakerMapConvert(const snd_speaker_map* input, snd_speaker_map* output, int outputChannelCount);
snd_speaker_map* Snd_SpeakerMapSetGetMap(snd_speaker_map_set* set, int inputCount, int outputCount);
bool Snd_SpeakerMapSetIsDefault(const snd_speaker_map_set* set);
// Null when no sound data is loaded (there is no set to give).
snd_speaker_map_set* SND_GetSpeakerMapByName(const char* name);
snd_speaker_map_set* SND_GetSpeakerMapByIndex(int index);
snd_speaker_map* SND_GetSpeakerMap(unsigned int index, unsigned int sourceChannelCount);
