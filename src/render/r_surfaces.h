// What the view pipeline asks of the world's surfaces, the static models, the lights and the world
// effects: each fills its stages of the scene or its part of the view record.
#pragma once

#include "render/r_backend_data.h"

// The world's levels of detail for this frame, from the scene time in seconds and the view origin.
void R_WorldLod_FrameUpdate(float time, const float* camPos, int clientIdx);
// This frame's point lights, chosen into the caller's four pointers; their count.
int R_GetPointLightPartitions(const GfxLight** visibleLights);
void R_SetupDLightEffects(GfxViewInfo* viewInfo);
void R_GenerateShadowCookies(int localClientNum, const GfxViewParms* viewParms, const GfxViewParms* viewParmsDraw,
                             ShadowCookieInfo* info);
void R_EmitShadowCookieSurfs(GfxViewInfo* viewInfo);
// The world's lit and decal surfaces with their fades, lights and shadow bits (stages 0 and 3).
void R_AddAllBspDrawSurfacesCamera(int clientIdx);
// The visible surfaces [beginSurface, endSurface) into the stage, at most maxDrawSurfCount keys, sorted.
void R_AddAllBspDrawSurfacesRangeCamera(unsigned int beginSurface, unsigned int endSurface, unsigned int stage,
                                        unsigned int maxDrawSurfCount, int clientIdx);
// One record of count surface numbers in the chain of the key.
void R_AddBspDrawSurfs(GfxDrawSurf drawSurf, const unsigned short* list, unsigned int count,
                       struct GfxBspDrawSurfData* surfData);
// The surfaces [beginSurface, endSurface) into the stage as they are, unlit and unsorted.
void R_AddAllBspDrawSurfacesCameraNonlit(unsigned int beginSurface, unsigned int endSurface, unsigned int stage);
void R_AddAllStaticModelSurfacesCamera(int viewIndex);
// Whether a model is too small on screen at the LOD distance, by the pass's current LOD parameters.
bool R_ModelIsSizeCulled(const struct XModel* model, float dist, float scale);
// A model's pending instance lists, one per LOD, written as records under their keys.
void R_SkinStaticModelsCamera(const struct XModel* model, unsigned int, int modelFade,
                              unsigned short (*lists)[128], unsigned int* counts, bool,
                              struct GfxSModelDrawSurfLightingData* surfData);
void R_SkinStaticModelsCameraForSurface(const struct XModel* model, unsigned int, int modelFade,
                                        unsigned short (*lists)[128], unsigned int* counts, unsigned int surfType,
                                        bool, struct GfxSModelDrawSurfLightingData* surfData);
void R_SkinStaticModelsCameraForLod(const struct XModel* model, unsigned int, int modelFade, unsigned short* list,
                                    unsigned int count, unsigned int surfType, unsigned int lod, bool,
                                    struct GfxSModelDrawSurfLightingData* surfData);
// One record: its header (count | lod << 28), the surface's index in the frame's table of static-model
// surfaces and the instance numbers, which are then ordered by their cached light setting. A full table
// drops the record (warning 41).
void R_AddDelayedStaticModelDrawSurf(struct GfxDelayedCmdBuf* delayedCmdBuf, struct XSurface* surface,
                                     unsigned short* list, unsigned int count, unsigned int lod);
// The static-model pass's LOD parameters while it runs.
extern GfxLodParms g_lodParms;
void R_SortAllStaticModelSurfacesCamera();
void R_SimpleWaterSceneRender(const float* eyePos, int frameTime, unsigned int viewInfoIndex);
// The world load's set-up of the levels of detail, the water's palette and the shadow cookies for the new
// world.
void R_WorldLod_Init();
void R_SimpleWaterSetupPostWorldLoad();
void R_ResetShadowCookies();
// Whether the world's level of detail draws the surface at present, and its fade (0: not fading).
bool R_WorldLod_GetFadeForDrawSurf(int surface, int& fade, int clientIdx);
