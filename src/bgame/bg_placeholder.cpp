// The shared player simulation's entry points, with the least behaviour until it is built: there is no
// world fire to reset.
#include "bgame/bgame.h"

bgs_t* bgs;

void BG_ShutdownFire()
{
}
