// The HUD and weapon-view steps that the client game's start-up, frame and shutdown call.
#pragma once

// The object handle of a weapon's view model: above every entity handle.
int CG_WeaponDObjHandle(int weaponNum);
void CG_ClearCompassPingData();
void CG_ClearOverheadFade();
void CG_ClearPlayerDetails();
void CG_Fade(int localClientNum, int r, int g, int b, int a, int startTime, int duration);
void CG_ClearBlur(int localClientNum);
void CG_ClearBurn(int localClientNum);
void CG_AlterTimescale(int localClientNum, int time, float startScale, float endScale);
void CG_ParseServerInfo(int localClientNum);
void CG_ParseBrvInfo(int localClientNum);
void CG_ParseAllObjectives(int localClientNum);
void CG_ParseAllMarkers(int localClientNum);
void CG_ParseAllTargets(int localClientNum);
void CG_AntiBurnInHUD_RegisterDvars();
void CG_InitConsoleCommands();
void CG_ShutdownConsoleCommands();
void CG_SetupWeaponDef(int localClientNum);
void CG_LoadingString(int localClientNum, const char* s);
void CG_SetConfigValues(int localClientNum);
void CG_NorthDirectionChanged(int localClientNum);
void CG_ParseFog(int localClientNum);
void CG_InitFakeEntities(int localClientNum);
void CG_ClearHudGrenades();
void CG_ApplyWeaponTurnRateCap(int localClientNum);
void CG_UpdateViewWeaponAnim(int localClientNum);
void CG_AddViewWeapon(int localClientNum);
void CG_Draw2D(int localClientNum);
void CG_DrawActive(int localClientNum);
void CG_DisplayViewmodelAnim(int localClientNum);
