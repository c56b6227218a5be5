// One element's or trail point's update: its life, its motion by the velocity graphs and the external
// forces, what it emits on the way, the effect it leaves at its death and when it comes to rest.
#include "effects/fx_system.h"
#include "effects/fx_wind.h"
#include "game_physics/phys_object.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float FX_GRAVITY_UNITS_PER_SEC2 = 800.0f;
// A trail point keeps its vertical base velocity in thousandths of a unit per second, in 16 bits.
constexpr float FX_TRAIL_BASE_VEL_UNIT = 0.001f;

void FX_CopyVec3(const float* in, float* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

// The life drawn at the element's seed, in milliseconds.
int FX_ElemLifeSpan(const FxElemDef* elemDef, int randomSeed)
{
    return FX_IntRangeAt(elemDef->lifeSpanMsec, randomSeed + FX_RAND_LIFE_SPAN);
}

bool FX_IsPhysicsDrivenModel(const FxElemDef* elemDef)
{
    return elemDef->elemType == FX_ELEM_TYPE_MODEL && (elemDef->flags & FX_ELEM_USE_MODEL_PHYSICS);
}

// A graph sample's velocity at the element's place in the ranges.
void FX_SampleVelocity(const FxElemVelStateInFrame* state, const float* rangeLerp, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = state->velocity.base[i] + rangeLerp[i] * state->velocity.amplitude[i];
}

// The integral of the velocity that runs linearly from one sample to the next, between the normalised
// times s and e of that one interval.
void FX_IntegrateVelocityInSegment(const FxElemVelStateInFrame* stateBegin,
                                   const FxElemVelStateInFrame* stateEnd, const float* rangeLerp,
                                   float msecLifeSpan, float s, float e, float* pos)
{
    const float w1 = 0.5f * msecLifeSpan * (e * e - s * s);
    const float w0 = msecLifeSpan * (e - s) - w1;
    float v0[3];
    float v1[3];
    FX_SampleVelocity(stateBegin, rangeLerp, v0);
    FX_SampleVelocity(stateEnd, rangeLerp, v1);
    for (int i = 0; i < 3; ++i)
        pos[i] += w0 * v0[i] + w1 * v1[i];
}

// The element's life from its begin, as the record keeps it.
void FX_SetUpdateLife(FxUpdateElem* update, const FxElemDef* elemDef, int msecBegin)
{
    const int life = FX_ElemLifeSpan(elemDef, update->randomSeed);
    update->msecLifeSpan = (float)life;
    update->msecElemBegin = msecBegin;
    update->msecElemEnd = msecBegin + life;
}

// The range this update covers, already clamped to the element's life.
void FX_SetUpdateTimes(FxUpdateElem* update, int msecUpdateBegin, int msecUpdateEnd)
{
    update->msecUpdateBegin = msecUpdateBegin;
    update->msecUpdateEnd = msecUpdateEnd;
    update->msecElapsed = (float)(msecUpdateEnd - update->msecElemBegin);
    update->normTimeUpdateEnd = update->msecElapsed / update->msecLifeSpan;
}

// Moves the element by its definition; the answer is remove only when a collision killed it.
FxUpdateResult FX_UpdateElementPosition(FxSystem* system, FxUpdateElem* update, const FxElemDef* elemDef)
{
    if (elemDef->flags & FX_ELEM_USE_COLLISION)
        return FX_UpdateElementPosition_Colliding(system, update);
    if (elemDef->flags & (FX_ELEM_USE_BASE_VELOCITY | FX_ELEM_USE_VELOCITY_WORLD))
    {
        FX_NextElementPosition(update, update->msecUpdateBegin, update->msecUpdateEnd);
        FX_OrientationPosFromWorldPos(&update->orient, update->posWorld, update->elemOrigin);
        return FX_UPDATE_KEEP;
    }
    FX_NextElementPosition_NoExternalForces(update, update->msecUpdateBegin, update->msecUpdateEnd,
                                            update->elemOrigin, update->posWorld);
    return FX_UPDATE_KEEP;
}

// Plays the element's death effect where it was at the update's start, in the frame it had then.
void FX_SpawnDeathEffect(FxSystem* system, FxEffect* effect, const FxElemDef* elemDef, const FxElem* elem,
                         int randomSeed, int msecUpdateBegin)
{
    const FxEffectDef* deathDef = elemDef->effectOnDeath.handle;
    if (!deathDef)
        return;
    orientation_t orientDeath;
    FX_GetOrientation(elemDef, &effect->frameAtSpawn, &effect->framePrev, randomSeed, &orientDeath);
    float origin[3];
    if (FX_IsPhysicsDrivenModel(elemDef))
    {
        // Its origin storage holds the physics object, not a position.
        float quat[4];
        Phys_ObjGetInterpolatedState(elem->physObjId, origin, quat);
    }
    else
    {
        FX_OrientationPosToWorldPos(&orientDeath, elem->origin, origin);
    }
    const unsigned int handle =
        FX_SpawnEffect(system, deathDef, msecUpdateBegin, origin, orientDeath.axis, FX_DOBJ_NONE,
                       FX_BONE_NONE, FX_BONE_NONE, effect->owner, FX_MARK_ENT_NONE, &orIdentity);
    if (handle)
        FX_DelRefToEffect(system->localClientNum, handle);
}

// Emits the element's effect along its path of this update, from where it was in the previous frame to
// where it is now.
void FX_EmitAlongPath(FxSystem* system, FxUpdateElem* update, const FxElemDef* elemDef, FxElem* elem,
                      const float* originPrev)
{
    FxEffect* effect = update->effect;
    orientation_t orientPrev;
    FX_GetOrientation(elemDef, &effect->frameAtSpawn, &effect->framePrev, update->randomSeed, &orientPrev);
    FxSpatialFrame frameBegin;
    FxSpatialFrame frameEnd;
    if (FX_IsPhysicsDrivenModel(elemDef))
    {
        // The physics object knows only where it is now.
        FX_CopyVec3(update->posWorld, frameBegin.origin);
    }
    else
    {
        FX_OrientationPosToWorldPos(&orientPrev, originPrev, frameBegin.origin);
    }
    FX_GetQuatForOrientation(effect, elemDef, &effect->framePrev, &orientPrev, frameBegin.quat);
    FX_CopyVec3(update->posWorld, frameEnd.origin);
    FX_GetQuatForOrientation(effect, elemDef, &effect->frameNow, &update->orient, frameEnd.quat);
    elem->emitResidual = FX_ProcessEmitting(system, update, elem->emitResidual, &frameBegin, &frameEnd);
}

uint8_t FX_AtRestFractionByte(float fraction)
{
    return (uint8_t)std::clamp(fraction, 0.0f, 255.0f);
}

// An element's and a trail point's update start alike: their seed, definition and life.
const FxElemDef* FX_BeginElemUpdate(FxUpdateElem* update, FxEffect* effect, int defIndex, int sequence,
                                    int msecBegin)
{
    update->effect = effect;
    update->elemIndex = defIndex;
    update->sequence = sequence;
    update->randomSeed = FX_ElemRandomSeed(effect->randomSeed, msecBegin, sequence);
    const FxElemDef* elemDef = FX_GetUpdateElemDef(update);
    FX_SetUpdateLife(update, elemDef, msecBegin);
    return elemDef;
}
} // namespace

FxUpdateResult FX_UpdateElement(FxSystem* system, FxEffect* effect, FxElem* elem, int msecUpdateBegin,
                                int msecUpdateEnd)
{
    if (msecUpdateEnd < elem->msecBegin)
        return FX_UPDATE_KEEP;

    FxUpdateElem update;
    const FxElemDef* elemDef =
        FX_BeginElemUpdate(&update, effect, elem->defIndex, elem->sequence, elem->msecBegin);

    if (msecUpdateEnd >= update.msecElemEnd)
    {
        if (!elemDef->effectEmitted.handle)
        {
            FX_SpawnDeathEffect(system, effect, elemDef, elem, update.randomSeed, msecUpdateBegin);
            return FX_UPDATE_REMOVE;
        }
        // It emits up to its death first.
        msecUpdateEnd = update.msecElemEnd;
        msecUpdateBegin = std::min(msecUpdateBegin, update.msecElemEnd);
    }
    msecUpdateBegin = std::max(msecUpdateBegin, update.msecElemBegin);
    if (msecUpdateBegin == msecUpdateEnd)
        return msecUpdateBegin < update.msecElemEnd ? FX_UPDATE_KEEP : FX_UPDATE_REMOVE;

    FX_SetUpdateTimes(&update, msecUpdateBegin, msecUpdateEnd);
    FX_GetOrientation(elemDef, &effect->frameAtSpawn, &effect->frameNow, update.randomSeed, &update.orient);

    float originPrev[3];
    FX_CopyVec3(elem->origin, originPrev);
    update.elemOrigin = elem->origin;
    update.elemBaseVel = elem->baseVel;
    update.physObjId = elem->physObjId;
    update.onGround = false;
    update.atRestFraction = elem->atRestFraction;

    if (FX_IsPhysicsDrivenModel(elemDef))
    {
        // The physics system moves it; an emitter on it follows the physics object.
        float quat[4];
        Phys_ObjGetInterpolatedState(update.physObjId, update.posWorld, quat);
    }
    else if (FX_UpdateElementPosition(system, &update, elemDef) == FX_UPDATE_REMOVE)
    {
        return FX_UPDATE_REMOVE;
    }

    if (elemDef->effectEmitted.handle)
        FX_EmitAlongPath(system, &update, elemDef, elem, originPrev);

    if (msecUpdateEnd == update.msecElemEnd)
    {
        FX_SpawnDeathEffect(system, effect, elemDef, elem, update.randomSeed, msecUpdateBegin);
        return FX_UPDATE_REMOVE;
    }

    const bool unmoved = elem->origin[0] == originPrev[0] && elem->origin[1] == originPrev[1] &&
                         elem->origin[2] == originPrev[2];
    // A colliding element that stopped in the air (held by its graphs) is not resting.
    const bool grounded = !(elemDef->flags & FX_ELEM_USE_COLLISION) || update.onGround;
    if (update.atRestFraction == 255 && unmoved && grounded)
        elem->atRestFraction = FX_AtRestFractionByte(FX_GetAtRestFraction(&update, (float)msecUpdateEnd));
    else
        elem->atRestFraction = FX_AtRestFractionByte((float)update.atRestFraction);
    return FX_UPDATE_KEEP;
}

FxUpdateResult FX_UpdateTrailElement(FxSystem* system, FxEffect* effect, FxTrail* trail,
                                     FxTrailElem* trailElem, int msecUpdateBegin, int msecUpdateEnd)
{
    if (msecUpdateEnd < trailElem->msecBegin)
        return FX_UPDATE_KEEP;

    FxUpdateElem update;
    const FxElemDef* elemDef =
        FX_BeginElemUpdate(&update, effect, trail->defIndex, trailElem->sequence, trailElem->msecBegin);

    if (msecUpdateEnd >= update.msecElemEnd)
    {
        if (!elemDef->effectEmitted.handle)
            return FX_UPDATE_REMOVE;
        // Kept to its end and removed by the next update.
        msecUpdateEnd = update.msecElemEnd;
        msecUpdateBegin = std::min(msecUpdateBegin, update.msecElemEnd);
    }
    msecUpdateBegin = std::max(msecUpdateBegin, update.msecElemBegin);
    if (msecUpdateBegin == msecUpdateEnd)
        return msecUpdateBegin < update.msecElemEnd ? FX_UPDATE_KEEP : FX_UPDATE_REMOVE;

    FX_SetUpdateTimes(&update, msecUpdateBegin, msecUpdateEnd);
    FX_GetOrientation(elemDef, &effect->frameAtSpawn, &effect->frameNow, update.randomSeed, &update.orient);

    float baseVel[3] = {0.0f, 0.0f, (float)trailElem->baseVelZ * FX_TRAIL_BASE_VEL_UNIT};
    update.elemOrigin = trailElem->origin;
    update.elemBaseVel = baseVel;
    update.physObjId = 0;
    update.onGround = false;
    // Points never rest; a colliding trail leaves them where they are.
    update.atRestFraction = 0;

    FX_UpdateElementPosition(system, &update, elemDef);

    const float velZ = std::clamp(std::trunc(baseVel[2] / FX_TRAIL_BASE_VEL_UNIT), -32768.0f, 32767.0f);
    trailElem->baseVelZ = (int16_t)velZ;
    return FX_UPDATE_KEEP;
}

void FX_NextElementPosition_NoExternalForces(FxUpdateElem* update, int msecUpdateBegin, int msecUpdateEnd,
                                             float* posLocal, float* posWorld)
{
    const float elemBegin = (float)update->msecElemBegin;
    FX_IntegrateVelocity(update, ((float)msecUpdateBegin - elemBegin) / update->msecLifeSpan,
                         ((float)msecUpdateEnd - elemBegin) / update->msecLifeSpan, posLocal, posWorld);
}

void FX_NextElementPosition(FxUpdateElem* update, int msecUpdateBegin, int msecUpdateEnd)
{
    float posLocal[3];
    FX_CopyVec3(update->elemOrigin, posLocal);
    FX_NextElementPosition_NoExternalForces(update, msecUpdateBegin, msecUpdateEnd, posLocal,
                                            update->posWorld);

    const float secDuration = 0.001f * (float)(msecUpdateEnd - msecUpdateBegin);
    float* baseVel = update->elemBaseVel;
    for (int i = 0; i < 3; ++i)
        update->posWorld[i] += secDuration * baseVel[i];

    const FxElemDef* elemDef = FX_GetUpdateElemDef(update);
    const float gravity = FX_FloatRangeAt(elemDef->gravity, update->randomSeed + FX_RAND_GRAVITY);
    const float deltaVel = FX_GRAVITY_UNITS_PER_SEC2 * gravity * secDuration;
    baseVel[2] -= deltaVel;
    update->posWorld[2] -= 0.5f * deltaVel * secDuration;

    FX_NextElementPosition_ApplyWind(update, secDuration);
}

void FX_NextElementPosition_ApplyWind(FxUpdateElem* update, float secDuration)
{
    const FxElemDef* elemDef = FX_GetUpdateElemDef(update);
    if (std::fabs(elemDef->windInfluence) < 0.00001f)
        return;
    const FX_WindInfo& wind = FX_GetGlobalWind();
    float highness = 1.0f;
    const float band = wind.hiWindAltitude - wind.lowWindAltitude;
    if (band > 0.0001f)
        highness = std::clamp((update->posWorld[2] - wind.lowWindAltitude) / band, 0.0f, 1.0f);
    highness *= highness;
    const float strength = wind.lowWindStrengthPercent * (1.0f - highness) + highness;
    const float scale = elemDef->windInfluence * secDuration;
    for (int i = 0; i < 3; ++i)
        update->posWorld[i] += scale * (wind.windVector[i] * strength);
}

void FX_IntegrateVelocity(const FxUpdateElem* update, float normTimeBegin, float normTimeEnd, float* posLocal,
                          float* posWorld)
{
    const FxElemDef* elemDef = FX_GetUpdateElemDef(update);
    const float* rangeLerp = &fx_randomTable[update->randomSeed + FX_RAND_VELOCITY];
    const float lifeSpan = update->msecLifeSpan;
    const bool useLocal = (elemDef->flags & FX_ELEM_USE_VELOCITY_LOCAL) != 0;
    const bool useWorld = (elemDef->flags & FX_ELEM_USE_VELOCITY_WORLD) != 0;
    const FxElemVelStateSample* samples = elemDef->velSamples;
    const int intervalCount = elemDef->velIntervalCount;

    int sampleBegin = 0;
    float s = normTimeBegin;
    float e = normTimeEnd;
    bool oneInterval = intervalCount == 1;
    int segBegin = 0;
    int segEnd = 0;
    float sLerp = 0.0f;
    float eLerp = 0.0f;
    if (intervalCount > 1)
    {
        const float sPos = normTimeBegin * (float)intervalCount;
        segBegin = std::clamp((int)sPos, 0, intervalCount - 1);
        sLerp = sPos - (float)segBegin;
        const float ePos = normTimeEnd * (float)intervalCount;
        // A range that ends at the birth or past the last sample still reads samples of the graph.
        segEnd = std::clamp((int)std::ceil(ePos), 1, intervalCount);
        eLerp = ePos - (float)(segEnd - 1);
        if (segBegin == segEnd - 1)
        {
            oneInterval = true;
            sampleBegin = segBegin;
            s = sLerp;
            e = eLerp;
        }
    }

    if (oneInterval)
    {
        if (useLocal)
            FX_IntegrateVelocityInSegment(&samples[sampleBegin].local, &samples[sampleBegin + 1].local,
                                          rangeLerp, lifeSpan, s, e, posLocal);
        FX_OrientationPosToWorldPos(&update->orient, posLocal, posWorld);
        if (useWorld)
            FX_IntegrateVelocityInSegment(&samples[sampleBegin].world, &samples[sampleBegin + 1].world,
                                          rangeLerp, lifeSpan, s, e, posWorld);
        return;
    }
    if (intervalCount < 1)
    {
        // No graph: the element stays where it is in its frame.
        FX_OrientationPosToWorldPos(&update->orient, posLocal, posWorld);
        return;
    }

    // Across intervals: the displacement from birth to the end minus that from birth to the start.
    const float halfEnd = 0.5f * lifeSpan * eLerp * eLerp;
    const float weightEnd[2] = {lifeSpan * eLerp - halfEnd, halfEnd};
    const float halfBegin = 0.5f * lifeSpan * sLerp * sLerp;
    const float weightBegin[2] = {-lifeSpan * sLerp + halfBegin, -halfBegin};
    if (useLocal)
    {
        FX_IntegrateVelocityFromZeroInSegment(&samples[segEnd - 1].local, &samples[segEnd].local, weightEnd,
                                              rangeLerp, lifeSpan, posLocal);
        FX_IntegrateVelocityFromZeroInSegment(&samples[segBegin].local, &samples[segBegin + 1].local,
                                              weightBegin, rangeLerp, -lifeSpan, posLocal);
    }
    FX_OrientationPosToWorldPos(&update->orient, posLocal, posWorld);
    if (useWorld)
    {
        FX_IntegrateVelocityFromZeroInSegment(&samples[segEnd - 1].world, &samples[segEnd].world, weightEnd,
                                              rangeLerp, lifeSpan, posWorld);
        FX_IntegrateVelocityFromZeroInSegment(&samples[segBegin].world, &samples[segBegin + 1].world,
                                              weightBegin, rangeLerp, -lifeSpan, posWorld);
    }
}

void FX_IntegrateVelocityFromZeroInSegment(const FxElemVelStateInFrame* stateBegin,
                                           const FxElemVelStateInFrame* stateEnd, const float* weight,
                                           const float* rangeLerp, float integralScale, float* pos)
{
    for (int i = 0; i < 3; ++i)
    {
        const float delta =
            stateBegin->totalDelta.base[i] + rangeLerp[i] * stateBegin->totalDelta.amplitude[i];
        const float velBegin =
            stateBegin->velocity.base[i] + rangeLerp[i] * stateBegin->velocity.amplitude[i];
        const float velEnd = stateEnd->velocity.base[i] + rangeLerp[i] * stateEnd->velocity.amplitude[i];
        pos[i] += integralScale * delta + weight[0] * velBegin + weight[1] * velEnd;
    }
}

const FxElemDef* FX_GetUpdateElemDef(const FxUpdateElem* update)
{
    return &update->effect->def->elemDefs[update->elemIndex];
}
