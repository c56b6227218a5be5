// Actor corpses: the slot choice when the table is full, the limit, the hand-over of a dead actor,
// pruning after a load and the body planted on flat ground.
#include "tests/ai/actor_fixture.h"

#include "ai/ai_corpse.h"
#include "game/g_dvars.h"

namespace
{
class ActorCorpseTest : public ActorTest
{
  protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        level.actorCorpseCount = MAX_ACTOR_CORPSES;
        // The player at the origin, no client: the view runs along +y.
        player_ = G_Spawn();
        G_SetConstString(&player_->classname, "player");
    }

    // A corpse entity in the slot at the place.
    gentity_s* CorpseAt(int slot, float x, float y, float z = 0.0f)
    {
        gentity_s* ent = G_Spawn();
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        ent->s.eType = ET_ACTOR_CORPSE;
        g_scr_data.actorCorpseInfo[slot].entnum = ent->s.number;
        return ent;
    }

    gentity_s* player_ = nullptr;
};

TEST_F(ActorCorpseTest, AFullTableGivesUpACorpseBehindThePlayerFirst)
{
    std::vector<gentity_s*> corpses;
    for (int i = 0; i < MAX_ACTOR_CORPSES; ++i)
        corpses.push_back(CorpseAt(i, 0.0f, 100.0f + static_cast<float>(i)));
    corpses[3] = (G_FreeEntity(corpses[3]), CorpseAt(3, 0.0f, 5000.0f)); // far ahead
    corpses[7] = (G_FreeEntity(corpses[7]), CorpseAt(7, 0.0f, -50.0f));  // just behind
    const int number = corpses[7]->s.number;
    EXPECT_EQ(G_GetFreeActorCorpseIndex(1), 7);
    EXPECT_FALSE(g_entities[number].r.inuse);
    EXPECT_EQ(g_scr_data.actorCorpseInfo[7].entnum, -1);
    // With a free slot and reuse, the free slot comes back untouched.
    EXPECT_EQ(G_GetFreeActorCorpseIndex(1), 7);
}

TEST_F(ActorCorpseTest, WithoutABehindCorpseTheOneOffTheViewGoesThenTheFarthest)
{
    for (int i = 0; i < MAX_ACTOR_CORPSES; ++i)
        CorpseAt(i, 0.0f, 100.0f + static_cast<float>(i));
    G_FreeEntity(&g_entities[g_scr_data.actorCorpseInfo[2].entnum]);
    CorpseAt(2, 300.0f, 10.0f); // well off the view
    EXPECT_EQ(G_GetFreeActorCorpseIndex(0), 2);
    for (int i = 0; i < MAX_ACTOR_CORPSES; ++i)
        if (g_scr_data.actorCorpseInfo[i].entnum < 0)
            CorpseAt(i, 0.0f, 100.0f + static_cast<float>(i));
    EXPECT_EQ(G_GetFreeActorCorpseIndex(0), 15); // all ahead: the farthest
    EXPECT_EQ(G_GetFreeActorCorpseIndex(0), 14);
}

TEST_F(ActorCorpseTest, LoweringTheLimitRemovesTheUpperSlotsAndZeroLimitsMeansNoSlot)
{
    for (int i = 0; i < MAX_ACTOR_CORPSES; ++i)
        CorpseAt(i, 0.0f, 100.0f + static_cast<float>(i));
    Dvar_SetIntByName("ai_corpseCount", 4);
    G_UpdateActorCorpses();
    EXPECT_EQ(level.actorCorpseCount, 4);
    for (int i = 0; i < MAX_ACTOR_CORPSES; ++i)
        EXPECT_EQ(g_scr_data.actorCorpseInfo[i].entnum >= 0, i < 4) << i;
    Dvar_SetIntByName("ai_corpseCount", 0);
    G_UpdateActorCorpses();
    EXPECT_EQ(G_GetFreeActorCorpseIndex(1), -1);
}

TEST_F(ActorCorpseTest, ClearingAllCorpsesFreesEverySlotAndKeepsTheLimit)
{
    std::vector<int> numbers;
    for (int i = 0; i < MAX_ACTOR_CORPSES; i += 2)
        numbers.push_back(CorpseAt(i, 0.0f, 100.0f)->s.number);
    G_RemoveAllActorCorpses();
    for (int number : numbers)
        EXPECT_FALSE(g_entities[number].r.inuse) << number;
    for (const corpseInfo_t& slot : g_scr_data.actorCorpseInfo)
        EXPECT_EQ(slot.entnum, -1);
    EXPECT_EQ(level.actorCorpseCount, MAX_ACTOR_CORPSES);
    EXPECT_EQ(G_GetFreeActorCorpseIndex(1), 0);
}

TEST_F(ActorCorpseTest, ADeadActorBecomesACorpseOrIsFreedWithoutSlots)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    GiveModel(ent);
    const float dir[3] = {1, 0, 0};
    Actor_Die(ent, nullptr, nullptr, 200, MOD_RIFLE_BULLET, 0, dir, HITLOC_HEAD);
    // The first think starts the death script, which this level lacks, so it ends at once; the next think
    // hands the body to the queue.
    Actor_Think(ent);
    level.time += 50;
    Actor_Think(ent);
    ASSERT_TRUE(ent->r.inuse);
    EXPECT_EQ(ent->s.eType, ET_ACTOR_CORPSE);
    EXPECT_EQ(ent->handler, EH_ACTOR_CORPSE);
    EXPECT_EQ(ent->actor, nullptr);
    EXPECT_FALSE(g_actors[0].inuse);
    EXPECT_EQ(g_scr_data.actorCorpseInfo[0].entnum, ent->s.number);
    EXPECT_EQ(ent->s.lerp.u.actor.index, 0);
    EXPECT_TRUE(g_scr_data.actorCorpseInfo[0].proneInfo.bCorpseOrientation);
    EXPECT_FLOAT_EQ(g_scr_data.actorCorpseInfo[0].proneInfo.fBodyPitch, 0.0f); // flat ground
    G_FreeEntity(ent);
    EXPECT_EQ(g_scr_data.actorCorpseInfo[0].entnum, -1);

    level.actorCorpseCount = 0;
    gentity_s* other = SpawnActorAt(0, 0, 10);
    GiveModel(other);
    const int number = other->s.number;
    Actor_Die(other, nullptr, nullptr, 200, MOD_RIFLE_BULLET, 0, dir, HITLOC_HEAD);
    Actor_Think(other);
    level.time += 50;
    Actor_Think(other);
    EXPECT_FALSE(g_entities[number].r.inuse);
    EXPECT_FALSE(g_actors[0].inuse);
}

TEST_F(ActorCorpseTest, AfterALoadOnlyTheSixNearestCorpsesRemain)
{
    const float distances[10] = {900, 100, 700, 300, 1000, 200, 800, 400, 600, 500};
    for (int i = 0; i < 10; ++i)
        CorpseAt(i, distances[i], 0.0f);
    G_PruneLoadedCorpses();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(g_scr_data.actorCorpseInfo[i].entnum >= 0, distances[i] <= 600) << distances[i];
}

TEST_F(ActorCorpseTest, ABodyOnFlatGroundLiesLevel)
{
    float pitch = 5, roll = 5, height = 5;
    const float origin[3] = {0, 0, 0};
    Actor_GetBodyPlantAngles(player_->s.number, 1, origin, 30.0f, &pitch, &roll, &height);
    EXPECT_FLOAT_EQ(pitch, 0.0f);
    EXPECT_FLOAT_EQ(roll, 0.0f);
    EXPECT_NEAR(height, 0.0f, 0.2f);
}
} // namespace
