// Scope overlays: the zoom of the aim-down-sight motion, the overlay picture (whole, or a quarter drawn
// four times mirrored), its frame out to the screen edges, the scissor of the scene behind it, and the
// night-vision overlay.
#include "hud/cg_ads_overlay.h"

#include "bgame/bg_player.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_services.h"
#include "client/cl_draw.h"
#include "core/com_print.h"
#include "core/dvar.h"

namespace
{
// Draws the scope picture for the view-model weapon, fading it in as the aim position nears full.
// CG_DrawWeapReticle gets the zoom, uses it as the overlay's alpha and returns the remainder for
// the crosshair. CG_DrawAdsOverlay then draws in virtual units, converts the same rectangle to
// real pixels, and passes it on for the border strips and, with a large opaque overlay, the
// scene's scissor. Night vision is a separate full-screen picture.
constexpr float kColorWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// Overlays up to this size hold only the upper-left quarter of the picture.
constexpr float kQuarterMaxW = 320.0f;
constexpr float kQuarterMaxH = 240.0f;
// Only a fully opaque overlay hides the scene around its opening.
constexpr float kScissorMinAlpha = 0.99f;

const WeaponDef* ViewmodelWeaponDef(const cg_s* cgameGlob)
{
    return BG_GetWeaponDef(
        static_cast<unsigned int>(BG_GetViewmodelWeaponIndex(&cgameGlob->predictedPlayerState)));
}

// Swapping s0 with s1 or t0 with t1 mirrors the picture, which the quarter overlays rely on.
void DrawCentred(int localClientNum, float x, float y, float w, float h, float s0, float t0, float s1,
                 float t1, const float* color, Material* material)
{
    CL_DrawStretchPic(&scrPlaceView[localClientNum], x, y, w, h, SCRPLACE_CENTER, SCRPLACE_CENTER, s0, t0, s1,
                      t1, color, material);
}

int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

bool CG_GetWeapReticleZoom(const cg_s* cgameGlob, float* zoom)
{
    *zoom = 0.0f;
    // An overlay reticle without a material still counts here: CG_DrawAdsOverlay then draws
    // nothing, but the crosshair fades all the same.
    const WeaponDef* weapDef = ViewmodelWeaponDef(cgameGlob);
    if (!weapDef || (!weapDef->overlayMaterial && weapDef->overlayReticle == WEAPOVERLAYRETICLE_NONE))
        return false;
    const float posFrac = cgameGlob->predictedPlayerState.fWeaponPosFrac;
    if (posFrac == 0.0f)
        return false;
    const float f =
        cgameGlob->playerEntity.bPositionToADS ? weapDef->fAdsZoomInFrac : weapDef->fAdsZoomOutFrac;
    // The overlay appears only in the last f of the motion. With f = 0.4 and posFrac = 0.8, z is
    // 0.2, and dividing by 0.4 gives a zoom of 0.5. An f of 0 leaves z at or below 0 for a posFrac
    // up to 1, so the division is skipped.
    float z = posFrac - (1.0f - f);
    if (z > 0.0f)
        z /= f;
    if (z <= 0.01f)
        return false;
    *zoom = z > 1.0f ? 1.0f : z;
    return true;
}

float CG_DrawWeapReticle(int localClientNum)
{
    const cg_s* cgameGlob = &cgArray[0];
    float zoom = 0.0f;
    if (!CG_GetWeapReticleZoom(cgameGlob, &zoom))
        return 1.0f;
    const float color[4] = {1.0f, 1.0f, 1.0f, zoom};
    const float centre[2] = {0.0f, 0.0f};
    CG_DrawAdsOverlay(localClientNum, ViewmodelWeaponDef(cgameGlob), color, centre);
    // The two alphas add up to 1: a zoom of 0.25 draws the overlay at 0.25 and leaves the
    // crosshair 0.75.
    return 1.0f - zoom;
}

void CG_DrawAdsOverlay(int localClientNum, const WeaponDef* weapDef, const float* color,
                       const float* crosshairPos)
{
    if (!weapDef)
        return;
    // The low-resolution picture is optional; a weapon without one keeps its normal overlay on
    // small viewports.
    Material* material = CG_UsingLowResViewPort(localClientNum) && weapDef->overlayMaterialLowRes
                             ? weapDef->overlayMaterialLowRes
                             : weapDef->overlayMaterial;
    if (!material)
        return;
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    const float w = weapDef->overlayWidth;
    const float h = weapDef->overlayHeight;
    const float cx = crosshairPos[0];
    const float cy = crosshairPos[1];
    if (w > kQuarterMaxW || h > kQuarterMaxH)
    {
        // The debug dvar drops the picture and its frame but keeps the scissor, so the clipped
        // scene can be seen by itself.
        const bool debugViewport = cg_debug_overlay_viewport->current.enabled;
        float pos[2] = {cx - w * 0.5f, cy - h * 0.5f};
        float size[2] = {w, h};
        if (!debugViewport)
            DrawCentred(localClientNum, pos[0], pos[1], size[0], size[1], 0.0f, 0.0f, 1.0f, 1.0f, color,
                        material);
        // Converts pos and size in place from virtual units to real pixels. DrawCentred above
        // needs the virtual values, while the frame and the scissor below need pixels, so this
        // order matters.
        ScrPlace_ApplyRect(place, &pos[0], &pos[1], &size[0], &size[1], SCRPLACE_CENTER, SCRPLACE_CENTER);
        if (!debugViewport)
            CG_DrawFrameOverlay(pos[0], pos[0] + size[0], pos[1], pos[1] + size[1], color, material);
        if (color[3] > kScissorMinAlpha)
            CG_UpdateScissorViewport(&cgArray[0].refdef, pos, size);
        return;
    }
    // Width and height are those of one quarter, so a 200 by 200 overlay covers 400 by 400 around
    // the centre. The right-hand quarters flip s and the lower ones flip t, so the same picture
    // edges meet in the middle.
    DrawCentred(localClientNum, cx - w, cy - h, w, h, 0.0f, 0.0f, 1.0f, 1.0f, color, material);
    DrawCentred(localClientNum, cx, cy - h, w, h, 1.0f, 0.0f, 0.0f, 1.0f, color, material);
    DrawCentred(localClientNum, cx - w, cy, w, h, 0.0f, 1.0f, 1.0f, 0.0f, color, material);
    DrawCentred(localClientNum, cx, cy, w, h, 1.0f, 1.0f, 0.0f, 0.0f, color, material);
    // Only the upper-left quarter is converted to pixels; doubling its size afterwards gives the
    // outer edges of all four.
    float x = cx - w;
    float y = cy - h;
    float rw = w;
    float rh = h;
    ScrPlace_ApplyRect(place, &x, &y, &rw, &rh, SCRPLACE_CENTER, SCRPLACE_CENTER);
    CG_DrawFrameOverlay(x, x + 2.0f * rw, y, y + 2.0f * rh, color, material);
}

// Fills what the picture leaves uncovered. On a 1280 by 720 screen with inner edges 280, 1000, 0
// and 720, it draws two side strips 280 wide and nothing above or below. An edge at or beyond the
// screen's border gets no strip.
void CG_DrawFrameOverlay(float innerLeft, float innerRight, float innerTop, float innerBottom,
                         const float* color, Material* material)
{
    int screenWidth = 0;
    int screenHeight = 0;
    float aspect = 0.0f;
    CL_GetScreenDimensions(&screenWidth, &screenHeight, &aspect);
    const float width = static_cast<float>(screenWidth);
    const float height = static_cast<float>(screenHeight);
    // Corners belong to the side strips.
    if (innerLeft > 0.0f)
        CL_DrawStretchPicPhysical(0.0f, 0.0f, innerLeft, height, 0.0f, 0.0f, 0.0f, 1.0f, color, material);
    if (innerRight < width)
        CL_DrawStretchPicPhysical(innerRight, 0.0f, width - innerRight, height, 0.0f, 0.0f, 0.0f, 1.0f, color,
                                  material);
    if (innerTop > 0.0f)
        CL_DrawStretchPicPhysical(innerLeft, 0.0f, innerRight - innerLeft, innerTop, 0.0f, 0.0f, 1.0f, 0.0f,
                                  color, material);
    if (innerBottom < height)
        CL_DrawStretchPicPhysical(innerLeft, innerBottom, innerRight - innerLeft, height - innerBottom, 0.0f,
                                  0.0f, 1.0f, 0.0f, color, material);
}

bool CG_UsingLowResViewPort(int localClientNum)
{
    return scrPlaceView[localClientNum].realViewportSize[1] <= 480.0f;
}

void CG_UpdateScissorViewport(refdef_s* refdef, float* drawPos, float* drawSize)
{
    refdef->useScissorViewport = true;
    // The far edges are taken from the unclamped near ones. In a 640-wide viewport at x 0, a
    // position of -80 and a size of 800 give -80 to 720, clamped to 0 to 640; clamping x0 first
    // would move the right edge.
    int x0 = refdef->x + static_cast<int>(drawPos[0]);
    int y0 = refdef->y + static_cast<int>(drawPos[1]);
    int x1 = x0 + static_cast<int>(drawSize[0]);
    int y1 = y0 + static_cast<int>(drawSize[1]);
    x0 = ClampInt(x0, refdef->x, refdef->x + refdef->width);
    x1 = ClampInt(x1, refdef->x, refdef->x + refdef->width);
    y0 = ClampInt(y0, refdef->y, refdef->y + refdef->height);
    y1 = ClampInt(y1, refdef->y, refdef->y + refdef->height);
    refdef->scissorViewport = {x0, y0, x1 - x0, y1 - y0};
}

void CG_DrawNightVisionOverlay(int localClientNum)
{
    if (!CG_LookingThroughNightVision(localClientNum))
        return;
    // The material may be absent, in which case each call made while night vision is on prints the
    // warning and draws nothing.
    if (!cgMedia.nightVisionOverlay)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT,
                         "CG_DrawNightVisionOverlay(): Nightvision Assets not Precached.\n");
        return;
    }
    CL_DrawStretchPic(&scrPlaceView[localClientNum], 0.0f, 0.0f, 640.0f, 480.0f, SCRPLACE_FULLSCREEN,
                      SCRPLACE_FULLSCREEN, 0.0f, 0.0f, 1.0f, 1.0f, kColorWhite, cgMedia.nightVisionOverlay);
}
