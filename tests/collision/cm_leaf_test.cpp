// Point and box leaves, point contents and visibility rows.
#include "tests/collision/cm_fixture.h"

namespace
{
// Checks how a point, box or sphere is sorted into the tree's leaves, and what contents and
// visibility rows come back. Each test loads a small map through the fixture, then compares the
// queries with the root node's own plane, with hand-worked points or with one another. Tests may
// change cm directly, because the fixture drops the map afterwards.
class CollisionLeafTest : public CollisionTest
{
};

TEST_F(CollisionLeafTest, APointOnANodePlaneGoesToChildZero)
{
    Load(OneBox(0, 0, 0, 10, 10, 10));
    const cNode_t& root = cm.nodes[0];
    // A negative child names a leaf as -1 - child, so -1 is leaf 0 and -3 is leaf 2; other
    // children are nodes to descend from.
    auto under = [](int child, const float* q)
    { return child < 0 ? -1 - child : CM_PointLeafnum_r(q, child); };
    float p[3] = {0, 0, 0};
    // The plane's type serves as an axis index, so moving this one coordinate puts the point
    // exactly on the plane.
    p[root.plane->type] = root.plane->dist;
    EXPECT_EQ(CM_PointLeafnum(p), under(root.children[0], p));
    p[root.plane->type] -= 0.001f;
    EXPECT_EQ(CM_PointLeafnum(p), under(root.children[1], p));
}

TEST_F(CollisionLeafTest, BoxLeavesOverflowAndFlatBoxesInAPlane)
{
    Load(OneBox(0, 0, 0, 10, 10, 10));
    const cplane_s* plane = cm.nodes[0].plane;
    float mins[3] = {-1, -1, -1};
    float maxs[3] = {1, 1, 1};
    mins[plane->type] = maxs[plane->type] = plane->dist;
    uint16_t list[8];
    // No leaf has a negative number, so a changed value proves that it was written even with room
    // for no leaves.
    int lastLeaf = -5;
    EXPECT_EQ(CM_BoxLeafnums(mins, maxs, list, 0, &lastLeaf), 0);
    EXPECT_GE(lastLeaf, 0); // still reported
    int n = CM_BoxLeafnums(mins, maxs, list, 8, &lastLeaf);
    ASSERT_EQ(n, 2); // both sides of the plane
    EXPECT_NE(list[0], list[1]);
}

TEST_F(CollisionLeafTest, PointContentsOfFacesBoundariesAndOverlaps)
{
    CMB_Description d = OneBox(0, 0, 0, 10, 10, 10, CONTENTS_SOLID);
    float a[3] = {5, 5, 5};
    float b[3] = {20, 20, 20};
    // The boxes share 5 to 10 on each axis, where the contents of both are combined.
    CMB_AddBox(&d, a, b, CONTENTS_WATER, 0);
    Load(d);
    struct Case
    {
        float p[3];
        int contents;
    } cases[] = {
        {{2, 2, 2}, CONTENTS_SOLID},
        {{7, 7, 7}, CONTENTS_SOLID | CONTENTS_WATER},
        {{10, 5, 5}, CONTENTS_SOLID | CONTENTS_WATER}, // on a face
        {{15, 15, 15}, CONTENTS_WATER},
        {{30, 30, 30}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CM_PointContents(c.p, 0), c.contents) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    // Less the origin, p is (2, 2, 2), inside the solid box and short of the water at 5.
    float origin[3] = {100, 0, 0};
    float zero[3] = {0, 0, 0};
    float p[3] = {102, 2, 2};
    EXPECT_EQ(CM_TransformedPointContents(p, 0, origin, zero), CONTENTS_SOLID);
    // Yaw 90: the model's x axis points along world y, so world (-2, 2) from the origin is model (2, 2).
    float yaw[3] = {0, 90, 0};
    float q[3] = {98, 2, 2};
    EXPECT_EQ(CM_TransformedPointContents(q, 0, origin, yaw), CONTENTS_SOLID);
    // Unrotated, q is (-2, 2, 2) in the model, outside both boxes.
    EXPECT_EQ(CM_TransformedPointContents(q, 0, origin, zero), 0);
}

TEST_F(CollisionLeafTest, AMapWithoutVisibilityGivesEveryClusterTheSameRow)
{
    Load(OneBox(0, 0, 0, 10, 10, 10));
    EXPECT_NE(CM_ClusterPVS(0), CM_ClusterPVS(1));
    cm.vised = 0;
    EXPECT_EQ(CM_ClusterPVS(0), CM_ClusterPVS(1));
    EXPECT_EQ(CM_LeafCluster(1), 1);
}

TEST_F(CollisionLeafTest, SphereLeavesReachEveryLeafWithinTheRadiusAndStopWhenFull)
{
    Load(CMB_SampleDescription(3, 80));
    float p[3] = {10, 20, 30};
    int list[256];
    leaves_t leaves = {0, 256, list};
    // Equal start and end make this a sphere standing still.
    CM_SphereTrace(p, p, 40.0f, 0, &leaves);
    uint16_t boxList[256];
    int last;
    float mins[3] = {p[0] - 40, p[1] - 40, p[2] - 40};
    float maxs[3] = {p[0] + 40, p[1] + 40, p[2] + 40};
    int n = CM_BoxLeafnums(mins, maxs, boxList, 256, &last);
    // Axial planes: the sphere's leaves are exactly the box's.
    ASSERT_EQ(leaves.count, n);
    // Room for two of the leaves found above: the count must stop there and not run on.
    leaves_t full = {0, 2, list};
    CM_SphereTrace(p, p, 40.0f, 0, &full);
    EXPECT_EQ(full.count, 2);
}
} // namespace
