// The world surfaces and static models a box reaches: the cell tree's leaves, cells visited once, shared
// cull-group surfaces listed once, full lists and the two-list scan.
#include "render/r_box_query.h"
#include "render/r_backend_data.h"
#include "render/r_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int SURFACES = 5;
constexpr int SMODELS = 2;

// Every box this builds spans 0 to 10 in y and z, so two of them can miss each other only along x,
// and the y planes at 500 and 1000 lie clear of all surfaces and models.
void SetX(float* mins, float* maxs, float x0, float x1)
{
    mins[0] = x0;
    maxs[0] = x1;
    mins[1] = mins[2] = 0.0f;
    maxs[1] = maxs[2] = 10.0f;
}

// With a unit normal along one axis, a point's distance from the plane is just that coordinate
// less dist: for Plane(0, 100), x = 150 is 50 in front.
cplane_s Plane(int axis, float dist)
{
    cplane_s plane{};
    plane.normal[axis] = 1.0f;
    plane.dist = dist;
    plane.type = uint8_t(axis);
    return plane;
}

int AcceptAll(int, void*)
{
    return 1;
}

// The argument is the surface's own index, not its slot in sorted_: s0 sits in slots 0 and 2 and
// has to be refused from either.
int RejectS0(int surf, void*)
{
    return surf != 0;
}

int OnlyS4(int surf, void*)
{
    return surf == 4;
}

int AcceptAllModels(int)
{
    return 1;
}

int RejectM0(int smodel)
{
    return smodel != 0;
}

// Boxes differ along x (y and z span 0..10) unless a case says otherwise.
// The cell tree: x = 100 splits cell 1 (x > 100, further split by y = 1000 into cell 1 below and empty space
// above) from cell 0 (x < 100, split by y = 500 into two leaves that both name cell 0).
// Cell 0: cull group 0 [0, 100] with s0 [90, 110] and s1 [10, 20]; a tree whose root [0, 100] has the
// leaves A [0, 50] (s2 [30, 40]; m0 [10, 20], m1 [40, 60]) and B [50, 100] (s3 [60, 70]; m1).
// Cell 1: cull group 1 [90, 200] with s0 and s4 [150, 160]; no tree.
class BoxQueryTest : public ::testing::Test
{
  protected:
    // The world that was current is kept before rgp.world is replaced below. Each test gets a
    // fixture of its own, so all pointers set here lead into members that live as long as the
    // test.
    BoxQueryTest() : savedWorld_(rgp.world)
    {
        const float surfX[SURFACES][2] = {{90, 110}, {10, 20}, {30, 40}, {60, 70}, {150, 160}};
        for (int i = 0; i < SURFACES; ++i)
            SetX(surfaces_[i].bounds[0], surfaces_[i].bounds[1], surfX[i][0], surfX[i][1]);
        SetX(smodels_[0].mins, smodels_[0].maxs, 10, 20);
        SetX(smodels_[1].mins, smodels_[1].maxs, 40, 60);

        SetX(groups_[0].mins, groups_[0].maxs, 0, 100);
        // Groups and tree nodes name a run of slots in sorted_, not surfaces directly: slots 0 and
        // 1 are s0 and s1 here, and slots 2 and 3 of the next group are s0 and s4.
        groups_[0].startSurfIndex = 0;
        groups_[0].surfaceCount = 2;
        SetX(groups_[1].mins, groups_[1].maxs, 90, 200);
        groups_[1].startSurfIndex = 2;
        groups_[1].surfaceCount = 2;

        SetX(tree_[0].mins, tree_[0].maxs, 0, 100);
        tree_[0].childCount = 2;
        tree_[0].childIndex = 1;
        // The root's run, slots 4 and 5, is its two leaves' runs joined (s2, then s3). It has no
        // models of its own; those hang on the leaves alone.
        tree_[0].startSurfIndex = 4;
        tree_[0].surfaceCount = 2;
        SetX(tree_[1].mins, tree_[1].maxs, 0, 50);
        tree_[1].startSurfIndex = 4;
        tree_[1].surfaceCount = 1;
        tree_[1].smodelIndexCount = 2;
        tree_[1].smodelIndexes = aModels_;
        SetX(tree_[2].mins, tree_[2].maxs, 50, 100);
        tree_[2].startSurfIndex = 5;
        tree_[2].surfaceCount = 1;
        tree_[2].smodelIndexCount = 1;
        tree_[2].smodelIndexes = bModels_;

        cells_[0].aabbTreeCount = 3;
        cells_[0].aabbTree = tree_;
        cells_[0].cullGroupCount = 1;
        cells_[0].cullGroups = cell0Groups_;
        // Cell 1 keeps a tree count of zero and a null tree, so a query reaching it has to manage
        // with cull groups alone.
        cells_[1].cullGroupCount = 1;
        cells_[1].cullGroups = cell1Groups_;

        planes_[0] = Plane(0, 100.0f);
        planes_[1] = Plane(1, 1000.0f);
        planes_[2] = Plane(1, 500.0f);
        world_.cells = cells_;
        world_.dpvsPlanes.cellCount = 2;
        world_.dpvsPlanes.planes = planes_;
        // The words are read in pairs. A first word of 0 is empty space, 1 or 2 is cell 0 or 1,
        // and from 3 up it is a plane, whose front child is the next pair and whose back child
        // lies the second word's count further on. So {3, 8} at word 0 splits by plane 0: in
        // front, word 2 {4, 4} leads to empty space at 4 or cell 1 at 6; behind, word 8 {5, 4}
        // leads to cell 0 at both 10 and 12.
        world_.dpvsPlanes.nodes = nodes_;
        world_.dpvs.sortedSurfIndex = sorted_;
        world_.dpvs.surfaces = surfaces_;
        world_.dpvs.smodelInsts = smodels_;
        world_.dpvs.cullGroups = groups_;
        world_.dpvs.smodelCount = SMODELS;
        world_.dpvs.surfaceCount = SURFACES;
        rgp.world = &world_;
    }
    // The global must not be left pointing into a fixture that is gone.
    ~BoxQueryTest() override { rgp.world = savedWorld_; }

    // An index is the pointer's distance from surfaces_, so the entries must point into that
    // array. The list's order is kept, so the expected strings check the order of the visit too.
    std::string Names(const GfxSurface* const* list, int count) const
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += (s.empty() ? "s" : " s") + std::to_string(list[i] - surfaces_);
        return s;
    }

    GfxWorld* savedWorld_;
    GfxWorld world_{};
    cplane_s planes_[3] = {};
    // Plane n is node word 3 + n.
    uint16_t nodes_[14] = {3, 8, 4, 4, 0, 0, 2, 0, 5, 4, 1, 0, 1, 0};
    GfxCell cells_[2] = {};
    GfxAabbTree tree_[3] = {};
    GfxSurface surfaces_[SURFACES] = {};
    GfxStaticModelInst smodels_[SMODELS] = {};
    GfxCullGroup groups_[2] = {};
    // s0 appears twice because both cull groups hold it; this is what puts listing once to the
    // test.
    uint16_t sorted_[6] = {0, 1, 0, 4, 2, 3};
    // m1 spans 40 to 60, across the leaves' border at 50, so both leaves name it.
    uint16_t aModels_[2] = {0, 1};
    uint16_t bModels_[1] = {1};
    int cell0Groups_[1] = {0};
    int cell1Groups_[1] = {1};
};

struct SurfaceCase
{
    const char* name;
    float mins[3];
    float maxs[3];
    BoxSurfaceFilter filter;
    int capacity;
    const char* expected;
};

TEST_F(BoxQueryTest, OneListHoldsTheAcceptedSurfacesTheBoxOverlapsEachOnce)
{
    // For "everything", cell 1 is in front and gives s0 and s4; cell 0's group then adds only s1,
    // s0 being listed already, and its tree adds s2 and s3. Boxes that merely touch count as
    // overlapping: 20 to 25 meets s1, which ends at 20.
    const SurfaceCase cases[] = {
        {"empty space", {150, 2000, 0}, {160, 3000, 10}, AcceptAll, 8, ""},
        {"touching a face from above", {20, 0, 0}, {25, 10, 10}, AcceptAll, 8, "s1"},
        {"touching a face from below", {-10, 0, 0}, {10, 10, 10}, AcceptAll, 8, "s1"},
        {"front cell first, shared surface once", {95, 0, 0}, {155, 10, 10}, AcceptAll, 8, "s0 s4"},
        {"filtered", {95, 0, 0}, {155, 10, 10}, RejectS0, 8, "s4"},
        {"a cell behind two leaves visited once", {30, 0, 0}, {35, 600, 10}, AcceptAll, 8, "s2"},
        {"everything", {0, 0, 0}, {200, 10, 10}, AcceptAll, 8, "s0 s4 s1 s2 s3"},
        {"a full list stops at its capacity", {0, 0, 0}, {200, 10, 10}, AcceptAll, 3, "s0 s4 s1"},
        {"between the surfaces", {41, 0, 0}, {59, 10, 10}, AcceptAll, 8, ""},
    };
    for (const SurfaceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One slot more than the query is told of; it must still be null afterwards, which shows
        // that nothing was written past the capacity.
        std::vector<const GfxSurface*> list(size_t(c.capacity) + 1, nullptr);
        const GfxSurface** lists[1] = {list.data()};
        int count = -1;
        R_BoxSurfaces(c.mins, c.maxs, &c.filter, nullptr, lists, c.capacity, &count, 1);
        EXPECT_EQ(Names(list.data(), count), c.expected);
        EXPECT_EQ(list[size_t(c.capacity)], nullptr);
    }
}

TEST_F(BoxQueryTest, TwoListsTakeWhatEachFilterAcceptsAndStopWhenEitherIsFull)
{
    struct Case
    {
        const char* name;
        int capacity;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"room for all", 8, "s0 s4 s1 s2 s3", "s4"},
        // s0 fills the first list before s4 reaches the second.
        {"capacity 1", 1, "s0", ""},
    };
    const float mins[3] = {0, 0, 0};
    const float maxs[3] = {200, 10, 10};
    const BoxSurfaceFilter filters[2] = {AcceptAll, OnlyS4};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both lists have the same capacity, and either one filling ends the whole scan.
        std::vector<const GfxSurface*> first(size_t(c.capacity)), second(size_t(c.capacity));
        const GfxSurface** lists[2] = {first.data(), second.data()};
        int counts[2] = {-1, -1};
        R_BoxSurfaces(mins, maxs, filters, nullptr, lists, c.capacity, counts, 2);
        EXPECT_EQ(Names(first.data(), counts[0]), c.first);
        EXPECT_EQ(Names(second.data(), counts[1]), c.second);
    }
}

TEST_F(BoxQueryTest, EveryFilterCallGetsTheQuerysContext)
{
    struct Seen
    {
        std::vector<void*> contexts;
    };
    // The lambda captures nothing, so it can reach this record only because it is static. A static
    // outlives the test, hence the clearing before use.
    static Seen seen;
    seen.contexts.clear();
    int marker = 0;
    const BoxSurfaceFilter filter = [](int, void* context) {
        seen.contexts.push_back(context);
        return 1;
    };
    const GfxSurface* list[8];
    const GfxSurface** lists[1] = {list};
    int count = 0;
    const float mins[3] = {95, 0, 0};
    const float maxs[3] = {155, 10, 10};
    R_BoxSurfaces(mins, maxs, &filter, &marker, lists, 8, &count, 1);
    // Without a single call the loop below would pass having checked nothing.
    ASSERT_FALSE(seen.contexts.empty());
    for (void* context : seen.contexts)
        EXPECT_EQ(context, &marker);
}

TEST_F(BoxQueryTest, StaticModelsComeFromTheTreesLeavesEachOnce)
{
    struct Case
    {
        const char* name;
        float mins[3];
        float maxs[3];
        BoxStaticModelFilter filter;
        int capacity;
        std::vector<uint16_t> expected;
    };
    // The box from 60 to 70 misses leaf A, which ends at 50, and finds m1 through leaf B, touching
    // its face at 60.
    const Case cases[] = {
        {"empty space", {150, 2000, 0}, {160, 3000, 10}, AcceptAllModels, 4, {}},
        {"one model in two leaves listed once", {0, 0, 0}, {100, 10, 10}, AcceptAllModels, 4, {0, 1}},
        {"touching a face", {60, 0, 0}, {70, 10, 10}, AcceptAllModels, 4, {1}},
        {"filtered", {0, 0, 0}, {100, 10, 10}, RejectM0, 4, {1}},
        {"a full list", {0, 0, 0}, {100, 10, 10}, AcceptAllModels, 1, {0}},
        {"the cull groups hold none", {150, 0, 0}, {160, 10, 10}, AcceptAllModels, 4, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // 0xFFFF is no model's index here, so the spare last slot shows a write past the capacity.
        std::vector<uint16_t> list(size_t(c.capacity) + 1, 0xFFFF);
        const int count = R_BoxStaticModels(c.mins, c.maxs, c.filter, list.data(), c.capacity);
        // A negative count would make the range below run backwards, so the case stops here.
        ASSERT_GE(count, 0);
        EXPECT_EQ(std::vector<uint16_t>(list.begin(), list.begin() + count), c.expected);
        EXPECT_EQ(list[size_t(c.capacity)], 0xFFFF);
    }
}
} // namespace
