// A list's shadowable light loaded into the source state, and how bright the world is at a point.
#pragma once

#include "render/r_backend_data.h"
#include "render_back/rb_state.h"

// Code constants and code images a list's light is loaded into (four floats each).
constexpr int CONST_SRC_CODE_LIGHT_POSITION = 0;           // origin less the eye offset; 1 / radius
constexpr int CONST_SRC_CODE_LIGHT_DIFFUSE = 1;            // colour by "r_diffuseColorScale"; 1
constexpr int CONST_SRC_CODE_LIGHT_SPECULAR = 2;           // colour by "r_specularColorScale"; 1
constexpr int CONST_SRC_CODE_LIGHT_SPOTDIR = 3;            // direction; 0
constexpr int CONST_SRC_CODE_LIGHT_SPOTFACTORS = 4;        // spot scale, spot bias, exponent, shadow fade
constexpr int CONST_SRC_CODE_LIGHT_FALLOFF_PLACEMENT = 11; // falloff scale, 0, falloff shift, 0
constexpr int CONST_SRC_CODE_SPOT_SHADOWMAP_PIXEL_ADJUST = 52;
constexpr int TEXTURE_SRC_CODE_SHADOWMAP_SPOT = 8;
constexpr int TEXTURE_SRC_CODE_LIGHT_ATTENUATION = 17;

enum LightHasShadowMap
{
    LIGHT_HAS_SHADOWMAP = 0,
    LIGHT_HAS_NO_SHADOWMAP = 1,
};

// Loads the list's light, if it has one, before the list is drawn.
void R_SetDrawSurfsShadowableLight(GfxCmdBufSourceState* source, const GfxDrawSurfListInfo* info);
// The slot of the one dynamic light that can carry a shadow map (just past the world's primary lights) when
// `light` may and its shadow map is drawn this frame; 0 for none.
unsigned int R_GetShadowableLightIndex(const GfxBackEndData* data, const GfxViewInfo* viewInfo,
                                       const GfxLight* light);
// Loads the view's shadowable light of that index unless it is the one loaded; 0 only records that none is.
void R_SetShadowableLight(GfxCmdBufSourceState* source, unsigned int shadowableLightIndex,
                          const GfxViewInfo* viewInfo);
void R_SetLightProperties(GfxCmdBufSourceState* source, const GfxLight* light, const GfxLightDef* def,
                          LightHasShadowMap hasShadowMap, float spotShadowFade);

// Four bytes: the world's light at a point.
void R_GetAverageLightingAtPoint(const float* samplePos, unsigned char* outColor);

// The world holds no 3-D light grid on this console: every lookup reports primary light 0 and no corner
// samples (all eight weights 0, every entry null).
struct GfxLightGrid;
struct GfxLightGridEntry;
constexpr int LIGHT_GRID_CORNER_COUNT = 8;
unsigned int R_LightGridLookup(const GfxLightGrid* grid, const float* pos, float* cornerWeights,
                               const GfxLightGridEntry** cornerEntries,
                               const GfxLightGridEntry* defaultEntry);

// A debug view of the light visibility cache that this console does not draw.
void R_ShowLightVisCachePoints(const float (*points)[3], const float (*planes)[4], int count);
