// The flames as a fresh start leaves them: new pools, no render records, the system initialised.
#pragma once

#include "effects/effects.h"
#include "effects/flame_local.h"
#include "support/static_pools.h"

#include <cstring>

inline void FlameTest_Fresh()
{
    StaticPools_Init();
    std::memset(flameVarList, 0, sizeof(flameVarList));
    numFlameVars = 0;
    Flame_Init();
}

// A fixture's streams point at the fixture's own table: a level's end leaves no stream behind, so none
// outlives the table for a later frame to light.
// The flame settings stay registered as the fixture found them.
inline void FlameTest_ReleaseStreams()
{
    Flame_Init_Classes();
    Flame_Clear_Sources();
}
