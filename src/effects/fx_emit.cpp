// Emission: the first loops, trails and one-shots of a new effect, the loops and trail points an update's
// time and distance range reaches, the stabilise time that bounds a long update's replay, and the effects
// an element emits along its path.
#include "effects/fx_system.h"

#include "core/q_angles.h"
#include "core/q_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Definitions that name one another (an effect that emits or runs itself) would recurse without end; a
// nesting this deep answers the cap, which replays every loop as a long-lived definition does.
constexpr int FX_STABILIZE_DEPTH_LIMIT = 32;

// A jump of more split distances than this in one update lays no more points (the pool holds 512); it
// keeps a float count that no longer changes by one from looping for ever.
constexpr int FX_TRAIL_SPLITS_PER_UPDATE_LIMIT = 1 << 20;

// A t of 0 gives the begin frame and 1 the end frame; t is not clamped, so callers keep it in that
// range. The quaternions are blended component by component, which shortens them: halfway between
// two unit quaternions at right angles the length is about 0.71. The normalise at the end makes
// the result a rotation again.
void FX_LerpSpatialFrame(const FxSpatialFrame* begin, const FxSpatialFrame* end, float t, FxSpatialFrame* out)
{
    for (int i = 0; i < 3; ++i)
        out->origin[i] = begin->origin[i] + t * (end->origin[i] - begin->origin[i]);
    for (int i = 0; i < 4; ++i)
        out->quat[i] = begin->quat[i] + t * (end->quat[i] - begin->quat[i]);
    Vec4Normalize(out->quat);
}

bool FX_IsTrailDef(const FxElemDef* elemDef)
{
    return elemDef->elemType == FX_ELEM_TYPE_TRAIL;
}

// The range is half open: first 2 and count 3 accept definitions 2, 3 and 4.
bool FX_TrailInRange(const FxTrail* trail, int first, int count)
{
    return trail->defIndex >= first && trail->defIndex < first + count;
}

// The trail points laid every splitDist of the distance travelled between d0 and d1.
void FX_SpawnTrailSplits(FxSystem* system, FxEffect* effect, FxTrail* trail, const FxSpatialFrame* frameBegin,
                         const FxSpatialFrame* frameEnd, int msecUpdateBegin, int msecUpdateEnd, float d0,
                         float d1)
{
    const FxTrailDef* trailDef = effect->def->elemDefs[trail->defIndex].trailDef;
    // The loader refuses a spacing that is not positive; a definition built otherwise lays no split points.
    if (!trailDef || trailDef->splitDist <= 0)
        return;
    const float splitDist = (float)trailDef->splitDist;
    // The distance of this update measured in spacings, fraction included. Dividing a step number
    // by it later gives the fraction of the update at which that point lies.
    const float splits = (d1 - d0) / splitDist;
    if (!std::isfinite(splits))
        return;
    // The part of a spacing still to go from d0 to the next multiple of splitDist, above 0 and at
    // most 1. With splitDist 10, d0 25 and d1 48 it is 0.5 and splits is 2.3, so steps 0.5 and 1.5
    // lay points at distances 30 and 40. At d0 0 it is 1, so the first split point lies one
    // spacing on.
    const float firstStep = 1.0f - (d0 / splitDist - std::floor(d0 / splitDist));
    // Widened before subtracting, so that two far apart int times can't overflow.
    const int64_t duration = (int64_t)msecUpdateEnd - msecUpdateBegin;
    // Point k lies at firstStep + k splits; one that falls exactly on d1 belongs to the next update.
    for (int k = 0; k < FX_TRAIL_SPLITS_PER_UPDATE_LIMIT; ++k)
    {
        const float acc = firstStep + (float)k;
        // When nothing was travelled splits is 0 and the loop ends here at once, before the
        // division below. The negated form also stops on a NaN.
        if (!(acc < splits))
            break;
        const float t = acc / splits;
        const int msec = msecUpdateBegin + (int)(int64_t)(t * (float)duration);
        const float dist = d0 + t * (d1 - d0);
        FxSpatialFrame frame;
        FX_LerpSpatialFrame(frameBegin, frameEnd, t, &frame);
        FX_SpawnTrailElem_Cull(system, effect, trail, &frame, msec, dist);
    }
}

// Declared ahead because the element and effect versions call each other.
int FX_LimitStabilizeTimeForEffectDef(const FxEffectDef* def, int cap, int depth);

// Gives an upper bound, in milliseconds and never above cap, on how long one spawn of the element
// and what it starts can matter. Each range counts at base plus amplitude: delay 100 + 50 and life
// 500 + 200 give 850. Reaching cap ends the search early, since a larger answer would change
// nothing for the caller.
int FX_LimitStabilizeTimeForElemDef(const FxElemDef* elemDef, bool includeLooping, int cap, int depth)
{
    // A trail answers the whole cap, so a trail anywhere in the nesting prevents the replay from
    // being shortened.
    if (FX_IsTrailDef(elemDef) || depth >= FX_STABILIZE_DEPTH_LIMIT)
        return cap;
    int64_t own = (int64_t)elemDef->spawnDelayMsec.base + elemDef->spawnDelayMsec.amplitude +
                  elemDef->lifeSpanMsec.base + elemDef->lifeSpanMsec.amplitude;
    // The last loop starts count - 1 intervals after the first: five loops 100 apart add 400, not
    // 500. The sum is kept in 64 bits because count times interval can exceed an int.
    const int loopCount = elemDef->spawn.looping.count;
    if (includeLooping && loopCount > 0)
    {
        if (loopCount == FX_LOOP_FOREVER)
            own = FX_LOOP_FOREVER;
        else
            own += (int64_t)(loopCount - 1) * elemDef->spawn.looping.intervalMsec;
    }
    if (own >= cap)
        return cap;
    int64_t result = own;

    if (elemDef->elemType == FX_ELEM_TYPE_RUNNER)
    {
        for (int i = 0; i < elemDef->visualCount; ++i)
        {
            // A single visual is read from instance and several from array, so the count decides
            // which member is valid. A missing array leaves the pointer null and the entry is
            // skipped.
            const FxElemVisuals* visual = elemDef->visualCount == 1 ? &elemDef->visuals.instance
                                          : elemDef->visuals.array  ? &elemDef->visuals.array[i]
                                                                    : nullptr;
            if (!visual || !visual->effectDef.handle)
                continue;
            result = std::max<int64_t>(
                result, FX_LimitStabilizeTimeForEffectDef(visual->effectDef.handle, cap, depth + 1));
            if (result >= cap)
                return cap;
        }
    }
    // Here own is below cap, so the remaining cap passed down is positive and the sum can't pass
    // cap. With cap 1000 and own 300, a death effect of 400 gives 700, while one of 900 is cut to
    // 700 and the answer is 1000.
    const FxEffectDef* spawned[3] = {elemDef->effectOnDeath.handle, elemDef->effectOnImpact.handle,
                                     elemDef->effectEmitted.handle};
    for (const FxEffectDef* def : spawned)
    {
        if (!def)
            continue;
        // What the element leaves behind starts at the latest when the element ends: cap - own is all that
        // can matter of it.
        result = std::max<int64_t>(result,
                                   own + FX_LimitStabilizeTimeForEffectDef(def, (int)(cap - own), depth + 1));
        if (result >= cap)
            return cap;
    }
    return (int)result;
}

// The elements of an effect run side by side, so the longest one counts and not their sum. Looping
// definitions come first in elemDefs; only indices below elemDefCountLooping have their loop count
// and interval added. A null definition takes no time.
int FX_LimitStabilizeTimeForEffectDef(const FxEffectDef* def, int cap, int depth)
{
    if (!def)
        return 0;
    int result = 0;
    const int count = FX_ElemDefCountTotal(def);
    for (int i = 0; i < count; ++i)
    {
        result = std::max(result, FX_LimitStabilizeTimeForElemDef(&def->elemDefs[i],
                                                                  i < def->elemDefCountLooping, cap, depth));
        if (result >= cap)
            return cap;
    }
    return result;
}

// The residual byte of a distance behind the last emission, in 1/256 of the largest spacing.
unsigned char FX_EmitResidualOf(float distPastLastEmit, float maxSpacing)
{
    // Rounded to the nearest step: 3 units behind with a largest spacing of 8 gives 96, which
    // FX_ProcessEmitting turns back into 3.
    const float scaled = std::floor(256.0f * distPastLastEmit / maxSpacing + 0.5f);
    // Written as a negation so that a NaN returns 0 as well; converting a NaN or a negative float
    // to unsigned would be undefined.
    if (!(scaled >= 0.0f))
        return 0;
    return (unsigned char)((unsigned int)std::min(scaled, 65535.0f) & 0xFF);
}
} // namespace

// The one-shot definitions follow directly after the looping ones in elemDefs, hence the start
// index of the second call. Sorting comes last, once both calls have spawned their elements.
void FX_StartNewEffect(FxSystem* system, FxEffect* effect)
{
    const FxEffectDef* def = effect->def;
    FX_BeginLooping(system, effect, 0, def->elemDefCountLooping, &effect->frameAtSpawn, &effect->frameNow,
                    effect->msecBegin, system->msecNow);
    FX_TriggerOneShot(system, effect, def->elemDefCountLooping, def->elemDefCountOneShot,
                      &effect->frameAtSpawn, effect->msecBegin);
    FX_SortNewElemsInEffect(system, effect);
}

// Spawns only loop 0 of each non-trail element, at the time of playing. Later loops come from
// FX_ProcessLooping, whose index starts at 1 for an update that begins at msecWhenPlayed.
void FX_BeginLooping(FxSystem* system, FxEffect* effect, int elemDefFirst, int elemDefCount,
                     const FxSpatialFrame* frameWhenPlayed, const FxSpatialFrame* frameNow,
                     int msecWhenPlayed, int msecNow)
{
    for (int index = elemDefFirst; index < elemDefFirst + elemDefCount; ++index)
    {
        if (!FX_IsTrailDef(&effect->def->elemDefs[index]))
            FX_SpawnElem(system, effect, index, frameWhenPlayed, msecWhenPlayed, 0.0f, 0);
    }
    for (uint16_t trailHandle = effect->firstTrailHandle; trailHandle != FX_HANDLE_NONE;)
    {
        FxTrail* trail = FX_TrailFromHandle(system, trailHandle);
        // Advanced before the range test, because the continue would otherwise visit the same
        // trail for ever.
        trailHandle = trail->nextTrailHandle;
        if (!FX_TrailInRange(trail, elemDefFirst, elemDefCount))
            continue;
        // A trail starts with at least two points; the newest is the one the update keeps on the emitter.
        FX_SpawnTrailElem_NoCull(system, effect, trail, frameWhenPlayed, msecWhenPlayed, 0.0f);
        // An effect begun in the past already has distance behind it. Its trail is laid in order
        // of age: the starting point, the split points up to distanceTraveled, then the point at
        // the current frame.
        if (msecNow > msecWhenPlayed)
        {
            FX_SpawnTrailSplits(system, effect, trail, frameWhenPlayed, frameNow, msecWhenPlayed, msecNow,
                                0.0f, effect->distanceTraveled);
            FX_SpawnTrailElem_NoCull(system, effect, trail, frameNow, msecNow, 0.0f);
        }
        else
        {
            FX_SpawnTrailElem_NoCull(system, effect, trail, frameWhenPlayed, msecWhenPlayed, 0.0f);
        }
    }
}

void FX_TriggerOneShot(FxSystem* system, FxEffect* effect, int elemDefFirst, int elemDefCount,
                       const FxSpatialFrame* frameWhenPlayed, int msecWhenPlayed)
{
    if (!effect->def)
        return;
    for (int index = elemDefFirst; index < elemDefFirst + elemDefCount; ++index)
    {
        const FxElemDef* elemDef = &effect->def->elemDefs[index];
        if (FX_IsTrailDef(elemDef))
            continue;
        const FxIntRange& countRange = elemDef->spawn.oneShot.count;
        // The random count hangs on the effect's seed alone, so the same seed gives the same
        // number again. A count of zero or less spawns nothing.
        const int count = countRange.amplitude
                              ? FX_IntRangeAt(countRange, effect->randomSeed + FX_RAND_ONE_SHOT_COUNT)
                              : countRange.base;
        for (int sequence = 0; sequence < count; ++sequence)
            FX_SpawnElem(system, effect, index, frameWhenPlayed, msecWhenPlayed, 0.0f, sequence);
    }
}

// Covers the times after msecUpdateBegin up to and including msecUpdateEnd, so consecutive updates
// neither repeat nor miss a loop. Played at 1000 with interval 100, an update from 1150 to 1300
// spawns loops 2 and 3; the next one, starting at 1300, goes on with loop 4.
void FX_ProcessLooping(FxSystem* system, FxEffect* effect, int elemDefFirst, int elemDefCount,
                       const FxSpatialFrame* frameBegin, const FxSpatialFrame* frameEnd, int msecWhenPlayed,
                       int msecUpdateBegin, int msecUpdateEnd, float distanceTravelledBegin,
                       float distanceTravelledEnd)
{
    const int64_t duration = (int64_t)msecUpdateEnd - msecUpdateBegin;
    for (int index = elemDefFirst; index < elemDefFirst + elemDefCount; ++index)
    {
        const FxElemDef* elemDef = &effect->def->elemDefs[index];
        if (FX_IsTrailDef(elemDef))
            continue;
        const int interval = elemDef->spawn.looping.intervalMsec;
        // The loader refuses an interval that is not positive; a definition built otherwise never loops.
        if (interval <= 0)
            continue;
        const int loopCount = elemDef->spawn.looping.count;

        int64_t msecStart = msecUpdateBegin;
        // In a long update, loops that would be over before its end are skipped. If an element can
        // matter for 800 ms, a 5000 ms update replays only its last 801. Looping is left out of
        // the bound because each loop is judged by itself. An element that answers the cap gives a
        // limit above duration, so its whole update is replayed.
        if (msecUpdateEnd != FX_LOOP_FOREVER && duration > FX_STABILIZE_TIME_MINIMUM)
        {
            const int64_t limit =
                (int64_t)FX_LimitStabilizeTimeForElemDef_Recurse(elemDef, false, (int)duration) + 1;
            if (duration > limit)
                msecStart = msecUpdateBegin + duration - limit;
        }
        // Loop k starts at msecWhenPlayed + k * interval with sequence k, whatever the update boundaries.
        int64_t spawnIndex = (msecStart - msecWhenPlayed) / interval + 1;
        int64_t msecSpawn = msecWhenPlayed + spawnIndex * interval;
        const float span = (float)(msecUpdateEnd - msecStart);
        // The sequence stays below the count: with a count of 5 the last loop is 4, loop 0 having
        // been spawned by FX_BeginLooping.
        while (msecSpawn <= msecUpdateEnd && spawnIndex < loopCount)
        {
            const float t = span > 0.0f ? (float)(msecSpawn - msecStart) / span : 0.0f;
            FxSpatialFrame frame;
            FX_LerpSpatialFrame(frameBegin, frameEnd, t, &frame);
            FX_SpawnElem(system, effect, index, &frame, (int)msecSpawn, 0.0f, (int)spawnIndex);
            msecSpawn += interval;
            ++spawnIndex;
        }
    }
    // Trail points follow distance and not the interval, so they use the full update range,
    // untouched by the shortening above.
    for (uint16_t trailHandle = effect->firstTrailHandle; trailHandle != FX_HANDLE_NONE;)
    {
        FxTrail* trail = FX_TrailFromHandle(system, trailHandle);
        trailHandle = trail->nextTrailHandle;
        if (FX_TrailInRange(trail, elemDefFirst, elemDefCount))
            FX_SpawnTrailSplits(system, effect, trail, frameBegin, frameEnd, msecUpdateBegin, msecUpdateEnd,
                                distanceTravelledBegin, distanceTravelledEnd);
    }
}

// Spawns every remaining loop of the finite looping elements at once, with spawn times in the
// future. Played at 1000 with interval 100 and count 5, a call at 1250 spawns loops 3 and 4 at
// 1300 and 1400. Endless loops are left out, as they have no last one to reach.
void FX_SpawnAllFutureLooping(FxSystem* system, FxEffect* effect, int elemDefFirst, int elemDefCount,
                              const FxSpatialFrame* frameBegin, const FxSpatialFrame* frameEnd,
                              int msecWhenPlayed, int msecUpdateBegin)
{
    for (int index = elemDefFirst; index < elemDefFirst + elemDefCount; ++index)
    {
        const FxElemDef* elemDef = &effect->def->elemDefs[index];
        const int loopCount = elemDef->spawn.looping.count;
        const int interval = elemDef->spawn.looping.intervalMsec;
        if (loopCount == FX_LOOP_FOREVER || FX_IsTrailDef(elemDef) || interval <= 0)
            continue;
        int64_t spawnIndex = ((int64_t)msecUpdateBegin - msecWhenPlayed) / interval + 1;
        int64_t msecSpawn = msecWhenPlayed + spawnIndex * interval;
        // Here frameEnd belongs to the time FX_LOOP_FOREVER, so each loop takes its place on the
        // line from msecUpdateBegin to that time.
        const float span = (float)((int64_t)FX_LOOP_FOREVER - msecUpdateBegin);
        while (spawnIndex < loopCount)
        {
            const float t = (float)(msecSpawn - msecUpdateBegin) / span;
            FxSpatialFrame frame;
            FX_LerpSpatialFrame(frameBegin, frameEnd, t, &frame);
            FX_SpawnElem(system, effect, index, &frame, (int)msecSpawn, 0.0f, (int)spawnIndex);
            msecSpawn += interval;
            ++spawnIndex;
        }
    }
}

// Entry point for callers outside the recursion; the nesting depth starts at 0.
int FX_LimitStabilizeTimeForEffectDef_Recurse(const FxEffectDef* def, int cap)
{
    return FX_LimitStabilizeTimeForEffectDef(def, cap, 0);
}

int FX_LimitStabilizeTimeForElemDef_Recurse(const FxElemDef* elemDef, bool includeLooping, int cap)
{
    return FX_LimitStabilizeTimeForElemDef(elemDef, includeLooping, cap, 0);
}

// Emits effects along the straight line the element covered in this update. The returned byte is
// the distance left over since the last emission and must be passed back in on the next update, or
// the spacing would restart each time. Every early return hands it back unchanged.
unsigned char FX_ProcessEmitting(FxSystem* system, FxUpdateElem* update, unsigned char emitResidual,
                                 const FxSpatialFrame* frameBegin, const FxSpatialFrame* frameEnd)
{
    FxEffect* effect = update->effect;
    const FxElemDef* elemDef = &effect->def->elemDefs[update->elemIndex];
    if (elemDef->elemType == FX_ELEM_TYPE_MODEL && (elemDef->flags & FX_ELEM_USE_MODEL_PHYSICS))
        return emitResidual;
    const FxEffectDef* emitted = elemDef->effectEmitted.handle;
    if (!emitted)
        return emitResidual;

    const float delta[3] = {frameEnd->origin[0] - frameBegin->origin[0],
                            frameEnd->origin[1] - frameBegin->origin[1],
                            frameEnd->origin[2] - frameBegin->origin[2]};
    const float dist = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    // Without movement there is nothing to emit, and the direction below would divide by zero.
    if (dist == 0.0f)
        return emitResidual;
    const float dir[3] = {delta[0] / dist, delta[1] / dist, delta[2] / dist};

    // Picked by the element's seed, so the base spacing and maxSpacing stay the same from update
    // to update. The residual byte relies on this, being a fraction of maxSpacing.
    const float r = fx_randomTable[update->randomSeed + FX_RAND_EMIT_SPACING];
    const float baseSpacing =
        elemDef->emitDist.base + elemDef->emitDist.amplitude * r + elemDef->emitDistVariance.base;
    const float jitter = elemDef->emitDistVariance.amplitude;
    const float maxSpacing = baseSpacing + jitter;
    // The loader refuses a spacing that is not positive; a definition built otherwise emits nothing, as
    // every step must move the emission point on.
    if (!(baseSpacing + std::min(jitter, 0.0f) > 0.0f) || !(maxSpacing > 0.0f))
        return emitResidual;

    // The last emission lies behind the start of this segment, hence the minus. With a fixed
    // spacing of 8, residual 128 means -4; over a distance of 22 effects appear at 4, 12 and 20,
    // and the 2 left over return as 64.
    float distLastEmit = -((float)emitResidual / 256.0f) * maxSpacing;
    const int msecDuration = update->msecUpdateEnd - update->msecUpdateBegin;
    for (;;)
    {
        float distNextEmit = distLastEmit + baseSpacing + jitter * ((float)Q_rand() / 32768.0f);
        // The second test ends the loop when the step is too small to change the float, which
        // would otherwise repeat the same point for ever.
        if (distNextEmit > dist || !(distNextEmit > distLastEmit))
            return FX_EmitResidualOf(dist - distLastEmit, maxSpacing);
        // A shorter random spacing than the distance already covered puts the point before the
        // segment: 7 behind and a spacing of 5 give -2. It is moved up to the start, so t and the
        // time stay within this update.
        distNextEmit = std::max(distNextEmit, 0.0f);
        const float t = distNextEmit / dist;
        const int msec = update->msecUpdateBegin + (int)std::floor(t * (float)msecDuration);
        const float origin[3] = {frameBegin->origin[0] + t * delta[0], frameBegin->origin[1] + t * delta[1],
                                 frameBegin->origin[2] + t * delta[2]};
        // The emitted effect faces along the path. The third axis is the cross product of the
        // first two, which completes a right-handed frame.
        float axis[3][3];
        axis[0][0] = dir[0];
        axis[0][1] = dir[1];
        axis[0][2] = dir[2];
        PerpendicularVector(axis[0], axis[1]);
        axis[2][0] = axis[0][1] * axis[1][2] - axis[0][2] * axis[1][1];
        axis[2][1] = axis[0][2] * axis[1][0] - axis[0][0] * axis[1][2];
        axis[2][2] = axis[0][0] * axis[1][1] - axis[0][1] * axis[1][0];
        const unsigned int handle =
            FX_SpawnEffect(system, emitted, msec, origin, axis, FX_DOBJ_NONE, FX_BONE_NONE, FX_BONE_NONE,
                           effect->owner, FX_MARK_ENT_NONE, &orIdentity);
        // The handle isn't kept here, so the reference that came with the spawn is given up at
        // once; zero means there is none to release.
        if (handle)
            FX_DelRefToEffect(system->localClientNum, handle);
        distLastEmit = distNextEmit;
    }
}
