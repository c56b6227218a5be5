// The per-frame aim-target list: offered entities sorted by distance, and its published copy.
#include "aim_assist/aim_target.h"

#include "anim/dobj.h"
#include "anim/xmodel_trace.h"
#include "bgame/bg_public.h"
#include "cgame/cg_local.h"
#include "cgame/cg_pmove.h"
#include "client/cl_input.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "effects/effects.h"
#include "game_script/scr_const.h"
#include "script/scr_stringlist.h"

#include <cstring>

namespace
{
// Region numbers compared with a trace's partGroup: a hit in either one counts as a headshot in
// AimTarget_PreviewHeadshot.
constexpr int HITLOC_HELMET = 1;
constexpr int HITLOC_HEAD = 2;
// The value of solid that marks an entity as a brush model. Only after this test is
// index.brushmodel read as a model number.
constexpr int SOLID_BMODEL = 0xFFFFFF;

// Sentients get a box from their highest bone and are traced to a bone. Everything else uses model
// bounds and is traced to the centre of its box.
bool IsSentient(const centity_s* cent)
{
    return cent->nextState.eType == ET_PLAYER || cent->nextState.eType == ET_ACTOR;
}
} // namespace

// One element only, so each localClientNum used as an index here must be 0.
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
    // Empties only the list being built. The published copy stays as it was until
    // AimTarget_UpdateClientTargets runs, so readers keep the last complete list while a new one
    // is gathered.
    atGlobArray[localClientNum].targetCount = 0;
}

void AimTarget_UpdateClientTargets(int localClientNum)
{
    AimTargetGlob* at = &atGlobArray[localClientNum];
    at->clientTargetCount = at->targetCount;
    // Copies just the used entries. Those past clientTargetCount keep old data, so a reader must
    // stop at the count.
    memcpy(at->clientTargets, at->targets, sizeof(AimTarget) * at->targetCount);
}

// Hands out a pointer into the global record, not a copy: the next AimTarget_UpdateClientTargets
// overwrites what it points to.
void AimTarget_GetClientTargetList(int localClientNum, const AimTarget** list, int* count)
{
    *list = atGlobArray[localClientNum].clientTargets;
    *count = atGlobArray[localClientNum].clientTargetCount;
}

// Decides whether the player may have targets at all. AimTarget_ProcessEntity asks this first, so
// in a refused state no entity reaches the list.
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
    // With both origins equal, dir stays zero instead of dividing by a zero length. The dot
    // product is then 0 and the entity is refused.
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
    // 90000 is 300 squared, which saves a square root. Nearer than that the gun may be off by
    // about 37 degrees (cosine 0.8), beyond it by about 8 degrees (cosine 0.99).
    if (distSqr < 90000.0f)
        return dot < -0.8f;
    return dot < -0.99f;
}

// Positive means a is nearer and belongs before b. AimTarget_AddTargetToList depends on this sign,
// so turning it round would sort the list farthest first.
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
    // Binary search over a list that is already sorted. With squared distances 100, 400, 400, 900
    // and a new 400, the search ends at index 3, after both equal entries.
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        if (AimTarget_CompareTargets(&at->targets[mid], target) >= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The list is full and nothing in it is farther than the new target, so the new one is
    // dropped.
    if (lo >= AIM_MAX_TARGETS)
        return;
    // Gives up the farthest entry to make room. Doing this before the memmove keeps the shifted
    // entries inside the array: with 64 entries and lo 63, the count becomes 63, nothing moves and
    // slot 63 is overwritten.
    if (at->targetCount == AIM_MAX_TARGETS)
        --at->targetCount;
    memmove(&at->targets[lo + 1], &at->targets[lo], sizeof(AimTarget) * (at->targetCount - lo));
    at->targets[lo] = *target;
    ++at->targetCount;
}

bool AimTarget_GetTagPos(int localClientNum, const centity_s* cent, unsigned int tagName, float* pos)
{
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return false;
    // A missing object is an ordinary false, but an object without the tag is a content error and
    // drops the game, so callers need not tell the two apart.
    if (!CG_DObjGetWorldTagPos(&cent->pose, obj, tagName, pos))
        Com_Error(ERR_DROP, "AimTarget_GetTagPos: Cannot find tag [%s] on entity\n",
                  SL_ConvertToString(tagName, SCRIPTINSTANCE_SERVER));
    return true;
}

// The box is relative to the entity's origin. The order of the tests matters: a sentient is
// settled first, then a brush model, then a vehicle with a loaded model, and what is left falls
// back to its animated object.
void AimTarget_GetTargetBounds(const centity_s* cent, float* mins, float* maxs)
{
    const entityState_s* es = &cent->nextState;
    if (IsSentient(cent))
    {
        // The width comes from the dvar and the height from the highest bone. With the default
        // radius of 10 and that bone 70 units above the origin, the box runs from (-10, -10, 0) to
        // (10, 10, 70).
        float r = aim_target_sentient_radius->current.value;
        float top[3];
        // Without its animated object the body has no height, and so no box on the screen.
        float height = AimTarget_GetTagPos(cent->pose.localClientNum, cent, scr_const.aim_highest_bone, top)
                           ? top[2] - cent->pose.origin[2]
                           : 0.0f;
        mins[0] = mins[1] = -r;
        mins[2] = 0.0f;
        maxs[0] = maxs[1] = r;
        maxs[2] = height;
        return;
    }
    if (es->solid == SOLID_BMODEL)
    {
        CM_ModelBounds(es->index.brushmodel, mins, maxs);
        return;
    }
    // The index comes from entity state, so its range is checked before it selects a model. A
    // vehicle that fails any part of the test goes on to the animated-object case below.
    if (es->eType == ET_VEHICLE && es->un3.vehicleXModel >= 0 && es->un3.vehicleXModel < CG_MAX_MODELS &&
        cgsArray[0].gameModels[es->un3.vehicleXModel])
    {
        XModelGetBounds(cgsArray[0].gameModels[es->un3.vehicleXModel], mins, maxs);
        return;
    }
    // A script mover with a plain model: the box of its models at the base pose; with no animated
    // object, an empty box that never projects onto the screen.
    mins[0] = mins[1] = mins[2] = 0.0f;
    maxs[0] = maxs[1] = maxs[2] = 0.0f;
    if (const DObj_s* obj = Com_GetClientDObj(es->number, cent->pose.localClientNum))
        DObjCalcBounds(obj, mins, maxs);
}

void AimTarget_GetTargetCenter(const centity_s* cent, float* center)
{
    float mins[3], maxs[3];
    AimTarget_GetTargetBounds(cent, mins, maxs);
    // The box is not turned by the entity's angles. Only its midpoint is added to the origin.
    for (int i = 0; i < 3; ++i)
        center[i] = cent->pose.origin[i] + 0.5f * (mins[i] + maxs[i]);
}

// Players need a valid client record with a model and must not be on the viewer's team. Actors
// must be on the axis team and carry the aim-assist flag. Any other entity needs just the flag.
// Whatever passes must also lie in the gun's view cone.
bool AimTarget_IsTargetValid(const cg_s* cg, const centity_s* cent)
{
    const entityState_s* es = &cent->nextState;
    bool flagged = (es->lerp.eFlags & EF_AIM_ASSIST) != 0;
    if (es->eType == ET_PLAYER)
    {
        // The bounds test has to come before clientinfo is indexed.
        if (es->clientNum < 0 ||
            es->clientNum >= (int)(sizeof(cg->bgs.clientinfo) / sizeof(cg->bgs.clientinfo[0])))
            return false;
        const clientInfo_t* ci = &cg->bgs.clientinfo[es->clientNum];
        if (!ci->infoValid || !ci->model[0])
            return false;
        int ownNum = cg->clientNum;
        bool ownKnown =
            ownNum >= 0 && ownNum < (int)(sizeof(cg->bgs.clientinfo) / sizeof(cg->bgs.clientinfo[0]));
        // Sharing TEAM_FREE does not make two players allies, so they remain targets for each
        // other. If the viewer's own number is out of range, the team test is skipped.
        if (ownKnown && ci->team == cg->bgs.clientinfo[ownNum].team && ci->team != TEAM_FREE)
            return false;
    }
    else if (es->eType == ET_ACTOR)
    {
        if (es->lerp.u.actor.actorNum < 0 || es->lerp.u.actor.actorNum >= CG_MAX_ACTOR_INFOS ||
            cg->bgs.actorinfo[es->lerp.u.actor.actorNum].team != TEAM_AXIS || !flagged)
            return false;
    }
    else if (!flagged)
    {
        return false;
    }
    return AimTarget_IsInViewCone(cg->predictedPlayerState.origin, cg->gunPitch, cg->gunYaw,
                                  cent->pose.origin);
}

bool AimTarget_IsTargetVisible(int localClientNum, const centity_s* cent, unsigned int visBone)
{
    const cg_s* cg = &cgArray[0];
    float end[3];
    if (visBone)
    {
        // A sentient without its animated object has nothing to see: it is not a target this frame.
        if (!AimTarget_GetTagPos(localClientNum, cent, visBone, end))
            return false;
    }
    else
    {
        AimTarget_GetTargetCenter(cent, end);
    }
    const float* start = cg->refdef.vieworg;
    const float zero[3] = {};
    trace_t trace;
    // Zero extents reduce the capsule to a line from the eye to the chosen point.
    CG_TraceCapsule(&trace, start, zero, zero, end, cg->predictedPlayerState.clientNum, 0x803003, nullptr, 0);
    // Visible when nothing stopped the line, or when what stopped it is the target itself.
    bool visible = trace.fraction == 1.0f || Trace_GetEntityHitId(&trace) == cent->nextState.number;
    // A brush model gets a second test: the point where the line stopped is checked against the
    // model at its current origin and angles, and any contents there count as seeing it.
    if (!visible && cent->nextState.solid == SOLID_BMODEL)
    {
        float hit[3];
        for (int i = 0; i < 3; ++i)
            hit[i] = start[i] + trace.fraction * (end[i] - start[i]);
        visible = CM_TransformedPointContents(hit, cent->nextState.index.brushmodel, cent->pose.origin,
                                              cent->pose.angles) != 0;
    }
    // A clear line is not enough. Effects between the eye and the point can still hide the target.
    return visible && FX_GetClientVisibility(localClientNum, start, end) > 0.0001f;
}

bool AimTarget_PreviewHeadshot(int localClientNum, const centity_s* cent)
{
    const cg_s* cg = &cgArray[0];
    // The pointer's offsets are added to the view angles, so the ray follows the pointer rather
    // than the screen centre. Without client state the offsets are zero.
    float pointerPitch = clients ? clients[0].wiimoteAimPitch : 0.0f;
    float pointerYaw = clients ? clients[0].wiimoteAimYaw : 0.0f;
    const float angles[3] = {AngleNormalize360(cg->refdefViewAngles[0] + pointerPitch),
                             AngleNormalize360(cg->refdefViewAngles[1] + pointerYaw), 0.0f};
    float forward[3];
    AngleVectors(angles, forward, nullptr, nullptr);
    const float* start = cg->refdef.vieworg;
    // The ray reaches 1000 units. A head farther away gives no headshot.
    const float end[3] = {start[0] + 1000.0f * forward[0], start[1] + 1000.0f * forward[1],
                          start[2] + 1000.0f * forward[2]};
    trace_t trace;
    CG_LocationalTrace(&trace, start, end, cg->predictedPlayerEntity.nextState.number, 0x280E833, false);
    return trace.hitType != TRACE_HITTYPE_NONE &&
           (trace.partGroup == HITLOC_HELMET || trace.partGroup == HITLOC_HEAD);
}

void AimTarget_CreateTarget(int localClientNum, const centity_s* cent, AimTarget* target)
{
    const cg_s* cg = &cgArray[0];
    target->entIndex = cent->nextState.number;
    const float* origin = cent->pose.origin;
    const float* player = cg->predictedPlayerState.origin;
    float d[3] = {origin[0] - player[0], origin[1] - player[1], origin[2] - player[2]};
    // Measured from the player's origin, not from the camera. This value alone decides the place
    // in the list.
    target->worldDistSqr = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    AimTarget_GetTargetBounds(cent, target->mins, target->maxs);
    target->velocity[0] = target->velocity[1] = target->velocity[2] = 0.0f;
    // Velocity needs two snapshots with time between them and otherwise stays zero.
    if (cg->snap && cg->nextSnap)
    {
        // Server times are in milliseconds. Snapshots 50 ms apart give 0.05, so a move of 5 units
        // becomes 100 units per second.
        float dt = (float)(cg->nextSnap->serverTime - cg->snap->serverTime) * 0.001f;
        if (dt > 0.0f)
        {
            float next[3], cur[3];
            BG_EvaluateTrajectory(&cent->nextState.lerp.pos, cg->nextSnap->serverTime, next);
            BG_EvaluateTrajectory(&cent->currentState.pos, cg->snap->serverTime, cur);
            for (int i = 0; i < 3; ++i)
                target->velocity[i] = (next[i] - cur[i]) / dt;
        }
    }
    target->isHeadshot = AimTarget_PreviewHeadshot(localClientNum, cent);
    AimTarget_AddTargetToList(localClientNum, target);
}

// Takes one offered entity through all tests and into the list. The state, team and cone tests
// come before the visibility test, so traces are spent only on entities that passed them.
void AimTarget_ProcessEntity(int localClientNum, const centity_s* cent)
{
    if (!cgArray)
        return;
    const cg_s* cg = &cgArray[0];
    if (!AimTarget_PlayerInValidState(&cg->predictedPlayerState))
        return;
    unsigned int visBone = IsSentient(cent) ? scr_const.aim_vis_bone : 0;
    if (!AimTarget_IsTargetValid(cg, cent) || !AimTarget_IsTargetVisible(localClientNum, cent, visBone))
        return;
    // Left uninitialised because AimTarget_CreateTarget fills in all its fields before adding it.
    AimTarget target;
    AimTarget_CreateTarget(localClientNum, cent, &target);
}
