// Least behaviour until sound aliases load: the lookup that loads no default finds what the plain lookup
// finds.
#include "sound/sound.h"

snd_alias_list_t* Com_TryFindSoundAlias(const char* name)
{
    return Com_FindSoundAlias(name);
}
