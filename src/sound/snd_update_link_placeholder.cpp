// The frame's steps that other parts of the sound system provide, with the least behaviour until they are
// built: no pause follows the game, water and whizby sounds stand still, a stream channel is not updated,
// and a channel whose sound ended stops without starting its chain alias.
#include "sound/snd_driver.h"
#include "sound/snd_start.h"
#include "sound/snd_update.h"

void SND_UpdatePause() {}

void SND_UpdateWater(float) {}

void Snd_WhizbyUpdate(float) {}

void SND_UpdateStreamChannel(int, int) {}

void SND_StopChannelAndPlayChainAlias(int chanId)
{
    SND_StopChannel(chanId);
}
