// The rooms: a stack of three environment effects (a reverb patch with dry and wet levels; the highest
// active slot is heard and each switch fades from the levels heard at that moment), the reverb fader that
// follows the heard patch, or the under-water one while the single player's eye is below the surface,
// and the channels' reverb sends handed to the driver.
#include "client/cl_viewport.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "sound/snd_driver.h"
#include "sound/snd_fader.h"
#include "sound/snd_levels.h"
#include "sound/snd_local.h"
#include "sound/snd_overlay.h"
#include "sound/snd_update.h"
#include "sound/snd_volumes.h"
#include "sound/sound.h"

#include <algorithm>

namespace
{
// The patch of exactly that name: the data's lookup answers a name it lacks with its "default" patch.
snd_reverb_patch_t* FindNamedReverbPatch(const char* name)
{
    snd_reverb_patch_t* patch = SND_GetReverbPatch(name);
    return patch && !I_strnicmp(patch->name, name, SND_NAME_CHARS) ? patch : nullptr;
}

// One step of a level toward its goal; the rate is per ms and stops at the goal.
void StepLevel(float* level, float goal, float* rate, int frametime)
{
    *level += *rate * static_cast<float>(frametime);
    if ((*rate < 0.0f && *level <= goal) || (*rate > 0.0f && *level >= goal))
    {
        *level = goal;
        *rate = 0.0f;
    }
}
} // namespace

void SND_SetEnvironmentEffects(int priority, const char* roomstring, float drylevel, float wetlevel,
                               int fademsec)
{
    if (!SND_MixPriorityValid(priority, SND_ENVEFFECT_PRIORITY_MAX, "room", "SND_SetEnvironmentEffects"))
        return;
    if (CL_GetLocalClientActiveCount() != 1 || !g_snd.Initialized2d)
        return;
    snd_enveffect* slot = &g_snd.envEffects[priority];
    slot->active = true;
    const float fade = static_cast<float>(std::max(fademsec, 1));
    const snd_enveffect* heard = g_snd.effect ? g_snd.effect : slot;
    slot->drygoal = drylevel;
    slot->drylevel = heard->drylevel;
    slot->dryrate = (drylevel - slot->drylevel) / fade;
    slot->wetgoal = wetlevel;
    slot->wetlevel = heard->wetlevel;
    slot->wetrate = (wetlevel - slot->wetlevel) / fade;
    slot->reverb = FindNamedReverbPatch(roomstring);
    if (!slot->reverb)
    {
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: Invalid room: '%s'\n", roomstring);
        slot->reverb = SND_GetReverbPatch("default");
    }
    if (slot != g_snd.effect && !SND_MixHiddenAbove(g_snd.envEffects, priority))
        g_snd.effect = slot;
}

void SND_DeactivateEnvironmentEffects(int priority, int fademsec)
{
    if (!SND_MixPriorityValid(priority, SND_ENVEFFECT_PRIORITY_MAX, "room",
                              "SND_DeactivateEnvironmentEffects"))
        return;
    if (CL_GetLocalClientActiveCount() != 1)
        return;
    snd_enveffect* slot = &g_snd.envEffects[priority];
    slot->active = false;
    if (slot != g_snd.effect)
        return;
    snd_enveffect* lower = SND_MixHeardBelow(g_snd.envEffects, priority);
    g_snd.effect = lower;
    const float fade = static_cast<float>(std::max(fademsec, 1));
    lower->drylevel = slot->drylevel;
    lower->dryrate = (lower->drygoal - lower->drylevel) / fade;
    lower->wetlevel = slot->wetlevel;
    lower->wetrate = (lower->wetgoal - lower->wetlevel) / fade;
}

const char* Snd_GetCurrentReverb()
{
    if (!g_snd.effect || !g_snd.effect->reverb)
        return "none!";
    return g_snd.effect->reverb->name;
}

void SND_UpdateRoomEffects(int frametime)
{
    snd_enveffect* slot = g_snd.effect;
    if (slot && slot->reverb)
    {
        const snd_reverb_patch_t* target = slot->reverb;
        // A split screen has two eyes; only the single player's dive changes the room.
        if (SND_ActiveListenerCount() == 1 && Snd_ClientUnderWater(0) > 0.0f)
            if (const snd_reverb_patch_t* underwater = FindNamedReverbPatch("UNDERWATER"))
                target = underwater;
        g_snd.reverb_fader.set(target);
    }
    g_snd.reverb_fader.update(static_cast<float>(frametime) / 1000.0f);
    g_snd.reverb_fader.get(&g_snd.current_reverb_patch);
    if (!slot || (slot->dryrate == 0.0f && slot->wetrate == 0.0f))
        return;
    StepLevel(&slot->drylevel, slot->drygoal, &slot->dryrate, frametime);
    StepLevel(&slot->wetlevel, slot->wetgoal, &slot->wetrate, frametime);
}

void SND_UpdateReverbs()
{
    for (int i = SND_FIRST_3D_CHANNEL; i < SND_FIRST_3D_CHANNEL + g_snd.max_3D_channels; ++i)
        if (g_snd.channelAliasHash[i])
            SND_Update3DChannelReverb(i);
    for (int i = 0; i < g_snd.max_2D_channels; ++i)
        if (g_snd.channelAliasHash[i])
            SND_Update2DChannelReverb(i);
    for (int i = SND_FIRST_STREAM_CHANNEL; i < SND_FIRST_STREAM_CHANNEL + g_snd.max_stream_channels; ++i)
        if (g_snd.channelAliasHash[i] || !SND_IsStreamChannelFree(i))
            SND_UpdateStreamChannelReverb(i);
}
