// What the renderer's front end writes into the back end: the draw method, the code inputs that every
// view copies, the render targets' images and the running sun flare state.
#pragma once

struct GfxImage;
struct GfxBackEndData;

enum GfxDrawSceneMethod
{
    GFX_DRAW_SCENE_NONE = 0,
    GFX_DRAW_SCENE_FULLBRIGHT = 1,
    GFX_DRAW_SCENE_DEBUGSHADER = 2,
    GFX_DRAW_SCENE_STANDARD = 3,
};

// Light types of litTechType: GFX_LIGHT_TYPE_* (none, directional, spot, omni), plus 3 with the light's
// shadow map.
constexpr int GFX_LIT_TECH_LIGHT_TYPE_COUNT = 7;
constexpr int GFX_LIT_TECH_SURFACE_TYPE_COUNT = 12;

struct GfxDrawMethod
{
    GfxDrawSceneMethod drawScene;
    int baseTechType;     // MaterialTechniqueType of the lit lists
    int emissiveTechType; // MaterialTechniqueType of emissive effects and particle clouds
    // MaterialTechniqueType by [surface type][light type][fade][charred]; TECHNIQUE_NONE for none.
    unsigned char litTechType[GFX_LIT_TECH_SURFACE_TYPE_COUNT][GFX_LIT_TECH_LIGHT_TYPE_COUNT][2][2] = {};
};

extern GfxDrawMethod gfxDrawMethod;
// Chooses the draw method from r_fullbright and r_debugShader, with its litTechType table.
void R_InitDrawMethod();
struct GfxViewInfo;
// The frame's primaryLightTechType entries of the view's shadowable lights, from litTechType.
void R_UpdateDrawMethod(GfxBackEndData* data, const GfxViewInfo* viewInfo);

constexpr int CONST_SRC_CODE_COUNT = 103;
constexpr int TEXTURE_SRC_CODE_COUNT = 38;
// The code constants and the code image the front end writes every frame. Their slots are the ones no
// pass of the back end claims yet; the back end's technique tables settle them.
constexpr int CONST_SRC_CODE_DEBUG_SHADER = 20;
constexpr int CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS = 21;
// The game time: its fourth component is the time in seconds.
constexpr int CONST_SRC_CODE_GAMETIME = 18;
constexpr int TEXTURE_SRC_CODE_RESOLVED_POST_SUN = 21;
// The movie frame the host step binds: its planes and the two offset textures.
constexpr int TEXTURE_SRC_CODE_CINEMATIC_Y = 22;
constexpr int TEXTURE_SRC_CODE_CINEMATIC_CR = 23;
constexpr int TEXTURE_SRC_CODE_CINEMATIC_CB = 24;
constexpr int TEXTURE_SRC_CODE_CINEMATIC_A = 25;
constexpr int TEXTURE_SRC_CODE_CINEMATIC_YA_DESWIZZLE = 26;
constexpr int TEXTURE_SRC_CODE_CINEMATIC_CRCB_DESWIZZLE = 27;

struct GfxCmdBufInput
{
    float consts[CONST_SRC_CODE_COUNT][4];
    GfxImage* codeImages[TEXTURE_SRC_CODE_COUNT];
    unsigned char codeImageSamplerStates[TEXTURE_SRC_CODE_COUNT];
    GfxBackEndData* data;
};

extern GfxCmdBufInput gfxCmdBufInput;
// The view's fog on the pipe, from the frame's fog settings.
void R_SetFrameFog(GfxCmdBufInput* input, const GfxViewInfo* viewInfo);

struct GfxCmdBufSourceState;
struct GfxCmdBufState;
struct GfxCmdBufContext;

struct GfxMatrix;
struct GfxWiiSurface;
// Draws a surface's vertex definition with the current material pass and the world matrix.
void R_DrawWiiSurface(GfxCmdBufContext context, const GfxWiiSurface* surface, const GfxMatrix* worldMatrix);

enum GfxRenderTargetId
{
    R_RENDERTARGET_SAVED_SCREEN = 0,
    R_RENDERTARGET_FRAME_BUFFER = 1,
    R_RENDERTARGET_SCENE = 2,
    R_RENDERTARGET_RESOLVED_POST_SUN = 3,
    R_RENDERTARGET_RESOLVED_SCENE = 4,
    R_RENDERTARGET_FLOAT_Z = 5,
    R_RENDERTARGET_DYNAMICSHADOWS = 6,
    R_RENDERTARGET_SHADOWCOOKIE = 7,
    R_RENDERTARGET_SHADOWCOOKIE_BLUR = 8,
    R_RENDERTARGET_POST_EFFECT_SRC = 9,
    R_RENDERTARGET_POST_EFFECT_GODRAYS = 10,
    R_RENDERTARGET_POST_EFFECT_0 = 11,
    R_RENDERTARGET_POST_EFFECT_1 = 12,
    R_RENDERTARGET_SHADOWMAP_SUN = 13,
    R_RENDERTARGET_SHADOWMAP_SPOT = 14,
    R_RENDERTARGET_COUNT = 15,
    R_RENDERTARGET_NONE = 16,
};

struct GfxRenderTargetSurface
{
    void* color;        // pixel memory, or null
    void* depthStencil; // pixel memory, or null
};

struct GfxRenderTarget
{
    GfxImage* image; // null until the render targets are made
    GfxRenderTargetSurface surface;
    unsigned int width;
    unsigned int height;
};

extern GfxRenderTarget gfxRenderTargets[R_RENDERTARGET_COUNT];

struct GfxOcclusionQuery
{
    unsigned char report;
    unsigned char waitLabel;
};

// One per client view: the flare's state carried from frame to frame.
struct SunFlareDynamic
{
    float flareIntensity;
    float sunVisibilityAdjust;
    float currentBlind;
    float currentGlare;
    int lastTime; // scene time in ms; 0 is never
    float lastVisibility;
    float lastDot; // cosine between the view direction and the sun's
    bool error;
    bool sunQueryIssued[2];
    GfxOcclusionQuery sunQuery[2];
    int hitNum;
};

constexpr int GFX_SUN_FLARE_VIEW_COUNT = 1;
extern SunFlareDynamic sunFlareArray[GFX_SUN_FLARE_VIEW_COUNT];
