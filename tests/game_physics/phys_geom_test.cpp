// The collision shapes: supports against a brute-force maximum over sampled surface points, the tie and
// degenerate directions, feature points, bounds, and the library's GJK on them against distances worked
// out by hand.
#include "game_physics/phys_geom.h"

#include "physics/phys_contact_manifold.h"
#include "physics/phys_gjk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using math::Dir3;
using math::Mat43;

constexpr float kPi = 3.14159265f;

// Moves without turning, so the rows stay those of the identity and coordinates made of small
// whole numbers come out unrounded. That lets several cases below compare with a tolerance of 0.
Mat43 at(float x, float y, float z)
{
    Mat43 m = PHYS_IDENTITY_MATRIX;
    m.w = math::Position3(x, y, z);
    return m;
}

// Turned by the angles (radians) about x, then y, then z, and placed at p.
Mat43 turned(float ax, float ay, float az, const Dir3& p)
{
    const float cx = std::cos(ax), sx = std::sin(ax);
    const float cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    Mat43 rx = PHYS_IDENTITY_MATRIX, ry = PHYS_IDENTITY_MATRIX, rz = PHYS_IDENTITY_MATRIX;
    // Vectors are rows multiplied from the left, so row y of a matrix is where the y axis lands:
    // here it turns toward z. With az = pi/2, rz.x is (0, 1, 0) and rz.y is (-1, 0, 0), so x goes
    // to y and y to -x.
    rx.y = Dir3(0, cx, sx);
    rx.z = Dir3(0, -sx, cx);
    ry.x = Dir3(cy, 0, -sy);
    ry.z = Dir3(sy, 0, cy);
    rz.x = Dir3(cz, sz, 0);
    rz.y = Dir3(-sz, cz, 0);
    Mat43 m = PHYS_IDENTITY_MATRIX;
    // Turns the three identity axes one by one. An iteration reads and writes its own row alone,
    // so updating m in place is sound. The products run left to right, which is what makes x the
    // first turn and z the last.
    for (Dir3* row : {&m.x, &m.y, &m.z})
        *row = (*row * rx) * ry * rz;
    m.w = math::Position3(p.v.x, p.v.y, p.v.z);
    return m;
}

// Goes through Position3 because a Dir3 times a Mat43 is rotated without being moved. Use this for
// points; multiply a Dir3 directly for normals and axes.
Dir3 place(const Mat43& m, const Dir3& p)
{
    const math::Position3 q = toPosition3(p) * m;
    return Dir3(q.v.x, q.v.y, q.v.z);
}

// Compares x, y and z but not w, which a test has to check on its own if it matters. A tolerance
// of 0 asks for equal values.
void expect_near(const Dir3& got, const Dir3& want, float tol, const char* what)
{
    EXPECT_NEAR(got.v.x, want.v.x, tol) << what;
    EXPECT_NEAR(got.v.y, want.v.y, tol) << what;
    EXPECT_NEAR(got.v.z, want.v.z, tol) << what;
}

// Directions over the sphere (a Fibonacci spiral), the axes, and ones with zero components.
std::vector<Dir3> directions()
{
    std::vector<Dir3> dirs;
    const int n = 200;
    for (int i = 0; i < n; ++i)
    {
        // The half step keeps z off the poles: i = 0 gives 0.995 and i = 199 gives -0.995. So 1 -
        // z * z stays positive under the root, and the poles themselves come from the axes added
        // below.
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        const float r = std::sqrt(1.0f - z * z);
        const float a = 2.39996323f * static_cast<float>(i);
        dirs.emplace_back(r * std::cos(a), r * std::sin(a), z);
    }
    for (float s : {1.0f, -1.0f})
    {
        dirs.emplace_back(s, 0.0f, 0.0f);
        dirs.emplace_back(0.0f, s, 0.0f);
        dirs.emplace_back(0.0f, 0.0f, s);
        // These two have length sqrt(2), so the supports are also asked with directions that
        // aren't unit vectors. Any expected value computed from a direction must allow for its
        // length.
        dirs.emplace_back(s, s, 0.0f);
        dirs.emplace_back(0.0f, s, -s);
    }
    return dirs;
}

// The dimensions are half extents: centre (1, 0, 0) with half (1, 2, 3) spans x from 0 to 2. The
// local bounds are derived from the centre and the dimensions, so comp_aabb_loc has to come after
// both are set.
gjk_aabb_t make_box(const Dir3& center, const Dir3& half)
{
    gjk_aabb_t box{};
    box.m_center_local = center;
    box.m_dims = half;
    box.comp_aabb_loc();
    return box;
}

// Takes the centres of the end spheres, so the shape reaches a radius beyond each of them. Equal
// centres are allowed and give a plain ball, which the GJK test uses. The bounds are computed
// last, from the fields set before.
gjk_double_sphere_t make_capsule(const Dir3& c0, const Dir3& c1, float radius)
{
    gjk_double_sphere_t s{};
    s.m_list_center[0] = c0;
    s.m_list_center[1] = c1;
    s.m_center = 0.5f * (c0 + c1);
    s.m_geom_radius = radius;
    s.m_count = 2;
    s.comp_aabb_loc();
    return s;
}

// The direction is the index of the frame axis the cylinder runs along: 0 for x, 1 for y, 2 for z.
// The half height is measured along it from the frame's origin, and xform places that frame inside
// the shape's local space.
gjk_cylinder_t make_cylinder(int direction, float half_height, float radius, const Mat43& xform)
{
    gjk_cylinder_t c{};
    c.direction = direction;
    c.halfHeight = half_height;
    c.radius = radius;
    c.xform = xform;
    c.comp_aabb_loc();
    return c;
}

// The cylinder's surface: both rims and caps every 3 degrees, and its side at five heights.
std::vector<Dir3> cylinder_surface(const gjk_cylinder_t& c)
{
    std::vector<Dir3> pts;
    const unsigned long ax = static_cast<unsigned long>(c.direction);
    // The two axes across the cylinder, taken cyclically: for direction 1 they are 2 and 0.
    const unsigned long u = (ax + 1) % 3, w = (ax + 2) % 3;
    for (int k = 0; k < 120; ++k)
    {
        const float a = 2.0f * kPi * static_cast<float>(k) / 120.0f;
        for (float h : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f})
            for (float r : {0.0f, 0.5f, 1.0f})
            {
                // Keeps the full radius at all five heights and the smaller radii on the two caps.
                // That makes 9 points per angle and 1080 in all, with the cap centres repeated at
                // each angle.
                if (r < 1.0f && std::fabs(h) < 1.0f)
                    continue; // inside
                Dir3 p = math::Dir3_Zero();
                p[ax] = h * c.halfHeight;
                p[u] = r * c.radius * std::cos(a);
                p[w] = r * c.radius * std::sin(a);
                pts.push_back(place(c.xform, p));
            }
    }
    return pts;
}

float max_dot(const std::vector<Dir3>& pts, const Dir3& d)
{
    // Starts far below any product these tests form, so a maximum that is negative still comes
    // through. An empty list would return this start value.
    float best = -1e30f;
    for (const Dir3& p : pts)
        best = std::fmax(best, math::Dot(p, d));
    return best;
}

// A manifold over a local heap, set up as the library sets it before it asks a shape for its feature.
struct FeatureScratch
{
    alignas(16) char memory[4096];
    phys_memory_heap heap;
    phys_contact_manifold m{};

    // The manifold points at this object's own heap and memory, so a FeatureScratch must stay
    // where it was built; a copy would still refer to the original. A room below 4096 makes the
    // heap run out early, and a larger one would go past the buffer.
    FeatureScratch(const Dir3& hitp, const Dir3& hitn, float dist_eps, float sin_eps_sq, int room = 4096)
    {
        heap.set(memory, room);
        m.m_allocater = &heap;
        m.m_feature_hitp = hitp;
        m.m_feature_hitn = hitn;
        m.m_feature_distance_eps = dist_eps;
        m.m_sin_feautre_angular_eps_sq = sin_eps_sq;
        // The point array begins at the heap's cursor, where the shape's first allocated point is
        // expected to land. It must therefore be read after heap.set and before get_feature.
        m.m_list_mesh_point = reinterpret_cast<contact_manifold_mesh_point*>(heap.m_buffer_cur);
    }
    // Point i, back in the shape's frame.
    Dir3 point(int i) const { return m.m_list_mesh_point[i].m_p + m.m_feature_hitp; }
};

TEST(PhysGeom, BoxCornerSignsRunInTheirFixedOrder)
{
    // The index works as three bits, x the highest and a set bit meaning minus. Index 5 is binary
    // 101, so its signs are (-1, 1, -1).
    int k = 0;
    for (float x : {1.0f, -1.0f})
        for (float y : {1.0f, -1.0f})
            for (float z : {1.0f, -1.0f})
            {
                expect_near(g_phys_vec3_box_sgn[k], Dir3(x, y, z), 0.0f, "sign");
                EXPECT_EQ(g_phys_vec3_box_sgn[k].v.w, 0.0f);
                ++k;
            }
}

// Compares the projections on the direction and not the support points themselves, since on a tie
// two different points are equally correct. Which one is returned is fixed by the next test.
TEST(PhysGeom, EverySupportReachesTheFarthestSampledSurfacePoint)
{
    const std::vector<Dir3> dirs = directions();

    const gjk_aabb_t box = make_box(Dir3(3, -2, 1), Dir3(1, 2, 0.5f));
    std::vector<Dir3> box_pts;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j)
            for (int f = 0; f < 6; ++f)
            {
                Dir3 t(-1.0f + 0.5f * static_cast<float>(i), -1.0f + 0.5f * static_cast<float>(j), 0.0f);
                Dir3 p;
                // The remainder f % 3 picks the axis held fixed and f < 3 its sign, so six values
                // cover the six faces with 25 points each. The grid runs from -1 to 1 inclusive,
                // so the corners are among the samples and the sampled maximum is the true one.
                const float s = f < 3 ? 1.0f : -1.0f;
                if (f % 3 == 0)
                    p = Dir3(s, t.v.x, t.v.y);
                else if (f % 3 == 1)
                    p = Dir3(t.v.x, s, t.v.y);
                else
                    p = Dir3(t.v.x, t.v.y, s);
                box_pts.push_back(box.m_center_local + Dir3(p.v.x * box.m_dims.v.x, p.v.y * box.m_dims.v.y,
                                                            p.v.z * box.m_dims.v.z));
            }

    // An irregular hull; the partition sees it through indices among far points it must not use.
    const float hull[][3] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {0, 0, 2}, {3, 2, 1}, {-1, 1, 1}, {2, -1, 2}};
    gjk_brush_t brush{};
    brush.verts = hull;
    brush.nverts = 7;
    const float field[][3] = {{100, 100, 100}, {0, 0, 0}, {4, 0, 0},  {-100, 0, 0}, {0, 3, 0},
                              {0, 0, 2},       {3, 2, 1}, {-1, 1, 1}, {2, -1, 2},   {0, -100, 0}};
    // Picks the seven hull vertices out of the field, in the hull's order, and skips entries 0, 3
    // and 9. Reading entry 0 by mistake would show at once: toward +x it reaches 100 where the
    // hull reaches 4.
    const uint16_t inds[] = {1, 2, 4, 5, 6, 7, 8};
    gjk_partition_t partition{};
    partition.verts = field;
    partition.inds = inds;
    partition.ninds = 7;
    // Midpoints of all ordered pairs, 49 points. Pairing a vertex with itself gives the vertex, so
    // the maximum is exact, and the other midpoints can't exceed it.
    std::vector<Dir3> hull_pts;
    for (const auto& a : hull)
        for (const auto& b : hull)
            hull_pts.push_back(0.5f * (Dir3(a[0], a[1], a[2]) + Dir3(b[0], b[1], b[2])));

    const gjk_double_sphere_t capsule = make_capsule(Dir3(1, 1, -2), Dir3(-1, 2, 3), 0.5f);
    // Samples the segment between the centres without the radius of 0.5, because the capsule's
    // support returns a centre. The radius is handed over separately through get_geom_radius.
    std::vector<Dir3> segment;
    for (int i = 0; i <= 20; ++i)
    {
        const float t = static_cast<float>(i) / 20.0f;
        segment.push_back((1.0f - t) * capsule.m_list_center[0] + t * capsule.m_list_center[1]);
    }

    const gjk_cylinder_t cylinder = make_cylinder(1, 2.0f, 1.5f, turned(0.3f, -0.7f, 1.1f, Dir3(5, -3, 2)));
    const std::vector<Dir3> cyl_pts = cylinder_surface(cylinder);
    // Direction 1 is the frame's y axis, and a matrix row is the image of its axis, so this is the
    // cylinder's unit axis after the turn.
    const Dir3 cyl_axis = cylinder.xform.y;

    gjk_geom_list_t list{};
    gjk_aabb_t member = make_box(Dir3(-8, 0, 0), Dir3(1, 1, 1));
    list.m_first_geom = &member;
    std::vector<Dir3> member_pts;
    // Asking a box for its support along a corner's signs yields that corner. The list is thus
    // measured against its member, whose kind of support is checked on its own in the loop below.
    for (int k = 0; k < 8; ++k)
        member_pts.push_back(member.support(g_phys_vec3_box_sgn[k]));

    for (const Dir3& d : dirs)
    {
        EXPECT_NEAR(math::Dot(box.support(d), d), max_dot(box_pts, d), 1e-5f);
        EXPECT_NEAR(math::Dot(brush.support(d), d), max_dot(hull_pts, d), 1e-5f);
        EXPECT_NEAR(math::Dot(partition.support(d), d), max_dot(hull_pts, d), 1e-5f);
        EXPECT_NEAR(math::Dot(capsule.support(d), d), max_dot(segment, d), 1e-5f);
        EXPECT_NEAR(math::Dot(list.support(d), d), max_dot(member_pts, d), 1e-5f);

        // The cylinder's support is exact: no sampled point beats it, and it lies on the cylinder at the
        // analytic maximum (the 3-degree rim sampling falls short of it by at most r(1 - cos 1.5)).
        const Dir3 s = cylinder.support(d);
        const float axial = math::Dot(d, cyl_axis);
        // The part of d across the axis, from the squared length less the squared axial part.
        // Rounding can push that difference slightly below zero when d runs along the axis, hence
        // the clamp before the root.
        const float radial = std::sqrt(std::fmax(0.0f, math::AbsSquared(d) - axial * axial));
        const float centre = math::Dot(place(cylinder.xform, math::Dir3_Zero()), d);
        // Half height 2 and radius 1.5 give centre + 2 for a unit direction along the axis and
        // centre + 1.5 across it. Up to a radial part of 0.001 the support stays at the cap's
        // centre. The radial term there could reach 0.0015, well above the tolerance, so it is
        // dropped here too.
        const float exact = centre + cylinder.halfHeight * std::fabs(axial) +
                            (radial > 0.001f ? cylinder.radius * radial : 0.0f);
        EXPECT_NEAR(math::Dot(s, d), exact, 1e-4f);
        EXPECT_GE(math::Dot(s, d), max_dot(cyl_pts, d) - 1e-4f);
        // Reaching the right projection doesn't prove that the point belongs to the cylinder, so
        // its height along the axis and its distance from the axis are bounded as well.
        const Dir3 rel = s - place(cylinder.xform, math::Dir3_Zero());
        const float h = math::Dot(rel, cyl_axis);
        EXPECT_LE(std::fabs(h), cylinder.halfHeight + 1e-4f);
        EXPECT_LE(std::sqrt(std::fmax(0.0f, math::AbsSquared(rel) - h * h)), cylinder.radius + 1e-4f);
    }
}

TEST(PhysGeom, SupportsSettleTiesAndDegenerateDirectionsTheFixedWay)
{
    const gjk_aabb_t box = make_box(Dir3(0, 0, 0), Dir3(1, 2, 3));
    expect_near(box.support(Dir3(0, 0, 0)), Dir3(1, 2, 3), 0, "zero direction takes + everywhere");
    expect_near(box.support(Dir3(-1, 0, 0)), Dir3(-1, 2, 3), 0, "zero components take +");

    // The first three vertices tie at height 5, and the fourth lies lower. Cutting nverts to 1
    // then shows that the count limits the search: along (1, 1, -1) vertex 0 projects to -5 and
    // vertex 3 to 3, yet vertex 0 is returned.
    const float tie[][3] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {2, 2, 1}};
    gjk_brush_t brush{};
    brush.verts = tie;
    brush.nverts = 4;
    expect_near(brush.support(Dir3(0, 0, 1)), Dir3(0, 0, 5), 0, "the lowest index of a tie");
    brush.nverts = 1;
    expect_near(brush.support(Dir3(1, 1, -1)), Dir3(0, 0, 5), 0, "one vertex");
    expect_near(brush.get_center(), Dir3(0, 0, 0), 0, "brush centre is the frame origin");

    const gjk_double_sphere_t capsule = make_capsule(Dir3(0, 0, -1), Dir3(0, 0, 1), 0.5f);
    expect_near(capsule.support(Dir3(1, 0, 0)), Dir3(0, 0, -1), 0, "equal projections give the first");
    expect_near(capsule.support(Dir3(0, 0, 1)), Dir3(0, 0, 1), 0, "the farther centre");
    EXPECT_EQ(capsule.get_geom_radius(), 0.5f);

    const Mat43 xf = at(10, 0, 0);
    // The axis is z and the frame stands at x = 10, so the caps lie at z = 3 and z = -3. The upper
    // cap needs a positive axial part; an axial part of exactly zero goes to the lower one.
    const gjk_cylinder_t cyl = make_cylinder(2, 3.0f, 2.0f, xf);
    struct
    {
        Dir3 d;
        Dir3 want;
        const char* what;
    } cases[] = {
        {Dir3(0, 0, 1), Dir3(10, 0, 3), "along the axis: the upper cap's centre"},
        {Dir3(0.0009f, 0, -1), Dir3(10, 0, -3), "radial part under 0.001: the lower cap's centre"},
        {Dir3(0, 1, 0), Dir3(10, 2, -3), "exactly radial: the lower rim"},
        {Dir3(1, 0, 1), Dir3(12, 0, 3), "between: the upper rim"},
    };
    for (const auto& c : cases)
        expect_near(cyl.support(c.d), c.want, 1e-5f, c.what);
    expect_near(cyl.get_center(), Dir3(10, 0, 0), 0, "cylinder centre");
}

TEST(PhysGeom, BoxFeatureOffersItsEightCornersInSignOrder)
{
    // The bottom face lies at z = 1 - 3 = -2, so the hit point used below is that face's centre,
    // and the normal +z runs into the box. Heights above the contact plane are 0 for the bottom
    // corners and 6 for the top ones.
    const gjk_aabb_t box = make_box(Dir3(1, 1, 1), Dir3(1, 2, 3));
    // Every corner passes the distance test.
    FeatureScratch all(Dir3(1, 1, -2), Dir3(0, 0, 1), 100.0f, 0.0f);
    box.get_feature(&all.m);
    ASSERT_EQ(all.m.m_list_mesh_point_count, 8);
    for (int k = 0; k < 8; ++k)
        expect_near(all.point(k),
                    box.m_center_local + Dir3(g_phys_vec3_box_sgn[k].v.x, 2 * g_phys_vec3_box_sgn[k].v.y,
                                              3 * g_phys_vec3_box_sgn[k].v.z),
                    1e-6f, "corner");

    // Resting on its bottom face: the four bottom corners, with their squared lengths and sine keys.
    FeatureScratch bottom(Dir3(1, 1, -2), Dir3(0, 0, 1), 0.1f, 0.0f);
    box.get_feature(&bottom.m);
    ASSERT_EQ(bottom.m.m_list_mesh_point_count, 4);
    EXPECT_EQ(bottom.m.m_close_mesh_point_count, 0);
    for (int i = 0; i < 4; ++i)
    {
        // Points are stored relative to the hit point, here (±1, ±2, 0), so y holds 1 + 4 = 5. The
        // key in x is one minus the squared height over the squared length; with height 0 it is 1.
        const contact_manifold_mesh_point& p = bottom.m.m_list_mesh_point[i];
        EXPECT_EQ(p.m_p.v.z, 0.0f);
        EXPECT_FLOAT_EQ(p.m_contact_p.v.y, math::AbsSquared(p.m_p));
        EXPECT_FLOAT_EQ(p.m_contact_p.v.x, 1.0f);
    }
}

// A point is taken when its height over the plane is within the distance, or when its squared
// height over its squared length is within the angular limit. At (3, 0, 0.2) the ratio is 0.04 /
// 9.04, about 0.0044, under 0.01; at height 0.4 it is 0.16 / 9.16, about 0.0175, and the point is
// left out. Points below the plane are taken even with both limits at zero.
TEST(PhysGeom, FeaturePointTestTakesNearAndAngularPointsAndMarksTheHitPoint)
{
    // One candidate at a time, through a brush of one vertex; the plane through the origin faces +z.
    struct
    {
        Dir3 p;
        float dist_eps;
        float sin_eps_sq;
        bool taken;
        // Normally one minus the squared ratio of height to length, so at most 1. A taken point
        // almost on the hit point gets 2 instead, which sets it apart from the regular values, and
        // it raises the close count.
        float key; // m_contact_p.x
        int close;
        const char* what;
    } cases[] = {
        {Dir3(3, 0, 0.05f), 0.1f, 0.0f, true, 1.0f - 0.0025f / 9.0025f, 0, "within the distance"},
        {Dir3(3, 0, 0.2f), 0.1f, 0.0f, false, 0, 0, "beyond the distance"},
        {Dir3(3, 0, 0.2f), 0.1f, 0.01f, true, 1.0f - 0.04f / 9.04f, 0, "within the angle from the hit point"},
        {Dir3(3, 0, 0.4f), 0.1f, 0.01f, false, 0, 0, "beyond the angle"},
        {Dir3(0.001f, 0.001f, 0.001f), 0.0f, 0.0f, false, 0, 0, "close but above the plane"},
        {Dir3(0.002f, 0, -0.001f), 0.0f, 0.0f, true, 2.0f, 1, "at the hit point itself"},
        {Dir3(5, 5, -7), 0.0f, 0.0f, true, 1.0f - 49.0f / 99.0f, 0, "below the plane"},
    };
    for (const auto& c : cases)
    {
        const float v[1][3] = {{c.p.v.x, c.p.v.y, c.p.v.z}};
        gjk_brush_t one{};
        one.verts = v;
        one.nverts = 1;
        FeatureScratch f(Dir3(0, 0, 0), Dir3(0, 0, 1), c.dist_eps, c.sin_eps_sq);
        one.get_feature(&f.m);
        // Asserted, not merely expected, because element 0 is read below and exists only when a
        // point was taken.
        ASSERT_EQ(f.m.m_list_mesh_point_count, c.taken ? 1 : 0) << c.what;
        EXPECT_EQ(f.m.m_close_mesh_point_count, c.close) << c.what;
        if (c.taken)
        {
            EXPECT_FLOAT_EQ(f.m.m_list_mesh_point[0].m_contact_p.v.x, c.key) << c.what;
            EXPECT_FLOAT_EQ(f.m.m_list_mesh_point[0].m_contact_p.v.y, math::AbsSquared(c.p)) << c.what;
        }
    }
}

// All eight corners pass the distance test, but the heap holds three. The count must stop at what
// was really stored, and the flag must tell the caller that the feature is incomplete.
TEST(PhysGeom, AFullFeatureHeapDropsPointsInsteadOfWritingPastIt)
{
    const gjk_aabb_t box = make_box(Dir3(0, 0, 0), Dir3(1, 1, 1));
    // Room for three points.
    FeatureScratch f(Dir3(0, 0, -1), Dir3(0, 0, 1), 100.0f, 0.0f,
                     3 * static_cast<int>(sizeof(contact_manifold_mesh_point)));
    box.get_feature(&f.m);
    EXPECT_EQ(f.m.m_list_mesh_point_count, 3);
    EXPECT_TRUE(f.m.m_out_of_memory);
}

TEST(PhysGeom, CylinderFeatureIsItsSideLineOrACapSquare)
{
    // The cylinder's axis is its frame's z. The thresholds are met in a frame that is only moved, so the
    // normal reaches the cylinder's frame unrounded; one case in a turned frame.
    const Mat43 moved = at(1, 2, 3);
    const Mat43 turned_frame = turned(0.4f, 0.2f, -0.9f, Dir3(1, 2, 3));
    // Completes 0.7071 to a unit normal, so the axial part sits exactly on the threshold between
    // side and cap.
    const float side_r = std::sqrt(1.0f - 0.7071f * 0.7071f);
    struct
    {
        Mat43 xf;
        // Since the normal points into the shape, the touched part lies opposite to it: a normal
        // along +x touches the side at x = -1, and one with a large positive z touches the lower
        // cap. A cap square aimed by the radial part starts on that part and goes on by quarter
        // turns (x, y) to (y, -x). From 0.99 it starts at +x and turns the other way.
        Dir3 n_cyl;             // the contact normal in the cylinder's frame (into the shape)
        std::vector<Dir3> want; // in the cylinder's frame, in order
        const char* what;
    } cases[] = {
        {moved,
         Dir3(1, 0, 0),
         {Dir3(-1, 0, 2), Dir3(-1, 0, -2)},
         "side: the line facing the contact, top first"},
        {turned_frame, Dir3(1, 0, 0), {Dir3(-1, 0, 2), Dir3(-1, 0, -2)}, "side, in a turned frame"},
        {moved,
         Dir3(0.70712f, 0, 0.70709f),
         {Dir3(-1, 0, 2), Dir3(-1, 0, -2)},
         "axial part under 0.7071: the side"},
        {moved,
         Dir3(side_r, 0, 0.7071f),
         {Dir3(1, 0, -2), Dir3(0, -1, -2), Dir3(-1, 0, -2), Dir3(0, 1, -2)},
         "exactly 0.7071: the lower cap's square aimed by the radial part"},
        {moved,
         Dir3(0, std::sqrt(1.0f - 0.98f * 0.98f), -0.98f),
         {Dir3(0, 1, 2), Dir3(1, 0, 2), Dir3(0, -1, 2), Dir3(-1, 0, 2)},
         "0.98 downwards: the upper cap"},
        {moved,
         Dir3(0, std::sqrt(1.0f - 0.99f * 0.99f), 0.99f),
         {Dir3(1, 0, -2), Dir3(0, 1, -2), Dir3(-1, 0, -2), Dir3(0, -1, -2)},
         "0.99: the lower cap's square along the frame's axes"},
    };
    for (const auto& c : cases)
    {
        const gjk_cylinder_t cyl = make_cylinder(2, 2.0f, 1.0f, c.xf);
        const Dir3 n = c.n_cyl * c.xf; // rotation only
        // The hit point far along the normal behind the shape: every candidate is within the distance.
        FeatureScratch f(place(c.xf, math::Dir3_Zero()) - 10.0f * n, n, 100.0f, 0.0f);
        cyl.get_feature(&f.m);
        ASSERT_EQ(f.m.m_list_mesh_point_count, static_cast<int>(c.want.size())) << c.what;
        for (int i = 0; i < f.m.m_list_mesh_point_count; ++i)
            expect_near(f.point(i), place(c.xf, c.want[static_cast<size_t>(i)]), 2e-4f, c.what);
    }
}

TEST(PhysGeom, DoubleSphereFeatureIsEachSpheresPointFacingTheContact)
{
    const gjk_double_sphere_t capsule = make_capsule(Dir3(0, 0, -1), Dir3(0, 0, 1), 0.5f);
    // Each expected point is a centre moved by the radius against the normal: (0, 0, -1) becomes
    // (-0.5, 0, -1). The hit point lies at the same x, so both heights are 0 and pass the small
    // distance limit.
    FeatureScratch f(Dir3(-0.5f, 0, 0), Dir3(1, 0, 0), 0.01f, 0.0f);
    capsule.get_feature(&f.m);
    ASSERT_EQ(f.m.m_list_mesh_point_count, 2);
    expect_near(f.point(0), Dir3(-0.5f, 0, -1), 1e-6f, "first sphere");
    expect_near(f.point(1), Dir3(-0.5f, 0, 1), 1e-6f, "second sphere");
}

TEST(PhysGeom, BoundsOfEachShapeLocallyAndPlaced)
{
    const Mat43 quarter = turned(0, 0, kPi / 2, Dir3(10, 0, 0)); // x -> y, y -> -x
    gjk_aabb_t box = make_box(Dir3(1, 0, 0), Dir3(1, 2, 3));
    expect_near(box.m_aabb_mn_loc, Dir3(0, -2, -3), 0, "box local min");
    expect_near(box.m_aabb_mx_loc, Dir3(2, 2, 3), 0, "box local max");
    Dir3 mn, mx;
    // The quarter turn makes world x equal to 10 - y and world y equal to the local x. Local y
    // from -2 to 2 becomes x from 8 to 12, and local x from 0 to 2 becomes y.
    box.calc_aabb(quarter, &mn, &mx);
    expect_near(mn, Dir3(8, 0, -3), 1e-5f, "box world min");
    expect_near(mx, Dir3(12, 2, 3), 1e-5f, "box world max");
    // calc_aabb keeps what it returns.
    expect_near(box.m_aabb_mn, mn, 0, "stored min");
    expect_near(box.m_aabb_mx, mx, 0, "stored max");

    // The cylinder's bounds are those of the capsule over its axis.
    gjk_cylinder_t cyl = make_cylinder(0, 2.0f, 1.0f, at(0, 0, 5));
    expect_near(cyl.m_aabb_mn_loc, Dir3(-3, -1, 4), 0, "cylinder local min");
    expect_near(cyl.m_aabb_mx_loc, Dir3(3, 1, 6), 0, "cylinder local max");
    cyl.comp_aabb(quarter);
    expect_near(cyl.m_aabb_mn, Dir3(9, -3, 4), 1e-5f, "cylinder world min");
    expect_near(cyl.m_aabb_mx, Dir3(11, 3, 6), 1e-5f, "cylinder world max");

    gjk_double_sphere_t capsule = make_capsule(Dir3(0, 0, -1), Dir3(2, 0, 1), 0.5f);
    expect_near(capsule.m_aabb_mn_loc, Dir3(-0.5f, -0.5f, -1.5f), 0, "capsule local min");
    expect_near(capsule.m_aabb_mx_loc, Dir3(2.5f, 0.5f, 1.5f), 0, "capsule local max");

    // A partition without indices keeps the bounds it had.
    gjk_partition_t partition{};
    partition.m_aabb_mn = Dir3(-7, -7, -7);
    partition.m_aabb_mx = Dir3(7, 7, 7);
    partition.comp_aabb(quarter);
    expect_near(partition.m_aabb_mn, Dir3(-7, -7, -7), 0, "empty partition min");
    expect_near(partition.m_aabb_mx, Dir3(7, 7, 7), 0, "empty partition max");

    // A list: the union of its members' bounds; calc_aabb leaves everything alone.
    gjk_geom_list_t list{};
    gjk_aabb_t far = make_box(Dir3(0, 0, 20), Dir3(1, 1, 1));
    list.m_first_geom = &box;
    // Members are chained through their own m_next_geom, so they must outlive the list, and the
    // null link ends the walk. The far box adds z up to 21 and x down to -1 to the union.
    box.m_next_geom = &far;
    far.m_next_geom = nullptr;
    list.comp_aabb_loc();
    expect_near(list.m_aabb_mn_loc, Dir3(-1, -2, -3), 0, "list local min");
    expect_near(list.m_aabb_mx_loc, Dir3(2, 2, 21), 0, "list local max");
    list.comp_aabb(at(0, 0, 0));
    expect_near(list.m_aabb_mn, Dir3(-1, -2, -3), 0, "list world min");
    expect_near(list.m_aabb_mx, Dir3(2, 2, 21), 0, "list world max");
    // Minimum and maximum are crossed on purpose, so that bounds written or merged into them would
    // change the values and show.
    Dir3 untouched_mn(99, 99, 99), untouched_mx(-99, -99, -99);
    list.calc_aabb(quarter, &untouched_mn, &untouched_mx);
    expect_near(untouched_mn, Dir3(99, 99, 99), 0, "list calc_aabb min");
    expect_near(untouched_mx, Dir3(-99, -99, -99), 0, "list calc_aabb max");
}

TEST(PhysGeom, CalcAabbStoresTheWorldBoundsItReturnsOnEveryShapeButAList)
{
    const Mat43 xf = turned(0.3f, 0.5f, 0.7f, Dir3(5, 6, 7));
    gjk_aabb_t box = make_box(Dir3(1, 0, 0), Dir3(1, 2, 3));
    const float verts[][3] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {0, 0, 2}};
    gjk_brush_t brush{};
    brush.verts = verts;
    brush.nverts = 4;
    // Selects vertices 3 and 1, that is (0, 0, 2) and (4, 0, 0), in an order different from
    // storage.
    const uint16_t inds[] = {3, 1};
    gjk_partition_t partition{};
    partition.verts = verts;
    partition.inds = inds;
    partition.ninds = 2;
    gjk_double_sphere_t capsule = make_capsule(Dir3(0, 0, -1), Dir3(0, 0, 1), 0.5f);
    gjk_cylinder_t cylinder = make_cylinder(1, 2.0f, 1.0f, at(1, 1, 1));
    const struct
    {
        gjk_base_t* shape;
        std::vector<Dir3> points; // whose bounds, placed by xf, the shape's must hold
        const char* what;
    } cases[] = {
        {&box, {Dir3(0, -2, -3), Dir3(2, 2, 3), Dir3(0, 2, -3), Dir3(2, -2, 3)}, "box"},
        {&brush, {Dir3(0, 0, 0), Dir3(4, 0, 0), Dir3(0, 3, 0), Dir3(0, 0, 2)}, "brush"},
        {&partition, {Dir3(0, 0, 2), Dir3(4, 0, 0)}, "partition: only its indexed vertices"},
        {&capsule, {Dir3(0, 0, -1.5f), Dir3(0, 0, 1.5f), Dir3(0.5f, 0, 1), Dir3(0, -0.5f, -1)}, "capsule"},
        {&cylinder, {Dir3(1, -1, 1), Dir3(1, 3, 1), Dir3(2, 3, 1), Dir3(1, -1, 0)}, "cylinder"},
    };
    for (const auto& c : cases)
    {
        Dir3 mn, mx;
        c.shape->calc_aabb(xf, &mn, &mx);
        expect_near(c.shape->m_aabb_mn, mn, 0, c.what);
        expect_near(c.shape->m_aabb_mx, mx, 0, c.what);
        for (const Dir3& p : c.points)
        {
            const Dir3 q = place(xf, p);
            for (unsigned long i = 0; i < 3; ++i)
            {
                // Asks for containment and not equality, since the cylinder's bounds are wider
                // than its surface. The exact values are checked afterwards for the partition.
                EXPECT_LE(mn[i], q[i] + 1e-4f) << c.what;
                EXPECT_GE(mx[i], q[i] - 1e-4f) << c.what;
            }
        }
        // comp_aabb gives the same bounds.
        c.shape->m_aabb_mn = c.shape->m_aabb_mx = Dir3(99, 99, 99);
        c.shape->comp_aabb(xf);
        expect_near(c.shape->m_aabb_mn, mn, 0, c.what);
        expect_near(c.shape->m_aabb_mx, mx, 0, c.what);
    }
    // The partition's bounds are exactly its two vertices'.
    Dir3 mn, mx;
    partition.calc_aabb(xf, &mn, &mx);
    const Dir3 a = place(xf, Dir3(0, 0, 2)), b = place(xf, Dir3(4, 0, 0));
    expect_near(mn, phys_min(a, b), 1e-6f, "partition exact min");
    expect_near(mx, phys_max(a, b), 1e-6f, "partition exact max");
}

TEST(PhysGeom, ShapeTypesAndNoRayCasts)
{
    gjk_aabb_t a{};
    gjk_brush_t b{};
    gjk_partition_t p{};
    gjk_double_sphere_t d{};
    gjk_cylinder_t c{};
    gjk_geom_list_t l{};
    // The order of this array is the type numbering, from 1 for the box to 6 for the list, so it
    // must follow those numbers and not be sorted otherwise.
    const gjk_base_t* shapes[] = {&a, &b, &p, &d, &c, &l};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shapes[i]->get_type(), i + 1);
    // A start value that shows whether a refused ray cast touched the caller's distance.
    float t = 7.0f;
    Dir3 n(1, 2, 3);
    EXPECT_FALSE(b.ray_cast(Dir3(0, 0, 0), Dir3(1, 0, 0), 10.0f, &t, &n));
    EXPECT_FALSE(p.ray_cast(Dir3(0, 0, 0), Dir3(1, 0, 0), 10.0f, &t, &n));
    EXPECT_EQ(t, 7.0f);
    d.set_geom_radius(2.5f);
    EXPECT_EQ(d.get_geom_radius(), 2.5f);
    EXPECT_EQ(a.get_geom_radius(), 0.0f);
}

// One GJK distance query between two placed shapes, as the narrow phase makes it.
float gjk_gap(phys_gjk_geom* s1, const Mat43& x1, phys_gjk_geom* s2, const Mat43& x2)
{
    phys_gjk_info info{};
    phys_gjk_input input{};
    // The query takes pointers to the transforms, so these local copies keep the caller's matrices
    // out of its reach and live until it returns.
    Mat43 m1 = x1, m2 = x2;
    input.m_cg1_translation = math::Dir3_Zero();
    input.m_cg2_translation = math::Dir3_Zero();
    input.gjk_cg1 = s1;
    input.gjk_cg2 = s2;
    input.cg1_to_world_xform = &m1;
    input.cg2_to_world_xform = &m2;
    input.gjk_ci = nullptr;
    info.phys_collide_do_gjk_collide(&input, 1000.0f, false, false);
    // Projects the span between the two contact points on the contact normal. Shapes that are
    // apart give a positive value, so the normal runs from the second shape toward the first. The
    // radii of capsules and balls are already taken off.
    return math::Dot(info.cg1_cinfo_loc.m_p1 - info.cg1_cinfo_loc.m_p2, info.cg1_cinfo_loc.m_n);
}

TEST(PhysGeom, LibraryGjkOnTheShapesGivesTheirAnalyticDistances)
{
    gjk_aabb_t box = make_box(Dir3(1, 0, 0), Dir3(1, 1, 1)); // off-centre: spans x 0 .. 2
    gjk_aabb_t cube = make_box(Dir3(0, 0, 0), Dir3(0.5f, 0.5f, 0.5f));
    gjk_double_sphere_t capsule = make_capsule(Dir3(0, 0, -2), Dir3(0, 0, 2), 0.5f);
    gjk_double_sphere_t ball = make_capsule(Dir3(0, 0, 0), Dir3(0, 0, 0), 0.25f);
    // A cylinder along its frame's x: radius 1, from x -2 to 2.
    gjk_cylinder_t cyl = make_cylinder(0, 2.0f, 1.0f, at(0, 0, 0));
    // Box edge (2, 1) and cube edge (3, 2) are 1 apart in x and in y, so the expected gap is
    // sqrt(2), written as twice this half diagonal. In the rim case the ball's centre is (0.6, 0,
    // 0.8) from the rim point (2, 0, 1), a distance of 1, less its radius of 0.25.
    const float diag = std::sqrt(0.5f * 0.5f + 0.5f * 0.5f);
    struct
    {
        phys_gjk_geom* s1;
        Mat43 x1;
        phys_gjk_geom* s2;
        Mat43 x2;
        float gap;
        const char* what;
    } cases[] = {
        {&box, at(0, 0, 0), &cube, at(3, 0, 0), 0.5f, "box faces"},
        {&box, at(0, 0, 0), &cube, at(3.5f, 2.5f, 0), diag * 2.0f, "box edges"},
        {&capsule, at(0, 0, 0), &cube, at(2, 0, 1), 1.0f, "capsule side to a box face"},
        {&capsule, at(0, 0, 0), &cube, at(0, 0, 3.5f), 0.5f, "capsule end to a box face"},
        {&cyl, at(0, 0, 0), &cube, at(0, 0, 3), 1.5f, "cylinder side to a box face"},
        {&cyl, at(0, 0, 0), &cube, at(4, 0, 0), 1.5f, "cylinder cap to a box face"},
        {&cyl, at(0, 0, 0), &ball, at(2.6f, 0, 1.8f), 1.0f - 0.25f, "cylinder rim to a sphere"},
        {&cyl, turned(0, 0, kPi / 2, Dir3(0, 0, 0)), &ball, at(0, 3.25f, 0), 1.0f, "turned cylinder's cap"},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(gjk_gap(c.s1, c.x1, c.s2, c.x2), c.gap, 2e-3f) << c.what;
}
} // namespace
