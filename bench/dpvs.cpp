// The portal walk on grids of 16 by 16 (256) and 32 by 32 (1,024) cells, with a random window or a solid
// wall between each two neighbours, against brute-force frustum culling of every cell and its contents;
// and R_CellForPoint on the same grids against a linear search of the cells' boxes.
//
// Each cell holds a few boxes of its own (the contents a cell's commands would cull). A view's walk is its
// set-up, the cell of its eye, the walk from that cell, and the frustum test of the contents of every cell
// it visited; brute force tests every cell's box against the view's frustum planes, and the contents of
// every cell whose box meets them. Views stand at random eyes, a little off the walls, looking level-ish
// in random directions; the inputs come from fixed seeds, so every run measures the same views and points.
//
// Before timing, every cell the walk visits must meet the frustum by brute force, the walk must reach
// past its camera cell in some views, and R_CellForPoint must agree with the linear search on every
// point, or the benchmark fails (exit code 1).
#include "core/dvar.h"
#include "core/q_math.h"
#include "render/r_dpvs.h"
#include "render/r_dpvs_walk.h"
#include "render/r_dvars.h"
#include "render/r_globals.h"
#include "render/r_world.h"
#include "render/render.h"
#include "support/dpvs_grid_world.h"
#include "support/test_scene.h"

#include "ratio_report.h"
#include "render_bench_start.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace dpvs_grid;

constexpr float TAN_HALF_FOV_X = 1.0f;
constexpr float TAN_HALF_FOV_Y = 0.75f;
constexpr int VIEWS = 64;
constexpr int POINTS = 1024;
constexpr int CONTENTS_PER_CELL = 8;

struct Box
{
    Vec3 mins;
    Vec3 maxs;
};

struct View
{
    GfxViewParms params;
    DpvsPlane planes[DPVS_FRUSTUM_PLANES];
    int planeCount;
};

// Whether the box is not wholly behind any of the planes (touching counts as meeting).
bool BoxMeetsPlanes(const Box& box, const DpvsPlane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float* c = planes[i].coeffs;
        const float d = c[3] + (c[0] > 0.0f ? c[0] * box.maxs[0] : c[0] * box.mins[0]) +
                        (c[1] > 0.0f ? c[1] * box.maxs[1] : c[1] * box.mins[1]) +
                        (c[2] > 0.0f ? c[2] * box.maxs[2] : c[2] * box.mins[2]);
        if (d < 0.0f)
            return false;
    }
    return true;
}


// One grid with its cells' boxes and contents, its views and its points. Only one grid world is current
// at a time: Enter makes this one current.
struct GridCase
{
    int n;
    Grid grid;
    std::unique_ptr<WalkWorld> world;
    std::vector<Box> cellBoxes;
    std::vector<Box> contents; // CONTENTS_PER_CELL of each cell, in cell order
    std::vector<View> views;
    std::vector<Vec3> points;

    explicit GridCase(int size, uint32_t seed) : n(size)
    {
        std::mt19937 rng(seed);
        grid = RandomGrid(rng, n);
        world = std::make_unique<WalkWorld>(n * n);
        BuildGrid(*world, grid);
        for (int c = 0; c < n * n; ++c)
        {
            const GfxCell& cell = world->cell(c);
            const Box box = {{cell.mins[0], cell.mins[1], cell.mins[2]},
                             {cell.maxs[0], cell.maxs[1], cell.maxs[2]}};
            cellBoxes.push_back(box);
            for (int k = 0; k < CONTENTS_PER_CELL; ++k)
            {
                Box b;
                for (int a = 0; a < 3; ++a)
                {
                    const float lo = Uniform(rng, box.mins[a], box.maxs[a] - 10.0f);
                    b.mins[a] = lo;
                    b.maxs[a] = lo + Uniform(rng, 2.0f, 10.0f);
                }
                contents.push_back(b);
            }
        }
        while (static_cast<int>(views.size()) < VIEWS)
        {
            const Vec3 eye = {Uniform(rng, 2.0f, n * CELL - 2.0f), Uniform(rng, 2.0f, n * CELL - 2.0f),
                              Uniform(rng, 5.0f, HEIGHT - 5.0f)};
            const float ox = std::fmod(eye[0], CELL);
            const float oy = std::fmod(eye[1], CELL);
            if (ox < 2.0f || ox > CELL - 2.0f || oy < 2.0f || oy > CELL - 2.0f)
                continue;
            const float yaw = Uniform(rng, 0.0f, 6.2831853f);
            const float pitch = Uniform(rng, -0.4f, 0.4f);
            View view{};
            view.params =
                ViewAt(eye, {std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch)},
                       TAN_HALF_FOV_X, TAN_HALF_FOV_Y);
            views.push_back(view);
        }
        while (static_cast<int>(points.size()) < POINTS)
        {
            const Vec3 p = {Uniform(rng, 0.0f, n * CELL), Uniform(rng, 0.0f, n * CELL),
                            Uniform(rng, 0.0f, HEIGHT)};
            // Off the walls, where the two searches may take either side.
            const float ox = std::fmod(p[0], CELL);
            const float oy = std::fmod(p[1], CELL);
            if (ox < 0.01f || ox > CELL - 0.01f || oy < 0.01f || oy > CELL - 0.01f)
                continue;
            points.push_back(p);
        }
    }

    void Enter() { rgp.world = &world->world(); }

    // The frustum planes the walk starts from, kept for brute force.
    void KeepPlanes()
    {
        Enter();
        for (View& view : views)
        {
            R_SetupWorldSurfacesDpvs(&view.params);
            const DpvsView& v = dpvsGlob.views[0][0];
            view.planeCount = v.frustumPlaneCount;
            std::memcpy(view.planes, v.frustumPlanes, sizeof(view.planes));
        }
    }

    // One view's walk; the contents of the visited cells that meet the frustum.
    int Walk(const View& view)
    {
        R_SetupWorldSurfacesDpvs(&view.params);
        R_AddWorldSurfacesDpvs(&view.params, R_CellForPoint(view.params.origin));
        int drawn = 0;
        const DpvsView& v = dpvsGlob.views[0][0];
        for (int w = 0; w < (n * n + 31) / 32; ++w)
        {
            for (uint32_t bits = dpvsGlob.cellVisibleBits[w]; bits; bits &= bits - 1)
            {
                const int c = 32 * w + __builtin_ctz(bits);
                for (int k = 0; k < CONTENTS_PER_CELL; ++k)
                    drawn += BoxMeetsPlanes(contents[static_cast<size_t>(c * CONTENTS_PER_CELL + k)],
                                            v.frustumPlanes, v.frustumPlaneCount);
            }
        }
        return drawn;
    }

    // Brute force: every cell's box, and the contents of those that meet the frustum.
    int Brute(const View& view, std::vector<uint8_t>* inFrustum = nullptr) const
    {
        int drawn = 0;
        for (int c = 0; c < n * n; ++c)
        {
            const bool meets =
                BoxMeetsPlanes(cellBoxes[static_cast<size_t>(c)], view.planes, view.planeCount);
            if (inFrustum)
                (*inFrustum)[static_cast<size_t>(c)] = meets;
            if (!meets)
                continue;
            for (int k = 0; k < CONTENTS_PER_CELL; ++k)
                drawn += BoxMeetsPlanes(contents[static_cast<size_t>(c * CONTENTS_PER_CELL + k)], view.planes,
                                        view.planeCount);
        }
        return drawn;
    }

    int LinearCell(const Vec3& p) const
    {
        for (int c = 0; c < n * n; ++c)
        {
            const Box& b = cellBoxes[static_cast<size_t>(c)];
            if (p[0] >= b.mins[0] && p[0] < b.maxs[0] && p[1] >= b.mins[1] && p[1] < b.maxs[1] &&
                p[2] >= b.mins[2] && p[2] < b.maxs[2])
                return c;
        }
        return -1;
    }
};

GridCase& CaseOf(int n)
{
    static GridCase g16(16, 8616u), g32(32, 8632u);
    return n == 16 ? g16 : g32;
}

bool Agrees(GridCase& g)
{
    g.Enter();
    std::vector<uint8_t> inFrustum(static_cast<size_t>(g.n * g.n));
    int beyond = 0;
    int visits = 0;
    for (size_t i = 0; i < g.views.size(); ++i)
    {
        const View& view = g.views[i];
        g.Walk(view);
        g.Brute(view, &inFrustum);
        int visited = 0;
        for (int c = 0; c < g.n * g.n; ++c)
        {
            if (!(dpvsGlob.cellVisibleBits[c >> 5] & (1u << (c & 31))))
                continue;
            ++visited;
            if (!inFrustum[static_cast<size_t>(c)])
            {
                std::printf("grid of %d cells, view %zu: the walk visits cell %d, outside the frustum\n",
                            g.n * g.n, i, c);
                return false;
            }
        }
        beyond += visited > 1;
        visits += visited;
    }
    if (beyond == 0)
    {
        std::printf("grid of %d cells: no view's walk leaves its camera cell\n", g.n * g.n);
        return false;
    }
    for (const Vec3& p : g.points)
    {
        const int ours = R_CellForPoint(p.data());
        const int linear = g.LinearCell(p);
        if (ours != linear)
        {
            std::printf("grid of %d cells: R_CellForPoint (%g %g %g) is %d, the linear search %d\n",
                        g.n * g.n, p[0], p[1], p[2], ours, linear);
            return false;
        }
    }
    std::printf(
        "grid of %d cells: the walk leaves its camera cell in %d of %d views, %d cells visited in all\n",
        g.n * g.n, beyond, VIEWS, visits);
    return true;
}

void RunWalk(benchmark::State& state, int n, bool walk)
{
    GridCase& g = CaseOf(n);
    g.Enter();
    for (auto _ : state)
    {
        int drawn = 0;
        for (const View& view : g.views)
            drawn += walk ? g.Walk(view) : g.Brute(view);
        benchmark::DoNotOptimize(drawn);
    }
    state.SetItemsProcessed(state.iterations() * VIEWS);
}

void RunCellForPoint(benchmark::State& state, int n, bool ours)
{
    GridCase& g = CaseOf(n);
    g.Enter();
    for (auto _ : state)
    {
        int sum = 0;
        for (const Vec3& p : g.points)
            sum += ours ? R_CellForPoint(p.data()) : g.LinearCell(p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}

// The dvars the walk reads, and a scene for its cell commands.
void Start()
{
    bench::StartRenderer();
    dpvsGlob = {};
}

} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    Start();
    TestScene testScene;
    for (int n : {16, 32})
    {
        CaseOf(n).KeepPlanes();
        if (!Agrees(CaseOf(n)))
            return 1;
    }
    for (int n : {16, 32})
    {
        const std::string suffix = std::to_string(n * n);
        benchmark::RegisterBenchmark(("BM_PortalWalk" + suffix).c_str(),
                                     [n](benchmark::State& s) { RunWalk(s, n, true); });
        benchmark::RegisterBenchmark(("BM_BruteFrustum" + suffix).c_str(),
                                     [n](benchmark::State& s) { RunWalk(s, n, false); });
        benchmark::RegisterBenchmark(("BM_CellForPoint" + suffix).c_str(),
                                     [n](benchmark::State& s) { RunCellForPoint(s, n, true); });
        benchmark::RegisterBenchmark(("BM_LinearCellSearch" + suffix).c_str(),
                                     [n](benchmark::State& s) { RunCellForPoint(s, n, false); });
    }
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio to the peer over paired repetitions:\n");
    reporter.PrintRatio("walk, 256 cells / brute-force frustum", "BM_PortalWalk256", "BM_BruteFrustum256",
                        "at most 1");
    reporter.PrintRatio("walk, 1,024 cells / brute-force frustum", "BM_PortalWalk1024", "BM_BruteFrustum1024",
                        "at most 1");
    reporter.PrintRatio("R_CellForPoint, 256 cells / linear search", "BM_CellForPoint256",
                        "BM_LinearCellSearch256", "at most 0.1");
    reporter.PrintRatio("R_CellForPoint, 1,024 cells / linear search", "BM_CellForPoint1024",
                        "BM_LinearCellSearch1024", "at most 0.1");
    std::printf("\nthe walk's time per view, in microseconds:\n");
    for (const char* name : {"BM_PortalWalk256", "BM_PortalWalk1024"})
    {
        bench::Spread s = reporter.Time(name);
        s.min /= VIEWS * 1000.0;
        s.median /= VIEWS * 1000.0;
        s.max /= VIEWS * 1000.0;
        bench::PrintSpread(name, s, "at most 1000");
    }
    benchmark::Shutdown();
    return 0;
}
