// The level scripts' presentation builtins: a player's blur, double vision, water drops and burning,
// water splashes, screen shakes, movies, compass friendlies, an entity's depth in water, the bad-place
// switch and the persistent profile values.
#pragma once

#include "script/scr_vm.h"

void ScrCmd_SetBlur(scr_entref_t entref);
void ScrCmd_SetDoubleVision(scr_entref_t entref);
void ScrCmd_SetWaterDrops(scr_entref_t entref);
void ScrCmd_SetBurn(scr_entref_t entref);
void ScrCmd_DepthInWater(scr_entref_t entref);

void GScr_WaterPlop();
void GScr_WaterSimEnable();
void GScr_BadPlacesEnable();
void GScr_SetPersistentProfileVar();
void GScr_GetPersistentProfileVar();
void GScr_Cinematic();
void GScr_CinematicInGame();
void GScr_CinematicInGameSync();
void GScr_CinematicInGameLoop();
void GScr_CinematicInGameLoopResident();
void GScr_CinematicInGameLoopFromFastfile();
void GScr_StopCinematicInGame();
void GScr_Earthquake();
void GScr_DrawCompassFriendlies();
