// What the vehicle methods' files share: the one handler that lives beside the firing code.
#pragma once

#include "vehicle/veh_local.h"

struct scr_entref_t;

// The method "fireweapon".
void CMD_VEH_FireWeapon(scr_entref_t entref);
