// Movers: each frame a mover follows its trajectories and pushes the players, actors, missiles, items,
// corpses and physics objects in its way; what cannot be pushed aside holds the mover back for the frame,
// or is crushed by a mover that swings back and forth.
#include "game/g_mover.h"

#include "ai/actor_local.h"
#include "game/g_configstring_index.h"
#include "game/g_entity.h"
#include "game/g_frame_services.h"
#include "game/g_main.h"
#include "game/g_mover_services.h"
#include "game/g_trace.h"
#include "ai/sentient_local.h"

#include "ai/ai_actor_orient.h"
#include "ai/ai_sentient.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/q_angles.h"
#include "core/q_math.h"

namespace
{
// Moves a pusher and carries or shoves what it meets, as a transaction that can be taken back.
// G_RunMover picks between scripted animation, a tag link and G_MoverTeam, which turns the
// trajectories into a move and a turn for this frame. G_MoverPush shifts the pusher first, gathers
// candidates and tries each through G_TryPushingEntity. Accepted pushes append to the shared list
// pushed, whose end is pushed_p; G_MoverTeam resets that pointer before a push and calls
// G_RestorePushed after a failed one, so the list describes one push at a time.
constexpr int MASK_TEST_DEFAULT = 0x811;
constexpr int MASK_PUSHED = CONTENTS_BODY | CONTENTS_ITEM | CONTENTS_CLIPMISSILE;
constexpr int MAX_PUSHED = 1024;
constexpr int CRUSH_DAMAGE = 99999;
constexpr float NUDGE_STEP = 4.0f;

// One pushed entity's state before the push.
struct pushed_t
{
    gentity_s* ent;
    float origin[3];
    float angles[3]; // not filled
    float surfaceNormal[3];
    // Kept as a difference: restoring subtracts it from the view or body yaw instead of writing
    // back a saved yaw.
    float deltayaw;
    // What was put back with the rest when a push fails: the entity's ground before the push.
    uint16_t groundEntityNum;
};

pushed_t pushed[MAX_PUSHED];
// Points at the record being filled; it moves on only when a push is accepted, so a refused
// candidate's record is overwritten by the next. Candidates are capped at MAX_PUSHED and each adds
// at most one record, so the list stays within the array.
pushed_t* pushed_p = pushed;

bool IsRagdollType(int trType)
{
    return trType >= TR_FIRST_RAGDOLL && trType <= TR_RAGDOLL_INTERPOLATE;
}

// Places the pushed entity at q and keeps its record.
void G_AcceptPushedPosition(gentity_s* check, gentity_s* pusher, const float* q, const float* amove,
                            const float (*inverse)[3], bool direct)
{
    // An entity that was not riding the pusher may have been shoved off its ground, so its ground
    // is forgotten; a rider keeps the pusher as ground.
    if (check->s.groundEntityNum != pusher->s.number)
        check->s.groundEntityNum = ENTITYNUM_NONE;
    for (int i = 0; i < 3; ++i)
    {
        check->r.currentOrigin[i] = q[i];
        check->s.lerp.pos.trBase[i] = q[i];
    }
    if (check->client)
    {
        // The view turns with the pusher.
        check->client->ps.delta_angles[YAW] += amove[YAW];
        for (int i = 0; i < 3; ++i)
            check->client->ps.origin[i] = q[i];
    }
    else if (check->actor)
    {
        actor_s* actor = check->actor;
        Actor_SetDesiredBodyAngle(&actor->CodeOrient, actor->CodeOrient.fDesiredBodyYaw + amove[YAW]);
        Actor_SetDesiredBodyAngle(&actor->ScriptOrient, actor->ScriptOrient.fDesiredBodyYaw + amove[YAW]);
    }
    if (check->s.eType == ET_MISSILE)
    {
        // A missile nudged to a nearby place keeps its angles; only a push to the exact turned
        // position rotates them.
        if (direct)
        {
            for (int i = 0; i < 3; ++i)
            {
                check->r.currentAngles[i] += amove[i];
                check->s.lerp.apos.trBase[i] += amove[i];
            }
        }
        G_RotatePoint(check->missile.surfaceNormal, inverse);
    }
    ++pushed_p;
}

// What blocks the entity at p: a player not standing on the pusher sweeps there, unless the sweep only
// meets the pusher; everything else is tested at p alone.
gentity_s* G_PushBlocker(gentity_s* check, gentity_s* pusher, const float* p)
{
    if (check->client && check->s.groundEntityNum != pusher->s.number)
    {
        gentity_s* block = G_TestEntityMove(check, check->r.currentOrigin, p);
        // A null result also returns here, since the way is then free. Only a sweep that met the
        // pusher goes on to the test at p.
        if (block != pusher)
            return block;
    }
    return G_TestEntityPosition(check, p);
}

// The push of a candidate is refused in place: what the candidate does then.
bool G_NeverBlocks(const gentity_s* check)
{
    return check->s.eType == ET_ITEM || check->s.eType == ET_MISSILE || check->s.eType == ET_ACTOR_CORPSE;
}

bool G_IsCandidateType(const gentity_s* check)
{
    switch (check->s.eType)
    {
    case ET_MISSILE:
    case ET_ITEM:
    case ET_PLAYER:
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
        return true;
    default:
        return check->physicsObject != 0;
    }
}

// Puts every entity of the list back where it was before the push, the last first.
void G_RestorePushed()
{
    for (pushed_t* p = pushed_p - 1; p >= pushed; --p)
    {
        gentity_s* ent = p->ent;
        for (int i = 0; i < 3; ++i)
        {
            ent->r.currentOrigin[i] = p->origin[i];
            ent->s.lerp.pos.trBase[i] = p->origin[i];
        }
        ent->s.groundEntityNum = p->groundEntityNum;
        if (ent->client)
        {
            ent->client->ps.delta_angles[YAW] -= p->deltayaw;
            for (int i = 0; i < 3; ++i)
                ent->client->ps.origin[i] = p->origin[i];
        }
        else if (ent->actor)
        {
            actor_s* actor = ent->actor;
            Actor_SetDesiredBodyAngle(&actor->CodeOrient, actor->CodeOrient.fDesiredBodyYaw - p->deltayaw);
            Actor_SetDesiredBodyAngle(&actor->ScriptOrient,
                                      actor->ScriptOrient.fDesiredBodyYaw - p->deltayaw);
        }
        if (ent->s.eType == ET_MISSILE)
        {
            for (int i = 0; i < 3; ++i)
                ent->missile.surfaceNormal[i] = p->surfaceNormal[i];
        }
        SV_LinkEntity(ent);
    }
}
} // namespace

// ---- rotations ------------------------------------------------------------------------------------------

void G_CreateRotationMatrix(const float* angles, float (*matrix)[3])
{
    float right[3];
    AngleVectors(angles, matrix[0], right, matrix[2]);
    // The rows are forward, left and up: AngleVectors gives right, so it is negated to get a
    // right-handed set.
    for (int i = 0; i < 3; ++i)
        matrix[1][i] = -right[i];
}

// For a rotation matrix the transpose is the inverse. The two arguments must be different arrays,
// since in is still read after out is partly written.
void G_TransposeMatrix(const float (*in)[3], float (*out)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = in[j][i];
}

void G_RotatePoint(float* point, const float (*matrix)[3])
{
    const float p[3] = {point[0], point[1], point[2]};
    for (int i = 0; i < 3; ++i)
        point[i] = matrix[i][0] * p[0] + matrix[i][1] * p[1] + matrix[i][2] * p[2];
}

// ---- pushing --------------------------------------------------------------------------------------------

gentity_s* G_TestEntityMove(gentity_s* ent, const float* start, const float* end)
{
    if (ent->client && ent->client->ps.pm_type == PM_DEAD)
        return nullptr;
    int mask = ent->clipmask;
    // Without a clipmask the default mask applies, even to a corpse; a corpse with a clipmask of
    // its own is not blocked by anything.
    if (!mask)
        mask = MASK_TEST_DEFAULT;
    else if (ent->r.contents & CONTENTS_CORPSE)
        return nullptr;
    int passEntityNum = ent->s.number;
    if (ent->s.eType == ET_MISSILE)
        passEntityNum = ent->r.ownerNum.isDefined() ? ent->r.ownerNum.number - 1 : ENTITYNUM_NONE;
    trace_t tr;
    G_TraceCapsule(&tr, start, ent->r.mins, ent->r.maxs, end, passEntityNum, mask, nullptr, 0);
    if (tr.startsolid || tr.allsolid || tr.fraction < 1.0f)
        return &g_entities[Trace_GetEntityHitId(&tr)];
    return nullptr;
}

gentity_s* G_TestEntityPosition(gentity_s* ent, const float* pos)
{
    return G_TestEntityMove(ent, pos, pos);
}

int G_TryPushingEntity(gentity_s* check, gentity_s* pusher, const float* move, const float* amove)
{
    float p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = check->r.currentOrigin[i] + move[i];

    float m[3][3];
    float t[3][3];
    G_CreateRotationMatrix(amove, m);
    G_TransposeMatrix(m, t);
    float o[3];
    // The pusher has already been moved, so o is the offset from its new origin, and p already
    // includes the same move; only the turn is left to add.
    for (int i = 0; i < 3; ++i)
        o[i] = p[i] - pusher->r.currentOrigin[i];
    float turned[3] = {o[0], o[1], o[2]};
    // The transpose turns the offset by amove: with a yaw of 90, (10, 0, 0) becomes (0, 10, 0),
    // while the untransposed matrix would give (0, -10, 0).
    G_RotatePoint(turned, t);
    for (int i = 0; i < 3; ++i)
        p[i] += turned[i] - o[i];

    gentity_s* block = G_PushBlocker(check, pusher, p);
    if (!block || block == pusher)
    {
        G_AcceptPushedPosition(check, pusher, p, amove, t, true);
        return 1;
    }

    // The search reaches to half of maxs[0]: with 15 the limit is 7.5, so z takes 0, -4 and 4
    // while x and y take -4 and 4, twelve places in all. At 8 or less there are none to try.
    if (check->r.maxs[0] * 0.5f > NUDGE_STEP)
    {
        // Nearby places, every one at least a step aside in x and in y.
        for (float z = 0.0f; z < check->r.maxs[0] * 0.5f; z += NUDGE_STEP)
        {
            for (int zs = 0; zs < (z == 0.0f ? 1 : 2); ++zs)
            {
                const float dz = zs ? z : -z;
                for (float x = NUDGE_STEP; x < check->r.maxs[0] * 0.5f; x += NUDGE_STEP)
                {
                    for (int xs = 0; xs < 2; ++xs)
                    {
                        const float dx = xs ? x : -x;
                        for (float y = NUDGE_STEP; y < check->r.maxs[0] * 0.5f; y += NUDGE_STEP)
                        {
                            for (int ys = 0; ys < 2; ++ys)
                            {
                                const float dy = ys ? y : -y;
                                const float q[3] = {p[0] + dx, p[1] + dy, p[2] + dz};
                                block = G_PushBlocker(check, pusher, q);
                                if (!block || block == pusher)
                                {
                                    G_AcceptPushedPosition(check, pusher, q, amove, t, false);
                                    return 1;
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The pusher already stands at its destination, so a null result means that nothing, the
    // pusher included, blocks the entity where it is.
    if (!G_TestEntityPosition(check, check->r.currentOrigin))
    {
        // It stays where it is and counts as pushed. Its record is kept, without a turn to take back,
        // so that a failing push puts its ground back too.
        check->s.groundEntityNum = ENTITYNUM_NONE;
        pushed_p->deltayaw = 0.0f;
        ++pushed_p;
        return 1;
    }
    return 0;
}

// Returns 1 when the pusher may stay at its new place. On 0 the pusher and the entities already
// pushed are left moved, and the caller must take both back, as G_MoverTeam does.
int G_MoverPush(gentity_s* pusher, const float* move, const float* amove, gentity_s** obstacle)
{
    *obstacle = nullptr;
    int result = 1;

    float mins[3];
    float maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        mins[i] = pusher->r.mins[i];
        maxs[i] = pusher->r.maxs[i];
    }
    if (pusher->s.eType == ET_SCRIPTMOVER && pusher->model)
    {
        float modelMins[3];
        float modelMaxs[3];
        if (G_GetModelBounds(pusher->model, modelMins, modelMaxs))
        {
            for (int i = 0; i < 3; ++i)
            {
                mins[i] = fminf(mins[i], modelMins[i]);
                maxs[i] = fmaxf(maxs[i], modelMaxs[i]);
            }
        }
    }

    // A pointer to the live origin, not a copy: the boxes must be worked out before the pusher is
    // moved further down.
    const float* origin = pusher->r.currentOrigin;
    float boxMins[3];
    float boxMaxs[3];
    const bool turning = pusher->r.currentAngles[0] != 0.0f || pusher->r.currentAngles[1] != 0.0f ||
                         pusher->r.currentAngles[2] != 0.0f || amove[0] != 0.0f || amove[1] != 0.0f ||
                         amove[2] != 0.0f;
    if (turning)
    {
        // A cube around the bounding radius holds the bounds at any angle, so the turn needs no
        // separate sweep.
        const float radius = RadiusFromBounds(mins, maxs);
        for (int i = 0; i < 3; ++i)
        {
            boxMins[i] = origin[i] - radius;
            boxMaxs[i] = origin[i] + radius;
        }
    }
    else
    {
        for (int i = 0; i < 3; ++i)
        {
            boxMins[i] = origin[i] + mins[i] - 1.0f;
            boxMaxs[i] = origin[i] + maxs[i] + 1.0f;
        }
    }
    float movedMins[3];
    float movedMaxs[3];
    float sweptMins[3];
    float sweptMaxs[3];
    for (int i = 0; i < 3; ++i)
    {
        movedMins[i] = boxMins[i] + move[i];
        movedMaxs[i] = boxMaxs[i] + move[i];
        sweptMins[i] = boxMins[i];
        sweptMaxs[i] = boxMaxs[i];
        // Stretches the box only on the side of travel: a move of 10 raises the maximum by 10, one
        // of -10 lowers the minimum by 10.
        if (move[i] > 0.0f)
            sweptMaxs[i] += move[i];
        else
            sweptMins[i] += move[i];
    }

    SV_UnlinkEntity(pusher);
    int found[MAX_PUSHED];
    const int count = CM_AreaEntities(sweptMins, sweptMaxs, found, MAX_PUSHED, MASK_PUSHED);

    for (int i = 0; i < 3; ++i)
    {
        pusher->r.currentOrigin[i] += move[i];
        pusher->r.currentAngles[i] += amove[i];
    }
    // Linked at the destination before any test, since the tests below look for overlap with the
    // pusher where it will stand.
    SV_LinkEntity(pusher);

    gentity_s* candidates[MAX_PUSHED];
    int candidateCount = 0;
    for (int e = 0; e < count; ++e)
    {
        gentity_s* check = &g_entities[found[e]];
        if (!G_IsCandidateType(check))
            continue;
        // Riders are taken without a test. Others must overlap the box at the destination, a cheap
        // check, and then really be blocked by the pusher where they stand.
        if (check->s.groundEntityNum != pusher->s.number)
        {
            bool overlaps = true;
            for (int i = 0; i < 3; ++i)
                if (check->r.absmin[i] >= movedMaxs[i] || check->r.absmax[i] <= movedMins[i])
                    overlaps = false;
            if (!overlaps || G_TestEntityPosition(check, check->r.currentOrigin) != pusher)
                continue;
        }
        // Candidates leave the world before the first push, so one that is yet to move cannot
        // block another; a pushed one comes back as soon as it is placed.
        SV_UnlinkEntity(check);
        candidates[candidateCount++] = check;
    }

    for (int c = 0; c < candidateCount; ++c)
    {
        gentity_s* check = candidates[c];
        pushed_p->ent = check;
        for (int i = 0; i < 3; ++i)
            pushed_p->origin[i] = check->r.currentOrigin[i];
        pushed_p->deltayaw = amove[YAW];
        pushed_p->groundEntityNum = check->s.groundEntityNum;
        if (check->s.eType == ET_MISSILE)
        {
            for (int i = 0; i < 3; ++i)
                pushed_p->surfaceNormal[i] = check->missile.surfaceNormal[i];
        }
        if (G_TryPushingEntity(check, pusher, move, amove))
        {
            SV_LinkEntity(check);
            continue;
        }
        // The entity stays where it was and the pusher moves on through it.
        if (G_NeverBlocks(check))
        {
            SV_LinkEntity(check);
            continue;
        }
        if (pusher->s.lerp.pos.trType == TR_SINE || pusher->s.lerp.apos.trType == TR_SINE)
        {
            // The crushed entity is not linked here; the closing loop does that if it is still in
            // use after the damage.
            G_Damage(check, pusher, pusher, nullptr, nullptr, CRUSH_DAMAGE, 0, MOD_CRUSH, -1, HITLOC_NONE, 0,
                     0);
            continue;
        }
        *obstacle = check;
        result = 0;
        break;
    }

    // Also brings back the candidates that were not reached when an obstacle ended the loop.
    for (int c = 0; c < candidateCount; ++c)
        if (candidates[c]->r.inuse)
            SV_LinkEntity(candidates[c]);
    return result;
}

void G_MoverTeam(gentity_s* ent)
{
    trajectory_t& pos = ent->s.lerp.pos;
    trajectory_t& apos = ent->s.lerp.apos;
    if (pos.trType == TR_PHYSICS)
    {
        G_CalcEntityPhysicsPositions(ent);
        SV_LinkEntity(ent);
        return;
    }
    if (IsRagdollType(pos.trType) || pos.trType == TR_XDOLL)
        return;
    // G_RunMover sets the interpolating types during a scripted animation; once that is over the
    // mover stands still until it is given a new trajectory.
    if (pos.trType == TR_INTERPOLATE)
        pos.trType = TR_STATIONARY;
    if (apos.trType == TR_INTERPOLATE)
        apos.trType = TR_STATIONARY;
    if (pos.trType == TR_STATIONARY && apos.trType == TR_STATIONARY)
        return;

    pushed_p = pushed;
    gentity_s* obstacle = nullptr;
    float origin[3];
    float angles[3];
    BG_EvaluateTrajectory(&pos, level.time, origin);
    BG_EvaluateTrajectory(&apos, level.time, angles);
    float move[3];
    float amove[3];
    for (int i = 0; i < 3; ++i)
    {
        move[i] = origin[i] - ent->r.currentOrigin[i];
        amove[i] = angles[i] - ent->r.currentAngles[i];
    }

    if (!G_MoverPush(ent, move, amove, &obstacle))
    {
        G_RestorePushed();
        // Held back a frame: the trajectories start that much later.
        pos.trTime += level.time - level.previousTime;
        apos.trTime += level.time - level.previousTime;
        // With a frame of 50 ms, a start at 1000 becomes 1050; at time 2050 the elapsed time is
        // again 1000, as in the frame before, so the mover returns to its old place.
        BG_EvaluateTrajectory(&pos, level.time, ent->r.currentOrigin);
        BG_EvaluateTrajectory(&apos, level.time, ent->r.currentAngles);
        SV_LinkEntity(ent);
        if (void (*blocked)(gentity_s*, gentity_s*) = entityHandlers[ent->handler].blocked)
            blocked(ent, obstacle);
        return;
    }

    for (pushed_t* p = pushed_p - 1; p >= pushed; --p)
    {
        if (p->ent->actor)
        {
            // A path worked out before the push starts from the old position, so it and the
            // nearest node are dropped.
            Actor_ClearPath(p->ent->actor);
            Sentient_InvalidateNearestNode(p->ent->sentient);
        }
    }

    // Read once, so both calls below use the same handler even if the first callback changes
    // ent->handler.
    void (*reached)(gentity_s*) = entityHandlers[ent->handler].reached;
    if (pos.trType != TR_STATIONARY && pos.trType != TR_PHYSICS &&
        level.time >= static_cast<long long>(pos.trTime) + pos.trDuration)
    {
        if (reached)
            reached(ent);
        // A script woken by the callback may have removed the entity.
        if (!ent->r.inuse)
            return;
    }
    // apos is a reference, so this sees what the first callback wrote: if that callback stopped
    // the turn, it is not called a second time.
    if (apos.trType != TR_STATIONARY && apos.trType != TR_PHYSICS &&
        level.time >= static_cast<long long>(apos.trTime) + apos.trDuration)
    {
        if (reached)
            reached(ent);
    }
}

void G_RunMover(gentity_s* ent)
{
    if (ent->scripted)
    {
        G_Animscripted_Think(ent);
        // Noted before the origin and angles are set, so that the ragdoll types can be put back
        // afterwards.
        const bool ragdoll = IsRagdollType(ent->s.lerp.pos.trType);
        G_SetOrigin(ent, ent->r.currentOrigin);
        G_SetAngle(ent, ent->r.currentAngles);
        SV_LinkEntity(ent);
        if (ent->scripted)
        {
            ent->s.lerp.pos.trType = TR_INTERPOLATE;
            ent->s.lerp.apos.trType = TR_INTERPOLATE;
            G_RunThink(ent);
            // The think may have ended the animation or freed the entity.
            if (!ent->r.inuse || !ent->scripted)
                return;
            // trDelta carries the animation's axes here, not a velocity: row 3 is the offset, and
            // the rotation rows are turned into angles. This waits until after the think, which
            // may clear scripted.
            for (int i = 0; i < 3; ++i)
                ent->s.lerp.pos.trDelta[i] = ent->scripted->axis[3][i];
            AxisToAngles(ent->scripted->axis, ent->s.lerp.apos.trDelta);
            if (ragdoll)
            {
                ent->s.lerp.pos.trType = TR_RAGDOLL_INTERPOLATE;
                ent->s.lerp.apos.trType = TR_RAGDOLL_INTERPOLATE;
            }
            return;
        }
        if (ragdoll)
        {
            ent->s.lerp.pos.trType = TR_FIRST_RAGDOLL;
            ent->s.lerp.apos.trType = TR_FIRST_RAGDOLL;
        }
    }
    if (ent->tagInfo)
    {
        G_GeneralLink(ent);
        for (int i = 0; i < 3; ++i)
            ent->s.lerp.pos.trDelta[i] = ent->tagInfo->axis[3][i];
        AxisToAngles(ent->tagInfo->axis, ent->s.lerp.apos.trDelta);
    }
    else
        G_MoverTeam(ent);
    // A blocked or reached callback may have freed the entity.
    if (ent->r.inuse)
        G_RunThink(ent);
}
