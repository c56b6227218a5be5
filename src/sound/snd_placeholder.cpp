// The sound system's entry points, with the least behaviour until sound is built: it plays nothing.
#include "sound/sound.h"

#include "core/call_trace.h"

void SND_Init()
{
    COM_TRACE_CALL();
}

void SND_ErrorCleanup() {}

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

void SND_StopSounds(snd_stopsounds_arg_t which) {}

void SND_InitFXSounds() {}

void SND_MapRestart() {}

void SND_PlayFXSounds() {}

void SND_UpdateLoopingSounds() {}

void SND_Update() {}

namespace
{
bool s_listenerActive[2];
} // namespace

void SND_Shutdown()
{
    s_listenerActive[0] = s_listenerActive[1] = false;
}

snd_alias_list_t* Com_FindSoundAlias(const char* name)
{
    return nullptr;
}

// No buses exist until the sound system is built.
int SND_GetBusCount()
{
    return 0;
}

const char* SND_GetBusName(int bus)
{
    return "";
}

void SND_SetListener(int localClientNum, int clientNum, const float* origin, const float axis[3][3])
{
    if (localClientNum >= 0 && localClientNum < 2)
        s_listenerActive[localClientNum] = true;
}

bool SND_AnyActiveListeners()
{
    return s_listenerActive[0] || s_listenerActive[1];
}

#ifdef BRANDVELL_TEST_HOOKS
SndAttenuationHooks snd_attenuationHooks;
void (*snd_playLocalSoundHook)(int localClientNum, const char* aliasName);
#endif

// Nothing plays yet.
int SND_PlayLocalSoundAliasByName(int localClientNum, const char* aliasName, int system)
{
    (void)system;
#ifdef BRANDVELL_TEST_HOOKS
    if (snd_playLocalSoundHook)
        snd_playLocalSoundHook(localClientNum, aliasName);
#endif
    return 0;
}

// Nothing plays yet, so every id plays nothing.
float SND_GetPlaybackAttenuation(int id)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (snd_attenuationHooks.get)
        return snd_attenuationHooks.get(id);
#endif
    return 0.0f;
}

void SND_SetPlaybackAttenuation(int id, float attenuation)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (snd_attenuationHooks.set)
        snd_attenuationHooks.set(id, attenuation);
#endif
}

void SND_SetPlaybackAttenuationRate(int id, float rate)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (snd_attenuationHooks.setRate)
        snd_attenuationHooks.setRate(id, rate);
#endif
}
