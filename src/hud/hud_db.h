// What the asset database asks of the HUD and weapon view after a debug zone reload.
#pragma once

void CG_WeaponMyChanges();
