// Loading, validation, clip handles, temporary models and trace hit ids.
#include "tests/collision/cm_fixture.h"

#include "collision/cm_db.h"
#include "core/q_shared.h"
#include "core/threads.h"

#include <algorithm>
#include <functional>

namespace
{
// Covers the life of a loaded clip map: refusing bad names, unloading, validating, and resolving
// clip handles and hit ids. Most tests load a map through the fixture, then query it or spoil it
// through the global cm. Those that swap tables by hand first call CM_Shutdown, install the map
// again, change it and only then validate. Errors are caught and compared by text, so a changed
// message in the validator breaks these tests. The brush tree tests build node arrays entry by
// entry, where a child is an offset from its parent's own entry.
class CollisionLoadTest : public CollisionTest
{
};

TEST_F(CollisionLoadTest, LoadMapRefusesANullOrEmptyName)
{
    int checksum = 0;
    EXPECT_COM_ERROR(ERR_DROP, "CM_LoadMap: NULL name", CM_LoadMap(nullptr, &checksum));
    EXPECT_COM_ERROR(ERR_DROP, "CM_LoadMap: NULL name", CM_LoadMap("", &checksum));
}

TEST_F(CollisionLoadTest, UnloadStopsTheProgramOnlyWhileTheMapIsInUse)
{
    Load(OneBox(0, 0, 0, 10, 10, 10));
    // Load has set isInUse, which makes the unload stop the host; CM_Shutdown below clears it, and
    // the same call then passes.
    CaughtHostStop stop = CatchHostStop([] { CM_Unload(); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_NE(stop.text.find("Cannot unload collision while it is in use"), std::string::npos) << stop.text;
    CM_Shutdown();
    EXPECT_EQ(cm.isInUse, 0);
    EXPECT_STREQ(cm.name, "maps/sample.d3dbsp"); // the name survives
    EXPECT_FALSE(CatchHostStop([] { CM_Unload(); }).stopped);
}

TEST_F(CollisionLoadTest, ClipHandlesBeyondTheModelsAreTheThreadsBoxModel)
{
    Load(CMB_SampleDescription(1, 0));
    cbrush_t* boxBrush;
    cmodel_t* boxModel;
    CM_GetBox(&boxBrush, &boxModel, nullptr);
    EXPECT_EQ(CM_ClipHandleToModel(0), &cm.cmodels[0]);
    EXPECT_EQ(CM_ClipHandleToModel(2), &cm.cmodels[2]);
    // The number of models is the first handle past the last model, so it falls through to the box
    // model just as the reserved handle does.
    EXPECT_EQ(CM_ClipHandleToModel(cm.numSubModels), boxModel);
    EXPECT_EQ(CM_ClipHandleToModel(TEMP_BRUSH_MODEL_HANDLE), boxModel);
    EXPECT_EQ(CM_ModelSurfaceFlags(cm.numSubModels), 0);
    EXPECT_EQ(CM_ModelSurfaceFlags(TEMP_BRUSH_MODEL_HANDLE), 0);
    EXPECT_EQ(CM_ModelSurfaceFlags(1), 5 << 20); // the door's concrete
}

TEST_F(CollisionLoadTest, TempBoxModelsBelongToTheirThread)
{
    Load(OneBox(0, 0, 0, 10, 10, 10));
    float mins[3] = {-1, -2, -3};
    float maxs[3] = {1, 2, 3};
    // One thread plays two here: the trace slot decides whose box model is used, so the main slot
    // is kept to be put back.
    void* mainSlot = Sys_GetValue(THREAD_VALUE_TRACE);
    Sys_SetValue(THREAD_VALUE_TRACE, Com_GetTraceThreadInfoSlot(THREAD_CONTEXT_SERVER));
    EXPECT_EQ(CM_TempBoxModel(mins, maxs, CONTENTS_BODY), TEMP_BOX_MODEL_HANDLE);
    EXPECT_EQ(CM_ContentsOfModel(TEMP_BOX_MODEL_HANDLE), -1); // the template's leaf, whatever was given
    float got[2][3];
    CM_ModelBounds(TEMP_BOX_MODEL_HANDLE, got[0], got[1]);
    EXPECT_EQ(got[0][2], -3.0f);
    Sys_SetValue(THREAD_VALUE_TRACE, mainSlot);
    CM_ModelBounds(TEMP_BOX_MODEL_HANDLE, got[0], got[1]);
    // The box went into the server's slot, so the main slot still has its own bounds, with a
    // minimum z of 0 and not -3.
    EXPECT_EQ(got[0][2], 0.0f);
    cbrush_t* boxBrush;
    cmodel_t* boxModel;
    CM_GetBox(&boxBrush, &boxModel, nullptr);
    EXPECT_EQ(boxBrush->contents, -1);
}

TEST_F(CollisionLoadTest, HitIdsByHitType)
{
    // The id is 77 in every case and only the hit type changes, which shows that the type decides
    // which of the two getters returns it. The other getter gives a reserved number: 1023 or 1022
    // for entities, 65535 for dynamic ones.
    struct Case
    {
        TraceHitType type;
        int entity;
        int dynEnt;
        int drawType;
    } cases[] = {
        {TRACE_HITTYPE_NONE, 1023, 65535, DYNENT_DRAW_COUNT},
        {TRACE_HITTYPE_ENTITY, 77, 65535, DYNENT_DRAW_COUNT},
        {TRACE_HITTYPE_DYNENT_MODEL, 1022, 77, DYNENT_DRAW_MODEL},
        {TRACE_HITTYPE_DYNENT_BRUSH, 1022, 77, DYNENT_DRAW_BRUSH},
    };
    for (const Case& c : cases)
    {
        trace_t tr = trace_t();
        tr.hitType = c.type;
        tr.hitId = 77;
        DynEntityDrawType drawType = DYNENT_DRAW_COUNT;
        EXPECT_EQ(Trace_GetEntityHitId(&tr), c.entity) << c.type;
        EXPECT_EQ(Trace_GetDynEntHitId(&tr, &drawType), c.dynEnt) << c.type;
        EXPECT_EQ((int)drawType, c.drawType) << c.type;
    }
}

TEST_F(CollisionLoadTest, ASplittingRootGivesTheSurfaceFlagsOfItsFirstBrush)
{
    CMB_Description d = CMB_SampleDescription(1, 0);
    // With a limit of one brush to a list, the two boxes, at x 0 to 8 and 100 to 108, have to be
    // split between children.
    d.brushTreeLimit = 1;
    float a[3] = {0, 0, 0};
    float b[3] = {8, 8, 8};
    float c[3] = {100, 0, 0};
    float e[3] = {108, 8, 8};
    CMB_Description parts;
    CMB_AddBox(&parts, a, b, CONTENTS_SOLID, 2);
    CMB_AddBox(&parts, c, e, CONTENTS_SOLID, 2);
    d.models.push_back(parts.brushes);
    Load(d);
    // The sample has models 0 to 2, so the one added here is model 3.
    const cLeaf_s& leaf = cm.cmodels[3].leaf;
    ASSERT_LE(cm.leafbrushNodes[leaf.leafBrushNode].leafBrushCount, 0); // the root splits
    EXPECT_EQ(CM_ModelSurfaceFlags(3), 20 << 20);
}

// Brush trees laid out by hand: entry 0 the placeholder, every node splitting on x at 0.
class CollisionBrushTreeTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        Load(OneBox(0, 0, 0, 10, 10, 10));
        // Ends the use of the map that Load began, so that Install can put it back with other
        // tables.
        CM_Shutdown();
        nodes.assign(1, cLeafBrushNode_s{});
    }
    // Returns the index of the new entry. A count of 0 makes a plain split; a count of -1 makes
    // the walk take the following entry as well as the children. The child offsets count from this
    // entry, so 1 means the next one.
    int Split(int16_t count, uint16_t child0, uint16_t child1)
    {
        cLeafBrushNode_s n = {};
        n.leafBrushCount = count;
        n.contents = CONTENTS_SOLID;
        n.data.children.childOffset[0] = child0;
        n.data.children.childOffset[1] = child1;
        nodes.push_back(n);
        return (int)nodes.size() - 1;
    }
    int Brushes()
    {
        cLeafBrushNode_s n = {};
        n.leafBrushCount = 1;
        n.contents = CONTENTS_SOLID;
        // Borrows the start of the map's own list table, so map_ must outlive the node.
        n.data.leaf.brushes = map_->leafbrushes.data();
        nodes.push_back(n);
        return (int)nodes.size() - 1;
    }
    // The map with these entries, and leafCount leaves (at least the map's) whose brush tree is the one
    // rooted at entry 1.
    void Install(unsigned leafCount)
    {
        CMB_Install(map_.get());
        // Fewer leaves than the map's own would leave its nodes with children naming leaves past
        // the table.
        leafs.assign(std::max<size_t>(leafCount, map_->leafs.size()), cm.leafs[0]);
        for (cLeaf_s& leaf : leafs)
        {
            leaf.leafBrushNode = 1;
            leaf.brushContents = CONTENTS_SOLID;
        }
        // cm now points into both vectors; adding a node after this could move the storage and
        // leave cm with a dead pointer, so trees are finished before Install.
        cm.leafs = leafs.data();
        cm.numLeafs = (unsigned)leafs.size();
        cm.leafbrushNodes = nodes.data();
        cm.leafbrushNodesCount = (unsigned)nodes.size();
        for (unsigned i = 0; i < cm.numSubModels; ++i)
            cm.cmodels[i].leaf.leafBrushNode = 0;
    }
    std::vector<cLeafBrushNode_s> nodes;
    std::vector<cLeaf_s> leafs;
};

// A complete binary tree of 2^levels - 1 entries in walk order, its brush lists naming the first brush.
void AddBlock(int levels, uint16_t* brushes, std::vector<cLeafBrushNode_s>* nodes)
{
    // Entries are laid out parent, first subtree, second subtree, which is what makes the offsets
    // below come out.
    cLeafBrushNode_s n = {};
    n.contents = CONTENTS_SOLID;
    if (levels == 1)
    {
        n.leafBrushCount = 1;
        n.data.leaf.brushes = brushes;
        nodes->push_back(n);
        return;
    }
    n.data.children.childOffset[0] = 1;
    // Skips the whole first subtree of 2^(levels-1) - 1 entries. With 3 levels the offsets are 1
    // and 4: entries 1 to 3 are the first subtree and entry 4 starts the second.
    n.data.children.childOffset[1] = (uint16_t)(1 << (levels - 1));
    nodes->push_back(n);
    AddBlock(levels - 1, brushes, nodes);
    AddBlock(levels - 1, brushes, nodes);
}

TEST_F(CollisionBrushTreeTest, ATreeSharedByEveryLeafIsCheckedOnce)
{
    // 240 entries down a spine, each with a block of 4,095 entries (12 levels) beside it: 983,280
    // entries, 253 deep. Checked once per leaf, the 32,768 leaves would take 3.2e10 steps.
    const int spine = 240;
    const uint16_t block = 4095;
    for (int s = 0; s < spine; ++s)
    {
        // Child 0 is the block right behind this entry and child 1 the next spine entry, 4,096
        // further on. The last has no next one, so both its children are its block. An index is
        // kept, not a reference, as AddBlock grows the vector.
        int at = Split(0, 1, (uint16_t)(1 + block));
        if (s == spine - 1)
            nodes[(size_t)at].data.children.childOffset[1] = 1;
        AddBlock(12, map_->leafbrushes.data(), &nodes);
    }
    // 0x8000 is the most leaves a 16-bit child can name: -32768 is leaf 32767.
    Install(0x8000);
    CaughtComError caught = CatchComError([] { CM_ValidateMap(); });
    EXPECT_FALSE(caught.raised) << caught.message;
    float inside[3] = {5, 5, 5};
    EXPECT_EQ(CM_PointContentsLeafBrushNode_r(inside, &cm.leafbrushNodes[1]), CONTENTS_SOLID);
}

TEST_F(CollisionBrushTreeTest, TreesAQueryCouldNotFinishAreRefused)
{
    // 300 entries each walking the next one too, their children two brush lists past the end: a walk
    // recurses 300 deep.
    for (int n = 1; n <= 300; ++n)
        Split(-1, (uint16_t)(301 - n + 1), (uint16_t)(301 - n + 2));
    // These become entries 301 to 303. Entry n has offsets 302 - n and 303 - n, which lead to 302
    // and 303 whatever n is; 301 is what entry 300 walks on to.
    Brushes();
    Brushes();
    Brushes();
    Install(4);
    EXPECT_COM_ERROR(ERR_DROP,
                     "Clip map 'maps/sample.d3dbsp' is corrupt: leaf 0 has a brush tree deeper than 256",
                     CM_ValidateMap());
    // 40 entries each with both children at the next: 2^40 paths through 41 entries.
    CM_Shutdown();
    nodes.assign(1, cLeafBrushNode_s{});
    for (int n = 1; n <= 40; ++n)
        Split(0, 1, 1);
    // Entry 41 ends every path. The tree is far less than 256 deep, so a depth limit alone would
    // let it through; the number of steps has to be bounded too.
    Brushes();
    Install(4);
    EXPECT_COM_ERROR(ERR_DROP,
                     "Clip map 'maps/sample.d3dbsp' is corrupt: leaf 0 has a brush tree that does not end",
                     CM_ValidateMap());
    // 250 deep is walked.
    CM_Shutdown();
    nodes.assign(1, cLeafBrushNode_s{});
    for (int n = 1; n <= 249; ++n)
        Split(-1, (uint16_t)(250 - n + 1), (uint16_t)(250 - n + 1));
    // Entry 250 is the one that 249 walks on to, and 251 is the child of all 249, since n + (251 -
    // n) is 251.
    Brushes();
    Brushes();
    Install(4);
    CaughtComError caught = CatchComError([] { CM_ValidateMap(); });
    EXPECT_FALSE(caught.raised) << caught.message;
    float inside[3] = {5, 5, 5};
    EXPECT_EQ(CM_PointContentsLeafBrushNode_r(inside, &cm.leafbrushNodes[1]), CONTENTS_SOLID);
}

// Each fault of a loaded map is refused with a drop error naming the map and the fault.
TEST_F(CollisionLoadTest, ValidationRefusesMapsThatWouldBeWalkedOutOfBounds)
{
    // Each spoil changes one thing in the installed map, and message is the part of the error that
    // must name it. Many use a table's count as an index, the first value out of range.
    struct Case
    {
        const char* fault;
        std::function<void()> spoil;
        const char* message;
    } cases[] = {
        {"node child", [] { cm.nodes[0].children[1] = (int16_t)cm.numNodes; }, "node 0 has child"},
        {"node loop", [] { cm.nodes[0].children[0] = 0; }, "node 0 has child 0"},
        {"leaf child", [] { cm.nodes[0].children[1] = (int16_t)(-1 - (int)cm.numLeafs); },
         "node 0 has child"},
        {"plane", [] { cm.nodes[0].plane = cm.planes + cm.planeCount; }, "node 0 has a plane outside"},
        {"brush list", [] { cm.leafbrushes[0] = cm.numBrushes; }, "lists brush"},
        {"brush node",
         []
         {
             cm.leafs[0].leafBrushNode = (int)cm.leafbrushNodesCount;
             cm.leafs[0].brushContents = 1;
         },
         "leaf 0 has brush node"},
        {"material", [] { cm.brushes[0].axialMaterialNum[1][2] = 99; }, "brush 0 names material 99"},
        {"sides", [] { cm.brushes[0].numsides = cm.numBrushSides + 1; }, "brush 0 has sides outside"},
        {"aabb range", [] { cm.leafs[0].collAabbCount = (uint16_t)(cm.aabbTreeCount + 1); },
         "leaf 0 has aabb trees"},
        {"cluster", [] { cm.leafs[0].cluster = (int16_t)cm.numClusters; }, "leaf 0 is in cluster"},
        {"no models", [] { cm.numSubModels = 0; }, "no world model"},
        {"no box", [] { cm.box_brush = nullptr; }, "no box brush"},
        {"no entities", [] { cm.mapEnts = nullptr; }, "no map entities"},
        {"sign bits", [] { cm.planes[cm.planeCount - 1].signbits = 9; }, "sign bits 9"},
        {"static models", [] { cm.numStaticModels = 1; }, "1 static models"},
        {"no side table", [] { cm.brushsides = nullptr; }, "brush sides without their table"},
        {"no node table", [] { cm.nodes = nullptr; }, "nodes without their table"},
        {"no partition table", [] { cm.partitions = nullptr; }, "partitions without their table"},
    };
    for (const Case& c : cases)
    {
        // Loaded anew for each case, because a spoiled table would otherwise carry its fault into
        // the next one and hide which check fired.
        Load(CMB_SampleDescription(2, 10));
        CM_Shutdown();
        CMB_Install(map_.get());
        // The map has to be spoiled after the install, which sets cm's pointers and counts again,
        // and before the validation that is watched.
        c.spoil();
        CaughtComError caught = CatchComError([] { CM_ValidateMap(); });
        EXPECT_TRUE(caught.raised) << c.fault;
        EXPECT_EQ(caught.code, ERR_DROP) << c.fault;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(caught.message.rfind("Clip map 'maps/sample.d3dbsp' is corrupt: ", 0), 0u)
            << caught.message;
        EXPECT_NE(caught.message.find(c.message), std::string::npos) << c.fault << ": " << caught.message;
    }
}
} // namespace
