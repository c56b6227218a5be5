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

extern GfxCmdBufSourceState gfxCmdBufSourceState;
extern GfxCmdBufState gfxCmdBufState;
extern const GfxCmdBufContext gfxCmdBufContext;
extern GfxDevice gWiiDevice;
