// What the play request calls of the stream start, with the least behaviour until it is built: no stream
// started.
#include "sound/snd_start.h"

int SND_StartAliasStreamOnChannel(SndStartAliasInfo*, int)
{
    return -1;
}
