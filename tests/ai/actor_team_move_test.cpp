// Team moves between actors on a floor: head-on meetings, following a mover ahead, and blocks that
// start or join a pile-up.
#include "path_search_fixture.h"

#include "ai/actor_negotiation.h"
#include "ai/actor_team_move.h"
#include "ai/ai_state.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Sets up to three actors in a small world and checks how a team move settles who dodges, slows
// down, follows or waits. Actor() fills the entity, the sentient and a straight path of one slot,
// and a test then changes the fields its case needs. Some tests run the whole decision through
// Actor_GetTeamMoveStatus; others build a context with Context() and pass it to Considers() with
// one other actor. Outcomes are read from the return value, the context and the actor's path. Two
// later tests take the same actors into path movement and negotiation.
class ActorTeamMoveTest : public PathSearchTest
{
  protected:
    void SetUp() override
    {
        PathSearchTest::SetUp();
        // The array is value-initialised, so the actors start zeroed, and it must stay in place
        // during a test because entities and sentients hold pointers into it.
        actors_ = std::make_unique<actor_s[]>(3);
    }

    // A wall across the way at y = 1000, for the blocked actors.
    CMB_Description World() override
    {
        CMB_Description d = PathSearchTest::World();
        // The box spans x 40 to 80 and y 700 to 1300, so actors at y = 0 are far from it, while a
        // teammate at (25, 1000) has its near face 15 units ahead.
        const float wallMins[3] = {40, 700, 0};
        const float wallMaxs[3] = {80, 1300, 200};
        CMB_AddBox(&d, wallMins, wallMaxs);
        return d;
    }

    // The global tables outlive the fixture, so the pointers into actors_ are cleared before the
    // array is freed with the fixture object.
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i)
        {
            g_sentients[i] = {};
            g_entities[10 + i].actor = nullptr;
            g_entities[10 + i].sentient = nullptr;
        }
        PathSearchTest::TearDown();
    }

    // Actor i (entity 10 + i, sentient slot i) at x, y moving at velocity vx along x.
    actor_s* Actor(int i, float x, float y, float vx, team_t team = TEAM_ALLIES)
    {
        // The slot is wiped before it is filled, so a loop can call this again for the same slot
        // without carrying over the case before.
        actor_s* a = &actors_[i];
        *a = {};
        gentity_s* ent = &g_entities[10 + i];
        sentient_s* s = &g_sentients[i];
        *s = {};
        ent->s.number = 10 + i;
        ent->actor = a;
        ent->sentient = s;
        ent->r.currentOrigin[0] = ent->s.lerp.pos.trBase[0] = x;
        ent->r.currentOrigin[1] = ent->s.lerp.pos.trBase[1] = y;
        ent->r.currentOrigin[2] = ent->s.lerp.pos.trBase[2] = 0.0f;
        s->ent = ent;
        s->eTeam = team;
        s->inuse = true;
        a->ent = ent;
        a->sentient = s;
        a->inuse = 1;
        a->Physics.iHitEntnum = 1023;
        a->Physics.iTraceMask = 0x2820011;
        a->Physics.vVelocity[0] = vx;
        a->Physics.vWishDelta[0] = vx * 0.066f;
        a->eAnimMode = AI_ANIM_MOVE_CODE;
        a->moveMode = vx != 0.0f ? 3 : 0;
        Path_Begin(&a->Path);
        // A path straight along +x from the actor.
        path_t* p = &a->Path;
        // Points run from the goal back to the start: pts[0] is the end, 200 units along +x, and
        // pts[1] is where the actor stands. The path heads along +x even for a negative vx.
        p->pts[0].vOrigPoint[0] = x + 200.0f;
        p->pts[0].vOrigPoint[1] = y;
        p->pts[1].vOrigPoint[0] = x;
        p->pts[1].vOrigPoint[1] = y;
        p->pts[0].fOrigLength = Path_GetPathDir(p->pts[0].fDir2D, p->pts[1].vOrigPoint, p->pts[0].vOrigPoint);
        p->pts[0].iNodeNum = p->pts[1].iNodeNum = -1;
        p->wPathLen = p->wOrigPathLen = 2;
        p->vCurrPoint[0] = x;
        p->vCurrPoint[1] = y;
        p->fCurrLength = 200.0f;
        p->lookaheadDir[0] = 1.0f;
        p->forwardLookaheadDir2D[0] = 1.0f;
        p->fLookaheadDist = 100.0f;
        p->flags = PATHFLAG_LOOKAHEAD_INCREASED;
        return a;
    }

    // Works out the movement direction first and then initializes the rest of the context. The
    // first step is expected to return false, which leaves the decision to the later steps.
    team_move_context_t Context(actor_s* a)
    {
        team_move_context_t ctx = {};
        ctx.self = a;
        for (int k = 0; k < 3; ++k)
            ctx.vOrgSelf[k] = a->ent->r.currentOrigin[k];
        ai_teammove_t result = AI_TEAMMOVE_TRAVEL;
        EXPECT_FALSE(Actor_TeamMoveCalcMovementDir(&ctx, &result));
        Actor_TeamMoveInitializeContext(a, false, false, &ctx);
        return ctx;
    }

    // Asks about one candidate. The context is not reset, so a dodge entity or a pSlowDownOther
    // found by the call stays in ctx for the test to read.
    bool Considers(actor_s* self, actor_s* other, team_move_context_t* ctx)
    {
        team_move_other_context_t o = {};
        o.other = other->sentient;
        return Actor_TeamMoveShouldTryDodgeSentient(ctx, &o);
    }

    std::unique_ptr<actor_s[]> actors_;
};

// Both sides judge the same meeting separately and must reach opposite answers: entity 10 holds
// its line, while entity 11 records 10 as the one to dodge.
TEST_F(ActorTeamMoveTest, HeadOnTheLargerEntityNumberDodgesAndTheOtherNeitherDodgesNorSlows)
{
    actor_s* a = Actor(0, 0, 0, 190);
    actor_s* b = Actor(1, 25, 0, -190);
    // The fixture's path looks along +x, so b is turned to face a and its look-ahead agrees with
    // its velocity.
    b->Path.lookaheadDir[0] = -1.0f;
    b->Path.forwardLookaheadDir2D[0] = -1.0f;
    team_move_context_t ca = Context(a);
    EXPECT_FALSE(Considers(a, b, &ca));
    EXPECT_EQ(nullptr, ca.pSlowDownOther);
    team_move_context_t cb = Context(b);
    EXPECT_TRUE(Considers(b, a, &cb));
    EXPECT_EQ(nullptr, cb.pSlowDownOther);
    ASSERT_EQ(1, cb.dodgeEntityCount);
    EXPECT_EQ(10, cb.dodgeEntities[0]);
}

TEST_F(ActorTeamMoveTest, AStandingActorUsesItsLookaheadAndTheAssumedSpeed)
{
    struct Case
    {
        AISpecies species;
        float speed;
    } cases[] = {{AI_SPECIES_HUMAN, 190.0f}, {AI_SPECIES_DOG, 300.0f}};
    for (const Case& c : cases)
    {
        actor_s* a = Actor(0, 0, 0, 0);
        a->species = c.species;
        // 0.6 and 0.8 make a unit direction, so the speed is split without changing its length: a
        // human gets 190 * 0.6 = 114 and 190 * 0.8 = 152, and the squared speed stays 36100.
        a->Path.lookaheadDir[0] = 0.6f;
        a->Path.lookaheadDir[1] = 0.8f;
        team_move_context_t ctx = Context(a);
        EXPECT_FLOAT_EQ(c.speed * 0.6f, ctx.vVelSelf[0]);
        EXPECT_FLOAT_EQ(c.speed * 0.8f, ctx.vVelSelf[1]);
        EXPECT_FLOAT_EQ(c.speed * c.speed, ctx.fVelSelfSqrd);
        EXPECT_EQ(0.0f, ctx.fDeltaCorrection) << "no move mode";
    }
}

// Both results are squared distances. The smallest here are 30 squared = 900 and 37.5 squared =
// 1406.25. An interval of 100 raises them to 100 squared and 50 squared, an interval of 10 leaves
// them at the smallest, and with use false even 100 is ignored.
TEST_F(ActorTeamMoveTest, SpacingFollowsTheInterval)
{
    actor_s* a = Actor(0, 0, 0, 0);
    struct Case
    {
        bool use;
        float interval;
        float spacingSq;
        float walkSq;
    } cases[] = {{false, 100, 900, 1406.25f},
                 {true, 40, 1600, 1406.25f},
                 {true, 100, 10000, 2500},
                 {true, 10, 900, 1406.25f}};
    for (const Case& c : cases)
    {
        a->fInterval = c.interval;
        float spacing = 0, walk = 0;
        Actor_CalcInterval(a, c.use, &spacing, &walk);
        EXPECT_FLOAT_EQ(c.spacingSq, spacing);
        EXPECT_FLOAT_EQ(c.walkSq, walk);
    }
}

TEST_F(ActorTeamMoveTest, ATeammateRunningAheadMakesTheActorWalkOrFollow)
{
    struct Case
    {
        const char* what;
        float otherSpeed;
        ai_teammove_t expected;
        // A count of -1 marks following instead of a dodge, and dodgeEntity then names the actor
        // being followed.
        int dodgeCount;
        int dodgeEntity;
    } cases[] = {
        {"as fast: walk behind it", 190, AI_TEAMMOVE_SLOW_DOWN, 0, 1023},
        {"slower: follow it", 150, AI_TEAMMOVE_TRAVEL, -1, 11},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both actors are rebuilt for each case, so the dodge fields written by the first decision
        // cannot leak into the second.
        actor_s* a = Actor(0, 0, 0, 190);
        Actor(1, 25, 0, c.otherSpeed);
        EXPECT_EQ(c.expected, Actor_GetTeamMoveStatus(a, false, false));
        EXPECT_EQ(c.dodgeCount, a->Path.wDodgeCount);
        EXPECT_EQ(c.dodgeEntity, a->Path.wDodgeEntity);
    }
}

TEST_F(ActorTeamMoveTest, AnEnemyInTheWayStopsTheActorWhenNear)
{
    actor_s* a = Actor(0, 0, 0, 0, TEAM_ALLIES);
    actor_s* e = Actor(1, 25, 0, 0, TEAM_AXIS);
    EXPECT_TRUE(Actor_IsEnemy(a, e->sentient));
    EXPECT_FALSE(Actor_IsEnemy(a, a->sentient));
    // The enemy stands 25 units ahead, the same spot from which a standing teammate is dodged on
    // open ground, so the team alone makes the difference.
    team_move_context_t ctx = Context(a);
    EXPECT_FALSE(Considers(a, e, &ctx)) << "enemy actors are never dodge candidates";
}

TEST_F(ActorTeamMoveTest, BlockedByAStandingTeammateStartsAPileUpAndTheTwoSecondRhythm)
{
    // The wall right behind the teammate: no dodge on either side.
    actor_s* a = Actor(0, 0, 1000, 0);
    actor_s* b = Actor(1, 25, 1000, 0);
    b->eAnimMode = AI_ANIM_UNKNOWN;
    // Slots last 500 ms and four of them make the two-second cycle: 1000 / 500 is slot 2, while
    // 2000 / 500 = 4 wraps round to slot 0. The wait set now ends at 1000 + 500 = 1500, so the
    // think at 1200 must leave it unchanged.
    level.time = 1000; // slot 2 of 4: not the re-try slot
    EXPECT_EQ(AI_TEAMMOVE_WAIT, Actor_GetTeamMoveStatus(a, false, false));
    EXPECT_EQ(a, a->pPileUpActor) << "the head points at itself";
    EXPECT_EQ(b->ent, a->pPileUpEnt);
    EXPECT_EQ(1500, a->iTeamMoveWaitTime);
    EXPECT_EQ(2, a->Path.wPathLen) << "no dodge was inserted";
    EXPECT_EQ(11, a->Path.wDodgeEntity);

    level.time = 1200;
    EXPECT_EQ(AI_TEAMMOVE_WAIT, Actor_GetTeamMoveStatus(a, false, false)) << "still waiting";
    EXPECT_EQ(1500, a->iTeamMoveWaitTime);

    level.time = 2000; // the re-try slot: start following
    EXPECT_EQ(AI_TEAMMOVE_WAIT, Actor_GetTeamMoveStatus(a, false, false));
    EXPECT_EQ(-1, a->Path.wDodgeCount);

    // A third actor behind the first joins its pile-up.
    actor_s* c = Actor(2, -25, 1000, 0);
    // The joiner takes both links from a: the head of the pile-up and the entity that blocks it.
    // The reverse question must fail, or the head would end up waiting on an actor that waits on
    // it.
    c->Path.flags = 0;
    EXPECT_TRUE(Actor_TeamMoveCheckPileup(c, a));
    EXPECT_EQ(a, c->pPileUpActor);
    EXPECT_EQ(b->ent, c->pPileUpEnt);
    EXPECT_EQ(level.time + 500, c->iTeamMoveWaitTime);
    EXPECT_FALSE(Actor_TeamMoveCheckPileup(a, c)) << "its pile-up actor is the asker";
    EXPECT_FALSE(Actor_TeamMoveCheckPileup(c, nullptr));
}

// The layout and time match the open-ground dodge test, so the setting alone keeps the path at two
// points.
TEST_F(ActorTeamMoveTest, NoDodgeSettingNeverRewritesThePath)
{
    actor_s* a = Actor(0, 0, 0, 0);
    Actor(1, 25, 0, 0);
    Dvar_SetBool(ai_noDodge, true);
    level.time = 1000;
    const ai_teammove_t r = Actor_GetTeamMoveStatus(a, false, false);
    EXPECT_EQ(2, a->Path.wPathLen);
    EXPECT_EQ(0, a->Path.wDodgeCount);
    EXPECT_NE(AI_TEAMMOVE_SLOW_DOWN, r);
    // The setting is global, so it is put back; the checks above do not return early, so this line
    // is reached even when one fails.
    Dvar_SetBool(ai_noDodge, false);
}

TEST_F(ActorTeamMoveTest, ADodgeAroundAStandingTeammateOnOpenGround)
{
    actor_s* a = Actor(0, 0, 0, 0);
    Actor(1, 25, 0, 0);
    level.time = 1000;
    EXPECT_EQ(AI_TEAMMOVE_WAIT, Actor_GetTeamMoveStatus(a, false, false))
        << "a standing actor starts next think";
    EXPECT_GT(a->Path.wDodgeCount, 0);
    EXPECT_EQ(11, a->Path.wDodgeEntity);
    // The dodge time is one second past level.time: 1000 + 1000.
    EXPECT_EQ(2000, a->iTeamMoveDodgeTime);
    EXPECT_GT(a->Path.wPathLen, 2);
    EXPECT_EQ(nullptr, a->pPileUpActor);
}
} // namespace

namespace
{
TEST_F(ActorTeamMoveTest, AStandingActorStartsMovingWithAFreshHistoryAndKeepsANegotiationDirection)
{
    actor_s* a = Actor(0, 0, 0, 0);
    a->eAnimMode = AI_ANIM_UNKNOWN;
    a->ent->flags = 0x8 | 0x10 | 0x1;
    a->Path.iPathEndTime = 77;
    a->moveHistoryIndex = 4;
    a->prevMoveDir[0] = 1.0f;
    a->stateLevel = 0;
    // The state level is 0, so slot 1 is above the current state and still holds the one last
    // popped. That leftover is what keeps prevMoveDir; actor b has none, and its direction is
    // cleared.
    a->eState[1] = AIS_NEGOTIATION; // a negotiation that has just ended
    Actor_MoveAlongPathWithTeam(a, true, false, false);
    EXPECT_EQ(AI_ANIM_MOVE_CODE, a->eAnimMode);
    EXPECT_EQ(1.0f, a->prevMoveDir[0]) << "kept for the negotiation";
    EXPECT_EQ(0x1, a->ent->flags);
    EXPECT_EQ(0, a->Path.iPathEndTime);
    EXPECT_EQ(0, a->moveHistoryIndex);

    actor_s* b = Actor(1, 500, 0, 0);
    b->eAnimMode = AI_ANIM_UNKNOWN;
    b->prevMoveDir[0] = 1.0f;
    Actor_MoveAlongPathWithTeam(b, true, false, false);
    EXPECT_EQ(0.0f, b->prevMoveDir[0]);
}

TEST_F(ActorTeamMoveTest, TheNegotiationStateCarriesTheActorOntoTheLinksEndNode)
{
    g_.Add(0, 0, 0, NODE_NEGOTIATION_END);
    g_.Add(-100, 0, 0, NODE_NEGOTIATION_BEGIN);
    g_.Install();
    actor_s* a = Actor(0, -150, 0, 0);
    EXPECT_FALSE(Actor_Negotiation_Start(a, AIS_EXPOSED)) << "no negotiation node";
    // The path is again stored goal first: the end node, the begin node, then a copy of the begin
    // point as the start. The start value 1 is here both the path index and the node number.
    path_t* p = &a->Path;
    p->pts[0].iNodeNum = 0;
    p->pts[1].iNodeNum = 1;
    p->pts[2] = p->pts[1];
    p->wPathLen = p->wOrigPathLen = 3;
    p->wNegotiationStartNode = 1;
    a->prevMoveDir[0] = 1.0f;
    ASSERT_TRUE(Actor_Negotiation_Start(a, AIS_EXPOSED));
    EXPECT_EQ(AI_ORIENT_DONT_CHANGE, a->CodeOrient.eMode);
    EXPECT_EQ(AI_TRAVERSE_NOGRAVITY, a->eTraverseMode);
    EXPECT_EQ(0.0f, a->prevMoveDir[0]);
    a->Physics.vVelocity[0] = 50.0f;
    // A yaw of 90 points along +y, which is why prevMoveDir[1] is expected to become 1 once the
    // link is finished.
    a->fDesiredBodyYaw = 90.0f;
    // The state is on the stack, so that its end can pop it.
    ASSERT_TRUE(Actor_PushState(a, AIS_NEGOTIATION));
    EXPECT_TRUE(Actor_Negotiation_Think(a)) << "the animation has ended";
    EXPECT_EQ(AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY, a->eAnimMode);
    EXPECT_EQ(g_.N(0), a->sentient->pNearestNode);
    EXPECT_EQ(1, a->sentient->bNearestNodeValid);
    EXPECT_EQ(0.0f, a->Physics.vVelocity[0]);
    EXPECT_NEAR(1.0f, a->prevMoveDir[1], 1e-6f);
    EXPECT_FALSE(a->pushable);
}
} // namespace
