// The automatic-fire simulation's end for one shooter, which stopping an entity's sounds calls.
#pragma once

#include "sound/snd_ent_handle.h"

// Every simulation whose shooter is ent (the whole handle) ends.
void Snd_KillAutoSimEnt(SndEntHandle ent);
