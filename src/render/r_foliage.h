// What the foliage keeps of the game around it: the forces that bend grass (characters and vehicles
// moving through it, wind gusts, shots near the player, grenades) in a record per frame, and how far each
// static model of the world is squashed by fire or a blast. Also the wind's entry points, which the
// shared player simulation reaches through here.
#pragma once

#include "render/r_wind.h"

#include <cstdint>

struct GfxWorld;

enum ForceType : int
{
    GRENADE_EXPLOSION = 0,
    NEAR_MUZZLE_SHAKE = 1,
};

enum ShakeForceState : int
{
    GAINING = 0,
    MAINTAINING = 1,
    DECAYING = 2,
};

struct FoliageShakeParams
{
    float maxAge; // the force's life, in seconds
    float radius;
    float strength; // at its peak
    float frequency;
    float locForwardExtension; // how far ahead of the source along its direction the force sits
};

struct GrassForce
{
    float worldPosition[3];
    float radius;
    float strength;
    float frequency;
};

struct GrassWindForce
{
    float worldPosition[2];
    float inverseRadiusSquared;
    float strength;
};

// A force that lives over several frames; its first fields are a GrassForce.
struct GrassPersistForce
{
    float worldPosition[3];
    float radius = 0.0f;
    float strength = 0.0f;
    float frequency = 0.0f;
    float age = 0.0f;
    float maxAge = 0.0f;
    float maxStrength = 0.0f;
    bool isActive = false;
    ForceType forceType = GRENADE_EXPLOSION;
    uint32_t id = 0; // the source that keeps renewing it
    float curForcePercent = 0.0f;
    float trgForcePercent = 0.0f; // what gaining reaches: always 1
    ShakeForceState shakeForceState = GAINING;
};

constexpr int FOLIAGE_INSTANT_FORCES = 16;
constexpr int FOLIAGE_PERSIST_FORCES = 8;
constexpr int FOLIAGE_WIND_FORCES = 16;

struct PerFrameFoliageInfo
{
    GrassForce grassInstantForces[FOLIAGE_INSTANT_FORCES];
    GrassForce grassPersistantForces[FOLIAGE_PERSIST_FORCES];
    GrassWindForce grassWindForces[FOLIAGE_WIND_FORCES];
    uint32_t numGrassInstantForces;
    uint32_t numGrassPersistantForces;
    uint32_t numGrassWindForces;
};

struct ClientFoliageInfo
{
    // Two, so that the finished frame's record stays whole while the next one is filled.
    PerFrameFoliageInfo perFrame[2];
    GrassPersistForce persistantForces[FOLIAGE_PERSIST_FORCES];
    float clientPlayerPos[3];
    bool clientIsActive;
};

struct FoliageModelInfo
{
    uint8_t squashAmountCur; // 0 untouched, up to SQUASH_AMOUNT_TARGET
};

// An entry of the ring of models whose squash is still rising; modelIndex -1 marks a free one.
struct ActiveModel
{
    int modelIndex;
    float curSquashValue;
};

constexpr int FOLIAGE_MODELS_MAX = 16384;
constexpr int FOLIAGE_ACTIVE_MODELS = 256;
extern const uint8_t SQUASH_AMOUNT_TARGET;

extern ClientFoliageInfo g_foliageInfo;
extern int g_mainThreadFoliageInfo; // the record the current frame fills
extern FoliageModelInfo* g_modelInfos; // FOLIAGE_MODELS_MAX bytes, taken by R_AllocFoliageModelInfos
extern uint32_t g_modelInfoCount;
extern uint32_t g_isFoliageModel[FOLIAGE_MODELS_MAX / 32];
extern ActiveModel g_activeModelInfos[FOLIAGE_ACTIVE_MODELS];
extern int g_activeModelInfoIndex;

// Takes the squash table from physical memory (a static initialiser); it is never given back.
void R_AllocFoliageModelInfos();
// At world load: clears the ring and the squash state and finds the world's foliage models.
void R_FoliageInitModels(const GfxWorld* world);
void R_FoliageShutdown();
void R_FoliageSetInitialBurnState();
void R_MarkDynFoliageModels(const GfxWorld* world);
void R_FoliageBeginFrame();
void R_FoliageEndFrame();
void R_UpdateFoliageModels(float dt);
void R_FoliageNotifyPlayerPosition(int localClientNum, const float* origin, const float (*axis)[3]);
void R_FoliageNotifyAICharacterPosition(const float* pos);
void R_FoliageNotifyVehiclePosition(const float* pos);
void R_FoliageNotifyFootstep(int localClientNum, const float* origin);
// One gust for this frame as (x, y, 1 / radius^2, strength); past 16 they are dropped.
void R_FoliageSetGrassWindForces(int localClientNum, const float* pos, float radius, float strength);
// The shot's forward direction is the first row of axis.
void R_FoliageNofityWeaponFiring(unsigned int id, const float* origin, const float axis[3][3],
                                 bool isFlamethrower);
void R_FoliageNotifyGrenadeExplosion(int localClientNum, const float* origin);
// Sets the listed models (or, without a list, those around the point) burning; instant squashes them at
// once, as when the burn state is restored.
void R_FoliageNotifyBurn(const float* loc, float radius, const int* smodels, int modelCount, bool instant);

// Sets the whole secondary vertex stream (the ground scorch state) to zero bytes.
void R_VertexStream2_Clear();
