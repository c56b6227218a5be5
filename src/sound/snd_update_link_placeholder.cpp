// The frame's steps that other parts of the sound system provide, with the least behaviour until they are
// built: the bus volumes stand at their goals, room effects stand still, no reverb send is handed on.
#include "sound/snd_driver.h"
#include "sound/snd_start.h"
#include "sound/snd_update.h"

// The bus volumes stand at their goals (a client game's start fades them in from 0, which would otherwise
// leave every bus silent).
void SND_UpdateMasterVolumes(int)
{
    if (!g_snd.busVol)
        return;
    for (snd_volume_info_t& vol : g_snd.busVol->busVol)
        vol.volume = vol.goalvolume;
}

void SND_UpdateRoomEffects(int) {}

void SND_UpdateReverbs() {}
