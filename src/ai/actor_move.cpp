// The actor's per-frame move step: the animation mode's wish delta and physics type, turning, the physics
// step along a path with dodging, away from a close body or by plain deltas, unsticking, the prone blend,
// pile-ups of actors waiting behind each other, and one-step prediction for scripts.
#include "ai/actor_move.h"

#include "ai/actor_animscript.h"
#include "ai/actor_goal.h"
#include "ai/actor_orientation.h"
#include "ai/actor_physics.h"
#include "ai/actor_team_move.h"
#include "ai/ai_actor.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/path.h"
#include "ai/path_graph.h"
#include "anim/xanim_delta.h"
#include "bgame/bg_actor_prone.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game/g_animscripted.h"
#include "game/g_client.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_link.h"
#include "game/g_scr_entry.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int AI_PHYS_DEFAULT_MASK = 0x2820011;
constexpr int AI_PHYS_DEFAULT_MSEC = 50;
// Actor_Unstick collects nodes within this horizontal radius and the half height below, at most
// UNSTICK_MAX_NODES of them, and picks the nearest by 3D distance.
constexpr float UNSTICK_RADIUS = 384.0f;
constexpr float UNSTICK_HALF_HEIGHT = 128.0f;
constexpr int UNSTICK_MAX_NODES = 64;
constexpr float UNSTICK_STEP = 8.0f;
constexpr float UNSTICK_LOWER_BELOW = 18.0f;
// A floor for the path's lookahead amount after a failed path step: 20 becomes 64, while 100 stays
// 100.
constexpr float FAILED_STEP_LOOKAHEAD_AMOUNT = 64.0f;
constexpr int PILEUP_UNTHOUGHT_MS = 66;

void ClearDodgeFlags(gentity_s* ent)
{
    ent->flags &= ~(FL_DODGE_LEFT | FL_DODGE_RIGHT);
}

float HorizontalLength(const float* v)
{
    return sqrtf(v[0] * v[0] + v[1] * v[1]);
}

// The state that Actor_Physics works on in place and that a second attempt in the same frame must
// start from again. The origin is not kept here because the entity still holds the position before
// the step.
struct SavedPhysicsInputs
{
    float vVelocity[3];
    uint16_t groundEntNum;
    int bHasGroundPlane;
    float groundplaneSlope;
    int iFootstepTimer;
};

SavedPhysicsInputs SavePhysicsInputs(const actor_physics_t& p)
{
    SavedPhysicsInputs s;
    for (int i = 0; i < 3; ++i)
        s.vVelocity[i] = p.vVelocity[i];
    s.groundEntNum = p.groundEntNum;
    s.bHasGroundPlane = p.bHasGroundPlane;
    s.groundplaneSlope = p.groundplaneSlope;
    s.iFootstepTimer = p.iFootstepTimer;
    return s;
}

// Rewinds the step without touching the hit results or the wish delta, so a dodge chosen from the
// last hit survives the rewind. This relies on ent->r.currentOrigin still being the old position;
// Actor_DoMove writes it only at its end.
void RestorePhysicsInputs(actor_physics_t& p, const SavedPhysicsInputs& s, const gentity_s* ent)
{
    for (int i = 0; i < 3; ++i)
    {
        p.vVelocity[i] = s.vVelocity[i];
        p.vOrigin[i] = ent->r.currentOrigin[i];
    }
    p.groundEntNum = s.groundEntNum;
    p.bHasGroundPlane = s.bHasGroundPlane;
    p.groundplaneSlope = s.groundplaneSlope;
    p.iFootstepTimer = s.iFootstepTimer;
}

bool IsSentientEntity(int entnum)
{
    // The ENTITYNUM_NONE test has to come first, as it keeps that value from being used as an
    // index into g_entities.
    return entnum != ENTITYNUM_NONE && g_entities[entnum].sentient != nullptr;
}

// A failed plain or move-away step: the body is nudged vertically toward the nearest node.
void Actor_Unstick(actor_s* self)
{
    actor_physics_t& p = self->Physics;
    const float* origin = self->ent->r.currentOrigin;
    pathsort_t nodes[UNSTICK_MAX_NODES];
    // The search is centred on where the failed step left the body, not on the entity's old
    // origin.
    const int count =
        Path_NodesInCylinder(p.vOrigin, UNSTICK_RADIUS, UNSTICK_HALF_HEIGHT, nodes, UNSTICK_MAX_NODES, -1);
    const pathnode_t* best = nullptr;
    float bestDistSq = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float* o = nodes[i].node->constant.vOrigin;
        const float d[3] = {o[0] - p.vOrigin[0], o[1] - p.vOrigin[1], o[2] - p.vOrigin[2]};
        const float distSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!best || distSq < bestDistSq)
        {
            best = nodes[i].node;
            bestDistSq = distSq;
        }
    }
    // With no node in reach, p.vOrigin stays as the failed step left it, and Actor_DoMove still
    // copies it to the entity.
    if (!best)
        return;
    // The horizontal part of the failed step is dropped: the body goes back to the entity's origin
    // and only its height changes.
    for (int i = 0; i < 3; ++i)
        p.vOrigin[i] = origin[i];
    p.vOrigin[2] += Actor_UnstickHeightChange(origin[2], best->constant.vOrigin[2]);
    p.vVelocity[2] = 0.0f;
}
} // namespace

// The rise is limited to 8 units a step and lands exactly on the node's height when closer: 5
// above gives 5, 30 above gives 8. Going down has a dead zone of 18 units: a node 10 or 18 below
// gives 0, one 40 below gives -8. A body somewhat above its node is therefore left where it is.
float Actor_UnstickHeightChange(float bodyZ, float nodeZ)
{
    const float dz = nodeZ - bodyZ;
    if (dz > 0.0f)
        return dz < UNSTICK_STEP ? dz : UNSTICK_STEP;
    if (dz < -UNSTICK_LOWER_BELOW)
        return -UNSTICK_STEP;
    return 0.0f;
}

void Actor_InitMove(actor_s* self)
{
    actor_physics_t& p = self->Physics;
    // Everything not set below starts at zero, including the velocity and the wish delta, so the
    // defaults must follow this call.
    std::memset(&p, 0, sizeof(p));
    gentity_s* ent = self->ent;
    p.iEntNum = ent->s.number;
    // Means that no physics type is chosen yet. Actor_UpdateAnglesAndDelta picks one for the modes
    // that move, and Actor_DoMove puts this value back once the step is done.
    p.ePhysicsType = AIPHYS_BAD;
    p.iMsec = AI_PHYS_DEFAULT_MSEC;
    p.bIsAlive = 1;
    p.iTraceMask = AI_PHYS_DEFAULT_MASK;
    p.iHitEntnum = ENTITYNUM_NONE;
    p.groundEntNum = ENTITYNUM_WORLD;
    for (int i = 0; i < 3; ++i)
    {
        p.vMins[i] = ent->r.mins[i];
        p.vMaxs[i] = ent->r.maxs[i];
    }
    // The cache is chosen by the actor's slot, so self must be an element of g_actors.
    p.proximity_data = Actor_ResetProximityCache(static_cast<int>(self - g_actors));
}

void Actor_GetAnimDeltas(actor_s* self, float* rotation, float* translation)
{
    DObj_s* obj = Com_GetServerDObj(self->ent->s.number);
    if (obj)
    {
        XAnimCalcDelta(obj, 0, rotation, translation, self->bUseGoalWeight);
    }
    else
    {
        // No model: no root motion.
        rotation[0] = 0.0f;
        rotation[1] = 1.0f;
        translation[0] = translation[1] = translation[2] = 0.0f;
    }
    if (ai_debugAnimDeltas->current.integer == self->ent->s.number)
        Com_Printf(CON_CHANNEL_AI, "deltas = %g %g %g\n", translation[0], translation[1], translation[2]);
}

namespace
{
// The yaw of an animation rotation; a rotation of no length turns nothing.
float DeltaYaw(const float* rotation)
{
    if (rotation[0] == 0.0f && rotation[1] == 0.0f)
        return 0.0f;
    return RotationToYaw(rotation);
}
} // namespace

// Prepares the frame for Actor_DoMove by filling in vWishDelta and ePhysicsType, then turns the
// actor. It must run first, since Actor_DoMove consumes both values and rotates relative deltas by
// fDesiredBodyYaw.
void Actor_UpdateAnglesAndDelta(actor_s* self)
{
    gentity_s* ent = self->ent;
    actor_physics_t& p = self->Physics;
    // An end time of 0 means the path does not expire. While code drives the movement an elapsed
    // end time is ignored, and it takes effect on the first update in another mode.
    if (self->eAnimMode != AI_ANIM_MOVE_CODE && self->Path.iPathEndTime &&
        self->Path.iPathEndTime <= level.time)
    {
        Actor_ClearPath(self);
        self->Path.iPathEndTime = 0;
    }

    float rotation[2];
    float translation[3];
    float yawChange = 0.0f;
    // Vertical root motion is discarded here; the modes that need it, without clipping or without
    // gravity, use fullDeltas.
    auto horizontalDeltas = [&](aiphys_t type)
    {
        Actor_GetAnimDeltas(self, rotation, translation);
        p.vWishDelta[0] = translation[0];
        p.vWishDelta[1] = translation[1];
        p.vWishDelta[2] = 0.0f;
        p.ePhysicsType = type;
    };
    auto fullDeltas = [&](aiphys_t type)
    {
        Actor_GetAnimDeltas(self, rotation, translation);
        for (int i = 0; i < 3; ++i)
            p.vWishDelta[i] = translation[i];
        p.ePhysicsType = type;
    };
    auto zeroWish = [&]() { p.vWishDelta[0] = p.vWishDelta[1] = p.vWishDelta[2] = 0.0f; };

    switch (self->eAnimMode)
    {
    case AI_ANIM_MOVE_CODE:
        if (self->moveMode && Path_Exists(&self->Path) && !self->pCloseEnt.isDefined())
        {
            Actor_GetAnimDeltas(self, rotation, translation);
            p.ePhysicsType = AIPHYS_NORMAL_ABSOLUTE;
            // The animation supplies only a distance here, not a direction: a translation of (3,
            // 4, 1) is passed on as 5.
            Path_UpdateMovementDelta(self, HorizontalLength(translation));
            Actor_PathEndActions(self);
        }
        else
        {
            // A standing actor that still has a path keeps its lookahead current, although its
            // wish delta is zero.
            if (Path_Exists(&self->Path))
            {
                Path_UpdateLookahead(&self->Path, ent->r.currentOrigin,
                                     Actor_IsDodgeEntity(self, p.iHitEntnum), false, true);
                Actor_AddStationaryMoveHistory(self);
            }
            p.ePhysicsType = AIPHYS_NORMAL_ABSOLUTE;
            zeroWish();
        }
        break;
    case AI_ANIM_USE_POS_DELTAS:
        horizontalDeltas(AIPHYS_NORMAL_RELATIVE);
        break;
    // Only the rotation is used in this mode; the translation is read and then dropped.
    case AI_ANIM_USE_ANGLE_DELTAS:
        Actor_GetAnimDeltas(self, rotation, translation);
        zeroWish();
        p.ePhysicsType = AIPHYS_NORMAL_ABSOLUTE;
        yawChange = DeltaYaw(rotation);
        break;
    case AI_ANIM_USE_BOTH_DELTAS:
        horizontalDeltas(AIPHYS_NORMAL_RELATIVE);
        yawChange = DeltaYaw(rotation);
        break;
    case AI_ANIM_USE_BOTH_DELTAS_NOCLIP:
        fullDeltas(AIPHYS_NOCLIP);
        yawChange = DeltaYaw(rotation);
        break;
    case AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY:
        fullDeltas(AIPHYS_NOGRAVITY);
        yawChange = DeltaYaw(rotation);
        break;
    case AI_ANIM_USE_BOTH_DELTAS_ZONLY_PHYSICS:
        horizontalDeltas(AIPHYS_ZONLY_PHYSICS_RELATIVE);
        yawChange = DeltaYaw(rotation);
        break;
    case AI_ANIM_POINT_RELATIVE:
        // The scripted placement moves and turns the entity; no turning code runs.
        if (!ent->tagInfo)
            G_Animscripted_Think(ent);
        // The desired angles are taken after the placement has run, so they match where it left
        // the entity. An entity with tagInfo skips the placement and keeps the angles it already
        // has.
        Actor_SetDesiredAngles(&self->CodeOrient, ent->r.currentAngles[PITCH], ent->r.currentAngles[YAW]);
        p.vVelocity[0] = p.vVelocity[1] = p.vVelocity[2] = 0.0f;
        zeroWish();
        p.ePhysicsType = AIPHYS_ZONLY_PHYSICS_RELATIVE;
        return;
    // Wish delta and physics type keep their earlier values here, but the turning code below still
    // runs.
    case AI_ANIM_UNKNOWN:
    case AI_ANIM_NOPHYSICS:
    default:
        break;
    }

    if (ai_debugAnimDeltas->current.integer == ent->s.number)
        Com_Printf(CON_CHANNEL_AI, "yawChange = %g\n", yawChange);
    if (yawChange != 0.0f)
        Actor_ChangeAngles(self, 0.0f, yawChange);
    Actor_DecideOrientation(self);
    Actor_UpdateBodyAngle(self);
    Actor_UpdateLookAngles(self);
}

// Decides whether a blocker is walked around. A sentient counts only while the team-move dodge
// time lies in the future, and an FL_OBSTACLE entity does not count. Anything else counts if the
// path is newer than the entity's disconnect time: a path time of 2000 passes against 1500 but not
// against 2500.
bool Actor_IsDodgeEntity(actor_s* self, int entnum)
{
    const gentity_s* ent = &g_entities[entnum];
    if (ent->sentient)
        return self->iTeamMoveDodgeTime > level.time;
    if (ent->flags & FL_OBSTACLE)
        return false;
    return self->Path.iPathTime > ent->iDisconnectTime;
}

// Takes one physics step and, when it hits something that can be dodged, retries up to twice with
// a sidestep. False tells Actor_DoMove to force the move. On true, p.iHitEntnum is also a result:
// a sentient's number left in it makes Actor_UpdateOriginAndAngles call Actor_TeamMoveBlocked, so
// several branches rewrite it on purpose.
bool Actor_PhysicsAndDodge(actor_s* self)
{
    gentity_s* ent = self->ent;
    actor_physics_t& p = self->Physics;
    // Must be taken before the first Actor_Physics call, which changes these fields.
    const SavedPhysicsInputs saved = SavePhysicsInputs(p);
    for (int i = 0; i < 3; ++i)
        p.vOrigin[i] = ent->r.currentOrigin[i];
    if (!Actor_Physics(&p))
    {
        ClearDodgeFlags(ent);
        return false;
    }
    if (p.iHitEntnum == ENTITYNUM_NONE)
    {
        ClearDodgeFlags(ent);
        return true;
    }

    // Each retry overwrites p.iHitEntnum, so the original blocker is remembered for the decisions
    // below.
    const int firstHit = p.iHitEntnum;
    int newFlags = 0;
    path_t& path = self->Path;
    // At least two path points are required because the side test reads the one at wPathLen - 2.
    if (!p.bStuck && Actor_IsDodgeEntity(self, p.iHitEntnum) && Path_IsTrimmed(&path) && path.wPathLen >= 2)
    {
        float length = HorizontalLength(p.vWishDelta);
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            // Each attempt asks for a shorter sidestep: a wish of 10 units gives 7.5, then 5.625.
            length *= 0.75f;
            Vec2Normalize(p.vHitNormal);
            const float d[2] = {path.vCurrPoint[0] - p.vHitOrigin[0], path.vCurrPoint[1] - p.vHitOrigin[1]};
            const float* s = path.pts[path.wPathLen - 2].fDir2D;
            // The sign of a 2D cross product picks the side. With a segment direction of (1, 0),
            // an offset d of (0, -3) gives 0 >= -3 and dodges right, while (0, 3) gives 0 >= 3 and
            // dodges left. A tie goes right.
            const bool dodgeRight = d[0] * s[1] >= d[1] * s[0];
            newFlags = Actor_Physics_GetLeftOrRightDodge(self, dodgeRight, length);
            RestorePhysicsInputs(p, saved, ent);
            if (!Actor_Physics(&p))
            {
                ClearDodgeFlags(ent);
                return false;
            }
            // A second attempt makes sense only if the first was not stuck and ran into something
            // that can itself be dodged; its side is then worked out from that new hit.
            if (p.bStuck || p.iHitEntnum == ENTITYNUM_NONE || !Actor_IsDodgeEntity(self, p.iHitEntnum))
                break;
        }
    }

    const int oldFlags = ent->flags & (FL_DODGE_LEFT | FL_DODGE_RIGHT);
    // Starting or ending a dodge does not count as a switch; both the old and the new side must be
    // set and differ.
    bool failsafe = oldFlags && newFlags && newFlags != oldFlags; // the dodge switched sides
    ent->flags = (ent->flags & ~(FL_DODGE_LEFT | FL_DODGE_RIGHT)) | newFlags;

    // The retry got past, yet the first blocker is reported, so a sentient that was dodged still
    // reaches the team-move handling.
    if (p.iHitEntnum == ENTITYNUM_NONE)
    {
        p.iHitEntnum = firstHit;
        return true;
    }

    float wishDir[2] = {p.vWishDelta[0], p.vWishDelta[1]};
    const float wishLength = Vec2Normalize(wishDir);
    // Progress is measured along the wish direction, so sliding sideways earns nothing. With a
    // wish length of 8, gaining less than 2 units triggers the failsafe.
    const float advanced = (p.vOrigin[0] - ent->r.currentOrigin[0]) * wishDir[0] +
                           (p.vOrigin[1] - ent->r.currentOrigin[1]) * wishDir[1];
    if (Path_FailedLookahead(&path) || advanced < 0.25f * wishLength)
        failsafe = true;

    const bool firstIsSentient = IsSentientEntity(firstHit);
    // No sentient is involved, so waiting for the blocker is pointless: a poor step recomputes the
    // path instead. An unchanged point count is treated as no new path, and the step fails.
    if (!firstIsSentient && !IsSentientEntity(p.iHitEntnum))
    {
        if (!failsafe)
        {
            p.iHitEntnum = firstHit;
            return true;
        }
        const int16_t oldLength = path.wPathLen;
        Actor_RecalcPath(self);
        if (path.wPathLen == oldLength)
            return false;
        p.iHitEntnum = firstHit;
        return true;
    }

    path.wDodgeEntity = static_cast<int16_t>(firstIsSentient ? firstHit : p.iHitEntnum);
    if (path.wDodgeCount == 0)
        path.wDodgeCount = -1;
    // The dodge goes well enough, so the hit is cleared and the caller does not treat the actor as
    // blocked. With the failsafe set, the sentient's number stays and the caller does.
    if (!failsafe)
    {
        p.iHitEntnum = ENTITYNUM_NONE;
        return true;
    }
    if (firstIsSentient)
        p.iHitEntnum = firstHit;
    return true;
}

// Carries out the wish delta and is the place where the entity's origin changes. A path step that
// fails is forced through, any other failure goes to Actor_Unstick, so every call ends with a
// position written back.
void Actor_DoMove(actor_s* self)
{
    gentity_s* ent = self->ent;
    actor_physics_t& p = self->Physics;
    const uint16_t oldGround = p.groundEntNum;

    // Animation deltas are relative to the body, x forward and y to the left, and are turned into
    // world space here. At a yaw of 90 a delta of (2, 1) becomes (-1, 2). Path deltas are already
    // in world space, and rotating them would send the actor off its path.
    if (p.ePhysicsType != AIPHYS_NORMAL_ABSOLUTE)
    {
        float forward[3];
        float right[3];
        YawVectors(self->fDesiredBodyYaw, forward, right);
        const float x = p.vWishDelta[0];
        const float y = p.vWishDelta[1];
        p.vWishDelta[0] = x * forward[0] - y * right[0];
        p.vWishDelta[1] = x * forward[1] - y * right[1];
    }
    p.fGravity = g_gravity->current.value;

    const bool codeMoveWithPath = self->eAnimMode == AI_ANIM_MOVE_CODE && Path_Exists(&self->Path);
    bool pathMove = false;
    bool ok;
    // The same conditions under which Actor_UpdateAnglesAndDelta follows the path, tested again
    // because its path-end actions run in between.
    if (codeMoveWithPath && self->moveMode && !self->pCloseEnt.isDefined())
    {
        pathMove = true;
        ok = Actor_PhysicsAndDodge(self);
    }
    else if (Actor_ShouldMoveAwayFromCloseEnt(self))
    {
        ok = Actor_PhysicsMoveAway(self);
        if (!ok && codeMoveWithPath)
        {
            pathMove = true;
            ok = Actor_PhysicsAndDodge(self);
        }
    }
    else
    {
        ClearDodgeFlags(ent);
        for (int i = 0; i < 3; ++i)
            p.vOrigin[i] = ent->r.currentOrigin[i];
        ok = Actor_Physics(&p) != 0;
    }

    if (pathMove)
    {
        // A climb that did not rise failed.
        if (ok && self->Path.lookaheadDir[2] > 4.0f && p.vWishDelta[2] > 0.0f &&
            p.vOrigin[2] <= ent->r.currentOrigin[2])
            ok = false;
        // A bad nearest node is looked up afresh once; the step fails only if the new answer is
        // bad too.
        if (ok && self->sentient->bNearestNodeBad)
        {
            Sentient_InvalidateNearestNode(self->sentient);
            Sentient_NearestNode(self->sentient);
            if (self->sentient->bNearestNodeBad)
                ok = false;
        }
        if (!ok)
        {
            // Through the obstacle by the wish delta; the failsafe recomputes a path that keeps failing.
            for (int i = 0; i < 3; ++i)
                p.vOrigin[i] = ent->r.currentOrigin[i] + p.vWishDelta[i];
            p.vVelocity[2] = 0.0f;
            self->Path.wDodgeEntity = ENTITYNUM_NONE;
            if (self->Path.fLookaheadAmount < FAILED_STEP_LOOKAHEAD_AMOUNT)
                self->Path.fLookaheadAmount = FAILED_STEP_LOOKAHEAD_AMOUNT;
        }
    }
    else if (!ok)
    {
        Actor_Unstick(self);
    }

    // Until this point ent->r.currentOrigin is the position before the step; the retries, the
    // progress test and the climb test compare against it.
    for (int i = 0; i < 3; ++i)
        ent->r.currentOrigin[i] = p.vOrigin[i];
    p.ePhysicsType = AIPHYS_BAD;
    ent->s.groundEntityNum = p.groundEntNum;
    // Sent after the entity's own ground number is updated, and only on a change, so scripts are
    // not notified every frame.
    if (p.groundEntNum != oldGround)
        Scr_Notify(ent, scr_const.groundEntChanged, 0);
}

void Actor_UpdateOriginAndAngles(actor_s* self)
{
    if (self->eAnimMode == AI_ANIM_NOPHYSICS)
        return;
    gentity_s* ent = self->ent;
    actor_physics_t& p = self->Physics;
    if (ent->tagInfo)
    {
        // Carried by a parent: no physics and no path.
        G_SetFixedLink(ent, 1);
        // The path must be gone before the angles are updated, or code movement would still try to
        // follow it.
        Actor_ClearPath(self);
        Actor_UpdateAnglesAndDelta(self);
        p.vVelocity[0] = p.vVelocity[1] = p.vVelocity[2] = 0.0f;
        // The update above may have filled in a wish delta; it is discarded because no physics
        // step follows for a carried actor.
        p.vWishDelta[0] = p.vWishDelta[1] = p.vWishDelta[2] = 0.0f;
        G_CalcTagAxis(ent, 1);
        return;
    }
    Actor_UpdateAnglesAndDelta(self);
    Actor_DoMove(self);
    // Runs after the move because it depends on the hit that the step left behind.
    if (IsSentientEntity(p.iHitEntnum) && !self->noDodgeMove)
        Actor_TeamMoveBlocked(self);
    G_TouchEnts(ent, p.iNumTouch, p.iTouchEnts);
}

// Blends three prone animations by the difference between waist and torso pitch. With
// bDoProneCheck zero the stored pitches are reused and the weights are set again even if nothing
// changed, which suits a blend that has to be started anew.
void Actor_UpdateProneInformation(actor_s* self, int bDoProneCheck)
{
    gentity_s* ent = self->ent;
    if (bDoProneCheck)
        self->bProneOK =
            BG_CheckProneValid(ent->s.number, ent->r.currentOrigin, 15.0f, 48.0f, ent->r.currentAngles[YAW],
                               &self->ProneInfo.fTorsoPitch, &self->ProneInfo.fWaistPitch, true, true, true,
                               1, PCT_ACTOR, 50.0f);
    else
        self->fProneLastDiff = 360.0f; // forces the update below

    const float diff = AngleDelta(self->ProneInfo.fWaistPitch, self->ProneInfo.fTorsoPitch);
    if (diff == self->fProneLastDiff)
        return;
    float low = 0.0f;
    float high = 0.0f;
    // The low factor has to be negative for a negative difference to give a positive weight: -15
    // times -1/30 is 0.5, leaving 0.5 for the level animation. The cap of 0.99 keeps at least 0.01
    // on the level animation, and the weights add up to 1.
    if (diff < 0.0f)
        low = fminf(diff * self->fInvProneAnimLowPitch, 0.99f);
    else
        high = fminf(diff * self->fInvProneAnimHighPitch, 0.99f);
    const float levelWeight = 1.0f - (diff < 0.0f ? low : high);
    DObj_s* obj = Com_GetServerDObj(ent->s.number);
    XAnimTree_s* tree = ent->pAnimTree;
    Actor_AnimSetGoalWeight(self, obj, tree, self->animSets.animProneLow, low, 0.05f, 1.0f, 0, 0, 0);
    Actor_AnimSetGoalWeight(self, obj, tree, self->animSets.animProneLevel, levelWeight, 0.05f, 1.0f, 0, 0,
                            0);
    Actor_AnimSetGoalWeight(self, obj, tree, self->animSets.animProneHigh, high, 0.05f, 1.0f, 0, 0, 0);
    self->fProneLastDiff = diff;
}

// The prediction really moves the actor: nothing is saved or put back, so a caller that only wants
// to look ahead must restore the state itself. Touch events and team-move handling are left out.
void Actor_PredictOriginAndAngles(actor_s* self)
{
    Actor_UpdateAnglesAndDelta(self);
    Actor_DoMove(self);
    SV_DObjInitServerTime(self->ent, 0.066f);
}

void Actor_PredictAnim(actor_s* self)
{
    const int notify = Scr_GetInt(0, SCRIPTINSTANCE_SERVER);
    Scr_AddInt(G_DObjUpdateServerTime(self->ent, notify), SCRIPTINSTANCE_SERVER);
}

// Sets pCloseEnt to the first nearby actor in slot order, not the closest one. An entity already
// set is kept.
void Actor_CheckCollisions(actor_s* self)
{
    if (self->pCloseEnt.isDefined())
        return;
    const AnimScriptList* scripts = g_animScriptTable[self->species];
    // A cowering actor, or one at its claimed node, gives way only to an actor whose own last step
    // ran into a sentient.
    const bool holding =
        (scripts && self->pAnimScriptFunc == &scripts->grenade_cower) || Actor_AtClaimNode(self);
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
    {
        actor_s* other = &g_actors[i];
        if (!other->inuse || other == self)
            continue;
        if (!Actor_PointNear(self->ent->r.currentOrigin, other->ent->r.currentOrigin))
            continue;
        if (holding && !IsSentientEntity(other->Physics.iHitEntnum))
            continue;
        self->pCloseEnt.setEnt(other->ent);
        return;
    }
}

void Actor_ClearPileUp(actor_s* self)
{
    self->pPileUpActor = nullptr;
    self->pPileUpEnt = nullptr;
}

// Keeps each waiting actor pointing straight at the head of its queue. A head is an actor whose
// pPileUpActor is itself: with A behind B and B behind head C, A ends up pointing at C and takes
// over C's pPileUpEnt.
void Actor_UpdatePileUp(actor_s* self)
{
    if (self->eAnimMode != AI_ANIM_MOVE_CODE)
    {
        Actor_ClearPileUp(self);
        return;
    }
    if (!self->pPileUpActor || self->pPileUpActor == self)
    {
        if (!self->pPileUpActor)
            Actor_ClearPileUp(self);
        return;
    }
    // Follow the chain to its head; a chain that does not end within the pool is broken.
    actor_s* head = self->pPileUpActor;
    for (int steps = 0; head && head->pPileUpActor != head; ++steps)
    {
        // A loop without a head, such as A to B to A, would otherwise keep this walk going
        // forever.
        if (steps >= MAX_GAME_ACTORS)
        {
            head = nullptr;
            break;
        }
        head = head->pPileUpActor;
    }
    if (!head)
    {
        Actor_ClearPileUp(self);
        return;
    }
    int waitEnd = head->iTeamMoveWaitTime;
    // A head that is due to think but has not yet done so gets extra time to renew its wait. With
    // a wait time of 1000, followers hold on until 1066 instead of leaving at 1000.
    if (head->ent->nextthink <= level.time)
        waitEnd += PILEUP_UNTHOUGHT_MS;
    // If the head is itself held up by this actor, waiting on it would deadlock both, so the link
    // is dropped even though time remains.
    if (level.time < waitEnd && self->ent != head->pPileUpEnt)
    {
        self->pPileUpActor = head;
        self->pPileUpEnt = head->pPileUpEnt;
    }
    else
    {
        Actor_ClearPileUp(self);
    }
}

// Reports the intent to move, not actual motion: an actor blocked in place still counts as moving.
bool Actor_IsMoving(actor_s* self)
{
    return self->eAnimMode == AI_ANIM_MOVE_CODE && self->moveMode != 0;
}
