// The movie notices: whether a movie with sound plays, and when that last changed. Nested movies are not
// counted: the flag is one movie's.
#include "platform/sys_services.h"
#include "sound/snd_local.h"
#include "sound/sound.h"

void SND_NotifyCinematicStart(float volume)
{
    if (g_snd.inCinematic || !(volume > SND_SILENCE))
        return;
    g_snd.inCinematic = 1;
    g_snd.cinematicUpdate = 1;
    g_snd.cinematicTimestamp = Sys_Milliseconds();
}

void SND_NotifyCinematicEnd()
{
    if (!g_snd.inCinematic)
        return;
    g_snd.inCinematic = 0;
    g_snd.cinematicUpdate = 1;
    g_snd.cinematicTimestamp = Sys_Milliseconds();
}
