// What the weapon code's stand-ins were last asked to do, until bullets, launches, flames, bad places,
// turrets and actors are built.
#pragma once

#include "effects/fx_flame.h"
#include "game/g_fire.h"
#include "game/g_frame_services.h"

struct FirePlaceholderRecord
{
    int bulletCount;
    float bulletSpread;
    weaponParms bulletWp;
    int bulletTime;
    int throwCount;
    int throwWeapon;
    int launcherCount;
    int rocketCount;
    float rocketSpread;
    gentity_s* rocketTarget;
    float rocketOffset[3];
    int flameCount;
    int flameEnt;
    int flameTime;
    flameWeaponConfig_t flame;
    int arcCount;
    badplace_arc_t arc;
    int arcDuration;
    int arcTeamFlags;
    int rewindCount;
    int restoreCount;
    int turretCount;
    const char* turretWeapon;
    gentity_s* turret;
};
extern FirePlaceholderRecord g_firePlaceholder;
