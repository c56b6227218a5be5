// Sentients: the pool, the release and its clean-up of what others know, the current enemy and its
// announcement, iteration by team, the nearest-node cache and its dirty check, and the script fields,
// methods and threat-bias group functions.
#include "senses_fixture.h"

#include "ai/ai_threat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{
class SentientTest : public SensesTest
{
  protected:
    void SetUp() override
    {
        SensesTest::SetUp();
        // The floor's top is at z 0, the height at which Actor and Bare place their entities by
        // default.
        Build(Floor());
    }
};

TEST_F(SentientTest, PoolHoldsThirtyThreeAndRefusesTheNextWithADeveloperPrint)
{
    for (int i = 0; i < MAX_SENTIENTS; ++i)
    {
        sentient_s* s = Sentient_Alloc();
        ASSERT_NE(s, nullptr) << i;
        // Slots are handed out from the lowest index up, which other tests rely on when they
        // expect a freed record back.
        EXPECT_EQ(s, &g_sentients[i]);
        EXPECT_TRUE(s->inuse);
    }
    // The comparison below is with the whole history, so anything printed earlier has to go first.
    ClearPrintHistory();
    EXPECT_EQ(Sentient_Alloc(), nullptr);
    EXPECT_EQ(PrintHistory(), "Sentient allocation failed\n");
}

// What an actor knows about a sentient is stored by pool slot. Anything left behind after a
// release would be taken as knowledge of the next sentient in that slot, so freeing must wipe it
// in every actor.
TEST_F(SentientTest, FreeingAnEnemyClearsTheActorsKnowledgeSightAndMeleeSpots)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    sentient_s* enemy = Bare(TEAM_ALLIES, nullptr, 300, 0);
    Sentient_SetEnemy(actor->sentient, enemy->ent, 0);
    EXPECT_EQ(enemy->attackerCount, 1);
    Info(actor, enemy).lastKnownPosTime = level.time;
    Info(actor, enemy).VisCache.bVisible = true;
    actor->lastEnemySightPosValid = true;
    actor->sentient->meleeAttackerSpot[2] = enemy->ent->s.number;
    // A number that is not the enemy's, to show that only the matching melee spot is emptied.
    actor->sentient->meleeAttackerSpot[3] = 77;
    gentity_s* enemyEnt = enemy->ent;

    // Freeing the entity is enough: the sentient is released along with it, with no separate call.
    G_FreeEntity(enemyEnt);

    // The record sits in the static pool, so it can still be read after its release.
    EXPECT_FALSE(enemy->inuse);
    EXPECT_EQ(enemy->eTeam, TEAM_DEAD);
    EXPECT_EQ(enemyEnt->sentient, nullptr);
    EXPECT_EQ(Info(actor, enemy).lastKnownPosTime, 0);
    EXPECT_FALSE(Info(actor, enemy).VisCache.bVisible);
    EXPECT_FALSE(actor->lastEnemySightPosValid);
    EXPECT_EQ(actor->sentient->meleeAttackerSpot[2], 0);
    EXPECT_EQ(actor->sentient->meleeAttackerSpot[3], 77);
    EXPECT_EQ(actor->sentient->targetEnt.ent(), nullptr);
}

// A handle stays registered with its target until it is cleared. If a release left the
// registration in place, the old target's end would later clear a field that by then belongs to
// another sentient.
TEST_F(SentientTest, AFreedRecordLeavesNoHandleRegisteredForItsNextUser)
{
    gentity_s* oldTarget = G_Spawn();
    gentity_s* newTarget = G_Spawn();
    sentient_s* first = Bare(TEAM_AXIS);
    first->scriptTargetEnt.setEnt(oldTarget);
    first->syncedMeleeEnt.setEnt(oldTarget);
    G_FreeEntity(first->ent);
    sentient_s* second = Bare(TEAM_AXIS);
    // The test means something only if the same record is reused, hence the assert.
    ASSERT_EQ(second, first);
    second->scriptTargetEnt.setEnt(newTarget);
    second->syncedMeleeEnt.setEnt(newTarget);
    // The old target going must not reach into the record's new handles.
    G_FreeEntity(oldTarget);
    EXPECT_EQ(second->scriptTargetEnt.ent(), newTarget);
    EXPECT_EQ(second->syncedMeleeEnt.ent(), newTarget);
    G_FreeEntity(newTarget);
    // The new registration is intact: when its own target goes, the handle empties.
    EXPECT_EQ(second->scriptTargetEnt.ent(), nullptr);
}

TEST_F(SentientTest, ADissociatedEnemyOfAPlayerLeavesItsGrenadeToTheWorld)
{
    gentity_s* playerEnt = &g_entities[0];
    // The client pointer is what makes entity 0 a player here, and the player state checked below
    // is the one in this client.
    playerEnt->client = &client_;
    Bare(TEAM_ALLIES, playerEnt);
    sentient_s* thrower = Bare(TEAM_AXIS, nullptr, 100, 0);
    client_.ps.throwBackGrenadeOwner = thrower->ent->s.number;
    Sentient_Dissociate(thrower);
    // The player state holds an entity number, not a handle, so nothing would clear it by itself
    // and it could later name whatever entity reuses the number.
    EXPECT_EQ(client_.ps.throwBackGrenadeOwner, ENTITYNUM_WORLD);
}

// The count is kept on the target, not on the attacker. Each change of enemy has to take one from
// the old target and add one to the new, and naming the same enemy again must change nothing.
TEST_F(SentientTest, EnemyChangesCountAttackersOnce)
{
    sentient_s* self = Bare(TEAM_AXIS);
    sentient_s* a = Bare(TEAM_ALLIES, nullptr, 100, 0);
    sentient_s* b = Bare(TEAM_ALLIES, nullptr, 200, 0);
    Sentient_SetEnemy(self, a->ent, 0);
    Sentient_SetEnemy(self, a->ent, 0);
    EXPECT_EQ(a->attackerCount, 1);
    Sentient_SetEnemy(self, b->ent, 0);
    EXPECT_EQ(a->attackerCount, 0);
    EXPECT_EQ(b->attackerCount, 1);
    EXPECT_EQ(self->targetEnt.ent(), b->ent);
    Sentient_SetEnemy(self, nullptr, 0);
    EXPECT_EQ(b->attackerCount, 0);
    EXPECT_EQ(self->targetEnt.ent(), nullptr);
    // Without an enemy no announcement is left pending.
    EXPECT_EQ(self->iEnemyNotifyTime, 0);
}

// A loaded count is whatever the save held: counting on from either end of an int stays in range.
TEST_F(SentientTest, CountsLoadedAtTheEndsOfTheirRangeCountOnInRange)
{
    sentient_s* self = Bare(TEAM_AXIS);
    sentient_s* a = Bare(TEAM_ALLIES, nullptr, 100, 0);
    sentient_s* b = Bare(TEAM_ALLIES, nullptr, 200, 0);
    a->attackerCount = INT_MAX;
    b->attackerCount = INT_MIN;
    Sentient_SetEnemy(self, a->ent, 0);
    // INT_MAX + 1 would overflow, which is undefined for a signed int; the count ends at the pool
    // size, the most attackers there can be.
    EXPECT_EQ(a->attackerCount, MAX_SENTIENTS);
    Sentient_SetEnemy(self, b->ent, 0);
    EXPECT_EQ(a->attackerCount, MAX_SENTIENTS - 1);
    // A negative count is treated as 0 before the new attacker is added, giving 1.
    EXPECT_EQ(b->attackerCount, 1);
    b->attackerCount = INT_MIN;
    Sentient_SetEnemy(self, nullptr, 0);
    // Taking one away stops at 0 instead of going below INT_MIN.
    EXPECT_EQ(b->attackerCount, 0);
}

TEST_F(SentientTest, ANewEnemyIsAnnouncedToTheTeamOnceItHasLastedASecondOrWhenReplaced)
{
    struct Case
    {
        const char* name;
        int secondCallTime;
        bool replace;
        int announcements;
    };
    // The enemy is set at 1000, so its announcement is due at 2000: 1999 is one millisecond short,
    // 2000 sends it. Replacing the enemy at 1500 sends the old one's at once, as there will be no
    // later chance.
    const Case cases[] = {
        {"kept, too early", 1999, false, 0},
        {"kept, a second later", 2000, false, 1},
        {"replaced early", 1500, true, 1},
    };
    for (const Case& c : cases)
    {
        // Rows share the global level, entity and sentient records, so each one starts from a
        // reset; otherwise the enemies and notify times of the row before would still be there.
        G_ResetLevel();
        G_InitGameRecords();
        EntHandle::Init();
        SentientHandle::Init();
        At(1000);
        sentient_s* self = Bare(TEAM_AXIS);
        sentient_s* a = Bare(TEAM_ALLIES, nullptr, 100, 0);
        sentient_s* b = Bare(TEAM_ALLIES, nullptr, 200, 0);
        Sentient_SetEnemy(self, a->ent, 1);
        EXPECT_EQ(self->iEnemyNotifyTime, 2000) << c.name;
        // Cleared after the first call, so the count covers the second call alone.
        Com_ClearCallTrace();
        At(c.secondCallTime);
        Sentient_SetEnemy(self, c.replace ? b->ent : a->ent, 1);
        EXPECT_EQ(CallsOf("Actor_BroadcastPointEvent"), c.announcements) << c.name;
        // Once sent, the same enemy is not announced again.
        At(c.secondCallTime + 5000);
        Com_ClearCallTrace();
        Sentient_SetEnemy(self, c.replace ? b->ent : a->ent, 1);
        // The row that was too early sends its announcement now, and the one already sent stays
        // silent. In the replaced row b became the enemy at 1500 and was due at 2500, so at 6500
        // it gets its own.
        EXPECT_EQ(CallsOf("Actor_BroadcastPointEvent"), c.replace ? 1 : 1 - c.announcements) << c.name;
    }
}

TEST_F(SentientTest, IterationFollowsTheTeamMask)
{
    sentient_s* axis = Bare(TEAM_AXIS);
    sentient_s* allies = Bare(TEAM_ALLIES);
    sentient_s* neutral = Bare(TEAM_NEUTRAL);
    sentient_s* axis2 = Bare(TEAM_AXIS);
    struct Case
    {
        // Bit t of the mask admits team t, so -1 admits every team.
        int mask;
        std::vector<sentient_s*> expected;
    };
    const Case cases[] = {
        {-1, {axis, allies, neutral, axis2}},
        {1 << TEAM_AXIS, {axis, axis2}},
        {(1 << TEAM_ALLIES) | (1 << TEAM_NEUTRAL), {allies, neutral}},
        {1 << TEAM_DEAD, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<sentient_s*> got;
        // The walk keeps no state: each step needs the current sentient and the same mask, and
        // null ends it. Matches come in pool order, which here is the order of creation.
        for (sentient_s* s = Sentient_FirstSentient(c.mask); s; s = Sentient_NextSentient(s, c.mask))
            got.push_back(s);
        EXPECT_EQ(got, c.expected) << c.mask;
    }
}

TEST_F(SentientTest, DirtyCheckLooksOncePerSecondSpreadByEntityNumber)
{
    sentient_s* s = Bare(TEAM_AXIS);
    const int number = s->ent->s.number;
    // The check falls due when time + 66 * number is a multiple of 1000. Entity 20 has an offset
    // of 1320, so due is 2000 - 1320 + 1000 = 1680, and 1680 + 1320 = 3000. The added 1000 keeps
    // due between 1001 and 2000, so due - 1 is never before the first second.
    const int due = 1000 * (1 + 66 * number / 1000) - 66 * number + 1000;
    At(due - 1);
    EXPECT_FALSE(Sentient_NearestNodeDirty(s, true));
    // A move reported between checks is not lost: it is remembered until the sentient's turn
    // comes.
    EXPECT_TRUE(s->originChanged);
    At(due);
    // No move is reported this time; the remembered one makes the cache dirty and is used up.
    EXPECT_TRUE(Sentient_NearestNodeDirty(s, false));
    EXPECT_FALSE(s->originChanged);
    // Unmoved and without a node: still dirty at its second.
    At(due + 1000);
    EXPECT_TRUE(Sentient_NearestNodeDirty(s, false));
    pathnode_t node = {};
    // A node with links is one the sentient can path from, so an unmoved sentient may keep it.
    node.dynamic.wLinkCount = 2;
    s->pNearestNode = &node;
    EXPECT_FALSE(Sentient_NearestNodeDirty(s, false));
    // Once its links are gone the same node is of no use, and the cache is dirty again without any
    // move.
    node.dynamic.wLinkCount = 0;
    EXPECT_TRUE(Sentient_NearestNodeDirty(s, false));
}

TEST_F(SentientTest, NearestNodeWithoutCandidatesKeepsTheOldNodeAsABadOne)
{
    sentient_s* s = Bare(TEAM_AXIS, nullptr, 40, 50);
    // This node is not part of any graph, so the search cannot come up with it; it can be returned
    // only because it was already stored.
    pathnode_t old = {};
    s->pNearestNode = &old;
    EXPECT_EQ(Sentient_NearestNode(s), &old);
    EXPECT_EQ(s->bNearestNodeValid, 1);
    // Valid and bad together mean that the search has been done and need not be repeated, but that
    // its answer is just the old node.
    EXPECT_EQ(s->bNearestNodeBad, 1);
    // The place of the search is stored even when it finds nothing.
    EXPECT_EQ(s->vNearestNodeCheckPos[0], 40.0f);
    EXPECT_EQ(s->vNearestNodeCheckPos[1], 50.0f);
    // While valid the cache answers; invalidated, it searches again.
    pathnode_t other = {};
    s->pNearestNode = &other;
    EXPECT_EQ(Sentient_NearestNode(s), &other);
    Sentient_InvalidateNearestNode(s);
    EXPECT_EQ(s->bNearestNodeValid, 0);
}

TEST_F(SentientTest, ClaimingANodeGivesUpTheOneHeldAndRemembersIt)
{
    // The holder is an actor: a node held by anything else is kept from a thief.
    sentient_s* s = Actor(TEAM_AXIS, 0, 0)->sentient;
    sentient_s* thief = Bare(TEAM_AXIS);
    pathnode_t a = {};
    pathnode_t b = {};
    Sentient_ClaimNode(s, &a);
    EXPECT_EQ(s->pClaimedNode, &a);
    // A claim is held at both ends, the sentient's pointer and the node's owner handle, and the
    // two must change together.
    EXPECT_EQ(a.dynamic.pOwner.sentient(), s);
    // A clock away from zero lets the free time of 0 below be told apart from one taken from the
    // current time.
    At(4000);
    Sentient_ClaimNode(s, &b);
    EXPECT_EQ(s->pPrevClaimedNode, &a);
    EXPECT_EQ(s->pClaimedNode, &b);
    EXPECT_EQ(a.dynamic.pOwner.sentient(), nullptr);
    EXPECT_EQ(a.dynamic.iFreeTime, 0); // given up at once: free to anyone
    Sentient_ClaimNode(s, &b);
    // Claiming the held node again is no change; otherwise the previous node would become b and a
    // would be forgotten.
    EXPECT_EQ(s->pPrevClaimedNode, &a);
    Sentient_StealClaimNode(thief, s);
    EXPECT_EQ(thief->pClaimedNode, &b);
    Sentient_ClaimNode(s, nullptr);
    EXPECT_EQ(s->pClaimedNode, nullptr);
    // Dissociating must give up the claim as well, or the node would go on naming a sentient that
    // is no longer in play.
    Sentient_Dissociate(thief);
    EXPECT_EQ(thief->pClaimedNode, nullptr);
    EXPECT_EQ(b.dynamic.pOwner.sentient(), nullptr);
}

TEST_F(SentientTest, HeadHeightOfActorsAndPlayers)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    EXPECT_EQ(Sentient_GetHeadHeight(actor->sentient), 6.0f);
    gentity_s* playerEnt = &g_entities[0];
    // Set before the question is asked, since the client is what sets a player apart from an actor
    // here.
    playerEnt->client = &client_;
    EXPECT_EQ(Sentient_GetHeadHeight(Bare(TEAM_ALLIES, playerEnt)), 10.0f);
}

class SentientScriptTest : public SentientTest
{
  protected:
    // Loads the bodies as one level; Run(self, i) runs body i.
    void Load(const std::vector<std::string>& bodies) { handles_ = LoadBodies(bodies); }
    // Returns the errors the body raised, so an empty result means it ran through. The index is
    // the position in the last Load, and at() throws when there is no such body.
    std::vector<std::string> Run(gentity_s* self, size_t body) { return RunBody(self, handles_.at(body)); }
    std::vector<int> handles_;
};

TEST_F(SentientScriptTest, TeamFieldTakesTheThreeNamesWithoutCase)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    Load({"self.team = \"Allies\"; record(self.team);\n", "self.team = \"green\";\n"});
    EXPECT_TRUE(Run(actor->ent, 0).empty());
    EXPECT_EQ(actor->sentient->eTeam, TEAM_ALLIES);
    // The field stores a team, not the text given, so it reads back in lower case.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"allies"});
    const std::vector<std::string> errors = Run(actor->ent, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "unknown team 'green', should be axis, allies, or neutral\n");
    // A refused name leaves the earlier team in place.
    EXPECT_EQ(actor->sentient->eTeam, TEAM_ALLIES);
}

TEST_F(SentientScriptTest, ReadOnlyFieldsRefuseScripts)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    // The second body writes two fields of the same sentient, to show that the refusal belongs to
    // the enemy field and not to sentient fields as a whole.
    Load({"self.enemy = self;\n", "self.ignoreme = 1; self.threatbias = 250;\n"});
    const std::vector<std::string> errors = Run(actor->ent, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "sentient property 'enemy' is read-only");
    EXPECT_TRUE(Run(actor->ent, 1).empty());
    EXPECT_TRUE(actor->sentient->bIgnoreMe);
    EXPECT_EQ(actor->sentient->iThreatBias, 250);
}

TEST_F(SentientScriptTest, ThreatBiasGroupsThroughScript)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    Load({"record(self getthreatbiasgroup());\n"
          "createthreatbiasgroup(\"snipers\");\n"
          "createthreatbiasgroup(\"squad\");\n"
          "record(threatbiasgroupexists(\"snipers\"), threatbiasgroupexists(\"tanks\"));\n"
          "setthreatbias(\"snipers\", \"squad\", 400);\n"
          "record(getthreatbias(\"snipers\", \"squad\"), getthreatbias(\"squad\", \"snipers\"));\n"
          "self setthreatbiasgroup(\"squad\");\n"
          "record(self getthreatbiasgroup());\n"
          "setignoremegroup(\"snipers\", \"squad\");\n",
          "setthreatbias(\"squad\", \"tanks\", 5);\n", "getthreatbias(\"squad\");\n"});
    EXPECT_TRUE(Run(actor->ent, 0).empty());
    // An actor starts in a group whose name reads as empty. The bias has a direction: 400 from
    // snipers to squad leaves squad to snipers at 0.
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"", "1 0", "400 0", "squad"}));
    // Groups are numbered in order of creation after the unnamed one at 0, so snipers is 1 and
    // squad is 2.
    EXPECT_EQ(actor->sentient->iThreatBiasGroupIndex, 2);
    // Ignoring is stored as a special value in the same directed entry, so it replaces the 400 set
    // before.
    EXPECT_EQ(Actor_GetThreatBias(1, 2), THREAT_BIAS_IGNORE);
    const std::vector<std::string> errors = Run(actor->ent, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Invalid threat bias group 'tanks'.\n");
    const std::vector<std::string> usage = Run(actor->ent, 2);
    ASSERT_EQ(usage.size(), 1u);
    // A missing argument is answered with the usage text before any group is looked up.
    EXPECT_EQ(usage[0], "getthreatbias [group for] [group against]");
}

TEST_F(SentientScriptTest, ClosestEnemySquaredDistanceCountsKnownTargetableEnemies)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    sentient_s* near = Bare(TEAM_ALLIES, nullptr, 30, 40);
    // Nothing is recorded as known about this one. Its squared distance of 25 would win if it were
    // counted, as would the ignored one's 100 and the teammate's 2.
    sentient_s* unknown = Bare(TEAM_ALLIES, nullptr, 3, 4);
    sentient_s* ignored = Bare(TEAM_ALLIES, nullptr, 6, 8);
    sentient_s* far = Bare(TEAM_ALLIES, nullptr, 300, 400);
    Bare(TEAM_AXIS, nullptr, 1, 1);
    Info(actor, near).lastKnownPosTime = level.time;
    Info(actor, ignored).lastKnownPosTime = level.time;
    Info(actor, far).lastKnownPosTime = level.time;
    ignored->bIgnoreMe = true;
    (void)unknown;
    Load({"record(self getclosestenemysqdist());\n", "self getenemysqdist();\n"});
    EXPECT_TRUE(Run(actor->ent, 0).empty());
    // 30 * 30 + 40 * 40 = 2500, the nearest enemy that is both known and targetable.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"2500"});
    // With the near enemy out as a target the far one answers: 300 * 300 + 400 * 400 = 250000.
    near->ent->flags |= FL_NOTARGET;
    EXPECT_TRUE(Run(actor->ent, 0).empty());
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"250000"});
    // The old function name still resolves, but calling it only raises an error that names its
    // replacement.
    const std::vector<std::string> errors = Run(actor->ent, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "GetEnemySqDist is depricated, use GetClosestEnemySqDist.\n");
}
} // namespace
