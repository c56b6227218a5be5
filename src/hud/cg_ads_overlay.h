// The scope overlays of aiming down the sight: how far the scope has zoomed in, the overlay picture with
// its frame filled out to the screen edges, the scene's scissor narrowed to the opening, and the
// night-vision overlay.
#pragma once

struct cg_s;
struct Material;
struct WeaponDef;
struct refdef_s;

// True with zoom in (0.01, 1] while the view-model weapon's scope overlay should show.
bool CG_GetWeapReticleZoom(const cg_s* cgameGlob, float* zoom);
// Draws the scope overlay while zoomed; returns the factor (1 - zoom) for the crosshair's alpha, 1 when
// not zoomed.
float CG_DrawWeapReticle(int localClientNum);
// crosshairPos: the overlay's centre as an offset from the screen centre, virtual units.
void CG_DrawAdsOverlay(int localClientNum, const WeaponDef* weapDef, const float* color,
                       const float* crosshairPos);
// The overlay's outer edges in real pixels; the picture's first texel column or row is stretched out to
// the screen's edges.
void CG_DrawFrameOverlay(float innerLeft, float innerRight, float innerTop, float innerBottom,
                         const float* color, Material* material);
bool CG_UsingLowResViewPort(int localClientNum);
// drawPos and drawSize: real pixels relative to the 3D viewport.
void CG_UpdateScissorViewport(refdef_s* refdef, float* drawPos, float* drawSize);
void CG_DrawNightVisionOverlay(int localClientNum);
