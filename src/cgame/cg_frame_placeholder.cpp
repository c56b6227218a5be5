// The client game's sound-playback tracking with the least behaviour until it is built: nothing tracks
// sounds.
#include "cgame/cg_frame.h"

void CG_ClearSoundPlaybackTracking() {}
