// Starting effects and creating and freeing their parts: the six spawn entry points and the retrigger, the
// effect spawn with its culling, slot and victim choice, the element spawns by type (runners, sounds,
// impact marks, physics models, the spot light), trail points, and the frees back to the pools.
#include "effects/fx_system.h"

#include "anim/xmodel.h"
#include "cgame/cg_event.h"
#include "cgame/cg_sound.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/threads.h"
#include "effects/effects.h"
#include "effects/fx_draw.h"
#include "effects/fx_dynent.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "render/r_warning.h"
#include "render_back/rb_lights.h"
#include "sound/sound.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

// Starts effects and moves their elements, trails and trail points between the system's fixed
// pools and the effects' own lists. The Spawn and Play entry points lead to FX_SpawnEffect, which
// fills a slot and passes it to FX_StartNewEffect; a runner element comes back to FX_SpawnEffect
// for its child. Lifetime rests on the reference count in an effect's status: elements, trail
// points, owned effects and the spawner's handle hold references, and the frees here drop theirs
// last. Random choices follow from a seed made of the effect's seed, a start time and a sequence
// number, so they can be worked out again later. Physics objects are created and destroyed under
// the physics lock.
FxRunCounts fx_runCounts;

// Passed as the bone offset when an effect is spawned without an offset from a bone.
const orientation_t orIdentity = {{0.0f, 0.0f, 0.0f},
                                  {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

namespace
{
constexpr GfxWarningType R_WARN_FX_SECOND_SPOT_LIGHT = static_cast<GfxWarningType>(32);
constexpr GfxWarningType R_WARN_FX_ELEM_POOL_EXHAUSTED = static_cast<GfxWarningType>(33);
constexpr int FX_CHANNEL = 21;
constexpr int FX_WORLD_ENTNUM = 1022;
// Impact marks farther than this from a valid camera are not made.
constexpr float FX_IMPACT_MARK_SPAWN_DIST = 1500.0f;
// The element definitions an element's and a trail's index byte can name.
constexpr int FX_ELEM_DEF_INDEX_LIMIT = 256;
constexpr int FX_TRAIL_DEF_INDEX_LIMIT = 128;
// An element pool that is full gives way at most to this many lower-priority effects per element.
constexpr int FX_ELEM_VICTIM_TRIES = 3;

// Compared with the definition's name in the oriented spawns; the bolted entry points below make
// no such comparison.
const char* const FX_EXHAUST_REFUSED = "vehicle/exhaust/fx_exhaust_sherman";

// A null setting counts as off, so until the settings are registered nothing can spawn and no
// spawn culling takes place.
bool FX_DvarOn(const dvar_s* dvar)
{
    return dvar && dvar->current.enabled;
}

// A spawn entry point does nothing before the system is started or while effects are switched off.
bool FX_CanSpawn(const FxSystem* system)
{
    return system->isInitialized && FX_DvarOn(fx_enable);
}

float FX_DistanceSquared(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The camera-distance window: with an amplitude, only base <= d <= base + amplitude spawns.
bool FX_SpawnRangeCulls(const FxElemDef* elemDef, const float* cameraOrigin, const float* origin)
{
    // A zero amplitude switches the window off whatever the base is. With base 100 and amplitude
    // 400, distances 50 and 600 are culled and 300 spawns.
    if (elemDef->spawnRange.amplitude == 0.0f)
        return false;
    const float dist = std::sqrt(FX_DistanceSquared(cameraOrigin, origin));
    return dist < elemDef->spawnRange.base || dist - elemDef->spawnRange.base > elemDef->spawnRange.amplitude;
}

// Either test is enough to cull: the distance window, or, for definitions that carry the flag, the
// sphere around the origin against the camera's frustum planes.
bool FX_ElemDefCulledAt(const FxCamera* camera, const FxElemDef* elemDef, const float* origin)
{
    if (FX_SpawnRangeCulls(elemDef, camera->origin, origin))
        return true;
    return (elemDef->flags & FX_ELEM_SPAWN_FRUSTUM_CULL) &&
           FX_CullSphere(camera, camera->frustumPlaneCount, origin, elemDef->spawnFrustumCullRadius);
}

// Tells the spawns that an element still matters after its own life is over, because effects hang
// on its impact, its death or its travel.
bool FX_HasSpawnedEffects(const FxElemDef* elemDef)
{
    return elemDef->effectOnImpact.handle || elemDef->effectOnDeath.handle || elemDef->effectEmitted.handle;
}

bool FX_IsPhysicsModel(const FxElemDef* elemDef)
{
    return elemDef->elemType == FX_ELEM_TYPE_MODEL && (elemDef->flags & FX_ELEM_USE_MODEL_PHYSICS);
}

// The reference count sits in the lowest bits of the status word, so a plain increment adds one
// reference and leaves the flags above it alone.
void FX_AddRef(FxEffect* effect)
{
    ++effect->status;
}

// Returns a trail to its pool as garbage collection does.
void FX_FreeTrail(FxSystem* system, FxTrail* trail)
{
    // A pool slot is either a live trail or a link of the free list, both in the same memory. The
    // link must be written after the memset, which would otherwise wipe it.
    FxPool<FxTrail>* slot = reinterpret_cast<FxPool<FxTrail>*>(trail);
    memset(slot, 0, sizeof(*slot));
    slot->nextFree = system->firstFreeTrail;
    system->firstFreeTrail = (int)(slot - system->trails);
    --system->activeTrailCount;
}

// A victim of the full effect pool keeps its trail records after it is killed; they go back here.
void FX_FreeEffectTrails(FxSystem* system, FxEffect* effect)
{
    uint16_t trailHandle = effect->firstTrailHandle;
    effect->firstTrailHandle = FX_HANDLE_NONE;
    while (trailHandle != FX_HANDLE_NONE)
    {
        FxTrail* trail = FX_TrailFromHandle(system, trailHandle);
        // The next handle is read before the free, which clears the record that holds it.
        trailHandle = trail->nextTrailHandle;
        FX_FreeTrail(system, trail);
    }
}

// The low bits of an effect's physics id hold its element's slot, so that the pieces one definition
// throws out in one frame from one place, whose ids made of the place, the frame and the definition
// alone would be equal, each get an object of their own and never share one (the physics shares objects
// by id). The bit above keeps the id clear of the entity numbers the entities' halves share by, and of -1.
constexpr int FX_PHYS_ID_ELEM_BITS = 10;
static_assert(FX_ELEM_LIMIT <= 1 << FX_PHYS_ID_ELEM_BITS, "an element's slot fits its bits of the id");
constexpr uint32_t FX_PHYS_ID_EFFECT_BIT = 0x40000000u;

// Only the low 20 bits of madeId survive, above the 10 bits of the slot. For example, madeId 5 and
// slot 3 give 5 * 1024 + 3 = 5123, plus the effect bit.
int FX_ElemPhysId(int madeId, int elemSlot)
{
    const uint32_t made = ((uint32_t)madeId << FX_PHYS_ID_ELEM_BITS) & (FX_PHYS_ID_EFFECT_BIT - 1u);
    return (int)(FX_PHYS_ID_EFFECT_BIT | made | (uint32_t)elemSlot);
}

// The height each slot's physics object was made at, for the run's counts of debris that came down; a
// slot is written when its object is made and read when it is freed.
float s_physicsElemStartHeight[FX_ELEM_LIMIT];

// An element's handle is its pool index times the handle scale, so the division gives the index
// back.
int FX_ElemSlot(const FxSystem* system, const FxElem* elem)
{
    return FX_ElemToHandle(system, elem) / FX_ELEM_HANDLE_SCALE;
}

// What tells the physics ids of definitions apart: a hash of the element definition's values (everything
// before its pointers), the same in every run, where its address would differ from run to run.
uint32_t FX_ElemDefStableKey(const FxElemDef* elemDef)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(elemDef);
    // This is the 32-bit FNV-1a hash. It relies on the definition's layout: a pointer placed
    // before velSamples would enter the hash and make the ids differ from run to run.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < offsetof(FxElemDef, velSamples); ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

// A cast from float to int is undefined when the value does not fit, so out-of-range values are
// clamped first. The negated comparison also catches NaN, which becomes 0.
int FX_TruncToInt(float value)
{
    if (!(value > -2147483648.0f))
        return value != value ? 0 : INT32_MIN;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return (int)value;
}

// Scales a component from -1..1 to a signed byte, cutting towards zero: 0.5 gives 63.5 and is
// stored as 63. Values beyond the range are clamped, and NaN falls into the first test and becomes
// -128.
int8_t FX_PackBasisComponent(float value)
{
    const float scaled = 127.0f * value;
    if (!(scaled > -128.0f))
        return -128;
    if (scaled >= 127.0f)
        return 127;
    return (int8_t)(int)scaled;
}

// The client pose of an absolute dynamic-entity number: models first, brushes from the model count + 256
// on; null while no map gives poses.
const DynEntityPose* FX_DynEntClientPose(int absDynEntId)
{
    // With 100 models the brushes start at 356, so number 360 is brush 4 and number 40 is model
    // 40.
    const int firstBrush = cm.originalDynEntCount + 256;
    const DynEntityDrawType drawType = absDynEntId >= firstBrush ? DYNENT_DRAW_BRUSH : DYNENT_DRAW_MODEL;
    if (!cm.dynEntPoseList[drawType])
        return nullptr;
    const int id = drawType == DYNENT_DRAW_BRUSH ? absDynEntId - firstBrush : absDynEntId;
    return DynEnt_GetClientPose((uint16_t)id, drawType);
}

// The common body of the oriented Spawn and Play calls, kept apart so that each of them traces
// only its own call. It returns 0 when nothing was spawned, and otherwise a handle whose reference
// the caller must drop.
unsigned int FX_SpawnOrientedEffectInternal(int localClientNum, const FxEffectDef* def, int msecBegin,
                                            const float* origin, const float (*axis)[3],
                                            unsigned int markEntnum)
{
    FxSystem* system = FX_GetSystem(localClientNum);
    if (!FX_CanSpawn(system) || !def)
        return 0;
    if (def->name && !strcmp(def->name, FX_EXHAUST_REFUSED))
        return 0;
    if (DisableQuestionableFX(def))
        return 0;
    return FX_SpawnEffect(system, def, msecBegin, origin, axis, FX_DOBJ_NONE, FX_BONE_NONE, FX_BONE_NONE,
                          FX_HANDLE_NONE, markEntnum, &orIdentity);
}

// Spawns at a given world placement and stores that placement relative to the bone, so that the
// effect can be placed again from the bone when it moves.
unsigned int FX_SpawnBoltedEffectAt(int localClientNum, const FxEffectDef* def, int msecBegin, int dobjHandle,
                                    int boneIndex, const float* origin, const float (*axis)[3])
{
    FxSystem* system = FX_GetSystem(localClientNum);
    if (!FX_CanSpawn(system) || !def)
        return 0;
    orientation_t bone;
    // Without the bone's orientation there is no offset to work out, so the spawn is refused.
    if (!FX_GetBoneOrientation(localClientNum, dobjHandle, boneIndex, &bone))
        return 0;
    // An effect that need not follow its bone is stored without a bone index. The offset is still
    // worked out from the bone fetched above.
    if (!FX_NeedsBoltUpdate(def))
        boneIndex = FX_BONE_NONE;
    orientation_t placement;
    memcpy(placement.origin, origin, sizeof(placement.origin));
    memcpy(placement.axis, axis, sizeof(placement.axis));
    orientation_t boneInverse;
    // The placement is taken into the bone's space through the inverse. For an unrotated bone at
    // (10, 0, 0) and a placement at (12, 0, 5), the offset is (2, 0, 5).
    OrientationInvert(&bone, &boneInverse);
    orientation_t boneOffset;
    OrientationConcatenate(&placement, &boneInverse, &boneOffset);
    return FX_SpawnEffect(system, def, msecBegin, origin, axis, dobjHandle, boneIndex, FX_BONE_NONE,
                          FX_HANDLE_NONE, FX_MARK_ENT_NONE, &boneOffset);
}

// Uses the bone's own orientation as the placement, which makes the offset from the bone the
// identity.
unsigned int FX_SpawnBoltedEffectAtBone(int localClientNum, const FxEffectDef* def, int msecBegin,
                                        int dobjHandle, int boneIndex)
{
    FxSystem* system = FX_GetSystem(localClientNum);
    if (!FX_CanSpawn(system) || !def)
        return 0;
    orientation_t bone;
    if (!FX_GetBoneOrientation(localClientNum, dobjHandle, boneIndex, &bone))
        return 0;
    return FX_SpawnBoltedEffectAt(localClientNum, def, msecBegin, dobjHandle, boneIndex, bone.origin,
                                  bone.axis);
}
} // namespace

// ---- entry points -------------------------------------------------------------------------------------

unsigned int FX_SpawnOrientedEffect(int localClientNum, const FxEffectDef* def, int msecBegin,
                                    const float* origin, const float (*axis)[3], unsigned int markEntnum)
{
    COM_TRACE_CALL_ARGS("%d", msecBegin);
    return FX_SpawnOrientedEffectInternal(localClientNum, def, msecBegin, origin, axis, markEntnum);
}

void FX_PlayOrientedEffect(int localClientNum, const FxEffectDef* def, int startMsec, const float* origin,
                           const float (*axis)[3])
{
    COM_TRACE_CALL_ARGS("%p %i %g %g %g", static_cast<const void*>(def), startMsec,
                        static_cast<double>(origin[0]), static_cast<double>(origin[1]),
                        static_cast<double>(origin[2]));
    // The caller gets no handle, so the spawn's reference is given back at once and the effect
    // lives on through what its elements and pending loops hold. Handle 0 means nothing was
    // spawned and there is nothing to release.
    const unsigned int handle =
        FX_SpawnOrientedEffectInternal(localClientNum, def, startMsec, origin, axis, FX_MARK_ENT_NONE);
    if (handle)
        FX_DelRefToEffect(localClientNum, handle);
}

unsigned int FX_SpawnBoltedEffect(int localClientNum, const FxEffectDef* def, int msecBegin, int dobjHandle,
                                  int boneIndex, const float* origin, const float (*axis)[3])
{
    COM_TRACE_CALL_ARGS("%d %p %d %d %d %g %g %g", localClientNum, static_cast<const void*>(def), msecBegin,
                        dobjHandle, boneIndex, static_cast<double>(origin[0]), static_cast<double>(origin[1]),
                        static_cast<double>(origin[2]));
    return FX_SpawnBoltedEffectAt(localClientNum, def, msecBegin, dobjHandle, boneIndex, origin, axis);
}

unsigned int FX_SpawnBoltedEffect(int localClientNum, const FxEffectDef* def, int msecBegin, int dobjHandle,
                                  int boneIndex)
{
    COM_TRACE_CALL_ARGS("%d %p %d %d %d", localClientNum, static_cast<const void*>(def), msecBegin,
                        dobjHandle, boneIndex);
    return FX_SpawnBoltedEffectAtBone(localClientNum, def, msecBegin, dobjHandle, boneIndex);
}

void FX_PlayBoltedEffect(int localClientNum, const FxEffectDef* def, int startMsec, int dobjHandle,
                         unsigned int boneIndex)
{
    COM_TRACE_CALL_ARGS("%d %p %d %d %u", localClientNum, static_cast<const void*>(def), startMsec,
                        dobjHandle, boneIndex);
    // As in FX_PlayOrientedEffect, the reference is dropped at once because no handle leaves this
    // call.
    const unsigned int handle =
        FX_SpawnBoltedEffectAtBone(localClientNum, def, startMsec, dobjHandle, (int)boneIndex);
    if (handle)
        FX_DelRefToEffect(localClientNum, handle);
}

// Places the effect at a dynamic prop's client pose. The prop's number travels in the bone
// argument together with FX_DOBJ_NONE, the pair that FX_SpawnEffect stores as a dynamic-entity
// bolt.
unsigned int FX_SpawnBoltedEffect_DynEnt(int clientIndex, const FxEffectDef* def, int startMsec,
                                         int absDynEntId)
{
    FxSystem* system = FX_GetSystem(clientIndex);
    if (!FX_CanSpawn(system) || !def)
        return 0;
    if (absDynEntId < 0)
        return 0;
    // An effect that need not follow the prop uses its number only to look up the pose, so the
    // limit below applies just to effects that store it.
    int bone = absDynEntId;
    if (!FX_NeedsBoltUpdate(def))
        bone = FX_BONE_NONE;
    else if (absDynEntId >= FX_DYNENT_LIMIT)
        return 0; // the bolt word's 10 bits cannot hold it
    const DynEntityPose* pose = FX_DynEntClientPose(absDynEntId);
    if (!pose)
        return 0;
    float axis[3][3];
    UnitQuatToAxis(pose->pose.quat, axis);
    return FX_SpawnEffect(system, def, startMsec, pose->pose.origin, axis, FX_DOBJ_NONE, bone, FX_BONE_NONE,
                          FX_HANDLE_NONE, FX_MARK_ENT_NONE, &orIdentity);
}

// Starts a live effect again at msecBegin in its own slot, keeping the elements it already has.
// Old and new elements are brought to a common time separately, because the new start may lie
// before or after the last update.
void FX_RetriggerEffect(int localClientNum, FxEffect* effect, int msecBegin)
{
    COM_TRACE_CALL_ARGS("%d", msecBegin);
    FxSystem* system = FX_GetSystem(localClientNum);
    // An effect whose reference count has reached zero is not started again.
    if (!system->isInitialized || !effect || !effect->def || !(effect->status & FX_STATUS_REF_COUNT_MASK))
        return;
    const FxEffectDef* def = effect->def;
    const int msecLastUpdate = effect->msecLastUpdate;

    FxBusyScope busy(effect);
    FX_AddRef(effect); // the retrigger's own, or the looping reference it becomes
    // The previous run's looping is closed before msecBegin is overwritten, since its elements are
    // timed from the old start.
    if (effect->status & FX_STATUS_HAS_PENDING_LOOP_ELEMS)
    {
        FX_SpawnAllFutureLooping(system, effect, 0, def->elemDefCountLooping, &effect->framePrev,
                                 &effect->frameNow, effect->msecBegin, msecLastUpdate);
        FX_StopEffect(system, effect);
    }

    // New elements are linked in at the head, so these old heads later mark where the new ones end
    // in each list.
    uint16_t oldElemHeads[3];
    memcpy(oldElemHeads, effect->firstElemHandle, sizeof(oldElemHeads));
    // The last point of every trail, in trail order: the partial update reads one per trail.
    uint16_t oldTrailEnds[FX_TRAIL_LIMIT];
    int trailCount = 0;
    // Trails grow at the tail, so what must be remembered is the last point of each. The order of
    // the walk matters, as the entries are matched to trails by position.
    for (uint16_t trailHandle = effect->firstTrailHandle;
         trailHandle != FX_HANDLE_NONE && trailCount < FX_TRAIL_LIMIT;)
    {
        const FxTrail* trail = FX_TrailFromHandle(system, trailHandle);
        oldTrailEnds[trailCount++] = trail->lastElemHandle;
        trailHandle = trail->nextTrailHandle;
    }
    std::fill(oldTrailEnds + trailCount, oldTrailEnds + FX_TRAIL_LIMIT, FX_HANDLE_NONE);

    // The new start is later than the last update, so the old elements are first moved up to it.
    // With the last update at 1000 and a start at 1016, they run from 1000 to 1016 before any new
    // element exists.
    if (msecBegin > msecLastUpdate)
    {
        uint16_t listEnds[3] = {FX_HANDLE_NONE, FX_HANDLE_NONE, FX_HANDLE_NONE};
        FX_UpdateEffectPartial(system, effect, msecLastUpdate, msecBegin, 0.0f, 0.0f, oldElemHeads, listEnds,
                               nullptr, oldTrailEnds);
    }

    effect->msecBegin = msecBegin;
    effect->distanceTraveled = 0.0f;
    // Both frames and both times are the same, which makes this an interval of no length at the
    // new start.
    FX_BeginLooping(system, effect, 0, def->elemDefCountLooping, &effect->frameNow, &effect->frameNow,
                    msecBegin, msecBegin);
    FX_TriggerOneShot(system, effect, def->elemDefCountLooping, def->elemDefCountOneShot, &effect->frameNow,
                      msecBegin);
    if (def->msecLoopingLife)
        effect->status |= FX_STATUS_HAS_PENDING_LOOP_ELEMS;

    // The new start is earlier than the last update, so the new elements must catch up. With the
    // last update at 1000 and a start at 990, they run from 990 to 1000; the walk ends at the old
    // heads and starts behind the old trail ends, so the old elements are not moved twice.
    if (msecBegin < msecLastUpdate)
    {
        uint16_t newElemHeads[3];
        memcpy(newElemHeads, effect->firstElemHandle, sizeof(newElemHeads));
        FX_UpdateEffectPartial(system, effect, msecBegin, msecLastUpdate, 0.0f, 0.0f, newElemHeads,
                               oldElemHeads, oldTrailEnds, nullptr);
    }

    // The new sprites still stand unsorted at the head of their list and are now placed among the
    // old ones.
    FX_SortNewElemsInEffect(system, effect);
    // With a looping life, the reference taken at the start stays for the pending loop. Otherwise
    // it served only to keep the effect alive during this call.
    if (!def->msecLoopingLife)
        FX_DelRefToEffect(system, effect);
}

// ---- the effect spawn ---------------------------------------------------------------------------------

bool FX_CullEffectForSpawn(const FxCamera* camera, const FxEffectDef* def, const float* origin)
{
    if (!def)
        return true;
    // One element definition that would spawn is enough to keep the effect. The test covers the
    // looping and one-shot definitions, and a definition with neither kind is culled.
    const int count = def->elemDefCountLooping + def->elemDefCountOneShot;
    for (int i = 0; i < count; ++i)
    {
        if (!FX_ElemDefCulledAt(camera, &def->elemDefs[i], origin))
            return false;
    }
    return true;
}

void FX_SetEffectRandomSeed(FxEffect* effect, const FxEffectDef* def)
{
    // msecBegin must be set before this call, as it alone decides the seed in this branch. A start
    // time of 1000 gives 1652 after the first shift, and 1652 * 479 >> 15 is 24.
    if (FX_EffectAffectsGameplay(def))
    {
        // The start time alone decides, so sight-blocking effects replay the same wherever they are replayed.
        const uint32_t lcg = (uint32_t)effect->msecBegin * 214013u + 2531011u;
        // The shift by 17 leaves 15 bits, so the scaled seed lies between 0 and 478.
        effect->randomSeed = (uint16_t)(((lcg >> 17) * 479u) >> 15);
    }
    else
    {
        effect->randomSeed = (uint16_t)(((uint32_t)Q_rand() * 479u) >> 15);
    }
}

void FX_SpawnEffect_AllocTrails(FxSystem* system, FxEffect* effect)
{
    const FxEffectDef* def = effect->def;
    const int count = FX_ElemDefCountTotal(def);
    // A trail names its definition in a signed byte: a trail past entry 127 could not find its own.
    for (int i = 0; i < std::min(count, FX_TRAIL_DEF_INDEX_LIMIT); ++i)
    {
        if (def->elemDefs[i].elemType != FX_ELEM_TYPE_TRAIL)
            continue;
        // When the trail pool runs out the effect still plays, with the trails it has received so
        // far.
        FxTrail* trail = FX_AllocTrail(system);
        if (!trail)
            return;
        // Trails are pushed at the head, so the list runs from the last trail definition to the
        // first.
        trail->nextTrailHandle = effect->firstTrailHandle;
        trail->firstElemHandle = FX_HANDLE_NONE;
        trail->lastElemHandle = FX_HANDLE_NONE;
        trail->defIndex = (int8_t)i;
        trail->sequence = 0;
        effect->firstTrailHandle = FX_TrailToHandle(system, trail);
    }
}

// One spot-light effect may exist at a time, because the system keeps a single handle for it.
bool FX_CanAllocSpotLightEffect(const FxSystem* system)
{
    return system->activeSpotLightEffectCount < 1;
}

void FX_SpawnEffect_AllocSpotLightEffect(FxSystem* system, FxEffect* effect)
{
    ++system->activeSpotLightEffectCount;
    system->activeSpotLightEffectHandle = FX_EffectToHandle(system, effect);
}

// Keeps the top five bits of each colour, the first in the lowest bits and the third in the
// highest; bit 5 stays zero. For example, the colour (255, 128, 8) becomes 31 + (16 << 6) + (1 <<
// 11) = 3103.
unsigned short FX_CalculatePackedLighting(const float* origin)
{
    unsigned char color[4];
    R_GetAverageLightingAtPoint(origin, color);
    return (unsigned short)(((color[2] >> 3) << 11) | ((color[1] >> 3) << 6) | (color[0] >> 3));
}

// Claims a slot, fills it completely, then makes it visible and starts it. The result is the
// effect's unique handle with one reference that belongs to the caller, or 0 when the spawn was
// refused.
unsigned int FX_SpawnEffect(FxSystem* system, const FxEffectDef* def, int msecBegin, const float* origin,
                            const float (*axis)[3], int dobjHandle, int boneIndex, int runnerSortOrder,
                            unsigned short owner, unsigned int markEntnum, const orientation_t* boneOffset)
{
    if (DisableQuestionableFX(def))
        return 0;
    if (FX_DvarOn(fx_cull_effect_spawn) && FX_CullEffectForSpawn(&system->cameraPrev, def, origin))
        return 0;
    const bool isSpotLight = FX_IsSpotLightEffect(system, def);
    // The refusals come before a slot is taken, so up to here there is nothing to undo.
    if (isSpotLight && !FX_CanAllocSpotLightEffect(system))
    {
        R_WarnOncePerFrame(R_WARN_FX_SECOND_SPOT_LIGHT);
        return 0;
    }

    uint16_t handle;
    bool slotReused = false;
    // The difference of the two counters is the number of ring positions in use. The counters
    // themselves are not wrapped; the modulo turns them into a position.
    if (system->firstFreeEffect - system->firstActiveEffect < FX_EFFECT_LIMIT)
    {
        handle = system->allEffectHandles[(unsigned int)system->firstFreeEffect % FX_EFFECT_LIMIT];
        ++system->firstFreeEffect;
    }
    else
    {
        // The ring is full, so an effect of lower priority must give up its slot. The victim's
        // handle keeps its ring position, which is why firstFreeEffect does not move here.
        handle = FX_FindLowerPriorityEffect(system, owner, def);
        if (handle == FX_HANDLE_NONE)
            return 0;
        FxEffect* victim = FX_EffectFromHandle(system, handle);
        // A victim with no references left has nothing more to kill. The busy scope ends with this
        // block, before the slot is filled with the new effect.
        if (victim->status & FX_STATUS_REF_COUNT_MASK)
        {
            FxBusyScope busy(victim);
            FX_KillEffect(system, victim);
        }
        FX_FreeEffectTrails(system, victim);
        slotReused = true;
    }

    FxEffect* effect = FX_EffectFromHandle(system, handle);
    effect->status |= FX_STATUS_IS_LOCKED;
    // The slot's former unique handle is released before a new one is assigned; the new one is
    // what the caller receives at the end.
    UniqueHandleRelease(effect);
    UniqueHandleAssignHandle(effect, effect);

    effect->def = def;
    // Plain assignment also clears the previous user's flags. The count starts at 1 for the
    // caller, or at 2 when a looping life needs a second reference for the loop still pending.
    effect->status = def->msecLoopingLife ? FX_STATUS_IS_LOCKED | FX_STATUS_HAS_PENDING_LOOP_ELEMS | 2u
                                          : FX_STATUS_IS_LOCKED | 1u;
    FxBusyScope busy(effect);
    for (uint16_t& head : effect->firstElemHandle)
        head = FX_HANDLE_NONE;
    effect->firstSortedElemHandle = FX_HANDLE_NONE;
    effect->packedLighting = (def->flags & FX_DEF_SAMPLE_LIGHTING) ? FX_CalculatePackedLighting(origin) : 255;
    effect->boneOffset = *boneOffset;
    effect->msecBegin = msecBegin;
    effect->msecLastUpdate = msecBegin;
    effect->distanceTraveled = 0.0f;
    FX_SetEffectRandomSeed(effect, def);
    // The head must be cleared before the trails are allocated, as each new trail links to
    // whatever head it finds.
    effect->firstTrailHandle = FX_HANDLE_NONE;
    FX_SpawnEffect_AllocTrails(system, effect);
    if (isSpotLight)
        FX_SpawnEffect_AllocSpotLightEffect(system, effect);

    // An effect without an owner owns itself and is flagged as such, so the owner field holds a
    // usable handle in both cases.
    if (owner == FX_HANDLE_NONE)
    {
        effect->owner = handle;
        effect->status |= FX_STATUS_SELF_OWNED;
    }
    else
    {
        effect->owner = owner;
        FxEffect* ownerEffect = FX_EffectFromHandle(system, owner);
        // One addition does two things: it counts one more owned effect in the upper part of the
        // status and adds one reference in the lower, which holds the owner while the child
        // exists.
        ownerEffect->status += FX_STATUS_OWNED_EFFECTS_UNIT + 1;
    }

    FxBoltAndSortOrder bolt{0};
    bolt.setSortOrder((uint32_t)runnerSortOrder);
    // No dobj handle with a bone index set means a dynamic prop: a bone index of 37 is stored as
    // prop 37. This must be tested first, as the last branch would store it as no bolt at all.
    if (dobjHandle == FX_DOBJ_NONE && boneIndex != FX_BONE_NONE)
    {
        bolt.setDobjHandle(FX_DOBJ_NONE);
        bolt.setAbsDynEntId((uint32_t)boneIndex);
        bolt.setType(FX_BOLT_DYNENT);
    }
    else if (markEntnum != FX_MARK_ENT_NONE)
    {
        // The dobj field holds an entity number here and not a model handle. FX_SpawnElem checks
        // the bolt type before it reads the field that way.
        bolt.setDobjHandle(markEntnum);
        bolt.setBoneIndex((uint32_t)boneIndex);
        bolt.setTemporalBits(0);
        bolt.setType(FX_BOLT_MARK_ENT);
    }
    else
    {
        bolt.setDobjHandle((uint32_t)dobjHandle);
        bolt.setBoneIndex((uint32_t)boneIndex);
        bolt.setType(dobjHandle != FX_DOBJ_NONE ? FX_BOLT_BONE : FX_BOLT_NONE);
        bolt.setTemporalBits(FX_GetBoltTemporalBits(system->localClientNum, dobjHandle));
    }
    effect->boltAndSortOrder = bolt;

    AxisToQuat(axis, effect->frameAtSpawn.quat);
    memcpy(effect->frameAtSpawn.origin, origin, sizeof(effect->frameAtSpawn.origin));
    // The current and previous frames start equal to the spawn frame, so the first update sees no
    // movement.
    effect->frameNow = effect->frameAtSpawn;
    effect->framePrev = effect->frameAtSpawn;

    // Moving firstNewEffect on brings the slot into the range that FX_SortEffects walks, so it
    // waits until the effect is filled in. A reused slot already has its place in the ring.
    if (!slotReused)
        system->firstNewEffect = system->firstFreeEffect;
    FX_AddEffectToPriorityList(system, handle, slotReused);

    // This comes last because starting the effect spawns its first elements, which read the seed,
    // the frames, the bolt and the trails set above.
    FX_StartNewEffect(system, effect);
    return effect->uniqueHandle;
}

// ---- elements -----------------------------------------------------------------------------------------

void FX_SpawnElem(FxSystem* system, FxEffect* effect, int elemDefIndex,
                  const FxSpatialFrame* effectFrameWhenPlayed, int msecWhenPlayed, float distanceWhenPlayed,
                  int sequence)
{
    // An element names its definition in a byte: one past entry 255 would be taken for another.
    if (elemDefIndex < 0 || elemDefIndex >= FX_ELEM_DEF_INDEX_LIMIT)
        return;
    const FxElemDef* elemDef = &effect->def->elemDefs[elemDefIndex];
    // The element is tested at the effect's position, before its own random spawn offset is known.
    if (FX_DvarOn(fx_cull_elem_spawn) &&
        FX_ElemDefCulledAt(&system->cameraPrev, elemDef, effectFrameWhenPlayed->origin))
        return;

    // The base delay alone gives the time that seeds the random choice. The chosen delay then
    // replaces it and is counted from msecWhenPlayed again.
    int msecBegin = msecWhenPlayed + elemDef->spawnDelayMsec.base;
    if (elemDef->spawnDelayMsec.amplitude)
    {
        const int delaySeed = FX_ElemRandomSeed(effect->randomSeed, msecBegin, sequence);
        msecBegin = msecWhenPlayed + FX_IntRangeAt(elemDef->spawnDelayMsec, delaySeed + FX_RAND_SPAWN_DELAY);
    }
    // The element stores its sequence in one byte, so the seed uses the same low byte;
    // FX_GetInsertSortElem can then work out the same seed from the stored fields. Sequence 300
    // counts as 44 in both places.
    const int seed = FX_ElemRandomSeed(effect->randomSeed, msecBegin, sequence & 0xFF);

    // Runners, impact marks and sounds act at once and return, so they take no element from the
    // pool and no reference for one.
    switch (elemDef->elemType)
    {
    case FX_ELEM_TYPE_RUNNER:
        FX_SpawnRunner(system, effect, elemDef, effectFrameWhenPlayed, seed, msecBegin);
        return;
    case FX_ELEM_TYPE_DECAL:
    {
        // The dobj field is an entity number only with this bolt type; with others it may be a
        // model's handle.
        const unsigned int markEntnum = effect->boltAndSortOrder.type() == FX_BOLT_MARK_ENT
                                            ? effect->boltAndSortOrder.dobjHandle()
                                            : FX_MARK_ENT_NONE;
        if (system->camera.isValid &&
            FX_DistanceSquared(system->camera.origin, effectFrameWhenPlayed->origin) >
                FX_IMPACT_MARK_SPAWN_DIST * FX_IMPACT_MARK_SPAWN_DIST)
            return;
        FX_CreateImpactMark(system->localClientNum, elemDef, effectFrameWhenPlayed, seed, markEntnum);
        return;
    }
    case FX_ELEM_TYPE_SOUND:
        FX_SpawnSound(system->localClientNum, effect, elemDef, effectFrameWhenPlayed, seed, msecBegin);
        return;
    default:
        break;
    }
    // The spot light passes although it may have no class, because it goes into none of the
    // effect's class lists.
    const int elemClass = FX_ElemClassForType(elemDef->elemType);
    if (elemClass < 0 && elemDef->elemType != FX_ELEM_TYPE_SPOT_LIGHT)
        return; // a trail's points come through the trail spawns

    // Elements that carry other effects are made even when their time is over, because those
    // effects still have to be played. For the rest, a start at 1000 with a life of 200 is skipped
    // from 1200 on.
    if (!FX_HasSpawnedEffects(elemDef))
    {
        const int life = FX_IntRangeAt(elemDef->lifeSpanMsec, seed + FX_RAND_LIFE_SPAN);
        if (msecBegin + life <= system->msecNow)
            return; // it would be dead already
    }

    FxElem* elem = FX_AllocElem(system);
    if (!elem)
    {
        // A full pool is relieved by killing effects of lower priority that have elements. The
        // loop stops at the first free element, when no victim is left, or at the try limit.
        uint16_t victimHandle = FX_FindLowerPriorityEffect_WithActiveElements(system, effect);
        for (int tries = 0; tries < FX_ELEM_VICTIM_TRIES && victimHandle != FX_HANDLE_NONE && !elem; ++tries)
        {
            FxEffect* victim = FX_EffectFromHandle(system, victimHandle);
            {
                FxBusyScope busy(victim);
                FX_KillEffect(system, victim);
                // After the kill the victim's unique handle is given up as well, still within the
                // busy scope.
                UniqueHandleRelease(victim);
            }
            elem = FX_AllocElem(system);
            if (!elem)
                victimHandle = FX_FindLowerPriorityEffect_WithActiveElements(system, effect);
        }
        if (!elem)
        {
            R_WarnOncePerFrame(R_WARN_FX_ELEM_POOL_EXHAUSTED);
            return;
        }
    }

    // This reference is the element's own and is dropped when the element is freed. It is taken
    // only once the element exists, so the returns above have none to give back.
    FX_AddRef(effect);
    elem->defIndex = (uint8_t)elemDefIndex;
    elem->sequence = (uint8_t)sequence;
    elem->atRestFraction = 255;
    elem->emitResidual = 0;
    elem->msecBegin = msecBegin;

    const int runFlags = elemDef->flags & FX_ELEM_RUN_MASK;
    // These elements keep a zero origin and get their place from an orientation instead.
    // FX_SpawnModelPhysics, for one, turns the zero origin into the world position of the object.
    if (FX_IsPhysicsModel(elemDef) || runFlags == FX_ELEM_RUN_RELATIVE_TO_OFFSET)
    {
        elem->origin[0] = elem->origin[1] = elem->origin[2] = 0.0f;
    }
    else
    {
        const FxSpatialFrame* frame =
            runFlags == FX_ELEM_RUN_RELATIVE_TO_SPAWN ? &effect->frameAtSpawn : effectFrameWhenPlayed;
        float origin[3];
        FX_GetSpawnOrigin(frame, elemDef, seed, origin);
        FX_OffsetSpawnOrigin(frame, elemDef, seed, origin);
        // The world position is turned into the frame's own space by a dot product with each axis.
        // For a frame at (100, 0, 0) turned so that its first axis is (0, 1, 0), the world point
        // (100, 5, 0) becomes (5, 0, 0).
        if (runFlags == FX_ELEM_RUN_RELATIVE_TO_SPAWN || runFlags == FX_ELEM_RUN_RELATIVE_TO_EFFECT)
        {
            float axis[3][3];
            UnitQuatToAxis(frame->quat, axis);
            const float delta[3] = {origin[0] - frame->origin[0], origin[1] - frame->origin[1],
                                    origin[2] - frame->origin[2]};
            for (int i = 0; i < 3; ++i)
                elem->origin[i] = axis[i][0] * delta[0] + axis[i][1] * delta[1] + axis[i][2] * delta[2];
        }
        else
        {
            memcpy(elem->origin, origin, sizeof(origin));
        }
    }
    elem->baseVel[0] = elem->baseVel[1] = elem->baseVel[2] = 0.0f;
    elem->prevElemHandleInEffect = FX_HANDLE_NONE;

    // The spot light leaves before the linking below, where a negative class could not index the
    // list heads. The system's single handle is the way to find it again.
    if (elemDef->elemType == FX_ELEM_TYPE_SPOT_LIGHT)
    {
        FX_SpawnSpotLightElem(system, elem);
        return;
    }

    const uint16_t elemHandle = FX_ElemToHandle(system, elem);
    // Linking in at the head leaves the new sprites in front of firstSortedElemHandle, which is
    // how FX_SortNewElemsInEffect tells them from the sorted ones.
    const uint16_t oldHead = effect->firstElemHandle[elemClass];
    elem->nextElemHandleInEffect = oldHead;
    if (oldHead != FX_HANDLE_NONE)
        FX_ElemFromHandle(system, oldHead)->prevElemHandleInEffect = elemHandle;
    effect->firstElemHandle[elemClass] = elemHandle;

    if (elemDef->elemType == FX_ELEM_TYPE_MODEL)
    {
        elem->u.s.lightingHandle = 0;
        // The physics object is made after the linking, because a failure is undone by
        // FX_FreeElem, which unlinks the element, returns it to the pool and drops its reference.
        if ((elemDef->flags & FX_ELEM_USE_MODEL_PHYSICS) &&
            !FX_SpawnModelPhysics(system, effect, elemDef, seed, elem))
        {
            FX_FreeElem(system, elemHandle, effect, (unsigned int)elemClass);
            return;
        }
        elem->u.s.fade.fadeAlpha = 0;
        elem->u.s.fade.fadeAlphaPerSec = 0;
    }
}

void FX_SpawnSpotLightElem(FxSystem* system, FxElem* elem)
{
    ++system->activeSpotLightElemCount;
    system->activeSpotLightElemHandle = FX_ElemToHandle(system, elem);
}

// The first axis stays, the second is turned around it, and the third is rebuilt as their cross
// product so that the axes remain perpendicular. A table value of 0.25 is a quarter turn.
void FX_RandomlyRotateAxis(const float (*axisIn)[3], int randomSeed, float (*axisOut)[3])
{
    memcpy(axisOut[0], axisIn[0], sizeof(axisOut[0]));
    RotatePointAroundVector(axisOut[1], axisIn[0], axisIn[1],
                            360.0f * fx_randomTable[randomSeed + FX_RAND_RUNNER_ROTATION]);
    axisOut[2][0] = axisOut[0][1] * axisOut[1][2] - axisOut[0][2] * axisOut[1][1];
    axisOut[2][1] = axisOut[0][2] * axisOut[1][0] - axisOut[0][0] * axisOut[1][2];
    axisOut[2][2] = axisOut[0][0] * axisOut[1][1] - axisOut[0][1] * axisOut[1][0];
}

// Spawns the child effect of a runner element. The child takes over the parent's bolt and owner,
// and the runner itself leaves no element behind.
void FX_SpawnRunner(FxSystem* system, FxEffect* effect, const FxElemDef* elemDef,
                    const FxSpatialFrame* effectFrameWhenPlayed, int randomSeed, int msecWhenPlayed)
{
    float origin[3];
    FX_GetSpawnOrigin(effectFrameWhenPlayed, elemDef, randomSeed, origin);
    FX_OffsetSpawnOrigin(effectFrameWhenPlayed, elemDef, randomSeed, origin);

    // The same seed chose the offset above and now chooses the child among the definition's
    // visuals.
    const FxElemVisuals* visual = FX_ChooseVisual(elemDef, randomSeed);
    if (!visual || !visual->effectDef.handle)
        return; // a runner with nothing to run
    const FxEffectDef* childDef = visual->effectDef.handle;

    float axis[3][3];
    UnitQuatToAxis(effectFrameWhenPlayed->quat, axis);
    float rotated[3][3];
    const float(*spawnAxis)[3] = axis;
    if (elemDef->flags & FX_ELEM_RUNNER_USES_RAND_ROT)
    {
        FX_RandomlyRotateAxis(axis, randomSeed, rotated);
        spawnAxis = rotated;
    }

    const FxBoltAndSortOrder parentBolt = effect->boltAndSortOrder;
    int dobjHandle = FX_DOBJ_NONE;
    int boneIndex = FX_BONE_NONE;
    unsigned int markEntnum = FX_MARK_ENT_NONE;
    // The parent's bolt is unpacked into the arguments from which FX_SpawnEffect packs the
    // child's. The prop case comes first: prop 37 goes out as bone index 37 without a dobj handle,
    // and is stored as prop 37 again.
    if (parentBolt.type() == FX_BOLT_DYNENT)
    {
        boneIndex = (int)parentBolt.absDynEntId();
    }
    else if (parentBolt.boneIndex() != FX_BONE_NONE)
    {
        dobjHandle = (int)parentBolt.dobjHandle();
        boneIndex = (int)parentBolt.boneIndex();
    }
    else if (parentBolt.dobjHandle() != FX_DOBJ_NONE)
    {
        markEntnum = parentBolt.dobjHandle();
    }

    // The child gets the owner of the parent, not the parent itself, so effects started by runners
    // of runners all count towards the same owner. The runner's sort order becomes the child's.
    const unsigned int handle =
        FX_SpawnEffect(system, childDef, msecWhenPlayed, origin, spawnAxis, dobjHandle, boneIndex,
                       elemDef->sortOrder, effect->owner, markEntnum, &orIdentity);
    // Nobody keeps the child's handle, so its spawn reference is released at once and the child
    // lives on through its own elements and loops.
    if (handle)
        FX_DelRefToEffect(system->localClientNum, handle);
}

void FX_SpawnSound(int localClientNumber, FxEffect* effect, const FxElemDef* elemDef,
                   const FxSpatialFrame* effectFrameWhenPlayed, int randomSeed, int msecWhenPlayed)
{
    float origin[3];
    FX_GetSpawnOrigin(effectFrameWhenPlayed, elemDef, randomSeed, origin);
    FX_OffsetSpawnOrigin(effectFrameWhenPlayed, elemDef, randomSeed, origin);

    const FxElemVisuals* visual = FX_ChooseVisual(elemDef, randomSeed);
    if (!visual)
    {
        Com_PrintWarning(FX_CHANNEL, "No visuals for sound particle element in '%s'\n",
                         effect->def->name ? effect->def->name : "");
        return;
    }
    // A missing name becomes an empty string, so the lookup and the warning below get a real
    // string.
    const char* name = visual->soundName ? visual->soundName : "";
    snd_alias_list_t* alias = Com_FindSoundAlias(name);
    if (!alias)
    {
        Com_PrintWarning(FX_CHANNEL, "Failed to find sound alias '%s'\n", name);
        return;
    }
    // This test follows the lookup, so a missing alias is reported even when nobody is listening.
    if (!SND_AnyActiveListeners())
        return;
    // CG_PlaySoundAlias is called on the main thread alone; any other thread passes the sound to
    // CG_AddFXSoundAlias.
    if (Sys_IsMainThread())
        CG_PlaySoundAlias(localClientNumber, FX_WORLD_ENTNUM, origin, alias);
    else
        CG_AddFXSoundAlias(localClientNumber, origin, alias);
}

// The sum is cut to a whole number, so pieces thrown from nearly the same place can get the same
// value: origin (10.2, 20.5, 3) with axis (1, 0, 0) gives 34.7 and counts as 34. FX_ElemPhysId
// adds the element's slot to keep such pieces apart.
int FX_MakePhysId(const FxElemDef* elemDef, const float* origin, const float* axis0, int frameCount)
{
    const float sum = origin[0] + origin[1] + origin[2] + axis0[0] + axis0[1] + axis0[2];
    return (int)((uint32_t)FX_TruncToInt(sum) ^ FX_ElemDefStableKey(elemDef) ^ (uint32_t)frameCount);
}

// Gives the element a physics object with the position, rotation and velocities that its
// definition sets at age zero. False means that there was no model or no object, and the caller
// then frees the element.
bool FX_SpawnModelPhysics(FxSystem* system, FxEffect* effect, const FxElemDef* elemDef, int randomSeed,
                          FxElem* elem)
{
    orientation_t orient;
    FX_GetOrientation(elemDef, &effect->frameAtSpawn, &effect->frameNow, randomSeed, &orient);
    float worldOrigin[3];
    FX_OrientationPosToWorldPos(&orient, elem->origin, worldOrigin);

    float axis[3][3];
    FX_GetElemAxis(elemDef, randomSeed, &orient, 0.0f, axis);
    float quat[4];
    AxisToQuat(axis, quat);

    const float life = (float)FX_IntRangeAt(elemDef->lifeSpanMsec, randomSeed + FX_RAND_LIFE_SPAN);
    float velocity[3];
    // The age passed is zero, so this is the velocity at the moment of the spawn.
    FX_GetVelocityAtTime(elemDef, randomSeed, life, 0.0f, &orient, elem->baseVel, velocity);

    float angularVelocity[3];
    // The three axes read three neighbouring table entries, so each spins at a random rate of its
    // own.
    for (int i = 0; i < 3; ++i)
        angularVelocity[i] = 1000.0f * (elemDef->angularVelocity[i].base +
                                        elemDef->angularVelocity[i].amplitude *
                                            fx_randomTable[randomSeed + FX_RAND_ANGULAR_VELOCITY + i]);

    int physObjId = 0;
    {
        // The lock covers the geometry and the object together, and is released before the start
        // height is noted below.
        CriticalSectionLock lock(CRITSECT_PHYSICS);
        const FxElemVisuals* visual = FX_ChooseVisual(elemDef, randomSeed);
        XModel* model = visual ? visual->model : nullptr;
        if (model)
        {
            const int id =
                FX_ElemPhysId(FX_MakePhysId(elemDef, orient.origin, orient.axis[0], system->frameCount),
                              FX_ElemSlot(system, elem));
            // The geometry is keyed by the element's handle, the same in every run.
            gjk_base_t* geom = create_gjk_geom(
                model, phys_geom_id(PHYS_GEOM_ID_EFFECT, FX_ElemToHandle(system, elem)), false);
            physObjId =
                Phys_ObjCreate(PHYS_WORLD_EFFECTS, worldOrigin, quat, velocity, model->physPreset, geom, id);
            if (physObjId)
                Phys_ObjSetAngularVelocity(physObjId, angularVelocity);
        }
    }
    // A failed creation is stored as 0, which FX_FreeElem takes as no object to destroy.
    elem->physObjId = physObjId;
    if (physObjId)
        FX_NotePhysicsElemMade(system, elem);
    return physObjId != 0;
}

// Reads the height back from the physics object, so that it can be compared with the same object's
// height in FX_FreeElem.
void FX_NotePhysicsElemMade(const FxSystem* system, const FxElem* elem)
{
    float pos[3];
    float axis[3][3];
    Phys_ObjGetPosition(elem->physObjId, pos, axis);
    s_physicsElemStartHeight[FX_ElemSlot(system, elem)] = pos[2];
    ++fx_runCounts.physicsElems;
}

// ---- trail points -------------------------------------------------------------------------------------

void FX_SpawnTrailElem_Cull(FxSystem* system, FxEffect* effect, FxTrail* trail,
                            const FxSpatialFrame* effectFrameWhenPlayed, int msecWhenPlayed,
                            float distanceWhenPlayed)
{
    const FxElemDef* elemDef = &effect->def->elemDefs[trail->defIndex];
    // For trails the sum of the spawn range's base and amplitude is one thinning distance, not a
    // window as in FX_SpawnRangeCulls.
    const float thinDist = elemDef->spawnRange.base + elemDef->spawnRange.amplitude;
    // A distance of zero turns thinning off. Sequence 0 must be left out, as it has no set bit to
    // count trailing zeros from, and so a trail's first point passes.
    if (thinDist != 0.0f && trail->sequence != 0)
    {
        // Far from the camera only every second, fourth, eighth ... point survives.
        const int keepFactor = 1 + std::countr_zero((unsigned int)trail->sequence);
        // With a thinning distance of 500, odd points are kept up to 500, points 2 and 6 up to
        // 1000, point 4 up to 1500 and point 8 up to 2000.
        const float keepDist = thinDist * (float)keepFactor;
        if (FX_DistanceSquared(system->cameraPrev.origin, effectFrameWhenPlayed->origin) >
            keepDist * keepDist)
        {
            // The number moves on for a skipped point too; otherwise the following points would be
            // tested with the same number and meet the same limit.
            ++trail->sequence;
            return;
        }
    }
    FX_SpawnTrailElem_NoCull(system, effect, trail, effectFrameWhenPlayed, msecWhenPlayed,
                             distanceWhenPlayed);
}

void FX_SpawnTrailElem_NoCull(FxSystem* system, FxEffect* effect, FxTrail* trail,
                              const FxSpatialFrame* effectFrameWhenPlayed, int msecWhenPlayed,
                              float distanceWhenPlayed)
{
    const FxElemDef* elemDef = &effect->def->elemDefs[trail->defIndex];
    int msecBegin = msecWhenPlayed + elemDef->spawnDelayMsec.base;
    if (elemDef->spawnDelayMsec.amplitude)
    {
        const int delaySeed = FX_ElemRandomSeed(effect->randomSeed, msecBegin, trail->sequence);
        msecBegin = msecWhenPlayed + FX_IntRangeAt(elemDef->spawnDelayMsec, delaySeed + FX_RAND_SPAWN_DELAY);
    }
    const int seed = FX_ElemRandomSeed(effect->randomSeed, msecBegin, trail->sequence);
    // A point whose life has already ended is not made, unless its definition has effects to play
    // on impact, on death or along the way.
    if (!FX_HasSpawnedEffects(elemDef) &&
        msecBegin + FX_IntRangeAt(elemDef->lifeSpanMsec, seed + FX_RAND_LIFE_SPAN) <= system->msecNow)
        return;

    // Unlike FX_SpawnElem, a trail point that finds the pool empty looks for no victim and is
    // simply dropped.
    FxTrailElem* trailElem = FX_AllocTrailElem(system);
    if (!trailElem)
        return;
    FX_AddRef(effect);
    float right[3];
    float up[3];
    FX_GetOriginForTrailElem(effect, elemDef, effectFrameWhenPlayed, seed, trailElem->origin, right, up);

    const uint16_t handle = FX_TrailElemToHandle(system, trailElem);
    // Points are added at the tail, so the chain runs in the order they were made, which
    // FX_FreeTrailElem relies on when it removes from the front.
    if (trail->lastElemHandle != FX_HANDLE_NONE)
        FX_TrailElemFromHandle(system, trail->lastElemHandle)->nextTrailElemHandle = handle;
    else
        trail->firstElemHandle = handle;
    trail->lastElemHandle = handle;
    trailElem->nextTrailElemHandle = FX_HANDLE_NONE;
    trailElem->msecBegin = msecBegin;
    trailElem->spawnDist = distanceWhenPlayed;
    trailElem->baseVelZ = 0;
    // The point keeps the number its seed was made with, and only then does the trail move on to
    // the next.
    trailElem->sequence = trail->sequence;
    ++trail->sequence;
    for (int i = 0; i < 3; ++i)
    {
        // The two directions across the trail are stored as signed bytes, in steps of 1/127.
        trailElem->basis[0][i] = FX_PackBasisComponent(right[i]);
        trailElem->basis[1][i] = FX_PackBasisComponent(up[i]);
    }
}

// ---- frees --------------------------------------------------------------------------------------------

void FX_FreeElem(FxSystem* system, unsigned short elemHandle, FxEffect* effect, unsigned int elemClass)
{
    FxElem* elem = FX_ElemFromHandle(system, elemHandle);
    // If the first sorted sprite goes, the mark moves to its successor. Left behind, it would name
    // a cleared slot, and FX_SortNewElemsInEffect would not find the place where the new elements
    // end.
    if (elemClass == 0 && effect->firstSortedElemHandle == elemHandle)
        effect->firstSortedElemHandle = elem->nextElemHandleInEffect;
    if (elem->nextElemHandleInEffect != FX_HANDLE_NONE)
        FX_ElemFromHandle(system, elem->nextElemHandleInEffect)->prevElemHandleInEffect =
            elem->prevElemHandleInEffect;
    // An element without a predecessor is the head of its list, so the head moves on instead.
    if (elem->prevElemHandleInEffect != FX_HANDLE_NONE)
        FX_ElemFromHandle(system, elem->prevElemHandleInEffect)->nextElemHandleInEffect =
            elem->nextElemHandleInEffect;
    else
        effect->firstElemHandle[elemClass] = elem->nextElemHandleInEffect;

    // The definition is found through the element's index byte, so this must happen before the
    // slot is cleared.
    const FxElemDef* elemDef = &effect->def->elemDefs[elem->defIndex];
    if (FX_IsPhysicsModel(elemDef) && elem->physObjId != 0)
    {
        CriticalSectionLock lock(CRITSECT_PHYSICS);
        float pos[3];
        float axis[3][3];
        Phys_ObjGetPosition(elem->physObjId, pos, axis);
        // The run's counts need the object's height and its sleeping state, so both are read
        // before it is destroyed.
        if (pos[2] < s_physicsElemStartHeight[elemHandle / FX_ELEM_HANDLE_SCALE])
            ++fx_runCounts.physicsElemsDown;
        if (Phys_ObjIsAsleep(elem->physObjId))
            ++fx_runCounts.physicsElemsAtRest;
        Phys_ObjDestroy(PHYS_WORLD_EFFECTS, elem->physObjId);
    }

    FxPool<FxElem>* slot = reinterpret_cast<FxPool<FxElem>*>(elem);
    memset(slot, 0, sizeof(*slot));
    slot->nextFree = system->firstFreeElem;
    // The free list links pool indices and not handles, hence the division by the scale.
    system->firstFreeElem = elemHandle / FX_ELEM_HANDLE_SCALE;
    --system->activeElemCount;
    // The element's reference goes last, because it may be the one that ends the effect.
    FX_DelRefToEffect(system, effect);
}

void FX_FreeTrailElem(FxSystem* system, unsigned short trailElemHandle, FxEffect* effect, FxTrail* trail)
{
    FxTrailElem* trailElem = FX_TrailElemFromHandle(system, trailElemHandle);
    // The chain has no backward links, so the point being freed must be the trail's first; the
    // handle is not searched for.
    trail->firstElemHandle = trailElem->nextTrailElemHandle;
    // Freeing the only point empties the trail at both ends, since its next handle is already
    // none. The next point then starts a new chain.
    if (trail->lastElemHandle == trailElemHandle)
        trail->lastElemHandle = FX_HANDLE_NONE;

    FxPool<FxTrailElem>* slot = reinterpret_cast<FxPool<FxTrailElem>*>(trailElem);
    memset(slot, 0, sizeof(*slot));
    slot->nextFree = system->firstFreeTrailElem;
    system->firstFreeTrailElem = trailElemHandle / FX_TRAILELEM_HANDLE_SCALE;
    --system->activeTrailElemCount;
    FX_DelRefToEffect(system, effect);
}

void FX_FreeSpotLightElem(FxSystem* system, unsigned short elemHandle, FxEffect* effect)
{
    (void)elemHandle; // the system's one spot-light element is the one freed
    // The spot light was never linked into the effect's lists, so there are no neighbours to
    // repair and only the slot, the counts and the reference are given back.
    const uint16_t handle = system->activeSpotLightElemHandle;
    FxPool<FxElem>* slot = reinterpret_cast<FxPool<FxElem>*>(FX_ElemFromHandle(system, handle));
    memset(slot, 0, sizeof(*slot));
    slot->nextFree = system->firstFreeElem;
    system->firstFreeElem = handle / FX_ELEM_HANDLE_SCALE;
    --system->activeElemCount;
    --system->activeSpotLightElemCount;
    FX_DelRefToEffect(system, effect);
}
