// The sound system's entry points that the asset database reaches, with the least behaviour until sound
// is built: no channel plays, so there is nothing to save or restore around asset changes.
#include "sound/snd_db.h"

void DB_SaveSounds() {}

void DB_LoadSounds() {}
