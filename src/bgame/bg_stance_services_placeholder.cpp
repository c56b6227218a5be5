// The services of other move steps that the stance step calls, with the least behaviour until each is
// built: no weapon blocks prone.
#include "bgame/bg_local.h"

bool BG_WeaponBlocksProne(unsigned int weapon)
{
    return false;
}
