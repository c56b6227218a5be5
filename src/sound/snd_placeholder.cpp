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

void SND_PlayFXSounds() {}

void SND_UpdateLoopingSounds() {}

void SND_Update() {}

void SND_Shutdown() {}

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
