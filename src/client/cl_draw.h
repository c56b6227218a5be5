// The client's drawing, view and colour services for the HUD, the menus and the client game.
#pragma once

#include "client/cl_scrplace.h"

struct Material;
struct refdef_s;

// Rectangles in real screen pixels.
void CL_DrawStretchPicPhysical(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                               const float* color, Material* material);
void CL_DrawStretchPicPhysicalFlipST(float x, float y, float w, float h, float s0, float t0, float s1,
                                     float t1, const float* color, Material* material);
void CL_DrawStretchPicPhysicalRotateXY(float x, float y, float w, float h, float s0, float t0, float s1,
                                       float t1, float angle, const float* color, Material* material);
// The whole texture, rotated.
void CL_DrawStretchPicPhysicalRotatedXY(float x, float y, float w, float h, float angle, const float* color,
                                        Material* material);
// Rectangles on the virtual 640x480 screen, placed with the alignment codes.
void CL_DrawStretchPic(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                       int vertAlign, float s0, float t0, float s1, float t1, const float* color,
                       Material* material);
void CL_DrawStretchPicFlipST(const ScreenPlacement* scrPlace, float x, float y, float w, float h,
                             int horzAlign, int vertAlign, float s0, float t0, float s1, float t1,
                             const float* color, Material* material);
void CL_DrawStretchPicRotatedST(const ScreenPlacement* scrPlace, float x, float y, float w, float h,
                                int horzAlign, int vertAlign, float centerS, float centerT, float radiusST,
                                float scaleFinalS, float scaleFinalT, float angle, const float* color,
                                Material* material);

// Hands the scene to the renderer, keeping its view origin and forward axis for the debug displays.
void CL_RenderScene(const refdef_s* refdef, int arg);
void CL_GetViewPos(float* out);
void CL_GetViewForward(float* out);
void CL_SetFullScreenViewport();
void CL_GetScreenDimensions(int* width, int* height, float* aspect);
float CL_GetScreenAspectRatioDisplayPixel();
void CL_SetupScreenPlacements();

// The colours of the codes after '^': '0'..'7' the fixed table, '8' and '9' the team colours, any
// other white.
extern const float g_color_table[8][4];
extern float color_allies[4];
extern float color_axis[4];
void CL_LookupColor(unsigned char c, float* color);
// Once per client frame: the team colours from their dvars, passed on to the renderer.
void CL_UpdateColor();
