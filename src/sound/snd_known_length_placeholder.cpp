// The length of a playing sound, with the least behaviour until sound plays: no sound has a known length.
#include "sound/sound.h"

bool SND_GetKnownLength(int playbackId, int* msec)
{
    *msec = 0;
    return false;
}
