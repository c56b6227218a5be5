// The two records every back-end draw carries: what techniques read (the source state, with its lazily
// derived code matrices) and what the pipe has been programmed with (the GPU state and its device).
#pragma once

#include <cstdint>

#include "render/r_backend_data.h"
#include "render/r_refdef.h"
#include "render/render.h"
#include "render_back/rb_inputs.h"

struct Material;
struct MaterialTechnique;
struct MaterialPass;
struct MaterialVertexShader;
struct gpuTexture;
struct GfxVertex;

// Code matrix k is code constant 103 + k; family k / 4 holds a base, its inverse, transpose and inverse
// transpose in that order.
constexpr int CODE_MATRIX_COUNT = 36;
constexpr int CODE_MATRIX_FAMILY_COUNT = 9;
constexpr int CONST_SRC_FIRST_CODE_MATRIX = CONST_SRC_CODE_COUNT;
constexpr int CONST_SRC_TOTAL_COUNT = CONST_SRC_CODE_COUNT + CODE_MATRIX_COUNT;

struct GfxCodeMatrices
{
    GfxMatrix matrix[CODE_MATRIX_COUNT];
};

enum GfxViewMode
{
    VIEW_MODE_NONE = 0,
    VIEW_MODE_3D = 1,
    VIEW_MODE_2D = 2,
    VIEW_MODE_IDENTITY = 3,
};

enum GfxViewportBehavior
{
    GFX_USE_VIEWPORT_FOR_VIEW = 0,
    GFX_USE_VIEWPORT_FULL = 1,
};

enum GfxDepthRangeType
{
    GFX_DEPTH_RANGE_SCENE = 0,
    GFX_DEPTH_RANGE_VIEWMODEL = 2,
    GFX_DEPTH_RANGE_FULL = -1,
};

enum MaterialVertexDeclType
{
    VERTDECL_GENERIC = 0,
};

// A graphics-pipe compare function (GX_NEVER .. GX_ALWAYS).
using GXCompare = uint32_t;

struct GfxCmdBufSourceState
{
    GfxCodeMatrices matrices;
    GfxCmdBufInput input;
    GfxViewParms viewParms;
    GfxMatrix shadowLookupMatrix;
    unsigned short constVersions[CONST_SRC_TOTAL_COUNT];
    unsigned short matrixVersions[CODE_MATRIX_FAMILY_COUNT];
    float eyeOffset[4];
    unsigned int shadowableLightForShadowLookupMatrix;
    const GfxScaledPlacement* objectPlacement;
    const GfxViewParms* viewParms3D;
    unsigned int depthHackFlags;
    GfxScaledPlacement skinnedPlacement;
    int cameraView;
    GfxViewMode viewMode;
    GfxSceneDef sceneDef;
    GfxViewport sceneViewport;
    float materialTime;
    GfxViewportBehavior viewportBehavior;
    int renderTargetWidth;
    int renderTargetHeight;
    bool viewportIsDirty;
    unsigned int shadowableLightIndex;
    bool forceFilterNearest;
    unsigned short gxMtxVersion;
    GfxMatrix world2ViewMatrix;
    GfxLight dlights[4];
    unsigned int dlightsEnabled;
    bool receiveShadow;
};

// The shadow of the pixel state the pipe only takes in combined calls.
struct GfxDevice
{
    GfxViewport view;
    float viewportZO;
    float polyOffsetBias;
    bool depthTestEnable;
    bool depthWriteEnable;
    GXCompare depthTestFunction;
    uint8_t alphaTestRef;
    GXCompare alphaTestFunction;
    bool alphaTestEnabled;
};

struct GfxCmdBufPrimState
{
    GfxDevice* device;
    const void* indexBuffer;
    MaterialVertexDeclType vertDeclType;
    GfxCmdBufState* cmdBuffState;
};

constexpr int GFX_TEXTURE_STAGE_COUNT = 8;
constexpr int GFX_VERTEX_CONST_STATE_COUNT = 256;

struct GfxCmdBufState
{
    uint8_t samplerState[GFX_TEXTURE_STAGE_COUNT];
    const gpuTexture* samplerTexture[GFX_TEXTURE_STAGE_COUNT];
    GfxCmdBufPrimState prim;
    const Material* material;
    int techType; // MaterialTechniqueType
    const MaterialTechnique* technique;
    const MaterialPass* pass;
    unsigned int passIndex;
    GfxDepthRangeType depthRangeType;
    float depthRangeNear;
    float depthRangeFar;
    uint64_t vertexShaderConstState[GFX_VERTEX_CONST_STATE_COUNT];
    unsigned short* indices;
    GfxVertex* verts;
    unsigned int refStateBits[2];
    unsigned int activeStateBits[2];
    unsigned int currentTechnique;
    const MaterialVertexShader* vertexShader;
    GfxViewport viewport;
    GfxRenderTargetId renderTargetId;
};

// Passed by value; both pointers null stands for no prepass context.
struct GfxCmdBufContext
{
    GfxCmdBufSourceState* source;
    GfxCmdBufState* state;
};

// A command buffer of the front end's: the device its draws program.
struct GfxCmdBuf
{
    GfxDevice* device;
};

// What an indexed draw of the pass set-up hands on.
struct GfxDrawPrimArgs
{
    int triCount;
    int baseIndex;
};

extern GfxCmdBufSourceState gfxCmdBufSourceState;
extern GfxCmdBufState gfxCmdBufState;
extern const GfxCmdBufContext gfxCmdBufContext;
extern GfxDevice gWiiDevice;

// The largest float: marks a code constant no view or pass has written yet.
constexpr float CODE_CONST_UNSET = 3.4028235e38f;

// Code constants this file writes.
constexpr int CONST_SRC_CODE_NEARPLANE_ORG = 5;
constexpr int CONST_SRC_CODE_NEARPLANE_DX = 6;
constexpr int CONST_SRC_CODE_NEARPLANE_DY = 7;
constexpr int CONST_SRC_CODE_RENDER_TARGET_SIZE = 10;
constexpr int CONST_SRC_CODE_VIEWPORT_DIMENSIONS = 53;
constexpr int CONST_SRC_CODE_VIEWPORT_OFFSET = 54;

// ---- initialisation and draw calls ----------------------------------------------------------------------

// Writes a code constant's four floats and raises its version, so that passes reload it.
void R_SetCodeConstant(GfxCmdBufSourceState* source, int index, float x, float y, float z, float w);
// The same, only when a component differs from what the constant holds.
void R_SetCodeConstantIfChanged(GfxCmdBufSourceState* source, int index, float x, float y, float z, float w);
// Resets a source state from a code-input block. Constants no pass will rewrite keep their values only when
// they come from a view's own block (not the global one).
void R_InitCmdBufSourceState(GfxCmdBufSourceState* source, const GfxCmdBufInput* input, int cameraView);
// Resets a GPU state, keeping its device, and programs the default render state on that device whole.
void R_InitCmdBufState(GfxCmdBufState* state);
// Word 0: colour and alpha writes, no alpha test, culling or blending; word 1: no depth test or writes.
void R_SetDefaultStateBits(unsigned int* bits);
void R_ShutdownCmdBufState(GfxCmdBufState* state);

typedef void (*GfxDrawCallback)(const void* userData, GfxCmdBufContext context,
                                GfxCmdBufContext prepassContext);
// Begins the view on `source` and runs the callback with a fresh GPU state on `cmdBuf`'s device (and one on
// the prepass buffer's when given, else the empty context).
void R_DrawCall(GfxDrawCallback callback, const void* userData, GfxCmdBufSourceState* source,
                const GfxViewInfo* viewInfo, const GfxDrawSurfListInfo* info, const GfxViewParms* viewParms,
                GfxCmdBuf* cmdBuf, GfxCmdBuf* prepassCmdBuf);

// ---- views ------------------------------------------------------------------------------------------------

void R_BeginView(GfxCmdBufSourceState* source, const GfxSceneDef* sceneDef, const GfxViewParms* viewParms);
// The scene's 3-D view, positions made eye-relative; nothing when already in it.
void R_Set3D(GfxCmdBufSourceState* source);
void R_CmdBufSet3D(GfxCmdBufSourceState* source);
// A screen view in viewport pixels, y down; nothing when already in it.
void R_Set2D(GfxCmdBufSourceState* source);
void R_CmdBufSet2D(GfxCmdBufSourceState* source, const GfxViewport* viewport);
void R_DeriveNearPlaneConstantsForView(GfxCmdBufSourceState* source);

// ---- viewports and render targets
// ---------------------------------------------------------------------------

void R_GetViewport(const GfxCmdBufSourceState* source, GfxViewport* out);
// Records the viewport drawn with: clears the dirty flag and writes the viewport's code constants.
void R_UpdateViewport(GfxCmdBufSourceState* source, const GfxViewport* viewport);
// Applies the viewport to the state's device with its depth range, unless it is the one applied.
void R_SetViewport(GfxCmdBufState* state, const GfxViewport* viewport);
void R_SetViewportStruct(GfxCmdBufSourceState* source, const GfxViewport* viewport);
void R_SetViewportValues(GfxCmdBufSourceState* source, int x, int y, int width, int height);
void R_SetFullViewport(GfxCmdBufSourceState* source);
GfxViewportBehavior R_ViewportBehaviorForRenderTarget(GfxRenderTargetId id);
void R_SetRenderTargetSize(GfxCmdBufSourceState* source, GfxRenderTargetId id);
