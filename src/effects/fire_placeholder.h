// What the stand-in of the server's flame sources was last asked, until flames are built.
#pragma once

#include "effects/fx_flame.h"

struct FirePlaceholderRecord
{
    int flameCount;
    int flameEnt;
    int flameTime;
    flameWeaponConfig_t flame;
};
extern FirePlaceholderRecord g_firePlaceholder;
