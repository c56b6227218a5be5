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
bool R_SetupMaterial(GfxCmdBufContext context, GfxCmdBufContext* prepassContext,
                     const GfxDrawSurfListInfo* info, const GfxDrawSurf* drawSurf);
// The length of the run of one material key that a declined set-up skips.
unsigned int R_SkipDrawSurfListMaterial(const GfxDrawSurf* drawSurfs, unsigned int count);
// True when the material time changed (and code constant 18 with it).
bool R_UpdateMaterialTime(GfxCmdBufSourceState* source, float materialTime);

// The lit technique types, TECHNIQUE_LIT + light type (GFX_LIGHT_TYPE_*, plus 3 with its shadow map),
// then the faded and the charred forms of the same seven; the debug shader's type after them.
constexpr int TECHNIQUE_LIT_SUN = 9;
constexpr int TECHNIQUE_LIT_SPOT = 10;
constexpr int TECHNIQUE_LIT_OMNI = 11;
constexpr int TECHNIQUE_LIT_SUN_SHADOW = 12;
constexpr int TECHNIQUE_LIT_SPOT_SHADOW = 13;
constexpr int TECHNIQUE_LIT_OMNI_SHADOW = 14;
constexpr int TECHNIQUE_LIT_FADE = 15;
constexpr int TECHNIQUE_LIT_SUN_FADE = 16;
constexpr int TECHNIQUE_LIT_SPOT_FADE = 17;
constexpr int TECHNIQUE_LIT_OMNI_FADE = 18;
constexpr int TECHNIQUE_LIT_SUN_SHADOW_FADE = 19;
constexpr int TECHNIQUE_LIT_SPOT_SHADOW_FADE = 20;
constexpr int TECHNIQUE_LIT_OMNI_SHADOW_FADE = 21;
constexpr int TECHNIQUE_LIT_CHARRED = 22;
constexpr int TECHNIQUE_LIT_SUN_CHARRED = 23;
constexpr int TECHNIQUE_LIT_SPOT_CHARRED = 24;
constexpr int TECHNIQUE_LIT_OMNI_CHARRED = 25;
constexpr int TECHNIQUE_LIT_SUN_SHADOW_CHARRED = 26;
constexpr int TECHNIQUE_LIT_SPOT_SHADOW_CHARRED = 27;
constexpr int TECHNIQUE_LIT_OMNI_SHADOW_CHARRED = 28;
constexpr int TECHNIQUE_DEBUG_BUMPMAP = 29;
// A combination of surface, light, fade and charring that has no technique.
constexpr int TECHNIQUE_NONE = 53;

// Code constant 19: a fading surface's fade / 256 in all four components.
constexpr int CONST_SRC_CODE_MATERIAL_FADE = 19;
// Code image 18: the shadow cookie the lit world techniques sample.
constexpr int TEXTURE_SRC_CODE_LIT_SHADOWCOOKIE = 18;

// Every entry of the draw method's litTechType table: the standard table, or one type everywhere.
void R_SetDefaultLitTechTypes();
void R_ForceLitTechType(int techType);
