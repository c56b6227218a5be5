// The world collision visitors against brute force over the sample maps.
#include "game_physics/phys_colgeom.h"

#include "tests/collision/cm_fixture.h"

#include <algorithm>
#include <random>
#include <set>

namespace
{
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
        worldBrushes = cm.numBrushes - 2; // the inline models' brushes come last
    }
    int worldBrushes = 0;
};

TEST_F(ColgeomTest, BoxGatherFindsExactlyTheBrushesOverlappingTheBox)
{
    std::mt19937 rng(22);
    std::uniform_real_distribution<float> across(-520.0f, 520.0f);
    std::uniform_real_distribution<float> size(0.0f, 200.0f);
    const int masks[] = {CONTENTS_SOLID, CONTENTS_GLASS | CONTENTS_WATER, -1};
    int found = 0;
    for (int i = 0; i < 3000; ++i)
    {
        float mins[3] = {across(rng), across(rng), across(rng) * 0.3f};
        float maxs[3] = {mins[0] + size(rng), mins[1] + size(rng), mins[2] + size(rng)};
        if (i % 7 == 0) // a box touching a brush's corner
        {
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
        std::set<const cbrush_t*> got(v.brushes, v.brushes + v.nbrushes);
        std::set<const cbrush_t*> want;
        for (int b = 0; b < worldBrushes; ++b)
        {
            const cbrush_t& br = cm.brushes[b];
            bool hit = (br.contents & mask) != 0;
            for (int k = 0; k < 3 && hit; ++k)
                hit = maxs[k] >= br.mins[k] && mins[k] <= br.maxs[k];
            if (hit)
                want.insert(&br);
        }
        ASSERT_EQ(got, want) << "box " << i;
        found += v.nbrushes;
    }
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
        for (int k = 0; k < v.nprims; ++k)
            got.insert(v.prims[k].brush);
        // The exact clip reaches 0.125 further than its radius: a slightly smaller sphere stays inside.
        float half[3] = {11.8f, 11.8f, 11.8f};
        float mins[3] = {-11.8f, -11.8f, -11.8f};
        traceWork_t tw;
        CM_BuildTraceWork(&tw, p0, p1, mins, half, CONTENTS_SOLID);
        tw.radiusOffset[0] = tw.radiusOffset[1] = tw.radiusOffset[2] = tw.radius;
        for (int b = 0; b < worldBrushes; ++b)
        {
            if (!(cm.brushes[b].contents & CONTENTS_SOLID))
                continue;
            trace_t tr = trace_t();
            tr.fraction = 1.0f;
            CM_TraceThroughBrush(&tw, &cm.brushes[b], &tr);
            if (tr.fraction < 1.0f || tr.startsolid)
            {
                ++hits;
                ASSERT_TRUE(got.count(&cm.brushes[b])) << "sweep " << i << " brush " << b;
            }
        }
    }
    EXPECT_GT(hits, 1000);
}

TEST_F(ColgeomTest, UpdateKeepsWhatItGatheredWhileTheBoxStaysInside)
{
    colgeom_visitor_inlined_t<200> v;
    float mins[3] = {-100, -100, -10};
    float maxs[3] = {100, 100, 50};
    float extend[3] = {20, 20, 20};
    v.update(mins, maxs, CONTENTS_SOLID, extend);
    int first = v.nprims;
    ASSERT_GT(first, 0);
    EXPECT_EQ(v.m_mn[0], -120.0f);
    v.nprims = 1; // a keep leaves the list alone
    float inside[3] = {-110, -110, -20};
    v.update(inside, maxs, CONTENTS_SOLID, extend);
    EXPECT_EQ(v.nprims, 1);
    float touching[3] = {-120, -100, -10}; // on the gathered box's face: not strictly inside
    v.update(touching, maxs, CONTENTS_SOLID, extend);
    EXPECT_EQ(v.m_mn[0], -140.0f);
    v.nprims = 1;
    v.update(mins, maxs, CONTENTS_GLASS, extend); // another mask gathers again
    EXPECT_NE(v.m_mask, CONTENTS_SOLID);
}
} // namespace
