// The sound system's entry points, with the least behaviour until sound is built: pausing only sets a
// flag, and the fades do nothing.
#include "sound/sound.h"

#include "sound/snd_driver.h"
#include "sound/snd_local.h"

bool snd_paused;

bool SND_PauseAllSounds()
{
    if (snd_paused)
        return true;
    snd_paused = true;
    return false;
}

void SND_UnpauseAllSounds()
{
    snd_paused = false;
}

void SND_FadeOut(int msec) {}

#ifdef BRANDVELL_TEST_HOOKS
SndAttenuationHooks snd_attenuationHooks;
void (*snd_playLocalSoundHook)(int localClientNum, const char* aliasName);
#endif

// Nothing plays yet, so every id plays nothing.
float SND_GetPlaybackAttenuation(int id)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (snd_attenuationHooks.get)
        return snd_attenuationHooks.get(id);
#endif
    return 0.0f;
}

void SND_SetPlaybackAttenuation(int id, float attenuation)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (snd_attenuationHooks.set)
        snd_attenuationHooks.set(id, attenuation);
#endif
}

void SND_SetPlaybackAttenuationRate(int id, float rate)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (snd_attenuationHooks.setRate)
        snd_attenuationHooks.setRate(id, rate);
#endif
}
