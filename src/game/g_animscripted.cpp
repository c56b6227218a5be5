// Animscripted entities: the start, the per-think placement on the animation's root motion with the
// blend of the starting error, the death plant of corpses and the builtins that place animations.
#include "game/g_animscripted.h"

#include "ai/actor_local.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_link.h"
#include "game/g_local.h"
#include "game/g_trace.h"

#include "ai/ai_actor.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "anim/xanim_delta.h"
#include "anim/xanim_goal.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game_script/gscr_anim.h"
#include "script/scr_animtree.h"
#include "script/scr_error.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr scriptInstance_t SV_SCRIPTS = SCRIPTINSTANCE_SERVER;
constexpr int MT_TYPE_ANIMSCRIPTED = 18;

constexpr float ANIMSCRIPTED_BLEND_TIME = 0.2f;  // seconds, every weight change
constexpr float ORIGIN_ERROR_PER_THINK = 0.25f;  // units
constexpr float ANGLES_ERROR_LERP_SCALE = 0.05f; // of angleLerpRate, degrees per think
constexpr uint8_t ANIMSCRIPTED_MODE_DEATHPLANT = 1;
// Death plant: the actor box swept against this contents mask.
constexpr int DEATHPLANT_MASK = 0x820011;
constexpr float DEATHPLANT_START_UP = 36.0f;
constexpr float DEATHPLANT_START_DOWN = 18.0f;
constexpr float DEATHPLANT_END_RANGE = 128.0f; // plus the animation's total translation, each way
constexpr float DEATHPLANT_FOLLOW_RANGE = 18.0f;
constexpr float DEATHPLANT_ORIENT_STEP = 0.066f; // of the body orientation per think
// A corpse animation at least this long (seconds) tilts at the fixed step instead of its own time.
constexpr float DEATHPLANT_SHORT_ANIM = 1.0f;
constexpr int XANIM_NOTIFY_TYPE_END = 2;

// Copies one component at a time, so from and to may be the same vector.
void VectorCopy(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

float VectorLength(const float* v)
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The size given to MT_Free has to match the MT_Alloc in G_Animscripted. Clearing the pointer
// makes G_Animscripted_Think return at once and lets the next G_Animscripted allocate a new block.
void FreeScripted(gentity_s* ent)
{
    MT_Free(ent->scripted, sizeof(animscripted_s), SV_SCRIPTS);
    ent->scripted = nullptr;
}

// The origin and angles a root motion (turn and translation) gives in the frame axis.
void PlaceRootMotion(const float* rot, const float* trans, const float (*axis)[3], float* origin,
                     float* angles)
{
    // The fourth row of axis is the frame's origin, so the translation is turned into the frame
    // and then moved to it.
    MatrixTransformVector43(trans, axis, origin);
    float yawAxis[3][3], m[3][3];
    // The animation's turn is a yaw alone. Multiplied in front of the frame axis it acts inside
    // the frame: a turn of 30 degrees in a frame yawed by 90 gives a yaw of 120.
    YawToAxis(RotationToYaw(rot), yawAxis);
    MatrixMultiply(yawAxis, axis, m);
    AxisToAngles(m, angles);
}

// Sweeps the actor box down from start to end; true with the stop point when it lands before the end
// without being all in solid.
bool DeathPlantTrace(const gentity_s* ent, const float* start, const float* end, float* stop)
{
    trace_t trace;
    G_TraceCapsule(&trace, start, actorMins, actorMaxs, end, ent->s.number, DEATHPLANT_MASK, nullptr, 0);
    if (trace.allsolid || trace.fraction >= 1.0f)
        return false;
    // On a false return stop is left untouched, so callers must supply their own fallback. With a
    // start height of 136, an end height of 82 and a fraction of 0.5, the stop height is 109.
    for (int c = 0; c < 3; ++c)
        stop[c] = start[c] + trace.fraction * (end[c] - start[c]);
    return true;
}

// Turns a local vector into the space of the angles without adding an origin. With a yaw of 90 the
// forward row is (0, 1, 0), so (10, 0, 0) comes out as (0, 10, 0).
void RotateByAngles(const float* v, const float* angles, float* out)
{
    float axis[3][3];
    AnglesToAxis(angles, axis);
    for (int c = 0; c < 3; ++c)
        out[c] = v[0] * axis[0][c] + v[1] * axis[1][c] + v[2] * axis[2][c];
}

// The builtins' arguments: a place, its angles and an animation of any tree.
void GetPlacementArgs(float* origin, float* angles, const XAnim_s** anims, unsigned int* anim)
{
    // The script passes the origin, the angles and the animation in that order; the tree inside
    // the animation argument decides which anims its index refers to.
    Scr_GetVector(0, origin, SV_SCRIPTS);
    Scr_GetVector(1, angles, SV_SCRIPTS);
    const scr_anim_s a = Scr_GetAnim(2, nullptr, SV_SCRIPTS);
    *anims = Scr_GetAnims(a.tree, SV_SCRIPTS);
    *anim = a.index;
}
} // namespace

// Reads the delta from the object's running animation, so the result changes as the animation
// advances. The axis needs all four rows filled, the last being the frame's origin.
void CalcDeltaOriginAndAngles(DObj_s* obj, unsigned int anim, const float (*axis)[3], float* origin,
                              float* angles)
{
    float rot[2], trans[3];
    XAnimCalcAbsDelta(obj, anim, rot, trans);
    PlaceRootMotion(rot, trans, axis, origin, angles);
}

// Works from the animation's data at time 1.0, so it needs no object and can be called before the
// animation plays. The death plant uses trans for its search range and the origin as the place to
// search.
void GetDeltaOriginAndAngles(const XAnim_s* anims, unsigned int anim, const float (*axis)[3], float* trans,
                             float* origin, float* angles)
{
    float rot[2];
    XAnimGetAbsDelta(anims, anim, rot, trans, 1.0f);
    PlaceRootMotion(rot, trans, axis, origin, angles);
}

void G_AnimScripted_ClearAnimWeights(gentity_s* ent, DObj_s* obj, XAnimTree_s* tree, unsigned int root,
                                     const actor_s* actor)
{
    // Only a look-at that is set up and has a nonzero turn angle takes this path; any other
    // entity, or a null actor, gets the plain clear at the end.
    if (actor && actor->lookAtInfo.bLookAtSetup && actor->lookAtInfo.fLookAtTurnAngle != 0.0f)
    {
        // The head keeps looking where it looks while the body's animations fade.
        const ActorLookAtInfo& look = actor->lookAtInfo;
        // Each look-at animation gets its present weight as its goal, so the blend has nothing to
        // change. Left is tested first, and right is held only when left has no weight.
        const float left = XAnimGetWeight(tree, look.animLookAtLeft);
        const float right = XAnimGetWeight(tree, look.animLookAtRight);
        if (left > 0.0f)
            XAnimSetGoalWeightKnob(obj, look.animLookAtLeft, left, ANIMSCRIPTED_BLEND_TIME, 1.0f, 0, 0,
                                   false);
        else if (right > 0.0f)
            XAnimSetGoalWeightKnob(obj, look.animLookAtRight, right, ANIMSCRIPTED_BLEND_TIME, 1.0f, 0, 0,
                                   false);
        XAnimSetCompleteGoalWeight(obj, look.animLookAtStraight,
                                   XAnimGetWeight(tree, look.animLookAtStraight), ANIMSCRIPTED_BLEND_TIME,
                                   1.0f, 0, 0, false);
        if (root)
            XAnimClearTreeGoalWeightsStrict(tree, root, ANIMSCRIPTED_BLEND_TIME);
        return;
    }
    XAnimClearTreeGoalWeightsStrict(tree, root, ANIMSCRIPTED_BLEND_TIME);
}

// Starts or restarts a scripted animation. It sets up the frame in scripted->axis, fades the old
// animations, raises the new one, and last records how far the entity stands from the path, which
// G_Animscripted_Think then blends away.
void G_Animscripted(gentity_s* ent, const float* origin, const float* angles, unsigned int anim,
                    unsigned int root, unsigned int notifyName, unsigned char animMode)
{
    if (!(ent->flags & FL_SUPPORTS_ANIMSCRIPTED))
        Scr_ObjectError(va("entity (classname: '%s') does not currently support animscripted",
                           SL_ConvertToString(ent->classname, SV_SCRIPTS)),
                        SV_SCRIPTS);
    XAnimTree_s* tree = GScr_GetEntAnimTree(ent);
    // A tree without a model has no animated object to move by: nothing can play.
    DObj_s* obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return;
    XAnim_s* anims = XAnimGetAnims(tree);
    // An entity that is already animscripted keeps its block and has the fields overwritten, so a
    // restart neither leaks nor allocates. Only a fresh block is zeroed.
    if (!ent->scripted)
    {
        ent->scripted = (animscripted_s*)MT_Alloc(sizeof(animscripted_s), MT_TYPE_ANIMSCRIPTED, SV_SCRIPTS);
        std::memset(ent->scripted, 0, sizeof(animscripted_s));
    }
    animscripted_s* scripted = ent->scripted;
    // The first think after a start only sets this flag; the test for the end of the animation
    // begins with the second think.
    scripted->bStarted = 0;
    scripted->anim = (uint16_t)anim;
    scripted->root = (uint16_t)root;
    scripted->mode = animMode;
    scripted->startTime = level.time;
    if (ent->s.eType == ET_SCRIPTMOVER)
        ent->s.lerp.u.scriptMover.animScriptedAnim = (int)anim;

    // Both branches must leave scripted->axis complete, because the error at the end of this
    // method and each later think place the animation in that frame.
    if (animMode == ANIMSCRIPTED_MODE_DEATHPLANT)
    {
        G_Animscripted_DeathPlant(ent, anims, anim, origin, angles);
    }
    else
    {
        AnglesToAxis(angles, scripted->axis);
        VectorCopy(origin, scripted->axis[3]);
    }
    // The clear comes before the new goal weight; in the other order it could fade out the
    // animation just started when that lies under root.
    G_AnimScripted_ClearAnimWeights(ent, obj, tree, root, ent->actor);
    if (g_dumpAnimsCommands->current.integer == ent->s.number)
        DumpAnimCommand("animscripted(internal)", tree, anim, (unsigned int)-1, 1.0f, ANIMSCRIPTED_BLEND_TIME,
                        1.0f);
    XAnimSetCompleteGoalWeight(obj, anim, 1.0f, ANIMSCRIPTED_BLEND_TIME, 1.0f, notifyName,
                               XANIM_NOTIFY_TYPE_END, !XAnimIsLooped(anims, anim));
    G_FlagAnimForUpdate(ent);

    // The errors are the entity's pose minus the animation's present pose in the frame. An entity
    // at x 105 with the path at x 100 gets an error of 5, so adding the error back at first leaves
    // it close to where it stood.
    float animOrigin[3], animAngles[3];
    CalcDeltaOriginAndAngles(obj, anim, scripted->axis, animOrigin, animAngles);
    for (int c = 0; c < 3; ++c)
        scripted->originError[c] = ent->r.currentOrigin[c] - animOrigin[c];
    AnglesSubtract(ent->r.currentAngles, animAngles, scripted->anglesError);
}

// Fixes the frame on the ground under the given origin, then looks for the ground where the
// animation will end and stores the body's tilt there. It needs ent->scripted allocated, and fills
// the axis, the height offset, the end tilt and the tilt timing.
void G_Animscripted_DeathPlant(gentity_s* ent, const XAnim_s* anims, unsigned int anim, const float* origin,
                               const float* angles)
{
    animscripted_s* scripted = ent->scripted;
    // The sweep starts above the origin, so a place sunk slightly into the floor can still find
    // its surface. When nothing is hit the given origin itself becomes the ground.
    const float start[3] = {origin[0], origin[1], origin[2] + DEATHPLANT_START_UP};
    const float end[3] = {origin[0], origin[1], origin[2] - DEATHPLANT_START_DOWN};
    float ground[3];
    if (!DeathPlantTrace(ent, start, end, ground))
        VectorCopy(origin, ground);
    scripted->fHeightOfs = 0.0f;
    // The pitch is dropped so that the frame does not tip the root motion up or down; yaw and roll
    // are kept.
    const float flat[3] = {0.0f, angles[1], angles[2]};
    AnglesToAxis(flat, scripted->axis);
    VectorCopy(ground, scripted->axis[3]);

    float trans[3], endOrigin[3], endAngles[3];
    GetDeltaOriginAndAngles(anims, anim, scripted->axis, trans, endOrigin, endAngles);
    // The range grows with the distance travelled, since a long animation can end far above or
    // below its start. A translation of length 72 gives a sweep from 200 units above the end to
    // 200 below.
    const float range = DEATHPLANT_END_RANGE + VectorLength(trans);
    const float endStart[3] = {endOrigin[0], endOrigin[1], endOrigin[2] + range};
    const float endEnd[3] = {endOrigin[0], endOrigin[1], endOrigin[2] - range};
    float endGround[3];
    if (DeathPlantTrace(ent, endStart, endEnd, endGround))
    {
        Actor_GetBodyPlantAngles(ent->s.number, DEATHPLANT_MASK, endGround, endAngles[1],
                                 &scripted->fEndPitch, &scripted->fEndRoll, nullptr);
    }
    else
    {
        // With no ground found at the end, a zero tilt makes the per-think tilt add nothing to the
        // angles.
        scripted->fEndPitch = 0.0f;
        scripted->fEndRoll = 0.0f;
    }
    // A negative value is a marker, not a progress: it tells the think to take the tilt from the
    // animation's own time. Zero starts the count in fixed steps.
    scripted->fOrientLerp = XAnimGetLength(anims, anim) < DEATHPLANT_SHORT_ANIM ? -1.0f : 0.0f;
}

// Corrects the pose computed for this think in place: the height follows the ground and the tilt
// grows towards the stored end pitch and roll. It runs before the start errors are added.
void G_AnimScripted_Think_DeathPlant(gentity_s* ent, XAnimTree_s* tree, float* origin, float* angles)
{
    animscripted_s* scripted = ent->scripted;
    // The last offset centres the search on the ground found before, not on the raw path. With the
    // path at height 100 and ground at 90 the offset is -10, so the next sweep at that path height
    // runs from 108 to 72.
    const float height = origin[2] + scripted->fHeightOfs;
    const float start[3] = {origin[0], origin[1], height + DEATHPLANT_FOLLOW_RANGE};
    const float end[3] = {origin[0], origin[1], height - DEATHPLANT_FOLLOW_RANGE};
    float ground[3];
    if (DeathPlantTrace(ent, start, end, ground))
    {
        scripted->fHeightOfs = ground[2] - origin[2];
        VectorCopy(ground, origin);
    }
    float f;
    if (scripted->fOrientLerp < 0.0f)
    {
        f = XAnimGetTime(tree, scripted->anim);
    }
    else
    {
        // The step reaches 0.99 after fifteen thinks and is capped at 1.0 on the sixteenth, so the
        // tilt cannot overshoot the end pose.
        scripted->fOrientLerp = std::min(scripted->fOrientLerp + DEATHPLANT_ORIENT_STEP, 1.0f);
        f = scripted->fOrientLerp;
    }
    angles[0] += scripted->fEndPitch * f;
    angles[2] += scripted->fEndRoll * f;
}

// The entity is placed off the path by what is left of the error once this think's share is blended
// away, so it moves onto the path by maxChange each think instead of jumping there at the first.
void G_ReduceOriginError(float* origin, float* error, float maxChange)
{
    if (error[0] == 0.0f && error[1] == 0.0f && error[2] == 0.0f)
        return;
    // The zero test above keeps this division defined. An error of (1, 0, 0) with a maxChange of
    // 0.25 gives f = 0.25, leaves 0.75 and moves origin by 0.75; once the length is at most
    // maxChange the error is dropped and origin stays on the path.
    const float f = maxChange / VectorLength(error);
    if (f >= 1.0f)
    {
        error[0] = error[1] = error[2] = 0.0f;
        return;
    }
    for (int c = 0; c < 3; ++c)
    {
        error[c] -= f * error[c];
        origin[c] += error[c];
    }
}

// Each axis shrinks on its own and stops at zero without changing sign. With a maxChange of 5, an
// error of -12 becomes -7, then -2, then 0. An axis with no error left keeps its angle as given,
// without being normalized.
void G_ReduceAnglesError(float* angles, float* error, float maxChange)
{
    for (int c = 0; c < 3; ++c)
    {
        if (error[c] > maxChange)
            error[c] -= maxChange;
        else if (error[c] < -maxChange)
            error[c] += maxChange;
        else
            error[c] = 0.0f;
        if (error[c] != 0.0f)
            angles[c] = AngleNormalize360(angles[c] + error[c]);
    }
}

// An unlinked entity takes the pose as it is. For a linked one the pose counts as relative to the
// parent, and is carried into the world before it is stored.
void G_AnimScripted_UpdateEntityOriginAndAngles(gentity_s* ent, const float* origin, const float* angles)
{
    if (!ent->tagInfo)
    {
        VectorCopy(origin, ent->r.currentOrigin);
        VectorCopy(angles, ent->r.currentAngles);
        return;
    }
    float pose[4][3], parentRel[4][3], world[4][3];
    // AnglesToAxis fills the three axis rows; the fourth row must be set to the origin before the
    // 4x3 multiply uses it.
    AnglesToAxis(angles, pose);
    VectorCopy(origin, pose[3]);
    G_CalcTagParentRelAxis(ent, parentRel);
    MatrixMultiply43(pose, parentRel, world);
    VectorCopy(world[3], ent->r.currentOrigin);
    AxisToAngles(world, ent->r.currentAngles);
    G_CalcTagAxis(ent, 0);
}

// Computes the pose on the path, plants it if asked, adds the shrinking start errors and stores
// it, and only then tests for the end. The last think thus still places the entity.
void G_Animscripted_Think(gentity_s* ent)
{
    animscripted_s* scripted = ent->scripted;
    if (!scripted)
        return;
    XAnimTree_s* tree = G_GetEntAnimTree(ent);
    DObj_s* obj = Com_GetServerDObj(ent->s.number);
    // Without a tree, an object or an animation there is nothing to follow, so the state is
    // released and the entity stays where it is.
    if (!tree || !obj || !scripted->anim)
    {
        FreeScripted(ent);
        return;
    }
    float origin[3], angles[3];
    CalcDeltaOriginAndAngles(obj, scripted->anim, scripted->axis, origin, angles);
    if (scripted->mode == ANIMSCRIPTED_MODE_DEATHPLANT)
        G_AnimScripted_Think_DeathPlant(ent, tree, origin, angles);
    // This follows the death plant because the plant replaces the origin with the ground point;
    // the remaining error has to be added on top of that.
    G_ReduceOriginError(origin, scripted->originError, ORIGIN_ERROR_PER_THINK);
    // The allowance scales with the entity's own turn rate: a rate of 100 lets each axis lose 5
    // degrees of error per think.
    G_ReduceAnglesError(angles, scripted->anglesError, ANGLES_ERROR_LERP_SCALE * ent->angleLerpRate);
    G_AnimScripted_UpdateEntityOriginAndAngles(ent, origin, angles);

    if (!scripted->bStarted)
    {
        scripted->bStarted = 1;
        return;
    }
    if (!XAnimHasFinished(tree, scripted->anim))
        return;
    XAnimSetCompleteGoalWeight(obj, scripted->anim, 1.0f, ANIMSCRIPTED_BLEND_TIME, 1.0f, 0, 0, false);
    scripted->anim = 0;
    // The local scripted pointer is dead from here on; what follows may use only the entity.
    FreeScripted(ent);
    if (ent->s.eType == ET_SCRIPTMOVER)
    {
        ent->s.lerp.u.scriptMover.animScriptedAnim = 0;
        // The final pose is copied out first, so the setters do not read from the entity fields
        // they may be writing.
        const float stopOrigin[3] = {ent->r.currentOrigin[0], ent->r.currentOrigin[1],
                                     ent->r.currentOrigin[2]};
        const float stopAngles[3] = {ent->r.currentAngles[0], ent->r.currentAngles[1],
                                     ent->r.currentAngles[2]};
        G_SetOrigin(ent, stopOrigin);
        G_SetAngle(ent, stopAngles);
    }
}

// Takes the translation at time 0, turns it by the given angles and adds the place. A translation
// of (10, 0, 0) at (100, 0, 0) with a yaw of 90 starts at (100, 10, 0).
void GScr_GetStartOrigin()
{
    float origin[3], angles[3];
    const XAnim_s* anims;
    unsigned int anim;
    GetPlacementArgs(origin, angles, &anims, &anim);
    float rot[2], trans[3], offset[3], start[3];
    XAnimGetAbsDelta(anims, anim, rot, trans, 0.0f);
    RotateByAngles(trans, angles, offset);
    for (int c = 0; c < 3; ++c)
        start[c] = origin[c] + offset[c];
    Scr_AddVector(start, SV_SCRIPTS);
}

// Combines the animation's turn at time 0 with the given angles, in the same order as
// PlaceRootMotion. The origin argument is read but has no effect on the result.
void GScr_GetStartAngles()
{
    float origin[3], angles[3];
    const XAnim_s* anims;
    unsigned int anim;
    GetPlacementArgs(origin, angles, &anims, &anim);
    float rot[2], trans[3], yawAxis[3][3], axis[3][3], m[3][3], start[3];
    XAnimGetAbsDelta(anims, anim, rot, trans, 0.0f);
    YawToAxis(RotationToYaw(rot), yawAxis);
    AnglesToAxis(angles, axis);
    MatrixMultiply(yawAxis, axis, m);
    AxisToAngles(m, start);
    Scr_AddVector(start, SV_SCRIPTS);
}

// Measures how far one full pass of the animation moves, as its end minus its beginning, turned by
// the given angles. From (5, 0, 0) to (65, 0, 0) with a yaw of 90 it returns (0, 60, 0). The
// animation is argument 1 here, as no origin is passed.
void GScr_GetCycleOriginOffset()
{
    float angles[3];
    Scr_GetVector(0, angles, SV_SCRIPTS);
    const scr_anim_s a = Scr_GetAnim(1, nullptr, SV_SCRIPTS);
    const XAnim_s* anims = Scr_GetAnims(a.tree, SV_SCRIPTS);
    float rot[2], begin[3], end[3], d[3], offset[3];
    XAnimGetAbsDelta(anims, a.index, rot, begin, 0.0f);
    XAnimGetAbsDelta(anims, a.index, rot, end, 1.0f);
    for (int c = 0; c < 3; ++c)
        d[c] = end[c] - begin[c];
    RotateByAngles(d, angles, offset);
    Scr_AddVector(offset, SV_SCRIPTS);
}
