// Path nodes in level scripts: finding them by key, their read-only fields, occupation, priority and the
// reachability test.
#include "tests/game/g_script_fixture.h"

#include "ai/ai_level.h"
#include "ai/ai_path.h"
#include "ai/ai_scr_fields.h"
#include "ai/ai_turret.h"
#include "ai/path_graph.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "game/g_local.h"
#include "script/scr_stringlist.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"
#include "tools/path_builder.h"

#include <algorithm>

namespace
{
// Gives each test a level of five path nodes in a row along x, with a collision floor under them.
// SetUp points the global world at graph_ and installs map_, so both members must outlive their
// use by the game code; TearDown detaches them. A test compiles script bodies through Load, runs
// the returned handles with RunBody, and reads the outcome from Scr_TestLog, PrintHistory or the
// nodes themselves.
class PathScriptTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        std::vector<PB_Node> nodes(5);
        for (int i = 0; i < 5; ++i)
            nodes[i].origin[0] = 100.0f * i;
        nodes[1].targetname = "door_node";
        nodes[1].spawnflags = 4;
        nodes[1].angle = 30;
        // Two nodes share this name, so getnodearray has more than one result to return and
        // getnode has an ambiguous key to refuse.
        nodes[2].targetname = nodes[3].targetname = "pair";
        nodes[3].type = NODE_COVER_STAND;
        nodes[4].noteworthy = "far";
        // Accepts any two points, so the build needs no collision map; that is installed only
        // further down.
        auto clear = [](const float*, const float*) { return true; };
        // The text callback turns names into script string ids. An empty name becomes 0, which is
        // why node 4's targetname reads as undefined in script.
        PB_Build(
            "test", nodes, clear, clear,
            [](const std::string& text)
            { return text.empty() ? (uint16_t)0 : (uint16_t)SL_GetString(text.c_str(), 0, SV); },
            &graph_);
        gameWorldSp = graph_.world;
        g_path = pathlocal_t();
        // Must agree with the size of the nodes vector above, and is set before the path
        // initialisation runs.
        g_path.actualNodeCount = 5;
        Path_PreSpawnInitPaths();
        // A floor under the nodes: the nearest-node search looks from a point to each candidate.
        map_ = CMB_Build(OneBox(-4096, -4096, -16, 4096, 4096, 0));
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
    }

    void TearDown() override
    {
        // Runs while map_ still owns the installed map, since members are destroyed only after
        // TearDown.
        CM_Shutdown();
        gameWorldSp = GameWorldSp();
        g_path = pathlocal_t();
        GameScriptTest::TearDown();
    }

    // Wraps each body in a function named by its index: bodies[0] becomes f0(), bodies[1] becomes
    // f1(). The handles are used in that same order, so h[i] runs bodies[i].
    std::vector<int> Load(const std::vector<std::string>& bodies)
    {
        std::string text;
        std::vector<std::string> names;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            names.push_back("f" + std::to_string(i));
            text += names.back() + "()\n{\n" + bodies[i] + "}\n";
        }
        return LoadLevel(text, names, [] { GScr_AddFieldsForPathnode(); });
    }

    PB_Graph graph_;
    std::unique_ptr<CMB_Map> map_;
};

TEST_F(PathScriptTest, NodesAreFoundByKeyAndShowTheirFields)
{
    // A free time at the largest int makes node 1 count as occupied, so its record ends in 1,
    // while the untouched node 4 logs 0.
    Path_ConvertIndexToNode(1)->dynamic.iFreeTime = 0x7FFFFFFF;
    const std::vector<int> h = Load({
        "n = getnode(\"door_node\", \"targetname\");\n"
        "record(n, n.targetname, n.type, n.spawnflags, n.origin[0], n.angles[1], isnodeoccupied(n));\n"
        "record(getnodearray(\"pair\", \"targetname\").size, getallnodes().size);\n"
        "record(isdefined(getnode(\"nothing\", \"targetname\")), isdefined(getnode(\"x\", \"nokey\")));\n"
        "m = getnode(\"far\", \"script_noteworthy\");\n"
        "record(m.type, isdefined(m.targetname), isnodeoccupied(m));\n"
        "a = getnodearray(\"pair\", \"targetname\");\n"
        "record(a[0], a[1], a[1].type);\n",
    });
    EXPECT_TRUE(RunBody(&g_entities[0], h[0]).empty()) << PrintHistory();
    // One string per record call, its arguments joined by spaces. The "0 0" entry shows that
    // getnode gives undefined both for an unmatched name and for an unknown key; getnodearray
    // raises an error for the unknown key instead.
    const std::vector<std::string> expected = {
        "ent 1 door_node Path 4 100 30 1", "2 5", "0 0", "Path 0 0", "ent 2 ent 3 Cover Stand",
    };
    EXPECT_EQ(Scr_TestLog(), expected);
}

TEST_F(PathScriptTest, MisusedNodeFunctionsRaiseTheirErrors)
{
    const std::vector<int> h = Load({
        "getnode(\"pair\", \"targetname\");\n",
        "getnodearray(\"x\", \"nokey\");\n",
        "getnode(\"x\", \"origin\");\n",
        "n = getnode(\"door_node\", \"targetname\");\nn.radius = 5;\n",
        "n = getnode(\"door_node\", \"targetname\");\nsetnodepriority(n, 1);\n",
        "isnodeoccupied();\n",
        "setnodepriority(getallnodes()[0]);\n",
        "isnodeoccupied(level);\n",
    });
    // Paired by index with the bodies above, so a new case needs an entry at the same place in
    // both lists.
    const std::vector<std::string> expected = {
        "getnode used with more than one node",
        "key 'nokey' does not internally belong to nodes",
        "key is not internally a string",
        "pathnode property 'radius' is read-only",
        "Cannot enable disable priority for this node type. Priority can only be set for :",
        "illegal call to isnodeoccupied()",
        "Illegal call to setnodepriority",
        "not a pathnode",
    };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const std::vector<std::string> errors = RunBody(&g_entities[0], h[i]);
        ASSERT_FALSE(errors.empty()) << i;
        EXPECT_NE(PrintHistory().find(expected[i]), std::string::npos) << i << ": " << PrintHistory();
    }
    // The refused priority left the flag as it was.
    EXPECT_EQ(Path_ConvertIndexToNode(1)->constant.spawnflags, 4);
}

TEST_F(PathScriptTest, PriorityIsSetOnCoverNodesAndFindPathAnswersWithoutAPath)
{
    // a[1] is node 3, the cover node of the pair; a plain path node such as door_node would be
    // refused.
    const std::vector<int> h = Load({
        "a = getnodearray(\"pair\", \"targetname\");\nsetnodepriority(a[1], 1);\n",
        "a = getnodearray(\"pair\", \"targetname\");\nsetnodepriority(a[1], 0);\n",
        "record(findpath((0, 0, 0), (400, 0, 0)), findpath((0, 0, 0), (3000, 0, 0)));\n",
    });
    RunBody(&g_entities[0], h[0]);
    // Priority is kept as bit 64 of spawnflags, and the mask leaves the node's other flags out of
    // the check.
    EXPECT_EQ(Path_ConvertIndexToNode(3)->constant.spawnflags & 64, 64);
    RunBody(&g_entities[0], h[1]);
    EXPECT_EQ(Path_ConvertIndexToNode(3)->constant.spawnflags & 64, 0);
    // The first query runs from node 0 to node 4 at x = 400. The second ends 2600 units past the
    // last node, though still above the floor.
    EXPECT_TRUE(RunBody(&g_entities[0], h[2]).empty()) << PrintHistory();
    // Along the chain of nodes there is a way; no node lies near the far point.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1 0"});
}
TEST_F(PathScriptTest, ATurretNodeCoversItsTurretsYawArcOrTheArcAhead)
{
    // The first two bodies set and clear the turret; the other five are error cases, run by the
    // loop at the end.
    const std::vector<int> h = Load({
        "setturretnode(getnode(\"far\", \"script_noteworthy\"), self);\n",
        "unsetturretnode(getnode(\"far\", \"script_noteworthy\"));\n",
        "setturretnode(getnode(\"far\", \"script_noteworthy\"));\n",
        "setturretnode(getnode(\"door_node\", \"targetname\"), self);\n",
        "setturretnode(getnode(\"far\", \"script_noteworthy\"), self);\n",
        "unsetturretnode();\n",
        "unsetturretnode(getnode(\"door_node\", \"targetname\"));\n",
    });
    gentity_s* gun = Spawn("misc_turret");
    static TurretInfo info;
    // The object is static and keeps its contents between runs, so it is cleared before the arc is
    // filled in.
    info = {};
    info.inuse = true;
    info.arcmin[1] = -30.0f;
    info.arcmax[1] = 50.0f;
    gun->pTurretInfo = &info;
    gentity_s* plain = Spawn("script_origin");
    pathnode_t* node = Path_ConvertIndexToNode(4);
    // Only node 4 becomes a turret node; door_node keeps its type and serves the wrong-type cases.
    node->constant.type = NODE_TURRET;
    float lo, hi;
    // With no turret set, the arc is 45 degrees to each side of yaw 0: -45 wraps to 315. The low
    // end can thus be the larger number when the arc crosses 0.
    TurretNode_GetAngles(node, &lo, &hi);
    EXPECT_EQ(lo, 315.0f);
    EXPECT_EQ(hi, 45.0f);

    // The entity given to RunBody is self in the script, so here the gun is the turret being
    // assigned.
    EXPECT_TRUE(RunBody(gun, h[0]).empty()) << PrintHistory();
    EXPECT_EQ(node->dynamic.turretEntNumber, gun->s.number);
    TurretNode_GetAngles(node, &lo, &hi);
    // The turret's arcmin of -30 replaces the default arc and wraps to 330.
    EXPECT_NEAR(lo, 330.0f, 0.01f); // brought into [0, 360) at the angles' 16-bit step
    EXPECT_NEAR(hi, 50.0f, 0.01f);
    EXPECT_TRUE(RunBody(&g_entities[0], h[1]).empty()) << PrintHistory();
    // The node refers to its turret by entity number, and -1 stands for none.
    EXPECT_EQ(node->dynamic.turretEntNumber, -1);

    const std::vector<std::string> expected = {
        "Wrong number of arguments to setturretnode", "Can only set arc angle for node_turret",
        "Entity is not a turret", " USAGE : Must have a node_turret as a parameter.",
        "Can only do this call for node_turret"};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Without this, text left by an earlier case could satisfy the search below.
        ClearPrintHistory();
        // Case 2 runs h[4], the same script as h[0], and fails only because self is now the plain
        // entity without turret info.
        EXPECT_FALSE(RunBody(i == 2 ? plain : gun, h[i + 2]).empty()) << i;
        EXPECT_NE(PrintHistory().find(expected[i]), std::string::npos) << i << ": " << PrintHistory();
    }
    gun->pTurretInfo = nullptr;
}

} // namespace
