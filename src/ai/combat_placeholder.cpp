// Combat's neighbours with the least behaviour until they are built: bad-place link counts are one count
// per team for all links; the node query searches a plain node list; a node is claimable unless another
// sentient owns it; every point is visible, every node reachable and every cover valid (unless the record
// says otherwise); the muzzle tag is missing; events, state changes, thinks and moves are only counted;
// targets, head heights, arcs and claims answer from the records directly.
#include "ai/combat_placeholder.h"

#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"
#include "ai/sentient_local.h"
#include "core/q_angles.h"
#include "game/g_fire.h"
#include "game/g_local.h"

#include <cmath>

CombatPlaceholder g_combatPlaceholder;

namespace
{
void CountLinks(int teamflags, int delta)
{
    for (int team = 0; team < 4; ++team)
        if (teamflags & (1 << team))
            g_combatPlaceholder.badPlaceLinkCount[team] += delta;
}
} // namespace

void Path_UpdateArcBadPlaceCount(badplace_arc_t* arc, int teamflags, int delta)
{
    (void)arc;
    CountLinks(teamflags, delta);
}

void Path_UpdateBrushBadPlaceCount(gentity_s* brushEnt, int teamflags, int delta)
{
    if (!brushEnt->r.inuse)
        ++g_combatPlaceholder.countsOnFreedVolume;
    CountLinks(teamflags, delta);
}

void Path_UpdateLimitedDepthArcBadPlaceCount(badplace_arc_t* arc, int teamflags, int delta, int depth)
{
    (void)arc;
    (void)depth;
    CountLinks(teamflags, delta);
}

bool Path_IsNodeInArc(pathnode_t* node, const float* origin, float radius, float angle0, float angle1,
                      float halfHeight)
{
    return IsPosInsideArc(node->constant.vOrigin, 15.0f, origin, radius, angle0, angle1, halfHeight);
}

int Path_NodesInCylinder(const float* origin, float radius, float halfHeight, pathsort_t* nodes, int maxNodes,
                         int typeFlags)
{
    int count = 0;
    for (int i = 0; i < g_combatPlaceholder.nodeCount && count < maxNodes; ++i)
    {
        pathnode_t* node = &g_combatPlaceholder.nodes[i];
        if (!(typeFlags & (1 << node->constant.type)))
            continue;
        const float* p = node->constant.vOrigin;
        const float dx = p[0] - origin[0];
        const float dy = p[1] - origin[1];
        if (dx * dx + dy * dy > radius * radius || fabsf(p[2] - origin[2]) > halfHeight)
            continue;
        nodes[count++] = {node, 0.0f, 0.0f};
    }
    return count;
}

bool Path_CanClaimNode(const pathnode_t* node, sentient_s* claimer)
{
    const sentient_s* owner = node->dynamic.pOwner.sentient();
    return !owner || owner == claimer;
}

void Path_MarkNodeInvalid(pathnode_t* node, team_t team)
{
    g_combatPlaceholder.invalidNode = node;
    g_combatPlaceholder.invalidTeam = team;
}

bool Path_CompareNodesIncreasing(const pathsort_t& a, const pathsort_t& b)
{
    const bool aLinked = a.node->constant.totalLinkCount != 0;
    const bool bLinked = b.node->constant.totalLinkCount != 0;
    if (aLinked != bLinked)
        return aLinked;
    return a.metric < b.metric;
}

float Sentient_GetHeadHeight(const sentient_s* self)
{
    return self->ent->client ? 10.0f : 6.0f;
}

void Sentient_ClaimNode(sentient_s* self, pathnode_t* node)
{
    self->pClaimedNode = node;
}

bool Actor_GetMuzzleInfo(actor_s* self, float* origin, float* forward)
{
    (void)self;
    if (!g_combatPlaceholder.muzzleFound)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        origin[i] = g_combatPlaceholder.muzzle[i];
        if (forward)
            forward[i] = g_combatPlaceholder.muzzleForward[i];
    }
    return true;
}

bool Actor_CanSeeEntityPoint(actor_s* self, const float* point, const gentity_s* ent)
{
    (void)self;
    (void)ent;
    return !g_combatPlaceholder.canSeePoint || g_combatPlaceholder.canSeePoint(point);
}

bool Actor_IsUsingTurret(actor_s* self)
{
    (void)self;
    return false;
}

gentity_s* Actor_GetTargetEntity(actor_s* self)
{
    return self->sentient->targetEnt.isDefined() ? self->sentient->targetEnt.ent() : nullptr;
}

sentient_s* Actor_GetTargetSentient(actor_s* self)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    return target ? target->sentient : nullptr;
}

bool Actor_IsInsideArc(actor_s* self, const float* origin, float radius, float angle0, float angle1,
                       float halfHeight)
{
    return IsPosInsideArc(self->ent->r.currentOrigin, 15.0f, origin, radius, angle0, angle1, halfHeight);
}

void Actor_BroadcastTeamEvent(sentient_s* sentient, int event)
{
    (void)sentient;
    ++g_combatPlaceholder.teamEvents;
    g_combatPlaceholder.lastEvent = event;
}

void Actor_BroadcastArcEvent(gentity_s* originator, int event, int teamFlags, const float* origin,
                             float radius, float angle0, float angle1, float halfHeight)
{
    ++g_combatPlaceholder.arcEvents;
    g_combatPlaceholder.lastEvent = event;
    g_combatPlaceholder.lastEventTeamFlags = teamFlags;
}

void Actor_BroadcastVolumeEvent(gentity_s* originator, int event, int teamFlags, gentity_s* volumeEnt,
                                float radius)
{
    ++g_combatPlaceholder.volumeEvents;
    g_combatPlaceholder.lastEvent = event;
    g_combatPlaceholder.lastEventTeamFlags = teamFlags;
}

void Actor_BadPlacesChanged()
{
    ++g_combatPlaceholder.badPlacesChanged;
}

bool Actor_FindPathToNode(actor_s* self, pathnode_t* node, int bSuppressable, int bIgnoreBadplaces)
{
    (void)self;
    (void)bSuppressable;
    return !g_combatPlaceholder.findPath || g_combatPlaceholder.findPath(node, bIgnoreBadplaces != 0);
}

bool Actor_FindPathToNode(actor_s* self, pathnode_t* node, int bSuppressable)
{
    return Actor_FindPathToNode(self, node, bSuppressable, self->badPlaceAwareness == 0.0f);
}

bool Actor_HasPath(actor_s* self)
{
    return self->Path.wPathLen > 0;
}

void Actor_ClearKeepClaimedNode(actor_s* self)
{
    self->keepClaimedNode = 0;
    self->keepClaimedNodeInGoal = 0;
}

bool Actor_Cover_IsValidCover(actor_s* self, const pathnode_t* node)
{
    (void)self;
    return !g_combatPlaceholder.validCover || g_combatPlaceholder.validCover(node);
}

bool Actor_NearClaimNode(actor_s* self, float dist)
{
    const pathnode_t* node = self->sentient->pClaimedNode;
    if (!node)
        return false;
    const float* a = node->constant.vOrigin;
    const float* b = self->ent->r.currentOrigin;
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= dist * dist;
}

void Actor_SetState(actor_s* self, ai_state_t state)
{
    self->eState[self->stateLevel] = state;
}

void Actor_SetOrientMode(actor_s* self, ai_orient_mode_t mode)
{
    (void)self;
    (void)mode;
}

void Actor_PreThink(actor_s* self)
{
    (void)self;
    ++g_combatPlaceholder.preThinks;
}

void Actor_PostThink(actor_s* self)
{
    (void)self;
    ++g_combatPlaceholder.postThinks;
}

void Actor_TeamMoveBlockedClear(actor_s* self)
{
    (void)self;
}

void Actor_MoveAlongPathWithTeam(actor_s* self, bool bRun, bool bUseGoalWeight, bool bIgnoreClosedDoor)
{
    (void)self;
    ++g_combatPlaceholder.moves;
}

void Actor_AnimStop(actor_s* self, scr_animscript_t* script)
{
    (void)self;
    g_combatPlaceholder.animStop = script;
}
