// The front end's scene: what the client game and the effects hand the renderer for one frame, and the
// draw-surface stage lists the producers fill from it. One record, allocated once and never freed.
#pragma once

#include "render/r_backend_data.h"
#include "collision/cm_types.h" // DynEntityDrawType
#include "render/r_drawsurf.h"
#include "render/r_utils.h"
#include "render/r_world.h"
#include "render/render.h"

#include <cstdint>

struct DObj_s;
struct XModel;
struct cpose_t;

constexpr int MAX_SCENE_DOBJS = 512;
constexpr int MAX_SCENE_MODELS = 512;
constexpr int MAX_SCENE_BRUSHES = 512;
constexpr int MAX_ADDED_LIGHTS = 32;
constexpr int MAX_VISIBLE_LIGHT_DRAW_SURFS = 1024;
constexpr int SCENE_ENT_VIS_VIEWS = 7;
constexpr int SCENE_BRUSH_VIS_VIEWS = 3;

struct GfxVisibleLight
{
    int drawSurfCount;
    GfxDrawSurf drawSurfs[MAX_VISIBLE_LIGHT_DRAW_SURFS];
};

struct GfxSceneEntityCull
{
    uint32_t state;
    float mins[3];
    float maxs[3];
    int8_t lods[32]; // per model of the object; negative for a model not drawn
    void* skinnedSurfs;
};

// An animated object of the scene.
struct GfxSceneEntity
{
    float lightingOrigin[3];
    GfxScaledPlacement placement;
    GfxSceneEntityCull cull;
    uint16_t gfxEntIndex;
    uint16_t entnum;
    const DObj_s* obj;
    union
    {
        const cpose_t* pose;
        uint16_t* cachedLightingHandle;
    } info;
    uint8_t reflectionProbeIndex;
    uint8_t altXModelIndex; // 0 none, else 1 + the model that uses the second entity record
    uint16_t gfxEntIndex2;
};

struct XModelDrawInfo
{
    uint16_t lod;
    uint16_t surfId;
};

// A rigid single-model object of the scene.
struct GfxSceneModel
{
    XModelDrawInfo info;
    const XModel* model;
    const DObj_s* obj;
    GfxScaledPlacement placement;
    uint16_t gfxEntIndex;
    uint16_t entnum;
    float radius;
    uint16_t* cachedLightingHandle;
    float lightingOrigin[3];
    uint8_t reflectionProbeIndex;
};

struct BModelDrawInfo
{
    uint16_t surfId;
};

struct GfxSceneBrush
{
    BModelDrawInfo info;
    uint16_t entnum;
    const GfxBrushModel* bmodel;
    GfxPlacement placement;
    uint8_t reflectionProbeIndex;
};

constexpr int SCENE_ENT_VIS_ARRAYS = 7;
constexpr unsigned int SCENE_NO_RECORD = 0xFFFF;

// What an entity was filtered into the cells with: its radius (animated entities and models) or its
// brush model.
union GfxEntCellRefInfo
{
    float radius;
    const GfxBrushModel* bmodel;
};

// The scene's parts that visibility reads and writes. Each array has an entry per entity number of the
// renderer's configuration (gfxCfg.entCount), taken once by R_InitSceneBuffers.
struct GfxSceneDpvs
{
    unsigned int localClientNum;
    // Per view 0 to 2: 0 not found visible, 1 visible, 2 outside the view's frustum; 3 to 6 are only
    // cleared and carried into the scene records.
    uint8_t* entVisData[SCENE_ENT_VIS_ARRAYS];
    // Which scene model or scene object an entity became this frame, by entity number (SCENE_NO_RECORD:
    // none).
    uint16_t* sceneXModelIndex;
    uint16_t* sceneDObjIndex;
    // Per local client below the configuration's view count.
    GfxEntCellRefInfo* entInfo[GFX_LOD_CLIENT_COUNT];
};

// A dynamic model or brush the camera found, in the world's lists.
struct GfxSceneDynModel
{
    XModelDrawInfo info;
    uint16_t dynEntId;
};

struct GfxSceneDynBrush
{
    BModelDrawInfo info;
    uint16_t dynEntId;
};

struct GfxScene
{
    // The stage lists by stage number (the table of r_drawsurf.cpp), but for stages 6 to 8, which follow
    // the lists' pointers, capacities and counts.
    GfxDrawSurf bspDrawSurfs[1024];
    GfxDrawSurf smodelDrawSurfsLight[2048];
    GfxDrawSurf entDrawSurfsLight[1024];
    GfxDrawSurf bspDrawSurfsDecal[128];
    GfxDrawSurf smodelDrawSurfsDecal[128];
    GfxDrawSurf entDrawSurfsDecal[128];
    GfxDrawSurf bspDrawSurfsEmissive[256];
    GfxDrawSurf smodelDrawSurfsEmissive[256];
    GfxDrawSurf entDrawSurfsEmissive[256];
    GfxDrawSurf fxDrawSurfsEmissive[256];
    GfxDrawSurf fxDrawSurfsEmissiveAuto[256];
    GfxDrawSurf fxDrawSurfsEmissiveDecal[256];
    GfxDrawSurf reflectedFxDrawSurfsEmissive[256];
    GfxDrawSurf reflectedFxDrawSurfsEmissiveAuto[256];
    GfxDrawSurf reflectedFxDrawSurfsEmissiveDecal[256];
    GfxDrawSurf bspSunShadowDrawSurfs0[128];
    GfxDrawSurf smodelSunShadowDrawSurfs0[128];
    GfxDrawSurf entSunShadowDrawSurfs0[128];
    GfxDrawSurf codemeshSunShadowDrawSurfs0[16];
    GfxDrawSurf bspSunShadowDrawSurfs1[128];
    GfxDrawSurf smodelSunShadowDrawSurfs1[128];
    GfxDrawSurf entSunShadowDrawSurfs1[128];
    GfxDrawSurf codemeshSunShadowDrawSurfs1[16];
    GfxDrawSurf bspSpotShadowDrawSurfs0[64];
    GfxDrawSurf smodelSpotShadowDrawSurfs0[64];
    GfxDrawSurf entSpotShadowDrawSurfs0[64];
    GfxDrawSurf bspSpotShadowDrawSurfs1[64];
    GfxDrawSurf smodelSpotShadowDrawSurfs1[64];
    GfxDrawSurf entSpotShadowDrawSurfs1[64];
    GfxDrawSurf bspSpotShadowDrawSurfs2[64];
    GfxDrawSurf smodelSpotShadowDrawSurfs2[64];
    GfxDrawSurf entSpotShadowDrawSurfs2[64];
    GfxDrawSurf bspSpotShadowDrawSurfs3[64];
    GfxDrawSurf smodelSpotShadowDrawSurfs3[64];
    GfxDrawSurf entSpotShadowDrawSurfs3[64];
    GfxDrawSurf shadowDrawSurfs[64];
    uint32_t shadowableLightIsUsed[32];
    int maxDrawSurfCount[DRAWSURF_STAGE_COUNT];
    int drawSurfCount[DRAWSURF_STAGE_COUNT];
    GfxDrawSurf* drawSurfs[DRAWSURF_STAGE_COUNT];
    GfxDrawSurf fxDrawSurfsLight[256];
    GfxDrawSurf fxDrawSurfsLightAuto[256];
    GfxDrawSurf fxDrawSurfsLightDecal[256];

    GfxSceneDef def;
    int addedLightCount;
    GfxLight addedLight[MAX_ADDED_LIGHTS];
    bool isAddedLightCulled[MAX_ADDED_LIGHTS];
    float dynamicSpotLightNearPlaneOffset;
    GfxVisibleLight visLight[4];
    GfxVisibleLight visLightShadow[4];
    const GfxLight* visibleLights[4];
    int visibleLightCount;
    uint8_t* entOverflowedDrawBuf; // a bit per brush entity whose records did not fit; R_InitSceneBuffers

    int sceneDObjCount;
    GfxSceneEntity sceneDObj[MAX_SCENE_DOBJS];
    uint8_t sceneDObjVisData[SCENE_ENT_VIS_VIEWS][MAX_SCENE_DOBJS];
    int sceneModelCount;
    GfxSceneModel sceneModel[MAX_SCENE_MODELS];
    uint8_t sceneModelVisData[SCENE_ENT_VIS_VIEWS][MAX_SCENE_MODELS];
    int sceneBrushCount;
    GfxSceneBrush sceneBrush[MAX_SCENE_BRUSHES];
    uint8_t sceneBrushVisData[SCENE_BRUSH_VIS_VIEWS][MAX_SCENE_BRUSHES];
    unsigned int sceneDynModelCount;
    unsigned int sceneDynBrushCount;
    DpvsPlane shadowFarPlane[2];
    DpvsPlane shadowNearPlane[2];
    GfxSceneDpvs dpvs;
};

// The frame's scene; set up by R_InitScene.
extern GfxScene* scene;

// Allocates the scene, zero-filled, when it does not exist yet.
void R_AllocScene();
// Points each stage at its list with its capacity (allocating the scene first if the statics have not).
void R_InitScene();
// Empties every stage list.
void R_ClearDrawSurfStages();

// The frame's scene of a local client: emptied, then the client game and the effects add to it.
void R_ClearScene(int localClientNum);
GfxParticleCloud* R_AddParticleCloudToScene(Material* material);
void R_AddOmniLightToScene(const float* origin, float radius, float r, float g, float b, bool);
void R_AddSpotLightToScene(const float* origin, const float* dir, float radius, float r, float g, float b);

struct GfxSceneParms;
// One view record of the frame and its sorted draw surfaces: visibility from viewParmsDpvs (the locked
// viewpoint under r_lockPvs), drawing from viewParmsDraw.
void R_GenerateSortedDrawSurfs(const GfxSceneParms* sceneParms, const GfxViewParms* viewParmsDpvs,
                               const GfxViewParms* viewParmsDraw, int frameTime);
// The dynamic point lights to draw in this view (at most 4).
int R_GetVisibleDLights(const GfxLight** visibleLights);
#ifdef BRANDVELL_TEST_HOOKS
// Called with each rendered view once its draw surfaces are sorted.
extern void (*r_renderSceneHook)(const refdef_s* refdef, const GfxViewInfo* viewInfo);
#endif
// Set by the client game for one local client; nothing in the renderer reads it.
extern bool g_allowShadowMaps;
void R_LinkDynEnt(unsigned int dynEntId, DynEntityDrawType drawType, const float* mins, const float* maxs);
void R_UnlinkDynEnt(unsigned int dynEntId, DynEntityDrawType drawType);
