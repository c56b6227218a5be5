// A view's camera matrices, near planes and scene parameters, built from the client game's description of
// the view; the screen effects' tuning overrides, the cached full-screen quad and the sun's code constants.
#include "render/r_view.h"

#include "core/dvar.h"
#include "core/q_math.h"
#include "cgame/cg_public.h"
#include "render/r_codemesh.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "render/r_font.h"
#include "render/render.h"

#include <climits>
#include <cstring>

// The nearest near plane a view may have: nearer, the depth buffer's precision is gone.
constexpr float R_MIN_NEAR_CLIP = 0.01f;

// Takes r_znear but never less than R_MIN_NEAR_CLIP: a setting of 0.001 gives 0.01, a setting of 4
// stays 4. The test is written so that a setting that is not a number also falls to the minimum.
float R_GetDefaultNearClip()
{
    const float zNear = r_znear->current.value;
    return zNear > R_MIN_NEAR_CLIP ? zNear : R_MIN_NEAR_CLIP;
}

// Reads viewParms->zNear, so the near plane must be stored before the call. The matrix has no far
// plane to set. The depth-hack near plane is kept negated: a setting of 0.1 is stored as -0.1.
void R_SetupProjection(float tanHalfFovX, float tanHalfFovY, GfxViewParms* viewParms)
{
    InfinitePerspectiveMatrix(viewParms->projectionMatrix.m, tanHalfFovX, tanHalfFovY, viewParms->zNear);
    viewParms->depthHackNearClip = -r_znear_depthhack->current.value;
}

// Needs viewMatrix and projectionMatrix filled already. The inverse is taken from the product
// written just before it, so the two steps cannot change places, and a later change to either
// input matrix calls for another run of this function.
void R_SetupViewProjectionMatrices(GfxViewParms* viewParms)
{
    MatrixMultiply44(viewParms->viewMatrix.m, viewParms->projectionMatrix.m,
                     viewParms->viewProjectionMatrix.m);
    MatrixInverse44(viewParms->viewProjectionMatrix.m, viewParms->inverseViewProjectionMatrix.m);
}

// Builds the whole record in order of dependence: origin and axis feed the view matrix, zNear
// feeds the projection, and both matrices feed the combined one and its inverse. Moving a step up
// would make it read the zeros left by the clear.
void R_SetViewParmsForScene(const refdef_s* refdef, GfxViewParms* viewParms)
{
    // Clears first, so that a field not set below reads as zero rather than as a leftover of the
    // record's previous view.
    std::memset(viewParms, 0, sizeof(*viewParms));
    viewParms->origin[0] = refdef->vieworg[0];
    viewParms->origin[1] = refdef->vieworg[1];
    viewParms->origin[2] = refdef->vieworg[2];
    viewParms->origin[3] = 1.0f;
    std::memcpy(viewParms->axis, refdef->viewaxis, sizeof(viewParms->axis));
    MatrixForViewer(viewParms->viewMatrix.m, viewParms->origin, viewParms->axis);
    // Zero or a negative value in the refdef asks for the default, which is how
    // R_CalcCubeMapViewValues gets it. A positive value is taken as given; the minimum of
    // R_GetDefaultNearClip is not applied to it.
    viewParms->zNear = refdef->zNear > 0.0f ? refdef->zNear : R_GetDefaultNearClip();
    R_SetupProjection(refdef->tanHalfFovX, refdef->tanHalfFovY, viewParms);
    R_SetupViewProjectionMatrices(viewParms);
}

// Copies the effect settings as they are, then converts the view's rectangles from display pixels
// to scene pixels. vidConfig must already hold the display size, since both of its dimensions are
// divisors here.
void R_SetSceneParms(const refdef_s* refdef, GfxSceneParms* sceneParms)
{
    sceneParms->localClientNum = refdef->localClientNum;
    sceneParms->blurRadius = refdef->blurRadius;
    sceneParms->dof = refdef->dof;
    sceneParms->film = refdef->film;
    sceneParms->glow = refdef->glow;
    sceneParms->motionBlur = refdef->motionBlur;
    sceneParms->flameFx = refdef->flameFx;
    sceneParms->reviveFx = refdef->reviveFx;
    sceneParms->waterSheetingFx = refdef->waterSheetingFx;
    sceneParms->sunVisibility = refdef->sunVisibility;
    sceneParms->doubleVision = refdef->doubleVision;
    sceneParms->poisonFx = refdef->poisonFx;

    // The rectangles are scaled unsigned: the client game never hands in a negative one.
    const unsigned int x = static_cast<unsigned int>(refdef->x);
    const unsigned int y = static_cast<unsigned int>(refdef->y);
    const unsigned int width = static_cast<unsigned int>(refdef->width);
    const unsigned int height = static_cast<unsigned int>(refdef->height);
    const unsigned int sceneWidth = vidConfig.sceneWidth;
    const unsigned int sceneHeight = vidConfig.sceneHeight;
    const unsigned int displayWidth = vidConfig.displayWidth;
    const unsigned int displayHeight = vidConfig.displayHeight;

    // Compares the size only; the corner plays no part.
    sceneParms->isRenderingFullScreen = width == displayWidth && height == displayHeight;
    sceneParms->displayViewport = {refdef->x, refdef->y, refdef->width, refdef->height};

    // The corner rounds to the nearest scene pixel; the far edge truncates, so that views side by side
    // share their edges.
    const unsigned int sceneX = static_cast<unsigned int>(
        0.5f + static_cast<float>(x * sceneWidth) / static_cast<float>(displayWidth));
    const unsigned int sceneY = static_cast<unsigned int>(
        0.5f + static_cast<float>(y * sceneHeight) / static_cast<float>(displayHeight));
    sceneParms->sceneViewport.x = static_cast<int>(sceneX);
    sceneParms->sceneViewport.y = static_cast<int>(sceneY);
    // The size is the far edge less the corner already rounded, not the width scaled by itself.
    // With a scene 1280 wide on a display 1920 wide, x 100 and width 860 give a corner of 67
    // (66.67 rounded), a far edge of 1280 * 960 / 1920 = 640 and so a width of 573.
    sceneParms->sceneViewport.width = static_cast<int>(sceneWidth * (x + width) / displayWidth - sceneX);
    sceneParms->sceneViewport.height = static_cast<int>(sceneHeight * (y + height) / displayHeight - sceneY);

    if (refdef->useScissorViewport)
    {
        const unsigned int sx = static_cast<unsigned int>(refdef->scissorViewport.x);
        const unsigned int sy = static_cast<unsigned int>(refdef->scissorViewport.y);
        const unsigned int sw = static_cast<unsigned int>(refdef->scissorViewport.width);
        const unsigned int sh = static_cast<unsigned int>(refdef->scissorViewport.height);
        // Here the corner truncates like the far edge, so two scissor rectangles that touch on the
        // display touch in the scene as well. In the example of 1280 on 1920, x 100 gives 66 and a
        // width of 860 gives 640 - 66 = 574.
        const unsigned int scissorX = sx * sceneWidth / displayWidth;
        const unsigned int scissorY = sy * sceneHeight / displayHeight;
        sceneParms->scissorViewport.x = static_cast<int>(scissorX);
        sceneParms->scissorViewport.y = static_cast<int>(scissorY);
        sceneParms->scissorViewport.width =
            static_cast<int>(sceneWidth * (sx + sw) / displayWidth - scissorX);
        sceneParms->scissorViewport.height =
            static_cast<int>(sceneHeight * (sy + sh) / displayHeight - scissorY);
    }
    else
    {
        // Without a rectangle of its own the scissor is the whole scene viewport, so it cuts
        // nothing off the view.
        sceneParms->scissorViewport = sceneParms->sceneViewport;
    }

    // Only the pointer is taken, so the refdef's light array must outlive the use of these
    // parameters. The cast drops const because the field is a plain pointer; it grants no
    // ownership.
    sceneParms->primaryLights = const_cast<GfxLight*>(refdef->primaryLights);
}

namespace
{
void CopyVec3(const dvar_s* dvar, float* out)
{
    out[0] = dvar->current.vector[0];
    out[1] = dvar->current.vector[1];
    out[2] = dvar->current.vector[2];
}
} // namespace

// Starts from the scene's effect and, while the enable setting is on, lays the tuning settings
// over it. Fields not assigned below keep the scene's values.
void R_SetWaterSheetingFx(GfxViewInfo* viewInfo, const GfxSceneParms* sceneParms)
{
    viewInfo->waterSheetingFx = sceneParms->waterSheetingFx;
    if (!r_waterSheetingFX_enable->current.enabled)
        return;
    GfxCompositeFx& fx = viewInfo->waterSheetingFx;
    fx.film.contrast = r_waterSheetingFX_contrast->current.value;
    fx.film.brightness = r_waterSheetingFX_brightness->current.value;
    fx.film.desaturation = r_waterSheetingFX_desaturation->current.value;
    fx.film.invert = false;
    CopyVec3(r_waterSheetingFX_lightTint, fx.film.tintLight);
    CopyVec3(r_waterSheetingFX_darkTint, fx.film.tintDark);
    fx.blurRadius = r_waterSheetingFX_radius->current.value;
    fx.distortionMagnitude = r_waterSheetingFX_magnitude->current.value;
    fx.distortionScale[0] = r_waterSheetingFX_distortionScaleFactor->current.vector[0];
    fx.distortionScale[1] = r_waterSheetingFX_distortionScaleFactor->current.vector[1];
    // Zeroed so that the scene effect's own timing does not carry over into the tuned one.
    fx.duration = 0;
    fx.frameRate = 0.0f;
}

// Works like R_SetWaterSheetingFx, except that the blur radius and the duration stay the scene's
// and the frame rate comes from a setting.
void R_SetFlameFx(GfxViewInfo* viewInfo, const GfxSceneParms* sceneParms)
{
    viewInfo->flameFx = sceneParms->flameFx;
    if (!r_flameFX_enable->current.enabled)
        return;
    GfxCompositeFx& fx = viewInfo->flameFx;
    fx.film.contrast = r_flameFX_contrast->current.value;
    fx.film.brightness = r_flameFX_brightness->current.value;
    fx.film.desaturation = r_flameFX_desaturation->current.value;
    fx.film.invert = false;
    CopyVec3(r_flameFX_lightTint, fx.film.tintLight);
    CopyVec3(r_flameFX_darkTint, fx.film.tintDark);
    fx.distortionMagnitude = r_flameFX_magnitude->current.value;
    fx.distortionScale[0] = r_flameFX_distortionScaleFactor->current.vector[0];
    fx.distortionScale[1] = r_flameFX_distortionScaleFactor->current.vector[1];
    fx.frameRate = static_cast<float>(r_flameFX_FPS->current.integer);
}

// The settings apply only while the scene's own effect is off, so a running effect wins over the
// debug values, the reverse of the water and flame overrides.
void R_SetReviveFx(GfxViewInfo* viewInfo, const GfxSceneParms* sceneParms)
{
    viewInfo->reviveFx = sceneParms->reviveFx;
    if (!r_reviveFX_debug->current.enabled || viewInfo->reviveFx.enabled)
        return;
    GfxReviveFx& fx = viewInfo->reviveFx;
    fx.blurRadius = r_reviveFX_blurRadiusEdge->current.value;
    fx.centerFilm.brightness = r_reviveFX_brightnessCenter->current.value;
    fx.centerFilm.contrast = r_reviveFX_contrastCenter->current.value;
    fx.centerFilm.desaturation = r_reviveFX_desaturationCenter->current.value;
    CopyVec3(r_reviveFX_darkTintCenter, fx.centerFilm.tintDark);
    CopyVec3(r_reviveFX_lightTintCenter, fx.centerFilm.tintLight);
    fx.edgeFilm.brightness = r_reviveFX_brightnessEdge->current.value;
    fx.edgeFilm.contrast = r_reviveFX_contrastEdge->current.value;
    fx.edgeFilm.desaturation = r_reviveFX_desaturationEdge->current.value;
    CopyVec3(r_reviveFX_darkTintEdge, fx.edgeFilm.tintDark);
    CopyVec3(r_reviveFX_lightTintEdge, fx.edgeFilm.tintLight);
    fx.motionblurWeight = r_reviveFX_motionblurWeight->current.value;
    // The debug effect also takes over the view's motion blur. viewInfo->motionBlur must therefore
    // be filled before this call, or a later copy would undo these three values.
    viewInfo->motionBlur.frameBasedEnabled = 1;
    // The override does not touch hasProcessedSavedScreen, so this is still the flag that came
    // with the scene.
    viewInfo->motionBlur.hasSavedScreen = fx.hasProcessedSavedScreen ? 1 : 0;
    viewInfo->motionBlur.blendWeight = r_reviveFX_motionblurWeight->current.value;
}

// The setting is shared by all views: after several calls it holds the strength of the last one.
void R_SetPoisonFx(GfxViewInfo* viewInfo, const GfxSceneParms* sceneParms)
{
    viewInfo->poisonFx = sceneParms->poisonFx;
    // The back end reads the strength from the setting.
    Dvar_SetFloat(r_wiiSickness, sceneParms->poisonFx.curAmount);
}

// Keeps one full-scene quad per view index between calls, so that an unchanged viewport costs no
// rebuild.
GfxMeshGlobals gfxMeshGlob;

// The view is pointed at its cached quad before the comparison, so it has one on the early return
// too. The index must lie within the fullSceneViewMesh array.
void R_SetFullSceneViewMesh(int viewInfoIndex, GfxViewInfo* viewInfo)
{
    GfxQuadMeshData* mesh = &gfxMeshGlob.fullSceneViewMesh[viewInfoIndex];
    viewInfo->fullSceneViewMesh = mesh;
    const GfxViewport& viewport = viewInfo->sceneViewport;
    // Exact float comparison works here because both sides come from whole pixel numbers converted
    // the same way.
    if (mesh->x == static_cast<float>(viewport.x) && mesh->y == static_cast<float>(viewport.y) &&
        mesh->width == static_cast<float>(viewport.width) &&
        mesh->height == static_cast<float>(viewport.height))
        return;
    // The render thread may be drawing with the old quad during a remote screen update.
    R_SyncRenderThread();
    R_SetQuadMesh(mesh, static_cast<float>(viewport.x), static_cast<float>(viewport.y),
                  static_cast<float>(viewport.width), static_cast<float>(viewport.height), 0.0f, 0.0f, 1.0f,
                  1.0f, 0xFFFFFFFFu);
}

void R_SetSunConstants(GfxCmdBufInput* input, float scale)
{
    const GfxLight& sun = input->data->sunLight;
    float* position = input->consts[CONST_SRC_CODE_SUN_POSITION];
    position[0] = sun.dir[0];
    position[1] = sun.dir[1];
    position[2] = sun.dir[2];
    // The float the light record holds after the direction: the first of its origin.
    position[3] = sun.origin[0];

    float* diffuse = input->consts[CONST_SRC_CODE_SUN_DIFFUSE];
    float* specular = input->consts[CONST_SRC_CODE_SUN_SPECULAR];
    // Specular is the diffuse colour times one more factor: a channel of 0.8 with scale 0.5 and a
    // specular scale of 2 gives 0.4 diffuse and 0.8 specular. Nothing is clamped, and the fourth
    // components stay 1 whatever the scale.
    const float specularScale = r_specularColorScale->current.value;
    for (int i = 0; i < 3; ++i)
    {
        diffuse[i] = sun.color[i] * scale;
        specular[i] = sun.color[i] * scale * specularScale;
    }
    diffuse[3] = 1.0f;
    specular[3] = 1.0f;
}

void R_DrawCineWarning()
{
    if (!Dvar_GetBool("com_statmon") || !R_Cinematic_IsStarted())
        return;
    const char* text = R_Cinematic_IsUnderrun() ? "CINE UNDERRUN!" : "CINE";
    // Comes before the cg_draw2D test, so the font is requested even when the text is not drawn.
    Font_s* font = R_RegisterFont("fonts/consoleFont", 1);
    if (!Dvar_GetBool("cg_draw2D"))
        return;
    static const float colorRedFaded[4] = {0.75f, 0.25f, 0.0f, 0.75f};
    R_AddCmdDrawText(text, INT_MAX, font, 100.0f, 360.0f, 1.5f, 2.0f, 0.0f, colorRedFaded, 0);
}

// Fills the rectangle, field of view, near plane and axes for one cube face. The view origin is
// left to the caller, and size must be above zero because it is a divisor. For size 256 the view
// is 258 pixels square with a half-angle tangent of 258 / 256 = 1.0078; the inner 256 pixels then
// reach a tangent of exactly 1, which is 45 degrees to each side.
void R_CalcCubeMapViewValues(refdef_s* refdef, CubemapShot shot, int size)
{
    refdef->x = 0;
    refdef->y = 0;
    refdef->width = size + 2;
    refdef->height = size + 2;
    // The border pixel on each side widens the field so that the inner size pixels span 90 degrees.
    const float tanHalfFov = static_cast<float>(size + 2) / static_cast<float>(size);
    refdef->tanHalfFovX = tanHalfFov;
    refdef->tanHalfFovY = tanHalfFov;
    // Zero makes R_SetViewParmsForScene use the default near plane.
    refdef->zNear = 0.0f;

    struct FaceAxis
    {
        float axis[3][3]; // forward, left, up
    };
    // Named apart from the table because it also serves as the answer for a shot outside the six
    // faces.
    static constexpr FaceAxis back = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    // The rows must stay in the order of the CubemapShot values from CUBEMAPSHOT_RIGHT to
    // CUBEMAPSHOT_DOWN, since the shot indexes them directly. In each row forward cross left gives
    // up; a row that broke this would mirror its face.
    static constexpr FaceAxis faces[] = {
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},   // right
        {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, // left
        back,
        {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, // front
        {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, // up
        {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}, // down
    };
    // The range test guards the index: a shot below CUBEMAPSHOT_RIGHT or above CUBEMAPSHOT_DOWN
    // takes the back axes instead of reading past the table.
    const FaceAxis& face =
        shot >= CUBEMAPSHOT_RIGHT && shot <= CUBEMAPSHOT_DOWN ? faces[shot - CUBEMAPSHOT_RIGHT] : back;
    std::memcpy(refdef->viewaxis, face.axis, sizeof(refdef->viewaxis));
}
