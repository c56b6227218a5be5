// One step of a bus volume, which the pause and fade code keeps; here as that code has it until it is
// joined, so the bus volumes step as they will.
#include "sound/snd_local.h"
#include "sound/snd_update.h"

void SND_UpdateVolume(snd_volume_info_t* v, int msec)
{
    v->volume += static_cast<float>(msec) * v->goalrate;
    if ((v->goalrate < 0.0f && v->volume < v->goalvolume) ||
        (v->goalrate >= 0.0f && v->volume > v->goalvolume))
    {
        v->volume = v->goalvolume;
        v->goalrate = 0.0f;
    }
}
