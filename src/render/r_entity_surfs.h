// The camera's draw surfaces of the scene's entities: every surface record of a brush model, a rigid model
// or an animated object becomes a key in the stage list of its material's camera region (lit, decal or
// emissive), and an animated object's surfaces also the keys of a shadow caster's list. A key names its
// record by the record's offset in the frame's surface buffer divided by four.
#pragma once

#include "database/xasset.h"

struct GfxBrushModel;
struct GfxSceneEntity;
struct GfxScaledPlacement;
struct GfxSurface;
struct BModelDrawInfo;
struct XModel;
struct XModelDrawInfo;

// A brush-model surface's record in the frame's surface buffer; the camera pass fills in the amounts.
struct BModelSurface
{
    const GfxScaledPlacement* placement;
    const GfxSurface* surf;
    float bmodelBurnAmt;
    float bmodelFadeAmt;
};

// The camera regions of a material, by which the entity stage lists are chosen.
constexpr int CAMERA_REGION_COUNT = 3;
constexpr uint8_t CAMERA_REGION_NONE = 3;

// drawSurfs and lastDrawSurfs are a write cursor and its end for each camera region; the cursors move on.
void R_AddBModelSurfacesCamera(BModelDrawInfo* info, const GfxBrushModel* bmodel, GfxDrawSurf** drawSurfs,
                               GfxDrawSurf** lastDrawSurfs, float burnAmount, float fadeAmount,
                               int dlightBits);
void R_AddXModelSurfacesCamera(XModelDrawInfo* info, const XModel* model, float* unused,
                               unsigned int gfxEntIndex, int isShadowReceiver, int depthHack,
                               GfxDrawSurf** drawSurfs, GfxDrawSurf** lastDrawSurfs, int dlightBits);
void R_AddDObjSurfacesCamera(GfxSceneEntity* sceneEnt, GfxDrawSurf** drawSurfs, GfxDrawSurf** lastDrawSurfs,
                             int dlightBits);
// The keys of the object's surfaces whose material has a technique of techType, appended at drawSurf up to
// lastDrawSurf; returns the new end.
GfxDrawSurf* R_AddDObjSurfaces(GfxSceneEntity* sceneEnt, MaterialTechniqueType techType,
                               GfxDrawSurf* drawSurf, GfxDrawSurf* lastDrawSurf);
