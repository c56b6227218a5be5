// The two full-screen effects blended over a finished view, desaturation and sickness, both drawn from one
// grey copy of the frame, and the full-screen quad set-up they share.
#pragma once

#include "render_back/rb_state.h"

struct GfxQuadMeshData;
struct GfxRenderTarget;
struct GfxViewInfo;

// One drifting grey copy of the sickness effect.
struct ScreenOverlay
{
    // Texel drift per unit of drift time at the top-left, top-right, bottom-right and bottom-left corners
    // and at the centre.
    float animDir[5][2];
    float startTime; // seconds of sickness time at the overlay's last (re)start
    float alpha;     // its fade, 0 .. 1
    float lifeTime;  // seconds, 3 .. 6
};

constexpr int SCREEN_OVERLAY_COUNT = 6;
// Six overlays of four triangles about the quad's centre.
constexpr int SICKNESS_VERTEX_COUNT = SCREEN_OVERLAY_COUNT * 4 * 3;

// Drawn with the quad and triangle commands of vertex format 7.
constexpr uint8_t FULL_SCREEN_TRIANGLES_CMD = 0x97;

extern ScreenOverlay s_overlays[SCREEN_OVERLAY_COUNT];
// Sickness was drawn the last time the post effects ran.
extern bool s_sicknessWasEnabled;
// Game time (seconds) at which the current sickness began.
extern float s_sicknessStartTime;

// The effects the settings "r_wiiDesaturation" and "r_wiiSickness" turn on, over the view just drawn;
// with both 0 nothing is copied or drawn.
void RB_ProcessPostEffects(const GfxViewInfo* viewInfo);
// The frame as an 8-bit intensity texture in the post-effect target.
void RB_GetMonoScene();
void RB_BlendDesaturation(const GfxViewInfo* viewInfo, const GfxRenderTarget* src);
// `time` counts seconds from the start of the current sickness.
void RB_BlendSickness(const GfxViewInfo* viewInfo, const GfxRenderTarget* src, float time);

// Fresh drift directions and life; the start time is left as it is.
void InitOverlay(ScreenOverlay* overlay);
void InitOverlays();
// Fades each overlay in over its first second and out over its last, and restarts it at `time` once its
// life is over.
void FadeAndReplaceOverlays(float time);

// An unlit, untested, textured full-screen quad: the pipe's pixel, projection, channel and vertex state.
void R_InitFullScreenDrawStates(GfxCmdBufContext context, const GfxRenderTarget* target);
// One quad of the mesh's rectangle and colour straight into the FIFO.
void R_DrawFullScreenImage(const GfxQuadMeshData* quadMesh);
