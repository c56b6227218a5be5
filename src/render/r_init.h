// The renderer front end's start-up, registration and shutdown, the render thread's remote screen update,
// and the steps of start-up and of the frame that other parts of the renderer provide.
#pragma once

#include "render/r_db.h"
#include "render/render.h"

struct GfxConfiguration;
struct trStatistics_t;

// ---- configuration, registration, shutdown ---------------------------------------------------------------

void R_ConfigureRenderer(const GfxConfiguration* config);
void R_BeginRegistration(vidConfig_t* vidConfigOut);
void R_EndRegistration();
void R_UnloadWorld();
void R_TrackStatistics(trStatistics_t* stats);
void R_RegisterCmds();
void R_UnregisterCmds();
void R_InitRenderThread();
void R_PushRemoteScreenUpdate(int count);
int R_IsInRemoteScreenUpdate();
#ifdef BRANDVELL_TEST_HOOKS
// The display is created again at the next registration, as at a run's start.
void R_ForgetWindowForTest();
// The renderer as before its first registration: no render thread owns or draws, no display exists,
// nothing is queued.
void R_ResetForTest();
#endif

// ---- steps other parts of the renderer provide -------------------------------------------------------------

void Material_Init();
void Material_Sort();
void Material_FinishLoading();
void R_InitImages();
void R_ImageList_f();
void R_InitLightDefs();
void R_ShutdownLightDefs();
void R_SortWorldSurfaces();
void R_StreamInit();
void R_GeomStreamInit();
void R_SimpleWaterInit();
void R_CreateDynamicBuffers();
void R_CreateParticleCloudBuffer();
void R_Cinematic_Init();
void R_InitScene();
void R_ClearFogs();
void R_InitWaterSimulation();
void R_InitWater();
void R_VertexStream2_Shutdown();
void R_FoliageShutdown();
