// What start-up, the client-game brackets and "snd_playLocal" call of the play request and of the whizby,
// automatic-fire and water sounds, with the least behaviour until those are built: nothing plays, the
// resets record their calls, and the automatic-fire reset registers its setting.
#include "sound/snd_init.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "sound/snd_start.h"

int SND_PlaySoundAlias_Internal(const snd_alias_t* alias0, const snd_alias_t*, float, float,
                                SndEntHandle sndEnt, const float* org, int* pChannel, int, int, bool, bool,
                                snd_alias_system_t system, const float*, snd_occlusion_start_cache*)
{
    COM_TRACE_CALL_ARGS("%s %u %g %g %g %d", alias0 && alias0->aliasName ? alias0->aliasName : "(null)",
                        sndEnt.field, org ? org[0] : 0.0f, org ? org[1] : 0.0f, org ? org[2] : 0.0f,
                        static_cast<int>(system));
    if (pChannel)
        *pChannel = -1;
    return -1;
}

void Snd_WhizbyReset()
{
    COM_TRACE_CALL();
}

void Snd_AutoSimReset()
{
    COM_TRACE_CALL();
    Dvar_RegisterBool("snd_autoSim", true, DVAR_CHEAT,
                      "turn on client side simulation of automatic gun sounds");
}

void Snd_WaterInit()
{
    COM_TRACE_CALL();
}
