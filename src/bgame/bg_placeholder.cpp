// The shared player simulation's state record.
#include "bgame/bg_local.h"
#include "bgame/bgame.h"

bgs_t* bgs;
