// The world's visibility as the scene reaches it: the camera's cells, the portal walk, the entities
// filtered into cells and the scene entities found visible.
#pragma once

#include "collision/cm_types.h" // DynEntityDrawType
#include "render/r_backend_data.h"
#include "render/r_scene.h"
#include "render/r_utils.h" // DpvsPlane

#include <cstdint>

struct GfxBrushModel;
struct GfxCell;
struct GfxPortal;
struct mnode_t;

constexpr int DPVS_MAX_CELLS = 1024;
constexpr int DPVS_CHILD_PLANES = 2048;
constexpr int DPVS_FRUSTUM_PLANES = 14;

// What one view culls with: its planes, and the render flags that hide a scene entity in it.
struct DpvsView
{
    uint32_t renderFxFlagsCull;
    DpvsPlane frustumPlanes[DPVS_FRUSTUM_PLANES];
    int frustumPlaneCount;
};

struct PortalHeapNode
{
    GfxPortal* portal;
    float dist;
};

constexpr int DPVS_HULL_POINTS = 64;
union GfxHullPointsPool
{
    float points[DPVS_HULL_POINTS][2];
    GfxHullPointsPool* nextFree;
};

// The walk's state and what it leaves for the culling of cells and entities. One walk at a time.
struct DpvsGlob
{
    DpvsPlane viewPlane; // the view's near plane, 0.1 behind the eye
    DpvsPlane fogPlane;
    const DpvsPlane* nearPlane;
    const DpvsPlane* farPlane; // null: no far plane
    const GfxMatrix* viewProjMtx;
    const GfxMatrix* invViewProjMtx;
    const GfxMatrix* projMtx;
    float viewOrg[4]; // the eye (w 1), or the direction towards an eye at infinity (w 0)
    int viewOrgIsDir;
    int queuedCount;
    PortalHeapNode* portalQueue;
    GfxHullPointsPool* nextFreeHullPoints;
    float cullDist; // the map's; 0 for none
    DpvsPlane childPlanes[DPVS_CHILD_PLANES];
    DpvsView views[GFX_LOD_CLIENT_COUNT][DPVS_VIEW_COUNT];
    // Per local client below the configuration's view count, a bit per entity filtered into at least one
    // cell (entity n: bit 31 - (n & 31) of word n >> 5); taken by R_InitSceneBuffers.
    uint32_t* entVisBits[GFX_LOD_CLIENT_COUNT];
    uint32_t* cellBits; // where a visited cell is marked
    uint32_t cellVisibleBits[DPVS_MAX_CELLS / 32];
};
extern DpvsGlob dpvsGlob;

// A visited cell's commands: its static contents, and the entities filtered into it, culled by the planes
// under which the cell is seen (the first frustumPlaneCount of them are the view's frustum planes).
struct DpvsStaticCellCmd
{
    const DpvsPlane* planes;
    const GfxCell* cell;
    uint8_t planeCount;
    uint8_t frustumPlaneCount;
    uint16_t viewIndex;
};

struct DpvsDynamicCellCmd
{
    const DpvsPlane* planes;
    unsigned int cellIndex;
    uint8_t planeCount;
    uint8_t frustumPlaneCount;
    uint16_t viewIndex;
};

struct GfxSceneEntity;
// One animated entity of a cell, tested against the cell's planes once its bounds are known.
struct DpvsEntityCmd
{
    GfxSceneEntity* sceneEnt;
    const DpvsPlane* planes;
    uint16_t planeCount;
    uint16_t cellIndex;
    uint8_t* entVisData;
};

// The worker commands of a cell (data: a DpvsStaticCellCmd, a DpvsDynamicCellCmd or a DpvsEntityCmd).
void R_AddCellStaticSurfacesInFrustumCmd(void* data);
void R_AddCellSceneEntSurfacesInFrustumCmd(void* data);
void R_AddCellDynModelSurfacesInFrustumCmd(void* data);
void R_AddCellDynBrushSurfacesInFrustumCmd(void* data);
void R_AddEntitySurfacesInFrustumCmd(void* data);
// After the walk, with the camera planes but the far plane.
void R_AddSkySurfacesDpvs(const DpvsPlane* planes, int planeCount);

// The camera view's set-up before the walk, and the view record's copy of its frustum.
void R_SetupWorldSurfacesDpvs(const GfxViewParms* viewParms);
void R_SetViewFrustumPlanes(GfxViewInfo* viewInfo);
// The cell holding the point, or -1.
int R_CellForPoint(const float* point);
void R_FilterEntitiesIntoCells(int cameraCellIndex);
// The portal walk from the camera's cell.
void R_AddWorldSurfacesDpvs(const GfxViewParms* viewParms, int cameraCellIndex);
// Marks the added point lights the camera cannot see.
void R_CullDynamicPointLightsInCameraView();
// The visible dynamic and scene entities: their bounds, levels of detail, surface records and draw surfaces.
void R_DrawAllDynEnt(const GfxViewInfo* viewInfo);
void R_DrawAllSceneEnt(const GfxViewInfo* viewInfo);
void R_AddAllSceneEntSurfacesCamera(const GfxViewInfo* viewInfo);
// The scene's visibility rows, cleared for a new frame.
void R_ClearDpvsScene();
// Makes the view the current one of the cell commands; the view that was.
unsigned int R_SetVisData(unsigned int viewIndex);
// The current view of the cell commands: its index, its dynamic models' and brushes' visibility bytes and
// its planes.
extern unsigned int g_viewIndex;
extern uint8_t* g_dynEntVisData[DYNENT_DRAW_TYPES];
extern DpvsView* g_dpvsView;
// The brush model's surface records at the frame's surface position; false when they do not fit (the
// position still moves on).
bool R_DrawBModel(BModelDrawInfo* info, const GfxBrushModel* bmodel, const GfxPlacement* placement);

// Sizes and takes the scene's visibility buffers for the renderer's configuration, as its commands are
// set up. Buffers already held for as many entities and views are kept, so the configuration may be
// applied again.
void R_InitSceneBuffers();
#ifdef BRANDVELL_TEST_HOOKS
// The walk's state as before the first walk; the scene buffers it points into stay, their bits cleared.
void R_ClearDpvsGlobForTest();
#endif
// Clears a local client's entities from the cell rows, its linked bits and its filter records, as its
// first snapshot starts.
void R_InitSceneData(int localClientNum);
// At world load: no dynamic entity is in a cell.
void DynEntCl_InitFilter();
// Whether the box reaches the cell, by the world's cell tree from root.
bool R_BoundsInCell(const mnode_t* root, int cellIndex, const float* mins, const float* maxs);
// The static models whose boxes overlap the box (touching counts), found through the cells' box trees:
// at most maxCount of them into models, the rest dropped; a model in several leaves comes once for each.
void R_GetStaticModels(const float* mins, const float* maxs, int* models, int& count, int maxCount);

void R_FilterDObjIntoCells(unsigned int localClientNum, unsigned int entnum, const float* origin, float radius);
void R_FilterBModelIntoCells(unsigned int localClientNum, unsigned int entnum, const GfxBrushModel* bmodel);
void R_UnfilterEntFromCells(unsigned int localClientNum, unsigned int entnum);
void R_FilterDynEntIntoCells(unsigned int dynEntId, DynEntityDrawType drawType, const float* mins,
                             const float* maxs);
void R_UnfilterDynEntFromCells(unsigned int dynEntId, DynEntityDrawType drawType);
