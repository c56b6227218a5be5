// Sentients: the records of every combatant the AI knows of (every actor and every player has one), their
// allocation and release, the clean-up of the references others keep to them, their positions, the
// nearest-node cache, the current enemy, iteration by team, the sentient side of node claims and the
// saved sentient globals.
#include "ai/ai_sentient.h"

#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_events.h"
#include "ai/ai_level.h"
#include "ai/ai_path.h"
#include "ai/ai_senses.h"
#include "ai/ai_threat.h"
#include "ai/sentient_local.h"
#include "core/com_print.h"
#include "game/g_client.h"
#include "game/g_entity.h"
#include "game/g_save_fields.h"
#include "game/g_save_memory.h"
#include "game/g_scr_entity.h"
#include "game_script/scr_const.h"
#include "script/scr_vm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The nearest-node search of a sentient: every type but bad nodes, within 192 units, 64 candidates.
constexpr int NEAREST_NODE_TYPE_MASK = -2;
// World units. Path_NearestNodeNotCrossPlanes receives this as its search radius around the
// sentient's origin.
constexpr float NEAREST_NODE_RADIUS = 192.0f;
// Sizes the stack arrays handed to the node searches and is also passed as their limit, so the two
// must stay equal.
constexpr int NEAREST_NODE_CAPACITY = 64;

// Entity number a thrown-back grenade names once its owner is gone: the world.
constexpr int GRENADE_OWNER_WORLD = 1022;

// Time between two bans of the nodes in a held node's line of fire, ms.
constexpr int BAN_NODE_INTERVAL = 4934;
// Spawn flag of a node whose holder bans the nodes in its line of fire.
constexpr int SPAWNFLAG_BAN_NEAR_NODES = 0x8000;
// Sentient_ClaimNode takes a node with this flag by force while its iFreeTime has not yet passed.
constexpr int SPAWNFLAG_PRIORITY = 64;
// All cover and concealment types and NODE_TURRET.
constexpr int COVER_TYPE_MASK = 0x41FFC;

SentientGlobals g_sentientGlobals;
static_assert(sizeof(SentientGlobals) == 40, "the saved sentient globals are one 40-byte block");

// Tests bit eTeam of teamFlags, so a mask is built as 1 << team and -1 accepts teams 0 to 31. For
// team 2 and flags 4, 4 >> 2 leaves bit 0 set and the sentient matches. A remainder of 32 or more
// matches nothing, which also keeps the shift within the width of an int.
bool Sentient_TeamMatches(const sentient_s& sentient, int teamFlags)
{
    const unsigned int team = static_cast<unsigned int>(sentient.eTeam) % 64u;
    return team < 32u && ((teamFlags >> team) & 1);
}

// Shared by the cached and the suppressed lookup, so both use the same type mask, radius and
// capacity. A planeCount of 0 with null arrays searches without planes. The candidates array must
// hold NEAREST_NODE_CAPACITY entries.
pathnode_t* Sentient_SearchNearestNode(sentient_s* self, const float (*normals)[2], const float* dists,
                                       int planeCount, pathsort_t* candidates, int* candidateCount)
{
    float origin[3];
    Sentient_GetOrigin(self, origin);
    return Path_NearestNodeNotCrossPlanes(origin, candidates, NEAREST_NODE_TYPE_MASK, NEAREST_NODE_RADIUS,
                                          normals, dists, planeCount, candidateCount, NEAREST_NODE_CAPACITY,
                                          NEAREST_NODE_DO_HEIGHT_CHECK);
}
} // namespace

// Takes the lowest free slot, so a freed record is soon reused and an old pointer to it may then
// name another combatant. The caller has to set ent, which most functions here dereference
// unchecked. Returns null when every slot is taken.
sentient_s* Sentient_Alloc()
{
    for (sentient_s& sentient : g_sentients)
    {
        if (sentient.inuse)
            continue;
        // Must come before inuse is set, as it wipes the whole record. It also leaves the
        // nearest-node cache invalid, no node claimed and no enemy.
        std::memset(static_cast<void*>(&sentient), 0, sizeof(sentient));
        sentient.inuse = true;
        return &sentient;
    }
    Com_DPrintf(CON_CHANNEL_SERVER, "Sentient allocation failed\n");
    return nullptr;
}

// Undoes every link before the slot is given back. The steps depend on sentient->ent, which must
// still be valid, and inuse is cleared last so that the slot counts as taken until the clean-up is
// over.
void Sentient_Free(sentient_s* sentient)
{
    for (actor_s& actor : g_actors)
    {
        if (actor.inuse && actor.pPileUpEnt == sentient->ent)
            Actor_ClearPileUp(&actor);
    }
    G_FreeEntityRefs(sentient->ent);
    Sentient_Dissociate(sentient);
    sentient->ent->sentient = nullptr;
    SentientHandleDissociate(sentient);
    Scr_FreeSentientFields(sentient);
    sentient->inuse = false;
}

// Cuts the ties in both directions: first what this sentient holds (its enemy and its node), then
// what the others hold of it. Clearing the enemy through Sentient_SetEnemy also lowers that
// enemy's attackerCount.
void Sentient_Dissociate(sentient_s* self)
{
    Sentient_SetEnemy(self, nullptr, 0);
    if (self->pClaimedNode)
        Path_RelinquishNodeNow(self);
    // Kept because eTeam becomes TEAM_DEAD before the loop, while Sentient_DissociateSentient
    // needs the team the sentient had.
    const team_t team = self->eTeam;
    self->eTeam = TEAM_DEAD;
    for (sentient_s* other = Sentient_FirstSentient(-1); other; other = Sentient_NextSentient(other, -1))
    {
        if (other != self)
            Sentient_DissociateSentient(other, self, team);
    }
}

// Removes from self what refers to other. The team is other's former one and matters to actors
// alone; a player only has the owner of a thrown-back grenade replaced.
void Sentient_DissociateSentient(sentient_s* self, sentient_s* other, team_t team)
{
    gentity_s* selfEnt = self->ent;
    const int otherNum = other->ent->s.number;
    if (selfEnt->actor)
        Actor_DissociateSentient(selfEnt->actor, other, team);
    else if (selfEnt->client && selfEnt->client->ps.throwBackGrenadeOwner == otherNum)
        selfEnt->client->ps.throwBackGrenadeOwner = GRENADE_OWNER_WORLD;
    // The remembered sight position belonged to the sentient that is leaving, so it may no longer
    // be used.
    if (self->targetEnt.ent() == other->ent && selfEnt->actor)
        selfEnt->actor->lastEnemySightPosValid = false;
    for (int& spot : self->meleeAttackerSpot)
    {
        if (spot == otherNum)
            spot = 0;
    }
}

void Sentient_GetOrigin(const sentient_s* self, float* origin)
{
    for (int i = 0; i < 3; ++i)
        origin[i] = self->ent->r.currentOrigin[i];
}

// The entity must have an actor or a client: without an actor the client is read unchecked.
void Sentient_GetVelocity(const sentient_s* self, float* velocity)
{
    const gentity_s* ent = self->ent;
    const float* from = ent->actor ? ent->actor->Physics.vVelocity : ent->client->ps.velocity;
    for (int i = 0; i < 3; ++i)
        velocity[i] = from[i];
}

void Sentient_GetEyePosition(const sentient_s* self, float* pos)
{
    const gentity_s* ent = self->ent;
    if (ent->actor)
        Actor_GetEyePosition(ent->actor, pos);
    else
        G_GetPlayerViewOrigin(&ent->client->ps, pos);
}

void Sentient_GetDebugEyePosition(const sentient_s* self, float* pos)
{
    const gentity_s* ent = self->ent;
    if (ent->actor)
        Actor_GetDebugEyePosition(ent->actor, pos);
    else
        G_GetPlayerViewOrigin(&ent->client->ps, pos);
}

float Sentient_GetHeadHeight(const sentient_s* self)
{
    if (self->ent->actor)
        return 6.0f;
    // The top of the player box (70) less the standing view height (60).
    return 70.0f - 60.0f;
}

// Does its search at most once per level time, however often it is called. The previous position
// is passed to the search, and it is kept when the search finds nothing.
void Sentient_UpdateActualChainPos(sentient_s* self)
{
    if (self->iActualChainPosTime == level.time)
        return;
    self->iActualChainPosTime = level.time;
    float origin[3];
    Sentient_GetOrigin(self, origin);
    if (pathnode_t* node = Path_FindChainPos(origin, self->pActualChainPos))
        self->pActualChainPos = node;
}

// Returns the cached node until Sentient_InvalidateNearestNode is called; movement alone does not
// refresh it. The result can be a node the search did not accept, so callers that need a reachable
// one must look at bNearestNodeBad. With no candidates at all, pNearestNode keeps its former
// value, which may be null.
pathnode_t* Sentient_NearestNode(sentient_s* self)
{
    if (self->bNearestNodeValid)
        return self->pNearestNode;
    pathsort_t candidates[NEAREST_NODE_CAPACITY];
    int candidateCount = 0;
    pathnode_t* node = Sentient_SearchNearestNode(self, nullptr, nullptr, 0, candidates, &candidateCount);
    if (node)
    {
        self->pNearestNode = node;
        self->bNearestNodeBad = 0;
    }
    else
    {
        // The search sorts its candidates in place: the first is the best of the unreachable ones.
        if (candidateCount > 0)
            self->pNearestNode = candidates[0].node;
        self->bNearestNodeBad = 1;
    }
    // Set after a failed search too, so that the failure is cached and not searched again on each
    // call.
    self->bNearestNodeValid = 1;
    Sentient_GetOrigin(self, self->vNearestNodeCheckPos);
    return self->pNearestNode;
}

// Neither reads nor fills the cache, since the answer depends on the planes passed in. Unlike
// Sentient_NearestNode it does not fall back on the closest candidate.
pathnode_t* Sentient_NearestNodeSuppressed(sentient_s* self, const float (*normals)[2], const float* dists,
                                           int planeCount)
{
    pathsort_t candidates[NEAREST_NODE_CAPACITY];
    int candidateCount = 0;
    return Sentient_SearchNearestNode(self, normals, dists, planeCount, candidates, &candidateCount);
}

// Clears only the flag. The old node stays in pNearestNode, where Sentient_NearestNodeDirty still
// examines it.
void Sentient_InvalidateNearestNode(sentient_s* self)
{
    self->bNearestNodeValid = 0;
}

bool Sentient_NearestNodeDirty(sentient_s* self, bool originChanged)
{
    // The move is remembered in the record, so one reported between two of the entity's turns
    // still counts at the next turn.
    if (originChanged)
        self->originChanged = true;
    // Each entity looks once a second, spread over the second by its number.
    if ((level.time + 66 * self->ent->s.number) % 1000 != 0)
        return false;
    if (self->originChanged)
    {
        self->originChanged = false;
        return true;
    }
    // Without a move, the cache is stale only if it holds no node or its node has lost all its
    // links.
    return !self->pNearestNode || !self->pNearestNode->dynamic.wLinkCount;
}

// Keeps three things in step: the attackerCount of the old and the new enemy, the delayed team
// announcement, and what the actor derived from its enemy. Every change of targetEnt should come
// through here, or the counts drift.
void Sentient_SetEnemy(sentient_s* self, gentity_s* enemy, int notify)
{
    const int t = level.time;
    if (gentity_s* current = self->targetEnt.ent())
    {
        // The announcement waits a second: an enemy taken at 5000 sets iEnemyNotifyTime to 6000,
        // and the first notifying call from then on broadcasts it, even when that call names the
        // same enemy.
        if (current->sentient && notify && self->iEnemyNotifyTime && t >= self->iEnemyNotifyTime)
        {
            Actor_BroadcastTeamEvent(self, AI_EV_NEW_ENEMY);
            self->iEnemyNotifyTime = 0;
        }
        // Leaving here keeps an unchanged enemy from being counted twice and its timer from
        // starting again.
        if (current == enemy)
            return;
        if (sentient_s* old = current->sentient)
        {
            // A pending announcement goes out as the enemy is replaced.
            if (notify && self->iEnemyNotifyTime)
            {
                Actor_BroadcastTeamEvent(self, AI_EV_NEW_ENEMY);
                self->iEnemyNotifyTime = 0;
            }
            // Sentient_AttackerCount clamps the stored value first, so a loaded -5 is read as 0
            // and the result stays at 0.
            old->attackerCount = std::max(Sentient_AttackerCount(old) - 1, 0);
        }
    }
    else if (!enemy)
    {
        return;
    }
    // Only an enemy that is itself a sentient is counted and announced; any other entity, or null,
    // cancels the timer.
    if (enemy && enemy->sentient)
    {
        sentient_s* attacked = enemy->sentient;
        attacked->attackerCount = std::min(Sentient_AttackerCount(attacked) + 1, MAX_SENTIENTS);
        self->iEnemyNotifyTime = t + 1000;
    }
    else
    {
        self->iEnemyNotifyTime = 0;
    }
    self->targetEnt.setEnt(enemy);
    if (notify && Scr_IsSystemActive(1, SCRIPTINSTANCE_SERVER))
        Scr_Notify(self->ent, scr_const.enemy, 0);
    actor_s* actor = self->ent->actor;
    if (!actor)
        return;
    // The flag is dropped before the goal is recomputed, so that Actor_UpdateGoalPos no longer
    // sees it set.
    if (actor->useEnemyGoal)
    {
        actor->useEnemyGoal = false;
        Actor_UpdateGoalPos(actor);
    }
    // Zero counts empty both node lists, which were gathered under the previous enemy.
    actor->iPotentialCoverNodeCount = 0;
    actor->iPotentialReacquireNodeCount = 0;
    // An actor giving covering fire gets the new enemy's eye position at once, as if it had seen
    // it. Otherwise the old position is invalidated before Actor_UpdateLastEnemySightPos runs.
    if (actor->provideCoveringFire && enemy && enemy->sentient)
    {
        actor->lastEnemySightPosValid = true;
        Sentient_GetEyePosition(enemy->sentient, actor->lastEnemySightPos);
    }
    else
    {
        actor->lastEnemySightPosValid = false;
        Actor_UpdateLastEnemySightPos(actor);
    }
}

sentient_s* Sentient_FirstSentient(int teamFlags)
{
    for (sentient_s& sentient : g_sentients)
    {
        if (sentient.inuse && Sentient_TeamMatches(sentient, teamFlags))
            return &sentient;
    }
    return nullptr;
}

// Continues in slot order after prev, which must point into g_sentients. It does not look at
// prev's own state, so a loop may go on even if prev was freed in its body.
sentient_s* Sentient_NextSentient(sentient_s* prev, int teamFlags)
{
    for (int i = static_cast<int>(prev - g_sentients) + 1; i < MAX_SENTIENTS; ++i)
    {
        if (g_sentients[i].inuse && Sentient_TeamMatches(g_sentients[i], teamFlags))
            return &g_sentients[i];
    }
    return nullptr;
}

const char* Sentient_NameForTeam(team_t team)
{
    static const char* const names[TEAM_NUM_TEAMS] = {"invalid", "axis", "allies", "neutral", "dead"};
    // Callers pass a sentient's team; anything past the table is no team.
    return team >= 0 && team < TEAM_NUM_TEAMS ? names[team] : names[0];
}

void Sentient_SetTeam(sentient_s* self, team_t team)
{
    self->eTeam = team;
}

// Only axis and allies oppose each other. Any other team yields TEAM_FREE, which callers must
// treat as having no enemy team.
team_t Sentient_EnemyTeam(team_t team)
{
    if (team == TEAM_ALLIES)
        return TEAM_AXIS;
    if (team == TEAM_AXIS)
        return TEAM_ALLIES;
    return TEAM_FREE;
}

// The former claim is recorded and released before the new one is made, so a sentient does not
// hold two nodes. The record's pClaimedNode is not written here; that is left to the Path_ calls.
void Sentient_ClaimNode(sentient_s* self, pathnode_t* node)
{
    if (self->pClaimedNode == node)
        return;
    self->pPrevClaimedNode = self->pClaimedNode;
    if (self->pClaimedNode)
        Path_RelinquishNodeNow(self);
    if (!node)
        return;
    // At level time 10000 a priority node with iFreeTime 12000 is taken by force, while one with
    // 9000 goes through the ordinary claim.
    if ((node->constant.spawnflags & SPAWNFLAG_PRIORITY) && node->dynamic.iFreeTime >= level.time)
        Path_ForceClaimNode(node, self);
    else
        Path_ClaimNode(node, self);
}

void Sentient_NodeClaimRevoked(sentient_s* self, pathnode_t* node)
{
    Actor_NodeClaimRevoked(self->ent->actor, 5000);
}

void Sentient_StealClaimNode(sentient_s* thief, sentient_s* victim)
{
    if (victim->pClaimedNode)
        Path_ForceClaimNode(victim->pClaimedNode, thief);
}

void Sentient_BanNearNodes(sentient_s* self)
{
    if (level.time < self->banNodeTime)
        return;
    // Set before the node is checked, so a sentient without a suitable node also waits the full
    // interval.
    self->banNodeTime = level.time + BAN_NODE_INTERVAL;
    pathnode_t* held = self->pClaimedNode;
    if (!held || !(held->constant.spawnflags & SPAWNFLAG_BAN_NEAR_NODES))
        return;
    pathsort_t found[NEAREST_NODE_CAPACITY];
    const int count = Path_NodesInCylinder(held->constant.vOrigin, 80.0f, 80.0f, found, NEAREST_NODE_CAPACITY,
                                           COVER_TYPE_MASK);
    for (int i = 0; i < count; ++i)
    {
        pathnode_t* node = found[i].node;
        // Both nodes must carry the flag; one whose iFreeTime is the largest int is left alone.
        if (!(node->constant.spawnflags & SPAWNFLAG_BAN_NEAR_NODES) || node->dynamic.iFreeTime == 0x7FFFFFFF)
            continue;
        float d[2] = {held->constant.vOrigin[0] - node->constant.vOrigin[0],
                      held->constant.vOrigin[1] - node->constant.vOrigin[1]};
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        // A node on the held node itself lies in no direction from it.
        if (len == 0.0f)
            continue;
        d[0] /= len;
        d[1] /= len;
        const float heldDot = held->constant.forward[0] * d[0] + held->constant.forward[1] * d[1];
        const float nodeDot = node->constant.forward[0] * d[0] + node->constant.forward[1] * d[1];
        // The direction d runs from the node to the held node, so this holds when each faces the
        // other within 60 degrees. With the held node at (0,0) facing (1,0) and a node at (60,0)
        // facing (-1,0), d is (-1,0), heldDot is -1 and nodeDot is 1, and the node is marked for
        // the holder's team.
        if (heldDot <= -0.5f && nodeDot >= 0.5f)
            Path_MarkNodeInvalid(node, self->eTeam);
    }
}

// Member by member, in the save's byte order.
void Sentient_WriteGlob(SaveGame* save)
{
    G_SaveWriteInt(g_sentientGlobals.lastTime, save);
    G_SaveWriteInt(g_sentientGlobals.lastSample, save);
    for (const auto& point : g_sentientGlobals.playerTrail)
        for (const float v : point)
            G_SaveWriteFloat(v, save);
    for (const int time : g_sentientGlobals.sampleTime)
        G_SaveWriteInt(time, save);
}

// Has to read in exactly the order Sentient_WriteGlob writes: two ints, six floats, two ints. A
// changed member must change in both.
void Sentient_ReadGlob(SaveGame* save)
{
    g_sentientGlobals.lastTime = G_SaveReadInt(save);
    g_sentientGlobals.lastSample = G_SaveReadInt(save);
    for (auto& point : g_sentientGlobals.playerTrail)
        for (float& v : point)
            v = G_SaveReadFloat(save);
    for (int& time : g_sentientGlobals.sampleTime)
        time = G_SaveReadInt(save);
}

// Clearing inuse is enough, because Sentient_Alloc zeroes a slot when it hands it out. Nothing is
// dissociated here, so no reference to an old sentient may outlive this call.
void G_InitSentients()
{
    std::memset(&g_sentientGlobals, 0, sizeof(g_sentientGlobals));
    for (sentient_s& sentient : g_sentients)
        sentient.inuse = false;
    Actor_InitThreatBiasGroups();
}
