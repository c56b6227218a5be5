// The weapon view's entry point that the asset database reaches, with the least behaviour until the
// client's weapons are built: no local client hosts, so there are no weapons to re-register.
#include "hud/hud_db.h"

void CG_WeaponMyChanges() {}
