// The client destructibles' frame with every one of the 256 client records in use, every piece burning
// and all 32 shared poses wobbling, as a share of the 33.3 ms of a frame. No peer does the same work, so
// the share of the frame is what is reported.
#include "ratio_report.h"

#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "collision/cm_physconstraint.h"
#include "core/q_angles.h"
#include "game/g_local.h"
#include "game_physics/destructible.h"
#include "game_physics/phys_pose.h"

#include <cstdio>
#include <memory>

namespace
{
constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;
constexpr int FRAME_MSEC = 33;
constexpr uint16_t kBone = 77;

struct Level
{
    Level() : cg(std::make_unique<cg_s>()), entities(std::make_unique<centity_s[]>(CG_MAX_ENTITIES))
    {
        cgArray = cg.get();
        cg_entitiesArray[0] = entities.get();
        cg->time = 10000;
        model.name = "bench_piece";
        model.numBones = 1;
        model.numRootBones = 1;
        model.boneNames = &bone;
        model.baseMat = &base;
        shake.count = 1;
        shake.data[0].type = CONSTRAINT_FAKE_SHAKE;
        shake.data[0].power = 20.0f;
        shake.data[0].damp = 0.5f; // slow to settle: the poses stay held through the run
        shake.data[0].scale[0] = shake.data[0].scale[1] = shake.data[0].scale[2] = 1.0f;
        for (int i = 0; i < DESTRUCTIBLE_MAX_PIECES; ++i)
        {
            DestructiblePiece& p = pieces[i];
            p.health = 100;
            p.dmodels[0].model = &model;
            p.attachBone = "tag_bench";
            p.attachBoneHash = kBone;
            p.physConstraints = &shake;
        }
        def.name = "bench";
        def.numPieces = DESTRUCTIBLE_MAX_PIECES;
        def.pieces = pieces;
        for (int e = 0; e < DESTRUCTIBLE_TABLE_SIZE; ++e)
        {
            centity_s& cent = entities[e];
            cent.nextState.number = e;
            Destructible* d = CG_GetFreeDestructible(0, e);
            d->ddef = &def;
            d->entNum = e;
            d->clientNum = 0;
            d->flags = DESTRUCTIBLE_INITIALISED;
            d->oldestBurnTime = 1;
            for (int i = 0; i < DESTRUCTIBLE_MAX_PIECES; ++i)
            {
                d->pieceHealth[i] = 100;
                d->burnData[i].burnTime = cg->time; // burning, not yet old enough to stop
            }
            cent.destructible = d;
        }
        Kick();
    }
    // The first 32 records each take a pose and wobble again.
    void Kick()
    {
        const float dir[3] = {0.0f, 1.0f, 0.0f};
        const float hit[3] = {0.0f, 0.0f, 10.0f};
        for (int e = 0; e < 32; ++e)
            CG_DestructibleShake(&entities[e], 0, dir, hit, MOD_GRENADE_SPLASH);
    }
    std::unique_ptr<cg_s> cg;
    std::unique_ptr<centity_s[]> entities;
    XModel model{};
    uint16_t bone = kBone;
    DObjAnimMat base{{0, 0, 0, 1}, {0, 0, 0}, 2};
    PhysConstraints shake{};
    DestructiblePiece pieces[DESTRUCTIBLE_MAX_PIECES]{};
    DestructibleDef def{};
};

Level* g_level;

// A frame of msec: 33 runs the burn check one frame in ten, 301 in every frame (the worst frame).
void RunFrame(benchmark::State& state)
{
    const int msec = static_cast<int>(state.range(0));
    int frame = 0;
    for (auto _ : state)
    {
        CG_UpdateDestructibles(msec);
        if (++frame % 64 == 0)
        {
            state.PauseTiming();
            g_level->Kick();
            state.ResumeTiming();
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    Level destructibles;
    g_level = &destructibles;
    int held = 0;
    for (short id = 1; id <= DESTRUCTIBLE_POSE_COUNT; ++id)
        held += CG_GetDestructiblePose(id)->destructibleID != 0;
    std::printf("records in use %d, poses held %d of %d\n", CG_DestructibleClientCount(), held,
                DESTRUCTIBLE_POSE_COUNT);
    if (held != DESTRUCTIBLE_POSE_COUNT)
        return 1;
    benchmark::RegisterBenchmark("BM_DestructibleFrame", RunFrame)
        ->Arg(FRAME_MSEC)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DestructibleFrameBurnCheck", RunFrame)
        ->Arg(301)
        ->Unit(benchmark::kMicrosecond);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nno peer does this work: the frame's share of 33.3 ms is reported\n");
    const struct
    {
        const char* name;
        const char* what;
    } cases[] = {{"BM_DestructibleFrame", "33 ms frame, percent of 33.3 ms"},
                 {"BM_DestructibleFrameBurnCheck", "frame with the burn check, percent of 33.3 ms"}};
    for (const auto& c : cases)
    {
        bench::Spread share = reporter.Time(c.name);
        share.min *= 0.1 / FRAME_BUDGET_MS; // microseconds to percent of the frame
        share.median *= 0.1 / FRAME_BUDGET_MS;
        share.max *= 0.1 / FRAME_BUDGET_MS;
        bench::PrintSpread(c.what, share);
    }
    benchmark::Shutdown();
    return 0;
}
