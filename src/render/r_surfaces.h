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
// The surfaces [beginSurface, endSurface) into the stage as they are, unlit and unsorted.
void R_AddAllBspDrawSurfacesCameraNonlit(unsigned int beginSurface, unsigned int endSurface, unsigned int stage);
void R_AddAllStaticModelSurfacesCamera(int viewIndex);
void R_SortAllStaticModelSurfacesCamera();
void R_SimpleWaterSceneRender(const float* eyePos, int frameTime, unsigned int viewInfoIndex);
// The light grid's debug display.
void R_ShowWiiLightGrid(const float* cameraOrigin);
// The world load's set-up of the levels of detail, the water's palette and the shadow cookies for the new
// world.
void R_WorldLod_Init();
void R_SimpleWaterSetupPostWorldLoad();
void R_ResetShadowCookies();
// Whether the world's level of detail draws the surface at present, and its fade (0: not fading).
bool R_WorldLod_GetFadeForDrawSurf(int surface, int& fade, int clientIdx);
