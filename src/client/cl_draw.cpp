// The drawing and view layer under the HUD, the menus and the client game: stretched pictures on the
// virtual 640x480 screen, the scene hand-over that records the last view, the screen's size, the views
// of the local clients, and the colours of the colour codes with the two team colours.
#include "client/cl_draw.h"

#include "cgame/cg_client.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "render/r_refdef.h"
#include "render/r_draw2d.h"
#include "render/render.h"

#include <cstring>

// ORDER: the colour codes '0' to '7'.
const float g_color_table[8][4] = {
    {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.36f, 0.36f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f},  {1.0f, 1.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f},   {1.0f, 0.36f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
};
// Both team colours start as opaque white, so codes '8' and '9' give the same colour as '7' until
// CL_UpdateColor has run once.
float color_allies[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float color_axis[4] = {1.0f, 1.0f, 1.0f, 1.0f};

void CL_DrawStretchPicPhysical(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                               const float* color, Material* material)
{
    R_AddCmdDrawStretchPic(x, y, w, h, s0, t0, s1, t1, color, material);
}

void CL_DrawStretchPicPhysicalFlipST(float x, float y, float w, float h, float s0, float t0, float s1,
                                     float t1, const float* color, Material* material)
{
    R_AddCmdDrawStretchPicFlipST(x, y, w, h, s0, t0, s1, t1, color, material);
}

void CL_DrawStretchPicPhysicalRotateXY(float x, float y, float w, float h, float s0, float t0, float s1,
                                       float t1, float angle, const float* color, Material* material)
{
    R_AddCmdDrawStretchPicRotateXY(x, y, w, h, s0, t0, s1, t1, angle, color, material);
}

// Texture coordinates are fixed at 0 to 1 on both axes; a caller that needs part of a texture uses
// CL_DrawStretchPicPhysicalRotateXY.
void CL_DrawStretchPicPhysicalRotatedXY(float x, float y, float w, float h, float angle, const float* color,
                                        Material* material)
{
    R_AddCmdDrawStretchPicRotateXY(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, angle, color, material);
}

void CL_DrawStretchPic(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                       int vertAlign, float s0, float t0, float s1, float t1, const float* color,
                       Material* material)
{
    // The placement rewrites the by-value parameters in place, so the caller's numbers stay as
    // they were. It has to come first, because the physical call hands its rectangle to the
    // renderer without any alignment.
    ScrPlace_ApplyRect(scrPlace, &x, &y, &w, &h, horzAlign, vertAlign);
    CL_DrawStretchPicPhysical(x, y, w, h, s0, t0, s1, t1, color, material);
}

void CL_DrawStretchPicFlipST(const ScreenPlacement* scrPlace, float x, float y, float w, float h,
                             int horzAlign, int vertAlign, float s0, float t0, float s1, float t1,
                             const float* color, Material* material)
{
    ScrPlace_ApplyRect(scrPlace, &x, &y, &w, &h, horzAlign, vertAlign);
    CL_DrawStretchPicPhysicalFlipST(x, y, w, h, s0, t0, s1, t1, color, material);
}

void CL_DrawStretchPicRotatedST(const ScreenPlacement* scrPlace, float x, float y, float w, float h,
                                int horzAlign, int vertAlign, float centerS, float centerT, float radiusST,
                                float scaleFinalS, float scaleFinalT, float angle, const float* color,
                                Material* material)
{
    // Only the rectangle is placed. The texture centre, radius and scales are in texture space and
    // pass through unchanged.
    ScrPlace_ApplyRect(scrPlace, &x, &y, &w, &h, horzAlign, vertAlign);
    R_AddCmdDrawStretchPicRotateST(x, y, w, h, centerS, centerT, radiusST, scaleFinalS, scaleFinalT, angle,
                                   color, material);
}

// Each call overwrites the recorded view, so after several scenes CL_GetViewPos and
// CL_GetViewForward report the last one handed over.
void CL_RenderScene(const refdef_s* refdef, int arg)
{
    std::memcpy(cls.renderPos, refdef->vieworg, sizeof(cls.renderPos));
    std::memcpy(cls.debugRenderPos, refdef->vieworg, sizeof(cls.debugRenderPos));
    // Row 0 of viewaxis is the forward direction; the other rows are not kept.
    std::memcpy(cls.renderForward, refdef->viewaxis[0], sizeof(cls.renderForward));
    R_RenderScene(refdef, arg);
}

// The caller's buffer must hold as many floats as cls.renderPos. The result is a copy, so changing
// it leaves the recorded view alone.
void CL_GetViewPos(float* out)
{
    std::memcpy(out, cls.renderPos, sizeof(cls.renderPos));
}

void CL_GetViewForward(float* out)
{
    std::memcpy(out, cls.renderForward, sizeof(cls.renderForward));
}

void CL_SetFullScreenViewport()
{
    R_AddCmdSetViewportValues(0, 0, int(cls.vidConfig.displayWidth), int(cls.vidConfig.displayHeight));
}

// The aspect here is that of the whole window, while CL_GetScreenAspectRatioDisplayPixel gives
// that of a single pixel. All three pointers are written unconditionally and must be valid.
void CL_GetScreenDimensions(int* width, int* height, float* aspect)
{
    *width = int(cls.vidConfig.displayWidth);
    *height = int(cls.vidConfig.displayHeight);
    *aspect = cls.vidConfig.aspectRatioWindow;
}

float CL_GetScreenAspectRatioDisplayPixel()
{
    return cls.vidConfig.aspectRatioDisplayPixel;
}

void CL_SetupScreenPlacements()
{
    CG_InitViewDefaults();
    if (CL_AllLocalClientsInactive())
    {
        // With no active client the loop below would set no view at all, so the shared view
        // placement gets the whole display instead.
        ScrPlace_SetupViewport(scrPlaceView, 0, 0, int(cls.vidConfig.displayWidth),
                               int(cls.vidConfig.displayHeight), cls.vidConfig.aspectRatioWindow);
        return;
    }
    // CG_SetView takes the total number of views, so the active clients are counted in a first
    // pass before any view is set.
    int activeCount = 0;
    for (int lc = 0; lc < cl_maxLocalClients; ++lc)
        activeCount += CL_IsLocalClientActive(lc) != 0;
    // Views are numbered without gaps, whatever slots the clients hold: if slots 0 and 2 were the
    // active ones, the calls would be (0, 0, 2) and (2, 1, 2).
    int viewIndex = 0;
    for (int lc = 0; lc < cl_maxLocalClients; ++lc)
        if (CL_IsLocalClientActive(lc))
            CG_SetView(lc, viewIndex++, activeCount);
}

void CL_LookupColor(unsigned char c, float* color)
{
    const int index = ColorIndex(char(c));
    // White is the starting choice, so a character that matches no branch below still gives a
    // defined colour.
    const float* from = g_color_table[7];
    if (index < 8)
        from = g_color_table[index];
    else if (c == '8')
        from = color_allies;
    else if (c == '9')
        from = color_axis;
    // All four floats are copied, alpha included, so the caller may fade its copy without touching
    // the shared table.
    std::memcpy(color, from, 4 * sizeof(float));
}

static void CL_UpdateColorInternal(const char* dvarName, float* color)
{
    Dvar_GetUnpackedColorByName(dvarName, color);
    // Alpha is set after the dvar is unpacked, so team colours stay opaque whatever alpha the dvar
    // carries.
    color[3] = 1.0f;
}

void CL_UpdateColor()
{
    CL_UpdateColorInternal("g_TeamColor_Allies", color_allies);
    CL_UpdateColorInternal("g_TeamColor_Axis", color_axis);
    // The renderer gets the colours after both dvars have been read; passing them earlier would
    // leave it one update behind.
    R_UpdateTeamColors(color_allies, color_axis);
}
