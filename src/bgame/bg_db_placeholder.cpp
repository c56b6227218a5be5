// The shared player simulation's entry point that the asset database reaches, with the least behaviour
// until weapons are built: there are no weapon items to rebuild.
#include "bgame/bg_db.h"

void BG_FillInAllWeaponItems() {}
