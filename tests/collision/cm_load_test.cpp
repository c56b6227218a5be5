// Loading, validation, clip handles, temporary models and trace hit ids.
#include "tests/collision/cm_fixture.h"

#include "collision/cm_db.h"
#include "core/q_shared.h"
#include "core/threads.h"

#include <functional>

namespace
{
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
    void* mainSlot = Sys_GetValue(THREAD_VALUE_TRACE);
    Sys_SetValue(THREAD_VALUE_TRACE, Com_GetTraceThreadInfoSlot(THREAD_CONTEXT_SERVER));
    EXPECT_EQ(CM_TempBoxModel(mins, maxs, CONTENTS_BODY), TEMP_BOX_MODEL_HANDLE);
    EXPECT_EQ(CM_ContentsOfModel(TEMP_BOX_MODEL_HANDLE), -1); // the template's leaf, whatever was given
    float got[2][3];
    CM_ModelBounds(TEMP_BOX_MODEL_HANDLE, got[0], got[1]);
    EXPECT_EQ(got[0][2], -3.0f);
    Sys_SetValue(THREAD_VALUE_TRACE, mainSlot);
    CM_ModelBounds(TEMP_BOX_MODEL_HANDLE, got[0], got[1]);
    EXPECT_EQ(got[0][2], 0.0f);
    cbrush_t* boxBrush;
    cmodel_t* boxModel;
    CM_GetBox(&boxBrush, &boxModel, nullptr);
    EXPECT_EQ(boxBrush->contents, -1);
}

TEST_F(CollisionLoadTest, HitIdsByHitType)
{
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
    const cLeaf_s& leaf = cm.cmodels[3].leaf;
    ASSERT_LE(cm.leafbrushNodes[leaf.leafBrushNode].leafBrushCount, 0); // the root splits
    EXPECT_EQ(CM_ModelSurfaceFlags(3), 20 << 20);
}

// Each fault of a loaded map is refused with a drop error naming the map and the fault.
TEST_F(CollisionLoadTest, ValidationRefusesMapsThatWouldBeWalkedOutOfBounds)
{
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
    };
    for (const Case& c : cases)
    {
        Load(CMB_SampleDescription(2, 10));
        CM_Shutdown();
        CMB_Install(map_.get());
        c.spoil();
        CaughtComError caught = CatchComError([] { CM_ValidateMap(); });
        EXPECT_TRUE(caught.raised) << c.fault;
        EXPECT_EQ(caught.code, ERR_DROP) << c.fault;
        EXPECT_EQ(caught.message.rfind("Clip map 'maps/sample.d3dbsp' is corrupt: ", 0), 0u)
            << caught.message;
        EXPECT_NE(caught.message.find(c.message), std::string::npos) << c.fault << ": " << caught.message;
    }
}
} // namespace
