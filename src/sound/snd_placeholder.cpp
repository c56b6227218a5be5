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
