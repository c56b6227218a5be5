// What the server commands and config strings reach in the parts of the client game and HUD built
// later: weapon selection, game messages, screen effects, objectives, markers, targets, the compass,
// items, vehicles, water, entity events and client sounds.
#pragma once

struct FxEffectDef;

void CG_SelectWeaponIndex(int localClientNum, unsigned int weaponIndex);
void CG_SelectWeaponIndex_Buddy(int localClientNum, unsigned int weaponIndex);
void CG_TranslateHudElemMessage(int localClientNum, const char* message, const char* messageType,
                                char* hudElemString);
void CG_GameMessage(int localClientNum, const char* msg, int flags);
void CG_BoldGameMessage(int localClientNum, const char* msg, int flags);
void CG_Fade(int localClientNum, int r, int g, int b, int a, int startTime, int duration);
void CG_SetEquippedOffHand(int localClientNum, int offHandIndex);
void CG_ReticleStartLockOn(int localClientNum, int targetEntNum, int msecDuration);
void CG_AlterTimescale(int localClientNum, int time, float startScale, float endScale);
void CG_Burn(int localClientNum, int msec);
void CG_ClearBurn(int localClientNum);
void CG_DoubleVision(int localClientNum, int duration, float target);
void CG_StartWaterSheetFX(int localClientNum, int value);
void CG_StopWaterSheetFX(int localClientNum);
void CG_ParseObjectiveChange(int localClientNum, int index);
void CG_ParseAddMarker(int localClientNum, int index);
void CG_TargetsChanged(int localClientNum, int index);
void CG_NorthDirectionChanged(int localClientNum);
void CG_MiniMapChanged(int localClientNum);
void CG_RegisterItems(int localClientNum);
void CG_RegisterVehicle(const char* vehicleName, short index);
// The id of the playing sound, 0 when nothing plays.
int CG_PlayClientSoundAliasByName(int localClientNum, const char* aliasName);
void CG_StopClientSoundAliasByName(int localClientNum, const char* aliasName);
