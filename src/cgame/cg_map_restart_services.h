// What the map restart calls of the renderer's geometry streaming, the menus and the view-model
// animation.
#pragma once

struct playerState_s;

void R_GeomStreamNotifyLevelRestart();
void UI_CloseAllMenus(int localClientNum);
void CG_ResetWeaponAnimTrees(int localClientNum, const playerState_s* ps);
