// What the client game, the HUD and the flames queue on the effects system for one frame (beams, line
// lights and screen sprites) and the one-shot and tracked effects it bolts to an entity's bone.
#pragma once

#include <cstdint>

struct FxEffectDef;
struct Material;

// A colour as four bytes red, green, blue, alpha in memory order; alpha is the last byte.
union FxColor
{
    uint8_t array[4];
    uint32_t packed;
};

struct FxBeam
{
    float begin[3];
    float end[3];
    FxColor beginColor;
    FxColor endColor;
    float beginRadius;
    float endRadius;
    Material* material;
    Material* material2;
    int segmentCount;
    int perpSegmentCount;
    float wiggleDist;
    void* segmentVerts;
    int flags;
    float animFrac;
};

// A light along a line.
struct FxPostLight
{
    float begin[3];
    float end[3];
    float radius;
    FxColor color;
    Material* material;
};

// A camera-facing quad outside any effect: a waypoint or a sprite over a player.
struct FxSprite
{
    Material* material;
    float pos[3];
    unsigned char rgbaColor[4];
    float radius;          // half size: a share of the screen height with flag 2, else world units
    float minScreenRadius; // smallest half size on screen for world-sized sprites; 0 for none
    int flags;             // 1 the bottom edge sits at pos; 2 sized on screen
};

constexpr int FX_BEAM_LIMIT = 96;
constexpr int FX_POST_LIGHT_LIMIT = 96;
constexpr int FX_SPRITE_LIMIT = 83;

// The frame's lists, emptied when the frame's effects update begins and read once by its vertex
// generation.
struct FxBeamInfo
{
    FxBeam beams[FX_BEAM_LIMIT];
    int beamCount;
};

struct FxPostLightInfo
{
    FxPostLight postLights[FX_POST_LIGHT_LIMIT];
    int postLightCount;
};

struct FxSpriteList
{
    int spriteCount;
    FxSprite sprites[FX_SPRITE_LIMIT];
};

void FX_Beam_Begin();
void FX_Beam_Add(const FxBeam* beam);
FxBeamInfo* FX_Beam_GetInfo();
void FX_PostLight_Begin();
void FX_PostLight_Add(const FxPostLight* light);
FxPostLightInfo* FX_PostLight_GetInfo();
void FX_SpriteBegin();
void FX_SpriteAdd(const FxSprite* sprite);
FxSpriteList* FX_SpriteGetInfo();
// A one-shot effect bolted to bone boneIndex of the entity's animated object, or its origin for 255.
void FX_PlayBoltedEffect(int localClientNum, const FxEffectDef* def, int startMsec, int dobjHandle,
                         unsigned int boneIndex);
// A tracked effect following bone boneIndex of the entity's animated object, placed at the bone's own
// current placement or at the given world origin and axes; its referenced handle.
unsigned int FX_SpawnBoltedEffect(int localClientNum, const FxEffectDef* def, int msecBegin, int dobjHandle,
                                  int boneIndex);
unsigned int FX_SpawnBoltedEffect(int localClientNum, const FxEffectDef* def, int msecBegin, int dobjHandle,
                                  int boneIndex, const float* origin, const float axis[3][3]);
