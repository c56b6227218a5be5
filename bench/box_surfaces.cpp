// R_BoxSurfaces against testing the bounds of every surface of the world's own model (the inline models'
// surfaces lie in no cell), on the sample yard's render world and on a
// synthetic world of 10,000 surfaces in a grid of 16 by 16 cells, each cell with a box tree over its
// surfaces in leaves of eight.
//
// The queries are boxes of 20 to 300 units a side (what a light's radius or a group of shadow casters
// covers) at random places over the world's box, from fixed seeds, so every run measures the same boxes.
// Before timing, the query must find exactly the surfaces the brute-force test finds for every box, or
// the benchmark fails (exit code 1).
#include "core/dvar.h"
#include "render/r_box_query.h"
#include "render/r_dvars.h"
#include "render/r_globals.h"
#include "render/r_world.h"
#include "tools/cm_builder.h"
#include "tools/gfxworld_builder.h"

#include "ratio_report.h"
#include "render_bench_start.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{
// One benchmark iteration runs all 256 boxes, so a reported iteration is the cost of the whole set
// and not of one query.
constexpr int QUERIES = 256;
// Room for the results of one query. Agrees rejects a result that fills the list, because a full
// list cannot show whether more surfaces were left out.
constexpr int LIST_CAPACITY = 4096;
constexpr int GRID = 16;
// With 16 cells a side the synthetic world spans 0 to 4096 in x and y, and one cell's height, 0 to
// 256, in z.
constexpr float CELL = 256.0f;
constexpr int SYNTHETIC_SURFACES = 10000;
constexpr int LEAF_SURFACES = 8;

struct QueryBox
{
    float mins[3];
    float maxs[3];
};

// Builds a new distribution for each call, so the number depends on nothing but the generator's
// state and the two limits. Adding, removing or reordering calls shifts every later number drawn
// from the same generator, and so changes the worlds and boxes measured.
float Uniform(std::mt19937& rng, float lo, float hi)
{
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

// Boxes that only touch count as overlapping: with one ending at 10 and the other starting at 10,
// neither strict comparison holds. Agrees compares exact sets, so this has to treat edges just as
// R_BoxSurfaces does.
bool Overlap(const float* minsA, const float* maxsA, const float* minsB, const float* maxsB)
{
    for (int i = 0; i < 3; ++i)
    {
        if (maxsA[i] < minsB[i] || maxsB[i] < minsA[i])
            return false;
    }
    return true;
}

// Accepts each surface, so that the bounds alone decide the result. BruteForce applies it too,
// which keeps the condition the same on both sides.
int AcceptAll(int, void*)
{
    return 1;
}

// The grid's cells, their trees and the node stream of axial splits, with the world pointing into them.
struct SyntheticWorld
{
    // Holds raw pointers into the vectors below and to own, all set at the end of the constructor.
    // The vectors must not grow after that, and a copied object would still point into the one it
    // was copied from.
    GfxWorld world{};
    std::vector<cplane_s> planes;
    std::vector<uint16_t> nodes;
    std::vector<GfxCell> cells;
    std::vector<GfxAabbTree> trees;
    std::vector<uint16_t> sortedSurfIndex;
    std::vector<GfxSurface> surfaces;
    GfxBrushModel own; // the world's own model: all its surfaces

    // Cells [x0, x1) by [y0, y1): split in the middle of the longer side, the greater side in front.
    void Nodes(int x0, int x1, int y0, int y1)
    {
        // A single cell ends the recursion. Its entry is the cell's index plus one, so the cell at
        // x 3, y 2 is written as 1 + 3 + 16 * 2 = 36. Cells thus take the values 1 to 256, and
        // larger values mean planes.
        if (x1 - x0 == 1 && y1 - y0 == 1)
        {
            nodes.push_back(uint16_t(1 + x0 + GRID * y0));
            nodes.push_back(0);
            return;
        }
        // A tie splits x, so the first plane of the 16 by 16 grid is x = 8 * 256 = 2048.
        const int axis = x1 - x0 >= y1 - y0 ? 0 : 1;
        const int mid = axis == 0 ? (x0 + x1) / 2 : (y0 + y1) / 2;
        cplane_s plane{};
        plane.normal[axis] = 1.0f;
        plane.dist = float(mid) * CELL;
        plane.type = uint8_t(axis);
        const size_t at = nodes.size();
        // Plane entries start at 257, just past the last cell value. The index is taken from
        // planes.size() before the plane is added, so the first plane gets 257 + 0.
        nodes.push_back(uint16_t(GRID * GRID + 1 + planes.size()));
        // Placeholder for the distance to the back child, which is not known until the whole front
        // side has been written.
        nodes.push_back(0);
        planes.push_back(plane);
        if (axis == 0)
            Nodes(mid, x1, y0, y1);
        else
            Nodes(x0, x1, mid, y1);
        // The front child follows its parent directly, so only the back child needs an offset,
        // counted in uint16_t entries from the parent. At the root the front half has 128 cells
        // and 127 planes, 255 nodes of two entries, so the offset is 2 + 510 = 512. It must be set
        // between the two recursions, and through an index, since the vector may have moved while
        // it grew.
        nodes[at + 1] = uint16_t(nodes.size() - at);
        if (axis == 0)
            Nodes(x0, mid, y0, y1);
        else
            Nodes(x0, x1, y0, mid);
    }

    explicit SyntheticWorld(uint32_t seed)
    {
        std::mt19937 rng(seed);
        std::vector<std::vector<int>> byCell(GRID * GRID);
        surfaces.resize(SYNTHETIC_SURFACES);
        for (int s = 0; s < SYNTHETIC_SURFACES; ++s)
        {
            // The cell is drawn at random, so the counts differ from cell to cell, with about 39
            // surfaces (10,000 / 256) on average.
            const int c = int(rng() % (GRID * GRID));
            const float x0 = float(c % GRID) * CELL;
            const float y0 = float(c / GRID) * CELL;
            GfxSurface& surf = surfaces[s];
            surf = {};
            const float size[3] = {Uniform(rng, 2.0f, 40.0f), Uniform(rng, 2.0f, 40.0f), Uniform(rng, 2.0f, 40.0f)};
            const float lo[3] = {x0, y0, 0.0f};
            for (int k = 0; k < 3; ++k)
            {
                // The lower corner stays at least the surface's own size away from the cell's far
                // side. A surface 40 wide in the cell from 256 to 512 starts no further than 472.
                // Each surface therefore belongs to one cell and is listed once in
                // sortedSurfIndex.
                surf.bounds[0][k] = Uniform(rng, lo[k], lo[k] + CELL - size[k]);
                surf.bounds[1][k] = surf.bounds[0][k] + size[k];
            }
            byCell[c].push_back(s);
        }
        cells.resize(GRID * GRID);
        std::vector<size_t> firstTree(GRID * GRID);
        for (int c = 0; c < GRID * GRID; ++c)
        {
            std::vector<int>& list = byCell[c];
            // Sorting by the lower x puts neighbours in the same leaf, which keeps the leaf boxes
            // narrow in x.
            std::sort(list.begin(), list.end(),
                      [&](int a, int b) { return surfaces[a].bounds[0][0] < surfaces[b].bounds[0][0]; });
            firstTree[c] = trees.size();
            GfxAabbTree root{};
            root.mins[0] = float(c % GRID) * CELL;
            root.mins[1] = float(c / GRID) * CELL;
            root.maxs[0] = root.mins[0] + CELL;
            root.maxs[1] = root.mins[1] + CELL;
            root.maxs[2] = CELL;
            // The root covers the cell's whole run of sortedSurfIndex, and the leaves below split
            // that same run in order. The start has to be read before any leaf appends to it.
            root.startSurfIndex = uint16_t(sortedSurfIndex.size());
            root.surfaceCount = uint16_t(list.size());
            // The leaves are pushed directly behind their root, so the first child is one entry
            // further on.
            root.childIndex = 1;
            trees.push_back(root);
            // A cell of 20 surfaces gets leaves of 8, 8 and 4. An empty cell gets none, and its
            // root stands alone.
            for (size_t i = 0; i < list.size(); i += LEAF_SURFACES)
            {
                GfxAabbTree leaf{};
                // The box starts from the first surface's bounds. Starting from the zeroed leaf
                // would stretch it to the world's origin.
                std::copy(surfaces[list[i]].bounds[0], surfaces[list[i]].bounds[0] + 3, leaf.mins);
                std::copy(surfaces[list[i]].bounds[1], surfaces[list[i]].bounds[1] + 3, leaf.maxs);
                leaf.startSurfIndex = uint16_t(sortedSurfIndex.size());
                for (size_t j = i; j < list.size() && j < i + LEAF_SURFACES; ++j)
                {
                    const GfxSurface& s = surfaces[list[j]];
                    for (int k = 0; k < 3; ++k)
                    {
                        leaf.mins[k] = std::min(leaf.mins[k], s.bounds[0][k]);
                        leaf.maxs[k] = std::max(leaf.maxs[k], s.bounds[1][k]);
                    }
                    sortedSurfIndex.push_back(uint16_t(list[j]));
                    ++leaf.surfaceCount;
                }
                trees.push_back(leaf);
                // Reached by index because the push_back above may have moved the roots.
                ++trees[firstTree[c]].childCount;
            }
        }
        // A second pass, because the cells keep pointers into trees, which are stable only once
        // the last tree has been pushed.
        for (int c = 0; c < GRID * GRID; ++c)
        {
            GfxCell& cell = cells[c];
            cell = {};
            std::copy(trees[firstTree[c]].mins, trees[firstTree[c]].mins + 3, cell.mins);
            std::copy(trees[firstTree[c]].maxs, trees[firstTree[c]].maxs + 3, cell.maxs);
            cell.aabbTree = &trees[firstTree[c]];
            // The root and its leaves: 4 for a cell of 20 surfaces.
            cell.aabbTreeCount = 1 + trees[firstTree[c]].childCount;
        }
        // Fills both nodes and planes, so it has to run before their data pointers and sizes are
        // taken below.
        Nodes(0, GRID, 0, GRID);
        own.surfaceCount = SYNTHETIC_SURFACES;
        world.models = &own;
        world.modelCount = 1;
        world.name = "box_surfaces";
        world.dpvsPlanes.cellCount = GRID * GRID;
        world.dpvsPlanes.planes = planes.data();
        world.dpvsPlanes.nodes = nodes.data();
        world.planeCount = int(planes.size());
        world.nodeCount = int(nodes.size());
        world.cells = cells.data();
        world.dpvs.surfaces = surfaces.data();
        world.dpvs.surfaceCount = SYNTHETIC_SURFACES;
        world.dpvs.sortedSurfIndex = sortedSurfIndex.data();
        world.dpvs.sortedSurfIndexCount = unsigned(sortedSurfIndex.size());
    }
};

// A world with its query boxes.
struct WorldCase
{
    const GfxWorld* world = nullptr;
    std::vector<QueryBox> queries;

    // Needs world to be set first. The boxes are spread over the bounds of the surfaces
    // themselves, not over a size stored in the world.
    void MakeQueries(uint32_t seed)
    {
        float lo[3] = {1e30f, 1e30f, 1e30f};
        float hi[3] = {-1e30f, -1e30f, -1e30f};
        const GfxWorldDpvsStatic& dpvs = world->dpvs;
        const GfxBrushModel& own = world->models[0];
        for (unsigned int s = own.startSurfIndex; s < own.startSurfIndex + own.surfaceCount; ++s)
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], dpvs.surfaces[s].bounds[0][k]);
                hi[k] = std::max(hi[k], dpvs.surfaces[s].bounds[1][k]);
            }
        std::mt19937 rng(seed);
        queries.resize(QUERIES);
        for (QueryBox& q : queries)
            for (int k = 0; k < 3; ++k)
            {
                const float size = Uniform(rng, 20.0f, 300.0f);
                // The range begins one box size below the lowest bound, so a box may hang over
                // either edge yet still reach the world's range on each axis. With bounds from 0
                // to 4000 and a size of 100, the lower side lies between -100 and 4000.
                q.mins[k] = Uniform(rng, lo[k] - size, hi[k]);
                q.maxs[k] = q.mins[k] + size;
            }
    }
};

// Takes no world: the callers point rgp.world at the right one beforehand. The filter, list and
// count are passed as arrays of one entry, matching the final argument of 1.
int Query(const QueryBox& q, const GfxSurface** list)
{
    const BoxSurfaceFilter filter = AcceptAll;
    const GfxSurface** lists[1] = {list};
    int count = 0;
    R_BoxSurfaces(q.mins, q.maxs, &filter, nullptr, lists, LIST_CAPACITY, &count, 1);
    return count;
}

int BruteForce(const GfxWorld& world, const QueryBox& q, const GfxSurface** list)
{
    int count = 0;
    const GfxWorldDpvsStatic& dpvs = world.dpvs;
    const GfxBrushModel& own = world.models[0];
    for (unsigned int s = own.startSurfIndex; s < own.startSurfIndex + own.surfaceCount; ++s)
    {
        const GfxSurface* surf = &dpvs.surfaces[s];
        if (AcceptAll(int(s), nullptr) && Overlap(surf->bounds[0], surf->bounds[1], q.mins, q.maxs) &&
            count < LIST_CAPACITY)
            list[count++] = surf;
    }
    return count;
}

// Compares the surfaces themselves and not just their number. Both results are sorted first
// because the tree and the plain loop meet surfaces in different orders. A surface reported twice
// by one side also fails.
bool Agrees(const char* name, const WorldCase& c)
{
    rgp.world = const_cast<GfxWorld*>(c.world);
    std::vector<const GfxSurface*> a(LIST_CAPACITY), b(LIST_CAPACITY);
    int found = 0;
    for (const QueryBox& q : c.queries)
    {
        const int na = Query(q, a.data());
        const int nb = BruteForce(*c.world, q, b.data());
        std::sort(a.begin(), a.begin() + na);
        std::sort(b.begin(), b.begin() + nb);
        if (na != nb || !std::equal(a.begin(), a.begin() + na, b.begin()) || na >= LIST_CAPACITY)
        {
            std::fprintf(stderr, "%s: the query found %d surfaces where every surface's bounds give %d\n", name,
                         na, nb);
            return false;
        }
        found += na;
    }
    // Two empty results agree as well, so a set of boxes that hit nothing would prove nothing.
    if (!found)
    {
        std::fprintf(stderr, "%s: no query found a surface\n", name);
        return false;
    }
    return true;
}

// Both sides share the loop, the boxes and the list, so the timings differ only in how surfaces
// are found. The sum is handed to DoNotOptimize to keep the calls from being dropped.
void Run(benchmark::State& state, const WorldCase& c, bool ours)
{
    rgp.world = const_cast<GfxWorld*>(c.world);
    std::vector<const GfxSurface*> list(LIST_CAPACITY);
    for (auto _ : state)
    {
        int sum = 0;
        for (const QueryBox& q : c.queries)
            sum += ours ? Query(q, list.data()) : BruteForce(*c.world, q, list.data());
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    // Counts single queries, so the items per second are boxes answered per second.
    state.SetItemsProcessed(state.iterations() * QUERIES);
}


} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    bench::StartRenderer();
    // Agrees and Run replace rgp.world, so the pointer is kept here and put back before the
    // shutdown.
    GfxWorld* const savedWorld = rgp.world;
    const CMB_Description yardDescription = CMB_YardLevelDescription();
    const std::unique_ptr<GWB_World> yard = GWB_Build(yardDescription, GWB_YardLayout(yardDescription), {});
    const SyntheticWorld synthetic(87);
    WorldCase yardCase;
    yardCase.world = &yard->world;
    yardCase.MakeQueries(1);
    WorldCase syntheticCase;
    syntheticCase.world = &synthetic.world;
    syntheticCase.MakeQueries(2);
    if (!Agrees("yard", yardCase) || !Agrees("synthetic", syntheticCase))
        return 1;

    // The lambdas hold the cases by reference, so the cases and their worlds must live until the
    // benchmarks have run. The names are used again by PrintRatio and have to match.
    benchmark::RegisterBenchmark("BM_BoxSurfacesYard", [&](benchmark::State& s) { Run(s, yardCase, true); });
    benchmark::RegisterBenchmark("BM_EverySurfaceYard", [&](benchmark::State& s) { Run(s, yardCase, false); });
    benchmark::RegisterBenchmark("BM_BoxSurfaces10000",
                                 [&](benchmark::State& s) { Run(s, syntheticCase, true); });
    benchmark::RegisterBenchmark("BM_EverySurface10000",
                                 [&](benchmark::State& s) { Run(s, syntheticCase, false); });
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio to the peer over paired repetitions:\n");
    std::printf("  (the yard's world has %u surfaces)\n", yard->world.models[0].surfaceCount);
    reporter.PrintRatio("R_BoxSurfaces, yard / every surface's bounds", "BM_BoxSurfacesYard", "BM_EverySurfaceYard");
    reporter.PrintRatio("R_BoxSurfaces, 10,000 surfaces / every surface's bounds", "BM_BoxSurfaces10000",
                        "BM_EverySurface10000", "at most 0.333");
    rgp.world = savedWorld;
    benchmark::Shutdown();
    return 0;
}
