// The systems a test of posed client objects starts: the pools, the script strings, the animation and
// object systems. It hands back the script constants as they were, for the test to set the bone names it
// needs and put them back when it ends.
#pragma once

#include "anim/anim.h"
#include "game_script/scr_const.h"
#include "script/scr_memorytree.h"
#include "support/static_pools.h"

inline scr_const_t StartDObjSystems()
{
    StaticPools_Init();
    MT_Init(SCRIPTINSTANCE_SERVER);
    XAnimInit();
    DObjInit();
    Com_InitDObj();
    return scr_const;
}
