// The effects and flames entry points that the engine core reaches.
#pragma once

#include "game_physics/game_physics.h"

extern cdl_proftimer sv_flame_proftimer;
extern cdl_proftimer cl_flame_proftimer;

void Flame_Init();
