#include "physics/phys_contact_manifold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using math::Dir3;
using mesh_point = contact_manifold_mesh_point;

struct Pt
{
    float x;
    float y;
};

// One pair's scratch and its two manifolds, as the narrow phase sets them up.
class ContactManifold : public ::testing::Test
{
  protected:
    std::unique_ptr<phys_contact_manifold_process> m_process =
        std::make_unique<phys_contact_manifold_process>();
    phys_contact_manifold& m_cman = m_process->cman1;

    void SetUp() override { m_process->m_allocater.reset(); }

    // The manifold ready for the shape's get_feature: hit point and normal, gathering tolerances.
    void start(phys_contact_manifold& cman, const Dir3& hitp, const Dir3& hitn, float dist_eps,
               float sin_eps_sq)
    {
        cman.m_feature_hitp = hitp;
        cman.m_feature_hitn = hitn;
        cman.m_feature_normal = hitn;
        cman.m_feature_distance_eps = dist_eps;
        cman.m_sin_feautre_angular_eps_sq = sin_eps_sq;
        cman.m_close_mesh_point_count = 0;
        cman.m_list_mesh_point = reinterpret_cast<mesh_point*>(m_process->m_allocater.m_buffer_cur);
        cman.m_list_mesh_point_count = 0;
        cman.m_list_sorted_mesh_point = nullptr;
        cman.m_list_contact_point = nullptr;
        cman.m_list_contact_point_count = 0;
        cman.m_out_of_memory = false;
    }

    // A feature gathered from the vertices with the narrowest tolerances (1.7 and sin^2 10 deg), then its
    // plane found with the narrowest face tolerances (1.7 and sin^2 0.15 deg).
    void feature(const Dir3& hitp, const Dir3& hitn, const std::vector<Dir3>& vertices)
    {
        start(m_cman, hitp, hitn, 1.7f, 0.0301536899f);
        for (const Dir3& v : vertices)
            m_cman.add_feature_vertex(v);
        m_cman.m_feature_distance_eps = 1.7f;
        m_cman.m_sin_feautre_angular_eps_sq = 6.85387613e-6f;
        m_cman.comp_feature_normal();
    }

    // A polygon of contact-plane points: mesh points at (x, y, 0) hulled with the identity contact frame.
    void polygon(phys_contact_manifold& cman, const std::vector<Pt>& points)
    {
        start(cman, Dir3_Zero(), math::UnitDirZ(), 1.7f, 0.0301536899f);
        for (const Pt& p : points)
        {
            mesh_point* m = cman.append_mesh_point();
            ASSERT_NE(m, nullptr);
            m->m_p = Dir3(p.x, p.y, 0.0f);
            ++cman.m_list_mesh_point_count;
        }
        auto** sorted = reinterpret_cast<mesh_point**>(m_process->m_allocater.allocate(
            static_cast<int>(points.size() * sizeof(mesh_point*)), alignof(mesh_point*), nullptr));
        ASSERT_NE(sorted, nullptr);
        for (size_t i = 0; i < points.size(); ++i)
            sorted[i] = cman.m_list_mesh_point + i;
        cman.m_list_sorted_mesh_point = sorted;
        cman.generate_convex_poly(PHYS_IDENTITY_MATRIX);
    }

    static Dir3 Dir3_Zero() { return math::Dir3_Zero(); }

    static std::vector<std::pair<float, float>> corners(mesh_point* const* list, int count)
    {
        std::vector<std::pair<float, float>> out;
        for (int i = 0; i < count; ++i)
            out.emplace_back(list[i]->m_contact_p.v.x, list[i]->m_contact_p.v.y);
        return out;
    }

    static std::vector<std::pair<float, float>> corners(const phys_contact_manifold& cman)
    {
        return corners(cman.m_list_contact_point, cman.m_list_contact_point_count);
    }

    std::vector<std::pair<float, float>> region() const
    {
        return corners(m_process->m_list_isect_point, m_process->m_contact_point_count);
    }
};

using Corners = std::vector<std::pair<float, float>>;

// Twice the signed area: positive for a counter-clockwise corner list.
float SignedArea2(const Corners& c)
{
    float a = 0.0f;
    for (size_t i = 0; i < c.size(); ++i)
    {
        const auto& p = c[i];
        const auto& q = c[(i + 1) % c.size()];
        a += p.first * q.second - q.first * p.second;
    }
    return a;
}

// The same cyclic list, starting wherever, each corner within tol.
::testing::AssertionResult SameCycle(const Corners& got, const Corners& want, float tol)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " corners, expected " << want.size();
    for (size_t s = 0; s < got.size(); ++s)
    {
        bool all = true;
        for (size_t i = 0; i < got.size() && all; ++i)
        {
            const auto& g = got[(s + i) % got.size()];
            all = std::fabs(g.first - want[i].first) <= tol && std::fabs(g.second - want[i].second) <= tol;
        }
        if (all)
            return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult r = ::testing::AssertionFailure() << "got";
    for (const auto& g : got)
        r << " (" << g.first << ", " << g.second << ")";
    return r;
}

std::vector<Dir3> CubeCorners(float half)
{
    std::vector<Dir3> v;
    for (int c = 0; c < 8; ++c)
        v.emplace_back((c & 1) ? half : -half, (c & 2) ? half : -half, (c & 4) ? half : -half);
    return v;
}

TEST_F(ContactManifold, CubeFlatOnItsFaceKeepsTheFourFaceCornersAsAQuad)
{
    feature(Dir3(1.0f, 2.0f, -5.0f), math::UnitDirZ(), CubeCorners(5.0f));
    ASSERT_EQ(m_cman.m_list_mesh_point_count, 4);
    const Dir3 nf = m_cman.m_feature_normal;
    EXPECT_EQ(nf.v.x, 0.0f);
    EXPECT_EQ(nf.v.y, 0.0f);
    EXPECT_GT(nf.v.z, 0.0f); // into the shape, like the hit normal
    for (int i = 0; i < 4; ++i)
    {
        const Dir3& p = m_cman.m_list_sorted_mesh_point[i]->m_p;
        EXPECT_EQ(std::fabs(p.v.x), 5.0f);
        EXPECT_EQ(std::fabs(p.v.y), 5.0f);
        EXPECT_EQ(p.v.z, -5.0f);
    }
    m_cman.generate_convex_poly(PHYS_IDENTITY_MATRIX);
    EXPECT_TRUE(SameCycle(corners(m_cman), {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, 0.0f));
}

TEST_F(ContactManifold, CubeOnAnEdgeGivesTheEdgeWithTheNormalLessItsEdgeComponent)
{
    // Halfway between the bottom and the front face, tipped a little along the edge; the neighbouring
    // corners lie about 7 above the supporting plane and stay out.
    const float tip = 0.1f;
    const float len = std::sqrt(tip * tip + 2.0f);
    const Dir3 hitn(tip / len, 1.0f / len, 1.0f / len);
    const Dir3 hitp(0.5f, -5.0f, -5.0f);
    feature(hitp, hitn, CubeCorners(5.0f));
    ASSERT_EQ(m_cman.m_list_mesh_point_count, 2);
    EXPECT_NEAR(m_cman.m_feature_normal.v.x, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(m_cman.m_feature_normal.v.y, hitn.v.y);
    EXPECT_FLOAT_EQ(m_cman.m_feature_normal.v.z, hitn.v.z);
    // Made absolute, not projected: the edge's own corners.
    const Dir3& a = m_cman.m_list_sorted_mesh_point[0]->m_p;
    const Dir3& b = m_cman.m_list_sorted_mesh_point[1]->m_p;
    EXPECT_FLOAT_EQ(std::fabs(a.v.x), 5.0f);
    EXPECT_FLOAT_EQ(a.v.x, -b.v.x);
    for (const Dir3* p : {&a, &b})
    {
        EXPECT_FLOAT_EQ(p->v.y, -5.0f);
        EXPECT_FLOAT_EQ(p->v.z, -5.0f);
    }
}

TEST_F(ContactManifold, VertexAtTheHitPointSortsFirstAndStays)
{
    // The hit point on a corner of the bottom face (within 0.0034 of it).
    feature(Dir3(-4.999f, -5.0f, -5.0f), math::UnitDirZ(), CubeCorners(5.0f));
    EXPECT_EQ(m_cman.m_close_mesh_point_count, 1);
    ASSERT_EQ(m_cman.m_list_mesh_point_count, 4);
    const mesh_point* first = m_cman.m_list_sorted_mesh_point[0];
    EXPECT_EQ(first->m_contact_p.v.x, CONTACT_MANIFOLD_CLOSE_KEY);
    EXPECT_FLOAT_EQ(first->m_p.v.x, -5.0f);
    EXPECT_FLOAT_EQ(first->m_p.v.y, -5.0f);
    EXPECT_EQ(m_cman.m_feature_normal.v.x, 0.0f);
    EXPECT_EQ(m_cman.m_feature_normal.v.y, 0.0f);
    // Projected onto the plane through the hit point.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(m_cman.m_list_sorted_mesh_point[i]->m_p.v.z, -5.0f);
}

TEST_F(ContactManifold, WithoutAValidFaceTheHitNormalIsTheFeatureNormal)
{
    const Dir3 hitn = math::UnitDirZ();
    struct Case
    {
        const char* name;
        std::vector<Dir3> vertices;
    };
    const Case cases[] = {
        // Every plane through the hit point and two neighbours leaves the opposite vertex outside.
        {"tent", {Dir3(1, 0, -0.1f), Dir3(0, 1, -0.1f), Dir3(-1, 0, -0.1f), Dir3(0, -1, -0.1f)}},
        // Every plane the vertices span is further than 70 degrees from the hit normal.
        {"spike", {Dir3(0.1f, 0, 1.5f), Dir3(-0.1f, 0, 1.5f), Dir3(0, 0.1f, 1.5f)}},
    };
    for (const Case& c : cases)
    {
        SetUp();
        feature(math::Dir3_Zero(), hitn, c.vertices);
        EXPECT_EQ(m_cman.m_feature_normal.v.x, hitn.v.x) << c.name;
        EXPECT_EQ(m_cman.m_feature_normal.v.y, hitn.v.y) << c.name;
        EXPECT_EQ(m_cman.m_feature_normal.v.z, hitn.v.z) << c.name;
    }
}

TEST_F(ContactManifold, SortsOrderPointersAsTheirKeysAsk)
{
    // Sine keys for the feature order (largest first), contact-plane (x, y) for the hull's.
    std::vector<mesh_point> points(9);
    const Pt xy[9] = {{3, 1}, {1, 2}, {1, 0}, {-2, 5}, {3, 0}, {0, 0}, {1, 1}, {-2, -5}, {3, 1}};
    for (size_t i = 0; i < points.size(); ++i)
        points[i].m_contact_p = Dir3(xy[i].x, xy[i].y, 0.0f);
    std::vector<mesh_point*> list;
    for (mesh_point& p : points)
        list.push_back(&p);
    convex_poly_qsort(list.data(), static_cast<int>(list.size()));
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Dir3& a = list[i - 1]->m_contact_p;
        const Dir3& b = list[i]->m_contact_p;
        EXPECT_TRUE(a.v.x < b.v.x || (a.v.x == b.v.x && a.v.y <= b.v.y)) << i;
    }
    feature_qsort(list.data(), static_cast<int>(list.size()));
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_GE(list[i - 1]->m_contact_p.v.x, list[i]->m_contact_p.v.x) << i;
    // Two entries swap only when the second goes strictly first.
    mesh_point* two[2] = {&points[0], &points[8]};
    convex_poly_qsort(two, 2);
    EXPECT_EQ(two[0], &points[0]);
}

TEST_F(ContactManifold, HullDropsShortEdgesAndShallowTurns)
{
    struct Case
    {
        const char* name;
        std::vector<Pt> points;
        Corners hull;
    };
    const Case cases[] = {
        {"square, equal x ordered by y", {{0, 2}, {2, 0}, {0, 0}, {2, 2}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {2, 0}}},
        {"0.3 apart", {{0, 0}, {0.3f, 0}}, {{0, 0}}},
        {"0.4 apart", {{0, 0}, {0.4f, 0}}, {{0, 0}, {0.4f, 0}}},
        // A turn of under 1 degree at (2, 0); one of 2 degrees is kept.
        {"0.6 deg turn", {{0, 0}, {2, 0}, {4, 0.02f}, {2, 2}}, {{0, 0}, {4, 0.02f}, {2, 2}}},
        {"2 deg turn", {{0, 0}, {2, 0}, {4, 0.07f}, {2, 2}}, {{0, 0}, {2, 0}, {4, 0.07f}, {2, 2}}},
        // An edge of 0.3 loses its corner; the inner point goes too.
        {"short edge", {{0, 0}, {0.3f, -0.01f}, {2, 0}, {2, 2}, {1, 1}}, {{0, 0}, {2, 0}, {2, 2}}},
    };
    for (const Case& c : cases)
    {
        SetUp();
        polygon(m_cman, c.points);
        EXPECT_TRUE(SameCycle(corners(m_cman), c.hull, 0.0f)) << c.name;
        if (c.hull.size() > 2)
        {
            EXPECT_GT(SignedArea2(corners(m_cman)), 0.0f) << c.name;
        }
    }
}

TEST_F(ContactManifold, PerimeterClosesThePolygon)
{
    polygon(m_cman, {{0, 0}, {3, 0}, {0, 4}});
    EXPECT_FLOAT_EQ(m_cman.compute_convex_poly_perimeter(), 12.0f);
}

TEST_F(ContactManifold, OverlappingSquaresIntersectInTheirCommonRectangle)
{
    polygon(m_process->cman1, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    polygon(m_process->cman2, {{0, -0.5f}, {2, -0.5f}, {2, 1.5f}, {0, 1.5f}});
    m_process->intersect_poly_poly();
    const Corners got = region();
    EXPECT_TRUE(SameCycle(got, {{0, -0.5f}, {1, -0.5f}, {1, 1}, {0, 1}}, 1e-6f));
    EXPECT_GT(SignedArea2(got), 0.0f);
}

TEST_F(ContactManifold, PolygonInsideTheOtherIsTheRegion)
{
    for (bool small_first : {true, false})
    {
        SetUp();
        phys_contact_manifold& small = small_first ? m_process->cman1 : m_process->cman2;
        phys_contact_manifold& large = small_first ? m_process->cman2 : m_process->cman1;
        polygon(small, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}});
        polygon(large, {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}});
        m_process->intersect_poly_poly();
        EXPECT_EQ(m_process->m_list_isect_point, small.m_list_contact_point) << small_first;
        EXPECT_EQ(m_process->m_contact_point_count, 4) << small_first;
    }
}

TEST_F(ContactManifold, SegmentIsClippedByThePolygon)
{
    struct Case
    {
        const char* name;
        Pt a, b;
        Corners clip; // empty: nothing left
    };
    const Case cases[] = {
        {"crossing", {-3, 0.5f}, {3, 0.5f}, {{-1, 0.5f}, {1, 0.5f}}},
        {"slanted", {-2, -2}, {2, 2}, {{-1, -1}, {1, 1}}},
        {"inside", {-0.5f, 0}, {0.5f, 0.25f}, {{-0.5f, 0}, {0.5f, 0.25f}}},
        {"parallel outside", {-3, 1.5f}, {3, 1.5f}, {}},
        {"beyond a corner", {3, 0}, {0, 3}, {}},
    };
    for (bool segment_first : {true, false})
    {
        for (const Case& c : cases)
        {
            SetUp();
            phys_contact_manifold& seg = segment_first ? m_process->cman1 : m_process->cman2;
            phys_contact_manifold& square = segment_first ? m_process->cman2 : m_process->cman1;
            polygon(seg, {c.a, c.b});
            polygon(square, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
            ASSERT_EQ(seg.m_list_contact_point_count, 2);
            m_process->intersect_poly_poly();
            if (c.clip.empty())
            {
                EXPECT_EQ(m_process->m_contact_point_count, 0) << c.name;
                continue;
            }
            ASSERT_EQ(m_process->m_contact_point_count, 2) << c.name;
            EXPECT_EQ(m_process->m_list_isect_point, square.m_list_contact_point) << c.name;
            // From the segment's first sorted end to its second.
            const Corners got = region();
            const bool forward = got[0].first < got[1].first;
            const Corners ordered = forward ? got : Corners{got[1], got[0]};
            EXPECT_TRUE(SameCycle(ordered, c.clip, 1e-6f)) << c.name;
        }
    }
}

TEST_F(ContactManifold, CornerOnTheCaliperLineIsMovedOffInBothPositions)
{
    // The second square's lower corners lie exactly on the lines of the first's edges.
    polygon(m_process->cman1, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    polygon(m_process->cman2, {{-1, 0}, {1, 0}, {1, 2}, {-1, 2}});
    std::vector<Dir3> before_p;
    std::vector<Dir3> before_c;
    for (int i = 0; i < 4; ++i)
    {
        before_p.push_back(m_process->cman2.m_list_contact_point[i]->m_p);
        before_c.push_back(m_process->cman2.m_list_contact_point[i]->m_contact_p);
    }
    m_process->contact_mat = PHYS_IDENTITY_MATRIX;
    m_process->intersect_poly_poly();
    int moved = 0;
    for (int i = 0; i < 4; ++i)
    {
        const mesh_point* m = m_process->cman2.m_list_contact_point[i];
        const Dir3 dc = m->m_contact_p - before_c[i];
        const Dir3 dp = m->m_p - before_p[i];
        const float shift = std::sqrt(math::AbsSquared(dp));
        if (shift == 0.0f)
            continue;
        ++moved;
        EXPECT_NEAR(shift, 0.034f, 1e-6f) << i;
        EXPECT_NEAR(dc.v.x, dp.v.x, 1e-7f) << i;
        EXPECT_NEAR(dc.v.y, dp.v.y, 1e-7f) << i;
    }
    EXPECT_GT(moved, 0);
}

TEST_F(ContactManifold, NearlyParallelCrossingTakesTheRightCorner)
{
    // A copy turned by 1e-5 rad: its edges cross the first square's almost parallel, so every crossing
    // point is a corner of a square rather than a point near an edge's middle.
    const float c = std::cos(1e-5f);
    const float s = std::sin(1e-5f);
    std::vector<Pt> turned;
    for (Pt p : {Pt{-1, -1}, Pt{1, -1}, Pt{1, 1}, Pt{-1, 1}})
        turned.push_back({c * p.x - s * p.y, s * p.x + c * p.y});
    polygon(m_process->cman1, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    polygon(m_process->cman2, turned);
    m_process->intersect_poly_poly();
    ASSERT_GT(m_process->m_contact_point_count, 0);
    for (const auto& p : region())
    {
        EXPECT_NEAR(std::fabs(p.first), 1.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(p.second), 1.0f, 1e-3f);
    }
}

TEST_F(ContactManifold, FullScratchRefusesTheHullWithoutWritingPastIt)
{
    // Room for the points and their pointers only; the hull's chain has nowhere to go.
    std::vector<Pt> pts{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    phys_memory_heap& heap = m_process->m_allocater;
    const int used = static_cast<int>(4 * sizeof(mesh_point) + 4 * sizeof(mesh_point*));
    heap.m_buffer_end = heap.m_buffer_start + used;
    polygon(m_cman, pts);
    EXPECT_TRUE(m_cman.m_out_of_memory);
    EXPECT_EQ(heap.m_buffer_cur, heap.m_buffer_end);
}
} // namespace
