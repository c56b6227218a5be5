// What the weapon code's stand-ins were last asked to do, until flames and turrets
// are built.
#pragma once

#include "effects/fx_flame.h"
#include "game/g_fire.h"
#include "game/g_frame_services.h"

struct FirePlaceholderRecord
{
    int flameCount;
    int flameEnt;
    int flameTime;
    flameWeaponConfig_t flame;
    int turretCount;
    const char* turretWeapon;
    gentity_s* turret;
};
extern FirePlaceholderRecord g_firePlaceholder;
