// Screen targets: the world targets projected through the view into clip space, ordered by their
// distance from the aiming point, and the queries the assists choose their targets with.
#include "aim_assist/aim_assist.h"

#include "aim_assist/aim_target.h"
#include "bgame/bg_public.h"
#include "core/q_angles.h"
#include "game_script/scr_const.h"

#include "cgame/cg_ik.h"
#include "cgame/cg_local.h"
#include "client/cl_input.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "platform/gpad.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
// The aiming point follows the pointer of local client 0 when its controller is a pointing remote.
bool PointerInUse()
{
    // The check on clients lets callers read clients[0] without testing it again.
    return AimAssist_IsPointerDevice(0) && clients;
}

// Treats p as a point with an implied fourth component of 1, which is why row[3] is added
// unscaled.
float Row(const float* row, const float* p)
{
    return row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + row[3];
}
} // namespace

// Both factors are relative to a base view. With cg_fov at 65, 0.75 * tan(32.5 degrees) is about
// 0.4778, so a tanHalfFovY of that size makes both of them 1. Zooming in lowers tanHalfFovY, which
// shrinks fovTurnRateScale and raises fovScaleInv.
void AimAssist_FovScale(AimAssistGlobals* g, float tanHalfFovY)
{
    g->fovTurnRateScale = tanHalfFovY / 0.47780272f;
    const dvar_s* fov = Dvar_FindVar("cg_fov");
    float degrees = fov ? fov->current.value : 65.0f; // the base view before the client game registers it
    g->fovScaleInv = 0.75f * tanf(0.5f * degrees * (std::numbers::pi_v<float> / 180.0f)) / tanHalfFovY;
}

// Reads viewOrigin and viewAxis from g, so both must be up to date before the call.
void AimAssist_CreateScreenMatrix(AimAssistGlobals* g, float tanHalfFovX, float tanHalfFovY)
{
    float view[4][4], proj[4][4], viewProj[4][4];
    MatrixForViewer(view, g->viewOrigin, g->viewAxis);
    InfinitePerspectiveMatrix(proj, tanHalfFovX, tanHalfFovY, 1.0f);
    MatrixMultiply44(view, proj, viewProj);
    // Stored transposed so that each clip component is one row dotted with the point, as Row does
    // it. The inverse is that of the transposed matrix.
    MatrixTranspose44(viewProj, g->screenMtx);
    MatrixInverse44(g->screenMtx, g->invScreenMtx);
}

bool AimAssist_XfmWorldPointToClipSpace(const AimAssistGlobals* g, const float* p, float* clip)
{
    float w = Row(g->screenMtx[3], p);
    // A point level with the eye or behind it has no usable projection, since dividing by w would
    // mirror it or divide by zero. clip is left unwritten then.
    if (w <= 0.0f)
        return false;
    clip[0] = Row(g->screenMtx[0], p) / w;
    clip[1] = -(Row(g->screenMtx[1], p) / w);
    clip[2] = Row(g->screenMtx[2], p) / w;
    return true;
}

// Projects the eight corners of the entity's box and returns the clip-space box around them. On
// false, clip may hold partial or unclamped values and must not be used.
bool AimAssist_ConvertToClipBounds(const AimAssistGlobals* g, const float (*bounds)[3],
                                   const float (*entMtx)[3], float (*clip)[3])
{
    ClearBounds(clip[0], clip[1]);
    for (int i = 0; i < 8; ++i)
    {
        // Each bit of i picks min or max for one axis: i = 5, binary 101, gives max x, min y and
        // max z.
        const float corner[3] = {bounds[i & 1][0], bounds[(i >> 1) & 1][1], bounds[(i >> 2) & 1][2]};
        float world[3], projected[3];
        MatrixTransformVector43(corner, entMtx, world);
        // Corners behind the eye are skipped, so a box that straddles the eye plane is bounded by
        // its visible corners alone.
        if (AimAssist_XfmWorldPointToClipSpace(g, world, projected))
            AddPointToBounds(projected, clip[0], clip[1]);
    }
    // Also catches the case where no corner projected, because the cleared bounds are still inside
    // out. A box with no extent on some axis is rejected too.
    for (int axis = 0; axis < 3; ++axis)
        if (clip[0][axis] >= clip[1][axis])
            return false;
    if (clip[0][0] > 1.0f || clip[0][1] > 1.0f || clip[0][2] > 1.0f)
        return false;
    // Depth runs from 0 to 1 where x and y run from -1 to 1, hence the different lower limit.
    if (clip[1][0] < -1.0f || clip[1][1] < -1.0f || clip[1][2] < 0.0f)
        return false;
    // Clamping moves the centre of a box that is partly off screen: x from -1.4 to -0.2 becomes -1
    // to -0.2, with its centre at -0.6 instead of -0.8. The crosshair distance is later measured
    // from that clamped centre.
    for (int c = 0; c < 2; ++c)
    {
        clip[c][0] = std::fmin(std::fmax(clip[c][0], -1.0f), 1.0f);
        clip[c][1] = std::fmin(std::fmax(clip[c][1], -1.0f), 1.0f);
        clip[c][2] = std::fmin(std::fmax(clip[c][2], 0.0f), 1.0f);
    }
    return true;
}

float AimAssist_GetCrosshairDistSqr(const float* clipMins, const float* clipMaxs)
{
    float x = 0.5f * (clipMins[0] + clipMaxs[0]);
    float y = 0.5f * (clipMins[1] + clipMaxs[1]);
    if (PointerInUse())
    {
        x += clients[0].wiimoteAimX;
        y += clients[0].wiimoteAimY;
    }
    return x * x + y * y;
}

bool AimAssist_DoBoundsIntersectCenterBox(const float* clipMins, const float* clipMaxs, float w, float h)
{
    float ox = 0.0f, oy = 0.0f;
    // Fully aimed down the sight the box sits at the centre, where the sight is.
    if (PointerInUse() && !(cgArray && cgArray[0].predictedPlayerState.fWeaponPosFrac == 1.0f))
    {
        ox = -clients[0].wiimoteAimX;
        oy = clients[0].wiimoteAimY;
    }
    // w and h are half sizes, and touching edges count. With ox at 0 and w at 0.2, a target
    // spanning x from 0.15 to 0.3 overlaps although its centre lies outside.
    return clipMins[0] <= ox + w && clipMaxs[0] >= ox - w && clipMins[1] <= oy + h && clipMaxs[1] >= oy - h;
}

// Positive means a goes ahead of b, which is the reverse of the usual qsort sign.
int AimAssist_CompareTargets(const AimScreenTarget* a, const AimScreenTarget* b)
{
    if (a->crosshairDistSqr < b->crosshairDistSqr)
        return 1;
    if (a->crosshairDistSqr > b->crosshairDistSqr)
        return -1;
    return 0;
}

// Keeps screenTargets sorted with the smallest crosshair distance first, which the searches below
// depend on.
void AimAssist_AddToTargetList(AimAssistGlobals* g, const AimScreenTarget* target)
{
    int lo = 0, hi = g->screenTargetCount;
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        // Equal entries send the search to the right, so ties keep their order of arrival. Adding
        // 0.04 to 0.01, 0.04, 0.04, 0.09 tests index 2, then 3, and inserts at 3.
        if (AimAssist_CompareTargets(&g->screenTargets[mid], target) >= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The list is full and each entry is at least as close to the aiming point, so the new target
    // is dropped.
    if (lo >= AIM_MAX_SCREEN_TARGETS)
        return;
    // Gives up the last, farthest entry so that the move below stays inside the array.
    if (g->screenTargetCount == AIM_MAX_SCREEN_TARGETS)
        --g->screenTargetCount;
    memmove(&g->screenTargets[lo + 1], &g->screenTargets[lo],
            sizeof(AimScreenTarget) * (g->screenTargetCount - lo));
    g->screenTargets[lo] = *target;
    ++g->screenTargetCount;
}

// The first match wins, and the list order makes that the one closest to the aiming point, not the
// nearest in the world. The pointer refers into screenTargets, which the next update refills, so
// keep entIndex across updates instead.
const AimScreenTarget* AimAssist_GetBestTarget(const AimAssistGlobals* g, float range, float regionWidth,
                                               float regionHeight)
{
    if (!wii_aimassist_enabled->current.enabled)
        return nullptr;
    for (int i = 0; i < g->screenTargetCount; ++i)
    {
        const AimScreenTarget* t = &g->screenTargets[i];
        if (t->distSqr <= range * range &&
            AimAssist_DoBoundsIntersectCenterBox(t->clipMins, t->clipMaxs, regionWidth, regionHeight))
            return t;
    }
    return nullptr;
}

const AimScreenTarget* AimAssist_GetTargetFromEntity(const AimAssistGlobals* g, int entNum)
{
    if (entNum == AIM_NO_ENTITY)
        return nullptr;
    for (int i = 0; i < g->screenTargetCount; ++i)
        if (g->screenTargets[i].entIndex == entNum)
            return &g->screenTargets[i];
    return nullptr;
}

// Staying with the previous target while it still qualifies stops the choice from flipping between
// two targets at similar crosshair distances.
const AimScreenTarget* AimAssist_GetPrevOrBestTarget(const AimAssistGlobals* g, float range,
                                                     float regionWidth, float regionHeight, int prevEnt)
{
    const AimScreenTarget* prev = AimAssist_GetTargetFromEntity(g, prevEnt);
    if (prev && prev->distSqr < range * range &&
        AimAssist_DoBoundsIntersectCenterBox(prev->clipMins, prev->clipMaxs, regionWidth, regionHeight))
        return prev;
    return AimAssist_GetBestTarget(g, range, regionWidth, regionHeight);
}

// Actors are aimed at by a bone, and that lookup can fail. Everything else uses the middle of its
// bounds: mins z 0 and maxs z 70 aim 35 above the origin.
bool AimAssist_CalcAimPos(int localClientNum, const centity_s* cent, const AimTarget* target, float* pos)
{
    if (cent->nextState.eType == ET_ACTOR)
        return AimTarget_GetTagPos(localClientNum, cent, scr_const.aim_bone, pos);
    for (int i = 0; i < 3; ++i)
        pos[i] = cent->pose.origin[i] + 0.5f * (target->mins[i] + target->maxs[i]);
    return true;
}

// Rebuilds the list from nothing, so targets found earlier survive only if they project into the
// view again.
void AimAssist_UpdateScreenTargets(int localClientNum, const float* viewOrigin, const float* viewAngles,
                                   float tanHalfFovX, float tanHalfFovY)
{
    AimAssistGlobals* g = &aaGlobArray[localClientNum];
    if (!g->initialized)
        return;
    for (int i = 0; i < 3; ++i)
    {
        g->viewOrigin[i] = viewOrigin[i];
        g->viewAngles[i] = viewAngles[i];
    }
    // The axis has to be ready before the screen matrix is built, and the matrix before any target
    // is projected.
    AnglesToAxis(g->viewAngles, g->viewAxis);
    AimAssist_FovScale(g, tanHalfFovY);
    AimAssist_CreateScreenMatrix(g, tanHalfFovX, tanHalfFovY);
    g->screenTargetCount = 0;

    const AimTarget* targets;
    int count;
    AimTarget_GetClientTargetList(localClientNum, &targets, &count);
    for (int t = 0; t < count; ++t)
    {
        const AimTarget* target = &targets[t];
        const centity_s* cent = CG_EntityByNumber(localClientNum, target->entIndex);
        if (!cent || !cent->nextValid)
            continue;
        // Three rows of rotation followed by the origin, the layout used to carry box corners into
        // the world.
        float entMtx[4][3];
        AnglesToAxis(cent->pose.angles, entMtx);
        entMtx[3][0] = cent->pose.origin[0];
        entMtx[3][1] = cent->pose.origin[1];
        entMtx[3][2] = cent->pose.origin[2];
        const float bounds[2][3] = {{target->mins[0], target->mins[1], target->mins[2]},
                                    {target->maxs[0], target->maxs[1], target->maxs[2]}};
        float clip[2][3];
        if (!AimAssist_ConvertToClipBounds(g, bounds, entMtx, clip))
            continue;
        AimScreenTarget screen = {};
        screen.entIndex = target->entIndex;
        for (int i = 0; i < 2; ++i)
        {
            screen.clipMins[i] = clip[0][i];
            screen.clipMaxs[i] = clip[1][i];
        }
        for (int i = 0; i < 3; ++i)
            screen.velocity[i] = target->velocity[i];
        // A target without an aim position is left out entirely, so each listed entry has a valid
        // aimPos.
        if (!AimAssist_CalcAimPos(localClientNum, cent, target, screen.aimPos))
            continue;
        screen.distSqr = target->worldDistSqr;
        // Needs clipMins and clipMaxs filled in above, and must be set before the insertion, which
        // sorts by it.
        screen.crosshairDistSqr = AimAssist_GetCrosshairDistSqr(screen.clipMins, screen.clipMaxs);
        screen.isHeadshot = target->isHeadshot;
        AimAssist_AddToTargetList(g, &screen);
    }
}
