// The server side's console variables of the dynamic props, with the least behaviour until dynamic props
// are built: they register nothing.
#include "effects/effects.h"

void DynEntSv_RegisterDvars() {}
