// Least behaviour of what the actor goal code calls from the node graph, the path search, the senses,
// the actor targets and the bad places, until those are built:
// - the node queries scan the level's node array plainly (no node tree, no traces); nodes see only
//   themselves unless the path data carries visibility bits; a turret node covers 305..55 degrees;
// - a path search writes a straight two-point path from the start position to the goal and succeeds
//   whenever it has its end nodes; the lookahead covers the whole path; nothing needs re-evaluation,
//   trims or clips; the suppression planes are none;
// - a sentient's nearest node is its cached one, else the nearest linked node within 192 units; a claim
//   gives up the old node at once and takes the new one (forced for a taken priority node); a revoked
//   claim goes to the sentient's actor; no nodes are banned;
// - an actor sees its enemy as its visibility cache says, sees no other entity, ignores nobody, knows its
//   enemy well enough for an enemy goal while it sees it, has the potential threat its record holds, and
//   knows no enemy in any region; its target is its sentient's target entity; state changes write the
//   current stack level; no point lies in a bad place;
// - an orientation or anim script request is stored in the actor record only (no thread starts), the
//   stop script is the human one, and the pre-think and the movement step do nothing.
#include "ai/actor.h"
#include "ai/actor_goal.h"
#include "ai/actor_senses.h"
#include "ai/ai_badplace.h"
#include "ai/ai_sentient.h"
#include "ai/path.h"
#include "ai/path_claim.h"
#include "ai/path_graph.h"
#include "ai/sentient.h"

#include "game_script/scr_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
GameWorldSp s_world;

float Dist2DSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

bool NodeMatches(const pathnode_t& node, int typeFlags)
{
    const unsigned int type = static_cast<unsigned int>(node.constant.type) % 64u;
    if (type >= 32 || !(typeFlags & (1 << type)))
        return false;
    return !(node.constant.spawnflags & 1) || (typeFlags & 1);
}

} // namespace

GameWorldSp* gameWorldCurrent = &s_world;

// ---- the node graph ------------------------------------------------------------------------------------

int Path_NodesInCylinder(const float* origin, float radius, float halfHeight, pathsort_t* nodes, int maxNodes,
                         int typeFlags)
{
    const PathData& data = gameWorldCurrent->path;
    int count = 0;
    for (unsigned int i = 0; i < data.nodeCount && count < maxNodes; ++i)
    {
        pathnode_t& node = data.nodes[i];
        const float distSq = Dist2DSq(node.constant.vOrigin, origin);
        const float dz = node.constant.vOrigin[2] - origin[2];
        if (distSq > radius * radius || !NodeMatches(node, typeFlags) || dz * dz > halfHeight * halfHeight)
            continue;
        nodes[count].node = &node;
        nodes[count].metric = distSq;
        nodes[count].distMetric = 0.0f;
        ++count;
    }
    return count;
}

void TurretNode_GetAngles(const pathnode_t* node, float* angleMin, float* angleMax)
{
    *angleMin = 305.0f;
    *angleMax = 55.0f;
}

// ---- paths and searches --------------------------------------------------------------------------------

int Actor_GetSuppressionPlanes(actor_s* self, float (*normals)[2], float* dists)
{
    return 0;
}

bool Actor_IsSuppressedInAnyway(actor_s* self)
{
    return false;
}

// ---- sentients -----------------------------------------------------------------------------------------

pathnode_t* Sentient_NearestNodeSuppressed(sentient_s* self, float (*normals)[2], float* dists, int count)
{
    return Sentient_NearestNode(self);
}

void Sentient_ClaimNode(sentient_s* self, pathnode_t* node)
{
    if (self->pClaimedNode == node)
        return;
    self->pPrevClaimedNode = self->pClaimedNode;
    if (self->pClaimedNode)
        Path_RelinquishNodeNow(self);
    if (!node)
        return;
    if ((node->constant.spawnflags & PATH_SPAWNFLAG_PRIORITY) && node->dynamic.iFreeTime >= level.time)
        Path_ForceClaimNode(node, self);
    else
        Path_ClaimNode(node, self);
}

void Sentient_BanNearNodes(sentient_s* self) {}

void Sentient_NodeClaimRevoked(sentient_s* self, pathnode_t* node)
{
    if (self->ent->actor)
        Actor_NodeClaimRevoked(self->ent->actor, 5000);
}

// ---- senses --------------------------------------------------------------------------------------------

bool Actor_CanSeeEnemy(actor_s* self)
{
    sentient_s* enemy = Actor_GetTargetSentient(self);
    return enemy && self->sentientInfo[enemy - g_sentients].VisCache.bVisible;
}

bool Actor_CanSeeEntity(actor_s* self, const gentity_s* ent)
{
    return false;
}

bool Actor_CheckIgnore(sentient_s* self, sentient_s* other)
{
    return false;
}

bool Actor_GetPotentialThreat(potential_threat_t* threat, float* dir)
{
    if (!threat->isEnabled)
        return false;
    dir[0] = threat->direction[0];
    dir[1] = threat->direction[1];
    return true;
}

bool Actor_KnowAboutEnemy(actor_s* self, int hadPath)
{
    return Actor_CanSeeEnemy(self);
}

// ---- actor targets, moves and states -------------------------------------------------------------------

gentity_s* Actor_GetTargetEntity(actor_s* self)
{
    return self->sentient->targetEnt.ent();
}

void Actor_GetTargetLookPosition(actor_s* self, float* position)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    if (target->sentient)
    {
        Sentient_GetEyePosition(target->sentient, position);
        return;
    }
    for (int i = 0; i < 3; ++i)
        position[i] = 0.5f * (target->r.absmin[i] + target->r.absmax[i]);
}

bool Actor_EnemyInPathFightDist(actor_s* self, sentient_s* enemy)
{
    const float* a = self->ent->r.currentOrigin;
    const float* b = enemy->ent->r.currentOrigin;
    return Dist2DSq(a, b) < self->pathEnemyFightDist * self->pathEnemyFightDist &&
           std::fabs(a[2] - b[2]) <= self->codeGoal.height;
}

gentity_s* Actor_IsKnownEnemyInRegion(actor_s* self, gentity_s* volume, const float* position, float radius)
{
    return nullptr;
}

void Actor_SetOrientMode(actor_s* self, ai_orient_mode_t eOrientMode)
{
    self->CodeOrient.eMode = eOrientMode;
}

void Actor_SetAnimScript(actor_s* self, scr_animscript_t* pAnimScriptFunc, unsigned char moveMode,
                         ai_animmode_t animMode, scriptAnimAIFunctionTypes_t functionType)
{
    self->pAnimScriptFunc = pAnimScriptFunc;
    self->moveMode = moveMode;
    self->eAnimMode = animMode;
}

// ---- bad places ----------------------------------------------------------------------------------------

bool Actor_BadPlace_IsPointInAnyBadPlace(float* point)
{
    return false;
}
