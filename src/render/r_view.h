// A 3-D view's parameters as the renderer derives them from the client game's description: the camera
// matrices and near planes, and the scene parameters (viewports in scene pixels and the post effects).
#pragma once

#include "render/r_backend_data.h"
#include "render/r_refdef.h"

// Built per view from its refdef; lives on the stack of the scene's render call.
struct GfxSceneParms
{
    int localClientNum;
    float blurRadius;
    GfxDepthOfField dof;
    GfxFilm film;
    GfxGlow glow;
    GfxMotionBlur motionBlur;
    GfxCompositeFx flameFx;
    GfxReviveFx reviveFx;
    GfxCompositeFx waterSheetingFx;
    GfxDoubleVision doubleVision;
    GfxPoison poisonFx;
    float sunVisibility;
    bool isRenderingFullScreen;  // the refdef's size is the display's
    GfxViewport sceneViewport;   // scene pixels
    GfxViewport displayViewport; // the refdef's rectangle, display pixels
    GfxViewport scissorViewport; // scene pixels; the scene viewport when the refdef has no scissor
    GfxLight* primaryLights;     // the refdef's
};

// The frame's scene time and view offset, which R_SetLodOrigin sets once per frame for every later step.
GfxSceneDef* R_GetSceneDef();

// r_znear, but never nearer than 0.01.
float R_GetDefaultNearClip();
// The camera matrices of a view: world to view, the infinite projection and their product and inverse.
void R_SetViewParmsForScene(const refdef_s* refdef, GfxViewParms* viewParms);
void R_SetupProjection(float tanHalfFovX, float tanHalfFovY, GfxViewParms* viewParms);
void R_SetupViewProjectionMatrices(GfxViewParms* viewParms);
