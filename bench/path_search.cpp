// The AI's A* path search against Boost Graph's astar_search (linked here only, as the peer), on the
// same 10,000 start/goal pairs over two generated node graphs: one of a sample level's size and one of
// 8,192 nodes (the node limit). Both use the same link lengths and the same estimate (the 2D distance
// to the goal); the path costs must agree before a ratio is printed.
#include "ai/path_search.h"
#include "ai/ai_path.h"
#include "ai/path_placeholder.h"
#include "game/g_local.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr int PAIRS = 10000;
constexpr int SAMPLE_NODES = 576; // 24 x 24
constexpr int LARGE_NODES = 8192; // 128 x 64

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, float>>;
using Vertex = boost::graph_traits<BoostGraph>::vertex_descriptor;

struct Graph
{
    std::vector<pathnode_t> nodes;
    std::vector<std::vector<pathlink_s>> links;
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

unsigned g_seed;
float Next()
{
    g_seed = g_seed * 1664525u + 1013904223u;
    return static_cast<float>((g_seed >> 8) & 0xFFFF) / 65535.0f;
}

// A jittered grid with links to the 8 neighbours (some left out), heights rolling gently, 3D link
// lengths; with a fixed seed.
void Build(Graph* g, int columns, int rows, unsigned seed)
{
    g_seed = seed;
    const int count = columns * rows;
    g->nodes.assign(count, pathnode_t{});
    g->links.assign(count, {});
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            pathnode_t& n = g->nodes[r * columns + c];
            n.constant.type = NODE_PATHNODE;
            n.constant.vOrigin[0] = c * 96.0f + (Next() - 0.5f) * 40.0f;
            n.constant.vOrigin[1] = r * 96.0f + (Next() - 0.5f) * 40.0f;
            n.constant.vOrigin[2] = 24.0f * std::sin(c * 0.3f) + 16.0f * std::cos(r * 0.2f);
            n.constant.wOverlapNode[0] = n.constant.wOverlapNode[1] = -1;
        }
    auto link = [g](int a, int b)
    {
        const float* pa = g->nodes[a].constant.vOrigin;
        const float* pb = g->nodes[b].constant.vOrigin;
        const float dx = pa[0] - pb[0], dy = pa[1] - pb[1], dz = pa[2] - pb[2];
        pathlink_s l = {};
        l.fDist = std::sqrt(dx * dx + dy * dy + dz * dz);
        l.nodeNum = static_cast<uint16_t>(b);
        g->links[a].push_back(l);
        l.nodeNum = static_cast<uint16_t>(a);
        g->links[b].push_back(l);
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const int i = r * columns + c;
            if (c + 1 < columns && Next() > 0.15f)
                link(i, i + 1);
            if (r + 1 < rows && Next() > 0.15f)
                link(i, i + columns);
            if (c + 1 < columns && r + 1 < rows && Next() > 0.6f)
                link(i, i + columns + 1);
            if (c > 0 && r + 1 < rows && Next() > 0.6f)
                link(i, i + columns - 1);
        }
    g->boost = BoostGraph(count);
    for (int i = 0; i < count; ++i)
    {
        pathnode_t& n = g->nodes[i];
        n.constant.Links = g->links[i].data();
        n.constant.totalLinkCount = static_cast<uint16_t>(g->links[i].size());
        n.dynamic.wLinkCount = static_cast<int16_t>(g->links[i].size());
        for (const pathlink_s& l : g->links[i])
            boost::add_edge(i, l.nodeNum, l.fDist, g->boost);
    }
    for (int k = 0; k < PAIRS; ++k)
        g->pairs.emplace_back(static_cast<int>(Next() * (count - 1)), static_cast<int>(Next() * (count - 1)));
    g->pred.resize(count);
    g->dist.resize(count);
    g->rank.resize(count);
    g->color.resize(count);
}

// Ours: the existence search (no path record), which stops when the goal node is popped; the goal
// node's cost is then the path's cost (-1 when there is none).
float OurCost(Graph* g, int from, int to)
{
    pathnode_t* start = &g->nodes[from];
    pathnode_t* goal = &g->nodes[to];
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
        const float* p = g->nodes[v].constant.vOrigin;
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
    h.goal = g->nodes[to].constant.vOrigin;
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
    Path_PlaceholderSetGraph(g->nodes.data(), static_cast<int>(g->nodes.size()), nullptr);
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
    Path_PlaceholderSetGraph(g->nodes.data(), static_cast<int>(g->nodes.size()), nullptr);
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
    printf("%s graph: %zu nodes, %d of %d pairs connected, the same cost for every pair\n", name,
           g->nodes.size(), found, PAIRS);
    return true;
}

BENCHMARK(BM_OursSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostLarge)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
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
    printf("\ntime per 10,000 searches, ours / Boost astar_search, over paired repetitions:\n");
    reporter.PrintRatio("Path search, sample-sized graph, ours / Boost", "BM_OursSample", "BM_BoostSample",
                        "<= 1");
    reporter.PrintRatio("Path search, 8,192 nodes, ours / Boost", "BM_OursLarge", "BM_BoostLarge", "<= 1");
    benchmark::Shutdown();
    Path_PlaceholderSetGraph(nullptr, 0, nullptr);
    return 0;
}
