// The frame record the front end fills and the back end draws from, its render command list and the
// renderer-wide flags shared with the render thread. Records of the scene, views and meshes that the scene
// code fills are declared here once with every field the back end reads, so that both ends start from one
// layout; the code that fills them arrives with the scene.
#pragma once

#include "database/xasset.h"
#include "render/r_refdef.h"
#include "render/r_xsurface.h"
#include "render/render.h"
#include "render_back/rb_inputs.h"
#include "vrx/vrx_db.h"
#include "vrx/vrx_section.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct Material;
struct Font_s;
struct GfxImage;
struct GfxWorld;
struct trStatistics_t;

// ---- the render command list -----------------------------------------------------------------------------

// Records follow each other at steps of four bytes, as their byte counts say, so no field of one may ask
// for more alignment than that.
#pragma pack(push, 4)

enum GfxRenderCommand : uint16_t
{
    RC_END_OF_LIST = 0,
    RC_SET_MATERIAL_COLOR = 1,
    RC_SAVE_SCREEN = 2,
    RC_SAVE_SCREEN_SECTION = 3,
    RC_CLEAR_SCREEN = 4,
    RC_SET_VIEWPORT = 5,
    RC_STRETCH_PIC = 6,
    RC_STRETCH_PIC_FLIP_ST = 7,
    RC_STRETCH_PIC_ROTATE_XY = 8,
    RC_STRETCH_PIC_ROTATE_ST = 9,
    RC_STRETCH_RAW = 10,
    RC_DRAW_QUAD_PIC = 11,
    RC_DRAW_FULL_SCREEN_COLORED_QUAD = 12,
    RC_DRAW_TEXT_2D = 13,
    RC_DRAW_TEXT_3D = 14,
    RC_BLEND_SAVED_SCREEN_BLURRED = 15,
    RC_BLEND_SAVED_SCREEN_FLASHED = 16,
    RC_DRAW_POINTS = 17,
    RC_DRAW_LINES = 18,
    RC_DRAW_TRIANGLES = 19,
    RC_DRAW_QUADLIST_2D = 20,
    RC_PROJECTION_SET = 21,
    RC_BINK = 22,
    RC_COUNT = 23,
};

// Ids up to this one may use the critical reserve.
constexpr uint16_t RC_LAST_CRITICAL = RC_SET_VIEWPORT;
constexpr int RENDER_CMD_CRITICAL_RESERVE = 8192;
constexpr int RENDER_CMD_BYTES_PER_VIEW = 98304;

extern const char* const gfxRenderCommandNames[RC_COUNT];

struct GfxCmdHeader
{
    uint16_t id;
    uint16_t byteCount; // the whole record, header included; a multiple of 4
};

// Four bytes: red, green, blue, alpha in byte order.
union GfxColor
{
    uint32_t packed;
    uint8_t array[4];
};

struct GfxCmdSetMaterialColor
{
    GfxCmdHeader header;
    float color[4];
};

struct GfxCmdSaveScreen
{
    GfxCmdHeader header;
    int screenTimerId;
};

struct GfxCmdSaveScreenSection
{
    GfxCmdHeader header;
    float s0;
    float t0;
    float ds;
    float dt;
    int screenTimerId;
};

struct GfxCmdClearScreen
{
    GfxCmdHeader header;
    uint8_t whichToClear;
    uint8_t stencil;
    float depth;
    float color[4];
};

struct GfxCmdSetViewport
{
    GfxCmdHeader header;
    GfxViewport viewport;
};

struct GfxCmdStretchPic
{
    GfxCmdHeader header;
    const Material* material;
    float x;
    float y;
    float w;
    float h;
    float s0;
    float t0;
    float s1;
    float t1;
    GfxColor color;
};

struct GfxCmdStretchPicRotateXY
{
    GfxCmdHeader header;
    const Material* material;
    float x;
    float y;
    float w;
    float h;
    float s0;
    float t0;
    float s1;
    float t1;
    GfxColor color;
    float rotation;
};

struct GfxCmdStretchPicRotateST
{
    GfxCmdHeader header;
    const Material* material;
    float x;
    float y;
    float w;
    float h;
    float centerS;
    float centerT;
    float radiusST;
    float scaleFinalS;
    float scaleFinalT;
    GfxColor color;
    float rotation;
};

struct GfxCmdDrawQuadPic
{
    GfxCmdHeader header;
    const Material* material;
    float verts[4][2];
    GfxColor color;
};

struct GfxCmdDrawFullScreenColoredQuad
{
    GfxCmdHeader header;
    const Material* material;
    float s0;
    float t0;
    float s1;
    float t1;
    GfxColor color;
};

struct GfxCmdDrawText2D
{
    GfxCmdHeader header;
    float x;
    float y;
    float rotation;
    Font_s* font;
    float xScale;
    float yScale;
    GfxColor color;
    int maxChars;
    int renderFlags;
    int cursorPos;
    char cursorLetter;
    GfxColor glowForceColor;
    int fxBirthTime;
    int fxLetterTime;
    int fxDecayStartTime;
    int fxDecayDuration;
    const Material* fxMaterial;
    const Material* fxMaterialGlow;
    float padding;
    char text[4]; // the text and its terminator run on past the fixed fields
};

struct GfxCmdDrawText3D
{
    GfxCmdHeader header;
    float org[3];
    Font_s* font;
    float xPixelStep[3];
    float yPixelStep[3];
    GfxColor color;
    char text[4];
};

struct GfxCmdBlendSavedScreenBlurred
{
    GfxCmdHeader header;
    int fadeMsec;
    float s0;
    float t0;
    float ds;
    float dt;
    int screenTimerId;
};

struct GfxCmdBlendSavedScreenFlashed
{
    GfxCmdHeader header;
    float intensityWhiteout;
    float intensityScreengrab;
    float s0;
    float t0;
    float ds;
    float dt;
};

enum GfxProjectionTypes : int
{
    GFX_PROJECTION_2D = 0,
    GFX_PROJECTION_3D = 1,
};

struct GfxCmdProjectionSet
{
    GfxCmdHeader header;
    GfxProjectionTypes projection;
};

// Render flags of a text record.
enum : int
{
    TEXT_RENDERFLAG_MONOSPACE = 0x1,
    TEXT_RENDERFLAG_CURSOR = 0x2,
    TEXT_RENDERFLAG_DROPSHADOW = 0x4,
    TEXT_RENDERFLAG_DROPSHADOW_EXTRA = 0x8,
    TEXT_RENDERFLAG_GLOW = 0x30,
    TEXT_RENDERFLAG_PULSE = 0xC0,
    TEXT_RENDERFLAG_TYPEWRITER = 0x880,
    TEXT_RENDERFLAG_SUBTITLE = 0x100,
    TEXT_RENDERFLAG_CINEMATIC = 0x200,
};

constexpr int TEXT_RECORD_FIXED_BYTES = static_cast<int>(offsetof(GfxCmdDrawText2D, text));

// A text record's letters, which run on past the record's declared fields to its byte count.
inline char* R_TextRecordText(GfxCmdDrawText2D* cmd)
{
    return reinterpret_cast<char*>(cmd) + TEXT_RECORD_FIXED_BYTES;
}
inline const char* R_TextRecordText(const GfxCmdDrawText2D* cmd)
{
    return reinterpret_cast<const char*>(cmd) + TEXT_RECORD_FIXED_BYTES;
}
static_assert(offsetof(GfxCmdDrawText2D, header) == 0);

#pragma pack(pop)

struct GfxCmdArray
{
    uint8_t* cmds;
    int usedTotal;
    int usedCritical;
    GfxCmdHeader* lastCmd;
};

// ---- records of the frame that the scene, meshes and lights fill ------------------------------------------

struct GfxMatrix
{
    float m[4][4];
};

struct GfxViewParms
{
    GfxMatrix viewMatrix;
    GfxMatrix projectionMatrix;
    GfxMatrix viewProjectionMatrix;
    GfxMatrix inverseViewProjectionMatrix;
    float origin[4];
    float axis[3][3];
    float depthHackNearClip;
    float zNear;
    int pad;
};

struct GfxSceneDef
{
    int time;
    float floatTime;
    float viewOffset[3];
};

struct GfxViewInfo;

struct GfxDrawSurfListInfo
{
    const GfxDrawSurf* drawSurfs;
    unsigned int drawSurfCount;
    int baseTechType; // MaterialTechniqueType
    const GfxViewInfo* viewInfo;
    int viewInfoIndex;
    float viewOrigin[4];
    const GfxLight* light;
    int cameraView;
};

enum ShadowType
{
    SHADOW_NONE = 0,
    SHADOW_COOKIE = 1,
    SHADOW_MAP = 2,
};

struct ShadowCookieInfo
{
    float mins[3];
    float maxs[3];
    GfxDrawSurfListInfo casterInfo;
    int casterCount;
};

struct PointLightPartition
{
    GfxLight light;
    GfxDrawSurfListInfo info;
};

struct GfxQuadMeshData
{
    float x;
    float y;
    float width;
    float height;
    float s0;
    float t0;
    float s1;
    float t1;
    uint32_t color;
};

struct GfxSunShadow
{
    GfxMatrix lookupMatrix;
};

struct GfxSpotShadow
{
    GfxMatrix lookupMatrix;
    float fade;
    const GfxImage* image;
    float pixelAdjust[4];
};

struct GfxViewInfo
{
    GfxViewParms viewParms;
    GfxSceneDef sceneDef;
    GfxViewport sceneViewport;
    GfxViewport displayViewport;
    GfxViewport scissorViewport;
    ShadowType dynamicShadowType;
    ShadowCookieInfo shadowCookieInfo;
    int localClientNum;
    int isRenderingFullScreen;
    GfxLight shadowableLights[MAX_SCENE_PRIMARY_LIGHTS];
    unsigned int shadowableLightCount;
    PointLightPartition pointLightPartitions[4];
    GfxQuadMeshData pointLightMeshData[4];
    int pointLightCount;
    unsigned int emissiveSpotLightIndex;
    GfxLight emissiveSpotLight;
    int emissiveSpotDrawSurfCount;
    const GfxDrawSurf* emissiveSpotDrawSurfs;
    unsigned int emissiveSpotLightCount;
    float blurRadius;
    float frustumPlanes[4][4];
    GfxDepthOfField dof;
    GfxFilm film;
    GfxGlow glow;
    GfxMotionBlur motionBlur;
    GfxCompositeFx flameFx;
    GfxReviveFx reviveFx;
    GfxCompositeFx waterSheetingFx;
    GfxPoison poisonFx;
    GfxDoubleVision doubleVision;
    const uint8_t* cmds; // start of the view's 2-D list, or null
    float sunVisibility;
    GfxSunShadow sunShadow;
    unsigned int spotShadowCount;
    GfxSpotShadow spotShadows[4];
    GfxQuadMeshData* fullSceneViewMesh;
    GfxDrawSurfListInfo litInfo;
    GfxDrawSurfListInfo decalInfo;
    GfxDrawSurfListInfo emissiveInfo;
    GfxDrawSurfListInfo reflectedInfo;
    GfxCmdBufInput input;
};

struct GfxIndexBuffer
{
    uint16_t* data;
};

struct GfxVertexBuffer
{
    void* data;
};

struct GfxVertexBufferState
{
    int used;  // bytes
    int total; // bytes
    GfxVertexBuffer buffer;
    uint8_t* verts;
};

struct GfxMeshData
{
    unsigned int indexCount;
    unsigned int totalIndexCount;
    GfxIndexBuffer ib;
    uint16_t* indices;
    GfxVertexBufferState vb;
    unsigned int vertSize;
    vrxVtxDef vtxDef; // how the graphics pipe reads vb.verts
};

struct FxCodeMeshData
{
    unsigned int triCount;
    uint16_t* indices;
    uint16_t argOffset;
    uint16_t argCount;
    GfxWiiSurface wiiSurf; // the batch's own vertex definition, carrying its display list
    // The adder's label, for the draw log only: an effect's name or a literal, so it outlives the frame.
    // It takes the pad word and the tail padding, so the frame data keeps its size and the banks' layout.
    const char* name;
};

struct FxMarkMeshData
{
    unsigned int triCount;
    uint16_t* indices;
    uint16_t modelIndex;
    uint8_t modelTypeAndSurf;
    uint8_t pad0;
    unsigned int pad1;
};

struct GfxParticleCloud
{
    GfxScaledPlacement placement;
    float endpos[3];
    GfxColor color;
    float radius[2];
};

struct GfxEntity
{
    unsigned int renderFxFlags;
    float materialTime;
    float destructibleBurnAmount;
    float destructibleFadeAmount;
    float modelRadius;
    float wetness;
};

struct GfxFog
{
    int startTime;
    int finishTime;
    GfxColor color; // blue, green, red, alpha
    float fogStart;
    float density;
    float heightDensity;
    float baseHeight;
};

struct GfxBackEndPrimitiveData
{
    int hasSunDirChanged;
};

// The model surface records are native (pointers of 8 bytes): room for as many as the console's 32,768
// bytes held of its 68-byte rigid records (checked where the records are declared).
constexpr int GFX_SURFS_BUFFER_BYTES = 42400;
constexpr int GFX_CODE_MESH_LIMIT = 512;
constexpr int GFX_PRIM_DRAW_SURF_WORDS = 16384;
constexpr int GFX_VIEW_PARMS_LIMIT = 17;
constexpr int GFX_CODE_MESH_ARGS_LIMIT = 256;
constexpr int GFX_PARTICLE_CLOUD_LIMIT = 256;
constexpr int GFX_DRAW_SURF_LIMIT = 5000;
constexpr int GFX_ENTITY_LIMIT = 128;
// The model surfaces the static-model groups of the packed lists name: a group's second word is an index
// into the frame's table, as an address does not fit the word.
constexpr int GFX_SMODEL_SURF_LIMIT = 2048;

struct GfxBackEndData
{
    alignas(16) uint8_t surfsBuffer[GFX_SURFS_BUFFER_BYTES];
    FxCodeMeshData codeMeshes[GFX_CODE_MESH_LIMIT];
    uint32_t primDrawSurfsBuf[GFX_PRIM_DRAW_SURF_WORDS];
    GfxViewParms viewParms[GFX_VIEW_PARMS_LIMIT];
    uint8_t primaryLightTechType[12][2][2][256];
    float codeMeshArgs[GFX_CODE_MESH_ARGS_LIMIT][4];
    GfxParticleCloud clouds[GFX_PARTICLE_CLOUD_LIMIT];
    GfxDrawSurf drawSurfs[GFX_DRAW_SURF_LIMIT];
    GfxMeshData codeMesh;
    GfxBackEndPrimitiveData prim;
    uint32_t shadowableLightHasShadowMap[8];
    uint32_t frameCount;
    int drawSurfCount;
    int surfPos;
    int gfxEntCount;
    GfxEntity gfxEnts[GFX_ENTITY_LIMIT];
    XSurface* smodelSurfs[GFX_SMODEL_SURF_LIMIT];
    int smodelSurfCount;
    int cloudCount;
    int codeMeshCount;
    int codeMeshArgsCount;
    int markMeshCount;
    FxMarkMeshData markMeshes[1];
    GfxMeshData markMesh;
    uint32_t* dynamicBufferFence;
    GfxVertexBufferState* skinnedCacheVb;
    uint32_t endFence;
    int viewParmCount;
    GfxFog fogSettings;
    GfxCmdArray* commands;
    unsigned int viewInfoIndex;
    unsigned int viewInfoCount;
    GfxViewInfo* viewInfo;
    const uint8_t* cmds; // start of the shared list, or null
    GfxLight sunLight;
    int hasApproxSunDirChanged;
    int primDrawSurfPos;
    unsigned int drawType;
    int hideMatureContent;
    int splitscreenUsesFullFrameBuffer;
    int splitscreen;
};

// The dynamic vertex buffers' frame, fences and skinned-vertex cache, one slot per frame half.
struct GfxBuffers
{
    int dynamicBufferFrame;
    uint32_t dynamicBufferFences[2];
    GfxVertexBufferState skinnedCacheVbs[2];
    uint8_t* skinnedCacheLockAddr;
    vrxVtxDef particleCloudVtxDef; // the one mesh every particle cloud is drawn with
};

// ---- renderer-wide flags and globals ----------------------------------------------------------------------

// Words the main thread and the render thread both touch; each has one writer at a time.
struct GfxGlobals
{
    std::atomic<bool> haveThreadOwnership;
    std::atomic<bool> startedRenderThread;
    std::atomic<bool> isRenderingRemoteUpdate;
    std::atomic<int> screenUpdateNotify;
    std::atomic<int> remoteScreenUpdateNesting;
    std::atomic<int> backEndFrameCount; // frames the front end issued with a new-frame flag
};

// The measures of the platform the back end's samplers follow.
struct GfxMetrics
{
    uint8_t shadowmapSamplerState; // the sampler-state byte of the shadow maps
};

struct GfxConfiguration
{
    unsigned int maxClientViews;
    unsigned int entCount;
    unsigned int entnumNone;
    unsigned int entnumOrdinaryEnd;
    int threadContextCount;
    int critSectCount;
};

// Level-of-detail parameters of a view: distances are measured from origin, then ramped per ramp type
// (rigid, skinned) as dist × scale + bias.
struct GfxLodRamp
{
    float scale;
    float bias;
};

struct GfxLodParms
{
    float origin[3];
    GfxLodRamp ramp[2];
    float sizeCull;
    float prepassSizeCull;
    float projXScale; // the view's tanHalfFovX
};

constexpr int GFX_LOD_CLIENT_COUNT = 1; // only local client 0 renders

// Until a view sets them, distances are measured from the world origin, unramped.
constexpr GfxLodParms GFX_LOD_PARMS_UNSET = {
    {0.0f, 0.0f, 0.0f}, {{1.0f, 0.0f}, {1.0f, 0.0f}}, 0.0f, 0.0f, 0.0f};

// The back end's code-image slots.
constexpr int GFX_CODE_IMAGE_COUNT = 38;

struct r_globals_t
{
    bool hasAnyImageOverrides;
    bool distortion; // the post effects may distort this frame
    GfxFog fogSettings[5];
    int fogIndex;
    GfxLodParms lodParms = GFX_LOD_PARMS_UNSET;          // the frame's, set before the scene's adds
    GfxLodParms correctedLodParms[GFX_LOD_CLIENT_COUNT]; // per rendered view
    // The sun overrides the level sets: colour, direction, and a timed sweep between two directions.
    bool useSunLightOverride;
    bool useSunDirOverride;
    bool useSunDirLerp;
    float sunLightOverride[3];
    float sunDirOverride[3];
    float sunDirOverrideTarget[3];
    int sunDirLerpBeginTime; // scene time, ms
    int sunDirLerpEndTime;
    unsigned int frontEndFrameCount;
    unsigned int viewInfoCount;
    float viewOrg[3]; // the last rendered view's origin and forward axis
    float viewDir[3];
    int sunShadowFull;
    int drawSunShadow;
    int skinnedCacheReachedThreshold;
    GfxScaledPlacement identityPlacement;
    GfxViewParms identityViewParms;
    GfxColor color_axis;
    GfxColor color_allies;
    trStatistics_t* globalstats;
    // The name materials bind each back-end code image by, or null for a slot no material names.
    const char* codeImageNames[GFX_CODE_IMAGE_COUNT];
};

// The saved-screen timers of the shell-shock blends, indexed by their command's screenTimerId.
constexpr int GFX_SAVED_SCREEN_TIMER_COUNT = 4;

struct r_global_permanent_t
{
    GfxWorld* world;
    int needSortMaterials;
    int savedScreenTimes[GFX_SAVED_SCREEN_TIMER_COUNT]; // scene time (ms) of each timer's last save
};

extern GfxGlobals r_glob;
extern r_globals_t rg;
extern r_global_permanent_t rgp;
extern GfxConfiguration gfxCfg;
extern GfxMetrics gfxMetrics;
extern GfxBuffers gfxBuf;
extern GfxBackEndData* frontEndDataOut;
extern GfxBackEndData* s_backEndData;
extern int s_smpFrame;
extern int g_frameIndex;
extern GfxViewInfo g_viewInfo[2];
extern GfxCmdArray g_frontEndCmds[2];
extern GfxCmdArray* s_cmdList;
extern unsigned int s_renderCmdBufferSize;

GfxCmdHeader* R_GetCommandBuffer(GfxRenderCommand id, int byteCount);
void R_ClearCmdList();
GfxViewParms* R_AllocViewParms();
void R_ToggleSmpFrame();
void R_AbortRenderCommands();
void R_InitRenderCommands();
void R_InitRenderBuffers();
void R_InitDynamicMesh(GfxMeshData* mesh, unsigned int indexCount, unsigned int vertCount,
                       unsigned int vertSize, bool writeOnly);
void R_ResetMesh(GfxMeshData* mesh);
void R_ReleaseThreadOwnership();
void R_UpdateSkinCacheUsage();
// The two frame halves, set up with the module's static data.
void R_AllocBackEndData();
