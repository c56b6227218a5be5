// The AI's A* path search against Boost Graph's astar_search (linked here only, as the peer), on the
// same start/goal pairs over two node graphs of generated maps: one of a sample level's size and one of
// 8,192 nodes (the node limit). Each graph is built by the level path-data builder from the map's node
// list and installed as a level's path data; Boost's graph takes the built links. Both use the same
// link lengths and the same estimate (the 2D distance to the goal); the path costs must agree before a
// ratio is printed.
// Arguments: those of Google Benchmark, and --pairs=N for the number of start/goal pairs of each graph
// (10,000 by default; the test run of the ci build asks for fewer, its sanitizers being slow).
#include "ai/path_search.h"
#include "ai/ai_level.h"
#include "ai/ai_path.h"
#include "game/g_local.h"
#include "ratio_report.h"
#include "tools/path_builder.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int DEFAULT_PAIRS = 10000;
constexpr int SAMPLE_NODES = 576; // 24 x 24
constexpr int LARGE_NODES = 8192; // 128 x 64
constexpr float SPACING = 96.0f;

int g_pairs = DEFAULT_PAIRS;

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, float>>;
using Vertex = boost::graph_traits<BoostGraph>::vertex_descriptor;

struct Graph
{
    int columns = 0;
    unsigned seed = 0;
    PB_Graph built;
    BoostGraph boost;
    std::vector<std::pair<int, int>> pairs;
    // The peer's per-search maps, allocated once.
    std::vector<Vertex> pred;
    std::vector<float> dist;
    std::vector<float> rank;
    std::vector<boost::default_color_type> color;
};

Graph g_sample;
Graph g_large;
const Graph* g_installed;

unsigned g_seed;
float Next()
{
    g_seed = g_seed * 1664525u + 1013904223u;
    return static_cast<float>((g_seed >> 8) & 0xFFFF) / 65535.0f;
}

// A fraction in [0, 1] fixed by the two nodes whichever way round they come, so that a link the map
// leaves out is left out both ways.
float PairFraction(unsigned seed, int a, int b)
{
    unsigned h = seed ^ (static_cast<unsigned>(a < b ? a : b) * 0x9E3779B1u) ^
                 (static_cast<unsigned>(a < b ? b : a) * 0x85EBCA77u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFF) / 65535.0f;
}

// A jittered grid of nodes whose heights roll gently; an actor walks from a node to its 8 neighbours
// (some ways left out, more of the diagonals) and nowhere else. The builder links by walk and gives
// each link its 3D length; with a fixed seed.
void Build(Graph* g, int columns, int rows, unsigned seed)
{
    g->columns = columns;
    g->seed = seed;
    g_seed = seed;
    const int count = columns * rows;
    std::vector<PB_Node> nodes(static_cast<size_t>(count));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            PB_Node& n = nodes[r * columns + c];
            n.origin[0] = c * SPACING + (Next() - 0.5f) * 40.0f;
            n.origin[1] = r * SPACING + (Next() - 0.5f) * 40.0f;
            n.origin[2] = 24.0f * sinf(c * 0.3f) + 16.0f * cosf(r * 0.2f);
        }
    // The jitter is less than half the spacing, so a point's cell is its rounded position.
    const auto walk = [g](const float* from, const float* to)
    {
        const int c0 = static_cast<int>(std::lround(from[0] / SPACING));
        const int r0 = static_cast<int>(std::lround(from[1] / SPACING));
        const int c1 = static_cast<int>(std::lround(to[0] / SPACING));
        const int r1 = static_cast<int>(std::lround(to[1] / SPACING));
        const int dc = std::abs(c1 - c0), dr = std::abs(r1 - r0);
        if (dc > 1 || dr > 1)
            return false;
        const float keep = dc + dr == 1 ? 0.15f : 0.6f;
        return PairFraction(g->seed, r0 * g->columns + c0, r1 * g->columns + c1) > keep;
    };
    // The search reads no visibility; a map where nothing sees anything keeps the build short.
    const auto sight = [](const float*, const float*) { return false; };
    PB_Build(
        "maps/bench_paths.d3dbsp", nodes, walk, sight, [](const std::string&) { return uint16_t(0); },
        &g->built);
    if (const char* why = Path_CheckPathData(&g->built.world.path))
    {
        std::printf("the built path data is refused: %s\n", why);
        std::exit(1);
    }
    for (int i = 0; i < count; ++i)
        boost::add_vertex(g->boost);
    for (int i = 0; i < count; ++i)
    {
        const pathnode_constant_t& n = g->built.nodes[i].constant;
        for (int k = 0; k < n.totalLinkCount; ++k)
            boost::add_edge(i, n.Links[k].nodeNum, n.Links[k].fDist, g->boost);
    }
    for (int k = 0; k < g_pairs; ++k)
        g->pairs.emplace_back(static_cast<int>(Next() * (count - 1)), static_cast<int>(Next() * (count - 1)));
    g->pred.resize(count);
    g->dist.resize(count);
    g->rank.resize(count);
    g->color.resize(count);
}

// The graph becomes the level's path data, as when a level has spawned every node of its world.
void Install(Graph* g)
{
    if (g_installed == g)
        return;
    Path_Init(0);
    gameWorldSp = g->built.world;
    gameWorldCurrent = &gameWorldSp;
    g_path.actualNodeCount = g->built.world.path.nodeCount;
    Path_PreSpawnInitPaths();
    Path_InitPaths();
    g_installed = g;
}

void Uninstall()
{
    Path_Init(0);
    gameWorldSp = GameWorldSp();
    g_installed = nullptr;
}

// Ours: the existence search (no path record), which stops when the goal node is popped; the goal
// node's cost is then the path's cost (-1 when there is none).
float OurCost(Graph* g, int from, int to)
{
    pathnode_t* start = Path_ConvertIndexToNode(from);
    pathnode_t* goal = Path_ConvertIndexToNode(to);
    if (!Path_FindPathFromTo(nullptr, TEAM_FREE, start, start->constant.vOrigin, goal, goal->constant.vOrigin,
                             0, 1))
        return -1.0f;
    return goal->transient.fCost;
}

struct FoundGoal
{
};

struct Heuristic : boost::astar_heuristic<BoostGraph, float>
{
    const Graph* g;
    const float* goal;
    float operator()(Vertex v) const
    {
        const float* p = g->built.nodes[v].constant.vOrigin;
        const float dx = p[0] - goal[0], dy = p[1] - goal[1];
        return std::sqrt(dx * dx + dy * dy);
    }
};

struct StopAtGoal : boost::default_astar_visitor
{
    Vertex goal;
    void examine_vertex(Vertex v, const BoostGraph&) const
    {
        if (v == goal)
            throw FoundGoal();
    }
};

float BoostCost(Graph* g, int from, int to)
{
    Heuristic h;
    h.g = g;
    h.goal = g->built.nodes[to].constant.vOrigin;
    StopAtGoal vis;
    vis.goal = static_cast<Vertex>(to);
    try
    {
        boost::astar_search(g->boost, static_cast<Vertex>(from), h,
                            boost::visitor(vis)
                                .predecessor_map(g->pred.data())
                                .distance_map(g->dist.data())
                                .rank_map(g->rank.data())
                                .color_map(g->color.data()));
    }
    catch (const FoundGoal&)
    {
        return g->dist[to];
    }
    return -1.0f;
}

void Ours(benchmark::State& state, Graph* g)
{
    Install(g);
    double total = 0.0;
    for (auto _ : state)
        for (const auto& p : g->pairs)
            total += OurCost(g, p.first, p.second);
    benchmark::DoNotOptimize(total);
}

void Peer(benchmark::State& state, Graph* g)
{
    double total = 0.0;
    for (auto _ : state)
        for (const auto& p : g->pairs)
            total += BoostCost(g, p.first, p.second);
    benchmark::DoNotOptimize(total);
}

void BM_OursSample(benchmark::State& state)
{
    Ours(state, &g_sample);
}
void BM_BoostSample(benchmark::State& state)
{
    Peer(state, &g_sample);
}
void BM_OursLarge(benchmark::State& state)
{
    Ours(state, &g_large);
}
void BM_BoostLarge(benchmark::State& state)
{
    Peer(state, &g_large);
}

// Every pair's cost from both searches, equal up to the rounding of sums taken in another order.
bool SameCosts(Graph* g, const char* name)
{
    Install(g);
    int found = 0;
    for (const auto& p : g->pairs)
    {
        const float ours = OurCost(g, p.first, p.second);
        const float peer = BoostCost(g, p.first, p.second);
        if (std::fabs(ours - peer) > 1e-4f * std::fmax(1.0f, std::fabs(peer)))
        {
            printf("%s: pair %d -> %d costs %.4f here and %.4f in Boost\n", name, p.first, p.second, ours,
                   peer);
            return false;
        }
        found += ours >= 0.0f;
    }
    printf("%s graph: %zu nodes, %d of %zu pairs connected, the same cost for every pair\n", name,
           g->built.nodes.size(), found, g->pairs.size());
    return true;
}

BENCHMARK(BM_OursSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostLarge)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The program's own argument; the library reads its flags from the same list.
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--pairs=", 8) == 0 && std::atoi(argv[i] + 8) > 0)
            g_pairs = std::atoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--benchmark_", 12) != 0)
        {
            printf("unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    bench::Initialize(&argc, argv);
    Build(&g_sample, 24, SAMPLE_NODES / 24, 1234u);
    Build(&g_large, 128, LARGE_NODES / 128, 4321u);
    if (!SameCosts(&g_sample, "sample-sized") || !SameCosts(&g_large, "8,192-node"))
    {
        printf("the searches disagree: no ratio is printed\n");
        return 1;
    }
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\ntime per %d searches, ours / Boost astar_search, over paired repetitions:\n", g_pairs);
    reporter.PrintRatio("Path search, sample-sized graph, ours / Boost", "BM_OursSample", "BM_BoostSample",
                        "<= 1");
    reporter.PrintRatio("Path search, 8,192 nodes, ours / Boost", "BM_OursLarge", "BM_BoostLarge", "<= 1");
    benchmark::Shutdown();
    Uninstall();
    return 0;
}
