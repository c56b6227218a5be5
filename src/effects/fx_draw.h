// Drawing the effects: what every element kind shares (its draw state, the evaluation of its visual
// samples, culling and the handler table), the sprite, trail, beam, post-light and screen-sprite
// geometry written into the renderer's code mesh, and the frame's vertex generation.
#pragma once

#include "effects/fx_beam.h"
#include "effects/fx_system.h"

struct FxGenerateVertsCmd;
struct GfxPlacement;
struct GfxScaledPlacement;
struct GfxSpriteVertex;
struct r_double_index_t;

// How a pass draws a reflection; every pass of this system draws with the null one {false, 0, 1}.
struct FxReflectParams
{
    bool enabled;
    float zAdd;
    float zScale; // a sprite's culling height is zAdd + z * zScale
};

// What the sample lookup leaves for the evaluation of one element's visual state.
struct FxElemPreVisualState
{
    float sampleLerp;
    float sampleLerpInv;
    const FxElemDef* elemDef;
    const FxEffect* effect;
    const FxElemVisStateSample* refState; // the current sample; the next one follows it
    int randomSeed;
    unsigned int distanceFade; // 0 to 255, 255 for none
};

// One walk's state, reused for each element it draws.
struct FxDrawState
{
    FxSystem* system;
    FxEffect* effect;
    FxElem* elem; // null while drawing trails
    const FxElemDef* elemDef;
    unsigned int region;
    orientation_t orient;
    const FxCamera* camera;
    FxReflectParams reflect;
    int randomSeed;
    float msecLifeSpan;
    float msecElapsed;
    float normTimeUpdateEnd;
    float posWorld[3];
    float velDirWorld[3];
    FxElemVisualState visState;
    FxElemPreVisualState preVisState;
    int msecDraw;
};

// One trail segment ready for its vertices.
struct FxTrailSegmentDrawState
{
    const FxTrailDef* trailDef;
    float posWorld[3];
    float basis[2][3];
    float rotation;
    float size[2];
    float uCoord;
    uint8_t color[4];
};

// The draw-surface regions of the effects' passes.
constexpr unsigned int FX_REGION_EMISSIVE = 12;
constexpr unsigned int FX_REGION_REFLECTED = 15;

// ---- visual state, culling and dispatch ---------------------------------------------------------------

void FX_GetNullReflection(FxReflectParams& reflect);
unsigned int FX_RegionForReflect(const FxReflectParams& reflect);
void FX_DrawElement(FxSystem* system, const FxElemDef* elemDef, FxElem* elem, FxDrawState* draw);
void FX_SetupVisualState(const FxElemDef* elemDef, const FxEffect* effect, int randomSeed, float normTime,
                         FxElemPreVisualState* preVisState);
void FX_EvaluateSize(FxElemPreVisualState* preVisState, FxElemVisualState* visState);
void FX_EvaluateVisAlpha(FxElemPreVisualState* preVisState, FxElemVisualState* visState);
void FX_EvaluateVisualState(FxElemPreVisualState* preVisState, float msecLifeSpan, FxElemVisualState* visState);
// The distance fade of an element seen from the camera at that position, 0 to 255 (255 for none).
unsigned int FX_EvaluateDistanceFade(const FxElemDef* elemDef, const FxCamera* camera, const float* posWorld);
void FX_SetPlacement(const FxDrawState* draw, GfxScaledPlacement* placement);
void FX_SetPlacementFromPhysics(const FxDrawState* draw, GfxPlacement* placement);
float FX_GetMsecForSamplingAxis(float msecElapsed, float msecLifeSpan, int atRestFraction);
// The material (or model) one element shows: its definition's single visual, or one drawn at its seed;
// null when the definition has none.
const FxElemVisuals* FX_ChooseVisual(const FxElemDef* elemDef, int randomSeed);

bool FX_CullElementForDraw_Sprite(const FxDrawState* draw);
bool FX_CullElementForDraw_Tail(const FxDrawState* draw);
bool FX_CullElement_Line(const FxDrawState* draw);
bool FX_CullElementForDraw_Cloud(const FxDrawState* draw);
bool FX_CullElementForDraw_Light(const FxDrawState* draw);
bool FX_CullCylinder(const FxCamera* camera, unsigned int planeCount, const float* begin, const float* end,
                     float radius);

void FX_DrawElem_Cloud(FxDrawState* draw);
void FX_DrawElem_Model(FxDrawState* draw);
void FX_DrawElem_Light(FxDrawState* draw);
void FX_DrawElem_SpotLight(FxDrawState* draw);

void FX_DrawNonSpriteEffect(FxSystem* system, FxEffect* effect, unsigned int listIndex, int drawTime,
                            const FxReflectParams& reflect);
void FX_DrawNonSpriteElems(FxSystem* system, const FxReflectParams& reflect);
void FX_DrawSpotLightEffect(FxSystem* system, FxEffect* effect, int drawTime);
void FX_DrawSpotLight(FxSystem* system);

// ---- sprites and the frame's vertex generation --------------------------------------------------------

void FX_DrawSpriteElems(FxSystem* system, int drawTime, const FxReflectParams& reflect);
void FX_DrawSpriteEffect(FxSystem* system, FxEffect* effect, int drawTime, const FxReflectParams& reflect);
void FX_GenSpriteVerts(FxDrawState* draw, const float* tangent, const float* binormal);
void FX_DrawElem_BillboardSprite(FxDrawState* draw);
void FX_DrawElem_OrientedSprite(FxDrawState* draw);
void FX_DrawElem_Tail(FxDrawState* draw);
void FX_DrawElem_Line(FxDrawState* draw);
// Closes the sprite batch into a draw surface when it holds indices.
void FX_FlushSpriteBatch(FxSystem* system, unsigned int region);

// ---- trails -------------------------------------------------------------------------------------------

void FX_DrawTrailsForEffect(FxSystem* system, FxEffect* effect, int drawTime, const FxReflectParams& reflect);
void FX_DrawTrail(FxSystem* system, FxDrawState* draw, FxTrail* trail);
void FX_GenTrail_VertsForSegment(const FxTrailSegmentDrawState* segment, GfxSpriteVertex* out);
void FX_GenTrail_IndsForSegment(FxDrawState* draw, unsigned short nearBaseVertex, r_double_index_t* out);

// ---- beams, post lights and screen sprites ------------------------------------------------------------

void FX_Beam_GenerateVerts(FxGenerateVertsCmd* cmd);
void Float4x4ForViewer(float (*matrix)[4], const float* origin, const float (*axis)[3]);
void Float4x4InfinitePerspectiveMatrix(float (*matrix)[4], float tanHalfFovX, float tanHalfFovY, float zNear);
void CreateClipMatrix(float (*matrix)[4], const float* origin, const float (*axis)[3]);
bool Vec4HomogenousClipBothZ(float* p0, float* p1);
bool FX_GenerateBeam_GetFlatDelta(const float (*clipMatrix)[4], const float (*inverseClipMatrix)[4],
                                  const float* begin, const float* end, float* out);

void FX_PostLight_GenerateVerts(FxPostLightInfo* list, FxSystem* system);

void FX_SpriteGenerateVerts(FxGenerateVertsCmd* cmd);
void FX_GenerateSpriteCodeMeshVerts(FxSprite* sprite, FxGenerateVertsCmd* cmd);
void FX_GenerateSpriteCodeMeshVertsFixedScreenSize(Material* material, const float* pos, float screenRadius,
                                                   const unsigned char* rgbaColor, int flags,
                                                   FxGenerateVertsCmd* cmd);
void FX_GenerateSpriteCodeMeshVertsFixedWorldSize(Material* material, const float* pos, float radius,
                                                  float minScreenRadius, const unsigned char* rgbaColor, int flags,
                                                  FxGenerateVertsCmd* cmd);
float FX_GetClipSpaceW(const float* point, const float* viewOrigin, const float (*viewAxis)[3]);
bool FX_HeightScreenToWorld(const float* point, float screenHeight, float* worldHeight, FxGenerateVertsCmd* cmd);
bool FX_HeightWorldToScreen(const float* point, float worldHeight, float* screenHeight, FxGenerateVertsCmd* cmd);
void FX_BuildSpriteCodeMeshVerts(Material* material, const float* pos, float worldRadius,
                                 const unsigned char* rgbaColor, int flags);
void FX_BuildQuadStampCodeMeshVerts(Material* material, const float* origin, const float* left, const float* up,
                                    const unsigned char* rgbaColor, float s0, float t0, float s1, float t1);
