// The actor's move step: defaults, mode dispatch, plain steps, unsticking, dodge pushes, pile-ups, and
// moving away from the player and from other bodies.
#include "actor_anim_tree.h"
#include "actor_body_fixture.h"
#include "path_search_fixture.h"

#include "ai/actor_animscript.h"
#include "ai/actor_move.h"
#include "ai/actor_orientation.h"
#include "core/q_angles.h"
#include "game/g_link.h"
#include "game/g_random.h"
#include "game/g_scr_entity.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
class ActorMoveTest : public ActorBodyTest
{
  protected:
    void SetUp() override
    {
        ActorBodyTest::SetUp();
        BuildWorld();
    }

    void TearDown() override
    {
        anim_.Release();
        ActorBodyTest::TearDown();
    }

    // A fresh actor as spawning sets it up, standing at the point.
    actor_s* Fresh(float x, float y, float z, team_t team = TEAM_AXIS)
    {
        actor_s* a = SpawnActor(x, y, z, team);
        Actor_InitMove(a);
        a->pushable = true;
        a->eAnimMode = AI_ANIM_UNKNOWN;
        a->CodeOrient.eMode = AI_ORIENT_DONT_CHANGE;
        for (int i = 0; i < 3; ++i)
            a->Physics.vOrigin[i] = a->ent->r.currentOrigin[i];
        return a;
    }

    static float HorizontalDist(const float* a, const float* b)
    {
        return sqrtf((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]));
    }

    // The player at the point, in use, of the team, with its sentient.
    gentity_s* Player(float x, float y, team_t team)
    {
        gentity_s* ent = &g_entities[0];
        ent->client = &client_;
        client_ = {};
        ent->sentient = &g_sentients[0];
        g_sentients[0].ent = ent;
        g_sentients[0].eTeam = team;
        g_sentients[0].inuse = true;
        const float origin[3] = {x, y, 0.0f};
        G_SetOrigin(ent, origin);
        for (int i = 0; i < 3; ++i)
            client_.ps.origin[i] = origin[i];
        return ent;
    }

    gclient_s client_{};
    ActorAnimTree anim_;
};

TEST_F(ActorMoveTest, InitMoveDefaults)
{
    actor_s* a = SpawnActor(5, 6, 0);
    a->Physics.vVelocity[0] = 12.0f;
    a->Physics.iNumTouch = 4;
    Actor_InitMove(a);
    const actor_physics_t& p = a->Physics;
    EXPECT_EQ(p.iEntNum, a->ent->s.number);
    EXPECT_EQ(p.ePhysicsType, AIPHYS_BAD);
    EXPECT_EQ(p.iMsec, 50);
    EXPECT_EQ(p.bIsAlive, 1);
    EXPECT_EQ(p.iTraceMask, 0x2820011);
    EXPECT_EQ(p.iHitEntnum, ENTITYNUM_NONE);
    EXPECT_EQ(p.groundEntNum, ENTITYNUM_WORLD);
    EXPECT_EQ(p.vMaxs[2], 72.0f);
    EXPECT_EQ(p.vVelocity[0], 0.0f);
    EXPECT_EQ(p.iNumTouch, 0);
    ASSERT_NE(p.proximity_data, nullptr);
    EXPECT_EQ(p.proximity_data->nprims, 0);
    EXPECT_EQ(p.proximity_data->m_mn[0], 1e38f);
    EXPECT_EQ(p.proximity_data->m_mx[0], -1e38f);
}

TEST_F(ActorMoveTest, UnstickMovesTowardTheNearestNodeHeight)
{
    struct Case
    {
        float body;
        float node;
        float change;
    } cases[] = {
        {0.0f, 10.0f, 8.0f},  // 10 below: raised by 8
        {0.0f, 5.0f, 5.0f},   // less than a step: onto it
        {10.0f, 0.0f, 0.0f},  // 10 above: not lowered
        {18.0f, 0.0f, 0.0f},  // 18 above: not lowered
        {30.0f, 0.0f, -8.0f}, // 30 above: lowered by 8
        {0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Actor_UnstickHeightChange(c.body, c.node), c.change) << c.body << " " << c.node;
}

TEST_F(ActorMoveTest, DodgePushReplacesOrBlends)
{
    actor_s* a = Fresh(0, 0, 0);
    a->Physics.vHitNormal[0] = -1.0f; // a body ahead along +x
    a->Physics.vHitNormal[1] = 0.0f;
    struct Case
    {
        int flags;
        bool right;
        int result;
        float wishX, wishY; // from a wish of (4, 0)
    } cases[] = {
        {0, true, 0x10, 0.0f, -2.0f},    {0, false, 0x8, 0.0f, 2.0f},
        {0x8, true, 0x10, 4.0f, -0.66f}, // switching sides: blended at 0.33
        {0x10, false, 0x8, 4.0f, 0.66f}, {0x10, true, 0x10, 0.0f, -2.0f},
    };
    for (const Case& c : cases)
    {
        a->ent->flags = c.flags;
        a->Physics.vWishDelta[0] = 4.0f;
        a->Physics.vWishDelta[1] = 0.0f;
        EXPECT_EQ(Actor_Physics_GetLeftOrRightDodge(a, c.right, 2.0f), c.result);
        EXPECT_NEAR(a->Physics.vWishDelta[0], c.wishX, 1e-5f);
        EXPECT_NEAR(a->Physics.vWishDelta[1], c.wishY, 1e-5f);
    }
}

TEST_F(ActorMoveTest, RelativeWishTurnsWithTheBodyAndGroundChangesAreNotified)
{
    const std::vector<int> handles = LoadLevel(
        "watch() { for (;;) { self waittill(\"groundEntChanged\"); record(\"ground\"); } }\n", {"watch"});
    actor_s* a = Fresh(0, 0, 0);
    RunOn(a->ent, handles[0]);
    Scr_TestLog().clear();
    a->Physics.groundEntNum = ENTITYNUM_NONE;
    a->Physics.ePhysicsType = AIPHYS_NORMAL_RELATIVE;
    a->fDesiredBodyYaw = 90.0f;
    a->Physics.vWishDelta[0] = 10.0f; // forward in the body's frame
    Actor_DoMove(a);
    Scr_IncTime(SV);
    EXPECT_NEAR(a->ent->r.currentOrigin[0], 0.0f, 1e-3f);
    EXPECT_NEAR(a->ent->r.currentOrigin[1], 10.0f, 1e-3f);
    EXPECT_EQ(a->Physics.ePhysicsType, AIPHYS_BAD); // set again by the next frame's mode
    EXPECT_EQ(a->ent->s.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"ground"}));

    a->Physics.vWishDelta[0] = 0.0f;
    a->Physics.vWishDelta[1] = 5.0f; // left in the body's frame
    a->Physics.ePhysicsType = AIPHYS_NORMAL_RELATIVE;
    Actor_DoMove(a);
    Scr_IncTime(SV);
    EXPECT_NEAR(a->ent->r.currentOrigin[0], -5.0f, 1e-3f);
    EXPECT_EQ(Scr_TestLog().size(), 1u);
}

TEST_F(ActorMoveTest, PointRelativeFollowsThePlacement)
{
    actor_s* a = Fresh(0, 0, 0);
    a->ent->r.currentAngles[YAW] = 77.0f;
    Actor_SetDesiredAngles(&a->CodeOrient, 0.0f, 10.0f);
    a->eAnimMode = AI_ANIM_POINT_RELATIVE;
    a->Physics.vVelocity[0] = 30.0f;
    a->Physics.vWishDelta[0] = 3.0f;
    Actor_UpdateAnglesAndDelta(a);
    EXPECT_NEAR(a->CodeOrient.fDesiredBodyYaw, 77.0f, 1e-3f);
    EXPECT_EQ(a->ent->r.currentAngles[YAW], 77.0f); // no turning code ran
    EXPECT_EQ(a->Physics.vWishDelta[0], 0.0f);
    EXPECT_EQ(a->Physics.vVelocity[0], 0.0f);
    EXPECT_EQ(a->Physics.ePhysicsType, AIPHYS_ZONLY_PHYSICS_RELATIVE);
}

TEST_F(ActorMoveTest, PileUpFollowsItsHeadAndDissolvesWithIt)
{
    actor_s* head = Fresh(0, 0, 0);
    actor_s* middle = Fresh(100, 0, 0);
    actor_s* tail = Fresh(200, 0, 0);
    for (actor_s* a : {head, middle, tail})
        a->eAnimMode = AI_ANIM_MOVE_CODE;
    head->pPileUpActor = head;
    head->pPileUpEnt = head->ent;
    head->iTeamMoveWaitTime = level.time + 100;
    head->ent->nextthink = level.time + 50;
    middle->pPileUpActor = head;
    tail->pPileUpActor = middle;
    Actor_UpdatePileUp(tail);
    EXPECT_EQ(tail->pPileUpActor, head); // straight at the head
    EXPECT_EQ(tail->pPileUpEnt, head->ent);

    // The head stopped waiting: the pile-up dissolves this frame.
    head->iTeamMoveWaitTime = level.time - 1;
    Actor_UpdatePileUp(middle);
    EXPECT_EQ(middle->pPileUpActor, nullptr);
    EXPECT_EQ(middle->pPileUpEnt, nullptr);

    // A head that has not thought this frame waits 66 ms longer.
    head->iTeamMoveWaitTime = level.time - 10;
    head->ent->nextthink = level.time;
    Actor_UpdatePileUp(tail);
    EXPECT_EQ(tail->pPileUpActor, head);

    // A chain that loops without a head is broken.
    middle->pPileUpActor = tail;
    tail->pPileUpActor = middle;
    Actor_UpdatePileUp(tail);
    EXPECT_EQ(tail->pPileUpActor, nullptr);

    // Outside code movement there is no pile-up; the head keeps its own.
    Actor_UpdatePileUp(head);
    EXPECT_EQ(head->pPileUpActor, head);
    head->eAnimMode = AI_ANIM_USE_POS_DELTAS;
    Actor_UpdatePileUp(head);
    EXPECT_EQ(head->pPileUpActor, nullptr);
}

TEST_F(ActorMoveTest, BodiesOnTheSameSpotSeparate)
{
    actor_s* a = Fresh(0, 0, 0);
    actor_s* b = Fresh(0, 0, 0);
    a->pCloseEnt.setEnt(b->ent);
    ASSERT_TRUE(Actor_ShouldMoveAwayFromCloseEnt(a));
    G_srand(7);
    Actor_DoMove(a);
    EXPECT_NEAR(HorizontalDist(a->ent->r.currentOrigin, b->ent->r.currentOrigin), 1.98f, 1e-3f);
    EXPECT_EQ(a->ent->flags & 0x18, 0);
}

TEST_F(ActorMoveTest, MoveAwayRefusedNearAThirdActorWhoMovesInstead)
{
    actor_s* a = Fresh(0, 0, 0);
    actor_s* b = Fresh(10, 0, 0);
    actor_s* c = Fresh(-31, 0, 0);
    a->pCloseEnt.setEnt(b->ent);
    Actor_DoMove(a);
    EXPECT_NEAR(a->ent->r.currentOrigin[0], 0.0f, 1e-4f); // stays put
    EXPECT_EQ(c->pCloseEnt.ent(), a->ent);
    EXPECT_EQ(b->pCloseEnt.ent(), a->ent); // the close body is asked to move instead
    EXPECT_EQ(a->Physics.iHitEntnum, b->ent->s.number);
    a->pCloseEnt.setEnt(nullptr);
    b->pCloseEnt.setEnt(nullptr);
    c->pCloseEnt.setEnt(nullptr);
}

TEST_F(ActorMoveTest, InTheAirAnyMoveAwayStands)
{
    actor_s* a = Fresh(0, 0, 200);
    actor_s* b = Fresh(10, 0, 200);
    actor_s* c = Fresh(-31, 0, 200);
    a->Physics.groundEntNum = ENTITYNUM_NONE;
    a->Physics.vVelocity[0] = -40.0f; // in the air the body keeps its own speed
    a->pCloseEnt.setEnt(b->ent);
    EXPECT_TRUE(Actor_PhysicsMoveAway(a));
    EXPECT_NEAR(a->Physics.vOrigin[0], -2.0f, 1e-3f); // within 30 of c, and yet it stands
    EXPECT_EQ(c->pCloseEnt.ent(), a->ent);
    a->pCloseEnt.setEnt(nullptr);
    c->pCloseEnt.setEnt(nullptr);
}

TEST_F(ActorMoveTest, StillPlayerPushesSidewaysOfItsView)
{
    gentity_s* player = Player(0, 0, TEAM_ALLIES);
    client_.ps.viewangles[YAW] = 0.0f; // looking along +x
    actor_s* a = Fresh(40, 20, 0, TEAM_ALLIES);
    float dir[2];
    EXPECT_NEAR(Actor_CalcultatePlayerPushDelta(a, player, dir), 3.96f, 1e-5f);
    EXPECT_NEAR(dir[0], 0.0f, 1e-5f);
    EXPECT_NEAR(dir[1], 1.0f, 1e-5f); // to the side the actor stands on

    client_.ps.velocity[1] = 200.0f; // walking along +y at 200
    EXPECT_NEAR(Actor_CalcultatePlayerPushDelta(a, player, dir), 13.2f, 1e-4f);
    EXPECT_NEAR(dir[0], 1.0f, 1e-5f);
}

TEST_F(ActorMoveTest, PlayerPushOnlyForThoseWhoGiveWay)
{
    struct Case
    {
        team_t team;
        bool dontAvoid;
        ai_state_t state;
        int traceMask;
        bool pushed;
    } cases[] = {
        {TEAM_ALLIES, false, AIS_EXPOSED, 0x2820011, true},
        {TEAM_NEUTRAL, false, AIS_EXPOSED, 0x2820011, true},
        {TEAM_AXIS, false, AIS_EXPOSED, 0x2820011, false}, // the player's enemy
        {TEAM_ALLIES, true, AIS_EXPOSED, 0x2820011, false},
        {TEAM_ALLIES, false, AIS_TURRET, 0x2820011, false},
        {TEAM_ALLIES, false, AIS_EXPOSED, 0x0820011, false}, // does not collide with players
    };
    gentity_s* player = Player(0, 0, TEAM_ALLIES);
    client_.ps.velocity[0] = 100.0f; // 10 units ahead in 0.1 s
    for (const Case& c : cases)
    {
        actor_s* a = Fresh(38, 0, 0, c.team);
        a->bDontAvoidPlayer = c.dontAvoid;
        a->eState[a->stateLevel] = c.state;
        a->Physics.iTraceMask = c.traceMask;
        Actor_UpdatePlayerPush(a, player);
        EXPECT_EQ(a->pCloseEnt.ent() == player, c.pushed) << c.team << " " << c.state;
        a->pCloseEnt.setEnt(nullptr);
        SV_UnlinkEntity(a->ent);
        a->inuse = 0;
    }
    // Not yet touching.
    client_.ps.velocity[0] = 0.0f;
    actor_s* far = Fresh(60, 0, 0, TEAM_ALLIES);
    Actor_UpdatePlayerPush(far, player);
    EXPECT_FALSE(far->pCloseEnt.isDefined());
}

TEST_F(ActorMoveTest, CloseEntityReleasedByDistanceAndTravel)
{
    actor_s* a = Fresh(0, 0, 0);
    actor_s* b = Fresh(37.5f, 0, 0);
    a->pCloseEnt.setEnt(b->ent);
    b->pCloseEnt.setEnt(a->ent);
    Actor_UpdateCloseEnt(a);
    EXPECT_FALSE(a->pCloseEnt.isDefined());
    EXPECT_FALSE(b->pCloseEnt.isDefined()); // each let the other go

    // Nearer, but behind the direction of travel.
    G_SetOrigin(b->ent, std::array<float, 3>{-32.0f, 0.0f, 0.0f}.data());
    a->pCloseEnt.setEnt(b->ent);
    a->eAnimMode = AI_ANIM_MOVE_CODE;
    a->Path.wPathLen = 2;
    a->Path.lookaheadDir[0] = 1.0f;
    Actor_UpdateCloseEnt(a);
    EXPECT_FALSE(a->pCloseEnt.isDefined());

    // Ahead of it: kept.
    G_SetOrigin(b->ent, std::array<float, 3>{32.0f, 0.0f, 0.0f}.data());
    a->pCloseEnt.setEnt(b->ent);
    Actor_UpdateCloseEnt(a);
    EXPECT_EQ(a->pCloseEnt.ent(), b->ent);

    // Piled up behind this actor: dropped.
    b->pPileUpEnt = a->ent;
    Actor_UpdateCloseEnt(a);
    EXPECT_FALSE(a->pCloseEnt.isDefined());
    b->pPileUpEnt = nullptr;
}

TEST_F(ActorMoveTest, CheckCollisionsTakesTheFirstNearActor)
{
    actor_s* a = Fresh(0, 0, 0);
    Fresh(100, 0, 0);
    actor_s* near = Fresh(20, 0, 0);
    Actor_CheckCollisions(a);
    EXPECT_EQ(a->pCloseEnt.ent(), near->ent);
    a->pCloseEnt.setEnt(nullptr);
}

TEST_F(ActorMoveTest, FailedPathStepsMoveStraightByTheWish)
{
    struct Case
    {
        bool inSolid;
        float lookaheadZ;
        float wishZ;
    } cases[] = {
        {true, 0.0f, 0.0f},  // the physics could not move the body
        {false, 5.0f, 3.0f}, // a steep climb that did not rise
    };
    AddBox(500, -100, 0, 700, 100, 200);
    BuildWorld(); // again, with the box
    for (const Case& c : cases)
    {
        actor_s* a = Fresh(c.inSolid ? 600.0f : 0.0f, 0, 0);
        a->eAnimMode = AI_ANIM_MOVE_CODE;
        a->moveMode = 3;
        a->Path.wPathLen = 2;
        a->Path.wDodgeEntity = 5;
        a->Path.fLookaheadAmount = 10.0f;
        a->Path.lookaheadDir[0] = 1.0f;
        a->Path.lookaheadDir[2] = c.lookaheadZ;
        a->Physics.ePhysicsType = AIPHYS_NORMAL_ABSOLUTE;
        a->Physics.vVelocity[2] = c.inSolid ? 50.0f : 0.0f;
        a->Physics.vWishDelta[0] = 4.0f;
        a->Physics.vWishDelta[2] = c.wishZ;
        const float start[3] = {a->ent->r.currentOrigin[0], a->ent->r.currentOrigin[1],
                                a->ent->r.currentOrigin[2]};
        Actor_DoMove(a);
        EXPECT_NEAR(a->ent->r.currentOrigin[0], start[0] + 4.0f, 1e-4f) << c.inSolid;
        EXPECT_NEAR(a->ent->r.currentOrigin[2], start[2] + c.wishZ, 1e-4f) << c.inSolid;
        EXPECT_EQ(a->Physics.vVelocity[2], 0.0f);
        EXPECT_EQ(a->Path.wDodgeEntity, ENTITYNUM_NONE);
        EXPECT_EQ(a->Path.fLookaheadAmount, 64.0f);
        SV_UnlinkEntity(a->ent);
        a->inuse = 0;
    }
}

TEST_F(ActorMoveTest, LinkedActorFollowsItsParentWithoutPhysics)
{
    gentity_s* parent = G_Spawn();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    G_SetOrigin(parent, origin);
    actor_s* a = Fresh(10, 0, 0);
    ASSERT_EQ(G_EntLinkTo(a->ent, parent, 0), 1);
    const float moved[3] = {50.0f, 0.0f, 0.0f};
    G_SetOrigin(parent, moved);
    a->eAnimMode = AI_ANIM_USE_POS_DELTAS;
    a->Physics.vVelocity[0] = 30.0f;
    a->Physics.vWishDelta[0] = 3.0f;
    const float bodyBefore = a->Physics.vOrigin[0];
    Actor_UpdateOriginAndAngles(a);
    EXPECT_NEAR(a->ent->r.currentOrigin[0], 60.0f, 1e-3f);
    EXPECT_EQ(a->Physics.vOrigin[0], bodyBefore); // no physics step
    EXPECT_EQ(a->Physics.vVelocity[0], 0.0f);
    EXPECT_EQ(a->Physics.vWishDelta[0], 0.0f);
    G_EntUnlink(a->ent);
}

TEST_F(ActorMoveTest, DodgeEntities)
{
    actor_s* a = Fresh(0, 0, 0);
    actor_s* other = Fresh(100, 0, 0);
    gentity_s* crate = G_Spawn();
    a->Path.iPathTime = 2000;
    a->iTeamMoveDodgeTime = level.time + 1;
    EXPECT_TRUE(Actor_IsDodgeEntity(a, other->ent->s.number));
    a->iTeamMoveDodgeTime = level.time;
    EXPECT_FALSE(Actor_IsDodgeEntity(a, other->ent->s.number));
    crate->iDisconnectTime = 1999;
    EXPECT_TRUE(Actor_IsDodgeEntity(a, crate->s.number)); // the path is newer than its disconnection
    crate->iDisconnectTime = 2000;
    EXPECT_FALSE(Actor_IsDodgeEntity(a, crate->s.number));
    crate->iDisconnectTime = 0;
    crate->flags |= FL_OBSTACLE;
    EXPECT_FALSE(Actor_IsDodgeEntity(a, crate->s.number));
}

TEST_F(ActorMoveTest, PathStepsBlockedByWallsAndBodies)
{
    AddBox(20, -100, 0, 60, 100, 200);
    BuildWorld(); // again, with the wall
    auto walker = [this](float y)
    {
        actor_s* a = Fresh(0, y, 0);
        a->eAnimMode = AI_ANIM_MOVE_CODE;
        a->moveMode = 3;
        a->Path.wPathLen = 2;
        a->Path.pts[0].iNodeNum = a->Path.pts[1].iNodeNum = -1; // points off the graph: nothing to dodge on
        a->Path.fLookaheadAmount = 100.0f;
        a->Path.lookaheadDir[0] = 1.0f;
        a->Path.iPathTime = level.time;
        a->Physics.ePhysicsType = AIPHYS_NORMAL_ABSOLUTE;
        a->Physics.vWishDelta[0] = 8.0f;
        return a;
    };

    // Head-on into the wall: the path is recomputed over a two-node graph to the same goal, and when that
    // finds nothing new the step goes straight through by the wish.
    PathTestGraph graph;
    graph.Add(0.0f, 0.0f);
    graph.Add(-200.0f, 0.0f);
    graph.Link(0, 1);
    graph.InstallSearchable();
    actor_s* a = walker(0.0f);
    a->Path.vFinalGoal[0] = -200.0f;
    a->ent->r.currentOrigin[0] = a->Physics.vOrigin[0] = 4.5f;
    Actor_DoMove(a);
    EXPECT_NE(a->Path.flags & PATHFLAG_RECALC, 0);
    EXPECT_NEAR(a->ent->r.currentOrigin[0], 12.5f, 1e-4f);

    // Into a body: it becomes the path's dodge entity and stays the hit entity.
    actor_s* b = walker(300.0f);
    actor_s* blocker = Fresh(31, 300, 0);
    Actor_DoMove(b);
    EXPECT_EQ(b->Path.wDodgeEntity, blocker->ent->s.number);
    EXPECT_EQ(b->Path.wDodgeCount, -1);
    EXPECT_EQ(b->Physics.iHitEntnum, blocker->ent->s.number);
    EXPECT_LT(b->ent->r.currentOrigin[0], 1.5f);
    EXPECT_EQ(b->Path.flags & PATHFLAG_RECALC, 0) << "a body is dodged, the path kept";
}

// Disabled until the fixture gives the actor an animated object with its anim tree: the goal weights
// these check are set on the tree now, not recorded by a stand-in.
TEST_F(ActorMoveTest, ProneBlendFollowsTheWaistToTorsoPitch)
{
    actor_s* a = Fresh(0, 0, 0);
    // A root blending the low, level and high prone animations 1, 2 and 3.
    anim_.Give(a, 4, {{0, "prone_root", 1, 3}});
    a->animSets.animProneLow = 1;
    a->animSets.animProneLevel = 2;
    a->animSets.animProneHigh = 3;
    // The script's prone nodes: 20 degrees down, 10 up.
    a->fInvProneAnimLowPitch = 1.0f / -20.0f;
    a->fInvProneAnimHighPitch = 1.0f / 10.0f;
    a->ProneInfo.fWaistPitch = 350.0f;
    a->ProneInfo.fTorsoPitch = 0.0f; // a difference of -10
    a->fProneLastDiff = AngleDelta(350.0f, 0.0f);
    Actor_UpdateProneInformation(a, 0); // forced, though unchanged
    EXPECT_NEAR(anim_.GoalWeight(1), 0.5f, 1e-5f);
    EXPECT_NEAR(anim_.GoalWeight(2), 0.5f, 1e-5f);
    EXPECT_FALSE(anim_.HasNode(3)) << "no weight asked of a node that has none";
    EXPECT_NEAR(anim_.GoalTime(1), 0.05f, 1e-6f);
    EXPECT_NEAR(anim_.GoalTime(2), 0.05f, 1e-6f);
    EXPECT_NEAR(a->fProneLastDiff, -10.0f, 1e-3f);

    // Far up: the high animation takes at most 0.99 of the blend.
    a->ProneInfo.fWaistPitch = 30.0f;
    Actor_UpdateProneInformation(a, 0);
    EXPECT_EQ(anim_.GoalWeight(1), 0.0f);
    EXPECT_NEAR(anim_.GoalWeight(2), 0.01f, 1e-5f);
    EXPECT_NEAR(anim_.GoalWeight(3), 0.99f, 1e-5f);

    a->ProneInfo.fWaistPitch = 20.0f;
    a->fProneLastDiff = 20.0f;
    Actor_UpdateProneInformation(a, 1); // checked on flat ground: pitches level, weights updated
    EXPECT_EQ(a->bProneOK, 1);
    EXPECT_NEAR(a->fProneLastDiff, a->ProneInfo.fWaistPitch - a->ProneInfo.fTorsoPitch, 1e-3f);
    EXPECT_EQ(anim_.GoalWeight(1), 0.0f);
    EXPECT_EQ(anim_.GoalWeight(2), 1.0f);
    EXPECT_EQ(anim_.GoalWeight(3), 0.0f);

    // The pitches stand as at the last blend: the weights are left as they are, here as a script set them.
    Actor_AnimSetGoalWeight(a, Com_GetServerDObj(a->ent->s.number), a->ent->pAnimTree, 2, 0.5f, 0.05f, 1.0f,
                            0, 0, 0);
    Actor_UpdateProneInformation(a, 1);
    EXPECT_NEAR(anim_.GoalWeight(2), 0.5f, 1e-5f);
}

TEST_F(ActorMoveTest, FootstepsCountTheModeTheBodyMovedWith)
{
    struct Case
    {
        aiphys_t type;
        int timer;
    } cases[] = {
        {AIPHYS_NORMAL_RELATIVE, 150},
        {AIPHYS_NOCLIP, 0},
        {AIPHYS_NOGRAVITY, 0},
    };
    for (const Case& c : cases)
    {
        actor_s* a = Fresh(0, 0, 0);
        a->Physics.iFootstepTimer = 100;
        a->Physics.ePhysicsType = c.type;
        a->Physics.vWishDelta[0] = 2.0f;
        Actor_DoMove(a);
        ASSERT_EQ(a->Physics.ePhysicsType, AIPHYS_BAD);
        Actor_PostPhysics(&a->Physics);
        EXPECT_EQ(a->Physics.iFootstepTimer, c.timer) << c.type;
        SV_UnlinkEntity(a->ent);
        a->inuse = 0;
    }
}
} // namespace
