// The effects' back-to-front sort of a full ring (512 live effects) against std::stable_sort of the same
// keys, in two orders: a frame's near order (the ring as the previous frame's sort left it, the effects
// having moved a little since, so that about one in sixteen is out of place by one to three positions)
// and the reverse (nearest first, the worst case of an insertion sort).
//
// Both sides do the same work from the same bytes: reset the ring's handles, take each effect's squared
// distance from the camera to its current origin, order the ring farthest first and write the handles
// back. The distances are at least a part in a thousand apart, so no pair is a tie for the effects' sort
// and both sides must give one order; before timing they are checked to, or the benchmark fails (exit
// code 1).
#include "effects/fx_system.h"

#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace
{

constexpr int kEffects = FX_EFFECT_LIMIT;

FxSystemBuffers s_buffers;

struct Input
{
    FxSystem system;
    uint16_t ring[kEffects]; // the ring's handles before the sort
};

// The effects at their places, each its own owner, with the camera at the origin.
FxSystem MakeSystem(const std::vector<float>& distanceOfSlot)
{
    FxSystem system;
    memset(&system, 0, sizeof(system));
    system.effects = s_buffers.effects;
    system.elems = s_buffers.elems;
    system.trails = s_buffers.trails;
    system.trailElems = s_buffers.trailElems;
    system.firstActiveEffect = 0;
    system.firstNewEffect = kEffects;
    system.firstFreeEffect = kEffects;
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    for (int slot = 0; slot < kEffects; ++slot)
    {
        FxEffect& effect = s_buffers.effects[slot];
        memset(&effect, 0, sizeof(effect));
        effect.owner = (uint16_t)slot;
        const float yaw = angle(gen);
        const float d = distanceOfSlot[slot];
        effect.frameNow.origin[0] = d * std::cos(yaw);
        effect.frameNow.origin[1] = d * std::sin(yaw);
        effect.frameNow.quat[3] = 1.0f;
    }
    return system;
}

// Slots in the order the previous frame's sort left them (farthest first), and this frame's distances: the
// previous order with one in sixteen moved one to three places, then spaced ten units apart.
struct Scene
{
    std::vector<int> previousOrder;    // slots, farthest first last frame
    std::vector<float> distanceOfSlot; // this frame
};

Scene MakeScene()
{
    Scene scene;
    std::mt19937 gen(2026);
    for (int slot = 0; slot < kEffects; ++slot)
        scene.previousOrder.push_back(slot);
    std::shuffle(scene.previousOrder.begin(), scene.previousOrder.end(), gen);
    std::vector<int> nowOrder = scene.previousOrder;
    for (int pos = 0; pos + 3 < kEffects; ++pos)
        if (gen() % 16 == 0)
            std::swap(nowOrder[pos], nowOrder[pos + 1 + gen() % 3]);
    scene.distanceOfSlot.resize(kEffects);
    std::uniform_real_distribution<float> jitter(-2.0f, 2.0f);
    for (int rank = 0; rank < kEffects; ++rank)
        scene.distanceOfSlot[nowOrder[rank]] = 100.0f + 10.0f * (float)(kEffects - rank) + jitter(gen);
    return scene;
}

Input& InputOf(bool reverse)
{
    static Scene scene = MakeScene();
    static Input inputs[2];
    static bool made = false;
    if (!made)
    {
        for (int r = 0; r < 2; ++r)
        {
            inputs[r].system = MakeSystem(scene.distanceOfSlot);
            for (int pos = 0; pos < kEffects; ++pos)
            {
                const int slot = r ? scene.previousOrder[kEffects - 1 - pos] : scene.previousOrder[pos];
                inputs[r].ring[pos] = FX_EffectToHandle(&inputs[r].system, &s_buffers.effects[slot]);
            }
        }
        made = true;
    }
    return inputs[reverse ? 1 : 0];
}

void SortOurs(Input& in)
{
    memcpy(in.system.allEffectHandles, in.ring, sizeof(in.ring));
    FX_SortEffects(&in.system);
}

// The same keys through the standard library: distances, a stable sort farthest first, the handles back.
void SortPeer(Input& in, std::vector<std::pair<float, uint16_t>>& keys)
{
    memcpy(in.system.allEffectHandles, in.ring, sizeof(in.ring));
    const float* camera = in.system.camera.origin;
    for (int pos = 0; pos < kEffects; ++pos)
    {
        const uint16_t handle = in.system.allEffectHandles[pos];
        const float* origin = FX_EffectFromHandle(&in.system, handle)->frameNow.origin;
        const float d[3] = {camera[0] - origin[0], camera[1] - origin[1], camera[2] - origin[2]};
        keys[pos] = {d[0] * d[0] + d[1] * d[1] + d[2] * d[2], handle};
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (int pos = 0; pos < kEffects; ++pos)
        in.system.allEffectHandles[pos] = keys[pos].second;
}

bool Agrees()
{
    std::vector<std::pair<float, uint16_t>> keys(kEffects);
    for (bool reverse : {false, true})
    {
        Input& in = InputOf(reverse);
        SortOurs(in);
        uint16_t ours[kEffects];
        memcpy(ours, in.system.allEffectHandles, sizeof(ours));
        SortPeer(in, keys);
        if (memcmp(ours, in.system.allEffectHandles, sizeof(ours)) != 0)
        {
            fprintf(stderr, "FX_SortEffects and std::stable_sort disagree (%s order)\n",
                    reverse ? "reverse" : "near");
            return false;
        }
        int moved = 0;
        for (int pos = 0; pos < kEffects; ++pos)
            moved += ours[pos] != in.ring[pos];
        printf("%s order: %d of %d ring positions change\n", reverse ? "reverse" : "near", moved, kEffects);
    }
    return true;
}

void RunOurs(benchmark::State& state, bool reverse)
{
    Input& in = InputOf(reverse);
    for (auto _ : state)
    {
        SortOurs(in);
        benchmark::DoNotOptimize(in.system.allEffectHandles);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}

void RunPeer(benchmark::State& state, bool reverse)
{
    Input& in = InputOf(reverse);
    std::vector<std::pair<float, uint16_t>> keys(kEffects);
    for (auto _ : state)
    {
        SortPeer(in, keys);
        benchmark::DoNotOptimize(in.system.allEffectHandles);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}

} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!Agrees())
        return 1;
    benchmark::RegisterBenchmark("BM_FxSortEffectsNear", [](benchmark::State& s) { RunOurs(s, false); });
    benchmark::RegisterBenchmark("BM_StableSortNear", [](benchmark::State& s) { RunPeer(s, false); });
    benchmark::RegisterBenchmark("BM_FxSortEffectsReverse", [](benchmark::State& s) { RunOurs(s, true); });
    benchmark::RegisterBenchmark("BM_StableSortReverse", [](benchmark::State& s) { RunPeer(s, true); });
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\nratio to the peer over paired repetitions:\n");
    reporter.PrintRatio("512 effects in near order / std::stable_sort", "BM_FxSortEffectsNear",
                        "BM_StableSortNear", "at most 1.0");
    reporter.PrintRatio("512 effects in reverse / std::stable_sort", "BM_FxSortEffectsReverse",
                        "BM_StableSortReverse");
    benchmark::Shutdown();
    return 0;
}
