// What the asset database asks of the shared player simulation after loaded assets change.
#pragma once

void BG_FillInAllWeaponItems();
