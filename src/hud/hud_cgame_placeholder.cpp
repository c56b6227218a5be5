// The HUD's steps with the least behaviour until the HUD is built; each records its call.
#include "hud/hud_cgame.h"

#include "cgame/cg_dvar_services.h"
#include "core/call_trace.h"

