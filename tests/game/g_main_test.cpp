// The game frame's per-entity rules: one frame per entity per game frame, think timing, timed objects,
// the lifetime of an event's entity, the looping sound's fade and a kind without a think.
#include "game/g_main.h"

#include "core/dvar_fixture.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_handle.h"
#include "game/g_server.h"

#include "ai/actor_local.h"
#include "bgame/bg_public.h"
#include "bgame/bgame.h"
#include "collision/sv_world.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/sv_world_data.h"
#include "support/test_support.h"
#include "tests/collision/cm_fixture.h"

#include <cstddef>
#include <memory>

namespace
{
constexpr int START = 1000;
constexpr int FRAME = 50;

class GFrameTest : public DvarTestOn<CollisionTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<CollisionTest>::SetUp();
        Load(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        Scr_InitVariables(SCRIPTINSTANCE_SERVER);
        Scr_Init(SCRIPTINSTANCE_SERVER);
        Scr_InitSystem(SCRIPTINSTANCE_SERVER, 1);
        G_RegisterDvars();
        EntHandle::Init();
        // The registration records are shared by both kinds of ring: a sentient ring left over from a test
        // before would name records the line above freed.
        SentientHandle::Init();
        G_ResetLevel();
        G_InitGameRecords();
        level.initializing = 0;
        level.time = START;
    }

    void TearDown() override
    {
        Scr_ShutdownSystem(SCRIPTINSTANCE_SERVER, 1, 1);
        Scr_Shutdown(SCRIPTINSTANCE_SERVER);
        DvarTestOn<CollisionTest>::TearDown();
    }

    // Runs the next game frame, FRAME milliseconds after the last.
    static void Frame() { G_RunFrame(level.time + FRAME); }
};

TEST_F(GFrameTest, AnEntityThinksOnceItsTimeHasComeAndTheCallbackClearsItFirst)
{
    // A kind whose think frees the entity: it is gone exactly in the frame its time comes.
    gentity_s* soon = G_Spawn();
    soon->handler = EH_MANTLE_BLOCKAGE;
    soon->nextthink = START + 2 * FRAME;
    gentity_s* never = G_Spawn();
    never->handler = EH_MANTLE_BLOCKAGE;
    never->nextthink = 0;
    gentity_s* negative = G_Spawn();
    negative->handler = EH_MANTLE_BLOCKAGE;
    negative->nextthink = -5;

    Frame();
    EXPECT_TRUE(soon->r.inuse);
    EXPECT_EQ(level.currentEntityThink, -1);
    Frame();
    EXPECT_FALSE(soon->r.inuse);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(never->r.inuse);
    EXPECT_TRUE(negative->r.inuse);
}

TEST_F(GFrameTest, AKindWithoutAThinkEndsTheLevelWhenItsEntityIsDue)
{
    gentity_s* ent = G_Spawn();
    ent->nextthink = START + FRAME;
    EXPECT_COM_ERROR(ERR_DROP, "\x15NULL ent think", Frame());
    // The think time was taken before the call.
    EXPECT_EQ(ent->nextthink, 0);
}

TEST_F(GFrameTest, AnEntityRunsAtMostOnceAFrame)
{
    gentity_s* ent = G_Spawn();
    ent->handler = EH_MANTLE_BLOCKAGE;
    Frame();
    EXPECT_EQ(ent->processedFrame, level.framenum);
    // Due now, but its frame has run: an early call in the same frame does nothing.
    ent->nextthink = level.time;
    G_RunFrameForEntity(ent);
    EXPECT_TRUE(ent->r.inuse);
    Frame();
    EXPECT_FALSE(ent->r.inuse);
}

TEST_F(GFrameTest, ATimedObjectGoesOnceTheTimeIsPastButVehiclesAndCorpsesStay)
{
    struct Case
    {
        int eType;
        bool freed;
    };
    for (const Case c : {Case{ET_GENERAL, true}, Case{ET_VEHICLE, false}, Case{ET_PLAYER_CORPSE, false}})
    {
        gentity_s* ent = G_Spawn();
        ent->s.eType = c.eType;
        ent->s.lerp.eFlags = 0x4000;
        ent->s.time2 = START + FRAME;
        Frame(); // time equals time2: not past yet
        EXPECT_TRUE(ent->r.inuse) << c.eType;
        Frame();
        EXPECT_EQ(!ent->r.inuse, c.freed) << c.eType;
        if (ent->r.inuse)
            G_FreeEntity(ent);
    }
}

TEST_F(GFrameTest, AnEventsEntityIsFreedOrUnlinkedOnlyOnceMoreThan300msHavePassed)
{
    gentity_s* freed = G_Spawn();
    freed->r.eventType = 1;
    freed->r.eventTime = START + FRAME;
    gentity_s* unlinked = G_Spawn();
    unlinked->r.eventType = 2;
    unlinked->r.eventTime = START + FRAME;
    unlinked->r.contents = 1;
    SV_LinkEntity(unlinked);
    ASSERT_TRUE(unlinked->r.linked);

    // 300 ms after the event both stay as they are.
    while (level.time < START + FRAME + 300)
        Frame();
    ASSERT_EQ(level.time, START + FRAME + 300);
    EXPECT_TRUE(freed->r.inuse);
    EXPECT_TRUE(unlinked->r.linked);
    Frame();
    EXPECT_FALSE(freed->r.inuse);
    EXPECT_TRUE(unlinked->r.inuse);
    EXPECT_FALSE(unlinked->r.linked);
    EXPECT_EQ(unlinked->r.eventType, 0);
    EXPECT_EQ(unlinked->r.eventTime, 0);
}

TEST_F(GFrameTest, AFadingLoopSoundEndsWhenItsFadeTimeReachesZero)
{
    gentity_s* ent = G_Spawn();
    ent->s.loopSound.soundAlias = 7;
    ent->s.loopSound.fadeTime = -120;
    Frame();
    EXPECT_EQ(ent->s.loopSound.fadeTime, -70);
    Frame();
    EXPECT_EQ(ent->s.loopSound.fadeTime, -20);
    EXPECT_EQ(ent->s.loopSound.soundAlias, 7);
    Frame();
    EXPECT_EQ(ent->s.loopSound.soundAlias, 0);
    EXPECT_EQ(ent->s.loopSound.fadeTime, 0);
}

TEST_F(GFrameTest, TheFrameKeepsTheLevelClockAndListsEntitiesOnRequest)
{
    Frame();
    Frame();
    EXPECT_EQ(level.framenum, 2);
    EXPECT_EQ(level.time, START + 2 * FRAME);
    EXPECT_EQ(level.previousTime, START + FRAME);
    EXPECT_EQ(level.frametime, FRAME);
    EXPECT_EQ(G_GetTime(), level.time);
    EXPECT_EQ(bgs, nullptr);

    // The list is printed once: the request is taken back.
    Dvar_SetBoolByName("g_listEntity", true);
    Frame();
    EXPECT_FALSE(g_listEntity->current.enabled);
}

TEST_F(GFrameTest, FreeingTheLevelsEntitiesEmptiesTheTable)
{
    for (int i = 0; i < 5; ++i)
        G_Spawn();
    G_FreeEntity(&g_entities[2]);
    G_FreeEntities();
    EXPECT_EQ(level.num_entities, 0);
    EXPECT_EQ(level.firstFreeEnt, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(g_entities[i].r.inuse) << i;
}
// The level's end lets go of the pile-ups its actors in use hold; slots not in use are not looked at.
TEST_F(GFrameTest, FreeingTheLevelsEntitiesLetsGoOfTheActorsPileUps)
{
    auto actors = std::make_unique<actor_s[]>(MAX_GAME_ACTORS);
    actor_s* const saved = level.actors;
    level.actors = actors.get();
    for (int i : {3, 5})
    {
        actors[i].pPileUpActor = &actors[i + 1];
        actors[i].pPileUpEnt = &g_entities[1];
    }
    actors[3].inuse = 1;
    G_FreeEntities();
    EXPECT_EQ(actors[3].pPileUpActor, nullptr);
    EXPECT_EQ(actors[3].pPileUpEnt, nullptr);
    EXPECT_EQ(actors[5].pPileUpActor, &actors[6]);
    level.actors = saved;
}

// An actor restored from a save runs every callback of an actor but its think.
TEST(EntityHandlersTest, ARestoredActorIsAnActorButForItsThink)
{
    const entityHandler_t& restored = entityHandlers[EH_ACTOR_NOTHINK];
    const entityHandler_t& actor = entityHandlers[EH_ACTOR];
    EXPECT_EQ(restored.think, nullptr);
    EXPECT_NE(actor.think, nullptr);
    EXPECT_EQ(restored.reached, actor.reached);
    EXPECT_EQ(restored.blocked, actor.blocked);
    ASSERT_NE(restored.touch, nullptr);
    EXPECT_EQ(restored.touch, actor.touch);
    EXPECT_EQ(restored.use, actor.use);
    ASSERT_NE(restored.pain, nullptr);
    EXPECT_EQ(restored.pain, actor.pain);
    ASSERT_NE(restored.die, nullptr);
    EXPECT_EQ(restored.die, actor.die);
    EXPECT_EQ(restored.entinfo, actor.entinfo);
    ASSERT_NE(restored.controller, nullptr);
    EXPECT_EQ(restored.controller, actor.controller);
}

} // namespace
