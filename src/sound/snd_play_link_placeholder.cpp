// What the play request calls of the looping continuation, with the least behaviour until it is built: a
// loop continued on the entity's channel of the same aliases.
#include "sound/snd_driver.h"
#include "sound/snd_levels.h"
#include "sound/snd_looping.h"
#include "sound/snd_start.h"

#include <cstring>

int SND_ContinueLoopingSound(const snd_alias_t* alias0, const snd_alias_t* alias1, float lerp, float,
                             SndEntHandle sndEnt, const float* org, int* pChannel, int fadeTime)
{
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
    {
        snd_channel_info_t& c = g_snd.chaninfo[i];
        if (!SND_IsChannelBusy(i) || c.sndEnt.field != sndEnt.field || !c.alias0 ||
            !(c.alias0->flags & SND_ALIAS_FLAG_LOOPING) || c.alias0->aliasName != alias0->aliasName ||
            !c.alias1 || c.alias1->aliasName != alias1->aliasName)
            continue;
        c.lerp = lerp;
        if (fadeTime < 0 && c.fade.get_goal() != 0.0f)
        {
            c.fade.set_rate(1.0f / (float(-fadeTime) / 1000.0f));
            c.fade.set_goal(0.0f);
        }
        c.looptime = g_snd.looptime;
        if (pChannel)
            *pChannel = i;
        if (i >= SND_FIRST_3D_CHANNEL)
            memcpy(c.position, org, sizeof(c.position));
        return c.playbackId;
    }
    return -1;
}
