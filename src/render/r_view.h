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

// The scene parameters of a view: its rectangle scaled from display to scene pixels, and its post effects.
void R_SetSceneParms(const refdef_s* refdef, GfxSceneParms* sceneParms);
// Each copies one screen effect into the view record; while its tuning switch is on, the tuning settings
// stand in for the client game's values.
void R_SetWaterSheetingFx(GfxViewInfo* viewInfo, const GfxSceneParms* sceneParms);
void R_SetFlameFx(GfxViewInfo* viewInfo, const GfxSceneParms* sceneParms);
void R_SetReviveFx(GfxViewInfo* viewInfo, const GfxSceneParms* sceneParms);
void R_SetPoisonFx(GfxViewInfo* viewInfo, const GfxSceneParms* sceneParms);

// The cached full-screen quad of each view record of a frame (a frame has one), kept across frames.
struct GfxMeshGlobals
{
    GfxQuadMeshData fullSceneViewMesh[1];
};
extern GfxMeshGlobals gfxMeshGlob;
// Points the view at its cached full-screen quad, rebuilding the quad only when the scene viewport moved.
void R_SetFullSceneViewMesh(int viewInfoIndex, GfxViewInfo* viewInfo);

// The near plane's distance, pulled in a little so that the nearest depth stays inside the range.
constexpr int CONST_SRC_CODE_NEAR_PLANE_ORG = 35;
// The code constants of the sun: its direction, and its diffuse and specular colours times scale.
constexpr int CONST_SRC_CODE_SUN_POSITION = 36;
constexpr int CONST_SRC_CODE_SUN_DIFFUSE = 37;
constexpr int CONST_SRC_CODE_SUN_SPECULAR = 38;
void R_SetSunConstants(GfxCmdBufInput* input, float scale);

// With the statistics monitor on, the warning that a movie plays (and whether it starves).
void R_DrawCineWarning();

// One face of a cube-map shot: a square of size pixels and a one-pixel border, spanning 90 degrees inside.
enum CubemapShot : int;
void R_CalcCubeMapViewValues(refdef_s* refdef, CubemapShot shot, int size);
