// The sound system's entry points, with the least behaviour until sound is built: it plays nothing.
#include "sound/sound.h"

void SND_ErrorCleanup()
{
}
