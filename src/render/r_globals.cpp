// The renderer's globals.
#include "render/r_globals.h"

r_globals_t rg;
r_global_permanent_t rgp;
