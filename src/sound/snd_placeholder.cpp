// The sound system's entry points, with the least behaviour until sound is built: it plays nothing.
#include "sound/sound.h"

#include "core/call_trace.h"

void SND_Init()
{
    COM_TRACE_CALL();
}

void SND_ErrorCleanup() {}

snd_alias_list_t* Com_FindSoundAlias(const char* name)
{
    return nullptr;
}
