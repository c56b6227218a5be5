// The flames as a fresh start leaves them: new pools, no render records, the system initialised.
#pragma once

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
