// The world's visibility as the scene reaches it: the camera's cells, the portal walk, the entities
// filtered into cells and the scene entities found visible.
#pragma once

#include "collision/cm_types.h" // DynEntityDrawType
#include "render/r_backend_data.h"

struct GfxBrushModel;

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

void R_FilterDObjIntoCells(unsigned int localClientNum, unsigned int entnum, const float* origin, float radius);
void R_FilterBModelIntoCells(unsigned int localClientNum, unsigned int entnum, const GfxBrushModel* bmodel);
void R_UnfilterEntFromCells(unsigned int localClientNum, unsigned int entnum);
void R_FilterDynEntIntoCells(unsigned int dynEntId, DynEntityDrawType drawType, const float* mins,
                             const float* maxs);
void R_UnfilterDynEntFromCells(unsigned int dynEntId, DynEntityDrawType drawType);
