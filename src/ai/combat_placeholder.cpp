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

bool Path_CompareNodesIncreasing(const pathsort_t& a, const pathsort_t& b)
{
    const bool aLinked = a.node->constant.totalLinkCount != 0;
    const bool bLinked = b.node->constant.totalLinkCount != 0;
    if (aLinked != bLinked)
        return aLinked;
    return a.metric < b.metric;
}

