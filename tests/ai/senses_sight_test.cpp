// Senses: the field of view and range with fog, the sight trace through walls and foliage close to the
// eye, the sight cache and its age, the field of view waived for the enemy, shared sight between two
// actors, the per-think look that spends one trace, the eye without a model, and the shot test.
#include "senses_fixture.h"

#include "ai/ai_senses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Adds to the shared fixture a floor with one obstacle across the line of sight. Tests that need
// several boxes fill a description themselves and hand it to Build.
class SightTest : public SensesTest
{
  protected:
    // The floor with a wall (solid) or a bush (foliage) across the x axis from x0 to x1.
    void BuildWith(float x0, float x1, int contents)
    {
        // The box spans y from -200 to 200 and rises to 200, so a level line along the x axis at
        // eye height 64 can't pass beside or over it.
        CMB_Description d = Floor();
        const float mins[3] = {x0, -200.0f, 0.0f};
        const float maxs[3] = {x1, 200.0f, 200.0f};
        CMB_AddBox(&d, mins, maxs, contents);
        // The box has to be in the description before this call, since the world is built from
        // what it holds here.
        Build(d);
    }
};

TEST_F(SightTest, FieldOfViewAndRange)
{
    Build(Floor());
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    const float eye[3] = {0.0f, 0.0f, 64.0f};
    struct Case
    {
        float degrees;
        float fovDot;
        bool inView;
    };
    // fovDot is the cosine of the half angle. 0.5 means 60 degrees, so 59 passes and 61 fails on
    // both sides; 0.1 means about 84 degrees, so 100 fails. A value of 0.0 is not a 90 degree
    // limit but no limit: even the point straight behind, at 180, is in view.
    const Case cases[] = {
        {0.0f, 0.5f, true},    {59.0f, 0.5f, true}, {61.0f, 0.5f, false}, {-61.0f, 0.5f, false},
        {180.0f, 0.5f, false}, {61.0f, 0.0f, true}, {180.0f, 0.0f, true}, {100.0f, 0.1f, false},
    };
    for (const Case& c : cases)
    {
        const float r = c.degrees * 3.14159265f / 180.0f;
        // Each point lies on a circle of radius 300 at eye height, so the angle is what differs
        // between cases. The last argument of 0.0f in the call below means no range limit, or
        // points 300 away would fail.
        const float point[3] = {300.0f * cosf(r), 300.0f * sinf(r), 64.0f};
        EXPECT_EQ(PointInFovAndRange(actor, eye, point, c.fovDot, 0.0f), c.inView)
            << c.degrees << " " << c.fovDot;
    }
    const float far[3] = {1000.0f, 0.0f, 64.0f};
    // The range is passed squared and its end is included: a point at exactly 1000 passes a range
    // of 1000 and fails one of 999.
    EXPECT_TRUE(PointInFovAndRange(actor, eye, far, 0.0f, 1000.0f * 1000.0f));
    EXPECT_FALSE(PointInFovAndRange(actor, eye, far, 0.0f, 999.0f * 999.0f));
    // Fog hides what lies beyond it whatever the sight range.
    level.fFogOpaqueDistSqrd = 900.0f * 900.0f;
    // The fog distance is squared too: 900 is less than the 1000 to the point, so the huge range
    // of 1e12 can't help.
    EXPECT_FALSE(PointInFovAndRange(actor, eye, far, 0.0f, 1e12f));
    EXPECT_FALSE(Actor_CanSeePointFrom(actor, eye, far, 1e12f, ENTITYNUM_NONE));
    // The fog check comes before the trace, so a hidden point costs nothing from the actor's trace
    // count.
    EXPECT_EQ(actor->iTraceCount, 0);
}

TEST_F(SightTest, WallsBlockAndFoliageNearTheEyeIsSeenThrough)
{
    // Looking from the origin: a wall 150 units along +x, a bush 60 units along +y, a bush 200 units
    // along -x, nothing along -y.
    CMB_Description d = Floor();
    // Each entry is a minimum and a maximum corner. The boxes sit on separate axes, so each line
    // from the origin meets one box at most.
    const float box[3][2][3] = {
        {{150, -20, 0}, {160, 20, 200}}, {{-20, 60, 0}, {20, 70, 200}}, {{-210, -20, 0}, {-200, 20, 200}}};
    const int contents[3] = {CONTENTS_SOLID, CONTENTS_FOLIAGE, CONTENTS_FOLIAGE};
    for (int i = 0; i < 3; ++i)
        CMB_AddBox(&d, box[i][0], box[i][1], contents[i]);
    Build(d);
    struct Case
    {
        const char* name;
        float x, y;
        bool ignoreCloseFoliage;
        bool seen;
    };
    // The flag lets sight through the bush that starts 60 units from the eye, but not through the
    // one 200 units away, and it does nothing for the wall. Without the flag the near bush blocks
    // as well.
    const Case cases[] = {
        {"clear", 0, -400, false, true},    {"wall", 400, 0, true, false},
        {"close bush", 0, 400, true, true}, {"close bush, no see-through", 0, 400, false, false},
        {"far bush", -400, 0, true, false},
    };
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    const float eye[3] = {0.0f, 0.0f, 64.0f};
    for (const Case& c : cases)
    {
        actor->ignoreCloseFoliage = c.ignoreCloseFoliage;
        // The count adds up over calls, so it is reset to check that one sight trace counts as
        // one, whether it is blocked or clear.
        actor->iTraceCount = 0;
        const float point[3] = {c.x, c.y, 64.0f};
        EXPECT_EQ(Actor_SightTrace(actor, eye, point, ENTITYNUM_NONE), c.seen) << c.name;
        EXPECT_EQ(actor->iTraceCount, 1) << c.name;
    }
}

TEST_F(SightTest, ShortLinesIgnoreFoliageAndABlockerIsKeptAsTheNextHint)
{
    BuildWith(60, 70, CONTENTS_FOLIAGE);
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    const float eye[3] = {0.0f, 0.0f, 64.0f};
    const float nearPoint[3] = {100.0f, 0.0f, 64.0f};
    // The point is 100 units away with the bush at 60 to 70 in between. It is seen although this
    // test never sets ignoreCloseFoliage, so the short length alone lets the line through.
    EXPECT_TRUE(Actor_SightTrace(actor, eye, nearPoint, ENTITYNUM_NONE));
    actor_s* other = Actor(TEAM_ALLIES, 400, 0);
    const float farPoint[3] = {400.0f, 0.0f, 64.0f};
    // The same bush blocks the line once it is 400 long. Passing the other actor's entity number
    // ties the result to that target, which the next check relies on.
    EXPECT_FALSE(Actor_SightTrace(actor, eye, farPoint, other->ent->s.number));
    // The blocker is kept per target, in the slot of the target's sentient; zero means that none
    // is stored.
    EXPECT_NE(actor->vis_blockers[Slot(other->sentient)], 0);
}

TEST_F(SightTest, SightCacheAnswersWhileFreshAndCountsTheLook)
{
    Build(Floor());
    At(1000);
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    actor_s* enemy = Actor(TEAM_ALLIES, 300, 0, 0, 180);
    // The last argument is the greatest age in milliseconds at which a stored answer may still be
    // used. Nothing is stored yet, so this call traces.
    EXPECT_TRUE(Actor_CanSeeSentient(actor, enemy->sentient, 500));
    EXPECT_EQ(actor->iTraceCount, 1);
    // Held by reference, so the later checks read what the following looks write.
    sentient_info_t& info = Info(actor, enemy->sentient);
    EXPECT_EQ(info.VisCache.iLastVisTime, 1000);
    EXPECT_EQ(info.lastKnownPosTime, 1000);
    EXPECT_EQ(info.vLastKnownPos[0], 300.0f);
    // This is the value that marks an enemy as unattackable. It is planted here to show that a new
    // successful look resets it to 0; the check comes after the second trace, so it does not tell
    // what a cached answer does to the mark.
    info.attackTime = 0x7FFFFFFF;
    // The stored answer is now exactly 500 old, which still counts as fresh, so the trace count
    // stays at 1. One millisecond later it is too old and a second trace is spent.
    At(1500);
    EXPECT_TRUE(Actor_CanSeeSentient(actor, enemy->sentient, 500));
    EXPECT_EQ(actor->iTraceCount, 1);
    At(1501);
    EXPECT_TRUE(Actor_CanSeeSentient(actor, enemy->sentient, 500));
    EXPECT_EQ(actor->iTraceCount, 2);
    EXPECT_EQ(info.attackTime, 0);
}

TEST_F(SightTest, TheEnemyIsSeenBehindTheActorsBackButNotAnotherSentient)
{
    Build(Floor());
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    // A half angle of 60 degrees around +x leaves both targets, at x = -300, out of view.
    actor->fovDot = 0.5f;
    actor_s* enemy = Actor(TEAM_ALLIES, -300, 0);
    actor_s* other = Actor(TEAM_ALLIES, -300, 100);
    EXPECT_FALSE(Actor_CanSeeEntity(actor, enemy->ent));
    // The field of view is tested before the trace, so the refusal is free.
    EXPECT_EQ(actor->iTraceCount, 0);
    Sentient_SetEnemy(actor->sentient, enemy->ent, 0);
    EXPECT_TRUE(Actor_CanSeeEntity(actor, enemy->ent));
    EXPECT_TRUE(Actor_CanSeeEnemy(actor));
    // The waiver belongs to the enemy itself and not to its direction: the other actor stands just
    // 100 units from it and stays unseen.
    EXPECT_FALSE(Actor_CanSeeEntity(actor, other->ent));
    // A favourite enemy gets the same waiver, even while someone else is the current enemy.
    actor->pFavoriteEnemy.setSentient(other->sentient);
    EXPECT_TRUE(Actor_CanSeeEntity(actor, other->ent));
    // Drops the reference to the other sentient before the test ends.
    actor->pFavoriteEnemy.setSentient(nullptr);
}

TEST_F(SightTest, OneLookFillsBothCachesWhenTheyFaceEachOther)
{
    Build(Floor());
    At(2000);
    // The last two arguments are height and yaw. Here a looks along +x at b, b looks back along
    // -x, and c stands on the +y axis looking further along +y, away from a.
    actor_s* a = Actor(TEAM_AXIS, 0, 0, 0, 0);
    actor_s* b = Actor(TEAM_ALLIES, 400, 0, 0, 180);
    actor_s* c = Actor(TEAM_ALLIES, 0, 400, 0, 90);
    a->fovDot = b->fovDot = c->fovDot = 0.5f;
    EXPECT_TRUE(Actor_CanSeeEntity(a, b->ent));
    // One trace serves both directions: b also has a in view, so its cache receives the answer
    // while its own trace count stays at 0.
    EXPECT_TRUE(Info(b, a->sentient).VisCache.bVisible);
    EXPECT_EQ(Info(b, a->sentient).VisCache.iLastUpdateTime, 2000);
    EXPECT_EQ(b->iTraceCount, 0);
    // c looks away: a's look at c tells c it does not see a.
    a->fovDot = 0.0f;
    // c is 90 degrees off a's axis, so with fovDot still at 0.5 this look would be refused before
    // it reached c's cache.
    EXPECT_TRUE(Actor_CanSeeEntity(a, c->ent));
    EXPECT_FALSE(Info(c, a->sentient).VisCache.bVisible);
    // The refusal is stored with a time, so c holds a fresh "not visible" rather than an entry
    // that was never updated.
    EXPECT_EQ(Info(c, a->sentient).VisCache.iLastUpdateTime, 2000);
}

TEST_F(SightTest, LookUpdateSpendsOneTraceOnTheStalestNearestEnemy)
{
    Build(Floor());
    At(5000);
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    actor->fovDot = 0.5f;
    actor_s* behind = Actor(TEAM_ALLIES, -100, 0);
    actor_s* far = Actor(TEAM_ALLIES, 900, 0, 0, 180);
    actor_s* near = Actor(TEAM_ALLIES, 300, 0, 0, 180);
    // A teammate stands closer than either enemy in front. It must not take the single trace of
    // the look.
    Actor(TEAM_AXIS, 200, 0);
    Actor_UpdateSight(actor);
    // The one behind is nearest and stalest but out of view: it costs no trace.
    EXPECT_EQ(actor->iTraceCount, 1);
    // The enemy behind is stamped as updated although no trace was made, so it does not come first
    // again on the next call.
    EXPECT_EQ(Info(actor, behind->sentient).VisCache.iLastUpdateTime, 5000);
    EXPECT_TRUE(Info(actor, near->sentient).VisCache.bVisible);
    // The near enemy at 300 took the trace, so the one at 900 still has the update time it started
    // with.
    EXPECT_EQ(Info(actor, far->sentient).VisCache.iLastUpdateTime, 0);
    // The level time has not moved. The other two enemies carry the stamp 5000 and this one 0, so
    // the second trace goes to the far enemy.
    Actor_UpdateSight(actor);
    EXPECT_EQ(actor->iTraceCount, 2);
    EXPECT_TRUE(Info(actor, far->sentient).VisCache.bVisible);
}

TEST_F(SightTest, KnowledgeOfTheEnemyAgesOutAfterTenSeconds)
{
    Build(Floor());
    At(20000);
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    actor_s* enemy = Actor(TEAM_ALLIES, 300, 0, 0, 180);
    // There is no enemy yet, and so nothing to know about.
    EXPECT_FALSE(Actor_KnowAboutEnemy(actor, true));
    Sentient_SetEnemy(actor->sentient, enemy->ent, 0);
    // Choosing an enemy does not give its position. It becomes valid after the enemy is seen and
    // Actor_UpdateLastEnemySightPos has run.
    EXPECT_FALSE(actor->lastEnemySightPosValid);
    EXPECT_TRUE(Actor_CanSeeEnemy(actor));
    Actor_UpdateLastEnemySightPos(actor);
    EXPECT_TRUE(actor->lastEnemySightPosValid);
    EXPECT_EQ(actor->lastEnemySightPos[0], 300.0f);
    // The stored point is the enemy's eye, 64 above its origin on the floor, not the origin.
    EXPECT_EQ(actor->lastEnemySightPos[2], 64.0f);
    struct Case
    {
        int time;
        bool known;
    };
    // The enemy was seen at 20000 and knowledge lasts less than 10000: at 29999 it holds, at 30000
    // it is gone.
    for (const Case& c : {Case{29999, true}, Case{30000, false}})
    {
        At(c.time);
        EXPECT_EQ(Actor_KnowAboutEnemy(actor, true), c.known) << c.time;
        EXPECT_EQ(Actor_CanSeeEnemyExtended(actor, false), c.known) << c.time;
        EXPECT_FALSE(Actor_CanSeeEnemyViaClaimedNode(actor));
    }
    // An actor giving covering fire takes the new enemy's eye as its last sight at once.
    actor_s* coverer = Actor(TEAM_AXIS, 0, 100);
    // Has to be set before the enemy is, because the position is taken while the enemy is being
    // set.
    coverer->provideCoveringFire = true;
    Sentient_SetEnemy(coverer->sentient, enemy->ent, 0);
    EXPECT_TRUE(coverer->lastEnemySightPosValid);
    EXPECT_EQ(coverer->lastEnemySightPos[0], 300.0f);
}

TEST_F(SightTest, WithoutAnEyeBoneTheActorSeesFromAboveItsOrigin)
{
    Build(Floor());
    actor_s* actor = Actor(TEAM_AXIS, 10, 20, 5, 90);
    ClearPrintHistory();
    // Moves on to a new level time, so that the first update below has work to do.
    At(level.time + 50);
    Actor_UpdateEyeInformation(actor);
    // A second update in the same level time must not print again: the history is compared with a
    // single message.
    Actor_UpdateEyeInformation(actor);
    EXPECT_EQ(PrintHistory(), "Actor_UpdateEyeInformation: Actor dobj doesn't have TAG_EYE.(nodobj)\n");
    float eye[3];
    float dir[3];
    Actor_GetEyePosition(actor, eye);
    Actor_GetEyeDirection(actor, dir);
    EXPECT_EQ(eye[0], 10.0f);
    EXPECT_EQ(eye[1], 20.0f);
    // The origin is at height 5 and the fallback eye is 64 above it, giving 69. The direction
    // follows the yaw of 90, which is +y.
    EXPECT_EQ(eye[2], 69.0f);
    EXPECT_NEAR(dir[0], 0.0f, 1e-6f);
    EXPECT_NEAR(dir[1], 1.0f, 1e-6f);
    // Far outside the body's bounds, the debug eye falls back to 56 above the origin.
    float debugEye[3];
    Actor_GetDebugEyePosition(actor, debugEye);
    EXPECT_EQ(debugEye[2], 61.0f);
}

TEST_F(SightTest, TheEyeTagIsBroughtToTheWorldOncePerLevelTimeAndLooksLevel)
{
    Build(Floor());
    actor_s* actor = Actor(TEAM_AXIS, 100, 0, 0);
    const float angles[3] = {0.0f, 90.0f, 0.0f};
    G_SetAngle(actor->ent, angles);
    struct Case
    {
        const char* name;
        float quat[4];
        float dir[3];
    };
    // Sine and cosine of 45 degrees, the half angle of a 90 degree turn.
    const float s45 = sqrtf(0.5f);
    // The quaternions are in x, y, z, w order. The left turn adds 90 degrees about z to the body's
    // yaw of 90 and gives 180, hence -x. The pitch is 60 degrees about y (sine of 30 is 0.5), yet
    // the direction stays level and at full length.
    const Case cases[] = {
        {"straight", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}},
        {"turned left", {0.0f, 0.0f, s45, s45}, {-1.0f, 0.0f, 0.0f}},
        {"pitched down", {0.0f, 0.5f, 0.0f, sqrtf(0.75f)}, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        At(level.time + 50);
        // Marks the tag as already read for this level time, so the hand-written matrix is kept.
        // The older transformTime makes the next request bring it to the world.
        actor->eyeInfo.time = level.time;
        actor->eyeInfo.transformTime = level.time - 1;
        actor->eyeInfo.mat = {{c.quat[0], c.quat[1], c.quat[2], c.quat[3]}, {5.0f, 0.0f, 60.0f}, 2.0f};
        float eye[3];
        float dir[3];
        Actor_GetEyePosition(actor, eye);
        Actor_GetEyeDirection(actor, dir);
        // The tag offset (5, 0, 60) turned by the body's yaw of 90 becomes (0, 5, 60); adding the
        // origin (100, 0, 0) gives (100, 5, 60).
        EXPECT_NEAR(eye[0], 100.0f, 1e-4f) << c.name;
        EXPECT_NEAR(eye[1], 5.0f, 1e-4f) << c.name;
        EXPECT_NEAR(eye[2], 60.0f, 1e-4f) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(dir[i], c.dir[i], 1e-5f) << c.name << " " << i;
        // Moved within the same level time, the cached eye stays where it was.
        actor->ent->r.currentOrigin[0] += 10.0f;
        Actor_GetEyePosition(actor, eye);
        EXPECT_NEAR(eye[0], 100.0f, 1e-4f) << c.name;
        // Moved back so that the next case starts from the same origin.
        actor->ent->r.currentOrigin[0] -= 10.0f;
    }
}

TEST_F(SightTest, ANewSightIsDumpedForTheWatchedActor)
{
    Build(Floor());
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    actor_s* enemy = Actor(TEAM_ALLIES, 300, 0, 0, 180);
    // The dvar holds the entity number of the actor whose events are printed.
    Dvar_SetIntByName("g_aiEventDump", actor->ent->s.number);
    ClearPrintHistory();
    EXPECT_TRUE(Actor_CanSeeEntity(actor, enemy->ent));
    // Still visible, so this is no new sight: the comparison with one expected line fails if this
    // call prints too.
    EXPECT_TRUE(Actor_CanSeeEntity(actor, enemy->ent));
    const std::string expected = std::to_string(actor->ent->s.number) + " ^3 visible^7:  entity^5 " +
                                 std::to_string(enemy->ent->s.number) + " ^7at time^5 " +
                                 std::to_string(level.time) + "\n";
    EXPECT_EQ(PrintHistory(), expected);
}

TEST_F(SightTest, ShotsReachThroughTheOpenButNotThroughAWallOrFog)
{
    // The wall starts at x = 150, so it crosses the shot along +x and leaves the one along +y
    // free.
    BuildWith(150, 160, CONTENTS_SOLID);
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    const float muzzle[3] = {0.0f, 0.0f, 50.0f};
    const float open[3] = {0.0f, 400.0f, 50.0f};
    const float walled[3] = {400.0f, 0.0f, 50.0f};
    // The target point comes before the muzzle in this call.
    EXPECT_TRUE(Actor_CanShootFrom(actor, open, muzzle));
    EXPECT_FALSE(Actor_CanShootFrom(actor, walled, muzzle));
    // The fog now ends sight at 300 while the target is 400 away, so the shot that passed a moment
    // ago is refused.
    level.fFogOpaqueDistSqrd = 300.0f * 300.0f;
    EXPECT_FALSE(Actor_CanShootFrom(actor, open, muzzle));
    // Without a muzzle tag there is no shot.
    EXPECT_FALSE(Actor_CanShootEnemy(actor));
}
} // namespace
