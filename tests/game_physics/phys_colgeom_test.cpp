// The world collision visitors against brute force over the sample maps.
#include "game_physics/phys_colgeom.h"

#include "core/q_shared.h"
#include "core/threads.h"
#include "tests/collision/cm_fixture.h"

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace
{
// Loads a generated sample map anew for each test. Tests that check by brute force loop over
// brushes 0 to worldBrushes - 1, so a visitor walking the world is held against world brushes
// alone.
class ColgeomTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        CMB_Description d = CMB_SampleDescription(4, 150);
        d.leafBrushLimit = 12;
        d.brushTreeLimit = 2;
        Load(d);
        // The 2 is the number of inline model brushes in this sample. If the description changes
        // how many there are, this must follow, or the brute force would expect brushes that a
        // world walk does not hand out.
        worldBrushes = cm.numBrushes - 2; // the inline models' brushes come last
    }
    int worldBrushes = 0;
};

TEST_F(ColgeomTest, BoxGatherFindsExactlyTheBrushesOverlappingTheBox)
{
    // A fixed seed repeats the same boxes on each run, so the box number printed by a failure can
    // be stepped to again.
    std::mt19937 rng(22);
    std::uniform_real_distribution<float> across(-520.0f, 520.0f);
    std::uniform_real_distribution<float> size(0.0f, 200.0f);
    // The value -1 has all bits set and so accepts a brush with any contents at all. Masks turn
    // over every 3 boxes and corner boxes come every 7, so corner boxes meet all three masks.
    const int masks[] = {CONTENTS_SOLID, CONTENTS_GLASS | CONTENTS_WATER, -1};
    int found = 0;
    for (int i = 0; i < 3000; ++i)
    {
        float mins[3] = {across(rng), across(rng), across(rng) * 0.3f};
        float maxs[3] = {mins[0] + size(rng), mins[1] + size(rng), mins[2] + size(rng)};
        if (i % 7 == 0) // a box touching a brush's corner
        {
            // The box starts exactly at the brush's upper corner and runs 10 units away from it,
            // so the two share a single point. The >= and <= of the brute force count that as
            // overlap, which obliges the visitor to include touching bounds too.
            const cbrush_t& b = cm.brushes[(unsigned)i % worldBrushes];
            for (int k = 0; k < 3; ++k)
            {
                mins[k] = b.maxs[k];
                maxs[k] = b.maxs[k] + 10.0f;
            }
        }
        int mask = masks[i % 3];
        static_colgeom_visitor_t v;
        v.prolog();
        v.intersect_box(mins, maxs, mask);
        // Sets make the order of the walk irrelevant. The match also relies on no box overlapping
        // more brushes than the static visitor has room for, since a full list drops the rest.
        std::set<const cbrush_t*> got(v.brushes, v.brushes + v.nbrushes);
        std::set<const cbrush_t*> want;
        for (int b = 0; b < worldBrushes; ++b)
        {
            const cbrush_t& br = cm.brushes[b];
            bool hit = (br.contents & mask) != 0;
            // The test on hit in the loop condition matters: without it a later axis that overlaps
            // would set hit back to true after an earlier axis, or the contents mask, had ruled
            // the brush out.
            for (int k = 0; k < 3 && hit; ++k)
                hit = maxs[k] >= br.mins[k] && mins[k] <= br.maxs[k];
            if (hit)
                want.insert(&br);
        }
        ASSERT_EQ(got, want) << "box " << i;
        found += v.nbrushes;
    }
    // Two empty sets compare equal, so the comparison alone would pass if nothing were ever
    // gathered. Asking for more than one brush per box on average rules that out.
    EXPECT_GT(found, 3000);
}

TEST_F(ColgeomTest, SphereGatherHoldsEveryBrushTheSweptSphereHits)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> across(-520.0f, 520.0f);
    std::uniform_real_distribution<float> height(-20.0f, 260.0f);
    int hits = 0;
    for (int i = 0; i < 3000; ++i)
    {
        // Unlike the static visitor, the inlined one is used here without a prolog() call: a newly
        // built one starts with an empty list. That is why it is declared inside the loop.
        colgeom_visitor_inlined_t<500> v;
        float p0[3] = {across(rng), across(rng), height(rng)};
        float p1[3] = {across(rng), across(rng), height(rng)};
        for (int k = 0; k < 3; ++k)
        {
            v.m_p0[k] = p0[k];
            v.m_p1[k] = p1[k];
        }
        v.m_radius = 12.0f;
        v.m_mask = CONTENTS_SOLID;
        v.trace_sphere();
        std::set<const cbrush_t*> got;
        // Entries go in whatever their type. The check is one-sided: got may hold more than the
        // sphere hits, because gathering works on bounds, but it must not lack a brush that the
        // exact clip reports.
        for (int k = 0; k < v.nprims; ++k)
            got.insert(v.prims[k].brush);
        // The exact clip reaches 0.125 further than its radius: a slightly smaller sphere stays inside.
        float half[3] = {11.8f, 11.8f, 11.8f};
        // The clip reaches 11.8 + 0.125 = 11.925, which is still under the gathering radius of 12.
        // With 12 here as well, the clip could hit a brush up to 0.125 outside what the visitor
        // was asked for.
        float mins[3] = {-11.8f, -11.8f, -11.8f};
        traceWork_t tw;
        CM_BuildTraceWork(&tw, p0, p1, mins, half, CONTENTS_SOLID);
        // A sphere extends equally far in all directions, so the three offsets are set to the one
        // radius before any brush is clipped.
        tw.radiusOffset[0] = tw.radiusOffset[1] = tw.radiusOffset[2] = tw.radius;
        for (int b = 0; b < worldBrushes; ++b)
        {
            if (!(cm.brushes[b].contents & CONTENTS_SOLID))
                continue;
            // Each brush gets its own trace, starting from a fraction of 1, which stands for an
            // unobstructed sweep. A trace carried over from the previous brush would keep that
            // brush's hit and blame it on this one.
            trace_t tr = trace_t();
            tr.fraction = 1.0f;
            CM_TraceThroughBrush(&tw, &cm.brushes[b], &tr);
            // A sweep that begins inside the brush counts as a hit through startsolid, whatever
            // the fraction says.
            if (tr.fraction < 1.0f || tr.startsolid)
            {
                ++hits;
                ASSERT_TRUE(got.count(&cm.brushes[b])) << "sweep " << i << " brush " << b;
            }
        }
    }
    EXPECT_GT(hits, 1000);
}

// The update rule alike for both kinds of visitor: the count a gathering leaves, and a way to spoil it so
// that a later keep shows.
template <typename V> struct VisitorCount;
// The primary template is declared without a body, so adding a visitor type to the typed tests
// without a specialization fails to compile. Here the count covers brushes alone; the static
// visitor keeps its trees in a separate list.
template <> struct VisitorCount<static_colgeom_visitor_t>
{
    static int get(const static_colgeom_visitor_t& v) { return v.nbrushes; }
    static void spoil(static_colgeom_visitor_t& v) { v.nbrushes = 1; }
};
// The inlined visitor has one list for brushes and terrain, so this count includes both.
template <> struct VisitorCount<colgeom_visitor_inlined_t<200>>
{
    static int get(const colgeom_visitor_inlined_t<200>& v) { return v.nprims; }
    static void spoil(colgeom_visitor_inlined_t<200>& v) { v.nprims = 1; }
};

// Adds nothing of its own: the type parameter picks the visitor, and the inherited SetUp loads the
// sample map again for each type.
template <typename V> class ColgeomUpdateTest : public ColgeomTest
{
};
using UpdatedVisitors = ::testing::Types<static_colgeom_visitor_t, colgeom_visitor_inlined_t<200>>;
TYPED_TEST_SUITE(ColgeomUpdateTest, UpdatedVisitors);

TYPED_TEST(ColgeomUpdateTest, KeepsWhatItGatheredOnlyWhileTheBoxStaysStrictlyInside)
{
    using Count = VisitorCount<TypeParam>;
    auto v = std::make_unique<TypeParam>();
    const float mins[3] = {-100, -100, -10};
    const float maxs[3] = {100, 100, 50};
    const float extend[3] = {20, 20, 20};
    // The visitor gathers over the box grown by extend on both sides: -100 - 20 = -120 for the
    // minimum x and 50 + 20 = 70 for the maximum z. Later updates are judged against this grown
    // box.
    v->update(mins, maxs, CONTENTS_SOLID, extend);
    const int gathered = Count::get(*v);
    // The spoiled count is 1, so a real gathering must give something else. If the map yielded
    // exactly 1 here, keeping and gathering again could not be told apart.
    ASSERT_GT(gathered, 1);
    EXPECT_EQ(v->m_mn[0], -120.0f);
    EXPECT_EQ(v->m_mx[2], 70.0f);

    struct Step
    {
        const char* what;
        float mins[3];
        float maxs[3];
        float extend[3];
        int mask;
        bool keeps;
        float grown_min_x; // the gathered box's minimum x afterwards
    };
    // The steps share one visitor, so their order matters. Step two is kept, so its extend of 5 is
    // ignored and the minimum stays -120, not -124. The gathered box itself is not strictly
    // inside, so it is gathered again with no growth. The next step touches the face at -120 and
    // grows to -140. The last lies well inside, but its mask differs, so it gathers afresh: -10 -
    // 1 = -11.
    const Step steps[] = {
        {"the same box again", {-100, -100, -10}, {100, 100, 50}, {20, 20, 20}, CONTENTS_SOLID, true, -120},
        {"inside on every side", {-119, -119, -29}, {119, 119, 69}, {5, 5, 5}, CONTENTS_SOLID, true, -120},
        {"the gathered box itself",
         {-120, -120, -30},
         {120, 120, 70},
         {0, 0, 0},
         CONTENTS_SOLID,
         false,
         -120},
        {"on one face of it", {-120, -100, -10}, {100, 100, 50}, {20, 20, 20}, CONTENTS_SOLID, false, -140},
        {"inside under another mask", {-10, -10, 0}, {10, 10, 10}, {1, 1, 1}, CONTENTS_GLASS, false, -11},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // A kept gathering leaves this 1 untouched, while a new one writes its own count over it.
        // The glass step may well find nothing, and 0 also differs from 1.
        Count::spoil(*v);
        v->update(step.mins, step.maxs, step.mask, step.extend);
        if (step.keeps)
            EXPECT_EQ(Count::get(*v), 1);
        else
            EXPECT_NE(Count::get(*v), 1);
        EXPECT_EQ(v->m_mn[0], step.grown_min_x);
        EXPECT_EQ(v->m_mask, step.mask);
    }
}

// Every brush a leaf's brush tree holds.
void LeafBrushes(const cLeafBrushNode_s* node, std::set<const cbrush_t*>* out)
{
    // A positive count marks a leaf of the tree, whose entries are indices into cm.brushes. The
    // recursion ends only here, so the other nodes must lead down to such leaves.
    if (node->leafBrushCount > 0)
    {
        for (int i = 0; i < node->leafBrushCount; ++i)
            out->insert(&cm.brushes[node->data.leaf.brushes[i]]);
        return;
    }
    // A negative count means that a further subtree starts at the very next node, in addition to
    // the two children. Skipping it would lose the brushes held there. With a count of 0 there are
    // just the two children.
    if (node->leafBrushCount < 0)
        LeafBrushes(node + 1, out);
    // Child offsets count from this node, not from the start of cm.leafbrushNodes, so node must
    // point into that array and not at a copy.
    LeafBrushes(node + node->data.children.childOffset[0], out);
    LeafBrushes(node + node->data.children.childOffset[1], out);
}

TEST_F(ColgeomTest, ZeroLengthSphereGathersWhatTheBoxOfItsRadiusOverlaps)
{
    // Without a terrain partition the tree comparison below would hold empty sets against each
    // other.
    ASSERT_GT(cm.partitionCount, 0);
    std::mt19937 rng(24);
    std::uniform_real_distribution<float> across(-520.0f, 520.0f);
    std::uniform_real_distribution<float> height(-20.0f, 260.0f);
    std::uniform_real_distribution<float> radius(0.0f, 60.0f);
    int compared = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const float p[3] = {across(rng), across(rng), height(rng)};
        const float r = radius(rng);
        auto sphere = std::make_unique<static_colgeom_visitor_t>();
        sphere->prolog();
        // Both ends at the same point make a sweep of zero length, so what is gathered depends on
        // the radius alone.
        for (int k = 0; k < 3; ++k)
            sphere->m_p0[k] = sphere->m_p1[k] = p[k];
        sphere->m_radius = r;
        sphere->m_mask = -1;
        sphere->trace_sphere();

        auto box = std::make_unique<static_colgeom_visitor_t>();
        box->prolog();
        const float mins[3] = {p[0] - r, p[1] - r, p[2] - r};
        const float maxs[3] = {p[0] + r, p[1] + r, p[2] + r};
        box->intersect_box(mins, maxs, -1);

        // Only as far as the leaves listed for the sphere reach: a brush in a corner of the box may lie in
        // a leaf the sphere does not touch.
        int leafs[256];
        leaves_t list = {0, 256, leafs};
        CM_SphereTrace(p, p, r, 0, &list);
        std::set<const cbrush_t*> reach;
        // A leafBrushNode of 0 is taken as a leaf without brushes. Following it would walk node 0
        // and add brushes that do not belong to the leaf.
        for (int l = 0; l < list.count; ++l)
            if (cm.leafs[leafs[l]].leafBrushNode)
                LeafBrushes(&cm.leafbrushNodes[cm.leafs[leafs[l]].leafBrushNode], &reach);
        // Expected is what the box gathered, cut down to the brushes in the listed leaves. If no
        // leaf is listed, reach is empty and the sphere must have no brushes either.
        std::set<const cbrush_t*> want;
        for (int b = 0; b < box->nbrushes; ++b)
            if (reach.count(box->brushes[b]))
                want.insert(box->brushes[b]);
        const std::set<const cbrush_t*> got(sphere->brushes, sphere->brushes + sphere->nbrushes);
        ASSERT_EQ(got, want) << "point " << i << " radius " << r;
        // Trees are compared with the box's without a cut by leaf, which makes sense only if the
        // sphere touches at least one leaf. Otherwise the box may still find terrain through a
        // leaf that its corner reaches.
        if (list.count)
        {
            const std::set<const CollisionAabbTree*> trees(sphere->trees, sphere->trees + sphere->ntrees);
            const std::set<const CollisionAabbTree*> boxTrees(box->trees, box->trees + box->ntrees);
            ASSERT_EQ(trees, boxTrees) << "point " << i << " radius " << r;
        }
        compared += sphere->nbrushes + sphere->ntrees;
    }
    EXPECT_GT(compared, 1000);
}

// Maps built for one case each.
class ColgeomMapTest : public CollisionTest
{
  protected:
    // Finds the first tree without children that belongs to the given partition, or null if there
    // is none. The child count is tested first, because u.partitionIndex is read only for trees
    // that have no children.
    static const CollisionAabbTree* Leaf(int partition)
    {
        for (int i = 0; i < cm.aabbTreeCount; ++i)
            if (!cm.aabbTrees[i].childCount && cm.aabbTrees[i].u.partitionIndex == partition)
                return &cm.aabbTrees[i];
        return nullptr;
    }
    // One slab across the root's split, so that both leaves hold it, and one triangle of terrain over
    // the whole map, which every leaf lists.
    void LoadSharedSlab()
    {
        CMB_Description d;
        d.materials.push_back({"dirt", 0, CONTENTS_SOLID});
        const float mins[3] = {-200, -20, 0};
        const float maxs[3] = {200, 20, 10};
        CMB_AddBox(&d, mins, maxs);
        AddTriangle(d, 1, {-150, -60, 40, 150, -60, 40, 0, 60, 50});
        Load(d);
        // The tests rest on these two facts: with fewer than two leaves the slab could not be
        // shared, and with one partition, index 0 in Leaf(0) and in the stamps can only mean the
        // terrain.
        ASSERT_GE(cm.numLeafs, 2u);
        ASSERT_EQ(cm.partitionCount, 1);
    }
};

TEST_F(ColgeomMapTest, BrushesAndTerrainTwoLeavesShareAreHeldAsEachVisitorKeepsThem)
{
    LoadSharedSlab();
    const float mins[3] = {-300, -100, -10};
    const float maxs[3] = {300, 100, 100};
    auto held = std::make_unique<static_colgeom_visitor_t>();
    auto listed = std::make_unique<colgeom_visitor_inlined_t<200>>();
    held->prolog();
    held->intersect_box(mins, maxs, -1);
    listed->intersect_box(mins, maxs, -1);
    // The static visitor holds the slab once; the inlined one lists it once per leaf.
    ASSERT_EQ(held->nbrushes, 1);
    EXPECT_EQ(held->brushes[0], &cm.brushes[0]);
    int slabs = 0;
    int trees = 0;
    // Type 1 is a brush and type 0 a terrain tree, both kept in the same list in the order of the
    // walk.
    for (int i = 0; i < listed->nprims; ++i)
        (listed->prims[i].type == 1 ? slabs : trees) += 1;
    EXPECT_EQ(slabs, 2);
    // The terrain's partition is visited once per walk, on either visitor, and again on the next walk.
    EXPECT_EQ(held->ntrees, 1);
    EXPECT_EQ(held->trees[0], Leaf(0));
    EXPECT_EQ(trees, 1);
    // The second walk proves two things at once. Had prolog() kept the old list, the count would
    // be 2; had the stamps of the first walk still counted as visited, it would be 0.
    held->prolog();
    held->intersect_box(mins, maxs, -1);
    EXPECT_EQ(held->ntrees, 1);
}

TEST_F(ColgeomMapTest, BoundsThatTouchTheBoxAreVisited)
{
    LoadSharedSlab();
    const CollisionAabbTree* tree = Leaf(0);
    ASSERT_NE(tree, nullptr);
    // Taken from the loaded tree instead of the triangle's highest corner at 50, so the cases sit
    // exactly on the bounds the visitor compares, even if loading widens them.
    const float tree_top = tree->origin[2] + tree->halfSize[2];
    struct Case
    {
        const char* what;
        float mins[3];
        float maxs[3];
        int brushes;
        int trees;
    };
    // The slab ends at x = 200 and z = 10, and the terrain lies above z = 40, so each case can
    // meet just one of them. A step of 0.001 is far above float spacing at these sizes, so 200.001
    // really is past the face.
    const Case cases[] = {
        {"on the slab's end face", {200, -5, 2}, {220, 5, 8}, 1, 0},
        {"just past that face", {200.001f, -5, 2}, {220, 5, 8}, 0, 0},
        {"on the slab's top face", {-5, -5, 10}, {5, 5, 12}, 1, 0},
        {"on the terrain's top", {-5, -5, tree_top}, {5, 5, tree_top + 1}, 0, 1},
        {"just over the terrain", {-5, -5, tree_top + 0.001f}, {5, 5, tree_top + 1}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto v = std::make_unique<static_colgeom_visitor_t>();
        v->prolog();
        v->intersect_box(c.mins, c.maxs, -1);
        EXPECT_EQ(v->nbrushes, c.brushes);
        EXPECT_EQ(v->ntrees, c.trees);
    }
}

TEST_F(ColgeomMapTest, FullListsKeepWhatTheyWereHandedFirst)
{
    CMB_Description d;
    d.materials.push_back({"dirt", 0, CONTENTS_SOLID});
    // 25 columns by 24 rows of boxes 8 wide, 24 apart, so no two touch. They span -300 to 284 in x
    // and -300 to 260 in y, well within the box of 400 each way used below.
    for (int i = 0; i < 600; ++i)
    {
        const float x = -300.0f + 24.0f * static_cast<float>(i % 25);
        const float y = -300.0f + 24.0f * static_cast<float>(i / 25);
        const float mins[3] = {x, y, 0};
        const float maxs[3] = {x + 8, y + 8, 8};
        CMB_AddBox(&d, mins, maxs);
    }
    // 18 x 18 cells of two triangles, one triangle a partition: 648 partitions.
    const float origin[3] = {-300, -300, 100};
    CMB_AddTerrain(&d, origin, 18, 30.0f, 5, 1);
    d.partitionTriangles = 1;
    Load(d);
    ASSERT_EQ(cm.partitionCount, 648);
    const float mins[3] = {-400, -400, -10};
    const float maxs[3] = {400, 400, 200};

    // The whole gathering in walk order, from a visitor with room for all of it.
    auto all = std::make_unique<colgeom_visitor_inlined_t<4000>>();
    all->intersect_box(mins, maxs, -1);
    // Strictly less, because a count of exactly 4000 could also be a list that was cut off, and
    // then it could not serve as the reference.
    ASSERT_LT(all->nprims, 4000);
    std::vector<const cbrush_t*> distinct;
    std::vector<const CollisionAabbTree*> trees;
    // Splits the single list in two and drops repeats of a brush shared by several leaves, keeping
    // the first sighting. The static visitor holds a brush once, so this is the order in which it
    // should have filled up.
    for (int i = 0; i < all->nprims; ++i)
    {
        const col_prim_t& prim = all->prims[i];
        if (prim.type == 0)
            trees.push_back(prim.tree);
        else if (std::find(distinct.begin(), distinct.end(), prim.brush) == distinct.end())
            distinct.push_back(prim.brush);
    }
    ASSERT_EQ(distinct.size(), 600u);
    ASSERT_EQ(trees.size(), 648u);

    auto held = std::make_unique<static_colgeom_visitor_t>();
    held->prolog();
    held->intersect_box(mins, maxs, -1);
    ASSERT_EQ(held->nbrushes, STATIC_COLGEOM_MAX_BRUSHES);
    ASSERT_EQ(held->ntrees, STATIC_COLGEOM_MAX_TREES);
    // Comparing with the start of the reference shows that a full list drops later arrivals and
    // does not overwrite earlier ones. The limits must not exceed 600 brushes and 648 trees, or
    // there would be nothing left to drop.
    EXPECT_TRUE(std::equal(held->brushes, held->brushes + held->nbrushes, distinct.begin()));
    EXPECT_TRUE(std::equal(held->trees, held->trees + held->ntrees, trees.begin()));

    auto listed = std::make_unique<colgeom_visitor_inlined_t<200>>();
    listed->intersect_box(mins, maxs, -1);
    // The 200 places are shared by brushes and terrain, repeats included, so the comparison is
    // with the raw reference list and not with the two split ones.
    ASSERT_EQ(listed->nprims, 200);
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(listed->prims[i].type, all->prims[i].type) << i;
        EXPECT_EQ(listed->prims[i].brush, all->prims[i].brush) << i;
    }
}

// Two brushes of one leaf, 80 apart along x: the leaf's brush tree splits between them with a band of 40
// on either side of its plane.
class ColgeomBandTest : public ColgeomMapTest
{
  protected:
    void SetUp() override
    {
        ColgeomMapTest::SetUp();
        CMB_Description d;
        d.brushTreeLimit = 1;
        d.leafBrushLimit = 8;
        const float a[2][3] = {{-60, 0, 0}, {-40, 20, 20}};
        const float b[2][3] = {{40, 0, 0}, {60, 20, 20}};
        const float far[2][3] = {{-10, 400, 0}, {10, 420, 20}}; // makes the root split along y
        CMB_AddBox(&d, a[0], a[1]);
        CMB_AddBox(&d, b[0], b[1]);
        CMB_AddBox(&d, far[0], far[1]);
        Load(d);
        // A point midway between the first two boxes. Zero-size bounds there select the one leaf
        // that holds both, whatever its number.
        const float p[3] = {0, 10, 10};
        leafList_s ll = {};
        uint16_t leafs[4];
        ll.maxcount = 4;
        ll.list = leafs;
        for (int k = 0; k < 3; ++k)
            ll.bounds[0][k] = ll.bounds[1][k] = p[k];
        CM_BoxLeafnums_r(&ll, 0);
        ASSERT_EQ(ll.count, 1);
        node = &cm.leafbrushNodes[cm.leafs[leafs[0]].leafBrushNode];
        // A count of 0 says that this node splits and has no extra subtree. The plane is at x = 0
        // and the brushes end at -40 and start at 40, which gives the band of 40.
        ASSERT_EQ(node->leafBrushCount, 0);
        ASSERT_EQ(node->axis, 0);
        ASSERT_EQ(node->data.children.dist, 0.0f);
        ASSERT_EQ(node->data.children.range, 40.0f);
    }
    cLeafBrushNode_s* node = nullptr;
};

TEST_F(ColgeomBandTest, ASegmentWithinTheBandOnBothEndsSkipsTheNode)
{
    struct Case
    {
        const char* what;
        float range; // the split's band, as built (40) or widened past where the brushes lie
        float x0, x1;
        std::set<int> brushes;
    };
    // The sphere's radius of 10 counts against the band. An end at 95 reaches 105, past 100, so
    // brush 1 is gathered; brush 0 is not, though the sweep starts inside it, because -45 - 10 =
    // -55 is within the band. In the third case both ends stay within 100 and the node is passed
    // over, although the sweep crosses both brushes.
    const Case cases[] = {
        {"between the brushes", 40, -20, 20, {}},
        {"through both", 40, -45, 45, {0, 1}},
        {"through both, within a wider band", 100, -45, 45, {}},
        {"out of the wider band on one end", 100, -45, 95, {1}},
        {"out of the wider band on the other", 100, -95, 45, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Writes into the loaded map itself, so the walk sees it. Each case sets its own band
        // first and does not depend on the one before.
        node->data.children.range = c.range;
        auto v = std::make_unique<static_colgeom_visitor_t>();
        v->prolog();
        v->m_p0[0] = c.x0;
        v->m_p1[0] = c.x1;
        v->m_p0[1] = v->m_p1[1] = 10;
        v->m_p0[2] = v->m_p1[2] = 10;
        v->m_radius = 10;
        v->m_mask = -1;
        v->trace_sphere();
        std::set<int> got;
        // Subtracting the start of cm.brushes gives the brush's index, which is 0 and 1 for the
        // two boxes in the order they were added.
        for (int i = 0; i < v->nbrushes; ++i)
            got.insert(static_cast<int>(v->brushes[i] - cm.brushes));
        EXPECT_EQ(got, c.brushes);
    }
}

// The stamps a thread's walks leave in its own array, partition 0's.
int Stamp(int threadContext)
{
    return static_cast<TraceThreadInfo*>(Com_GetTraceThreadInfoSlot(threadContext))->checkcount.partitions[0];
}

// Runs the walks of a test on another thread's trace record, as that thread would.
class ThreadTraceSwitch
{
  public:
    // Remembers the record in force and puts it back on destruction, so that a test which leaves
    // early through an ASSERT still hands the thread its own record. To() is static and restores
    // nothing, so a guard must be alive around its use.
    ThreadTraceSwitch() : saved_(Sys_GetValue(THREAD_VALUE_TRACE)) {}
    ~ThreadTraceSwitch() { Sys_SetValue(THREAD_VALUE_TRACE, saved_); }
    static void To(void* record) { Sys_SetValue(THREAD_VALUE_TRACE, record); }

  private:
    void* saved_;
};

TEST_F(ColgeomMapTest, EachThreadsWalksStampOnlyItsOwnPartitions)
{
    LoadSharedSlab();
    ThreadTraceSwitch guard;
    const float mins[3] = {-300, -100, -10};
    const float maxs[3] = {300, 100, 100};
    auto v = std::make_unique<static_colgeom_visitor_t>();
    const int mainContext = Sys_GetThreadContext();
    // The two contexts must differ, or both stamps would be the same number and the comparisons
    // below would say nothing.
    ASSERT_NE(mainContext, THREAD_CONTEXT_SERVER);
    const int serverBefore = Stamp(THREAD_CONTEXT_SERVER);

    v->prolog();
    v->intersect_box(mins, maxs, -1);
    EXPECT_EQ(v->ntrees, 1);
    const int mainStamp = Stamp(mainContext);
    EXPECT_EQ(Stamp(THREAD_CONTEXT_SERVER), serverBefore);

    // The server thread's walk is not hidden by the main thread's stamp, and leaves that stamp alone.
    ThreadTraceSwitch::To(Com_GetTraceThreadInfoSlot(THREAD_CONTEXT_SERVER));
    // prolog() comes after the switch, because a walk has to run from start to end on one thread's
    // stamps.
    v->prolog();
    v->intersect_box(mins, maxs, -1);
    EXPECT_EQ(v->ntrees, 1);
    EXPECT_NE(Stamp(THREAD_CONTEXT_SERVER), serverBefore);
    EXPECT_EQ(Stamp(mainContext), mainStamp);
}

// Hands its walk to the server thread at the first brush, as a visitor shared between threads would.
struct HandedOverVisitor : static_colgeom_visitor_t
{
    // The switch happens before the brush is stored, so the terrain that follows in the same walk
    // meets another thread's stamps. Overriding this one overload hides the base class's others,
    // hence the using declaration below.
    void visit(const cbrush_t* brush) override
    {
        ThreadTraceSwitch::To(Com_GetTraceThreadInfoSlot(THREAD_CONTEXT_SERVER));
        static_colgeom_visitor_t::visit(brush);
    }
    using static_colgeom_visitor_t::visit;
};

TEST_F(ColgeomMapTest, AWalkOnAnotherThreadsStampsOrWithoutStampsAsserts)
{
#ifdef NDEBUG
    // With NDEBUG defined the assert macro expands to nothing, the walks would not abort and both
    // death checks would fail.
    GTEST_SKIP() << "asserts are compiled out";
#endif
    LoadSharedSlab();
    ThreadTraceSwitch guard;
    const float mins[3] = {-300, -100, -10};
    const float maxs[3] = {300, 100, 100};
    // The statement runs in a child process, so the switched record does not reach this one. The
    // text must match what the dying process prints, which ties the test to the wording of the
    // assert.
    EXPECT_DEATH(
        {
            HandedOverVisitor v;
            v.prolog();
            v.intersect_box(mins, maxs, -1);
        },
        "its own thread's partitions");
    // The copy differs from the thread's real record only in its null partitions pointer, so the
    // assert that fires can be put down to that alone.
    EXPECT_DEATH(
        {
            TraceThreadInfo bare = *static_cast<TraceThreadInfo*>(Sys_GetValue(THREAD_VALUE_TRACE));
            bare.checkcount.partitions = nullptr;
            ThreadTraceSwitch::To(&bare);
            static_colgeom_visitor_t v;
            v.prolog();
            v.intersect_box(mins, maxs, -1);
        },
        "has its partition stamps");
}
} // namespace
