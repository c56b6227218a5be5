// The animation steps the move and the shared registration call, with the least behaviour until the
// player animation script is built: there are no conditions to update and no variables to register.
#include "bgame/bg_local.h"

void BG_AnimUpdatePlayerStateConditions(pmove_t* pm) {}

void VehAnim_RegisterDvars() {}
