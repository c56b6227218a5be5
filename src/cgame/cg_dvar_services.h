// The neighbours' dvar registrations that the client game's registration runs at their place.
#pragma once

#include "effects/fx_dynent.h"

void Campaign_RegisterDvars();
void CG_OffhandRegisterDvars();
void CG_CompassRegisterDvars();
void CG_AmmoCounterRegisterDvars();
void CG_RegisterVisionSetsDvars();
void CG_HudElemRegisterDvars();
