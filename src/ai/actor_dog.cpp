// The dog's exposed state and its melee attack spots.
#include "ai/actor_dog.h"

#include "ai/actor.h"
#include "ai/actor_exposed.h"
#include "ai/actor_goal.h"
#include "ai/actor_local.h"
#include "ai/actor_orientation.h"
#include "ai/actor_team_move.h"
#include "ai/ai_actor.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/path_search.h"
#include "ai/sentient_local.h"
#include "collision/cm_types.h"
#include "core/q_math.h"
#include "game/g_local.h"
#include "game/g_trace.h"
#include "game_script/scr_data.h"

// Runs the dog's exposed state, in which each think settles a goal, keeps or rebuilds the path to
// it, and then attacks, moves or stops. The goal is either a melee spot beside the enemy or
// whatever Actor_UpdateGoalPos chooses, and both are handed on through codeGoal. Spots are claimed
// by entity number in the enemy sentient's meleeAttackerSpot, which every attacker of that enemy
// reads and writes. The range test has to come before the goal update, because it may already have
// written the spot into codeGoal.
const float meleeAttackOffsets[4][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}};

namespace
{
constexpr float ENEMY_POS_BUFFER = 15.0f;
constexpr float ENEMY_LEAD_TIME = 0.25f;
constexpr float ENEMY_MOVING_SPEED_SQ = 1.0f;
constexpr float SYNCED_MELEE_RAISE = ACTOR_EYE_OFFSET;
// Cosine of 45 degrees, so the dog may stand up to 45 degrees to either side of its spot.
constexpr float ATTACK_CONE_COS = 0.707f;
// Squared distance: a path survives while its end lies within 15 units of the goal.
constexpr float PATH_GOAL_DRIFT_SQ = 225.0f;
constexpr float SPOT_DROP_DEPTH = 60.0f;
constexpr int SPOT_TO_ENEMY_MASK = 0x2800011;
constexpr int DROP_AND_REACH_MASK = 0x2820011;
constexpr int NEAREST_NODE_COUNT = 64;
constexpr int NODE_TYPE_ANY_BUT_BAD = -2;
constexpr int PRONE_TRANSITION = 500;

// The hull starts 18 units above the origin, so a level sweep passes over anything lower than
// that.
const float kDogMins[3] = {-15.0f, -15.0f, 18.0f};
const float kDogMaxs[3] = {15.0f, 15.0f, 72.0f};

AnimScriptList* Scripts(actor_s* self)
{
    return g_animScriptTable[self->species];
}

bool SweepClear(const float* start, const float* end, int passEntityNum, int mask)
{
    trace_t trace;
    G_TraceCapsule(&trace, start, kDogMins, kDogMaxs, end, passEntityNum, mask, nullptr, 0);
    return trace.fraction == 1.0f && !trace.startsolid && !trace.allsolid;
}

// Starting in solid counts as a failure, not as a landing, so a spot inside a wall is not mistaken
// for one with ground under it.
bool SweepLands(const float* start, const float* end, int passEntityNum, int mask)
{
    trace_t trace;
    G_TraceCapsule(&trace, start, kDogMins, kDogMaxs, end, passEntityNum, mask, nullptr, 0);
    return trace.fraction < 1.0f && !trace.startsolid && !trace.allsolid;
}

void Dir2D(const float* from, const float* to, float* dir)
{
    dir[0] = to[0] - from[0];
    dir[1] = to[1] - from[1];
    Vec2Normalize(dir);
}

void StopPitchFollowingGround(actor_s* self)
{
    self->ProneInfo.orientPitch = false;
    self->ProneInfo.prone = false;
    self->ProneInfo.fBodyPitch = 0.0f;
}
} // namespace

bool Actor_Dog_Exposed_Start(actor_s* self, ai_state_t ePrevState)
{
    self->ProneInfo.orientPitch = true;
    self->ProneInfo.prone = true;
    self->ProneInfo.iProneTime = level.time;
    self->ProneInfo.iProneTrans = PRONE_TRANSITION;
    Actor_SetSubState(self, STATE_EXPOSED_COMBAT);
    return true;
}

void Actor_Dog_Exposed_Finish(actor_s* self, ai_state_t eNextState)
{
    StopPitchFollowingGround(self);
}

void Actor_Dog_Exposed_Suspend(actor_s* self, ai_state_t eNextState)
{
    StopPitchFollowingGround(self);
}

// The reach grows with the lead: for a standing enemy it is meleeAttackDist + 15, while a player
// running at 200 units per second is aimed at 50 units ahead with a reach of meleeAttackDist + 30.
float Actor_Dog_GetEnemyPos(actor_s* self, gentity_s* enemy, float* vEnemyPos)
{
    for (int i = 0; i < 3; ++i)
        vEnemyPos[i] = enemy->r.currentOrigin[i];
    float dist = self->meleeAttackDist + ENEMY_POS_BUFFER;
    if (enemy->client)
    {
        const float* v = enemy->client->ps.velocity;
        // Only horizontal speed decides whether to lead, but the lead itself also includes the
        // vertical velocity.
        if (v[0] * v[0] + v[1] * v[1] > ENEMY_MOVING_SPEED_SQ)
        {
            for (int i = 0; i < 3; ++i)
                vEnemyPos[i] += ENEMY_LEAD_TIME * v[i];
            dist += ENEMY_POS_BUFFER;
        }
    }
    if (enemy->sentient && enemy->sentient->syncedMeleeEnt.isDefined())
        vEnemyPos[2] += SYNCED_MELEE_RAISE;
    return dist;
}

// Claims a spot for this dog and writes its position, or returns false with no claim held. With
// the dog at direction (1, 0) from the enemy the dots are 1, 0, -1, 0, and the spots are tried in
// the order 0, 3, 1, 2.
bool Actor_SetMeleeAttackSpot(actor_s* self, const float* vEnemyPos, float* vAttackPos)
{
    sentient_s* enemy = Actor_GetTargetSentient(self);
    if (!enemy)
        return false;
    const float* origin = self->ent->r.currentOrigin;
    float d[2];
    Dir2D(vEnemyPos, origin, d);

    // Best facing first; an offset as good as an earlier one goes before it.
    int order[4];
    float dots[4];
    for (int i = 0; i < 4; ++i)
    {
        const float dot = meleeAttackOffsets[i][0] * d[0] + meleeAttackOffsets[i][1] * d[1];
        int j = i;
        for (; j > 0 && dots[j - 1] <= dot; --j)
        {
            dots[j] = dots[j - 1];
            order[j] = order[j - 1];
        }
        dots[j] = dot;
        order[j] = i;
    }

    // The old claim is dropped before a new search, which keeps a dog to one spot per enemy. Zero
    // marks a free spot.
    const int self_num = self->ent->s.number;
    for (int& holder : enemy->meleeAttackerSpot)
    {
        if (holder == self_num)
        {
            holder = 0;
            break;
        }
    }

    vAttackPos[2] = vEnemyPos[2];
    for (int k = 0; k < 4; ++k)
    {
        const int spot = order[k];
        vAttackPos[0] = vEnemyPos[0] + self->meleeAttackDist * meleeAttackOffsets[spot][0];
        vAttackPos[1] = vEnemyPos[1] + self->meleeAttackDist * meleeAttackOffsets[spot][1];
        const int holder = enemy->meleeAttackerSpot[spot];
        // A claim holds only against dogs that are farther away. If the holder is 40 units from
        // the spot and this dog 30, this dog takes it over, and the holder looks for another spot
        // in its own next search.
        if (holder > 0 && holder < MAX_GENTITIES && holder != self_num &&
            Vec2DistanceSq(g_entities[holder].r.currentOrigin, vAttackPos) <=
                Vec2DistanceSq(origin, vAttackPos))
            continue;
        if (!SweepClear(vAttackPos, vEnemyPos, enemy->ent->s.number, SPOT_TO_ENEMY_MASK))
            continue;
        // The hull bottom travels from 18 units above the spot to 42 below it, so a spot over a
        // deeper drop is refused.
        const float below[3] = {vAttackPos[0], vAttackPos[1], vAttackPos[2] - SPOT_DROP_DEPTH};
        if (!SweepLands(vAttackPos, below, self_num, DROP_AND_REACH_MASK))
            continue;
        enemy->meleeAttackerSpot[spot] = self_num;
        return true;
    }
    return false;
}

// The goal becomes a bare point, so a node or volume left from an earlier goal has to be cleared.
void Actor_UpdateMeleeGoalPos(actor_s* self, const float* vPos)
{
    for (int i = 0; i < 3; ++i)
        self->codeGoal.pos[i] = vPos[i];
    self->codeGoalSrc = AI_GOAL_SRC_ENEMY;
    self->codeGoal.node = nullptr;
    self->codeGoal.volume = nullptr;
    Actor_SetGoalRadius(&self->codeGoal, self->pathEnemyFightDist);
}

// Returns whether to attack now; goalPosSet tells the caller that codeGoal already holds the
// claimed spot. An enemy outside the current goal is refused before any spot is claimed.
bool Actor_Dog_IsEnemyInAttackRange(actor_s* self, gentity_s* enemy, int* goalPosSet)
{
    float enemyPos[3];
    const float dist = Actor_Dog_GetEnemyPos(self, enemy, enemyPos);
    *goalPosSet = 0;
    if (!Actor_PointAtGoal(enemyPos, &self->codeGoal))
        return false;
    self->useEnemyGoal = true;
    self->useMeleeAttackSpot = true;
    const float* origin = self->ent->r.currentOrigin;
    bool inRange = Actor_PointNearPoint(origin, enemyPos, dist);

    float spot[3];
    if (Actor_SetMeleeAttackSpot(self, enemyPos, spot))
    {
        if (inRange)
        {
            // The dog attacks only from the side of its spot.
            float toSpot[2];
            float toDog[2];
            Dir2D(enemyPos, spot, toSpot);
            Dir2D(enemyPos, origin, toDog);
            // A dog 30 degrees off its spot gives 0.866 and attacks; at 60 degrees it gives 0.5
            // and keeps running to the spot.
            inRange = toSpot[0] * toDog[0] + toSpot[1] * toDog[1] > ATTACK_CONE_COS;
        }
        Actor_UpdateMeleeGoalPos(self, spot);
        *goalPosSet = 1;
        return inRange;
    }
    // Without a spot the dog may still attack from where it stands, provided nothing but the enemy
    // blocks the way.
    return inRange && SweepClear(origin, enemyPos, enemy->s.number, DROP_AND_REACH_MASK);
}

void Actor_Dog_Attack(actor_s* self)
{
    if (!Actor_GetTargetSentient(self))
        return;
    scr_animscript_t* combat = &Scripts(self)->combat;
    // The combat function can still be recorded after its script has ended, so that leftover is
    // killed before the script is set again.
    if (self->pAnimScriptFunc == combat && !Actor_IsAnimScriptAlive(self))
        Actor_KillAnimScript(self);
    Actor_SetAnimScript(self, combat, 0, AI_ANIM_MOVE_CODE, SCRIPT_ANIM_AI_FUNCTION_OTHER);
}

// Paths to the node nearest the goal, getting as close as possible. With no node near the goal it
// tries the direct search; with no node near the dog it leaves the path untouched.
void Actor_FindPathToGoalNearestNode(actor_s* self)
{
    pathsort_t nodes[NEAREST_NODE_COUNT];
    int count = 0;
    pathnode_t* goalNode =
        Path_NearestNode(self->codeGoal.pos, nodes, NODE_TYPE_ANY_BUT_BAD, self->codeGoal.radius, &count,
                         NEAREST_NODE_COUNT, NEAREST_NODE_DONT_DO_HEIGHT_CHECK);
    if (!goalNode)
    {
        Actor_FindPathToGoalDirect(self);
        return;
    }
    if (pathnode_t* startNode = Sentient_NearestNode(self->sentient))
        Path_FindPathGetCloseAsPossible(&self->Path, self->sentient->eTeam, startNode,
                                        self->ent->r.currentOrigin, goalNode, self->codeGoal.pos, 1);
}

actor_think_result_t Actor_Dog_Exposed_Think(actor_s* self)
{
    self->pszDebugInfo = "exposed";
    Actor_PreThink(self);
    sentient_s* enemy = Actor_GetTargetSentient(self);
    scr_animscript_t* combat = &Scripts(self)->combat;
    // An attack that is not yet safe to interrupt skips the range test and the pitch update, and
    // is carried on below.
    const bool attackRunning =
        self->pAnimScriptFunc == combat && Actor_IsAnimScriptAlive(self) && !self->safeToChangeScript;

    bool inRange = false;
    int goalPosSet = 0;
    if (!attackRunning)
    {
        Actor_OrientPitchToGround(self->ent, 1);
        if (enemy)
            inRange = Actor_Dog_IsEnemyInAttackRange(self, enemy->ent, &goalPosSet);
    }
    if (!enemy || !Actor_PointAtGoal(enemy->ent->r.currentOrigin, &self->codeGoal))
    {
        self->useEnemyGoal = false;
        self->useMeleeAttackSpot = false;
    }
    // A spot written by the range test must stay in codeGoal, so the ordinary update runs only
    // when there is none.
    if (!goalPosSet)
        Actor_UpdateGoalPos(self);
    if (Actor_HasPath(self) && Vec2DistanceSq(self->Path.vFinalGoal, self->codeGoal.pos) > PATH_GOAL_DRIFT_SQ)
        Actor_ClearPath(self);

    bool nearestNodeSearched = false;
    // An enemy outside the goal is approached through nodes, and only when no path is left;
    // otherwise the direct search runs on each think.
    if (enemy && !self->useEnemyGoal)
    {
        if (!Actor_HasPath(self))
        {
            Actor_FindPathToGoalNearestNode(self);
            nearestNodeSearched = true;
        }
    }
    else
        Actor_FindPathToGoalDirect(self);
    if (!Actor_HasPath(self))
    {
        // The claimed spot could not be reached, so the ordinary goal gets a try before the node
        // search.
        if (self->useMeleeAttackSpot)
        {
            Actor_UpdateGoalPos(self);
            Actor_FindPathToGoalDirect(self);
        }
        if (enemy && !Actor_HasPath(self))
        {
            Actor_FindPathToGoalNearestNode(self);
            nearestNodeSearched = true;
        }
    }
    self->noDodgeMove = !nearestNodeSearched;

    // A flashed dog reacts before anything else, except while its enemy is locked in a synced
    // melee with this same dog.
    if (self->flashBanged && !(enemy && enemy->syncedMeleeEnt.ent() == self->ent))
        Actor_Exposed_FlashBanged(self);
    else if (attackRunning || inRange)
        Actor_Dog_Attack(self);
    else if (Actor_HasPath(self))
    {
        Actor_SetOrientMode(self, AI_ORIENT_TO_MOTION);
        Actor_MoveAlongPathWithTeam(self, true, false, false);
    }
    else
    {
        self->useMeleeAttackSpot = false;
        Actor_AnimStop(self, &Scripts(self)->stop);
    }
    Actor_PostThink(self);
    return ACTOR_THINK_DONE;
}
