// The flamethrower fired into the yard on both sides at once: the same start gives the same flames on
// every frame, and a long burst allocates nothing.
#include "effects/effects.h"
#include "effects/flame_local.h"
#include "effects/fx_cgame.h"
#include "effects/fx_server.h"

#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_handle.h"
#include "game/g_main.h"
#include "game/g_random.h"
#include "support/heap_count.h"
#include "support/static_pools.h"
#include "support/test_support.h"
#include "tools/cm_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr int kFrameMsec = 50;
constexpr int kShooter = 0;

// FNV-1a over the bytes handed in.
struct Hash
{
    uint64_t value = 1469598103934665603ull;
    void Bytes(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            value = (value ^ b[i]) * 1099511628211ull;
    }
    template <typename T> void Value(const T& v) { Bytes(&v, sizeof(v)); }
};

// An item's place in its pool, so that the hash does not depend on where the pools lie in memory.
template <typename T> int IndexIn(const flamePool_t<T>& pool, const void* item)
{
    if (!item)
        return -1;
    const auto* base = reinterpret_cast<const unsigned char*>(pool.items);
    return static_cast<int>((static_cast<const unsigned char*>(item) - base) / static_cast<long>(sizeof(T)));
}

void HashItem(Hash& h, const flameGeneric_s* item, const flamePool_t<flameStream_s>& streams)
{
    h.Value(item->phys);
    h.Value(item->size);
    h.Value(item->age);
    h.Value(static_cast<uint32_t>(item->type));
    h.Value(static_cast<uint32_t>(item->delete_chunk));
    h.Value(static_cast<uint32_t>(item->id));
    h.Value(IndexIn(streams, item->stream));
}

// Every used item of a pool, list order and place included.
template <typename T>
void HashPool(Hash& h, const flamePool_t<T>& pool, const flamePool_t<flameStream_s>& streams)
{
    int n = 0;
    for (const flameGeneric_s* g = pool.usedList; g && n <= pool.count; g = g->listGlobal.next, ++n)
    {
        h.Value(IndexIn(pool, g));
        HashItem(h, g, streams);
    }
    h.Value(n);
}

void HashSide(Hash& h, const flameSide_t& side)
{
    HashPool(h, side.streams, side.streams);
    HashPool(h, side.chunks, side.streams);
    HashPool(h, side.drips, side.streams);
    for (const flameSource_t& s : side.sources)
    {
        h.Value(s.origin);
        h.Value(s.angle);
        h.Value(s.lastUsedTime);
        h.Value(s.bIsFiring);
        h.Value(s.inUse);
        h.Value(IndexIn(side.streams, s.currentStream));
    }
}

uint64_t FlameState()
{
    Hash h;
    HashSide(h, g_flameServer);
    HashSide(h, g_flameClient);
    HashPool(h, g_flameFire, g_flameClient.streams);
    HashPool(h, g_flameSmoke, g_flameClient.streams);
    h.Value(flame_spawn_id);
    h.Value(flame_freeze_id);
    h.Value(flame_randomseed);
    h.Value(G_GetRandomSeed());
    return h.value;
}

// The yard's third-person tuning (data/sample/flame/sample_flamer_3p.txt), without materials or sounds.
flameTable YardTable()
{
    flameTable t{};
    t.flameVar_streamChunkGravityStart = 40.0f;
    t.flameVar_streamChunkGravityEnd = 320.0f;
    t.flameVar_streamChunkMaxSize = 40.0f;
    t.flameVar_streamChunkStartSize = 5.0f;
    t.flameVar_streamChunkEndSize = 36.0f;
    t.flameVar_streamChunkStartSizeRand = 0.2f;
    t.flameVar_streamChunkEndSizeRand = 0.25f;
    t.flameVar_streamChunkDistScalar = 2.5f;
    t.flameVar_streamChunkSpeed = 620.0f;
    t.flameVar_streamChunkDecel = 0.5f;
    t.flameVar_streamChunkDuration = 1.25f;
    t.flameVar_streamChunkSizeSpeedScale = 0.5f;
    t.flameVar_streamChunkSizeAgeScale = 0.5f;
    t.flameVar_streamChunkSpawnFireIntervalStart = 0.04f;
    t.flameVar_streamChunkSpawnFireIntervalEnd = 0.1f;
    t.flameVar_streamChunkSpawnFireMinLifeFrac = 0.05f;
    t.flameVar_streamChunkSpawnFireMaxLifeFrac = 1.25f;
    t.flameVar_streamChunkFireMinLifeFrac = 0.3f;
    t.flameVar_streamChunkFireMinLifeFracStart = 0.1f;
    t.flameVar_streamChunkFireMinLifeFracEnd = 0.6f;
    t.flameVar_streamChunkRotationRange = 180.0f;
    t.flameVar_streamSizeRandSinWave = 0.0013f;
    t.flameVar_streamSizeRandCosWave = 0.0007f;
    t.flameVar_streamDripsChunkInterval = 0.1f;
    t.flameVar_streamDripsChunkMinFrac = 0.2f;
    t.flameVar_streamDripsChunkRandFrac = 0.3f;
    t.flameVar_streamSmokeChunkInterval = 0.2f;
    t.flameVar_streamSmokeChunkMinFrac = 0.5f;
    t.flameVar_streamSmokeChunkRandFrac = 0.4f;
    t.flameVar_streamChunkCullDistSizeFrac = 0.25f;
    t.flameVar_streamChunkCullMinLife = 0.3f;
    t.flameVar_streamChunkCullMaxLife = 1.0f;
    t.flameVar_streamFuelSizeStart = 1.5f;
    t.flameVar_streamFuelSizeEnd = 6.0f;
    t.flameVar_streamFuelLength = 120.0f;
    t.flameVar_streamFuelNumSegments = 16.0f;
    t.flameVar_streamFuelAnimLoopTime = 0.5f;
    t.flameVar_streamFlameSizeStart = 3.0f;
    t.flameVar_streamFlameSizeEnd = 24.0f;
    t.flameVar_streamFlameLength = 320.0f;
    t.flameVar_streamFlameNumSegments = 32.0f;
    t.flameVar_streamFlameAnimLoopTime = 0.75f;
    t.flameVar_fireLife = 0.35f;
    t.flameVar_fireLifeRand = 0.25f;
    t.flameVar_fireSpeedScale = 0.6f;
    t.flameVar_fireSpeedScaleRand = 0.2f;
    t.flameVar_fireVelocityAddZ = 30.0f;
    t.flameVar_fireVelocityAddZRand = 20.0f;
    t.flameVar_fireVelocityAddSideways = 15.0f;
    t.flameVar_fireGravity = -40.0f;
    t.flameVar_fireGravityEnd = -120.0f;
    t.flameVar_fireMaxRotVel = 90.0f;
    t.flameVar_fireFriction = 1.5f;
    t.flameVar_fireEndSizeAdd = 6.0f;
    t.flameVar_fireStartSizeScale = 0.8f;
    t.flameVar_fireEndSizeScale = 1.3f;
    t.flameVar_dripsLife = 1.2f;
    t.flameVar_dripsLifeRand = 0.4f;
    t.flameVar_dripsSpeedScale = 0.4f;
    t.flameVar_dripsSpeedScaleRand = 0.2f;
    t.flameVar_dripsVelocityAddZ = 20.0f;
    t.flameVar_dripsVelocityAddZRand = 20.0f;
    t.flameVar_dripsVelocityAddSideways = 10.0f;
    t.flameVar_dripsGravity = 400.0f;
    t.flameVar_dripsGravityEnd = 600.0f;
    t.flameVar_dripsMaxRotVel = 45.0f;
    t.flameVar_dripsFriction = 0.2f;
    t.flameVar_dripsStartSizeScale = 0.25f;
    t.flameVar_smokeLife = 1.5f;
    t.flameVar_smokeLifeRand = 0.5f;
    t.flameVar_smokeSpeedScale = 0.3f;
    t.flameVar_smokeVelocityAddZ = 40.0f;
    t.flameVar_smokeGravity = -20.0f;
    t.flameVar_smokeGravityEnd = -60.0f;
    t.flameVar_smokeMaxRotation = 180.0f;
    t.flameVar_smokeMaxRotVel = 30.0f;
    t.flameVar_smokeFriction = 0.8f;
    t.flameVar_smokeEndSizeAdd = 40.0f;
    t.flameVar_smokeStartSizeAdd = 8.0f;
    t.flameVar_smokeOriginSizeOfsZScale = 0.5f;
    t.flameVar_smokeOriginOfsZ = 8.0f;
    t.flameVar_smokeFadein = 0.15f;
    t.flameVar_smokeFadeout = 0.6f;
    t.flameVar_smokeMaxAlpha = 0.6f;
    t.flameVar_smokeBrightness = 0.25f;
    t.flameVar_smokeOriginOffset = 6.0f;
    t.flameVar_collisionSpeedScale = 0.1f;
    t.flameVar_collisionVolumeScale = 1.5f;
    t.name = "sample_flamer_3p";
    return t;
}

// The shooter in the yard's south room, his muzzle at eye height: bursts at the east wall beside the
// doorway, then down at the floor, each burst followed by a pause so that every burst is a new stream
// while the last one burns out.
struct Burst
{
    int frames;
    bool firing;
    float pitch;
    float yaw;
};
constexpr Burst kBursts[] = {
    {40, true, 0.0f, 20.0f}, {10, false, 0.0f, 20.0f}, {30, true, 35.0f, -10.0f},
    {10, false, 35.0f, -10.0f}, {30, true, 10.0f, 45.0f}, {40, false, 10.0f, 45.0f},
};

class FlameDeterminismTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        StaticPools_Init();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        Dvar_Shutdown();
        Dvar_Init();
        G_RegisterDvars();
        map_ = CMB_Build(CMB_YardLevelDescription());
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        table_ = YardTable();
    }
    void TearDown() override
    {
        CM_Shutdown();
        map_.reset();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
        EngineTest::TearDown();
    }

    // A fresh start of the flames with both generators where a program start leaves them.
    void Restart()
    {
        flame_randomseed = 12345;
        G_srand(0x89ABCDEFu);
        Flame_Init();
        // The shooter is the server's player entity, alone in the yard.
        EntHandle::Init();
        G_ResetLevel();
        G_InitGameRecords();
        level.initializing = 0;
        CM_ClearWorld();
        G_InitGentity(&g_entities[kShooter]);
        time_ = 1000;
    }

    // One frame of both sides: the weapon input, then the ageing.
    void Frame(const Burst& b)
    {
        flameWeaponConfig_t config{};
        config.bIsFiring = b.firing;
        const float origin[3] = {-900.0f, 0.0f, 60.0f};
        std::memcpy(config.origin, origin, sizeof(origin));
        std::memcpy(config.entityOrigin, origin, sizeof(origin));
        config.entityOrigin[2] = 0.0f;
        config.angle[0] = b.pitch;
        config.angle[1] = b.yaw;
        config.strength = config.thickness = config.burnRate = 1.0f;
        config.fTable = &table_;
        config.damage = 20;
        config.damageDuration = 900.0f;
        config.damageInterval = 300.0f;
        SV_Flame_Update_Source(kShooter, &config, time_);
        SV_Flame_Age_All_Objects(time_);

        config.damageDuration = config.damageInterval = 0.0f;
        flameSource_t* source = Flame_Source_Get(kShooter);
        if (!source)
            source = Flame_Source_Alloc(kShooter, time_);
        ASSERT_NE(source, nullptr);
        CG_Flame_Update_Source_Internal(source, kShooter, &config, time_, Flame_Get_FlameRender(table_.name));
        CG_Flame_Age_All_Objects(time_);
        time_ += kFrameMsec;
    }

    // The flame state after every frame of the bursts.
    std::vector<uint64_t> Play()
    {
        Restart();
        std::vector<uint64_t> states;
        for (const Burst& b : kBursts)
            for (int f = 0; f < b.frames; ++f)
            {
                Frame(b);
                states.push_back(FlameState());
            }
        return states;
    }

    static int Used(const flameGeneric_s* head)
    {
        int n = 0;
        for (; head; head = head->listGlobal.next)
            ++n;
        return n;
    }

    std::unique_ptr<CMB_Map> map_;
    flameTable table_{};
    int time_ = 0;
};

TEST_F(FlameDeterminismTest, TheSameStartGivesTheSameFlamesOnEveryFrame)
{
    const std::vector<uint64_t> first = Play();
    // The flames really ran on both sides: the server's chunks and the client's chunks and fire.
    Restart();
    int serverChunks = 0, clientChunks = 0, fire = 0;
    for (int f = 0; f < kBursts[0].frames; ++f)
    {
        Frame(kBursts[0]);
        serverChunks = std::max(serverChunks, Used(g_flameServer.chunks.usedList));
        clientChunks = std::max(clientChunks, Used(g_flameClient.chunks.usedList));
        fire = std::max(fire, Used(g_flameFire.usedList));
    }
    EXPECT_GT(serverChunks, 0);
    EXPECT_GT(clientChunks, 0);
    EXPECT_GT(fire, 0);

    const std::vector<uint64_t> second = Play();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "the flames part at frame " << i;
    // And the state moves: a run that hashed nothing would agree too.
    EXPECT_NE(first[5], first[6]);
}

TEST_F(FlameDeterminismTest, AThousandFramesOfFiringAllocateNothing)
{
    Restart();
    // The first frames take what a first use of the engine's services takes.
    for (int f = 0; f < 20; ++f)
        Frame(kBursts[0]);
    HeapCount_Start();
    for (int f = 0; f < 1000; ++f)
    {
        // A short pause every so often: new streams are taken and old ones given back.
        const Burst& b = (f % 100) < 90 ? kBursts[2 * ((f / 100) % 3)] : kBursts[1];
        Frame(b);
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
    EXPECT_GT(Used(g_flameClient.chunks.usedList) + Used(g_flameFire.usedList), 0);
}

} // namespace
