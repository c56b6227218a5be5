// The renderer back end's entry points that the engine core reaches.
#pragma once

extern void (*gWiiPostRetraceCallback)(unsigned int retraceCount);

void InitWiiTechniques();
// Hands the graphics pipe to the loader's drawing class and back.
void Wii_SwitchToGX();
void Wii_SwitchFromGX();
// Shuts the graphics down before the program hands the console to the multiplayer module: the pipe is
// lent to plain GX use for good.
void R_ShutdownWii();
bool R_WiiIsWideScreen();

// The area over which cloud models float: centre x, centre y, radius, 0; the lit passes read it relative to
// the view.
void R_SetCloudArea(float* area);
float* R_GetCloudArea();

// ---- the frame and start-up steps the front end runs ------------------------------------------------------

struct GfxBackEndData;

void RB_BeginFrame(const GfxBackEndData* data);
void RB_Draw3D();
void RB_CallExecuteRenderCommands();
void RB_EndFrame(unsigned int drawType);
void RB_RenderThread(unsigned int threadContext);
void R_InitWii();
// The pipe's FIFO and display buffer, taken with the module's static data.
void RB_AllocPipeMemory();
void R_Flip();
// The telemetry high-water marks the flip raises with the frame's FIFO and render-work bytes.
constexpr int RB_HIGHWATER_FIFO_BYTES = 49;
constexpr int RB_HIGHWATER_RENDER_WORK_BYTES = 50;
// The frame shown: the flip.
void RB_SwapBuffers();
void R_InitRenderTargets();
// The scene viewport of the back end's source state over the whole display.
void RB_InitSceneViewport();
void RB_InitCodeConstants();
void RB_SetInitialState();
void RB_InitBackendGlobalStructs();
void RB_RegisterBackendAssets();
void RB_StreamInit();
void RB_AllocSunSpriteQueries();
void RB_AllocCoronaSpriteQueries();
void R_SaveLightVisHistory();
void R_InitLightVisHistory(const char* mapName);
// Every client view's light coronas back to unused.
void RB_ResetCoronas();
// The back end's code images of the current world: its outdoor height map and its sky.
void RB_SetBspImages();
// The frame being executed: set when it begins, cleared only after a frame handed to the render thread.
extern const GfxBackEndData* backEndData;
#ifdef BRANDVELL_TEST_HOOKS
// The pipe set up again at the next display creation; frames until then end without a flip.
void RB_ForgetPipeForTest();
#endif
