// Playing aliases on sound entities with the least behaviour until sound is built: nothing plays, and
// each start, stop and queue records its call with the alias name and the sound entity; a start gives a
// fresh playback id.
#include "sound/snd_play.h"

#include "core/call_trace.h"

namespace
{
int s_lastPlaybackId;

const char* NameOf(const snd_alias_t* alias)
{
    return alias && alias->aliasName ? alias->aliasName : "(null)";
}

int Start(const snd_alias_t* alias)
{
    return alias ? ++s_lastPlaybackId : -1;
}
} // namespace

int SND_PlaySoundAlias(const snd_alias_t* alias, SndEntHandle sndEnt, const float*, int timeshift,
                       snd_alias_system_t system)
{
    COM_TRACE_CALL_ARGS("%s %u %d %d", NameOf(alias), sndEnt.field, timeshift, static_cast<int>(system));
    return Start(alias);
}

int SND_PlaySoundAliasAsMaster(const snd_alias_t* alias, SndEntHandle sndEnt, const float*, int timeshift,
                               snd_alias_system_t system)
{
    COM_TRACE_CALL_ARGS("%s %u %d %d", NameOf(alias), sndEnt.field, timeshift, static_cast<int>(system));
    return Start(alias);
}

int SND_FadeInSoundAlias(const snd_alias_t* alias, SndEntHandle sndEnt, const float*, int timeshift,
                         int fadeTime, snd_alias_system_t system)
{
    COM_TRACE_CALL_ARGS("%s %u %d %d %d", NameOf(alias), sndEnt.field, timeshift, fadeTime,
                        static_cast<int>(system));
    return Start(alias);
}

void SND_AddPlayFXSoundAlias(const snd_alias_t* alias, SndEntHandle sndEnt, const float*)
{
    COM_TRACE_CALL_ARGS("%s %u", NameOf(alias), sndEnt.field);
}

void SND_StopSoundAliasOnEnt(SndEntHandle sndEnt, const char* aliasName)
{
    COM_TRACE_CALL_ARGS("%u %s", sndEnt.field, aliasName ? aliasName : "(null)");
}

void SND_StopSoundsOnEnt(SndEntHandle sndEnt)
{
    COM_TRACE_CALL_ARGS("%u", sndEnt.field);
}

void SND_InitWaterSounds()
{
    COM_TRACE_CALL();
}
