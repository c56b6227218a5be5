// The movement step whose owner is not built yet, with the least behaviour: the movement flag of the
// shellshock parameters comes from its console variable.
#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "core/dvar.h"

bool BG_ShellshockAffectsMovement(const playerState_s* ps)
{
    return bg_shock_movement->current.enabled;
}
