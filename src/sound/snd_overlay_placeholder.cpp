// The reverb patch's name for the channels' debugging view, until the rooms are built: none is set.
#include "sound/snd_overlay.h"

const char* Snd_GetCurrentReverb()
{
    return "";
}
