// The per-frame aim-target list: offered entities sorted by distance, and its published copy.
#include "aim_assist/aim_target.h"

#include "bgame/bg_public.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"

#include <cstring>

AimTargetGlob atGlobArray[1];
const dvar_s* aim_target_sentient_radius;

void AimTarget_RegisterDvars()
{
    aim_target_sentient_radius =
        Dvar_RegisterFloat("aim_target_sentient_radius", 10.0f, 0.0f, 128.0f, 0x80,
                           "The radius used to calculate target bounds for a sentient(actor or player)");
}

void AimTarget_Init(int localClientNum)
{
    memset(&atGlobArray[localClientNum], 0, sizeof(atGlobArray[localClientNum]));
    AimTarget_RegisterDvars();
}

void AimTarget_ClearTargetList(int localClientNum)
{
    atGlobArray[localClientNum].targetCount = 0;
}

void AimTarget_UpdateClientTargets(int localClientNum)
{
    AimTargetGlob* at = &atGlobArray[localClientNum];
    at->clientTargetCount = at->targetCount;
    memcpy(at->clientTargets, at->targets, sizeof(AimTarget) * at->targetCount);
}

void AimTarget_GetClientTargetList(int localClientNum, const AimTarget** list, int* count)
{
    *list = atGlobArray[localClientNum].clientTargets;
    *count = atGlobArray[localClientNum].clientTargetCount;
}

bool AimTarget_PlayerInValidState(const playerState_s* ps)
{
    if (ps->otherFlags & 0x2)
        return false; // following another player
    if (ps->pm_type >= PM_NOCLIP && ps->pm_type <= 5)
        return false;
    return ps->pm_type != PM_DEAD && ps->pm_type != PM_DEAD_LINKED;
}

bool AimTarget_IsInViewCone(const float* playerOrigin, float gunPitch, float gunYaw, const float* entOrigin)
{
    float v[3] = {playerOrigin[0] - entOrigin[0], playerOrigin[1] - entOrigin[1],
                  playerOrigin[2] - entOrigin[2]};
    float distSqr = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    float dir[3] = {};
    if (distSqr > 0.0f)
        Vec3NormalizeTo(v, dir);
    const float angles[3] = {gunPitch, gunYaw, 0.0f};
    float forward[3];
    AngleVectors(angles, forward, nullptr, nullptr);
    // v points from the entity back to the player, so a gun aimed at it gives -1.
    float dot = forward[0] * dir[0] + forward[1] * dir[1] + forward[2] * dir[2];
    if (distSqr < 90000.0f)
        return dot < -0.8f;
    return dot < -0.99f;
}

int AimTarget_CompareTargets(const AimTarget* a, const AimTarget* b)
{
    if (a->worldDistSqr < b->worldDistSqr)
        return 1;
    if (a->worldDistSqr > b->worldDistSqr)
        return -1;
    return 0;
}

void AimTarget_AddTargetToList(int localClientNum, const AimTarget* target)
{
    AimTargetGlob* at = &atGlobArray[localClientNum];
    // The first entry farther than the new one: equal distances keep the order they came in.
    int lo = 0, hi = at->targetCount;
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        if (AimTarget_CompareTargets(&at->targets[mid], target) >= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= AIM_MAX_TARGETS)
        return;
    if (at->targetCount == AIM_MAX_TARGETS)
        --at->targetCount;
    memmove(&at->targets[lo + 1], &at->targets[lo], sizeof(AimTarget) * (at->targetCount - lo));
    at->targets[lo] = *target;
    ++at->targetCount;
}
