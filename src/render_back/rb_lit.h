// The lit and decal passes of a view, the material set-up every run of draw surfaces gets, the material
// time, and the draw method's technique table.
#pragma once

#include "render/r_backend_data.h"
#include "render_back/rb_state.h"

void R_DrawLit(const GfxViewInfo* viewInfo, GfxCmdBuf* cmdBuf, GfxCmdBuf* prepassCmdBuf, int);
void R_DrawDecal(const GfxViewInfo* viewInfo, GfxCmdBuf* cmdBuf, GfxCmdBuf* prepassCmdBuf);
void R_DrawLitCallback(const void* userData, GfxCmdBufContext context, GfxCmdBufContext prepassContext);
void R_DrawDecalCallback(const void* userData, GfxCmdBufContext context, GfxCmdBufContext prepassContext);

// Chooses and records the technique of the run that begins with `drawSurf`; false: the run is not drawn.
bool R_SetupMaterial(GfxCmdBufContext context, GfxCmdBufContext* prepassContext, const GfxDrawSurfListInfo* info,
                     const GfxDrawSurf* drawSurf);
// The length of the run of one material key that a declined set-up skips.
unsigned int R_SkipDrawSurfListMaterial(const GfxDrawSurf* drawSurfs, unsigned int count);
// True when the material time changed (and code constant 18 with it).
bool R_UpdateMaterialTime(GfxCmdBufSourceState* source, float materialTime);

void R_SetDefaultLitTechTypes();
void R_ForceLitTechType(int techType);
