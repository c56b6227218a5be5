#include "effects/flame_local.h"

#include "core/dvar_fixture.h"
#include "core/q_angles.h"
#include "effects/effects.h"
#include "tests/effects/flame_fresh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kShooter = 7;

// A client shooter on fresh flames, with a table that spaces chunks 10 ms apart and lets them live a second.
class FlameStreamTest : public DvarTest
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

    // Fresh pools, sources and table, for each row of a table of cases.
    void Reset()
    {
        FlameTest_Fresh();

        table = flameTable{};
        table.flameVar_streamChunkStartSize = 10.0f;
        table.flameVar_streamChunkEndSize = 10.0f;
        table.flameVar_streamChunkDistScalar = 1.0f;
        table.flameVar_streamChunkSpeed = 1000.0f;
        table.flameVar_streamChunkDuration = 1.0f;
        table.flameVar_streamChunkSpawnFireMaxLifeFrac = 2.0f;
        table.flameVar_streamSmokeChunkInterval = 0.015f;
        table.flameVar_streamSmokeChunkMinFrac = 0.1f;
        table.flameVar_streamDripsChunkInterval = 100.0f; // no drips unless a test asks
        table.flameVar_fireLife = 1.0f;
        table.flameVar_smokeLife = 1.0f;
        table.flameVar_dripsLife = 1.0f;

        source = Flame_Source_Alloc(kShooter, 0);
        config = flameWeaponConfig_t{};
        config.bIsFiring = true;
        config.fTable = &table;
    }

    // One frame of the source, as its update runs it.
    void Fire(int time)
    {
        Flame_Class_Stream_Fire_Chunks(source, &config, time, nullptr);
        Flame_Source_Update(source, &config, time);
    }

    static std::vector<flameChunk_s*> Chunks(const flameStream_s* stream)
    {
        std::vector<flameChunk_s*> out;
        for (flameChunk_s* c = stream->chunkList; c; c = reinterpret_cast<flameChunk_s*>(c->g.listLocal.next))
            out.push_back(c);
        return out;
    }
    static std::vector<int> StartTimes(const flameStream_s* stream)
    {
        std::vector<int> out;
        for (const flameChunk_s* c : Chunks(stream))
            out.push_back(c->g.age.startTime);
        return out;
    }
    static int UsedCount(const flameGeneric_s* head)
    {
        int n = 0;
        for (; head; head = head->listGlobal.next)
            ++n;
        return n;
    }

    // A chunk made by hand in a stream of its own, as the emission makes them.
    flameChunk_s* HandChunk(flameStream_s* stream, int time)
    {
        flameChunkSpawnVars_t vars = {};
        vars.time = time;
        vars.duration = 1000;
        vars.speed = 100.0f;
        vars.sizeStart = 10.0f;
        float add[3] = {0.0f, 0.0f, 0.0f};
        flameChunk_s* chunk = Flame_Class_Chunk_Spawn(false, &vars, &stream->chunkList, add, &table);
        if (chunk)
            chunk->g.stream = stream;
        return chunk;
    }
    flameStream_s* HandStream()
    {
        flameStream_s* stream = Flame_Class_Stream_Alloc(false);
        stream->g.stream = stream;
        stream->flameVars = &table;
        stream->entityNum = -1;
        return stream;
    }

    flameTable table = {};
    flameWeaponConfig_t config = {};
    flameSource_t* source = nullptr;
};

TEST_F(FlameStreamTest, ANewStreamEmitsOneChunkAtTheMuzzle)
{
    const float origin[3] = {10.0f, -20.0f, 30.0f};
    const float angle[3] = {-15.0f, 60.0f, 0.0f};
    std::memcpy(config.origin, origin, sizeof(origin));
    std::memcpy(config.angle, angle, sizeof(angle));
    config.entityOrigin[2] = 4.0f;
    config.damage = 12;

    Fire(1000);

    flameStream_s* stream = source->currentStream;
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->g.stream, stream);
    EXPECT_EQ(stream->entityNum, kShooter);
    EXPECT_EQ(stream->damage, 12);
    const std::vector<flameChunk_s*> chunks = Chunks(stream);
    ASSERT_EQ(chunks.size(), 1u);
    const flameChunk_s* chunk = chunks[0];
    float forward[3];
    AngleVectors(angle, forward, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(chunk->g.phys.origin[i], origin[i]);
        EXPECT_EQ(chunk->g.phys.velocity[i], forward[i] * 1000.0f);
        EXPECT_EQ(source->origin[i], origin[i]);
        EXPECT_EQ(source->angle[i], angle[i]);
        EXPECT_EQ(source->entityOrigin[i], config.entityOrigin[i]);
    }
    EXPECT_EQ(chunk->g.stream, stream);
    EXPECT_EQ(chunk->g.age.startTime, 1000);
    EXPECT_EQ(chunk->g.age.endTime, 2000);
    EXPECT_EQ(source->lastUsedTime, 1000);
}

// Only the frame's last 25 ms is filled; the steps before it still move the source's last time on, and
// the source keeps the spawn origin and angle of the last chunk it emitted.
TEST_F(FlameStreamTest, AFrameFillsOnlyItsLast25Ms)
{
    struct Case
    {
        float startSize; // step = startSize ms with this table
        int frameTime;
        std::vector<int> newStarts; // newest first
        int lastUsedTime;
        float sourceX;   // the origin moves from 0 to 100 over the frame
        float sourceYaw; // the yaw from 170 to -170, the short way round
    };
    const Case cases[] = {
        {10.0f, 1050, {1050, 1040, 1030}, 1050, 100.0f, -170.0f},
        {10.0f,
         1055,
         {1050, 1040},
         1050,
         100.0f * (1.0f - 5.0f / 55.0f),
         170.0f + 20.0f * (1.0f - 5.0f / 55.0f)},
        {30.0f, 1100, {1090}, 1090, 90.0f, 188.0f},
        {100.0f, 1150, {}, 1000, 0.0f, 170.0f}, // the one due step is too old: nothing moves
    };
    for (const Case& c : cases)
    {
        Reset();
        table.flameVar_streamChunkStartSize = c.startSize;
        config.angle[1] = 170.0f;
        Fire(1000);
        config.origin[0] = 100.0f;
        config.angle[1] = -170.0f;
        Fire(c.frameTime);

        std::vector<int> expected = c.newStarts;
        expected.push_back(1000);
        EXPECT_EQ(StartTimes(source->currentStream), expected) << c.frameTime;
        EXPECT_EQ(source->lastUsedTime, c.lastUsedTime) << c.frameTime;
        EXPECT_FLOAT_EQ(source->origin[0], c.sourceX) << c.frameTime;
        EXPECT_FLOAT_EQ(source->angle[1], c.sourceYaw) << c.frameTime;
    }
}

TEST_F(FlameStreamTest, AZeroMuzzleSpeedEmitsEveryMillisecond)
{
    table.flameVar_streamChunkSpeed = 0.0f;
    Fire(1000);
    Fire(1003);
    EXPECT_EQ(StartTimes(source->currentStream), (std::vector<int>{1003, 1002, 1001, 1000}));
}

TEST_F(FlameStreamTest, AChangeOfFiringStateStartsANewStream)
{
    Fire(1000);
    flameStream_s* first = source->currentStream;
    config.bIsFiring = false;
    Fire(1050);
    ASSERT_NE(source->currentStream, first);
    EXPECT_EQ(StartTimes(source->currentStream), (std::vector<int>{1050}));
    EXPECT_EQ(StartTimes(first), (std::vector<int>{1000}));
}

// Smoke is marked on chunks only while the shooter stands exactly still, at most once per 15 ms here.
TEST_F(FlameStreamTest, SmokeOnlyWhileStandingStillAndOncePerInterval)
{
    struct Case
    {
        float moveX;
        std::vector<bool> smoke; // chunks newest first: 1050, 1040, 1030, 1000
    };
    const Case cases[] = {
        {0.0f, {true, false, true, false}},
        {0.001f, {false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        Reset();
        Fire(1000);
        config.entityOrigin[0] += c.moveX;
        Fire(1050);
        std::vector<bool> smoke;
        for (const flameChunk_s* chunk : Chunks(source->currentStream))
            smoke.push_back(chunk->spawnSmokeInterval != 0);
        EXPECT_EQ(smoke, c.smoke) << c.moveX;
        if (c.smoke.front())
        {
            EXPECT_EQ(source->currentStream->chunkList->spawnSmokeInterval, 100);
        }
    }
}

// A chunk marked by a collision, or old enough, goes at the start of its ageing: it spawns nothing more.
TEST_F(FlameStreamTest, MarkedOrSpentChunksAreFreedBeforeTheyAct)
{
    struct Case
    {
        bool marked;
        int ageTime; // the chunk was born at 1000; the age limit is 2 s
        bool freed;
    };
    const Case cases[] = {
        {true, 1100, true},
        {false, 3000, true},
        {false, 1100, false},
    };
    for (const Case& c : cases)
    {
        Reset();
        table.flameVar_streamChunkSpawnFireIntervalStart = 0.01f;
        Fire(1000);
        flameChunk_s* chunk = source->currentStream->chunkList;
        chunk->g.delete_chunk = c.marked;
        chunk->g.age.lastUpdateTime = c.ageTime;
        Flame_Class_Chunk_Age(false, c.ageTime + 16);
        EXPECT_EQ(source->currentStream->chunkList == nullptr, c.freed) << c.ageTime;
        EXPECT_EQ(g_flameFire.usedList == nullptr, c.freed) << c.ageTime;
    }
}

TEST_F(FlameStreamTest, AFireIntervalOfZeroNeverSpawnsFire)
{
    for (const float interval : {0.0f, 0.01f})
    {
        Reset();
        table.flameVar_streamChunkSpawnFireIntervalStart = interval;
        table.flameVar_streamChunkSpawnFireIntervalEnd = interval;
        Fire(1000);
        for (int time = 1016; time < 1100; time += 16)
            Flame_Class_Chunk_Age(false, time);
        EXPECT_EQ(UsedCount(g_flameFire.usedList) > 0, interval > 0.0f) << interval;
    }
}

// The server's chunks throw off drips, never fire or smoke.
TEST_F(FlameStreamTest, ServerChunksSpawnOnlyDrips)
{
    flameStream_s* stream = Flame_Class_Stream_Alloc(true);
    stream->g.stream = stream;
    stream->flameVars = &table;
    flameChunkSpawnVars_t vars = {};
    vars.time = 1000;
    vars.duration = 1000;
    vars.sizeStart = 10.0f;
    float add[3] = {0.0f, 0.0f, 0.0f};
    flameChunk_s* chunk = Flame_Class_Chunk_Spawn(true, &vars, &stream->chunkList, add, &table);
    ASSERT_NE(chunk, nullptr);
    chunk->g.stream = stream;
    chunk->spawnFireInterval = 10;
    chunk->lastSpawnFire = 1000;
    chunk->spawnDripsInterval = 50;
    chunk->spawnSmokeInterval = 50;
    chunk->g.age.lastUpdateTime = 1100;

    Flame_Phys_Spawn_Items(true, 1100, chunk);

    EXPECT_EQ(UsedCount(g_flameServer.drips.usedList), 1);
    EXPECT_EQ(UsedCount(g_flameClient.drips.usedList), 0);
    EXPECT_EQ(g_flameFire.usedList, nullptr);
    EXPECT_EQ(g_flameSmoke.usedList, nullptr);
    EXPECT_EQ(chunk->spawnDripsInterval, 0);
    EXPECT_EQ(chunk->lastSpawnFire, 1010); // the fire interval still runs on
}

// Two chunks that sit and will end up together merge; the smaller goes (on a tie, the older list
// successor), and the keeper takes over the child delays it lacks.
TEST_F(FlameStreamTest, CloseChunksMergeIntoTheLarger)
{
    struct Case
    {
        float newerSize, olderSize;
        float olderOffset; // distance between the two, the merge distance being the newer's size
        bool newerSurvives, olderSurvives;
    };
    const Case cases[] = {
        {10.0f, 10.0f, 5.0f, true, false},
        {10.0f, 12.0f, 5.0f, false, true},
        {10.0f, 10.0f, 10.0f, true, true}, // exactly the merge distance apart is not closer
    };
    for (const Case& c : cases)
    {
        Reset();
        table.flameVar_streamChunkCullDistSizeFrac = 1.0f;
        table.flameVar_streamChunkCullMaxLife = 1.0f;
        flameStream_s* stream = HandStream();
        flameChunk_s* older = HandChunk(stream, 1000);
        flameChunk_s* newer = HandChunk(stream, 1000);
        ASSERT_TRUE(older && newer);
        for (flameChunk_s* chunk : {older, newer})
            for (float& v : chunk->g.phys.velocity)
                v = 1.0f;
        older->g.phys.origin[0] = c.olderOffset;
        newer->g.size.current = c.newerSize;
        older->g.size.current = c.olderSize;
        newer->spawnDripsInterval = 0;
        older->spawnDripsInterval = 300;
        newer->spawnSmokeInterval = 200;
        older->spawnSmokeInterval = 400;

        Flame_Class_Stream_Age(false, 1000);

        const std::vector<flameChunk_s*> left = Chunks(stream);
        std::vector<flameChunk_s*> expected;
        if (c.newerSurvives)
            expected.push_back(newer);
        if (c.olderSurvives)
            expected.push_back(older);
        EXPECT_EQ(left, expected) << c.newerSize << " " << c.olderSize << " " << c.olderOffset;
        if (left.size() == 1 && left[0] == newer)
        {
            EXPECT_EQ(newer->spawnDripsInterval, 300);
            EXPECT_EQ(newer->spawnSmokeInterval, 200);
        }
    }
}

// Chunks outside the merge's age window are left alone, and a stream whose chunks are all gone is freed
// and let go of by its source.
TEST_F(FlameStreamTest, StreamAgeingFreesEmptyStreamsAndSparesChunksOutsideTheWindow)
{
    table.flameVar_streamChunkCullDistSizeFrac = 1.0f;
    table.flameVar_streamChunkCullMinLife = 0.05f;
    table.flameVar_streamChunkCullMaxLife = 1.0f;
    flameStream_s* stream = HandStream();
    HandChunk(stream, 1000);
    HandChunk(stream, 1000); // both at age 0, below the window
    Flame_Class_Stream_Age(false, 1000);
    EXPECT_EQ(Chunks(stream).size(), 2u);

    Fire(1000);
    flameStream_s* current = source->currentStream;
    Flame_Class_Chunk_Free(false, current->chunkList);
    Flame_Class_Stream_Age(false, 1016);
    EXPECT_EQ(source->currentStream, nullptr);
    EXPECT_EQ(UsedCount(g_flameClient.streams.usedList), 1); // the hand-made one keeps its chunks
}

} // namespace
