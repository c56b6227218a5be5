// The client's weapon registration from the server's items config string.
#pragma once

void CG_RegisterWeapon(int localClientNum, int weaponNum);
void CG_RegisterItemVisuals(int localClientNum, int itemNum);
