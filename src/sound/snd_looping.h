// The continuation of a looping sound that already plays, which the play request tries first.
#pragma once

#include "sound/snd_local.h"

// The playback id of the entity's channel that already loops this pair of aliases (refreshed, re-faded
// by fadeTime and moved to org), or -1; volumeScale is not read.
int SND_ContinueLoopingSound(const snd_alias_t* alias0, const snd_alias_t* alias1, float lerp,
                             float volumeScale, SndEntHandle sndEnt, const float* org, int* pChannel,
                             int fadeTime);
