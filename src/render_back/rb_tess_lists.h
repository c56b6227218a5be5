// The tessellators of the twelve surface types: each binds its kind's per-object state, draws as many
// surfaces of the run as can share it and says how many it consumed (at least 1).
#pragma once

#include "render/r_drawsurf.h"
#include "render_back/rb_drawsurfs.h"

using GfxDrawSurfTessFunc = unsigned int (*)(const GfxDrawSurfListArgs* args,
                                             GfxCmdBufContext prepassContext);
extern const GfxDrawSurfTessFunc rb_tessTable[SF_NUM_SURFACE_TYPES];

struct GfxModelSkinnedSurface;
struct GfxParticleCloud;

// Code constants the particle clouds' techniques read.
constexpr int CONST_SRC_CODE_PARTICLE_CLOUD_COLOR = 17;      // the colour bytes over 255, in stored order
constexpr int CONST_SRC_CODE_PARTICLE_CLOUD_SPARK_AXES = 55; // x, y of the first axis, x, y of the second

unsigned int R_TessTrianglesList(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext);
unsigned int R_TessStaticModelRigidDrawSurfList(const GfxDrawSurfListArgs* args,
                                                GfxCmdBufContext prepassContext);
unsigned int R_TessSimpleFlagList(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext);
unsigned int R_TessBModel(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext);
unsigned int R_TessXModelRigidDrawSurfList(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext);
unsigned int R_TessXModelSkinnedDrawSurfList(const GfxDrawSurfListArgs* args,
                                             GfxCmdBufContext prepassContext);
unsigned int R_TessXModelWaterList(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext);
unsigned int R_TessSimpleWaterList(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext);
unsigned int R_TessCodeMeshList(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext);
unsigned int R_TessMarkMeshList(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext);
unsigned int R_TessParticleCloudList(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext);
unsigned int R_TessRopeMeshList(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext);

// Draws a skinned surface from the frame's skinned vertices: its surface's shared vertex definition points
// at them for the one draw (nothing is drawn without a definition).
void R_DrawXModelSkinnedCached(GfxCmdBufContext context, const GfxModelSkinnedSurface* modelSurf);
// Code constants 55 (the quad's two view-space axes) and 17 (the colour) of one cloud.
void R_SetParticleCloudConstants(GfxCmdBufSourceState* source, const GfxParticleCloud* cloud);
// The quad's axes from a view-space streak vector v (only x and y used): round, radii over 2, unless v
// points off the view axis; then a width of radius 0 across the streak and at least radius 0 / 2 along it.
void RB_CreateParticleCloud2dAxis(const GfxParticleCloud* cloud, const float* v, float (*axis)[2]);
// A world direction turned into view space by the source state's view matrix (no translation).
void RB_Vec3DirWorldToView(const GfxCmdBufSourceState* source, const float* worldDir, float* viewDir);
