// The frame's steps that other parts of the sound system provide, with the least behaviour until they are
// built: no pause follows the game, the bus volumes stand at their goals, room effects, water and whizby
// sounds stand still, no reverb send is handed on, and a channel whose sound ended stops without starting
// its chain alias.
#include "sound/snd_driver.h"
#include "sound/snd_start.h"
#include "sound/snd_update.h"

void SND_UpdatePause() {}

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

void SND_UpdateWater(float) {}

void Snd_WhizbyUpdate(float) {}

void SND_UpdateReverbs() {}

void SND_StopChannelAndPlayChainAlias(int chanId)
{
    SND_StopChannel(chanId);
}
