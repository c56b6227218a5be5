// The sound settings the server's level scripts send: reverb, bus volumes, local sounds, music and amplify.
#include "bgame/bg_shock.h"

#include "cgame/cg_servercmd_services.h"
#include "cgame/cg_servercmds.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "game/g_configstring_index.h"
#include "sound/snd_ent_handle.h"
#include "sound/snd_play.h"
#include "sound/sound.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int LOCAL_SOUND_MAX = 256;
// The highest index whose config string is a sound alias name; 256 reads the first effect name.
constexpr int LOCAL_SOUND_ALIAS_MAX = 255;

int FadeMsec(const char* seconds)
{
    const int msec = static_cast<int>(floor(atof(seconds) * 1000.0 + 0.5));
    return msec < 0 ? 0 : msec;
}

// An index the count check let through but that names no sound alias.
bool LocalSoundIndexNamesAlias(const char* what, int index)
{
    if (index <= LOCAL_SOUND_ALIAS_MAX)
        return true;
    Com_DPrintf(CON_CHANNEL_SOUND, "%s() index %i names no sound alias\n", what, index);
    return false;
}
} // namespace

void CG_ReverbCmd()
{
    const int count = Cmd_Argc();
    if (count != 6)
    {
        Com_PrintError(CON_CHANNEL_CLIENT, "ERROR: CG_ReverbCmd called with %i args (should be 6)\n", count);
        return;
    }
    SND_SetEnvironmentEffects(atoi(Cmd_Argv(1)), Cmd_Argv(2), static_cast<float>(atof(Cmd_Argv(3))),
                              static_cast<float>(atof(Cmd_Argv(4))), FadeMsec(Cmd_Argv(5)));
}

void CG_DeactivateReverbCmd()
{
    const int count = Cmd_Argc();
    if (count != 3)
    {
        Com_PrintError(CON_CHANNEL_CLIENT,
                       "ERROR: CG_DeactivateReverbCmd called with %i args (should be 3)\n", count);
        return;
    }
    SND_DeactivateEnvironmentEffects(atoi(Cmd_Argv(1)), FadeMsec(Cmd_Argv(2)));
}

void CG_SetBusVolCmd(int)
{
    const int count = Cmd_Argc();
    if (count != 4)
    {
        Com_PrintError(CON_CHANNEL_CLIENT, "ERROR: CG_SetBusVolCmd called with %i args (should be 4)\n",
                       count);
        return;
    }
    const int shock = atoi(Cmd_Argv(2));
    if (shock < 0 || shock >= BG_SHELLSHOCK_SLOTS)
    {
        Com_DPrintf(CON_CHANNEL_SOUND, "CG_SetBusVolCmd: shellshock %i outside 0..%i\n", shock,
                    BG_SHELLSHOCK_SLOTS - 1);
        return;
    }
    SND_SetBusVolumes(atoi(Cmd_Argv(1)), BG_GetShellshockParms(shock)->sound.busVolume,
                      FadeMsec(Cmd_Argv(3)));
}

void CG_DeactivateBusVolCmd()
{
    const int count = Cmd_Argc();
    if (count != 3)
    {
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: CG_DeactivateBusVolCmd called with %i args (should be 3)\n",
                       count);
        return;
    }
    SND_DeactivateBusVolumes(atoi(Cmd_Argv(1)), FadeMsec(Cmd_Argv(2)));
}

int LocalSound(int localClientNum)
{
    const int count = Cmd_Argc();
    if (count < 2)
    {
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: LocalSound() called with %i args (should be >= 2)\n",
                       count);
        return 0;
    }
    const int index = atoi(Cmd_Argv(1));
    if (index < 1 || index > LOCAL_SOUND_MAX)
    {
        Com_PrintError(CON_CHANNEL_SOUND,
                       "ERROR: LocalSound() called with index %i (should be in range[1,%i])\n", index,
                       LOCAL_SOUND_MAX);
        return 0;
    }
    if (!LocalSoundIndexNamesAlias("LocalSound", index))
        return 1;
    const int playback = CG_PlayClientSoundAliasByName(
        localClientNum, CL_GetConfigString(localClientNum, CS_SOUND_ALIASES + index));
    if (count > 2 && com_sv_running && com_sv_running->current.enabled && localClientNum == 0)
    {
        const intptr_t notify = atoi(Cmd_Argv(2));
        SND_AddLengthNotify(playback, reinterpret_cast<void*>(notify), SndLengthNotify_Script);
    }
    return 1;
}

void LocalSoundStop(int localClientNum)
{
    if (Cmd_Argc() != 2)
    {
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: LocalSoundStop(), should be called with 2 arguments.\n");
        return;
    }
    const int index = atoi(Cmd_Argv(1));
    if (index < 1 || index > LOCAL_SOUND_MAX)
    {
        Com_PrintError(CON_CHANNEL_SOUND,
                       "ERROR: LocalSoundStop() called with index %i (should be in range[1,%i])\n", index,
                       LOCAL_SOUND_MAX);
        return;
    }
    if (!LocalSoundIndexNamesAlias("LocalSoundStop", index))
        return;
    CG_StopClientSoundAliasByName(localClientNum,
                                  CL_GetConfigString(localClientNum, CS_SOUND_ALIASES + index));
}

namespace
{
// The playback of the level's music: every local client is sent the same music, which plays once.
int s_musicPlayback = -1;
} // namespace

void CG_MusicPlayCmd(int localClientNum)
{
    // The server sends the alias by name, then a 1 that nothing reads.
    const int count = Cmd_Argc();
    if (count < 2)
    {
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: CG_MusicPlayCmd called with %i args (should be >= 2)\n",
                       count);
        return;
    }
    // A looping sound of the client game lives only while something asks for it again each frame; the
    // music is a local sound of the menus' alias system instead, whose looping stream plays on by itself
    // until a full fade-out of the sound stops it.
    // A new piece takes the place of the one playing.
    SND_StopPlayback(s_musicPlayback);
    s_musicPlayback = SND_PlayLocalSoundAliasByName(localClientNum, Cmd_Argv(1), SASYS_UI);
}

void CG_MusicStopCmd()
{
    // The fade in milliseconds.
    const int count = Cmd_Argc();
    if (count < 2)
    {
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: CG_MusicStopCmd called with %i args (should be >= 2)\n",
                       count);
        return;
    }
    SND_FadeOutPlayback(s_musicPlayback, atoi(Cmd_Argv(1)));
    s_musicPlayback = -1;
}

void CG_ParseAmp()
{
    const int count = Cmd_Argc();
    if (count != 9)
    {
        Com_PrintError(CON_CHANNEL_CLIENT, "amplify called with %i arguments, should be 8\n", count);
        return;
    }
    const float origin[3] = {static_cast<float>(atof(Cmd_Argv(1))), static_cast<float>(atof(Cmd_Argv(2))),
                             static_cast<float>(atof(Cmd_Argv(3)))};
    const int minRange = atoi(Cmd_Argv(4));
    const int maxRange = atoi(Cmd_Argv(5));
    const float minVolume = static_cast<float>(atof(Cmd_Argv(6)));
    const float maxVolume = static_cast<float>(atof(Cmd_Argv(7)));
    const float falloff = static_cast<float>(atof(Cmd_Argv(8)));
    if (minRange < 0)
    {
        Com_PrintError(CON_CHANNEL_CLIENT, "amplify(): min_range (%i) must be >= 0\n", minRange);
        return;
    }
    if (maxRange < minRange)
    {
        Com_PrintError(CON_CHANNEL_CLIENT, "amplify(): max_range (%i) must be >= min_range %i)", maxRange,
                       minRange);
        return;
    }
    if (minVolume < 0.0f)
    {
        Com_PrintError(CON_CHANNEL_CLIENT, "amplify(): min_vol (%f) must be >= 0", minVolume);
        return;
    }
    if (maxVolume < minVolume)
    {
        Com_PrintError(CON_CHANNEL_CLIENT, "amplify(): max_volume (%f) must be >= min_volume (%f)", maxVolume,
                       minVolume);
        return;
    }
    if (falloff < 0.0f)
    {
        Com_PrintError(CON_CHANNEL_CLIENT, "amplify(): falloff (%f) must be >= 0", falloff);
        return;
    }
    SND_Amplify(origin, minRange, maxRange, minVolume, maxVolume, falloff);
}
