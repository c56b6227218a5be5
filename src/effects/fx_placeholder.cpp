// The flames' entry points, with the least behaviour until they are built: no flame class or source to
// set up; the profile timers exist so the frame can advance them.
#include "effects/effects.h"

cdl_proftimer sv_flame_proftimer;
cdl_proftimer cl_flame_proftimer;

void Flame_Init() {}
