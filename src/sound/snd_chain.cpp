// The hand-off of a sound that has played out to the chain alias its alias names.
#include "core/com_print.h"
#include "sound/snd_driver.h"
#include "sound/snd_local.h"
#include "sound/snd_play.h"
#include "sound/snd_update.h"

#include <cstring>

// The chain alias starts where the channel was, on the same entity, from its beginning, as a client-game
// sound whatever system started the first; a chain name that names no alias just ends the sound.
void SND_StopChannelAndPlayChainAlias(int chanId)
{
    const snd_channel_info_t& chaninfo = g_snd.chaninfo[chanId];
    const snd_alias_t* alias = chaninfo.alias0;
    if (!alias || !alias->chainAliasName)
    {
        SND_StopChannel(chanId);
        return;
    }
    // The stop clears the record.
    const SndEntHandle sndEnt = chaninfo.sndEnt;
    float position[3];
    memcpy(position, chaninfo.position, sizeof(position));
    const snd_alias_t* next = Com_PickSoundAlias(alias->chainAliasName, SND_EntHandleEntityNum(sndEnt));
    if (next == alias)
    {
        Com_PrintError(
            CON_CHANNEL_SOUND,
            "Soundalias \"%s\" is trying to chain to itself - check sound .csv files and correct.\n",
            alias->chainAliasName);
        SND_StopChannel(chanId);
        return;
    }
    SND_StopChannel(chanId);
    if (next)
        SND_PlaySoundAlias(next, sndEnt, position, 0, SASYS_CGAME);
}
