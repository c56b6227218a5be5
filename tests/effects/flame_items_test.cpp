#include "effects/flame_local.h"

#include "core/dvar_fixture.h"
#include "effects/effects.h"
#include "tests/effects/flame_fresh.h"

#include <gtest/gtest.h>


namespace
{
// A client and a server chunk, one second into a two-second life, flying along +x in a tuned stream.
class FlameItemsTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        Reset();
    }
    void TearDown() override
    {
        FlameTest_ReleaseStreams();
        DvarTest::TearDown();
    }

    void Reset()
    {
        FlameTest_Fresh();

        table = flameTable{};
        table.flameVar_fireLife = 1.0f;
        table.flameVar_fireSpeedScale = 1.0f;
        table.flameVar_fireStartSizeScale = 1.0f;
        table.flameVar_fireEndSizeScale = 1.0f;
        table.flameVar_dripsLife = 1.0f;
        table.flameVar_dripsSpeedScale = 1.0f;
        table.flameVar_dripsStartSizeScale = 0.5f;
        table.flameVar_smokeLife = 0.1f;
        table.flameVar_smokeSpeedScale = 1.0f;
        rend = Flame_Get_FlameRender("items");
        client = MakeChunk(false);
        server = MakeChunk(true);
    }

    flameChunk_s* MakeChunk(bool is_server)
    {
        flameStream_s* stream = Flame_Class_Stream_Alloc(is_server);
        stream->g.stream = stream;
        stream->flameVars = &table;
        stream->flameRend = is_server ? nullptr : rend;
        stream->entityNum = 1023; // no shooter: the server's sweeps need no game entity to ignore
        flameChunk_s* chunk = Flame_Class_Chunk_Alloc(is_server);
        chunk->g.type = FLAME_TYPE_CHUNK;
        chunk->g.stream = stream;
        chunk->g.id = 40;
        chunk->g.age.startTime = 0;
        chunk->g.age.endTime = 2000;
        chunk->g.age.lastUpdateTime = 1000;
        chunk->g.size.current = 20.0f;
        chunk->g.phys.velocity[0] = 10.0f;
        chunk->g.phys.invStartSpeed = 0.01f;
        chunk->g.phys.origin[2] = 50.0f;
        return chunk;
    }

    static int Count(const flameGeneric_s* head, bool local)
    {
        int n = 0;
        for (; head; head = local ? head->listLocal.next : head->listGlobal.next)
            ++n;
        return n;
    }

    flameTable table = {};
    flameRender_s* rend = nullptr;
    flameChunk_s* client = nullptr;
    flameChunk_s* server = nullptr;
};

TEST_F(FlameItemsTest, ChildrenTakeTheirChunksStreamIdAndRenderList)
{
    flameFire_t* fire = Flame_Class_Fire_Spawn(false, client, 1000, 0.0f);
    flameDrips_t* drips = Flame_Class_Drips_Spawn(false, client, 1000, 0.0f);
    flameSmoke_t* smoke = Flame_Class_Smoke_Spawn(client, 1000);
    ASSERT_TRUE(fire && drips && smoke);
    EXPECT_EQ((uint32_t)fire->g.type, (uint32_t)FLAME_TYPE_FIRE);
    EXPECT_EQ((uint32_t)fire->g.id, 40u);
    EXPECT_EQ((uint32_t)smoke->g.id, 40u);
    EXPECT_EQ((uint32_t)drips->g.id, 0u);
    for (flameGeneric_s* g : {&fire->g, &drips->g, &smoke->g})
        EXPECT_EQ(g->stream, client->g.stream);
    EXPECT_EQ(rend->fireList, fire);
    EXPECT_EQ(rend->dripsList, drips);
    EXPECT_EQ(drips->g.size.current, 10.0f);
    EXPECT_EQ(smoke->g.age.startTime, 1000); // smoke always starts young
    EXPECT_EQ(smoke->g.age.endTime, 1100);
    EXPECT_FLOAT_EQ(fire->g.phys.invStartSpeed, 0.01f); // 1 / (100 x 1)

    // The server makes only drips, kept out of every render list.
    EXPECT_EQ(Flame_Class_Fire_Spawn(true, server, 1000, 0.0f), nullptr);
    flameDrips_t* serverDrips = Flame_Class_Drips_Spawn(true, server, 1000, 0.0f);
    ASSERT_NE(serverDrips, nullptr);
    EXPECT_EQ(serverDrips->flameRend, nullptr);
    EXPECT_EQ(Count(&rend->dripsList->g, true), 1);
    EXPECT_EQ(Count(g_flameServer.drips.usedList, false), 1);

    // Without a stream there is nothing to spawn from.
    client->g.stream = nullptr;
    EXPECT_EQ(Flame_Class_Fire_Spawn(false, client, 1000, 0.0f), nullptr);
    EXPECT_EQ(Flame_Class_Drips_Spawn(false, client, 1000, 0.0f), nullptr);
    EXPECT_EQ(Flame_Class_Smoke_Spawn(client, 1000), nullptr);
}

// A child starts as far into its life as its chunk is into its own (or the minimum it is given), and a
// fire's growth, set by the base life left, is capped at 70 a second.
TEST_F(FlameItemsTest, FireStartsAsOldAsItsChunkAndGrowsAtMost70)
{
    struct Case
    {
        int chunkAge; // of a 2000 ms life
        float minLifeFrac;
        float fireLife;
        float endSizeAdd;
        int startTime; // fire spawned at 5000
        float rate;
    };
    const Case cases[] = {
        {0, 0.0f, 1.0f, 200.0f, 5000, 70.0f},
        {0, 0.0f, 1.0f, 50.0f, 5000, 50.0f},
        {0, 0.0f, 4.0f, 200.0f, 5000, 50.0f},
        {500, 0.0f, 1.0f, 30.0f, 4750, 40.0f},    // a quarter through: 30 / 0.75 s
        {200, 0.5f, 1.0f, 30.0f, 4500, 60.0f},    // raised to the minimum
        {1000, 0.0f, 1.0f, -40.0f, 4500, -80.0f}, // shrinking has no floor
    };
    for (const Case& c : cases)
    {
        Reset();
        table.flameVar_fireLife = c.fireLife;
        table.flameVar_fireEndSizeAdd = c.endSizeAdd;
        client->g.age.lastUpdateTime = c.chunkAge;
        flameFire_t* fire = Flame_Class_Fire_Spawn(false, client, 5000, c.minLifeFrac);
        ASSERT_NE(fire, nullptr);
        EXPECT_EQ(fire->g.age.startTime, c.startTime) << c.chunkAge << " " << c.endSizeAdd;
        EXPECT_EQ(fire->g.age.endTime, c.startTime + (int)(1000.0f * c.fireLife));
        EXPECT_EQ(fire->g.age.lastUpdateTime, 5000);
        EXPECT_FLOAT_EQ(fire->g.size.rate, c.rate) << c.chunkAge << " " << c.endSizeAdd;
    }
}

// Fire is kicked along the horizontal perpendicular of its flight scaled by its horizontal speed; drips
// along (y, x) unnormalised; a chunk with no horizontal motion kicks fire nowhere.
TEST_F(FlameItemsTest, SidewaysKicksOfFireAndDrips)
{
    // From the start seed the third draw (after the life and the speed share) picks the kick.
    const float kick = 2.0f * (25795.0f / 32768.0f) - 1.0f;
    struct Case
    {
        bool drips;
        float vx, vy; // the chunk's velocity
        float expectX, expectY;
    };
    const Case cases[] = {
        {false, 10.0f, 0.0f, 10.0f, -1.0f * kick * 10.0f * 0.5f},
        {true, 10.0f, 0.0f, 10.0f, 10.0f * kick * 0.5f},
        {true, 3.0f, 4.0f, 3.0f + 4.0f * kick * 0.5f, 4.0f + 3.0f * kick * 0.5f},
        {false, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Reset();
        table.flameVar_fireVelocityAddSideways = 0.5f;
        table.flameVar_dripsVelocityAddSideways = 0.5f;
        table.flameVar_fireVelocityAddZ = 3.0f;
        client->g.phys.velocity[0] = c.vx;
        client->g.phys.velocity[1] = c.vy;
        flame_randomseed = 12345;
        flameGeneric_s* g = c.drips ? &Flame_Class_Drips_Spawn(false, client, 1000, 0.0f)->g
                                    : &Flame_Class_Fire_Spawn(false, client, 1000, 0.0f)->g;
        EXPECT_FLOAT_EQ(g->phys.velocity[0], c.expectX) << c.drips << " " << c.vx << " " << c.vy;
        EXPECT_FLOAT_EQ(g->phys.velocity[1], c.expectY) << c.drips << " " << c.vx << " " << c.vy;
        EXPECT_FLOAT_EQ(g->phys.velocity[2], c.drips ? 0.0f : 3.0f);
    }
}

TEST_F(FlameItemsTest, FireFromASpentChunkIsFreedAtItsFirstAgeing)
{
    struct Case
    {
        int chunkAge;
        bool kept;
    };
    for (const Case& c : {Case{2000, false}, Case{2500, false}, Case{1000, true}})
    {
        Reset();
        client->g.age.lastUpdateTime = c.chunkAge;
        flameFire_t* fire = Flame_Class_Fire_Spawn(false, client, 3000, 0.0f);
        ASSERT_NE(fire, nullptr);
        EXPECT_EQ(fire->g.age.endTime <= 3000, !c.kept);
        Flame_Class_Fire_Age(false, 3000);
        EXPECT_EQ(g_flameFire.usedList != nullptr, c.kept) << c.chunkAge;
        EXPECT_EQ(rend->fireList != nullptr, c.kept) << c.chunkAge;
    }
}

// Once a chunk has hit something, the fire and smoke of it and of every older chunk stop drifting sideways.
TEST_F(FlameItemsTest, TheFreezeStopsOlderChildrenDriftingSideways)
{
    struct Case
    {
        uint32_t freezeId;
        bool frozen;
    };
    for (const Case& c : {Case{41, true}, Case{40, false}, Case{0, false}})
    {
        Reset();
        flameFire_t* fire = Flame_Class_Fire_Spawn(false, client, 1000, 0.0f);
        flameSmoke_t* smoke = Flame_Class_Smoke_Spawn(client, 1000);
        ASSERT_TRUE(fire && smoke);
        for (flameGeneric_s* g : {&fire->g, &smoke->g})
        {
            g->phys.velocity[0] = 7.0f;
            g->phys.velocity[1] = 9.0f;
            g->phys.velocity[2] = 11.0f;
        }
        flame_freeze_id = c.freezeId;
        // Aged at their spawn time: no integrator moves them, so only the freeze can change them.
        Flame_Class_Fire_Age(false, 1000);
        Flame_Class_Smoke_Age(false, 1000);
        for (flameGeneric_s* g : {&fire->g, &smoke->g})
        {
            EXPECT_EQ(g->phys.velocity[0], c.frozen ? 0.0f : 7.0f) << c.freezeId;
            EXPECT_EQ(g->phys.velocity[1], c.frozen ? 0.0f : 9.0f) << c.freezeId;
            EXPECT_EQ(g->phys.velocity[2], 11.0f);
        }
    }
}

// Smoke stepping past its end is held at the end for one drawing at full age, then freed.
TEST_F(FlameItemsTest, SmokeIsDrawnOnceAtItsEndThenFreed)
{
    flameSmoke_t* smoke = Flame_Class_Smoke_Spawn(client, 1000);
    ASSERT_NE(smoke, nullptr);
    Flame_Class_Smoke_Age(false, 1050);
    EXPECT_EQ(smoke->g.age.lastUpdateTime, 1050);
    Flame_Class_Smoke_Age(false, 1150);
    EXPECT_EQ(g_flameSmoke.usedList, &smoke->g);
    EXPECT_EQ(smoke->g.age.lastUpdateTime, 1100);
    EXPECT_FLOAT_EQ((float)(smoke->g.age.lastUpdateTime - smoke->g.age.startTime) * smoke->g.age.invTimeScale,
                    1.0f);
    Flame_Class_Smoke_Age(false, 1200);
    EXPECT_EQ(g_flameSmoke.usedList, nullptr);
}

// Drips age on both copies and go when their life ends; the server's ageing does not touch fire or smoke.
TEST_F(FlameItemsTest, DripsAgeOnBothSidesFireAndSmokeOnlyOnTheClient)
{
    for (const bool is_server : {false, true})
    {
        Reset();
        flameChunk_s* chunk = is_server ? server : client;
        ASSERT_NE(Flame_Class_Drips_Spawn(is_server, chunk, 1000, 0.0f), nullptr);
        ASSERT_NE(Flame_Class_Fire_Spawn(false, client, 1000, 0.0f), nullptr);
        ASSERT_NE(Flame_Class_Smoke_Spawn(client, 1000), nullptr);
        // The drips and fire began half-way through a one-second life, so they end at 1500.
        Flame_Class_Drips_Age(is_server, 1400);
        EXPECT_NE(Flame_Side(is_server).drips.usedList, nullptr);
        Flame_Class_Fire_Age(true, 5000);
        Flame_Class_Smoke_Age(true, 5000);
        Flame_Class_Drips_Age(is_server, 1500);
        EXPECT_EQ(Flame_Side(is_server).drips.usedList, nullptr) << is_server;
        EXPECT_EQ(rend->dripsList, nullptr);
        EXPECT_NE(g_flameFire.usedList, nullptr);
        EXPECT_NE(g_flameSmoke.usedList, nullptr);
    }
}

} // namespace
