// A level with a path-node graph: a floor (and, when a test asks, walls) as the clip world, the server's
// entity table located, and a graph built by the path-data builder from nodes the test places, as the
// level's path data with every node spawned.
#pragma once

#include "tests/collision/cm_fixture.h"
#include "tests/script/scr_vm_fixture.h"

#include "ai/ai_level.h"
#include "ai/ai_path.h"
#include "collision/sv_world.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "server/sv_world_data.h"
#include "tools/path_builder.h"

#include <cstddef>
#include <cstring>
#include <vector>

class PathGraphTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        G_RegisterDvars();
        LoadWorld({});
    }

    void TearDown() override
    {
        gameWorldSp = GameWorldSp();
        g_path = pathlocal_t();
        CollisionTest::TearDown();
    }

    // The floor from -2048 to 2048 (top at z 0) and the given solid boxes (x0 y0 z0 x1 y1 z1 each).
    void LoadWorld(const std::vector<std::vector<float>>& boxes)
    {
        CMB_Description d = OneBox(-2048, -2048, -16, 2048, 2048, 0);
        for (const std::vector<float>& b : boxes)
            CMB_AddBox(&d, &b[0], &b[3]);
        Load(d);
        CM_LinkWorld();
        std::memset(static_cast<void*>(g_entities), 0, sizeof(g_entities));
        std::memset(static_cast<void*>(sv.svEntities), 0, sizeof(sv.svEntities));
        level = {};
        level.gentities = g_entities;
        level.num_entities = 64;
        EntHandle::Init();
        // The registration records are shared by both kinds of ring: a sentient ring left over from a test
        // before would name records the line above freed.
        SentientHandle::Init();
        SV_LocateGameData(g_entities, MAX_GENTITIES, sizeof(gentity_s), &g_clients[0].ps, sizeof(gclient_s),
                          nullptr, 0);
        SV_LocateGameEntityParts(offsetof(gentity_s, s), offsetof(gentity_s, r));
        SV_LocateGameClients(offsetof(gentity_s, client));
    }

  public:
    static PB_Node Node(float x, float y, float z = 0.0f, nodeType type = NODE_PATHNODE,
                        uint16_t spawnflags = 0)
    {
        PB_Node n;
        n.type = type;
        n.origin[0] = x;
        n.origin[1] = y;
        n.origin[2] = z;
        n.spawnflags = spawnflags;
        return n;
    }

  protected:
    // Builds the graph (links and sight through the clip world) and makes it the level's, every node
    // spawned and its run-time state as the level start leaves it.
    void UseGraph(const std::vector<PB_Node>& nodes, bool throughWorld = true)
    {
        nodes_ = nodes;
        auto clear = [&](const float* a, const float* b)
        {
            if (!throughWorld)
                return true;
            const float mins[3] = {-15, -15, 18};
            const float maxs[3] = {15, 15, 72};
            return !CM_BoxSightTrace(0, a, b, mins, maxs, 0, 0x820011);
        };
        auto sight = [&](const float* a, const float* b)
        {
            const float zero[3] = {};
            return !throughWorld || !CM_BoxSightTrace(0, a, b, zero, zero, 0, 0x820011);
        };
        graph_ = PB_Graph();
        PB_Build(
            "test", nodes_, clear, sight, [](const std::string&) { return (uint16_t)0; }, &graph_);
        ASSERT_EQ(Path_CheckPathData(&graph_.world.path), nullptr);
        gameWorldSp = graph_.world;
        gameWorldCurrent = &gameWorldSp;
        // As a level start does, which also forgets the nodes a level before refused.
        Path_Init(0);
        g_path.actualNodeCount = (unsigned int)nodes_.size();
        Path_PreSpawnInitPaths();
        Path_InitPaths();
    }

    static pathnode_t* N(int index) { return Path_ConvertIndexToNode(index); }

    // Whether every node's first wLinkCount links are exactly its links with no disconnection.
    static bool LinkCountsHold()
    {
        for (int i = 0; i < Path_NodeCount(); ++i)
        {
            const pathnode_t* n = N(i);
            for (int k = 0; k < n->constant.totalLinkCount; ++k)
                if ((k < n->dynamic.wLinkCount) != (n->constant.Links[k].disconnectCount == 0))
                    return false;
        }
        return true;
    }

    static const pathlink_s* LinkTo(const pathnode_t* from, int to)
    {
        for (int k = 0; k < from->constant.totalLinkCount; ++k)
            if (from->constant.Links[k].nodeNum == to)
                return &from->constant.Links[k];
        return nullptr;
    }

    std::vector<PB_Node> nodes_;
    PB_Graph graph_;
};
