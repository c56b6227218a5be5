// The master fader, the stack of five bus-volume groups (the highest active one is heard, and each switch
// fades from the volumes heard at that moment) and the scripts' per-bus volumes.
#include "sound/snd_volumes.h"

#include "client/cl_viewport.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "sound/snd_driver.h"
#include "sound/snd_local.h"
#include "sound/snd_script.h"
#include "sound/snd_update.h"
#include "sound/sound.h"

#include <algorithm>

namespace
{
// A menu channel with no alias counts as a one-shot and is kept; a menu loop is not.
bool KeptThroughFadeOut(int index)
{
    const snd_channel_info_t& info = g_snd.chaninfo[index];
    return info.system == SASYS_UI && !(info.alias0 && (info.alias0->flags & SND_ALIAS_FLAG_LOOPING));
}
} // namespace

// The limit itself is valid: with max 4, priority 4 passes while 5 and -1 print the error. Callers
// must return on false before they index the stack.
bool SND_MixPriorityValid(int priority, int max, const char* stack, const char* caller)
{
    if (priority >= 0 && priority <= max)
        return true;
    Com_PrintError(CON_CHANNEL_SOUND, "ERROR: %s: %s priority %i is not in 0..%i\n", caller, stack, priority,
                   max);
    return false;
}

void SND_UpdateMasterVolumes(int frametime)
{
    // Only the heard group moves. Groups waiting under it stand still, and busVol can be null
    // while no group is heard.
    if (g_snd.busVol)
    {
        const int busCount = SND_GetBusCount();
        for (int bus = 0; bus < busCount; ++bus)
        {
            // A pausable bus keeps its place in the fade and goes on from there after the pause.
            if (g_snd.paused && SND_IsBusPausable(bus))
                continue;
            SND_UpdateVolume(&g_snd.busVol->busVol[bus], frametime);
        }
    }
    g_snd.volume.update(static_cast<float>(frametime) / 1000.0f);
    // Both value and goal must be silent: a fade-in starting from 0 has a goal above silence, so
    // its channels are not stopped.
    if (g_snd.volume.get_value() >= SND_SILENCE || g_snd.volume.get_goal() >= SND_SILENCE)
        return;
    // Silent from here on: everything stops but a menu's one-shot sounds, which the master fader does not
    // reach.
    for (int index = 0; index < SND_MAX_CHANNELS; ++index)
        if (SND_IsChannelBusy(index) && !KeptThroughFadeOut(index))
            SND_StopChannel(index);
}

void SND_SetBusVolumes(int priority, const float* busVolumes, int fademsec)
{
    if (!SND_MixPriorityValid(priority, SND_BUS_VOL_PRIORITY_MAX, "bus volume", "SND_SetBusVolumes"))
        return;
    if (SND_ActiveListenerCount() != 1)
        return;
    SndBusVolGroup* group = &g_snd.busVolGroups[priority];
    group->active = true;
    // At least 1 ms, so a fade of 0 or less does not divide by zero and ends within the next
    // millisecond of update time.
    const float fade = static_cast<float>(std::max(fademsec, 1));
    const SndBusVolGroup* heard = g_snd.busVol ? g_snd.busVol : group;
    const int busCount = SND_GetBusCount();
    for (int bus = 0; bus < busCount; ++bus)
    {
        snd_volume_info_t& vol = group->busVol[bus];
        vol.goalvolume = busVolumes[bus];
        // Starting from the heard volume avoids a jump. Heard at 1.0 with a goal of 0.25 over 500
        // ms, the rate is -0.0015 per ms. For a group that has to wait, only the goal lasts: the
        // handover sets volume and rate anew.
        vol.volume = heard->busVol[bus].volume;
        vol.goalrate = (vol.goalvolume - vol.volume) / fade;
    }
    if (group != g_snd.busVol && !SND_MixHiddenAbove(g_snd.busVolGroups, priority))
        g_snd.busVol = group;
}

void SND_DeactivateBusVolumes(int priority, int fademsec)
{
    if (!SND_MixPriorityValid(priority, SND_BUS_VOL_PRIORITY_MAX, "bus volume", "SND_DeactivateBusVolumes"))
        return;
    if (!g_snd.Initialized2d || CL_GetLocalClientActiveCount() != 1)
        return;
    SndBusVolGroup* group = &g_snd.busVolGroups[priority];
    group->active = false;
    // Dropping a group that is not heard only clears its flag; the mix and any fade in progress
    // stay as they are.
    if (group != g_snd.busVol)
        return;
    // Never null. Dropping group 0 while it is heard returns group 0 itself, which stays heard
    // though inactive and heads for its same goals over the new fade time.
    SndBusVolGroup* lower = SND_MixHeardBelow(g_snd.busVolGroups, priority);
    g_snd.busVol = lower;
    const float fade = static_cast<float>(std::max(fademsec, 1));
    const int busCount = SND_GetBusCount();
    for (int bus = 0; bus < busCount; ++bus)
    {
        snd_volume_info_t& vol = lower->busVol[bus];
        // The lower group takes over the dropped one's current volume and heads for its own stored
        // goal: from 0.3 to 0.8 over 1000 ms is 0.0005 per ms.
        vol.volume = group->busVol[bus].volume;
        vol.goalrate = (vol.goalvolume - vol.volume) / fade;
    }
}

void SND_SetBusScriptFadeTime(float seconds)
{
    // The time is for a full swing of 1.0, so at 2 seconds a change from 1.0 to 0.5 takes one
    // second. Times under SND_SILENCE give rate 0 instead of a division by nearly zero.
    const float rate = seconds < SND_SILENCE ? 0.0f : 1.0f / seconds;
    const int busCount = SND_GetBusCount();
    for (int bus = 0; bus < busCount; ++bus)
        g_snd.buses[bus].scriptAttenuation.set_rate(rate);
}

// Sets only the goal; SND_Update moves the value toward it at the rate from
// SND_SetBusScriptFadeTime. The name is matched without regard to case, and an unknown one changes
// nothing but prints an error.
void SND_SetBusScriptAttenuation(const char* bus, float volume)
{
    volume = std::clamp(volume, 0.0f, 1.0f);
    const int busCount = SND_GetBusCount();
    for (int i = 0; i < busCount; ++i)
    {
        if (!I_strnicmp(g_snd.buses[i].info->name, bus, SND_NAME_CHARS))
        {
            g_snd.buses[i].scriptAttenuation.set_goal(volume);
            return;
        }
    }
    Com_PrintError(CON_CHANNEL_SOUND, "Invalid bus %s\n", bus);
}
