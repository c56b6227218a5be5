// What the combat stand-ins of the damage builtins were last asked.
#pragma once

struct gentity_s;

struct LibdCombatPlaceholder
{
    int reachCount;
    gentity_s* reachInflictor;
    float reachRadius;
    int reachMask;
    bool reachUseEyeOffset;
};
extern LibdCombatPlaceholder g_libdCombat;
