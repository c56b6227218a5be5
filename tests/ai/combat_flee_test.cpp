// Fleeing bad places: the ping, the choice of the safe node (path first, then the nearest claimable node
// outside every place, cover counting 10% nearer), the really bad place's wider and bolder search, and the
// flee state's start and think.
#include "combat_fixture.h"
#include "path_search_fixture.h"

#include "ai/actor_badplace_flee.h"
#include "ai/actor_goal.h"
#include "ai/ai_actor.h"
#include "ai/ai_path.h"
#include "game_script/scr_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class CombatFleeTest : public CombatTest
{
  protected:
    void SetUp() override
    {
        CombatTest::SetUp();
        ResetGraph();
        savedTable_ = g_animScriptTable[0];
        g_animScriptTable[0] = &scripts_;
    }
    void TearDown() override
    {
        g_animScriptTable[0] = savedTable_;
        CombatTest::TearDown();
    }

    // A hub next to the actor's spot, where its searches start, linked to every node that is reachable.
    void ResetGraph()
    {
        graph_ = PathTestGraph{};
        graph_.nodes.reserve(16);
        graph_.Add(-10.0f, 10.0f);
    }

    pathnode_t* Node(float x, float y, nodeType type = NODE_PATHNODE, bool reachable = true)
    {
        const int n = graph_.Add(x, y, 0.0f, type);
        if (reachable)
            graph_.Link(0, n);
        graph_.InstallSearchable();
        return graph_.N(n);
    }

    // A cylinder of radius 64 around the actor's spot at the origin.
    static void PlaceAtOrigin(int type = BADPLACE_ARC)
    {
        badplace_arc_t arc{{0, 0, 0}, 64.0f, 36.0f, 0.0f, 360.0f};
        if (type == BADPLACE_REALLY_BAD_ARC)
        {
            Path_MakeReallyBadPlace(0, 7000, 14, &arc);
            Path_UpdateBadPlaces();
        }
        else
            Path_MakeArcBadPlace(0, 7000, 14, &arc);
    }

    PathTestGraph graph_;
    AnimScriptList scripts_{};
    AnimScriptList* savedTable_ = nullptr;
};

TEST_F(CombatFleeTest, APingSetsTheStatusAsOftenAsTheAwarenessSays)
{
    actor_s* actor = Actor(0, 0, 0);
    for (float awareness : {1.0f, 0.5f, 0.0f})
        for (unsigned int seed : {2u, 11u, 500u, 8191u})
        {
            actor->aiBadPlace = AI_BADPLACE_NONE;
            G_srand(seed);
            const bool reacts = static_cast<float>(G_rand()) <= 32767.0f * awareness;
            G_srand(seed);
            Actor_Badplace_Ping(actor, awareness, AI_BADPLACE_REALLYBAD);
            EXPECT_EQ(actor->aiBadPlace == AI_BADPLACE_REALLYBAD, reacts) << awareness << " " << seed;
        }
    actor->aiBadPlace = AI_BADPLACE_REALLYBAD;
    Actor_Badplace_Ping(actor, 1.0f, AI_BADPLACE_NORMAL);
    EXPECT_EQ(actor->aiBadPlace, AI_BADPLACE_NORMAL) << "a later ping overwrites";
    actor->aiBadPlace = AI_BADPLACE_NONE;
    actor->flashBanged = 1;
    Actor_Badplace_Ping(actor, 1.0f, AI_BADPLACE_NORMAL);
    EXPECT_EQ(actor->aiBadPlace, AI_BADPLACE_NONE);
}

TEST_F(CombatFleeTest, CoverWinsOverAPlainNodeUpToAboutFivePercentFarther)
{
    struct Case
    {
        float plain, cover;
        bool coverWins;
    };
    for (const Case& c : {Case{100, 110, false}, Case{100, 105, true}, Case{150, 140, true}})
    {
        Path_InitBadPlaces();
        ResetGraph();
        actor_s* actor = Actor(0, 0, 0);
        pathnode_t* plain = Node(c.plain, 0);
        pathnode_t* cover = Node(0, c.cover, NODE_COVER_STAND);
        PlaceAtOrigin();
        actor->aiBadPlace = AI_BADPLACE_NORMAL;
        ASSERT_TRUE(Actor_BadPlace_AttemptEscape(actor));
        EXPECT_EQ(actor->sentient->pClaimedNode, c.coverWins ? cover : plain) << c.plain << " " << c.cover;
    }
}

TEST_F(CombatFleeTest, NodesInsideAPlaceTakenUnreachableOrOutOfReachAreSkipped)
{
    actor_s* actor = Actor(0, 0, 0);
    actor_s* other = Actor(500, 500, 0, TEAM_ALLIES);
    Node(30, 0);                                      // inside the place
    Sentient_ClaimNode(other->sentient, Node(0, 80)); // held by another
    // Linked, but only to a node of its own out of reach, away from the hub.
    pathnode_t* unreachable = Node(-90, 0, NODE_PATHNODE, false);
    const int island = graph_.Add(-400, 0);
    graph_.Link(island - 1, island);
    graph_.InstallSearchable();
    unreachable = graph_.N(island - 1);
    Node(0, 0)->constant.type = NODE_BADNODE; // never a candidate
    pathnode_t* far = Node(0, -300);          // beyond radius + 100
    pathnode_t* safe = Node(0, -150);
    pathnode_t* unlinked = Node(0, 100, NODE_PATHNODE, false); // nearer, but without links it sorts last
    PlaceAtOrigin();

    pathsort_t list[MAX_BADPLACE_FLEE_NODES];
    const int count = Actor_BadPlace_FindSafeNodeOutsideBadPlace(actor, list, 164.0f);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0].node, unreachable);
    EXPECT_EQ(list[1].node, safe);
    EXPECT_EQ(list[2].node, unlinked);
    EXPECT_FLOAT_EQ(list[1].metric, 150.0f * 150.0f);
    actor->aiBadPlace = AI_BADPLACE_NORMAL;
    ASSERT_TRUE(Actor_BadPlace_AttemptEscape(actor));
    EXPECT_EQ(actor->sentient->pClaimedNode, safe);
    EXPECT_NE(actor->sentient->pClaimedNode, far);
}

TEST_F(CombatFleeTest, AReallyBadPlaceLooksTwiceAsFarAndThroughBadPlaces)
{
    actor_s* actor = Actor(0, 0, 0);
    // The way out runs through a node inside the place.
    pathnode_t* inside = Node(20, -20);
    pathnode_t* far = Node(0, -300, NODE_PATHNODE, false); // within 2 (64 + 100), not within 164
    graph_.Link(static_cast<int>(inside - graph_.N(0)), static_cast<int>(far - graph_.N(0)));
    graph_.InstallSearchable();
    PlaceAtOrigin(BADPLACE_REALLY_BAD_ARC);
    actor->aiBadPlace = AI_BADPLACE_NORMAL;
    EXPECT_FALSE(Actor_BadPlace_AttemptEscape(actor));
    EXPECT_EQ(actor->sentient->pClaimedNode, nullptr);
    actor->aiBadPlace = AI_BADPLACE_REALLYBAD;
    actor->keepClaimedNode = 1;
    ASSERT_TRUE(Actor_BadPlace_AttemptEscape(actor));
    EXPECT_EQ(actor->sentient->pClaimedNode, far);
    EXPECT_EQ(actor->keepClaimedNode, 0);
    ASSERT_GE(actor->Path.wPathLen, 2) << "a path through the place";
}

TEST_F(CombatFleeTest, WithoutABadPlaceTheFleeEndsOnItsFirstThink)
{
    actor_s* actor = Actor(0, 0, 0);
    Node(0, 150);
    actor->aiBadPlace = AI_BADPLACE_NORMAL;
    actor->eState[0] = AIS_BADPLACE_FLEE;
    actor->eSimulatedState[0] = AIS_BADPLACE_FLEE;
    EXPECT_TRUE(Actor_BadPlace_Flee_Start(actor, AIS_EXPOSED));
    EXPECT_EQ(actor->aiBadPlace, AI_BADPLACE_NONE);
    EXPECT_EQ(Actor_BadPlace_Flee_Think(actor), ACTOR_THINK_REPEAT);
    EXPECT_EQ(actor->eSimulatedState[0], AIS_EXPOSED) << "the state set is queued";
    EXPECT_EQ(actor->pszDebugInfo, nullptr) << "no think of its own";
}

TEST_F(CombatFleeTest, TheThinkRunsOrEscapesAgainOrGivesUp)
{
    actor_s* actor = Actor(0, 0, 0);
    pathnode_t* safe = Node(0, 150);
    PlaceAtOrigin();
    actor->eState[0] = AIS_BADPLACE_FLEE;
    actor->eSimulatedState[0] = AIS_BADPLACE_FLEE;
    actor->aiBadPlace = AI_BADPLACE_NORMAL;
    // Inside, no path: a new escape, then the stop script.
    EXPECT_EQ(Actor_BadPlace_Flee_Think(actor), ACTOR_THINK_DONE);
    EXPECT_EQ(actor->sentient->pClaimedNode, safe);
    EXPECT_GE(actor->Path.wPathLen, 2) << "a path to the safe node";
    EXPECT_EQ(actor->pAnimScriptFunc, &scripts_.stop);
    EXPECT_STREQ(actor->pszDebugInfo, "badplace_flee");

    // With a path: it runs along it, facing its enemy or its motion.
    actor->CodeOrient.eMode = AI_ORIENT_DONT_CHANGE;
    EXPECT_EQ(Actor_BadPlace_Flee_Think(actor), ACTOR_THINK_DONE);
    EXPECT_EQ(actor->CodeOrient.eMode, AI_ORIENT_TO_ENEMY_OR_MOTION);

    // Inside with nowhere to go, next to its claimed node: the node is marked invalid and the flee ends.
    Actor_ClearPath(actor);
    graph_.links[0].clear(); // the hub leads nowhere now
    graph_.InstallSearchable();
    actor->sentient->pClaimedNode = safe;
    safe->constant.vOrigin[1] = 20.0f;
    EXPECT_EQ(Actor_BadPlace_Flee_Think(actor), ACTOR_THINK_REPEAT);
    EXPECT_EQ(safe->dynamic.iValidTime[TEAM_AXIS - 1], level.time + 5000) << "invalid for the actor's team";
    EXPECT_EQ(actor->aiBadPlace, AI_BADPLACE_NONE);
    EXPECT_EQ(actor->eSimulatedState[0], AIS_EXPOSED);
}

TEST_F(CombatFleeTest, FreeingThePlaceReleasesTheFleeingActorsOutsideTheRest)
{
    actor_s* fleeing = Actor(0, 0, 0);
    actor_s* exposed = Actor(0, 10, 0);
    for (actor_s* a : {fleeing, exposed})
        a->aiBadPlace = AI_BADPLACE_NORMAL;
    fleeing->eState[0] = AIS_BADPLACE_FLEE;
    const unsigned int name = SL_GetString("fire", 0, SV);
    badplace_arc_t arc{{0, 0, 0}, 64.0f, 36.0f, 0.0f, 360.0f};
    Path_MakeArcBadPlace(name, 0, 14, &arc);
    Actor_BadPlace_UpdateFleeingActors();
    EXPECT_EQ(fleeing->aiBadPlace, AI_BADPLACE_NORMAL) << "still inside";
    Path_RemoveBadPlace(name);
    Path_UpdateBadPlaces();
    EXPECT_EQ(fleeing->aiBadPlace, AI_BADPLACE_NONE);
    EXPECT_EQ(exposed->aiBadPlace, AI_BADPLACE_NORMAL) << "only fleeing actors are re-checked";
}

TEST_F(CombatFleeTest, ThePathIsSearchedAheadOfTheLookaheadFirst)
{
    actor_s* actor = Actor(0, 0, 0);
    EXPECT_EQ(Actor_BadPlace_FindSafeNodeAlongPath(actor), nullptr) << "no path";
    actor->Path.wPathLen = 3;
    actor->Path.lookaheadNextNode = 5; // past the end: the walk stays inside the points
    for (int i = 0; i < 3; ++i)
        actor->Path.pts[i].iNodeNum = -1;
    EXPECT_EQ(Actor_BadPlace_FindSafeNodeAlongPath(actor), nullptr) << "no point is a node";
}
} // namespace
