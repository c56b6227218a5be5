// What a sound is attached to: the entity number from bit 2 up, the local client in bit 1 and the
// kill-camera flag in bit 0.
#pragma once

struct SndEntHandle
{
    unsigned int field;
};

inline SndEntHandle SND_MakeEntHandle(int localClientNum, int entityNum, bool killCam)
{
    return {(static_cast<unsigned int>(entityNum) << 2) |
            (static_cast<unsigned int>(localClientNum & 1) << 1) | (killCam ? 1u : 0u)};
}

// The entity number and the local client a handle names.
inline int SND_EntHandleEntityNum(SndEntHandle handle)
{
    return static_cast<int>(handle.field >> 2);
}
inline int SND_EntHandleLocalClient(SndEntHandle handle)
{
    return static_cast<int>((handle.field >> 1) & 1);
}

// Plays the alias of the name on the handle at the origin and sets its attenuation; -1 when no alias of
// that name exists.
int SND_SimplePlayNameVolume(const char* alias, SndEntHandle handle, const float* origin, float attenuation);
bool SND_IsPlaying(int id);
void SND_StopPlayback(int id);
// Fades the playing sound out over the milliseconds, after which its channel stops; 0 or less stops it now.
void SND_FadeOutPlayback(int id, int fadeMsec);

// The wading sounds of the local player and of other entities.
void SND_UpdateWaterPlayer(int localClientNum, SndEntHandle handle, float speed, const float* position,
                           float viewHeight, float waterHeight);
void SND_UpdateWaterEnt(int localClientNum, SndEntHandle handle, float speed, const float* position,
                        float viewHeight, float waterHeight);
