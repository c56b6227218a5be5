// The client game's state of local client 0 with the least behaviour until the client game is built:
// there is none, and the pause variable reads 0 until it is registered.
#include "cgame/cg_local.h"

#include "core/dvar.h"

int CG_GetPausedValue()
{
    const dvar_s* dvar = Dvar_FindVar("cg_paused");
    return dvar ? dvar->current.integer : 0;
}

