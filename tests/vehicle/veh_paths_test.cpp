// Vehicle paths: nodes spawned from map blocks, their links and the values they take from their
// neighbours, the table's limit, positions walked along the paths with their look-ahead and switch
// nodes, and the node builtins and fields in level scripts.
#include "tests/game/g_script_fixture.h"

#include "game/g_spawn.h"
#include "game/g_spawn_vars.h"
#include "script/scr_error.h"
#include "script/scr_fields.h"
#include "script/scr_stringlist.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_scr_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using V3 = std::array<float, 3>;
// The character the expected error texts begin with, ahead of the readable message.
const std::string kPlain = "\x15";

// A tolerance of 0 asks for exact equality, which the tests use for values that must be taken over
// or left alone without arithmetic.
void ExpectVec(const float* got, const V3& want, float tol = 1e-3f)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

// A map block of the node class with its keys.
std::string Block(const std::string& keys, bool rotate = false)
{
    // The classname decides which spawn function the block reaches. The keys go in as they are, so
    // callers supply their own quotes.
    return std::string("{ \"classname\" \"") + (rotate ? "info_vehicle_node_rotate" : "info_vehicle_node") +
           "\" " + keys + " }\n";
}

// A plain node: name, target ("" for none), origin and further keys.
std::string Node(const char* name, const char* target, const char* origin, const std::string& more = "")
{
    std::string keys = std::string("\"targetname\" \"") + name + "\" \"origin\" \"" + origin + "\" ";
    // An empty target leaves the key out altogether, so the node reads as having none.
    if (*target)
        keys += std::string("\"target\" \"") + target + "\" ";
    return Block(keys + more);
}

// Gives each test an empty node table, one path position and a way to fill the table from map
// text. Nodes have to be spawned and linked before a position is set up on them.
class VehPathTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        G_InitVehiclePaths();
        // Initialised even for tests that do not walk a path, since TearDown frees it in any case.
        G_VehInitPathPos(&pos_);
    }

    void TearDown() override
    {
        // The position goes before the table it walks on, and both before the script system of the
        // base fixture, the reverse of the set-up.
        G_VehFreePathPos(&pos_);
        G_FreeVehiclePaths();
        GameScriptTest::TearDown();
    }

    // Reads the blocks as the level load does, each through its class's spawn, then links the nodes.
    void SpawnNodes(const std::string& blocks, bool link = true)
    {
        // Kept in a member because the parse point is a pointer into this text and must stay valid
        // for the whole loop.
        text_ = blocks;
        g_entityBeginParsePoint = text_.c_str();
        // Each call reads one block into level.spawnVar, which G_CallSpawn then takes its keys
        // from; the loop ends when no block is left.
        while (G_ParseSpawnVars(&level.spawnVar))
            G_CallSpawn();
        g_entityBeginParsePoint = nullptr;
        // Without linking, nodes keep the values just as their keys gave them, before missing ones
        // are filled in.
        if (link)
            G_SetupVehiclePaths();
    }

    // Gives the lowest index among namesakes. A name that is no string yet is looked up as 0, for
    // which the result is -1.
    static int Index(const char* name)
    {
        return VP_GetNodeIndex(static_cast<unsigned short>(SL_FindString(name, SV)), nullptr);
    }

    // An unknown name fails the test but returns an empty node, so the checks that follow do not
    // read through a null pointer.
    static const vehicle_node_t& N(const char* name)
    {
        const vehicle_node_t* node = VP_GetNode(Index(name));
        EXPECT_NE(node, nullptr) << name;
        static const vehicle_node_t none{};
        return node ? *node : none;
    }

    // Updates the position until the path ends; the number of updates, at most limit.
    int WalkToEnd(int limit = 10000)
    {
        // The limit keeps a position that does not reach an end from hanging the test; a result
        // equal to the limit means it did not.
        int updates = 0;
        while (!pos_.endOfPath && updates < limit)
        {
            G_VehUpdatePathPos(&pos_, -1);
            ++updates;
        }
        return updates;
    }

    vehicle_pathpos_t pos_;
    std::string text_;
};

TEST_F(VehPathTest, MissingSpeedsAndOrientationsAreBlendedByDistanceFromTheNodesThatHaveThem)
{
    SpawnNodes(Node("a", "b", "0 0 0", "\"speed\" \"10\" \"lookahead\" \"2\"") + Node("b", "c", "100 0 0") +
               Node("c", "", "100 300 0", "\"speed\" \"30\"") +
               // Three rotate nodes: the middle one takes the shorter way from 350 to 30.
               Block("\"targetname\" \"r1\" \"target\" \"r2\" \"origin\" \"0 1000 0\" \"angles\" \"0 350 0\" "
                     "\"speed\" \"5\" \"lookahead\" \"1\"",
                     true) +
               Block("\"targetname\" \"r2\" \"target\" \"r3\" \"origin\" \"200 1000 0\"", true) +
               Block("\"targetname\" \"r3\" \"origin\" \"400 1000 0\" \"angles\" \"0 30 0\"", true) +
               // "y" comes before the node behind it, whose look-ahead of 0 is its own and no one else's.
               Node("y", "z", "0 2000 0") +
               Node("x", "y", "0 1900 0", "\"speed\" \"10\" \"lookahead\" \"0\"") +
               Node("z", "", "0 2100 0", "\"lookahead\" \"2\""));
    const vehicle_node_t& a = N("a");
    const vehicle_node_t& b = N("b");
    const vehicle_node_t& c = N("c");
    EXPECT_FLOAT_EQ(a.speed, 176.0f);
    // b lies 100 along the 400 units from a to c, so it takes a quarter of the difference: 176 +
    // 0.25 * 352 = 264.
    EXPECT_FLOAT_EQ(b.speed, 176.0f + 100.0f / 400.0f * (528.0f - 176.0f));
    EXPECT_FLOAT_EQ(c.speed, 528.0f);
    EXPECT_FLOAT_EQ(b.lookAhead, 2.0f) << "only the node behind has one";
    EXPECT_FLOAT_EQ(c.lookAhead, 2.0f);
    EXPECT_EQ(a.nextIdx, b.index);
    EXPECT_EQ(b.nextIdx, c.index);
    EXPECT_EQ(c.nextIdx, -1);
    EXPECT_EQ(a.prevIdx, -1);
    EXPECT_EQ(c.prevIdx, b.index);
    EXPECT_FLOAT_EQ(b.length, 300.0f);
    // Direction and length describe the segment to the next node; c has none, so both are zero
    // there.
    ExpectVec(b.dir, {0, 1, 0});
    ExpectVec(b.angles, {0, 90, 0}); // a plain node faces its next one
    ExpectVec(c.dir, {0, 0, 0});
    EXPECT_FLOAT_EQ(c.length, 0.0f);

    ExpectVec(N("r1").angles, {0, -10, 0}); // normalised to -180..180
    // r2 stands half-way between -10 and 30, which gives 10. Blending the raw 350 and 30 would
    // give 190, facing the wrong way.
    ExpectVec(N("r2").angles, {0, 10, 0});
    ExpectVec(N("r3").angles, {0, 30, 0});
    EXPECT_EQ(N("r2").rotated, 1);
    // With no node ahead to blend with, r3 takes the 5 mph from behind it, 88 inches a second.
    EXPECT_FLOAT_EQ(N("r3").speed, 88.0f);

    // y takes the 2 from z ahead and not a blend with x's 0 behind it. x itself ends up unlinked
    // with a look-ahead of 1, although it names y as its target.
    EXPECT_FLOAT_EQ(N("y").lookAhead, 2.0f);
    EXPECT_EQ(N("x").nextIdx, -1);
    EXPECT_FLOAT_EQ(N("x").lookAhead, 1.0f);
    EXPECT_EQ(N("y").nextIdx, N("z").index);
}

TEST_F(VehPathTest, AChainWithoutSpeedsIsCutAfterItsFirstNodeAndEveryNodeMovesAtOne)
{
    // No node has a speed or look-ahead to pass on, so there is nothing to blend from and all
    // three fall back to 1.
    SpawnNodes(Node("a", "b", "0 0 0") + Node("b", "c", "100 0 0") + Node("c", "", "200 0 0"));
    EXPECT_EQ(N("a").nextIdx, -1);
    EXPECT_FLOAT_EQ(N("a").length, 100.0f) << "the cut node keeps its length";
    EXPECT_EQ(N("b").nextIdx, N("c").index);
    // Only the forward link is cut: b still knows a as the node behind it.
    EXPECT_EQ(N("b").prevIdx, N("a").index);
    for (const char* name : {"a", "b", "c"})
    {
        EXPECT_FLOAT_EQ(N(name).speed, 1.0f) << name;
        EXPECT_FLOAT_EQ(N(name).lookAhead, 1.0f) << name;
    }
}

TEST_F(VehPathTest, LinksGoToTheLowerOfTwoNamesakesAndNeverToNothingOrToItself)
{
    const std::string go = "\"speed\" \"10\" \"lookahead\" \"1\"";
    // Nodes take table indices in the order of their blocks: lost 0, the twins 1 and 2, to_twin 3,
    // self 4. The numbers below rely on that order.
    SpawnNodes(Node("lost", "nowhere", "0 0 0", go) + Node("twin", "", "100 0 0", go) +
               Node("twin", "", "200 0 0", go) + Node("to_twin", "twin", "300 0 0", go) +
               Node("self", "self", "400 0 0", go));
    EXPECT_EQ(N("lost").nextIdx, -1);
    EXPECT_EQ(N("self").nextIdx, -1);
    EXPECT_EQ(N("self").prevIdx, -1);
    EXPECT_EQ(N("to_twin").nextIdx, 1);
    EXPECT_EQ(VP_GetNode(1)->prevIdx, 3);
    EXPECT_EQ(VP_GetNode(2)->prevIdx, 3) << "each namesake has the node naming it behind";

    const unsigned short twin = static_cast<unsigned short>(SL_FindString("twin", SV));
    const float second[3] = {200, 0, 0};
    const float elsewhere[3] = {200, 0, 1};
    EXPECT_EQ(VP_GetNodeIndex(twin, nullptr), 1);
    // An origin picks among namesakes and has to match; one unit off in z is enough to find
    // nothing.
    EXPECT_EQ(VP_GetNodeIndex(twin, second), 2);
    EXPECT_EQ(VP_GetNodeIndex(twin, elsewhere), -1);
    EXPECT_EQ(VP_GetNodeIndex(0, nullptr), -1);
}

TEST_F(VehPathTest, KeysReadInAnyCaseWithMissingNumbersZeroAndSpeedsInMilesPerHour)
{
    // Left unlinked, because linking would replace the missing look-ahead that is checked below.
    // The origin has only two numbers, and its third component reads as 0.
    SpawnNodes(Block("\"TargetName\" \"n\" \"ORIGIN\" \"1.5 -2\" \"Angles\" \"x\" \"speed\" \"0.5\" "
                     "\"script_linkname\" \"link\" \"script_noteworthy\" \"note\""),
               false);
    const vehicle_node_t& n = N("n");
    ExpectVec(n.origin, {1.5f, -2, 0}, 0);
    ExpectVec(n.angles, {0, 0, 0}, 0); // given, though it reads as no number
    EXPECT_FLOAT_EQ(n.speed, 8.8f);
    // -1 marks a look-ahead that was not given, which keeps it apart from a given 0.
    EXPECT_FLOAT_EQ(n.lookAhead, -1.0f);
    EXPECT_STREQ(SL_ConvertToString(n.script_linkname, SV), "link");
    EXPECT_STREQ(SL_ConvertToString(n.script_noteworthy, SV), "note");
    EXPECT_EQ(n.rotated, 0);
}

TEST_F(VehPathTest, ANodeWithoutANameAndTheNodePastTheTableAreDropErrors)
{
    EXPECT_COM_ERROR(ERR_DROP,
                     kPlain + "Vehicle path node( 1.000000, 2.500000, -3.000000 ) found with no name\n",
                     SpawnNodes(Block("\"origin\" \"1 2.5 -3\" \"target\" \"x\""), false));

    // Empties the table, so that the loop's nodes fill it exactly to the limit.
    G_FreeVehiclePaths();
    std::string blocks;
    // One shared name will do, as the nodes are only counted and not linked.
    for (int i = 0; i < VEH_MAX_NODES; ++i)
        blocks += Block("\"targetname\" \"n\"");
    SpawnNodes(blocks, false);
    EXPECT_EQ(VP_GetNodeCount(), VEH_MAX_NODES);
    EXPECT_COM_ERROR(ERR_DROP, kPlain + "Hit max vehicle path node count [2750]\n",
                     SpawnNodes(Block("\"targetname\" \"n\""), false));
    // The refused node must not have raised the count past the table's size.
    EXPECT_EQ(VP_GetNodeCount(), VEH_MAX_NODES);
}

TEST_F(VehPathTest, APositionMovesAtThePathsSpeedTowardsItsLookAheadPointAndStopsAtTheEnd)
{
    SpawnNodes(Node("a", "b", "0 0 0", "\"speed\" \"10\" \"lookahead\" \"0.5\"") +
               Node("b", "c", "500 0 0", "\"speed\" \"20\"") +
               Node("c", "", "500 500 0", "\"lookahead\" \"10\""));
    G_VehSetUpPathPos(&pos_, static_cast<int16_t>(Index("a")));
    EXPECT_FLOAT_EQ(pos_.speed, 176.0f);

    // The look point lies 0.5 s of travel ahead; the step is 0.066 s of it.
    EXPECT_EQ(G_VehUpdatePathPos(&pos_, static_cast<int16_t>(Index("a"))), 1) << "the node it stands on";
    ExpectVec(pos_.lookPos, {88, 0, 0});
    ExpectVec(pos_.origin, {0.066f * 176.0f, 0, 0});
    EXPECT_EQ(pos_.nodeIdx, Index("a"));
    EXPECT_NEAR(pos_.frac, 0.066f * 176.0f / 500.0f, 1e-6f);
    // The speed is blended along the segment by the fraction travelled: 11.616 / 500 is 0.023232,
    // so 176 has grown to about 180.1 on the way to 352.
    EXPECT_NEAR(pos_.speed, 176.0f + pos_.frac * 176.0f, 1e-3f);
    ExpectVec(pos_.angles, {0, 0, 0});

    // On the last segment the look-ahead runs past the end and rests on the last node.
    int passedB = 0;
    // Watches for b on each update until the position moves onto the next segment; the sum of 1
    // shows that passing a node is told in a single update.
    while (pos_.nodeIdx == Index("a"))
        passedB += G_VehUpdatePathPos(&pos_, static_cast<int16_t>(Index("b")));
    EXPECT_EQ(passedB, 1);
    EXPECT_EQ(pos_.nodeIdx, Index("b"));
    // b's look-ahead is blended half-way between 0.5 and 10, to 5.25 seconds. At about 352 inches
    // a second that reaches far beyond the 500 units left.
    ExpectVec(pos_.lookPos, {500, 500, 0});

    EXPECT_LT(WalkToEnd(), 10000);
    EXPECT_EQ(pos_.nodeIdx, Index("c"));
    EXPECT_EQ(pos_.endOfPath, 1);
    // The walk may stop up to one step short of the node, 0.066 * 352 = 23.232 units.
    ExpectVec(pos_.origin, {500, 500, 0}, 0.066f * 352.0f);
    const V3 last = {pos_.origin[0], pos_.origin[1], pos_.origin[2]};
    // Once the path has ended, even the node it ended on is no longer reported.
    EXPECT_EQ(G_VehUpdatePathPos(&pos_, static_cast<int16_t>(Index("c"))), 0);
    ExpectVec(pos_.origin, last, 0); // an ended position stays
}

TEST_F(VehPathTest, RotateNodesSteerThePositionInAndOutAlongTheirSegments)
{
    SpawnNodes(
        Node("a", "r", "0 0 0", "\"speed\" \"10\" \"lookahead\" \"1\"") +
        Block("\"targetname\" \"r\" \"target\" \"b\" \"origin\" \"1000 0 0\" \"angles\" \"0 90 0\"", true) +
        Node("b", "", "2000 0 0"));
    G_VehSetUpPathPos(&pos_, static_cast<int16_t>(Index("a")));
    EXPECT_FLOAT_EQ(pos_.slide, 0.0f);
    for (int i = 0; i < 50; ++i)
        G_VehUpdatePathPos(&pos_, -1);
    // Into the rotate node: its yaw blended in by the fraction travelled.
    ASSERT_EQ(pos_.nodeIdx, Index("a"));
    EXPECT_FLOAT_EQ(pos_.slide, pos_.frac);
    EXPECT_NEAR(pos_.angles[1], 90.0f * pos_.frac, 1e-3f);
    while (pos_.nodeIdx == Index("a"))
        G_VehUpdatePathPos(&pos_, -1);
    for (int i = 0; i < 50; ++i)
        G_VehUpdatePathPos(&pos_, -1);
    ASSERT_EQ(pos_.nodeIdx, Index("r"));
    // Beyond the rotate node the blend runs the other way, from its full yaw back to the direction
    // of the path.
    EXPECT_FLOAT_EQ(pos_.slide, 1.0f - pos_.frac);
    EXPECT_NEAR(pos_.angles[1], 90.0f * (1.0f - pos_.frac), 1e-3f);
}

// Each loop is a way for a walk along the links to go on without end or divide by nothing: no
// values to find, a look-ahead longer than the loop, and segments without length.
TEST_F(VehPathTest, LoopsAreWalkedWithinAsManyStepsAsNodes)
{
    struct Case
    {
        const char* what;
        std::string keys; // of every node of the loop
        const char* origins[3];
    } cases[] = {
        {"no values anywhere", "", {"0 0 0", "300 0 0", "300 300 0"}},
        {"a look-ahead many times round",
         "\"speed\" \"60\" \"lookahead\" \"1000\"",
         {"0 0 0", "300 0 0", "300 300 0"}},
        {"every node in one place", "\"speed\" \"10\" \"lookahead\" \"1\"", {"0 0 0", "0 0 0", "0 0 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The nodes of the case before would otherwise still be in the table, under the same
        // names.
        G_FreeVehiclePaths();
        SpawnNodes(Node("a", "b", c.origins[0], c.keys) + Node("b", "c", c.origins[1], c.keys) +
                   Node("c", "a", c.origins[2], c.keys));
        EXPECT_EQ(N("a").prevIdx, N("c").index);
        G_VehSetUpPathPos(&pos_, static_cast<int16_t>(Index("b")));
        for (int i = 0; i < 200; ++i)
            G_VehUpdatePathPos(&pos_, -1);
        EXPECT_NE(VP_GetNode(pos_.nodeIdx), nullptr);
        // A division by a segment's zero length would show up here as an infinity or a NaN.
        for (float v : pos_.origin)
            EXPECT_TRUE(std::isfinite(v));
    }
    // Without values the loop is cut after its first node, as a chain is.
    G_FreeVehiclePaths();
    SpawnNodes(Node("a", "b", "0 0 0") + Node("b", "c", "300 0 0") + Node("c", "a", "300 300 0"));
    EXPECT_EQ(N("a").nextIdx, -1);
    EXPECT_EQ(N("c").nextIdx, N("a").index);
}

TEST_F(VehPathTest, ASwitchNodeRedirectsItsPositionOnlyWhileThatPositionIsUpdated)
{
    // A fork "f": on to "left" by the map, to "right" by the switch. A namesake of the fork comes first in
    // the table and must stay as it is.
    const std::string go = "\"speed\" \"30\" \"lookahead\" \"1\"";
    // In the table the namesake is 0, the fork 1, left 2 and right 3. The fork is therefore
    // addressed by index, since a lookup by name would find the namesake.
    SpawnNodes(Node("f", "", "-5000 0 0", go) + Node("f", "left", "0 0 0", go) +
               Node("left", "", "0 1000 0", go) + Node("right", "", "0 -1000 0", go));
    const int16_t fork = 1;
    ASSERT_EQ(VP_GetNode(fork)->nextIdx, Index("left"));
    // A copy from before any switch, to compare with at the end of each case.
    const vehicle_node_t namesake = *VP_GetNode(0);

    struct Case
    {
        const char* what;
        bool switched;
        const char* end;
    } cases[] = {{"as the map leads", false, "left"}, {"switched", true, "right"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        G_VehSetUpPathPos(&pos_, fork);
        if (c.switched)
            G_VehSetSwitchNode(&pos_, fork, static_cast<int16_t>(Index("right")));
        // A second position from the same fork without a switch, updated in turn with the first,
        // so that a redirection left in the shared table would lead it astray.
        vehicle_pathpos_t other;
        G_VehSetUpPathPos(&other, fork);
        int updates = 0;
        while (!pos_.endOfPath && updates++ < 10000)
        {
            G_VehUpdatePathPos(&pos_, -1);
            G_VehUpdatePathPos(&other, -1);
            // Checked between updates: the switch may act only inside the call for its own
            // position, and the map's link must be back when that call returns.
            ASSERT_EQ(VP_GetNode(fork)->nextIdx, Index("left"));
            ASSERT_FLOAT_EQ(VP_GetNode(fork)->length, 1000.0f);
        }
        EXPECT_EQ(pos_.nodeIdx, Index(c.end));
        // A step at 30 mph is 528 * 0.066 = 34.848 units, so 40 allows for stopping one step
        // short.
        EXPECT_NEAR(pos_.origin[1], c.switched ? -1000.0f : 1000.0f, 40.0f);
        WalkToEnd();
        while (!other.endOfPath)
            G_VehUpdatePathPos(&other, -1);
        EXPECT_EQ(other.nodeIdx, Index("left")) << "another position on the same path is not redirected";
        EXPECT_EQ(VP_GetNode(0)->nextIdx, namesake.nextIdx);
        ExpectVec(VP_GetNode(0)->origin, {namesake.origin[0], namesake.origin[1], namesake.origin[2]}, 0);
        // Drops the position's switch copies before the next case sets it up again.
        G_VehFreePathPos(&pos_);
    }
}

TEST_F(VehPathTest, LevelEndReleasesTheNodesStringsTheirScriptObjectsAndTheSwitchCopies)
{
    const std::vector<int> h = LoadLevel("main()\n{\n    level.kept = getallvehiclenodes()[0];\n}\n"
                                         "show()\n{\n    record(level.kept);\n}\n",
                                         {"main", "show"}, [] { GScr_AddFieldsForVehicleNode(); });
    const int main = h[0];
    const int show = h[1];
    SpawnNodes(Node("only_in_the_map", "only_in_the_map_too", "0 0 0") +
               Node("only_in_the_map_too", "", "100 0 0"));
    // The switch makes the position hold copies of nodes, and so more references to their strings,
    // which have to be released as well.
    G_VehSetUpPathPos(&pos_, 0);
    G_VehSetSwitchNode(&pos_, 0, 1);
    // Leaves a script reference to node 0 in level.kept, which outlives the thread that made it.
    RunOn(&g_entities[0], main);
    Scr_TestLog().clear();
    RunOn(&g_entities[0], show);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"ent 0"});

    // Before a saved game's scripts come back only the script objects go.
    G_FreeVehiclePathsScriptInfo();
    Scr_TestLog().clear();
    RunOn(&g_entities[0], show);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"removed entity"});
    EXPECT_EQ(VP_GetNodeCount(), 2);

    G_VehFreePathPos(&pos_);
    G_FreeVehiclePaths();
    EXPECT_EQ(VP_GetNodeCount(), 0);
    // The lookup gives 0 only once nothing refers to the string. The names are unusual, so that no
    // other user keeps them alive.
    EXPECT_EQ(SL_FindString("only_in_the_map", SV), 0u);
    EXPECT_EQ(SL_FindString("only_in_the_map_too", SV), 0u);
}

// A script builtin for this test: it logs the index of the node passed as its first argument. For
// an argument that is no node, the call inside raises the script error instead.
void RecordNodeIndex()
{
    Scr_TestLog().push_back(std::to_string(GScr_GetVehicleNodeIndex(0)));
}

TEST_F(VehPathTest, ScriptsFindNodesByKeyAndReadTheirFieldsButNeverWriteThem)
{
    // Registered before the level loads, as the scripts loaded next call it by name.
    GScrTest_Builtins().push_back({"nodeindex", RecordNodeIndex});
    // f0 makes the valid calls and logs their results; f1 to f6 each end in one script error, in
    // the order of the errors array.
    const std::vector<int> h = LoadLevel(
        "f0()\n{\n"
        "    n = getvehiclenode(\"b\", \"targetname\");\n"
        "    record(n, n.targetname, n.target, n.origin, n.angles, n.speed, n.lookahead);\n"
        "    record(n.script_linkname, n.script_noteworthy, n.script_vehnum, n.unlisted);\n"
        "    record(getvehiclenodearray(\"pair\", \"targetname\").size, getallvehiclenodes().size);\n"
        "    a = getvehiclenodearray(\"pair\", \"targetname\");\n"
        "    record(a[0], a[1], getvehiclenode(\"fork\", \"script_noteworthy\"));\n"
        "    record(isdefined(getvehiclenode(\"nothing\", \"targetname\")), "
        "isdefined(getvehiclenode(\"b\", \"nokey\")), isdefined(getvehiclenodearray(\"b\", \"nokey\")));\n"
        "    record(getvehiclenodearray(\"nothing\", \"script_linkname\").size);\n"
        "    nodeindex(n);\n"
        "}\n"
        "f1()\n{\n    getvehiclenode(\"pair\", \"targetname\");\n}\n"
        "f2()\n{\n    getvehiclenode(\"b\", \"origin\");\n}\n"
        "f3()\n{\n    getvehiclenodearray(\"b\", \"speed\");\n}\n"
        "f4()\n{\n    n = getvehiclenode(\"b\", \"targetname\");\n    n.speed = 5;\n}\n"
        "f5()\n{\n    nodeindex(level);\n}\n"
        "f6()\n{\n    nodeindex(self);\n}\n",
        {"f0", "f1", "f2", "f3", "f4", "f5", "f6"},
        []
        {
            GScr_AddFieldsForVehicleNode();
            Scr_BeginFields(SCRIPTINSTANCE_SERVER);
            // Declares script_vehnum as an integer field. "unlisted" is given in the map but not
            // declared, so scripts read it as undefined.
            Scr_AddFieldsFromText(SCRIPTINSTANCE_SERVER, "test keys", "int script_vehnum");
        });
    SpawnNodes(Node("a", "b", "0 0 0", "\"speed\" \"10\" \"lookahead\" \"1\"") +
               Node("b", "", "0 100 0",
                    "\"angles\" \"0 90 0\" \"script_linkname\" \"l\" \"script_noteworthy\" \"fork\" "
                    "\"script_vehnum\" \"7\" \"unlisted\" \"x\"") +
               Node("pair", "", "5 0 0") + Node("pair", "", "6 0 0"));

    EXPECT_TRUE(RunBody(&g_entities[0], h[0]).empty()) << PrintHistory();
    // b is node 1 and takes a's speed, shown in inches per second. An undeclared key gives
    // undefined even for the array builtin, the last of the three zeros, while a known key without
    // a match gives an empty array, the single 0 after them.
    const std::vector<std::string> expected = {
        "ent 1 b undefined (0, 100, 0) (0, 90, 0) 176 1",
        "l fork 7 undefined",
        "2 4",
        "ent 2 ent 3 ent 1",
        "0 0 0",
        "0",
        "1",
    };
    EXPECT_EQ(Scr_TestLog(), expected);

    const std::vector<std::string> errors[] = {
        {"GetVehicleNode used with more than one node"},
        {"key is not internally a string"},
        {"key is not internally a string"},
        {"vehicle node is read-only"},
        {"Not a vehicle node"},
        {"Not a vehicle node"},
    };
    for (size_t i = 0; i < std::size(errors); ++i)
    {
        SCOPED_TRACE(i + 1);
        // Handle 0 belongs to f0, so error i goes with handle i + 1.
        EXPECT_EQ(RunBody(&g_entities[0], h[i + 1]), errors[i]) << PrintHistory();
    }
    // The refused write of 5 in f4 must have left the node's speed as it was.
    EXPECT_FLOAT_EQ(N("b").speed, 176.0f);
}
} // namespace
