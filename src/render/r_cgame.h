// Renderer entry points the client game's start-up, frame and shutdown call.
#pragma once

struct refdef_s;
struct GfxLight;
struct FxCmd;

void R_ClearScene(int localClientNum);
// True once geometry streaming has nothing left to load.
bool R_GeomStreamIdle();
void R_StreamUpdateResume();
void R_StreamUpdateSuspend();
void R_StreamAllocThreadAndMemory(float fraction);
void R_StreamFreeThreadAndMemory();
void R_SetLodOrigin(const refdef_s* refdef);
void R_UpdateFoliageModels(float seconds);
void R_FoliageNotifyPlayerPosition(int localClientNum, const float* origin, const float (*axis)[3]);
void R_UpdateNonDependentEffects(FxCmd* cmd);
void R_UpdateSpotLightEffect(FxCmd* cmd);
void R_UpdateRemainingEffects(FxCmd* cmd);
float R_GetFarPlaneDist();
void R_WaterSimulationRestart();
void R_InitPrimaryLights(GfxLight* primaryLights);
void R_InitTerrainScorchTextures();
void R_InitSidebarTextures();
struct trStatistics_t;
void R_TrackStatistics(trStatistics_t* stats);
