// Node claims (owners through overlap nodes, steals, priority steals, giving up, invalid marks, forced
// claims), allowed stances, and the friendly chains a follower chooses its node from.
#include "goals_fixture.h"

#include "ai/actor_goal.h"
#include "ai/ai_friendly.h"
#include "ai/path_claim.h"

#include "game/g_random.h"
#include "script/scr_stringlist.h"

#include <string>

namespace
{
// Exercises node claims and friendly chains on small maps built from coordinates, and checks a
// claim from both ends: the sentient's pClaimedNode and the node's owner, free time, overlap count
// and per-team valid times. Claim tests give a node to one sentient, change time, distance,
// movement or team, and ask whether another may have it. Chain tests share one branched chain and
// ask which node a follower gets for a leader and a depth range. Path_CanClaimNode is more than a
// query, as a successful call can take the node from its owner, so the order of checks inside a
// test matters. Tests move the clock by writing level.time.
class GoalsClaimTest : public GoalsTest
{
};

TEST_F(GoalsClaimTest, AHeldOverlapNodeNamesTheOwnerAndRefusesTheClaim)
{
    pathnode_t* a = Node(NODE_COVER_STAND, 0, 0);
    pathnode_t* b = Node(NODE_COVER_STAND, 10, 0);
    // Overlaps are stored as node indices, not pointers, and are written on both nodes so that
    // each names the other. The claim below goes to b alone, and everything checked on a has to
    // arrive through this link.
    a->constant.wOverlapNode[0] = static_cast<int16_t>(Index(b));
    b->constant.wOverlapNode[0] = static_cast<int16_t>(Index(a));
    actor_s* holder = Actor(TEAM_AXIS, 300, 0);
    actor_s* other = Actor(TEAM_AXIS, 600, 0);
    Path_ClaimNode(b, holder->sentient);
    EXPECT_EQ(Path_GetNodeOwner(a), holder->sentient);
    EXPECT_EQ(a->dynamic.iFreeTime, PATH_NODE_HELD);
    // The count follows the holders among the overlapping nodes: claiming b raises it to 1 on a,
    // giving b up returns it to 0, and with that a can be claimed again.
    EXPECT_EQ(a->dynamic.wOverlapCount, 1);
    EXPECT_FALSE(Path_CanClaimNode(a, other->sentient));
    Path_RelinquishNodeNow(holder->sentient);
    EXPECT_EQ(a->dynamic.wOverlapCount, 0);
    EXPECT_EQ(Path_GetNodeOwner(a), nullptr);
    EXPECT_TRUE(Path_CanClaimNode(a, other->sentient));
}

TEST_F(GoalsClaimTest, ANodeGivenUpSoonIsFreeAfterFiveSecondsOrByThePriorityRule)
{
    for (const bool priority : {false, true})
    {
        SCOPED_TRACE(priority);
        // The previous pass left the clock at 6001, so each pass starts again from 1000. Spacing
        // the nodes by nodeCount_ keeps the second pass away from the node and actors of the
        // first.
        level.time = 1000;
        pathnode_t* node = Node(NODE_COVER_STAND, 1000.0f * nodeCount_, 0, 0, 0, priority ? 64 : 0);
        actor_s* holder = Actor(TEAM_AXIS, node->constant.vOrigin[0] + 100, 0);
        actor_s* other = Actor(TEAM_AXIS, node->constant.vOrigin[0] + 10, 0);
        Path_ClaimNode(node, holder->sentient);
        Path_RelinquishNodeSoon(holder->sentient);
        // The holder loses its pointer at once, while the node stays reserved: released at 1000,
        // it gets the free time 1000 + 5000 = 6000.
        EXPECT_EQ(holder->sentient->pClaimedNode, nullptr);
        EXPECT_EQ(node->dynamic.iFreeTime, 6000);
        // At exactly 6000 the reservation still stands, so the plain node is refused and 6001 is
        // the first free millisecond. The priority node (flag 64) is granted already at 6000,
        // because the claimer is clearly closer than the former holder. Distances are compared as
        // squares: 10 * 10 = 100 against 100 * 100 = 10000.
        level.time = 6000;
        // The former holder 100 units off, the claimer 10: 100 + 225 < 10000.
        EXPECT_EQ(Path_CanClaimNode(node, other->sentient), priority);
        level.time = 6001;
        EXPECT_TRUE(Path_CanClaimNode(node, other->sentient));
    }
}

TEST_F(GoalsClaimTest, APriorityNodeIsStolenOnlyByAClearlyCloserTeamMate)
{
    struct Case
    {
        // The owner is placed along x and the claimer along y, so the two distances to the node
        // are set independently of each other.
        float ownerDist, claimerDist;
        team_t claimerTeam;
        bool steals;
    };
    // A steal needs claimerDist squared plus 225 to stay below ownerDist squared. With the claimer
    // at 10 the left side is 325, so an owner at 20 (400) loses the node while one at 18 (324)
    // keeps it by a single unit.
    const Case cases[] = {
        {20, 10, TEAM_AXIS, true},    // 100 + 225 < 400
        {14, 10, TEAM_AXIS, false},   // the owner stands on it
        {18, 10, TEAM_AXIS, false},   // 100 + 225 >= 324
        {20, 10, TEAM_ALLIES, false}, // another team
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        // The increment gives every case its own spot 1000 units from the last, so owners of
        // earlier cases stay out of range. The trace above is taken before it and therefore shows
        // the zero-based row of the table.
        const float x = 1000.0f * ++n;
        pathnode_t* node = Node(NODE_COVER_CROUCH, x, 0, 0, 0, 64);
        actor_s* owner = Actor(TEAM_AXIS, x + c.ownerDist, 0);
        actor_s* claimer = Actor(c.claimerTeam, x, c.claimerDist);
        Path_ClaimNode(node, owner->sentient);
        EXPECT_EQ(Path_CanStealPriorityNode(node, claimer->sentient), c.steals);
    }
}

TEST_F(GoalsClaimTest, AnActorStandingOnANodeItsOwnerLeftTakesItOver)
{
    pathnode_t* node = Node(NODE_COVER_STAND, 0, 0);
    actor_s* owner = Actor(TEAM_AXIS, 200, 0);
    actor_s* claimer = Actor(TEAM_AXIS, 5, 0);
    Path_ClaimNode(node, owner->sentient);
    // Both fields together make the claimer count as moving. Resetting moveMode alone, with the
    // animation mode unchanged, is enough for the takeover further down.
    claimer->eAnimMode = AI_ANIM_MOVE_CODE;
    claimer->moveMode = 3;
    EXPECT_FALSE(Path_CanClaimNode(node, claimer->sentient)) << "a moving claimer steals nothing";
    claimer->moveMode = 0;
    // A successful check has a side effect: it releases the node from the owner 200 units away,
    // although the claimer has not claimed anything yet. The free time becomes 0 rather than a
    // time five seconds ahead, so this release leaves no reservation behind.
    EXPECT_TRUE(Path_CanClaimNode(node, claimer->sentient));
    EXPECT_EQ(owner->sentient->pClaimedNode, nullptr);
    EXPECT_EQ(node->dynamic.iFreeTime, 0);
}

TEST_F(GoalsClaimTest, AnInvalidMarkHoldsForItsTeamOnlyForFiveSeconds)
{
    pathnode_t* node = Node(NODE_COVER_STAND, 0, 0);
    actor_s* axis = Actor(TEAM_AXIS, 300, 0);
    actor_s* allies = Actor(TEAM_ALLIES, 300, 0);
    Path_MarkNodeInvalid(node, TEAM_AXIS);
    EXPECT_FALSE(Path_CanClaimNode(node, axis->sentient));
    EXPECT_TRUE(Path_CanClaimNode(node, allies->sentient));
    // The end of the mark is inclusive: the node is still refused at 6000 and allowed from 6001
    // on, the same boundary as for a node given up soon.
    level.time = 6000;
    EXPECT_FALSE(Path_CanClaimNode(node, axis->sentient));
    level.time = 6001;
    EXPECT_TRUE(Path_CanClaimNode(node, axis->sentient));
}

TEST_F(GoalsClaimTest, AForcedClaimRevokesAnActorButNotAPlayer)
{
    pathnode_t* node = Node(NODE_COVER_STAND, 0, 0);
    actor_s* owner = Actor(TEAM_AXIS, 0, 0);
    actor_s* thief = Actor(TEAM_AXIS, 400, 0);
    Path_ClaimNode(node, owner->sentient);
    // A forced claim asks neither for distance nor for whether the owner stands on the node: the
    // thief is 400 units off and the owner is right on it.
    Path_ForceClaimNode(node, thief->sentient);
    EXPECT_EQ(thief->sentient->pClaimedNode, node);
    EXPECT_EQ(owner->sentient->pClaimedNode, nullptr);
    EXPECT_EQ(node->dynamic.pOwner.sentient(), thief->sentient);
    // The valid times are indexed by team value minus one. The forced claim also bars the node for
    // axis for 5000 ms, even though the new owner is on that team itself.
    EXPECT_EQ(node->dynamic.iValidTime[TEAM_AXIS - 1], level.time + 5000);

    pathnode_t* held = Node(NODE_COVER_STAND, 1000, 0);
    sentient_s* player = Player(TEAM_ALLIES, 1000, 0);
    Path_ClaimNode(held, player);
    // The thief still holds the first node when it makes this call. Its claim is dropped before
    // the player's ownership stops the attempt, so a forced claim that fails costs the caller its
    // earlier node.
    Path_ForceClaimNode(held, thief->sentient);
    EXPECT_EQ(player->pClaimedNode, held);
    EXPECT_EQ(thief->sentient->pClaimedNode, nullptr) << "the thief gave its own node up and took nothing";
}

TEST_F(GoalsClaimTest, StanceFlagsAndPriorityTypes)
{
    const struct
    {
        uint16_t flags;
        // The result is a bit mask that starts full at 7, and each flag removes one bit: 4 removes
        // 1, 8 removes 2 and 16 removes 4. So flags 4 | 8 leave 7 - 1 - 2 = 4, and 16 alone leaves
        // 3.
        int stances;
    } cases[] = {{0, 7}, {4, 6}, {4 | 8, 4}, {4 | 8 | 16, 0}, {16, 3}};
    for (const auto& c : cases)
    {
        pathnode_t* node = Node(NODE_COVER_STAND, 0, 0, 0, 0, c.flags);
        EXPECT_EQ(Path_AllowedStancesForNode(node), c.stances) << c.flags;
    }
    EXPECT_TRUE(NodeTypeCanHavePriority(NODE_TURRET));
    EXPECT_TRUE(NodeTypeCanHavePriority(NODE_COVER_LEFT));
    // Priority depends on the exact type: a left corner can have it, its wide variant cannot.
    EXPECT_FALSE(NodeTypeCanHavePriority(NODE_COVER_WIDE_LEFT));
    EXPECT_FALSE(NodeTypeCanHavePriority(NODE_PATHNODE));
}

// A chain along x: r(0) - a(1) - b(2), then b branches to c(3) - d(4) and to e(3).
class GoalsChainTest : public GoalsTest
{
  protected:
    void SetUp() override
    {
        GoalsTest::SetUp();
        r = Node(NODE_PATHNODE, 0, 0);
        a = Node(NODE_PATHNODE, 200, 0);
        b = Node(NODE_PATHNODE, 400, 0);
        c = Node(NODE_PATHNODE, 600, 0);
        d = Node(NODE_PATHNODE, 800, 0);
        e = Node(NODE_PATHNODE, 400, 200);
        // The arguments after the node are the chain number, the depth and the parent, and the
        // root has no parent. c and e share both the parent b and the depth 3, which makes them
        // the equal candidates of the random choice tested below.
        Chain(r, 1, 0);
        Chain(a, 1, 1, r);
        Chain(b, 1, 2, a);
        Chain(c, 1, 3, b);
        Chain(d, 1, 4, c);
        Chain(e, 1, 3, b);
        follower = Actor(TEAM_ALLIES, 0, 0);
        // The blocker is parked far from the chain so that it can hold any node by claim alone,
        // without standing near one.
        blocker = Actor(TEAM_ALLIES, 2000, 2000);
    }

    pathnode_t *r, *a, *b, *c, *d, *e;
    actor_s* follower;
    actor_s* blocker;
};

TEST_F(GoalsChainTest, TheChoiceFollowsTheRangeAndSkipsTakenNodes)
{
    struct Case
    {
        pathnode_t** leader;
        // The range is relative to the leader's depth. For the leader d at depth 4, -5 to -1 means
        // depths -1 to 3, and the deepest free node in it wins: c at 3, or b at 2 when c is taken.
        // For a at depth 1, 1 to 2 means depths 2 to 3, which reaches both branches behind b.
        int min, max;
        pathnode_t** taken; // claimed by the blocker, or null
        pathnode_t** expected;
    };
    const Case cases[] = {
        {&d, -5, -1, nullptr, &c},                            // one step behind the leader
        {&d, -5, -1, &c, &b},                                 // the next one back when that is taken
        {&a, 1, 2, &e, &c},                                   // ahead, as far as the range allows
        {&a, 1, 2, &c, &e},        {&r, -3, -1, nullptr, &r}, // behind the root: the nearest depth, the root
    };
    for (const Case& cs : cases)
    {
        SCOPED_TRACE(Index(*cs.expected));
        // Drops the claim of the previous row, so that at most one chain node is taken in each
        // case.
        Path_RelinquishNodeNow(blocker->sentient);
        if (cs.taken)
            Path_ClaimNode(*cs.taken, blocker->sentient);
        // A remembered node can win over a fresh choice, as the next test shows, so it is cleared
        // to let the table alone decide.
        follower->pDesiredChainPos = nullptr;
        EXPECT_EQ(Path_ChooseChainPos(*cs.leader, cs.min, cs.max, follower, 0), *cs.expected);
    }
}

TEST_F(GoalsChainTest, ThePreviousNodeStaysAtTheRangesDeepEnd)
{
    // Only the desired position is set and nothing is claimed. That the second follower is sent
    // elsewhere shows that another actor's pDesiredChainPos is enough to make a node unavailable.
    follower->pDesiredChainPos = c;
    EXPECT_EQ(Path_ChooseChainPos(d, -5, -1, follower, 0), c);
    // Another follower's choice is not suitable for this one.
    actor_s* second = Actor(TEAM_ALLIES, 0, 0);
    // The free node e has the same depth as c but is not chosen: going back from d follows the
    // parents c, b, a and r and does not enter the side branch.
    EXPECT_EQ(Path_ChooseChainPos(d, -5, -1, second, 0), b);
}

TEST_F(GoalsChainTest, EquallyDeepCandidatesAreChosenAboutEquallyOften)
{
    // A fixed seed repeats the same random sequence on every run, so the counts below cannot vary
    // from one run to the next.
    G_srand(1234);
    int cCount = 0, eCount = 0;
    for (int i = 0; i < 2000; ++i)
    {
        // The best node and the count are running state carried through the three calls. Each
        // round must start from null and zero, or the winner of the last round would compete
        // again.
        pathnode_t* best = nullptr;
        int count = 0;
        Path_UpdateBestChainNode(c, &best, &count);
        Path_UpdateBestChainNode(e, &best, &count);
        Path_UpdateBestChainNode(b, &best, &count); // shallower: ignored
        cCount += best == c;
        eCount += best == e;
    }
    // The sum proves that b never won a round. An even split would be about 1000 each with a
    // standard deviation near 22, so the bound of 900 leaves ample room for chance.
    EXPECT_EQ(cCount + eCount, 2000);
    EXPECT_GT(cCount, 900);
    EXPECT_GT(eCount, 900);
}

TEST_F(GoalsChainTest, ADesperationChoiceTakesTheLaterOfEqualDistances)
{
    // A second chain: depth 1, then depth 6; the range 3..4 is two steps from both.
    pathnode_t* low = Node(NODE_PATHNODE, 0, 1000);
    pathnode_t* high = Node(NODE_PATHNODE, 200, 1000);
    Chain(low, 2, 1);
    Chain(high, 2, 6, low);
    // The range is absolute here, not relative to a leader: depth 1 falls two short of 3 and depth
    // 6 lies two past 4. The tie goes to the node met later on the way down the chain.
    EXPECT_EQ(Path_ChooseDesperationChainNode(3, 4, low, follower), high);
    EXPECT_EQ(Path_FindChainPos(high->constant.vOrigin, low), high);
    // The search is not limited to the given node and its direct children: from a it finds c, two
    // links deeper.
    EXPECT_EQ(Path_FindChainPos(c->constant.vOrigin, a), c);
}

TEST_F(GoalsChainTest, AFollowerOfThePlayerWalksToItsChainNodeAndClaimsIt)
{
    sentient_s* player = Player(TEAM_ALLIES, 800, 0);
    // The leader's depth is read from pActualChainPos, so the player needs this node besides its
    // position. The follower is tied to the player through scriptGoalEnt.
    player->pActualChainPos = d;
    follower->scriptGoalEnt.setEnt(player->ent);
    // This call both picks and claims the node. It has to run before Actor_UpdateGoalPos, which
    // turns the desired node into the code goal.
    Actor_UpdateDesiredChainPos(follower);
    EXPECT_EQ(follower->pDesiredChainPos, c);
    EXPECT_EQ(follower->sentient->pClaimedNode, c);
    Actor_UpdateGoalPos(follower);
    EXPECT_EQ(follower->codeGoalSrc, AI_GOAL_SRC_FRIENDLY_CHAIN);
    EXPECT_EQ(follower->codeGoal.node, c);
    EXPECT_FLOAT_EQ(follower->codeGoal.pos[0], 600.0f);
}

TEST_F(GoalsChainTest, ADesiredNodeIsKeptOnlyWithinSixtyFourUnits)
{
    sentient_s* player = Player(TEAM_ALLIES, 800, 0);
    player->pActualChainPos = d;
    // With e held by the blocker, c is the one free node at depth 3, so the second choice has a
    // single possible answer.
    Path_ClaimNode(e, blocker->sentient);
    follower->scriptGoalEnt.setEnt(player->ent);
    follower->pDesiredChainPos = b;
    // At 60 units from b the old node is kept, although c is deeper in the range and free. At 70
    // units, beyond the limit of 64, the choice is made anew and moves on to c.
    Place(follower->ent, 400 + 60, 0);
    Actor_UpdateDesiredChainPosInternal(follower, -5, -1, player);
    EXPECT_EQ(follower->pDesiredChainPos, b);
    Place(follower->ent, 400 + 70, 0);
    Actor_UpdateDesiredChainPosInternal(follower, -5, -1, player);
    EXPECT_EQ(follower->pDesiredChainPos, c);
}

TEST_F(GoalsChainTest, AnEnemyGoalEntityGetsNoChainNode)
{
    sentient_s* player = Player(TEAM_AXIS, 800, 0);
    player->pActualChainPos = d;
    follower->scriptGoalEnt.setEnt(player->ent);
    // A leftover node from earlier following is planted to show that the update clears it, not
    // merely that it picks none. Without a chain node the goal falls back to the entity's own
    // position at x = 800.
    follower->pDesiredChainPos = b;
    Actor_UpdateDesiredChainPos(follower);
    EXPECT_EQ(follower->pDesiredChainPos, nullptr);
    Actor_UpdateGoalPos(follower);
    EXPECT_EQ(follower->codeGoalSrc, AI_GOAL_SRC_SCRIPT_ENTITY_GOAL);
    EXPECT_FLOAT_EQ(follower->codeGoal.pos[0], 800.0f);
}

TEST_F(GoalsChainTest, FollowingASentientOffTheChainsEndsTheLevel)
{
    // The player's pActualChainPos is deliberately left unset, which is what raises the error.
    sentient_s* player = Player(TEAM_ALLIES, 800, 0);
    follower->scriptGoalEnt.setEnt(player->ent);
    const CaughtComError caught = CatchComError([&] { Actor_UpdateDesiredChainPos(follower); });
    // The code and the message mean something only once an error was raised, so the test stops
    // here if there was none. The message is then matched in two pieces, leaving out the text
    // between them.
    ASSERT_TRUE(caught.raised);
    EXPECT_EQ(caught.code, ERR_DROP);
    EXPECT_NE(caught.message.find("Sentient actor_test at (0 0 0) is following the sentient"),
              std::string::npos)
        << caught.message;
    EXPECT_NE(caught.message.find("at (800 0 0) that is not on a friendly chain"), std::string::npos);
}

TEST_F(GoalsChainTest, ATriggerAttachesASentientToTheNamedChainNode)
{
    // The dvar is global and outlives the fixture, so its value is saved here and put back at the
    // end. The checks in between are EXPECT rather than ASSERT, so a failed one still reaches the
    // restore.
    const bool spawnai = g_spawnai->current.enabled;
    Dvar_SetBool(g_spawnai, true);
    const unsigned int chainName = SL_GetString("chain_c", 0, SV);
    const unsigned int plainName = SL_GetString("plain", 0, SV);
    const unsigned int missingName = SL_GetString("missing", 0, SV);
    c->constant.targetname = static_cast<uint16_t>(chainName);
    // This node has a name but belongs to no chain, while no node at all carries the third name.
    // The two cases must give different errors.
    Node(NODE_PATHNODE, 0, 3000)->constant.targetname = static_cast<uint16_t>(plainName);
    Path_AttachSentientToChainNode(follower->sentient, static_cast<uint16_t>(chainName));
    EXPECT_EQ(follower->sentient->pActualChainPos, c);
    CaughtComError caught = CatchComError(
        [&] { Path_AttachSentientToChainNode(follower->sentient, static_cast<uint16_t>(plainName)); });
    EXPECT_TRUE(caught.raised);
    EXPECT_NE(caught.message.find("Node 'plain' is not part of a friendly chain"), std::string::npos)
        << caught.message;
    caught = CatchComError(
        [&] { Path_AttachSentientToChainNode(follower->sentient, static_cast<uint16_t>(missingName)); });
    EXPECT_TRUE(caught.raised);
    EXPECT_NE(caught.message.find("Friendly chain node 'missing' does not exist"), std::string::npos)
        << caught.message;
    Dvar_SetBool(g_spawnai, spawnai);
}

// ---- the actor's claims ------------------------------------------------------------------------------

TEST_F(GoalsClaimTest, ACloseEntityOnTheClaimedNodeRevokesTheClaim)
{
    pathnode_t* node = Node(NODE_COVER_STAND, 0, 0, 0, 0, 0x8000);
    actor_s* self = Actor(TEAM_AXIS, 100, 0);
    actor_s* close = Actor(TEAM_AXIS, 10, 0);
    Path_ClaimNode(node, self->sentient);
    // The actor learns of the obstacle through pCloseEnt: the other actor is 10 units from the
    // node, the claimer itself 100. Losing the claim also marks the node, so the same actor cannot
    // take it straight back although nobody owns it.
    self->pCloseEnt.setEnt(close->ent);
    Actor_CheckClearNodeClaimCloseEnt(self);
    EXPECT_EQ(self->sentient->pClaimedNode, nullptr);
    EXPECT_FALSE(Path_CanClaimNode(node, self->sentient)) << "the node is invalid for the team";
}

TEST_F(GoalsClaimTest, TheClaimUpkeepKeepsTheNodeWhileATeamMoveWaits)
{
    pathnode_t* node = Node(NODE_COVER_STAND, 0, 0, 0, 0, 0x8000);
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    Actor_CheckNodeClaim(self);
    EXPECT_EQ(self->sentient->pClaimedNode, node) << "the nearest claimable node under the actor";
    // At 300 units the actor would normally lose the node. A team move wait time that lies in the
    // future suspends that, and clearing it lets the very same call drop the claim.
    Place(self->ent, 300, 0);
    self->iTeamMoveWaitTime = level.time + 100;
    Actor_CheckNodeClaim(self);
    EXPECT_EQ(self->sentient->pClaimedNode, node);
    self->iTeamMoveWaitTime = 0;
    Actor_CheckNodeClaim(self);
    EXPECT_EQ(self->sentient->pClaimedNode, nullptr);

    // A node without the flag 0x8000 is never claimed by the upkeep.
    pathnode_t* plain = Node(NODE_COVER_STAND, 1000, 0);
    Place(self->ent, 1000, 0);
    Actor_CheckNodeClaim(self);
    EXPECT_NE(self->sentient->pClaimedNode, plain);
}

TEST_F(GoalsClaimTest, AKeepInGoalFlagClearsOnceTheNodeLeavesTheGoal)
{
    pathnode_t* node = Node(NODE_COVER_STAND, 0, 0);
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    Path_ClaimNode(node, self->sentient);
    self->keepClaimedNodeInGoal = 1;
    self->codeGoal.radius = 50;
    EXPECT_TRUE(Actor_KeepClaimedNode(self));
    // The node is now 100 units from a goal of radius 50. The check itself clears the flag, so
    // moving the goal back over the node afterwards does not bring the old answer back.
    self->codeGoal.pos[0] = 100;
    EXPECT_FALSE(Actor_KeepClaimedNode(self));
    EXPECT_EQ(self->keepClaimedNodeInGoal, 0);
    self->codeGoal.pos[0] = 0;
    EXPECT_FALSE(Actor_KeepClaimedNode(self));
}

TEST_F(GoalsClaimTest, AFixedNodeTakenByAnotherIsNotUseableUnlessAlreadyThere)
{
    pathnode_t* node = Node(NODE_COVER_STAND, 0, 0);
    actor_s* self = Actor(TEAM_AXIS, 500, 0);
    actor_s* owner = Actor(TEAM_AXIS, 0, 0);
    Path_ClaimNode(node, owner->sentient);
    self->codeGoal.node = node;
    EXPECT_FALSE(Actor_IsFixedNodeUseable(self));
    // Being committed and within reach makes the node useable although its owner still holds it.
    // The check also consumes the commitment, so the flag is false afterwards.
    self->commitToFixedNode = true;
    Place(self->ent, 10, 0);
    EXPECT_TRUE(Actor_IsFixedNodeUseable(self));
    EXPECT_FALSE(self->commitToFixedNode);
}

TEST_F(GoalsClaimTest, StandingOnACornerNodeStillGivesAShortPathForTheArrival)
{
    for (const nodeType type : {NODE_COVER_LEFT, NODE_COVER_RIGHT, NODE_COVER_WIDE_LEFT,
                                NODE_COVER_WIDE_RIGHT, NODE_COVER_STAND, NODE_COVER_CROUCH})
    {
        SCOPED_TRACE(type);
        // Resetting the count reuses the same node slot, so each type is tested with its node as
        // the only one on the map.
        nodeCount_ = 0;
        pathnode_t* node = Node(type, 0, 0);
        actor_s* self = Actor(TEAM_AXIS, 10, 0); // near the node (within 15), not at it (2)
        self->codeGoal.radius = 64;
        const bool corner = type != NODE_COVER_STAND && type != NODE_COVER_CROUCH;
        // Success does not imply a path: the call returns true for stand and crouch nodes too,
        // where the actor ends up with none because it is already near enough.
        ASSERT_TRUE(Actor_FindPathToClaimNode(self, node));
        EXPECT_EQ(Actor_HasPath(self), corner);
        if (corner)
        {
            ASSERT_EQ(self->Path.wPathLen, 1) << "the start node is the goal node";
            EXPECT_EQ(self->Path.pts[0].iNodeNum, Index(node));
        }
    }
}

TEST_F(GoalsClaimTest, ACommittedActorKeepsWalkingToItsFixedNode)
{
    pathnode_t* node = Node(NODE_COVER_STAND, 0, 0);
    Link(node, Node(NODE_PATHNODE, 500, 0));
    actor_s* self = Actor(TEAM_AXIS, 500, 0);
    actor_s* owner = Actor(TEAM_AXIS, 0, 0);
    self->fixedNode = true;
    SetGoal(self, 0, 0, 0, 4);
    self->scriptGoal.node = node;
    Actor_FindPathToFixedNode(self);
    EXPECT_EQ(self->sentient->pClaimedNode, node);
    ASSERT_TRUE(Actor_HasPath(self));
    // The node is taken from under a committed actor (the taker stands on it): the actor walks on.
    Path_RelinquishNodeNow(self->sentient);
    Path_ClaimNode(node, owner->sentient);
    // The old path is cleared so that the one found next can only come from the second call. The
    // actor then walks without owning the node.
    Actor_ClearPath(self);
    self->commitToFixedNode = true;
    Actor_FindPathToFixedNode(self);
    EXPECT_TRUE(Actor_HasPath(self));
    EXPECT_EQ(self->sentient->pClaimedNode, nullptr);
    self->commitToFixedNode = false;
    Actor_ClearPath(self);
    Actor_FindPathToFixedNode(self);
    EXPECT_FALSE(Actor_HasPath(self)) << "an uncommitted actor waits for a taken fixed node";
}
} // namespace

namespace
{
// The per-team invalid times exist for axis, allies and neutral only; free and dead sentients have none.
TEST_F(GoalsClaimTest, TeamsWithoutAnInvalidTimeTouchNoOtherField)
{
    pathnode_t* node = Node(NODE_COVER_STAND, 0, 0);
    // Serves as a witness: a write through an index for a team without a slot would show up in
    // this neighbouring field.
    node->dynamic.inPlayerLOSTime = 0;
    Path_MarkNodeInvalid(node, TEAM_DEAD);
    EXPECT_EQ(node->dynamic.inPlayerLOSTime, 0);

    // A free-team claimer on the node takes it from a free-team owner that left it.
    actor_s* owner = Actor(TEAM_FREE, 300, 0);
    actor_s* claimer = Actor(TEAM_FREE, 0, 0);
    Path_ClaimNode(node, owner->sentient);
    EXPECT_TRUE(Path_CanClaimNode(node, claimer->sentient));
}

// Overlap and parent indices out of the node array name no node.
TEST_F(GoalsClaimTest, IndicesOutOfTheNodeArrayNameNoNode)
{
    pathnode_t* node = Node(NODE_COVER_STAND, 0, 0);
    // The value fits the 16-bit field but lies beyond the node array. Claiming, marking and
    // releasing each go through the overlaps, so each of them has to skip it.
    node->constant.wOverlapNode[0] = 30000;
    actor_s* holder = Actor(TEAM_AXIS, 0, 0);
    EXPECT_EQ(Path_GetNodeOwner(node), nullptr);
    Path_ClaimNode(node, holder->sentient);
    Path_MarkNodeInvalid(node, TEAM_ALLIES);
    Path_RelinquishNodeNow(holder->sentient);
    EXPECT_EQ(Path_GetNodeOwner(node), nullptr);
}

// A chain whose parents loop (a bad map) ends every climb after as many steps as there are nodes.
TEST_F(GoalsClaimTest, AParentLoopInAChainEndsTheClimb)
{
    pathnode_t* a = Node(NODE_PATHNODE, 0, 0);
    pathnode_t* b = Node(NODE_PATHNODE, 100, 0);
    Chain(a, 1, 5, b);
    Chain(b, 1, 6, a);
    actor_s* self = Actor(TEAM_ALLIES, 1000, 1000);
    // Both nodes are taken by others, so no step of the climb finds a suitable node and the
    // parents lead round in a circle. Only the step limit can end the search, and the result is
    // null.
    Path_ClaimNode(a, Actor(TEAM_ALLIES, 500, 500)->sentient);
    Path_ClaimNode(b, Actor(TEAM_ALLIES, 600, 600)->sentient);
    EXPECT_EQ(Path_ChoosePreviousChainNode(-10, 4, b, self), nullptr);
    EXPECT_EQ(Path_ChooseChainPos(b, -3, -1, self, 1), nullptr);
}
} // namespace
