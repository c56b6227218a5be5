// The amplifier: a second listener a level script places in the world. Of what it stores only the
// listener and maxRadius are heard (the nearest-listener search ignores it beyond maxRadius).
#include "sound/snd_local.h"
#include "sound/sound.h"

#include <cstring>

void SND_Amplify(const float* origin, int minRadius, int maxRadius, float minVol, float maxVol,
                 float falloffExp)
{
    snd_amplifier& amp = g_snd.amplifier;
    // Start-up points the amplifier at its listener; before it there is none to place.
    if (amp.listener)
    {
        amp.listener->active = true;
        memcpy(amp.listener->orient.origin, origin, sizeof(amp.listener->orient.origin));
    }
    amp.minRadius = minRadius;
    amp.maxRadius = maxRadius;
    amp.minVol = minVol;
    amp.maxVol = maxVol;
    amp.falloffExp = falloffExp;
}

void SND_StopAmplify()
{
    if (g_snd.amplifier.listener)
        g_snd.amplifier.listener->active = false;
}
