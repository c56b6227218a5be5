// The buddy's weapon steps, with the least behaviour until the buddy's machine is built: its weapon does
// nothing.
#include "bgame/bg_weapons_local.h"

void PM_Weapon_Buddy(pmove_t* pm, pml_t* pml) {}

void PM_Weapon_Idle_Buddy(playerState_s* ps) {}
