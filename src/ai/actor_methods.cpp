// The actors' script methods for goals, movement and animation, and the actors' method table. Level
// scripts and the anim scripts call them on an actor's entity; each reads its parameters from the script
// stack and pushes at most one result. A script error ends the calling thread, so nothing after it runs.
#include "ai/actor_methods.h"

#include "ai/actor_anim.h"
#include "ai/actor_goal.h"
#include "ai/actor_orientation.h"
#include "ai/actor_prone.h"
#include "ai/actor_spawner.h"
#include "ai/actor_suppression.h"
#include "ai/ai_actor.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_anim_tree.h"
#include "ai/ai_path.h"
#include "ai/ai_scr_fields.h"
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"
#include "ai/path.h"
#include "ai/path_claim.h"
#include "anim/xanim.h"
#include "anim/xanim_copy.h"
#include "bgame/bg_actor_prone.h"
#include "bgame/bg_public.h"
#include "collision/cm_types.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_entity.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_entry.h"
#include "game/g_trace.h"
#include "game_script/gscr_animscripted.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "server/sv_game.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// Flipped with XOR in Teleport rather than set, so the signal is the change of the bit between two
// states, not its value. Setting it with OR would show nothing on a second teleport.
constexpr int EF_TELEPORT_BIT = 0x2;
constexpr int CONTENTS_PLAYERCLIP_BIT = 0x2000000;
// Squared units, to be compared with DistSq: 100 stands for a move of 10 units. Teleport treats a
// shorter move as a nudge and skips its sight checks.
constexpr float TELEPORT_CHECK_DIST_SQ = 100.0f;
// Also squared: 16384 is 128 units. An unforced move between 10 and 128 units is sight-checked but
// leaves the teleport bit alone.
constexpr float TELEPORT_BIT_DIST_SQ = 16384.0f;
constexpr float FRAME_SECONDS = 0.066f;

int ParamCount()
{
    return static_cast<int>(Scr_GetNumParam(SV));
}

// Returns the square of the distance, which saves a root. Whatever it is compared with has to be
// squared too.
float DistSq(const float* a, const float* b)
{
    float d = 0.0f;
    for (int i = 0; i < 3; ++i)
        d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

void Copy3(const float* from, float* to)
{
    for (int i = 0; i < 3; ++i)
        to[i] = from[i];
}

bool Attached(const actor_s* self)
{
    return self->ent->tagInfo != nullptr;
}

// Reads script parameter number index as an animation, looked up against this actor's own tree.
// The tree part of the result is dropped and the bare index returned, so the value means something
// only together with that tree.
unsigned int Anim(unsigned int index, actor_s* self)
{
    return Scr_GetAnim(index, G_GetActorAnimTree(self), SV).index;
}

// Normalised to -180..180.
float AngleDelta180(float x)
{
    // Adding 0.5 before the floor rounds to the nearest whole turn, which is then taken off. For
    // 270: 0.75 - floor(1.25) = -0.25, giving -90. Exactly 180 comes out as -180, so the upper end
    // of the range is not reached.
    return (x / 360.0f - floorf(x / 360.0f + 0.5f)) * 360.0f;
}

// Blends one animation to a weight over 0.1 seconds at rate 1. AimAtPos reports that same 0.1 to
// the script, so the two numbers have to change together. The complete flag picks which of the two
// weight calls is used.
void SetGoalWeight(actor_s* self, unsigned int anim, float weight, bool complete)
{
    DObj_s* obj = Com_GetServerDObj(self->ent->s.number);
    XAnimTree_s* tree = G_GetActorAnimTree(self);
    if (complete)
        Actor_AnimSetCompleteGoalWeight(self, obj, tree, anim, weight, 0.1f, 1.0f, 0, 0, 0);
    else
        Actor_AnimSetGoalWeight(self, obj, tree, anim, weight, 0.1f, 1.0f, 0, 0, 0);
}

// Maps a script word to a single stance bit. Zero means the word is no stance, and both callers
// turn that into a script error.
int StanceBit(unsigned int word)
{
    if (word == scr_const.stand)
        return STANCE_STAND;
    if (word == scr_const.crouch)
        return STANCE_CROUCH;
    if (word == scr_const.prone)
        return STANCE_PRONE;
    return 0;
}

// The shared part of "teleport" and "forceteleport".
void Teleport(actor_s* self, bool force)
{
    gentity_s* ent = self->ent;
    float pos[3];
    Scr_GetVector(0, pos, SV);
    const bool withAngles = ParamCount() > 1;
    float angles[3] = {};
    if (withAngles)
        Scr_GetVector(1, angles, SV);
    // Measured before the origin changes, because the decisions further down, after G_SetOrigin,
    // still need to know how far the actor moved.
    const float distSq = DistSq(ent->r.currentOrigin, pos);
    const bool attached = Attached(self);
    const bool loading = level.loading != LOADING_DONE;
    // An attached actor takes neither the sight checks nor the mid-stop check, and its teleport
    // bit flips whatever the distance.
    if (attached)
        ent->s.lerp.eFlags ^= EF_TELEPORT_BIT;
    else if (!force && !loading)
    {
        // Unforced moves of more than 10 units outside loading must not be noticed. The test uses
        // one player, the first the search finds, and is passed over if there is none or it has no
        // sentient.
        if (distSq > TELEPORT_CHECK_DIST_SQ)
        {
            gentity_s* player = G_Find(nullptr, offsetof(gentity_s, classname), scr_const.player);
            if (player && player->sentient)
            {
                float eye[3];
                Sentient_GetEyePosition(player->sentient, eye);
                // Two sight lines are tested from the player's eye: first to the destination, so
                // the actor is not seen to appear, then to its present origin, so it is not seen
                // to vanish. Either one refuses the move and pushes 0.
                if (PointCouldSeeSpawn(eye, pos, player->s.number, ent->s.number))
                {
                    Com_DPrintf(18, "Teleport (of actor %i) failed because player could see goal pos.\n",
                                ent->s.number);
                    Scr_AddInt(0, SV);
                    return;
                }
                if (PointCouldSeeSpawn(eye, ent->r.currentOrigin, player->s.number, ent->s.number))
                {
                    Com_DPrintf(18, "Teleport failed because player could see actor (%i).\n", ent->s.number);
                    Scr_AddInt(0, SV);
                    return;
                }
            }
            // Reached once both sight checks have let the move through, so a refused teleport
            // never flips the bit.
            if (distSq > TELEPORT_BIT_DIST_SQ)
                ent->s.lerp.eFlags ^= EF_TELEPORT_BIT;
        }
        else if (self->Path.wPathLen && self->Path.iPathEndTime)
        {
            // Short moves of 10 units or less have their own refusal: the actor still has a path
            // and that path has an end time set, so moving it now would break into a stop already
            // under way.
            Com_DPrintf(18, "Teleport failed because actor (%i) in mid-stopping.\n", ent->s.number);
            Scr_AddInt(0, SV);
            return;
        }
    }

    // Past this point nothing refuses the teleport. Every refusal comes earlier and returns with
    // the actor's state untouched.
    G_SetOrigin(ent, pos);
    // Speed and wished movement belong to the old place. Left alone, they would carry the actor
    // away from the spot the script asked for.
    for (int i = 0; i < 3; ++i)
    {
        self->Physics.vVelocity[i] = 0.0f;
        self->Physics.vWishDelta[i] = 0.0f;
    }
    // An enemy-based goal survives only a small move that also ends inside the current code goal.
    // The flag is cleared before Actor_UpdateGoalPos so that the goal is worked out without it.
    if (self->useEnemyGoal && (!Actor_PointAtGoal(pos, &self->codeGoal) || distSq > TELEPORT_CHECK_DIST_SQ))
    {
        self->useEnemyGoal = false;
        Actor_UpdateGoalPos(self);
    }
    if (withAngles)
    {
        G_SetAngle(ent, angles);
        // The angles are read back from the entity instead of taken from the parameter, so the
        // desired and look angles match what G_SetAngle actually stored.
        const float* now = ent->r.currentAngles;
        Actor_SetDesiredAngles(&self->CodeOrient, now[0], now[1]);
        // In this mode the script orientation holds a fixed yaw. Unless it is moved along, it
        // would still ask for the facing from before the teleport. A forced teleport leaves the
        // script's wish as it was.
        if (!force && self->ScriptOrient.eMode == AI_ORIENT_DONT_CHANGE)
            Actor_SetDesiredAngles(&self->ScriptOrient, now[0], now[1]);
        Actor_SetLookAngles(self, now[0], now[1]);
    }
    // The nearest node and the path were found from the old origin. They are dropped first and the
    // node is then looked up again from the new one; the lookup's result is not used here. Nudges
    // of 10 units or less keep both, except during loading.
    if (!attached && (loading || distSq > TELEPORT_CHECK_DIST_SQ))
    {
        Sentient_InvalidateNearestNode(self->sentient);
        Actor_ClearPath(self);
        Sentient_NearestNode(self->sentient);
    }
    Scr_AddInt(1, SV);
}

// Shared by the two volume getters. With no volume set it pushes nothing, so the script gets no
// value rather than an error.
void GetVolume(gentity_s* volume)
{
    if (volume)
        Scr_AddEntity(volume);
}
} // namespace

// ---- shared ----------------------------------------------------------------------------------------------

actor_s* Actor_Get(scr_entref_t entref)
{
    // The class is tested before the number is used as an index, since an entnum of another class
    // does not refer to g_entities. An entity without an actor falls through to the error as well.
    if (entref.classnum == CLASS_NUM_ENTITY && entref.entnum < MAX_GENTITIES)
        if (actor_s* actor = g_entities[entref.entnum].actor)
            return actor;
    // Callers use the returned pointer without testing it. They depend on this error ending the
    // script thread before the null can reach them.
    Scr_ObjectError("not an actor", SV);
    return nullptr;
}

// Makes a fixed position the script goal, replacing any goal entity. The node may be null when the
// goal is a bare point.
void Actor_SetScriptGoalPos(actor_s* self, const float* pos, pathnode_t* node, const float* angles)
{
    self->scriptGoalEnt.setEnt(nullptr);
    Actor_ClearKeepClaimedNode(self);
    Copy3(pos, self->scriptGoal.pos);
    Copy3(angles, self->scriptGoal.ang);
    self->scriptGoal.node = node;
    // Passing pos as both corners makes this a point test. A volume set earlier stays only while
    // it holds the new goal position, which is the same rule that SetGoalVolume enforces from the
    // other side.
    if (self->scriptGoal.volume && !SV_EntityContact(pos, pos, self->scriptGoal.volume))
        self->scriptGoal.volume = nullptr;
}

// A goal entity excludes both node and volume, so both are cleared here. SetGoalVolume keeps to
// the same rule by refusing a volume while an entity is set.
void Actor_SetScriptGoalEntity(actor_s* self, gentity_s* ent)
{
    Actor_ClearKeepClaimedNode(self);
    self->scriptGoalEnt.setEnt(ent);
    self->scriptGoal.node = nullptr;
    self->scriptGoal.volume = nullptr;
}

// Stores the volume with no checks of its own. The script command tests for a goal entity and for
// the goal position before it calls this, and other callers have to hold to the same conditions.
void Actor_SetScriptGoalVolume(actor_s* self, gentity_s* volume)
{
    self->scriptGoal.volume = volume;
}

// Common start of the two arrival commands: parameter 0 is the position to arrive at, parameter 1
// the yaw. Both are read before any state changes, so a bad parameter leaves the actor as it was.
void Actor_StartArrivalState(actor_s* self, ai_state_t state)
{
    float pos[3];
    Scr_GetVector(0, pos, SV);
    const float yaw = Scr_GetFloat(1, SV);
    // States inside the settable range replace the current state; others are pushed on top of it,
    // so the one beneath can come back.
    if (state >= AIS_SETABLE_FIRST && state <= AIS_SETABLE_LAST)
    {
        // While a simulated state is active the settable state is not entered, and none of the
        // arrival data below is written either.
        if (self->simulatedStateLevel)
            return;
        Actor_SetState(self, state);
    }
    else
        Actor_PushState(self, state);
    for (int i = 0; i < 3; ++i)
    {
        // Stores an offset, not a position: with the actor at x 100 and the arrival point at x
        // 112, the x error is 12. It is taken from the origin at this moment.
        self->arrivalInfo.animscriptOverrideOriginError[i] = pos[i] - self->ent->r.currentOrigin[i];
        self->Physics.vVelocity[i] = 0.0f;
        self->Physics.vWishDelta[i] = 0.0f;
    }
    // The script's own orientation is switched off so that the arrival yaw, given to CodeOrient on
    // the next line, is the one left asking for a facing.
    self->ScriptOrient.eMode = AI_ORIENT_INVALID;
    Actor_SetDesiredAngles(&self->CodeOrient, 0.0f, yaw);
    Actor_ClearPath(self);
}

void Actor_GetEntType(int entnum)
{
    // Tested before the table lookup because this number stands for no entity at all, so it has no
    // flags to read.
    if (entnum == ENTITYNUM_NONE)
        Scr_AddConstString(scr_const.none, SV);
    else if (g_entities[entnum].flags & FL_OBSTACLE)
        Scr_AddConstString(scr_const.obstacle, SV);
    else
        Scr_AddConstString(scr_const.world, SV);
}

// Returns true when the move is blocked, the opposite sense to MayMove_TraceCheck. Works in the
// horizontal plane only; height plays no part.
bool MayMove_CheckFriendlyFire(actor_s* self, const float* start, const float* end)
{
    if (!Actor_IsMoveSuppressed(self))
        return false;
    float dir[2] = {end[0] - start[0], end[1] - start[1]};
    const float len = sqrtf(dir[0] * dir[0] + dir[1] * dir[1]);
    // A move of zero length leaves dir at zero. The test point then equals the start, so no plane
    // can lie between them and the answer is false.
    if (len > 0.0f)
    {
        dir[0] /= len;
        dir[1] /= len;
    }
    // The line is tested 30 units beyond the end, so the actor does not stop right at the edge of
    // a line of fire. A 100 unit move is checked over 130.
    const float test[2] = {start[0] + (len + 30.0f) * dir[0], start[1] + (len + 30.0f) * dir[1]};
    float normals[MAX_SUPPRESSANTS][2];
    float dists[MAX_SUPPRESSANTS];
    // Both arrays hold MAX_SUPPRESSANTS entries, so they must grow along with the number of planes
    // the call can return.
    const int count = Actor_GetMoveOnlySuppressionPlanes(self, normals, dists);
    for (int i = 0; i < count; ++i)
    {
        // Distances of the start and the test point from one plane, with sign. For normal (1, 0)
        // at 50, a start at x 0 gives 50 and a test point at x 130 gives -80. The product is
        // negative, so the move crosses the plane. Merely touching it gives 0 and does not count.
        const float a = dists[i] - (start[0] * normals[i][0] + start[1] * normals[i][1]);
        const float b = dists[i] - (test[0] * normals[i][0] + test[1] * normals[i][1]);
        if (a * b < 0.0f)
            return true;
    }
    return false;
}

// Two stages: a vertical trace at the end point looks at the ground there, then a path prediction
// trace follows the move from start to end. Returns true when the move is possible.
bool MayMove_TraceCheck(actor_s* self, const float* start, const float* end, bool allowStartSolid,
                        bool checkDrop)
{
    const int entnum = self->ent->s.number;
    // The vertical trace runs from 72 above the end point to 72 below it, with zero extents, so it
    // tests a line and not the actor's body.
    const float top[3] = {end[0], end[1], end[2] + 72.0f};
    const float bottom[3] = {end[0], end[1], end[2] - 72.0f};
    const float zero[3] = {};
    trace_t trace;
    G_TraceCapsule(&trace, top, zero, zero, bottom, entnum, self->Physics.iTraceMask | 0x4000 | 0x2000,
                   nullptr, 0);
    // The whole vertical line is inside solid, so there is no room and no ground height to work
    // out.
    if (trace.allsolid)
        return false;
    if (checkDrop)
    {
        // Turns the trace fraction into a height. With the end at z 0, fraction 0.75 gives 72 -
        // 108 = -36. From a start at z 0 that is a drop of 36, over the limit of 32, so the move
        // fails. If nothing is hit the fraction is 1 and the ground counts as 72 below the end.
        const float groundZ = top[2] + trace.fraction * (bottom[2] - top[2]);
        // Limits the way down only. Ground higher than the start makes the difference negative and
        // is left to the prediction trace.
        if (start[2] - groundZ > 32.0f)
            return false;
    }
    // The call needs somewhere to write its result point; only its yes or no is used.
    float out[3];
    return Path_PredictionTrace(start, end, entnum, self->Physics.iTraceMask | 0x4000 | 4, out,
                                self->Physics.prone ? 10.0f : 18.0f, allowStartSolid);
}

// ---- goals and volumes -----------------------------------------------------------------------------------

void ActorCmd_SetGoalNode(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    pathnode_t* node = Scr_GetPathnode(0, SV);
    // A node without links is reported but still becomes the goal. Nodes with spawn flag 2 are
    // exempt from the message.
    if (!node->constant.totalLinkCount && !(node->constant.spawnflags & 2))
    {
        const float* o = node->constant.vOrigin;
        Com_PrintError(18, "AI %d's goal node at (%0.f, %0.f, %0.f) does not have any path links\n",
                       self->ent->s.number, o[0], o[1], o[2]);
    }
    const float angles[3] = {};
    // The node's origin is stored as the goal position next to the node itself, so code that looks
    // at the position alone still finds the right place.
    Actor_SetScriptGoalPos(self, node->constant.vOrigin, node, angles);
}

void ActorCmd_SetGoalPos(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float pos[3];
    float angles[3] = {};
    Scr_GetVector(0, pos, SV);
    // Angles are read only when exactly two parameters are given; otherwise the goal gets zero
    // angles.
    if (ParamCount() == 2)
        Scr_GetVector(1, angles, SV);
    Actor_SetScriptGoalPos(self, pos, nullptr, angles);
}

void ActorCmd_SetGoalEntity(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    gentity_s* goal = Scr_GetEntity(0);
    Actor_ClearKeepClaimedNode(self);
    Actor_SetScriptGoalEntity(self, goal);
}

void ActorCmd_SetGoalVolume(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    gentity_s* volume = Scr_GetEntity(0);
    // A goal entity must be replaced by a position or node goal first. A volume is checked against
    // a fixed goal position, and an entity goal does not keep one.
    if (self->scriptGoalEnt.isDefined())
    {
        Scr_Error(SV, "cannot set goal volume when a goal entity is set", false);
        return;
    }
    const float* pos = self->scriptGoal.pos;
    // Scripts have to set the goal position first and the volume second, because the volume is
    // tested against the position stored at this moment.
    if (!SV_EntityContact(pos, pos, volume))
    {
        Scr_ErrorF(SV, "cannot set goal volume which does not contain goal position (goal pt %f, %f, %f)",
                   pos[0], pos[1], pos[2]);
        return;
    }
    Actor_ClearKeepClaimedNode(self);
    Actor_SetScriptGoalVolume(self, volume);
}

void ActorCmd_GetGoalVolume(scr_entref_t entref)
{
    GetVolume(Actor_Get(entref)->scriptGoal.volume);
}

void ActorCmd_ClearGoalVolume(scr_entref_t entref)
{
    Actor_Get(entref)->scriptGoal.volume = nullptr;
}

void ActorCmd_SetFixedNodeSafeVolume(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    gentity_s* volume = Scr_GetEntity(0);
    self->fixedNodeSafeVolume.setEnt(volume);
    // The flat radius is worked out once from the volume's bounds and kept. If those bounds change
    // later, the stored value stays the same until the volume is set again.
    self->fixedNodeSafeVolumeRadiusSq = RadiusFromBounds2DSq(volume->r.mins, volume->r.maxs);
}

void ActorCmd_GetFixedNodeSafeVolume(scr_entref_t entref)
{
    GetVolume(Actor_Get(entref)->fixedNodeSafeVolume.ent());
}

void ActorCmd_ClearFixedNodeSafeVolume(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    self->fixedNodeSafeVolume.setEnt(nullptr);
    // The radius describes the volume, so the two are cleared as a pair.
    self->fixedNodeSafeVolumeRadiusSq = 0.0f;
}

void ActorCmd_IsInGoal(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    if (ParamCount() != 1)
    {
        Scr_Error(SV, "illegal call to isingoal()\n", false);
        return;
    }
    float point[3];
    Scr_GetVector(0, point, SV);
    // Tests against codeGoal, the goal the actor is working with, and not against scriptGoal,
    // which the setgoal commands write.
    Scr_AddBool(Actor_PointAtGoal(point, &self->codeGoal), SV);
}

void ActorCmd_SetOverrideRunToPos(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float pos[3];
    Scr_GetVector(0, pos, SV);
    ActorCoverArrivalInfo& info = self->arrivalInfo;
    const float* old = info.animscriptOverrideRunToPos;
    // Scripts are told of a change only when no override was set or a coordinate differs exactly,
    // so repeating the same position stays silent. The pointer old looks into the stored position,
    // so this comparison has to come before the copy below.
    if (!info.animscriptOverrideRunTo || old[0] != pos[0] || old[1] != pos[1] || old[2] != pos[2])
        Scr_Notify(self->ent, scr_const.goal_changed, 0);
    info.animscriptOverrideRunTo = 1;
    Copy3(pos, info.animscriptOverrideRunToPos);
}

void ActorCmd_NearNode(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    pathnode_t* node = Scr_GetPathnode(0, SV);
    Scr_AddBool(Actor_PointNearNode(self->ent->r.currentOrigin, node), SV);
}

// ---- move checks and teleport ----------------------------------------------------------------------------

void ActorCmd_MayMoveToPoint(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float point[3];
    Scr_GetVector(0, point, SV);
    // The drop check is on unless the script passes 0 as the second parameter.
    const bool checkDrop = ParamCount() > 1 ? Scr_GetInt(1, SV) != 0 : true;
    // An attached actor cannot walk, so the answer is 0 without any trace. The line-of-fire test
    // comes next and spares the traces when it already blocks the move.
    if (Attached(self) || MayMove_CheckFriendlyFire(self, self->ent->r.currentOrigin, point))
    {
        Scr_AddInt(0, SV);
        return;
    }
    float start[3];
    Sentient_GetOrigin(self->sentient, start);
    // Starting in solid is allowed here because the start is where the actor already stands.
    // MayMoveFromPointToPoint passes false, since its start is any point the script chooses.
    if (!MayMove_TraceCheck(self, start, point, true, checkDrop))
    {
        Scr_AddInt(0, SV);
        return;
    }
    // Stamped on success only, so the field tells when a move was last found possible.
    self->mayMoveTime = level.time;
    Scr_AddInt(1, SV);
}

// Checks a move between two free points. Unlike MayMoveToPoint it does not ask about lines of
// fire.
void ActorCmd_MayMoveFromPointToPoint(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float start[3];
    float end[3];
    Scr_GetVector(0, start, SV);
    Scr_GetVector(1, end, SV);
    const bool checkDrop = ParamCount() > 2 ? Scr_GetInt(2, SV) != 0 : true;
    if (Attached(self) || !MayMove_TraceCheck(self, start, end, false, checkDrop))
    {
        Scr_AddInt(0, SV);
        return;
    }
    self->mayMoveTime = level.time;
    Scr_AddInt(1, SV);
}

void ActorCmd_Teleport(scr_entref_t entref)
{
    Teleport(Actor_Get(entref), false);
}

void ActorCmd_ForceTeleport(scr_entref_t entref)
{
    Teleport(Actor_Get(entref), true);
}

// ---- animation, traversal and orientation modes ----------------------------------------------------------

void ActorCmd_TraverseMode(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    const unsigned int mode = Scr_GetConstString(0, SV);
    if (mode == scr_const.gravity)
        self->eTraverseMode = AI_TRAVERSE_GRAVITY;
    else if (mode == scr_const.nogravity)
        self->eTraverseMode = AI_TRAVERSE_NOGRAVITY;
    else if (mode == scr_const.noclip)
        self->eTraverseMode = AI_TRAVERSE_NOCLIP;
    else
        Scr_Error(SV, "traverseMode must be 'gravity', 'nogravity', or 'noclip'\n", false);
}

void ActorCmd_AnimMode(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    const unsigned int mode = Scr_GetConstString(0, SV);
    const bool clearPath = ParamCount() > 1 ? Scr_GetInt(1, SV) != 0 : true;
    // Word 'none' withdraws the script's mode and leaves the path alone. For a new mode the path
    // goes by default, unless the script passes 0 as the second parameter.
    if (mode != scr_const.none && clearPath)
        Actor_ClearPath(self);
    if (mode == scr_const.nophysics)
    {
        self->eScriptSetAnimMode = AI_ANIM_NOPHYSICS;
        // The entity flag mirrors the nophysics mode. This branch sets both, and the end of the
        // method clears the flag with each other valid mode, so the two agree.
        self->ent->flags |= FL_NOPHYSICS_ANIM;
        return;
    }
    // The choice is held in a local until the word is known to be valid. An illegal word therefore
    // changes neither the flag nor the stored mode.
    ai_animmode_t set;
    if (mode == scr_const.gravity)
        set = AI_ANIM_USE_BOTH_DELTAS;
    else if (mode == scr_const.nogravity)
        set = AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY;
    else if (mode == scr_const.angle_deltas)
        set = AI_ANIM_USE_ANGLE_DELTAS;
    else if (mode == scr_const.zonly_physics)
        set = AI_ANIM_USE_BOTH_DELTAS_ZONLY_PHYSICS;
    else if (mode == scr_const.none)
        set = AI_ANIM_UNKNOWN;
    else if (mode == scr_const.normal)
        set = AI_ANIM_MOVE_CODE;
    else
    {
        Scr_Error(SV, "illegal call to animmode()\n", false);
        return;
    }
    self->ent->flags &= ~FL_NOPHYSICS_ANIM;
    self->eScriptSetAnimMode = set;
}

// Two groups of words: angle, current, direction and point work out a yaw now and hold it, while
// enemy, goal and motion store a mode that names what to follow. An optional third parameter turns
// the body at once.
void ActorCmd_OrientMode(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    const unsigned int mode = Scr_GetConstString(0, SV);
    ai_orient_t& orient = self->ScriptOrient;
    if (mode == scr_const.face_angle)
    {
        orient.eMode = AI_ORIENT_DONT_CHANGE;
        Actor_SetDesiredAngles(&orient, 0.0f, Scr_GetFloat(1, SV));
    }
    else if (mode == scr_const.face_current)
    {
        orient.eMode = AI_ORIENT_DONT_CHANGE;
        // Takes over the body yaw the actor is already asking for, so it holds its present course
        // and does not stop halfway through a turn.
        Actor_SetDesiredBodyAngle(&orient, self->fDesiredBodyYaw);
    }
    else if (mode == scr_const.face_direction)
    {
        float dir[3];
        Scr_GetVector(1, dir, SV);
        // With no horizontal part there is no yaw to take from the vector. The error comes before
        // eMode is written, so the old mode stays.
        if (dir[0] == 0.0f && dir[1] == 0.0f)
        {
            Scr_Error(SV, "cannot face (0, 0, *)", false);
            return;
        }
        orient.eMode = AI_ORIENT_DONT_CHANGE;
        Actor_FaceVector(&orient, dir);
    }
    else if (mode == scr_const.face_point)
    {
        float point[3];
        Scr_GetVector(1, point, SV);
        orient.eMode = AI_ORIENT_DONT_CHANGE;
        float dir[3];
        for (int i = 0; i < 3; ++i)
            dir[i] = point[i] - self->ent->r.currentOrigin[i];
        // A point less than 1 unit away horizontally gives no dependable direction. The mode still
        // becomes a fixed yaw, and the yaw that orient already holds is kept.
        if (dir[0] * dir[0] + dir[1] * dir[1] >= 1.0f)
            Actor_FaceVector(&orient, dir);
    }
    else if (mode == scr_const.face_enemy)
        orient.eMode = AI_ORIENT_TO_ENEMY;
    else if (mode == scr_const.face_enemy_or_motion)
        orient.eMode = AI_ORIENT_TO_ENEMY_OR_MOTION;
    else if (mode == scr_const.face_goal)
        orient.eMode = AI_ORIENT_TO_GOAL;
    else if (mode == scr_const.face_motion)
        orient.eMode = AI_ORIENT_TO_MOTION;
    else if (mode == scr_const.face_default)
        Actor_ClearScriptOrient(self);
    else
    {
        Scr_Error(
            SV,
            "orientMode must be 'face angle', 'face current', 'face direction', 'face enemy', 'face enemy or "
            "motion', 'face goal', 'face motion', 'face point', or 'face default'\n'face direction' and "
            "'face point' take a second argument that is a vector giving the way to face\n'face angle' "
            "takes a second argument that is a yaw angle\n",
            false);
        return;
    }
    // The snap flag is the third parameter, so a mode without an argument of its own still needs a
    // filler second one, as in 'face current', 0, 1. The type is tested first so that a value that
    // is not an integer is ignored and not raised as an error.
    if (ParamCount() > 2 && Scr_GetType(2, SV) == VAR_INT && Scr_GetInt(2, SV) > 0)
    {
        // Both the code's wish and the body itself get the yaw held in orient. With only the body
        // turned, CodeOrient would still ask for the earlier facing.
        Actor_SetDesiredBodyAngle(&self->CodeOrient, orient.fDesiredBodyYaw);
        Actor_SetBodyAngle(self, orient.fDesiredBodyYaw);
    }
}

// Gives the direction of movement relative to where the entity faces. With motion at yaw 350 and
// facing 10, the difference of 340 normalises to -20.
void ActorCmd_GetMotionAngle(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    const float* v = self->Physics.vVelocity;
    const float yaw = self->ent->r.currentAngles[1];
    float angle = 0.0f;
    // Velocity counts only above a speed of 1, as a smaller one has no steady direction. A
    // standing actor with a path uses the path's look-ahead direction, and one without a path gets
    // 0.
    if (v[0] * v[0] + v[1] * v[1] > 1.0f)
        angle = AngleDelta180(vectoyaw(v) - yaw);
    else if (self->Path.wPathLen)
        angle = AngleDelta180(vectoyaw(self->Path.lookaheadDir) - yaw);
    Scr_AddFloat(angle, SV);
}

// ---- script-side prediction ------------------------------------------------------------------------------

void ActorCmd_BeginPrediction(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // Depth and backup belong to the level, not to the actor. Only one prediction can be open
    // among all the actors, and the same actor has to end it.
    if (level.actorPredictDepth)
    {
        Scr_Error(SV, "beginPrediction already called", false);
        return;
    }
    level.actorPredictDepth = 1;
    XAnimTree_s* tree = G_GetActorAnimTree(self);
    // Copies from the live tree to the backup; EndPrediction runs the same call with the arguments
    // swapped.
    if (tree && g_scr_data.actorBackupXAnimTree)
        XAnimCloneAnimTree(tree, g_scr_data.actorBackupXAnimTree);
    actorBackup_s* b = g_scr_data.actorBackup;
    if (!b)
        return;
    // This list has to match the one in EndPrediction. A field that prediction changes and that is
    // missing from either list would keep its predicted value afterwards.
    b->eAnimMode = self->eAnimMode;
    b->eScriptSetAnimMode = self->eScriptSetAnimMode;
    b->bUseGoalWeight = self->bUseGoalWeight;
    b->Physics = self->Physics;
    b->ScriptOrient = self->ScriptOrient;
    b->CodeOrient = self->CodeOrient;
    b->fDesiredBodyYaw = self->fDesiredBodyYaw;
    Copy3(self->ent->r.currentOrigin, b->currentOrigin);
    Copy3(self->ent->r.currentAngles, b->currentAngles);
    Copy3(self->vLookForward, b->vLookForward);
    Copy3(self->vLookRight, b->vLookRight);
    Copy3(self->vLookUp, b->vLookUp);
}

void ActorCmd_EndPrediction(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // Begin leaves the depth at 1, so a matching end brings it to 0 and goes on. Without a begin,
    // 0 becomes -1, which counts as true and leads to the error.
    if (--level.actorPredictDepth)
    {
        // An unmatched end leaves no prediction open, so a later beginPrediction still works.
        level.actorPredictDepth = 0;
        Scr_Error(SV, "endPrediction already called", false);
        return;
    }
    XAnimTree_s* tree = G_GetActorAnimTree(self);
    if (tree && g_scr_data.actorBackupXAnimTree)
    {
        // The backup is cleared only after it has been copied back, leaving it empty for the next
        // prediction.
        XAnimCloneAnimTree(g_scr_data.actorBackupXAnimTree, tree);
        XAnimClearTree(g_scr_data.actorBackupXAnimTree);
    }
    const actorBackup_s* b = g_scr_data.actorBackup;
    if (!b)
        return;
    self->eAnimMode = b->eAnimMode;
    self->eScriptSetAnimMode = b->eScriptSetAnimMode;
    self->bUseGoalWeight = b->bUseGoalWeight;
    self->Physics = b->Physics;
    self->ScriptOrient = b->ScriptOrient;
    self->CodeOrient = b->CodeOrient;
    self->fDesiredBodyYaw = b->fDesiredBodyYaw;
    // Origin, angles and look vectors go back as plain copies, undoing whatever the predicted
    // steps did to them.
    Copy3(b->currentOrigin, self->ent->r.currentOrigin);
    Copy3(b->currentAngles, self->ent->r.currentAngles);
    Copy3(b->vLookForward, self->vLookForward);
    Copy3(b->vLookRight, self->vLookRight);
    Copy3(b->vLookUp, self->vLookUp);
}

void ActorCmd_LerpPosition(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float pos[3];
    float angles[3];
    Scr_GetVector(0, pos, SV);
    Scr_GetVector(1, angles, SV);
    // Placing the actor by hand is meant for the mode in which physics does not move it, so
    // scripts have to set 'nophysics' first.
    if (self->eScriptSetAnimMode != AI_ANIM_NOPHYSICS)
    {
        Scr_Error(SV, "cannot lerp position if animMode is not 'nophysics'", false);
        return;
    }
    gentity_s* ent = self->ent;
    G_SetAngle(ent, angles);
    Actor_SetDesiredAngles(&self->CodeOrient, ent->r.currentAngles[0], ent->r.currentAngles[1]);
    for (int i = 0; i < 3; ++i)
    {
        // Velocity that would cover the move in one 66 ms step: 6.6 units become 100 units per
        // second. It needs the old origin, so it has to be worked out before G_SetOrigin below.
        self->Physics.vVelocity[i] = (pos[i] - ent->r.currentOrigin[i]) * (1000.0f / 66.0f);
        self->Physics.vWishDelta[i] = 0.0f;
    }
    G_SetOrigin(ent, pos);
    // The actor was placed without a ground check, so the ground entity from the old position no
    // longer holds.
    self->Physics.groundEntNum = ENTITYNUM_NONE;
}

void ActorCmd_PredictOriginAndAngles(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    if (Attached(self))
    {
        Scr_Error(SV, "cannot predict when linked to an entity", false);
        return;
    }
    if (self->eScriptSetAnimMode == AI_ANIM_NOPHYSICS)
    {
        Scr_Error(SV, "cannot predict when using no physics", false);
        return;
    }
    // Prediction needs a definite mode. When the script has chosen none, stored as unknown by
    // animMode 'none', both movement and angle deltas of the animation are used.
    self->eAnimMode =
        self->eScriptSetAnimMode == AI_ANIM_UNKNOWN ? AI_ANIM_USE_BOTH_DELTAS : self->eScriptSetAnimMode;
    // This flag and eAnimMode are overwritten for the prediction. Both are in the set that
    // BeginPrediction saves, so EndPrediction puts them back.
    self->bUseGoalWeight = true;
    Actor_PredictOriginAndAngles(self);
}

void ActorCmd_PredictAnim(scr_entref_t entref)
{
    Actor_PredictAnim(Actor_Get(entref));
}

// ---- prone -----------------------------------------------------------------------------------------------

void ActorCmd_SetProneAnimNodes(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    const float down = Scr_GetFloat(0, SV);
    const float up = Scr_GetFloat(1, SV);
    // Written as a negated test so that a NaN is refused along with zero and positive values. The
    // same form is used for the up angle.
    if (!(down < 0.0f))
    {
        Scr_Error(SV, "Down angle (parameter 1) must be set to be less than 0.", false);
        return;
    }
    if (!(up > 0.0f))
    {
        Scr_Error(SV, "Up angle (parameter 2) must be set to be greater than 0.", false);
        return;
    }
    // Stored as inverses, so a pitch can be scaled by multiplying: -45 becomes about -0.022. The
    // checks above rule out division by zero. EnterProne reads a low value of 0 as not set up.
    self->fInvProneAnimLowPitch = 1.0f / down;
    self->fInvProneAnimHighPitch = 1.0f / up;
    self->animSets.animProneLow = static_cast<uint16_t>(Anim(2, self));
    self->animSets.animProneLevel = static_cast<uint16_t>(Anim(3, self));
    self->animSets.animProneHigh = static_cast<uint16_t>(Anim(4, self));
}

void ActorCmd_EnterProne(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // Scripts give the time in seconds and the prone code takes milliseconds: 0.5 becomes 500.
    const int ms = Q_ClampedInt(Scr_GetFloat(0, SV) * 1000.0f);
    const ActorAnimSets& a = self->animSets;
    // Zero in any of these fields means that setProneAnimNodes has not filled them, so an
    // animation index of 0 counts as missing too.
    if (self->fInvProneAnimLowPitch == 0.0f || !a.animProneLow || !a.animProneLevel || !a.animProneHigh)
    {
        Scr_Error(SV, "Must call SetProneAnimNodes before calling EnterProne", false);
        return;
    }
    G_ActorEnterProne(self, ms);
}

void ActorCmd_ExitProne(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    G_ActorExitProne(self, Q_ClampedInt(Scr_GetFloat(0, SV) * 1000.0f));
}

void ActorCmd_UpdateProne(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    const unsigned int animA = Anim(0, self);
    const unsigned int animB = Anim(1, self);
    const float weight = Scr_GetFloat(2, SV);
    const float time = Scr_GetFloat(3, SV);
    const float rate = Scr_GetFloat(4, SV);
    // Quietly does nothing when the actor is not prone. The parameters are read before this, so a
    // bad one is still reported in either case.
    if (!BG_ActorIsProne(&self->ProneInfo, level.time))
        return;
    DObj_s* obj = Com_GetServerDObj(self->ent->s.number);
    XAnimTree_s* tree = G_GetActorAnimTree(self);
    // Both animations get the same weight, time and rate. The prone information is updated after
    // the new goals are set.
    Actor_AnimSetCompleteGoalWeight(self, obj, tree, animA, weight, time, rate, 0, 0, 0);
    Actor_AnimSetCompleteGoalWeight(self, obj, tree, animB, weight, time, rate, 0, 0, 0);
    Actor_UpdateProneInformation(self, 0);
}

void ActorCmd_ClearPitchOrient(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // Drops the two prone flags directly, without the timed change that ExitProne asks for.
    self->ProneInfo.prone = false;
    self->ProneInfo.orientPitch = false;
}

void ActorCmd_CheckProne(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float pos[3];
    Scr_GetVector(0, pos, SV);
    // The position and yaw come from the script, so a place can be tried before the actor goes
    // there. The actor lends only its entity number.
    const float yaw = Scr_GetFloat(1, SV);
    const bool onGround = Scr_GetInt(2, SV) != 0;
    Scr_AddBool(BG_CheckProneValid(self->ent->s.number, pos, 15.0f, 48.0f, yaw, nullptr, nullptr, true,
                                   onGround, true, PMOVE_HANDLER_SERVER, PCT_ACTOR, 50.0f),
                SV);
}

// ---- look-at and aiming ----------------------------------------------------------------------------------

void ActorCmd_SetLookAtAnimNodes(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // Each animation is read by its parameter number, so the order in which the compiler evaluates
    // the three arguments does not matter.
    Actor_SetLookAtAnimNodes(self, Anim(0, self), Anim(1, self), Anim(2, self));
}

void ActorCmd_SetLookAt(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float pos[3];
    Scr_GetVector(0, pos, SV);
    const float accel = ParamCount() > 1 ? Scr_GetFloat(1, SV) : 0.0f;
    // The look-at needs its animations first. This flag is how the method knows that
    // setLookAtAnimNodes has run.
    if (!self->lookAtInfo.bLookAtSetup)
    {
        Scr_Error(SV, "LookAt Called without setLookAtAnimNodes being called first.", false);
        return;
    }
    Actor_SetLookAt(self, pos, accel);
}

void ActorCmd_SetLookAtYawLimits(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    Actor_SetLookAtYawLimits(self, Scr_GetFloat(0, SV), Scr_GetFloat(1, SV), Scr_GetFloat(2, SV));
}

void ActorCmd_StopLookAt(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    Actor_StopLookAt(self, ParamCount() > 0 ? Scr_GetFloat(0, SV) : 0.0f);
}

void ActorCmd_SetAimAnims(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    ActorAnimSets& a = self->animSets;
    // Parameter order is low, level, high for aiming and then the same three for shooting.
    // AimAtPos reads all six, so scripts call this one first.
    a.aimLow = static_cast<uint16_t>(Anim(0, self));
    a.aimLevel = static_cast<uint16_t>(Anim(1, self));
    a.aimHigh = static_cast<uint16_t>(Anim(2, self));
    a.shootLow = static_cast<uint16_t>(Anim(3, self));
    a.shootLevel = static_cast<uint16_t>(Anim(4, self));
    a.shootHigh = static_cast<uint16_t>(Anim(5, self));
}

void ActorCmd_AimAtPos(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float pos[3];
    Scr_GetVector(0, pos, SV);
    float eye[3];
    Sentient_GetEyePosition(self->sentient, eye);
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = pos[i] - eye[i];
    const float len = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A target exactly at the eye has no direction. The vector stays zero, z is 0, and the level
    // animation gets the full weight.
    if (len > 0.0f)
        for (float& c : d)
            c /= len;
    // For a unit vector z is the sine of the pitch, and it is used directly as the blend. At z
    // -0.6, low gets 0.6, level 0.4 and high 0. The three add up to 1, and low and high are never
    // both above 0.
    const float z = d[2];
    const float low = z < 0.0f ? -z : 0.0f;
    const float high = z > 0.0f ? z : 0.0f;
    const float levelWeight = 1.0f - fabsf(z);
    const ActorAnimSets& a = self->animSets;
    // The aim animations go through the complete goal weight call and the shoot animations through
    // the plain one, with the same three weights.
    SetGoalWeight(self, a.aimLow, low, true);
    SetGoalWeight(self, a.aimLevel, levelWeight, true);
    SetGoalWeight(self, a.aimHigh, high, true);
    SetGoalWeight(self, a.shootLow, low, false);
    SetGoalWeight(self, a.shootLevel, levelWeight, false);
    SetGoalWeight(self, a.shootHigh, high, false);
    // Tells the script how long the blend set up above takes, so it can wait for it.
    Scr_AddFloat(0.1f, SV);
}

// ---- paths, stances and contacts -------------------------------------------------------------------------

void ActorCmd_WithinApproxPathDist(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    Scr_AddFloat(Path_WithinApproxDist(&self->Path, Scr_GetFloat(0, SV)) ? 1.0f : 0.0f, SV);
}

void ActorCmd_IsPathDirect(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // Without a path the answer is 0, and the look-ahead is not asked about an empty path.
    Scr_AddInt(self->Path.wPathLen ? Path_CompleteLookahead(&self->Path) : 0, SV);
}

void ActorCmd_AllowedStances(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    const int count = ParamCount();
    if (!count)
    {
        Scr_Error(SV, "no stances given in allowedStances()\n", false);
        return;
    }
    int stances = 0;
    // The bits are gathered in a local and stored after the last word has passed, so one bad word
    // leaves the old stances in force. Naming a stance twice does no harm.
    for (int i = 0; i < count; ++i)
    {
        const int bit = StanceBit(Scr_GetConstString(i, SV));
        if (!bit)
        {
            Scr_ErrorF(SV, "invalid stance '%s' in allowedStances()\n", Scr_GetString(i, SV));
            return;
        }
        stances |= bit;
    }
    if (!stances)
    {
        self->eAllowedStances = STANCE_ANY;
        Scr_Error(SV, "no allowed stances given", false);
        return;
    }
    self->eAllowedStances = static_cast<ai_stance_e>(stances);
}

void ActorCmd_IsStanceAllowed(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    const int bit = StanceBit(Scr_GetConstString(0, SV));
    if (!bit)
    {
        Scr_ErrorF(SV, "invalid stance '%s' in isStanceAllowed()\n", Scr_GetString(0, SV));
        return;
    }
    // Works out what the surroundings permit: the path if the actor has one, else its claimed node
    // if it stands near it, else any stance.
    int place = STANCE_ANY;
    pathnode_t* claimed = self->sentient->pClaimedNode;
    if (self->Path.wPathLen)
        place = Path_AllowedStancesForPath(&self->Path);
    else if (claimed && Actor_PointNearNode(self->ent->r.currentOrigin, claimed))
        place = Path_AllowedStancesForNode(claimed);
    // If place and script share no stance, the script's choice wins. With a place for crouch only
    // and a script that allows stand only, the overlap is empty, so stand is allowed and crouch is
    // not.
    int allowed = place & self->eAllowedStances;
    if (!allowed)
        allowed = self->eAllowedStances;
    Scr_AddInt((allowed & bit) != 0, SV);
}

void ScrCmd_GetNegotiationStartNode(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    const path_t& path = self->Path;
    // Kept in a signed int so that a negative index can be told apart. When there is no
    // negotiation on the path, or the index falls outside it, nothing is pushed.
    const int index = path.wNegotiationStartNode;
    if (!Path_HasNegotiationNode(&path) || index < 0 || index >= path.wPathLen)
        return;
    if (pathnode_t* node = Path_ConvertIndexToNode(path.pts[index].iNodeNum))
        Scr_AddPathnode(node, SV);
}

void ScrCmd_GetNegotiationEndNode(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    const path_t& path = self->Path;
    // The end node sits one index below the start node: start 5 gives end 4. A start of 0 gives
    // -1, which the range test turns away.
    const int index = path.wNegotiationStartNode - 1;
    if (!Path_HasNegotiationNode(&path) || index < 0 || index >= path.wPathLen)
        return;
    if (pathnode_t* node = Path_ConvertIndexToNode(path.pts[index].iNodeNum))
        Scr_AddPathnode(node, SV);
}

void ActorCmd_GetHitEntType(scr_entref_t entref)
{
    Actor_GetEntType(Actor_Get(entref)->Physics.iHitEntnum);
}

void ActorCmd_GetGroundEntType(scr_entref_t entref)
{
    Actor_GetEntType(Actor_Get(entref)->Physics.groundEntNum);
}

void ActorCmd_GetHitYaw(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    if (self->Physics.iHitEntnum == ENTITYNUM_NONE)
    {
        Scr_Error(SV, "nothing was hit", false);
        return;
    }
    // The hit normal points out of the surface, so it is negated to get the yaw towards it. A
    // normal of (1, 0) gives (-1, 0) and a yaw of 180. Height is zeroed because only yaw is
    // wanted.
    const float away[3] = {-self->Physics.vHitNormal[0], -self->Physics.vHitNormal[1], 0.0f};
    Scr_AddFloat(vectoyaw(away), SV);
}

void ActorCmd_IsDeflected(scr_entref_t entref)
{
    Scr_AddInt(Actor_Get(entref)->Physics.bDeflected, SV);
}

// ---- scripted animation and arrival ----------------------------------------------------------------------

void ActorCmd_StartScriptedAnim(scr_entref_t entref)
{
    // Called for its check alone: an entity that is not an actor raises the error here. The shared
    // animation code takes the entity reference itself.
    Actor_Get(entref);
    if (ParamCount() > 6)
    {
        Scr_Error(SV, "too many parameters", false);
        return;
    }
    ScrCmd_animscriptedInternal(entref, 0);
}

void ScrCmd_animcustom(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // The function is read first, so a bad parameter pushes no state.
    const int func = Scr_GetFunc(0, SV);
    // If the state cannot be pushed, the running script and the recorded function stay as they
    // are.
    if (!Actor_PushState(self, AIS_CUSTOMANIM))
        return;
    // The script of the earlier state has to end before the new function is recorded, since the
    // actor holds one such record.
    Actor_KillAnimScript(self);
    self->AnimScriptSpecific.func = func;
    self->AnimScriptSpecific.name = scr_const._custom;
}

void ActorCmd_StartCoverArrival(scr_entref_t entref)
{
    Actor_StartArrivalState(Actor_Get(entref), AIS_COVERARRIVAL);
}

void ActorCmd_StartTraverseArrival(scr_entref_t entref)
{
    Actor_StartArrivalState(Actor_Get(entref), AIS_NEGOTIATION);
}

void ActorCmd_trackScriptState(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    if (ParamCount() != 2)
    {
        Scr_Error(SV, "trackScriptState newStateName, reasonForTransition", false);
        return;
    }
    const unsigned int newState = Scr_GetConstString(0, SV);
    const unsigned int reason = Scr_GetConstString(1, SV);
    // The old state's reference moves to lastScriptState.
    if (self->lastScriptState)
        SL_RemoveRefToString(SV, self->lastScriptState);
    // Ownership of the string passes over without a new reference, which is why the one held by
    // lastScriptState is released just before.
    self->lastScriptState = self->scriptState;
    // Scr_SetString releases what the field held. Zeroing it first keeps that from dropping the
    // reference that lastScriptState has just taken over.
    self->scriptState = 0;
    Scr_SetString(&self->scriptState, newState, SV);
    Scr_SetString(&self->stateChangeReason, reason, SV);
    // Script strings are shared, so equal text has an equal number and no text compare is needed.
    // The fields are already updated when the error is raised.
    if (self->scriptState == self->lastScriptState)
    {
        char text[1024];
        std::snprintf(
            text, sizeof(text),
            "trackScriptState should only be called on script state transitions.  Called for state %s "
            "from state %s.",
            SL_ConvertToString(newState, SV),
            self->lastScriptState ? SL_ConvertToString(self->lastScriptState, SV) : "");
        Scr_ErrorWithDialogMessage(text, text, SV);
    }
}

void ActorCmd_DumpHistory(scr_entref_t entref)
{
    Actor_Get(entref);
}

// ---- entity behaviour switches ---------------------------------------------------------------------------

void ActorCmd_Knockback(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // Only the value 1 turns knockback on; any other number, such as 2, turns it off. The flag is
    // stored the other way round, so on means cleared.
    if (Scr_GetInt(0, SV) == 1)
        self->ent->flags &= ~FL_NO_KNOCKBACK;
    else
        self->ent->flags |= FL_NO_KNOCKBACK;
}

void ActorCmd_PushPlayer(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // Changes the trace mask kept in the actor's physics. MayMove_TraceCheck builds its masks from
    // the same field, so this switch also affects the answers of the mayMove commands.
    if (Scr_GetInt(0, SV))
        self->Physics.iTraceMask &= ~CONTENTS_PLAYERCLIP_BIT;
    else
        self->Physics.iTraceMask |= CONTENTS_PLAYERCLIP_BIT;
}

// ---- the table -------------------------------------------------------------------------------------------

namespace
{
// One row ties a script name to its handler. The names are lower case and are compared exactly, so
// a lookup has to pass the name in lower case too.
struct BuiltinMethodDef
{
    const char* actionString;
    void (*actionFunc)(scr_entref_t);
    int type;
};

// ORDER: the rows as the method table lists them; lookup is by name, first match.
const BuiltinMethodDef methods[] = {
    {"startscriptedanim", ActorCmd_StartScriptedAnim, 0},
    {"startcoverarrival", ActorCmd_StartCoverArrival, 0},
    {"starttraversearrival", ActorCmd_StartTraverseArrival, 0},
    {"checkcoverexitposwithpath", ActorCmd_CheckCoverExitPosWithPath, 0},
    {"shoot", ActorCmd_Shoot, 0},
    {"shootblank", ActorCmd_ShootBlank, 0},
    {"stopshoot", ActorCmd_StopShoot, 0},
    {"melee", ActorCmd_Melee, 0},
    {"updateplayersightaccuracy", ActorCmd_UpdatePlayerSightAccuracy, 0},
    {"findcovernode", ActorCmd_FindCoverNode, 0},
    {"findbestcovernode", ActorCmd_FindBestCoverNode, 0},
    {"getcovernode", ActorCmd_GetCoverNode, 0},
    {"usecovernode", ActorCmd_UseCoverNode, 0},
    {"reacquirestep", ActorCmd_ReacquireStep, 0},
    {"findreacquirenode", ActorCmd_FindReacquireNode, 0},
    {"getreacquirenode", ActorCmd_GetReacquireNode, 0},
    {"usereacquirenode", ActorCmd_UseReacquireNode, 0},
    {"findreacquiredirectpath", ActorCmd_FindReacquireDirectPath, 0},
    {"trimpathtoattack", ActorCmd_TrimPathToAttack, 0},
    {"reacquiremove", ActorCmd_ReacquireMove, 0},
    {"findreacquireproximatepath", ActorCmd_FindReacquireProximatePath, 0},
    {"flagenemyunattackable", ActorCmd_FlagEnemyUnattackable, 0},
    {"setaimanims", ActorCmd_SetAimAnims, 0},
    {"aimatpos", ActorCmd_AimAtPos, 0},
    {"enterprone", ActorCmd_EnterProne, 0},
    {"exitprone", ActorCmd_ExitProne, 0},
    {"setproneanimnodes", ActorCmd_SetProneAnimNodes, 0},
    {"updateprone", ActorCmd_UpdateProne, 0},
    {"clearpitchorient", ActorCmd_ClearPitchOrient, 0},
    {"setlookatanimnodes", ActorCmd_SetLookAtAnimNodes, 0},
    {"setlookat", ActorCmd_SetLookAt, 0},
    {"setlookatyawlimits", ActorCmd_SetLookAtYawLimits, 0},
    {"stoplookat", ActorCmd_StopLookAt, 0},
    {"canshoot", ActorCmd_CanShoot, 0},
    {"cansee", ActorCmd_CanSee, 0},
    {"dropweapon", ActorCmd_DropWeapon, 0},
    {"maymovetopoint", ActorCmd_MayMoveToPoint, 0},
    {"maymovefrompointtopoint", ActorCmd_MayMoveFromPointToPoint, 0},
    {"teleport", ActorCmd_Teleport, 0},
    {"forceteleport", ActorCmd_ForceTeleport, 1},
    {"withinapproxpathdist", ActorCmd_WithinApproxPathDist, 0},
    {"ispathdirect", ActorCmd_IsPathDirect, 0},
    {"allowedstances", ActorCmd_AllowedStances, 0},
    {"isstanceallowed", ActorCmd_IsStanceAllowed, 0},
    {"issuppressionwaiting", ActorCmd_IsSuppressionWaiting, 0},
    {"issuppressed", ActorCmd_IsSuppressed, 0},
    {"ismovesuppressed", ActorCmd_IsMoveSuppressed, 0},
    {"checkgrenadethrow", ActorCmd_CheckGrenadeThrow, 0},
    {"checkgrenadelaunch", ActorCmd_CheckGrenadeLaunch, 0},
    {"checkgrenadelaunchpos", ActorCmd_CheckGrenadeLaunchPos, 0},
    {"firegrenadelauncher", ActorCmd_FireGrenadeLauncher, 0},
    {"throwgrenade", ActorCmd_ThrowGrenade, 0},
    {"pickupgrenade", ActorCmd_PickUpGrenade, 0},
    {"useturret", ActorCmd_UseTurret, 0},
    {"stopuseturret", ActorCmd_StopUseTurret, 0},
    {"canuseturret", ActorCmd_CanUseTurret, 0},
    {"traversemode", ActorCmd_TraverseMode, 0},
    {"animmode", ActorCmd_AnimMode, 0},
    {"orientmode", ActorCmd_OrientMode, 0},
    {"getmotionangle", ActorCmd_GetMotionAngle, 0},
    {"getanglestolikelyenemypath", ActorCmd_GetAnglesToLikelyEnemyPath, 0},
    {"setturretanim", ActorCmd_SetTurretAnim, 0},
    {"getturret", ActorCmd_GetTurret, 0},
    {"beginprediction", ActorCmd_BeginPrediction, 0},
    {"endprediction", ActorCmd_EndPrediction, 0},
    {"lerpposition", ActorCmd_LerpPosition, 0},
    {"predictoriginandangles", ActorCmd_PredictOriginAndAngles, 0},
    {"predictanim", ActorCmd_PredictAnim, 0},
    {"gethitenttype", ActorCmd_GetHitEntType, 0},
    {"gethityaw", ActorCmd_GetHitYaw, 0},
    {"getgroundenttype", ActorCmd_GetGroundEntType, 0},
    {"isdeflected", ActorCmd_IsDeflected, 0},
    {"trackscriptstate", ActorCmd_trackScriptState, 0},
    {"dumphistory", ActorCmd_DumpHistory, 0},
    {"animcustom", ScrCmd_animcustom, 0},
    {"canattackenemynode", ScrCmd_CanAttackEnemyNode, 0},
    {"getnegotiationstartnode", ScrCmd_GetNegotiationStartNode, 0},
    {"getnegotiationendnode", ScrCmd_GetNegotiationEndNode, 0},
    {"checkprone", ActorCmd_CheckProne, 0},
    {"pushplayer", ActorCmd_PushPlayer, 0},
    {"checkgrenadethrowpos", ActorCmd_CheckGrenadeThrowPos, 0},
    {"setgoalnode", ActorCmd_SetGoalNode, 0},
    {"setgoalpos", ActorCmd_SetGoalPos, 0},
    {"setgoalentity", ActorCmd_SetGoalEntity, 0},
    {"setgoalvolume", ActorCmd_SetGoalVolume, 0},
    {"getgoalvolume", ActorCmd_GetGoalVolume, 0},
    {"cleargoalvolume", ActorCmd_ClearGoalVolume, 0},
    {"setfixednodesafevolume", ActorCmd_SetFixedNodeSafeVolume, 0},
    {"getfixednodesafevolume", ActorCmd_GetFixedNodeSafeVolume, 0},
    {"clearfixednodesafevolume", ActorCmd_ClearFixedNodeSafeVolume, 0},
    {"isingoal", ActorCmd_IsInGoal, 0},
    {"setruntopos", ActorCmd_SetOverrideRunToPos, 0},
    {"nearnode", ActorCmd_NearNode, 0},
    {"clearenemy", ActorCmd_ClearEnemy, 0},
    {"setentitytarget", ActorCmd_SetEntityTarget, 0},
    {"clearentitytarget", ActorCmd_ClearEntityTarget, 0},
    {"setpotentialthreat", ActorCmd_SetPotentialThreat, 0},
    {"clearpotentialthreat", ActorCmd_ClearPotentialThreat, 0},
    {"setflashbangimmunity", ActorCmd_SetFlashbangImmunity, 0},
    {"setflashbanged", ActorCmd_SetFlashBanged, 0},
    {"getflashbangedstrength", ActorCmd_GetFlashBangedStrength, 0},
    {"setengagementmindist", ActorCmd_SetEngagementMinDist, 0},
    {"setengagementmaxdist", ActorCmd_SetEngagementMaxDist, 0},
    {"isknownenemyinradius", ActorCmd_IsKnownEnemyInRadius, 0},
    {"isknownenemyinvolume", ActorCmd_IsKnownEnemyInVolume, 0},
    {"settalktospecies", ActorCmd_SetTalkToSpecies, 0},
    {"knockback", ActorCmd_Knockback, 0},
};
// Stops the build when a row is added or lost without this number being changed, which guards a
// long table against an accidental edit.
static_assert(sizeof(methods) / sizeof(methods[0]) == 107, "the actor method table has 107 rows");
} // namespace

// Finds a handler by a linear search. On a match the caller's name pointer is redirected to the
// table's own string, which lives as long as the program. With no match the result is null and the
// name is left alone.
void (*Actor_GetMethod(const char** pName))(scr_entref_t)
{
    for (const BuiltinMethodDef& row : methods)
    {
        if (!std::strcmp(*pName, row.actionString))
        {
            *pName = row.actionString;
            return row.actionFunc;
        }
    }
    return nullptr;
}

// Together with Actor_GetMethodName this lets a caller walk the whole table by index, from 0 to
// the count less one.
int Actor_GetMethodCount()
{
    return static_cast<int>(sizeof(methods) / sizeof(methods[0]));
}

const char* Actor_GetMethodName(int index)
{
    // An index outside the table gives null, not a read past the end: with 107 rows, 106 is the
    // last valid index, and -1 and 107 both give null.
    return index >= 0 && index < Actor_GetMethodCount() ? methods[index].actionString : nullptr;
}
