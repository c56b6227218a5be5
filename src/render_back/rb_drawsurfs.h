// Draw-surface lists: a pass's sorted list walked in runs of one material, each run handed to the
// tessellator of its surface type.
#pragma once

#include "render/r_backend_data.h"
#include "render_back/rb_state.h"

// What every tessellator is handed: the context to draw with, where its run starts, and the list.
struct GfxDrawSurfListArgs
{
    GfxCmdBufContext context;
    unsigned int firstDrawSurfIndex;
    const GfxDrawSurfListInfo* info;
};

// The material key: the whole key but `customIndex` and `objectId`.
constexpr bool R_DrawSurfSameMaterialKey(GfxDrawSurf a, GfxDrawSurf b)
{
    return ((a ^ b) & 0xFFFFFFFFE0FF0000ull) == 0;
}
// The surface key: the whole key but `objectId`.
constexpr bool R_DrawSurfSameSurfaceKey(GfxDrawSurf a, GfxDrawSurf b)
{
    return ((a ^ b) & 0xFFFFFFFFFFFF0000ull) == 0;
}

// Draws a whole list; `prepassState` may be null.
void R_DrawSurfs(GfxCmdBufContext context, GfxCmdBufState* prepassState, const GfxDrawSurfListInfo* info);
// Draws the run of one material that starts at `firstDrawSurfIndex`; the number of draw surfaces consumed.
unsigned int R_RenderDrawSurfListMaterial(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext);
// Puts back the per-list state: placement, depth-hack near clip, depth range.
void R_TessEnd(GfxCmdBufContext context, GfxCmdBufContext prepassContext);
// The back end's own source state in the identity view.
void RB_SetIdentity();
