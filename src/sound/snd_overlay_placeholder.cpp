// The channels' debugging view until the sound channels are built: no channel is in use.
#include "sound/snd_overlay.h"

#include <cstring>

#ifdef BRANDVELL_TEST_HOOKS
const snd_overlay_info_t* snd_testOverlayInfo;
int snd_testOverlayCount;
snd_overlay_type_t snd_testOverlayType;
#endif

int SND_GetSoundOverlay(snd_overlay_type_t type, snd_overlay_info_t* info, int maxCount)
{
#ifdef BRANDVELL_TEST_HOOKS
    snd_testOverlayType = type;
    int count = snd_testOverlayCount < maxCount ? snd_testOverlayCount : maxCount;
    if (!snd_testOverlayInfo || count < 0)
        count = 0;
    if (count > 0)
        memcpy(info, snd_testOverlayInfo, sizeof(*info) * static_cast<size_t>(count));
    return count;
#else
    (void)type;
    (void)info;
    (void)maxCount;
    return 0;
#endif
}
