// The renderer's side of materials: lookup by name, the built-in materials, the terrain scorch and
// split-screen sidebar images, and the sorted material table that fixes every material's draw order.
#pragma once

#include "database/xasset.h"
#include "render/r_drawsurf.h"

#include <cstdint>

constexpr int MAX_SORTED_MATERIALS = 2048; // the range of the template key's 11-bit sorted index
constexpr int BUILTIN_MATERIAL_COUNT = 55;
constexpr int TERRAIN_SCORCH_COUNT = 31; // slot 0 the default, slot k surface type k
constexpr int SYMMETRIC_FILTER_COUNT = 8;

// The material, scorch, sidebar and light-definition part of the renderer's permanent globals.
struct r_material_globals_t
{
    Material* sortedMaterials[MAX_SORTED_MATERIALS];
    int materialCount;

    Material* defaultMaterial;
    Material* whiteMaterial;
    Material* additiveMaterial;
    Material* additiveMaterialNoDepth;
    Material* glareBlindMaterial;
    Material* pointMaterial;
    Material* lineMaterial;
    Material* lineMaterialNoDepth;
    Material* lightCoronaMaterial;
    Material* clearAlphaMaterial;
    Material* clearAlphaStencilMaterial;
    Material* depthPrepassMaterial;
    Material* shadowClearMaterial;
    Material* shadowCookieOverlayMaterial;
    Material* shadowCookieBlurMaterial;
    Material* shadowCasterMaterial;
    Material* shadowOverlayMaterial;
    Material* stencilShadowMaterial;
    Material* stencilDisplayMaterial;
    Material* floatZDisplayMaterial;
    Material* shellShockBlurredMaterial;
    Material* shellShockFlashedMaterial;
    Material* colorChannelMixerMaterial;
    Material* frameColorDebugMaterial;
    Material* frameAlphaDebugMaterial;
    Material* feedbackBlendMaterial;
    Material* feedbackFilmBlendMaterial;
    Material* feedbackReplaceMaterial;
    Material* cinematicMaterial;
    Material* flameThrowerFXMaterial;
    Material* waterSheetingFXMaterial;
    Material* waterDropletMaterial;
    Material* reviveFXMaterial;
    Material* postFxColorMaterial;
    Material* postFxMaterial;
    Material* glowConsistentSetupMaterial;
    Material* glowApplyBloomMaterial;
    Material* godRaysFilterMaterial;
    Material* symmetricFilterMaterial[SYMMETRIC_FILTER_COUNT];
    Material* pixelCostAddDepthAlwaysMaterial;
    Material* pixelCostAddDepthDisableMaterial;
    Material* pixelCostAddDepthEqualMaterial;
    Material* pixelCostAddDepthLessMaterial;
    Material* pixelCostAddDepthWriteMaterial;
    Material* pixelCostAddNoDepthWriteMaterial;
    Material* pixelCostColorCodeMaterial;
    Material* poisonFXMaterial;
    Material* ropeMaterial;

    GfxImage* terrain_scorch_images[TERRAIN_SCORCH_COUNT];
    GfxImage* splitscreen_sidebars;
    GfxLightDef* dlightDef; // "light_dynamic", the definition of dynamic lights
};

extern r_material_globals_t rgm;

struct MaterialPass;

// The built-in materials' names in the order they load.
extern const char* const g_builtInMaterialNames[BUILTIN_MATERIAL_COUNT];
// The terrain scorch materials' names by slot.
extern const char* const g_terrainScorchMaterialNames[TERRAIN_SCORCH_COUNT];

// The material of a name; an empty name gives the renderer's default material without a lookup. A name
// no zone holds gets the database's default material cloned under that name.
Material* Material_RegisterHandle(const char* name, int imageTrack);
Material* Material_Register(const char* name, int imageTrack);
Material* Material_Register_FastFile(const char* name, int imageTrack);
// Materials from raw image files are not supported: both give the default material.
Material* Material_RegisterRawImage(const char* name, int imageTrack);
Material* Material_LoadRawImage(const char* name, int imageTrack);

const char* Material_GetName(Material* material);
void Material_GetInfo(Material* material, MaterialInfo* info);
// Whether the material is the default material or a clone of it (it shares the default's texture table).
bool Material_IsDefault(const Material* material);
// Whether the material's technique set has a technique of that type.
const MaterialTechnique* Material_GetTechnique(const Material* material, MaterialTechniqueType type);

// Loads the built-in materials; a missing one is fatal. Called at renderer start-up.
void Material_Init();
void Material_FinishLoading();
void R_InitTerrainScorchTextures();
void R_InitSidebarTextures();

// Light definitions by name (the database's default for a missing one); "light_dynamic" is kept for the
// dynamic lights at start-up.
GfxLightDef* R_RegisterLightDef(const char* name);
void R_InitLightDefs();
void R_ShutdownLightDefs();

void Material_DirtySort();
void Material_Sort();
bool Material_Compare(const Material* a, const Material* b);
// 3 without a depth-prepass technique (or with state flag 0x4), else 0 or 1 by the technique's flag 0x4.
int R_DrawSurfStandardPrepassSortKey(const Material* material);
void Material_GetVertexShaderName(char* dest, const MaterialPass* pass, int size);
bool Material_GetTextureIndex(const Material* material, unsigned int nameHash, int* index);
bool Material_GetConstantValue(const Material* material, unsigned int nameHash, float* value);

// How often a code constant or code matrix changes, which decides whether a view's own value survives
// the back end's reset of a source state.
enum MaterialUpdateFrequency
{
    MTL_UPDATE_PER_PRIM = 0,
    MTL_UPDATE_PER_OBJECT = 1,
    MTL_UPDATE_RARELY = 2,
    MTL_UPDATE_CUSTOM = 3,
};

constexpr int CODE_CONST_UPDATE_FREQ_COUNT = 139; // 103 code constants, then 36 code matrices
extern const MaterialUpdateFrequency s_codeConstUpdateFreq[CODE_CONST_UPDATE_FREQ_COUNT];

#ifdef BRANDVELL_TEST_HOOKS
// Forgets every material the renderer holds.
void Material_ResetForTest();
// When set, the lookups by name give what it gives.
extern Material* (*material_registerHook)(const char* name);
#endif
