// Small path-node graphs for the path tests: nodes at given points joined by links of their 3D length,
// installed as the level's nodes, and a floor to walk on for the prediction traces.
#pragma once

#include "ai/actor_local.h"
#include "ai/ai_path.h"
#include "ai/path.h"
#include "ai/path_search.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "support/static_pools.h"
#include "tests/collision/cm_fixture.h"
#include "tests/game/g_script_fixture.h"
#include "tools/cm_builder.h"

#include <cmath>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

// Makes the array the level's nodes, all of them spawned; visBits, when given, are its visibility bits.
inline void SetGraph(pathnode_t* nodes, int nodeCount, const uint8_t* visBits)
{
    gameWorldCurrent->path.nodes = nodes;
    gameWorldCurrent->path.nodeCount = static_cast<unsigned int>(nodeCount);
    gameWorldCurrent->path.pathVis = const_cast<uint8_t*>(visBits);
    gameWorldCurrent->path.visBytes = visBits ? (nodeCount * nodeCount * 2 + 7) / 8 : 0;
    gameWorldCurrent->path.basenodes = nullptr;
    gameWorldCurrent->path.nodeTree = nullptr;
    gameWorldCurrent->path.nodeTreeCount = 0;
    g_path.actualNodeCount = static_cast<unsigned int>(nodeCount);
}

struct PathTestGraph
{
    std::vector<pathnode_t> nodes;
    std::deque<std::vector<pathlink_s>> links; // stable storage for each node's links
    std::vector<pathbasenode_t> base;
    std::vector<uint16_t> leaf;
    pathnode_tree_t tree{};

    // The level's path data points into the graph while it is installed; a test's graph dies with the
    // test, so the level is left with no graph rather than one in freed memory.
    ~PathTestGraph()
    {
        if (!gameWorldCurrent)
            return;
        PathData& path = gameWorldCurrent->path;
        if (!nodes.empty() && path.nodes == nodes.data())
            SetGraph(nullptr, 0, nullptr);
        if (path.nodeTree == &tree)
        {
            path.basenodes = nullptr;
            path.nodeTree = nullptr;
            path.nodeTreeCount = 0;
        }
    }

    int Add(float x, float y, float z = 0.0f, nodeType type = NODE_PATHNODE)
    {
        pathnode_t n = {};
        n.constant.type = type;
        n.constant.vOrigin[0] = x;
        n.constant.vOrigin[1] = y;
        n.constant.vOrigin[2] = z;
        n.constant.wOverlapNode[0] = -1;
        n.constant.wOverlapNode[1] = -1;
        n.dynamic.turretEntNumber = -1;
        nodes.push_back(n);
        links.emplace_back();
        return static_cast<int>(nodes.size()) - 1;
    }

    static float Dist(const pathnode_t& a, const pathnode_t& b)
    {
        const float dx = a.constant.vOrigin[0] - b.constant.vOrigin[0];
        const float dy = a.constant.vOrigin[1] - b.constant.vOrigin[1];
        const float dz = a.constant.vOrigin[2] - b.constant.vOrigin[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    // A one-way link; dist < 0 takes the 3D distance.
    pathlink_s& LinkOneWay(int from, int to, float dist = -1.0f)
    {
        pathlink_s l = {};
        l.nodeNum = static_cast<uint16_t>(to);
        l.fDist = dist >= 0.0f ? dist : Dist(nodes[from], nodes[to]);
        links[from].push_back(l);
        return links[from].back();
    }

    void Link(int a, int b, float dist = -1.0f)
    {
        LinkOneWay(a, b, dist);
        LinkOneWay(b, a, dist);
    }

    void Chain(std::initializer_list<int> seq)
    {
        const int* p = seq.begin();
        for (size_t i = 1; i < seq.size(); ++i)
            Link(p[i - 1], p[i]);
    }

    // Points every node at its links and makes the array the level's nodes.
    void Install(const uint8_t* vis = nullptr)
    {
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            nodes[i].constant.Links = links[i].empty() ? nullptr : links[i].data();
            nodes[i].constant.totalLinkCount = static_cast<uint16_t>(links[i].size());
            nodes[i].dynamic.wLinkCount = static_cast<int16_t>(links[i].size());
        }
        SetGraph(nodes.data(), static_cast<int>(nodes.size()), vis);
    }

    // As Install, and the nodes can be found by place: the nearest-node searches walk the level's node tree
    // over the base nodes, here one leaf that holds them all.
    void InstallSearchable(const uint8_t* vis = nullptr)
    {
        Install(vis);
        base.assign(nodes.size(), pathbasenode_t{});
        leaf.clear();
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            for (int k = 0; k < 3; ++k)
                base[i].vOrigin[k] = nodes[i].constant.vOrigin[k];
            base[i].type =
                (1u << nodes[i].constant.type) | ((nodes[i].constant.spawnflags & 1) ? 0x100000u : 0u);
            leaf.push_back(static_cast<uint16_t>(i));
        }
        tree = {};
        tree.axis = -1;
        tree.u.s.nodeCount = static_cast<int>(leaf.size());
        tree.u.s.nodes = leaf.data();
        gameWorldCurrent->path.basenodes = base.data();
        gameWorldCurrent->path.nodeTree = &tree;
        gameWorldCurrent->path.nodeTreeCount = 1;
    }

    pathnode_t* N(int i) { return &nodes[i]; }
};

// The node sequence of a path from the goal end: -1 for a point that is not a node.
inline std::vector<int> PathNodes(const path_t& path)
{
    std::vector<int> out;
    for (int i = 0; i < path.wPathLen; ++i)
        out.push_back(path.pts[i].iNodeNum);
    return out;
}

// A level with a flat floor at z = 0 and the game's dvars.
class PathSearchTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        G_RegisterDvars();
        InstallWorld(World());
        Path_Begin(&path_);
    }

    // The floor the prediction traces walk on; fixtures add their obstacles.
    virtual CMB_Description World() { return OneBox(-4096, -4096, -16, 4096, 4096, 0); }

    void TearDown() override
    {
        SetGraph(nullptr, 0, nullptr);
        CM_Shutdown();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
        // Each test reserves a hunk of its own; give the memory back.
        StaticPools_ResetPhysicalMemory();
    }

    void InstallWorld(const CMB_Description& d)
    {
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
    }

    std::unique_ptr<CMB_Map> map_;
    PathTestGraph g_;
    path_t path_;
};
