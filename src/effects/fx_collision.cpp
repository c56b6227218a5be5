// Elements that collide with the world: traced steps of at most 50 ms, and at each hit the impact effect,
// a bounce, a rest on the floor, a death on impact or fire on the ground.
#include "bgame/bg_fire.h"
#include "collision/collision.h"
#include "core/q_angles.h"
#include "effects/fx_system.h"

#include <cmath>

namespace
{
constexpr int FX_COLLISION_STEP_MSEC = 50;
// A surface is a floor above this normal z, and an element is slow at or below this speed squared.
constexpr float FX_FLOOR_NORMAL_Z = 0.7f;
constexpr float FX_SLOW_SPEED_SQ = 1.0f;
constexpr int FX_COLLISION_MASK = 0x811;
constexpr int FX_COLLISION_MASK_ITEM_CLIP = 0xC11;
// Gravity of 800 units per second squared, in units per second per millisecond.
constexpr float FX_GRAVITY_PER_MSEC = 0.8f;

float FX_Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void FX_CopyVec3(const float* in, float* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}
} // namespace

FxUpdateResult FX_UpdateElementPosition_Colliding(FxSystem* system, FxUpdateElem* update)
{
    if (update->atRestFraction != 255)
    {
        FX_OrientationPosToWorldPos(&update->orient, update->elemOrigin, update->posWorld);
        return FX_UPDATE_KEEP;
    }
    float xyzWorldOld[3];
    FX_OrientationPosToWorldPos(&update->orient, update->elemOrigin, xyzWorldOld);
    int msecBegin = update->msecUpdateBegin;
    for (int msecEnd = msecBegin + FX_COLLISION_STEP_MSEC; msecEnd < update->msecUpdateEnd;
         msecEnd += FX_COLLISION_STEP_MSEC)
    {
        if (FX_UpdateElementPosition_CollidingStep(system, update, msecBegin, msecEnd, xyzWorldOld) ==
            FX_UPDATE_REMOVE)
            return FX_UPDATE_REMOVE;
        // Once at rest it stays put and keeps the time it came to rest; later steps would only move that
        // time on.
        if (update->atRestFraction != 255)
            return FX_UPDATE_KEEP;
        msecBegin = msecEnd;
    }
    return FX_UpdateElementPosition_CollidingStep(system, update, msecBegin, update->msecUpdateEnd,
                                                  xyzWorldOld);
}

FxUpdateResult FX_UpdateElementPosition_CollidingStep(FxSystem* system, FxUpdateElem* update,
                                                      int msecUpdateBegin, int msecUpdateEnd,
                                                      float* xyzWorldOld)
{
    const FxElemDef* elemDef = FX_GetUpdateElemDef(update);
    const int mask = elemDef->useItemClip ? FX_COLLISION_MASK_ITEM_CLIP : FX_COLLISION_MASK;
    for (;;)
    {
        update->onGround = false;
        FX_NextElementPosition(update, msecUpdateBegin, msecUpdateEnd);
        trace_t trace{};
        CM_BoxTrace(&trace, xyzWorldOld, update->posWorld, elemDef->collMins, elemDef->collMaxs, 0, mask);
        if (!FX_TraceHitSomething(&trace))
            break;
        if (trace.normal[2] > FX_FLOOR_NORMAL_Z)
            update->onGround = true;
        msecUpdateBegin =
            FX_CollisionResponse(system, update, &trace, msecUpdateBegin, msecUpdateEnd, xyzWorldOld);
        if (elemDef->flags & FX_ELEM_IMPACT_FIRE)
        {
            BG_UnburnTerrain(update->posWorld, 1.0f);
            BG_SetFireToTerrain(0, update->posWorld, 1.0f, 1.0f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER);
        }
        if (elemDef->flags & FX_ELEM_DIE_ON_TOUCH)
            return FX_UPDATE_REMOVE;
        if (msecUpdateBegin == msecUpdateEnd)
            break;
    }
    FX_OrientationPosFromWorldPos(&update->orient, update->posWorld, update->elemOrigin);
    FX_CopyVec3(update->posWorld, xyzWorldOld);
    return FX_UPDATE_KEEP;
}

int FX_CollisionResponse(FxSystem* system, FxUpdateElem* update, const trace_t* trace, int msecUpdateBegin,
                         int msecUpdateEnd, float* xyzWorldOld)
{
    const FxElemDef* elemDef = FX_GetUpdateElemDef(update);
    const float* normal = trace->normal.xyz();
    for (int i = 0; i < 3; ++i)
        update->posWorld[i] = xyzWorldOld[i] + trace->fraction * (update->posWorld[i] - xyzWorldOld[i]);
    int msecImpact =
        msecUpdateBegin + (int)std::floor(trace->fraction * (float)(msecUpdateEnd - msecUpdateBegin));

    const FxEffectDef* impactDef = elemDef->effectOnImpact.handle;
    if ((elemDef->flags & FX_ELEM_DIE_ON_TOUCH) || msecImpact == update->msecElemEnd)
    {
        if (impactDef)
            FX_SpawnImpactEffect(system, update, impactDef, msecImpact, normal);
        return msecImpact;
    }

    // The prediction applied gravity for the whole step; the part after the impact is taken back.
    const float gravity = FX_FloatRangeAt(elemDef->gravity, update->randomSeed + FX_RAND_GRAVITY);
    update->elemBaseVel[2] += FX_GRAVITY_PER_MSEC * gravity * (float)(msecUpdateEnd - msecImpact);

    float velocity[3];
    FX_GetVelocityAtTime(elemDef, update->randomSeed, update->msecLifeSpan,
                         (float)(msecImpact - update->msecElemBegin), &update->orient, update->elemBaseVel,
                         velocity);
    const float reflection =
        FX_FloatRangeAt(elemDef->reflectionFactor, update->randomSeed + FX_RAND_REFLECTION_FACTOR);
    const float kept[3] = {reflection * velocity[0], reflection * velocity[1], reflection * velocity[2]};

    if (impactDef && FX_Dot(velocity, velocity) > FX_SLOW_SPEED_SQ)
        FX_SpawnImpactEffect(system, update, impactDef, msecImpact, normal);

    if (msecImpact == msecUpdateBegin)
    {
        // Every response moves the step on, so a step ends however often it hits.
        ++msecImpact;
        if (FX_Dot(kept, kept) <= FX_SLOW_SPEED_SQ && normal[2] > FX_FLOOR_NORMAL_Z)
        {
            update->atRestFraction = (int)FX_GetAtRestFraction(update, (float)msecImpact);
            return msecUpdateEnd;
        }
    }

    // The whole velocity becomes the reflected one while the graphs' velocities run on.
    const float along = 2.0f * FX_Dot(kept, normal);
    for (int i = 0; i < 3; ++i)
    {
        const float reflected = kept[i] - along * normal[i];
        update->elemBaseVel[i] += reflected - velocity[i];
    }
    FX_OrientationPosFromWorldPos(&update->orient, update->posWorld, update->elemOrigin);
    FX_CopyVec3(update->posWorld, xyzWorldOld);
    return msecImpact;
}

bool FX_TraceHitSomething(const trace_t* trace)
{
    return trace->startsolid || trace->allsolid || trace->fraction != 1.0f;
}

void FX_SpawnImpactEffect(FxSystem* system, const FxUpdateElem* update, const FxEffectDef* impactEffect,
                          int msecOnImpact, const float* normal)
{
    float axis[3][3];
    FX_CopyVec3(normal, axis[0]);
    Vec3Basis_RightHanded(axis[0], axis[1], axis[2]);
    const unsigned int handle =
        FX_SpawnEffect(system, impactEffect, msecOnImpact, update->posWorld, axis, FX_DOBJ_NONE, FX_BONE_NONE,
                       FX_BONE_NONE, update->effect->owner, FX_MARK_ENT_NONE, &orIdentity);
    if (handle)
        FX_DelRefToEffect(system->localClientNum, handle);
}

float FX_GetAtRestFraction(const FxUpdateElem* update, float msec)
{
    return std::ceil(255.0f * (msec - (float)update->msecElemBegin) / update->msecLifeSpan - 0.25f);
}
