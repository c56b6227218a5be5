// The effects system's records: effect definitions as the asset database loads them, and the live system
// with its fixed pools, handle ring, priority list and visibility-blocker buffers.
#pragma once

#include "core/q_shared.h" // orientation_t

#include <cstdint>

struct FxEffectDef;
struct Material;
struct XModel;
struct r_double_index_t;

// ---- definitions ------------------------------------------------------------------------------------

struct FxFloatRange
{
    float base;
    float amplitude;
};

struct FxIntRange
{
    int base;
    int amplitude;
};

struct FxSpawnDefLooping
{
    int intervalMsec;
    int count; // FX_LOOP_FOREVER for no end
};

struct FxSpawnDefOneShot
{
    FxIntRange count;
};

union FxSpawnDef
{
    FxSpawnDefLooping looping;
    FxSpawnDefOneShot oneShot;
};

constexpr int FX_LOOP_FOREVER = 0x7FFFFFFF;

struct FxElemAtlas
{
    uint8_t behavior;
    uint8_t index;
    uint8_t fps;
    uint8_t loopCount;
    uint8_t colIndexBits;
    uint8_t rowIndexBits;
    int16_t entryCount;
};

struct FxElemVec3Range
{
    float base[3];
    float amplitude[3];
};

struct FxElemVelStateInFrame
{
    FxElemVec3Range velocity;
    FxElemVec3Range totalDelta;
};

struct FxElemVelStateSample
{
    FxElemVelStateInFrame local;
    FxElemVelStateInFrame world;
};

struct FxElemVisualState
{
    uint8_t color[4]; // RGBA
    float rotationDelta;
    float rotationTotal;
    float size[2];
    float scale;
};

struct FxElemVisStateSample
{
    FxElemVisualState base;
    FxElemVisualState amplitude;
};

// A reference to another effect: its name as stored, the definition once loaded (null for none).
union FxEffectDefRef
{
    const FxEffectDef* handle;
    const char* name;
};

// What one visual of an element shows or plays; the element type says which member holds.
union FxElemVisuals
{
    const void* anonymous;
    Material* material;       // sprites, tails, lines, clouds, trails
    XModel* model;            // models
    FxEffectDefRef effectDef; // runners
    const char* soundName;    // sounds
};

struct FxElemMarkVisuals
{
    Material* materials[2];
};

// One visual inline, an array of visualCount, or the impact marks' material pairs.
union FxElemDefVisuals
{
    FxElemMarkVisuals* markArray;
    FxElemVisuals* array;
    FxElemVisuals instance;
};

struct FxTrailVertex
{
    float pos[2];
    float normal[2];
    float texCoord;
};

struct FxTrailDef
{
    int scrollTimeMsec;
    int repeatDist;
    int splitDist;
    int vertCount;
    FxTrailVertex* verts;
    int indCount;
    uint16_t* inds;
};

enum FxElemType : uint8_t
{
    FX_ELEM_TYPE_SPRITE_BILLBOARD = 0,
    FX_ELEM_TYPE_SPRITE_ORIENTED = 1,
    FX_ELEM_TYPE_TAIL = 2,
    FX_ELEM_TYPE_LINE = 3,
    FX_ELEM_TYPE_TRAIL = 4,
    FX_ELEM_TYPE_CLOUD = 5,
    FX_ELEM_TYPE_MODEL = 6,
    FX_ELEM_TYPE_OMNI_LIGHT = 7,
    FX_ELEM_TYPE_SPOT_LIGHT = 8,
    FX_ELEM_TYPE_SOUND = 9,
    FX_ELEM_TYPE_DECAL = 10,
    FX_ELEM_TYPE_RUNNER = 11,
    FX_ELEM_TYPE_COUNT = 12,
};

// Element definition flags.
constexpr int FX_ELEM_SPAWN_RELATIVE_TO_EFFECT = 0x2;
constexpr int FX_ELEM_SPAWN_FRUSTUM_CULL = 0x4;
constexpr int FX_ELEM_RUNNER_USES_RAND_ROT = 0x8;
constexpr int FX_ELEM_SPAWN_OFFSET_MASK = 0x30;
constexpr int FX_ELEM_SPAWN_OFFSET_NONE = 0x0;
constexpr int FX_ELEM_SPAWN_OFFSET_SPHERE = 0x10;
constexpr int FX_ELEM_SPAWN_OFFSET_CYLINDER = 0x20;
constexpr int FX_ELEM_RUN_MASK = 0xC0;
constexpr int FX_ELEM_RUN_WORLD = 0x0;
constexpr int FX_ELEM_RUN_RELATIVE_TO_SPAWN = 0x40;
constexpr int FX_ELEM_RUN_RELATIVE_TO_EFFECT = 0x80;
constexpr int FX_ELEM_RUN_RELATIVE_TO_OFFSET = 0xC0;
constexpr int FX_ELEM_USE_COLLISION = 0x100;
constexpr int FX_ELEM_DIE_ON_TOUCH = 0x200;
constexpr int FX_ELEM_DRAW_PAST_FOG = 0x400; // drawing culls against the first five planes only
constexpr int FX_ELEM_BLOCK_SIGHT = 0x1000;
constexpr int FX_ELEM_USE_VELOCITY_LOCAL = 0x01000000;
constexpr int FX_ELEM_USE_VELOCITY_WORLD = 0x02000000;
constexpr int FX_ELEM_USE_BASE_VELOCITY = 0x04000000; // base velocity, gravity and wind
constexpr int FX_ELEM_USE_MODEL_PHYSICS = 0x08000000;
constexpr int FX_ELEM_NONUNIFORM_SCALE = 0x10000000;
constexpr int FX_ELEM_IMPACT_FIRE = 0x20000000;
constexpr int FX_ELEM_DRAW_IN_REFLECTION = 0x40000000;

struct FxElemDef
{
    int flags;
    FxSpawnDef spawn;
    FxFloatRange spawnRange;
    FxFloatRange fadeInRange;
    FxFloatRange fadeOutRange;
    float spawnFrustumCullRadius;
    FxIntRange spawnDelayMsec;
    FxIntRange lifeSpanMsec;
    FxFloatRange spawnOrigin[3];
    FxFloatRange spawnOffsetRadius;
    FxFloatRange spawnOffsetHeight;
    FxFloatRange spawnAngles[3];
    FxFloatRange angularVelocity[3];
    FxFloatRange initialRotation;
    FxFloatRange gravity;
    FxFloatRange reflectionFactor;
    FxElemAtlas atlas;
    float windInfluence;
    uint8_t elemType;
    uint8_t visualCount;
    uint8_t velIntervalCount;
    uint8_t visStateIntervalCount;
    FxElemVelStateSample* velSamples; // velIntervalCount + 1
    FxElemVisStateSample* visSamples; // visStateIntervalCount + 1
    FxElemDefVisuals visuals;
    float collMins[3];
    float collMaxs[3];
    FxEffectDefRef effectOnImpact;
    FxEffectDefRef effectOnDeath;
    FxEffectDefRef effectEmitted;
    FxFloatRange emitDist;
    FxFloatRange emitDistVariance;
    FxTrailDef* trailDef;
    uint8_t sortOrder;
    uint8_t lightingFrac;
    uint8_t useItemClip;
    uint8_t unused;
};

constexpr int FX_DEF_SAMPLE_LIGHTING = 0x1;

struct FxEffectDef
{
    const char* name;
    int flags;
    int totalSize; // as stored; never a size in this process
    int msecLoopingLife;
    int elemDefCountLooping;
    int elemDefCountOneShot;
    int elemDefCountEmission;
    uint8_t efPriority;
    FxElemDef* elemDefs; // looping, then one-shot, then emission
};

// ---- the live system --------------------------------------------------------------------------------

constexpr int FX_EFFECT_LIMIT = 512;
constexpr int FX_ELEM_LIMIT = 1024;
constexpr int FX_TRAIL_LIMIT = 32;
constexpr int FX_TRAILELEM_LIMIT = 512;
constexpr int FX_VIS_BLOCKER_LIMIT = 128;
constexpr int FX_DEFERRED_ELEM_LIMIT = 1024;
constexpr int FX_UNIQUE_HANDLE_LIMIT = 512;
constexpr uint16_t FX_HANDLE_NONE = 0xFFFF;

// A handle is the record's byte position in its array as the stored layout has it, divided by 4: the
// stored records are 180, 40, 8 and 32 bytes. Saves keep handles, so they are computed from the index,
// whatever the native record's size.
constexpr int FX_EFFECT_HANDLE_SCALE = 45;
constexpr int FX_ELEM_HANDLE_SCALE = 10;
constexpr int FX_TRAIL_HANDLE_SCALE = 2;
constexpr int FX_TRAILELEM_HANDLE_SCALE = 8;

// Effect status word.
constexpr uint32_t FX_STATUS_REF_COUNT_MASK = 0xFFFF;
constexpr uint32_t FX_STATUS_HAS_PENDING_LOOP_ELEMS = 0x10000; // the looping reference
constexpr uint32_t FX_STATUS_OWNED_EFFECTS_MASK = 0x07FE0000;
constexpr uint32_t FX_STATUS_OWNED_EFFECTS_UNIT = 0x20000;
constexpr uint32_t FX_STATUS_SELF_OWNED = 0x10000000;
constexpr uint32_t FX_STATUS_IS_LOCKED = 0x20000000; // busy: being spawned, updated, killed or retriggered
constexpr uint32_t FX_STATUS_IS_LOCKED_MASK = 0x60000000;

struct FxSpatialFrame
{
    float quat[4]; // x, y, z, w
    float origin[3];
};

struct FxCamera
{
    float origin[3];
    int isValid;
    float frustum[6][4]; // unit normal and distance; inside when dot(p, n) - d > 0
    float axis[3][3];    // forward, left, up
    unsigned int frustumPlaneCount;
    float viewOffset[3];
};

// The sprite pass's open batch: quads and trail joins of one material whose indices follow one another.
struct FxSpriteInfo
{
    r_double_index_t* indices; // the batch's first index pair in the code mesh
    unsigned int indexCount;
    Material* material;
    const char* name;
};

// The bolt and sort word, from the most significant bit: dobjHandle 12, sortOrder 8, temporalBits 2,
// boneIndex 8, type 2; a dynamic-entity bolt keeps absDynEntId in the 10 bits of temporalBits and
// boneIndex. Saves store the word whole, so it is a plain integer read through shifts and masks.
enum FxBoltType : uint32_t
{
    FX_BOLT_NONE = 0,
    FX_BOLT_BONE = 1,
    FX_BOLT_DYNENT = 2,
    FX_BOLT_MARK_ENT = 3,
};

struct FxBoltAndSortOrder
{
    uint32_t word;

    static constexpr int DOBJ_SHIFT = 20, SORT_SHIFT = 12, TEMPORAL_SHIFT = 10, BONE_SHIFT = 2;
    static constexpr int DYNENT_SHIFT = 2;
    static constexpr uint32_t DOBJ_MASK = 0xFFF, SORT_MASK = 0xFF, TEMPORAL_MASK = 0x3, BONE_MASK = 0xFF,
                              TYPE_MASK = 0x3, DYNENT_MASK = 0x3FF;

    constexpr uint32_t Get(int shift, uint32_t mask) const { return (word >> shift) & mask; }
    constexpr void Set(int shift, uint32_t mask, uint32_t value)
    {
        word = (word & ~(mask << shift)) | ((value & mask) << shift);
    }

    constexpr uint32_t dobjHandle() const { return Get(DOBJ_SHIFT, DOBJ_MASK); }
    constexpr uint32_t sortOrder() const { return Get(SORT_SHIFT, SORT_MASK); }
    constexpr uint32_t temporalBits() const { return Get(TEMPORAL_SHIFT, TEMPORAL_MASK); }
    constexpr uint32_t boneIndex() const { return Get(BONE_SHIFT, BONE_MASK); }
    constexpr uint32_t type() const { return word & TYPE_MASK; }
    constexpr uint32_t absDynEntId() const { return Get(DYNENT_SHIFT, DYNENT_MASK); }

    constexpr void setDobjHandle(uint32_t v) { Set(DOBJ_SHIFT, DOBJ_MASK, v); }
    constexpr void setSortOrder(uint32_t v) { Set(SORT_SHIFT, SORT_MASK, v); }
    constexpr void setTemporalBits(uint32_t v) { Set(TEMPORAL_SHIFT, TEMPORAL_MASK, v); }
    constexpr void setBoneIndex(uint32_t v) { Set(BONE_SHIFT, BONE_MASK, v); }
    constexpr void setType(uint32_t v) { Set(0, TYPE_MASK, v); }
    constexpr void setAbsDynEntId(uint32_t v) { Set(DYNENT_SHIFT, DYNENT_MASK, v); }
};

struct FxEffect
{
    const FxEffectDef* def; // null in a free slot
    uint32_t status;
    uint16_t firstElemHandle[3]; // 0 sprite-like, 1 models and omni lights, 2 clouds
    uint16_t firstSortedElemHandle;
    uint16_t firstTrailHandle;
    uint16_t randomSeed; // 0 to 478
    uint16_t owner;
    uint16_t packedLighting;
    FxBoltAndSortOrder boltAndSortOrder;
    int frameCount;
    int msecBegin;
    int msecLastUpdate;
    FxSpatialFrame frameAtSpawn;
    FxSpatialFrame frameNow;
    FxSpatialFrame framePrev;
    float distanceTraveled;
    orientation_t boneOffset;
    uint32_t uniqueHandle;
};

struct FxElemFade
{
    uint8_t fadeAlpha;
    uint8_t fadeAlphaPerSec;
};

struct FxElemLighting
{
    uint16_t lightingHandle;
    FxElemFade fade;
};

struct FxElem
{
    uint8_t defIndex;
    uint8_t sequence;
    uint8_t atRestFraction; // 255 while moving
    uint8_t emitResidual;
    uint16_t nextElemHandleInEffect;
    uint16_t prevElemHandleInEffect;
    int msecBegin;
    float baseVel[3];
    union
    {
        float origin[3];
        int physObjId; // a model moved by physics
    };
    union
    {
        float trailTexCoord;
        FxElemLighting s;
    } u;
};

struct FxTrail
{
    uint16_t nextTrailHandle;
    uint16_t firstElemHandle;
    uint16_t lastElemHandle;
    int8_t defIndex;
    uint8_t sequence; // points spawned or skipped, wrapping
};

struct FxTrailElem
{
    float origin[3];
    float spawnDist;
    int msecBegin;
    uint16_t nextTrailElemHandle;
    int16_t baseVelZ;
    int8_t basis[2][3];
    uint8_t sequence;
    uint8_t unused;
};

// A pool slot: the item, or while free the index of the next free slot (-1 ends the list) in its first
// word, the rest zero.
template <typename T> union FxPool
{
    int nextFree;
    T item;
};

struct FxVisBlocker
{
    float origin[3];
    uint16_t radius;     // sixteenths of a unit
    uint16_t visibility; // the share of sight let through, in 1/65536
};

struct FxVisState
{
    FxVisBlocker blocker[FX_VIS_BLOCKER_LIMIT];
    int blockerCount;
    unsigned int pad[3];
};

struct FxEffectPriorityList
{
    uint16_t list[FX_EFFECT_LIMIT];
    int endOfSorted;   // the sorted part grows from entry 0, in falling priority
    int firstUnsorted; // the unsorted part grows down from entry 511
    uint8_t haveUnsorted;
    uint8_t pad[7];
};

struct FxSystemBuffers
{
    FxEffect effects[FX_EFFECT_LIMIT];
    FxPool<FxElem> elems[FX_ELEM_LIMIT];
    FxPool<FxTrail> trails[FX_TRAIL_LIMIT];
    FxPool<FxTrailElem> trailElems[FX_TRAILELEM_LIMIT];
    FxVisState visState[2];
    uint16_t deferredElems[FX_DEFERRED_ELEM_LIMIT];
    uint8_t padBuffer[96];
};

struct FxSystem
{
    FxCamera camera;
    FxCamera cameraPrev; // spawn culling uses the previous frame's view
    FxSpriteInfo sprite;
    FxEffect* effects;
    FxPool<FxElem>* elems;
    FxPool<FxTrail>* trails;
    FxPool<FxTrailElem>* trailElems;
    uint16_t* deferredElems;
    int firstFreeElem;
    int firstFreeTrailElem;
    int firstFreeTrail;
    int deferredElemCount;
    int activeElemCount;
    int activeTrailElemCount;
    int activeTrailCount;
    int gfxCloudCount;
    FxVisState* visState;
    FxVisState* visStateBufferRead;
    FxVisState* visStateBufferWrite;
    // Ring positions, counted without bound and taken modulo 512: [firstActive, firstNew) live in spawn
    // order, [firstNew, firstFree) spawned and not yet updated, the rest free.
    int firstActiveEffect;
    int firstNewEffect;
    int firstFreeEffect;
    uint16_t allEffectHandles[FX_EFFECT_LIMIT];
    int activeSpotLightEffectCount;
    int activeSpotLightElemCount;
    uint16_t activeSpotLightEffectHandle;
    uint16_t activeSpotLightElemHandle;
    int16_t activeSpotLightBoltDobj;
    int iteratorCount;
    int msecNow;
    int msecDraw;
    int frameCount;
    bool isInitialized;
    bool needsGarbageCollection;
    bool isArchiving;
    uint8_t localClientNum;
    uint32_t restartList[16]; // one bit per effect slot
    FxEffectPriorityList priorityList;
};

// The unique handles by which holders outside the system keep effects: (generation << 16) | (node + 1).
struct FxUniqueHandleNode
{
    FxEffect* effect; // null when free
    FxUniqueHandleNode* next;
    uint32_t handle;
    uint32_t pad;
};

struct FxUniqueHandleDb
{
    FxUniqueHandleNode nodes[FX_UNIQUE_HANDLE_LIMIT];
    FxUniqueHandleNode* firstFree;
};

// ---- handles ----------------------------------------------------------------------------------------

inline FxEffect* FX_EffectFromHandle(FxSystem* system, uint16_t handle)
{
    return &system->effects[handle / FX_EFFECT_HANDLE_SCALE];
}
inline uint16_t FX_EffectToHandle(const FxSystem* system, const FxEffect* effect)
{
    return (uint16_t)((effect - system->effects) * FX_EFFECT_HANDLE_SCALE);
}
inline FxElem* FX_ElemFromHandle(FxSystem* system, uint16_t handle)
{
    return &system->elems[handle / FX_ELEM_HANDLE_SCALE].item;
}
inline uint16_t FX_ElemToHandle(const FxSystem* system, const FxElem* elem)
{
    return (uint16_t)((reinterpret_cast<const FxPool<FxElem>*>(elem) - system->elems) * FX_ELEM_HANDLE_SCALE);
}
inline FxTrail* FX_TrailFromHandle(FxSystem* system, uint16_t handle)
{
    return &system->trails[handle / FX_TRAIL_HANDLE_SCALE].item;
}
inline uint16_t FX_TrailToHandle(const FxSystem* system, const FxTrail* trail)
{
    return (uint16_t)((reinterpret_cast<const FxPool<FxTrail>*>(trail) - system->trails) * FX_TRAIL_HANDLE_SCALE);
}
inline FxTrailElem* FX_TrailElemFromHandle(FxSystem* system, uint16_t handle)
{
    return &system->trailElems[handle / FX_TRAILELEM_HANDLE_SCALE].item;
}
inline uint16_t FX_TrailElemToHandle(const FxSystem* system, const FxTrailElem* trailElem)
{
    return (uint16_t)((reinterpret_cast<const FxPool<FxTrailElem>*>(trailElem) - system->trailElems) *
                      FX_TRAILELEM_HANDLE_SCALE);
}

// The working record of one element's update, built by the caller on its stack.
struct FxUpdateElem
{
    FxEffect* effect;
    int elemIndex;
    int atRestFraction; // 255 while moving
    orientation_t orient;
    int randomSeed;
    int sequence;
    float msecLifeSpan;
    int msecElemBegin;
    int msecElemEnd;
    int msecUpdateBegin;
    int msecUpdateEnd;
    float msecElapsed;
    float normTimeUpdateEnd;
    float* elemOrigin;
    float* elemBaseVel;
    float posWorld[3];
    bool onGround;
    int physObjId;
};

// The working record of the element sort.
struct FxInsertSortElem
{
    int defSortOrder;
    float distToCamSq;
    int msecBegin;
    int defIndex;
    uint8_t elemType;
};
