// The channels' debugging records for the client game's sound overlay: one per channel of a range, filled
// for a channel that is heard (in use, its sound loaded, its bus not muted).
#include "sound/snd_alias.h"
#include "sound/snd_controls.h"
#include "sound/snd_driver.h"
#include "sound/snd_levels.h"
#include "sound/snd_local.h"

#include <algorithm>

namespace
{
struct OverlayRange
{
    int base;
    int count;
    bool (*isFree)(int index);
    bool spatial; // records carry the global priority
};

bool Shown(const OverlayRange& range, int index)
{
    const snd_channel_info_t& c = g_snd.chaninfo[index];
    if (range.isFree(index) || c.soundFileInfo.loadingState != SFLS_LOADED)
        return false;
    // A record names its sound file; a channel without one has nothing to show.
    if (!c.alias0 || !c.alias0->soundFile)
        return false;
    if (c.bus < 0 || c.bus >= SND_MAX_DATA_BUSES || !g_snd.buses[c.bus].info)
        return false;
    return g_snd.buses[c.bus].info->volumeMod >= SND_SILENCE;
}

// A record not shown keeps what the caller left in it, but for its channel, priority and sample name.
int FillRange(const OverlayRange& range, snd_overlay_info_t* info, int maxcount)
{
    const int count = std::max(0, std::min(maxcount, range.count));
    for (int i = 0; i < count; ++i)
    {
        const int index = range.base + i;
        snd_overlay_info_t& r = info[i];
        r.channel = i;
        r.fGlobalPriority = -1.0f;
        r.pszSampleName[0] = 0;
        if (!Shown(range, index))
            continue;
        const snd_channel_info_t& c = g_snd.chaninfo[index];
        Com_GetSoundFileName(c.alias0, r.pszSampleName, sizeof(r.pszSampleName));
        Com_sprintf(r.aliasName, sizeof(r.aliasName), "%s", c.alias0->aliasName);
        r.fPitch = SND_GetPitch(&c);
        r.fDry = c.dryLevel;
        r.fWet = c.wetLevel;
        r.fDistance = SND_GetDistance(&c);
        r.iEntity = SND_EntHandleEntityNum(c.sndEnt);
        r.fLosOcclusion = SND_GetOcclusionLevel(&c);
        if (range.spatial)
            r.fGlobalPriority = c.globalPriority;
    }
    return count;
}
} // namespace

int SND_GetSoundOverlay2D(snd_overlay_info_t* info, int maxcount)
{
    const int channels = std::min(g_snd.max_2D_channels, SND_MAX_2D_CHANNELS);
    return FillRange({0, channels, SND_Is2DChannelFree, false}, info, maxcount);
}

int SND_GetSoundOverlay3D(snd_overlay_info_t* info, int maxcount)
{
    const int channels = std::min(g_snd.max_3D_channels, SND_MAX_3D_CHANNELS);
    return FillRange({SND_FIRST_3D_CHANNEL, channels, SND_Is3DChannelFree, true}, info, maxcount);
}

int SND_GetSoundOverlayStream(snd_overlay_info_t* info, int maxcount)
{
    const int channels = std::min(g_snd.max_stream_channels, SND_MAX_STREAM_CHANNELS);
    return FillRange({SND_FIRST_STREAM_CHANNEL, channels, SND_IsStreamChannelFree, false}, info, maxcount);
}

int SND_GetSoundOverlay(snd_overlay_type_t type, snd_overlay_info_t* info, int maxcount)
{
    if (!g_snd.Initialized2d)
        return 0;
    switch (type)
    {
    case SND_OVERLAY_2D:
        return SND_GetSoundOverlay2D(info, maxcount);
    case SND_OVERLAY_3D:
        return SND_GetSoundOverlay3D(info, maxcount);
    case SND_OVERLAY_STREAM:
        return SND_GetSoundOverlayStream(info, maxcount);
    default:
        return 0;
    }
}
