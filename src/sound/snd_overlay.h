// The sound system's debugging view of its channels, for the client game's sound overlay.
#pragma once

enum snd_overlay_type_t
{
    SND_OVERLAY_NONE = 0,
    SND_OVERLAY_3D = 1,
    SND_OVERLAY_STREAM = 2,
    SND_OVERLAY_2D = 3,
};

// One channel; an empty sample name marks an inactive channel.
struct snd_overlay_info_t
{
    char pszSampleName[128];
    char aliasName[64];
    int channel;
    float fGlobalPriority;
    float fBaseVolume;
    float fCurVolume;
    float fLosOcclusion;
    float fDry;
    float fWet;
    float fDistance;
    float fPitch;
    int iEntity;
};

// Fills at most maxcount records of the channels of that kind (their channels in order); their count, 0
// before the sound system starts or for a kind that is none of the three.
int SND_GetSoundOverlay(snd_overlay_type_t type, snd_overlay_info_t* info, int maxcount);
// The name of the reverb patch in use.
const char* Snd_GetCurrentReverb();
