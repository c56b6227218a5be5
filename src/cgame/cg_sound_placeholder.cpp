// What the client game's sounds call of the client with the least behaviour until it is built: the
// client picks an alias of a named list as the sound system does.
#include "cgame/cg_sound.h"

snd_alias_t* CL_PickSoundAlias(const char* aliasname, int entitynum)
{
    return Com_PickSoundAlias(aliasname, entitynum);
}
