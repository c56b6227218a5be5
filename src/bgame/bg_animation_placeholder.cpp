// The shared registration call's vehicle animation step, with the least behaviour until the player
// vehicle animation offsets are built: there are no variables to register.
#include "bgame/bg_local.h"

void VehAnim_RegisterDvars() {}
