// The weapon-name check of the builtins that take a weapon name.
#pragma once

// Raises the script parameter error on parameter 0 for index 0 (a name that did not resolve).
void Scr_VerifyWeaponIndex(int weaponIndex, const char* weaponName);
