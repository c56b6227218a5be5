// The HUD's menu groups shown on input and hidden after a quiet time.
#pragma once

#include "bgame/bg_public.h"

// Once a frame from the 2-D pass, while the HUD is drawn.
void CG_CheckTimedMenus(int localClientNum);
void CG_CheckForPlayerInput(int localClientNum);
void CG_CheckHudHealthDisplay(int localClientNum);
void CG_CheckHudAmmoDisplay(int localClientNum);
void CG_CheckHudCompassDisplay(int localClientNum);
void CG_CheckHudStanceDisplay(int localClientNum);
void CG_CheckHudOffHandDisplay(int localClientNum);
void CG_CheckHudObjectiveDisplay(int localClientNum);
void CG_CheckHudSprintDisplay(int localClientNum);

int CG_CheckPlayerMovement(usercmd_s oldCmd, usercmd_s newCmd);
int CG_CheckPlayerWeaponUsage(int localClientNum, int buttons);
int CG_CheckPlayerFireNonTurret(int localClientNum, int buttons);
int CG_CheckPlayerTryReload(int localClientNum, int buttons);
int CG_CheckPlayerOffHandUsage(int localClientNum, int buttons);
int CG_CheckPlayerStanceChange(int localClientNum, int buttons, int changedButtons);
// The changed bits outside the stance bits.
int CG_CheckPlayerMiscInput(int changedButtons);
