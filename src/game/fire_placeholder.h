// What the weapon code's stand-ins were last asked to do, until flames and actors are built.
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
};
extern FirePlaceholderRecord g_firePlaceholder;
